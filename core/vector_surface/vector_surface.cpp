// intersect_vector_surface.
#include "vector_surface/vector_surface.h"
#include <cmath>
#include "entity/entity.h"
#include "entry/barrier.h"
#include "view/view.h"

namespace {

const double MAIN_Pi = 3.14159265358979323846;

double MAIN_PlanDistance(const double* a, const double* b) { return std::hypot(b[0] - a[0], b[1] - a[1]); }

// The crossing of the face edge s-e with the plan segment q2-q1, at the edge's
// height there; false when they do not cross.
bool MAIN_EdgeCrossing(const double* s, const double* e, const ads_point q2, const ads_point q1, ads_point crossing) {
  const ads_point s2 = {s[0], s[1], 0.0}, e2 = {e[0], e[1], 0.0};
  const ads_point a = {q2[0], q2[1], 0.0}, b = {q1[0], q1[1], 0.0};
  if (acdbInters(s2, e2, a, b, 1, crossing) != RTNORM) return false;
  crossing[2] = s[2] + MAIN_PlanDistance(s, crossing) * (e[2] - s[2]) / MAIN_PlanDistance(s, e);
  return true;
}

// The intersection of a vector with a cut, both in the vertical plane of the
// sight line: points there are (distance along the plan direction `dir` from
// P, height). Bounded on both segments, with a tolerance relative to their size.
bool MAIN_SectionIntersection(const ads_point p, const double dir[2], const ads_point vectorEnd, const ads_point cutA,
                              const ads_point cutB, ads_point result) {
  auto along = [&](const double* q) { return (q[0] - p[0]) * dir[0] + (q[1] - p[1]) * dir[1]; };
  const double v0[2] = {0.0, p[2]}, v1[2] = {along(vectorEnd), vectorEnd[2]};
  const double c0[2] = {along(cutA), cutA[2]}, c1[2] = {along(cutB), cutB[2]};
  const double d1[2] = {v1[0] - v0[0], v1[1] - v0[1]}, d2[2] = {c1[0] - c0[0], c1[1] - c0[1]};
  const double l1 = std::hypot(d1[0], d1[1]), l2 = std::hypot(d2[0], d2[1]);
  if (!(l1 > 0.0) || !(l2 > 0.0)) return false;
  const double denominator = d1[0] * d2[1] - d1[1] * d2[0];
  if (!(std::fabs(denominator) > 1e-12 * l1 * l2)) return false; // parallel
  const double r[2] = {c0[0] - v0[0], c0[1] - v0[1]};
  const double t = (r[0] * d2[1] - r[1] * d2[0]) / denominator; // along the vector
  const double u = (r[0] * d1[1] - r[1] * d1[0]) / denominator; // along the cut
  const double tolerance = 1e-9;
  if (t < -tolerance || t > 1 + tolerance || u < -tolerance || u > 1 + tolerance) return false;
  const double tc = std::fmin(1.0, std::fmax(0.0, t));
  for (int k = 0; k < 3; ++k) result[k] = p[k] + tc * (vectorEnd[k] - p[k]);
  return true;
}

double MAIN_Distance3d(const double* a, const double* b) {
  return std::sqrt((b[0] - a[0]) * (b[0] - a[0]) + (b[1] - a[1]) * (b[1] - a[1]) + (b[2] - a[2]) * (b[2] - a[2]));
}

} // namespace

int intersect_vector_surface(struct resbuf* args) {
  if (!args) {
    acutPrintf(L"\nError: no arguments !");
    return 0;
  }
  const struct resbuf* rb = args;
  if (rb->restype != RT3DPOINT) {
    acutPrintf(L"\nError: first argument is not a point !");
    return 0;
  }
  const ads_point p = {rb->resval.rpoint[0], rb->resval.rpoint[1], rb->resval.rpoint[2]};
  rb = rb->rbnext;
  if (!rb || rb->restype != RTSHORT) {
    acutPrintf(L"\nError: second argument is not a integer !");
    return 0;
  }
  const int draw = rb->resval.rint;
  double values[3];
  const ACHAR* const messages[3] = {L"\nError: third argument is not a real !",
                                    L"\nError: fourth argument is not a real !",
                                    L"\nError: fifth argument is not a real !"};
  for (int k = 0; k < 3; ++k) {
    rb = rb->rbnext;
    if (!rb || rb->restype != RTREAL) {
      acutPrintf(L"%ls", messages[k]);
      return 0;
    }
    values[k] = rb->resval.rreal;
  }
  const double angle = values[0], length = values[1], dz = values[2];

  ads_point q1, q2;
  acutPolar(p, angle, length, q1);
  acutPolar(p, angle + MAIN_Pi, length, q2);
  const ads_point p0 = {p[0], p[1], 0.0}, q10 = {q1[0], q1[1], 0.0};
  MAIN_ZoomToPoints(p0, q10);

  MAIN_OwnedSet selection; // freed on every way out
  ads_name& faces = selection.name;
  {
    const MAIN_OwnedResbuf fence(MAIN_Allocated(acutBuildList(RTPOINT, p, RTPOINT, q1, 0)));
    const MAIN_OwnedResbuf filter(MAIN_Allocated(acutBuildList(RTDXF0, L"3DFACE", 0)));
    selection.held = acedSSGet(L"_F", fence.head, nullptr, filter.head, faces) == RTNORM;
  }
  if (!selection.held) {
    acutPrintf(L"ads_ssget cancelled\n");
    return RTNORM;
  }
  int32_t count = 0;
  if (acedSSLength(faces, &count) != RTNORM || count <= 0) {
    acutPrintf(L"empty selection set\n");
    return RTNORM;
  }

  const ads_point falling = {q1[0], q1[1], p[2] - dz}, rising = {q1[0], q1[1], p[2] + dz};
  const double dir[2] = {std::cos(angle), std::sin(angle)};
  bool found = false, fromRising = false;
  double nearest = 0.0;
  ads_point result = {0, 0, 0};
  for (int32_t i = 0; i < count; ++i) {
    ads_name entity;
    if (acedSSName(faces, i, entity) != RTNORM) {
      acutPrintf(L"\nError using ads_ssname");
      return RTNORM;
    }
    const MAIN_OwnedResbuf list(acdbEntGet(entity));
    if (!list.head) {
      acutPrintf(L"\nError using ads_entget");
      return RTNORM;
    }
    double corners[3][3] = {};
    for (const struct resbuf* item = list.head; item && item->restype != 13; item = item->rbnext)
      if (item->restype >= 10 && item->restype <= 12)
        for (int k = 0; k < 3; ++k) corners[item->restype - 10][k] = item->resval.rpoint[k];

    // Edges 10-11, 11-12 and 12-10 against Q2-Q1 in plan.
    ads_point crossing[3];
    bool crossed[3];
    for (int k = 0; k < 3; ++k) crossed[k] = MAIN_EdgeCrossing(corners[k], corners[(k + 1) % 3], q2, q1, crossing[k]);
    const int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (const auto& pair : pairs) {
      if (!crossed[pair[0]] || !crossed[pair[1]]) continue;
      for (int vector = 0; vector < 2; ++vector) { // the falling vector first
        ads_point hit;
        if (!MAIN_SectionIntersection(p, dir, vector == 0 ? falling : rising, crossing[pair[0]], crossing[pair[1]],
                                      hit))
          continue;
        // A candidate at distance 0 is P itself, which is no hit: P lying on
        // the face, or a meeting behind P that the tolerance on the vector's
        // parameter let in and clamped to P (on a steep vector that tolerance
        // reaches metres behind P).
        const double distance = MAIN_Distance3d(p, hit);
        if (!(distance > 0)) continue;
        if (!found || distance < nearest) {
          found = true;
          nearest = distance;
          fromRising = vector == 1;
          for (int k = 0; k < 3; ++k) result[k] = hit[k];
        }
      }
    }
  }
  selection.Free();
  if (!found) return RTNORM;

  const int colour = fromRising ? 3 : 1;
  if (draw == 1) {
    const MAIN_OwnedResbuf line(MAIN_Allocated(acutBuildList(RTDXF0, L"LINE", 62, colour, 10, p, 11, result, 0)));
    acdbEntMake(line.head);
  } else {
    acedGrDraw(p, result, colour, 0);
  }
  acedRetPoint(result);
  return RTNORM;
}
