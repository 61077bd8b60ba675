#pragma once
// The refinement and clip stage shared by the TIN volume, area and clip
// functions: read the faces of a selection set, insert breakline points into the
// faces that hold them, split the faces that breakline segments cross, then drop
// the faces whose centroid lies outside a polygon.

#include "geometry/facets.h"

// language: 0 Dutch, 1 German, 2 English, 3 French, selects the progress line.
// breaklines: the list-begin item of the breakline argument, or null for nil.
// polygon: the list-begin item of the polygon argument, or null for nil.
// Answers 1 with the remaining faces in *faces (the caller frees them with
// MAIN_FreeFacets), or 0 after printing the failure, with *faces null. The point
// stack is empty on every return. Only the set's 3DFACEs are read; after the
// read it says in one line how many entities it left out, and, when there are
// breakline points to place, how many faces it left out of their look-up
// because their corners 10, 11, 12 run counter-clockwise (in the language of
// the code; no line for none).
// `read`, when given, receives what the read found.
int MAIN_RefineAndClip(short language, const ads_name ss, const struct resbuf* breaklines, const struct resbuf* polygon,
                       FACET_NODE** faces, MAIN_FACE_READ* read = nullptr);

// The passes after the faces are read: the point pass (the points of
// MAIN_PointStack, which it leaves empty), the segment pass over `segments`
// (newest first) and the clip to the polygon (none when vertexCount < 1).
// Answers 1, or 0 after a user break in the segment pass ("\nUser break\n"
// printed) or when a segment would split more faces than stood when it began
// (geometry/split_bound.h: the coordinates are too large for the tolerance of
// 1e-6; "\nFOUT : MAIN.ARX : breeklijnen niet in te passen, de coördinaten zijn
// te groot voor de tolerantie van 1e-6 !" printed). Either way *faces holds the
// faces as they stand, which the caller frees.
int MAIN_RefineFacets(FACET_NODE** faces, const SEGMENT_NODE* segments, const POLYGON_VERTEX* vertices,
                      int vertexCount);

// Reads the breakline pairs of a LISP list (flat, as two-point lists or mixed):
// one segment per pair, newest first, and the pair's first point pushed on the
// stack. Items other than 3D points and list markers are passed over; a point
// without a 3D point after it makes no segment. The walk ends at the list's end
// or at the end of the chain.
void MAIN_ReadBreaklines(const struct resbuf* listBegin, SEGMENT_NODE** segments, POINT_NODE** stack);
