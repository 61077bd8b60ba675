#include "text/print_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

namespace {

// The pages (0-based) in the order they are printed, written out whole: the oracle of the
// one-at-a-time functions.
std::vector<int32_t> PrintPageOrder(int32_t pages, int32_t copies, bool collate) {
  copies = std::max<int32_t>(copies, 1);
  std::vector<int32_t> order;
  if (pages <= 0) return order;
  order.reserve(static_cast<std::size_t>(pages) * static_cast<std::size_t>(copies));
  const int32_t collated = collate ? copies : 1, uncollated = collate ? 1 : copies;
  for (int32_t c = 0; c < collated; ++c)
    for (int32_t p = 0; p < pages; ++p)
      for (int32_t u = 0; u < uncollated; ++u) order.push_back(p);
  return order;
}

} // namespace

TEST(PrintLayout, PagesFromThePrintersMetrics) {
  struct Case {
    const char* what;
    PrintMetrics metrics;
    int32_t lines;
    PrintLayout layout; // line height, chars per line, lines per page, pages
  } cases[] = {
      {"A4 at 300 dpi", {50, 2, 25, 2400, 3300}, 130, {52, 96, 63, 3}},
      {"exactly full pages", {10, 0, 10, 100, 100}, 20, {10, 10, 10, 2}},
      {"one line more", {10, 0, 10, 100, 100}, 21, {10, 10, 10, 3}},
      {"an empty text is one line", {10, 0, 10, 100, 100}, 1, {10, 10, 10, 1}},
      // Degenerate metrics: no division by zero, at least one line of one character per page.
      {"zero height and width", {0, 0, 0, 0, 0}, 5, {1, 1, 1, 5}},
      {"negative leading", {3, -5, 7, 3, 100}, 2, {1, 1, 100, 1}},
      {"page lower than a line", {200, 0, 10, 100, 100}, 3, {200, 10, 1, 3}},
      {"huge metrics",
       {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
       INT32_MAX,
       {INT32_MAX, 1, 1, INT32_MAX}},
  };
  for (const Case& c : cases) {
    const PrintLayout l = ComputePrintLayout(c.metrics, c.lines);
    EXPECT_EQ(l.lineHeight, c.layout.lineHeight) << c.what;
    EXPECT_EQ(l.charsPerLine, c.layout.charsPerLine) << c.what;
    EXPECT_EQ(l.linesPerPage, c.layout.linesPerPage) << c.what;
    EXPECT_EQ(l.pages, c.layout.pages) << c.what;
  }
}

TEST(PrintLayout, PageOrderWithCopies) {
  using Pages = std::vector<int32_t>;
  EXPECT_EQ(PrintPageOrder(2, 3, true), (Pages{0, 1, 0, 1, 0, 1}));
  EXPECT_EQ(PrintPageOrder(2, 3, false), (Pages{0, 0, 0, 1, 1, 1}));
  EXPECT_EQ(PrintPageOrder(3, 1, false), (Pages{0, 1, 2}));
  EXPECT_EQ(PrintPageOrder(1, 0, true), (Pages{0})) << "copies below one count as one";
  EXPECT_EQ(PrintPageOrder(0, 2, true), Pages{});
  // One at a time, as the printing loop takes them.
  for (bool collate : {true, false}) {
    const Pages order = PrintPageOrder(4, 3, collate);
    ASSERT_EQ(PrintedPageCount(4, 3), static_cast<int64_t>(order.size()));
    for (std::size_t k = 0; k < order.size(); ++k)
      EXPECT_EQ(PrintedPageAt(static_cast<int64_t>(k), 4, 3, collate), order[k]);
  }
  EXPECT_EQ(PrintedPageCount(0, 3), 0);
  EXPECT_EQ(PrintedPageCount(2, 0), 2);
}
