#pragma once
// The walk by which a breakline segment splits a face list, as a plain list walk
// with its bound counted here on its own: the reference for where the refinement
// and adsfunc's breakline stage stop at coordinates too large for their 1e-6.
//
// For each segment, in list order, the face list is walked from its head to its
// tail, faces appended during the walk included; each face is split by the split
// table of MAIN_SplitFacet, its pieces appended at the tail and the face removed.
// A segment may split as many faces as the list held when it began: the split
// after that is not made and the walk stops there. The refinement's split table
// makes the same faces in plan (it takes the crossings' heights from the face
// instead of the segment).
#include "tin_generation/delaunay.h"

namespace segment_walk {

inline long Count(const FACET_NODE* list) {
  long n = 0;
  for (; list; list = list->next) ++n;
  return n;
}

// Answers false when a segment was stopped; the list then holds the faces as they
// stood before the split that was not made.
inline bool Walk(FACET_NODE** list, const SEGMENT_NODE* segments) {
  for (const SEGMENT_NODE* s = segments; s; s = s->next) {
    const long standing = Count(*list);
    long splits = 0;
    FACET_NODE* t = *list;
    while (t) {
      FACET_NODE out[3];
      const int n = MAIN_SplitFacet(s, t, out);
      if (n > 0) {
        if (++splits > standing) return false;
        for (int k = 0; k < n; ++k) MAIN_AppendFacet(list, &out[k]);
        FACET_NODE* following = t->next;
        MAIN_RemoveFacet(t, list);
        t = following;
      } else {
        t = t->next;
      }
    }
  }
  return true;
}

} // namespace segment_walk
