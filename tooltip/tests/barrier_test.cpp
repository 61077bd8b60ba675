// The tooltip's commands and its monitor when memory runs out: each is run with
// the plug-in's n-th allocation failing (and every one after it), n = 1, 2, ...
// until it runs through. No exception may reach the host, the line names the
// command, nothing stays open and the drawing keeps at most its one monitor.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include "simhost/classes/inputevents.h"
#include "simhost/classes/scripting.h"
#include "simhost/testapi.h"
#include "testing/failing_allocator.h"

namespace {

class TooltipBarrier : public ::testing::Test {
protected:
  void SetUp() override {
    simhost::resetSession(true);
    if (!failing_allocator::available()) GTEST_SKIP() << "the plug-in's allocator cannot be reached on this platform";
    app = simhost::loadApplication(simhost::pluginBesideExecutable(L"tooltip"), simhost::Form::Brx);
    ASSERT_NE(app, 0);
    ASSERT_TRUE(failing_allocator::target(simhost::applicationSymbol(app, "acrxEntryPoint")));
  }
  void TearDown() override {
    failing_allocator::off();
    simhost::resetSession(true);
  }

  // Runs `action` with the n-th allocation failing, n = 1, 2, ... until it runs
  // through, checking each run; `reset` restores the state before the next one.
  // Answers how many runs ran out of memory.
  long RunOutOfMemory(const std::wstring& function, const std::function<void()>& action,
                      const std::function<void()>& reset) {
    const std::wstring line = L"\nError: not enough memory for " + function + L".\n";
    long n = 1;
    for (; n < 10000; ++n) {
      const size_t mark = simhost::eventCount();
      const int escaped = simhost::escapedExceptions();
      failing_allocator::failFrom(n);
      action();
      failing_allocator::off();
      EXPECT_EQ(simhost::escapedExceptions(), escaped) << "allocation " << n;
      EXPECT_EQ(simhost::lastCommandDelta(), simhost::Counters{}) << "allocation " << n;
      EXPECT_LE(simhost::pointMonitorCount(simhost::currentDrawing()), 1) << "allocation " << n;
      const bool failed = failing_allocator::failed();
      if (failed) {
        EXPECT_NE(simhost::printedText(mark).find(line), std::wstring::npos) << "allocation " << n;
      }
      reset();
      if (!failed || HasFailure()) break;
    }
    return n - 1;
  }

  int app = 0;
};

TEST_F(TooltipBarrier, TtonThatRunsOutOfMemorySaysSoAndLeavesNoHalfMadeMonitor) {
  ASSERT_TRUE(simhost::runCommand(L"TTOFF"));
  const long runs = RunOutOfMemory(
      L"TTON", [] { simhost::runCommand(L"TTON"); },
      [] {
        simhost::runCommand(L"TTOFF");
        EXPECT_EQ(simhost::pointMonitorCount(simhost::currentDrawing()), 0);
      });
  EXPECT_GT(runs, 0);
  // Afterwards the commands work as before.
  ASSERT_TRUE(simhost::runCommand(L"TTON"));
  EXPECT_EQ(simhost::pointMonitorCount(simhost::currentDrawing()), 1);
}

TEST_F(TooltipBarrier, ADrawingLoadedWithoutMemoryLetsNothingOut) {
  // Message 3 runs TTON for the new drawing.
  int drawing = 0;
  const long runs = RunOutOfMemory(
      L"TTON", [&] { drawing = simhost::newDrawing(); }, [&] { simhost::closeDrawing(drawing); });
  EXPECT_GT(runs, 0);
}

} // namespace
