// Triangulation engine: insertion against a brute-force Delaunay oracle, the
// on-edge and cocircular cases, the split rules of the breakline stage and frame
// removal.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <vector>
#include "tin_generation/delaunay.h"
#include "oracle.h"

namespace {

using namespace tin_test;

std::vector<Tri> ToVector(const FACET_NODE* list) {
  std::vector<Tri> out;
  for (const FACET_NODE* t = list; t; t = t->next)
    out.push_back({Pt{t->A[0], t->A[1], t->A[2]}, Pt{t->B[0], t->B[1], t->B[2]}, Pt{t->C[0], t->C[1], t->C[2]}});
  return out;
}

FACET_NODE* FromVector(const std::vector<Tri>& tris) {
  FACET_NODE* head = nullptr;
  for (const Tri& t : tris) {
    FACET_NODE f{};
    for (int i = 0; i < 3; ++i) {
      f.A[i] = t[0][i];
      f.B[i] = t[1][i];
      f.C[i] = t[2][i];
    }
    MAIN_AppendFacet(&head, &f);
  }
  return head;
}

SEGMENT_NODE* Segments(const std::vector<std::array<Pt, 2>>& segs) {
  SEGMENT_NODE* head = nullptr;
  for (auto it = segs.rbegin(); it != segs.rend(); ++it) {
    auto* s = new SEGMENT_NODE;
    for (int i = 0; i < 3; ++i) {
      s->p[i] = (*it)[0][i];
      s->q[i] = (*it)[1][i];
    }
    s->next = head;
    head = s;
  }
  return head;
}

int CountSegments(const SEGMENT_NODE* s) {
  int n = 0;
  for (; s; s = s->next) ++n;
  return n;
}

struct Triangulation {
  FACET_NODE* list = nullptr;
  double left = 0, right = 0;
  ~Triangulation() { MAIN_FreeFacets(&list); }
};

void Triangulate(const std::vector<Pt>& pts, Triangulation& t) {
  PushPoints(pts);
  ASSERT_EQ(MAIN_TriangulatePoints((long)pts.size(), &t.list, &t.left, &t.right), 1);
  EXPECT_EQ(MAIN_PointStack, nullptr);
}

// Every triangle counter-clockwise with positive area, the areas adding up to the
// frame's: no overlap and no hole.
void ExpectTiling(const std::vector<Tri>& tris, const std::vector<Pt>& frame) {
  long double sum = 0;
  for (const Tri& t : tris) {
    const long double o = Orient(t[0], t[1], t[2]);
    EXPECT_GT(o, 0) << "triangle not counter-clockwise";
    sum += o / 2;
  }
  const long double area = ((long double)frame[2][0] - frame[0][0]) * ((long double)frame[2][1] - frame[0][1]);
  EXPECT_NEAR((double)sum, (double)area, 1e-9 * (double)area);
}

TEST(Insertion, OnePointGivesTheFourFrameTrianglesInListOrder) {
  Triangulation t;
  Triangulate({Pt{10, 20, 7}}, t);
  const Pt LL{5, 15, 0}, LR{15, 15, 0}, UR{15, 25, 0}, UL{5, 25, 0}, P{10, 20, 7};
  const std::vector<Tri> expected = {{UL, LL, P}, {UR, UL, P}, {LR, UR, P}, {LL, LR, P}};
  EXPECT_EQ(ToVector(t.list), expected);
  EXPECT_EQ(t.left, 5.0);
  EXPECT_EQ(t.right, 15.0);
  MAIN_RemoveFrameFacets(t.right, t.left, &t.list);
  EXPECT_EQ(t.list, nullptr);
}

TEST(Insertion, RandomPointsMatchTheBruteForceDelaunayOfPointsAndFrame) {
  std::mt19937 rng(12345);
  std::uniform_real_distribution<double> coord(0.0, 100.0);
  for (int run = 0; run < 5; ++run) {
    std::vector<Pt> pts;
    for (int i = 0; i < 30; ++i)
      pts.push_back({std::round(coord(rng) * 1000) / 1000, std::round(coord(rng) * 1000) / 1000, coord(rng)});
    Triangulation t;
    Triangulate(pts, t);
    std::vector<Pt> all = pts;
    for (const Pt& c : FrameCorners(pts)) all.push_back(c);
    const auto tris = ToVector(t.list);
    EXPECT_EQ(Keys(tris, all), DelaunayOracle(all)) << "run " << run;
    ExpectTiling(tris, FrameCorners(pts));
    // Heights travel with the points.
    for (const Tri& tri : tris)
      for (const Pt& c : tri)
        for (size_t i = 0; i < pts.size(); ++i)
          if (pts[i][0] == c[0] && pts[i][1] == c[1]) {
            EXPECT_EQ(pts[i][2], c[2]);
          }
  }
}

TEST(Insertion, CocircularPointKeepsTheExistingDiagonal) {
  // (10,10) lies exactly on the circumcircle of (0,0), (10,0), (0,10): the strict
  // test keeps that triangle and its diagonal (10,0)-(0,10).
  const Pt a{0, 0, 1}, b{10, 0, 2}, c{0, 10, 3}, d{10, 10, 4};
  std::vector<Pt> all = {a, b, c, d};
  for (const Pt& f : FrameCorners(all)) all.push_back(f);
  {
    Triangulation t;
    Triangulate({c, b, a}, t);
    EXPECT_TRUE(Keys(ToVector(t.list), all).count({0, 1, 2}));
  }
  Triangulation t;
  Triangulate({d, c, b, a}, t);
  const auto keys = Keys(ToVector(t.list), all);
  EXPECT_TRUE(keys.count({0, 1, 2}));
  EXPECT_TRUE(keys.count({1, 2, 3}));
  ExpectTiling(ToVector(t.list), FrameCorners({a, b, c, d}));
}

TEST(Insertion, CollinearCornersNeverHoldAPointInTheirCircle) {
  FACET_NODE flat{{0, 0, 0}, {5, 0, 0}, {10, 0, 0}, nullptr};
  const double p[3] = {5, 0.001, 0};
  EXPECT_EQ(MAIN_InCircumcircle(p, &flat), 0);
  FACET_NODE tri{{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, nullptr};
  const double inside[3] = {9.9, 9.9, 0}, onCircle[3] = {10, 10, 0};
  EXPECT_EQ(MAIN_InCircumcircle(inside, &tri), 1);
  EXPECT_EQ(MAIN_InCircumcircle(onCircle, &tri), 0);
}

// The circumcircle test of a triangle 6 cm across gives the same answers at survey
// coordinates as near the origin, a point on the circle included (a millimetre in
// or out decides; the corner of the rectangle lies exactly on it).
TEST(Insertion, CircumcircleTestOfASmallTriangleAtSurveyCoordinates) {
  const double origins[][2] = {{0, 0}, {650000, 670000}, {600000, 5600000}, {700000, 5700000}, {-2e7, 6.5e7}};
  const double mm = 1.0 / 1024;
  const struct {
    double dx, dy;
    int inside;
  } points[] = {{0.0625, 0.03125, 0}, {0.0625 - mm, 0.03125, 1}, {0.0625 + mm, 0.03125, 0},
                {0.03125, -0.019, 1}, {0.03125, -0.0197, 0},     {0.0625, 0.03125 - mm, 1}};
  for (const auto& o : origins) {
    SCOPED_TRACE(o[1]);
    FACET_NODE tri{{o[0], o[1], 0}, {o[0] + 0.0625, o[1], 0}, {o[0], o[1] + 0.03125, 0}, nullptr};
    for (const auto& p : points) {
      const double at[3] = {o[0] + p.dx, o[1] + p.dy, 0};
      EXPECT_EQ(MAIN_InCircumcircle(at, &tri), p.inside) << p.dx << ", " << p.dy;
    }
  }
}

TEST(Insertion, ShuffledGridKeepsEveryPoint) {
  // Grid points fall on edges of the network built so far and lie by fours on
  // circles: every one of them must still become a vertex.
  std::vector<Pt> pts;
  for (int i = 0; i < 12; ++i)
    for (int j = 0; j < 12; ++j) pts.push_back({i * 2.0, j * 2.0, double(i + j)});
  std::mt19937 rng(7);
  std::shuffle(pts.begin(), pts.end(), rng);
  Triangulation t;
  Triangulate(pts, t);
  const auto tris = ToVector(t.list);
  std::set<std::pair<double, double>> vertices;
  for (const Tri& tri : tris)
    for (const Pt& c : tri) vertices.insert({c[0], c[1]});
  for (const Pt& p : pts) EXPECT_TRUE(vertices.count({p[0], p[1]})) << p[0] << "," << p[1];
  EXPECT_EQ(vertices.size(), pts.size() + 4);
  ExpectTiling(tris, FrameCorners(pts));
  std::vector<Pt> all = pts;
  for (const Pt& f : FrameCorners(pts)) all.push_back(f);
  for (const Tri& tri : tris)
    for (const Pt& p : all) EXPECT_LE(InCircle(tri[0], tri[1], tri[2], p), 0);
}

TEST(Insertion, PointOnTheFirstEdgeIsInserted) {
  // The second point lies on the edge between the first point and a frame corner.
  Triangulation t;
  Triangulate({Pt{5, 5, 2}, Pt{0, 0, 1}, Pt{10, 10, 3}}, t);
  const auto tris = ToVector(t.list);
  EXPECT_EQ(tris.size(), 8u); // 2n - h - 2 for n = 7 vertices, h = 4 of them on the hull
  std::set<std::pair<double, double>> vertices;
  for (const Tri& tri : tris)
    for (const Pt& c : tri) vertices.insert({c[0], c[1]});
  EXPECT_TRUE(vertices.count({5, 5}));
  ExpectTiling(tris, FrameCorners({Pt{0, 0, 0}, Pt{10, 10, 0}}));
}

TEST(FrameRemoval, KeepsTrianglesWithoutAFrameCorner) {
  Triangulation t;
  Triangulate({Pt{0, 0, 1}, Pt{10, 0, 2}, Pt{5, 8, 3}}, t);
  MAIN_RemoveFrameFacets(t.right, t.left, &t.list);
  const auto tris = ToVector(t.list);
  ASSERT_EQ(tris.size(), 1u);
  EXPECT_GT(Orient(tris[0][0], tris[0][1], tris[0][2]), 0);
}

// ---- breakline stage --------------------------------------------------------------

struct SplitCase {
  const char* name;
  Tri triangle;
  Pt s, e;                               // the segment
  std::vector<std::array<int, 3>> faces; // indices into {A, B, C, X1, X2}
  std::vector<Pt> crossings;             // X1, X2 in plan
};

double Along(const Pt& s, const Pt& e, const Pt& x) {
  const double d = std::hypot(x[0] - s[0], x[1] - s[1]) / std::hypot(e[0] - s[0], e[1] - s[1]);
  return s[2] - d * (s[2] - e[2]);
}

TEST(Breaklines, SplitTable) {
  const Pt A1{0, 0, 1}, B1{10, 0, 2}, C1{0, 10, 3};  // right angle at A
  const Pt A2{0, 0, 1}, B2{10, 0, 2}, C2{10, 10, 3}; // right angle at B
  const Pt A3{0, 0, 1}, B3{10, 0, 2}, C3{5, 10, 3};  // isosceles
  // Faces are given with 0 = A, 1 = B, 2 = C, 3 = first crossing, 4 = second.
  const std::vector<SplitCase> cases = {
      {"end A", {A1, B1, C1}, {0, 0, 100}, {10, 10, 200}, {{0, 1, 3}, {0, 3, 2}}, {{5, 5, 0}}},
      {"end A, segment reversed", {A1, B1, C1}, {10, 10, 200}, {0, 0, 100}, {{0, 1, 3}, {0, 3, 2}}, {{5, 5, 0}}},
      {"end B", {A1, B1, C1}, {10, 0, 100}, {-10, 10, 200}, {{3, 1, 2}, {0, 1, 3}}, {{0, 5, 0}}},
      {"end C", {A1, B1, C1}, {0, 10, 100}, {10, -10, 200}, {{0, 3, 2}, {3, 1, 2}}, {{5, 0, 0}}},
      // corner A: P on A-B, Q on A-C.
      {"corner A, Q-B longer",
       {A1, B1, C1},
       {3, -2, 100},
       {-1, 6, 200},
       {{0, 3, 4}, {3, 1, 2}, {3, 2, 4}},
       {{2, 0, 0}, {0, 4, 0}}},
      {"corner A, P-C longer",
       {A1, B1, C1},
       {6, -1, 100},
       {-2, 3, 200},
       {{0, 3, 4}, {4, 1, 2}, {3, 1, 4}},
       {{4, 0, 0}, {0, 2, 0}}},
      {"corner A, tie",
       {A1, B1, C1},
       {3, -1, 100},
       {-1, 3, 200},
       {{0, 3, 4}, {4, 1, 2}, {3, 1, 4}},
       {{2, 0, 0}, {0, 2, 0}}},
      // corner B: P on A-B, Q on B-C.
      {"corner B, Q-A longer",
       {A2, B2, C2},
       {8.5, -1, 100},
       {10.5, 3, 200},
       {{1, 4, 3}, {3, 2, 0}, {4, 2, 3}},
       {{9, 0, 0}, {10, 2, 0}}},
      {"corner B, P-C longer",
       {A2, B2, C2},
       {7, -0.5, 100},
       {11, 1.5, 200},
       {{1, 4, 3}, {4, 2, 0}, {3, 4, 0}},
       {{8, 0, 0}, {10, 1, 0}}},
      {"corner B, tie",
       {A2, B2, C2},
       {8.5, -0.5, 100},
       {10.5, 1.5, 200},
       {{1, 4, 3}, {4, 2, 0}, {3, 4, 0}},
       {{9, 0, 0}, {10, 1, 0}}},
      // corner C: P on B-C, Q on A-C.
      {"corner C, Q-B longer",
       {A1, B1, C1},
       {3, 8, 100},
       {-1, 8, 200},
       {{2, 4, 3}, {3, 0, 1}, {4, 0, 3}},
       {{2, 8, 0}, {0, 8, 0}}},
      {"corner C, P-A longer",
       {A2, B2, C2},
       {11, 5, 100},
       {4, 5, 200},
       {{2, 4, 3}, {4, 0, 1}, {4, 1, 3}},
       {{10, 5, 0}, {5, 5, 0}}},
      {"corner C, tie",
       {A3, B3, C3},
       {9, 5, 100},
       {1, 5, 200},
       {{2, 4, 3}, {4, 0, 1}, {4, 1, 3}},
       {{7.5, 5, 0}, {2.5, 5, 0}}},
      // No split.
      {"ends inside", {A1, B1, C1}, {2, 2, 100}, {20, 2, 200}, {}, {}},
      {"through a corner only", {A1, B1, C1}, {-2, 14, 100}, {6, -2, 200}, {}, {}},
      {"outside", {A1, B1, C1}, {20, 20, 100}, {30, 20, 200}, {}, {}},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.name);
    FACET_NODE* list = FromVector({c.triangle});
    SEGMENT_NODE* segs = Segments({{c.s, c.e}});
    EXPECT_EQ(MAIN_ForceBreaklines(&list, &segs, 2), 1);
    std::vector<Pt> corners = {c.triangle[0], c.triangle[1], c.triangle[2]};
    for (Pt x : c.crossings) {
      x[2] = Along(c.s, c.e, x);
      corners.push_back(x);
    }
    std::vector<Tri> expected;
    for (auto& f : c.faces) expected.push_back({corners[f[0]], corners[f[1]], corners[f[2]]});
    if (expected.empty()) expected.push_back(c.triangle);
    const auto got = ToVector(list);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i)
      for (int k = 0; k < 3; ++k)
        for (int d = 0; d < 3; ++d)
          EXPECT_NEAR(got[i][k][d], expected[i][k][d], 1e-9) << "face " << i << " corner " << k;
    for (const Tri& t : got) EXPECT_GT(Orient(t[0], t[1], t[2]), 0);
    MAIN_FreeFacets(&list);
    MAIN_FreeSegments(&segs);
  }
}

TEST(Breaklines, SegmentsThatAreEdgesAreDroppedInEitherDirection) {
  const Pt A{0, 0, 1}, B{10, 0, 2}, C{0, 10, 3};
  for (auto seg : std::vector<std::array<Pt, 2>>{{B, C}, {C, B}, {A, C}, {B, A}}) {
    FACET_NODE* list = FromVector({{A, B, C}});
    SEGMENT_NODE* segs = Segments({seg, {Pt{20, 20, 0}, Pt{30, 30, 0}}});
    EXPECT_EQ(MAIN_ForceBreaklines(&list, &segs, 2), 1);
    EXPECT_EQ(CountSegments(segs), 1); // the edge went, the other segment stayed
    EXPECT_EQ(segs->p[0], 20.0);
    EXPECT_EQ(ToVector(list).size(), 1u);
    MAIN_FreeFacets(&list);
    MAIN_FreeSegments(&segs);
  }
}

TEST(Breaklines, AppliedFromTheHeadAndTheLaterOneSetsTheCrossingHeight) {
  // Two crossing breaklines over a triangulated square. The second one applied
  // meets the edges made by the first at their crossing (4.5, 5.25), and that vertex
  // takes its height from the second one.
  std::vector<Pt> pts = {Pt{0, 0, 0}, Pt{10, 0, 0}, Pt{10, 10, 0}, Pt{0, 10, 0}, Pt{5, 1, 0}};
  const std::array<Pt, 2> s1{Pt{-1, 5.25, 10}, Pt{11, 5.25, 10}}; // height 10
  const std::array<Pt, 2> s2{Pt{4.5, -2, 50}, Pt{4.5, 12, 50}};   // height 50
  for (int order = 0; order < 2; ++order) {
    Triangulation t;
    Triangulate(pts, t);
    SEGMENT_NODE* segs = order == 0 ? Segments({s1, s2}) : Segments({s2, s1});
    ASSERT_EQ(MAIN_ForceBreaklines(&t.list, &segs, 9), 1);
    const double expected = order == 0 ? 50 : 10;
    int found = 0;
    for (const Tri& tri : ToVector(t.list))
      for (const Pt& c : tri)
        if (std::fabs(c[0] - 4.5) < 1e-9 && std::fabs(c[1] - 5.25) < 1e-9) {
          ++found;
          EXPECT_DOUBLE_EQ(c[2], expected) << "order " << order;
        }
    EXPECT_GT(found, 0);
    ExpectTiling(ToVector(t.list), FrameCorners(pts));
    MAIN_FreeSegments(&segs);
  }
}

TEST(Breaklines, CrossingsTakeTheBreaklineHeightNotTheTriangles) {
  Triangulation t;
  Triangulate({Pt{0, 0, 1000}, Pt{10, 0, 1000}, Pt{10, 10, 1000}, Pt{0, 10, 1000}}, t);
  SEGMENT_NODE* segs = Segments({{Pt{-1, 2, 0}, Pt{11, 6, 12}}});
  ASSERT_EQ(MAIN_ForceBreaklines(&t.list, &segs, 9), 1);
  int made = 0;
  for (const Tri& tri : ToVector(t.list))
    for (const Pt& c : tri)
      if (c[2] != 1000 && c[2] != 0) {
        ++made;
        EXPECT_NEAR(c[2], Along({-1, 2, 0}, {11, 6, 12}, c), 1e-9);
        EXPECT_NEAR(c[1] - 2, (c[0] + 1) / 3, 1e-9); // on the segment
      }
  EXPECT_GT(made, 0);
  MAIN_FreeSegments(&segs);
}

} // namespace
