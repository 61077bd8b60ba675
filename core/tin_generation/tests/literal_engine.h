#pragma once
// The triangulation engine as plain list walks: every search walks the triangle
// list from its head. Slow (quadratic) and kept here only as the reference the
// indexed engine of the plug-in must match face for face.
#include "testing/segment_walk.h"
#include "tin_generation/delaunay.h"

namespace tin_literal {

inline void SetEdge(SEGMENT_NODE* edge, const double* p, const double* q) {
  for (int i = 0; i < 3; ++i) {
    edge->p[i] = p[i];
    edge->q[i] = q[i];
  }
  edge->next = nullptr;
}

inline void PushEdge(SEGMENT_NODE** head, const SEGMENT_NODE* edge) {
  SEGMENT_NODE* node = new SEGMENT_NODE;
  SetEdge(node, edge->p, edge->q);
  node->next = *head;
  *head = node;
}

inline void PushTriangle(FACET_NODE** triangles, const double* a, const double* b, const double* c) {
  FACET_NODE f;
  for (int i = 0; i < 3; ++i) {
    f.A[i] = a[i];
    f.B[i] = b[i];
    f.C[i] = c[i];
  }
  f.next = nullptr;
  MAIN_PushFacet(triangles, &f);
}

inline bool SamePlan(const double* a, const double* b) { return a[0] == b[0] && a[1] == b[1]; }

inline bool SameSpace(const double* a, const double* b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

// Flag 1 when `facet` holds the reverse of the directed edge `edge` (q->p) as its
// A->B, B->C or C->A (plan coordinates exactly equal, tried in that order); e1 and
// e2 then receive the facet's two other edges in cyclic order after the matched one.
inline void NeighbourAcrossEdge(const SEGMENT_NODE* edge, SEGMENT_NODE* e1, SEGMENT_NODE* e2, const FACET_NODE* facet,
                                int* flag) {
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

// Unlinks and frees the first edge equal to p->q in all six coordinates.
inline void RemoveEdge(const double* p, const double* q, SEGMENT_NODE** head) {
  for (SEGMENT_NODE** link = head; *link; link = &(*link)->next) {
    SEGMENT_NODE* node = *link;
    if (SameSpace(node->p, p) && SameSpace(node->q, q)) {
      *link = node->next;
      delete node;
      return;
    }
  }
}

// Unlinks and frees the top edge, if any; flag 1 when the stack is then empty.
inline void PopEdge(SEGMENT_NODE** stack, int* flag) {
  if (*stack) {
    SEGMENT_NODE* top = *stack;
    *stack = top->next;
    delete top;
  }
  *flag = *stack ? 0 : 1;
}

// Pushes e1 then e2 onto the stack and, as separate copies, onto the boundary list.
inline void PushEdgePair(SEGMENT_NODE** boundary, SEGMENT_NODE** stack, const SEGMENT_NODE* e1, const SEGMENT_NODE* e2,
                         int* flag) {
  PushEdge(stack, e1);
  PushEdge(boundary, e1);
  PushEdge(stack, e2);
  PushEdge(boundary, e2);
  *flag = 0;
}

// One triangle (p, edge.p, edge.q) at the head of the triangle list for every
// boundary edge, from the boundary's head; then frees the boundary list.
inline void FanCavity(SEGMENT_NODE** boundary, const double* p, FACET_NODE** triangles) {
  for (const SEGMENT_NODE* e = *boundary; e; e = e->next) PushTriangle(triangles, p, e->p, e->q);
  MAIN_FreeSegments(boundary);
}

inline double Cross(const double* p, const double* a, const double* b) {
  return (a[0] - p[0]) * (b[1] - p[1]) - (a[1] - p[1]) * (b[0] - p[0]);
}

inline FACET_NODE* LocateOnEdge(const double* p, FACET_NODE* triangles, int* edge) {
  for (FACET_NODE* t = triangles; t; t = t->next) {
    const double s[3] = {Cross(p, t->A, t->B), Cross(p, t->B, t->C), Cross(p, t->C, t->A)};
    if (s[0] < 0 || s[1] < 0 || s[2] < 0) continue;
    const int zeros = (s[0] == 0) + (s[1] == 0) + (s[2] == 0);
    if (zeros != 1) continue;
    *edge = s[0] == 0 ? 0 : (s[1] == 0 ? 1 : 2);
    return t;
  }
  return nullptr;
}

inline FACET_NODE* FindNeighbour(const SEGMENT_NODE* edge, FACET_NODE* triangles, SEGMENT_NODE* e1, SEGMENT_NODE* e2) {
  for (FACET_NODE* t = triangles; t; t = t->next) {
    int flag = 0;
    NeighbourAcrossEdge(edge, e1, e2, t, &flag);
    if (flag) return t;
  }
  return nullptr;
}

inline void InsertPoint(const double* p, FACET_NODE** triangles) {
  SEGMENT_NODE* boundary = nullptr;
  SEGMENT_NODE* stack = nullptr;
  int flag = 0;
  FACET_NODE* t = nullptr;
  for (FACET_NODE* f = *triangles; f; f = f->next)
    if (MAIN_PointInFacet(p, f, &flag)) {
      t = f;
      break;
    }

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
    RemoveEdge(shared.p, shared.q, &boundary);
    RemoveEdge(shared.p, shared.q, &stack);
    PushEdgePair(&boundary, &stack, &e1, &e2, &flag);
  }

  while (stack) {
    SEGMENT_NODE top;
    SetEdge(&top, stack->p, stack->q);
    FACET_NODE* n = FindNeighbour(&top, *triangles, &e1, &e2);
    if (n && MAIN_InCircumcircle(p, n)) {
      MAIN_RemoveFacet(n, triangles);
      RemoveEdge(top.p, top.q, &boundary);
      PopEdge(&stack, &flag);
      PushEdgePair(&boundary, &stack, &e1, &e2, &flag);
    } else {
      PopEdge(&stack, &flag);
    }
  }
  FanCavity(&boundary, p, triangles);
}

// As MAIN_TriangulatePoints, without the progress text.
inline int TriangulatePoints(FACET_NODE** triangles, double* frameLeft, double* frameRight) {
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
  while (MAIN_PointStack) {
    const double p[3] = {MAIN_PointStack->x, MAIN_PointStack->y, MAIN_PointStack->z};
    InsertPoint(p, triangles);
    MAIN_PopPoint(&MAIN_PointStack);
  }
  return 1;
}

inline bool SegmentIsEdge(const SEGMENT_NODE* s, const FACET_NODE* t) {
  const double* pairs[3][2] = {{t->A, t->B}, {t->B, t->C}, {t->A, t->C}};
  for (auto& pair : pairs) {
    if (MAIN_SamePoint2D(s->p, pair[0]) && MAIN_SamePoint2D(s->q, pair[1])) return true;
    if (MAIN_SamePoint2D(s->p, pair[1]) && MAIN_SamePoint2D(s->q, pair[0])) return true;
  }
  return false;
}

// As MAIN_ForceBreaklines, without texts and break checks: false where it stops a
// segment that splits more triangles than stood when it began.
inline bool ForceBreaklines(FACET_NODE** triangles, SEGMENT_NODE** breaklines) {
  for (const FACET_NODE* t = *triangles; t; t = t->next)
    for (SEGMENT_NODE* s = *breaklines; s; s = s->next)
      if (SegmentIsEdge(s, t)) {
        MAIN_RemoveSegment(s, breaklines);
        break;
      }
  return segment_walk::Walk(triangles, *breaklines);
}

} // namespace tin_literal
