// hoogtelijnen: cutting the faces at the levels and chaining the pieces.
#include "contours/contours.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <utility>

#include "entity/entity.h"
#include "geometry/facets.h"

namespace {

const ACHAR* const kApplication = L"SARVIK_CONTOURS";
const ACHAR* const kUserBreak = L"\nUser break\n";
const double kOnLevel = 1e-4;    // a corner lies on a level
const double kMeet = 0.001;      // chain ends and duplicate pieces meet
const double kSameLevel = 0.001; // pieces of one level group

struct Arguments {
  const ACHAR* value = nullptr;
  ads_name faces{};
  double interval = 0.0;
  bool single = false;
};

// Tests the five arguments in order; null, or the message of the first wrong one.
const ACHAR* CheckArguments(const resbuf* rb, Arguments* out) {
  if (!rb) return L"\nGeen argumenten toegekend !";
  if (rb->restype != RTSTR || !rb->resval.rstring) return L"\nFOUT : MAIN.ARX : eerste argument is geen string !";
  out->value = rb->resval.rstring;
  rb = rb->rbnext;
  if (!rb || rb->restype != RTSTR) return L"\nFOUT : MAIN.ARX : tweede argument is geen string !";
  rb = rb->rbnext;
  if (!rb || rb->restype != RTPICKS) return L"\nFOUT : MAIN.ARX : derde argument is geen selectieset !";
  out->faces[0] = rb->resval.rlname[0];
  out->faces[1] = rb->resval.rlname[1];
  rb = rb->rbnext;
  if (!rb || rb->restype != RTREAL) return L"\nFOUT : MAIN.ARX : vierde argument is geen real !";
  out->interval = rb->resval.rreal;
  rb = rb->rbnext;
  if (!rb || rb->restype != RTSHORT) return L"\nFOUT : MAIN.ARX : vijfde argument is geen integer !";
  out->single = rb->resval.rint != 0;
  // Every multiple of the interval is drawn: it must be a finite step upwards.
  if (!out->single && !(std::isfinite(out->interval) && out->interval > 0.0))
    return L"\nFOUT : MAIN.ARX : vierde argument is geen eindig interval groter dan 0 !";
  return nullptr;
}

// The crossing of the level f with the edge p-q: the host's intersection of the
// edge with the horizontal segment at height f above the same plan points.
bool Crossing(const double* p, const double* q, double f, ads_point out) {
  const ads_point a = {p[0], p[1], p[2]}, b = {q[0], q[1], q[2]};
  const ads_point c = {p[0], p[1], f}, d = {q[0], q[1], f};
  return acdbInters(a, b, c, d, 1, out) == RTNORM;
}

void AddPiece(std::vector<CONTOUR_SEGMENT>& pieces, const double* s, const double* e, double level) {
  pieces.push_back({{s[0], s[1], s[2]}, {e[0], e[1], e[2]}, level});
}

// The piece of one face at level f, when there is one.
void CutFace(const FACET_NODE* face, double f, std::vector<CONTOUR_SEGMENT>& pieces) {
  const double* corners[3] = {face->A, face->B, face->C};
  double on[3][3];
  int onIndex[3];
  int count = 0;
  for (int k = 0; k < 3; ++k)
    if (std::fabs(corners[k][2] - f) < kOnLevel) {
      on[count][0] = corners[k][0];
      on[count][1] = corners[k][1];
      on[count][2] = f;
      onIndex[count++] = k;
    }
  if (count == 0) {
    static const int kEdges[3][2] = {{0, 1}, {0, 2}, {1, 2}}; // A-B, A-C, B-C
    ads_point found[2];
    int n = 0;
    for (const auto& edge : kEdges)
      if (n < 2 && Crossing(corners[edge[0]], corners[edge[1]], f, found[n])) ++n;
    if (n == 2) AddPiece(pieces, found[0], found[1], f);
  } else if (count == 1) {
    const int k = onIndex[0];
    ads_point crossing;
    if (Crossing(corners[(k + 1) % 3], corners[(k + 2) % 3], f, crossing)) AddPiece(pieces, on[0], crossing, f);
  } else if (count == 2) {
    AddPiece(pieces, on[0], on[1], f);
  }
}

} // namespace

bool MAIN_CutFacets(const FACET_NODE* faces, double interval, bool single, std::vector<CONTOUR_SEGMENT>& pieces) {
  for (const FACET_NODE* face = faces; face; face = face->next) {
    const double lo = std::min({face->A[2], face->B[2], face->C[2]});
    const double hi = std::max({face->A[2], face->B[2], face->C[2]});
    if (!std::isfinite(lo) || !std::isfinite(hi)) continue; // such a face has no levels
    double f = single ? interval : lo - std::fmod(lo, interval);
    while (hi > f) {
      if (acedUsrBrk()) {
        acutPrintf(L"%ls", kUserBreak);
        return false;
      }
      CutFace(face, f, pieces);
      if (single) {
        f = hi;
      } else {
        const double next = f + interval;
        if (!(next > f)) break; // the interval is lost against heights this large
        f = next;
      }
    }
  }
  return true;
}

namespace {

bool Meets(const double* a, const double* b) { return MAIN_WithinTolerance(a, b, kMeet); }

// Plan cells twice the meeting distance wide: two points that meet lie in the same
// or neighbouring cells, with room to spare for the rounding of the division.
const double kCell = 2 * kMeet;

struct Cell {
  int64_t x, y;
  bool operator==(const Cell&) const = default;
};

// False for a point no cell can hold (not finite, or too far out).
bool CellOf(const double* p, Cell* cell) {
  const double x = std::floor(p[0] / kCell), y = std::floor(p[1] / kCell);
  if (!(std::fabs(x) < 1e15 && std::fabs(y) < 1e15)) return false;
  *cell = {static_cast<int64_t>(x), static_cast<int64_t>(y)};
  return true;
}

bool MeetsEitherWay(const CONTOUR_SEGMENT& a, const CONTOUR_SEGMENT& b) {
  return (Meets(a.start, b.start) && Meets(a.end, b.end)) || (Meets(a.start, b.end) && Meets(a.end, b.start));
}

// The pieces of a level group by the plan cells of their ends, built once: an
// open-addressed table of the cells that hold an end, each pointing at the range
// of one shared array that lists its pieces in group order. Nothing is allocated
// per cell. A cell's slot is found from its column plus its row, so the three
// cells of one column that a lookup visits usually lie side by side in memory.
// Pieces with an end that no cell can hold are listed apart, in group order.
class CellIndex {
public:
  explicit CellIndex(const std::vector<CONTOUR_SEGMENT>& pieces) {
    std::vector<Cell> ends(2 * pieces.size());
    std::vector<char> indexed(pieces.size(), 0);
    size_t capacity = 16;
    while (capacity < 3 * pieces.size()) capacity *= 2; // at most two cells a piece: at most 2/3 full
    slots_.assign(capacity, Slot{});
    mask_ = capacity - 1;
    for (size_t k = 0; k < pieces.size(); ++k) {
      Cell* cells = &ends[2 * k];
      if (!CellOf(pieces[k].start, &cells[0]) || !CellOf(pieces[k].end, &cells[1])) {
        loose_.push_back(k);
        continue;
      }
      indexed[k] = 1;
      ++Insert(cells[0]).end; // counts the pieces of the cell for now
      if (!(cells[1] == cells[0])) ++Insert(cells[1]).end;
    }
    size_t next = 0;
    for (Slot& slot : slots_) {
      if (slot.end == 0) continue;
      next += slot.end;
      slot.begin = slot.end = next; // filled downwards below, from the last piece
    }
    pieces_.resize(next);
    for (size_t k = pieces.size(); k-- > 0;) {
      if (!indexed[k]) continue;
      const Cell* cells = &ends[2 * k];
      pieces_[--Find(cells[0])->begin] = k;
      if (!(cells[1] == cells[0])) pieces_[--Find(cells[1])->begin] = k;
    }
  }

  // Hands every piece with an end in p's cell or the eight around it to `visit`,
  // cell by cell, each cell's pieces in group order; false (nothing visited) when
  // no cell can hold p.
  template <class Visit>
  bool ForEachNear(const double* p, Visit&& visit) const {
    Cell c;
    if (!CellOf(p, &c)) return false;
    for (int64_t dx = -1; dx <= 1; ++dx)
      for (int64_t dy = -1; dy <= 1; ++dy)
        if (const Slot* slot = Find({c.x + dx, c.y + dy}))
          for (size_t i = slot->begin; i < slot->end; ++i) visit(pieces_[i]);
    return true;
  }

  const std::vector<size_t>& loose() const { return loose_; }

private:
  struct Slot {
    Cell cell{0, 0};
    size_t begin = 0, end = 0; // a free slot has end 0; a taken one end > begin
  };

  size_t Home(const Cell& c) const {
    const uint64_t column = (static_cast<uint64_t>(c.x) * 0x9E3779B97F4A7C15ull) >> 24;
    return static_cast<size_t>(column + static_cast<uint64_t>(c.y)) & mask_;
  }

  Slot& Insert(const Cell& c) {
    size_t at = Home(c);
    while (slots_[at].end != 0 && !(slots_[at].cell == c)) at = (at + 1) & mask_;
    slots_[at].cell = c;
    return slots_[at];
  }

  const Slot* Find(const Cell& c) const {
    for (size_t at = Home(c);; at = (at + 1) & mask_) {
      const Slot& slot = slots_[at];
      if (slot.end == 0) return nullptr;
      if (slot.cell == c) return &slot;
    }
  }
  Slot* Find(const Cell& c) { return const_cast<Slot*>(static_cast<const CellIndex*>(this)->Find(c)); }

  std::vector<Slot> slots_;
  size_t mask_ = 0;
  std::vector<size_t> pieces_; // the pieces of each cell, cell after cell
  std::vector<size_t> loose_;
};

// Marks every piece whose ends meet those of an earlier piece not marked, in
// either direction. An earlier piece that meets has an end that meets this
// piece's start, so only the pieces around the start (and those no cell holds)
// are compared; a piece with an end no cell holds is compared with all.
std::vector<char> Duplicates(const std::vector<CONTOUR_SEGMENT>& group, const CellIndex& index) {
  std::vector<char> dropped(group.size(), 0);
  for (size_t k = 0; k < group.size(); ++k) {
    const CONTOUR_SEGMENT& piece = group[k];
    bool duplicate = false;
    auto compare = [&](size_t j) {
      if (!duplicate && j < k && !dropped[j]) duplicate = MeetsEitherWay(group[j], piece);
    };
    Cell unused;
    if (CellOf(piece.start, &unused) && CellOf(piece.end, &unused)) {
      for (size_t j : index.loose()) compare(j);
      index.ForEachNear(piece.start, compare);
    } else {
      for (size_t j = 0; j < k && !duplicate; ++j) compare(j);
    }
    dropped[k] = duplicate ? 1 : 0;
  }
  return dropped;
}

// A chain growing at both ends: the vertices put in front are kept in reverse.
class GrowingChain {
public:
  GrowingChain(const double* s, const double* e) {
    back_.push_back({s[0], s[1], s[2]});
    back_.push_back({e[0], e[1], e[2]});
  }
  const double* head() const { return front_.empty() ? back_.front().data() : front_.back().data(); }
  const double* tail() const { return back_.back().data(); }
  void PushFront(const double* p) { front_.push_back({p[0], p[1], p[2]}); }
  void PushBack(const double* p) { back_.push_back({p[0], p[1], p[2]}); }
  SVK_ENTITY Vertices() const {
    SVK_ENTITY out;
    for (auto it = front_.rbegin(); it != front_.rend(); ++it) out.push_back({(*it)[0], (*it)[1], (*it)[2], 0.0, 0.0});
    for (const auto& p : back_) out.push_back({p[0], p[1], p[2], 0.0, 0.0});
    return out;
  }

private:
  std::vector<std::array<double, 3>> front_, back_;
};

// Splits the pieces into level groups in the order the chaining takes them: the
// group of the first piece not yet taken holds every piece whose level lies within
// kSameLevel of its level, in production order. A piece whose level is not a number
// makes a group of its own.
std::vector<std::vector<CONTOUR_SEGMENT>> LevelGroups(const std::vector<CONTOUR_SEGMENT>& pieces) {
  std::map<double, std::vector<size_t>> byLevel;
  for (size_t k = 0; k < pieces.size(); ++k)
    if (!std::isnan(pieces[k].level)) byLevel[pieces[k].level].push_back(k);
  std::vector<char> taken(pieces.size(), 0);
  std::vector<std::vector<CONTOUR_SEGMENT>> groups;
  for (size_t first = 0; first < pieces.size(); ++first) {
    if (taken[first]) continue;
    const double level = pieces[first].level;
    std::vector<size_t> members;
    if (std::isnan(level)) {
      members.push_back(first);
    } else {
      auto it = byLevel.lower_bound(level - 2 * kSameLevel);
      while (it != byLevel.end() && !(it->first > level + 2 * kSameLevel)) {
        if (std::fabs(it->first - level) < kSameLevel) {
          members.insert(members.end(), it->second.begin(), it->second.end());
          it = byLevel.erase(it);
        } else {
          ++it;
        }
      }
      std::sort(members.begin(), members.end());
    }
    std::vector<CONTOUR_SEGMENT> group;
    group.reserve(members.size());
    for (size_t k : members) {
      taken[k] = 1;
      group.push_back(pieces[k]);
    }
    groups.push_back(std::move(group));
  }
  return groups;
}

} // namespace

std::vector<std::vector<CONTOUR_SEGMENT>> MAIN_ContourLevelGroups(const std::vector<CONTOUR_SEGMENT>& pieces) {
  return LevelGroups(pieces);
}

bool MAIN_ChainLevel(const std::vector<CONTOUR_SEGMENT>& group, const ContourChainWriter& write) {
  // Each pass of the chaining walks the waiting pieces in order and attaches those
  // that meet the chain's ends at that moment. The index finds the next such piece
  // directly, so a pass costs the pieces it attaches, not the whole list.
  const CellIndex index(group);
  std::vector<char> used = Duplicates(group, index); // a dropped piece never waits
  const size_t none = static_cast<size_t>(-1);
  // The first waiting piece after `after` (none: from the start) with an end that
  // meets h or t; none when there is no such piece.
  auto next = [&](const double* h, const double* t, size_t after) {
    size_t best = none;
    auto consider = [&](size_t k) {
      if (used[k] || (after != none && k <= after) || (best != none && k >= best)) return;
      const CONTOUR_SEGMENT& p = group[k];
      if (Meets(h, p.start) || Meets(h, p.end) || Meets(t, p.start) || Meets(t, p.end)) best = k;
    };
    index.ForEachNear(h, consider); // an end no cell holds meets only loose pieces
    index.ForEachNear(t, consider);
    for (size_t k : index.loose()) consider(k);
    return best;
  };
  size_t first = 0;
  for (;;) {
    while (first < group.size() && used[first]) ++first;
    if (first == group.size()) return true;
    GrowingChain chain(group[first].start, group[first].end);
    used[first] = 1;
    int closed = 0;
    bool attached = true;
    while (attached) {
      if (acedUsrBrk()) {
        acutPrintf(L"%ls", kUserBreak);
        return false;
      }
      attached = false;
      size_t at = none;
      for (;;) {
        const double* h = chain.head();
        const double* t = chain.tail();
        at = next(h, t, at);
        if (at == none) break;
        const double* s = group[at].start;
        const double* e = group[at].end;
        used[at] = 1;
        if ((Meets(h, s) && Meets(t, e)) || (Meets(t, s) && Meets(h, e))) {
          closed = 1; // closes the chain, adds no vertex
          continue;
        }
        if (Meets(h, e)) chain.PushFront(s);
        else if (Meets(h, s)) chain.PushFront(e);
        else if (Meets(t, s)) chain.PushBack(e);
        else chain.PushBack(s); // t meets e
        attached = true;
      }
    }
    SVK_ENTITY vertices = chain.Vertices();
    write(vertices, closed);
  }
}

int MAIN_ChainContours(std::vector<CONTOUR_SEGMENT>& pieces, const ACHAR* value) {
  if (resbuf* found = acdbTblSearch(L"APPID", kApplication, 0)) acutRelRb(found);
  else acdbRegApp(kApplication);
  resbuf* xdata = acutBuildList(-3, 1001, kApplication, 1000, value, 0);

  const auto groups = MAIN_ContourLevelGroups(pieces);
  pieces.clear();
  const ContourChainWriter write = [xdata](SVK_ENTITY& chain, int closed) {
    const double elevation = chain.front().z;
    ENTITY_WriteLwPolyline(chain, elevation, 256, L"0", closed, xdata); // a refused polyline is skipped
  };
  int status = RTNORM;
  for (const auto& group : groups) {
    if (acedUsrBrk()) {
      acutPrintf(L"%ls", kUserBreak);
      status = RTCAN;
      break;
    }
    if (!MAIN_ChainLevel(group, write)) {
      status = RTCAN;
      break;
    }
  }
  acutRelRb(xdata);
  return status;
}

int hoogtelijnen(struct resbuf* args) {
  Arguments a;
  if (const ACHAR* message = CheckArguments(args, &a)) {
    acutPrintf(L"%ls", message);
    acedRetNil();
    return 0;
  }
  FACET_NODE* first = new FACET_NODE{};
  FACET_NODE* faces = first;
  if (MAIN_ReadFacets(a.faces, &faces)) {
    if (!faces) delete first;
    std::vector<CONTOUR_SEGMENT> pieces;
    if (MAIN_CutFacets(faces, a.interval, a.single, pieces)) MAIN_ChainContours(pieces, a.value);
  }
  MAIN_FreeFacets(&faces);
  acedRetNil();
  return 0;
}
