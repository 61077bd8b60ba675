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
#include "grb/tests/network.h"

namespace {

// ---- the rules, every pair -----------------------------------------------------------

void PushPoint(std::vector<GRB_POINT>& out, const double* p) { out.push_back({p[0], p[1], p[2]}); }

std::vector<GRB_POINT> EveryPairDedupe(const std::vector<GRB_POINT>& found, double tolerance) {
  std::vector<GRB_POINT> kept;
  for (const GRB_POINT& c : found) {
    bool seen = false;
    for (const GRB_POINT& k : kept) {
      const ads_point a = {c.x, c.y, c.z}, b = {k.x, k.y, k.z};
      if (MAIN_WithinTolerance(a, b, tolerance)) seen = true;
    }
    if (!seen) kept.push_back(c);
  }
  return kept;
}

std::vector<GRB_POINT> EveryPairCrossings(const GRB_SEGMENT_LIST& s) {
  std::vector<GRB_POINT> out;
  for (const GRB_SEGMENT& a : s)
    for (const GRB_SEGMENT& b : s) {
      if (a.index == b.index) continue;
      ads_point x;
      if (acdbInters(a.start, a.end, b.start, b.end, 1, x) != RTNORM) continue;
      const bool nearA = MAIN_WithinTolerance(x, a.start, 0.001) || MAIN_WithinTolerance(x, a.end, 0.001);
      const bool nearB = MAIN_WithinTolerance(x, b.start, 0.001) || MAIN_WithinTolerance(x, b.end, 0.001);
      if (!(nearA && nearB)) PushPoint(out, x);
    }
  return out;
}

std::vector<GRB_POINT> EveryPairDuplicates(const GRB_SEGMENT_LIST& s) {
  std::vector<GRB_POINT> out;
  for (size_t i = 0; i < s.size(); ++i)
    for (size_t j = 0; j < s.size(); ++j) {
      if (i == j) continue;
      if (MAIN_PointOnSegment(s[i].start, s[j].start, s[j].end) && MAIN_PointOnSegment(s[i].end, s[j].start, s[j].end)) {
        const ads_point m = {(s[i].start[0] + s[i].end[0]) / 2, (s[i].start[1] + s[i].end[1]) / 2,
                             (s[i].start[2] + s[i].end[2]) / 2};
        PushPoint(out, m);
      }
    }
  return out;
}

std::vector<GRB_POINT> EveryPairSelfCrossings(const GRB_SEGMENT_LIST& s, double tol) {
  std::vector<GRB_POINT> out;
  for (const GRB_SEGMENT& a : s)
    for (const GRB_SEGMENT& b : s) {
      if (MAIN_WithinTolerance(a.start, b.start, tol) || MAIN_WithinTolerance(a.start, b.end, tol) ||
          MAIN_WithinTolerance(a.end, b.start, tol) || MAIN_WithinTolerance(a.end, b.end, tol))
        continue;
      ads_point x;
      if (acdbInters(a.start, a.end, b.start, b.end, 1, x) == RTNORM) PushPoint(out, x);
    }
  return out;
}

std::vector<GRB_POINT> EveryPairPseudo(const GRB_SEGMENT_LIST& ends, double tol) {
  std::vector<GRB_POINT> out;
  for (const GRB_SEGMENT& line : ends)
    for (const double* e : {line.start, line.end}) {
      int count = 0;
      for (const GRB_SEGMENT& o : ends)
        if (MAIN_WithinTolerance(e, o.start, tol) || MAIN_WithinTolerance(e, o.end, tol)) ++count;
      if (count == 2) PushPoint(out, e);
    }
  return out;
}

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
    if (k == 0 && !out.empty()) {  // a copy of an earlier segment, maybe reversed, as a line of its own
      GRB_SEGMENT s = out[std::uniform_int_distribution<size_t>(0, out.size() - 1)(random)];
      if (kind(random) % 2) std::swap(s.start, s.end);
      s.index = l;
      out.push_back(s);
      continue;
    }
    const int n = k == 1 ? 1 : length(random);
    double x = cell(random) * step, y = cell(random) * step;
    for (int i = 0; i < n; ++i) {
      GRB_SEGMENT s = {{x, y, 0}, {0, 0, 0}, l};
      if (k == 1) {  // a line across the whole network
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
      if (i % 7 == 0) e.end[0] += 0.004;  // near misses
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
  GRB_SEGMENT_LIST s = {{{0, 0, 0}, {10, 10, 0}, 0},   {{0, 10, 0}, {10, 0, 0}, 1},
                        {{nan, 0, 0}, {5, 5, 0}, 2},   {{0, 0, 0}, {inf, 0, 0}, 3},
                        {{1e300, 1, 0}, {-1e300, 1, 0}, 4}, {{0, 0, 0}, {10, 10, 0}, 5}};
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

struct Gap {
  double x, y;
  long long line, other;  // entity names (their first word)
};

// Every step of the gap rule with the host: the layer, each point's window and
// every polyline in it; de-duplicated on the point.
std::vector<Gap> EveryWindowGaps(const ACHAR* layer, double minimum, double maximum) {
  std::vector<Gap> found;
  resbuf* filter = acutBuildList(RTDXF0, L"LWPOLYLINE", 8, layer, 67, 0, 0);
  ads_name ss;
  EXPECT_EQ(acedSSGet(L"_X", nullptr, nullptr, filter, ss), RTNORM);
  int32_t n = 0;
  acedSSLength(ss, &n);
  for (int32_t i = 0; i < n; ++i) {
    ads_name own;
    acedSSName(ss, i, own);
    resbuf* points = MAIN_PointListCurvedLwPolyline(own);
    short flag = 0;
    for (const resbuf* rb = points; rb; rb = rb->rbnext) {
      if (rb->restype == RTSHORT) {
        flag = static_cast<short>(rb->resval.rint);
        continue;
      }
      const ads_point p = {rb->resval.rpoint[0], rb->resval.rpoint[1], 0};
      const ads_point lo = {p[0] - 2 * maximum, p[1] - 2 * maximum, 0}, hi = {p[0] + 2 * maximum, p[1] + 2 * maximum, 0};
      ads_name window;
      if (acedSSGet(L"_C", lo, hi, filter, window) != RTNORM) continue;
      int32_t m = 0;
      acedSSLength(window, &m);
      for (int32_t k = 0; k < m; ++k) {
        ads_name other;
        acedSSName(window, k, other);
        if (other[0] == own[0] && other[1] == own[1]) continue;
        resbuf* data = acdbEntGet(other);
        GRB_SEGMENT_LIST segments;
        GRB_SegmentsOfData(data, 0, segments);
        acutRelRb(data);
        const auto between = [&](double d) { return minimum < d && d < maximum; };
        const auto add = [&] { found.push_back({p[0], p[1], static_cast<long long>(own[0]), static_cast<long long>(other[0])}); };
        for (const GRB_SEGMENT& s : segments) {
          const double a = acutAngle(s.end, s.start) + 1.5707963267948966;
          ads_point q1, q2, f;
          acutPolar(p, a, 10.0, q1);
          acutPolar(p, a + 3.141592, 10.0, q2);
          if (acdbInters(s.start, s.end, q1, q2, 1, f) == RTNORM && between(acutDistance(p, f))) add();
          if (flag == 1 && between(acutDistance(p, s.start))) add();
          if (flag == 1 && between(acutDistance(p, s.end))) add();
        }
      }
      acedSSFree(window);
    }
    acutRelRb(points);
  }
  acedSSFree(ss);
  acutRelRb(filter);
  std::vector<Gap> kept;
  for (const Gap& g : found) {
    bool seen = false;
    for (const Gap& k : kept) {
      const ads_point a = {g.x, g.y, 0}, b = {k.x, k.y, 0};
      if (MAIN_WithinTolerance(a, b, 0.001)) seen = true;
    }
    if (!seen) kept.push_back(g);
  }
  return kept;
}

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
    for (size_t i = 1; i + 1 < value.size(); ++i) {  // the items in their order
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
