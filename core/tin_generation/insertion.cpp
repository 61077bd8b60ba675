// Insertion stage over an indexed triangle store.
//
// The list version links every new triangle at the head of the list, so the list
// order is the order of making, the most recent first. Here every triangle carries
// a decreasing order key instead, "the first triangle in list order" is the live one
// with the smallest key, and the list is put together once, at the end. Searches
// that the list order decides are answered from an index when the answer is
// certain and by a scan of the whole store (keeping the smallest key) otherwise:
//
// - While the network is a proper tiling of the frame (every fan triangle of every
//   insertion certified counter-clockwise), every directed edge belongs to one
//   triangle only, so the neighbour across an edge is the one kept in the triangle
//   and the triangle a removal names is that very triangle.
// - A point is located by a walk from a triangle near it. When the point lies
//   inside the triangle found, farther from its sides than any rounding of the plan
//   cross product can reach, no other triangle can hold it and the walk's answer is
//   the list's answer. A point exactly on an edge is settled the same way with the
//   two triangles of that edge. Anything less certain is answered by scanning the
//   list from its head.
// - Once an insertion leaves a fan triangle that is not certainly counter-clockwise
//   the network may overlap itself, and every search scans the list from then on.
//
// The cavity boundary and the edge stack are kept as in the list version (small
// vectors with the head at the back), so the fan, and with it the order of the
// triangles, is the same.
#include "tin_generation/delaunay.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>
#include "simhost/host.h"

namespace {

// Bound on the relative rounding error of the plan cross product below (three
// roundings and the differences, with room to spare).
constexpr double CROSS_ERROR = 4.0e-16;
// Farthest a rounded cross product can place a point outside a triangle of the
// frame, as a fraction of the frame's diagonal; generously above the few units in
// the last place that the rounding can reach.
constexpr double ROUNDING_REACH = 1024 * 1.1102230246251565e-16;

// The same expression as the strict test of MAIN_PointInFacet.
inline double Cross(const double* p, const double* a, const double* b) {
  return (a[0] - p[0]) * (b[1] - p[1]) - (a[1] - p[1]) * (b[0] - p[0]);
}

inline double CrossMagnitude(const double* p, const double* a, const double* b) {
  return std::fabs((a[0] - p[0]) * (b[1] - p[1])) + std::fabs((a[1] - p[1]) * (b[0] - p[0]));
}

// a - b is exact.
bool ExactDifference(double a, double b) {
  const double x = a - b;
  const double bv = a - x;
  const double av = x + bv;
  return (a - av) + (bv - b) == 0;
}

// a * b is exact (Veltkamp split; no fused multiply-add needed).
bool ExactProduct(double a, double b) {
  const double split = 134217729.0; // 2^27 + 1
  const double p = a * b;
  if (!std::isfinite(p)) return false;
  double c = split * a;
  const double ah = c - (c - a), al = a - ah;
  c = split * b;
  const double bh = c - (c - b), bl = b - bh;
  return ((ah * bh - p) + ah * bl + al * bh) + al * bl == 0;
}

// The cross product is exactly zero: p lies on the line through a and b.
bool ExactlyOnLine(const double* p, const double* a, const double* b) {
  if (!ExactDifference(a[0], p[0]) || !ExactDifference(b[1], p[1]) || !ExactDifference(a[1], p[1]) ||
      !ExactDifference(b[0], p[0]))
    return false;
  const double d1 = a[0] - p[0], d2 = b[1] - p[1], d3 = a[1] - p[1], d4 = b[0] - p[0];
  return ExactProduct(d1, d2) && ExactProduct(d3, d4) && d1 * d2 == d3 * d4;
}

struct Vertex {
  double xyz[3];
};

// What a walk or a neighbour test reads, in one cache line.
struct alignas(64) Triangle {
  double c[3][2]; // the corners' plan coordinates, kept here so that a visit reads one record
  int nb[3];      // across A->B, B->C, C->A (kept while the network is a tiling)
  int alive;
};

// The rest of a triangle.
struct TriangleIds {
  int v[3];      // A, B, C
  long long key; // smaller comes first in the list
};

struct Edge {
  int p, q;
  int across; // the triangle on the other side when the edge was taken
};

class Insertion {
public:
  Insertion(const double* ll, const double* lr, const double* ur, const double* ul, long count) {
    // Room for every point and for the triangles of the finished network (two per
    // point and a few), so that the arrays are not copied while they grow.
    const size_t points = count > 0 ? static_cast<size_t>(count) : 0;
    vertices_.reserve(points + 4);
    triangles_.reserve(2 * points + 16);
    ids_.reserve(2 * points + 16);
    MAIN_AskForLargePages(triangles_.data(), triangles_.capacity() * sizeof(Triangle));
    MAIN_AskForLargePages(ids_.data(), ids_.capacity() * sizeof(TriangleIds));
    MAIN_AskForLargePages(vertices_.data(), vertices_.capacity() * sizeof(Vertex));
    const double* corners[4] = {ll, lr, ur, ul};
    for (const double* c : corners) AddVertex(c);
    const double w = ur[0] - ll[0], h = ur[1] - ll[1];
    reach_ = ROUNDING_REACH * std::sqrt(w * w + h * h);
    if (!(reach_ >= 0) || !std::isfinite(reach_)) certified_ = false;
    SetUpGrid(ll, ur, count);
  }

  int AddVertex(const double* p) {
    vertices_.push_back({{p[0], p[1], p[2]}});
    return static_cast<int>(vertices_.size()) - 1;
  }

  // The four frame triangles around the first point, pushed as (LL, LR, P0),
  // (LR, UR, P0), (UR, UL, P0), (UL, LL, P0).
  void Start(int p0) {
    int t[4];
    for (int i = 0; i < 4; ++i) {
      t[i] = NewTriangle(i, (i + 1) % 4, p0);
      if (!CertainlyCounterClockwise(t[i])) certified_ = false;
    }
    for (int i = 0; i < 4; ++i) {
      triangles_[t[i]].nb[1] = t[(i + 1) % 4];
      triangles_[t[(i + 1) % 4]].nb[2] = t[i];
    }
    last_ = t[3];
    Remember(p0, t[3]);
  }

  void Insert(int p);

  // The triangles in list order as a FACET_NODE list.
  FACET_NODE* ToList() const {
    const std::vector<int> order = ListOrder();
    MAIN_OwnedFacets list; // freed when a node cannot be allocated
    FACET_NODE** tail = &list.head;
    for (size_t i = 0; i < order.size(); ++i) {
#if defined(__GNUC__)
      // The records come in no order of the store: read them ahead, the triangles
      // first and their corners' heights once the triangles are there.
      if (i + 16 < order.size()) {
        __builtin_prefetch(&triangles_[order[i + 16]]);
        __builtin_prefetch(&ids_[order[i + 16]]);
      }
      if (i + 8 < order.size()) {
        const TriangleIds& ahead = ids_[order[i + 8]];
        for (int k = 0; k < 3; ++k) __builtin_prefetch(At(ahead.v[k]));
      }
#endif
      FACET_NODE* node = new FACET_NODE;
      Fill(order[i], node);
      *tail = node;
      tail = &node->next;
    }
    return list.Release();
  }

private:
  const double* At(int v) const { return vertices_[v].xyz; }

  void Fill(int t, FACET_NODE* f) const {
    const Triangle& tr = triangles_[t];
    const TriangleIds& ids = ids_[t];
    double* corners[3] = {f->A, f->B, f->C};
    for (int i = 0; i < 3; ++i) {
      corners[i][0] = tr.c[i][0];
      corners[i][1] = tr.c[i][1];
      corners[i][2] = At(ids.v[i])[2];
    }
    f->next = nullptr;
  }

  // The plan corners alone (what the circumcircle test reads).
  void FillPlan(int t, FACET_NODE* f) const {
    const Triangle& tr = triangles_[t];
    double* corners[3] = {f->A, f->B, f->C};
    for (int i = 0; i < 3; ++i) {
      corners[i][0] = tr.c[i][0];
      corners[i][1] = tr.c[i][1];
      corners[i][2] = 0.0;
    }
    f->next = nullptr;
  }

  // The live triangles in list order: the most recently made first, that is by
  // increasing key (a radix sort on the keys' offsets from the smallest one).
  std::vector<int> ListOrder() const {
    const uint64_t span = static_cast<uint64_t>(-headKey_);
    std::vector<uint64_t> keyed, other;
    keyed.reserve(triangles_.size());
    MAIN_AskForLargePages(keyed.data(), keyed.capacity() * sizeof(uint64_t));
    for (size_t t = 0; t < triangles_.size(); ++t)
      if (triangles_[t].alive) keyed.push_back(static_cast<uint64_t>(ids_[t].key - headKey_) << 32 | t);
    if (span >> 32 || triangles_.size() >> 32) {
      // Beyond what the packing holds: pairs sorted as they are.
      std::vector<std::pair<long long, int>> pairs;
      for (size_t t = 0; t < triangles_.size(); ++t)
        if (triangles_[t].alive) pairs.push_back({ids_[t].key, static_cast<int>(t)});
      std::sort(pairs.begin(), pairs.end());
      std::vector<int> order(pairs.size());
      for (size_t i = 0; i < pairs.size(); ++i) order[i] = pairs[i].second;
      return order;
    }
    other.reserve(keyed.size());
    MAIN_AskForLargePages(other.data(), other.capacity() * sizeof(uint64_t));
    other.resize(keyed.size());
    for (int shift = 32; shift < 64 && (span >> (shift - 32)) > 0; shift += 11) {
      size_t count[2049] = {};
      for (uint64_t k : keyed) ++count[((k >> shift) & 2047) + 1];
      for (int b = 0; b < 2048; ++b) count[b + 1] += count[b];
      for (uint64_t k : keyed) other[count[(k >> shift) & 2047]++] = k;
      keyed.swap(other);
    }
    std::vector<int> order;
    order.reserve(keyed.size());
    MAIN_AskForLargePages(order.data(), order.capacity() * sizeof(int));
    for (uint64_t k : keyed) order.push_back(static_cast<int>(k & 0xffffffffu));
    return order;
  }

  bool SamePlan(int a, int b) const { return At(a)[0] == At(b)[0] && At(a)[1] == At(b)[1]; }

  bool SameSpace(int a, int b) const { return SamePlan(a, b) && At(a)[2] == At(b)[2]; }

  int NewTriangle(int a, int b, int c) {
    int t;
    if (!free_.empty()) {
      t = free_.back();
      free_.pop_back();
    } else {
      t = static_cast<int>(triangles_.size());
      triangles_.push_back({});
      ids_.push_back({});
    }
    Triangle& tr = triangles_[t];
    TriangleIds& ids = ids_[t];
    ids.v[0] = a;
    ids.v[1] = b;
    ids.v[2] = c;
    const int corners[3] = {a, b, c};
    for (int i = 0; i < 3; ++i) {
      tr.c[i][0] = At(corners[i])[0];
      tr.c[i][1] = At(corners[i])[1];
    }
    tr.nb[0] = tr.nb[1] = tr.nb[2] = -1;
    ids.key = --headKey_;
    tr.alive = 1;
    return t;
  }

  void Unlink(int t) {
    triangles_[t].alive = 0;
    removed_.push_back(t);
  }

  bool CertainlyCounterClockwise(int t) const {
    const Triangle& tr = triangles_[t];
    const double* a = tr.c[0];
    const double* b = tr.c[1];
    const double* c = tr.c[2];
    return Cross(a, b, c) > CROSS_ERROR * CrossMagnitude(a, b, c);
  }

  // p lies on the inner side of a->b, farther from the line than rounding reaches.
  bool ClearOf(const double* p, const double* a, const double* b, double cross) const {
    const double length = std::fabs(b[0] - a[0]) + std::fabs(b[1] - a[1]);
    return cross > CROSS_ERROR * CrossMagnitude(p, a, b) + 1.01 * reach_ * length;
  }

  // Which edge of t is q->p (A->B, B->C, C->A tried in that order, plan
  // coordinates), or -1.
  int MatchReverse(int t, int p, int q) const {
    const Triangle& tr = triangles_[t];
    const double* pc = At(p);
    const double* qc = At(q);
    for (int j = 0; j < 3; ++j) {
      const double* a = tr.c[j];
      const double* b = tr.c[(j + 1) % 3];
      if (a[0] == qc[0] && a[1] == qc[1] && b[0] == pc[0] && b[1] == pc[1]) return j;
    }
    return -1;
  }

  Edge EdgeOf(int t, int k) const {
    const TriangleIds& ids = ids_[t];
    return {ids.v[k], ids.v[(k + 1) % 3], triangles_[t].nb[k]};
  }

  // ---- scans in list order ----
  // The first live triangle in list order that `holds` accepts (the one with the
  // smallest key), or -1; the store is read front to back.
  template <class Holds>
  int Scan(Holds holds) const {
    int best = -1;
    for (size_t i = 0; i < triangles_.size(); ++i) {
      const int t = static_cast<int>(i);
      if (!triangles_[i].alive || (best >= 0 && ids_[i].key > ids_[best].key)) continue;
      if (holds(t)) best = t;
    }
    return best;
  }

  int ScanLocate(const double* p) const {
    return Scan([&](int t) {
      const Triangle& tr = triangles_[t];
      return Cross(p, tr.c[0], tr.c[1]) > 0 && Cross(p, tr.c[1], tr.c[2]) > 0 && Cross(p, tr.c[2], tr.c[0]) > 0;
    });
  }

  // The first triangle whose closed area holds p with p on exactly one edge line.
  int ScanOnEdge(const double* p, int* which) const {
    const int t = Scan([&](int n) {
      const Triangle& tr = triangles_[n];
      const double s[3] = {Cross(p, tr.c[0], tr.c[1]), Cross(p, tr.c[1], tr.c[2]), Cross(p, tr.c[2], tr.c[0])};
      if (s[0] < 0 || s[1] < 0 || s[2] < 0) return false;
      return (s[0] == 0) + (s[1] == 0) + (s[2] == 0) == 1;
    });
    if (t >= 0) {
      const Triangle& tr = triangles_[t];
      *which = Cross(p, tr.c[0], tr.c[1]) == 0 ? 0 : (Cross(p, tr.c[1], tr.c[2]) == 0 ? 1 : 2);
    }
    return t;
  }

  int ScanNeighbour(int p, int q, int* j) const {
    const int t = Scan([&](int n) { return MatchReverse(n, p, q) >= 0; });
    if (t >= 0) *j = MatchReverse(t, p, q);
    return t;
  }

  int ScanSamePlan(int t) const {
    const Triangle& key = triangles_[t];
    return Scan([&](int n) {
      const Triangle& tr = triangles_[n];
      for (int i = 0; i < 3; ++i)
        if (tr.c[i][0] != key.c[i][0] || tr.c[i][1] != key.c[i][1]) return false;
      return true;
    });
  }

  // ---- the searches of one insertion ----

  // The triangle the point falls in (strictly, or on the edge `*which` with the
  // triangle `*across` on its other side); -1 when the point is dropped.
  int Locate(int v, int* which, int* across);
  int Walk(const double* p, int start);
  int StartNear(int v) const;

  int Neighbour(const Edge& e, int* j) const {
    if (!certified_) return ScanNeighbour(e.p, e.q, j);
    if (e.across < 0 || !triangles_[e.across].alive) return -1;
    *j = MatchReverse(e.across, e.p, e.q);
    return *j >= 0 ? e.across : -1;
  }

  void RemoveTriangle(int t) {
    if (!certified_) t = ScanSamePlan(t);
    if (t >= 0) Unlink(t);
  }

  void RemoveEdge(std::vector<Edge>& list, const Edge& e) {
    for (size_t i = list.size(); i-- > 0;)
      if (SameSpace(list[i].p, e.p) && SameSpace(list[i].q, e.q)) {
        list.erase(list.begin() + static_cast<long>(i));
        return;
      }
  }

  void PushPair(const Edge& e1, const Edge& e2) {
    stack_.push_back(e1);
    boundary_.push_back(e1);
    stack_.push_back(e2);
    boundary_.push_back(e2);
  }

  void Fan(int p);

  // ---- grid of recently inserted points, for starting walks ----

  void SetUpGrid(const double* ll, const double* ur, long count) {
    if (!certified_ || !(ur[0] > ll[0]) || !(ur[1] > ll[1])) return;
    long side = static_cast<long>(std::sqrt(static_cast<double>(count) / 2.0)) + 1;
    while (side >= 1 && levels_.size() < 24) {
      Level level;
      level.side = static_cast<int>(side);
      level.x0 = ll[0];
      level.y0 = ll[1];
      level.sx = side / (ur[0] - ll[0]);
      level.sy = side / (ur[1] - ll[1]);
      level.cells.assign(static_cast<size_t>(side * side), -1);
      levels_.push_back(std::move(level));
      if (side == 1) break;
      side = (side + 3) / 4;
    }
  }

  struct Level {
    int side;
    double x0, y0, sx, sy;
    std::vector<int> cells;
    long Cell(const double* p) const {
      const double fx = (p[0] - x0) * sx, fy = (p[1] - y0) * sy;
      if (!(fx >= 0 && fy >= 0 && fx < side && fy < side)) return -1;
      return static_cast<long>(fy) * side + static_cast<long>(fx);
    }
  };

  // The cells of v remember a triangle at v.
  void Remember(int v, int t) {
    for (Level& level : levels_) {
      const long c = level.Cell(At(v));
      if (c >= 0) level.cells[static_cast<size_t>(c)] = t;
    }
  }

  std::vector<Vertex> vertices_;
  std::vector<Triangle> triangles_;
  std::vector<TriangleIds> ids_;
  std::vector<int> free_;
  std::vector<int> removed_;
  std::vector<Edge> boundary_, stack_;
  std::vector<int> fan_;
  std::vector<Level> levels_;
  long long headKey_ = 0;
  int last_ = -1;
  bool certified_ = true;
  double reach_ = 0;
  uint32_t random_ = 2463534242u;
};

// A live triangle near the point: one made at a recently inserted point in the
// finest cell of the point that has one, else the last one made. A cell keeps a
// fan triangle, whose first corner is the point inserted; a slot given to a later
// triangle elsewhere no longer has its first corner in the cell. Any live
// triangle is a correct start; a near one makes the walk short.
int Insertion::StartNear(int v) const {
  for (const Level& level : levels_) {
    const long c = level.Cell(At(v));
    if (c < 0) break;
    const int t = level.cells[static_cast<size_t>(c)];
    if (t < 0) continue;
    const Triangle& tr = triangles_[t];
    if (tr.alive && level.Cell(tr.c[0]) == c) return t;
  }
  return last_;
}

// Visibility walk with a random first edge; -1 when it cannot go on.
int Insertion::Walk(const double* p, int start) {
  int t = start;
  const size_t limit = triangles_.size() + 16;
  for (size_t step = 0; t >= 0 && step < limit; ++step) {
    const Triangle& tr = triangles_[t];
    const double c[3] = {Cross(p, tr.c[0], tr.c[1]), Cross(p, tr.c[1], tr.c[2]), Cross(p, tr.c[2], tr.c[0])};
    random_ ^= random_ << 13;
    random_ ^= random_ >> 17;
    random_ ^= random_ << 5;
    const int r = static_cast<int>(random_ % 3);
    int next = -2;
    for (int i = 0; i < 3; ++i) {
      const int k = (r + i) % 3;
      if (c[k] < 0) {
        next = tr.nb[k];
        break;
      }
    }
    if (next == -2) return t;
    t = next;
  }
  return -1;
}

int Insertion::Locate(int v, int* which, int* across) {
  const double* p = At(v);
  *across = -1;
  if (certified_) {
    const int t = Walk(p, StartNear(v));
    if (t >= 0) {
      const Triangle& tr = triangles_[t];
      const double* c3[3] = {tr.c[0], tr.c[1], tr.c[2]};
      const double c[3] = {Cross(p, c3[0], c3[1]), Cross(p, c3[1], c3[2]), Cross(p, c3[2], c3[0])};
      bool clear[3];
      for (int k = 0; k < 3; ++k) clear[k] = ClearOf(p, c3[k], c3[(k + 1) % 3], c[k]);
      if (clear[0] && clear[1] && clear[2]) return t;

      // Exactly on one edge, well inside both triangles of that edge otherwise.
      for (int k = 0; k < 3; ++k) {
        if (c[k] != 0 || !clear[(k + 1) % 3] || !clear[(k + 2) % 3]) continue;
        if (!ExactlyOnLine(p, c3[k], c3[(k + 1) % 3])) break;
        const int u = tr.nb[k];
        if (u < 0) break;
        const Triangle& ur = triangles_[u];
        const TriangleIds& tv = ids_[t];
        const TriangleIds& uv = ids_[u];
        int j = -1;
        for (int i = 0; i < 3; ++i)
          if (uv.v[i] == tv.v[(k + 1) % 3] && uv.v[(i + 1) % 3] == tv.v[k]) j = i;
        if (j < 0) break;
        bool both = true;
        for (int i = 1; i < 3; ++i) {
          const double* a = ur.c[(j + i) % 3];
          const double* b = ur.c[(j + i + 1) % 3];
          if (!ClearOf(p, a, b, Cross(p, a, b))) both = false;
        }
        if (!both) break;
        if (tv.key < uv.key) {
          *which = k;
          *across = u;
          return t;
        }
        *which = j;
        *across = t;
        return u;
      }
    }
  }

  // Not certain: as the list says.
  int t = ScanLocate(p);
  if (t >= 0) return t;
  t = ScanOnEdge(p, which);
  if (t < 0) return -1;
  const TriangleIds& ids = ids_[t];
  int j = 0;
  *across = ScanNeighbour(ids.v[*which], ids.v[(*which + 1) % 3], &j);
  return *across >= 0 ? t : -1;
}

void Insertion::Insert(int v) {
  int which = 0, across = -1;
  const int t = Locate(v, &which, &across);
  if (t < 0) return;

  boundary_.clear();
  stack_.clear();
  for (int k = 0; k < 3; ++k) {
    const Edge e = EdgeOf(t, k);
    boundary_.push_back(e);
    stack_.push_back(e);
  }
  Edge shared{}, e1{}, e2{};
  if (across >= 0) {
    shared = EdgeOf(t, which);
    const int j = MatchReverse(across, shared.p, shared.q);
    e1 = EdgeOf(across, (j + 1) % 3);
    e2 = EdgeOf(across, (j + 2) % 3);
  }
  RemoveTriangle(t);
  if (across >= 0) {
    RemoveTriangle(across);
    RemoveEdge(boundary_, shared);
    RemoveEdge(stack_, shared);
    PushPair(e1, e2);
  }

  // Cavity walk.
  FACET_NODE facet;
  while (!stack_.empty()) {
    const Edge top = stack_.back();
    int j = -1;
    const int n = Neighbour(top, &j);
    if (n >= 0) FillPlan(n, &facet);
    if (n >= 0 && MAIN_InCircumcircle(At(v), &facet)) {
      e1 = EdgeOf(n, (j + 1) % 3);
      e2 = EdgeOf(n, (j + 2) % 3);
      RemoveTriangle(n);
      RemoveEdge(boundary_, top);
      stack_.pop_back();
      PushPair(e1, e2);
    } else {
      stack_.pop_back();
    }
  }
  Fan(v);
}

void Insertion::Fan(int p) {
  fan_.clear();
  for (size_t i = boundary_.size(); i-- > 0;) {
    const int t = NewTriangle(p, boundary_[i].p, boundary_[i].q);
    fan_.push_back(t);
    if (certified_ && !CertainlyCounterClockwise(t)) certified_ = false;
  }

  if (certified_) {
    // Across the boundary edge: the triangle outside the cavity.
    for (size_t i = 0; i < fan_.size(); ++i) {
      const Edge& e = boundary_[boundary_.size() - 1 - i];
      Triangle& tr = triangles_[fan_[i]];
      if (e.across < 0) continue;
      Triangle& out = triangles_[e.across];
      // Plan positions of the network's corners are distinct (a point on a corner is
      // dropped), so the edge is matched by its corners' positions.
      const int j = MatchReverse(e.across, e.p, e.q);
      if (!out.alive || j < 0) {
        certified_ = false;
        break;
      }
      tr.nb[1] = e.across;
      out.nb[j] = fan_[i];
    }
  }
  if (certified_) {
    // Between fan triangles: (P, p, q) meets the one that starts at q.
    for (size_t i = 0; i < fan_.size() && certified_; ++i) {
      const int q = ids_[fan_[i]].v[2];
      int match = -1, matches = 0;
      for (size_t k = 0; k < fan_.size(); ++k)
        if (ids_[fan_[k]].v[1] == q) {
          match = fan_[k];
          ++matches;
        }
      if (matches != 1) {
        certified_ = false;
        break;
      }
      triangles_[fan_[i]].nb[2] = match;
      triangles_[match].nb[0] = fan_[i];
    }
  }

  if (!fan_.empty()) {
    last_ = fan_.back();
    Remember(p, last_);
  }
  for (int t : removed_) free_.push_back(t);
  removed_.clear();
}

} // namespace

int MAIN_TriangulatePoints(long count, FACET_NODE** triangles, double* frameLeft, double* frameRight) {
  *triangles = nullptr;
  if (!MAIN_PointStack) return 0;

  double xmax, ymax, xmin, ymin;
  MAIN_PointListBounds(&xmax, &ymax, &xmin, &ymin);
  *frameLeft = xmin - MAIN_FRAME_MARGIN;
  *frameRight = xmax + MAIN_FRAME_MARGIN;
  const double LL[3] = {xmin - MAIN_FRAME_MARGIN, ymin - MAIN_FRAME_MARGIN, 0.0};
  const double LR[3] = {xmax + MAIN_FRAME_MARGIN, ymin - MAIN_FRAME_MARGIN, 0.0};
  const double UR[3] = {xmax + MAIN_FRAME_MARGIN, ymax + MAIN_FRAME_MARGIN, 0.0};
  const double UL[3] = {xmin - MAIN_FRAME_MARGIN, ymax + MAIN_FRAME_MARGIN, 0.0};

  Insertion run(LL, LR, UR, UL, count);
  const double p0[3] = {MAIN_PointStack->x, MAIN_PointStack->y, MAIN_PointStack->z};
  run.Start(run.AddVertex(p0));
  MAIN_PopPoint(&MAIN_PointStack);

  int k = 2;
  while (MAIN_PointStack) {
    acutPrintf(L"\rProcessing: %d from %d...", k, static_cast<int>(count));
    ++k;
    const double p[3] = {MAIN_PointStack->x, MAIN_PointStack->y, MAIN_PointStack->z};
    run.Insert(run.AddVertex(p));
    MAIN_PopPoint(&MAIN_PointStack);
  }
  *triangles = run.ToList();
  return 1;
}
