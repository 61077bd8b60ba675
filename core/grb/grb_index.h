#pragma once
// A uniform grid over plan boxes that the GRB checks use to find the segments
// or points that may meet a given box, instead of comparing every pair. A query
// answers a superset of the boxes that overlap it (bounds included), in
// ascending index order, so a caller that runs its exact test on each answer
// in that order gets exactly what a walk over every box would give.
#include <cstddef>
#include <vector>

struct GRB_BOX {
  double xmin, ymin, xmax, ymax;
};

class GRB_Grid {
public:
  explicit GRB_Grid(const std::vector<GRB_BOX>& boxes);

  // The indices of the boxes that may overlap `box`, ascending. A box with a
  // coordinate that is not finite, or that spans many cells, is answered to
  // every query; a query that is not finite answers every box.
  void Query(const GRB_BOX& box, std::vector<int>& out) const;

private:
  void CellRange(const GRB_BOX& box, long* x0, long* y0, long* x1, long* y1) const;

  long nx_ = 0, ny_ = 0;
  double x0_ = 0, y0_ = 0, cell_ = 1;
  size_t count_ = 0;
  std::vector<std::vector<int>> cells_;
  std::vector<int> always_; // boxes answered to every query
  mutable std::vector<unsigned> seen_;
  mutable unsigned stamp_ = 0;
};

// The box of two points, widened by `margin` on every side.
GRB_BOX GRB_BoxOf(const double* a, const double* b, double margin);
