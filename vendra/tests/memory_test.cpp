// ImpDVD2011 (one division of the sample municipality) when memory runs out
// anywhere in the process, the host's own work included: the import is run once
// counting every allocation, then once for each of them with that allocation
// failing alone, and once with it and every later one failing. Nothing aborts,
// no exception leaves the plug-in, nothing stays open or allocated, the drawing
// holds the entities it held before or those of the whole import (" Import
// finished!" said for the whole import only), a failure that left the drawing
// as it was is reported, and an import right after a failed one imports.
//
// Under Windows every module has its own allocator: there the host throws from
// its own allocation calls instead (throwFromAllocationsFrom), which the import
// makes for every record.
#define FAILING_ALLOCATOR_CONTROLS_ONLY
#include <cstdio>
#include <functional>
#include <string>
#include <vector>
#include "simhost/drawing.h"
#include "testing/failing_allocator.h"
#include "vendra_fixture.h"

namespace {

class VendraMemory : public VendraTest {
protected:
  // The entities of the drawing as text: type, layer and xdata of each, in order.
  static std::wstring drawingText() {
    std::wstring out;
    for (const auto& e : simhost::entities(simhost::activeDatabase()))
      out += e.type + L" " + e.layer + L" " + xdataText(e.name) + L"\n";
    return out;
  }

  void SetUp() override {
    VendraTest::SetUp();
    writeSideFiles();
    aalst = root / "Aalst41002";
    ASSERT_TRUE(vendra_sample::writeAalst(aalst));
  }
  void TearDown() override {
    failing_allocator::off();
    simhost::throwFromAllocationsFrom(0);
    VendraTest::TearDown();
  }

  // A new drawing holding one point of its own, with the import's answers queued.
  int Prepare() {
    const int drawing = simhost::newDrawing();
    EXPECT_EQ(simhost::evalLisp(L"(progn (entmake '((0 . \"POINT\") (10 1.0 2.0 0.0))) T)"), L"T");
    Script();
    return drawing;
  }
  void Script() {
    simhost::scriptBrowse(aalst.wstring());
    simhost::scriptSelectText(1007, L"AALST 1 AFD");
    simhost::scriptClick(IDOK);
  }

  struct Run {
    std::wstring printed, drawing;
    size_t boxes = 0;       // message boxes shown
    bool hostThrew = false; // the host's own start or end of the command ran out (its caller is told)
  };
  // Runs the import with the fault armed by `arm` for the command alone.
  Run Import(const std::function<void()>& arm, const std::function<void()>& disarm, const std::string& at) {
    const size_t mark = simhost::eventCount();
    const size_t boxes = simhost::messageBoxes().size();
    const int escaped = simhost::escapedExceptions();
    bool threw = false;
    arm();
    try {
      simhost::runCommand(L"ImpDVD2011");
    } catch (const std::bad_alloc&) {
      threw = true;
    }
    disarm();
    simhost::clearDialogScript();
    EXPECT_EQ(simhost::escapedExceptions(), escaped) << at;
    EXPECT_EQ(simhost::lastCommandDelta(), simhost::Counters{})
        << at << ": " << narrow(simhost::describeDelta(simhost::Counters{}, simhost::lastCommandDelta()));
    return {simhost::printedText(mark), drawingText(), simhost::messageBoxes().size() - boxes, threw};
  }

  // Checks one failed run against the drawing before and the complete import,
  // then imports again in the same drawing.
  void Check(const Run& run, bool failed, bool saysSo, const std::string& at) {
    const bool finished = run.printed.find(L"\n Import finished!") != std::wstring::npos;
    if (!failed || run.drawing == complete) {
      EXPECT_EQ(run.drawing, complete) << at;
      EXPECT_TRUE(finished) << at << ": the whole import without its final line";
    } else {
      EXPECT_EQ(run.drawing, before) << at << ": neither the drawing before nor the whole import";
      EXPECT_FALSE(finished) << at << ": \" Import finished!\" after a failed import";
      if (saysSo) {
        EXPECT_TRUE(run.printed.find(L"\nError: not enough memory for ImpDVD2011.\n") != std::wstring::npos ||
                    run.boxes > 0 || run.hostThrew)
            << at << ": nothing imported, and nothing said: " << narrow(run.printed);
      }
    }
    if (run.drawing != before) return;
    // The next import in the same drawing imports.
    const size_t mark = simhost::eventCount();
    Script();
    const Run again = Import([] {}, [] {}, at + ", the import after it");
    EXPECT_EQ(again.drawing, complete) << at << ", the import after it: " << narrow(again.printed);
    if (again.drawing != complete)
      for (const auto& e : simhost::events(mark))
        std::printf("%ls: %ls\n", simhost::eventKindName(e.kind), e.text.c_str());
  }

  fs::path aalst;
  std::wstring before, complete;
};

TEST_F(VendraMemory, EveryAllocationOfTheProcessFailingOnceOrFromThereOn) {
  if (!failing_allocator::targetEverything()) GTEST_SKIP() << "the process's allocations cannot be replaced here";
  // The import run through once, counting (after a first run, which sets up
  // for good what later runs find).
  int drawing = Prepare();
  simhost::runCommand(L"ImpDVD2011");
  simhost::closeDrawing(drawing);
  drawing = Prepare();
  before = drawingText();
  Run clean = Import(failing_allocator::countOnly, failing_allocator::off, "counting");
  const long points = failing_allocator::counted();
  complete = clean.drawing;
  EXPECT_EQ(clean.printed, L"\n Import finished!");
  ASSERT_NE(complete, before);
  simhost::closeDrawing(drawing);
  ASSERT_FALSE(HasFailure());

  for (const bool once : {true, false}) {
    long n = 1;
    for (; n <= points; ++n) {
      const std::string at = std::string(once ? "only" : "from") + " allocation " + std::to_string(n);
      drawing = Prepare();
      const Run run = Import([&] { once ? failing_allocator::failOnly(n) : failing_allocator::failFrom(n); },
                             failing_allocator::off, at);
      const bool failed = failing_allocator::failed();
      // Memory that stays short leaves the line nothing to be made with.
      Check(run, failed, once, at);
      simhost::closeDrawing(drawing);
      if (!failed || HasFailure()) break;
    }
    std::printf("ImpDVD2011, the allocation %s: %ld allocation points tried\n",
                once ? "failing alone" : "and all later ones failing", n > points ? points : n);
    if (HasFailure()) return;
  }
}

// The host throwing from inside its calls, from the n-th chance on, for every n
// until the import runs through: the Windows form of the sweep above. Its own
// allocation calls (result buffers and strings), also with erasures that throw
// after doing their work (the take-back finds the entities gone and says the
// plain line), and the lines of its log (the status bar's among them; nothing
// can be said then).
TEST_F(VendraMemory, TheHostThrowingFromInsideItsCalls) {
  int drawing = Prepare();
  before = drawingText();
  Run clean = Import([] {}, [] {}, "clean");
  complete = clean.drawing;
  ASSERT_NE(complete, before);
  simhost::closeDrawing(drawing);
  enum Fault { AllocationCalls, AllocationCallsAndErasures, LogLines };
  for (const Fault fault : {AllocationCalls, AllocationCallsAndErasures, LogLines}) {
    const char* const names[] = {"host allocation call ", "erasures throwing, host allocation call ", "log line "};
    long n = 1;
    for (; n < 100000; ++n) {
      const std::string at = names[fault] + std::to_string(n);
      drawing = Prepare();
      long failures = 0;
      const Run run = Import(
          [&] {
            if (fault == LogLines) simhost::failLogFrom(n);
            else simhost::throwFromAllocationsFrom(n);
            if (fault == AllocationCallsAndErasures) simhost::failAfterErasing(1000);
          },
          [&] {
            failures = fault == LogLines ? simhost::failedLogLines() : simhost::refusedAllocations();
            simhost::failLogFrom(0);
            simhost::throwFromAllocationsFrom(0);
            simhost::clearDatabaseFaults();
          },
          at);
      Check(run, failures > 0, fault != LogLines, at);
      EXPECT_EQ(run.printed.find(L"could not all be taken back"), std::wstring::npos) << at;
      simhost::closeDrawing(drawing);
      if (failures == 0 || HasFailure()) break;
    }
    std::printf("ImpDVD2011, %sfailing from the n-th on: %ld points tried\n", names[fault], n - 1);
    EXPECT_GT(n, 1);
    if (HasFailure()) return;
  }
}

} // namespace
