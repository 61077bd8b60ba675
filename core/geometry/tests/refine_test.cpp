// Refinement passes on face lists built directly: breakline pairs, point pass,
// the six split cases of the segment pass, and the centroid clip.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "geometry/refine.h"
#include "geometry/tests/fixtures.h"
#include "testing/deadline.h"
#include "testing/segment_walk.h"
#include "simhost/testapi.h"

namespace {

using geometry_test::Chain;
using geometry_test::Count;
using geometry_test::Facet;

struct XY {
  double x, y;
};

// Heights on the plane z = 1 + x + 2y, so that every vertex made from an edge or
// a face must land on it.
double Plane(double x, double y) { return 1 + x + 2 * y; }
FACET_NODE OnPlane(XY a, XY b, XY c) {
  return Facet({a.x, a.y, Plane(a.x, a.y)}, {b.x, b.y, Plane(b.x, b.y)}, {c.x, c.y, Plane(c.x, c.y)});
}

double SignedPlanArea(const FACET_NODE* f) {
  return ((f->B[0] - f->A[0]) * (f->C[1] - f->A[1]) - (f->C[0] - f->A[0]) * (f->B[1] - f->A[1])) / 2;
}

double TotalPlanArea(const FACET_NODE* head) {
  double total = 0;
  for (; head; head = head->next) total += std::fabs(MAIN_FacetAreaPlan(head));
  return total;
}

// Every corner lies on the plane and every face keeps the counter-clockwise sense.
void ExpectOnPlaneAndCounterClockwise(const FACET_NODE* head) {
  for (const FACET_NODE* f = head; f; f = f->next) {
    for (const double* p : {f->A, f->B, f->C}) EXPECT_NEAR(p[2], Plane(p[0], p[1]), 1e-9) << p[0] << "," << p[1];
    EXPECT_GT(SignedPlanArea(f), 0);
  }
}

std::vector<SEGMENT_NODE> Segments(const SEGMENT_NODE* head) {
  std::vector<SEGMENT_NODE> out;
  for (; head; head = head->next) out.push_back(*head);
  return out;
}

std::vector<std::vector<double>> Points(const POINT_NODE* top) {
  std::vector<std::vector<double>> out;
  for (; top; top = top->next) out.push_back({top->x, top->y, top->z});
  return out;
}

class Refine : public ::testing::Test {
protected:
  void SetUp() override { mark_ = simhost::eventCount(); }
  void TearDown() override {
    MAIN_FreeFacets(&faces_);
    MAIN_FreeSegments(&segments_);
    EXPECT_EQ(MAIN_PointStack, nullptr);
    MAIN_FreePoints(&MAIN_PointStack);
  }
  void AddFace(const FACET_NODE& f) { MAIN_AppendFacet(&faces_, &f); }
  void AddSegment(XY p, XY q) { segments_ = new SEGMENT_NODE{{p.x, p.y, 500}, {q.x, q.y, -500}, segments_}; }
  std::wstring Printed() const { return simhost::printedText(mark_); }

  FACET_NODE* faces_ = nullptr;
  SEGMENT_NODE* segments_ = nullptr;
  size_t mark_ = 0;
};

// ---- breakline pairs ---------------------------------------------------------------

TEST(Breaklines, FlatNestedAndMixedGiveTheSamePairs) {
  auto flat = [](Chain& c) { c.Begin().Point(1, 1, 1).Point(2, 2, 2).Point(3, 3, 3).Point(4, 4, 4).End(); };
  auto nested = [](Chain& c) {
    c.Begin().Begin().Point(1, 1, 1).Point(2, 2, 2).End().Begin().Point(3, 3, 3).Point(4, 4, 4).End().End();
  };
  auto mixed = [](Chain& c) {
    c.Begin().Point(1, 1, 1).Point(2, 2, 2).Begin().Point(3, 3, 3).Point(4, 4, 4).End().End();
  };
  for (auto build : {+flat, +nested, +mixed}) {
    Chain chain;
    build(chain);
    chain.Begin().Point(9, 9, 9).Point(8, 8, 8).End(); // the argument after it is not read
    SEGMENT_NODE* segments = nullptr;
    POINT_NODE* stack = nullptr;
    MAIN_ReadBreaklines(chain.Head(), &segments, &stack);
    const auto s = Segments(segments);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].p[0], 3.0); // newest first
    EXPECT_EQ(s[0].q[0], 4.0);
    EXPECT_EQ(s[1].p[0], 1.0);
    EXPECT_EQ(s[1].q[2], 2.0);
    // Only the first point of each pair, the last pair's on top.
    EXPECT_EQ(Points(stack), (std::vector<std::vector<double>>{{3, 3, 3}, {1, 1, 1}}));
    MAIN_FreeSegments(&segments);
    MAIN_FreePoints(&stack);
  }
}

TEST(Breaklines, ForeignItemsUnpairedPointsAndAMissingListEnd) {
  Chain chain;
  // A real before the first pair, a string-like nil between pairs, an unpaired
  // point before a list end, and a chain that stops without closing the list.
  chain.Begin()
      .Real(1.5)
      .Point(1, 0, 0)
      .Point(2, 0, 0)
      .Nil()
      .Begin()
      .Point(5, 0, 0)
      .End()
      .Point(3, 0, 0)
      .Point(4, 0, 0)
      .Point(6, 0, 0);
  SEGMENT_NODE* segments = nullptr;
  POINT_NODE* stack = nullptr;
  MAIN_ReadBreaklines(chain.Head(), &segments, &stack);
  const auto s = Segments(segments);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].p[0], 3.0);
  EXPECT_EQ(s[1].p[0], 1.0);
  EXPECT_EQ(Points(stack).size(), 2u);
  MAIN_FreeSegments(&segments);
  MAIN_FreePoints(&stack);
}

// ---- point pass ------------------------------------------------------------------------

TEST_F(Refine, PointsSplitTheFaceThatHoldsThemAtTheFacesHeight) {
  // A square as two faces; the plane z = 12.5 everywhere.
  AddFace(Facet({0, 0, 12.5}, {10, 0, 12.5}, {10, 10, 12.5}));
  AddFace(Facet({0, 0, 12.5}, {10, 10, 12.5}, {0, 10, 12.5}));
  const ads_point inside = {7, 2, 100}, onEdge = {5, 5, 0}, outside = {20, 5, 0};
  MAIN_PushPoint(&MAIN_PointStack, onEdge);
  MAIN_PushPoint(&MAIN_PointStack, outside);
  MAIN_PushPoint(&MAIN_PointStack, inside);
  ASSERT_EQ(MAIN_RefineFacets(&faces_, nullptr, nullptr, 0), 1);
  EXPECT_EQ(MAIN_PointStack, nullptr);
  ASSERT_EQ(Count(faces_), 4);
  // The untouched face first, then (P, A, B), (P, B, C), (P, C, A).
  EXPECT_EQ(faces_->B[1], 10.0);
  const FACET_NODE* f = faces_->next;
  const double expected[3][2] = {{0, 0}, {10, 0}, {10, 10}};
  for (int i = 0; i < 3; ++i, f = f->next) {
    EXPECT_EQ(f->A[0], 7.0);
    EXPECT_EQ(f->A[2], 12.5) << "the face's height, not the point's";
    EXPECT_EQ(f->B[0], expected[i][0]);
    EXPECT_EQ(f->B[1], expected[i][1]);
    EXPECT_EQ(f->C[0], expected[(i + 1) % 3][0]);
    EXPECT_EQ(f->C[1], expected[(i + 1) % 3][1]);
  }
  EXPECT_NEAR(TotalPlanArea(faces_), 100.0, 1e-9);
}

TEST_F(Refine, TheLastPairsPointGoesInFirst) {
  AddFace(OnPlane({0, 0}, {10, 0}, {0, 10}));
  const ads_point p1 = {1, 0.5, 0}, p2 = {2, 2, 0};
  MAIN_PushPoint(&MAIN_PointStack, p1);
  MAIN_PushPoint(&MAIN_PointStack, p2);
  ASSERT_EQ(MAIN_RefineFacets(&faces_, nullptr, nullptr, 0), 1);
  ASSERT_EQ(Count(faces_), 5);
  // P2 split the face first; P1 then split one of P2's faces: the tail is P1's.
  const FACET_NODE* f = faces_;
  for (int i = 0; i < 2; ++i, f = f->next) EXPECT_EQ(f->A[0], 2.0);
  for (int i = 0; i < 3; ++i, f = f->next) EXPECT_EQ(f->A[0], 1.0);
  ExpectOnPlaneAndCounterClockwise(faces_);
  EXPECT_NEAR(TotalPlanArea(faces_), 50.0, 1e-9);
}

TEST_F(Refine, APointInAClockwiseFaceIsDropped) {
  AddFace(OnPlane({0, 0}, {0, 10}, {10, 0}));
  const ads_point p = {1, 1, 0};
  MAIN_PushPoint(&MAIN_PointStack, p);
  ASSERT_EQ(MAIN_RefineFacets(&faces_, nullptr, nullptr, 0), 1);
  EXPECT_EQ(Count(faces_), 1);
}

// ---- segment pass ------------------------------------------------------------------------

struct SplitCase {
  const char* what;
  XY a, b, c;
  XY p, q;
  std::vector<std::vector<XY>> faces; // expected, in order
};

TEST_F(Refine, EachSplitCaseAppendsItsFacesInOrder) {
  const XY A{0, 0}, B{10, 0}, C{0, 10};
  const XY A2{0, 0}, B2{10, 0}, C2{5, 2};  // a flat triangle for case 5's first diagonal
  const XY A3{0, 0}, B3{10, 0}, C3{5, 10}; // isosceles: a tie in case 6
  const std::vector<SplitCase> cases = {
      {"1: from A across B-C", A, B, C, {0, 0}, {10, 10}, {{A, B, {5, 5}}, {A, {5, 5}, C}}},
      {"2: from B across C-A", A, B, C, {10, 0}, {-10, 10}, {{{0, 5}, B, C}, {A, B, {0, 5}}}},
      {"3: to C across A-B", A, B, C, {5, -10}, {0, 10}, {{A, {2.5, 0}, C}, {{2.5, 0}, B, C}}},
      {"4: A-B and A-C, diagonal K-C",
       A,
       B,
       C,
       {1.5, -1},
       {-0.5, 3},
       {{A, {1, 0}, {0, 2}}, {{1, 0}, B, C}, {{1, 0}, C, {0, 2}}}},
      {"4: A-B and A-C, diagonal N-B",
       A,
       B,
       C,
       {4, -1},
       {-1, 1.5},
       {{A, {2, 0}, {0, 1}}, {{0, 1}, B, C}, {{2, 0}, B, {0, 1}}}},
      {"4: a tie takes the diagonal through N",
       A,
       B,
       C,
       {3, -1},
       {-1, 3},
       {{A, {2, 0}, {0, 2}}, {{0, 2}, B, C}, {{2, 0}, B, {0, 2}}}},
      {"5: A-B and B-C, diagonal N-A",
       A,
       B,
       C,
       {7, -1},
       {11, 3},
       {{B, {9, 1}, {8, 0}}, {{9, 1}, C, A}, {{8, 0}, {9, 1}, A}}},
      {"5: A-B and B-C, diagonal K-C",
       A2,
       B2,
       C2,
       {10.5, -0.8},
       {5.4, 1.92},
       {{B2, {6, 1.6}, {9, 0}}, {{9, 0}, C2, A2}, {{6, 1.6}, C2, {9, 0}}}},
      {"6: B-C and A-C, diagonal K-A",
       A,
       B,
       C,
       {-1, 8},
       {3, 8},
       {{C, {0, 8}, {2, 8}}, {{2, 8}, A, B}, {{0, 8}, A, {2, 8}}}},
      {"6: a tie takes the diagonal through N",
       A3,
       B3,
       C3,
       {-1, 5},
       {11, 5},
       {{C3, {2.5, 5}, {7.5, 5}}, {{2.5, 5}, A3, B3}, {{2.5, 5}, B3, {7.5, 5}}}},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.what);
    AddFace(OnPlane(c.a, c.b, c.c));
    AddSegment(c.p, c.q);
    const double area = TotalPlanArea(faces_);
    ASSERT_EQ(MAIN_RefineFacets(&faces_, segments_, nullptr, 0), 1);
    ASSERT_EQ(Count(faces_), static_cast<int>(c.faces.size()));
    const FACET_NODE* f = faces_;
    for (const auto& expected : c.faces) {
      const double* got[3] = {f->A, f->B, f->C};
      for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(got[i][0], expected[i].x, 1e-9);
        EXPECT_NEAR(got[i][1], expected[i].y, 1e-9);
      }
      f = f->next;
    }
    ExpectOnPlaneAndCounterClockwise(faces_);
    EXPECT_NEAR(TotalPlanArea(faces_), area, 1e-9);
    MAIN_FreeFacets(&faces_);
    MAIN_FreeSegments(&segments_);
  }
}

TEST_F(Refine, SegmentsThatDoNotCutAFaceLeaveItWhole) {
  const XY A{0, 0}, B{10, 0}, C{0, 10};
  const struct {
    const char* what;
    XY p, q;
  } cases[] = {
      {"through corner A without ending there, across B-C", {-1, -1}, {10, 10}},
      {"ending inside the face", {-1, 5}, {2, 5}},
      {"outside the face", {20, 0}, {20, 10}},
      {"along edge A-B", {-5, 0}, {15, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AddFace(OnPlane(A, B, C));
    AddSegment(c.p, c.q);
    ASSERT_EQ(MAIN_RefineFacets(&faces_, segments_, nullptr, 0), 1);
    EXPECT_EQ(Count(faces_), 1);
    MAIN_FreeFacets(&faces_);
    MAIN_FreeSegments(&segments_);
  }
}

TEST_F(Refine, ASquareTinWithBreaklinesKeepsItsAreaAndSurface) {
  // A 4 x 4 grid of squares, each as two counter-clockwise faces, on the plane.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      const double x = i * 10, y = j * 10;
      AddFace(OnPlane({x, y}, {x + 10, y}, {x + 10, y + 10}));
      AddFace(OnPlane({x, y}, {x + 10, y + 10}, {x, y + 10}));
    }
  // Each breakline starts inside a face (its first point is inserted) and ends
  // beyond the surface; the two cross each other.
  AddSegment({3, 2}, {45, 25});
  AddSegment({5, 38}, {33, -2});
  const ads_point p1 = {3, 2, 0}, p2 = {5, 38, 0};
  MAIN_PushPoint(&MAIN_PointStack, p1);
  MAIN_PushPoint(&MAIN_PointStack, p2);
  ASSERT_EQ(MAIN_RefineFacets(&faces_, segments_, nullptr, 0), 1);
  EXPECT_GT(Count(faces_), 32 + 2 * 8);
  EXPECT_NEAR(TotalPlanArea(faces_), 1600.0, 1e-8);
  ExpectOnPlaneAndCounterClockwise(faces_);
  // No face is crossed by a breakline any more.
  for (const SEGMENT_NODE* s = segments_; s; s = s->next) {
    const ads_point p = {s->p[0], s->p[1], 0}, q = {s->q[0], s->q[1], 0};
    for (const FACET_NODE* f = faces_; f; f = f->next) {
      const ads_point a = {f->A[0], f->A[1], 0}, b = {f->B[0], f->B[1], 0}, c = {f->C[0], f->C[1], 0};
      ads_point k;
      EXPECT_EQ(MAIN_SegmentsIntersect(p, q, a, b, 1, k) + MAIN_SegmentsIntersect(p, q, b, c, 1, k) +
                    MAIN_SegmentsIntersect(p, q, c, a, 1, k),
                0);
    }
  }
}

// A 7 x 7 grid of squares over 100 m, two faces each, with two breaklines,
// moved by 1e11: doubles there lie 1.5e-5 apart, too far to place a crossing
// within 1e-6 of the segment, and the segment pass splits its own pieces again
// and again. It stops at the first split beyond the faces that stood when the
// segment began: the faces it holds then are those of the plain list walk that
// counts that bound on its own, corner for corner in plan. At 1e6 and 3e10 the
// same surface is refined to the end.
TEST_F(Refine, SegmentPassStopsAtTheFirstSplitBeyondTheFacesThatStood) {
  for (const double offset : {1e11, 1e6, 3e10}) {
    SCOPED_TRACE(offset);
    const double step = 100.0 / 7;
    for (int i = 0; i < 7; ++i)
      for (int j = 0; j < 7; ++j) {
        const XY a = {offset + i * step, offset + j * step}, c = {offset + (i + 1) * step, offset + (j + 1) * step};
        AddFace(OnPlane(a, {c.x, a.y}, c));
        AddFace(OnPlane(a, c, {a.x, c.y}));
      }
    AddSegment({offset + 21.3, offset + 61.9}, {offset + 52.9, offset + 13.1});
    AddSegment({offset + 52.7, offset + 0.2}, {offset + 37.0, offset + 53.6});
    FACET_NODE* walked = nullptr;
    for (const FACET_NODE* f = faces_; f; f = f->next) MAIN_AppendFacet(&walked, f);
    const bool ends = segment_walk::Walk(&walked, segments_);
    EXPECT_EQ(ends, offset != 1e11);

    const size_t mark = simhost::eventCount();
    {
      const Deadline deadline(30, "the segment pass at 1e11");
      EXPECT_EQ(MAIN_RefineFacets(&faces_, segments_, nullptr, 0), ends ? 1 : 0);
    }
    EXPECT_EQ(simhost::printedText(mark),
              ends ? L""
                   : L"\nFOUT : MAIN.ARX : breeklijnen niet in te passen, de coördinaten zijn te groot voor de "
                     L"tolerantie van 1e-6 !");
    EXPECT_GT(Count(faces_), 98 + 2 * 7);
    ASSERT_EQ(Count(faces_), Count(walked));
    for (const FACET_NODE *f = faces_, *w = walked; f; f = f->next, w = w->next)
      for (int k = 0; k < 2; ++k) {
        ASSERT_EQ(f->A[k], w->A[k]);
        ASSERT_EQ(f->B[k], w->B[k]);
        ASSERT_EQ(f->C[k], w->C[k]);
      }
    MAIN_FreeFacets(&walked);
    MAIN_FreeFacets(&faces_);
    MAIN_FreeSegments(&segments_);
  }
}

// ---- clip -----------------------------------------------------------------------------------

TEST_F(Refine, ClipKeepsTheFacesWhoseCentroidIsInside) {
  const struct {
    const char* what;
    std::vector<POLYGON_VERTEX> polygon;
    int left;
  } cases[] = {
      {"lower-right half", {{-1, -1, 0}, {11, -1, 0}, {11, 11, 0}}, 1},
      {"all of it", {{-1, -1, 0}, {11, -1, 0}, {11, 11, 0}, {-1, 11, 0}}, 2},
      {"one vertex", {{5, 5, 0}}, 0},
      {"two vertices", {{0, 0, 0}, {10, 10, 0}}, 0},
      {"missing the surface", {{20, 20, 0}, {30, 20, 0}, {30, 30, 0}}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AddFace(OnPlane({0, 0}, {10, 10}, {0, 10}));
    AddFace(OnPlane({0, 0}, {10, 0}, {10, 10}));
    ASSERT_EQ(MAIN_RefineFacets(&faces_, nullptr, c.polygon.data(), static_cast<int>(c.polygon.size())), 1);
    ASSERT_EQ(Count(faces_), c.left);
    if (c.left == 1) {
      EXPECT_EQ(faces_->B[1], 0.0);
    }
    MAIN_FreeFacets(&faces_);
  }
}

} // namespace
