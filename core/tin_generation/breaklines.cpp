// Breakline stage over indexed copies of the triangle and breakline lists.
//
// The triangles are numbered in list order; split triangles are appended with the
// next numbers, so ascending numbers are the list order throughout. Two indexes
// keep every step to the triangles that matter, with the list's own order among
// them:
//
// - Segments that are edges already: the ends of the segments are hashed by cells
//   of 2e-6, so that one look-up per corner finds every segment with an end
//   within 1e-6 of that corner. Every triangle is still visited in list order (and
//   the host's break check polled after each), so which segment goes with which
//   triangle is as in the list.
// - Splitting: the triangles are bucketed by their bounding boxes on a grid. A
//   segment can split only a triangle one of whose edges comes within the
//   intersection test's tolerance of it; those are taken from the grid cells along
//   the segment, in list order, followed by the triangles the segment itself
//   appends, in the order they were appended.
#include "tin_generation/delaunay.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>
#include <vector>
#include "geometry/split_bound.h"
#include "simhost/host.h"

namespace {

const ACHAR* PreparingText(short language) {
  switch (language) {
  case 0: return L"\nVoorbereiden van breeklijnen...";
  case 1: return L"\nBerechnen...\n";
  case 2: return L"\nProcessing breaklines...\n";
  case 3: return L"\nPréparer de lignes de rupture...\n";
  default: return nullptr;
  }
}

const ACHAR* CalculatingText(short language) {
  switch (language) {
  case 0: return L"\nBerekenen van breeklijnen...";
  case 1: return L"\nBerechnen...\n";
  case 2: return L"\nCalculating breaklines...\n";
  case 3: return L"\nCalcul de lignes de rupture...\n";
  default: return nullptr;
  }
}

// Ends of segment s on two different corners of t.
bool SegmentIsEdge(const SEGMENT_NODE* s, const FACET_NODE* t) {
  const double* pairs[3][2] = {{t->A, t->B}, {t->B, t->C}, {t->A, t->C}};
  for (auto& pair : pairs) {
    if (MAIN_SamePoint2D(s->p, pair[0]) && MAIN_SamePoint2D(s->q, pair[1])) return true;
    if (MAIN_SamePoint2D(s->p, pair[1]) && MAIN_SamePoint2D(s->q, pair[0])) return true;
  }
  return false;
}

bool Finite(const double* p) { return std::isfinite(p[0]) && std::isfinite(p[1]); }

// ---- segment ends by cells of twice the coincidence distance ----------------------

constexpr double END_CELL = 2e-6;
// Segment ends beyond this are checked one by one; corners are looked up in the
// cells up to ten times as far, so that no end near a corner falls between the two.
constexpr double END_CELL_LIMIT = 1e11;

class EndIndex {
public:
  explicit EndIndex(const std::vector<SEGMENT_NODE*>& segments) {
    for (int i = 0; i < static_cast<int>(segments.size()); ++i) {
      const SEGMENT_NODE* s = segments[static_cast<size_t>(i)];
      if (!Indexable(s->p, END_CELL_LIMIT) || !Indexable(s->q, END_CELL_LIMIT)) {
        odd_.push_back(i);
        continue;
      }
      for (const double* end : {s->p, s->q}) {
        const Cell c = CellOf(end);
        for (long long dx = -1; dx <= 1; ++dx)
          for (long long dy = -1; dy <= 1; ++dy) entries_.push_back({{c.first + dx, c.second + dy}, i});
      }
    }
    std::sort(entries_.begin(), entries_.end());
    entries_.erase(std::unique(entries_.begin(), entries_.end()), entries_.end());
  }

  // Calls f(i) for every segment that may have an end within 1e-6 of the corner
  // (possibly twice), and for every segment the cells cannot place.
  template <class F>
  void Near(const double* corner, F f) const {
    for (int i : odd_) f(i);
    if (entries_.empty() || !Indexable(corner, 10 * END_CELL_LIMIT)) return;
    const Cell c = CellOf(corner);
    auto it = std::lower_bound(entries_.begin(), entries_.end(), Entry{c, INT_MIN});
    for (; it != entries_.end() && it->first == c; ++it) f(it->second);
  }

private:
  using Cell = std::pair<long long, long long>;
  using Entry = std::pair<Cell, int>;

  static bool Indexable(const double* p, double limit) { return std::fabs(p[0]) < limit && std::fabs(p[1]) < limit; }

  static Cell CellOf(const double* p) {
    return {static_cast<long long>(std::floor(p[0] / END_CELL)), static_cast<long long>(std::floor(p[1] / END_CELL))};
  }

  std::vector<Entry> entries_;
  std::vector<int> odd_;
};

// ---- triangles by grid cells of their bounding boxes ------------------------------

constexpr long MAX_CELLS_PER_TRIANGLE = 256;

class TriangleGrid {
public:
  TriangleGrid(const std::vector<FACET_NODE>& triangles) {
    bool any = false;
    for (const FACET_NODE& t : triangles) {
      double lo[2], hi[2];
      if (!Box(t, lo, hi)) continue;
      if (!any) {
        x0_ = lo[0], y0_ = lo[1], x1_ = hi[0], y1_ = hi[1];
        any = true;
      }
      x0_ = std::min(x0_, lo[0]), y0_ = std::min(y0_, lo[1]);
      x1_ = std::max(x1_, hi[0]), y1_ = std::max(y1_, hi[1]);
    }
    const double w = x1_ - x0_, h = y1_ - y0_;
    diagonal_ = std::sqrt(w * w + h * h);
    if (!any || !std::isfinite(diagonal_)) {
      side_ = 0;
    } else {
      side_ = static_cast<long>(std::sqrt(static_cast<double>(triangles.size()) / 2.0)) + 1;
      sx_ = w > 0 ? side_ / w : 0;
      sy_ = h > 0 ? side_ / h : 0;
      extra_.resize(static_cast<size_t>(side_ * side_));
    }
    // The triangles there are now, cell by cell in one array (counted, then placed).
    start_.assign(side_ ? static_cast<size_t>(side_ * side_) + 1 : 1, 0);
    for (int pass = 0; pass < 2; ++pass) {
      std::vector<size_t> fill;
      if (pass == 1) {
        for (size_t c = 1; c < start_.size(); ++c) start_[c] += start_[c - 1];
        members_.resize(start_.back());
        fill.assign(start_.begin(), start_.end() - 1);
      }
      for (int i = 0; i < static_cast<int>(triangles.size()); ++i) {
        long cx0, cx1, cy0, cy1;
        if (!Cells(triangles[static_cast<size_t>(i)], &cx0, &cx1, &cy0, &cy1)) {
          if (pass == 0) big_.push_back(i);
          continue;
        }
        for (long y = cy0; y <= cy1; ++y)
          for (long x = cx0; x <= cx1; ++x) {
            const size_t c = static_cast<size_t>(y * side_ + x);
            if (pass == 0) ++start_[c + 1];
            else members_[fill[c]++] = i;
          }
      }
    }
  }

  // A triangle appended later.
  void Add(const std::vector<FACET_NODE>& triangles, int i) {
    long cx0, cx1, cy0, cy1;
    if (!Cells(triangles[static_cast<size_t>(i)], &cx0, &cx1, &cy0, &cy1)) {
      big_.push_back(i);
      return;
    }
    for (long y = cy0; y <= cy1; ++y)
      for (long x = cx0; x <= cx1; ++x) extra_[static_cast<size_t>(y * side_ + x)].push_back(i);
  }

  double Diagonal() const { return side_ ? diagonal_ : 0.0; }

  // Every triangle (possibly twice) registered in a cell that the band of half
  // width eps around the segment p-q touches, and every triangle kept aside.
  template <class F>
  void Along(const double* p, const double* q, double eps, F f) const {
    for (int i : big_) f(i);
    if (side_ == 0) return;
    const double ylo = std::min(p[1], q[1]) - eps, yhi = std::max(p[1], q[1]) + eps;
    const long r0 = Row(ylo), r1 = Row(yhi);
    const double dy = q[1] - p[1];
    for (long r = r0; r <= r1; ++r) {
      // The part of the segment whose y lies within the row's band (widened by eps).
      const double b0 = std::max(ylo, y0_ + r / sy_ - eps);
      const double b1 = std::min(yhi, y0_ + (r + 1) / sy_ + eps);
      double t0 = 0.0, t1 = 1.0;
      if (sy_ > 0 && dy != 0) {
        t0 = (b0 - p[1]) / dy;
        t1 = (b1 - p[1]) / dy;
        if (t0 > t1) std::swap(t0, t1);
        t0 = std::max(0.0, t0 - 1e-9);
        t1 = std::min(1.0, t1 + 1e-9);
        if (t0 > t1) continue;
      }
      const double xa = p[0] + t0 * (q[0] - p[0]), xb = p[0] + t1 * (q[0] - p[0]);
      const long c0 = Column(std::min(xa, xb) - eps), c1 = Column(std::max(xa, xb) + eps);
      for (long c = c0; c <= c1; ++c) {
        const size_t cell = static_cast<size_t>(r * side_ + c);
        for (size_t m = start_[cell]; m < start_[cell + 1]; ++m) f(members_[m]);
        for (int i : extra_[cell]) f(i);
      }
    }
  }

private:
  // The cells of a triangle's box; false for a triangle kept aside (no grid, not
  // finite, or too large a box).
  bool Cells(const FACET_NODE& t, long* cx0, long* cx1, long* cy0, long* cy1) const {
    double lo[2], hi[2];
    if (side_ == 0 || !Box(t, lo, hi)) return false;
    *cx0 = Column(lo[0]), *cx1 = Column(hi[0]), *cy0 = Row(lo[1]), *cy1 = Row(hi[1]);
    return (*cx1 - *cx0 + 1) * (*cy1 - *cy0 + 1) <= MAX_CELLS_PER_TRIANGLE;
  }

  static bool Box(const FACET_NODE& t, double* lo, double* hi) {
    if (!Finite(t.A) || !Finite(t.B) || !Finite(t.C)) return false;
    lo[0] = std::min({t.A[0], t.B[0], t.C[0]});
    lo[1] = std::min({t.A[1], t.B[1], t.C[1]});
    hi[0] = std::max({t.A[0], t.B[0], t.C[0]});
    hi[1] = std::max({t.A[1], t.B[1], t.C[1]});
    return true;
  }

  long Clamp(double f) const {
    if (!(f >= 0)) return 0;
    if (f >= static_cast<double>(side_)) return side_ - 1;
    return static_cast<long>(f);
  }
  long Column(double x) const { return Clamp((x - x0_) * sx_); }
  long Row(double y) const { return Clamp((y - y0_) * sy_); }

  double x0_ = 0, y0_ = 0, x1_ = 0, y1_ = 0, sx_ = 0, sy_ = 0, diagonal_ = 0;
  long side_ = 0;
  std::vector<size_t> start_; // cell c holds members_[start_[c], start_[c + 1])
  std::vector<int> members_;
  std::vector<std::vector<int>> extra_; // appended after the grid was built
  std::vector<int> big_;
};

// Whether triangle t may have an edge within eps of the segment p-q (whose plan
// length is `length`): its box meets the segment's widened box and its corners do
// not all lie farther than eps on one side of the segment's line.
bool MayMeet(const FACET_NODE& t, const double* p, const double* q, double length, double eps) {
  if (!Finite(t.A) || !Finite(t.B) || !Finite(t.C)) return true;
  const double* c[3] = {t.A, t.B, t.C};
  const double lox = std::min(p[0], q[0]) - eps, hix = std::max(p[0], q[0]) + eps;
  const double loy = std::min(p[1], q[1]) - eps, hiy = std::max(p[1], q[1]) + eps;
  if (std::max({c[0][0], c[1][0], c[2][0]}) < lox || std::min({c[0][0], c[1][0], c[2][0]}) > hix) return false;
  if (std::max({c[0][1], c[1][1], c[2][1]}) < loy || std::min({c[0][1], c[1][1], c[2][1]}) > hiy) return false;
  int above = 0, below = 0;
  for (const double* k : c) {
    const double d = ((q[0] - p[0]) * (k[1] - p[1]) - (q[1] - p[1]) * (k[0] - p[0])) / length;
    above += d > eps;
    below += d < -eps;
  }
  return above < 3 && below < 3;
}

// The stage's working copy: triangles in list order with the split ones appended,
// the breaklines in list order.
struct Stage {
  std::vector<FACET_NODE> triangles;
  std::vector<char> alive;
  std::vector<SEGMENT_NODE*> segments;
  std::vector<char> kept;

  // Writes the copy back into the caller's lists.
  void Store(FACET_NODE** list, SEGMENT_NODE** breaklines) {
    MAIN_FreeFacets(list);
    FACET_NODE** tail = list;
    for (size_t i = 0; i < triangles.size(); ++i) {
      if (!alive[i]) continue;
      FACET_NODE* node = new FACET_NODE(triangles[i]);
      node->next = nullptr;
      *tail = node;
      tail = &node->next;
    }
    SEGMENT_NODE** link = breaklines;
    for (size_t i = 0; i < segments.size(); ++i) {
      if (kept[i]) {
        *link = segments[i];
        link = &segments[i]->next;
      } else {
        delete segments[i];
      }
    }
    *link = nullptr;
  }
};

} // namespace

int MAIN_ForceBreaklines(FACET_NODE** triangles, SEGMENT_NODE** breaklines, short language) {
  if (const ACHAR* text = PreparingText(language)) acutPrintf(L"%ls", text);
  acutPrintf(L"\n");

  Stage stage;
  size_t count = 0;
  for (const FACET_NODE* t = *triangles; t; t = t->next) ++count;
  stage.triangles.reserve(count + count / 4 + 16);
  for (const FACET_NODE* t = *triangles; t; t = t->next) stage.triangles.push_back(*t);
  stage.alive.assign(stage.triangles.size(), 1);
  for (SEGMENT_NODE* s = *breaklines; s; s = s->next) stage.segments.push_back(s);
  stage.kept.assign(stage.segments.size(), 1);

  // Segments that are edges already are dropped, at most one per triangle: the
  // first segment in list order that joins two corners of the triangle.
  {
    const EndIndex ends(stage.segments);
    for (size_t i = 0; i < stage.triangles.size(); ++i) {
      const FACET_NODE& t = stage.triangles[i];
      int first = INT_MAX;
      const auto consider = [&](int s) {
        if (s < first && stage.kept[static_cast<size_t>(s)] &&
            SegmentIsEdge(stage.segments[static_cast<size_t>(s)], &t))
          first = s;
      };
      ends.Near(t.A, consider);
      ends.Near(t.B, consider);
      ends.Near(t.C, consider);
      if (first != INT_MAX) stage.kept[static_cast<size_t>(first)] = 0;
      if (acedUsrBrk()) {
        stage.Store(triangles, breaklines);
        return 0;
      }
    }
  }

  if (const ACHAR* text = CalculatingText(language)) acutPrintf(L"%ls", text);

  int total = 0;
  for (char k : stage.kept) total += k;
  if (total == 0) {
    stage.Store(triangles, breaklines);
    return 1;
  }

  TriangleGrid grid(stage.triangles);
  std::vector<int> candidates, appended;
  std::vector<unsigned> seen(stage.triangles.size(), 0);
  unsigned stamp = 0;
  size_t standing = stage.triangles.size();
  int j = 1;
  for (size_t si = 0; si < stage.segments.size(); ++si) {
    if (!stage.kept[si]) continue;
    const SEGMENT_NODE* s = stage.segments[si];
    acutPrintf(L"\rProcessing: %d from %d...", j++, total);
    MAIN_SegmentSplits splits(standing);

    // The triangles this segment may split, in list order.
    candidates.clear();
    ++stamp;
    const double dx = s->q[0] - s->p[0], dy = s->q[1] - s->p[1];
    const double length = std::sqrt(dx * dx + dy * dy);
    if (!Finite(s->p) || !Finite(s->q)) {
      for (size_t i = 0; i < stage.triangles.size(); ++i)
        if (stage.alive[i]) candidates.push_back(static_cast<int>(i));
    } else if (length > 1e-10) {
      // The intersection test accepts lines up to 1e-6 of the longer length apart
      // and ends 1e-10 of a length beyond the segments: stay well outside that.
      const double eps = 2e-6 * (length + grid.Diagonal()) + 1e-9;
      grid.Along(s->p, s->q, eps, [&](int i) {
        const size_t k = static_cast<size_t>(i);
        if (seen[k] == stamp || !stage.alive[k]) return;
        seen[k] = stamp;
        if (MayMeet(stage.triangles[k], s->p, s->q, length, eps)) candidates.push_back(i);
      });
      std::sort(candidates.begin(), candidates.end());
    }

    // Then whatever the splits append, in the order appended.
    appended.clear();
    size_t next = 0;
    for (size_t c = 0; c < candidates.size() || next < appended.size();) {
      const int i = c < candidates.size() ? candidates[c++] : appended[next++];
      FACET_NODE out[3];
      const int n = MAIN_SplitFacet(s, &stage.triangles[static_cast<size_t>(i)], out);
      if (n > 0) {
        if (!splits.Allow()) {
          stage.Store(triangles, breaklines);
          return -1;
        }
        standing += static_cast<size_t>(n) - 1;
        for (int k = 0; k < n; ++k) {
          stage.triangles.push_back(out[k]);
          stage.alive.push_back(1);
          seen.push_back(0);
          appended.push_back(static_cast<int>(stage.triangles.size()) - 1);
          grid.Add(stage.triangles, static_cast<int>(stage.triangles.size()) - 1);
        }
        stage.alive[static_cast<size_t>(i)] = 0;
      }
      if (acedUsrBrk()) {
        stage.Store(triangles, breaklines);
        return 0;
      }
    }
  }
  stage.Store(triangles, breaklines);
  return 1;
}
