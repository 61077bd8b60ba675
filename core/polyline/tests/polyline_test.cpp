// The polyline readers against polylines drawn in simhost: bulge arcs, point
// lists with arc points, vertex lists with chainage, segment lists, and names
// that are not of the kind a reader takes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "polyline/polyline.h"
#include "polyline/tests/drawn.h"
#include "simhost/drawing.h"
#include "simhost/testapi.h"

namespace {

using polyline_test::Last;
using polyline_test::LwPolyline;
using polyline_test::Polyline;

// The test's own pi, used to build expected angles, arc lengths and bearings.
const double kPi = 3.141592653589793;

// One listed point in the plane; the readers emit z as 0, so it is not kept.
struct P2 {
  double x, y;
  int flag = -1; // the end flag of a flagged list, -1 where there is none
};

// The items of a point list (and flags of a flagged one); the chain is released.
std::vector<P2> Points(resbuf* chain) {
  std::vector<P2> out;
  // flag holds the RTSHORT seen since the last point and is reset after each point. A plain list
  // therefore reads -1 throughout, while a flagged list carries each pair's flag onto its point.
  int flag = -1;
  for (const resbuf* rb = chain; rb; rb = rb->rbnext) {
    if (rb->restype == RTSHORT) {
      flag = rb->resval.rint;
    } else if (rb->restype == RTPOINT) {
      out.push_back({rb->resval.rpoint[0], rb->resval.rpoint[1], flag});
      flag = -1;
    } else {
      // Any other item type fails the test, but the walk goes on so that the chain is still
      // released below.
      ADD_FAILURE() << "item of type " << rb->restype;
    }
  }
  // Frees the chain the reader handed over, after the walk has copied everything out of it.
  acutRelRb(chain);
  return out;
}

void ExpectPoints(const std::vector<P2>& got, const std::vector<P2>& want) {
  // On a count mismatch, ASSERT ends only this helper, so neither list is indexed past its end.
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE("point " + std::to_string(i));
    // Coordinates are matched within 1e-9 because arc points come from sin and cos; flags must be
    // equal.
    EXPECT_NEAR(got[i].x, want[i].x, 1e-9);
    EXPECT_NEAR(got[i].y, want[i].y, 1e-9);
    EXPECT_EQ(got[i].flag, want[i].flag);
  }
}

// Ten points of the half circle from (0,0) counter-clockwise about (5,0), then (10,0).
std::vector<P2> HalfCircle() {
  std::vector<P2> want;
  for (int i = 0; i < 10; ++i) {
    // Angle pi + i pi/10 about (5,0) with radius 5: i = 0 is (0,0) and i = 5 is (5,-5), the bottom
    // of the arc, as a counter-clockwise turn from the left end gives.
    const double a = kPi + i * kPi / 10;
    want.push_back({5 + 5 * std::cos(a), 5 * std::sin(a)});
  }
  // The last vertex is listed exactly, not computed on the arc.
  want.push_back({10, 0});
  return want;
}

class Readers : public ::testing::Test {
protected:
  // Each test starts in a fresh session and records the counters. TearDown requires the same
  // counters at the end, so a reader that leaves behind anything counted fails the test that
  // called it.
  void SetUp() override {
    simhost::resetSession();
    before_ = simhost::counters();
  }
  void TearDown() override {
    EXPECT_EQ(simhost::counters(), before_);
    simhost::resetSession();
  }
  simhost::Counters before_;
};

TEST_F(Readers, BulgeArcRecord) {
  // Bulge tan(pi/8) gives A = 4 atan(tan(pi/8)) = pi/2.
  const double q = std::tan(kPi / 8); // a quarter circle
  // Bulge 1 on chord (0,0)-(10,0) is a half circle centred on the midpoint. +q and -q mirror the
  // quarter circle to centres (5,5) and (5,-5). The last row runs up at height 7 with -q: chord
  // angle pi/2 minus baseAngle pi/4 points from (3,4) at pi/4, distance 5 sqrt 2, to (8,9). The
  // external value is sqrt(50 + 50) - 5 sqrt 2 = 10 - 5 sqrt 2.
  struct Case {
    double bulge;
    ads_point p, q;
    double cx, cy, radius, angle, arcLength, tangent, external, baseAngle;
  } cases[] = {
      {1, {0, 0, 0}, {10, 0, 0}, 5, 0, 5, kPi, 5 * kPi, 5 / std::cos(kPi / 2), 0, 0},
      {q,
       {0, 0, 0},
       {10, 0, 0},
       5,
       5,
       5 * std::sqrt(2.0),
       kPi / 2,
       5 * std::sqrt(2.0) * kPi / 2,
       5 * std::sqrt(2.0),
       10 - 5 * std::sqrt(2.0),
       kPi / 4},
      {-q,
       {0, 0, 0},
       {10, 0, 0},
       5,
       -5,
       5 * std::sqrt(2.0),
       kPi / 2,
       5 * std::sqrt(2.0) * kPi / 2,
       5 * std::sqrt(2.0),
       10 - 5 * std::sqrt(2.0),
       kPi / 4},
      {-q,
       {3, 4, 7},
       {3, 14, 7},
       8,
       9,
       5 * std::sqrt(2.0),
       kPi / 2,
       5 * std::sqrt(2.0) * kPi / 2,
       5 * std::sqrt(2.0),
       10 - 5 * std::sqrt(2.0),
       kPi / 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("bulge " + std::to_string(c.bulge) + " from y " + std::to_string(c.p[1]));
    BULGE_ARC arc;
    ASSERT_EQ(MAIN_BulgeArc(&arc, c.bulge, c.p, c.q), &arc);
    EXPECT_NEAR(arc.centreX, c.cx, 1e-9);
    EXPECT_NEAR(arc.centreY, c.cy, 1e-9);
    // centreZ is 0 even for the row at z 7.
    EXPECT_EQ(arc.centreZ, 0);
    EXPECT_NEAR(arc.radius, c.radius, 1e-9);
    EXPECT_NEAR(arc.angle, c.angle, 1e-12);
    EXPECT_NEAR(arc.arcLength, c.arcLength, 1e-9);
    EXPECT_NEAR(arc.chord, 10, 1e-12);
    EXPECT_NEAR(arc.baseAngle, c.baseAngle, 1e-12);
    if (std::fabs(c.bulge) != 1) { // a half circle has no finite tangent
      EXPECT_NEAR(arc.tangent, c.tangent, 1e-9);
      EXPECT_NEAR(arc.external, c.external, 1e-9);
    }
  }
}

TEST_F(Readers, PointListsFollowBulgesOfLightAndHeavyPolylines) {
  // The same vertices as an open and a closed LWPOLYLINE and heavy POLYLINE:
  // the closing segment is never followed.
  for (int flags : {0, 1}) {
    SCOPED_TRACE("flags " + std::to_string(flags));
    ads_name lw, heavy;
    // Bulge 1 sits on the first vertex of (0,0)-(10,0); with flags 1 the lists keep the same count
    // as with flags 0.
    ASSERT_TRUE(LwPolyline({{0, 0, 0, 1}, {10, 0}}, flags));
    Last(lw);
    ASSERT_TRUE(Polyline({{0, 0, 0, 1}, {10, 0}}, flags));
    Last(heavy);
    ExpectPoints(Points(MAIN_PointListLwPolyline(lw)), HalfCircle());
    ExpectPoints(Points(MAIN_PointListPolyline(heavy)), HalfCircle());
    // The curved list takes two steps of pi/2 from angle pi, giving (0,0) and (5,-5), then the
    // last vertex; the first and last points carry flag 1.
    ExpectPoints(Points(MAIN_PointListCurvedLwPolyline(lw)), {{0, 0, 1}, {5, -5, 0}, {10, 0, 1}});
  }
}

TEST_F(Readers, CurvedListCountsArcPointsByIncludedAngle) {
  // Straight, clockwise half circle, and an arc of 4 atan(3) = 4.996 radians
  // (still two points) and of 4 atan(10) = 5.88; 4 atan(20) = 6.08 gets three.
  ads_name name;
  // Straight (0,0)-(10,0) gives its start. Bulge -1 from (10,0) turns clockwise about (15,0) from
  // pi to pi/2, giving (10,0) and (15,5). Bulge 20 from (20,0) gives A = 6.08, so three steps of
  // A/3: (20,0) and two arc points. The last point is (30,0).
  ASSERT_TRUE(LwPolyline({{0, 0}, {10, 0, 0, -1}, {20, 0, 0, 20}, {30, 0}}));
  Last(name);
  // r = 5 / sin(A/2), about 50, because the chord is 10.
  const double a = 4 * std::atan(20.0), r = 5 / std::sin(a / 2);
  // Centre of the last arc: left of the chord (20,0)-(30,0), beyond it since A > pi.
  const double cx = 25, cy = -std::sqrt(r * r - 25);
  // The start angle of (20,0) about the centre, the angle the reader steps from.
  const double a0 = std::atan2(0 - cy, 20 - cx);
  ExpectPoints(Points(MAIN_PointListCurvedLwPolyline(name)),
               {{0, 0, 1},
                {10, 0, 0},
                {15, 5, 0},
                {20, 0, 0},
                {cx + r * std::cos(a0 + a / 3), cy + r * std::sin(a0 + a / 3), 0},
                {cx + r * std::cos(a0 + 2 * a / 3), cy + r * std::sin(a0 + 2 * a / 3), 0},
                {30, 0, 1}});
  // 4 atan(3) and 4 atan(10) stay below three steps, so each gives start, middle and end.
  for (double bulge : {3.0, 10.0}) {
    ASSERT_TRUE(LwPolyline({{0, 0, 0, bulge}, {10, 0}}));
    Last(name);
    EXPECT_EQ(Points(MAIN_PointListCurvedLwPolyline(name)).size(), 3u) << bulge;
  }
}

TEST_F(Readers, VertexListsCarryBulgeAndChainage) {
  // The expected chainages are 0, 5, 11 along a 3-4-5 leg and a leg of 6. The half circle on a
  // chord of 10 gives 0, then 5 pi, then + 10 for the straight leg; the last bulge 0.5 adds
  // nothing and the closed flag adds no closing length. The 3D row gives 0, 13, 25, and the
  // clockwise half circle gives 0, 5 pi.
  struct Case {
    const char* what;
    bool heavy;
    std::initializer_list<polyline_test::V> vertices;
    int flags;
    std::vector<ENTITY_VERTEX> want;
  } cases[] = {
      {"straight LWPOLYLINE",
       false,
       {{0, 0}, {3, 4}, {3, 10}},
       0,
       {{0, 0, 0, 0, 0}, {3, 4, 0, 0, 5}, {3, 10, 0, 0, 11}}},
      {"LWPOLYLINE with a half circle",
       false,
       {{0, 0, 0, 1}, {10, 0}, {10, 10, 0, 0.5}},
       1,
       {{0, 0, 0, 1, 0}, {10, 0, 0, 0, 5 * kPi}, {10, 10, 0, 0.5, 5 * kPi + 10}}},
      {"3D POLYLINE, distances in space",
       true,
       {{0, 0, 0}, {3, 4, 12}, {3, 4, 0}},
       8,
       {{0, 0, 0, 0, 0}, {3, 4, 12, 0, 13}, {3, 4, 0, 0, 25}}},
      {"2D POLYLINE with a half circle", true, {{0, 0, 0, -1}, {0, 10}}, 1, {{0, 0, 0, -1, 0}, {0, 10, 0, 0, 5 * kPi}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(c.heavy ? Polyline(c.vertices, c.flags) : LwPolyline(c.vertices, c.flags));
    ads_name name;
    Last(name);
    SVK_ENTITY list = {{9, 9, 9, 9, 9}}; // emptied first
    EXPECT_EQ(c.heavy ? ENTITY_ReadPolyline(name, list) : ENTITY_ReadLwPolyline(name, list), 1);
    ASSERT_EQ(list.size(), c.want.size());
    auto got = list.begin();
    for (const ENTITY_VERTEX& w : c.want) {
      // Coordinates and bulges are copied rather than computed, so they must match exactly; only
      // chainage, a sum of trigonometric results, is compared within 1e-9.
      EXPECT_EQ(got->x, w.x);
      EXPECT_EQ(got->y, w.y);
      EXPECT_EQ(got->z, w.z);
      EXPECT_EQ(got->bulge, w.bulge);
      EXPECT_NEAR(got->chainage, w.chainage, 1e-9);
      ++got;
    }
  }
}

// %g prints whole values without decimals, so each segment reads (x y z)-(x y z) followed by a
// space.
std::wstring Render(const GRB_SEGMENT_LIST& segments) {
  std::wstring out;
  for (const GRB_SEGMENT& s : segments) {
    wchar_t text[160];
    std::swprintf(text, 160, L"(%g %g %g)-(%g %g %g) ", s.start[0], s.start[1], s.start[2], s.end[0], s.end[1],
                  s.end[2]);
    out += text;
  }
  return out;
}

TEST_F(Readers, SegmentListsIgnoreBulges) {
  ads_name lwOpen, lwClosed, heavyOpen, heavyClosed;
  ASSERT_TRUE(LwPolyline({{0, 0, 0, 1}, {10, 0}, {10, 10}}, 0));
  Last(lwOpen);
  ASSERT_TRUE(LwPolyline({{0, 0, 0, 1}, {10, 0}, {10, 10}}, 1));
  Last(lwClosed);
  // Heights 1, 2 and 3 show that the heavy reader keeps each vertex's z; flags 8 and 9 differ only
  // in bit 0.
  ASSERT_TRUE(Polyline({{0, 0, 1, 1}, {10, 0, 2}, {10, 10, 3}}, 8));
  Last(heavyOpen);
  ASSERT_TRUE(Polyline({{0, 0, 1, 1}, {10, 0, 2}, {10, 10, 3}}, 9));
  Last(heavyClosed);

  GRB_SEGMENT_LIST segments(2); // the LWPOLYLINE reader empties the list
  for (const auto* name : {&lwOpen, &lwClosed}) {
    EXPECT_EQ(MAIN_SegmentListLwPolyline(*name, segments), 1);
    // Both LWPOLYLINEs give the same two chords: the half circle's bulge is ignored, and there is
    // no closing segment even with flag 1.
    EXPECT_EQ(Render(segments), L"(0 0 0)-(10 0 0) (10 0 0)-(10 10 0) ");
  }
  segments.clear();
  EXPECT_EQ(MAIN_SegmentListPolyline(heavyOpen, segments), 1);
  // heavyClosed adds its own two chords after heavyOpen's, then the closing segment
  // (10,10,3)-(0,0,1).
  EXPECT_EQ(MAIN_SegmentListPolyline(heavyClosed, segments), 1); // appended
  EXPECT_EQ(Render(segments),
            L"(0 0 1)-(10 0 2) (10 0 2)-(10 10 3) "
            L"(0 0 1)-(10 0 2) (10 0 2)-(10 10 3) (10 10 3)-(0 0 1) ");
}

TEST_F(Readers, OneVertexGivesOnePointAndNoSegment) {
  ads_name lw, heavy;
  ASSERT_TRUE(LwPolyline({{4, 5}}, 1));
  Last(lw);
  // Flag 1 on a one-vertex polyline still adds no closing segment, because the heavy reader needs
  // two vertices.
  ASSERT_TRUE(Polyline({{4, 5}}, 1));
  Last(heavy);
  ExpectPoints(Points(MAIN_PointListLwPolyline(lw)), {{4, 5}});
  ExpectPoints(Points(MAIN_PointListPolyline(heavy)), {{4, 5}});
  ExpectPoints(Points(MAIN_PointListCurvedLwPolyline(lw)), {{4, 5, 1}});
  GRB_SEGMENT_LIST segments;
  MAIN_SegmentListLwPolyline(lw, segments);
  MAIN_SegmentListPolyline(heavy, segments);
  // Both readers add to the same list, so an empty list means neither gave a segment.
  EXPECT_TRUE(segments.empty());
}

TEST_F(Readers, NameOfAnotherKindGivesNothing) {
  // A LINE with a POLYLINE after it: a walk from the LINE must not read the
  // POLYLINE's header or vertices; a LWPOLYLINE is not a heavy POLYLINE and
  // the other way round.
  ads_name line, heavy, lw;
  // The LINE is made first, so a heavy walk from it would meet the POLYLINE next.
  ASSERT_TRUE(polyline_test::Line(0, 0, 5, 5));
  Last(line);
  ASSERT_TRUE(Polyline({{1, 1}, {2, 2}}, 1));
  Last(heavy);
  ASSERT_TRUE(LwPolyline({{1, 1}, {2, 2}}));
  Last(lw);
  ads_name vertex;
  // Last names the POLYLINE header, and the entity after it is its first VERTEX.
  ASSERT_EQ(acdbEntNext(heavy, vertex), RTNORM);

  struct Case {
    const char* what;
    const ads_name* name;
    bool heavy;
  } cases[] = {{"LINE as LWPOLYLINE", &line, false},
               {"LINE as POLYLINE", &line, true},
               {"POLYLINE as LWPOLYLINE", &heavy, false},
               {"LWPOLYLINE as POLYLINE", &lw, true},
               {"VERTEX as POLYLINE", &vertex, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ads_name& n = *c.name;
    // Point lists answer null; the vertex and segment readers answer 1 with an empty list.
    EXPECT_EQ(c.heavy ? MAIN_PointListPolyline(n) : MAIN_PointListLwPolyline(n), nullptr);
    if (!c.heavy) {
      EXPECT_EQ(MAIN_PointListCurvedLwPolyline(n), nullptr);
    }
    SVK_ENTITY list = {{1, 2, 3, 4, 5}};
    // The stale entry in list shows that the vertex readers clear it even when the name is
    // refused.
    EXPECT_EQ(c.heavy ? ENTITY_ReadPolyline(n, list) : ENTITY_ReadLwPolyline(n, list), 1);
    EXPECT_TRUE(list.empty());
    GRB_SEGMENT_LIST segments;
    EXPECT_EQ(c.heavy ? MAIN_SegmentListPolyline(n, segments) : MAIN_SegmentListLwPolyline(n, segments), 1);
    EXPECT_TRUE(segments.empty());
  }
  // An unreadable entity is no polyline either.
  simhost::failEntGetFor(lw);
  // With acdbEntGet failing for lw, the reader answers null, the same as for a name of the wrong
  // kind.
  EXPECT_EQ(MAIN_PointListLwPolyline(lw), nullptr);
  // Faults are cleared before TearDown resets the session.
  simhost::clearDatabaseFaults();
}

TEST_F(Readers, BearingFromNorthRunsClockwise) {
  const ads_point origin = {0, 0, 0};
  // The targets lie one unit along each axis and diagonal from the origin, and the origin itself
  // answers 0. The 1e-15 tolerance leaves room only for rounding in atan and the added pi.
  struct Case {
    ads_point to;
    double bearing;
  } cases[] = {{{0, 0, 0}, 0},
               {{0, 5, 0}, 0},
               {{1, 1, 0}, kPi / 4},
               {{3, 0, 0}, kPi / 2},
               {{1, -1, 0}, 3 * kPi / 4},
               {{0, -5, 0}, kPi},
               {{-1, -1, 0}, 5 * kPi / 4},
               {{-3, 0, 0}, 3 * kPi / 2},
               {{-1, 1, 0}, 7 * kPi / 4}};
  for (const Case& c : cases)
    EXPECT_NEAR(MAIN_BearingFromNorth(origin, c.to), c.bearing, 1e-15) << c.to[0] << " " << c.to[1];
}

TEST_F(Readers, OpenFlagAndMidpoints) {
  // Only bit 0 decides: 2, 8 and 128 set other bits yet stay open.
  for (int flags : {0, 2, 8, 128}) EXPECT_EQ(ENTITY_IsOpen(flags), 1) << flags;
  for (int flags : {1, 9, 129}) EXPECT_EQ(ENTITY_IsOpen(flags), 0) << flags;
  const ads_point a = {1, 2, 3}, b = {4, -6, 8};
  ads_point m;
  // Each half is exact in binary, so EXPECT_EQ suits: (1+4)/2, (2-6)/2 and (3+8)/2.
  EXPECT_EQ(MAIN_MidPoint(a, b, m), 1);
  EXPECT_EQ(m[0], 2.5);
  EXPECT_EQ(m[1], -2);
  EXPECT_EQ(m[2], 5.5);
  EXPECT_EQ(MAIN_MidPoint2D(a, b, m), 1);
  // MidPoint2D gives the same x and y but sets z to 0.
  EXPECT_EQ(m[2], 0);
}

} // namespace
