// The facet index of the grid functions.
#include "gridvol/facet_index.h"

#include <algorithm>
#include <cmath>

namespace {

double Cross(const double* p, const double* a, const double* b) {
  return (a[0] - p[0]) * (b[1] - p[1]) - (a[1] - p[1]) * (b[0] - p[0]);
}

bool FiniteCorners(const FACET_NODE* f) {
  for (const double* c : {f->A, f->B, f->C})
    if (!std::isfinite(c[0]) || !std::isfinite(c[1])) return false;
  return true;
}

// A facet that can hold points: finite corners, counter-clockwise with a plan area.
bool Usable(const FACET_NODE* f) { return FiniteCorners(f) && Cross(f->A, f->B, f->C) > 0; }

// A cell number along one axis: floor((v - origin) * scale) limited to 0 .. n - 1
// (in doubles first, so that no value out of the int range is converted).
int CellOf(double v, double origin, double scale, int n) {
  const double t = std::floor((v - origin) * scale);
  if (!(t >= 0)) return 0;
  if (t >= n - 1) return n - 1;
  return static_cast<int>(t);
}

// The widening of a facet's extent that covers points its test accepts
// through rounding just outside its corners.
double Margin(double lo, double hi) { return 1e-9 * (std::fabs(lo) + std::fabs(hi) + (hi - lo)); }

} // namespace

int MAIN_PointOnFacet(const double* p, const FACET_NODE* facet) {
  if (!Usable(facet)) return 0;
  return Cross(p, facet->A, facet->B) >= 0 && Cross(p, facet->B, facet->C) >= 0 && Cross(p, facet->C, facet->A) >= 0
             ? 1
             : 0;
}

MAIN_FACET_INDEX::MAIN_FACET_INDEX(const FACET_NODE* head) {
  struct Extent {
    double x0, y0, x1, y1;
  };
  std::vector<Extent> extents;
  for (const FACET_NODE* f = head; f; f = f->next) {
    if (!Usable(f)) continue;
    Extent e = {std::min({f->A[0], f->B[0], f->C[0]}), std::min({f->A[1], f->B[1], f->C[1]}),
                std::max({f->A[0], f->B[0], f->C[0]}), std::max({f->A[1], f->B[1], f->C[1]})};
    const double mx = Margin(e.x0, e.x1), my = Margin(e.y0, e.y1);
    e.x0 -= mx;
    e.x1 += mx;
    e.y0 -= my;
    e.y1 += my;
    if (facets_.empty()) {
      xmin_ = e.x0, ymin_ = e.y0, xmax_ = e.x1, ymax_ = e.y1;
    } else {
      xmin_ = std::min(xmin_, e.x0), ymin_ = std::min(ymin_, e.y0);
      xmax_ = std::max(xmax_, e.x1), ymax_ = std::max(ymax_, e.y1);
    }
    facets_.push_back(f);
    extents.push_back(e);
  }
  if (facets_.empty()) return;

  // About one cell per facet, square cells, each axis at least one cell and at
  // most one per facet.
  const double n = static_cast<double>(facets_.size());
  const double width = xmax_ - xmin_, height = ymax_ - ymin_;
  double side = std::sqrt(width * height / n);
  if (!(side > 0) || !std::isfinite(side)) side = std::max(width, height);
  auto cells = [&](double length) {
    const double c = side > 0 ? std::ceil(length / side) : 1.0;
    return static_cast<int>(std::clamp(std::isfinite(c) ? c : n, 1.0, std::min(n, 65536.0)));
  };
  columns_ = cells(width);
  rows_ = cells(height);

  // Large facets are listed in every cell they meet: coarsen the cells while
  // the listing would grow far beyond the number of facets.
  const double limit = 32 * n + 1e6;
  for (;;) {
    xscale_ = width > 0 ? columns_ / width : 0;
    yscale_ = height > 0 ? rows_ / height : 0;
    double total = 0;
    for (const Extent& e : extents)
      total += static_cast<double>(Column(e.x1) - Column(e.x0) + 1) * (Row(e.y1) - Row(e.y0) + 1);
    if (total <= limit || (columns_ == 1 && rows_ == 1)) break;
    columns_ = std::max(1, columns_ / 2);
    rows_ = std::max(1, rows_ / 2);
  }

  // Cells as ranges of one array, filled in list order.
  const size_t cellCount = static_cast<size_t>(columns_) * rows_;
  first_.assign(cellCount + 1, 0);
  for (const Extent& e : extents)
    for (int r = Row(e.y0); r <= Row(e.y1); ++r)
      for (int c = Column(e.x0); c <= Column(e.x1); ++c) ++first_[static_cast<size_t>(r) * columns_ + c + 1];
  for (size_t i = 1; i <= cellCount; ++i) first_[i] += first_[i - 1];
  entries_.resize(static_cast<size_t>(first_[cellCount]));
  std::vector<int> next(first_.begin(), first_.end() - 1);
  for (size_t k = 0; k < extents.size(); ++k) {
    const Extent& e = extents[k];
    for (int r = Row(e.y0); r <= Row(e.y1); ++r)
      for (int c = Column(e.x0); c <= Column(e.x1); ++c)
        entries_[static_cast<size_t>(next[static_cast<size_t>(r) * columns_ + c]++)] = static_cast<int>(k);
  }
}

int MAIN_FACET_INDEX::Column(double x) const { return CellOf(x, xmin_, xscale_, columns_); }

int MAIN_FACET_INDEX::Row(double y) const { return CellOf(y, ymin_, yscale_, rows_); }

const FACET_NODE* MAIN_FACET_INDEX::Find(const double* p) const {
  if (!(p[0] >= xmin_ && p[0] <= xmax_ && p[1] >= ymin_ && p[1] <= ymax_)) return nullptr;
  const size_t cell = static_cast<size_t>(Row(p[1])) * columns_ + Column(p[0]);
  for (int i = first_[cell]; i < first_[cell + 1]; ++i) {
    const FACET_NODE* f = facets_[static_cast<size_t>(entries_[static_cast<size_t>(i)])];
    if (MAIN_PointOnFacet(p, f)) return f;
  }
  return nullptr;
}

bool MAIN_FACET_INDEX::Elevation(const double* p, double* z) const {
  const FACET_NODE* f = Find(p);
  if (!f) return false;
  *z = MAIN_PlaneZ(p, f);
  return true;
}
