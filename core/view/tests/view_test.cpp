// Side arrows through LISP, the view widened to points, precision codes, the
// point print and the station de-duplication.
#include <gtest/gtest.h>

#include <array>
#include <new>
#include <cwchar>
#include <string>
#include <vector>

#include "polyline/tests/drawn.h"
#include "simhost/interaction.h"
#include "testing/main_plugin.h"
#include "view/view.h"

namespace {

using polyline_test::Polyline;

// cos and sin of 18 degrees times the barb length 1.25 (VIEWSIZE 100).
const double kC = 1.1888206453689419, kS = 0.38627124296868431;

using Vector = std::array<double, 4>; // from x, y; to x, y

// Fixture for SDS_GRDRAW_pl_sides, run in each plugin form; its helpers read back the temporary
// vectors the host recorded and compare them with expected ones.
class SideArrows : public MainPlugin {
protected:
  // Every recorded vector must carry colour 3, the colour argument the tests pass, and no
  // highlight; only the plan coordinates are kept, so z plays no part in the comparison.
  std::vector<Vector> Drawn() const {
    std::vector<Vector> out;
    for (const auto& v : simhost::temporaryVectors()) {
      EXPECT_EQ(v.color, 3);
      EXPECT_EQ(v.highlight, 0);
      out.push_back({v.from[0], v.from[1], v.to[0], v.to[1]});
    }
    return out;
  }
  // The sizes must agree first because ASSERT ends the comparison; after that each of the four
  // values must be within 1e-9, and a failure names the vector and the value.
  static void Expect(const std::vector<Vector>& got, const std::vector<Vector>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
      for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[i][k], want[i][k], 1e-9) << "vector " << i << " value " << k;
  }
};

// Each side gives three vectors: a shaft from its midpoint to its right-hand side, then two barbs
// back from the tip at 18 degrees. Example: side (0,0)-(10,0) has midpoint (5,0) and its right is
// south, so the shaft ends at (5,-5) and the barbs end at (5 -/+ kS, -5 + kC).
TEST_P(SideArrows, TriangleGetsOneArrowPerSideOnItsRight) {
  // Closed: three sides; the arrow of each stands on its right-hand side.
  const std::vector<Vector> sides = {
      {5, 0, 5, -5},
      {5, -5, 5 - kS, -5 + kC},
      {5, -5, 5 + kS, -5 + kC},                                       // (0,0)-(10,0)
      {5, 5, 5 + 5 * 0.7071067811865476, 5 + 5 * 0.7071067811865476}, // (10,0)-(0,10), tip north-east
      {8.5355339059327378, 8.5355339059327378, 8.5355339059327378 - (kC * 0.7071067811865476 - kS * 0.7071067811865476),
       8.5355339059327378 - (kC * 0.7071067811865476 + kS * 0.7071067811865476)},
      {8.5355339059327378, 8.5355339059327378, 8.5355339059327378 - (kC * 0.7071067811865476 + kS * 0.7071067811865476),
       8.5355339059327378 - (kC * 0.7071067811865476 - kS * 0.7071067811865476)},
      {0, 5, -5, 5},
      {-5, 5, -5 + kC, 5 + kS},
      {-5, 5, -5 + kC, 5 - kS}, // (0,10)-(0,0), tip west
  };
  ASSERT_EQ(eval(L"(sim:view '(0 0) 100)"), L"T");
  // Each round starts from a reset session, so the plugin is loaded again and the view set again
  // before drawing; vectors from the earlier round are not carried over.
  for (int flags : {1, 0}) {
    SCOPED_TRACE(flags ? "closed" : "open");
    simhost::resetSession(true);
    ASSERT_NE(simhost::loadApplication(pluginPath(GetParam()), GetParam()), 0);
    ASSERT_EQ(eval(L"(sim:view '(0 0) 100)"), L"T");
    // The LINEs drawn before and after the polyline check that only the polyline's own vertices
    // feed the arrows.
    ASSERT_TRUE(polyline_test::Line(50, 50, 60, 60)); // not part of the polyline
    ASSERT_TRUE(Polyline({{0, 0}, {10, 0}, {0, 10}}, flags));
    ASSERT_TRUE(polyline_test::Line(70, 50, 60, 60));
    callNil(L"(SDS_GRDRAW_pl_sides (ssname (ssget \"X\" '((0 . \"POLYLINE\"))) 0) 3)");
    EXPECT_EQ(simhost::lastCall().kind, simhost::ResultKind::Void);
    EXPECT_EQ(simhost::lastCall().printed, L"");
    // An open polyline has no side from (0,10) back to (0,0), so only the first two sides' six
    // vectors are expected.
    Expect(Drawn(), flags ? sides : std::vector<Vector>(sides.begin(), sides.begin() + 6));
  }
}

// The shaft scales with VIEWSIZE: 5 at size 100 and 2 at size 40, which is one twentieth of the
// size in both cases.
TEST_P(SideArrows, ArrowSizeFollowsTheView) {
  ASSERT_EQ(eval(L"(sim:view '(0 0) 40)"), L"T");
  ASSERT_TRUE(Polyline({{0, 0}, {0, 10}}));
  callNil(L"(SDS_GRDRAW_pl_sides (ssname (ssget \"X\" '((0 . \"POLYLINE\"))) 0) 3)");
  const auto drawn = Drawn();
  ASSERT_EQ(drawn.size(), 3u);
  Expect({drawn[0]}, {{0, 5, 2, 5}}); // north-running side: shaft of 2 to the east
}

// A LINE, an LWPOLYLINE and a VERTEX are each passed in turn; none of them draws anything, and
// each call still returns void rather than nil.
TEST_P(SideArrows, OtherEntitiesDrawNothing) {
  ASSERT_TRUE(polyline_test::Line(0, 0, 10, 0));
  ASSERT_TRUE(Polyline({{0, 0}, {10, 0}, {0, 10}}, 1)); // follows the LINE
  ASSERT_TRUE(polyline_test::LwPolyline({{0, 0}, {10, 0}, {0, 10}}, 1));
  for (const wchar_t* type : {L"LINE", L"LWPOLYLINE", L"VERTEX"}) {
    SCOPED_TRACE(narrow(type));
    const std::wstring pick = std::wstring(L"(ssname (ssget \"X\" '((0 . \"") + type + L"\"))) 0)";
    // There is no VERTEX to select directly, so the name used is the entity that follows the
    // POLYLINE header.
    const std::wstring name =
        type == std::wstring(L"VERTEX") ? L"(entnext (ssname (ssget \"X\" '((0 . \"POLYLINE\"))) 0))" : pick;
    callNil(L"(SDS_GRDRAW_pl_sides " + name + L" 3)");
    EXPECT_EQ(simhost::lastCall().kind, simhost::ResultKind::Void);
    EXPECT_TRUE(simhost::temporaryVectors().empty());
  }
}

// Each bad argument prints its own message and the call returns nil; nothing may be drawn by any
// of them.
TEST_P(SideArrows, ArgumentMessages) {
  ASSERT_TRUE(Polyline({{0, 0}, {10, 0}}));
  // rfind with position 0 tests whether the printed value starts with "<Entity name".
  ASSERT_EQ(eval(L"(setq pl (ssname (ssget \"X\" '((0 . \"POLYLINE\"))) 0))").rfind(L"<Entity name", 0), 0u);
  const LispCase cases[] = {
      {L"(SDS_GRDRAW_pl_sides)", L"\nError SDS_GRDRAW_pl_sides: no arguments to function !"},
      {L"(SDS_GRDRAW_pl_sides 1 3)", L"\nError SDS_GRDRAW_pl_sides: first argument is not a entity name !"},
      {L"(SDS_GRDRAW_pl_sides \"pl\" 3)", L"\nError SDS_GRDRAW_pl_sides: first argument is not a entity name !"},
      {L"(SDS_GRDRAW_pl_sides pl)", L"\nError SDS_GRDRAW_pl_sides: second argument is not a integer !"},
      {L"(SDS_GRDRAW_pl_sides pl 3.0)", L"\nError SDS_GRDRAW_pl_sides: second argument is not a integer !"},
      {L"(SDS_GRDRAW_pl_sides pl \"3\")", L"\nError SDS_GRDRAW_pl_sides: second argument is not a integer !"},
  };
  for (const LispCase& c : cases) {
    EXPECT_EQ(callNil(c.source), c.expected) << narrow(c.source);
    EXPECT_EQ(simhost::lastCall().kind, simhost::ResultKind::Nil);
  }
  EXPECT_TRUE(simhost::temporaryVectors().empty());
}

MAIN_PLUGIN_FORMS(SideArrows);

// ---- the view, formatting and stations, called directly ---------------------------

class Routines : public ::testing::Test {
protected:
  // The host counters are read here and TearDown requires them to be unchanged, so every test must
  // leave them as it found them.
  void SetUp() override {
    simhost::resetSession();
    before_ = simhost::counters();
    mark_ = simhost::eventCount();
  }
  void TearDown() override {
    EXPECT_EQ(simhost::counters(), before_);
    simhost::resetSession();
  }
  // Sets the view centre and size together with the screen's width and height in pixels; the tests
  // rely on that ratio to get the view's width.
  static void View(double cx, double cy, double size, double width, double height) {
    wchar_t lisp[200];
    std::swprintf(lisp, 200, L"(sim:view '(%g %g) %g '(%g %g))", cx, cy, size, width, height);
    ASSERT_EQ(simhost::evalLisp(lisp), L"T");
  }
  static std::array<double, 3> Current() {
    resbuf centre = {}, size = {};
    EXPECT_EQ(acedGetVar(L"VIEWCTR", &centre), RTNORM);
    EXPECT_EQ(acedGetVar(L"VIEWSIZE", &size), RTNORM);
    return {centre.resval.rpoint[0], centre.resval.rpoint[1], size.resval.rreal};
  }
  // Collects only the command events recorded after mark_.
  std::vector<std::wstring> Commands() const {
    std::vector<std::wstring> out;
    for (const auto& e : simhost::events(mark_))
      if (e.kind == simhost::EventKind::Command) out.push_back(e.text);
    return out;
  }
  std::wstring Printed() const { return simhost::printedText(mark_); }
  simhost::Counters before_;
  size_t mark_ = 0;
};

// Size 100 is the view's height, and a 1000 x 500 screen makes the width twice that, 200. About
// the centre (10, 20) this gives x from -90 to 110 and y from -30 to 70.
TEST_F(Routines, ViewExtentsFollowScreenProportions) {
  View(10, 20, 100, 1000, 500);
  ads_point lo, hi;
  ASSERT_EQ(MAIN_ViewExtents(lo, hi), RTNORM);
  EXPECT_EQ(lo[0], -90);
  EXPECT_EQ(lo[1], -30);
  EXPECT_EQ(hi[0], 110);
  EXPECT_EQ(hi[1], 70);
}

TEST_F(Routines, ZoomToPointsOnlyWhenAPointLeavesTheView) {
  // The view (10, 20) size 100 on a 1000 x 500 screen spans x -90..110, y -30..70.
  struct Case {
    const char* what;
    ads_point p1, p2;
    std::array<double, 3> view; // centre x, y and size after the call
  } cases[] = {
      {"both inside", {0, 0, 0}, {50, 60, 0}, {10, 20, 100}},
      {"on the bounds", {-90, -30, 0}, {110, 70, 5}, {10, 20, 100}},
      {"one above", {0, 0, 0}, {40, 71, 0}, {20, 35.5, 71}},
      {"one far east, width decides", {0, 0, 0}, {300, 10, 0}, {150, 5, 150}},
      {"both beyond the west bound", {-200, 0, 0}, {-100, 10, 0}, {-150, 5, 50}},
  };
  // When a point leaves the view, the new view is the box around both points, sized by whichever
  // governs. Example "one above": the box is 0..40 by 0..71, its width 40 halved is 20, which is
  // less than 71, so the size is 71 at (20, 35.5). Example "far east": 300 / 2 = 150 exceeds the
  // height of 10, so the size is 150.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    View(10, 20, 100, 1000, 500);
    mark_ = simhost::eventCount();
    // The result is 1 whether or not a zoom happens.
    EXPECT_EQ(MAIN_ZoomToPoints(c.p1, c.p2), 1);
    const auto view = Current();
    EXPECT_DOUBLE_EQ(view[0], c.view[0]);
    EXPECT_DOUBLE_EQ(view[1], c.view[1]);
    EXPECT_DOUBLE_EQ(view[2], c.view[2]);
    // A zoom is recognised only by a change of view, and a zoom issues exactly two commands.
    const bool zoomed = c.view != std::array<double, 3>{10, 20, 100};
    EXPECT_EQ(Commands().size(), zoomed ? 2u : 0u); // the zoom runs twice
  }
}

// A zoom whose list the host cannot allocate is a lack of memory for the
// caller, not a zoom left out in silence; the view stays as it was.
TEST_F(Routines, ZoomToPointsWithoutMemoryForItsListThrows) {
  View(10, 20, 100, 1000, 500);
  const ads_point p1 = {0, 0, 0}, p2 = {300, 10, 0};
  // Allocation refusal is switched off again before the view is read back.
  simhost::refuseAllocationsFrom(1);
  EXPECT_THROW(MAIN_ZoomToPoints(p1, p2), std::bad_alloc);
  simhost::refuseAllocationsFrom(0);
  EXPECT_EQ(Current(), (std::array<double, 3>{10, 20, 100}));
}

// Only "0." followed by one to four zeros is accepted, giving "%.Nf" and N decimals. Any other
// code is refused: the result is 0, the buffer is untouched, the decimals are 0, and both
// functions print their error.
TEST_F(Routines, PrecisionCodes) {
  struct Case {
    const wchar_t* code;
    const wchar_t* format; // null: refused
    int decimals;
  } cases[] = {{L"0.0", L"%.1f", 1},  {L"0.00", L"%.2f", 2},  {L"0.000", L"%.3f", 3},   {L"0.0000", L"%.4f", 4},
               {L"0,00", nullptr, 0}, {L"0.00 ", nullptr, 0}, {L"0.00000", nullptr, 0}, {L"", nullptr, 0},
               {L"0", nullptr, 0},    {L"0.0a", nullptr, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(narrow(c.code));
    // The sentinel text shows whether a refused code wrote anything to the buffer.
    ACHAR format[16] = L"unchanged";
    mark_ = simhost::eventCount();
    EXPECT_EQ(MAIN_precision(c.code, format, 16), c.format ? RTNORM : 0);
    EXPECT_EQ(std::wstring(format), c.format ? c.format : L"unchanged");
    EXPECT_EQ(MAIN_precision_int(c.code), c.decimals);
    EXPECT_EQ(Printed(), c.format ? L""
                                  : L"ERROR: wrong value in function MAIN_precision"
                                    L"ERROR: wrong value in function MAIN_precision_int");
  }
  mark_ = simhost::eventCount();
  EXPECT_EQ(MAIN_precision(nullptr, nullptr, 0), 0);
  EXPECT_EQ(MAIN_precision_int(nullptr), 0);
  EXPECT_NE(Printed(), L"");
}

TEST_F(Routines, PrecisionFormatStaysInItsBuffer) {
  ACHAR format[8] = L"abcdefg";
  // The buffer size counts the terminator: "%.3f" needs 4 characters plus 1, so a size of 4 is
  // refused and the buffer is left as it was.
  EXPECT_EQ(MAIN_precision(L"0.000", format, 4), 0); // "%.3f" needs 5 with its terminator
  EXPECT_EQ(std::wstring(format), L"abcdefg");
  EXPECT_EQ(MAIN_precision(L"0.000", format, 5), RTNORM);
  EXPECT_EQ(std::wstring(format), L"%.3f");
  // Index 5 still holds the 'f' of "abcdefg", which shows no write went past the terminator at
  // index 4.
  EXPECT_EQ(format[5], L'f'); // nothing written past the terminator
  EXPECT_EQ(Printed(), L"");
}

// Printed with six decimals, so 152300.123456789 appears as 152300.123457.
TEST_F(Routines, PrintPoint) {
  const ads_point p = {1.5, -2, 152300.123456789};
  EXPECT_EQ(MAIN_PrintPoint(p), 0);
  EXPECT_EQ(Printed(), L"\nPunt : 1.500000, -2.000000, 152300.123457");
}

// The previous contents {7,7} are gone afterwards. Hits keep their source order: 0.0005 and
// -0.0009 fall within reach of 0, and 0.9991 within reach of 1, so they are dropped; 0.998 is
// 0.002 from 1 and is kept.
TEST(DedupeStations, KeepsTheFirstHitAtEachStation) {
  struct Hit {
    double station;
    int id;
  };
  const std::vector<Hit> source = {{0, 1}, {0.0005, 2}, {1, 3}, {0.9991, 4}, {0.998, 5}, {-0.0009, 6}};
  std::vector<Hit> kept = {{7, 7}};
  EXPECT_EQ(MAIN_DedupeStations(source, kept), RTNORM);
  std::vector<int> ids;
  for (const Hit& h : kept) ids.push_back(h.id);
  EXPECT_EQ(ids, (std::vector<int>{1, 3, 5}));
}

} // namespace
