/*
 * Tests how the simulated host writes drawings as DXF text and reads them back. everyType builds a
 * drawing holding most entity types, tables, a block with attributes, xdata, paper space and some
 * system variables. dump renders every entity with all xdata, plus a few table records, at full
 * precision, so a save and a reopen can be compared as text. Other tests read clashing or missing
 * handles, reordered sections read in parts or through pipes and FIFOs, non-finite reals, header
 * extents, and malformed or cut files. Drawings a test opens go in `opened`; TearDown closes them,
 * restores the earlier current drawing, checks the counters and removes the scratch folder.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#if !defined(_WIN32)
#include <thread>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#include "simhost/drawing.h"
#include "simhost/dxf.h"
#include "simhost/testapi.h"
#include "drawing_fixture.h"
#include "variables.h"

namespace {

namespace fs = std::filesystem;

// All 17 significant digits are written, so a real that changed in a save and load shows as a text
// difference.
std::wstring render(const resbuf* rb) { return simhost::testing::render(rb, true); }

// Every entity of the current drawing, sub-entities included, with all xdata.
std::wstring dump() {
  std::wstring out;
  // The pattern "*" asks acdbEntGetX for the xdata of every application.
  resbuf* all = acutBuildList(RTSTR, L"*", 0);
  ads_name e;
  for (int rc = acdbEntNext(nullptr, e); rc == RTNORM; rc = acdbEntNext(e, e)) {
    resbuf* rb = acdbEntGetX(e, all);
    out += render(rb) + L"\n";
    acutRelRb(rb);
  }
  acutRelRb(all);
  // These are the records everyType creates. A missing record renders as an empty line, so it
  // still compares.
  for (auto [t, n] : {std::pair{L"LAYER", L"TIN"},
                      {L"LAYER", L"OFF"},
                      {L"STYLE", L"NARROW"},
                      {L"APPID", L"SARVIK_PUNTEN"},
                      {L"BLOCK", L"LP_POINT"},
                      {L"LTYPE", L"DASHED"}}) {
    resbuf* rb = acdbTblSearch(t, n, 0);
    out += render(rb) + L"\n";
    acutRelRb(rb);
  }
  return out;
}

fs::path scratch() {
  // Unique across processes: other runs of this test may work beside this one.
  static int serial = 0;
  // The serial keeps two folders of one process apart, even if the random numbers repeat.
  fs::path dir = fs::temp_directory_path() /
                 ("simhost_dxf_" + std::to_string(std::random_device{}()) + "_" + std::to_string(++serial));
  fs::create_directories(dir);
  return dir;
}

#if !defined(_WIN32)
std::wstring checker() {
  const char* src = std::getenv("SURVEY_SOURCE_DIR");
  // When SURVEY_SOURCE_DIR is unset, the path is empty and the command names no script.
  return src ? (fs::path(src) / "simhost" / "tests" / "dxf_check.py").wstring() : L"";
}

// Runs the independent reader; answers its exit status and output.
int ezdxf(const std::string& verb, const fs::path& file, std::string& output) {
  // Standard error is merged into the output, so the script's messages appear in the test's
  // failure text.
  const std::string cmd =
      "/usr/bin/python3 " + fs::path(checker()).string() + " " + verb + " " + file.string() + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  char buf[4096];
  output.clear();
  while (size_t n = fread(buf, 1, sizeof buf, p)) output.append(buf, n);
  const int st = pclose(p);
  // The exit status of the script, or -1 when popen failed or the process did not exit normally.
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}
#endif

struct Dxf : ::testing::Test {
  int previous = 0;
  std::vector<int> opened;
  simhost::Counters before;
  fs::path dir;
  void SetUp() override {
    previous = simhost::currentDrawing();
    before = simhost::counters();
    dir = scratch();
  }
  void TearDown() override {
    // Drawings are closed before the counters are compared, so what they hold does not count as
    // live.
    for (int d : opened) simhost::closeDrawing(d);
    simhost::setCurrentDrawing(previous);
    EXPECT_EQ(simhost::counters(), before) << simhost::describeDelta(before, simhost::counters());
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  void make(resbuf* list) {
    // On failure the list is printed, so the entity that was refused is visible.
    EXPECT_EQ(acdbEntMake(list), RTNORM) << render(list).c_str();
    acutRelRb(list);
  }
  // A drawing holding every entity type, tables, a block, xdata, paper space.
  void everyType() {
    // Both applications are registered before any xdata of theirs is made.
    acdbRegApp(L"SARVIK_PUNTEN");
    acdbRegApp(L"TIMBRIX_DTM");
    // Layer OFF gets a negative colour, the DXF way of marking a layer as off.
    make(acutBuildList(RTDXF0, L"LAYER", 2, L"OFF", 62, -3, 6, L"CONTINUOUS", 70, 0, 0));
    make(acutBuildList(RTDXF0, L"STYLE", 2, L"NARROW", 70, 0, 40, 0.0, 41, 0.8, 50, 0.1, 71, 0, 42, 2.5, 3,
                       L"romans.shx", 4, L"", 0));
    const ads_point o{0, 0, 0}, a{1, 0, 0}, b{1, -1, 0}, bp{0.5, 0.5, 0};
    // Entities made until ENDBLK, a LINE and two ATTDEFs, go into block LP_POINT.
    make(acutBuildList(RTDXF0, L"BLOCK", 2, L"LP_POINT", 10, bp, 70, 2, 0));
    make(acutBuildList(RTDXF0, L"LINE", 8, L"0", 10, o, 11, a, 0));
    make(acutBuildList(RTDXF0, L"ATTDEF", 10, a, 40, 1.0, 1, L"", 3, L"Naam", 2, L"NAME", 70, 0, 0));
    make(acutBuildList(RTDXF0, L"ATTDEF", 10, b, 40, 1.0, 1, L"0", 3, L"Hoogte", 2, L"Z", 70, 0, 0));
    make(acutBuildList(RTDXF0, L"ENDBLK", 0));

    // 1/3 and 1e-300 need every digit to come back unchanged.
    const ads_point p{0.1, 1.0 / 3.0, 1e-300};
    // The first application's xdata nests a brace pair and holds integer, long, real and point
    // items. The second application holds a non-ASCII string.
    make(acutBuildList(RTDXF0, L"POINT", 8, L"PT", 62, 3, 10, p, -3, 1001, L"SARVIK_PUNTEN", 1000, L"12.30", 1002, L"{",
                       1070, 5, 1071, 70000, 1040, 2.5, 1010, p, 1002, L"}", 1001, L"TIMBRIX_DTM", 1000,
                       L"\u00e9t\u00e9 \u20ac", 0));
    const ads_point l1{-1e6, 2.5, 3}, l2{7, 8, 9};
    make(acutBuildList(RTDXF0, L"LINE", 6, L"DASHED", 62, 1, 10, l1, 11, l2, 0));
    make(acutBuildList(RTDXF0, L"TEXT", 8, L"TXT", 7, L"NARROW", 10, o, 40, 1.25, 1, L"\u00cele \"x\"", 50, 0.5, 0));
    const ads_point v0{0, 0, 0}, v1{10, 0, 0}, v2{10, 10, 0};
    // The polyline is closed (70 1), has elevation 4.5 and has bulges on its first and third
    // vertex only.
    make(acutBuildList(RTDXF0, L"LWPOLYLINE", 100, L"AcDbEntity", 100, L"AcDbPolyline", 90, 3, 70, 1, 38, 4.5, 10, v0,
                       42, 0.5, 10, v1, 10, v2, 42, -1.0, 0));
    const ads_point h{0, 0, 12.5};
    make(acutBuildList(RTDXF0, L"POLYLINE", 8, L"P2", 66, 1, 10, h, 70, 1, 0));
    make(acutBuildList(RTDXF0, L"VERTEX", 10, v0, 42, 0.25, 0));
    make(acutBuildList(RTDXF0, L"VERTEX", 10, v1, 0));
    make(acutBuildList(RTDXF0, L"VERTEX", 10, v2, 0));
    make(acutBuildList(RTDXF0, L"SEQEND", 0));
    // Flag 8 with vertex flag 32 is the 3D polyline form of DXF; the checker later expects
    // AcDb3dPolyline.
    make(acutBuildList(RTDXF0, L"POLYLINE", 70, 8, 0));
    const ads_point w0{1, 2, 3}, w1{4, 5, 6};
    make(acutBuildList(RTDXF0, L"VERTEX", 10, w0, 70, 32, 0));
    make(acutBuildList(RTDXF0, L"VERTEX", 10, w1, 70, 32, 0));
    make(acutBuildList(RTDXF0, L"SEQEND", 0));
    const ads_point ip{100, 200, 0};
    // With 66 1, the ATTRIBs and SEQEND that follow belong to this insert. The block is named in
    // lower case.
    make(acutBuildList(RTDXF0, L"INSERT", 8, L"DW", 66, 1, 2, L"lp_point", 10, ip, 41, 2.0, 42, 2.0, 43, 1.0, 50, 0.25,
                       0));
    make(acutBuildList(RTDXF0, L"ATTRIB", 10, ip, 40, 1.0, 1, L"P1", 2, L"NAME", 70, 0, 0));
    make(acutBuildList(RTDXF0, L"ATTRIB", 10, ip, 40, 1.0, 1, L"104.0000", 2, L"Z", 70, 0, 0));
    make(acutBuildList(RTDXF0, L"SEQEND", 0));
    const ads_point f0{0, 0, 1}, f1{10, 0, 2}, f2{10, 10, 3}, f3{0, 10, 4};
    make(acutBuildList(RTDXF0, L"3DFACE", 8, L"TIN", 10, f0, 11, f1, 12, f2, 13, f3, -3, 1001, L"TIMBRIX_DTM", 1000,
                       L"A", 0));
    // This face is given three corners and an edge flag.
    make(acutBuildList(RTDXF0, L"3DFACE", 8, L"TIN", 10, f0, 11, f2, 12, f3, 70, 0, 0));
    make(acutBuildList(RTDXF0, L"SOLID", 62, 5, 10, f0, 11, f1, 12, f3, 13, f2, 0));
    make(acutBuildList(RTDXF0, L"CIRCLE", 10, ip, 40, 3.5, 0));
    // The point is in paper space (67 1).
    make(acutBuildList(RTDXF0, L"POINT", 67, 1, 10, ip, 0));
    resbuf clayer;
    clayer.restype = RTSTR;
    clayer.resval.rstring = const_cast<ACHAR*>(L"tin");
    EXPECT_EQ(acedSetVar(L"CLAYER", &clayer), RTNORM);
    resbuf useri1;
    useri1.restype = RTSHORT;
    useri1.resval.rint = -7;
    EXPECT_EQ(acedSetVar(L"USERI1", &useri1), RTNORM);
    // VIEWCTR and VIEWSIZE are written through storeVariable rather than acedSetVar.
    simhost::detail::VarValue v;
    v.type = RT3DPOINT;
    v.pt[0] = 12.5;
    v.pt[1] = -3;
    simhost::detail::storeVariable(L"VIEWCTR", v);
    v.type = RTREAL;
    v.r = 250.75;
    simhost::detail::storeVariable(L"VIEWSIZE", v);
  }
};

std::wstring variables() {
  std::wstring out;
  // TDUCREATE is included; any variable that cannot be read shows as "? ".
  for (const wchar_t* name : {L"CLAYER", L"USERI1", L"VIEWCTR", L"VIEWSIZE", L"TDUCREATE"}) {
    resbuf rb;
    if (acedGetVar(name, &rb) != RTNORM) {
      out += L"? ";
      continue;
    }
    rb.rbnext = nullptr;
    if (rb.restype == RTSTR) {
      out += rb.resval.rstring;
      // The string acedGetVar gives back is freed here.
      acutDelString(rb.resval.rstring);
    } else if (rb.restype == RTSHORT) {
      out += std::to_wstring(rb.resval.rint);
    } else if (rb.restype == RTREAL) {
      out += std::to_wstring(rb.resval.rreal);
    } else {
      // Any other type is taken as a point, and its first two coordinates are written.
      out += std::to_wstring(rb.resval.rpoint[0]) + L"," + std::to_wstring(rb.resval.rpoint[1]);
    }
    out += L" ";
  }
  return out;
}

TEST_F(Dxf, EveryEntityTypeSurvivesSaveAndLoad) {
  opened.push_back(simhost::newDrawing());
  everyType();
  const std::wstring original = dump();
  const std::wstring vars = variables();
  const fs::path file = dir / "every.dxf";
  std::wstring error;
  ASSERT_TRUE(simhost::saveDrawingFile(0, file.wstring(), &error)) << std::string(error.begin(), error.end());
  std::string first;
  simhost::drawingText(0, first);

  // The opened drawing becomes current, so dump and variables read it.
  const int loaded = simhost::openDrawingFile(file.wstring(), &error);
  ASSERT_NE(loaded, 0) << std::string(error.begin(), error.end());
  opened.push_back(loaded);
  EXPECT_EQ(simhost::currentDrawing(), loaded);
  // dump includes group 5, so handles kept from the file are compared too.
  EXPECT_EQ(dump(), original);
  EXPECT_EQ(variables(), vars);
  std::string second;
  simhost::drawingText(loaded, second);
  // Saving the reopened drawing gives the file saved first, byte for byte.
  EXPECT_EQ(second, first) << "saving the loaded drawing gives the same file";

  // New handles never collide with loaded ones.
  const ads_point p{0, 0, 0};
  // The new point must get a handle no loaded entity holds.
  make(acutBuildList(RTDXF0, L"POINT", 10, p, 0));
  std::set<std::wstring> handles;
  for (const auto& e : simhost::entities(simhost::activeDatabase(), true))
    EXPECT_TRUE(handles.insert(e.handle).second) << "duplicate handle";

#if defined(_WIN32)
  GTEST_SKIP() << "the independent reader runs in the native build";
#else
  std::string out;
  // The script audits the file. Its type list names the main entities only, without VERTEX, ATTRIB
  // or SEQEND.
  const int status = ezdxf("audit", file, out);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("types POINT LINE TEXT LWPOLYLINE POLYLINE POLYLINE INSERT 3DFACE 3DFACE SOLID CIRCLE"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("attribs LP_POINT [('NAME', 'P1'), ('Z', '104.0000')]"), std::string::npos) << out;
  // The non-ASCII first character of the text is written as a \U+ escape.
  EXPECT_NE(out.find("text \\U+00CEle \"x\""), std::string::npos) << "non-ASCII written as \\U+XXXX: " << out;
  EXPECT_NE(out.find("(1070, 5), (1071, 70000), (1040, 2.5)"), std::string::npos) << out;
#endif
}

// Entities keep their handles from the file; the second of two with one handle
// and one without any get new ones above every handle of the file.
TEST_F(Dxf, HandlesOfTheFileAreKeptUnlessTakenOrMissing) {
  // Two POINTs share handle 2A, one has no handle and one has 10, while $HANDSEED is only 5.
  const std::string text =
      "0\nSECTION\n2\nHEADER\n9\n$HANDSEED\n5\n5\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n"
      "0\nPOINT\n5\n2A\n10\n1\n20\n0\n0\nPOINT\n5\n2A\n10\n2\n20\n0\n"
      "0\nPOINT\n10\n3\n20\n0\n0\nPOINT\n5\n10\n10\n4\n20\n0\n0\nENDSEC\n0\nEOF\n";
  const size_t mark = simhost::eventCount();
  std::wstring error;
  const int d = simhost::openDrawingText(text, L"handles.dxf", &error);
  ASSERT_NE(d, 0) << std::string(error.begin(), error.end());
  opened.push_back(d);
  const auto list = simhost::entities(simhost::activeDatabase());
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].handle, L"2A");
  EXPECT_EQ(list[3].handle, L"10");
  // 0x2A is the highest handle in the file (0x10 is 16), so the second 2A and the handle-less
  // point both get handles above 42.
  for (int k : {1, 2}) EXPECT_GT(std::stoul(list[k].handle, nullptr, 16), 0x2Au) << list[k].handle;
  EXPECT_NE(list[1].handle, list[2].handle);
  bool told = false;
  // Reading the file logs an event about objects without handles.
  for (const auto& e : simhost::events(mark))
    told = told || e.text.find(L"objects without handles") != std::wstring::npos;
  EXPECT_TRUE(told);
}

// A file read a part at a time: lines longer than a part, sections out of their
// usual order (read in the order the drawing needs them).
TEST_F(Dxf, LargeFilesWithSectionsInAnyOrderAreRead) {
  opened.push_back(simhost::newDrawing());
  everyType();
  const ads_point o{0, 0, 0};
  // 1.5 million characters in one group value make a line longer than a part read at a time.
  const std::wstring longText(1500000, L'x');
  make(acutBuildList(RTDXF0, L"TEXT", 8, L"TXT", 10, o, 40, 1.0, 1, longText.c_str(), 0));
  resbuf* list = acutBuildList(RTDXF0, L"LWPOLYLINE", 8, L"TIN", 90, 60000, 0);
  // tail starts at the 90 item, the third in the list. The 60000 vertices are chained after it by
  // hand with acutNewRb.
  resbuf* tail = list->rbnext->rbnext;
  for (int v = 0; v < 60000; ++v) {
    tail->rbnext = acutNewRb(10);
    tail = tail->rbnext;
    tail->resval.rpoint[0] = v * 0.123456789;
    tail->resval.rpoint[1] = v % 7 - 3.5;
  }
  make(list);
  const std::wstring original = dump();
  std::string text;
  ASSERT_TRUE(simhost::drawingText(0, text));
  // The text must exceed 3 MiB (3 << 20 bytes).
  ASSERT_GT(text.size(), 3u << 20) << "larger than what is read at a time";
  // The ENTITIES section first, the HEADER last.
  const size_t header = text.find("0\r\nSECTION\r\n2\r\nHEADER"), tables = text.find("0\r\nSECTION\r\n2\r\nTABLES");
  const size_t entities = text.find("0\r\nSECTION\r\n2\r\nENTITIES"),
               objects = text.find("0\r\nSECTION\r\n2\r\nOBJECTS");
  ASSERT_TRUE(header < tables && tables < entities && entities < objects && objects != std::string::npos);
  // The new order is ENTITIES, TABLES, HEADER, then OBJECTS and the rest of the file.
  const std::string moved = text.substr(entities, objects - entities) + text.substr(tables, entities - tables) +
                            text.substr(header, tables - header) + text.substr(objects);
  const fs::path file = dir / "large.dxf";
  // Written in binary, so the CRLF line ends stay as they are.
  std::ofstream(file, std::ios::binary) << moved;
  const size_t mark = simhost::eventCount();
  std::wstring error;
  const int loaded = simhost::openDrawingFile(file.wstring(), &error);
  ASSERT_NE(loaded, 0) << std::string(error.begin(), error.end());
  opened.push_back(loaded);
  for (const auto& e : simhost::events(mark))
    EXPECT_EQ(e.text.find(L"repaired"), std::wstring::npos) << "the tables are read first: " << e.text.substr(0, 80);
  EXPECT_TRUE(dump() == original) << "the entities and tables read back";
  std::string again;
  simhost::drawingText(loaded, again);
  // A save puts the sections back in the usual order, giving the original text.
  EXPECT_TRUE(again == text) << "saved again in the usual order, the same file";
}

// A file is read as its text is, whatever the size of the parts it is read in,
// its sections in any order; so is one that cannot go back (a pipe, a FIFO, a
// shell's process substitution). One that cannot be read is refused as such.
TEST_F(Dxf, FilesAndStreamsThatCannotSeekAreReadAsTheirText) {
  opened.push_back(simhost::newDrawing());
  everyType();
  const std::wstring original = dump();
  std::string text;
  ASSERT_TRUE(simhost::drawingText(0, text));
  // The ENTITIES section first: its groups are read before the tables they need.
  const size_t tables = text.find("0\r\nSECTION\r\n2\r\nTABLES"), entities = text.find("0\r\nSECTION\r\n2\r\nENTITIES");
  const size_t objects = text.find("0\r\nSECTION\r\n2\r\nOBJECTS");
  ASSERT_TRUE(tables < entities && entities < objects && objects != std::string::npos);
  // Only ENTITIES moves ahead of TABLES; HEADER stays first.
  const std::string moved = text.substr(0, tables) + text.substr(entities, objects - entities) +
                            text.substr(tables, entities - tables) + text.substr(objects);
  const fs::path file = dir / "moved.dxf";
  std::ofstream(file, std::ios::binary) << moved;
  std::vector<const char*> ways = {"file"};
#if !defined(_WIN32)
  const fs::path fifo = dir / "moved.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ways.push_back("pipe");
  ways.push_back("fifo");
  // Writes the text into `fd` from a thread of its own, as another program would, and closes it.
  auto writer = [&](int fd) {
    // The write end is closed when the text is written, or at once if a write fails. This gives
    // the reader its end of file.
    return std::thread([fd, &moved] {
      for (size_t at = 0; fd >= 0 && at < moved.size();) {
        const ssize_t n = write(fd, moved.data() + at, moved.size() - at);
        if (n <= 0) break;
        at += static_cast<size_t>(n);
      }
      if (fd >= 0) close(fd);
    });
  };
#endif
  // Each chunk size is tried with every way of reading. 0 is also what the test restores at the
  // end.
  for (const size_t chunk : {size_t{0}, size_t{7}, size_t{4096}}) {
    simhost::setFileChunkSize(chunk);
    for (const char* how : ways) {
      fs::path path = file;
#if !defined(_WIN32)
      std::thread feeding;
      int fds[2] = {-1, -1};
      if (std::string(how) == "pipe") {
        ASSERT_EQ(pipe(fds), 0);
        // The read end of the pipe is opened by path, through /dev/fd.
        path = "/dev/fd/" + std::to_string(fds[0]);
        feeding = writer(fds[1]);
      } else if (std::string(how) == "fifo") {
        path = fifo;
        // Opening a FIFO for writing waits for a reader, so the open runs in its own thread while
        // openDrawingFile opens the read side.
        feeding = std::thread([&] { writer(open(fifo.c_str(), O_WRONLY)).join(); });
      }
#endif
      std::wstring error;
      const int d = simhost::openDrawingFile(path.wstring(), &error);
#if !defined(_WIN32)
      if (feeding.joinable()) feeding.join();
      // The read end is closed here; the writer closes the write end.
      if (fds[0] >= 0) close(fds[0]);
#endif
      ASSERT_NE(d, 0) << how << ", chunk " << chunk << ": " << std::string(error.begin(), error.end());
      opened.push_back(d);
      EXPECT_TRUE(dump() == original) << how << ", chunk " << chunk;
      std::string again;
      simhost::drawingText(d, again);
      EXPECT_TRUE(again == text) << how << ", chunk " << chunk;
    }
  }
  simhost::setFileChunkSize(0);
#if !defined(_WIN32)
  // A folder opens as a stream but gives no bytes: a read that fails, not a malformed file.
  const size_t mark = simhost::eventCount();
  std::wstring error;
  // A folder path is opened and refused, with the read error and a logged event naming the folder.
  EXPECT_EQ(simhost::openDrawingFile(dir.wstring(), &error), 0);
  EXPECT_EQ(error, L"the file could not be read");
  const auto logged = simhost::events(mark);
  ASSERT_FALSE(logged.empty());
  EXPECT_EQ(logged.back().text, L"drawing file " + dir.filename().wstring() + L" could not be read");
#endif
}

#if !defined(_WIN32)
TEST_F(Dxf, ReadsWhatTheIndependentWriterWrites) {
  const fs::path file = dir / "ezdxf.dxf";
  std::string out;
  // The script writes a drawing of its own into the file.
  ASSERT_EQ(ezdxf("write", file, out), 0) << out;
  std::wstring error;
  const int d = simhost::openDrawingFile(file.wstring(), &error);
  ASSERT_NE(d, 0) << std::string(error.begin(), error.end());
  opened.push_back(d);
  const std::wstring text = dump();
  auto has = [&](const std::wstring& part) {
    EXPECT_NE(text.find(part), std::wstring::npos) << std::string(part.begin(), part.end());
  };
  has(L"(0 \"3DFACE\")");
  has(L"(8 \"TIN\")(100 \"AcDbFace\")(10 0 0 1)(11 10 0 2)(12 10 10 3)(13 0 10 4)(70 0)(-3)(1001 \"TIMBRIX_DTM\")"
      L"(1000 \"surface A\")(1070 7)(1040 2.5)");
  // The LWPOLYLINE the script wrote: three vertices, closed, with bulges 0.5, 0 and -1.
  has(L"(90 3)(70 1)(38 0)(10 0 0 0)(42 0.5)(10 10 0 0)(42 0)(10 10 10 0)(42 -1)");
  has(L"(0 \"VERTEX\")");
  has(L"(10 0 0 0)(42 0.25)");
  has(L"(100 \"AcDb3dPolyline\")");
  has(L"(1 \"P\u00e9ronne\")");
  has(L"(2 \"NR\")");
  has(L"(1 \"caf\u00e9\")");
  ads_name e;
  int attribs = 0;
  for (int rc = acdbEntNext(nullptr, e); rc == RTNORM; rc = acdbEntNext(e, e)) {
    simhost::EntityInfo info;
    simhost::entityInfo(e, info);
    attribs += info.type == L"ATTRIB";
  }
  // The two ATTRIBs are counted through the walk, which includes sub-entities.
  EXPECT_EQ(attribs, 2);
  resbuf* blk = acdbTblSearch(L"BLOCK", L"DW_POINT", 0);
  EXPECT_NE(blk, nullptr);
  acutRelRb(blk);
}
#endif

// Reals that are not finite (here bulges) are written as "nan", "inf" and
// "-inf"; the file they are saved in opens again with them.
TEST_F(Dxf, RealsThatAreNotFiniteSurviveSaveAndLoad) {
  opened.push_back(simhost::newDrawing());
  const double inf = HUGE_VAL, nan = std::nan("");
  const ads_point a{1, 2, 0}, b{3, 4, 0}, c{5, 6, 0};
  // Bulges of nan, +inf and -inf; HUGE_VAL is positive infinity.
  make(acutBuildList(RTDXF0, L"LWPOLYLINE", 90, 3, 70, 0, 10, a, 42, nan, 10, b, 42, inf, 10, c, 42, -inf, 0));
  const std::wstring original = dump();
  const fs::path file = dir / "not-finite.dxf";
  std::wstring error;
  ASSERT_TRUE(simhost::saveDrawingFile(0, file.wstring(), &error)) << std::string(error.begin(), error.end());
  std::string first;
  simhost::drawingText(0, first);
  // Non-finite reals are written as the lowercase words nan, inf and -inf.
  EXPECT_NE(first.find("\r\n42\r\nnan\r\n"), std::string::npos);
  EXPECT_NE(first.find("\r\n42\r\n-inf\r\n"), std::string::npos);

  const int loaded = simhost::openDrawingFile(file.wstring(), &error);
  ASSERT_NE(loaded, 0) << std::string(error.begin(), error.end());
  opened.push_back(loaded);
  EXPECT_EQ(dump(), original);
  std::string second;
  simhost::drawingText(loaded, second);
  EXPECT_EQ(second, first);
}

// $EXTMIN and $EXTMAX hold the corners of the box of every point of the model
// space's live entities, the vertices of a polyline included.
TEST_F(Dxf, TheHeaderGivesTheExtentsOfModelSpace) {
  opened.push_back(simhost::newDrawing());
  // The far point is erased, and its paper-space copy does not count. x runs from -1 (v1) to 4
  // (b), and z from -2 (v2) to 6 (b).
  const ads_point a{1, 2, 3}, b{4, 5, 6}, v1{-1, 7, 0}, v2{2, 3, -2}, far{100, 100, 100};
  make(acutBuildList(RTDXF0, L"LINE", 10, a, 11, b, 0));
  make(acutBuildList(RTDXF0, L"POLYLINE", 66, 1, 70, 8, 0));
  make(acutBuildList(RTDXF0, L"VERTEX", 10, v1, 0));
  make(acutBuildList(RTDXF0, L"VERTEX", 10, v2, 0));
  make(acutBuildList(RTDXF0, L"SEQEND", 0));
  make(acutBuildList(RTDXF0, L"POINT", 10, far, 0));
  ads_name last;
  ASSERT_EQ(acdbEntLast(last), RTNORM);
  ASSERT_EQ(acdbEntDel(last), RTNORM);
  make(acutBuildList(RTDXF0, L"POINT", 10, far, 67, 1, 0));
  std::string text;
  ASSERT_TRUE(simhost::drawingText(0, text));
  EXPECT_NE(text.find("$EXTMIN\r\n10\r\n-1.0\r\n20\r\n0.0\r\n30\r\n-2.0\r\n"), std::string::npos)
      << text.substr(0, 400);
  EXPECT_NE(text.find("$EXTMAX\r\n10\r\n4.0\r\n20\r\n7.0\r\n30\r\n6.0\r\n"), std::string::npos) << text.substr(0, 400);
}

TEST_F(Dxf, MalformedFilesAreRefusedWithTheirLine) {
  const std::string head = "0\r\nSECTION\r\n2\r\nENTITIES\r\n";
  struct Case {
    const char* what;
    std::string text;
    const wchar_t* error;
  } cases[] = {
      {"code not a number", head + "0\r\nPOINT\r\nabc\r\n1\r\n0\r\nENDSEC\r\n0\r\nEOF\r\n", L"line 7: group code"},
      {"number not a number", head + "0\nPOINT\n10\n1,5\n20\n2\n0\nENDSEC\n0\nEOF\n", L"line 8: number expected"},
      {"value missing", head + "0\nPOINT\n10", L"line 7: value missing"},
      {"section not closed", head + "0\nPOINT\n10\n1\n20\n2\n", L"ENDSEC missing"},
      {"no SECTION", "0\nPOINT\n0\nEOF\n", L"line 1: SECTION expected"},
      {"binary", std::string("Binary drawing\r\n\x1a\0\x10\0", 20), L"line 1: binary"},
      {"integer group", head + "0\nLINE\n62\nred\n10\n0\n20\n0\n11\n1\n21\n1\n0\nENDSEC\n0\nEOF\n",
       L"line 8: integer expected"},
      {"ENDBLK without BLOCK", "0\nSECTION\n2\nBLOCKS\n0\nENDBLK\n0\nENDSEC\n0\nEOF\n", L"line 5: ENDBLK"},
      {"a section's first group", "0\nSECTION\n2\nTABLES\n5\nAB\n0\nENDSEC\n0\nEOF\n", L"line 5: group 0 expected"},
      // Every pair is checked before the sections, and the sections before their groups' values.
      {"no SECTION, then no group code", "0\nPOINT\n0\nSECTION\nabc\n1\n", L"line 5: group code"},
      {"no number, then no group code", head + "0\nPOINT\n10\n1,5\n0\nENDSEC\nabc\n", L"line 11: group code"},
      {"no number, then ENDSEC missing", head + "0\nPOINT\n10\n1,5\n", L"line 7: ENDSEC missing"},
      {"a group code above 1071", head + "0\nPOINT\n1072\nx\n0\nENDSEC\n0\nEOF\n", L"line 7: group code"},
      {"a group code below -5", head + "0\nPOINT\n-6\nx\n0\nENDSEC\n0\nEOF\n", L"line 7: group code"},
  };
  for (const auto& c : cases) {
    std::wstring error;
    const size_t drawings = simhost::openDrawings().size();
    EXPECT_EQ(simhost::openDrawingText(c.text, L"bad.dxf", &error), 0) << c.what;
    EXPECT_NE(error.find(c.error), std::wstring::npos) << c.what << ": " << std::string(error.begin(), error.end());
    EXPECT_EQ(simhost::openDrawings().size(), drawings) << "nothing opened";
  }
  // Group codes in any form of a whole number: blanks, a plus, leading zeros.
  const std::string forms = head + " 0\nPOINT\n+10\n1.5\n000020 \n2.5\n\t30\t\n3.5\n  0\nENDSEC\n0\nEOF\n";
  const int read = simhost::openDrawingText(forms, L"forms.dxf", nullptr);
  ASSERT_NE(read, 0);
  opened.push_back(read);
  const std::wstring formsRead = dump();
  EXPECT_NE(formsRead.find(L"(10 1.5 2.5 3.5)"), std::wstring::npos) << std::string(formsRead.begin(), formsRead.end());
  // Tolerated: LF line ends, no handles, unknown entity types kept as stored,
  // an application and a layer missing from the tables (repaired).
  const std::string tolerant = head +
                               "0\nPOINT\n8\nNEW\n10\n1.5\n20\n2.5\n30\n0\n1001\nLOST_APP\n1000\nv\n"
                               "0\nHATCH\n8\n0\n2\nSOLID\n70\n1\n1000\n\\U+00E9\n0\nENDSEC\n0\nEOF\n";
  std::wstring error;
  // The xdata after POINT names LOST_APP, which is in no APPID record. HATCH is a type the host
  // keeps as stored.
  const int d = simhost::openDrawingText(tolerant, L"ok.dxf", &error);
  ASSERT_NE(d, 0) << std::string(error.begin(), error.end());
  opened.push_back(d);
  const auto list = simhost::entities(simhost::activeDatabase());
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].type, L"HATCH");
  EXPECT_FALSE(list[0].handle.empty());
  EXPECT_NE(list[0].handle, list[1].handle);
  ads_name point;
  ASSERT_TRUE(simhost::entityByHandle(simhost::activeDatabase(), list[0].handle, point));
  // The xdata is kept, and LOST_APP is then added to the APPID table.
  resbuf* x = simhost::entityXData(point, L"LOST_APP");
  ASSERT_NE(x, nullptr) << "xdata of an application missing from APPID is kept";
  EXPECT_STREQ(x->resval.rstring, L"v");
  acutRelRb(x);
  resbuf* app = acdbTblSearch(L"APPID", L"LOST_APP", 0);
  EXPECT_NE(app, nullptr);
  acutRelRb(app);
  resbuf* filter = acutBuildList(RTDXF0, L"HATCH", 0);
  ads_name ss;
  ASSERT_EQ(acedSSGet(L"X", nullptr, nullptr, filter, ss), RTNORM);
  int32_t n = 0;
  acedSSLength(ss, &n);
  EXPECT_EQ(n, 1) << "kept types are selectable by X filters";
  acedSSFree(ss);
  acutRelRb(filter);
  ads_name hatch;
  ASSERT_TRUE(simhost::entityByHandle(simhost::activeDatabase(), list[1].handle, hatch));
  resbuf* mod = acutBuildList(-1, hatch, RTDXF0, L"HATCH", 8, L"OTHER", 0);
  // A kept HATCH can be selected, but a modification of it is refused.
  EXPECT_EQ(acdbEntMod(mod), RTERROR) << "kept types are not modified";
  acutRelRb(mod);
  std::string saved;
  simhost::drawingText(d, saved);
  // The HATCH gets a handle when saved, and its groups are written back as read, the escaped text
  // included.
  EXPECT_NE(saved.find("HATCH\r\n5\r\n"), std::string::npos);
  EXPECT_NE(saved.find("2\r\nSOLID\r\n70\r\n1\r\n1000\r\n\\U+00E9\r\n"), std::string::npos)
      << "kept groups written back, text included";
}

} // namespace

namespace {

// Every cut of a good file is either read or refused; none crashes or leaks.
TEST_F(Dxf, TruncatedAndDamagedFilesNeverCrash) {
  opened.push_back(simhost::newDrawing());
  everyType();
  std::string text;
  ASSERT_TRUE(simhost::drawingText(0, text));
  int refused = 0, read = 0;
  // Each cut is tried three ways: the text up to the cut, that part plus a bad group code followed
  // by the rest, and the whole text with the first x value after the cut made no number.
  for (size_t cut = 0; cut < text.size(); cut += 61) {
    for (int variant = 0; variant < 3; ++variant) {
      std::string damaged = text.substr(0, cut);
      if (variant == 1) damaged += "\r\n999999\r\nx\r\n" + text.substr(cut); // a bad group code inside
      if (variant == 2) { // the next x coordinate is no number: refused half-way through the records
        damaged = text;
        const size_t at = damaged.find("\r\n10\r\n", cut);
        // Past the last 10 group there is nothing to damage.
        if (at == std::string::npos) continue;
        // The + 6 skips "\r\n10\r\n" and lands on the value line.
        const size_t value = at + 6, end = damaged.find("\r\n", value);
        damaged.replace(value, end - value, "1,5");
      }
      std::wstring error;
      const int d = simhost::openDrawingText(damaged, L"cut.dxf", &error);
      if (d) {
        ++read;
        // Each drawing read is closed at once, so it does not pile up.
        simhost::closeDrawing(d);
      } else {
        ++refused;
        // Each refusal's error starts with "line ".
        EXPECT_EQ(error.rfind(L"line ", 0), 0u) << std::string(error.begin(), error.end());
      }
    }
  }
  EXPECT_GT(refused, 0);
  // The opens and closes moved the current drawing; the built drawing is made current again.
  simhost::setCurrentDrawing(opened.back());
}

} // namespace
