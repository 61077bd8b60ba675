#pragma once
// Faces for the contour tests: grid TINs in random order, and the cutting of a
// list of faces into contour pieces.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <random>
#include <vector>

#include "contours/contours.h"

namespace contours_test {

using Corner = std::array<double, 3>;
using Triangle = std::array<Corner, 3>;

// The pieces of MAIN_CutFacets for the faces, in production order.
inline std::vector<CONTOUR_SEGMENT> Cut(const std::vector<Triangle>& triangles, double interval, bool single = false) {
  FACET_NODE* head = nullptr;
  FACET_NODE** tail = &head;
  for (const Triangle& t : triangles) {
    *tail =
        new FACET_NODE{{t[0][0], t[0][1], t[0][2]}, {t[1][0], t[1][1], t[1][2]}, {t[2][0], t[2][1], t[2][2]}, nullptr};
    tail = &(*tail)->next;
  }
  std::vector<CONTOUR_SEGMENT> pieces;
  EXPECT_TRUE(MAIN_CutFacets(head, interval, single, pieces));
  MAIN_FreeFacets(&head);
  return pieces;
}

// A grid TIN of `n` by `n` squares of side `step` at the heights of `z`; each square
// is split along a random diagonal, the faces come in random order with their
// corners rotated at random.
inline std::vector<Triangle> GridTin(int n, double step, const std::function<double(double, double)>& z,
                                     unsigned seed) {
  std::mt19937 random(seed);
  std::vector<Triangle> out;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const double x = i * step, y = j * step;
      const Corner a = {x, y, z(x, y)}, b = {x + step, y, z(x + step, y)};
      const Corner c = {x + step, y + step, z(x + step, y + step)}, d = {x, y + step, z(x, y + step)};
      if (random() % 2) {
        out.push_back({a, b, c});
        out.push_back({a, c, d});
      } else {
        out.push_back({a, b, d});
        out.push_back({b, c, d});
      }
    }
  std::shuffle(out.begin(), out.end(), random);
  for (Triangle& t : out) std::rotate(t.begin(), t.begin() + random() % 3, t.end());
  return out;
}

} // namespace contours_test
