#pragma once
// GRB map checks: five LISP functions that check a network of LWPOLYLINEs and
// answer the places where it breaks its rules (pseudo nodes, self-crossings,
// doubled lines, gaps, crossings), and the searches behind them over
// in-memory segment and end lists. None changes the drawing.
//
// The searches that compare pairs of segments, ends or points go through a plan
// grid (grb_index.h): each keeps the order and the result of a walk over every
// pair, as the check's rule states it.
#include <vector>

#include "polyline/polyline.h"
#include "simhost/host.h"

// LISP functions (handler status 5100, or 0 after an argument message;
// Sarvik_GRB_kruisend 5100 always).
int Sarvik_GRB_pseudo(struct resbuf* args);       // layer, linetype, tolerance
int Sarvik_GRB_zelfkruisend(struct resbuf* args); // tolerance
int Sarvik_GRB_duplicate(struct resbuf* args);    // layer
int Sarvik_GRB_gap(struct resbuf* args);          // layer, minimum, maximum
int Sarvik_GRB_kruisend(struct resbuf* args);     // layer

// A problem point, in the order found.
struct GRB_POINT {
  double x, y, z;
};

// The points of `found` in order, each dropped when a point already kept lies
// closer than `tolerance` (MAIN_WithinTolerance); the first one at a place is kept.
std::vector<GRB_POINT> GRB_Dedupe(const std::vector<GRB_POINT>& found, double tolerance);
// The same as the positions in `found` of the points kept, ascending.
std::vector<size_t> GRB_DedupeIndices(const std::vector<GRB_POINT>& found, double tolerance);

// The segments of one LWPOLYLINE's data list: one per pair of consecutive
// vertices (group 10 up to a group -2, bulges ignored) and, when the polyline is
// closed and has two vertices or more, one from the last back to the first;
// each with `index`. Answers the number of vertices read.
int GRB_SegmentsOfData(const struct resbuf* data, int index, GRB_SEGMENT_LIST& segments);

// Pseudo nodes: each polyline's first and then last end (start and end of its
// end segment) that meets (distance below `tolerance`) the first or else the
// last end of exactly two polylines of `ends`, itself included.
void GRB_FindPseudoNodes(const GRB_SEGMENT_LIST& ends, double tolerance, std::vector<GRB_POINT>& found);

// Self-crossings of one polyline's segments: for every ordered pair (a segment
// with itself included) whose ends all lie at `tolerance` or more from each
// other, the host's intersection of the two segments when there is one.
void GRB_FindSelfCrossings(const GRB_SEGMENT_LIST& segments, double tolerance, std::vector<GRB_POINT>& found);

// Doubled lines: for every segment b and every other segment g (by position),
// the midpoint of b when both ends of b lie on g (MAIN_PointOnSegment).
void GRB_FindDuplicates(const GRB_SEGMENT_LIST& segments, std::vector<GRB_POINT>& found);

// Crossings: for every ordered pair of segments of different polylines, their
// host intersection unless it lies within 0.001 of an end of both segments.
void GRB_FindCrossings(const GRB_SEGMENT_LIST& segments, std::vector<GRB_POINT>& found);
