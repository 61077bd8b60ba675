/*
 * Scripted commands are checked against a drawing: _INSERT with attributes and blocks found in
 * support folders, _ERASE on selection sets, and _ZOOM window and extents. Answers queued for user
 * input are checked too, along with break polling, temporary vectors, config values and the status
 * bar. Cmd extends DrawingTest, which supplies doc and dwg. Cmd empties the answer queue and turns
 * break polling off before the base SetUp, and removes the runaway handler afterwards. Entities
 * are made from lists and read back through field. Support-folder tests write a drawing's DXF text
 * into a uniquely named temporary folder and remove it at the end.
 */
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>
#include "simhost/commands.h"
#include "simhost/drawing.h"
#include "simhost/dxf.h"
#include "simhost/interaction.h"
#include "simhost/testapi.h"
#include "drawing_fixture.h"

namespace {

namespace fs = std::filesystem;

// The answer queue and break polling are reset before the drawing is set up, so nothing queued by
// an earlier test answers a prompt in this one.
struct Cmd : simhost::testing::DrawingTest {
  void SetUp() override {
    simhost::clearAnswers();
    simhost::breakAtPoll(0);
    DrawingTest::SetUp();
  }
  void TearDown() override {
    simhost::clearAnswers();
    simhost::setRunawayHandler(nullptr);
    DrawingTest::TearDown();
  }
  // ASSERT_EQ leaves only this helper on failure, so the list is then not released and TearDown's
  // counters report it.
  void make(resbuf* list) {
    ASSERT_EQ(acdbEntMake(list), RTNORM);
    acutRelRb(list);
  }
  // Block LP_POINT: base (0,0), ATTDEFs A at (1,0) and B at (0,2).
  void lpPoint() {
    // Both attribute definitions have empty default text. Their order here is the order in which
    // _INSERT asks for their values.
    const ads_point o{0, 0, 0}, a{1, 0, 0}, b{0, 2, 0};
    make(acutBuildList(RTDXF0, L"BLOCK", 2, L"LP_POINT", 10, o, 70, 2, 0));
    make(acutBuildList(RTDXF0, L"ATTDEF", 10, a, 40, 1.0, 1, L"", 3, L"a", 2, L"A", 70, 0, 0));
    make(acutBuildList(RTDXF0, L"ATTDEF", 10, b, 40, 1.0, 1, L"", 3, L"b", 2, L"B", 70, 0, 0));
    make(acutBuildList(RTDXF0, L"ENDBLK", 0));
  }
  // Formats the view centre and height with %g. For example, centre (200,50) and size 300 give
  // "200,50 300". The return codes of acedGetVar are not checked.
  std::wstring view() {
    resbuf ctr, size;
    acedGetVar(L"VIEWCTR", &ctr);
    acedGetVar(L"VIEWSIZE", &size);
    wchar_t buf[128];
    swprintf(buf, 128, L"%g,%g %g", ctr.resval.rpoint[0], ctr.resval.rpoint[1], size.resval.rreal);
    return buf;
  }
};

// Answers the text of the last group with the given code. Codes 1 and 2 give the string, 10 gives
// x,y with six decimals from to_wstring, and 50 gives the real. Any other code, or a missing
// group, gives an empty string.
std::wstring field(const ads_name e, int code) {
  resbuf* rb = acdbEntGet(e);
  std::wstring out;
  for (resbuf* r = rb; r; r = r->rbnext)
    if (r->restype == code) {
      if (code == 1 || code == 2) out = r->resval.rstring;
      else if (code == 10) out = std::to_wstring(r->resval.rpoint[0]) + L"," + std::to_wstring(r->resval.rpoint[1]);
      else if (code == 50) out = std::to_wstring(r->resval.rreal);
    }
  acutRelRb(rb);
  return out;
}

TEST_F(Cmd, InsertMakesAttributesInDefinitionOrder) {
  lpPoint();
  const ads_point at{10, 20, 0};
  // The answers are: block name, insertion point, X scale, Y scale, rotation 90, and then one
  // value per attribute in definition order. A receives the real 104.0 and B receives "x".
  EXPECT_EQ(acedCommand(RTSTR, L"_INSERT", RTSTR, L"LP_POINT", RT3DPOINT, at, RTSTR, L"1", RTSTR, L"1", RTSTR, L"90",
                        RTREAL, 104.0, RTSTR, L"x", RTNONE),
            RTNORM);
  ads_name ins, a, b, seq;
  ASSERT_EQ(acdbEntLast(ins), RTNORM);
  ASSERT_EQ(acdbEntNext(ins, a), RTNORM);
  ASSERT_EQ(acdbEntNext(a, b), RTNORM);
  ASSERT_EQ(acdbEntNext(b, seq), RTNORM);
  EXPECT_EQ(field(ins, 2), L"LP_POINT");
  // A rotation of 90 degrees is stored as π/2 radians. The expected text uses to_wstring's six
  // decimals, as field does.
  EXPECT_EQ(field(ins, 50), std::to_wstring(3.14159265358979323846 / 2)) << "rotation stored in radians";
  EXPECT_EQ(field(a, 2), L"A");
  EXPECT_EQ(field(a, 1), L"104.0000") << "a real becomes text with LUPREC decimals";
  EXPECT_EQ(field(b, 1), L"x");
  // A sits at (1,0) in the block. Rotated 90° it becomes (0,1), and added to the insertion point
  // (10,20) it lands at (10,21).
  EXPECT_EQ(field(a, 10), L"10.000000,21.000000") << "position rotated with the insert";
  resbuf* rb = acdbEntGet(seq);
  EXPECT_STREQ(rb->rbnext->resval.rstring, L"SEQEND");
  acutRelRb(rb);

  // Each refused list is wrong in one way. LP_POINT needs exactly two attribute values, so one or
  // three are refused. The other cases are a missing block, "1;2" as a point, "1,5" as a scale,
  // and an unknown command name.
  struct Case {
    const char* what;
    resbuf* list;
  } refused[] = {
      {"too few values", acutBuildList(RTSTR, L"_INSERT", RTSTR, L"LP_POINT", RTSTR, L"1,2", RTSTR, L"1", RTSTR, L"1",
                                       RTSTR, L"0", RTSTR, L"only one", 0)},
      {"too many values", acutBuildList(RTSTR, L"_INSERT", RTSTR, L"LP_POINT", RTSTR, L"1,2", RTSTR, L"1", RTSTR, L"1",
                                        RTSTR, L"0", RTSTR, L"a", RTSTR, L"b", RTSTR, L"c", 0)},
      {"missing block",
       acutBuildList(RTSTR, L"_INSERT", RTSTR, L"NOPE", RTSTR, L"1,2", RTSTR, L"1", RTSTR, L"1", RTSTR, L"0", 0)},
      {"bad point text", acutBuildList(RTSTR, L"_INSERT", RTSTR, L"LP_POINT", RTSTR, L"1;2", RTSTR, L"1", RTSTR, L"1",
                                       RTSTR, L"0", RTSTR, L"a", RTSTR, L"b", 0)},
      {"comma decimal scale", acutBuildList(RTSTR, L"_INSERT", RTSTR, L"LP_POINT", RTSTR, L"1,2", RTSTR, L"1,5", RTSTR,
                                            L"1", RTSTR, L"0", RTSTR, L"a", RTSTR, L"b", 0)},
      {"unknown command", acutBuildList(RTSTR, L"_FROBNICATE", 0)},
  };
  const size_t count = simhost::entities(simhost::activeDatabase()).size();
  for (auto& c : refused) {
    EXPECT_EQ(acedCmdS(c.list), RTERROR) << c.what;
    acutRelRb(c.list);
  }
  // Comparing entity counts before and after shows that none of the refused commands left a
  // partial insert behind.
  EXPECT_EQ(simhost::entities(simhost::activeDatabase()).size(), count) << "nothing half made";
}

TEST_F(Cmd, InsertFindsTheBlockInSupportFolders) {
  // A random suffix keeps separate runs from sharing the support folder.
  const fs::path dir = fs::temp_directory_path() / ("simhost_support_" + std::to_string(std::random_device{}()));
  fs::create_directories(dir);
  // The block file: one ATTDEF in its entities.
  const int blockDoc = simhost::newDrawing();
  const ads_point a{2, 0, 0};
  make(acutBuildList(RTDXF0, L"CIRCLE", 10, a, 40, 1.0, 0));
  std::string text;
  ASSERT_TRUE(simhost::drawingText(blockDoc, text));
  const std::string attdef =
      "0\r\nATTDEF\r\n8\r\n0\r\n10\r\n1.0\r\n20\r\n0.0\r\n30\r\n0.0\r\n40\r\n1."
      "0\r\n1\r\n\r\n3\r\nn\r\n2\r\nNR\r\n70\r\n0\r\n";
  text.insert(text.find("0\r\nENDSEC\r\n0\r\nSECTION\r\n2\r\nOBJECTS"), attdef);
  // The file is named in capitals, while the insert asks for "dw_point" with a "._" prefix.
  std::ofstream(dir / "DW_POINT.dxf", std::ios::binary) << text;
  simhost::closeDrawing(blockDoc);
  simhost::setCurrentDrawing(doc);

  simhost::addSupportFolder(dir.wstring());
  const ads_point at{0, 0, 0};
  // The answers come in several types: a real scale, short and long values, and the short 12 for
  // the one attribute, which ends up as the text "12".
  EXPECT_EQ(acedCommand(RTSTR, L"._insert", RTSTR, L"dw_point", RTPOINT, at, RTREAL, 1.0, RTSHORT, 1, RTLONG, 0,
                        RTSHORT, 12, RTNONE),
            RTNORM)
      << [] {
           std::string out;
           for (const auto& ev : simhost::events())
             if (ev.kind != simhost::EventKind::Print) out += std::string(ev.text.begin(), ev.text.end()) + "\n";
           return out;
         }();
  simhost::clearSupportFolders();
  // After the insert, the block read from the support file is defined in the drawing's own block
  // table.
  resbuf* blk = acdbTblSearch(L"BLOCK", L"DW_POINT", 0);
  EXPECT_NE(blk, nullptr);
  acutRelRb(blk);
  ads_name ins, att;
  acdbEntLast(ins);
  ASSERT_EQ(acdbEntNext(ins, att), RTNORM);
  EXPECT_EQ(field(att, 2), L"NR");
  EXPECT_EQ(field(att, 1), L"12");
  fs::remove_all(dir);
}

// A block definition made from lists stays open and whole through _INSERT,
// whether the inserted block is in the drawing already or is read from a
// support file; the insert goes to the drawing, not into the open definition.
TEST_F(Cmd, InsertLeavesABlockDefinitionFromListsOpenAndWhole) {
  const fs::path dir = fs::temp_directory_path() / ("simhost_support_" + std::to_string(std::random_device{}()));
  fs::create_directories(dir);
  const ads_point o{0, 0, 0}, p{3, 4, 0};
  const int blockDoc = simhost::newDrawing();
  make(acutBuildList(RTDXF0, L"CIRCLE", 10, o, 40, 1.0, 0));
  std::string text;
  ASSERT_TRUE(simhost::drawingText(blockDoc, text));
  std::ofstream(dir / "RING.dxf", std::ios::binary) << text;
  simhost::closeDrawing(blockDoc);
  simhost::setCurrentDrawing(doc);
  simhost::addSupportFolder(dir.wstring());
  lpPoint();

  // The list-made definition MINE stays open while both inserts run. The circle made after them
  // still goes into MINE, and ENDBLK closes it.
  make(acutBuildList(RTDXF0, L"BLOCK", 2, L"MINE", 10, o, 70, 0, 0));
  make(acutBuildList(RTDXF0, L"LINE", 10, o, 11, p, 0));
  EXPECT_EQ(acedCommand(RTSTR, L"_INSERT", RTSTR, L"ring", RTPOINT, p, RTSTR, L"1", RTSTR, L"1", RTSTR, L"0", RTNONE),
            RTNORM);
  EXPECT_EQ(acedCommand(RTSTR, L"_INSERT", RTSTR, L"LP_POINT", RTPOINT, p, RTSTR, L"1", RTSTR, L"1", RTSTR, L"0", RTSTR,
                        L"a", RTSTR, L"b", RTNONE),
            RTNORM);
  // The support folder can go once RING has been inserted, because its definition is now in the
  // drawing.
  simhost::clearSupportFolders();
  fs::remove_all(dir);
  make(acutBuildList(RTDXF0, L"CIRCLE", 10, p, 40, 2.0, 0));
  make(acutBuildList(RTDXF0, L"ENDBLK", 0));

  // Each block holds what was made for it, in order; the drawing holds the inserts.
  struct Case {
    const wchar_t* block;
    std::vector<std::wstring> types;
  } cases[] = {{L"MINE", {L"LINE", L"CIRCLE"}}, {L"RING", {L"CIRCLE"}}, {L"LP_POINT", {L"ATTDEF", L"ATTDEF"}}};
  for (const Case& c : cases) {
    const std::vector<std::wstring> types = simhost::testing::blockEntityTypes(c.block);
    EXPECT_EQ(types, c.types) << std::string(c.block, c.block + wcslen(c.block));
  }
  // Model space holds just the two inserts, in order. The ring insert keeps the lower-case name it
  // was typed with.
  const auto model = simhost::entities(dwg);
  ASSERT_EQ(model.size(), 2u);
  ads_name ring, lp;
  simhost::makeEntityName(model[0].name, ring);
  simhost::makeEntityName(model[1].name, lp);
  EXPECT_EQ(field(ring, 2), L"ring");
  EXPECT_EQ(field(lp, 2), L"LP_POINT");
}

TEST_F(Cmd, EraseAndZoom) {
  const ads_point p{1, 1, 0}, q{5, 3, 0};
  make(acutBuildList(RTDXF0, L"POINT", 10, p, 0));
  make(acutBuildList(RTDXF0, L"LINE", 10, p, 11, q, 0));
  ads_name ss;
  ASSERT_EQ(acedSSGet(L"X", nullptr, nullptr, nullptr, ss), RTNORM);
  resbuf* noEnd = acutBuildList(RTSTR, L"_ERASE", RTPICKS, ss, 0);
  // Without the empty answer that ends the selection, the erase is refused and both entities
  // remain.
  EXPECT_EQ(acedCmd(noEnd), RTERROR) << "selection not ended";
  acutRelRb(noEnd);
  EXPECT_EQ(simhost::entities(simhost::activeDatabase()).size(), 2u);
  EXPECT_EQ(acedCommand(RTSTR, L"_ERASE", RTPICKS, ss, RTSTR, L"", RTNONE), RTNORM);
  EXPECT_EQ(simhost::entities(simhost::activeDatabase()).size(), 0u);
  // Erasing the same set again skips the erased entities and still answers RTNORM. An empty set
  // made by acedSSAdd with null arguments is also accepted.
  EXPECT_EQ(acedCommand(RTSTR, L"_ERASE", RTPICKS, ss, RTSTR, L"", RTNONE), RTNORM) << "already erased: skipped";
  acedSSFree(ss);
  ads_name empty;
  acedSSAdd(nullptr, nullptr, empty);
  EXPECT_EQ(acedCommand(RTSTR, L"_ERASE", RTPICKS, empty, RTSTR, L"", RTNONE), RTNORM);
  acedSSFree(empty);

  // Zoom window on an 800 x 600 screen: the wider window decides.
  const ads_point w1{0, 0, 0}, w2{400, 100, 0};
  // The window is 400 × 100 on an 800 × 600 screen. 400/800 = 0.5 beats 100/600 ≈ 0.17, so the
  // width decides: height = 400 × 600/800 = 300, centre (200,50).
  EXPECT_EQ(acedCommand(RTSTR, L"_ZOOM", RTSTR, L"_W", RTPOINT, w1, RT3DPOINT, w2, RTNONE), RTNORM);
  EXPECT_EQ(view(), L"200,50 300");
  EXPECT_EQ(acedCommand(RTSTR, L"_ZOOM", RTSTR, L"_W", RTPOINT, w1, RT3DPOINT, w2, RTNONE), RTNORM);
  EXPECT_EQ(view(), L"200,50 300") << "the same view twice";
  // A window with both corners at one point is refused, and the view stays as it was.
  EXPECT_EQ(acedCommand(RTSTR, L"_ZOOM", RTSTR, L"_W", RTPOINT, w1, RTPOINT, w1, RTNONE), RTERROR);
  EXPECT_EQ(view(), L"200,50 300") << "degenerate window refused";
  EXPECT_EQ(acedCommand(RTSTR, L"zoom", RTSTR, L"e", RTNONE), RTNORM);
  EXPECT_EQ(view(), L"200,50 300") << "no live entity: view unchanged";
  const ads_point e1{10, 10, 0}, e2{14, 20, 0};
  make(acutBuildList(RTDXF0, L"LINE", 10, e1, 11, e2, 0));
  EXPECT_EQ(acedCommand(RTSTR, L"zoom", RTSTR, L"_Extents", RTNONE), RTNORM);
  // The extents run from (10,10) to (14,20), so the centre is (12,15). Width 4 needs a height of 4
  // × 600/800 = 3, below the height 10, so the height of 10 decides.
  EXPECT_EQ(view(), L"12,15 10");
}

TEST_F(Cmd, ScriptedAnswersBreaksAndVectors) {
  const ads_point p{1, 2, 3};
  ads_name none{0, 0};
  // The answers are used in order: point, real, Enter, a pick where a point is asked (error), a
  // missed pick, and cancel. Once the queue is empty, the next prompt answers RTCAN.
  simhost::answerPoint(p);
  simhost::answerReal(2.5);
  simhost::answerNone();
  simhost::answerPick(none, p);
  simhost::answerNothing();
  simhost::answerCancel();
  ads_point r{9, 9, 9};
  double v = -1;
  ads_name e;
  EXPECT_EQ(acedGetPoint(nullptr, L"\nPoint: ", r), RTNORM);
  EXPECT_EQ(r[2], 3.0);
  EXPECT_EQ(acedGetReal(L"\nValue: ", &v), RTNORM);
  EXPECT_EQ(v, 2.5);
  v = 0;
  EXPECT_EQ(acedGetReal(L"\nValue: ", &v), RTNONE);
  EXPECT_EQ(v, 0.0) << "untouched on Enter";
  EXPECT_EQ(acedGetPoint(p, L"\nSecond: ", r), RTERROR) << "a pick where a point is asked";
  EXPECT_EQ(acedEntSel(L"\nSelect: ", e, r), RTERROR) << "missed pick";
  EXPECT_EQ(acedEntSel(L"\nSelect: ", e, r), RTCAN);
  EXPECT_EQ(acedGetPoint(nullptr, L"\nPoint: ", r), RTCAN) << "exhausted queue";

  int runaways = 0;
  // With an empty queue each getReal counts as an empty answer. Over 150 calls the handler fires
  // once, at the 100th.
  simhost::setRunawayHandler([&] { ++runaways; });
  simhost::beginInteractionCall();
  for (int k = 0; k < 150; ++k) acedGetReal(L"\nAgain: ", &v);
  EXPECT_EQ(runaways, 1) << "the guard fires once, at the 100th empty answer";

  simhost::beginInteractionCall();
  // breakAtPoll(3) makes the third poll of this call and every one after it report a break.
  // breakPolls counts all four polls.
  simhost::breakAtPoll(3);
  EXPECT_EQ(acedUsrBrk(), 0);
  EXPECT_EQ(acedUsrBrk(), 0);
  EXPECT_EQ(acedUsrBrk(), 1);
  EXPECT_EQ(acedUsrBrk(), 1);
  EXPECT_EQ(simhost::breakPolls(), 4);
  simhost::beginInteractionCall();
  EXPECT_EQ(acedUsrBrk(), 0) << "counting restarts with each call";
  simhost::breakAtPoll(0);

  const ads_point a{0, 0, 0}, b{1, 1, 0};
  // Temporary vectors are kept apart from the drawing. The redraw call here clears them all.
  acedGrDraw(a, b, 1, 0);
  acedGrDraw(b, a, 2, 1);
  EXPECT_EQ(simhost::temporaryVectors().size(), 2u);
  EXPECT_TRUE(simhost::entities(simhost::activeDatabase()).empty()) << "vectors are no entities";
  acedRedraw(nullptr, 1);
  EXPECT_TRUE(simhost::temporaryVectors().empty());

  ACHAR buf[8];
  // A missing key fails. "C:\data1" is 8 characters plus its terminator, 9 in all, so an
  // 8-character buffer is refused while a 16-character buffer receives it.
  EXPECT_EQ(acedGetCfg(L"AppData/Vendra/Folder", buf, 8), RTERROR) << "missing key";
  acedSetCfg(L"AppData/Vendra/Folder", L"C:\\data1");
  EXPECT_EQ(acedGetCfg(L"AppData/Vendra/Folder", buf, 8), RTERROR) << "8 characters and terminator do not fit in 8";
  ACHAR big[16];
  EXPECT_EQ(acedGetCfg(L"AppData/Vendra/Folder", big, 16), RTNORM);
  EXPECT_STREQ(big, L"C:\\data1");

  // Opening a progress meter raises the progressMeters counter to 1.
  acedSetStatusBarProgressMeter(L"Import", 0, 10);
  EXPECT_EQ(simhost::counters().progressMeters, 1);
  acedSetStatusBarProgressMeterPos(5);
  acedRestoreStatusBar();
}

} // namespace
