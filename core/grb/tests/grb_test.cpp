// The five GRB checks through LISP on small line networks: what each finds,
// what it leaves alone, its messages and host failures.
#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

#include "grb/tests/network.h"
#include "simhost/drawing.h"
#include "simhost/selection.h"

namespace {

using grb_test::Items;
using grb_test::Line;
using grb_test::Network;

// One scenario: a label for the trace, the polylines to draw, the LISP source and the answer
// expected.
struct Case {
  const char* what;
  std::initializer_list<Line> lines;
  const wchar_t* call;
  const wchar_t* result; // compared as a set of items; "#k" stands for line k's name
};

class GrbChecks : public Network {
protected:
  // Each case starts from a fresh drawing, so lines of one case never reach the next.
  void Run(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      Restart();
      Draw(c.lines);
      std::wstring printed;
      const std::wstring value = call(c.call, &printed);
      // Items compares the answers as sets, so the order in which a check finds its points does
      // not matter.
      EXPECT_EQ(Items(value), Items(Named(c.result))) << narrow(value);
      // A run that succeeds prints nothing, only answers its list.
      EXPECT_EQ(printed, L"");
    }
  }
};

const wchar_t* kContinuous = L"CONTINUOUS";

// Trace of the first case: the first line's last end (10,0) meets its own end and the second
// line's first end, a count of two. The second line counts the same point, and the dedupe keeps
// one. A third line there makes the count three.
TEST_P(GrbChecks, PseudoNodes) {
  const wchar_t* run = L"(Sarvik_GRB_pseudo \"NET\" \"CONTINUOUS\" 0.01)";
  Run({
      {"two lines end at one node: found from both, kept once",
       {{L"NET", {{0, 0}, {10, 0}}, 0, kContinuous}, {L"NET", {{10, 0}, {20, 0}}, 0, kContinuous}},
       run,
       L"((10.0 0.0))"},
      {"a third line at the node",
       {{L"NET", {{0, 0}, {10, 0}}, 0, kContinuous},
        {L"NET", {{10, 0}, {20, 0}}, 0, kContinuous},
        {L"NET", {{10, 10}, {10, 0}}, 0, kContinuous}},
       run,
       L"nil"},
      {"a single line counts only itself", {{L"NET", {{0, 0}, {10, 0}}, 0, kContinuous}}, run, L"nil"},
      {"ends closer than the tolerance meet; the second point is within it of the first",
       {{L"NET", {{0, 0}, {10, 0}}, 0, kContinuous}, {L"NET", {{10.005, 0}, {20, 0}}, 0, kContinuous}},
       run,
       L"((10.0 0.0))"},
      {"the same ends with a smaller tolerance",
       {{L"NET", {{0, 0}, {10, 0}}, 0, kContinuous}, {L"NET", {{10.005, 0}, {20, 0}}, 0, kContinuous}},
       L"(Sarvik_GRB_pseudo \"NET\" \"CONTINUOUS\" 0.001)",
       L"nil"},
      {"first end on first end, last on last; two nodes",
       {{L"NET", {{0, 0}, {10, 0}, {10, 10}}, 0, kContinuous}, {L"NET", {{0, 0}, {0, 10}, {10, 10}}, 0, kContinuous}},
       run,
       L"((0.0 0.0) (10.0 10.0))"},
      {"other layer, other linetype and no own linetype do not take part",
       {{L"NET", {{0, 0}, {10, 0}}, 0, kContinuous},
        {L"OTHER", {{10, 0}, {20, 0}}, 0, kContinuous},
        {L"NET", {{10, 0}, {10, 10}}, 0, L"DASHED"},
        {L"NET", {{10, 0}, {10, -10}}}},
       run,
       L"nil"},
  });
}

// The check takes no layer, so the closed bow tie on OTHER is checked too. Two lines crossing each
// other are separate polylines, which this check never pairs.
TEST_P(GrbChecks, SelfCrossings) {
  const wchar_t* run = L"(Sarvik_GRB_zelfkruisend 0.01)";
  Run({
      {"bow tie", {{L"NET", {{0, 0}, {10, 10}, {10, 0}, {0, 10}}}}, run, L"((5.0 5.0))"},
      {"closed bow tie on another layer: the closing side shares its ends",
       {{L"OTHER", {{0, 0}, {10, 10}, {10, 0}, {0, 10}}, 1}},
       run,
       L"((5.0 5.0))"},
      {"closed square", {{L"NET", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 1}}, run, L"nil"},
      {"a vertex lying on an earlier side", {{L"NET", {{0, 0}, {10, 0}, {10, 10}, {5, 0}}}}, run, L"((5.0 0.0))"},
      {"the closing side crosses", {{L"NET", {{0, 0}, {10, 0}, {0, 10}, {10, 10}}, 1}}, run, L"((5.0 5.0))"},
      {"two simple lines crossing each other",
       {{L"NET", {{0, 0}, {10, 10}}}, {L"NET", {{0, 10}, {10, 0}}}},
       run,
       L"nil"},
      {"sides whose ends lie within the tolerance are skipped, though they cross",
       {{L"NET", {{0, 0}, {10, 0}, {10, 5}, {0.5, -0.5}}}},
       L"(Sarvik_GRB_zelfkruisend 1.0)",
       L"nil"},
  });
  // The same sides with a smaller tolerance: the crossing near (1.36, 0).
  const auto found = Items(call(L"(Sarvik_GRB_zelfkruisend 0.5)"));
  // With tolerance 1.0 the end (0.5,-0.5) lies about 0.71 from (0,0), so the pair was skipped. At
  // 0.5 it is not, and the crossing is found. No Restart or Draw comes after Run, so this reads
  // the last case's drawing.
  ASSERT_EQ(found.size(), 1u);
  double x = 0, y = 1;
  ASSERT_EQ(std::swscanf(found[0].c_str(), L"(%lf %lf)", &x, &y), 2);
  // The side from (10,5) to (0.5,-0.5) falls 5.5 over 9.5 across; it reaches y=0 after dropping 5,
  // at x = 10 - 9.5*5/5.5, about 1.364.
  EXPECT_NEAR(x, 10 - 9.5 * 5 / 5.5, 1e-9);
  EXPECT_NEAR(y, 0, 1e-9);
}

// Each case answers one midpoint: an identical or reversed copy lies both ways and is deduped. In
// (0,0)-(10,0)-(5,0) the second side, (10,0)-(5,0), lies on the first and gives 7.5. A closed
// two-vertex line has a side and its reverse.
TEST_P(GrbChecks, DoubledLines) {
  const wchar_t* run = L"(Sarvik_GRB_duplicate \"NET\")";
  Run({
      {"two identical lines", {{L"NET", {{0, 0}, {10, 0}}}, {L"NET", {{0, 0}, {10, 0}}}}, run, L"((5.0 0.0))"},
      {"a short line on a long one", {{L"NET", {{0, 0}, {10, 0}}}, {L"NET", {{2, 0}, {4, 0}}}}, run, L"((3.0 0.0))"},
      {"a line that runs back over itself", {{L"NET", {{0, 0}, {10, 0}, {5, 0}}}}, run, L"((7.5 0.0))"},
      {"a closed line of two vertices", {{L"NET", {{0, 0}, {10, 0}}, 1}}, run, L"((5.0 0.0))"},
      {"reversed copy within 0.001",
       {{L"NET", {{0, 0}, {10, 0}}}, {L"NET", {{10, 0.0005}, {0, 0}}}},
       run,
       L"((5.0 0.0))"},
      {"parallel at 0.01 and on another layer",
       {{L"NET", {{0, 0}, {10, 0}}}, {L"NET", {{0, 0.01}, {10, 0.01}}}, {L"OTHER", {{0, 0}, {10, 0}}}},
       run,
       L"nil"},
  });
}

// The end (10,0.5) lies 0.5 above the line y=0: inside 0.1..1.0, outside 0.6..1.0. Ends facing
// each other are 0.5 apart, and each is found from its own line. Their points lie 0.5 apart, so
// the dedupe keeps both.
TEST_P(GrbChecks, Gaps) {
  Run({
      {"a line ending beside another",
       {{L"NET", {{10, 5}, {10, 0.5}}}, {L"NET", {{0, 0}, {20, 0}}}},
       L"(Sarvik_GRB_gap \"NET\" 0.1 1.0)",
       L"(((10.0 0.5) #0 #1))"},
      {"the same below the minimum",
       {{L"NET", {{10, 5}, {10, 0.5}}}, {L"NET", {{0, 0}, {20, 0}}}},
       L"(Sarvik_GRB_gap \"NET\" 0.6 1.0)",
       L"nil"},
      {"end facing end: found from both sides",
       {{L"NET", {{0, 0}, {10, 0}}}, {L"NET", {{10.5, 0}, {20, 0}}}},
       L"(Sarvik_GRB_gap \"NET\" 0.1 1.0)",
       L"(((10.0 0.0) #0 #1) ((10.5 0.0) #1 #0))"},
      {"end facing end above the maximum",
       {{L"NET", {{0, 0}, {10, 0}}}, {L"NET", {{10.5, 0}, {20, 0}}}},
       L"(Sarvik_GRB_gap \"NET\" 0.1 0.4)",
       L"nil"},
      {"lines that meet leave no gap",
       {{L"NET", {{0, 0}, {10, 0}}}, {L"NET", {{10, 0}, {20, 0}}}, {L"NET", {{10, 0}, {10, 10}}}},
       L"(Sarvik_GRB_gap \"NET\" 0.1 1.0)",
       L"nil"},
      {"a gap to a line on another layer is not looked at",
       {{L"NET", {{10, 5}, {10, 0.5}}}, {L"OTHER", {{0, 0}, {20, 0}}}},
       L"(Sarvik_GRB_gap \"NET\" 0.1 1.0)",
       L"nil"},
  });
}

// The fourth value of the first vertex is read here as its bulge.
TEST_P(GrbChecks, GapFromTheMiddleOfAnArc) {
  // A half circle from (0,2) to (4,2) bulging down to (2,0), half a unit above a line:
  // its middle point, an arc point, finds the gap through the probe.
  Draw({{L"NET", {{0, 2, 0, 1}, {4, 2}}}, {L"NET", {{-5, -0.5}, {10, -0.5}}}});
  const auto found = Items(call(L"(Sarvik_GRB_gap \"NET\" 0.1 1.0)"));
  ASSERT_EQ(found.size(), 1u);
  double x = 0, y = 1;
  ASSERT_EQ(std::swscanf(found[0].c_str(), L"((%lf %lf)", &x, &y), 2);
  EXPECT_NEAR(x, 2, 1e-9);
  EXPECT_NEAR(y, 0, 1e-9);
  // The answer names the line with the point first, then the line it faces.
  EXPECT_NE(found[0].find(names_[0] + L" " + names_[1] + L")"), std::wstring::npos) << narrow(found[0]);
}

// Per these cases a DOT line takes no part, while DASHED does. A shared end lies within 0.001 of
// an end of both lines and is dropped. A T-junction's point is near an end of only one line and is
// kept.
TEST_P(GrbChecks, Crossings) {
  const wchar_t* run = L"(Sarvik_GRB_kruisend \"NET\")";
  Run({
      {"proper crossing", {{L"NET", {{0, 0}, {10, 10}}}, {L"NET", {{0, 10}, {10, 0}}}}, run, L"((5.0 5.0))"},
      {"the second line dotted", {{L"NET", {{0, 0}, {10, 10}}}, {L"NET", {{0, 10}, {10, 0}}, 0, L"DOT"}}, run, L"nil"},
      {"another linetype takes part",
       {{L"NET", {{0, 0}, {10, 10}}}, {L"NET", {{0, 10}, {10, 0}}, 0, L"DASHED"}},
       run,
       L"((5.0 5.0))"},
      {"T-junction: an end inside the other's segment",
       {{L"NET", {{0, 0}, {10, 0}}}, {L"NET", {{5, 0}, {5, 5}}}},
       run,
       L"((5.0 0.0))"},
      {"a vertex of one inside the other's segment",
       {{L"NET", {{0, 0}, {10, 0}}}, {L"NET", {{5, -5}, {5, 0}, {5, 5}}}},
       run,
       L"((5.0 0.0))"},
      {"touching at a shared end", {{L"NET", {{0, 0}, {10, 0}}}, {L"NET", {{10, 0}, {10, 10}}}}, run, L"nil"},
      {"crossing at a vertex of both",
       {{L"NET", {{0, 0}, {5, 0}, {10, 0}}}, {L"NET", {{5, -5}, {5, 0}, {5, 5}}}},
       run,
       L"nil"},
      {"a line crossing itself", {{L"NET", {{0, 0}, {10, 10}, {10, 0}, {0, 10}}}}, run, L"nil"},
      {"closing side crosses another line",
       {{L"NET", {{0, 0}, {10, 0}, {10, 10}}, 1}, {L"NET", {{0, 10}, {10, 0.0}}}},
       run,
       L"((5.0 5.0))"},
      {"two crossings and a line on another layer",
       {{L"NET", {{0, 0}, {20, 0}}}, {L"NET", {{5, -5}, {5, 5}, {15, 5}, {15, -5}}}, {L"OTHER", {{0, 1}, {20, 1}}}},
       run,
       L"((5.0 0.0) (15.0 0.0))"},
  });
}

// With the second line in paper space the crossing pair is gone, but the first and third lines are
// identical, giving (5,5). A layer without lines answers nil and prints nothing.
TEST_P(GrbChecks, PaperSpaceAndMissingLayerGiveNil) {
  Draw({{L"NET", {{0, 0}, {10, 10}}, 0, kContinuous},
        {L"NET", {{0, 10}, {10, 0}}, 0, kContinuous},
        {L"NET", {{0, 0}, {10, 10}}, 0, kContinuous}});
  ads_name second;
  // Index 1 is the second line drawn.
  simhost::makeEntityName(simhost::entities(simhost::activeDatabase()).at(1).name, second);
  ASSERT_TRUE(simhost::setPaperSpace(second, true));
  ASSERT_EQ(Items(call(L"(Sarvik_GRB_kruisend \"NET\")")), Items(L"nil"));
  ASSERT_EQ(Items(call(L"(Sarvik_GRB_duplicate \"NET\")")), Items(L"((5.0 5.0))"));
  for (const wchar_t* source : {L"(Sarvik_GRB_pseudo \"NONE\" \"CONTINUOUS\" 0.01)", L"(Sarvik_GRB_duplicate \"NONE\")",
                                L"(Sarvik_GRB_gap \"NONE\" 0.1 1.0)", L"(Sarvik_GRB_kruisend \"NONE\")"})
    EXPECT_EQ(callNil(source), L"") << narrow(source);
}

// An integer where a real is wanted is rejected, as (… 1) shows. A line is drawn so that a message
// can only come from the arguments.
TEST_P(GrbChecks, ArgumentMessages) {
  const LispCase cases[] = {
      {L"(Sarvik_GRB_pseudo)", L"\nERROR: no arguments expected !"},
      {L"(Sarvik_GRB_pseudo 1 \"C\" 0.1)", L"\nERROR: first argument is not a string representing layer !"},
      {L"(Sarvik_GRB_pseudo \"NET\")", L"\nERROR: second argument is not a string representing linetype !"},
      {L"(Sarvik_GRB_pseudo \"NET\" nil 0.1)", L"\nERROR: second argument is not a string representing linetype !"},
      {L"(Sarvik_GRB_pseudo \"NET\" \"C\")", L"\nERROR: third argument is not a real representing tolerance !"},
      {L"(Sarvik_GRB_pseudo \"NET\" \"C\" 1)", L"\nERROR: third argument is not a real representing tolerance !"},
      {L"(Sarvik_GRB_zelfkruisend)", L"\nERROR: no arguments expected !"},
      {L"(Sarvik_GRB_zelfkruisend \"0.1\")", L"\nERROR: first argument is not a real representing tolerance !"},
      {L"(Sarvik_GRB_duplicate)", L"\nERROR: arguments expected !"},
      {L"(Sarvik_GRB_duplicate 12)", L"\nERROR: first argument is not a string representing layer !"},
      {L"(Sarvik_GRB_gap)", L"\nERROR: no arguments expected !"},
      {L"(Sarvik_GRB_gap 0.1 0.1 1.0)", L"\nERROR: first argument is not a string representing layer !"},
      {L"(Sarvik_GRB_gap \"NET\" 1 1.0)", L"\nERROR: second argument is not a real representing minimum tolerance !"},
      {L"(Sarvik_GRB_gap \"NET\" 0.1)", L"\nERROR: third argument is not a real representing maximum tolerance !"},
      {L"(Sarvik_GRB_kruisend)", L"\nERROR: arguments expected !"},
      {L"(Sarvik_GRB_kruisend '(1 2))", L"\nERROR: first argument is not a string representing layer !"},
  };
  Draw({{L"NET", {{0, 0}, {10, 10}, {10, 0}, {0, 10}}}});
  for (const LispCase& c : cases) EXPECT_EQ(callNil(c.source), c.expected) << narrow(c.source);
}

// For each check: naming the second selected entity fails, then reading the last line's data
// fails, and each prints its message. A selection that fails answers nil silently. Faults are
// cleared after each step, so they do not carry over.
TEST_P(GrbChecks, HostFailuresWhileReadingTheSelection) {
  Draw({{L"NET", {{0, 0}, {10, 10}}, 0, kContinuous}, {L"NET", {{0, 10}, {10, 0}}, 0, kContinuous}});
  const wchar_t* calls[] = {L"(Sarvik_GRB_pseudo \"NET\" \"CONTINUOUS\" 0.01)", L"(Sarvik_GRB_zelfkruisend 0.01)",
                            L"(Sarvik_GRB_duplicate \"NET\")", L"(Sarvik_GRB_gap \"NET\" 0.1 1.0)",
                            L"(Sarvik_GRB_kruisend \"NET\")"};
  for (const wchar_t* source : calls) {
    SCOPED_TRACE(narrow(source));
    simhost::failSSNameAt(1);
    EXPECT_EQ(callNil(source), L"\nError using ads_ssname");
    simhost::clearSelectionFaults();
    ads_name second;
    ASSERT_EQ(acdbEntLast(second), RTNORM);
    simhost::failEntGetFor(second);
    EXPECT_EQ(callNil(source), L"\nError using ads_entget");
    simhost::clearDatabaseFaults();
    simhost::failNextSSGet(RTERROR);
    EXPECT_EQ(callNil(source), L"");
    simhost::clearSelectionFaults();
  }
}

// The gap check reads every line twice before it looks around a point (its data,
// then its points), and then reads the lines of the window selection again: a
// failure at each of these later steps ends the check with its own message.
TEST_P(GrbChecks, HostFailuresOfTheGapCheckAfterTheFirstScan) {
  Draw({{L"NET", {{10, 5}, {10, 0.5}}}, {L"NET", {{0, 0}, {20, 0}}}});
  const wchar_t* source = L"(Sarvik_GRB_gap \"NET\" 0.1 1.0)";
  // A clean run first: the failures below then show only what the faults change.
  ASSERT_EQ(Items(call(source)), Items(Named(L"(((10.0 0.5) #0 #1))")));
  ads_name first, second;
  ASSERT_EQ(acdbEntNext(nullptr, first), RTNORM);
  ASSERT_EQ(acdbEntNext(first, second), RTNORM);

  simhost::failEntGetFor(first, 1); // its data is read, its points are not
  EXPECT_EQ(callNil(source), L"\nError using MAIN_PointListCurvedLwPolyline");
  simhost::clearDatabaseFaults();

  simhost::failSSNameAt(0, 1); // the first scan names the first line; the window does not
  EXPECT_EQ(callNil(source), L"\nError using sds_ssname");
  simhost::clearSelectionFaults();

  simhost::failEntGetFor(second, 2); // read for its data and its points, not in the window
  EXPECT_EQ(callNil(source), L"\nError using sds_entget");
  simhost::clearDatabaseFaults();

  // With every fault cleared, the check gives its first answer again.
  ASSERT_EQ(Items(call(source)), Items(Named(L"(((10.0 0.5) #0 #1))")));
}

MAIN_PLUGIN_FORMS(GrbChecks);

} // namespace
