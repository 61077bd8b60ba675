#pragma once
// The chaining of contour pieces written out literally, walking the lists again
// for every piece: quadratic, kept only to check the indexed chaining against.
#include <array>
#include <cmath>
#include <cstring>
#include <iterator>
#include <list>
#include <vector>

#include "contours/contours.h"

namespace contours_test {

// One chain as it would be written: its vertices in order and its closed flag.
struct Chain {
  std::vector<std::array<double, 3>> vertices;
  int closed = 0;
  // Exact, bit for bit (so that even a NaN coordinate compares equal to itself).
  bool operator==(const Chain& o) const {
    return closed == o.closed && vertices.size() == o.vertices.size() &&
           (vertices.empty() ||
            std::memcmp(vertices.data(), o.vertices.data(), vertices.size() * sizeof vertices[0]) == 0);
  }
};

inline std::vector<std::array<double, 3>> ChainVertices(const SVK_ENTITY& chain) {
  std::vector<std::array<double, 3>> out;
  for (const ENTITY_VERTEX& v : chain) out.push_back({v.x, v.y, v.z});
  return out;
}

// The chains of the indexed chaining, in the order they would be written.
inline std::vector<Chain> IndexedChains(const std::vector<CONTOUR_SEGMENT>& pieces) {
  std::vector<Chain> out;
  for (const auto& group : MAIN_ContourLevelGroups(pieces))
    MAIN_ChainLevel(group, [&](SVK_ENTITY& chain, int closed) { out.push_back({ChainVertices(chain), closed}); });
  return out;
}

inline bool OracleMeets(const double* a, const double* b) { return MAIN_WithinTolerance(a, b, 0.001); }

// Level groups by walking the waiting list, duplicates dropped by comparing each
// piece with every piece kept before it, then the passes over the work list,
// counted in `passes`.
inline std::vector<Chain> OracleChains(const std::vector<CONTOUR_SEGMENT>& pieces, int* passes) {
  std::vector<Chain> out;
  std::list<CONTOUR_SEGMENT> waiting(pieces.begin(), pieces.end());
  while (!waiting.empty()) {
    const double level = waiting.front().level;
    std::list<CONTOUR_SEGMENT> group;
    for (auto it = waiting.begin(); it != waiting.end();) {
      const auto next = std::next(it);
      if (std::fabs(it->level - level) < 0.001) group.splice(group.end(), waiting, it);
      it = next;
    }
    std::list<CONTOUR_SEGMENT> work;
    for (const CONTOUR_SEGMENT& p : group) {
      bool duplicate = false;
      for (const CONTOUR_SEGMENT& k : work)
        if ((OracleMeets(k.start, p.start) && OracleMeets(k.end, p.end)) ||
            (OracleMeets(k.start, p.end) && OracleMeets(k.end, p.start)))
          duplicate = true;
      if (!duplicate) work.push_back(p);
    }
    while (!work.empty()) {
      std::list<std::array<double, 3>> chain;
      chain.push_back({work.front().start[0], work.front().start[1], work.front().start[2]});
      chain.push_back({work.front().end[0], work.front().end[1], work.front().end[2]});
      work.pop_front();
      int closed = 0;
      bool attached = true;
      while (attached) {
        ++*passes;
        attached = false;
        for (auto it = work.begin(); it != work.end();) {
          const double* h = chain.front().data();
          const double* t = chain.back().data();
          const double* s = it->start;
          const double* e = it->end;
          const std::array<double, 3> S = {s[0], s[1], s[2]}, E = {e[0], e[1], e[2]};
          if ((OracleMeets(h, s) && OracleMeets(t, e)) || (OracleMeets(t, s) && OracleMeets(h, e))) {
            closed = 1;
          } else {
            if (OracleMeets(h, e)) chain.push_front(S);
            else if (OracleMeets(h, s)) chain.push_front(E);
            else if (OracleMeets(t, s)) chain.push_back(E);
            else if (OracleMeets(t, e)) chain.push_back(S);
            else {
              ++it;
              continue;
            }
            attached = true;
          }
          it = work.erase(it);
        }
      }
      out.push_back({{chain.begin(), chain.end()}, closed});
    }
  }
  return out;
}

} // namespace contours_test
