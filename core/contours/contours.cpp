// hoogtelijnen: cutting the faces at the levels and chaining the pieces.
#include "contours/contours.h"

#include "entry/barrier.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>

#include "entity/entity.h"
#include "geometry/facets.h"
#include "geometry/left_out.h"
#include "work_limits/work_limits.h"

namespace {

const ACHAR* const kApplication = L"SARVIK_CONTOURS";
const ACHAR* const kUserBreak = L"\nUser break\n";
const double kOnLevel = 1e-4;    // a corner lies on a level
const double kMeet = 0.001;      // chain ends and duplicate pieces meet
const double kSameLevel = 0.001; // pieces of one level group
// The smallest interval served: below the level group's width the pieces of
// neighbouring levels fall into one group and meet, and whole levels are lost.
const double kMinInterval = kSameLevel;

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
  if (!out->single && out->interval < kMinInterval)
    return L"\nFOUT : MAIN.ARX : vierde argument is een interval kleiner dan 0.001, de kleinste afstand tussen twee "
           L"hoogtelijnen !";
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

// The most levels one call cuts its faces at, each level through a face giving at
// most one piece: eight million, four for every face of a survey of a million
// points. So many pieces, each a contour of its own, take the call to about 3 GB
// in the host (bench_work_limits); twice as many would not fit in 4 GB.
constexpr long kMaxContourPieces = 8000000;

// Calls cut(f) for every level f at which the face is cut, lowest first, while it
// answers true; false when it answered false.
template <class Cut>
bool ForEachLevel(const FACET_NODE* face, double interval, bool single, Cut cut) {
  const double lo = std::min({face->A[2], face->B[2], face->C[2]});
  const double hi = std::max({face->A[2], face->B[2], face->C[2]});
  if (!std::isfinite(lo) || !std::isfinite(hi)) return true; // such a face has no levels
  double f = single ? interval : lo - std::fmod(lo, interval);
  while (hi > f) {
    if (!cut(f)) return false;
    if (single) {
      f = hi;
    } else {
      const double next = f + interval;
      if (!(next > f)) break; // the interval is lost against heights this large
      f = next;
    }
  }
  return true;
}

// Whether every multiple of the interval cuts the faces at no more than
// kMaxContourPieces levels in all; counted level by level up to one past the limit.
bool LevelsWithinLimit(const FACET_NODE* faces, double interval) {
  long levels = 0;
  for (const FACET_NODE* face = faces; face; face = face->next)
    if (!ForEachLevel(face, interval, false, [&](double) { return ++levels <= kMaxContourPieces; })) return false;
  return true;
}

} // namespace

bool MAIN_CutFacets(const FACET_NODE* faces, double interval, bool single, std::vector<CONTOUR_SEGMENT>& pieces) {
  if (!single && !LevelsWithinLimit(faces, interval)) {
    MAIN_PrintTooMuchWork(L"interval", kMaxContourPieces, L"contour pieces");
    return false;
  }
  for (const FACET_NODE* face = faces; face; face = face->next) {
    const bool cut = ForEachLevel(face, interval, single, [&](double f) {
      if (acedUsrBrk()) {
        acutPrintf(L"%ls", kUserBreak);
        return false;
      }
      CutFace(face, f, pieces);
      return true;
    });
    if (!cut) return false;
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

// For every end of a level group's pieces (end 2k is the start of piece k, 2k + 1
// its end), the pieces with an end in the same plan cell or the eight around it
// (a piece with both ends there may be listed twice). Built once by sorting the
// ends by cell and sweeping three columns of cells alongside: each cell that holds
// an end gets one list, shared by its ends, so the lists together hold each piece
// at most eighteen times however many ends crowd into one cell. The lists are laid
// out in the order of the cells' first ends, which follows the group order, so the
// chaining, reading the list of the piece end that forms a chain's head or tail,
// mostly reads memory it read a moment before. Pieces with an end that no cell can
// hold are in no list; they are listed apart, in group order. An end no cell holds
// has an empty list.
class EndNeighbours {
public:
  explicit EndNeighbours(const std::vector<CONTOUR_SEGMENT>& pieces) {
    struct Entry {
      Cell cell;
      size_t at; // a piece in `entries`, an end in `ends`
    };
    auto before = [](const Cell& a, const Cell& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; };
    std::vector<Entry> entries, ends;
    entries.reserve(2 * pieces.size());
    ends.reserve(2 * pieces.size());
    for (size_t k = 0; k < pieces.size(); ++k) {
      Cell s, e;
      const bool hasS = CellOf(pieces[k].start, &s), hasE = CellOf(pieces[k].end, &e);
      if (hasS) ends.push_back({s, 2 * k});
      if (hasE) ends.push_back({e, 2 * k + 1});
      if (!hasS || !hasE) {
        loose_.push_back(k);
        continue;
      }
      entries.push_back({s, k});
      if (!(e == s)) entries.push_back({e, k});
    }
    std::sort(entries.begin(), entries.end(),
              [&](const Entry& a, const Entry& b) { return a.cell == b.cell ? a.at < b.at : before(a.cell, b.cell); });
    std::sort(ends.begin(), ends.end(), [&](const Entry& a, const Entry& b) { return before(a.cell, b.cell); });

    // The cells that hold an end, in cell order, and each end's cell among them.
    std::vector<Cell> cells;
    std::vector<size_t> cellOfEnd(2 * pieces.size(), kNone);
    for (const Entry& e : ends) {
      if (cells.empty() || !(cells.back() == e.cell)) cells.push_back(e.cell);
      cellOfEnd[e.at] = cells.size() - 1;
    }
    // Each cell's place in the order of first ends.
    std::vector<size_t> place(cells.size(), kNone);
    size_t placed = 0;
    listOfEnd_.assign(2 * pieces.size(), kNone);
    for (size_t e = 0; e < cellOfEnd.size(); ++e) {
      if (cellOfEnd[e] == kNone) continue;
      size_t& at = place[cellOfEnd[e]];
      if (at == kNone) at = placed++;
      listOfEnd_[e] = at;
    }

    // The cells come in cell order, so the first entry of each of the three
    // columns around them only ever moves forwards.
    auto sweep = [&](auto&& found) {
      size_t cursor[3] = {0, 0, 0};
      for (size_t c = 0; c < cells.size(); ++c)
        for (int64_t dx = -1; dx <= 1; ++dx) {
          const Cell lo = {cells[c].x + dx, cells[c].y - 1}, hi = {cells[c].x + dx, cells[c].y + 1};
          size_t& i = cursor[dx + 1];
          while (i < entries.size() && before(entries[i].cell, lo)) ++i;
          for (size_t j = i; j < entries.size() && !before(hi, entries[j].cell); ++j) found(place[c], entries[j].at);
        }
    };
    first_.assign(cells.size() + 1, 0);
    sweep([&](size_t list, size_t) { ++first_[list + 1]; });
    for (size_t l = 1; l < first_.size(); ++l) first_[l] += first_[l - 1];
    list_.resize(first_.back());
    std::vector<size_t> fill(first_.begin(), first_.end() - 1);
    sweep([&](size_t list, size_t piece) { list_[fill[list]++] = piece; });
  }

  // Hands every piece of end `end`'s list to `visit`.
  template <class Visit>
  void ForEach(size_t end, Visit&& visit) const {
    const size_t l = listOfEnd_[end];
    if (l == kNone) return;
    for (size_t i = first_[l]; i < first_[l + 1]; ++i) visit(list_[i]);
  }

  const std::vector<size_t>& loose() const { return loose_; }

private:
  static constexpr size_t kNone = static_cast<size_t>(-1);
  std::vector<size_t> listOfEnd_; // kNone for an end no cell holds
  std::vector<size_t> first_;     // list l is list_[first_[l], first_[l + 1])
  std::vector<size_t> list_;
  std::vector<size_t> loose_;
};

// Marks every piece whose ends meet those of an earlier piece not marked, in
// either direction. An earlier piece that meets has an end that meets this
// piece's start, so only the pieces around the start (and those no cell holds)
// are compared; a piece with an end no cell holds is compared with all.
std::vector<char> Duplicates(const std::vector<CONTOUR_SEGMENT>& group, const EndNeighbours& index) {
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
      index.ForEach(2 * k, compare);
    } else {
      for (size_t j = 0; j < k && !duplicate; ++j) compare(j);
    }
    dropped[k] = duplicate ? 1 : 0;
  }
  return dropped;
}

// A chain growing at both ends, with the piece end each vertex was taken from
// (2k + 0/1 as in EndNeighbours): the vertices put in front are kept in reverse.
// One is reused for all chains of a group, so that its arrays grow only to the
// longest chain instead of being allocated and freed for every chain.
class GrowingChain {
public:
  explicit GrowingChain(const std::vector<CONTOUR_SEGMENT>& pieces) : pieces_(pieces) {}
  void Start(size_t first) {
    front_.clear();
    back_.clear();
    back_.push_back(2 * first);
    back_.push_back(2 * first + 1);
  }
  size_t headEnd() const { return front_.empty() ? back_.front() : front_.back(); }
  size_t tailEnd() const { return back_.back(); }
  const double* Point(size_t end) const { return end % 2 ? pieces_[end / 2].end : pieces_[end / 2].start; }
  void PushFront(size_t end) { front_.push_back(end); }
  void PushBack(size_t end) { back_.push_back(end); }
  SVK_ENTITY Vertices() const {
    SVK_ENTITY out;
    auto add = [&](size_t end) {
      const double* p = Point(end);
      out.push_back({p[0], p[1], p[2], 0.0, 0.0});
    };
    for (auto it = front_.rbegin(); it != front_.rend(); ++it) add(*it);
    for (size_t end : back_) add(end);
    return out;
  }

private:
  const std::vector<CONTOUR_SEGMENT>& pieces_;
  std::vector<size_t> front_, back_;
};

} // namespace

// Splits the pieces into level groups in the order the chaining takes them: the
// group of the first piece not yet taken holds every piece whose level lies within
// kSameLevel of its level, in production order. A piece whose level is not a number
// makes a group of its own.
std::vector<std::vector<CONTOUR_SEGMENT>> MAIN_ContourLevelGroups(const std::vector<CONTOUR_SEGMENT>& pieces) {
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

bool MAIN_ChainLevel(const std::vector<CONTOUR_SEGMENT>& group, const ContourChainWriter& write) {
  // Each pass of the chaining walks the waiting pieces in order and attaches those
  // that meet the chain's ends at that moment. The index finds the next such piece
  // directly, so a pass costs the pieces it attaches, not the whole list.
  const EndNeighbours index(group);
  std::vector<char> used = Duplicates(group, index); // a dropped piece never waits
  const size_t none = static_cast<size_t>(-1);
  GrowingChain chain(group);
  size_t first = 0;
  for (;;) {
    while (first < group.size() && used[first]) ++first;
    if (first == group.size()) return true;
    chain.Start(first);
    used[first] = 1;
    int closed = 0;
    bool attached = true;
    while (attached) {
      if (acedUsrBrk()) {
        acutPrintf(L"%ls", kUserBreak);
        return false;
      }
      attached = false;
      size_t after = none;
      for (;;) {
        const size_t headEnd = chain.headEnd(), tailEnd = chain.tailEnd();
        const double* h = chain.Point(headEnd);
        const double* t = chain.Point(tailEnd);
        // The first waiting piece after the last one attached that meets h or t.
        size_t at = none;
        auto consider = [&](size_t k) {
          if (used[k] || (after != none && k <= after) || (at != none && k >= at)) return;
          const CONTOUR_SEGMENT& p = group[k];
          if (Meets(h, p.start) || Meets(h, p.end) || Meets(t, p.start) || Meets(t, p.end)) at = k;
        };
        index.ForEach(headEnd, consider);
        index.ForEach(tailEnd, consider);
        for (size_t k : index.loose()) consider(k);
        if (at == none) break;
        after = at;
        const double* s = group[at].start;
        const double* e = group[at].end;
        used[at] = 1;
        if ((Meets(h, s) && Meets(t, e)) || (Meets(t, s) && Meets(h, e))) {
          closed = 1; // closes the chain, adds no vertex
          continue;
        }
        if (Meets(h, e)) chain.PushFront(2 * at);
        else if (Meets(h, s)) chain.PushFront(2 * at + 1);
        else if (Meets(t, s)) chain.PushBack(2 * at + 1);
        else chain.PushBack(2 * at); // t meets e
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
  const MAIN_OwnedResbuf xdata(MAIN_Allocated(acutBuildList(-3, 1001, kApplication, 1000, value, 0)));

  const auto groups = MAIN_ContourLevelGroups(pieces);
  pieces.clear();
  // A call that runs out of memory part way takes back the contours it wrote.
  MAIN_MadeEntities made;
  const ContourChainWriter write = [&xdata, &made](SVK_ENTITY& chain, int closed) {
    const double elevation = chain.front().z;
    ENTITY_WriteLwPolyline(chain, elevation, 256, L"0", closed, xdata.head, &made); // a refused polyline is skipped
  };
  return made.Run([&] {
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
    return status;
  });
}

int hoogtelijnen(struct resbuf* args) {
  Arguments a;
  if (const ACHAR* message = CheckArguments(args, &a)) {
    acutPrintf(L"%ls", message);
    acedRetNil();
    return 0;
  }
  MAIN_OwnedFacets faces;
  MAIN_FACE_READ read;
  if (MAIN_ReadFacetList(a.faces, faces, &read)) {
    MAIN_PrintLeftOut(MAIN_TEXT_DUTCH, MAIN_LEFT_OUT_NOT_A_FACE, static_cast<long>(read.others.size()), read.entities);
    std::vector<CONTOUR_SEGMENT> pieces;
    if (MAIN_CutFacets(faces.head, a.interval, a.single, pieces)) MAIN_ChainContours(pieces, a.value);
  }
  acedRetNil();
  return 0;
}
