// The plan grid answers every box that overlaps a query, once each, ascending.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "grb/grb_index.h"

namespace {

// Closed intervals, so boxes that only touch at an edge or corner count as overlapping; any NaN
// coordinate makes every comparison false, so such a box never overlaps here.
bool Overlap(const GRB_BOX& a, const GRB_BOX& b) {
  return a.xmin <= b.xmax && b.xmin <= a.xmax && a.ymin <= b.ymax && b.ymin <= a.ymax;
}

TEST(GrbGrid, AnswersEveryOverlappingBoxOnceInOrder) {
  // A fixed seed makes each failure repeat with the same boxes and queries.
  std::mt19937 random(3);
  std::uniform_real_distribution<double> at(-50, 150), small(0, 3), large(0, 120);
  std::uniform_int_distribution<int> kind(0, 29);
  std::vector<GRB_BOX> boxes;
  for (int i = 0; i < 2000; ++i) {
    const double x = at(random), y = at(random);
    const int k = kind(random);
    // One box in 30 (k == 0) is up to 120 wide and tall; k == 1 and k == 2 give zero width or
    // height, and k == 3 and k == 4 get a NaN or infinite side below.
    const double w = k == 0 ? large(random) : k == 1 ? 0 : small(random);
    const double h = k == 0 ? large(random) : k == 2 ? 0 : small(random);
    GRB_BOX b = {x, y, x + w, y + h};
    if (k == 3) b.xmax = std::nan("");
    if (k == 4) b.ymin = -HUGE_VAL;
    boxes.push_back(b);
  }
  const GRB_Grid grid(boxes);
  std::vector<int> got;
  for (int q = 0; q < 500; ++q) {
    // Scaling by 1.2 puts query corners in -60 to 180, so some queries lie partly or wholly
    // outside every box.
    const double x = at(random) * 1.2, y = at(random) * 1.2;
    const GRB_BOX query = {x, y, x + small(random), y + (q % 10 ? small(random) : large(random))};
    grid.Query(query, got);
    // Strictly ascending also means no index is answered twice.
    for (size_t k = 1; k < got.size(); ++k) ASSERT_LT(got[k - 1], got[k]);
    std::vector<bool> answered(boxes.size(), false);
    for (int i : got) answered[static_cast<size_t>(i)] = true;
    for (size_t i = 0; i < boxes.size(); ++i) {
      // Boxes with a NaN or infinite side must be answered to every query; extra answers are not
      // checked as errors.
      const bool finite = std::isfinite(boxes[i].xmax) && std::isfinite(boxes[i].ymin);
      if (!finite || Overlap(boxes[i], query)) {
        ASSERT_TRUE(answered[i]) << "query " << q << " box " << i;
      }
    }
  }
  // A query that is not finite answers every box.
  grid.Query({0, 0, HUGE_VAL, 1}, got);
  EXPECT_EQ(got.size(), boxes.size());
}

TEST(GrbGrid, DegenerateSets) {
  std::vector<int> got;
  const GRB_Grid empty(std::vector<GRB_BOX>{});
  empty.Query({0, 0, 1, 1}, got);
  EXPECT_TRUE(got.empty());
  // Zero-size boxes at one place give the grid no width or height to divide.
  const GRB_Grid same(std::vector<GRB_BOX>(5, GRB_BOX{2, 2, 2, 2})); // every box one point
  same.Query({2, 2, 2, 2}, got);
  EXPECT_EQ(got, (std::vector<int>{0, 1, 2, 3, 4}));
  const GRB_Grid odd(std::vector<GRB_BOX>{{std::nan(""), 0, 1, 1}, {0, 0, 1, 1}});
  odd.Query({5, 5, 6, 6}, got); // the box that is not finite is answered to every query
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got[0], 0);
}

} // namespace
