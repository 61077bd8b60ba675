// Host calls when memory runs out: each call that changes the drawing is
// repeated in a fresh drawing with each allocation of the process failing in
// turn. The call either completes (the drawing as it makes it) or changes
// nothing: the whole saved drawing (header, tables, blocks, entities) is as it
// was, LISP says that memory ran out, and the same call made again without a
// shortage completes (nothing half done is left behind: a complex entity or a
// block still being made, a name, an index entry). No exception leaves LISP,
// nothing counted is left, and the index of entity boxes finds what a walk over
// every entity finds. A save that runs out leaves the old file whole.
//
// Linux only: under Windows every module has its own allocator, which a test
// program cannot replace.
#define FAILING_ALLOCATOR_CONTROLS_ONLY
#include <gtest/gtest.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include "simhost/dxf.h"
#include "simhost/selection.h"
#include "simhost/testapi.h"
#include "testing/failing_allocator.h"

namespace {

// A layer, a block with two attributes, a line, a face and a point, a set of
// them all and a window selection (which builds the index of boxes).
const wchar_t* const kDrawing =
    LR"((progn
  (entmake '((0 . "LAYER") (2 . "L2") (70 . 0) (62 . 1)))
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

struct HostCall {
  const wchar_t* setup; // LISP run before the call ("" none)
  const wchar_t* call;
};

const HostCall kCalls[] = {
    // An entity on a new layer with a new linetype.
    {L"", L"(entmake '((0 . \"LINE\") (8 . \"NEW\") (6 . \"DASHED\") (10 0.0 0.0 0.0) (11 3.0 4.0 0.0)))"},
    // The end of a 3D polyline: the polyline goes in whole.
    {kPendingPolyline, L"(entmake '((0 . \"SEQEND\")))"},
    // Another entity drops the pending polyline.
    {kPendingPolyline, L"(entmake '((0 . \"POINT\") (10 2.0 2.0 0.0)))"},
    // A table record naming a new linetype.
    {L"", L"(entmake '((0 . \"LAYER\") (2 . \"T1\") (70 . 0) (62 . 3) (6 . \"DASHED\")))"},
    // The end of a block definition.
    {L"(entmake '((0 . \"BLOCK\") (2 . \"B2\") (10 0.0 0.0 0.0) (70 . 0))) "
     L"(entmake '((0 . \"POINT\") (10 1.0 1.0 0.0)))",
     L"(entmake '((0 . \"ENDBLK\")))"},
    // A change that moves a line to a new layer and lengthens it.
    {L"(setq moved (list (cons -1 line) '(0 . \"LINE\") '(8 . \"MOVED\") '(11 30.0 9.0 0.0)))", L"(entmod moved)"},
    {L"", L"(entdel line)"},
    {L"", L"(command \"_ERASE\" all \"\")"},
    {L"", L"(command \"_INSERT\" \"B\" '(4.0 5.0 0.0) 1.0 1.0 0.0 \"v1\" \"v2\")"},
    {L"", L"(command \"_ZOOM\" \"_W\" '(0.0 0.0) '(20.0 10.0))"},
    {L"", L"(setvar \"CLAYER\" \"L2\")"},
    {L"", L"(regapp \"NEWAPP\")"},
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
  // (the first save gives the drawing's file handles).
  int NewDrawing(const HostCall& c) {
    const int drawing = simhost::newDrawing();
    EXPECT_EQ(simhost::evalLisp(kDrawing), L"T");
    if (*c.setup) {
      EXPECT_EQ(simhost::evalLisp(L"(progn " + std::wstring(c.setup) + L" T)"), L"T") << narrow(c.setup);
    }
    savedDrawing();
    return drawing;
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
    const std::string name = narrow(c.call);
    const std::wstring call = c.call;
    // Run through once, then again counting.
    int drawing = NewDrawing(c);
    simhost::evalLisp(call);
    simhost::closeDrawing(drawing);
    drawing = NewDrawing(c);
    const std::string before = savedDrawing();
    const simhost::Counters held = simhost::counters();
    const std::wstring value = EvalArmed(call, failing_allocator::countOnly);
    const long points = failing_allocator::counted();
    const std::string complete = savedDrawing();
    const simhost::Counters completed = simhost::counters();
    EXPECT_EQ(value.find(L"; error"), std::wstring::npos) << name << ": " << narrow(value);
    EXPECT_TRUE(complete != before) << name << " changes nothing: the case shows nothing";
    simhost::closeDrawing(drawing);
    ASSERT_FALSE(HasFailure());

    long n = 1;
    for (; n <= points; ++n) {
      drawing = NewDrawing(c);
      const std::string at = name + ", allocation " + std::to_string(n) + " of " + std::to_string(points);
      EXPECT_TRUE(savedDrawing() == before) << at << ": the set-up differs";
      EXPECT_EQ(simhost::counters(), held) << at;
      const std::wstring answer = EvalArmed(call, [n] { failing_allocator::failOnly(n); });
      const bool failed = failing_allocator::failed();
      EXPECT_EQ(answer.find(L"exception left"), std::wstring::npos) << at;
      const std::string after = savedDrawing();
      // What is counted (a complex entity still pending, for one) is as before, or as the call leaves it.
      const simhost::Counters counted = simhost::counters();
      EXPECT_EQ(counted, after == before ? held : completed)
          << at << ": " << narrow(simhost::describeDelta(after == before ? held : completed, counted));
      if (failed && after == before) {
        EXPECT_NE(answer.find(L"not enough memory"), std::wstring::npos) << at << ": " << narrow(answer);
        const std::wstring again = simhost::evalLisp(call);
        EXPECT_EQ(again.find(L"; error"), std::wstring::npos) << at << ", made again: " << narrow(again);
        EXPECT_TRUE(savedDrawing() == complete) << at << ": made again, it does not complete";
      } else {
        EXPECT_TRUE(after == complete) << at << ": neither the drawing before nor the complete one";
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
