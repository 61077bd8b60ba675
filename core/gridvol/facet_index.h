#pragma once
// Elevations of a surface at arbitrary plan points, for the grid functions.
//
// A point is held by a facet when it lies inside it or on one of its edges or
// corners (A, B, C counter-clockwise in plan, as MAIN_PointInFacet expects;
// a facet of the other sense or of zero plan area holds nothing). The surface's
// elevation at a point is MAIN_PlaneZ of the first facet in list order that
// holds it. MAIN_FACET_INDEX answers that first facet without walking the list:
// a uniform grid of cells over the facets' plan extents, each cell listing the
// facets whose extent meets it in list order.

#include <vector>

#include "geometry/facets.h"

// 1 when p lies inside the facet or on its boundary, else 0.
int MAIN_PointOnFacet(const double* p, const FACET_NODE* facet);

class MAIN_FACET_INDEX {
public:
  // Indexes the list as it stands; the list must outlive the index unchanged.
  explicit MAIN_FACET_INDEX(const FACET_NODE* head);

  // The first facet in list order that holds p, or null.
  const FACET_NODE* Find(const double* p) const;
  // The surface's elevation at p into *z; false when no facet holds p.
  bool Elevation(const double* p, double* z) const;

private:
  int Column(double x) const;
  int Row(double y) const;

  std::vector<const FACET_NODE*> facets_; // the facets that can hold a point, in list order
  double xmin_ = 0, ymin_ = 0, xmax_ = -1, ymax_ = -1;
  double xscale_ = 0, yscale_ = 0; // cells per drawing unit
  int columns_ = 0, rows_ = 0;
  std::vector<int> first_;   // per cell, its first entry in entries_ (one more at the end)
  std::vector<int> entries_; // indices into facets_, ascending within each cell
};
