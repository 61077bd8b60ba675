#include "tin_generation/delaunay.h"

#include <cstring>
#include "simhost/host.h"

namespace {

void CopyPoint(double* to, const double* from)
{
  to[0] = from[0];
  to[1] = from[1];
  to[2] = from[2];
}

bool SamePlan(const double* a, const double* b) { return a[0] == b[0] && a[1] == b[1]; }

bool SameSpace(const double* a, const double* b)
{
  return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

void SetEdge(SEGMENT_NODE* edge, const double* p, const double* q)
{
  CopyPoint(edge->p, p);
  CopyPoint(edge->q, q);
  edge->next = nullptr;
}

void PushEdge(SEGMENT_NODE** head, const SEGMENT_NODE* edge)
{
  SEGMENT_NODE* node = new SEGMENT_NODE;
  SetEdge(node, edge->p, edge->q);
  node->next = *head;
  *head = node;
}

void SetFacet(FACET_NODE* facet, const double* a, const double* b, const double* c)
{
  CopyPoint(facet->A, a);
  CopyPoint(facet->B, b);
  CopyPoint(facet->C, c);
  facet->next = nullptr;
}

void PushTriangle(FACET_NODE** triangles, const double* a, const double* b, const double* c)
{
  FACET_NODE facet;
  SetFacet(&facet, a, b, c);
  MAIN_PushFacet(triangles, &facet);
}

void AppendTriangle(FACET_NODE** triangles, const double* a, const double* b, const double* c)
{
  FACET_NODE facet;
  SetFacet(&facet, a, b, c);
  MAIN_AppendFacet(triangles, &facet);
}

// Plan cross product (a - p) x (b - p), the same expression as the strict test.
double Cross(const double* p, const double* a, const double* b)
{
  return (a[0] - p[0]) * (b[1] - p[1]) - (a[1] - p[1]) * (b[0] - p[0]);
}

// For a point inside no triangle strictly: the first triangle whose closed area
// holds p, with the index of the edge p lies on (0 A->B, 1 B->C, 2 C->A). A point
// on a corner gives no triangle.
FACET_NODE* LocateOnEdge(const double* p, FACET_NODE* triangles, int* edge)
{
  for (FACET_NODE* t = triangles; t; t = t->next) {
    const double s[3] = {Cross(p, t->A, t->B), Cross(p, t->B, t->C), Cross(p, t->C, t->A)};
    if (s[0] < 0 || s[1] < 0 || s[2] < 0) continue;
    // Not a point strictly between the corners of one edge (a degenerate
    // triangle or a corner): no edge to share.
    const int zeros = (s[0] == 0) + (s[1] == 0) + (s[2] == 0);
    if (zeros != 1) continue;
    *edge = s[0] == 0 ? 0 : (s[1] == 0 ? 1 : 2);
    return t;
  }
  return nullptr;
}

FACET_NODE* FindNeighbour(const SEGMENT_NODE* edge, FACET_NODE* triangles, SEGMENT_NODE* e1,
                          SEGMENT_NODE* e2)
{
  for (FACET_NODE* t = triangles; t; t = t->next) {
    int flag = 0;
    MAIN_NeighbourAcrossEdge(edge, e1, e2, t, &flag);
    if (flag) return t;
  }
  return nullptr;
}

// Inserts one point: digs the cavity of the triangles whose circumcircle holds it
// and fans the hole from the point. The point is not inserted when it lies in no
// triangle (or on a corner of one).
void InsertPoint(const double* p, FACET_NODE** triangles)
{
  SEGMENT_NODE* boundary = nullptr;
  SEGMENT_NODE* stack = nullptr;
  int flag = 0;
  FACET_NODE* t = nullptr;
  for (FACET_NODE* f = *triangles; f; f = f->next)
    if (MAIN_PointInFacet(p, f, &flag)) {
      t = f;
      break;
    }

  // A point on an edge of the network lies strictly inside no triangle: take the
  // first triangle that holds it on an edge, and its neighbour across that edge.
  SEGMENT_NODE shared;
  FACET_NODE* across = nullptr;
  SEGMENT_NODE e1, e2;
  if (!t) {
    int which = 0;
    t = LocateOnEdge(p, *triangles, &which);
    if (!t) return;
    const double* corners[3] = {t->A, t->B, t->C};
    SetEdge(&shared, corners[which], corners[(which + 1) % 3]);
    across = FindNeighbour(&shared, *triangles, &e1, &e2);
    if (!across) return;
  }

  SEGMENT_NODE edge;
  SetEdge(&edge, t->A, t->B);
  PushEdge(&boundary, &edge);
  PushEdge(&stack, &edge);
  SetEdge(&edge, t->B, t->C);
  PushEdge(&boundary, &edge);
  PushEdge(&stack, &edge);
  SetEdge(&edge, t->C, t->A);
  PushEdge(&boundary, &edge);
  PushEdge(&stack, &edge);
  MAIN_RemoveFacet(t, triangles);

  if (across) {
    MAIN_RemoveFacet(across, triangles);
    MAIN_RemoveEdge(shared.p, shared.q, &boundary);
    MAIN_RemoveEdge(shared.p, shared.q, &stack);
    MAIN_PushEdgePair(&boundary, &stack, &e1, &e2, &flag);
  }

  // Cavity walk.
  while (stack) {
    SEGMENT_NODE top;
    SetEdge(&top, stack->p, stack->q);
    FACET_NODE* n = FindNeighbour(&top, *triangles, &e1, &e2);
    if (n && MAIN_InCircumcircle(p, n)) {
      MAIN_RemoveFacet(n, triangles);
      MAIN_RemoveEdge(top.p, top.q, &boundary);
      MAIN_PopEdge(&stack, &flag);
      MAIN_PushEdgePair(&boundary, &stack, &e1, &e2, &flag);
    } else {
      MAIN_PopEdge(&stack, &flag);
    }
  }
  MAIN_FanCavity(&boundary, p, triangles);
}

// Ends of segment s on two different corners of t.
bool SegmentIsEdge(const SEGMENT_NODE* s, const FACET_NODE* t)
{
  const double* pairs[3][2] = {{t->A, t->B}, {t->B, t->C}, {t->A, t->C}};
  for (auto& pair : pairs) {
    if (MAIN_SamePoint2D(s->p, pair[0]) && MAIN_SamePoint2D(s->q, pair[1])) return true;
    if (MAIN_SamePoint2D(s->p, pair[1]) && MAIN_SamePoint2D(s->q, pair[0])) return true;
  }
  return false;
}

bool EndsAt(const SEGMENT_NODE* s, const double* corner)
{
  return MAIN_SamePoint2D(s->p, corner) || MAIN_SamePoint2D(s->q, corner);
}

// The segment crosses the edge x-y (plan, both limited, not within 1e-6 of x or y);
// the crossing takes its height along the segment.
bool Crosses(const SEGMENT_NODE* s, const double* x, const double* y, double* crossing)
{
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

// Applies the first split rule that holds for segment s and triangle t; the new
// triangles go to the tail of the list. Returns whether t was split (the caller
// then removes it).
bool SplitTriangle(const SEGMENT_NODE* s, const FACET_NODE* t, FACET_NODE** triangles)
{
  const double* A = t->A;
  const double* B = t->B;
  const double* C = t->C;
  double X[3], P[3], Q[3];

  if (EndsAt(s, A) && Crosses(s, B, C, X)) {
    AppendTriangle(triangles, A, B, X);
    AppendTriangle(triangles, A, X, C);
    return true;
  }
  if (EndsAt(s, B) && Crosses(s, C, A, X)) {
    AppendTriangle(triangles, X, B, C);
    AppendTriangle(triangles, A, B, X);
    return true;
  }
  if (EndsAt(s, C) && Crosses(s, A, B, X)) {
    AppendTriangle(triangles, A, X, C);
    AppendTriangle(triangles, X, B, C);
    return true;
  }
  const bool ab = Crosses(s, A, B, P);
  if (ab && Crosses(s, A, C, Q)) {
    AppendTriangle(triangles, A, P, Q);
    if (MAIN_SquaredDistance2D(Q, B) > MAIN_SquaredDistance2D(P, C)) {
      AppendTriangle(triangles, P, B, C);
      AppendTriangle(triangles, P, C, Q);
    } else {
      AppendTriangle(triangles, Q, B, C);
      AppendTriangle(triangles, P, B, Q);
    }
    return true;
  }
  if (ab && Crosses(s, B, C, Q)) {
    AppendTriangle(triangles, B, Q, P);
    if (MAIN_SquaredDistance2D(Q, A) > MAIN_SquaredDistance2D(P, C)) {
      AppendTriangle(triangles, P, C, A);
      AppendTriangle(triangles, Q, C, P);
    } else {
      AppendTriangle(triangles, Q, C, A);
      AppendTriangle(triangles, P, Q, A);
    }
    return true;
  }
  if (Crosses(s, B, C, P) && Crosses(s, A, C, Q)) {
    AppendTriangle(triangles, C, Q, P);
    if (MAIN_SquaredDistance2D(Q, B) > MAIN_SquaredDistance2D(P, A)) {
      AppendTriangle(triangles, P, A, B);
      AppendTriangle(triangles, Q, A, P);
    } else {
      AppendTriangle(triangles, Q, A, B);
      AppendTriangle(triangles, Q, B, P);
    }
    return true;
  }
  return false;
}

const ACHAR* PreparingText(short language)
{
  switch (language) {
  case 0: return L"\nVoorbereiden van breeklijnen...";
  case 1: return L"\nBerechnen...\n";
  case 2: return L"\nProcessing breaklines...\n";
  case 3: return L"\nPréparer de lignes de rupture...\n";
  default: return nullptr;
  }
}

const ACHAR* CalculatingText(short language)
{
  switch (language) {
  case 0: return L"\nBerekenen van breeklijnen...";
  case 1: return L"\nBerechnen...\n";
  case 2: return L"\nCalculating breaklines...\n";
  case 3: return L"\nCalcul de lignes de rupture...\n";
  default: return nullptr;
  }
}

} // namespace

void MAIN_PointListBounds(double* xmax, double* ymax, double* xmin, double* ymin)
{
  const POINT_NODE* n = MAIN_PointStack;
  *xmax = *xmin = n->x;
  *ymax = *ymin = n->y;
  for (n = n->next; n; n = n->next) {
    if (n->x > *xmax) *xmax = n->x;
    if (n->y > *ymax) *ymax = n->y;
    if (n->x < *xmin) *xmin = n->x;
    if (n->y < *ymin) *ymin = n->y;
  }
}

void MAIN_NeighbourAcrossEdge(const SEGMENT_NODE* edge, SEGMENT_NODE* e1, SEGMENT_NODE* e2,
                              const FACET_NODE* facet, int* flag)
{
  const double* p = edge->p;
  const double* q = edge->q;
  if (SamePlan(facet->A, q) && SamePlan(facet->B, p)) {
    SetEdge(e1, facet->B, facet->C);
    SetEdge(e2, facet->C, facet->A);
    *flag = 1;
  } else if (SamePlan(facet->B, q) && SamePlan(facet->C, p)) {
    SetEdge(e1, facet->C, facet->A);
    SetEdge(e2, facet->A, facet->B);
    *flag = 1;
  } else if (SamePlan(facet->C, q) && SamePlan(facet->A, p)) {
    SetEdge(e1, facet->A, facet->B);
    SetEdge(e2, facet->B, facet->C);
    *flag = 1;
  } else {
    *flag = 0;
  }
}

int MAIN_InCircumcircle(const double* p, const FACET_NODE* facet)
{
  double centre[3] = {0.0, 0.0, 0.0};
  MAIN_Circumcenter(centre, facet);
  return MAIN_SquaredDistance2D(p, centre) < MAIN_SquaredDistance2D(facet->C, centre) ? 1 : 0;
}

void MAIN_RemoveEdge(const double* p, const double* q, SEGMENT_NODE** head)
{
  for (SEGMENT_NODE** link = head; *link; link = &(*link)->next) {
    SEGMENT_NODE* node = *link;
    if (SameSpace(node->p, p) && SameSpace(node->q, q)) {
      *link = node->next;
      delete node;
      return;
    }
  }
}

void MAIN_PopEdge(SEGMENT_NODE** stack, int* flag)
{
  if (*stack) {
    SEGMENT_NODE* top = *stack;
    *stack = top->next;
    delete top;
  }
  *flag = *stack ? 0 : 1;
}

void MAIN_PushEdgePair(SEGMENT_NODE** boundary, SEGMENT_NODE** stack, const SEGMENT_NODE* e1,
                       const SEGMENT_NODE* e2, int* flag)
{
  PushEdge(stack, e1);
  PushEdge(boundary, e1);
  PushEdge(stack, e2);
  PushEdge(boundary, e2);
  *flag = 0;
}

void MAIN_FanCavity(SEGMENT_NODE** boundary, const double* p, FACET_NODE** triangles)
{
  for (const SEGMENT_NODE* e = *boundary; e; e = e->next) PushTriangle(triangles, p, e->p, e->q);
  MAIN_FreeSegments(boundary);
}

void MAIN_RemoveFrameFacets(double x1, double x2, FACET_NODE** triangles)
{
  FACET_NODE** link = triangles;
  while (*link) {
    FACET_NODE* t = *link;
    const bool frame = t->A[0] == x1 || t->A[0] == x2 || t->B[0] == x1 || t->B[0] == x2 ||
                       t->C[0] == x1 || t->C[0] == x2;
    if (frame) {
      *link = t->next;
      t->next = nullptr;
      MAIN_FreeFacets(&t);
    } else {
      link = &t->next;
    }
  }
}

int MAIN_TriangulatePoints(long count, FACET_NODE** triangles, double* frameLeft,
                           double* frameRight)
{
  *triangles = nullptr;
  if (!MAIN_PointStack) return 0;

  double xmax, ymax, xmin, ymin;
  MAIN_PointListBounds(&xmax, &ymax, &xmin, &ymin);
  *frameLeft = xmin - MAIN_FRAME_MARGIN;
  *frameRight = xmax + MAIN_FRAME_MARGIN;
  const double LL[3] = {xmin - MAIN_FRAME_MARGIN, ymin - MAIN_FRAME_MARGIN, 0.0};
  const double LR[3] = {xmax + MAIN_FRAME_MARGIN, ymin - MAIN_FRAME_MARGIN, 0.0};
  const double UR[3] = {xmax + MAIN_FRAME_MARGIN, ymax + MAIN_FRAME_MARGIN, 0.0};
  const double UL[3] = {xmin - MAIN_FRAME_MARGIN, ymax + MAIN_FRAME_MARGIN, 0.0};

  const double p0[3] = {MAIN_PointStack->x, MAIN_PointStack->y, MAIN_PointStack->z};
  PushTriangle(triangles, LL, LR, p0);
  PushTriangle(triangles, LR, UR, p0);
  PushTriangle(triangles, UR, UL, p0);
  PushTriangle(triangles, UL, LL, p0);
  MAIN_PopPoint(&MAIN_PointStack);

  int k = 2;
  while (MAIN_PointStack) {
    acutPrintf(L"\rProcessing: %d from %d...", k, static_cast<int>(count));
    ++k;
    const double p[3] = {MAIN_PointStack->x, MAIN_PointStack->y, MAIN_PointStack->z};
    InsertPoint(p, triangles);
    MAIN_PopPoint(&MAIN_PointStack);
  }
  return 1;
}

int MAIN_ForceBreaklines(FACET_NODE** triangles, SEGMENT_NODE** breaklines, short language)
{
  if (const ACHAR* text = PreparingText(language)) acutPrintf(L"%ls", text);
  acutPrintf(L"\n");

  // Segments that are edges already are dropped, at most one per triangle.
  for (const FACET_NODE* t = *triangles; t; t = t->next) {
    for (SEGMENT_NODE* s = *breaklines; s; s = s->next)
      if (SegmentIsEdge(s, t)) {
        MAIN_RemoveSegment(s, breaklines);
        break;
      }
    if (acedUsrBrk()) return 0;
  }

  if (const ACHAR* text = CalculatingText(language)) acutPrintf(L"%ls", text);

  int total = 0;
  for (const SEGMENT_NODE* s = *breaklines; s; s = s->next) ++total;

  int j = 1;
  for (const SEGMENT_NODE* s = *breaklines; s; s = s->next, ++j) {
    acutPrintf(L"\rProcessing: %d from %d...", j, total);
    FACET_NODE* t = *triangles;
    while (t) {
      if (SplitTriangle(s, t, triangles)) {
        FACET_NODE* following = t->next;
        MAIN_RemoveFacet(t, triangles);
        t = following;
      } else {
        t = t->next;
      }
      if (acedUsrBrk()) return 0;
    }
  }
  return 1;
}
