// ChElevPoint, ChElevStation and ChElevAbsolut through LISP in both host
// forms, on a drawing of survey points with elevation labels.
#include <string>
#include <vector>
#include "elevation/elevation.h"
#include "point_xdata/tests/survey_fixture.h"
#include "simhost/drawing.h"
#include "testing/main_plugin.h"

using survey_fixture::textOf;
using survey_fixture::XApp;
using survey_fixture::xdataStrings;
using Strings = std::vector<std::wstring>;

// Fixture of five survey points and seven labels. p1, p2 and p5 carry a number, a station and
// elevation text, p3 carries a number but no elevation, and p4 a station but no number. l1a and
// l1b are two elevation labels of p1, while l1nr is a number label of p1. labelTexts shows l1nr
// keeping "101" after every change, so it is not among the elevation labels rewritten.
class Elevation : public MainPlugin {
protected:
  void SetUp() override {
    MainPlugin::SetUp();
    // The applications are registered before any point carries their xdata.
    survey_fixture::registerApps();
    using survey_fixture::point;
    // p1 has two elevation labels with different texts, "12.3" and "12.30". MAIN_RefreshElevLabels
    // writes one text into each of them, so after a change both read the same.
    p1 = point(10, 20, 5, {{L"SARVIK_NR", {L"101"}}, {L"SARVIK_STN", {L"ST1"}}, {L"SARVIK_ELEV", {L"12.3"}}});
    p2 = point(11, 21, 6, {{L"SARVIK_NR", {L"102"}}, {L"SARVIK_STN", {L"ST2"}}, {L"SARVIK_ELEV", {L"7.5"}}});
    // ChElevStation "ST1" picks p3 by its number and counts it, but p3 has no elevation strings,
    // so nothing of it changes.
    p3 = point(12, 22, 7,
               {{L"SARVIK_NR", {L"ST1"}}, {L"SARVIK_STN", {L"ST9"}}}); // numbered as the station, no elevation
    p4 = point(13, 23, 8, {{L"SARVIK_STN", {L"ST1"}}, {L"SARVIK_ELEV", {L"1"}}}); // not numbered
    // Two elevation strings: each gets the delta, and the labels receive the text of the last one
    // written.
    p5 = point(14, 24, 9, {{L"SARVIK_NR", {L"103"}}, {L"SARVIK_STN", {L"ST1"}}, {L"SARVIK_ELEV", {L"3.25", L"4"}}});
    l1a = survey_fixture::elevLabel(L"12.3", p1);
    l1b = survey_fixture::elevLabel(L"12.30", p1);
    l1nr =
        survey_fixture::text(L"101", 0, 0, {{L"SARVIK_POINTHANDLE", {handle(p1)}}, {L"SARVIK_LABEL", {L"SARVIK_NR"}}});
    l2 = survey_fixture::elevLabel(L"7.5", p2);
    l3 = survey_fixture::elevLabel(L"-", p3);
    l4 = survey_fixture::elevLabel(L"1", p4);
    l5 = survey_fixture::elevLabel(L"4", p5);
    ASSERT_NE(l5, 0);
  }

  static std::wstring handle(int64_t e) { return survey_fixture::handleOf(e); }
  // A LISP expression that yields the entity name of the handle, so the commands get an RTENAME
  // argument.
  static std::wstring ref(int64_t e) { return L"(sim:handle \"" + handle(e) + L"\")"; }
  static Strings elev(int64_t e) { return xdataStrings(e, L"SARVIK_ELEV"); }
  // The texts of the labels of the fixture, in the order l1a l1b l1nr l2 l3 l4 l5.
  Strings labelTexts() const {
    Strings texts;
    for (int64_t l : {l1a, l1b, l1nr, l2, l3, l4, l5}) texts.push_back(textOf(l));
    return texts;
  }
  // The elevation strings of the points, p1 to p5.
  std::vector<Strings> elevations() const { return {elev(p1), elev(p2), elev(p3), elev(p4), elev(p5)}; }

  // Entity ids of the fixture, all 0 until SetUp fills them.
  int64_t p1 = 0, p2 = 0, p3 = 0, p4 = 0, p5 = 0, l1a = 0, l1b = 0, l1nr = 0, l2 = 0, l3 = 0, l4 = 0, l5 = 0;
};
// Runs every TEST_P below once in each host form.
MAIN_PLUGIN_FORMS(Elevation);

// 12.3 + 0.5 is written with four places as "12.8000". The update count rises by one because
// MAIN_ModifyEntity calls acdbEntUpd for the point only, while the labels go through acdbEntMod
// alone.
TEST_P(Elevation, ChElevPointAddsTheDeltaAndRewritesThePointsLabels) {
  const long updates = simhost::entUpdCount();
  EXPECT_EQ(callNil(L"(ChElevPoint " + ref(p1) + L" 0.5)"), L"");
  EXPECT_EQ(elev(p1), Strings{L"12.8000"});
  EXPECT_EQ(labelTexts(), (Strings{L"12.8000", L"12.8000", L"101", L"7.5", L"-", L"1", L"4"}));
  EXPECT_EQ(simhost::entUpdCount(), updates + 1);

  // Two elevation strings: each changes; the labels get the text of the second.
  EXPECT_EQ(callNil(L"(ChElevPoint " + ref(p5) + L" -1.125)"), L"");
  // 3.25 - 1.125 = 2.125 and 4 - 1.125 = 2.875. The text buffer still holds the second when the
  // labels are rewritten.
  EXPECT_EQ(elev(p5), (Strings{L"2.1250", L"2.8750"}));
  EXPECT_EQ(textOf(l5), L"2.8750");

  // Without elevation xdata nothing changes and no label is rewritten.
  EXPECT_EQ(callNil(L"(ChElevPoint " + ref(p3) + L" 2.0)"), L"");
  // MAIN_ModifyEntity still runs on the unchanged list, but with nothing replaced the labels are
  // not refreshed, so l3 keeps "-".
  EXPECT_EQ(elev(p3), Strings{});
  EXPECT_EQ(textOf(l3), L"-");
}

// Each stored text goes through MAIN_LeadingReal. "" and "abc" read 0 and so become the delta, and
// "12.3 m" stops at the blank. "1e" drops an exponent that has no digits, so it reads 1. "inf" has
// no digits and reads 0, and "0x10" stops at the x after reading 0. 3.14159 is rounded to four
// places.
TEST_P(Elevation, ElevationStringsAreReadAsTheNumberTheyBeginWith) {
  const struct {
    const wchar_t* stored;
    const wchar_t* delta;
    const wchar_t* written;
  } cases[] = {
      {L"", L"0.5", L"0.5000"}, // no number: the delta
      {L"abc", L"-2.25", L"-2.2500"}, {L"12.3 m", L"0.5", L"12.8000"}, {L"  -2.5", L"1.0", L"-1.5000"},
      {L"+.5", L"0.0", L"0.5000"},    {L"1e2", L"0.0", L"100.0000"},   {L"1e", L"0.0", L"1.0000"},
      {L"inf", L"1.0", L"1.0000"},    {L"0x10", L"0.0", L"0.0000"},    {L"3.14159", L"0.0", L"3.1416"},
  };
  for (const auto& c : cases) {
    const int64_t point = survey_fixture::point(0, 0, 0, {{L"SARVIK_NR", {L"9"}}, {L"SARVIK_ELEV", {c.stored}}});
    const int64_t label = survey_fixture::elevLabel(c.stored, point);
    EXPECT_EQ(callNil(L"(ChElevPoint " + ref(point) + L" " + c.delta + L")"), L"") << narrow(c.stored);
    EXPECT_EQ(elev(point), Strings{c.written}) << narrow(c.stored);
    EXPECT_EQ(textOf(label), c.written) << narrow(c.stored);
  }
  // A sum beyond the range of a real changes nothing.
  const int64_t huge = survey_fixture::point(0, 0, 0, {{L"SARVIK_ELEV", {L"1e999"}}});
  // "1e999" overflows from_chars and reads as HUGE_VAL, and the sum stays infinite.
  // MAIN_ElevationText then refuses it before MAIN_ReplaceString runs, so the stored text is kept.
  EXPECT_EQ(callNil(L"(ChElevPoint " + ref(huge) + L" 1.0)"), L"\nError : elevation out of range");
  EXPECT_EQ(elev(huge), Strings{L"1e999"});
}

// "ST1" gives 3, namely p1, p5 and p3, returned through acedRetInt(count). "102" selects p2 by its
// number. Lower-case "st1" selects nothing here, so the message is printed and 0 is returned.
TEST_P(Elevation, ChElevStationChangesEveryPointOfTheStation) {
  std::wstring printed;
  // p1 and p5 by their station, p3 by its number; p4 is not numbered.
  EXPECT_EQ(call(L"(ChElevStation \"ST1\" 1.0)", &printed), L"3");
  EXPECT_EQ(printed, L"");
  EXPECT_EQ(elevations(), (std::vector<Strings>{{L"13.3000"}, {L"7.5"}, {}, {L"1"}, {L"4.2500", L"5.0000"}}));
  EXPECT_EQ(labelTexts(), (Strings{L"13.3000", L"13.3000", L"101", L"7.5", L"-", L"1", L"5.0000"}));

  EXPECT_EQ(call(L"(ChElevStation \"102\" -0.5)", &printed), L"1");
  EXPECT_EQ(elev(p2), Strings{L"7.0000"});
  EXPECT_EQ(textOf(l2), L"7.0000");

  EXPECT_EQ(call(L"(ChElevStation \"st1\" 1.0)", &printed), L"0");
  EXPECT_EQ(printed, L"\nempty station selection set\n");
  EXPECT_EQ(elev(p1), Strings{L"13.3000"});
}

TEST_P(Elevation, ChElevAbsolutWritesOneElevationIntoTheSetAndItsLabels) {
  const int64_t line = survey_fixture::line({{L"SARVIK_ELEV", {L"0"}}});
  // Six entities: the five points and the line.
  ASSERT_EQ(eval(L"(sslength (setq ss (ssget \"X\" '((0 . \"POINT,LINE\")))))"), L"6");
  // MAIN_SetElevation writes the same formatted text into every string of every entity. p3 has no
  // strings, so its label l3 keeps "-".
  EXPECT_EQ(callNil(L"(ChElevAbsolut ss 100.0)"), L"");
  EXPECT_EQ(elevations(),
            (std::vector<Strings>{{L"100.0000"}, {L"100.0000"}, {}, {L"100.0000"}, {L"100.0000", L"100.0000"}}));
  EXPECT_EQ(elev(line), Strings{L"100.0000"}) << "the entity type is not checked";
  EXPECT_EQ(labelTexts(), (Strings{L"100.0000", L"100.0000", L"101", L"100.0000", L"-", L"100.0000", L"100.0000"}));

  // A set holding p2 alone; the other points keep the 100.0000 written above.
  ASSERT_EQ(eval(L"(setq one (ssadd " + ref(p2) + L"))").substr(0, 15), L"<Selection set:");
  EXPECT_EQ(callNil(L"(ChElevAbsolut one -3.5)"), L"");
  EXPECT_EQ(elev(p2), Strings{L"-3.5000"});
  EXPECT_EQ(textOf(l2), L"-3.5000");
  EXPECT_EQ(elev(p1), Strings{L"100.0000"});

  // An empty set makes acedSSLength give 0, which is refused with the message before any entity is
  // read.
  EXPECT_EQ(callNil(L"(ChElevAbsolut (ssadd) 1.0)"), L"\nempty selection set\n");
}

// The host compares application names without case: points whose applications
// were registered in mixed case are read and changed like any other.
TEST_P(Elevation, ApplicationsRegisteredInMixedCase) {
  simhost::newDrawing();
  for (const wchar_t* app : {L"Sarvik_Nr", L"Sarvik_Stn", L"Sarvik_Elev", L"Sarvik_PointHandle", L"Sarvik_Label"})
    acdbRegApp(app);
  const int64_t point = survey_fixture::point(
      10, 20, 5, {{L"SARVIK_NR", {L"101"}}, {L"SARVIK_STN", {L"ST1"}}, {L"SARVIK_ELEV", {L"12.3"}}});
  const int64_t label = survey_fixture::elevLabel(L"12.3", point);
  ASSERT_NE(label, 0);

  // The same three commands as in the fixture's drawing, here with applications registered under
  // mixed-case names.
  EXPECT_EQ(callNil(L"(ChElevPoint " + ref(point) + L" 0.5)"), L"");
  EXPECT_EQ(elev(point), Strings{L"12.8000"});
  EXPECT_EQ(textOf(label), L"12.8000");

  std::wstring printed;
  EXPECT_EQ(call(L"(ChElevStation \"ST1\" 1.0)", &printed), L"1");
  EXPECT_EQ(printed, L"");
  EXPECT_EQ(elev(point), Strings{L"13.8000"});
  EXPECT_EQ(textOf(label), L"13.8000");

  ASSERT_EQ(eval(L"(setq one (ssadd " + ref(point) + L"))").substr(0, 15), L"<Selection set:");
  EXPECT_EQ(callNil(L"(ChElevAbsolut one 100.0)"), L"");
  EXPECT_EQ(elev(point), Strings{L"100.0000"});
  EXPECT_EQ(textOf(label), L"100.0000");
}

TEST_P(Elevation, ArgumentErrorsChangeNothing) {
  const std::wstring p = ref(p1);
  // Each case is stopped by the type checks before the label table is loaded or any entity is
  // read. ChElevAbsolut's second-argument message has no blank before the "!".
  const LispCase cases[] = {
      {L"(ChElevPoint)", L"\nError : no arguments !"},
      {L"(ChElevPoint \"x\" 0.5)", L"\nError : first argument is no entity name!"},
      {L"(ChElevPoint 0.5 0.5)", L"\nError : first argument is no entity name!"},
      {L"(ChElevStation)", L"\nError : no arguments !"},
      {L"(ChElevStation 1 0.5)", L"\nError : first argument is no string!"},
      {L"(ChElevStation \"ST1\" 1)", L"\nError : second argument is no real !"},
      {L"(ChElevStation \"ST1\")", L"\nError : second argument is no real !"},
      {L"(ChElevStation \"ST1\" \"0.5\")", L"\nError : second argument is no real !"},
      {L"(ChElevAbsolut)", L"\nError : no arguments !"},
      {L"(ChElevAbsolut 1.0 1.0)", L"\nError : first argument is no selection set!"},
      {L"(ChElevAbsolut (ssget \"X\") 1)", L"\nError : second argument is no real!"},
      {L"(ChElevAbsolut (ssget \"X\"))", L"\nError : second argument is no real!"},
  };
  for (const LispCase& c : cases) EXPECT_EQ(callNil(c.source), c.expected) << narrow(c.source);
  // An integer, a missing second argument and nil all fail the RTREAL check in MAIN_RealArgument.
  for (const wchar_t* tail : {L" 1)", L")", L" nil)"})
    EXPECT_EQ(callNil(L"(ChElevPoint " + p + tail), L"\nError : second argument is no real !") << narrow(tail);
  EXPECT_EQ(elevations(), (std::vector<Strings>{{L"12.3"}, {L"7.5"}, {}, {L"1"}, {L"3.25", L"4"}}));
  EXPECT_EQ(labelTexts(), (Strings{L"12.3", L"12.30", L"101", L"7.5", L"-", L"1", L"4"}));
}

TEST_P(Elevation, RefusedModificationsStopWithTheirMessage) {
  // With acdbEntMod refused for the point, MAIN_ModifyEntity prints its message and
  // MAIN_AddToElevation returns before the labels are refreshed.
  simhost::refuseEntMod(1);
  EXPECT_EQ(callNil(L"(ChElevPoint " + ref(p1) + L" 0.5)"), L"\nError using acdbEntMod");
  EXPECT_EQ(elev(p1), Strings{L"12.3"});
  EXPECT_EQ(textOf(l1a), L"12.3") << "labels stay as they are";

  // A label that cannot be read stops the label selection: the point changes,
  // the labels after the unreadable one are not in the table and keep their text.
  simhost::clearDatabaseFaults();
  const int64_t point = survey_fixture::point(0, 0, 0, {{L"SARVIK_ELEV", {L"1"}}});
  const int64_t first = survey_fixture::elevLabel(L"1", point), second = survey_fixture::elevLabel(L"1", point);
  ASSERT_NE(second, 0);
  ads_name label;
  simhost::makeEntityName(first, label);
  simhost::failEntGetFor(label);
  // The label table is loaded before the point is changed. Reading the first label fails and ends
  // the loading with that message, but the point still gets 1 + 1 = 2.
  EXPECT_EQ(callNil(L"(ChElevPoint " + ref(point) + L" 1.0)"), L"\nError using acdbEntGetX");
  EXPECT_EQ(elev(point), Strings{L"2.0000"});
  simhost::clearDatabaseFaults();
  // second comes after the unreadable label, so it never entered the table and keeps its text.
  EXPECT_EQ(textOf(second), L"1");
  EXPECT_EQ(textOf(l1a), L"12.3");

  // ChElevAbsolut stops at the refused entity and still frees the set.
  simhost::refuseEntMod(1);
  // The six points are p1 to p5 and the point made above.
  ASSERT_EQ(eval(L"(sslength (setq ss (ssget \"X\" '((0 . \"POINT\")))))"), L"6");
  // MAIN_SetElevation returns 0 at the refused entity. acedSSFree still runs because the lambda
  // frees the set whatever MAIN_SetElevation returns.
  EXPECT_EQ(callNil(L"(ChElevAbsolut ss 5.0)"), L"\nError using acdbEntMod");
  EXPECT_EQ(elevations(), (std::vector<Strings>{{L"12.3"}, {L"7.5"}, {}, {L"1"}, {L"3.25", L"4"}}));
}

TEST_P(Elevation, WithoutLabelsTheChangeGoesAhead) {
  simhost::newDrawing();
  survey_fixture::registerApps();
  const int64_t point = survey_fixture::point(0, 0, 0, {{L"SARVIK_NR", {L"1"}}, {L"SARVIK_ELEV", {L"2"}}});
  // Both messages come from loading the empty label table. The change itself does not depend on
  // them.
  const std::wstring empty = L"\nempty ELEVlabel selection set\n\nempty label selection set\n";
  EXPECT_EQ(callNil(L"(ChElevPoint " + ref(point) + L" 0.25)"), empty);
  EXPECT_EQ(elev(point), Strings{L"2.2500"});
  std::wstring printed;
  EXPECT_EQ(call(L"(ChElevStation \"1\" 0.25)", &printed), L"1");
  EXPECT_EQ(printed, empty);
  // ChElevStation loads the labels before it checks the set, so the label messages come before the
  // empty-station message.
  EXPECT_EQ(call(L"(ChElevStation \"2\" 0.25)", &printed), L"0");
  EXPECT_EQ(printed, empty + L"\nempty station selection set\n");
  EXPECT_EQ(elev(point), Strings{L"2.5000"});
}

// Many labels spread over many points, some of them of no point: every label
// of a changed point gets that point's new text, every other keeps its own.
TEST_P(Elevation, LabelsFollowTheirPointsAsTheLinearSearchFindsThem) {
  simhost::newDrawing();
  survey_fixture::registerApps();
  std::vector<int64_t> points;
  // Points with k a multiple of 3 (0, 3, …, 39, fourteen of them) belong to OTHER. The remaining
  // 26 belong to S, which is the count expected below.
  for (int k = 0; k < 40; ++k)
    points.push_back(survey_fixture::point(k, 0, 0,
                                           {{L"SARVIK_NR", {std::to_wstring(k)}},
                                            {L"SARVIK_STN", {k % 3 == 0 ? L"OTHER" : L"S"}},
                                            {L"SARVIK_ELEV", {std::to_wstring(k) + L".5"}}}));
  struct Label {
    int64_t entity;
    int point; // -1: a handle of no point
  };
  std::vector<Label> labels;
  unsigned seed = 12345;
  for (int k = 0; k < 120; ++k) {
    // A fixed linear congruential sequence, so the labels land on the same points in every run.
    seed = seed * 1103515245u + 12345u;
    // Gives -4 to 39. The negative values make labels whose handle belongs to no point.
    const int point = static_cast<int>((seed >> 16) % 44) - 4;
    const std::wstring owner = point >= 0 ? handle(points[point]) : L"FFFF" + std::to_wstring(k);
    labels.push_back(
        {survey_fixture::text(L"old", 0, 0, {{L"SARVIK_POINTHANDLE", {owner}}, {L"SARVIK_LABEL", {L"SARVIK_ELEV"}}}),
         point >= 0 ? point : -1});
  }
  std::wstring printed;
  EXPECT_EQ(call(L"(ChElevStation \"S\" 10.0)", &printed), L"26");
  EXPECT_EQ(printed, L"");
  for (const Label& l : labels) {
    std::wstring expected = L"old";
    if (l.point >= 0 && l.point % 3 != 0) {
      wchar_t text[32];
      // Point k stores "k.5", so station S adds 10 and writes "(k+10).5000". For k = 7 that is
      // "17.5000".
      std::swprintf(text, 32, L"%d.5000", l.point + 10);
      expected = text;
    }
    EXPECT_EQ(textOf(l.entity), expected) << "label of point " << l.point;
  }
}

// The handle index of the label table against the literal walk of the table:
// for every handle, the records whose point handle equals it, in table order.
TEST_P(Elevation, TheHandleIndexFindsTheRecordsOfTheLinearWalk) {
  for (int k = 0; k < 30; ++k)
    survey_fixture::elevLabel(L"x", k % 4 == 0 ? p2 : k % 4 == 1 ? p5 : k % 4 == 2 ? l1a : p1);
  ELEV_LABELS labels;
  MAIN_LoadElevLabelTable(labels);
  // The six elevation labels of the fixture plus these 30 make 36. l1nr is a number label and is
  // not loaded.
  ASSERT_EQ(labels.records.size(), 36u);
  // p3 and p4 have one label each, l2 owns none, and l1a owns the labels added above, so both
  // empty and filled lists are compared.
  for (int64_t entity : {p1, p2, p3, p4, p5, l1a, l2}) {
    const std::wstring handle = survey_fixture::handleOf(entity);
    std::vector<size_t> linear;
    for (size_t k = 0; k < labels.records.size(); ++k)
      if (handle == labels.records[k].slot[LABEL_POINTHANDLE]) linear.push_back(k);
    const auto found = labels.byPointHandle.find(handle);
    EXPECT_EQ(found == labels.byPointHandle.end() ? std::vector<size_t>{} : found->second, linear) << narrow(handle);
  }
}
