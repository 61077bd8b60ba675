// hoogtelijnen: cutting the faces at the levels and chaining the pieces.
#include "contours/contours.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <unordered_map>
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

struct CellHash {
  size_t operator()(const Cell& c) const {
    const uint64_t h = static_cast<uint64_t>(c.x) * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(c.y);
    return static_cast<size_t>(h ^ (h >> 29));
  }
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

// Drops every piece whose ends meet those of an earlier kept piece of the group,
// in either direction. Kept pieces are indexed by the plan cells of both ends;
// a piece with an end no cell holds is compared with the others one by one.
void DropDuplicates(std::vector<CONTOUR_SEGMENT>& group) {
  std::unordered_map<Cell, std::vector<size_t>, CellHash> cells;
  std::vector<size_t> loose; // kept pieces with an end outside every cell
  std::vector<CONTOUR_SEGMENT> kept;
  kept.reserve(group.size());
  for (const CONTOUR_SEGMENT& piece : group) {
    Cell s, e;
    const bool indexed = CellOf(piece.start, &s) && CellOf(piece.end, &e);
    bool duplicate = false;
    for (size_t k : loose)
      if ((duplicate = MeetsEitherWay(kept[k], piece))) break;
    if (indexed) {
      for (int64_t dx = -1; dx <= 1 && !duplicate; ++dx)
        for (int64_t dy = -1; dy <= 1 && !duplicate; ++dy) {
          const auto found = cells.find({s.x + dx, s.y + dy});
          if (found == cells.end()) continue;
          for (size_t k : found->second)
            if ((duplicate = MeetsEitherWay(kept[k], piece))) break;
        }
    } else {
      for (size_t k = 0; k < kept.size() && !duplicate; ++k) duplicate = MeetsEitherWay(kept[k], piece);
    }
    if (duplicate) continue;
    if (indexed) {
      cells[s].push_back(kept.size());
      if (!(e == s)) cells[e].push_back(kept.size());
    } else {
      loose.push_back(kept.size());
    }
    kept.push_back(piece);
  }
  group.swap(kept);
}

// The ends of a level group's pieces by plan cell, for finding the next waiting
// piece (in group order) that meets a chain's ends.
class EndIndex {
public:
  explicit EndIndex(const std::vector<CONTOUR_SEGMENT>& pieces) : pieces_(pieces), used_(pieces.size(), 0) {
    std::vector<std::pair<Cell, size_t>> ends;
    ends.reserve(2 * pieces.size());
    for (size_t k = 0; k < pieces.size(); ++k) {
      Cell s, e;
      if (!CellOf(pieces[k].start, &s) || !CellOf(pieces[k].end, &e)) {
        loose_.push_back(k);
        continue;
      }
      ends.push_back({s, k});
      if (!(e == s)) ends.push_back({e, k});
    }
    std::stable_sort(ends.begin(), ends.end(), [](const auto& a, const auto& b) {
      return a.first.x != b.first.x ? a.first.x < b.first.x : a.first.y < b.first.y;
    });
    order_.reserve(ends.size());
    ranges_.reserve(ends.size());
    for (size_t k = 0; k < ends.size(); ++k) {
      if (k == 0 || !(ends[k].first == ends[k - 1].first)) ranges_[ends[k].first] = {order_.size(), order_.size()};
      order_.push_back(ends[k].second);
      ranges_[ends[k].first].second = order_.size();
    }
  }

  size_t size() const { return pieces_.size(); }
  bool used(size_t k) const { return used_[k] != 0; }
  void use(size_t k) { used_[k] = 1; }

  // The first waiting piece after `after` with an end that meets h or t; npos when none.
  size_t Next(const double* h, const double* t, size_t after) const {
    size_t best = npos;
    auto consider = [&](size_t k) {
      if (used_[k] || (after != npos && k <= after) || k >= best) return;
      const CONTOUR_SEGMENT& p = pieces_[k];
      if (Meets(h, p.start) || Meets(h, p.end) || Meets(t, p.start) || Meets(t, p.end)) best = k;
    };
    for (const double* end : {h, t}) {
      Cell c;
      if (!CellOf(end, &c)) continue; // only loose pieces can meet it
      for (int64_t dx = -1; dx <= 1; ++dx)
        for (int64_t dy = -1; dy <= 1; ++dy) {
          const auto found = ranges_.find({c.x + dx, c.y + dy});
          if (found == ranges_.end()) continue;
          for (size_t i = found->second.first; i < found->second.second; ++i) consider(order_[i]);
        }
    }
    for (size_t k : loose_) consider(k);
    return best;
  }

  static constexpr size_t npos = static_cast<size_t>(-1);

private:
  const std::vector<CONTOUR_SEGMENT>& pieces_;
  std::vector<char> used_;
  std::vector<size_t> order_; // pieces by the cells of their ends
  std::unordered_map<Cell, std::pair<size_t, size_t>, CellHash> ranges_;
  std::vector<size_t> loose_; // pieces with an end outside every cell
};

ENTITY_VERTEX Vertex(const double* p) { return {p[0], p[1], p[2], 0.0, 0.0}; }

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
  auto groups = LevelGroups(pieces);
  for (auto& group : groups) DropDuplicates(group);
  return groups;
}

bool MAIN_ChainLevel(const std::vector<CONTOUR_SEGMENT>& group, const ContourChainWriter& write) {
  // Each pass of the chaining walks the waiting pieces in order and attaches those
  // that meet the chain's ends at that moment. The index finds the next such piece
  // directly, so a pass costs the pieces it attaches, not the whole list.
  EndIndex index(group);
  size_t first = 0;
  for (;;) {
    while (first < index.size() && index.used(first)) ++first;
    if (first == index.size()) return true;
    SVK_ENTITY chain;
    chain.push_back(Vertex(group[first].start));
    chain.push_back(Vertex(group[first].end));
    index.use(first);
    int closed = 0;
    bool attached = true;
    while (attached) {
      if (acedUsrBrk()) {
        acutPrintf(L"%ls", kUserBreak);
        return false;
      }
      attached = false;
      size_t at = EndIndex::npos;
      for (;;) {
        const double h[3] = {chain.front().x, chain.front().y, chain.front().z};
        const double t[3] = {chain.back().x, chain.back().y, chain.back().z};
        at = index.Next(h, t, at);
        if (at == EndIndex::npos) break;
        const double* s = group[at].start;
        const double* e = group[at].end;
        index.use(at);
        if ((Meets(h, s) && Meets(t, e)) || (Meets(t, s) && Meets(h, e))) {
          closed = 1; // closes the chain, adds no vertex
          continue;
        }
        if (Meets(h, e)) chain.push_front(Vertex(s));
        else if (Meets(h, s)) chain.push_front(Vertex(e));
        else if (Meets(t, s)) chain.push_back(Vertex(e));
        else chain.push_back(Vertex(s)); // t meets e
        attached = true;
      }
    }
    write(chain, closed);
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
