// The spatial index of a drawing's entity boxes (spatial.h).
//
// Level 0 is a buffer of up to kBuffer entries scanned one by one; level k >= 1
// is a packed tree of up to kBuffer << (k - 1) entries. A full buffer is merged
// with the levels below the first empty one into that level (their entries fit
// it exactly), so that each entry is sorted again only a logarithmic number of
// times. A tree's entries are grouped kFan at a time into nodes, sorted by
// the sort-tile-recursive order on every row so that a node covers a compact
// area; the top row (at most kFan nodes) is scanned.
//
// An entity records where its entry is (Entity::spatialSlot: 0 none, kEverywhere
// for the list of entities without a box, else 1 + the slot; level k's slots
// follow those of the levels below; 32 bits hold the slots of 2^31 boxes, more
// entities than a process can hold). A change marks the old entry dead and adds
// a new one; when the dead outnumber the live, every level is merged into one.
#include "db/spatial.h"
#include <algorithm>
#include <cmath>
#include "db/db.h"
#include "db/plan.h"

namespace simhost::db {

namespace {
constexpr size_t kBuffer = 512;
constexpr size_t kFan = 16;
constexpr uint32_t kDead = 0xFFFFFFFFu;
constexpr uint32_t kEverywhere = 0xFFFFFFFFu;

using Box = SpatialIndex::Box;
using Entry = SpatialIndex::Entry;
using Node = SpatialIndex::Node;
using Level = SpatialIndex::Level;

size_t capacity(size_t level) { return level == 0 ? kBuffer : kBuffer << (level - 1); }
size_t base(size_t level) { return level == 0 ? 0 : kBuffer << (level - 1); }
size_t levelOf(size_t slot) {
  size_t level = 0;
  while (slot >= base(level) + capacity(level)) ++level;
  return level;
}

const Box kEmpty = {INFINITY, INFINITY, -INFINITY, -INFINITY};

// Floats that hold the double box: rounded outwards.
float down(double v) {
  float f = static_cast<float>(v);
  if (static_cast<double>(f) > v) f = std::nextafter(f, -INFINITY);
  return f;
}
float up(double v) {
  float f = static_cast<float>(v);
  if (static_cast<double>(f) < v) f = std::nextafter(f, INFINITY);
  return f;
}

void unite(Box& into, const Box& b) {
  into.x0 = std::min(into.x0, b.x0);
  into.y0 = std::min(into.y0, b.y0);
  into.x1 = std::max(into.x1, b.x1);
  into.y1 = std::max(into.y1, b.y1);
}

// Sort-tile-recursive order: slabs of about the square root of the groups of
// kFan by x, each slab by y, so that consecutive runs of kFan are compact.
template <class T>
void tileOrder(std::vector<T>& v) {
  const size_t n = v.size();
  if (n <= kFan) return;
  const size_t groups = (n + kFan - 1) / kFan;
  const size_t slabs = static_cast<size_t>(std::ceil(std::sqrt(static_cast<double>(groups))));
  const size_t perSlab = slabs * kFan;
  const auto cx = [](const T& t) { return static_cast<double>(t.box.x0) + t.box.x1; };
  const auto cy = [](const T& t) { return static_cast<double>(t.box.y0) + t.box.y1; };
  std::sort(v.begin(), v.end(), [&](const T& a, const T& b) { return cx(a) < cx(b); });
  for (size_t s = 0; s < n; s += perSlab)
    std::sort(v.begin() + static_cast<std::ptrdiff_t>(s),
              v.begin() + static_cast<std::ptrdiff_t>(std::min(n, s + perSlab)),
              [&](const T& a, const T& b) { return cy(a) < cy(b); });
}

// A tree over `entries` (live ones only).
void pack(Level& level, std::vector<Entry> entries) {
  tileOrder(entries);
  level.entries = std::move(entries);
  level.entries.shrink_to_fit();
  level.nodes.clear();
  level.rowStart.clear();
  level.dead = 0;
  size_t below = level.entries.size();
  if (below <= kFan) return; // scanned as they are
  level.rowStart.push_back(0);
  std::vector<Node> row;
  for (size_t r = 0;; ++r) {
    row.clear();
    row.reserve((below + kFan - 1) / kFan);
    for (size_t first = 0; first < below; first += kFan) {
      Node node{kEmpty, static_cast<uint32_t>(first)};
      const size_t end = std::min(below, first + kFan);
      for (size_t i = first; i < end; ++i)
        unite(node.box, r == 0 ? level.entries[i].box : level.nodes[level.rowStart[r - 1] + i].box);
      row.push_back(node);
    }
    tileOrder(row);
    level.nodes.insert(level.nodes.end(), row.begin(), row.end());
    level.rowStart.push_back(static_cast<uint32_t>(level.nodes.size()));
    below = row.size();
    if (below <= kFan) break;
  }
  level.nodes.shrink_to_fit();
}

// Entries of `level` whose box `hit` accepts, appended to `out` by position.
template <class Hit>
void searchLevel(const Level& level, Hit& hit, std::vector<uint32_t>& out) {
  const auto take = [&](const Entry& e) {
    if (e.pos != kDead && hit(e.box)) out.push_back(e.pos);
  };
  if (level.rowStart.empty()) {
    for (const Entry& e : level.entries) take(e);
    return;
  }
  const size_t rows = level.rowStart.size() - 1;
  const auto rowSize = [&](size_t r) { return static_cast<size_t>(level.rowStart[r + 1] - level.rowStart[r]); };
  struct At {
    size_t row, index;
  };
  std::vector<At> stack;
  for (size_t i = 0; i < rowSize(rows - 1); ++i)
    if (hit(level.nodes[level.rowStart[rows - 1] + i].box)) stack.push_back({rows - 1, i});
  while (!stack.empty()) {
    const At at = stack.back();
    stack.pop_back();
    const Node& node = level.nodes[level.rowStart[at.row] + at.index];
    const size_t below = at.row == 0 ? level.entries.size() : rowSize(at.row - 1);
    const size_t end = std::min(below, static_cast<size_t>(node.first) + kFan);
    for (size_t i = node.first; i < end; ++i) {
      if (at.row == 0) take(level.entries[i]);
      else if (hit(level.nodes[level.rowStart[at.row - 1] + i].box)) stack.push_back({at.row - 1, i});
    }
  }
}

bool usable(double v) { return std::fabs(v) <= kReachLimit; } // false for NaN too

// Whether segment (ax, ay)-(bx, by) meets the box widened by `m`.
bool segmentMeetsBox(const double* s, const Box& box, double m) {
  const double x0 = box.x0 - m, y0 = box.y0 - m, x1 = box.x1 + m, y1 = box.y1 + m;
  const double ax = s[0], ay = s[1], bx = s[2], by = s[3];
  if (std::max(ax, bx) < x0 || std::min(ax, bx) > x1 || std::max(ay, by) < y0 || std::min(ay, by) > y1) return false;
  double t0 = 0, t1 = 1;
  // The part of the segment with p * t <= q.
  const auto clip = [&](double p, double q) {
    if (p == 0) return q >= 0;
    const double r = q / p;
    if (p < 0) {
      if (r > t1) return false;
      t0 = std::max(t0, r);
    } else {
      if (r < t0) return false;
      t1 = std::min(t1, r);
    }
    return true;
  };
  const double dx = bx - ax, dy = by - ay;
  return clip(-dx, ax - x0) && clip(dx, x1 - ax) && clip(-dy, ay - y0) && clip(dy, y1 - ay);
}
} // namespace

SpatialIndex::SpatialIndex() = default;
SpatialIndex::~SpatialIndex() = default;

void SpatialIndex::clear() noexcept {
  built_ = false;
  std::vector<Level>().swap(levels_);
  std::vector<uint32_t>().swap(everywhere_);
  std::vector<uint32_t>().swap(pending_);
  live_ = dead_ = everywhereDead_ = 0;
}

void SpatialIndex::touched(Drawing& d, Entity& e) noexcept {
  if (!built_ || e.spatialQueued) return;
  if (e.order >= d.entities.size() || d.entities[e.order].get() != &e) return; // not a main entity of `d`
  try {
    pending_.push_back(e.order);
  } catch (...) {
    // No room for the note: the index is built afresh at the next query
    // (which sets every entity's marks again), so the change is not lost.
    clear();
    return;
  }
  e.spatialQueued = true;
  if (pending_.size() > kBuffer && pending_.size() > d.entities.size() / 2) {
    // Building afresh at the next query costs less than applying these one by one.
    clear();
  }
}

void SpatialIndex::settle(Drawing& d, size_t level) {
  const std::vector<Entry>& entries = levels_[level].entries;
  for (size_t i = 0; i < entries.size(); ++i)
    if (entries[i].pos != kDead) d.entities[entries[i].pos]->spatialSlot = static_cast<uint32_t>(1 + base(level) + i);
}

void SpatialIndex::build(Drawing& d) {
  clear();
  // Every entity's marks are set here, those of a dropped index too.
  std::vector<Entry> all;
  all.reserve(d.entities.size());
  double box[4];
  for (size_t pos = 0; pos < d.entities.size(); ++pos) {
    Entity& e = *d.entities[pos];
    e.spatialQueued = false;
    e.spatialSlot = 0;
    if (e.erased) continue;
    const Reach reach = outlineReach(outlineOf(e), box);
    if (reach == Reach::Everywhere) {
      everywhere_.push_back(static_cast<uint32_t>(pos));
      e.spatialSlot = kEverywhere;
    } else if (reach == Reach::Box) {
      all.push_back({{down(box[0]), down(box[1]), up(box[2]), up(box[3])}, static_cast<uint32_t>(pos)});
    }
  }
  built_ = true;
  if (all.empty()) return;
  size_t k = 1;
  while (capacity(k) < all.size()) ++k;
  live_ = all.size();
  levels_.resize(k + 1);
  pack(levels_[k], std::move(all));
  settle(d, k);
}

void SpatialIndex::kill(Entity& e) {
  const uint32_t slot = e.spatialSlot;
  e.spatialSlot = 0;
  if (slot == 0) return;
  if (slot == kEverywhere) {
    ++everywhereDead_;
    return;
  }
  const size_t s = slot - 1, k = levelOf(s);
  Entry& entry = levels_[k].entries[s - base(k)];
  entry.pos = kDead;
  entry.box = kEmpty;
  ++levels_[k].dead;
  --live_;
  ++dead_;
}

void SpatialIndex::add(Drawing& d, Entity& e) {
  if (e.erased) return;
  double box[4];
  const Reach reach = outlineReach(outlineOf(e), box);
  if (reach == Reach::Nothing) return;
  if (reach == Reach::Everywhere) {
    everywhere_.push_back(e.order);
    e.spatialSlot = kEverywhere;
    return;
  }
  if (levels_.empty()) levels_.resize(1);
  if (levels_[0].entries.size() >= kBuffer) flush(d);
  std::vector<Entry>& buffer = levels_[0].entries;
  if (buffer.capacity() < kBuffer) buffer.reserve(kBuffer);
  buffer.push_back({{down(box[0]), down(box[1]), up(box[2]), up(box[3])}, e.order});
  e.spatialSlot = static_cast<uint32_t>(buffer.size()); // 1 + its slot
  ++live_;
}

void SpatialIndex::flush(Drawing& d) {
  size_t k = 1;
  while (k < levels_.size() && !levels_[k].entries.empty()) ++k;
  if (k >= levels_.size()) levels_.resize(k + 1);
  std::vector<Entry> merged;
  merged.reserve(capacity(k));
  for (size_t j = 0; j < k; ++j) {
    for (const Entry& e : levels_[j].entries)
      if (e.pos != kDead) merged.push_back(e);
    dead_ -= levels_[j].dead;
    levels_[j] = Level();
  }
  pack(levels_[k], std::move(merged));
  settle(d, k);
}

void SpatialIndex::compact(Drawing& d) {
  std::vector<Entry> all;
  all.reserve(live_);
  for (Level& level : levels_) {
    for (const Entry& e : level.entries)
      if (e.pos != kDead) all.push_back(e);
    level = Level();
  }
  dead_ = 0;
  if (all.empty()) {
    levels_.clear();
    return;
  }
  size_t k = 1;
  while (capacity(k) < all.size()) ++k;
  if (k >= levels_.size()) levels_.resize(k + 1);
  pack(levels_[k], std::move(all));
  settle(d, k);
}

void SpatialIndex::update(Drawing& d) {
  if (!built_) build(d);
  for (uint32_t pos : pending_) {
    Entity& e = *d.entities[pos];
    e.spatialQueued = false;
    kill(e);
    add(d, e);
  }
  pending_.clear();
  if (pending_.capacity() > 4 * kBuffer) pending_.shrink_to_fit();
  if (dead_ > kBuffer && dead_ > live_) compact(d);
  if (everywhereDead_ > 64 && everywhereDead_ > everywhere_.size() / 2) {
    std::vector<uint32_t> kept;
    for (uint32_t pos : everywhere_)
      if (d.entities[pos]->spatialSlot == kEverywhere) kept.push_back(pos);
    std::sort(kept.begin(), kept.end());
    kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
    everywhere_ = std::move(kept);
    everywhereDead_ = 0;
  }
}

template <class Hit>
void SpatialIndex::search(Drawing& d, Hit hit, std::vector<uint32_t>& out) {
  for (const Level& level : levels_) searchLevel(level, hit, out);
  for (uint32_t pos : everywhere_)
    if (d.entities[pos]->spatialSlot == kEverywhere) out.push_back(pos);
}

void SpatialIndex::ready(Drawing& d) {
  try {
    update(d);
  } catch (...) {
    // Half applied: dropped, and built afresh at the next query.
    clear();
    throw;
  }
}

bool SpatialIndex::window(Drawing& d, const double lo[2], const double hi[2], std::vector<uint32_t>& out) {
  out.clear();
  if (!usable(lo[0]) || !usable(lo[1]) || !usable(hi[0]) || !usable(hi[1])) return false;
  ready(d);
  const double m = queryMargin(std::max({std::fabs(lo[0]), std::fabs(lo[1]), std::fabs(hi[0]), std::fabs(hi[1])}),
                               std::max(hi[0] - lo[0], hi[1] - lo[1]));
  const double q[4] = {lo[0] - m, lo[1] - m, hi[0] + m, hi[1] + m};
  search(
      d, [&](const Box& b) { return b.x0 <= q[2] && b.x1 >= q[0] && b.y0 <= q[3] && b.y1 >= q[1]; }, out);
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return true;
}

bool SpatialIndex::fence(Drawing& d, const std::vector<double>& xy, std::vector<uint32_t>& out) {
  out.clear();
  for (double v : xy)
    if (!usable(v)) return false;
  ready(d);
  for (size_t i = 0; i + 3 < xy.size(); i += 2) {
    const double* s = &xy[i];
    const double m = queryMargin(std::max({std::fabs(s[0]), std::fabs(s[1]), std::fabs(s[2]), std::fabs(s[3])}),
                                 std::hypot(s[2] - s[0], s[3] - s[1]));
    const auto hit = [&](const Box& b) { return segmentMeetsBox(s, b, m); };
    for (const Level& level : levels_) searchLevel(level, hit, out);
  }
  for (uint32_t pos : everywhere_)
    if (d.entities[pos]->spatialSlot == kEverywhere) out.push_back(pos);
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return true;
}

size_t SpatialIndex::bytes() const {
  size_t n = levels_.capacity() * sizeof(Level) + everywhere_.capacity() * sizeof(uint32_t) +
             pending_.capacity() * sizeof(uint32_t);
  for (const Level& level : levels_)
    n += level.entries.capacity() * sizeof(Entry) + level.nodes.capacity() * sizeof(Node) +
         level.rowStart.capacity() * sizeof(uint32_t);
  return n;
}

size_t SpatialIndex::boxes() const { return live_; }

void spatialTouched(Entity& e) noexcept {
  Entity& main = e.owner ? *e.owner : e;
  if (main.dwg) main.dwg->spatial.touched(*main.dwg, main);
}

} // namespace simhost::db
