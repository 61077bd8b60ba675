// Host calls when memory runs out: each call that changes the drawing is made
// in a fresh drawing with each allocation of the process failing in turn. The
// call either returns RTNORM, the drawing as it makes it, or throws
// std::bad_alloc and changes nothing: the whole saved drawing (header, tables,
// blocks, entities) and what is counted are as they were, and the same call
// made again without a shortage completes (nothing half done is left behind: a
// complex entity or a block still being made, a name, an index entry). It never
// answers a refusal for lack of memory. The index of entity boxes finds what a
// walk over every entity finds. A save that runs out leaves the old file whole.
//
// Linux only: under Windows every module has its own allocator, which a test
// program cannot replace.
#define FAILING_ALLOCATOR_CONTROLS_ONLY
#include <gtest/gtest.h>
#include <cstdio>
#include <new>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include "simhost/classes/dbobjects.h"
#include "simhost/dxf.h"
#include "simhost/selection.h"
#include "db/db.h"
#include "internal.h"
#include "simhost/testapi.h"
#include "testing/failing_allocator.h"

namespace {

// A layer, applications and empty blocks enough that one more of each makes
// their tables grow, a block with two attributes, a line, a face and a point, a
// set of them all and a window selection (which builds the index of boxes).
const wchar_t* const kDrawing =
    LR"((progn
  (entmake '((0 . "LAYER") (2 . "L2") (70 . 0) (62 . 1)))
  (regapp "A1") (regapp "A2") (regapp "A3") (regapp "A4") (regapp "A5") (regapp "A6")
  (entmake '((0 . "BLOCK") (2 . "K1") (10 0.0 0.0 0.0) (70 . 0))) (entmake '((0 . "ENDBLK")))
  (entmake '((0 . "BLOCK") (2 . "K2") (10 0.0 0.0 0.0) (70 . 0))) (entmake '((0 . "ENDBLK")))
  (entmake '((0 . "BLOCK") (2 . "K3") (10 0.0 0.0 0.0) (70 . 0))) (entmake '((0 . "ENDBLK")))
  (entmake '((0 . "BLOCK") (2 . "K4") (10 0.0 0.0 0.0) (70 . 0))) (entmake '((0 . "ENDBLK")))
  (entmake '((0 . "BLOCK") (2 . "B") (10 0.0 0.0 0.0) (70 . 2)))
  (entmake '((0 . "ATTDEF") (10 0.0 0.0 0.0) (40 . 0.5) (1 . "") (3 . "A") (2 . "A") (70 . 0)))
  (entmake '((0 . "ATTDEF") (10 0.0 -1.0 0.0) (40 . 0.5) (1 . "") (3 . "B") (2 . "B") (70 . 0)))
  (entmake '((0 . "ENDBLK")))
  (entmake '((0 . "LINE") (10 0.0 0.0 0.0) (11 1.0 1.0 0.0)))
  (setq line (entlast))
  (entmake '((0 . "3DFACE") (10 0.0 0.0 0.0) (11 2.0 0.0 0.0) (12 2.0 2.0 0.0)))
  (entmake '((0 . "POINT") (10 5.0 5.0 0.0)))
  (setq all (ssget "X"))
  (setq win (ssget "C" '(-50.0 -50.0) '(50.0 50.0)))
  T))";

const wchar_t* const kPendingPolyline =
    L"(entmake '((0 . \"POLYLINE\") (66 . 1) (70 . 8))) "
    L"(entmake '((0 . \"VERTEX\") (10 0.0 0.0 0.0))) "
    L"(entmake '((0 . \"VERTEX\") (10 5.0 5.0 1.0)))";

// What the calls name: the fixture's line and its set of every entity.
struct Names {
  ads_name line;
  ads_name all;
};

struct HostCall {
  const char* name;
  const wchar_t* setup; // LISP run before the call ("" none)
  // The list the call takes, made before any allocation fails (null: none).
  resbuf* (*list)(const Names&);
  int (*call)(const resbuf* list, const Names& names);
};

const double kAt[][3] = {{0, 0, 0}, {3, 4, 0}, {2, 2, 0}, {1, 1, 0}, {4, 5, 0}, {20, 10, 0}};

int make(const resbuf* list, const Names&) { return acdbEntMake(list); }
int command(const resbuf* list, const Names&) { return acedCmd(list); }

const HostCall kCalls[] = {
    {"acdbEntMake: a line on a new layer with a new linetype", L"",
     [](const Names&) { return acutBuildList(RTDXF0, L"LINE", 8, L"NEW", 6, L"DASHED", 10, kAt[0], 11, kAt[1], 0); },
     make},
    {"acdbEntMake: the SEQEND of a 3D polyline (the polyline goes in whole)", kPendingPolyline,
     [](const Names&) { return acutBuildList(RTDXF0, L"SEQEND", 0); }, make},
    {"acdbEntMake: a point, which drops the pending polyline", kPendingPolyline,
     [](const Names&) { return acutBuildList(RTDXF0, L"POINT", 10, kAt[2], 0); }, make},
    {"acdbEntMake: a layer naming a new linetype", L"",
     [](const Names&) { return acutBuildList(RTDXF0, L"LAYER", 2, L"T1", 70, 0, 62, 3, 6, L"DASHED", 0); }, make},
    {"acdbEntMake: the end of a block definition",
     L"(entmake '((0 . \"BLOCK\") (2 . \"B2\") (10 0.0 0.0 0.0) (70 . 0))) "
     L"(entmake '((0 . \"POINT\") (10 1.0 1.0 0.0)))",
     [](const Names&) { return acutBuildList(RTDXF0, L"ENDBLK", 0); }, make},
    {"acdbEntMod: a line moved to a new layer and lengthened", L"",
     [](const Names& n) { return acutBuildList(-1, n.line, RTDXF0, L"LINE", 8, L"MOVED", 11, kAt[5], 0); },
     [](const resbuf* list, const Names&) { return acdbEntMod(list); }},
    {"acdbEntDel", L"", nullptr, [](const resbuf*, const Names& n) { return acdbEntDel(n.line); }},
    {"_ERASE", L"", [](const Names& n) { return acutBuildList(RTSTR, L"_ERASE", RTPICKS, n.all, RTSTR, L"", 0); },
     command},
    {"acedCommand: _ERASE of the line", L"", nullptr,
     [](const resbuf*, const Names& n) { return acedCommand(RTSTR, L"_ERASE", RTENAME, n.line, RTSTR, L"", RTNONE); }},
    {"_INSERT", L"",
     [](const Names&) {
       return acutBuildList(RTSTR, L"_INSERT", RTSTR, L"B", RT3DPOINT, kAt[4], RTREAL, 1.0, RTREAL, 1.0, RTREAL, 0.0,
                            RTSTR, L"v1", RTSTR, L"v2", 0);
     },
     command},
    {"_ZOOM", L"",
     [](const Names&) { return acutBuildList(RTSTR, L"_ZOOM", RTSTR, L"_W", RTPOINT, kAt[0], RTPOINT, kAt[5], 0); },
     command},
    {"acedSetVar CLAYER", L"", [](const Names&) { return acutBuildList(RTSTR, L"L2", 0); },
     [](const resbuf* value, const Names&) { return acedSetVar(L"CLAYER", value); }},
    {"acdbRegApp", L"", nullptr, [](const resbuf*, const Names&) { return acdbRegApp(L"NEWAPP"); }},
};

// The whole drawing as saved, less its time of creation (each fresh drawing has its own).
std::string savedDrawing() {
  std::string text;
  EXPECT_TRUE(simhost::drawingText(0, text));
  const std::string created = "$TDCREATE\r\n40\r\n";
  const size_t at = text.find(created);
  if (at != std::string::npos) {
    const size_t value = at + created.size();
    text.erase(value, text.find("\r\n", value) - value);
  }
  return text;
}

std::string narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }

class HostCalls : public ::testing::Test {
protected:
  void SetUp() override {
    if (!failing_allocator::targetEverything()) GTEST_SKIP() << "the process's allocations cannot be replaced here";
    simhost::resetSession(true);
  }
  void TearDown() override {
    failing_allocator::off();
    simhost::setSpatialIndex(true);
    simhost::resetSession(true);
  }

  // A fresh current drawing with the fixture and the case's set-up, saved once
  // (the first save gives the drawing's file handles); `names` gets what the calls name.
  int NewDrawing(const HostCall& c, Names& names) {
    const int drawing = simhost::newDrawing();
    EXPECT_EQ(simhost::evalLisp(kDrawing), L"T");
    if (*c.setup) {
      EXPECT_EQ(simhost::evalLisp(L"(progn " + std::wstring(c.setup) + L" T)"), L"T") << c.setup;
    }
    for (auto [symbol, name] : {std::pair{L"line", names.line}, {L"all", names.all}}) {
      resbuf* value = nullptr;
      EXPECT_EQ(acedGetSym(symbol, &value), RTNORM);
      if (value) {
        name[0] = value->resval.rlname[0];
        name[1] = value->resval.rlname[1];
      }
      acutRelRb(value);
    }
    savedDrawing();
    return drawing;
  }

  // Makes the call with the allocator armed by `arm` for the call alone;
  // answers its answer, or 0 when it threw std::bad_alloc (`escaped` when
  // anything else left it).
  template <class Arm>
  static int CallArmed(const HostCall& c, const resbuf* list, const Names& names, Arm arm, bool& escaped) {
    int answer = 0;
    escaped = false;
    arm();
    try {
      answer = c.call(list, names);
    } catch (const std::bad_alloc&) {
      answer = 0;
    } catch (...) {
      escaped = true;
    }
    failing_allocator::off();
    return answer;
  }

  // Evaluates `source` with the allocator armed by `arm` for the evaluation alone.
  template <class Arm>
  static std::wstring EvalArmed(const std::wstring& source, Arm arm) {
    std::wstring value = L"(an exception left LISP)";
    arm();
    try {
      value = simhost::evalLisp(source);
    } catch (...) {
      // Reported by the caller.
    }
    failing_allocator::off();
    return value;
  }

  // The entities the window finds through the index of boxes, and by a walk.
  static std::pair<std::wstring, std::wstring> WindowCounts() {
    const std::wstring length = L"(sslength (ssget \"C\" '(-50.0 -50.0) '(50.0 50.0)))";
    const std::wstring indexed = simhost::evalLisp(length);
    simhost::setSpatialIndex(false);
    const std::wstring walked = simhost::evalLisp(length);
    simhost::setSpatialIndex(true);
    return {indexed, walked};
  }
};

TEST_F(HostCalls, EachCompletesOrChangesNothingWhereverMemoryRunsOut) {
  for (const HostCall& c : kCalls) {
    const std::string name = c.name;
    // Made once, then again counting.
    Names names;
    bool escaped = false;
    int drawing = NewDrawing(c, names);
    EXPECT_EQ(c.call(simhost::detail::OwnedChain(c.list ? c.list(names) : nullptr).get(), names), RTNORM) << name;
    simhost::closeDrawing(drawing);
    drawing = NewDrawing(c, names);
    const std::string before = savedDrawing();
    simhost::Counters held, completed;
    std::string complete;
    long points = 0;
    {
      const simhost::detail::OwnedChain list(c.list ? c.list(names) : nullptr);
      held = simhost::counters();
      EXPECT_EQ(CallArmed(c, list.get(), names, failing_allocator::countOnly, escaped), RTNORM) << name;
      points = failing_allocator::counted();
      complete = savedDrawing();
      completed = simhost::counters();
    }
    EXPECT_TRUE(complete != before) << name << " changes nothing: the case shows nothing";
    simhost::closeDrawing(drawing);
    ASSERT_FALSE(HasFailure());

    long n = 1;
    for (; n <= points; ++n) {
      drawing = NewDrawing(c, names);
      const simhost::detail::OwnedChain list(c.list ? c.list(names) : nullptr);
      const std::string at = name + ", allocation " + std::to_string(n) + " of " + std::to_string(points);
      EXPECT_TRUE(savedDrawing() == before) << at << ": the set-up differs";
      EXPECT_EQ(simhost::counters(), held) << at;
      const int answer = CallArmed(
          c, list.get(), names, [n] { failing_allocator::failOnly(n); }, escaped);
      const bool failed = failing_allocator::failed();
      EXPECT_FALSE(escaped) << at;
      const std::string after = savedDrawing();
      const simhost::Counters counted = simhost::counters();
      if (answer == 0) {
        // It ran out: nothing changed, and made again it completes.
        EXPECT_TRUE(after == before) << at << ": it ran out, and the drawing changed";
        EXPECT_EQ(counted, held) << at << ": " << narrow(simhost::describeDelta(held, counted));
        EXPECT_EQ(c.call(list.get(), names), RTNORM) << at << ", made again";
        EXPECT_TRUE(savedDrawing() == complete) << at << ": made again, it does not complete";
      } else {
        EXPECT_EQ(answer, RTNORM) << at << ": memory ran out, and the host answered a refusal";
        EXPECT_TRUE(after == complete) << at << ": it answered RTNORM, and the drawing is not complete";
        EXPECT_EQ(counted, completed) << at;
      }
      const auto [indexed, walked] = WindowCounts();
      EXPECT_EQ(indexed, walked) << at << ": the index of boxes misses entities";
      simhost::closeDrawing(drawing);
      if (!failed || HasFailure()) break;
    }
    std::printf("%s: %ld allocation points tried\n", name.c_str(), n - 1);
    if (HasFailure()) return;
  }
}

// LISP's own functions that hand lists to the host: whatever runs out, they
// leave no counted list behind, and the drawing as before or as they make it.
TEST_F(HostCalls, LispFunctionsLeaveNoListBehindWhereverMemoryRunsOut) {
  const wchar_t* const sources[] = {
      L"(entmake '((0 . \"LINE\") (8 . \"NEW\") (10 0.0 0.0 0.0) (11 3.0 4.0 0.0) (-3 (\"A1\" (1000 . \"x\")))))",
      L"(entmod (list (cons -1 line) '(0 . \"LINE\") '(8 . \"MOVED\")))",
      L"(command \"_ERASE\" all \"\")",
      L"(command \"_ZOOM\" \"_W\" '(0.0 0.0) '(20.0 10.0))",
      L"(sslength (ssadd line))",
      L"(sslength (ssget \"F\" '((-1.0 0.5) (9.0 0.5)) '((0 . \"LINE\"))))",
      L"(entget line '(\"A1\" \"A2\"))",
      L"(setvar \"USERI1\" 7)",
  };
  const HostCall none = {"", L"", nullptr, nullptr};
  for (const wchar_t* source : sources) {
    const std::string name = narrow(source);
    Names names;
    int drawing = NewDrawing(none, names);
    EvalArmed(source, [] {});
    simhost::closeDrawing(drawing);
    drawing = NewDrawing(none, names);
    const std::string before = savedDrawing();
    const simhost::Counters held = simhost::counters();
    EXPECT_EQ(EvalArmed(source, failing_allocator::countOnly).find(L"; error"), std::wstring::npos) << name;
    const long points = failing_allocator::counted();
    const std::string complete = savedDrawing();
    EXPECT_EQ(simhost::counters(), held) << name;
    simhost::closeDrawing(drawing);
    ASSERT_FALSE(HasFailure());
    long n = 1;
    for (; n <= points; ++n) {
      drawing = NewDrawing(none, names);
      const std::string at = name + ", allocation " + std::to_string(n) + " of " + std::to_string(points);
      const std::wstring answer = EvalArmed(source, [n] { failing_allocator::failOnly(n); });
      const bool failed = failing_allocator::failed();
      EXPECT_EQ(answer.find(L"exception left"), std::wstring::npos) << at;
      EXPECT_EQ(simhost::counters(), held) << at << ": " << narrow(simhost::describeDelta(held, simhost::counters()));
      const std::string after = savedDrawing();
      EXPECT_TRUE(after == before || after == complete) << at << ": neither the drawing before nor the complete one";
      simhost::closeDrawing(drawing);
      if (!failed || HasFailure()) break;
    }
    std::printf("%s: %ld allocation points tried\n", name.c_str(), n - 1);
    if (HasFailure()) return;
  }
}

// Opening an entity by its id, a table and a table's record through the class
// interface while each allocation of the process fails in turn: the open
// either succeeds or throws std::bad_alloc, and one that threw leaves nothing
// counted open.
TEST_F(HostCalls, AnOpenThatRunsOutLeavesNothingOpen) {
  Names names;
  const int drawing = NewDrawing({"", L"", nullptr, nullptr}, names);
  AcDbObjectId line;
  ASSERT_EQ(acdbGetObjectId(line, names.line), Acad::eOk);
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  AcDbBlockTable* blocks = nullptr;
  ASSERT_EQ(db->getBlockTable(blocks, AcDb::kForRead), Acad::eOk);
  const struct {
    const char* what;
    std::function<AcDbObject*()> open; // null when the open was refused
  } opens[] = {
      {"an entity",
       [&]() -> AcDbObject* {
         AcDbEntity* e = nullptr;
         return acdbOpenAcDbEntity(e, line, AcDb::kForRead) == Acad::eOk ? e : nullptr;
       }},
      {"a table",
       [&]() -> AcDbObject* {
         AcDbLayerTable* t = nullptr;
         return db->getLayerTable(t, AcDb::kForRead) == Acad::eOk ? t : nullptr;
       }},
      {"a record",
       [&]() -> AcDbObject* {
         AcDbBlockTableRecord* r = nullptr;
         return blocks->getAt(L"*Model_Space", r, AcDb::kForRead) == Acad::eOk ? r : nullptr;
       }},
  };
  for (const auto& o : opens) {
    long n = 1;
    for (; n < 1000; ++n) {
      const std::string at = std::string(o.what) + ", allocation " + std::to_string(n);
      const simhost::Counters held = simhost::counters();
      AcDbObject* opened = nullptr;
      bool threw = false;
      failing_allocator::failOnly(n);
      try {
        opened = o.open();
      } catch (const std::bad_alloc&) {
        threw = true;
      }
      failing_allocator::off();
      bool kept = true; // what this open must keep did hold
      if (threw) {
        kept = simhost::counters() == held;
        EXPECT_TRUE(kept) << at << ": " << narrow(simhost::describeDelta(held, simhost::counters()));
      } else {
        kept = opened != nullptr;
        EXPECT_TRUE(kept) << at << ": memory ran out, and the open was refused";
        if (opened) opened->close();
      }
      if (!failing_allocator::failed() || !kept) break;
    }
    EXPECT_GT(n, 1) << o.what << " allocates nothing: the case shows nothing";
  }
  blocks->close();
  simhost::closeDrawing(drawing);
}

TEST_F(HostCalls, ASaveThatRunsOutLeavesTheOldFileWhole) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() /
      ("simhost_memory_save_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".dxf");
  const std::filesystem::path temp = file.wstring() + L".tmp";
  const auto contents = [&] {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  };
  const std::wstring save = L"(sim:save \"" + file.generic_wstring() + L"\")";
  ASSERT_EQ(simhost::evalLisp(kDrawing), L"T");
  ASSERT_EQ(simhost::evalLisp(save), L"T");
  const std::string old = contents();
  ASSERT_EQ(simhost::evalLisp(L"(entmake '((0 . \"POINT\") (10 7.0 7.0 0.0)))"), L"((0 . \"POINT\") (10 7.0 7.0 0.0))");
  std::string saved;
  ASSERT_TRUE(simhost::drawingText(0, saved));
  ASSERT_NE(saved, old);

  const auto writeOld = [&] { std::ofstream(file, std::ios::binary | std::ios::trunc) << old; };
  writeOld();
  EvalArmed(save, failing_allocator::countOnly);
  const long points = failing_allocator::counted();
  long n = 1;
  for (; n <= points; ++n) {
    writeOld();
    const std::wstring answer = EvalArmed(save, [n] { failing_allocator::failOnly(n); });
    const bool failed = failing_allocator::failed();
    const std::string at = "allocation " + std::to_string(n) + " of " + std::to_string(points);
    const std::string now = contents();
    EXPECT_TRUE(now == old || now == saved) << at << ": the file is neither the old one nor the new one";
    if (now == old) {
      EXPECT_NE(answer.find(L"not enough memory"), std::wstring::npos) << at << ": " << narrow(answer);
    }
    EXPECT_FALSE(std::filesystem::exists(temp)) << at << ": the file written on the way is left";
    if (!failed || HasFailure()) break;
  }
  std::printf("%ld allocation points tried\n", n - 1);
  std::filesystem::remove(file);
}

} // namespace

namespace {

// The calls that give back, release, close or only update the display, made
// with every allocation failing: each completes and none throws. What they give
// back is given back; a line of the log they cannot make is left out.
TEST_F(HostCalls, GiveBacksAndDisplayUpdatesCompleteWhenMemoryStaysShort) {
  Names names;
  const int drawing = NewDrawing(kCalls[1], names); // with a polyline still being made
  resbuf* chain = acutBuildList(RTSTR, L"a text", RTSHORT, 1, 0);
  ASSERT_NE(chain, nullptr);
  AcDbObjectId id;
  ASSERT_EQ(acdbGetObjectId(id, names.line), Acad::eOk);
  AcDbObject* object = nullptr;
  ASSERT_EQ(acdbOpenObject(object, id, AcDb::kForRead), Acad::eOk);
  ads_name set;
  ASSERT_EQ(acedSSGet(L"X", nullptr, nullptr, nullptr, set), RTNORM);
  const simhost::Counters held = simhost::counters();
  const ads_point from = {0, 0, 0}, to = {1, 1, 0};
  const struct {
    const char* name;
    std::function<bool()> call; // whether it answered as it should
  } calls[] = {
      {"acdbEntUpd", [&] { return acdbEntUpd(names.line) == RTNORM; }},
      {"acedRedraw of everything", [] { return acedRedraw(nullptr, 1) == RTNORM; }},
      {"acedRedraw of an entity", [&] { return acedRedraw(names.line, 3) == RTNORM; }},
      {"acedGrDraw", [&] { return acedGrDraw(from, to, 1, 0) == RTERROR; }}, // no room for the vector: not drawn
      {"acedSetStatusBarProgressMeterPos", [] { return acedSetStatusBarProgressMeterPos(3) == 0; }},
      {"acutRelRb", [&] { return acutRelRb(chain) == RTNORM; }},
      {"acedSSFree", [&] { return acedSSFree(set) == RTNORM; }},
      {"close", [&] { return object->close() == Acad::eOk; }},
      {"acdbEntMake of no list (drops the pending polyline)", [] { return acdbEntMake(nullptr) == RTERROR; }},
  };
  for (const auto& c : calls) {
    failing_allocator::failFrom(1);
    bool answered = false, threw = false;
    try {
      answered = c.call();
    } catch (...) {
      threw = true;
    }
    failing_allocator::off();
    EXPECT_FALSE(threw) << c.name;
    EXPECT_TRUE(answered || threw) << c.name;
  }
  simhost::Counters given = held;
  given.resbufs -= 2;
  given.strings -= 1;
  given.selectionSets -= 1;
  given.openObjects -= 1;
  given.pendingComplex -= 1;
  EXPECT_EQ(simhost::counters(), given) << narrow(simhost::describeDelta(given, simhost::counters()));
  simhost::closeDrawing(drawing);
}

} // namespace

namespace {

// A change taken back when memory has run out: the host puts back the record
// the change replaced, and a list that gives the entity as it stands changes
// nothing; neither needs memory.
TEST_F(HostCalls, ATakeBackNeedsNoMemory) {
  Names names;
  const int drawing = NewDrawing(kCalls[0], names);
  const simhost::db::TakeBackWindow insideACall; // as while a plug-in's call runs
  const std::string before = savedDrawing();
  const simhost::detail::OwnedChain old(acdbEntGet(names.line));
  const simhost::detail::OwnedChain change(
      acutBuildList(-1, names.line, RTDXF0, L"LINE", 8, L"L2", 62, 3, 11, kAt[5], 0));
  ASSERT_EQ(acdbEntMod(change.get()), RTNORM);
  const std::string changed = savedDrawing();
  ASSERT_NE(changed, before);
  const simhost::detail::OwnedChain now(acdbEntGet(names.line));
  const simhost::Counters held = simhost::counters();
  int same = 0, back = 0;
  bool threw = false;
  failing_allocator::failFrom(1);
  try {
    same = acdbEntMod(now.get());
    back = acdbEntMod(old.get());
  } catch (...) {
    threw = true;
  }
  failing_allocator::off();
  EXPECT_FALSE(threw);
  EXPECT_EQ(same, RTNORM);
  EXPECT_EQ(back, RTNORM);
  EXPECT_EQ(simhost::counters(), held);
  EXPECT_TRUE(savedDrawing() == before) << "the line is not as it was";
  simhost::closeDrawing(drawing);
}

} // namespace
