// Geometry utilities and number formatting of the host interface.
#include <cmath>
#include <cwchar>
#include "db/numbers.h"
#include "internal.h"

namespace {
constexpr double kPi = 3.14159265358979323846;

void sub(const double* a, const double* b, double* out) {
  for (int k = 0; k < 3; ++k) out[k] = a[k] - b[k];
}
double dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double norm(const double* a) { return std::sqrt(dot(a, a)); }
} // namespace

// Finds where the two lines meet by solving for the parameters s and t of their closest points,
// then accepting the result only if those points nearly coincide.
int acdbInters(const ads_point from1, const ads_point to1, const ads_point from2, const ads_point to2, int teston,
               ads_point result) {
  if (!from1 || !to1 || !from2 || !to2 || !result) return RTERROR;
  double d1[3], d2[3], r[3];
  sub(to1, from1, d1);
  sub(to2, from2, d2);
  sub(from1, from2, r);
  const double l1 = norm(d1), l2 = norm(d2);
  // Either segment shorter than 1e-10 has no direction, so it is refused.
  if (!(l1 > 1e-10) || !(l2 > 1e-10)) return RTERROR;
  const double cross[3] = {d1[1] * d2[2] - d1[2] * d2[1], d1[2] * d2[0] - d1[0] * d2[2], d1[0] * d2[1] - d1[1] * d2[0]};
  // Parallel lines are refused: the cross product is compared against the two lengths, so the test
  // does not depend on scale.
  if (!(norm(cross) > 1e-10 * l1 * l2)) return RTERROR;
  const double a = dot(d1, d1), b = dot(d1, d2), c = dot(d2, d2), d = dot(d1, r), e = dot(d2, r);
  const double denom = a * c - b * b;
  if (!(denom > 0)) return RTERROR;
  // For from1=(0,0,0), to1=(2,0,0), from2=(1,-1,0), to2=(1,1,0): a=4, b=0, c=4, d=-2, e=2,
  // denom=16, so s=0.5 and t=0.5, giving the point (1,0,0).
  const double s = (b * e - c * d) / denom;
  const double t = (a * e - b * d) / denom;
  double p[3], q[3], gap[3];
  for (int k = 0; k < 3; ++k) {
    p[k] = from1[k] + s * d1[k];
    q[k] = from2[k] + t * d2[k];
  }
  sub(p, q, gap);
  // Skew lines are refused when their closest points lie farther apart than 1e-6 times the longer
  // segment.
  if (!(norm(gap) <= 1e-6 * std::fmax(l1, l2))) return RTERROR;
  // The midpoint is written before the segment test, so result holds the meeting point even when
  // teston rejects it.
  for (int k = 0; k < 3; ++k) result[k] = 0.5 * (p[k] + q[k]);
  // Only teston equal to 1 limits the answer to the segments themselves; any other value treats
  // both lines as infinite.
  if (teston == 1) {
    const auto inside = [](double v) { return v >= -1e-10 && v <= 1 + 1e-10; };
    if (!inside(s) || !inside(t)) return RTERROR;
  }
  return RTNORM;
}

ads_real acutDistance(const ads_point p1, const ads_point p2) {
  if (!p1 || !p2) return 0.0;
  double d[3];
  sub(p2, p1, d);
  return norm(d);
}

// Only x and y are used, and the result lies in [0, 2π).
ads_real acutAngle(const ads_point p1, const ads_point p2) {
  if (!p1 || !p2) return 0.0;
  const double dx = p2[0] - p1[0], dy = p2[1] - p1[1];
  if (dx == 0 && dy == 0) return 0.0;
  double a = std::atan2(dy, dx);
  if (a < 0) a += 2 * kPi;
  // Adding 2π to a tiny negative angle can round to exactly 2π, so that case is mapped to 0.
  if (a >= 2 * kPi) a = 0.0;
  return a;
}

void acutPolar(const ads_point pt, ads_real angle, ads_real dist, ads_point result) {
  if (!pt || !result) return;
  // Every input is read before result is written, so result may be the same array as pt.
  const double z = pt[2];
  const double x = pt[0] + dist * std::cos(angle);
  const double y = pt[1] + dist * std::sin(angle);
  result[0] = x;
  result[1] = y;
  result[2] = z;
}

// Only unit 2 is accepted. len counts the terminator, so "3.50" needs len of at least 5. On
// refusal str is left unchanged.
static int rtos(ads_real val, int unit, int prec, ACHAR* str, size_t len, const wchar_t* variant) {
  // Each call names its form, so that checks can tell which one a plug-in uses.
  std::wstring text;
  const std::wstring call = std::wstring(variant) + L" " + simhost::shortestReal(val) + L" unit " +
                            std::to_wstring(unit) + L" precision " + std::to_wstring(prec);
  if (!str || unit != 2 || !simhost::fixedReal(val, prec, text) || text.size() + 1 > len) {
    simhost::logEvent(simhost::EventKind::Other, call + L" refused");
    return RTERROR;
  }
  std::wmemcpy(str, text.c_str(), text.size() + 1);
  simhost::logEvent(simhost::EventKind::Other, call + L" -> " + text);
  return RTNORM;
}

int acdbRToS(ads_real val, int unit, int prec, ACHAR* str, size_t len) {
  return rtos(val, unit, prec, str, len, L"acdbRToS/5");
}

// The four-argument form has no buffer size: results longer than the usual
// 100-character buffer are refused rather than written past its end.
int acdbRToS(ads_real val, int unit, int prec, ACHAR* str) { return rtos(val, unit, prec, str, 100, L"acdbRToS/4"); }
