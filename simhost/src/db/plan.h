#pragma once
// Plan geometry of entities for fence and crossing selection and for extents.
#include <vector>
#include "db/db.h"

namespace simhost::db {

struct P2 {
  double x = 0, y = 0;
};

// A straight segment (bulge 0) or a circular arc given by its chord and bulge.
struct Piece {
  P2 a, b;
  double bulge = 0;
};

struct Outline {
  std::vector<P2> points;             // isolated points
  std::vector<Piece> pieces;          // segments and arcs
  std::vector<std::vector<P2>> areas; // closed areas (faces, solids)
  bool empty() const { return points.empty() && pieces.empty() && areas.empty(); }
};

Outline outlineOf(const Entity& e);
// Every point that counts for extents: points, vertices, corners, insertion points.
void extentPoints(const Entity& e, std::vector<P2>& out);

// What the tests below can touch of an outline: nothing (an empty outline), the
// box (x0, y0, x1, y1), or anything anywhere (a coordinate, an arc's centre or
// radius not finite or beyond kReachLimit): such outlines are tested by every
// query. A window, or a fence segment, that stays farther than queryMargin from
// the box gets no from both tests.
enum class Reach { Nothing, Box, Everywhere };
constexpr double kReachLimit = 1e30;
Reach outlineReach(const Outline& o, double box[4]);
// The widening for a window or fence segment whose coordinates go up to
// `magnitude` and whose edges are up to `length` long.
double queryMargin(double magnitude, double length);

bool fenceHits(const Outline& o, const std::vector<P2>& fence);
bool windowHits(const Outline& o, P2 lo, P2 hi);

} // namespace simhost::db
