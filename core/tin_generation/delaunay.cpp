/*
 * Helpers for the triangulation stages. They take the plan bounds of the point stack, test a point
 * against a triangle's circumcircle, unlink the triangles that touch the frame, and split a
 * triangle along a breakline segment. Only plan coordinates decide each test; heights are carried
 * along or taken from the segment.
 */
#include "tin_generation/delaunay.h"

#include <cstring>
#include "simhost/host.h"

namespace {

void CopyPoint(double* to, const double* from) {
  to[0] = from[0];
  to[1] = from[1];
  to[2] = from[2];
}

void SetFacet(FACET_NODE* facet, const double* a, const double* b, const double* c) {
  CopyPoint(facet->A, a);
  CopyPoint(facet->B, b);
  CopyPoint(facet->C, c);
  facet->next = nullptr;
}

// Writes the next piece at out[*n] and counts it; out needs room for three pieces.
void Add(FACET_NODE* out, int* n, const double* a, const double* b, const double* c) {
  SetFacet(&out[(*n)++], a, b, c);
}

// Compares in plan only, so a segment end at a corner's position counts whatever its height.
bool EndsAt(const SEGMENT_NODE* s, const double* corner) {
  return MAIN_SamePoint2D(s->p, corner) || MAIN_SamePoint2D(s->q, corner);
}

// The segment crosses the edge x-y (plan, both limited, not within 1e-6 of x or y);
// the crossing takes its height along the segment.
bool Crosses(const SEGMENT_NODE* s, const double* x, const double* y, double* crossing) {
  // Heights are zeroed so the crossing is found in plan; the height is then taken from the
  // segment, not from the triangle's edge.
  const double sp[3] = {s->p[0], s->p[1], 0.0};
  const double sq[3] = {s->q[0], s->q[1], 0.0};
  const double xp[3] = {x[0], x[1], 0.0};
  const double yp[3] = {y[0], y[1], 0.0};
  double k[3] = {0.0, 0.0, 0.0};
  if (!MAIN_SegmentsIntersect(sp, sq, xp, yp, 1, k)) return false;
  crossing[0] = k[0];
  crossing[1] = k[1];
  crossing[2] = MAIN_EdgeZ(s->p, s->q, k);
  return true;
}

} // namespace

void MAIN_PointListBounds(double* xmax, double* ymax, double* xmin, double* ymin) {
  const POINT_NODE* n = MAIN_PointStack;
  *xmax = *xmin = n->x;
  *ymax = *ymin = n->y;
  // Starts after the head, whose coordinates seeded all four bounds.
  for (n = n->next; n; n = n->next) {
    if (n->x > *xmax) *xmax = n->x;
    if (n->y > *ymax) *ymax = n->y;
    if (n->x < *xmin) *xmin = n->x;
    if (n->y < *ymin) *ymin = n->y;
  }
}

int MAIN_InCircumcircle(const double* p, const FACET_NODE* facet) {
  // Everything relative to corner A: the offsets of nearby points are exact, so the
  // test gives the same answer wherever the points lie.
  double centre[3] = {0.0, 0.0, 0.0};
  MAIN_CircumcenterOffset(centre, facet);
  const double point[2] = {p[0] - facet->A[0], p[1] - facet->A[1]};
  const double corner[2] = {facet->C[0] - facet->A[0], facet->C[1] - facet->A[1]};
  return MAIN_SquaredDistance2D(point, centre) < MAIN_SquaredDistance2D(corner, centre) ? 1 : 0;
}

void MAIN_RemoveFrameFacets(double x1, double x2, FACET_NODE** triangles) {
  // Walking a pointer to the link lets the head and an inner node be unlinked by the same step.
  FACET_NODE** link = triangles;
  while (*link) {
    FACET_NODE* t = *link;
    const bool frame =
        t->A[0] == x1 || t->A[0] == x2 || t->B[0] == x1 || t->B[0] == x2 || t->C[0] == x1 || t->C[0] == x2;
    if (frame) {
      *link = t->next;
      // Detached first so the free call gets a one-node list.
      t->next = nullptr;
      MAIN_FreeFacets(&t);
    } else {
      link = &t->next;
    }
  }
}

// The split table of the breakline stage, rules tried in order.
int MAIN_SplitFacet(const SEGMENT_NODE* s, const FACET_NODE* t, FACET_NODE out[3]) {
  int n = 0;
  const double* A = t->A;
  const double* B = t->B;
  const double* C = t->C;
  double X[3], P[3], Q[3];

  // A segment ending at a corner and crossing the opposite edge halves the triangle at the
  // crossing X.
  if (EndsAt(s, A) && Crosses(s, B, C, X)) {
    Add(out, &n, A, B, X);
    Add(out, &n, A, X, C);
    return n;
  }
  if (EndsAt(s, B) && Crosses(s, C, A, X)) {
    Add(out, &n, X, B, C);
    Add(out, &n, A, B, X);
    return n;
  }
  if (EndsAt(s, C) && Crosses(s, A, B, X)) {
    Add(out, &n, A, X, C);
    Add(out, &n, X, B, C);
    return n;
  }
  // A segment crossing two edges cuts off the corner between them; the quadrilateral left over is
  // cut along its shorter diagonal.
  const bool ab = Crosses(s, A, B, P);
  if (ab && Crosses(s, A, C, Q)) {
    Add(out, &n, A, P, Q);
    // For example, with |QB|² = 9 and |PC|² = 4, the quadrilateral P, B, C, Q is cut along P–C.
    if (MAIN_SquaredDistance2D(Q, B) > MAIN_SquaredDistance2D(P, C)) {
      Add(out, &n, P, B, C);
      Add(out, &n, P, C, Q);
    } else {
      Add(out, &n, Q, B, C);
      Add(out, &n, P, B, Q);
    }
    return n;
  }
  if (ab && Crosses(s, B, C, Q)) {
    Add(out, &n, B, Q, P);
    if (MAIN_SquaredDistance2D(Q, A) > MAIN_SquaredDistance2D(P, C)) {
      Add(out, &n, P, C, A);
      Add(out, &n, Q, C, P);
    } else {
      Add(out, &n, Q, C, A);
      Add(out, &n, P, Q, A);
    }
    return n;
  }
  if (Crosses(s, B, C, P) && Crosses(s, A, C, Q)) {
    Add(out, &n, C, Q, P);
    if (MAIN_SquaredDistance2D(Q, B) > MAIN_SquaredDistance2D(P, A)) {
      Add(out, &n, P, A, B);
      Add(out, &n, Q, A, P);
    } else {
      Add(out, &n, Q, A, B);
      Add(out, &n, Q, B, P);
    }
    return n;
  }
  // The segment touches t only at a corner or an edge, or misses it.
  return 0;
}
