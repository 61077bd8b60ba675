#pragma once
// adsfunc: builds a named surface of 3DFACEs from the group-10 points of a
// selection set, with optional breaklines and an optional boundary polygon.
//
// (adsfunc maxSide language surfaceName selectionSet breaklines boundary)
// Gives LISP nil; the handler's status is 0. A point or breakline end at 2^26 =
// 67108864 or beyond in x or y (or not finite), where the doubles no longer resolve
// its tolerances, is refused with a message before any face is made.

#include "geometry/facets.h"

int adsfunc(struct resbuf* args);

// Breakline pairs of a LISP list: every 3D point item from the list-begin item to
// its matching list end (or the end of the chain) pairs with the next 3D point
// item, whether both stand in one flat list or in sub-lists; other items are passed
// over and an unpaired last point makes no segment. Each pair goes at the head of
// *segments, so the pair given last comes first. Answers the item after the
// matching list end (null when the chain ends first).
const struct resbuf* MAIN_ReadBreaklines(const struct resbuf* listBegin, SEGMENT_NODE** segments);
