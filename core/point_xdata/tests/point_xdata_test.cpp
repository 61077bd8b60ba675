// Label and point selections by xdata, and the label and point readers, on a
// drawing of survey points and labels.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "point_xdata/point_xdata.h"
#include "point_xdata/tests/survey_fixture.h"
#include "simhost/selection.h"
#include "simhost/testapi.h"

namespace {

using survey_fixture::XApp;

// Narrows each wide character to a char by plain truncation, which is enough for the ASCII station
// strings it labels failure messages with.
std::string narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }

// Each test starts from a fresh session holding five survey points, four named TEXT labels, two
// unnamed decoy texts and one LINE; TearDown then checks that the test left no host resources
// behind.
class PointXdata : public ::testing::Test {
protected:
  void SetUp() override {
    simhost::resetSession(true);
    // The applications are registered before any entity carries their xdata; the m_punt tests show
    // that the host makes nothing whose xdata names an unregistered application.
    survey_fixture::registerApps();
    using survey_fixture::point;
    using survey_fixture::text;
    // p1 is the only point with a non-empty BISNR, and its FEAT xdata holds two strings, so it is
    // the point used for the join and print checks.
    p1 = point(10, 20, 5,
               {{L"SARVIK_NR", {L"101"}},
                {L"SARVIK_STN", {L"ST1"}},
                {L"SARVIK_ELEV", {L"12.3"}},
                {L"SARVIK_FEAT", {L"A", L"B"}},
                {L"SARVIK_BISNR", {L"7"}}});
    // p2's BISNR string is empty, and the selections count it among the points without BISNR.
    p2 = point(11, 21, 6, {{L"SARVIK_NR", {L"102"}}, {L"SARVIK_STN", {L"ST2"}}, {L"SARVIK_BISNR", {L""}}});
    // p3's number equals a station name, so a station search for "ST1" finds it through its
    // number.
    p3 = point(12, 22, 7, {{L"SARVIK_NR", {L"ST1"}}, {L"SARVIK_STN", {L"ST9"}}});
    // Without a number, p4 is missing from the numbered points and from the station results,
    // although its station is "ST1".
    p4 = point(13, 23, 8, {{L"SARVIK_STN", {L"ST1"}}}); // not numbered
    // p5 matches "ST1" both as station and as number, and must still appear only once.
    p5 = point(14, 24, 9, {{L"SARVIK_NR", {L"ST1"}}, {L"SARVIK_STN", {L"ST1"}}});
    l1 = survey_fixture::elevLabel(L"12.3", p1);
    // l2 carries two ADMIN_FILE strings; the label loader keeps only the last, "b.adm".
    l2 = text(L"12.3", 1, 1,
              {{L"SARVIK_LINEHANDLE", {L"9A"}},
               {L"SARVIK_POINTHANDLE", {survey_fixture::handleOf(p1)}},
               {L"SARVIK_LABEL", {L"SARVIK_ELEV"}},
               {L"SARVIK_ADMIN_FILE", {L"a.adm", L"b.adm"}}});
    l3 = text(L"101", 2, 2,
              {{L"SARVIK_POINTHANDLE", {survey_fixture::handleOf(p1)}}, {L"SARVIK_LABEL", {L"SARVIK_NR"}}});
    // Neither decoy is an elevation label, which shows that the kind must match exactly, including
    // case and trailing spaces.
    text(L"x", 3, 3, {{L"SARVIK_LABEL", {L"sarvik_elev"}}});  // a kind in lower case
    text(L"x", 3, 3, {{L"SARVIK_LABEL", {L"SARVIK_ELEV "}}}); // not exactly the kind
    // l5 has two kind strings and two point handles; the last of each wins, so it counts as an
    // elevation label (not a number label) of p2.
    l5 = text(L"7.5", 4, 4,
              {{L"SARVIK_POINTHANDLE", {L"0", survey_fixture::handleOf(p2)}},
               {L"SARVIK_LABEL", {L"SARVIK_NR", L"SARVIK_ELEV"}}});
    // A LINE with the elevation kind stays out of every label selection, so only TEXT entities are
    // taken.
    survey_fixture::line({{L"SARVIK_LABEL", {L"SARVIK_ELEV"}}}); // not a TEXT
    // make answers zero when the host refuses an entity, so this checks that the last, most
    // complex label was really made.
    ASSERT_NE(l5, 0);
    // The baseline is taken after the drawing is built, so TearDown measures only what the test
    // itself allocates and frees.
    baseline = simhost::counters();
  }
  void TearDown() override {
    EXPECT_EQ(simhost::counters(), baseline) << "host resources left behind";
    simhost::resetSession(true);
  }

  // The members of a set, which is freed.
  static std::vector<int64_t> members(ads_name set) {
    std::vector<int64_t> names;
    int32_t n = 0;
    // If the set's length cannot be read, the list holds the single value -1, which matches no
    // expected list.
    if (acedSSLength(set, &n) != RTNORM) return {-1};
    for (int32_t i = 0; i < n; ++i) {
      ads_name e;
      acedSSName(set, i, e);
      // Members are compared by the first word of their entity name, the same value the fixture's
      // makers answer.
      names.push_back(e[0]);
    }
    // The set is freed here so that TearDown's counter check sees no set left open.
    acedSSFree(set);
    return names;
  }

  // Runs a selection routine; answers its status, the members and the printed text.
  template <class Select>
  static int select(Select routine, std::vector<int64_t>* names, std::wstring* printed) {
    ads_name set = {0, 0};
    // The event mark is taken before the call, so the printed text covers only this routine's
    // output.
    const size_t mark = simhost::eventCount();
    const int status = routine(set);
    *printed = simhost::printedText(mark);
    *names = members(set);
    return status;
  }

  int64_t p1 = 0, p2 = 0, p3 = 0, p4 = 0, p5 = 0, l1 = 0, l2 = 0, l3 = 0, l5 = 0;
  simhost::Counters baseline;
};

TEST_F(PointXdata, SelectionsByXdata) {
  const struct {
    const char* what;
    int (*routine)(ads_name);
  } cases[] = {
      {"elevation labels", MAIN_SelectElevLabels},      {"number labels", MAIN_SelectNumberLabels},
      {"numbered points", MAIN_SelectNumberedPoints},   {"with BISNR", MAIN_SelectPointsWithBisNr},
      {"without BISNR", MAIN_SelectPointsWithoutBisNr},
  };
  // Members come in drawing order: l5 is an elevation label by its last kind string, p4 is not
  // numbered, and p2's empty BISNR counts as none.
  const std::vector<std::vector<int64_t>> expected = {{l1, l2, l5}, {l3}, {p1, p2, p3, p5}, {p1}, {p2, p3, p5}};
  for (size_t k = 0; k < expected.size(); ++k) {
    std::vector<int64_t> names;
    std::wstring printed;
    EXPECT_EQ(select(cases[k].routine, &names, &printed), RTNORM) << cases[k].what;
    EXPECT_EQ(names, expected[k]) << cases[k].what;
    EXPECT_EQ(printed, L"") << cases[k].what;
  }
}

// Points whose station matches come first, then points whose number matches; points without a
// number are skipped, and a point found twice is listed once.
TEST_F(PointXdata, StationPointsByStationThenByNumber) {
  const struct {
    const wchar_t* station;
    std::vector<int64_t> expected;
  } cases[] = {
      {L"ST1", {p1, p5, p3}}, // p4 has the station but no number; p5 matches twice, listed once
      {L"101", {p1}},         {L"ST2", {p2}}, {L"st1", {}}, {L"", {}},
  };
  for (const auto& c : cases) {
    std::vector<int64_t> names;
    std::wstring printed;
    // "st1" and "" find nothing, so the match is case-sensitive and an empty station does not
    // match everything.
    EXPECT_EQ(select([&](ads_name s) { return MAIN_SelectStationPoints(s, c.station); }, &names, &printed), RTNORM);
    EXPECT_EQ(names, c.expected) << narrow(c.station);
    EXPECT_EQ(printed, L"") << narrow(c.station);
  }
}

TEST_F(PointXdata, ElevationLabelRecordsKeepTheLastStringOfEachApplication) {
  LABEL_TABLE labels;
  const size_t mark = simhost::eventCount();
  // Each elevation label becomes a record with one slot per label application, holding the last
  // string of that application's xdata, or an empty string.
  EXPECT_EQ(MAIN_LoadElevLabels(labels), RTNORM);
  EXPECT_EQ(simhost::printedText(mark), L"");
  ASSERT_EQ(labels.size(), 3u);
  const std::wstring h1 = survey_fixture::handleOf(p1), h2 = survey_fixture::handleOf(p2);
  const std::vector<std::vector<std::wstring>> expected = {
      {L"", h1, L"SARVIK_ELEV", L"", L"", L""},
      {L"9A", h1, L"SARVIK_ELEV", L"", L"", L"b.adm"},
      {L"", h2, L"SARVIK_ELEV", L"", L"", L""},
  };
  // Records come in the same drawing order as the elevation label selection: l1, l2, l5.
  const int64_t names[] = {l1, l2, l5};
  for (size_t r = 0; r < labels.size(); ++r) {
    EXPECT_EQ(labels[r].entity[0], names[r]);
    // Each expected row holds six strings, one per slot, so this loop stays in range only while
    // MAIN_LABEL_APP_COUNT is six.
    for (int k = 0; k < MAIN_LABEL_APP_COUNT; ++k)
      EXPECT_EQ(std::wstring(labels[r].slot[k]), expected[r][k]) << "label " << r << " slot " << k;
  }
}

TEST_F(PointXdata, PointRecordsJoinTheStringsOfEachApplication) {
  MAIN_NAME apps[MAIN_POINT_APP_COUNT];
  // The names are filled in slot order, which is also the order in which MAIN_PrintPointTable
  // prints them.
  MAIN_PointAppNames(apps);
  ads_name points;
  ASSERT_EQ(MAIN_SelectPointsWithBisNr(points), RTNORM);
  POINT_TABLE table;
  EXPECT_EQ(MAIN_ReadPoints(table, points, apps), RTNORM); // frees the set
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table[0].entity[0], p1);
  // Unlike the label loader, the point reader joins all strings of an application with ';', so "A"
  // and "B" become "A;B".
  EXPECT_EQ(std::wstring(table[0].slot[POINT_FEAT]), L"A;B");
  EXPECT_EQ(std::wstring(table[0].slot[POINT_NR]), L"101");
  EXPECT_EQ(std::wstring(table[0].slot[POINT_CNT]), L"");
  // The coordinates come from the POINT's position, (10, 20, 5) for p1.
  EXPECT_EQ((std::vector<double>{table[0].x, table[0].y, table[0].z}), (std::vector<double>{10, 20, 5}));

  const size_t mark = simhost::eventCount();
  MAIN_PrintPointTable(table, apps);
  wchar_t name[32];
  // The printed entity name is the entity value in hex, padded to width 8.
  std::swprintf(name, 32, L"%8llx", static_cast<unsigned long long>(p1));
  EXPECT_EQ(simhost::printedText(mark),
            std::wstring(L"\n DIT ZIT IN DE TABEL VAN 1 elementen:\n 1e element :\n<Entity name: ") + name +
                L">)\n X:10.000000  Y:20.000000  Z:5.000000\nSARVIK_CNT=\nSARVIK_NR=101\nSARVIK_BISNR=7"
                L"\nSARVIK_STN=ST1\nSARVIK_BKB=\nSARVIK_FEAT=A;B\nSARVIK_ELEV=12.3\nSARVIK_CONS="
                L"\nSARVIK_LINEHANDLE=\nSARVIK_ADMIN_DATE=\nSARVIK_HOUR_FILE=\nSARVIK_ADMIN_FILE=");
  // Printing consumes the table: afterwards it is empty, and a second print gives only the
  // no-elements error.
  EXPECT_TRUE(table.empty());
  const size_t again = simhost::eventCount();
  MAIN_PrintPointTable(table, apps);
  EXPECT_EQ(simhost::printedText(again), L"\nError:no elements in this drawing");
}

TEST_F(PointXdata, TablesAndSingleValues) {
  MAIN_NAME points[MAIN_POINT_APP_COUNT], labels[MAIN_LABEL_APP_COUNT];
  MAIN_PointAppNames(points);
  MAIN_LabelAppNames(labels);
  EXPECT_EQ(std::wstring(points[POINT_ELEV]), L"SARVIK_ELEV");
  EXPECT_EQ(std::wstring(points[POINT_ADMIN_FILE]), L"SARVIK_ADMIN_FILE");
  EXPECT_EQ(std::wstring(labels[LABEL_POINTHANDLE]), L"SARVIK_POINTHANDLE");
  EXPECT_EQ(std::wstring(labels[LABEL_KIND]), L"SARVIK_LABEL");
  EXPECT_EQ(MAIN_IsPointAppName(L"SARVIK_CONS", points), 1);
  // Matching ignores case, but a label application such as SARVIK_LABEL is not a point
  // application.
  EXPECT_EQ(MAIN_IsPointAppName(L"sarvik_cons", points), 1) << "application names compare without case";
  EXPECT_EQ(MAIN_IsPointAppName(L"SARVIK_LABEL", points), 0);

  ads_name e;
  simhost::makeEntityName(l5, e);
  // The sentinel shows that a missing application leaves the slot untouched and still answers
  // RTNORM.
  MAIN_NAME slot = L"unchanged";
  EXPECT_EQ(MAIN_ReadXdataString(e, L"SARVIK_FEAT", slot), RTNORM);
  EXPECT_EQ(std::wstring(slot), L"unchanged") << "no such xdata";
  // l5's two kind strings end with "SARVIK_ELEV", so the single-value reader also keeps the last
  // string.
  EXPECT_EQ(MAIN_ReadXdataString(e, L"SARVIK_LABEL", slot), RTNORM);
  EXPECT_EQ(std::wstring(slot), L"SARVIK_ELEV");
  EXPECT_EQ(MAIN_EntityHandle(e, slot), RTNORM);
  EXPECT_EQ(std::wstring(slot), survey_fixture::handleOf(l5));

  const size_t mark = simhost::eventCount();
  // Once the entity cannot be read, both readers answer 0, and each prints the name of the call it
  // uses: acdbEntGetX for xdata, acdbEntGet for the handle.
  simhost::failEntGetFor(e);
  EXPECT_EQ(MAIN_ReadXdataString(e, L"SARVIK_LABEL", slot), 0);
  EXPECT_EQ(MAIN_EntityHandle(e, slot), 0);
  EXPECT_EQ(simhost::printedText(mark), L"\nError using acdbEntGetX\nError using acdbEntGet");
}

TEST_F(PointXdata, EmptySelectionsPrintTheirMessages) {
  // The new drawing holds only a text without xdata and a point with a station but no number, so
  // no routine finds anything.
  simhost::newDrawing();
  survey_fixture::registerApps();
  survey_fixture::text(L"plain", 0, 0, {});
  survey_fixture::point(0, 0, 0, {{L"SARVIK_STN", {L"ST1"}}});
  for (bool hostError : {false, true}) { // the host answers an empty set, or fails to make one
    simhost::setNoMatchError(hostError);
    const struct {
      const char* what;
      int (*routine)(ads_name);
      const wchar_t* message;
    } cases[] = {
        {"elevation labels", MAIN_SelectElevLabels, L"\nempty ELEVlabel selection set\n"},
        {"number labels", MAIN_SelectNumberLabels, L"\nempty NRlabel selection set\n"},
        {"with BISNR", MAIN_SelectPointsWithBisNr, L"\nempty point selection set\n"},
        {"without BISNR", MAIN_SelectPointsWithoutBisNr, L"\nempty point selection set\n"},
        {"station", [](ads_name s) { return MAIN_SelectStationPoints(s, L"ST1"); }, L"\nempty selection set\n"},
    };
    for (const auto& c : cases) {
      std::vector<int64_t> names;
      std::wstring printed;
      // An empty selection is still RTNORM; only the printed message tells it apart, and it is the
      // same whether the host made an empty set or none.
      EXPECT_EQ(select(c.routine, &names, &printed), RTNORM) << c.what;
      EXPECT_TRUE(names.empty()) << c.what;
      EXPECT_EQ(printed, c.message) << c.what << (hostError ? " (no set made)" : "");
    }
    LABEL_TABLE labels;
    const size_t mark = simhost::eventCount();
    EXPECT_EQ(MAIN_LoadElevLabels(labels), RTNORM);
    // Loading prints the selection's empty message and then the label reader's own one.
    EXPECT_EQ(simhost::printedText(mark), L"\nempty ELEVlabel selection set\n\nempty label selection set\n");
    EXPECT_TRUE(labels.empty());
  }
  simhost::setNoMatchError(false);
}

TEST_F(PointXdata, ReadFailuresStopWithTheirMessage) {
  const struct {
    const char* what;
    int ssNameIndex; // -1: the first entity cannot be read instead
    const wchar_t* message;
  } cases[] = {
      {"first name", 0, L"\nError using acedSSName"},
      {"an entity", -1, L"\nError using acdbEntGetX"},
  };
  for (const auto& c : cases) {
    // Case 0 is the elevation label selection (l1 first), case 1 the station search, and case 2
    // the BISNR selection (p1 first in both).
    for (int which = 0; which < 3; ++which) {
      // Faults are cleared each round so that one round's fault does not carry into the next.
      simhost::clearSelectionFaults();
      simhost::clearDatabaseFaults();
      ads_name bad;
      simhost::makeEntityName(which == 0 ? l1 : p1, bad);
      // Failing the name read at index 0 breaks the first member of the selected set.
      if (c.ssNameIndex >= 0) simhost::failSSNameAt(c.ssNameIndex);
      else simhost::failEntGetFor(bad);
      std::vector<int64_t> names;
      std::wstring printed;
      int status = 0;
      if (which == 0) status = select(MAIN_SelectElevLabels, &names, &printed);
      else if (which == 1)
        status = select([](ads_name s) { return MAIN_SelectStationPoints(s, L"ST1"); }, &names, &printed);
      else status = select(MAIN_SelectPointsWithBisNr, &names, &printed);
      // Of the six pairings, only this one is not an error: it answers RTNORM with no members and
      // prints nothing, not even the empty-set message.
      if (which == 2 && c.ssNameIndex < 0) {
        // A point whose xdata cannot be read has an empty BISNR.
        EXPECT_EQ(status, RTNORM);
        EXPECT_EQ(printed, L"");
        EXPECT_TRUE(names.empty());
        continue;
      }
      // Every other failure answers 0, prints only the name of the failing call and leaves no
      // member in the set.
      EXPECT_EQ(status, 0) << c.what << " " << which;
      EXPECT_EQ(printed, c.message) << c.what << " " << which;
      EXPECT_TRUE(names.empty()) << c.what << " " << which;
    }
  }
  simhost::clearSelectionFaults();
  simhost::clearDatabaseFaults();

  // The label reader keeps the records read before the failure and frees its set.
  MAIN_NAME apps[MAIN_LABEL_APP_COUNT];
  MAIN_LabelAppNames(apps);
  ads_name labels;
  ASSERT_EQ(MAIN_SelectElevLabels(labels), RTNORM);
  ads_name second;
  simhost::makeEntityName(l2, second);
  // l2 is the second elevation label, so exactly one record (l1) is read before the failure.
  simhost::failEntGetFor(second);
  LABEL_TABLE table;
  const size_t mark = simhost::eventCount();
  // The reader stops at l2 and answers 0; l5, which comes after the failure, is never read.
  EXPECT_EQ(MAIN_ReadLabels(table, labels, apps), 0);
  EXPECT_EQ(simhost::printedText(mark), L"\nError using acdbEntGetX");
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table[0].entity[0], l1);
  simhost::clearDatabaseFaults();
}

} // namespace
