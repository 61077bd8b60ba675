#pragma once
// Delaunay triangulation of the point stack: incremental insertion inside an
// enclosing frame, forcing of breakline segments into the network, and
// removal of the frame's triangles.
//
// Every triangle is stored with its corners A, B, C counter-clockwise in plan.
// Triangles made by the insertion stage are pushed at the head of the list,
// triangles made by the breakline stage are appended at its tail; searches
// walk the list from its head, so the list order decides which triangle a
// search finds first.

#include "geometry/facets.h"

// Margin between the points' bounding box and the enclosing frame.
constexpr double MAIN_FRAME_MARGIN = 5.0;

// Largest x, largest y, smallest x, smallest y of the points on MAIN_PointStack
// (which must hold at least one point).
void MAIN_PointListBounds(double* xmax, double* ymax, double* xmin, double* ymin);

// 1 when p lies strictly inside the circumcircle of `facet` (plan): closer to the
// centre than corner C, all taken relative to corner A. A point on the circle, or
// a facet with collinear corners, gives 0.
int MAIN_InCircumcircle(const double* p, const FACET_NODE* facet);

// Unlinks and frees every triangle one of whose corners has an x exactly equal to
// x1 or x2.
void MAIN_RemoveFrameFacets(double x1, double x2, FACET_NODE** triangles);

// Applies the first split rule of the breakline stage that holds for segment s and
// triangle t: writes the new triangles, in the order they go to the tail of the
// list, to out and answers how many there are (0 when no rule applies and t stays).
int MAIN_SplitFacet(const SEGMENT_NODE* s, const FACET_NODE* t, FACET_NODE out[3]);

// Insertion stage: triangulates the points of MAIN_PointStack (added last,
// inserted first) and leaves the stack empty. `count` is the number of points,
// for the progress text. Gives the new triangle list and the frame's left and
// right x. Returns 0 (and an empty list) when the stack is empty, else 1.
int MAIN_TriangulatePoints(long count, FACET_NODE** triangles, double* frameLeft, double* frameRight);

// Breakline stage: forces the segments of `breaklines` (newest first) into the
// network. Segments that are edges already are removed from the list. Returns 1,
// 0 when the user asked to break, or -1 when a segment split more triangles than
// stood when it began (its own pieces again, at coordinates too large for the
// tolerances); the lists then hold the network as it stood at that moment.
int MAIN_ForceBreaklines(FACET_NODE** triangles, SEGMENT_NODE** breaklines, short language);
