#pragma once
// Test helpers: exact-ish plan predicates, a brute-force Delaunay triangulation
// and the point stack and breakline lists the engine starts from.
#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <vector>
#include "tin_generation/delaunay.h"

namespace tin_test {

using Pt = std::array<double, 3>;
using Tri = std::array<Pt, 3>;
using Key = std::array<int, 3>;

inline long double Orient(const Pt& a, const Pt& b, const Pt& c) {
  return ((long double)b[0] - a[0]) * ((long double)c[1] - a[1]) -
         ((long double)b[1] - a[1]) * ((long double)c[0] - a[0]);
}

// > 0 when d lies strictly inside the circle through the counter-clockwise a, b, c.
inline long double InCircle(const Pt& a, const Pt& b, const Pt& c, const Pt& d) {
  long double m[3][3];
  const Pt* r[3] = {&a, &b, &c};
  for (int i = 0; i < 3; ++i) {
    const long double dx = (long double)(*r[i])[0] - d[0], dy = (long double)(*r[i])[1] - d[1];
    m[i][0] = dx;
    m[i][1] = dy;
    m[i][2] = dx * dx + dy * dy;
  }
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

inline std::vector<Pt> FrameCorners(const std::vector<Pt>& pts) {
  double xmin = pts[0][0], xmax = xmin, ymin = pts[0][1], ymax = ymin;
  for (const Pt& p : pts) {
    xmin = std::min(xmin, p[0]);
    xmax = std::max(xmax, p[0]);
    ymin = std::min(ymin, p[1]);
    ymax = std::max(ymax, p[1]);
  }
  return {Pt{xmin - 5, ymin - 5, 0}, Pt{xmax + 5, ymin - 5, 0}, Pt{xmax + 5, ymax + 5, 0}, Pt{xmin - 5, ymax + 5, 0}};
}

// Triangles as sorted index triples into `all` (exact coordinates); -1 when a
// corner is not one of the points.
inline std::set<Key> Keys(const std::vector<Tri>& tris, const std::vector<Pt>& all) {
  std::map<std::pair<double, double>, int> index;
  for (size_t i = 0; i < all.size(); ++i) index[{all[i][0], all[i][1]}] = (int)i;
  std::set<Key> out;
  for (const Tri& t : tris) {
    Key k;
    for (int i = 0; i < 3; ++i) {
      auto it = index.find({t[i][0], t[i][1]});
      k[i] = it == index.end() ? -1 : it->second;
    }
    std::sort(k.begin(), k.end());
    out.insert(k);
  }
  return out;
}

// Brute force: every triangle of the points whose circumcircle holds no other point.
inline std::set<Key> DelaunayOracle(const std::vector<Pt>& all) {
  std::set<Key> out;
  const int n = (int)all.size();
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j)
      for (int k = j + 1; k < n; ++k) {
        const long double o = Orient(all[i], all[j], all[k]);
        if (o == 0) continue;
        const Pt& b = o > 0 ? all[j] : all[k];
        const Pt& c = o > 0 ? all[k] : all[j];
        bool empty = true;
        for (int m = 0; m < n && empty; ++m)
          if (m != i && m != j && m != k && InCircle(all[i], b, c, all[m]) > 0) empty = false;
        if (empty) out.insert({i, j, k});
      }
  return out;
}

// Pushes the points on MAIN_PointStack in the given order (the last one on top).
inline void PushPoints(const std::vector<Pt>& points) {
  for (const Pt& p : points) MAIN_PushPoint(&MAIN_PointStack, p.data());
}

// A breakline list of the segments pushed in the given order, so that the last one
// heads it (newest first). The caller frees it with MAIN_FreeSegments.
inline SEGMENT_NODE* NewestFirst(const std::vector<std::array<Pt, 2>>& segs) {
  SEGMENT_NODE* head = nullptr;
  for (const auto& s : segs) {
    auto* node = new SEGMENT_NODE;
    std::copy(s[0].begin(), s[0].end(), node->p);
    std::copy(s[1].begin(), s[1].end(), node->q);
    node->next = head;
    head = node;
  }
  return head;
}

} // namespace tin_test
