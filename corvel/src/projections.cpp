// Map projections of Corvel: Lambert conformal conic (two standard parallels), ellipsoidal
// Lambert azimuthal equal-area and transverse Mercator, with their parameter tables.
#include "corvel_internal.h"

#include <math.h>
#include <string.h>

namespace corvel {

// The cone radius rho comes from the isometric latitude L, and gamma is the longitude offset
// scaled by the cone constant n. On the central meridian gamma is 0, so x = FE and y = FN + rho0 −
// rho. A point whose rho equals rho0 therefore lands exactly on (FE, FN).
void LccForward(const LccParams& p, double lat, double lon, double* x, double* y) {
  const double L = IsometricLatitude(p.e, sin(lat));
  const double rho = p.K / pow(kE, L * p.n);
  const double gamma = (p.lon0 - lon) * p.n;
  *x = p.FE - rho * sin(gamma);
  *y = p.FN + p.rho0 - rho * cos(gamma);
}

// Undoes LccForward: dx and dy are the offsets from the cone apex, theta gives the longitude, and
// the radius rho gives back the isometric latitude L.
void LccInverse(const LccParams& p, double x, double y, double* lat, double* lon) {
  const double dx = p.FE - x;
  const double dy = p.rho0 - y + p.FN;
  const double theta = atan(dx / dy);
  *lon = p.lon0 - theta / p.n;
  const double rho = pow(dx * dx + dy * dy, 0.5);
  const double L = log(p.K / rho) / p.n;
  const double e2L = pow(kE, 2.0 * L);
  // The starting sine s is built from L alone, with no eccentricity term; Newton steps on s then
  // refine it.
  double s = (e2L - 1.0) / (e2L + 1.0);
  // A NaN step fails the comparison and ends the loop as well.
  for (int i = 0; i < kLccMaxNewtonSteps; ++i) {
    // F is how far the isometric latitude of the current sine is from the target L; a root of F is
    // the wanted sine.
    const double F = IsometricLatitude(p.e, s) - L;
    // The derivative of the isometric latitude with respect to s is written out by hand. It has to
    // agree with IsometricLatitude, or the steps stop converging fast.
    const double dF = 1.0 / (1.0 - s * s) - p.e2 / (1.0 - p.e2 * s * s);
    const double step = -F / dF;
    s += step;
    // The loop ends after kLccMaxNewtonSteps or once a step is no larger than 1e-12 in the sine.
    if (!(fabs(step) > 1e-12)) break;
  }
  *lat = asin(s);
}

namespace {

// Holds the values that depend only on the parameters. LaeaDerive rebuilds them on each forward
// and inverse call.
struct LaeaDerived {
  double e2, e, qP, Rq, beta0, D;
};

// Computes q as a function of the sine of the latitude. The 1/(2e) factor requires a nonzero
// eccentricity, that is f > 0.
double LaeaQ(double e2, double e, double s) {
  return (1.0 - e2) * (s / (1.0 - e2 * s * s) - (1.0 / (2.0 * e)) * log((1.0 - e * s) / (1.0 + e * s)));
}

LaeaDerived LaeaDerive(const LaeaParams& p) {
  LaeaDerived d;
  d.e2 = 2.0 * p.f - p.f * p.f;
  d.e = pow(d.e2, 0.5);
  // qP is LaeaQ at s = 1, the pole, where s/(1 − e2·s²) becomes 1/(1 − e2).
  d.qP = (1.0 - d.e2) * (1.0 / (1.0 - d.e2) - (1.0 / (2.0 * d.e)) * log((1.0 - d.e) / (1.0 + d.e)));
  d.Rq = p.a * pow(d.qP / 2.0, 0.5);
  d.beta0 = asin(LaeaQ(d.e2, d.e, sin(p.lat0)) / d.qP);
  const double s0 = sin(p.lat0);
  // D rescales x against y; LaeaInverse divides x by D and multiplies y by D to undo it.
  d.D = p.a * (cos(p.lat0) / pow(1.0 - d.e2 * s0 * s0, 0.5)) / (d.Rq * cos(d.beta0));
  return d;
}

} // namespace

void LaeaForward(const LaeaParams& p, double lat, double lon, double* x, double* y) {
  const LaeaDerived d = LaeaDerive(p);
  const double beta = asin(LaeaQ(d.e2, d.e, sin(lat)) / d.qP);
  const double dl = lon - p.lon0;
  const double B = d.Rq * pow(2.0 / (1.0 + sin(d.beta0) * sin(beta) + cos(d.beta0) * cos(beta) * cos(dl)), 0.5);
  *x = p.FE + B * d.D * cos(beta) * sin(dl);
  *y = p.FN + (B / d.D) * (cos(d.beta0) * sin(beta) - sin(d.beta0) * cos(beta) * cos(dl));
}

void LaeaInverse(const LaeaParams& p, double x, double y, double* lat, double* lon) {
  const LaeaDerived d = LaeaDerive(p);
  const double xe = x - p.FE;
  const double yn = y - p.FN;
  const double rho = pow((xe / d.D) * (xe / d.D) + (d.D * yn) * (d.D * yn), 0.5);
  if (rho == 0.0) {
    // The origin itself: the formulas below divide zero by zero there.
    *lat = p.lat0;
    *lon = p.lon0;
    return;
  }
  // C is the angular distance from the origin on the sphere of radius Rq. A rho above 2·Rq makes
  // asin return NaN.
  const double C = 2.0 * asin(rho / (2.0 * d.Rq));
  const double betap = asin(cos(C) * sin(d.beta0) + d.D * yn * sin(C) * cos(d.beta0) / rho);
  // The series from betap back to the geodetic latitude is cut off after its e6 terms, which
  // leaves a small residual error.
  const double e2 = d.e2, e4 = e2 * e2, e6 = e4 * e2;
  *lat = betap + (e2 / 3.0 + 31.0 * e4 / 180.0 + 517.0 * e6 / 5040.0) * sin(2.0 * betap) +
         (23.0 * e4 / 360.0 + 251.0 * e6 / 3780.0) * sin(4.0 * betap) + (761.0 * e6 / 45360.0) * sin(6.0 * betap);
  *lon = p.lon0 + atan(xe * sin(C) / (d.D * rho * cos(d.beta0) * cos(C) - d.D * d.D * yn * sin(d.beta0) * sin(C)));
}

double MeridianArc(double a, double e2, double lat) {
  const double e4 = e2 * e2, e6 = e4 * e2;
  // Returns the meridian distance from the equator as a series in e2 up to e6; lat = 0 gives 0.
  return a * ((1.0 - e2 / 4.0 - 3.0 * e4 / 64.0 - 5.0 * e6 / 256.0) * lat -
              (3.0 * e2 / 8.0 + 3.0 * e4 / 32.0 + 45.0 * e6 / 1024.0) * sin(2.0 * lat) +
              (15.0 * e4 / 256.0 + 45.0 * e6 / 1024.0) * sin(4.0 * lat) - (35.0 * e6 / 3072.0) * sin(6.0 * lat));
}

void InitUtmParams(TmParams* p, double lon0_deg) {
  p->a = 6378137.0;
  p->f = 0.003352810681182319;
  p->lat0 = 0.0;
  p->lon0 = lon0_deg * kDegToRad;
  p->k0 = 0.9996;
  p->FE = 500000.0;
  // With no false northing, points south of the equator get negative northings.
  p->FN = 0.0;
}

// A is the longitude offset times cos(lat). Easting takes the odd powers of A and northing the
// even ones, added to the meridian arc from lat0. On the central meridian A = 0, so E = FE
// exactly.
void TmForward(const TmParams& p, double lat, double lon, double* E, double* N) {
  const double e2 = 2.0 * p.f - p.f * p.f;
  const double ep2 = e2 / (1.0 - e2);
  const double t = tan(lat);
  const double T = t * t;
  const double c = cos(lat);
  const double C = ep2 * c * c;
  const double A = (lon - p.lon0) * c;
  const double s = sin(lat);
  const double nu = p.a / pow(1.0 - e2 * s * s, 0.5);
  const double A2 = A * A, A3 = A2 * A, A4 = A3 * A, A5 = A4 * A, A6 = A5 * A;
  *E =
      p.FE + p.k0 * nu * (A + (1.0 - T + C) * A3 / 6.0 + (5.0 - 18.0 * T + T * T + 72.0 * C - 58.0 * ep2) * A5 / 120.0);
  *N = p.FN + p.k0 * (MeridianArc(p.a, e2, lat) - MeridianArc(p.a, e2, p.lat0) +
                      nu * t *
                          (A2 / 2.0 + (5.0 - T + 9.0 * C + 4.0 * C * C) * A4 / 24.0 +
                           (61.0 - 58.0 * T + T * T + 600.0 * C - 330.0 * ep2) * A6 / 720.0));
}

void TmInverse(const TmParams& p, double E, double N, double* lat, double* lon) {
  const double e2 = 2.0 * p.f - p.f * p.f;
  const double ep2 = e2 / (1.0 - e2);
  const double e4 = e2 * e2, e6 = e4 * e2;
  // M1 is the meridian arc of the footpoint. Dividing by a times the first MeridianArc coefficient
  // gives mu, and the e1 series turns mu into the footpoint latitude phi1.
  const double M1 = MeridianArc(p.a, e2, p.lat0) + (N - p.FN) / p.k0;
  const double mu = M1 / (p.a * (1.0 - e2 / 4.0 - 3.0 * e4 / 64.0 - 5.0 * e6 / 256.0));
  const double r = sqrt(1.0 - e2);
  const double e1 = (1.0 - r) / (1.0 + r);
  const double e1_2 = e1 * e1, e1_3 = e1_2 * e1, e1_4 = e1_3 * e1;
  const double phi1 = mu + (3.0 * e1 / 2.0 - 27.0 * e1_3 / 32.0) * sin(2.0 * mu) +
                      (21.0 * e1_2 / 16.0 - 55.0 * e1_4 / 32.0) * sin(4.0 * mu) +
                      (151.0 * e1_3 / 96.0) * sin(6.0 * mu) + (1097.0 * e1_4 / 512.0) * sin(8.0 * mu);
  const double t1 = tan(phi1);
  const double T1 = t1 * t1;
  const double c1 = cos(phi1);
  const double C1 = ep2 * c1 * c1;
  const double s1 = sin(phi1);
  const double w = 1.0 - e2 * s1 * s1;
  const double nu1 = p.a / pow(w, 0.5);
  const double rho1 = p.a * (1.0 - e2) / pow(w, 1.5);
  // D is the easting offset divided by nu1·k0. The latitude and longitude corrections are series
  // in D about phi1.
  const double D = (E - p.FE) / (nu1 * p.k0);
  const double D2 = D * D, D3 = D2 * D, D4 = D3 * D, D5 = D4 * D, D6 = D5 * D;
  *lat = phi1 - (nu1 * t1 / rho1) *
                    (D2 / 2.0 - (5.0 + 3.0 * T1 + 10.0 * C1 - 4.0 * C1 * C1 - 9.0 * ep2) * D4 / 24.0 +
                     (61.0 + 90.0 * T1 + 298.0 * C1 + 45.0 * T1 * T1 - 252.0 * ep2 - 3.0 * C1 * C1) * D6 / 720.0);
  *lon = p.lon0 + (D - (1.0 + 2.0 * T1 + C1) * D3 / 6.0 +
                   (5.0 - 2.0 * C1 + 28.0 * T1 - 3.0 * C1 * C1 + 8.0 * ep2 + 24.0 * T1 * T1) * D5 / 120.0) /
                      c1;
}

} // namespace corvel
