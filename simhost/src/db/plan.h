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

bool fenceHits(const Outline& o, const std::vector<P2>& fence);
bool windowHits(const Outline& o, P2 lo, P2 hi);

} // namespace simhost::db
