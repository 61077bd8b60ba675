// Refinement of a TIN by breakline points and segments, and its clip to a polygon.
#include "geometry/refine.h"

#include <vector>

#include "entry/barrier.h"
#include "geometry/left_out.h"
#include "geometry/split_bound.h"

namespace {

// Printed when a segment splits more faces than stood when it began (see
// geometry/split_bound.h); the function then ends with nil.
const ACHAR* const MAIN_REFINE_UNRESOLVED =
    L"\nFOUT : MAIN.ARX : breeklijnen niet in te passen, de coördinaten zijn te groot voor de tolerantie van 1e-6 !";

const ACHAR* ProgressLine(short language) {
  switch (language) {
  case 0: return L"\nBerekenen...\n";
  case 1: return L"\nBerechnen...\n";
  case 2: return L"\nComputing...\n";
  case 3: return L"\nCalcul ...\n";
  default: return nullptr;
  }
}

// The face list with its tail, so that appending does not walk the list, and
// its length.
struct FacetList {
  FACET_NODE* head = nullptr;
  FACET_NODE* tail = nullptr;
  size_t count = 0;

  void Append(const double* a, const double* b, const double* c) {
    FACET_NODE* node = new FACET_NODE{};
    for (int i = 0; i < 3; ++i) {
      node->A[i] = a[i];
      node->B[i] = b[i];
      node->C[i] = c[i];
    }
    node->next = nullptr;
    (tail ? tail->next : head) = node;
    tail = node;
    ++count;
  }
  // Unlinks and frees `node`, whose predecessor is `prev` (null at the head).
  // Within the passes below, the node is always the first in list order with its
  // plan corners, so this is the removal of MAIN_RemoveFacet without the search.
  void Remove(FACET_NODE* prev, FACET_NODE* node) {
    (prev ? prev->next : head) = node->next;
    if (tail == node) tail = prev;
    delete node;
    --count;
  }
};

// The faces one split makes, in the order they go to the tail.
struct NewFaces {
  FACET_NODE faces[3];
  int n = 0;

  void Append(const double* a, const double* b, const double* c) {
    FACET_NODE& f = faces[n++];
    for (int i = 0; i < 3; ++i) {
      f.A[i] = a[i];
      f.B[i] = b[i];
      f.C[i] = c[i];
    }
  }
};

// Where the segment p'-q' crosses one edge of the current face; computed once.
struct Crossing {
  int known = 0;
  int crosses = 0;
  ads_point at{};
};

// Splits `face` along the segment (ends p and q, already taken in plan) when one
// of the six cases holds: `list` gets the new faces. Answers 1 when split.
int SplitFacet(NewFaces& list, const FACET_NODE* face, const ads_point p, const ads_point q) {
  const double *A = face->A, *B = face->B, *C = face->C;
  const ads_point a = {A[0], A[1], 0.0}, b = {B[0], B[1], 0.0}, c = {C[0], C[1], 0.0};
  Crossing ab, bc, ca, ac;
  auto crosses = [&](Crossing& x, const double* from, const double* to) {
    if (!x.known) {
      x.crosses = MAIN_SegmentsIntersect(p, q, from, to, 1, x.at);
      x.known = 1;
    }
    return x.crosses != 0;
  };
  auto endOn = [&](const double* corner) { return MAIN_SamePoint2D(p, corner) || MAIN_SamePoint2D(q, corner); };

  if (endOn(A) && crosses(bc, b, c)) {
    const ads_point K = {bc.at[0], bc.at[1], MAIN_EdgeZ(B, C, bc.at)};
    list.Append(A, B, K);
    list.Append(A, K, C);
    return 1;
  }
  if (endOn(B) && crosses(ca, c, a)) {
    const ads_point K = {ca.at[0], ca.at[1], MAIN_EdgeZ(C, A, ca.at)};
    list.Append(K, B, C);
    list.Append(A, B, K);
    return 1;
  }
  if (endOn(C) && crosses(ab, a, b)) {
    const ads_point K = {ab.at[0], ab.at[1], MAIN_EdgeZ(A, B, ab.at)};
    list.Append(A, K, C);
    list.Append(K, B, C);
    return 1;
  }
  if (crosses(ab, a, b) && crosses(ac, a, c)) {
    const ads_point K = {ab.at[0], ab.at[1], MAIN_EdgeZ(A, B, ab.at)};
    const ads_point N = {ac.at[0], ac.at[1], MAIN_EdgeZ(A, C, ac.at)};
    list.Append(A, K, N);
    if (MAIN_SquaredDistance2D(N, B) > MAIN_SquaredDistance2D(K, C)) {
      list.Append(K, B, C);
      list.Append(K, C, N);
    } else {
      list.Append(N, B, C);
      list.Append(K, B, N);
    }
    return 1;
  }
  if (crosses(ab, a, b) && crosses(bc, b, c)) {
    const ads_point N = {bc.at[0], bc.at[1], MAIN_EdgeZ(B, C, bc.at)};
    const ads_point K = {ab.at[0], ab.at[1], MAIN_EdgeZ(A, B, ab.at)};
    list.Append(B, N, K);
    if (MAIN_SquaredDistance2D(N, A) > MAIN_SquaredDistance2D(K, C)) {
      list.Append(K, C, A);
      list.Append(N, C, K);
    } else {
      list.Append(N, C, A);
      list.Append(K, N, A);
    }
    return 1;
  }
  if (crosses(bc, b, c) && crosses(ac, a, c)) {
    const ads_point N = {ac.at[0], ac.at[1], MAIN_EdgeZ(A, C, ac.at)};
    const ads_point K = {bc.at[0], bc.at[1], MAIN_EdgeZ(B, C, bc.at)};
    list.Append(C, N, K);
    if (MAIN_SquaredDistance2D(N, B) > MAIN_SquaredDistance2D(K, A)) {
      list.Append(K, A, B);
      list.Append(N, A, K);
    } else {
      list.Append(N, A, B);
      list.Append(N, B, K);
    }
    return 1;
  }
  return 0;
}

} // namespace

void MAIN_ReadBreaklines(const resbuf* listBegin, SEGMENT_NODE** segments, POINT_NODE** stack) {
  int depth = 0;
  const resbuf* rb = listBegin;
  while (rb) {
    if (rb->restype == RTLB) {
      --depth;
      rb = rb->rbnext;
    } else if (rb->restype == RTLE) {
      ++depth;
      rb = rb->rbnext;
      if (depth >= 0) return;
    } else if (rb->restype == RT3DPOINT && rb->rbnext && rb->rbnext->restype == RT3DPOINT) {
      const resbuf* q = rb->rbnext;
      SEGMENT_NODE* segment = new SEGMENT_NODE{};
      for (int i = 0; i < 3; ++i) {
        segment->p[i] = rb->resval.rpoint[i];
        segment->q[i] = q->resval.rpoint[i];
      }
      segment->next = *segments;
      *segments = segment;
      MAIN_PushPoint(stack, rb->resval.rpoint);
      rb = q->rbnext;
    } else {
      rb = rb->rbnext; // an unpaired point or an item of another type
    }
  }
}

int MAIN_RefineFacets(FACET_NODE** faces, const SEGMENT_NODE* segments, const POLYGON_VERTEX* vertices,
                      int vertexCount) {
  FacetList list;
  list.head = *faces;
  for (FACET_NODE* f = list.head; f; f = f->next) {
    list.tail = f;
    ++list.count;
  }
  int result = 1;
  // The list stays whole at every step: an exception hands it back as it stands.
  return MAIN_UndoOnThrow(
      [&] {
        // Point pass: each point splits the first face that holds it strictly inside.
        while (MAIN_PointStack) {
          POINT_NODE* point = MAIN_PointStack;
          FACET_NODE* prev = nullptr;
          FACET_NODE* face = list.head;
          int flag = 1;
          const double p[3] = {point->x, point->y, point->z};
          while (face && !MAIN_PointInFacet(p, face, &flag)) {
            prev = face;
            face = face->next;
          }
          if (face) {
            const ads_point P = {point->x, point->y, MAIN_PlaneZ(p, face)};
            list.Append(P, face->A, face->B);
            list.Append(P, face->B, face->C);
            list.Append(P, face->C, face->A);
            list.Remove(prev, face);
          }
          MAIN_PopPoint(&MAIN_PointStack);
        }

        // Segment pass, newest segment first; faces appended during a walk are visited too.
        for (const SEGMENT_NODE* segment = segments; segment && result; segment = segment->next) {
          const ads_point p = {segment->p[0], segment->p[1], 0.0};
          const ads_point q = {segment->q[0], segment->q[1], 0.0};
          MAIN_SegmentSplits splits(list.count);
          FACET_NODE* prev = nullptr;
          FACET_NODE* face = list.head;
          while (face) {
            NewFaces split;
            if (SplitFacet(split, face, p, q)) {
              if (!splits.Allow()) {
                acutPrintf(L"%ls", MAIN_REFINE_UNRESOLVED);
                result = 0;
                break;
              }
              for (int k = 0; k < split.n; ++k) list.Append(split.faces[k].A, split.faces[k].B, split.faces[k].C);
              FACET_NODE* next = face->next;
              list.Remove(prev, face);
              face = next;
            } else {
              prev = face;
              face = face->next;
            }
            if (acedUsrBrk()) {
              acutPrintf(L"\nUser break\n");
              result = 0;
              break;
            }
          }
        }

        // Clip: drop every face whose plan centroid lies outside the polygon.
        if (result && vertexCount > 0) {
          FACET_NODE* prev = nullptr;
          FACET_NODE* face = list.head;
          while (face) {
            FACET_NODE* next = face->next;
            double centroid[2];
            if (MAIN_PointOutsidePolygon(vertices, vertexCount, MAIN_FacetCentroid(centroid, face)) == 1)
              list.Remove(prev, face);
            else prev = face;
            face = next;
          }
        }
        *faces = list.head;
        return result;
      },
      [&] { *faces = list.head; });
}

int MAIN_RefineAndClip(short language, const ads_name ss, const resbuf* breaklines, const resbuf* polygon,
                       FACET_NODE** faces, MAIN_FACE_READ* read) {
  *faces = nullptr;
  // Everything the stage holds is owned here, so that an exception frees it too.
  MAIN_PointStackGuard stack;
  MAIN_OwnedSegments segments;
  std::vector<POLYGON_VERTEX> vertices;
  MAIN_OwnedFacets list;

  // Breakline pairs and polygon.
  MAIN_FreePoints(&MAIN_PointStack);
  if (breaklines) MAIN_ReadBreaklines(breaklines, &segments.head, &MAIN_PointStack);
  if (polygon) {
    vertices.resize(static_cast<size_t>(MAIN_CountPolygonPoints(polygon)));
    if (!vertices.empty()) MAIN_ReadPolygon(polygon, vertices.data());
  }

  // Faces; the point pass finds no point in a facet that turns clockwise
  // (corners 10, 11, 12 counter-clockwise).
  MAIN_FACE_READ own;
  if (!read) read = &own;
  if (!MAIN_ReadFacetList(ss, list, read)) return 0;
  const MAIN_TEXT_LANGUAGE text = MAIN_TextLanguage(language);
  MAIN_PrintLeftOut(text, MAIN_LEFT_OUT_NOT_A_FACE, static_cast<long>(read->others.size()), read->entities);
  if (MAIN_PointStack)
    MAIN_PrintLeftOut(text, MAIN_LEFT_OUT_COUNTER_CLOCKWISE, MAIN_CountClockwiseFacets(list.head), read->faces);

  if (const ACHAR* line = ProgressLine(language)) acutPrintf(L"%ls", line);
  acutPrintf(L"\n");

  if (!MAIN_RefineFacets(&list.head, segments.head, vertices.data(), static_cast<int>(vertices.size()))) return 0;
  *faces = list.Release();
  return 1;
}
