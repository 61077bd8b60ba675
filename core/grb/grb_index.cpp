// The plan grid of the GRB checks.
#include "grb/grb_index.h"

#include <algorithm>
#include <cmath>

namespace {

// True only when all four bounds are finite; a NaN or an infinity in any bound makes it false.
bool Finite(const GRB_BOX& b) {
  return std::isfinite(b.xmin) && std::isfinite(b.ymin) && std::isfinite(b.xmax) && std::isfinite(b.ymax);
}

// Cells a box may span before it is answered to every query instead.
const long kMaxCellsPerBox = 64;

} // namespace

// Takes the lesser and greater of each coordinate, so the order of the points does not matter;
// e.g. a=(2,5), b=(0,1), margin 0.5 gives {-0.5, 0.5, 2.5, 5.5}.
GRB_BOX GRB_BoxOf(const double* a, const double* b, double margin) {
  return {std::min(a[0], b[0]) - margin, std::min(a[1], b[1]) - margin, std::max(a[0], b[0]) + margin,
          std::max(a[1], b[1]) + margin};
}

// First pass: the extent of the finite boxes and the sum of their larger sides. Second pass: each
// box goes into every cell it spans, or into always_.
GRB_Grid::GRB_Grid(const std::vector<GRB_BOX>& boxes) : count_(boxes.size()), seen_(boxes.size(), 0) {
  double xmin = 0, ymin = 0, xmax = 0, ymax = 0, spans = 0;
  size_t finite = 0;
  for (const GRB_BOX& b : boxes) {
    if (!Finite(b)) continue;
    // The first finite box seeds the extent, so the zero start values never pull the origin to 0.
    if (finite == 0) {
      xmin = b.xmin;
      ymin = b.ymin;
      xmax = b.xmax;
      ymax = b.ymax;
    }
    xmin = std::min(xmin, b.xmin);
    ymin = std::min(ymin, b.ymin);
    xmax = std::max(xmax, b.xmax);
    ymax = std::max(ymax, b.ymax);
    spans += std::max(b.xmax - b.xmin, b.ymax - b.ymin);
    ++finite;
  }
  // No finite box: every index is answered to every query, and cells_ stays empty so Query takes
  // its answer-all branch.
  if (finite == 0) {
    for (size_t i = 0; i < boxes.size(); ++i) always_.push_back(static_cast<int>(i));
    return;
  }
  // About one box per cell, but no cell smaller than a typical box.
  const double width = std::max(xmax - xmin, ymax - ymin);
  // E.g. 100 finite boxes over a width of 50 with larger sides summing to 20: 50/ceil(10)=5
  // against 20/100=0.2, so the cell is 5.
  cell_ = std::max(width / std::ceil(std::sqrt(static_cast<double>(finite))), spans / finite);
  // Catches a zero cell, e.g. when every box is the same single point (width 0, spans 0); the cell
  // then becomes 1.
  if (!(cell_ > 0) || !std::isfinite(cell_)) cell_ = std::max(width, 1.0);
  x0_ = xmin;
  y0_ = ymin;
  const double limit = 4.0 * finite + 16; // cells at most
  // The division is capped before it is turned into a long, so a very wide extent cannot overflow
  // the count.
  nx_ = static_cast<long>(std::min((xmax - xmin) / cell_, limit)) + 1;
  ny_ = static_cast<long>(std::min((ymax - ymin) / cell_, limit)) + 1;
  // Doubling the cell until nx*ny fits the limit; with one finite box the limit is 20 cells.
  while (static_cast<double>(nx_) * ny_ > limit) {
    cell_ *= 2;
    nx_ = static_cast<long>((xmax - xmin) / cell_) + 1;
    ny_ = static_cast<long>((ymax - ymin) / cell_) + 1;
  }
  cells_.resize(static_cast<size_t>(nx_ * ny_));
  for (size_t i = 0; i < boxes.size(); ++i) {
    const GRB_BOX& b = boxes[i];
    long cx0, cy0, cx1, cy1;
    if (!Finite(b)) {
      always_.push_back(static_cast<int>(i));
      continue;
    }
    CellRange(b, &cx0, &cy0, &cx1, &cy1);
    // A box over more than 64 cells, e.g. a long diagonal segment, would fill many cell lists, so
    // it is answered to every query instead.
    if ((cx1 - cx0 + 1) * (cy1 - cy0 + 1) > kMaxCellsPerBox) {
      always_.push_back(static_cast<int>(i));
      continue;
    }
    for (long y = cy0; y <= cy1; ++y)
      for (long x = cx0; x <= cx1; ++x) cells_[static_cast<size_t>(y * nx_ + x)].push_back(static_cast<int>(i));
  }
}

void GRB_Grid::CellRange(const GRB_BOX& box, long* x0, long* y0, long* x1, long* y1) const {
  const auto cell = [&](double v, double origin, long n) {
    const double c = std::floor((v - origin) / cell_);
    // Anything left of or below the origin, and a NaN, which fails every comparison, clamps to
    // cell 0.
    if (!(c > 0)) return 0L;
    if (c >= static_cast<double>(n - 1)) return n - 1;
    return static_cast<long>(c);
  };
  *x0 = cell(box.xmin, x0_, nx_);
  *x1 = cell(box.xmax, x0_, nx_);
  *y0 = cell(box.ymin, y0_, ny_);
  *y1 = cell(box.ymax, y0_, ny_);
}

void GRB_Grid::Query(const GRB_BOX& box, std::vector<int>& out) const {
  out.clear();
  // cells_ is empty only when no box was finite; then every index is the answer, already
  // ascending.
  if (!Finite(box) || cells_.empty()) {
    for (size_t i = 0; i < count_; ++i) out.push_back(static_cast<int>(i));
    return;
  }
  // Each query gets a new stamp, so a box listed in several cells of the range is taken once,
  // without clearing seen_ every time.
  if (++stamp_ == 0) { // the stamp wrapped: forget every mark
    std::fill(seen_.begin(), seen_.end(), 0u);
    stamp_ = 1;
  }
  const auto take = [&](int i) {
    if (seen_[static_cast<size_t>(i)] == stamp_) return;
    seen_[static_cast<size_t>(i)] = stamp_;
    out.push_back(i);
  };
  for (int i : always_) take(i);
  long cx0, cy0, cx1, cy1;
  CellRange(box, &cx0, &cy0, &cx1, &cy1);
  for (long y = cy0; y <= cy1; ++y)
    for (long x = cx0; x <= cx1; ++x)
      for (int i : cells_[static_cast<size_t>(y * nx_ + x)]) take(i);
  // Ascending order lets the caller visit candidates in the order a walk over every box would.
  std::sort(out.begin(), out.end());
}
