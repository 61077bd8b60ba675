// Plan geometry of facets, segments and points.
#include <cmath>

#include "geometry/facets.h"

namespace {

// Twice the signed plan area of p, a, b, positive when they turn counter-clockwise: p (0,0), a
// (1,0), b (0,1) gives 1·1 - 0·0 = 1.
double Cross2D(const double* p, const double* a, const double* b) {
  return (a[0] - p[0]) * (b[1] - p[1]) - (a[1] - p[1]) * (b[0] - p[0]);
}

// Heron's formula over the three side lengths; a product that rounding made
// slightly negative (a sliver) gives 0 rather than a non-finite area.
double Heron(double ab, double bc, double ca) {
  const double s = (ab + bc + ca) / 2;
  const double product = (s - ab) * s * (s - bc) * (s - ca);
  return std::sqrt(product < 0 ? 0.0 : product);
}

void Flatten(ads_point to, const double* from) {
  to[0] = from[0];
  to[1] = from[1];
  to[2] = 0.0;
}

} // namespace

// Plan distance under 1e-6, with heights ignored, so points stacked in z count as the same.
int MAIN_SamePoint2D(const double* a, const double* b) { return MAIN_Distance2D(a, b) < 1e-6 ? 1 : 0; }

double MAIN_SquaredDistance2D(const double* a, const double* b) {
  const double dx = a[0] - b[0], dy = a[1] - b[1];
  return dx * dx + dy * dy;
}

double MAIN_Distance2D(const double* a, const double* b) { return std::sqrt(MAIN_SquaredDistance2D(a, b)); }

bool MAIN_WithinTolerance(const ads_point a, const ads_point b, double tolerance) {
  return acutDistance(a, b) < tolerance;
}

int MAIN_IsCounterClockwise(const double* p, const double* a, const double* b) { return Cross2D(p, a, b) > 0 ? 1 : 0; }

// Finds points strictly inside only, since a point on an edge or corner makes one cross exactly 0.
// The three crosses sum to twice the facet's signed area, so for a clockwise facet they are never
// all positive. flag is written only when the point is found.
int MAIN_PointInFacet(const double* p, const FACET_NODE* facet, int* flag) {
  if (!MAIN_IsCounterClockwise(p, facet->A, facet->B)) return 0;
  if (!MAIN_IsCounterClockwise(p, facet->B, facet->C)) return 0;
  if (!MAIN_IsCounterClockwise(p, facet->C, facet->A)) return 0;
  *flag = 0;
  return 1;
}

int MAIN_CornerTurn(const double* a, const double* b, const double* c) {
  for (const double* p : {a, b, c})
    if (!std::isfinite(p[0]) || !std::isfinite(p[1])) return 0;
  const double cross = Cross2D(a, b, c);
  if (cross > 0) return 1;
  if (cross < 0) return -1;
  return 0; // zero, or not a number
}

int MAIN_FacetTurn(const FACET_NODE* facet) { return MAIN_CornerTurn(facet->A, facet->B, facet->C); }

long MAIN_CountClockwiseFacets(const FACET_NODE* head) {
  long n = 0;
  for (const FACET_NODE* f = head; f; f = f->next)
    if (MAIN_FacetTurn(f) < 0) ++n;
  return n;
}

// Halving keeps the sign: 2 when p lies left of a→b, 1 when right, 0 on the line. With a (0,0), b
// (1,0) and p (0,1), the cross is 1, so the answer is 2.
int MAIN_SideOfLine(const double* p, const double* a, const double* b) {
  const double s = Cross2D(p, a, b) / 2;
  if (s == 0) return 0;
  return s < 0 ? 1 : 2;
}

double MAIN_PlaneZ(const double* point, const FACET_NODE* facet) {
  const double *a = facet->A, *b = facet->B, *c = facet->C;
  // Normal of the plane (cross product of B - A and C - A) by 2x2 determinants;
  // its z is twice the signed plan area.
  const double nx = (b[1] - a[1]) * (c[2] - a[2]) - (c[1] - a[1]) * (b[2] - a[2]);
  const double ny = (b[2] - a[2]) * (c[0] - a[0]) - (c[2] - a[2]) * (b[0] - a[0]);
  const double nz = (b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1]);
  // Solves n·(x - A) = 0 for z, and nz is twice the plan area, so the facet needs one. A (0,0,0),
  // B (1,0,1), C (0,1,0) gives n = (-1,0,1), and point (0.5,0.2) gets z 0.5.
  return a[2] - (nx * (point[0] - a[0]) + ny * (point[1] - a[1])) / nz;
}

double MAIN_EdgeZ(const ads_point p1, const ads_point p2, const double* q) {
  // Equal heights answer at once, also when p1 and p2 coincide in plan.
  if (p1[2] == p2[2]) return p1[2];
  // Linear in plan distance from p1, with q taken on the segment: z 10 and 20, with q a quarter
  // along, gives 12.5.
  return p1[2] - (MAIN_Distance2D(p1, q) / MAIN_Distance2D(p1, p2)) * (p1[2] - p2[2]);
}

int MAIN_SegmentsIntersect(const ads_point a1, const ads_point a2, const ads_point b1, const ads_point b2, int onBoth,
                           ads_point out) {
  if (acdbInters(a1, a2, b1, b2, onBoth, out) != RTNORM) return 0;
  // A crossing within 1e-6 in plan of either end of b is not counted; one at an end of a still is.
  if (MAIN_SamePoint2D(out, b1) || MAIN_SamePoint2D(out, b2)) return 0;
  return 1;
}

bool MAIN_PointOnSegment(const ads_point p, const ads_point a, const ads_point b) {
  // Ends within 0.001 in space count first. Then a plan area of 1e-4 or more rules p out before
  // the triangle-inequality test in space.
  if (MAIN_WithinTolerance(p, a, 0.001) || MAIN_WithinTolerance(p, b, 0.001)) return true;
  const double planArea = std::fabs(Cross2D(p, a, b)) / 2;
  if (planArea >= 1e-4) return false;
  return std::fabs(acutDistance(p, a) + acutDistance(p, b) - acutDistance(a, b)) < 0.001;
}

double* MAIN_FacetCentroid(double* out, const FACET_NODE* facet) {
  // (B + C)·0.5·2 is B + C, so this is (A + B + C)/3 in x and y.
  out[0] = ((facet->B[0] + facet->C[0]) * 0.5 * 2 + facet->A[0]) / 3;
  out[1] = ((facet->B[1] + facet->C[1]) * 0.5 * 2 + facet->A[1]) / 3;
  return out;
}

double* MAIN_CircumcenterOffset(double* out, const FACET_NODE* facet) {
  // The closed formula with A at the origin: squares of the corners' offsets to A
  // instead of squares of their coordinates, whose rounding at coordinates of
  // millions is larger than a dense survey's triangles.
  const double bx = facet->B[0] - facet->A[0], by = facet->B[1] - facet->A[1];
  const double cx = facet->C[0] - facet->A[0], cy = facet->C[1] - facet->A[1];
  // d reduces to 2(bx·cy - by·cx). For A (0,0), B (2,0), C (0,2) it is 8, and the centre comes out
  // (1,1).
  const double d = 2 * ((cy - by) * bx - (cx - bx) * by);
  const double b2 = bx * bx + by * by, c2 = cx * cx + cy * cy;
  out[0] = ((cy - by) * b2 - by * (c2 - b2)) / d;
  out[1] = (bx * (c2 - b2) - (cx - bx) * b2) / d;
  return out;
}

double* MAIN_Circumcenter(double* out, const FACET_NODE* facet) {
  MAIN_CircumcenterOffset(out, facet);
  out[0] += facet->A[0];
  out[1] += facet->A[1];
  return out;
}

double MAIN_FacetArea3D(const FACET_NODE* facet) {
  return Heron(acutDistance(facet->A, facet->B), acutDistance(facet->B, facet->C), acutDistance(facet->C, facet->A));
}

double MAIN_FacetAreaPlan(const FACET_NODE* facet) {
  ads_point a, b, c;
  Flatten(a, facet->A);
  Flatten(b, facet->B);
  Flatten(c, facet->C);
  return Heron(acutDistance(a, b), acutDistance(b, c), acutDistance(c, a));
}

double MAIN_FacetPrismVolume(const FACET_NODE* facet) {
  // Mean corner height times plan area, the volume down to z 0: heights 1, 2, 3 over area 6 give
  // 12.
  return (facet->A[2] + facet->B[2] + facet->C[2]) / 3 * std::fabs(MAIN_FacetAreaPlan(facet));
}
