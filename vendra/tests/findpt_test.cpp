// The parcel search dialog on an imported municipality: the lists, the
// matches, the marker and the view, the kept dialog data, skipped matches.
#include <set>
#include "vendra_fixture.h"

using vendra_sample::FieldSpec;
using vendra_sample::RecordSpec;

namespace {

// The dialog data checked and set below is stored under this key.
const wchar_t* const kDialog = L"SARVIK_VADIZE:FindPtDlg";

// Parcel-number points: x identifies the point in the tests.
bool writeParcelNumbers(const fs::path& folder, const std::string& name,
                        const std::vector<std::pair<std::string, std::string>>& sheetAndNumber) {
  const std::vector<FieldSpec> fields = {{"SHEET", 'C', 10, 0}, {"CANUTX", 'C', 10, 0}};
  std::vector<RecordSpec> records;
  // Points sit at y = 200 with x = 100, 110, and so on, in list order. For example, the fifth
  // AALST point, 41002B0005, is at x = 140. Each folder starts again at 100.
  double x = 100;
  for (const auto& [sheet, number] : sheetAndNumber) {
    records.push_back({{{{x, 200}}}, {sheet, number}});
    x += 10;
  }
  return vendra_sample::writeShapefile(folder, name, SHPT_POINT, fields, records);
}

} // namespace

class FindPtTest : public VendraTest {
protected:
  void SetUp() override {
    VendraTest::SetUp();
    writeSideFiles();
    // AALST: division 1 (41002) sections A and B, division 2 (41003); the
    // second "13" of 1 A replaces the first. GENT: one point whose sheet has
    // no section letter.
    ASSERT_TRUE(writeParcelNumbers(root / "Aalst41002", "Aalst41002CaNu",
                                   {{"41002A0001", "12"},                                   // 100
                                    {"41002A0002", "120"},                                  // 110
                                    {"41002A0003", "12A"},                                  // 120
                                    {"41002A0004", "13"},                                   // 130
                                    {"41002B0005", "12"},                                   // 140
                                    {"41003A0006", "7"},                                    // 150
                                    {"41002A0007", "13"}}));                                // 160
    // The GENT point's sheet is "44001" with no section letter, so its section is filed under "".
    ASSERT_TRUE(writeParcelNumbers(root / "Gent44021", "Gent44021CaNu", {{"44001", "5"}})); // 100
    for (const char* folder : {"Aalst41002", "Gent44021"}) {
      // OK is queued before each import, so that import's selection dialog accepts the default
      // "All".
      simhost::scriptClick(IDOK);
      import(root / folder);
      ASSERT_EQ(simhost::lastCommandDelta(), simhost::Counters{});
    }
    // The mark is moved past the two imports, so their events stay out of later checks.
    mark = simhost::eventCount();
  }

  // Runs FindPt with the script queued; checks that nothing stays open.
  void findPt() {
    // The mark is reset here, so texts, states and shownX only see events from this run.
    mark = simhost::eventCount();
    EXPECT_TRUE(simhost::runCommand(L"FindPt"));
    EXPECT_EQ(simhost::lastCommandDelta(), simhost::Counters{});
    EXPECT_EQ(AfxGetResourceHandle(), simhost::hostResourceInstance());
  }
  // Picks entries by text: 1006 is the city, 1007 the division, 1008 the section.
  void choose(const std::wstring& city, const std::wstring& division, const std::wstring& section) {
    simhost::scriptSelectText(1006, city);
    simhost::scriptSelectText(1007, division);
    simhost::scriptSelectText(1008, section);
  }
  // Event texts of one kind since the command began.
  std::vector<std::wstring> texts(simhost::EventKind kind, const std::wstring& prefix = L"") const {
    std::vector<std::wstring> out;
    for (const auto& e : simhost::events(mark))
      if (e.kind == kind && e.text.rfind(prefix, 0) == 0) out.push_back(e.text);
    return out;
  }
  // Strips the "dialog 1004: state " prefix from each snapshot, leaving the control list.
  std::vector<std::wstring> states() const {
    std::vector<std::wstring> out;
    for (const std::wstring& t : texts(simhost::EventKind::Dialog, L"dialog 1004: state "))
      out.push_back(t.substr(std::wstring(L"dialog 1004: state ").size()));
    return out;
  }
  // The X of every view centre shown.
  std::multiset<std::wstring> shownX() const {
    std::multiset<std::wstring> out;
    for (const std::wstring& t : texts(simhost::EventKind::View, L"set current view centre (")) {
      const size_t start = t.find(L'(') + 1;
      out.insert(t.substr(start, t.find(L' ', start) - start));
    }
    return out;
  }

  size_t mark = 0;
};

// The empty pattern matches every point of 1 A: 100, 110, 120 and 160, with 130 replaced by the
// later "13". "12*" is a wildcard, "1?" matches one character, and "12a" finds "12A". The "aalst"
// and "a" row expects city and section to match regardless of case.
TEST_F(FindPtTest, FindsTheParcelNumbersOfTheChosenSectionByPattern) {
  struct Case {
    const wchar_t* city;
    const wchar_t* division;
    const wchar_t* section;
    const wchar_t* pattern;
    std::multiset<std::wstring> shown; // X of the points shown, walking through every match
    const wchar_t* result;
  } cases[] = {
      {L"AALST", L"1", L"A", L"", {L"100.0", L"110.0", L"120.0", L"160.0"}, L"Nummer 4 van 4 punt(en)."},
      {L"AALST", L"1", L"A", L"12*", {L"100.0", L"110.0", L"120.0"}, L"Nummer 3 van 3 punt(en)."},
      {L"AALST", L"1", L"A", L"12a", {L"120.0"}, L"Nummer 1 van 1 punt(en)."},
      {L"AALST", L"1", L"A", L"13", {L"160.0"}, L"Nummer 1 van 1 punt(en)."}, // the later point of two
      {L"AALST", L"1", L"B", L"1?", {L"140.0"}, L"Nummer 1 van 1 punt(en)."},
      {L"aalst", L"2", L"a", L"7", {L"150.0"}, L"Nummer 1 van 1 punt(en)."},
      {L"AALST", L"1", L"A", L"99", {}, L"Geen punt gevonden !"},
      {L"GENT", L"1", L"", L"", {L"100.0"}, L"Nummer 1 van 1 punt(en)."}, // the section filed under ""
  };
  for (const Case& c : cases) {
    choose(c.city, c.division, c.section);
    simhost::scriptType(1009, c.pattern);
    simhost::scriptClick(1010);
    // Five Volgende clicks are more than the largest match count, 4. Each walk therefore ends on
    // the last match, and no point is shown twice.
    for (int k = 0; k < 5; ++k) simhost::scriptClick(1011);
    simhost::scriptSnapshot();
    simhost::scriptClose();
    findPt();
    EXPECT_EQ(shownX(), c.shown) << c.pattern;
    const auto s = states();
    ASSERT_EQ(s.size(), 1u);
    // The result line reads "Nummer k van n punt(en).", where k is the current match and n the
    // match count.
    EXPECT_NE(s[0].find(L"1004=\"" + std::wstring(c.result) + L"\""), std::wstring::npos) << s[0];
    EXPECT_NE(s[0].find(L"1011~Volgende"), std::wstring::npos) << s[0]; // on the last match
    EXPECT_TRUE(texts(simhost::EventKind::MsgBox).empty());
  }
}

// In the snapshots, '*' marks the selected entry and '~' a control that can't be used. Vorige is
// unusable on the first match, Volgende on the last, and both when nothing is found. Choosing GENT
// narrows the division list to 1 and the section list to one empty entry.
TEST_F(FindPtTest, ListsAndButtonsFollowTheChoiceAndTheCurrentMatch) {
  simhost::scriptSnapshot();
  choose(L"GENT", L"1", L"");
  simhost::scriptSnapshot();
  choose(L"AALST", L"1", L"A");
  simhost::scriptType(1009, L"12*");
  simhost::scriptClick(1010);
  simhost::scriptSnapshot();
  // Two Volgende clicks go from match 1 to 3 of 3. The Vorige click below goes back to 2 of 3.
  simhost::scriptClick(1011);
  simhost::scriptClick(1011);
  simhost::scriptSnapshot();
  simhost::scriptClick(1012);
  simhost::scriptSnapshot();
  simhost::scriptType(1009, L"99");
  simhost::scriptClick(1010);
  simhost::scriptSnapshot();
  simhost::scriptHover();
  simhost::scriptClose();
  findPt();
  const std::vector<std::wstring> expected = {
      L"2=Sluiten 1004=\"\" 1006=[*AALST|GENT] 1007=[*1|2] 1008=[*A|B] 1009=\"\" 1010=Zoek 1011=Volgende 1012=Vorige",
      L"2=Sluiten 1004=\"\" 1006=[AALST|*GENT] 1007=[*1] 1008~[*] 1009=\"\" 1010=Zoek 1011=Volgende 1012=Vorige",
      L"2=Sluiten 1004=\"Nummer 1 van 3 punt(en).\" 1006=[*AALST|GENT] 1007=[*1|2] 1008=[*A|B] 1009=\"12*\" "
      L"1010=Zoek 1011=Volgende 1012~Vorige",
      L"2=Sluiten 1004=\"Nummer 3 van 3 punt(en).\" 1006=[*AALST|GENT] 1007=[*1|2] 1008=[*A|B] 1009=\"12*\" "
      L"1010=Zoek 1011~Volgende 1012=Vorige",
      L"2=Sluiten 1004=\"Nummer 2 van 3 punt(en).\" 1006=[*AALST|GENT] 1007=[*1|2] 1008=[*A|B] 1009=\"12*\" "
      L"1010=Zoek 1011=Volgende 1012=Vorige",
      L"2=Sluiten 1004=\"Geen punt gevonden !\" 1006=[*AALST|GENT] 1007=[*1|2] 1008=[*A|B] 1009=\"99\" "
      L"1010=Zoek 1011~Volgende 1012~Vorige",
  };
  EXPECT_EQ(states(), expected);
  // After the hover, the dialog must report exactly one "keep focus yes".
  EXPECT_EQ(texts(simhost::EventKind::Dialog, L"dialog 1004: keep focus"),
            std::vector<std::wstring>{L"dialog 1004: keep focus yes"});
}

TEST_F(FindPtTest, AMatchIsCentredInAViewAndMarkedWithATemporarySquare) {
  // The view starts at centre (0,0), height 50, on a 1600 by 900 window.
  ASSERT_EQ(simhost::evalLisp(L"(sim:view '(0 0) 50 '(1600 900))"), L"T");
  choose(L"AALST", L"1", L"B");
  simhost::scriptClick(1010);
  simhost::scriptClose();
  findPt();
  std::vector<std::wstring> sequence;
  for (const auto& e : simhost::events(mark))
    if (e.kind == simhost::EventKind::View || e.kind == simhost::EventKind::GrDraw ||
        (e.kind == simhost::EventKind::Dialog && e.text.find(L"EditorCommand") != std::wstring::npos))
      sequence.push_back(e.text);
  ASSERT_EQ(sequence.size(), 8u);
  // Section B has a single match, at (140,200). The new view has height 100, and its width follows
  // the window's aspect: 100 × 1600 / 900 = 177.78.
  EXPECT_EQ(sequence[0], L"set current view centre (140.0 200.0) height 100.0 width 177.77777777777777");
  EXPECT_EQ(sequence[1], L"updateExt");
  EXPECT_EQ(sequence[2], L"BeginEditorCommand");
  EXPECT_EQ(sequence[7], L"CompleteEditorCommand (dialog back)");
  const auto vectors = simhost::temporaryVectors();
  // The marker is a 10-unit square around the point, from 135 to 145 in x and 195 to 205 in y. It
  // is drawn as four vectors in colour 6 without highlight.
  ASSERT_EQ(vectors.size(), 4u);
  const double corners[5][2] = {{135, 195}, {135, 205}, {145, 205}, {145, 195}, {135, 195}};
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(vectors[k].from[0], corners[k][0]);
    EXPECT_EQ(vectors[k].from[1], corners[k][1]);
    EXPECT_EQ(vectors[k].to[0], corners[k + 1][0]);
    EXPECT_EQ(vectors[k].to[1], corners[k + 1][1]);
    EXPECT_EQ(vectors[k].color, 6);
    EXPECT_EQ(vectors[k].highlight, 0);
  }
  resbuf size;
  ASSERT_EQ(acedGetVar(L"VIEWSIZE", &size), RTNORM);
  EXPECT_EQ(size.resval.rreal, 100.0);
}

// A match erased after the search is skipped: no view change, no marker, the
// result line as it was, the resource source restored.
TEST_F(FindPtTest, AnErasedMatchIsSkipped) {
  int64_t erased = 0;
  for (const auto& e : drawn())
    if (e.layer == L"VADIZE-perceelnummer_punt" && xdataText(e.name).find(L"CANUTX|1000 120|") != std::wstring::npos)
      erased = e.name;
  ASSERT_NE(erased, 0);
  choose(L"AALST", L"1", L"A");
  simhost::scriptType(1009, L"120");
  // The erase runs inside the dialog, after the pattern is typed and before the Zoek click.
  simhost::scriptCall([erased] {
    ads_name n;
    simhost::makeEntityName(erased, n);
    EXPECT_EQ(acdbEntDel(n), RTNORM);
  });
  simhost::scriptClick(1010);
  simhost::scriptSnapshot();
  simhost::scriptClose();
  findPt();
  EXPECT_TRUE(shownX().empty());
  EXPECT_TRUE(simhost::temporaryVectors().empty());
  EXPECT_TRUE(texts(simhost::EventKind::Dialog, L"BeginEditorCommand").empty());
  const auto s = states();
  ASSERT_EQ(s.size(), 1u);
  // The result line stays empty, and both walk buttons stay unusable.
  EXPECT_NE(s[0].find(L"1004=\"\" "), std::wstring::npos) << s[0];
  EXPECT_NE(s[0].find(L"1011~Volgende 1012~Vorige"), std::wstring::npos) << s[0];
}

TEST_F(FindPtTest, TheLastChoiceAndPatternAreKeptBetweenRuns) {
  choose(L"AALST", L"1", L"B");
  simhost::scriptType(1009, L"1*");
  simhost::scriptClick(1010);
  simhost::scriptClose();
  findPt();
  // After the run, the city, division, section and pattern must all be stored under kDialog.
  for (const auto& [key, value] : std::vector<std::pair<std::wstring, std::wstring>>{
           {L"CITY", L"AALST"}, {L"AFD", L"1"}, {L"SECTION", L"B"}, {L"PARCEL", L"1*"}}) {
    std::wstring stored;
    EXPECT_TRUE(simhost::dialogData(kDialog, key, &stored)) << narrow(key);
    EXPECT_EQ(stored, value) << narrow(key);
  }
  // Reopened: the last choice; with a division that no longer exists, the first entries.
  struct Case {
    const wchar_t* division;
    const wchar_t* lists;
  } cases[] = {{L"1", L"1006=[*AALST|GENT] 1007=[*1|2] 1008=[A|*B] 1009=\"1*\""},
               {L"9", L"1006=[*AALST|GENT] 1007=[*1|2] 1008=[*A|B] 1009=\"1*\""}};
  for (const Case& c : cases) {
    simhost::setDialogData(kDialog, L"AFD", c.division);
    simhost::scriptSnapshot();
    simhost::scriptClose();
    findPt();
    const auto s = states();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_NE(s[0].find(c.lists), std::wstring::npos) << narrow(s[0]);
  }
}

TEST(FindPtEmptyDrawing, WithoutParcelPointsTheListsStayEmptyAndSearchAsksForASection) {
  // The session is reset, so nothing imported by other tests is in the drawing.
  simhost::resetSession(true);
  // Loaded beside no side files: FindPt needs none.
  std::wstring error;
  // A zero result means the load failed; error receives its text.
  ASSERT_NE(simhost::loadApplication(simhost::pluginBesideExecutable(L"Vendra"), simhost::Form::Arx, &error), 0);
  simhost::scriptType(1009, L"12");
  simhost::scriptClick(1010);
  simhost::scriptClose();
  EXPECT_TRUE(simhost::runCommand(L"FindPt"));
  EXPECT_EQ(simhost::lastCommandDelta(), simhost::Counters{});
  const auto boxes = simhost::messageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  // With no parcel points, the section list is empty, and Zoek answers with this message, owned by
  // the dialog.
  EXPECT_EQ(boxes[0].text, L"Selecteer een geldige sectie AUB !");
  EXPECT_EQ(boxes[0].owner, kOwnerDialog);
  EXPECT_EQ(boxes[0].caption, kCaptionApplicationName);
  std::wstring stored;
  // The city is not stored, because no city was selected, but the typed pattern is stored.
  EXPECT_FALSE(simhost::dialogData(kDialog, L"CITY", &stored));
  EXPECT_TRUE(simhost::dialogData(kDialog, L"PARCEL", &stored));
  EXPECT_EQ(stored, L"12");
  // Resetting again leaves later tests without this test's loaded plug-in.
  simhost::resetSession(true);
}
