// Plan predicates, areas and list operations of the face-list routines.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/facets.h"
#include "geometry/tests/fixtures.h"

namespace {

using geometry_test::Facet;

// A, B, C counter-clockwise in plan: the sense in which points are found inside.
const FACET_NODE kTriangle = Facet({0, 0, 1}, {10, 0, 2}, {0, 10, 3});

TEST(PointInFacet, InsideEdgeCornerAndTurningSense) {
  struct Case {
    const char* what;
    double x, y;
    bool clockwise;
    int inside;
  };
  const Case cases[] = {
      {"interior", 2, 2, false, 1},        {"on edge A-B", 5, 0, false, 0},
      {"on edge B-C", 5, 5, false, 0},     {"on edge C-A", 0, 5, false, 0},
      {"corner A", 0, 0, false, 0},        {"corner B", 10, 0, false, 0},
      {"corner C", 0, 10, false, 0},       {"outside", 6, 6, false, 0},
      {"beyond A-B", 5, -0.001, false, 0}, {"interior of a clockwise facet", 2, 2, true, 0},
  };
  const FACET_NODE clockwise = Facet(kTriangle.A, kTriangle.C, kTriangle.B);
  for (const Case& c : cases) {
    const double p[3] = {c.x, c.y, 0};
    int flag = 7;
    EXPECT_EQ(MAIN_PointInFacet(p, c.clockwise ? &clockwise : &kTriangle, &flag), c.inside) << c.what;
    EXPECT_EQ(flag, c.inside ? 0 : 7) << c.what << ": the flag is cleared only for a point inside";
  }
}

TEST(PointInFacet, TheTurnOfAFacetSaysWhetherAnyPointCanBeFound) {
  const double inf = INFINITY, nan = NAN;
  struct Case {
    const char* what;
    FACET_NODE facet;
    int turn;
  };
  const Case cases[] = {
      {"counter-clockwise", kTriangle, 1},
      {"clockwise", Facet(kTriangle.A, kTriangle.C, kTriangle.B), -1},
      {"a sliver the other way", Facet({0, 0, 0}, {10, 1e-9, 0}, {20, 0, 0}), -1},
      {"corners on one line", Facet({0, 0, 0}, {5, 5, 9}, {10, 10, 0}), 0},
      {"two corners alike", Facet({0, 0, 0}, {0, 0, 0}, {10, 3, 0}), 0},
      {"upright: one line in plan", Facet({1, 1, 0}, {1, 1, 5}, {4, 4, 2}), 0},
      {"a corner at infinity", Facet({0, 0, 0}, {inf, 0, 0}, {0, 10, 0}), 0},
      {"a corner not a number", Facet({0, 0, 0}, {10, nan, 0}, {0, 10, 0}), 0},
  };
  FACET_NODE* list = nullptr;
  for (const Case& c : cases) {
    EXPECT_EQ(MAIN_FacetTurn(&c.facet), c.turn) << c.what;
    MAIN_AppendFacet(&list, &c.facet);
    // A facet of either other turn holds no point: not even its own centroid.
    double centroid[3] = {0, 0, 0};
    MAIN_FacetCentroid(centroid, &c.facet);
    int flag = 1;
    if (c.turn != 1) {
      EXPECT_EQ(MAIN_PointInFacet(centroid, &c.facet, &flag), 0) << c.what;
    }
  }
  EXPECT_EQ(MAIN_CountClockwiseFacets(list), 2);
  EXPECT_EQ(MAIN_CountClockwiseFacets(nullptr), 0);
  MAIN_FreeFacets(&list);
}

TEST(PlanPredicates, TurningSenseAndSideOfLine) {
  const double a[3] = {0, 0, 0}, b[3] = {10, 0, 0};
  struct Case {
    double x, y;
    int ccw, side;
  };
  const Case cases[] = {
      {5, 1, 1, 2},  // left of a->b: counter-clockwise
      {5, -1, 0, 1}, // right
      {5, 0, 0, 0},  // on the line
      {20, 0, 0, 0}, // on the line beyond b
  };
  for (const Case& c : cases) {
    const double p[3] = {c.x, c.y, 99};
    EXPECT_EQ(MAIN_IsCounterClockwise(p, a, b), c.ccw) << c.x << "," << c.y;
    EXPECT_EQ(MAIN_SideOfLine(p, a, b), c.side) << c.x << "," << c.y;
  }
}

TEST(PlanPredicates, SamePointAndDistances) {
  const double a[3] = {1, 1, 0};
  const double near[3] = {1 + 0.9e-6, 1, 50}; // heights do not count
  const double far[3] = {1 + 1.1e-6, 1, 0};
  EXPECT_EQ(MAIN_SamePoint2D(a, near), 1);
  EXPECT_EQ(MAIN_SamePoint2D(a, far), 0);
  const double b[3] = {4, 5, 100};
  EXPECT_DOUBLE_EQ(MAIN_SquaredDistance2D(a, b), 25.0);
  EXPECT_DOUBLE_EQ(MAIN_Distance2D(a, b), 5.0);
  // In space, with the strict bound.
  ads_point p = {0, 0, 0}, q = {0, 0, 0.001};
  EXPECT_FALSE(MAIN_WithinTolerance(p, q, 0.001));
  EXPECT_TRUE(MAIN_WithinTolerance(p, q, 0.0011));
}

TEST(PlanPredicates, PointOnSegmentNearEitherEndAndAlongIt) {
  ads_point a = {0, 0, 0}, b = {10, 0, 0};
  struct Case {
    const char* what;
    double x, y, z;
    bool on;
  };
  const Case cases[] = {
      {"0.0009 from the first end", -0.0009, 0, 0, true},        {"0.0009 from the second end", 10.0009, 0, 0, true},
      {"0.0009 off the first end sideways", 0, 0.0009, 0, true}, {"middle", 5, 0, 0, true},
      {"0.002 beside the middle", 5, 0.002, 0, false},           {"beyond the second end", 10.01, 0, 0, false},
      {"above the middle (distances in space)", 5, 0, 1, false},
  };
  for (const Case& c : cases) {
    ads_point p = {c.x, c.y, c.z};
    EXPECT_EQ(MAIN_PointOnSegment(p, a, b), c.on) << c.what;
    EXPECT_EQ(MAIN_PointOnSegment(p, b, a), c.on) << c.what << " (segment reversed)";
  }
}

TEST(PlanPredicates, SegmentsIntersectLeavesOutCrossingsAtTheSecondSegmentsEnds) {
  ads_point a1 = {0, 0, 0}, a2 = {10, 10, 0};
  ads_point b1 = {0, 10, 0}, b2 = {10, 0, 0};
  ads_point out = {-1, -1, -1};
  EXPECT_EQ(MAIN_SegmentsIntersect(a1, a2, b1, b2, 1, out), 1);
  EXPECT_NEAR(out[0], 5, 1e-12);
  EXPECT_NEAR(out[1], 5, 1e-12);

  // Through an end of the second segment (within 1e-6): not a crossing.
  ads_point c1 = {5, 5 + 0.5e-6, 0}, c2 = {20, 5, 0};
  EXPECT_EQ(MAIN_SegmentsIntersect(a1, a2, c1, c2, 1, out), 0);
  // Parallel and disjoint.
  ads_point d1 = {1, 0, 0}, d2 = {11, 10, 0};
  EXPECT_EQ(MAIN_SegmentsIntersect(a1, a2, d1, d2, 1, out), 0);
  // The lines meet beyond the first segment: only with the on-both flag 0.
  ads_point e1 = {20, 0, 0}, e2 = {20, 30, 0};
  EXPECT_EQ(MAIN_SegmentsIntersect(a1, a2, e1, e2, 1, out), 0);
  EXPECT_EQ(MAIN_SegmentsIntersect(a1, a2, e1, e2, 0, out), 1);
  EXPECT_NEAR(out[1], 20, 1e-9);
}

TEST(FacetHeights, PlaneAndEdgeHeights) {
  // Plane z = 1 + 0.1 x + 0.2 y.
  const FACET_NODE f = Facet({0, 0, 1}, {10, 0, 2}, {0, 10, 3});
  const double p[2] = {2, 3};
  EXPECT_NEAR(MAIN_PlaneZ(p, &f), 1 + 0.2 + 0.6, 1e-12);
  // The same plane with the corners in the other turning sense.
  const FACET_NODE g = Facet(f.A, f.C, f.B);
  EXPECT_NEAR(MAIN_PlaneZ(p, &g), 1.8, 1e-12);

  ads_point p1 = {0, 0, 10}, p2 = {3, 4, 20};
  const double quarter[3] = {0.75, 1, -99};
  EXPECT_NEAR(MAIN_EdgeZ(p1, p2, quarter), 12.5, 1e-12);
  ads_point level = {3, 4, 10};
  EXPECT_EQ(MAIN_EdgeZ(p1, level, quarter), 10.0);
  // Ends that coincide in plan at one height: no division.
  EXPECT_EQ(MAIN_EdgeZ(p1, p1, quarter), 10.0);
}

TEST(FacetAreas, HeronInSpaceAndInPlan) {
  // Legs 4 and 5 in plan: plan area 10; tilted by heights, a larger area in space.
  const FACET_NODE f = Facet({0, 0, 0}, {4, 0, 0}, {0, 5, 3});
  EXPECT_NEAR(MAIN_FacetAreaPlan(&f), 10.0, 1e-12);
  EXPECT_NEAR(MAIN_FacetArea3D(&f), 0.5 * std::sqrt(4.0 * 4.0 * (25 + 9)), 1e-12);
  EXPECT_NEAR(MAIN_FacetPrismVolume(&f), 10.0, 1e-12); // mean height 1
  const FACET_NODE below = Facet({0, 0, -3}, {4, 0, -3}, {0, 5, -3});
  EXPECT_NEAR(MAIN_FacetPrismVolume(&below), -30.0, 1e-12);
}

TEST(FacetAreas, NearlyCollinearCornersGiveZeroNotNaN) {
  // Heron's product comes out slightly negative for these three points.
  const FACET_NODE sliver = Facet({0, 0, 0}, {0.2, 0.6, 0}, {0.5, 1.5, 0});
  const double plan = MAIN_FacetAreaPlan(&sliver);
  const double space = MAIN_FacetArea3D(&sliver);
  EXPECT_EQ(plan, 0.0);
  EXPECT_EQ(space, 0.0);
  EXPECT_EQ(MAIN_FacetPrismVolume(&sliver), 0.0);
}

TEST(FacetPoints, CentroidAndCircumcentre) {
  const FACET_NODE f = Facet({0, 0, 5}, {6, 0, 5}, {0, 3, 5});
  double c[2];
  EXPECT_EQ(MAIN_FacetCentroid(c, &f), c);
  EXPECT_DOUBLE_EQ(c[0], 2.0);
  EXPECT_DOUBLE_EQ(c[1], 1.0);
  EXPECT_EQ(MAIN_Circumcenter(c, &f), c); // right angle at A: the hypotenuse's middle
  EXPECT_DOUBLE_EQ(c[0], 3.0);
  EXPECT_DOUBLE_EQ(c[1], 1.5);
}

// The circumcentre of a small triangle at survey coordinates is the one near the
// origin, moved: squaring coordinates of millions would round it by more than the
// triangle's size.
TEST(FacetPoints, CircumcentreOfASmallTriangleAtSurveyCoordinates) {
  const double origins[][2] = {{0, 0}, {150000, 170000}, {650000, 670000}, {700000, 5700000}, {-2e7, 6.5e7}};
  for (const auto& o : origins) {
    SCOPED_TRACE(o[1]);
    // Right angle at A, sides 1/16 and 1/32 m: the centre is the middle of B-C.
    const FACET_NODE f = Facet({o[0], o[1], 0}, {o[0] + 0.0625, o[1], 0}, {o[0], o[1] + 0.03125, 0});
    double c[2], u[2];
    EXPECT_EQ(MAIN_Circumcenter(c, &f), c);
    EXPECT_EQ(c[0], o[0] + 0.03125);
    EXPECT_EQ(c[1], o[1] + 0.015625);
    EXPECT_EQ(MAIN_CircumcenterOffset(u, &f), u);
    EXPECT_EQ(u[0], 0.03125);
    EXPECT_EQ(u[1], 0.015625);
  }
}

// ---- polygon -------------------------------------------------------------------

int Outside(const std::vector<POLYGON_VERTEX>& polygon, double x, double y) {
  const double p[3] = {x, y, 0};
  return MAIN_PointOutsidePolygon(polygon.data(), static_cast<int>(polygon.size()), p);
}

TEST(PointOutsidePolygon, SquareWithAndWithoutRepeatedFirstVertex) {
  const std::vector<POLYGON_VERTEX> open = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
  std::vector<POLYGON_VERTEX> closed = open;
  closed.push_back(open.front());
  struct Case {
    double x, y;
    int outside;
  };
  const Case cases[] = {
      {5, 5, 0},  // interior
      {-1, 5, 1}, // beyond the closing side
      {11, 5, 1}, // beyond the opposite side
      {5, 11, 1}, // above
      {5, -1, 1}, // below
      {9.999, 0.001, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Outside(open, c.x, c.y), c.outside) << c.x << "," << c.y;
    EXPECT_EQ(Outside(closed, c.x, c.y), c.outside) << c.x << "," << c.y << " (first vertex repeated)";
  }
  EXPECT_EQ(Outside({}, 5, 5), 1);
}

TEST(PointOutsidePolygon, VertexAtThePointsHeight) {
  // A boundary that passes the point's height at a vertex is crossed once.
  EXPECT_EQ(Outside({{10, 0, 0}, {15, 5, 0}, {10, 10, 0}}, 12, 5), 0);
  // A local peak at the point's height is crossed twice, a local valley not at all:
  // a point to the left of either triangle is outside.
  EXPECT_EQ(Outside({{10, 0, 0}, {15, 5, 0}, {20, 0, 0}}, 0, 5), 1);
  EXPECT_EQ(Outside({{10, 10, 0}, {15, 5, 0}, {20, 10, 0}}, 0, 5), 1);
  // Inside a larger polygon whose top dips to a valley at the point's height:
  // the ray meets the valley, which does not count, then the right side once.
  EXPECT_EQ(Outside({{0, 0, 0}, {30, 0, 0}, {30, 10, 0}, {20, 5, 0}, {10, 10, 0}, {0, 10, 0}}, 5, 5), 0);
  // Below a peak of the bottom side: the peak counts twice, the right side once.
  EXPECT_EQ(Outside({{0, 0, 0}, {10, 0, 0}, {20, 5, 0}, {30, 0, 0}, {30, 10, 0}, {0, 10, 0}}, 5, 5), 0);
  // One or two vertices enclose nothing.
  EXPECT_EQ(Outside({{5, 5, 0}}, 5, 5), 1);
  EXPECT_EQ(Outside({{0, 0, 0}, {10, 10, 0}}, 5, 5), 1);
}

// ---- lists -------------------------------------------------------------------------

TEST(FacetLists, AppendPushRemoveAndFree) {
  FACET_NODE* head = nullptr;
  const FACET_NODE f1 = Facet({0, 0, 1}, {1, 0, 1}, {0, 1, 1});
  const FACET_NODE f1High = Facet({0, 0, 9}, {1, 0, 9}, {0, 1, 9}); // same plan corners
  const FACET_NODE f2 = Facet({5, 5, 0}, {6, 5, 0}, {5, 6, 0});
  EXPECT_EQ(MAIN_AppendFacet(&head, &f1), nullptr);
  FACET_NODE* first = head;
  EXPECT_EQ(MAIN_AppendFacet(&head, &f2), first);
  EXPECT_EQ(MAIN_AppendFacet(&head, &f1High), first->next);
  MAIN_PushFacet(&head, &f2);
  ASSERT_EQ(geometry_test::Count(head), 4);
  EXPECT_EQ(head->next, first);

  // Given the third node, the first node with those plan corners goes.
  MAIN_RemoveFacet(first->next->next, &head);
  ASSERT_EQ(geometry_test::Count(head), 3);
  EXPECT_EQ(head->next->A[0], 5.0);
  EXPECT_EQ(head->next->next->A[2], 9.0) << "the later face with the same plan corners stays";
  // No match: nothing changes.
  const FACET_NODE other = Facet({7, 7, 0}, {8, 7, 0}, {7, 8, 0});
  MAIN_RemoveFacet(&other, &head);
  EXPECT_EQ(geometry_test::Count(head), 3);
  MAIN_FreeFacets(&head);
  EXPECT_EQ(head, nullptr);
}

TEST(SegmentAndPointLists, RemoveSegmentPopAndFree) {
  SEGMENT_NODE* segments = nullptr;
  auto add = [&](double x) { segments = new SEGMENT_NODE{{x, 0, 0}, {x, 1, 0}, segments}; };
  add(1);
  add(2);
  add(3);
  const SEGMENT_NODE two = {{2, 0, 0}, {2, 1, 0}, nullptr};
  const SEGMENT_NODE twoHigher = {{2, 0, 0}, {2, 1, 0.5}, nullptr};
  MAIN_RemoveSegment(&twoHigher, &segments); // heights count for segments
  MAIN_RemoveSegment(&two, &segments);
  ASSERT_NE(segments, nullptr);
  EXPECT_EQ(segments->p[0], 3.0);
  EXPECT_EQ(segments->next->p[0], 1.0);
  EXPECT_EQ(segments->next->next, nullptr);
  MAIN_FreeSegments(&segments);
  EXPECT_EQ(segments, nullptr);

  POINT_NODE* stack = nullptr;
  MAIN_PopPoint(&stack); // nothing on an empty stack
  EXPECT_EQ(stack, nullptr);
  const ads_point p = {1, 2, 3}, q = {4, 5, 6};
  MAIN_PushPoint(&stack, p);
  MAIN_PushPoint(&stack, q);
  EXPECT_EQ(stack->x, 4.0);
  MAIN_PopPoint(&stack);
  EXPECT_EQ(stack->z, 3.0);
  MAIN_PopPoint(&stack);
  EXPECT_EQ(stack, nullptr);
}

TEST(PolygonReader, CopiesThe3DPointsUpToTheFirstListEnd) {
  geometry_test::Chain chain;
  chain.Begin().Point(0, 0, 7).Real(3.5).Point(10, 0, 7).Begin().Point(10, 10, 7).End().Point(99, 99, 0).End();
  const resbuf* list = chain.Head();
  ASSERT_EQ(MAIN_CountPolygonPoints(list), 3);
  POLYGON_VERTEX v[3] = {};
  MAIN_ReadPolygon(list, v);
  EXPECT_EQ(v[0].x, 0.0);
  EXPECT_EQ(v[1].x, 10.0);
  EXPECT_EQ(v[2].y, 10.0);
  EXPECT_EQ(v[2].z, 0.0) << "z is never written";

  // A chain that ends without a list end.
  geometry_test::Chain unclosed;
  unclosed.Begin().Point(1, 2, 0).Point(3, 4, 0);
  EXPECT_EQ(MAIN_CountPolygonPoints(unclosed.Head()), 2);
}

} // namespace
