// The grid-backed searches against walks over every pair, as the rules state
// them, on random networks with shared vertices, crossings, overlaps, copies and
// long lines; and the gap check through LISP against a walk that asks the host
// for a window around every point.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "geometry/facets.h"
#include "grb/grb.h"
#include "grb/tests/every_pair.h"
#include "grb/tests/network.h"

namespace {

using namespace grb_every_pair;

// ---- random networks -----------------------------------------------------------------------

// Polylines of 1 to 8 segments on a coarse lattice (shared vertices, collinear
// overlaps, T-junctions), some copied or reversed, and a few long lines.
GRB_SEGMENT_LIST RandomNetwork(unsigned seed, int lines, double size, double step) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> cell(0, static_cast<int>(size / step));
  std::uniform_int_distribution<int> length(1, 8), kind(0, 19);
  GRB_SEGMENT_LIST out;
  for (int l = 0; l < lines; ++l) {
    const int k = kind(random);
    if (k == 0 && !out.empty()) { // a copy of an earlier segment, maybe reversed, as a line of its own
      GRB_SEGMENT s = out[std::uniform_int_distribution<size_t>(0, out.size() - 1)(random)];
      if (kind(random) % 2) std::swap(s.start, s.end);
      const double dx = s.start[0] - s.end[0], dy = s.start[1] - s.end[1], d = std::hypot(dx, dy);
      const int shift = kind(random) % 4;
      if (shift == 1 && d > 0) { // shifted square to itself by 1e-5: still on it, off the box of an axis-parallel one
        s.start[0] += 1e-5 * dy / d;
        s.end[0] += 1e-5 * dy / d;
        s.start[1] -= 1e-5 * dx / d;
        s.end[1] -= 1e-5 * dx / d;
      } else if (shift == 2 && d > 0) { // a speck 0.0003 beyond its end
        for (int k = 0; k < 2; ++k) s.end[k] = s.start[k] + 0.0003 * (k ? dy : dx) / d;
        for (int k = 0; k < 2; ++k) s.start[k] = s.start[k] + 0.0005 * (k ? dy : dx) / d;
      }
      s.index = l;
      out.push_back(s);
      continue;
    }
    const int n = k == 1 ? 1 : length(random);
    double x = cell(random) * step, y = cell(random) * step;
    for (int i = 0; i < n; ++i) {
      GRB_SEGMENT s = {{x, y, 0}, {0, 0, 0}, l};
      if (k == 1) { // a line across the whole network
        s.end[0] = size - x;
        s.end[1] = size - y + step / 3;
      } else {
        x = std::fmin(size, std::fmax(0, x + (cell(random) % 7 - 3) * step));
        y = std::fmin(size, std::fmax(0, y + (cell(random) % 7 - 3) * step));
        s.end[0] = x;
        s.end[1] = y;
      }
      out.push_back(s);
    }
  }
  return out;
}

void ExpectSame(const std::vector<GRB_POINT>& got, const std::vector<GRB_POINT>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].x, want[i].x) << i;
    EXPECT_EQ(got[i].y, want[i].y) << i;
    EXPECT_EQ(got[i].z, want[i].z) << i;
  }
}

class Oracle : public ::testing::Test {
protected:
  void SetUp() override { simhost::resetSession(); }
  void TearDown() override { simhost::resetSession(); }
};

TEST_F(Oracle, CrossingsAndDuplicatesAsEveryPair) {
  for (unsigned seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const GRB_SEGMENT_LIST segments = RandomNetwork(seed, 120, 40, seed % 2 ? 1.0 : 0.5);
    std::vector<GRB_POINT> crossings, duplicates;
    GRB_FindCrossings(segments, crossings);
    GRB_FindDuplicates(segments, duplicates);
    const auto wantCrossings = EveryPairCrossings(segments);
    const auto wantDuplicates = EveryPairDuplicates(segments);
    EXPECT_GT(wantCrossings.size(), 20u);
    EXPECT_GT(wantDuplicates.size(), 2u);
    ExpectSame(crossings, wantCrossings);
    ExpectSame(duplicates, wantDuplicates);
    ExpectSame(GRB_Dedupe(crossings, 0.001), EveryPairDedupe(wantCrossings, 0.001));
  }
}

TEST_F(Oracle, SelfCrossingsOfLongLinesAsEveryPair) {
  // One long random walk per seed: enough segments for the grid.
  for (unsigned seed = 1; seed <= 4; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    GRB_SEGMENT_LIST line = RandomNetwork(seed, 40, 20, 0.5);
    for (GRB_SEGMENT& s : line) s.index = 0;
    for (double tol : {0.01, 0.6}) {
      std::vector<GRB_POINT> found;
      GRB_FindSelfCrossings(line, tol, found);
      const auto want = EveryPairSelfCrossings(line, tol);
      EXPECT_GT(want.size(), 10u);
      ExpectSame(found, want);
      ExpectSame(GRB_Dedupe(found, tol), EveryPairDedupe(want, tol));
    }
  }
}

TEST_F(Oracle, PseudoNodesAsEveryPair) {
  for (unsigned seed = 1; seed <= 4; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> cell(0, 30);
    GRB_SEGMENT_LIST ends;
    for (int i = 0; i < 300; ++i) {
      GRB_SEGMENT e = {{cell(random) * 0.5, cell(random) * 0.5, 0}, {cell(random) * 0.5, cell(random) * 0.5, 0}, i};
      if (i % 7 == 0) e.end[0] += 0.004; // near misses
      ends.push_back(e);
    }
    for (double tol : {0.001, 0.01, 0.6, 20.0}) {
      std::vector<GRB_POINT> found;
      GRB_FindPseudoNodes(ends, tol, found);
      const auto want = EveryPairPseudo(ends, tol);
      ExpectSame(found, want);
      ExpectSame(GRB_Dedupe(found, tol), EveryPairDedupe(want, tol));
    }
  }
}

TEST_F(Oracle, OddValuesTakeTheSamePath) {
  // Coordinates that are not finite and tolerances of zero, below it, or
  // infinite: the grid answers such boxes to every query.
  const double nan = std::nan(""), inf = HUGE_VAL;
  GRB_SEGMENT_LIST s = {{{0, 0, 0}, {10, 10, 0}, 0}, {{0, 10, 0}, {10, 0, 0}, 1},        {{nan, 0, 0}, {5, 5, 0}, 2},
                        {{0, 0, 0}, {inf, 0, 0}, 3}, {{1e300, 1, 0}, {-1e300, 1, 0}, 4}, {{0, 0, 0}, {10, 10, 0}, 5}};
  std::vector<GRB_POINT> crossings, duplicates;
  GRB_FindCrossings(s, crossings);
  GRB_FindDuplicates(s, duplicates);
  ExpectSame(crossings, EveryPairCrossings(s));
  ExpectSame(duplicates, EveryPairDuplicates(s));
  for (double tol : {0.0, -1.0, inf, nan}) {
    std::vector<GRB_POINT> found;
    GRB_FindPseudoNodes(s, tol, found);
    ExpectSame(found, EveryPairPseudo(s, tol));
    ExpectSame(GRB_Dedupe(found, tol), EveryPairDedupe(found, tol));
  }
}

// ---- the gap check through LISP against a walk with a window per point ----------------------

class GapOracle : public grb_test::Network {};

TEST_P(GapOracle, GapsAsAWindowPerPoint) {
  // Short polylines with bulges on a fine lattice, on two layers.
  std::mt19937 random(7);
  std::uniform_int_distribution<int> cell(0, 80), turn(-4, 4), count(1, 5), bulged(0, 5);
  for (int l = 0; l < 40; ++l) {
    double x = cell(random) * 0.25, y = cell(random) * 0.25;
    resbuf* list = acutBuildList(RTDXF0, L"LWPOLYLINE", 8, l % 5 ? L"NET" : L"OTHER", 70, l % 9 == 0 ? 1 : 0, 0);
    const int n = count(random) + 1;
    for (int i = 0; i < n; ++i) {
      const ads_point p = {x, y, 0};
      MAIN_AppendResbuf(&list, acutBuildList(10, p, 42, bulged(random) == 0 ? 0.5 : 0.0, 0));
      x += turn(random) * 0.75;
      y += turn(random) * 0.75;
    }
    ASSERT_TRUE(polyline_test::Made(list));
  }
  for (const auto& limits : {std::pair<double, double>{0.1, 1.0}, {0.05, 3.5}}) {
    SCOPED_TRACE(limits.first);
    const auto want = EveryWindowGaps(L"NET", limits.first, limits.second);
    EXPECT_GT(want.size(), 5u);
    wchar_t source[100];
    std::swprintf(source, 100, L"(Sarvik_GRB_gap \"NET\" %.2f %.2f)", limits.first, limits.second);
    const std::wstring value = call(source);
    std::vector<Gap> got;
    int depth = 0;
    size_t start = 0;
    for (size_t i = 1; i + 1 < value.size(); ++i) { // the items in their order
      if (value[i] == L'(' && depth++ == 0) start = i;
      if (value[i] == L')' && --depth == 0) {
        Gap g = {};
        ASSERT_EQ(std::swscanf(value.substr(start, i - start + 1).c_str(),
                               L"((%lf %lf) <Entity name: %llx> <Entity name: %llx>)", &g.x, &g.y, &g.line, &g.other),
                  4)
            << narrow(value.substr(start, i - start + 1));
        got.push_back(g);
      }
    }
    ASSERT_EQ(got.size(), want.size()) << narrow(value);
    for (size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(got[i].x, want[i].x) << i;
      EXPECT_EQ(got[i].y, want[i].y) << i;
      EXPECT_EQ(got[i].line, want[i].line) << i;
      EXPECT_EQ(got[i].other, want[i].other) << i;
    }
  }
}

MAIN_PLUGIN_FORMS(GapOracle);

} // namespace
