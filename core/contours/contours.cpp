// hoogtelijnen: cutting the faces at the levels and chaining the pieces.
#include "contours/contours.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <list>
#include <unordered_map>

#include "entity/entity.h"
#include "geometry/facets.h"

namespace {

const ACHAR* const kApplication = L"SARVIK_CONTOURS";
const ACHAR* const kUserBreak = L"\nUser break\n";
const double kOnLevel = 1e-4;     // a corner lies on a level
const double kMeet = 0.001;       // chain ends and duplicate pieces meet
const double kSameLevel = 0.001;  // pieces of one level group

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
    static const int kEdges[3][2] = {{0, 1}, {0, 2}, {1, 2}};  // A-B, A-C, B-C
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

// Cuts every face at its levels. False after a user break.
bool CutFacets(const FACET_NODE* faces, double interval, bool single, std::vector<CONTOUR_SEGMENT>& pieces) {
  for (const FACET_NODE* face = faces; face; face = face->next) {
    const double lo = std::min({face->A[2], face->B[2], face->C[2]});
    const double hi = std::max({face->A[2], face->B[2], face->C[2]});
    if (!std::isfinite(lo) || !std::isfinite(hi)) continue;  // such a face has no levels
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
        if (!(next > f)) break;  // the interval is lost against heights this large
        f = next;
      }
    }
  }
  return true;
}

bool Meets(const double* a, const double* b) { return MAIN_WithinTolerance(a, b, kMeet); }

// Drops every piece whose ends meet those of an earlier kept piece of the group,
// in either direction. Kept pieces are indexed by the plan cells of both ends.
void DropDuplicates(std::list<CONTOUR_SEGMENT>& group) {
  struct CellHash {
    size_t operator()(const std::pair<int64_t, int64_t>& c) const {
      return std::hash<int64_t>()(c.first) * 1000003u ^ std::hash<int64_t>()(c.second);
    }
  };
  std::unordered_map<std::pair<int64_t, int64_t>, std::vector<const CONTOUR_SEGMENT*>, CellHash> cells;
  auto cellOf = [](const double* p, std::pair<int64_t, int64_t>* cell) {
    const double x = std::floor(p[0] / kMeet), y = std::floor(p[1] / kMeet);
    if (!(std::fabs(x) < 1e15 && std::fabs(y) < 1e15)) return false;  // not indexable: kept as it is
    *cell = {static_cast<int64_t>(x), static_cast<int64_t>(y)};
    return true;
  };
  for (auto it = group.begin(); it != group.end();) {
    std::pair<int64_t, int64_t> s, e;
    if (!cellOf(it->start, &s) || !cellOf(it->end, &e)) {
      ++it;
      continue;
    }
    bool duplicate = false;
    for (int64_t dx = -1; dx <= 1 && !duplicate; ++dx)
      for (int64_t dy = -1; dy <= 1 && !duplicate; ++dy) {
        const auto found = cells.find({s.first + dx, s.second + dy});
        if (found == cells.end()) continue;
        for (const CONTOUR_SEGMENT* kept : found->second)
          if ((Meets(kept->start, it->start) && Meets(kept->end, it->end)) ||
              (Meets(kept->start, it->end) && Meets(kept->end, it->start))) {
            duplicate = true;
            break;
          }
      }
    if (duplicate) {
      it = group.erase(it);
      continue;
    }
    cells[s].push_back(&*it);
    if (e != s) cells[e].push_back(&*it);
    ++it;
  }
}

ENTITY_VERTEX Vertex(const double* p) { return {p[0], p[1], p[2], 0.0, 0.0}; }

// Chains the pieces of one level group and writes each chain. False after a user break.
bool ChainGroup(std::list<CONTOUR_SEGMENT>& work, const resbuf* xdata) {
  while (!work.empty()) {
    SVK_ENTITY chain;
    chain.push_back(Vertex(work.front().start));
    chain.push_back(Vertex(work.front().end));
    work.pop_front();
    int closed = 0;
    bool attached = true;
    while (attached) {
      if (acedUsrBrk()) {
        acutPrintf(L"%ls", kUserBreak);
        return false;
      }
      attached = false;
      for (auto it = work.begin(); it != work.end();) {
        const double h[3] = {chain.front().x, chain.front().y, chain.front().z};
        const double t[3] = {chain.back().x, chain.back().y, chain.back().z};
        const double* s = it->start;
        const double* e = it->end;
        if ((Meets(h, s) && Meets(t, e)) || (Meets(t, s) && Meets(h, e))) {
          closed = 1;  // closes the chain, adds no vertex
        } else {
          if (Meets(h, e)) chain.push_front(Vertex(s));
          else if (Meets(h, s)) chain.push_front(Vertex(e));
          else if (Meets(t, s)) chain.push_back(Vertex(e));
          else if (Meets(t, e)) chain.push_back(Vertex(s));
          else {
            ++it;
            continue;
          }
          attached = true;
        }
        it = work.erase(it);
      }
    }
    const double elevation = chain.front().z;
    ENTITY_WriteLwPolyline(chain, elevation, 256, L"0", closed, xdata);  // a refused polyline is skipped
  }
  return true;
}

} // namespace

int MAIN_ChainContours(std::vector<CONTOUR_SEGMENT>& pieces, const ACHAR* value) {
  if (resbuf* found = acdbTblSearch(L"APPID", kApplication, 0)) acutRelRb(found);
  else acdbRegApp(kApplication);
  resbuf* xdata = acutBuildList(-3, 1001, kApplication, 1000, value, 0);

  std::list<CONTOUR_SEGMENT> waiting(pieces.begin(), pieces.end());
  pieces.clear();
  int status = RTNORM;
  while (!waiting.empty()) {
    if (acedUsrBrk()) {
      acutPrintf(L"%ls", kUserBreak);
      status = RTCAN;
      break;
    }
    const double level = waiting.front().level;
    std::list<CONTOUR_SEGMENT> work;
    for (auto it = waiting.begin(); it != waiting.end();) {
      const auto next = std::next(it);
      if (std::fabs(it->level - level) < kSameLevel) work.splice(work.end(), waiting, it);
      it = next;
    }
    DropDuplicates(work);
    if (!ChainGroup(work, xdata)) {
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
    if (CutFacets(faces, a.interval, a.single, pieces)) MAIN_ChainContours(pieces, a.value);
  }
  MAIN_FreeFacets(&faces);
  acedRetNil();
  return 0;
}
