// The cutting stage of hoogtelijnen against the plane's cut through each face,
// worked out here by interpolation along the edges: per level the same total
// length, and the same pieces in the same order, each running the same way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <vector>

#include "contours/tests/tin_faces.h"

namespace {

using contours_test::Corner;
using contours_test::Cut;
using contours_test::GridTin;
using contours_test::Triangle;

// Where the plane z = level meets a face: its corners on the level (within
// 0.0001 of it, taken at the level's height) in the order A, B, C, then the
// places inside its other edges (A-B, A-C, B-C, in that order) where the level
// crosses them. The first two places make a piece from the first to the second;
// a corner that only touches the level, or a face lying on it, makes none.
bool PlaneCut(const Triangle& t, double level, CONTOUR_SEGMENT* piece) {
  std::vector<Corner> at;
  bool on[3];
  for (int k = 0; k < 3; ++k) {
    on[k] = std::fabs(t[k][2] - level) < 1e-4;
    if (on[k]) at.push_back({t[k][0], t[k][1], level});
  }
  if (at.size() == 3) return false;
  static const int kEdges[3][2] = {{0, 1}, {0, 2}, {1, 2}};
  for (const auto& edge : kEdges) {
    const Corner& p = t[edge[0]];
    const Corner& q = t[edge[1]];
    if (on[edge[0]] || on[edge[1]] || (p[2] < level) == (q[2] < level)) continue;
    const double s = (level - p[2]) / (q[2] - p[2]);
    at.push_back({p[0] + s * (q[0] - p[0]), p[1] + s * (q[1] - p[1]), level});
  }
  if (at.size() < 2) return false;
  *piece = {{at[0][0], at[0][1], level}, {at[1][0], at[1][1], level}, level};
  return true;
}

// The pieces the faces should give, face by face: at every multiple of the
// interval from the face's lowest corner up to, not including, its highest; in
// the single-level mode at the one level, when the face rises above it.
std::vector<CONTOUR_SEGMENT> PlaneCuts(const std::vector<Triangle>& faces, double interval, bool single) {
  std::vector<CONTOUR_SEGMENT> out;
  for (const Triangle& t : faces) {
    const double lo = std::min({t[0][2], t[1][2], t[2][2]}), hi = std::max({t[0][2], t[1][2], t[2][2]});
    std::vector<double> levels;
    if (single && hi > interval) levels.push_back(interval);
    if (!single)
      for (double k = std::ceil(lo / interval); k * interval < hi; ++k) levels.push_back(k * interval);
    for (double level : levels) {
      CONTOUR_SEGMENT piece;
      if (PlaneCut(t, level, &piece)) out.push_back(piece);
    }
  }
  return out;
}

double Length(const CONTOUR_SEGMENT& p) {
  return std::hypot(p.end[0] - p.start[0], p.end[1] - p.start[1], p.end[2] - p.start[2]);
}

std::map<double, double> LengthByLevel(const std::vector<CONTOUR_SEGMENT>& pieces) {
  std::map<double, double> out;
  for (const CONTOUR_SEGMENT& p : pieces) out[p.level] += Length(p);
  return out;
}

bool Near(const double* a, const double* b) {
  return std::fabs(a[0] - b[0]) < 1e-9 && std::fabs(a[1] - b[1]) < 1e-9 && std::fabs(a[2] - b[2]) < 1e-9;
}

// Heights on a grid of 0.25, so that many corners lie exactly on levels 0.5 apart.
double Terraced(double x, double y) { return std::round(12 * std::sin(x / 3) * std::cos(y / 4)) / 4; }
double Rolling(double x, double y) { return 10 + 4.9 * std::sin(x / 7) * std::cos(y / 9); }

TEST(ContourCutting, PiecesAreThePlanesCutThroughEachFace) {
  const Corner o = {0, 0, 0};
  const struct {
    const char* what;
    std::vector<Triangle> faces;
    double interval;
    bool single;
  } cases[] = {
      {"one corner on the level", {{o, Corner{10, 0, 1}, Corner{0, 10, 2}}}, 1.0, false},
      {"one corner on the level, in each place",
       {{Corner{10, 0, 1}, o, Corner{0, 10, 2}}, {Corner{0, 10, 2}, Corner{10, 0, 1}, o}},
       1.0,
       false},
      {"two corners on a level", {{o, Corner{10, 0, 0}, Corner{0, 10, 3}}}, 1.0, false},
      {"a face lying on a level", {{Corner{0, 0, 2}, Corner{10, 0, 2}, Corner{0, 10, 2}}}, 1.0, false},
      {"below zero", {{Corner{0, 0, -2.5}, Corner{10, 0, -0.25}, Corner{0, 10, -1}}}, 1.0, false},
      {"single level", {{o, Corner{10, 0, 8}, Corner{0, 10, 4}}}, 2.5, true},
      {"terraced TIN", GridTin(12, 1.0, Terraced, 11), 0.5, false},
      {"rolling TIN", GridTin(16, 2.0, Rolling, 12), 1.0, false},
      {"single level through corners of the terraced TIN", GridTin(12, 1.0, Terraced, 13), 1.5, true},
      {"single level on the rolling TIN", GridTin(16, 2.0, Rolling, 14), 11.0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<CONTOUR_SEGMENT> pieces = Cut(c.faces, c.interval, c.single);
    const std::vector<CONTOUR_SEGMENT> expected = PlaneCuts(c.faces, c.interval, c.single);
    ASSERT_FALSE(expected.empty() && c.faces.size() > 1) << "the case cuts nothing";

    const auto lengths = LengthByLevel(pieces), expectedLengths = LengthByLevel(expected);
    for (const auto& [level, length] : expectedLengths) {
      const auto found = lengths.find(level);
      ASSERT_NE(found, lengths.end()) << "nothing at level " << level;
      EXPECT_NEAR(found->second, length, 1e-9 * (1 + length)) << "level " << level;
    }
    for (const auto& [level, length] : lengths)
      EXPECT_TRUE(expectedLengths.count(level)) << "pieces at level " << level << ", " << length << " long";

    ASSERT_EQ(pieces.size(), expected.size());
    for (size_t k = 0; k < pieces.size(); ++k) {
      EXPECT_EQ(pieces[k].level, expected[k].level) << "piece " << k;
      EXPECT_TRUE(Near(pieces[k].start, expected[k].start) && Near(pieces[k].end, expected[k].end))
          << "piece " << k << " runs (" << pieces[k].start[0] << " " << pieces[k].start[1] << ") to ("
          << pieces[k].end[0] << " " << pieces[k].end[1] << "), the plane's cut (" << expected[k].start[0] << " "
          << expected[k].start[1] << ") to (" << expected[k].end[0] << " " << expected[k].end[1] << ")";
    }
  }
}

} // namespace
