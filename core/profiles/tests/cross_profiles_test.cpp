// select_ss_dw, del_ss_dw and hernummer_dw_profiel through simhost in both host forms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "profiles/tests/profiles_fixture.h"
#include "simhost/selection.h"

namespace {

// Registers the two xdata applications used by drawing lines and marker texts and defines both
// blocks with their tags in order, so the number of a DW_LP is its third attribute.
class CrossProfiles : public profiles_test::Profiles {
protected:
  void SetUp() override {
    Profiles::SetUp();
    acdbRegApp(L"TIMBRIX_DWARSPROFIEL");
    acdbRegApp(L"TIMBRIX_DP");
    Block(L"DW_POINT", {L"NAAM", L"NR"});
    Block(L"DW_LP", {L"NAAM", L"X", L"NR"});
  }
  void TearDown() override {
    // Simhost faults switched on by a test are reset so they cannot carry into the next one.
    simhost::setNoMatchError(false);
    simhost::clearDatabaseFaults();
    Profiles::TearDown();
  }
  // An insert of DW_POINT (name, number) or DW_LP (name, x, number) at (x, 0).
  void DwPoint(double x, const wchar_t* name, const wchar_t* number) {
    const ads_point at = {x, 0, 0};
    ASSERT_EQ(simhost::makeInsertWithAttributes(simhost::activeDatabase(), L"DW_POINT", at,
                                                {{L"NAAM", name}, {L"NR", number}}),
              RTNORM);
  }
  void DwLp(double x, const wchar_t* name, const wchar_t* second, const wchar_t* number) {
    const ads_point at = {x, 0, 0};
    ASSERT_EQ(simhost::makeInsertWithAttributes(simhost::activeDatabase(), L"DW_LP", at,
                                                {{L"NAAM", name}, {L"X", second}, {L"NR", number}}),
              RTNORM);
  }
  // A LINE of a cross-profile drawing from (x, y): its xdata holds the name and number,
  // with a marker item (1040) when asked.
  void DrawingEntity(double x, double y, const wchar_t* name, short number, bool marker = false) {
    const ads_point a = {x, y, 0}, b = {x + 1, y, 0};
    // The 1040 item follows the number, so the xdata reads name, number, then the marker.
    Make(marker ? acutBuildList(RTDXF0, L"LINE", 10, a, 11, b, -3, 1001, L"TIMBRIX_DWARSPROFIEL", 1000, name, 1070,
                                number, 1040, 2.5, 0)
                : acutBuildList(RTDXF0, L"LINE", 10, a, 11, b, -3, 1001, L"TIMBRIX_DWARSPROFIEL", 1000, name, 1070,
                                number, 0));
  }
  // A marker TEXT showing `text` with TIMBRIX_DP xdata (name, number).
  void MarkerText(const wchar_t* text, const wchar_t* name, short number) {
    const ads_point at = {0, 5, 0};
    Make(acutBuildList(RTDXF0, L"TEXT", 7, L"Standard", 10, at, 40, 1.0, 1, text, -3, 1001, L"TIMBRIX_DP", 1000, name,
                       1070, number, 0));
  }
  // Runs a call that answers a set and lists the x of its members, "nil" when it answers none.
  std::wstring SetXs(const std::wstring& call) {
    const std::wstring value = eval(L"(setq s " + call + L")");
    // The call must leave simhost's counters as they were.
    EXPECT_EQ(simhost::lastCall().delta, simhost::Counters{}) << narrow(call);
    resbuf* held = nullptr;
    // A result that is not a selection set, such as nil, is answered as eval printed it.
    if (acedGetSym(L"s", &held) != RTNORM || !held || held->restype != RTPICKS) {
      acutRelRb(held);
      return value;
    }
    const ads_name ss = {held->resval.rlname[0], held->resval.rlname[1]};
    acutRelRb(held);
    std::wstring out;
    int32_t n = 0;
    acedSSLength(ss, &n);
    for (int32_t i = 0; i < n; ++i) {
      ads_name ent;
      acedSSName(ss, i, ent);
      resbuf* data = acdbEntGet(ent);
      for (const resbuf* rb = data; rb; rb = rb->rbnext)
        if (rb->restype == 10)
          out += (out.empty() ? L"" : L" ") + std::to_wstring(static_cast<int>(rb->resval.rpoint[0]));
      acutRelRb(data);
    }
    return out;
  }
  int LineCount() {
    int n = 0;
    // Only LINE entities are counted, so inserts and texts never change the count.
    for (const auto& info : simhost::entities(simhost::activeDatabase())) n += info.type == L"LINE";
    return n;
  }
};
MAIN_PLUGIN_FORMS(CrossProfiles);

// Matches need the exact name and number text: x 1 (P, 7) and x 4 (DW_LP with third attribute 7)
// match, while 07, the DW_LP whose second attribute is 7, Q and lowercase p do not.
TEST_P(CrossProfiles, SelectComparesNumbersAsText) {
  DwPoint(1, L"P", L"7");
  DwPoint(2, L"P", L"07");   // not "7"
  DwLp(3, L"P", L"7", L"8"); // the number of a DW_LP is its third attribute
  DwLp(4, L"P", L"x", L"7");
  DwPoint(5, L"Q", L"7");
  DwPoint(6, L"p", L"7"); // names compare with case
  std::wstring printed;
  EXPECT_EQ(call(L"(sslength (select_ss_dw \"P\" \"7\"))", &printed), L"2");
  EXPECT_EQ(printed, L"");
  EXPECT_EQ(SetXs(L"(select_ss_dw \"P\" \"7\")"), L"1 4");
  EXPECT_EQ(SetXs(L"(select_ss_dw \"P\" \"07\")"), L"2");
  EXPECT_EQ(call(L"(sslength (select_ss_dw \"R\" \"7\"))"), L"0") << "no match: an empty set";
}

TEST_P(CrossProfiles, SelectWithoutInsertsAndArguments) {
  // With no inserts the call answers nil and prints a message; when a selection with no match is
  // reported as an error, the message changes.
  EXPECT_EQ(callNil(L"(select_ss_dw \"P\" \"7\")"), L"empty selection set\n");
  simhost::setNoMatchError(true);
  EXPECT_EQ(callNil(L"(select_ss_dw \"P\" \"7\")"), L"acedSSGet cancelled\n");
  simhost::setNoMatchError(false);
  // A missing second argument gets the same message as one of the wrong type; del_ss_dw and
  // hernummer_dw_profiel want an INT number, select_ss_dw a STRING.
  const std::pair<const wchar_t*, const wchar_t*> cases[] = {
      {L"(select_ss_dw)", L"\nGeen argumenten toegekend !"},
      {L"(select_ss_dw 1 \"7\")", L"\nFOUT : MAIN.ARX : eerste argument : STRING = lp_naam !"},
      {L"(select_ss_dw \"P\" 7)", L"\nFOUT : MAIN.ARX : tweede argument : STRING : dp_nummer !"},
      {L"(select_ss_dw \"P\")", L"\nFOUT : MAIN.ARX : tweede argument : STRING : dp_nummer !"},
      {L"(del_ss_dw)", L"\nGeen argumenten toegekend !"},
      {L"(del_ss_dw nil 3)", L"\nFOUT : MAIN.ARX : eerste argument : STRING = lp_naam !"},
      {L"(del_ss_dw \"P\" \"3\")", L"\nFOUT : MAIN.ARX : tweede argument : INT : dp_nummer !"},
      {L"(hernummer_dw_profiel)", L"\nGeen argumenten toegekend !"},
      {L"(hernummer_dw_profiel 5 5 2)", L"\nFOUT : MAIN.ARX : eerste argument : STRING = lp_naam !"},
      {L"(hernummer_dw_profiel \"P\" 5.0 2)", L"\nFOUT : MAIN.ARX : tweede argument : INT : dp_nummer !"},
      {L"(hernummer_dw_profiel \"P\" 5)", L"\nFOUT : MAIN.ARX : derde argument : INT : aantal_invoegen !"},
  };
  for (const auto& [source, message] : cases) EXPECT_EQ(callNil(source), message) << narrow(source);
}

// Both (P 3) lines are erased and the answer is the position recorded last: (1 1) once the marker
// sets the flag, then (2 2); the (P 4) and (Q 3) lines stay, two in all.
TEST_P(CrossProfiles, DeleteErasesAndAnswersTheMarkedPosition) {
  DrawingEntity(1, 1, L"P", 3, true); // sets the marker flag and records (1 1)
  DrawingEntity(2, 2, L"P", 3);       // matching after it: records (2 2)
  DrawingEntity(5, 5, L"P", 4, true);
  DrawingEntity(6, 6, L"Q", 3);
  EXPECT_EQ(call(L"(del_ss_dw \"P\" 3)"), L"(2.0 2.0 0.0)");
  EXPECT_EQ(LineCount(), 2);
  // Lines remain but none match, so the answer is nil with nothing printed and nothing more
  // erased.
  EXPECT_EQ(callNil(L"(del_ss_dw \"P\" 3)"), L"") << "nothing left to erase";
  EXPECT_EQ(LineCount(), 2);
}

TEST_P(CrossProfiles, DeleteWithoutARecordedPositionErasesNothing) {
  // A flag set only by the last entity comes too late to record a matching position; set by the
  // second it records (2 2), and both (P 3) lines go, leaving only (P 4).
  const struct {
    const wchar_t* label;
    std::vector<bool> markers; // per entity in order: (P 3) (P 3) (P 4)
    const wchar_t* result;
    int left;
  } cases[] = {
      {L"no marker item at all", {false, false, false}, L"nil", 3},
      {L"the flag set by the last entity, after the matching ones", {false, false, true}, L"nil", 3},
      {L"the flag set by the second", {false, true, false}, L"(2.0 2.0 0.0)", 1},
  };
  for (const auto& c : cases) {
    // Each case starts a fresh session, so the plugin is loaded and the application registered
    // again.
    simhost::resetSession(true);
    ASSERT_NE(simhost::loadApplication(pluginPath(GetParam()), GetParam()), 0);
    acdbRegApp(L"TIMBRIX_DWARSPROFIEL");
    DrawingEntity(1, 1, L"P", 3, c.markers[0]);
    DrawingEntity(2, 2, L"P", 3, c.markers[1]);
    DrawingEntity(5, 5, L"P", 4, c.markers[2]);
    // Events are counted from here so the entity creation above is left out.
    const size_t mark = simhost::eventCount();
    EXPECT_EQ(call(L"(del_ss_dw \"P\" 3)"), c.result) << narrow(c.label);
    EXPECT_EQ(LineCount(), c.left) << narrow(c.label);
    size_t commands = 0;
    for (const auto& e : simhost::events(mark)) commands += e.kind == simhost::EventKind::Command;
    // One command when erasing, none when no position was recorded.
    EXPECT_EQ(commands, c.left == 3 ? 0u : 1u) << narrow(c.label) << ": ERASE runs only with a position";
  }
  // A marker on a non-matching entity read first still sets the flag.
  simhost::resetSession(true);
  ASSERT_NE(simhost::loadApplication(pluginPath(GetParam()), GetParam()), 0);
  acdbRegApp(L"TIMBRIX_DWARSPROFIEL");
  // The (P 4) line carries the marker and comes first, so the (P 3) line at (1 1) read after it is
  // recorded and erased.
  DrawingEntity(5, 5, L"P", 4, true);
  DrawingEntity(1, 1, L"P", 3);
  EXPECT_EQ(call(L"(del_ss_dw \"P\" 3)"), L"(1.0 1.0 0.0)");
  EXPECT_EQ(LineCount(), 1);
  for (const auto& e : simhost::events())
    if (e.kind == simhost::EventKind::Command) {
      // Each command event of this session names ERASE.
      EXPECT_NE(e.text.find(L"ERASE"), std::wstring::npos);
    }
}

TEST_P(CrossProfiles, DeleteInAnEmptyDrawingOrAfterAFailedRead) {
  // An empty drawing answers nil and prints the same message as select_ss_dw.
  EXPECT_EQ(callNil(L"(del_ss_dw \"P\" 3)"), L"empty selection set\n");
  simhost::setNoMatchError(true);
  // With no match reported as an error, del_ss_dw prints nothing, unlike select_ss_dw.
  EXPECT_EQ(callNil(L"(del_ss_dw \"P\" 3)"), L"");
  simhost::setNoMatchError(false);
  DrawingEntity(1, 1, L"P", 3, true);
  DrawingEntity(2, 2, L"P", 3, true);
  ads_name last;
  Last(last);
  // The read of the second line fails: the error is printed and nothing is erased, although the
  // first line was read before it.
  simhost::failEntGetFor(last);
  EXPECT_EQ(callNil(L"(del_ss_dw \"P\" 3)"), L"\nError using acdbEntGetX");
  EXPECT_EQ(LineCount(), 2) << "nothing erased after a read error";
}

// From number 5 on every P number rises by 2: 4 stays, 5 becomes 7, 6 becomes 8 with its marker
// item kept, 9 becomes 11; Q numbers stay, the Q 6 of the shared line too, while its P 6 becomes
// 8.
TEST_P(CrossProfiles, RenumberShiftsNumbersFromTheGivenOneOn) {
  ads_name drawing4, drawing5, drawing6, drawing9, other, shared, text9, text4;
  DrawingEntity(0, 0, L"P", 4);
  Last(drawing4);
  DrawingEntity(0, 1, L"P", 5);
  Last(drawing5);
  DrawingEntity(0, 2, L"P", 6, true);
  Last(drawing6);
  DrawingEntity(0, 3, L"P", 9);
  Last(drawing9);
  DrawingEntity(0, 4, L"Q", 9);
  Last(other);
  // One entity with numbers of two profiles: each number belongs to the name before it.
  const ads_point a = {0, 9, 0}, b = {1, 9, 0};
  Make(acutBuildList(RTDXF0, L"LINE", 10, a, 11, b, -3, 1001, L"TIMBRIX_DWARSPROFIEL", 1000, L"Q", 1070, 6, 1000, L"P",
                     1070, 6, 0));
  Last(shared);
  // A renumbered marker text changes both its TIMBRIX_DP number and its shown text.
  MarkerText(L"9", L"P", 9);
  Last(text9);
  MarkerText(L"4", L"P", 4);
  Last(text4);
  DwPoint(1, L"P", L"5");
  DwPoint(2, L"P", L"4");
  DwLp(3, L"P", L"5", L"9");
  DwLp(4, L"P", L"6", L"x"); // its number reads as 0
  DwPoint(5, L"Q", L"6");

  std::wstring printed;
  EXPECT_EQ(call(L"(hernummer_dw_profiel \"P\" 5 2)", &printed), L"nil");
  // Three passes run in this order: drawings, marker texts, then the inserts.
  EXPECT_EQ(printed, L"\nRenumber profile drawings...\n\nRenumber profile markers...\n\nRenumber profiles ...\n");
  EXPECT_EQ(XData(drawing4, L"TIMBRIX_DWARSPROFIEL"), L"P 4");
  EXPECT_EQ(XData(drawing5, L"TIMBRIX_DWARSPROFIEL"), L"P 7");
  EXPECT_EQ(XData(drawing6, L"TIMBRIX_DWARSPROFIEL"), L"P 8 #1040");
  EXPECT_EQ(XData(drawing9, L"TIMBRIX_DWARSPROFIEL"), L"P 11");
  EXPECT_EQ(XData(other, L"TIMBRIX_DWARSPROFIEL"), L"Q 9");
  EXPECT_EQ(XData(shared, L"TIMBRIX_DWARSPROFIEL"), L"Q 6 P 8");
  EXPECT_EQ(XData(text9, L"TIMBRIX_DP"), L"P 11");
  EXPECT_EQ(Text(text9), L"11");
  // The 4 marker lies below the given number and is left alone.
  EXPECT_EQ(XData(text4, L"TIMBRIX_DP"), L"P 4");
  EXPECT_EQ(Text(text4), L"4");
  const auto inserts = Inserts();
  ASSERT_EQ(inserts.size(), 5u);
  // Inserts in creation order: DW_POINT NR 5 becomes 7, the DW_LP third attribute 9 becomes 11
  // while its second is kept, x counts as 0 and stays, and Q is untouched.
  EXPECT_EQ(inserts[0].values, (std::vector<std::wstring>{L"P", L"7"}));
  EXPECT_EQ(inserts[1].values, (std::vector<std::wstring>{L"P", L"4"}));
  EXPECT_EQ(inserts[2].values, (std::vector<std::wstring>{L"P", L"5", L"11"})) << "DW_LP: the third attribute";
  EXPECT_EQ(inserts[3].values, (std::vector<std::wstring>{L"P", L"6", L"x"}));
  EXPECT_EQ(inserts[4].values, (std::vector<std::wstring>{L"Q", L"6"}));

  // A negative count lowers the numbers again.
  EXPECT_EQ(call(L"(hernummer_dw_profiel \"P\" 7 -2)"), L"nil");
  // From 7 on numbers drop by 2, so 11 returns to 9 in the drawing, the marker text and the DW_LP.
  EXPECT_EQ(XData(drawing9, L"TIMBRIX_DWARSPROFIEL"), L"P 9");
  EXPECT_EQ(Text(text9), L"9");
  EXPECT_EQ(Inserts()[2].values[2], L"9");
}

TEST_P(CrossProfiles, RenumberWithoutMarkersStillRenumbersTheInserts) {
  // Without marker texts the markers pass prints empty selection set, yet the inserts pass still
  // raises 5 to 6.
  DrawingEntity(0, 0, L"P", 5);
  DwPoint(1, L"P", L"5");
  std::wstring printed;
  call(L"(hernummer_dw_profiel \"P\" 5 1)", &printed);
  EXPECT_EQ(printed,
            L"\nRenumber profile drawings...\n\nRenumber profile markers...\nempty selection set\n"
            L"\nRenumber profiles ...\n");
  EXPECT_EQ(Inserts()[0].values[1], L"6");
}

TEST_P(CrossProfiles, RenumberRefusesNumbersBeyondTheXDataAndStopsAtAFailedChange) {
  DrawingEntity(0, 0, L"P", 5);
  ads_name small;
  Last(small);
  // 32767 is the largest 16-bit integer a 1070 item can hold, so adding 1 cannot be stored.
  MarkerText(L"32767", L"P", 32767);
  ads_name big;
  Last(big);
  DwPoint(1, L"P", L"5");
  // The call refuses before any change: the drawing, the text and the insert all keep their
  // numbers.
  EXPECT_EQ(callNil(L"(hernummer_dw_profiel \"P\" 5 1)"),
            L"\nFOUT : MAIN.ARX : nieuw dp_nummer past niet in een integer !");
  EXPECT_EQ(XData(small, L"TIMBRIX_DWARSPROFIEL"), L"P 5") << "nothing changed";
  EXPECT_EQ(Text(big), L"32767");
  EXPECT_EQ(Inserts()[0].values[1], L"5");

  // With simhost refusing an entity change, the first pass prints its heading and the error and
  // the call ends there, without the later headings.
  simhost::refuseEntMod(1);
  EXPECT_EQ(callNil(L"(hernummer_dw_profiel \"P\" 5 -1)"),
            L"\nRenumber profile drawings...\n\nERROR, ads_entmod failed.");
  EXPECT_EQ(XData(small, L"TIMBRIX_DWARSPROFIEL"), L"P 5");
  EXPECT_EQ(Inserts()[0].values[1], L"5") << "the remaining passes do not run";
}

} // namespace
