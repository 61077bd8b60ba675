#pragma once
// The chaining of contour pieces written out literally, walking the lists again
// for every piece: quadratic, kept only to check the indexed chaining against.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <list>
#include <map>
#include <numeric>
#include <unordered_map>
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

// How OracleChainsByParts split its work.
struct PartCounts {
  size_t parts = 0;       // the literal chaining runs of the final split
  size_t largest = 0;     // pieces in the largest of them
  size_t merges = 0;      // parts joined because their chains' places in the order were unclear
  size_t wholeGroups = 0; // level groups chained whole (levels too close, or ends no cell holds)
};

// OracleChains run on independent parts of the pieces, for pieces too many to
// chain literally at once, giving the same chains in the same order:
// - when the distinct levels lie at least 0.001 apart, the literal level group of
//   a level is exactly its pieces, and the groups come in the order of each
//   level's first piece, so each level is chained alone;
// - within a level, pieces whose ends lie in no common or neighbouring 0.01 m
//   cell can neither be duplicates nor meet a chain of the other's (a chain's ends
//   are always piece ends), so each connected set of pieces is chained alone. Its
//   first chain starts at its first piece; further chains start later but not
//   after its last piece. Parts whose spans of possible starts overlap are joined
//   and chained again together, until every span is clear of the others; then
//   the parts, in the order of their first pieces, give the chains in order.
// A level group whose pieces cannot be placed in cells is chained whole.
inline std::vector<Chain> OracleChainsByParts(const std::vector<CONTOUR_SEGMENT>& pieces, PartCounts* counts) {
  std::vector<double> levels;
  bool apart = true;
  for (const CONTOUR_SEGMENT& p : pieces)
    if (std::isnan(p.level)) apart = false;
    else levels.push_back(p.level);
  std::sort(levels.begin(), levels.end());
  levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
  for (size_t k = 1; k < levels.size(); ++k)
    if (levels[k] - levels[k - 1] < 0.001) apart = false;
  int passes = 0;
  if (!apart) {
    ++counts->wholeGroups;
    ++counts->parts;
    counts->largest = std::max(counts->largest, pieces.size());
    return OracleChains(pieces, &passes);
  }
  std::map<double, size_t> groupOf;
  std::vector<std::vector<size_t>> groups; // piece numbers, in order
  for (size_t k = 0; k < pieces.size(); ++k) {
    const auto found = groupOf.emplace(pieces[k].level, groups.size());
    if (found.second) groups.emplace_back();
    groups[found.first->second].push_back(k);
  }

  auto chainAlone = [&](const std::vector<size_t>& members) {
    std::vector<CONTOUR_SEGMENT> part;
    for (size_t k : members) part.push_back(pieces[k]);
    return OracleChains(part, &passes);
  };
  std::vector<Chain> out;
  for (const std::vector<size_t>& group : groups) {
    // Connected sets through the cells of the ends (union-find over piece numbers).
    std::vector<size_t> root(pieces.size());
    std::iota(root.begin(), root.end(), size_t{0});
    auto find = [&](size_t k) {
      while (root[k] != k) k = root[k] = root[root[k]];
      return k;
    };
    struct Key {
      int64_t x, y;
      bool operator==(const Key&) const = default;
    };
    struct KeyHash {
      size_t operator()(const Key& c) const {
        return static_cast<size_t>(static_cast<uint64_t>(c.x) * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(c.y));
      }
    };
    std::unordered_map<Key, size_t, KeyHash> holder; // a piece with an end in the cell
    bool placed = true;
    for (size_t k : group)
      for (const double* p : {pieces[k].start, pieces[k].end}) {
        const double x = std::floor(p[0] / 0.01), y = std::floor(p[1] / 0.01);
        if (!(std::fabs(x) < 1e15 && std::fabs(y) < 1e15)) {
          placed = false;
          continue;
        }
        const Key c = {static_cast<int64_t>(x), static_cast<int64_t>(y)};
        for (int64_t dx = -1; dx <= 1; ++dx)
          for (int64_t dy = -1; dy <= 1; ++dy) {
            const auto found = holder.find({c.x + dx, c.y + dy});
            if (found != holder.end()) root[find(found->second)] = find(k);
          }
        holder.emplace(c, k);
      }
    if (!placed) {
      ++counts->wholeGroups;
      ++counts->parts;
      counts->largest = std::max(counts->largest, group.size());
      const auto chains = chainAlone(group);
      out.insert(out.end(), chains.begin(), chains.end());
      continue;
    }
    std::map<size_t, size_t> partOf; // by root
    std::vector<std::vector<size_t>> parts;
    for (size_t k : group) {
      const auto found = partOf.emplace(find(k), parts.size());
      if (found.second) parts.emplace_back();
      parts[found.first->second].push_back(k);
    }
    std::vector<std::vector<Chain>> chains(parts.size());
    std::vector<char> done(parts.size(), 0);
    for (;;) {
      for (size_t k = 0; k < parts.size(); ++k)
        if (!done[k]) {
          chains[k] = chainAlone(parts[k]);
          done[k] = 1;
        }
      // Parts come in the order of their first pieces; a part's starts span up to
      // its last piece when it gives more than one chain.
      std::vector<std::vector<size_t>> joined;
      std::vector<std::vector<Chain>> joinedChains;
      std::vector<char> joinedDone;
      size_t reach = 0;
      bool merged = false;
      for (size_t k = 0; k < parts.size(); ++k) {
        const size_t last = chains[k].size() > 1 ? parts[k].back() : parts[k].front();
        if (!joined.empty() && parts[k].front() <= reach) {
          std::vector<size_t>& into = joined.back();
          into.insert(into.end(), parts[k].begin(), parts[k].end());
          std::sort(into.begin(), into.end());
          joinedDone.back() = 0;
          merged = true;
          ++counts->merges;
        } else {
          joined.push_back(parts[k]);
          joinedChains.push_back(std::move(chains[k]));
          joinedDone.push_back(1);
        }
        reach = std::max(reach, last);
      }
      parts.swap(joined);
      chains.swap(joinedChains);
      done.swap(joinedDone);
      if (!merged) break;
    }
    for (size_t k = 0; k < parts.size(); ++k) {
      ++counts->parts;
      counts->largest = std::max(counts->largest, parts[k].size());
      out.insert(out.end(), chains[k].begin(), chains[k].end());
    }
  }
  return out;
}

} // namespace contours_test
