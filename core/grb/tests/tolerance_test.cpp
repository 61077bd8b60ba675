// Tolerances that no distance can be below (zero, negative, NaN) and the
// infinite one: the self-crossing and pseudo-node checks and their
// de-duplication answer what the walks over every pair answer, and they do it
// without comparing every candidate with every kept one.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "entry/lisp_function.h"
#include "grb/grb.h"
#include "grb/tests/every_pair.h"
#include "grb/tests/network.h"
#include "testing/deadline.h"

namespace {

using namespace grb_every_pair;

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The tolerances of the table, with a finite one as the control.
const double kTolerances[] = {0.0, -0.0, -1.0, -kInf, kNaN, kInf, 0.001};

std::string Name(double tolerance) {
  char text[40];
  std::snprintf(text, sizeof text, "tolerance %g%s", tolerance, std::signbit(tolerance) ? " (sign set)" : "");
  return text;
}

::testing::AssertionResult Same(const std::vector<GRB_POINT>& got, const std::vector<GRB_POINT>& want) {
  if (got.size() != want.size())
    return ::testing::AssertionFailure() << got.size() << " points, the walk gives " << want.size();
  const auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
  for (size_t i = 0; i < want.size(); ++i)
    if (!same(got[i].x, want[i].x) || !same(got[i].y, want[i].y) || !same(got[i].z, want[i].z))
      return ::testing::AssertionFailure() << "point " << i << " differs";
  return ::testing::AssertionSuccess();
}

// A zig-zag whose sides run between x = 0 (rising) and x = 10 (falling), so
// that every side crosses every side but its neighbours, and several crossings
// fall on one place.
GRB_SEGMENT_LIST ZigZag(int vertices) {
  GRB_SEGMENT_LIST out;
  const auto vertex = [&](int i, double* p) {
    p[0] = i % 2 ? 10.0 : 0.0;
    p[1] = i % 2 ? vertices - i : i;
    p[2] = 0;
  };
  for (int i = 1; i < vertices; ++i) {
    GRB_SEGMENT s;
    vertex(i - 1, s.start);
    vertex(i, s.end);
    s.index = 0;
    out.push_back(s);
  }
  return out;
}

class ToleranceOracle : public ::testing::Test {
protected:
  void SetUp() override { simhost::resetSession(); }
  void TearDown() override { simhost::resetSession(); }
};

TEST_F(ToleranceOracle, SelfCrossingsAndPseudoNodesAsEveryPair) {
  const GRB_SEGMENT_LIST line = ZigZag(12);
  // Ends of polylines: two that meet near the origin, one alone, two that
  // meet at 1e160 (no finite distance from the origin: its square overflows),
  // and two at -1e153 and 1e153 (far apart, still at a finite distance).
  const GRB_SEGMENT_LIST ends = {
      {{0, 0, 0}, {5, 0, 0}, 0},         {{5, 0, 0}, {5, 5, 0}, 1},         {{20, 0, 0}, {30, 0, 0}, 2},
      {{1e160, 0, 0}, {1e160, 7, 0}, 3}, {{1e160, 7, 0}, {1e160, 9, 0}, 4}, {{-1e153, 1, 0}, {-1e153, 2, 0}, 5},
      {{1e153, 1, 0}, {1e153, 2, 0}, 6},
  };
  const GRB_SEGMENT_LIST twoEnds(ends.begin(), ends.begin() + 2);
  // Candidates of every kind a scan can meet: repeated places, coordinates
  // that are not finite, and far ones in and beyond the reach of a finite distance.
  std::vector<GRB_POINT> odd = {{1, 1, 0},         {1, 1, 0},      {1.0005, 1, 0}, {kNaN, 1, 0},       {1, 1, kInf},
                                {1e153, 0, 0},     {-1e153, 3, 0}, {1e160, 0, 0},  {1e160, 5, 0},      {-1e160, 0, 0},
                                {1e200, 1, 0},     {1e200, 2, 0},  {-kInf, 0, 0},  {kNaN, kNaN, kNaN}, {0, 1e160, 0},
                                {0, 1e160, 1},     {1, 1, 0},      {2e154, 0, 0},  {-2e154, 0, 0},     {1e300, 0, 0},
                                {1e300, 0, 1e300}, {1.0, 1.0, 0.0}};

  for (double tol : kTolerances) {
    SCOPED_TRACE(Name(tol));
    std::vector<GRB_POINT> crossings;
    GRB_FindSelfCrossings(line, tol, crossings);
    const auto wantCrossings = EveryPairSelfCrossings(line, tol);
    EXPECT_TRUE(Same(crossings, wantCrossings));
    EXPECT_TRUE(Same(GRB_Dedupe(crossings, tol), EveryPairDedupe(wantCrossings, tol)));

    for (const GRB_SEGMENT_LIST* set : {&ends, &twoEnds}) {
      std::vector<GRB_POINT> nodes;
      GRB_FindPseudoNodes(*set, tol, nodes);
      const auto wantNodes = EveryPairPseudo(*set, tol);
      EXPECT_TRUE(Same(nodes, wantNodes));
      EXPECT_TRUE(Same(GRB_Dedupe(nodes, tol), EveryPairDedupe(wantNodes, tol)));
    }
    EXPECT_TRUE(Same(GRB_Dedupe(odd, tol), EveryPairDedupe(odd, tol)));
  }

  // What the table covers: at zero every crossing is kept, at +inf one per
  // place a finite distance apart.
  std::vector<GRB_POINT> crossings;
  GRB_FindSelfCrossings(line, 0.0, crossings);
  EXPECT_GT(crossings.size(), 60u);
  EXPECT_EQ(GRB_Dedupe(crossings, 0.0).size(), crossings.size());
  EXPECT_EQ(GRB_Dedupe(crossings, kInf).size(), 1u);
  std::vector<GRB_POINT> nodes;
  GRB_FindPseudoNodes(ends, kInf, nodes);
  ASSERT_EQ(GRB_Dedupe(nodes, kInf).size(), 1u) << "the ends near the origin meet five polylines";
  EXPECT_EQ(GRB_Dedupe(nodes, kInf)[0].x, 1e160);
}

TEST_F(ToleranceOracle, ManyCandidatesWithoutComparingEveryPair) {
  // Walking every pair takes hours for these sizes; the rule takes no pair.
  const Deadline deadline(60, "de-duplication at tolerances without a distance");
  const size_t n = 200000;
  std::vector<GRB_POINT> line, halfNaN;
  for (size_t i = 0; i < n; ++i) {
    line.push_back({0.001 * static_cast<double>(i), 0, 0});
    halfNaN.push_back({i % 2 ? kNaN : static_cast<double>(i), 0, 0});
  }
  for (double tol : {0.0, -1.0, kNaN}) {
    SCOPED_TRACE(Name(tol));
    const std::vector<size_t> kept = GRB_DedupeIndices(line, tol);
    ASSERT_EQ(kept.size(), n) << "no distance is below the tolerance";
    EXPECT_EQ(kept.front(), 0u);
    EXPECT_EQ(kept.back(), n - 1);
  }
  EXPECT_EQ(GRB_DedupeIndices(line, kInf), std::vector<size_t>{0});
  const std::vector<size_t> kept = GRB_DedupeIndices(halfNaN, kInf);
  ASSERT_EQ(kept.size(), n / 2 + 1) << "the first point, and every point with a NaN";
  EXPECT_EQ(kept[0], 0u);
  EXPECT_EQ(kept[1], 1u);
  EXPECT_EQ(kept.back(), n - 1);

  // Pseudo nodes among many polylines: none meets at these tolerances, or each
  // end meets them all.
  GRB_SEGMENT_LIST ends;
  for (int i = 0; i < 50000; ++i) ends.push_back({{i * 1.0, 0, 0}, {i * 1.0, 1, 0}, i});
  for (double tol : {0.0, kNaN, kInf}) {
    SCOPED_TRACE(Name(tol));
    std::vector<GRB_POINT> nodes;
    GRB_FindPseudoNodes(ends, tol, nodes);
    EXPECT_TRUE(nodes.empty());
  }
}

// ---- through LISP --------------------------------------------------------------------------

class ToleranceThroughLisp : public grb_test::Network {
protected:
  // The points of a LISP answer, in order.
  static std::vector<GRB_POINT> Points(const std::wstring& value) {
    std::vector<GRB_POINT> out;
    for (size_t at = 1; (at = value.find(L'(', at)) != std::wstring::npos; ++at) {
      GRB_POINT p = {0, 0, 0};
      if (std::swscanf(value.c_str() + at, L"(%lf %lf)", &p.x, &p.y) == 2) out.push_back(p);
    }
    return out;
  }
  // Calls `function` with the tolerance as its argument, after the layer and
  // the linetype when `layer` is set; a tolerance that is not finite has no literal.
  std::vector<GRB_POINT> Call(const wchar_t* function, double tol, bool layer) {
    const simhost::Counters before = simhost::counters();
    resbuf* args =
        layer ? acutBuildList(RTSTR, L"NET", RTSTR, L"CONTINUOUS", RTREAL, tol, 0) : acutBuildList(RTREAL, tol, 0);
    for (int i = 0; i < MAIN_LispFunctionCount; ++i)
      if (std::wstring(function) == MAIN_LispFunctions[i].name) {
        const simhost::CallRecord record = simhost::invokeCode(app, i, args);
        EXPECT_EQ(record.printed, L"");
        EXPECT_EQ(simhost::counters(), before) << "the arguments are released, and nothing else is left";
        return Points(record.result);
      }
    acutRelRb(args);
    ADD_FAILURE() << "not in the table";
    return {};
  }
};

TEST_P(ToleranceThroughLisp, ZelfkruisendAndPseudoAsEveryPair) {
  // The zig-zag of 8 vertices on a layer of its own, and two polylines ending
  // on each other.
  Draw({{L"ZIG", {{0, 0}, {10, 7}, {0, 2}, {10, 5}, {0, 4}, {10, 3}, {0, 6}, {10, 1}}},
        {L"NET", {{30, 0}, {40, 0}}, 0, L"CONTINUOUS"},
        {L"NET", {{40, 0}, {40, 10}}, 0, L"CONTINUOUS"}});
  const GRB_SEGMENT_LIST line = ZigZag(8);
  const GRB_SEGMENT_LIST ends = {{{30, 0, 0}, {40, 0, 0}, 0}, {{40, 0, 0}, {40, 10, 0}, 1}};
  for (double tol : kTolerances) {
    SCOPED_TRACE(Name(tol));
    const auto crossings = EveryPairSelfCrossings(line, tol);
    auto want = EveryPairDedupe(crossings, tol);
    for (GRB_POINT& p : want) p.z = 0;
    EXPECT_TRUE(Same(Call(L"Sarvik_GRB_zelfkruisend", tol, false), want));
    want = EveryPairDedupe(EveryPairPseudo(ends, tol), tol);
    for (GRB_POINT& p : want) p.z = 0;
    EXPECT_TRUE(Same(Call(L"Sarvik_GRB_pseudo", tol, true), want));
  }
  // At zero every crossing is kept, at the shared vertices too; at +inf every
  // pair of sides is skipped; the pseudo node is found at +inf alone.
  EXPECT_EQ(Call(L"Sarvik_GRB_zelfkruisend", 0.0, false).size(), EveryPairSelfCrossings(line, 0.0).size());
  EXPECT_GT(EveryPairSelfCrossings(line, 0.0).size(), 30u);
  EXPECT_TRUE(Call(L"Sarvik_GRB_zelfkruisend", kInf, false).empty());
  EXPECT_EQ(Call(L"Sarvik_GRB_pseudo", kInf, true).size(), 1u);
}

MAIN_PLUGIN_FORMS(ToleranceThroughLisp);

} // namespace
