// The indexed engine against the list-walking reference: the same triangles in the
// same order with bit-identical corners, and the same breaklines left over.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>
#include "literal_engine.h"
#include "oracle.h"
#include "testing/deadline.h"
#include "tin_generation/delaunay.h"

namespace {

using tin_test::NewestFirst;
using tin_test::Pt;
using tin_test::PushPoints;
using Seg = std::array<Pt, 2>;

// Face by face, every coordinate bit for bit; the first difference is reported.
std::string Difference(const FACET_NODE* got, const FACET_NODE* want) {
  size_t i = 0;
  for (; got && want; got = got->next, want = want->next, ++i) {
    const double* g[3] = {got->A, got->B, got->C};
    const double* w[3] = {want->A, want->B, want->C};
    for (int k = 0; k < 3; ++k)
      if (std::memcmp(g[k], w[k], 3 * sizeof(double)) != 0)
        return "face " + std::to_string(i) + " corner " + std::to_string(k) + ": (" + std::to_string(g[k][0]) + ", " +
               std::to_string(g[k][1]) + ") instead of (" + std::to_string(w[k][0]) + ", " + std::to_string(w[k][1]) +
               ")";
  }
  if (got || want) return std::string(got ? "more" : "fewer") + " faces than the reference after " + std::to_string(i);
  return "";
}

std::string SegmentDifference(const SEGMENT_NODE* got, const SEGMENT_NODE* want) {
  size_t i = 0;
  for (; got && want; got = got->next, want = want->next, ++i)
    if (std::memcmp(got->p, want->p, sizeof got->p) != 0 || std::memcmp(got->q, want->q, sizeof got->q) != 0)
      return "breakline " + std::to_string(i) + " differs";
  if (got || want) return "breakline lists differ in length after " + std::to_string(i);
  return "";
}

long Count(const FACET_NODE* t) {
  long n = 0;
  for (; t; t = t->next) ++n;
  return n;
}

// Both engines on the same points (pushed in the given order, so the last is
// inserted first) and the same breaklines (given in order, applied newest first);
// `forced` is what the breakline stage is to answer (-1 where it stops a segment).
void ExpectSameAsReference(const std::vector<Pt>& points, const std::vector<Seg>& segs = {}, int forced = 1) {
  FACET_NODE* fast = nullptr;
  FACET_NODE* slow = nullptr;
  double fl = 0, fr = 0, sl = 0, sr = 0;
  PushPoints(points);
  ASSERT_EQ(MAIN_TriangulatePoints(static_cast<long>(points.size()), &fast, &fl, &fr), 1);
  PushPoints(points);
  ASSERT_EQ(tin_literal::TriangulatePoints(&slow, &sl, &sr), 1);
  EXPECT_EQ(fl, sl);
  EXPECT_EQ(fr, sr);
  EXPECT_EQ(Difference(fast, slow), "") << "insertion, " << Count(slow) << " faces";
  if (!segs.empty()) {
    SEGMENT_NODE* fastSegs = NewestFirst(segs);
    SEGMENT_NODE* slowSegs = NewestFirst(segs);
    EXPECT_EQ(MAIN_ForceBreaklines(&fast, &fastSegs, 2), forced);
    EXPECT_EQ(tin_literal::ForceBreaklines(&slow, &slowSegs), forced == 1);
    EXPECT_EQ(Difference(fast, slow), "") << "breaklines, " << Count(slow) << " faces";
    EXPECT_EQ(SegmentDifference(fastSegs, slowSegs), "");
    MAIN_FreeSegments(&fastSegs);
    MAIN_FreeSegments(&slowSegs);
  }
  MAIN_FreeFacets(&fast);
  MAIN_FreeFacets(&slow);
}

std::vector<Pt> RandomPoints(std::mt19937& rng, int n, double size, double step) {
  std::uniform_real_distribution<double> xy(0.0, size), z(10.0, 60.0);
  std::vector<Pt> pts;
  for (int i = 0; i < n; ++i) {
    Pt p{xy(rng), xy(rng), z(rng)};
    if (step > 0) {
      p[0] = std::round(p[0] / step) * step;
      p[1] = std::round(p[1] / step) * step;
    }
    pts.push_back(p);
  }
  return pts;
}

std::vector<Pt> Grid(int nx, int ny, double step, double x0 = 0, double y0 = 0) {
  std::vector<Pt> pts;
  for (int i = 0; i < nx; ++i)
    for (int j = 0; j < ny; ++j) pts.push_back({x0 + i * step, y0 + j * step, double((i * 7 + j * 3) % 11)});
  return pts;
}

TEST(SameAsReference, PointSets) {
  std::mt19937 rng(20261214);
  struct Case {
    std::string name;
    std::vector<Pt> points;
  };
  std::vector<Case> cases;
  cases.push_back({"random", RandomPoints(rng, 1500, 1000.0, 0)});
  cases.push_back({"random on a millimetre raster", RandomPoints(rng, 1500, 50.0, 0.001)});
  cases.push_back({"random on a coarse raster, many on edges", RandomPoints(rng, 800, 20.0, 1.0)});
  cases.push_back({"Lambert-sized coordinates", [&] {
                     auto p = RandomPoints(rng, 800, 500.0, 0.001);
                     for (Pt& q : p) q[0] += 150000.0, q[1] += 170000.0;
                     return p;
                   }()});
  cases.push_back({"sorted grid", Grid(30, 30, 1.0)});
  cases.push_back({"sorted grid, reversed", [] {
                     auto p = Grid(25, 20, 2.0);
                     std::reverse(p.begin(), p.end());
                     return p;
                   }()});
  cases.push_back({"shuffled grid", [&] {
                     auto p = Grid(35, 35, 1.0, -3, 4);
                     std::shuffle(p.begin(), p.end(), rng);
                     return p;
                   }()});
  cases.push_back({"shuffled decimal grid", [&] {
                     auto p = Grid(25, 25, 0.1, 0.3, 0.7);
                     std::shuffle(p.begin(), p.end(), rng);
                     return p;
                   }()});
  cases.push_back({"cocircular with centre", [] {
                     std::vector<Pt> p;
                     for (int i = 0; i < 60; ++i)
                       p.push_back({100 + 50 * std::cos(i * 0.10471975511965977),
                                    100 + 50 * std::sin(i * 0.10471975511965977), double(i)});
                     p.push_back({100, 100, 1});
                     p.push_back({0, 0, 2});
                     return p;
                   }()});
  cases.push_back({"integer circle points", [] {
                     // Every point of x^2 + y^2 = 65^2 with integer coordinates.
                     std::vector<Pt> p;
                     for (int x = -65; x <= 65; ++x)
                       for (int y = -65; y <= 65; ++y)
                         if (x * x + y * y == 65 * 65) p.push_back({double(x), double(y), 3.0});
                     return p;
                   }()});
  cases.push_back({"collinear", [] {
                     std::vector<Pt> p;
                     for (int i = 0; i < 80; ++i) p.push_back({i * 1.5, i * 0.75 + 2, double(i)});
                     return p;
                   }()});
  cases.push_back({"collinear, shuffled, decimal", [&] {
                     std::vector<Pt> p;
                     for (int i = 0; i < 80; ++i) p.push_back({i * 0.1, i * 0.3, double(i)});
                     std::shuffle(p.begin(), p.end(), rng);
                     return p;
                   }()});
  cases.push_back({"points on edges of the network", [] {
                     // Coarse points first (pushed last), then the midpoints of their edges.
                     std::vector<Pt> p;
                     for (int i = 0; i <= 8; ++i)
                       for (int j = 0; j <= 8; ++j)
                         if ((i + j) % 2 == 1) p.push_back({i * 5.0, j * 5.0, 1.0});
                     for (int i = 0; i <= 8; i += 2)
                       for (int j = 0; j <= 8; j += 2) p.push_back({i * 5.0, j * 5.0, 2.0});
                     return p;
                   }()});
  cases.push_back({"duplicates, with other heights", [&] {
                     auto p = RandomPoints(rng, 300, 100.0, 0.5);
                     for (int i = 0; i < 100; ++i) {
                       Pt q = p[static_cast<size_t>(i * 3)];
                       q[2] += 1;
                       p.push_back(q);
                     }
                     std::shuffle(p.begin(), p.end(), rng);
                     return p;
                   }()});
  cases.push_back({"coordinates so large that the frame margin is lost", [&] {
                     // The frame runs through the outermost points: its triangles are
                     // flat and the network overlaps itself.
                     std::vector<Pt> p;
                     for (int i = 0; i < 120; ++i)
                       p.push_back({1e17 + 64.0 * double(rng() % 50), 1e17 + 64.0 * double(rng() % 50), double(i)});
                     return p;
                   }()});
  cases.push_back({"one point", {Pt{3, 4, 5}}});
  cases.push_back({"two equal points", {Pt{3, 4, 5}, Pt{3, 4, 6}}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectSameAsReference(c.points);
  }
}

TEST(SameAsReference, Breaklines) {
  std::mt19937 rng(4711);
  std::uniform_real_distribution<double> xy(-10.0, 110.0), z(0.0, 80.0);
  const auto random = RandomPoints(rng, 600, 100.0, 0);
  const auto grid = [&] {
    auto p = Grid(20, 20, 5.0);
    std::shuffle(p.begin(), p.end(), rng);
    return p;
  }();

  std::vector<Seg> long_segments;
  for (int i = 0; i < 12; ++i) long_segments.push_back({Pt{xy(rng), xy(rng), z(rng)}, Pt{xy(rng), xy(rng), z(rng)}});
  std::vector<Seg> between_points; // ending on vertices, some of them edges already
  for (int i = 0; i < 40; ++i) {
    const Pt& a = random[static_cast<size_t>(rng() % random.size())];
    const Pt& b = random[static_cast<size_t>(rng() % random.size())];
    between_points.push_back({a, b});
  }
  std::vector<Seg> grid_lines = {
      {Pt{0, 0, 1}, Pt{95, 95, 9}},                                     // through vertices along a diagonal
      {Pt{0, 5, 1}, Pt{5, 5, 2}},                                       // an edge or a diagonal of the grid
      {Pt{5, 5, 2}, Pt{0, 5, 1}},                                       // the same, reversed
      {Pt{-2, 47.5, 3}, Pt{97, 47.5, 4}},                               // between rows, across every column
      {Pt{12.5, -3, 5}, Pt{12.5, 99, 6}}, {Pt{2, 2, 7}, Pt{93, 61, 8}}, // ends inside triangles
      {Pt{2, 2, 7}, Pt{93, 61, 8}},                                     // given twice
  };
  const struct {
    const char* name;
    const std::vector<Pt>& points;
    std::vector<Seg> segs;
  } cases[] = {
      {"long segments over random points", random, long_segments},
      {"segments between random points", random, between_points},
      {"grid lines", grid, grid_lines},
      {"long segments over a grid", grid, long_segments},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectSameAsReference(c.points, c.segs);
  }
}

// Five points and two breaklines moved by 1e10, where doubles lie 1.9e-6 apart,
// more than the 1e-6 within which a crossing meets a corner: a breakline splits its
// own pieces again and again. The stage stops at the first split beyond the
// triangles that stood when the segment began and holds then the triangles of the
// list walk that counts that bound on its own, triangle for triangle. Moved by 1e6
// both run to the end.
TEST(SameAsReference, BreaklinesStopAtTheFirstSplitBeyondTheTrianglesThatStood) {
  const std::vector<Pt> points = {
      {64.4, 42.4, 7.2}, {6.9, 70.1, 3.8}, {61.2, 17.2, 3.4}, {27.0, 33.0, 7.3}, {47.4, 96.2, 5.8}};
  const std::vector<Seg> lines = {{Pt{21.3, 61.9, 0}, Pt{52.9, 13.1, 5}}, {Pt{52.7, 0.2, 0}, Pt{37.0, 53.6, 5}}};
  for (const double offset : {1e10, 1e6}) {
    SCOPED_TRACE(offset);
    std::vector<Pt> moved = points;
    for (Pt& p : moved) p[0] += offset, p[1] += offset;
    std::vector<Seg> movedLines = lines;
    for (Seg& s : movedLines)
      for (Pt& p : s) p[0] += offset, p[1] += offset;
    const Deadline deadline(30, "the breakline stage at 1e10");
    ExpectSameAsReference(moved, movedLines, offset == 1e10 ? -1 : 1);
  }
}

} // namespace
