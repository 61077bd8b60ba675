// projecteer_punten: the axis walk, and the LP_POINT inserts through simhost in
// both host forms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#if !defined(_WIN32)
#include <unistd.h>
#endif

#include "profiles/profiles.h"
#include "profiles/tests/profiles_fixture.h"
#include "simhost/dxf.h"
#include "simhost/interaction.h"

namespace {

using profiles_test::Insert;
namespace fs = std::filesystem;

// The axis of most cases: from (0 0) at chainage 100 to (10 0) at chainage 110.
const wchar_t* const kAxis = L"'((0.0 0.0 0.0) 100.0 (10.0 0.0 0.0) 110.0)";

// The axis is given as a LISP-style list of point, chainage, point, chainage. MAIN_ReadAxis turns
// it into a linked list of nodes, and the check below shows that the nodes come out in the reverse
// of the given order.
TEST(AxisFoot, FeetChainagesAndOffsets) {
  const ads_point v0 = {0, 0, 0}, v1 = {10, 0, 0};
  resbuf* list = acutBuildList(RTLB, RT3DPOINT, v0, RTREAL, 100.0, RT3DPOINT, v1, RTREAL, 110.0, RTLE, 0);
  AXIS_NODE* axis = MAIN_ReadAxis(list);
  acutRelRb(list);
  ASSERT_NE(axis, nullptr);
  EXPECT_EQ(axis->x, 10.0) << "the last vertex given comes first";
  // Each row gives a point and what should come back: whether a foot is found, the foot, its
  // chainage and its offset. For example (4 3) drops onto (4 0), which is 4 past the vertex at
  // 100, so its chainage is 104; its offset is 3. (4 -3) gives the same offset, so the offset has
  // no sign. (13 4) lies past the end, so it snaps to the vertex (10 0): chainage 110, offset
  // sqrt(9+16) = 5. The last two rows bracket the distance limit: 9999 away finds no foot, 9998.5
  // away does.
  const struct {
    double x, y;
    bool found;
    double fx, fy, chainage, offset;
  } cases[] = {
      {4, 3, true, 4, 0, 104, 3},                                                // the exact perpendicular foot
      {4, -3, true, 4, 0, 104, 3},          {13, 4, true, 10, 0, 110, 5},        // beyond the last vertex: that vertex
      {-3, -4, true, 0, 0, 100, 5},                                              // before the first vertex
      {0, 0, true, 0, 0, 100, 0},           {7.25, 0, true, 7.25, 0, 107.25, 0}, // on the axis
      {5, 9999, false, 0, 0, 0, 0},                                              // not nearer than 9999
      {5, 9998.5, true, 5, 0, 105, 9998.5},
  };
  for (const auto& c : cases) {
    const ads_point p = {c.x, c.y, 0};
    AXIS_FOOT foot{};
    // ASSERT rather than EXPECT, so that a wrong found flag stops before the foot fields are
    // compared.
    ASSERT_EQ(MAIN_AxisFoot(axis, p, &foot), c.found) << c.x << " " << c.y;
    if (!c.found) continue;
    EXPECT_EQ(foot.x, c.fx) << c.x << " " << c.y;
    EXPECT_EQ(foot.y, c.fy) << c.x << " " << c.y;
    EXPECT_EQ(foot.chainage, c.chainage) << c.x << " " << c.y;
    EXPECT_EQ(foot.offset, c.offset) << c.x << " " << c.y;
  }
  // MAIN_FreeAxis takes the pointer's address and leaves the caller's pointer null, as the next
  // line checks.
  MAIN_FreeAxis(&axis);
  EXPECT_EQ(axis, nullptr);
}

TEST(AxisFoot, VerticesWithoutChainageContinueFromTheVertexBefore) {
  // Chainages 0 (first, none given), 5 (none: 0 + 5), 50 (given), 53 (none: 50 + 3).
  // A real before the first point, a second real, a 2D point and a string are passed over.
  const ads_point a = {0, 0, 0}, b = {3, 4, 0}, c = {3, 10, 0}, d = {6, 10, 0}, flat = {100, 100, 0};
  // The list nests b in its own RTLB/RTLE pair, and b still counts as a vertex: it gets chainage 5
  // from its distance of 5 to (0 0).
  resbuf* list = acutBuildList(RTLB, RTREAL, 7.0, RT3DPOINT, a, RTLB, RT3DPOINT, b, RTLE, RT3DPOINT, c, RTREAL, 50.0,
                               RTREAL, 80.0, RTPOINT, flat, RTSTR, L"x", RT3DPOINT, d, RTLE, 0);
  AXIS_NODE* axis = MAIN_ReadAxis(list);
  acutRelRb(list);
  double chainages[4] = {};
  int n = 0;
  // The walk is capped at 4 nodes and the nodes are in reverse order, so the last vertex d (53) is
  // read first.
  for (const AXIS_NODE* v = axis; v && n < 4; v = v->next) chainages[n++] = v->chainage;
  ASSERT_EQ(n, 4);
  EXPECT_EQ(chainages[0], 53.0);
  EXPECT_EQ(chainages[1], 50.0);
  EXPECT_EQ(chainages[2], 5.0);
  EXPECT_EQ(chainages[3], 0.0);
  // The chainage of a foot runs from the segment's earlier vertex.
  const ads_point p = {3, 7, 0}, q = {6, 11, 0};
  AXIS_FOOT foot{};
  // p (3 7) drops onto the segment b-c at (3 7). Its chainage is b's 5 plus 3 = 8. It is not
  // counted back from c's 50.
  ASSERT_TRUE(MAIN_AxisFoot(axis, p, &foot));
  EXPECT_EQ(foot.chainage, 8.0);
  // q (6 11) is nearest to the end d (6 10), so it gets d's chainage 53 and an offset of 1.
  ASSERT_TRUE(MAIN_AxisFoot(axis, q, &foot));
  EXPECT_EQ(foot.chainage, 53.0);
  EXPECT_EQ(foot.offset, 1.0);
  MAIN_FreeAxis(&axis);
  EXPECT_FALSE(MAIN_AxisFoot(nullptr, p, &foot)) << "an axis without vertices has no foot";
}

// Runs once for each host form of the plug-in (GetParam). Every test starts with the LP_POINT
// block defined, so inserts can be made.
class Projection : public profiles_test::Profiles {
protected:
  void TearDown() override {
    // Clears any scheduled break, so that a break set by one test cannot stop the next one.
    simhost::breakAtPoll(0);
    Profiles::TearDown();
  }
  // A new session with the plug-in and the LP_POINT block.
  void Restart() {
    // Resetting the session empties the drawing, so both the plug-in and the LP_POINT block have
    // to be loaded again.
    simhost::resetSession(true);
    ASSERT_NE(simhost::loadApplication(pluginPath(GetParam()), GetParam()), 0);
    LpPointBlock();
  }
  void SetUp() override {
    Profiles::SetUp();
    LpPointBlock();
  }
  // Projects the POINTs with the given maximum offset, side and type onto the axis.
  std::wstring Project(const std::wstring& offset, int side, int type, const std::wstring& axis = kAxis) {
    SelectPoints();
    return callNil(L"(projecteer_punten pts " + offset + L" " + std::to_wstring(side) + L" \"LP1\" " +
                   std::to_wstring(type) + L" " + axis + L")");
  }
};
MAIN_PLUGIN_FORMS(Projection);

TEST_P(Projection, TheWorkedExample) {
  // The point lies at height 7.5, yet the insert below is placed at height 0 on the foot (4 0).
  // Its STATION value is 104 written with four decimals, and its LAAG value is the point's layer.
  SurveyPoint(4, 3, L"12.34");
  EXPECT_EQ(Project(L"0.0", 0, 1), L"\n");
  const auto inserts = Inserts();
  ASSERT_EQ(inserts.size(), 1u);
  EXPECT_EQ(inserts[0].block, L"LP_POINT");
  EXPECT_EQ(inserts[0].x, 4.0);
  EXPECT_EQ(inserts[0].y, 0.0);
  EXPECT_EQ(inserts[0].z, 0.0);
  const std::vector<std::wstring> expected = {L"LP1", L"104.0000", L"PUNTEN", L"", L"12.34", L"", L"", L""};
  EXPECT_EQ(inserts[0].values, expected);
  // The command gets the foot and the chainage exactly (the log shows the shortest exact reals).
  bool seen = false;
  // Scans the host's event log for the _INSERT command. It checks that the foot and the chainage
  // were passed as the shortest exact reals, followed by the attribute answers in order.
  for (const auto& e : simhost::events())
    if (e.kind == simhost::EventKind::Command && e.text.find(L"_INSERT") != std::wstring::npos) {
      seen = true;
      EXPECT_NE(e.text.find(L"3dpoint (4.0 0.0 0.0) \"1\" \"1\" \"0\" \"LP1\" real 104.0 \"PUNTEN\""),
                std::wstring::npos)
          << narrow(e.text);
    }
  EXPECT_TRUE(seen);
}

// The table covers four things. First, the maximum offset: a point must lie farther inside it than
// its distance, so 3.0 rejects a point at distance 3, while 0.0 accepts distances 3 and 5 alike.
// Second, the side: 1 is left of the +x axis (y 3), 2 is right (y -3). Third, the side and type
// pairs: each pair picks an attribute and a prefix (types 5 and 6 give W_, types 7 and 8 give G_).
// Fourth, -999 stands in for an empty or missing elevation.
TEST_P(Projection, SidesTypesOffsetsAndElevationTexts) {
  const struct {
    double x, y;
    const wchar_t* elevation; // null: the point has no SARVIK_ELEV xdata
    const wchar_t* offset;
    int side, type;
    int attribute; // 4 to 8: the attribute that gets the text; 0: nothing inserted
    const wchar_t* text;
  } cases[] = {
      {4, 3, L"12.34", L"3.0", 0, 1, 0, nullptr}, // 3 is not greater than 3
      {4, 3, L"12.34", L"3.5", 0, 1, 5, L"12.34"},
      {4, 3, L"12.34", L"0.0", 0, 4, 8, L"12.34"},
      {4, 3, L"", L"0.0", 0, 1, 5, L"-999"},
      {4, 3, nullptr, L"0.0", 0, 1, 5, L"-999"},
      {4, 3, L"12.34", L"0.0", 1, 2, 6, L"12.34"}, // left of the axis direction: side 1
      {4, -3, L"12.34", L"0.0", 1, 2, 0, nullptr},
      {4, -3, L"12.34", L"0.0", 2, 3, 7, L"12.34"},
      {4, 3, L"12.34", L"0.0", 1, 5, 6, L"W_12.34"},
      {4, 3, L"12.34", L"0.0", 1, 6, 7, L"W_12.34"},
      {4, -3, L"12.34", L"0.0", 2, 7, 6, L"G_12.34"},
      {4, -3, L"12.34", L"0.0", 2, 8, 7, L"G_12.34"},
      {4, 3, L"12.34", L"0.0", 1, 1, 0, nullptr}, // pairs not in the table
      {4, 3, L"12.34", L"0.0", 0, 2, 0, nullptr},
      {4, 3, L"12.34", L"0.0", 3, 2, 0, nullptr},  // any other side matches no point
      {4, 0, L"12.34", L"0.0", 1, 2, 0, nullptr},  // on the axis line: side 0
      {13, 4, L"12.34", L"0.0", 1, 2, 0, nullptr}, // the foot is the last vertex: side 0
      {13, 4, L"12.34", L"0.0", 0, 1, 5, L"12.34"},
  };
  for (const auto& c : cases) {
    // A fresh session for each row, so each row sees exactly one point and only its own insert.
    Restart();
    SurveyPoint(c.x, c.y, c.elevation);
    Project(c.offset, c.side, c.type);
    const auto inserts = Inserts();
    const std::string label = std::to_string(c.x) + "," + std::to_string(c.y) + " side " + std::to_string(c.side) +
                              " type " + std::to_string(c.type) + " offset " + narrow(c.offset);
    if (!c.attribute) {
      EXPECT_TRUE(inserts.empty()) << label;
      continue;
    }
    ASSERT_EQ(inserts.size(), 1u) << label;
    // A point past the axis end (x 13) projects onto the last vertex, so its station is 110.0000;
    // every other row gets 104.0000.
    std::vector<std::wstring> expected = {L"LP1", c.x > 10 ? L"110.0000" : L"104.0000", L"PUNTEN", L"", L"", L"", L"",
                                          L""};
    // Attribute numbers 4 to 8 map to positions 3 to 7 in values, so A5 is values[4].
    expected[static_cast<size_t>(c.attribute - 1)] = c.text;
    EXPECT_EQ(inserts[0].values, expected) << label;
  }
}

// The axis ends with its list: a point given after it is no vertex, so a point
// beyond the axis still projects onto its last vertex.
TEST_P(Projection, ArgumentsAfterTheAxisListAreNotPartOfTheAxis) {
  // Three shapes of trailing argument are tried: a point, a point with a real, and a vertex-like
  // list. None of them extends the axis, so (13 4) still lands on (10 0) at 110.
  for (const wchar_t* extra : {L" '(13.0 4.0 0.0)", L" '(13.0 4.0 0.0) 113.0", L" '((13.0 4.0 0.0) 113.0)"}) {
    Restart();
    SurveyPoint(13, 4, L"1.0");
    EXPECT_EQ(Project(L"0.0", 0, 1, kAxis + std::wstring(extra)), L"\n") << narrow(extra);
    const auto inserts = Inserts();
    ASSERT_EQ(inserts.size(), 1u) << narrow(extra);
    EXPECT_EQ(inserts[0].x, 10.0) << narrow(extra);
    EXPECT_EQ(inserts[0].values[1], L"110.0000") << narrow(extra);
  }
}

// Side 1 with type 5 writes W_ plus the elevation into A6 (values[5]). A 250-character text is
// kept whole, giving 252 characters. A 300-character text is cut to W_ plus 253 characters, 255 in
// all.
TEST_P(Projection, LongElevationTextsAreCut) {
  const std::wstring text(300, L'9');
  SurveyPoint(4, 3, text.substr(0, 250).c_str());
  SurveyPoint(5, 3, text.c_str());
  Project(L"0.0", 1, 5);
  const auto inserts = Inserts();
  ASSERT_EQ(inserts.size(), 2u);
  EXPECT_EQ(inserts[0].values[5], L"W_" + text.substr(0, 250));
  EXPECT_EQ(inserts[1].values[5], L"W_" + text.substr(0, 253));
}

// The arguments are checked in order, and the message names the first wrong one. Nil is not a
// selection set, and an integer 0 is not taken where a real is asked for. A missing axis and a nil
// axis give the same list message. None of the calls makes an insert.
TEST_P(Projection, ArgumentMessages) {
  SurveyPoint(4, 3, L"1.0");
  SelectPoints();
  const std::wstring axis = kAxis;
  const std::pair<std::wstring, std::wstring> cases[] = {
      {L"(projecteer_punten)", L"\nGeen argumenten toegekend !"},
      {L"(projecteer_punten nil 0.0 0 \"LP1\" 1 " + axis + L")",
       L"\nFOUT : MAIN.ARX : eerste argument : SSET = selectieset !"},
      {L"(projecteer_punten pts 0 0 \"LP1\" 1 " + axis + L")", L"\nFOUT : MAIN.ARX : tweede argument : REAL !"},
      {L"(projecteer_punten pts 0.0 0.0 \"LP1\" 1 " + axis + L")", L"\nFOUT : MAIN.ARX : derde argument : INT !"},
      {L"(projecteer_punten pts 0.0 0 1.5 1 " + axis + L")", L"\nFOUT : MAIN.ARX : vierde argument : STRING !"},
      {L"(projecteer_punten pts 0.0 0 \"LP1\" \"1\" " + axis + L")", L"\nFOUT : MAIN.ARX : vijfde argument : INT !"},
      {L"(projecteer_punten pts 0.0 0 \"LP1\" 1)", L"\nFOUT : MAIN.ARX : zesde argument : LIJST !"},
      {L"(projecteer_punten pts 0.0 0 \"LP1\" 1 nil)", L"\nFOUT : MAIN.ARX : zesde argument : LIJST !"},
  };
  for (const auto& [source, message] : cases) EXPECT_EQ(callNil(source), message) << narrow(source);
  EXPECT_TRUE(Inserts().empty());
}

TEST_P(Projection, UserBreakKeepsTheInsertsMade) {
  SurveyPoint(4, 3, L"1.0");
  SurveyPoint(6, 3, L"2.0");
  SurveyPoint(8, 3, L"3.0");
  // With the break set at the third poll, the first two points (stations 104 and 106) get inserts
  // that stay in the drawing, and the third point gets none.
  simhost::breakAtPoll(3);
  EXPECT_EQ(Project(L"0.0", 0, 1), L"\n\nUser break");
  const auto inserts = Inserts();
  ASSERT_EQ(inserts.size(), 2u);
  EXPECT_EQ(inserts[1].values[1], L"106.0000");
}

TEST_P(Projection, AMissingBlockInsertsNothingAndGoesOn) {
  // The session is reloaded without LpPointBlock, so LP_POINT is not defined. The call still
  // prints only a newline and makes no insert for either point.
  simhost::resetSession(true);
  ASSERT_NE(simhost::loadApplication(pluginPath(GetParam()), GetParam()), 0);
  SurveyPoint(4, 3, L"1.0");
  SurveyPoint(6, 3, L"2.0");
  EXPECT_EQ(Project(L"0.0", 0, 1), L"\n");
  EXPECT_TRUE(Inserts().empty());
}

#if !defined(_WIN32)
TEST_P(Projection, SavedDrawingPassesTheIndependentReader) {
  SurveyPoint(4, 3, L"12.34");
  // An empty elevation string, so this insert's A5 should be -999 in the saved file.
  SurveyPoint(7, -2, L"");
  Project(L"0.0", 0, 1);
  ASSERT_EQ(Inserts().size(), 2u);
  // SURVEY_SOURCE_DIR locates the checker script. The temporary file name carries the process id,
  // so runs going on at the same time do not overwrite each other's file.
  const char* source = std::getenv("SURVEY_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  const fs::path file = fs::temp_directory_path() / ("projecteer_" + std::to_string(::getpid()) + ".dxf");
  std::wstring error;
  ASSERT_TRUE(simhost::saveDrawingFile(simhost::currentDrawing(), file.wstring(), &error)) << narrow(error);
  const std::string command = "/usr/bin/python3 " + (fs::path(source) / "simhost/tests/dxf_check.py").string() +
                              " audit " + file.string() + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  const int status = pclose(pipe);
  // The file is removed before the expectations, so a failed check does not leave it behind.
  fs::remove(file);
  EXPECT_EQ(status, 0) << output;
  EXPECT_NE(output.find("attribs LP_POINT [('PROFIEL', 'LP1'), ('STATION', '104.0000'), ('LAAG', 'PUNTEN'), "
                        "('A4', ''), ('A5', '12.34')"),
            std::string::npos)
      << output;
  EXPECT_NE(output.find("('A5', '-999')"), std::string::npos) << output;
}
#endif

} // namespace
