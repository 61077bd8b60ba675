// The indexed chaining against the literal one: the same chains, in the same
// order, with the same vertices bit for bit and the same number of passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "contours/tests/chain_oracle.h"
#include "contours/tests/contours_fixture.h"
#include "contours/tests/tin_faces.h"
#include "simhost/interaction.h"
#include "simhost/selection.h"

namespace {

using contours_test::Chain;
using contours_test::Corner;
using contours_test::Cut;
using contours_test::GridTin;
using contours_test::IndexedChains;
using contours_test::OracleChains;
using contours_test::Triangle;

// One test surface: `faces` builds its triangles and `Cut` slices them at every multiple of
// `interval`, or, when `single` is set, at the one level `interval`, as the expected cuts in the
// cutting test treat it; `what` names the case in the trace.
struct Surface {
  const char* what;
  std::function<std::vector<Triangle>()> faces;
  double interval;
  bool single;
};

// Every test that walks this table cuts each surface the same way, so the oracle and the indexed
// chaining, or the part-wise chaining, always see identical pieces.
const Surface kSurfaces[] = {
    {"pyramid",
     [] {
       // Base at 0 and apex at 4 with interval 1: levels 0 to 3 each cut all four faces and close
       // into a ring.
       const Corner apex = {0, 0, 4}, a = {4, 4, 0}, b = {-4, 4, 0}, c = {-4, -4, 0}, d = {4, -4, 0};
       return std::vector<Triangle>{{a, b, apex}, {b, c, apex}, {c, d, apex}, {d, a, apex}};
     },
     1.0, false},
    {"valley with its edge on a level",
     [] {
       // The shared edge v1-v2 lies at height 1, exactly on level 1, between two faces that rise
       // to 3 on either side.
       const Corner v1 = {0, 0, 1}, v2 = {10, 0, 1}, north = {5, 5, 3}, south = {5, -5, 3};
       return std::vector<Triangle>{{v1, v2, north}, {v2, v1, south}};
     },
     1.0, false},
    {"plateau lying on a level",
     [] {
       // Heights 5 inside the square x, y in (1.5, 4.5) and 3 outside, both whole levels at
       // interval 1, so the plateau and the ground lie flat on levels.
       return GridTin(
           6, 1.0, [](double x, double y) { return x > 1.5 && x < 4.5 && y > 1.5 && y < 4.5 ? 5.0 : 3.0; }, 1);
     },
     1.0, false},
    {"saddle through grid corners",
     [] {
       // The height is zero along x = 4 and along y = 4, so level 0 runs through the saddle point
       // where the two lines cross.
       return GridTin(
           8, 1.0, [](double x, double y) { return (x - 4) * (y - 4); }, 2);
     },
     1.0, false},
    {"levels through many corners",
     [] {
       // Heights are rounded to quarters between 3 and 9, so with interval 0.5 every height that
       // is a multiple of 0.5 lies exactly on a level.
       return GridTin(
           20, 1.5, [](double x, double y) { return std::round(4 * (6 + 3 * std::sin(x / 5) * std::cos(y / 4))) / 4; },
           3);
     },
     0.5, false},
    {"rolling TIN",
     [] {
       // Heights stay within 5.1 to 14.9, so levels 6 to 14 are cut and no corner reaches the
       // lowest or highest level.
       return GridTin(
           40, 2.0, [](double x, double y) { return 10 + 4.9 * std::sin(x / 7) * std::cos(y / 9); }, 4);
     },
     1.0, false},
    {"rolling TIN with noise",
     [] {
       // A fixed seed makes the noise, and so the pieces and chains, the same on every run.
       std::mt19937 random(5);
       std::uniform_real_distribution<double> noise(-0.3, 0.3);
       // One bump per (x, y) with x and y truncated to 0..60, stored at x * 61 + y; the lambda
       // keeps its own copy of the vector.
       std::vector<double> bumps(61 * 61);
       for (double& b : bumps) b = noise(random);
       return GridTin(
           60, 1.0,
           [bumps](double x, double y) {
             return 20 + 3 * std::sin(x / 11) + 2 * std::cos(y / 6) +
                    bumps[static_cast<size_t>(x) * 61 + static_cast<size_t>(y)];
           },
           6);
     },
     0.5, false},
    {"single level on a rolling TIN",
     [] {
       // Level 11 lies inside the surface's range of 5.1 to 14.9, so the single level cuts part of
       // the TIN.
       return GridTin(
           30, 2.0, [](double x, double y) { return 10 + 4.9 * std::sin(x / 7) * std::cos(y / 9); }, 7);
     },
     11.0, true},
};

TEST(ContourChaining, SurfacesChainAsTheLiteralChaining) {
  for (const Surface& surface : kSurfaces) {
    SCOPED_TRACE(surface.what);
    // Both chainings take this same vector of pieces, so any difference lies in the chaining
    // alone.
    const auto pieces = Cut(surface.faces(), surface.interval, surface.single);
    int passes = 0;
    // The oracle reports through `passes` how many passes it made over the pieces.
    const auto expected = OracleChains(pieces, &passes);
    // Without this check a surface that gave no chains would pass the comparison below with
    // nothing compared.
    EXPECT_FALSE(expected.empty());
    // Called just before the indexed chaining, so the polls read on the next check are the ones
    // that chaining made.
    simhost::beginInteractionCall();
    const auto actual = IndexedChains(pieces);
    EXPECT_EQ(simhost::breakPolls(), passes) << "one user-break poll per pass";
    ASSERT_EQ(actual.size(), expected.size());
    // Chains are compared in order with their own ==, so the same chains in another order fail.
    for (size_t k = 0; k < expected.size(); ++k) EXPECT_TRUE(actual[k] == expected[k]) << "chain " << k;
  }
}

// Polylines broken into pieces whose ends were moved apart by up to 0.00028 per
// coordinate around points placed on and beside the index's cell borders, shuffled,
// some turned round, some repeated; at levels `step` apart (at 0.0004 apart they
// share a group).
std::vector<CONTOUR_SEGMENT> JitteredPieces(unsigned seed, double step = 0.0004) {
  // Every draw comes from this one engine, including the shuffle, so a seed fixes the whole set of
  // pieces.
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> jitter(-0.00028, 0.00028);
  // Cells -50..50 at 0.002 place points between -0.1 and 0.1 before the offsets below are added.
  std::uniform_int_distribution<int> cell(-50, 50);
  const double nearBorder[] = {0.0, 1e-12, -1e-12, 0.0009, -0.0009, 0.001, 0.0011};
  std::vector<CONTOUR_SEGMENT> pieces;
  for (int line = 0; line < 40; ++line) {
    const double level = (line % 3) * step + (line % 5 == 0 ? 1.0 : 0.0);
    std::vector<Corner> points;
    // Each polyline has 2 to 9 points.
    const int n = 2 + static_cast<int>(random() % 8);
    for (int k = 0; k < n; ++k)
      points.push_back(
          {cell(random) * 0.002 + nearBorder[random() % 7], cell(random) * 0.002 + nearBorder[random() % 7], level});
    if (line % 4 == 0) points.push_back(points.front()); // a ring
    // Each end is jittered on its own, so neighbouring pieces that share a point can differ by up
    // to 0.00056 per coordinate; z is jittered too while `level` stays exact.
    for (size_t k = 0; k + 1 < points.size(); ++k) {
      CONTOUR_SEGMENT p;
      for (int c = 0; c < 3; ++c) {
        p.start[c] = points[k][c] + jitter(random);
        p.end[c] = points[k + 1][c] + jitter(random);
      }
      p.level = level;
      // About one piece in three runs backwards; a repeat pushed below keeps the same direction as
      // its original.
      if (random() % 3 == 0) std::swap(p.start, p.end);
      pieces.push_back(p);
      if (random() % 7 == 0) pieces.push_back(p);
    }
  }
  std::shuffle(pieces.begin(), pieces.end(), random);
  return pieces;
}

// Pieces with ends that no index cell holds (far out, not a number), compared one
// by one, and a piece in the last cell before the edge that repeats one beyond it.
void AddEndsNoCellHolds(std::vector<CONTOUR_SEGMENT>& pieces) {
  const double far = 1e14, nan = std::nan("");
  // Two pieces near 1e14 whose ends differ by 0.0002 in y.
  pieces.push_back({{far, 0, 0}, {far + 0.5, 0, 0}, 0});
  pieces.push_back({{far + 0.5, 0.0002, 0}, {far + 1, 0, 0}, 0});
  // A piece with a NaN start, followed by one that starts at the NaN piece's end (1, 1).
  pieces.push_back({{nan, 0, 0}, {1, 1, 0}, 0});
  pieces.push_back({{1, 1, 0}, {1.5, 1, 0}, 0});
  // `inside` lies 2^-11 short of `edge`, so the second piece returns almost to where the first
  // began.
  const double edge = 2e12, inside = edge - 0.00048828125;
  pieces.push_back({{edge, 5, 0}, {edge - 1, 5, 0}, 0});
  pieces.push_back({{edge - 1, 5, 0}, {inside, 5, 0}, 0});
}

TEST(ContourChaining, PiecesNearCellBordersChainAsTheLiteralChaining) {
  for (unsigned seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE(seed);
    auto pieces = JitteredPieces(seed);
    // Only the last seed adds the far and NaN ends, so seeds 1 to 5 test cell borders alone.
    if (seed == 6) AddEndsNoCellHolds(pieces);
    int passes = 0;
    const auto expected = OracleChains(pieces, &passes);
    simhost::beginInteractionCall();
    const auto actual = IndexedChains(pieces);
    // The indexed chaining must poll for a user break exactly once per oracle pass.
    EXPECT_EQ(simhost::breakPolls(), passes);
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t k = 0; k < expected.size(); ++k) EXPECT_TRUE(actual[k] == expected[k]) << "chain " << k;
  }
}

// The literal chaining split into independent parts (for the benchmark's largest
// surfaces) gives the chains of the literal chaining run once on all pieces.
TEST(ContourChaining, LiteralChainingByPartsIsTheLiteralChaining) {
  contours_test::PartCounts counts;
  size_t chained = 0;
  // Runs the whole and the part-wise literal chaining on the same pieces; `counts` accumulates
  // over every call.
  auto check = [&](const std::vector<CONTOUR_SEGMENT>& pieces) {
    int passes = 0;
    const auto expected = OracleChains(pieces, &passes);
    const auto actual = contours_test::OracleChainsByParts(pieces, &counts);
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t k = 0; k < expected.size(); ++k) EXPECT_TRUE(actual[k] == expected[k]) << "chain " << k;
    chained += expected.size();
  };
  for (const Surface& surface : kSurfaces) {
    SCOPED_TRACE(surface.what);
    check(Cut(surface.faces(), surface.interval, surface.single));
  }
  // Parts made and joined, so the split was put to the test.
  EXPECT_GT(counts.parts, std::size(kSurfaces) * 3);
  // Across the 8 surfaces at least 25 parts were made, some were merged, and no surface level fell
  // back to being chained whole.
  EXPECT_GT(counts.merges, 0u);
  EXPECT_EQ(counts.wholeGroups, 0u);
  for (unsigned seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE(seed);
    // Taken per seed so the differences below count only this seed's whole groups.
    const size_t whole = counts.wholeGroups;
    // With step 0.25 the levels are far apart; only seed 6 adds one whole group, its level-0
    // pieces with far and NaN ends.
    auto pieces = JitteredPieces(seed, 0.25);  // ends up to 0.001 apart still meet across parts
    if (seed == 6) AddEndsNoCellHolds(pieces); // level 0 chained whole
    check(pieces);
    EXPECT_EQ(counts.wholeGroups - whole, seed == 6 ? 1u : 0u);
    // At step 0.0004 levels 0, 0.0004 and 0.0008 share a group, which is chained whole, adding one
    // more whole group per seed.
    check(JitteredPieces(seed)); // levels closer than 0.001: chained whole
    EXPECT_EQ(counts.wholeGroups - whole, seed == 6 ? 2u : 1u);
  }
}

// Levels 1 and 1.0005 lie within 0.001 and share a group in input order, while the NaN-level piece
// forms a second group after it.
TEST(ContourChaining, APieceWithoutALevelMakesAGroupOfItsOwn) {
  const double nan = std::nan("");
  const std::vector<CONTOUR_SEGMENT> pieces = {
      {{0, 0, 1}, {1, 0, 1}, 1.0}, {{1, 0, nan}, {2, 0, nan}, nan}, {{1, 0, 1}, {1, 1, 1}, 1.0005}};
  const auto groups = MAIN_ContourLevelGroups(pieces);
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].size(), 2u);
  EXPECT_EQ(groups[0][1].level, 1.0005);
  ASSERT_EQ(groups[1].size(), 1u);
  EXPECT_TRUE(std::isnan(groups[1][0].level));
}

// Through simhost: hoogtelijnen draws exactly the oracle's chains, in order.
using contours_test::Contours;
class ContoursLikeTheOracle : public Contours {};
// Instantiates the test below for each host form, as contours_test does for its fixture.
MAIN_PLUGIN_FORMS(ContoursLikeTheOracle);

// Reads the drawing's faces through the plug-in's own reader and cutter, chains them with the
// oracle, then checks that hoogtelijnen draws those chains.
TEST_P(ContoursLikeTheOracle, RollingTinIsDrawnAsTheOracleChainsIt) {
  for (const Triangle& t : GridTin(
           24, 2.0, [](double x, double y) { return 10 + 4.9 * std::sin(x / 7) * std::cos(y / 9); }, 8))
    Face(t[0].data(), t[1].data(), t[2].data());
  SelectFaces();
  ads_name ss;
  // A set of every 3DFACE made here, apart from the LISP symbol FACES that `Run` uses.
  resbuf* filter = acutBuildList(RTDXF0, L"3DFACE", 0);
  ASSERT_EQ(simhost::ssGet(L"X", nullptr, nullptr, filter, ss, true), RTNORM);
  acutRelRb(filter);
  FACET_NODE* first = new FACET_NODE{}; // the reader fills the head it is given
  FACET_NODE* faces = first;
  ASSERT_TRUE(MAIN_ReadFacets(ss, &faces));
  // If the reader leaves the list empty, the head handed to it was not kept and is deleted here;
  // otherwise `MAIN_FreeFacets` releases it with the list.
  if (!faces) delete first;
  std::vector<CONTOUR_SEGMENT> pieces;
  // Interval 1.0 and the non-single mode match the arguments "1.0 0" passed to hoogtelijnen below.
  ASSERT_TRUE(MAIN_CutFacets(faces, 1.0, false, pieces));
  MAIN_FreeFacets(&faces);
  simhost::releaseLispSet(ss);
  int passes = 0;
  const auto expected = OracleChains(pieces, &passes);

  EXPECT_EQ(Run(L"\"v\" \"w\" faces 1.0 0"), L"");
  const auto drawn = Drawn();
  ASSERT_EQ(drawn.size(), expected.size());
  for (size_t k = 0; k < drawn.size(); ++k) {
    SCOPED_TRACE(k);
    // The elevation is the z of the chain's first vertex.
    EXPECT_EQ(drawn[k].elevation, expected[k].vertices.front()[2]);
    // Group 70 is 128 for an open chain and 129 for a closed one.
    EXPECT_EQ(drawn[k].flags, 128 + expected[k].closed);
    ASSERT_EQ(drawn[k].vertices.size(), expected[k].vertices.size());
    for (size_t v = 0; v < drawn[k].vertices.size(); ++v) {
      // Coordinates are compared with ==, so the drawn vertices must match the oracle's bit for
      // bit.
      EXPECT_EQ(drawn[k].vertices[v].first, expected[k].vertices[v][0]);
      EXPECT_EQ(drawn[k].vertices[v].second, expected[k].vertices[v][1]);
    }
  }
}

} // namespace
