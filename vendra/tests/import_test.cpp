// The VADIZE import: layers, entities, xdata, the division and section
// filter, failures, and the imported drawing saved as a drawing file.
#include <functional>
#include <limits>
#include <map>
#include <set>
#include "simhost/classes/dbobjects.h"
#include "simhost/dxf.h"
#include "vendra_fixture.h"

using vendra_sample::FieldSpec;
using vendra_sample::RecordSpec;
using vendra_sample::square;

namespace {

// Open file descriptors of this process (Linux), or -1.
int openFiles() {
#if defined(_WIN32)
  return -1;
#else
  std::error_code ec;
  int n = 0;
  for (auto it = fs::directory_iterator("/proc/self/fd", ec); !ec && it != fs::directory_iterator(); it.increment(ec))
    ++n;
  return n;
#endif
}

// Entities per layer and type: "LAYER TYPE" -> count.
std::map<std::wstring, int> census() {
  std::map<std::wstring, int> out;
  for (const auto& e : simhost::entities(simhost::activeDatabase())) ++out[e.layer + L" " + e.type];
  return out;
}

bool layerExists(const std::wstring& name) {
  resbuf* rb = acdbTblSearch(L"LAYER", name.c_str(), 0);
  const bool found = rb != nullptr;
  acutRelRb(rb);
  return found;
}

} // namespace

class ImportTest : public VendraTest {
protected:
  void SetUp() override {
    VendraTest::SetUp();
    writeSideFiles();
    aalst = root / "Aalst41002";
    ASSERT_TRUE(vendra_sample::writeAalst(aalst));
  }
  // Imports with "All" and checks that the command left nothing open.
  void importAll(const fs::path& folder) {
    simhost::scriptClick(IDOK);
    import(folder);
    EXPECT_EQ(simhost::lastCommandDelta(), simhost::Counters{});
  }
  fs::path aalst;
};

TEST_F(ImportTest, ImportsEveryFileOntoItsLayerWithTheAttributesAsXdata) {
  const size_t mark = simhost::eventCount();
  importAll(aalst);
  EXPECT_EQ(simhost::printedText(mark), L"\n Import finished!");
  const std::map<std::wstring, int> expected = {
      {L"VADIZE-kadastrale_percelen POLYLINE", 4}, // the hole is a polyline of its own; the null shape gives none
      {L"VADIZE-perceelnummer_punt POINT", 3},
      {L"Wegen POLYLINE", 1},
  };
  EXPECT_EQ(census(), expected);

  const auto all = drawn();
  ASSERT_EQ(all.size(), 8u);
  // Files come in name order: Aalst41002CaNu, Aalst41002CaPa, (InPt skipped), Wegen.
  const wchar_t* xdata[] = {
      L"1000 TEXT|1000 1A|1000 CITY|1000 AALST|1000 AFD|1000 1|1000 SECTION|1000 A",
      L"1000 TEXT|1000 3|1000 CITY|1000 AALST|1000 AFD|1000 2|1000 SECTION|1000 A",
      L"1000 TEXT|1000 9|1000 CITY|1000 AALST|1000 AFD|1000 |1000 SECTION|1000 C",
      L"1000 CAPAKEY|1000 41002A0001/00A000|1000 OPPERVL|1040 96|1000 NUM|1071 70000",
      L"1000 CAPAKEY|1000 41002A0001/00A000|1000 OPPERVL|1040 96|1000 NUM|1071 70000",
      L"1000 CAPAKEY|1000 41002B0002/00B000|1000 OPPERVL|1000 NUM|1071 -5",
      L"1000 CAPAKEY|1000 41003A0003/00C000|1000 OPPERVL|1040 100|1000 NUM|1071 3",
      L"1000 NAAM|1000 Kerkstraat",
  };
  for (size_t k = 0; k < all.size(); ++k) EXPECT_EQ(xdataText(all[k].name), xdata[k]) << k;

  // The outer ring and the hole, open, vertex for vertex as stored.
  const std::vector<std::vector<std::pair<double, double>>> rings = {vendra_sample::square(0, 0, 10),
                                                                     {{2, 2}, {2, 4}, {4, 4}, {2, 2}}};
  for (size_t r = 0; r < 2; ++r) {
    AcDb2dPolyline* line = nullptr;
    ASSERT_EQ(acdbOpenObject(line, AcDbObjectId::fromValue(all[3 + r].name), AcDb::kForRead), Acad::eOk);
    EXPECT_FALSE(line->isClosed());
    ASSERT_EQ(line->vertexCount(), static_cast<int>(rings[r].size()));
    for (int k = 0; k < line->vertexCount(); ++k) {
      EXPECT_EQ(line->vertexPosition(k).x, rings[r][static_cast<size_t>(k)].first);
      EXPECT_EQ(line->vertexPosition(k).y, rings[r][static_cast<size_t>(k)].second);
    }
    line->close();
  }
  AcDbPoint* point = nullptr;
  ASSERT_EQ(acdbOpenObject(point, AcDbObjectId::fromValue(all[1].name), AcDb::kForRead), Acad::eOk);
  EXPECT_EQ(point->position().x, 45);
  EXPECT_EQ(point->position().y, 5);
  point->close();

  std::vector<std::wstring> progress;
  bool zoomed = false;
  for (const auto& e : simhost::events(mark)) {
    if (e.kind == simhost::EventKind::Progress && e.text.rfind(L"start", 0) == 0) progress.push_back(e.text);
    zoomed = zoomed || (e.kind == simhost::EventKind::Command && e.text.find(L"zoom") != std::wstring::npos &&
                        e.text.find(L"done") != std::wstring::npos);
  }
  EXPECT_EQ(progress, (std::vector<std::wstring>{L"start \"Aalst41002CaNu\" 0 3", L"start \"Aalst41002CaPa\" 0 4",
                                                 L"start \"Wegen\" 0 1"}));
  EXPECT_TRUE(zoomed);
  EXPECT_TRUE(simhost::messageBoxes().empty());
  ACHAR stored[260];
  ASSERT_EQ(acedGetCfg(L"AppData/ImpDVD/Folder", stored, 260), RTNORM);
  EXPECT_EQ(std::wstring(stored), aalst.wstring());
}

TEST_F(ImportTest, DivisionAndSectionFilterTheRecordsBySheet) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, std::wstring>> script; // (control, entry text); control 0 clicks OK
    std::map<std::wstring, int> expected;
  } cases[] = {
      {"all",
       {},
       {{L"VADIZE-kadastrale_percelen POLYLINE", 4}, {L"VADIZE-perceelnummer_punt POINT", 3}, {L"Wegen POLYLINE", 1}}},
      {"division",
       {{1007, L"AALST 1 AFD"}},
       {{L"VADIZE-kadastrale_percelen POLYLINE", 3}, {L"VADIZE-perceelnummer_punt POINT", 1}, {L"Wegen POLYLINE", 1}}},
      {"section", {{1007, L"AALST 1 AFD"}, {1008, L"B"}}, {{L"VADIZE-kadastrale_percelen POLYLINE", 1}}},
      {"section all",
       {{1007, L"AALST 1 AFD"}, {1008, L"B"}, {1008, L"All"}},
       {{L"VADIZE-kadastrale_percelen POLYLINE", 3}, {L"VADIZE-perceelnummer_punt POINT", 1}, {L"Wegen POLYLINE", 1}}},
      {"division all",
       {{1007, L"AALST 2 AFD/Erembodegem"}, {1008, L"A"}, {1007, L"All"}},
       {{L"VADIZE-kadastrale_percelen POLYLINE", 4}, {L"VADIZE-perceelnummer_punt POINT", 3}, {L"Wegen POLYLINE", 1}}},
      {"other division",
       {{1007, L"AALST 2 AFD/Erembodegem"}},
       {{L"VADIZE-kadastrale_percelen POLYLINE", 1}, {L"VADIZE-perceelnummer_punt POINT", 1}}},
  };
  for (const Case& c : cases) {
    ASSERT_NE(simhost::newDrawing(), 0);
    for (const auto& [control, text] : c.script) simhost::scriptSelectText(control, text);
    importAll(aalst);
    EXPECT_EQ(census(), c.expected) << c.name;
    EXPECT_EQ(simhost::pendingDialogActions(), 0u) << c.name;
  }
}

// Field kinds by type letter and decimals, NULL values of every kind, a value
// beyond 32 bits, truncation towards zero and Windows-1252 text.
TEST_F(ImportTest, FieldTypesAndNullValuesGiveTheirXdataItems) {
  const fs::path folder = root / "Types41002";
  const std::vector<FieldSpec> fields = {{"TXT", 'C', 8, 0},   {"INT", 'N', 9, 0}, {"BIG", 'N', 12, 0},
                                         {"REAL", 'N', 10, 3}, {"FLT", 'F', 8, 1}, {"FINT", 'F', 6, 0},
                                         {"DAY", 'D', 8, 0},   {"OK", 'L', 1, 0},  {"SHEET", 'C', 10, 0}};
  const std::vector<RecordSpec> records = {
      {{{{1, 1}}}, {"abc", "70000", "3000000000", "1.250", "-2.5", "12", "20240131", "T", "41002A0001"}},
      {{{{2, 2}}}, {"", "", "", "", "", "", "", "", "41002A0002"}},
      {{{{3, 3}}}, {"caf\xe9", "-5", "-3000000000", "0.5", "*", "-7.9", "19991231", "F", "41002A0003"}},
      // Fields of blanks: only a text field is NULL; a number or date reads as 0.
      {{{{4, 4}}}, {" ", " ", " ", " ", " ", " ", " ", " ", "41002A0004"}},
  };
  ASSERT_TRUE(vendra_sample::writeShapefile(folder, "TypesGePt", SHPT_POINT, fields, records));
  vendra_sample::writeText(root / "plugin" / "NISCODE.TXT", "41002;TYPES\r\n");
  importAll(folder);
  const auto all = drawn();
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[0].layer, L"VADIZE-algemene_punten");
  EXPECT_EQ(xdataText(all[0].name),
            L"1000 TXT|1000 abc|1000 INT|1071 70000|1000 BIG|1040 3000000000|1000 REAL|1040 "
            L"1.25|1000 FLT|1040 -2.5|1000 FINT|1071 12|1000 DAY|1071 20240131|1000 OK|1000 T");
  EXPECT_EQ(xdataText(all[1].name), L"1000 TXT|1000 INT|1000 BIG|1000 REAL|1000 FLT|1000 FINT|1000 DAY|1000 OK");
  EXPECT_EQ(xdataText(all[2].name),
            L"1000 TXT|1000 caf\u00e9|1000 INT|1071 -5|1000 BIG|1040 -3000000000|1000 REAL|1040 "
            L"0.5|1000 FLT|1000 FINT|1071 -7|1000 DAY|1071 19991231|1000 OK|1000 F");
  EXPECT_EQ(xdataText(all[3].name),
            L"1000 TXT|1000 INT|1071 0|1000 BIG|1071 0|1000 REAL|1040 0|1000 FLT|1040 0|1000 "
            L"FINT|1071 0|1000 DAY|1071 0|1000 OK|1000 ");
}

TEST_F(ImportTest, ImportingTwiceAddsEverythingTwiceAndReusesLayersAndApplication) {
  importAll(aalst);
  importAll(aalst);
  EXPECT_EQ(drawn().size(), 16u);
  size_t added = 0;
  for (const auto& e : simhost::events()) added += e.text.find(L" added") != std::wstring::npos;
  EXPECT_EQ(added, 4u); // the application and three layers, once each
}

// A file that is reported: the command ends at once (open error, count
// mismatch) or goes on with the next file (no SHEET field); its layer exists.
TEST_F(ImportTest, ReportedFilesEndTheImportOrAreSkippedAsDescribed) {
  const fs::path folder = root / "Fout41002";
  const std::vector<FieldSpec> lower = {{"sheet", 'C', 10, 0}, {"NAAM", 'C', 10, 0}};
  const std::vector<FieldSpec> good = {{"SHEET", 'C', 10, 0}, {"NAAM", 'C', 10, 0}};
  const std::vector<RecordSpec> one = {{{{{1, 1}}}, {"41002A0001", "x"}}};
  const std::vector<RecordSpec> two = {{{{{1, 1}}}, {"41002A0001", "x"}}, {{{{2, 2}}}, {"41002A0002", "y"}}};
  ASSERT_TRUE(vendra_sample::writeShapefile(folder, "A_firstCaSh", SHPT_POINT, lower, one));
  ASSERT_TRUE(vendra_sample::writeShapefile(folder, "B_goodGePt", SHPT_POINT, good, one));
  ASSERT_TRUE(vendra_sample::writeShapefile(folder, "C_countToPt", SHPT_POINT, good, two));
  ASSERT_TRUE(vendra_sample::writeShapefile(root / "other", "C_countToPt", SHPT_POINT, good, one));
  fs::remove(folder / "C_countToPt.dbf");
  fs::copy_file(root / "other" / "C_countToPt.dbf", folder / "C_countToPt.dbf");
  ASSERT_TRUE(vendra_sample::writeShapefile(folder, "D_laterGeLi", SHPT_POINT, good, one));
  vendra_sample::writeText(root / "plugin" / "NISCODE.TXT", "41002;FOUT\r\n");

  const size_t mark = simhost::eventCount();
  const int files = openFiles();
  importAll(folder);
  // Every shapefile and table is closed again, also when the import ends
  // early: the count of open files is back, and the files can be removed
  // (Windows refuses to remove an open file).
  EXPECT_EQ(openFiles(), files);
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::error_code ec;
    fs::remove(entry.path(), ec);
    EXPECT_FALSE(ec) << entry.path().string();
  }
  const std::wstring wsep(1, fs::path::preferred_separator);
  EXPECT_EQ(
      messageTexts(),
      (std::vector<std::wstring>{
          L"Didn't find 'SHEET' field in " + folder.wstring() + wsep + L"A_firstCaSh.dbf, canceled!",
          folder.wstring() + wsep + L"C_countToPt.shp file: entities count don't match between shp and dbf file: "}));
  const auto boxes = simhost::messageBoxes();
  EXPECT_EQ(boxes[0].owner, kOwnerFramework);
  EXPECT_EQ(boxes[0].caption, kCaptionApplicationName);
  EXPECT_EQ(boxes[1].owner, kOwnerHostMainWindow);
  EXPECT_EQ(boxes[1].caption, kCaptionSystemDefault);
  EXPECT_EQ(census(), (std::map<std::wstring, int>{{L"VADIZE-algemene_punten POINT", 1}}));
  EXPECT_TRUE(layerExists(L"VADIZE-planblad"));
  EXPECT_TRUE(layerExists(L"VADIZE-toponiempunten"));
  EXPECT_FALSE(layerExists(L"VADIZE-algemene_lijnen")); // never reached
  EXPECT_EQ(simhost::printedText(mark), L"");           // no final message after an early end
}

// A missing table, a shapefile that is no shapefile, and one cut short: each
// is refused or read as far as it goes, without a crash.
TEST_F(ImportTest, MissingTablesAndDamagedShapefilesAreRefusedWithoutACrash) {
  const std::vector<FieldSpec> good = {{"SHEET", 'C', 10, 0}};
  const std::wstring wsep(1, fs::path::preferred_separator);
  struct Case {
    const char* name;
    void (*damage)(const fs::path& folder);
    bool openError;
    size_t entities;
  } cases[] = {
      {"NOTABLE", [](const fs::path& f) { fs::remove(f / "PartsCaPa.dbf"); }, true, 0},
      {"SHORTINDEX", [](const fs::path& f) { vendra_sample::writeText(f / "PartsCaPa.shx", std::string(50, '\x7f')); },
       true, 0},
      {"GARBAGE", [](const fs::path& f) { vendra_sample::writeText(f / "PartsCaPa.shp", std::string(300, '\x7f')); },
       false, 0},
      {"CUTSHORT",
       [](const fs::path& f) { fs::resize_file(f / "PartsCaPa.shp", fs::file_size(f / "PartsCaPa.shp") - 40); }, false,
       2},
  };
  for (const Case& c : cases) {
    const fs::path folder = root / (std::string(c.name) + "41002");
    const std::vector<RecordSpec> records = {
        {{square(0, 0, 1)}, {"41002A0001"}}, {{square(5, 0, 1)}, {"41002A0002"}}, {{square(9, 0, 1)}, {"41002A0003"}}};
    ASSERT_TRUE(vendra_sample::writeShapefile(folder, "PartsCaPa", SHPT_POLYGON, good, records));
    c.damage(folder);
    vendra_sample::writeText(root / "plugin" / "NISCODE.TXT", "41002;" + std::string(c.name) + "\r\n");
    ASSERT_NE(simhost::newDrawing(), 0);
    const size_t boxes = simhost::messageBoxes().size();
    simhost::scriptClick(IDOK);
    import(folder);
    EXPECT_EQ(simhost::lastCommandDelta(), simhost::Counters{}) << c.name;
    EXPECT_EQ(drawn().size(), c.entities) << c.name;
    const auto all = simhost::messageBoxes();
    if (c.openError) {
      ASSERT_EQ(all.size(), boxes + 1) << c.name;
      EXPECT_EQ(all.back().text, folder.wstring() + wsep + L"PartsCaPa.shp file open error!") << c.name;
    } else {
      EXPECT_EQ(all.size(), boxes) << c.name;
    }
  }
}

TEST_F(ImportTest, EmptyFolderShortNameAndCancelledBrowserEndQuietlyOrWithTheirMessage) {
  fs::create_directories(root / "Leeg41002");
  vendra_sample::writeText(root / "plugin" / "NISCODE.TXT", "41002;LEEG\r\n");
  importAll(root / "Leeg41002");
  EXPECT_EQ(messageTexts(), std::vector<std::wstring>{L"Kan geen shape file vinden."});

  // A folder name of five characters or fewer gives an empty name: the dialog
  // closes as cancelled and nothing is imported; the folder stays stored.
  fs::create_directories(root / "41002");
  simhost::clearDialogScript();
  import(root / "41002");
  EXPECT_TRUE(drawn().empty());
  EXPECT_EQ(messageTexts().size(), 1u);
  ACHAR stored[260];
  ASSERT_EQ(acedGetCfg(L"AppData/ImpDVD/Folder", stored, 260), RTNORM);
  EXPECT_EQ(std::wstring(stored), (root / "41002").wstring());

  simhost::scriptBrowseCancel();
  const size_t mark = simhost::eventCount();
  simhost::runCommand(L"ImpDVD2011");
  for (const auto& e : simhost::events(mark))
    EXPECT_FALSE(e.kind == simhost::EventKind::Cfg && e.text.rfind(L"set", 0) == 0)
        << narrow(e.text) << " after cancel";
}

#if !defined(_WIN32)
// The imported drawing saved as a drawing file reads back through the
// independent reader without audit errors.
TEST_F(ImportTest, ImportedDrawingSavesAndPassesTheIndependentAudit) {
  importAll(aalst);
  const fs::path file = root / "aalst.dxf";
  std::wstring error;
  ASSERT_TRUE(simhost::saveDrawingFile(simhost::currentDrawing(), file.wstring(), &error)) << narrow(error);
  const char* src = std::getenv("SURVEY_SOURCE_DIR");
  ASSERT_NE(src, nullptr);
  const std::string cmd = "/usr/bin/python3 " + (fs::path(src) / "simhost" / "tests" / "dxf_check.py").string() +
                          " audit " + file.string() + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  EXPECT_EQ(pclose(p), 0) << out;
  EXPECT_NE(out.find("types POINT POINT POINT POLYLINE POLYLINE POLYLINE POLYLINE POLYLINE"), std::string::npos) << out;
  EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
}
#endif

// By the file's shape type: a part of one vertex is still a polyline; a
// multipoint or any Z or M file is read but gives no entity.
TEST_F(ImportTest, ShapeTypesDecideWhatIsMade) {
  const std::vector<FieldSpec> fields = {{"SHEET", 'C', 10, 0}};
  const std::vector<RecordSpec> parts = {{{{{1, 1}}, {{2, 2}, {3, 3}}}, {"41002A0001"}}};
  struct Case {
    int type;
    std::vector<int> vertices; // per polyline made
  } cases[] = {{SHPT_ARC, {1, 2}}, {SHPT_POLYGON, {1, 2}}, {SHPT_MULTIPOINT, {}}, {SHPT_ARCZ, {}},
               {SHPT_POINTZ, {}},  {SHPT_POLYGONM, {}},    {SHPT_MULTIPATCH, {}}};
  vendra_sample::writeText(root / "plugin" / "NISCODE.TXT", "41002;TYPE\r\n");
  for (const Case& c : cases) {
    const fs::path folder = root / ("Type" + std::to_string(c.type)) / "Type41002";
    ASSERT_TRUE(vendra_sample::writeShapefile(folder, "TypeGeLi", c.type, fields, parts)) << c.type;
    ASSERT_NE(simhost::newDrawing(), 0);
    importAll(folder);
    std::vector<int> vertices;
    for (const auto& e : drawn()) {
      AcDb2dPolyline* line = nullptr;
      ASSERT_EQ(acdbOpenObject(line, AcDbObjectId::fromValue(e.name), AcDb::kForRead), Acad::eOk) << c.type;
      vertices.push_back(line->vertexCount());
      line->close();
    }
    EXPECT_EQ(vertices, c.vertices) << c.type;
  }
}

// A ring the host refuses (a vertex that is not a finite number) is dropped
// whole: nothing stays pending in the host to take the next entity made as its
// piece, and the rings and records around it are polylines of their own.
TEST_F(ImportTest, ARefusedRingIsDroppedWholeAndLeavesNoUnfinishedPolyline) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  const std::vector<FieldSpec> fields = {{"SHEET", 'C', 10, 0}};
  struct Case {
    const char* name;
    std::vector<RecordSpec> records;
    std::vector<int> vertices; // per polyline made
  } cases[] = {
      // The refused ring is the last thing the import sends.
      {"LASTRING",
       {{{square(0, 0, 1)}, {"41002A0001"}}, {{square(5, 0, 1), {{7, 0}, {nan, 1}, {8, 1}}}, {"41002A0002"}}},
       {5, 5}},
      // A refused first vertex, then a ring and a record that must stay whole.
      {"FIRSTVERTEX",
       {{{{{inf, 0}, {1, 0}, {1, 1}}, square(2, 2, 1)}, {"41002A0001"}}, {{square(5, 0, 1)}, {"41002A0002"}}},
       {5, 5}},
  };
  vendra_sample::writeText(root / "plugin" / "NISCODE.TXT", "41002;RING\r\n");
  for (const Case& c : cases) {
    const fs::path folder = root / c.name / "Ring41002";
    ASSERT_TRUE(vendra_sample::writeShapefile(folder, "RingCaPa", SHPT_POLYGON, fields, c.records)) << c.name;
    ASSERT_NE(simhost::newDrawing(), 0);
    const size_t mark = simhost::eventCount();
    importAll(folder);
    EXPECT_EQ(simhost::printedText(mark), L"\n Import finished!") << c.name;
    std::vector<int> vertices;
    for (const auto& e : drawn()) {
      AcDb2dPolyline* line = nullptr;
      ASSERT_EQ(acdbOpenObject(line, AcDbObjectId::fromValue(e.name), AcDb::kForRead), Acad::eOk) << c.name;
      vertices.push_back(line->vertexCount());
      line->close();
    }
    EXPECT_EQ(vertices, c.vertices) << c.name;
    // Nothing unfinished is left for a piece to join.
    resbuf* seqend = acutBuildList(RTDXF0, L"SEQEND", 0);
    EXPECT_EQ(acdbEntMake(seqend), RTERROR) << c.name;
    acutRelRb(seqend);
    EXPECT_EQ(drawn().size(), c.vertices.size()) << c.name;
  }
}

// The ten layers by the last four characters of the file name, any other file
// on a layer of its own name, the skip codes anywhere in the name (with case;
// names differ beyond case, for file systems that ignore it),
// and the parcel-number items for every name holding CaNu.
TEST_F(ImportTest, LayerMapSkipCodesAndParcelNumberItemsFollowTheFileName) {
  const struct {
    const char* file;
    const wchar_t* layer; // null: skipped
    bool parcelNumber;
  } files[] = {
      {"M_CaBu", L"VADIZE-gebouwen", false},
      {"M_CaNu", L"VADIZE-perceelnummer_punt", true},
      {"M_CaPa", L"VADIZE-kadastrale_percelen", false},
      {"M_CaSh", L"VADIZE-planblad", false},
      {"M_GeLi", L"VADIZE-algemene_lijnen", false},
      {"M_GePn", L"VADIZE-algemene_polygonen", false},
      {"M_GePt", L"VADIZE-algemene_punten", false},
      {"M_InLi", L"VADIZE-infolijnen", false},
      {"M_ToLi", L"VADIZE-toponiemlijnen", false},
      {"M_ToPt", L"VADIZE-toponiempunten", false},
      {"M_CaNu_extra", L"M_CaNu_extra", true},
      {"N_capa", L"N_capa", false},
      {"N_inpt", L"N_inpt", false},
      {"M_InPt", nullptr, false},
      {"CaSk_M", nullptr, false},
      {"xA_AdMux", nullptr, false},
      {"M_A_CaDi_2", nullptr, false},
  };
  const fs::path folder = root / "Maps41002";
  const std::vector<FieldSpec> fields = {{"SHEET", 'C', 10, 0}, {"ID", 'N', 4, 0}};
  int id = 0;
  for (const auto& f : files)
    ASSERT_TRUE(vendra_sample::writeShapefile(folder, f.file, SHPT_POINT, fields,
                                              {{{{{1, 1}}}, {"41002B0001", std::to_string(++id)}}}));
  vendra_sample::writeText(root / "plugin" / "NISCODE.TXT", "41002;MAPS\r\n");
  vendra_sample::writeText(root / "plugin" / "AFD.txt", "41002;41002;MAPS 1 AFD\r\n");
  importAll(folder);

  std::map<std::wstring, std::wstring> byId; // the ID field -> "layer|xdata"
  for (const auto& e : drawn()) {
    const std::wstring x = xdataText(e.name);
    byId[x.substr(0, x.find(L'|', 8))] = e.layer + L"|" + x;
  }
  id = 0;
  size_t expected = 0;
  for (const auto& f : files) {
    const std::wstring key = L"1000 ID|1071 " + std::to_wstring(++id);
    if (!f.layer) {
      EXPECT_EQ(byId.count(key), 0u) << f.file;
      continue;
    }
    ++expected;
    std::wstring want = std::wstring(f.layer) + L"|" + key;
    if (f.parcelNumber) want += L"|1000 CITY|1000 MAPS|1000 AFD|1000 1|1000 SECTION|1000 B";
    EXPECT_EQ(byId[key], want) << f.file;
  }
  EXPECT_EQ(drawn().size(), expected);
}

// What the import needs held open by someone else: the import adds nothing,
// its message box says what the drawing refused, and it does not say
// " Import finished!". Once that is given back, the next import imports.
TEST_F(ImportTest, ARefusedTableOrModelSpaceEndsTheImportWithItsMessage) {
  struct Case {
    const char* name;
    std::function<AcDbObject*(AcDbDatabase*)> hold;
    std::wstring message;
  } cases[] = {
      {"layer table",
       [](AcDbDatabase* db) {
         AcDbLayerTable* t = nullptr;
         EXPECT_EQ(db->getLayerTable(t, AcDb::kForWrite), Acad::eOk);
         return static_cast<AcDbObject*>(t);
       },
       L"The drawing refused the layer table, import canceled!"},
      {"application table",
       [](AcDbDatabase* db) {
         AcDbRegAppTable* t = nullptr;
         EXPECT_EQ(db->getRegAppTable(t, AcDb::kForWrite), Acad::eOk);
         return static_cast<AcDbObject*>(t);
       },
       L"The drawing refused the application table, import canceled!"},
      {"model space",
       [](AcDbDatabase* db) {
         AcDbBlockTable* blocks = nullptr;
         AcDbBlockTableRecord* model = nullptr;
         EXPECT_EQ(db->getBlockTable(blocks, AcDb::kForRead), Acad::eOk);
         EXPECT_EQ(blocks->getAt(L"*Model_Space", model, AcDb::kForWrite), Acad::eOk);
         blocks->close();
         return static_cast<AcDbObject*>(model);
       },
       L"The drawing refused its model space, import canceled!"},
  };
  const std::map<std::wstring, int> whole = {{L"0 POINT", 1},
                                             {L"VADIZE-kadastrale_percelen POLYLINE", 4},
                                             {L"VADIZE-perceelnummer_punt POINT", 3},
                                             {L"Wegen POLYLINE", 1}};
  for (const Case& c : cases) {
    ASSERT_NE(simhost::newDrawing(), 0);
    ASSERT_EQ(simhost::evalLisp(L"(progn (entmake '((0 . \"POINT\") (10 1.0 2.0 0.0))) T)"), L"T");
    AcDbObject* held = c.hold(acdbHostApplicationServices()->workingDatabase());
    ASSERT_NE(held, nullptr) << c.name;
    const size_t mark = simhost::eventCount();
    importAll(aalst);
    EXPECT_EQ(simhost::printedText(mark), L"") << c.name;
    EXPECT_EQ(census(), (std::map<std::wstring, int>{{L"0 POINT", 1}})) << c.name;
    ASSERT_FALSE(messageTexts().empty()) << c.name;
    EXPECT_EQ(messageTexts().back(), c.message) << c.name;
    held->close();
    importAll(aalst);
    EXPECT_EQ(census(), whole) << c.name;
  }
}

// An import whose every entity the drawing refuses adds nothing and says so,
// not " Import finished!".
TEST_F(ImportTest, AnImportWhoseEveryEntityIsRefusedSaysSo) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  vendra_sample::writeText(root / "plugin" / "NISCODE.TXT", "41002;RING\r\n");
  const fs::path folder = root / "Ring41002";
  ASSERT_TRUE(vendra_sample::writeShapefile(folder, "RingCaPa", SHPT_POLYGON, {{"SHEET", 'C', 10, 0}},
                                            {{{{{0, 0}, {nan, 1}, {1, 1}}}, {"41002A0001"}}}));
  const size_t mark = simhost::eventCount();
  importAll(folder);
  EXPECT_EQ(simhost::printedText(mark), L"");
  EXPECT_TRUE(drawn().empty());
  EXPECT_EQ(messageTexts(), std::vector<std::wstring>{L"The drawing refused every entity, nothing imported!"});
}

// Xdata the drawing refuses (here longer than an entity may carry) is left off:
// the entity still goes in on its layer, and the import goes on.
TEST_F(ImportTest, AnEntityWhoseXdataIsRefusedGoesInWithoutIt) {
  vendra_sample::writeText(root / "plugin" / "NISCODE.TXT", "41002;LONG\r\n");
  const fs::path folder = root / "Long41002";
  std::vector<FieldSpec> fields = {{"SHEET", 'C', 10, 0}};
  std::vector<std::string> names; // the field specs point into it
  for (int f = 0; f < 80; ++f) names.push_back("F" + std::to_string(f));
  for (const std::string& name : names) fields.push_back({name.c_str(), 'C', 250, 0});
  std::vector<std::string> longValues = {"41002A0001"}, shortValues = {"41002A0002"};
  for (size_t f = 0; f < names.size(); ++f) {
    longValues.push_back(std::string(250, 'x'));
    shortValues.push_back(f == 0 ? "y" : "");
  }
  ASSERT_TRUE(vendra_sample::writeShapefile(folder, "LongPunt", SHPT_POINT, fields,
                                            {{{{{1, 2}}}, longValues}, {{{{3, 4}}}, shortValues}}));
  const size_t mark = simhost::eventCount();
  importAll(folder);
  EXPECT_EQ(simhost::printedText(mark), L"\n Import finished!");
  EXPECT_TRUE(messageTexts().empty());
  const auto all = drawn();
  ASSERT_EQ(all.size(), 2u);
  for (const auto& e : all) EXPECT_EQ(e.layer, L"LongPunt");
  EXPECT_EQ(xdataText(all[0].name), L"");
  EXPECT_EQ(xdataText(all[1].name).substr(0, 12), L"1000 F0|1000");
}
