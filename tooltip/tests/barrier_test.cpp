// The tooltip's commands and its monitor when memory runs out: each is run with
// the plug-in's n-th allocation failing (and every one after it), n = 1, 2, ...
// until it runs through. No exception may reach the host, the line names the
// command, nothing stays open and the drawing keeps at most its one monitor.
#include <gtest/gtest.h>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>
#include "simhost/classes/inputevents.h"
#include "simhost/classes/scripting.h"
#include "simhost/registry.h"
#include "simhost/testapi.h"
#include "testing/failing_allocator.h"
#include "tooltip.h"

namespace {

std::string narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }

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

// The monitor over two survey points while the process's n-th allocation fails
// (the host's own work included: its copy of a point's xdata), for every n
// until one goes through: no exception leaves the plug-in, and no entity stays
// open and no xdata held.
TEST_F(TooltipBarrier, TheMonitorLeavesNothingOpenWhenAnyAllocationFails) {
  ASSERT_TRUE(
      simhost::seedRegistry("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Sarvik "
                            "bvba\\Sarvik\\settings\\FENRIK_TOOLTIP\\TOOLTIP]\r\n\"SARVIK_NR\"=\"1\"\r\n"));
  ASSERT_TRUE(simhost::runCommand(L"TTOFF"));
  ASSERT_TRUE(simhost::runCommand(L"TTON")); // reads the switches again
  std::vector<AcDbObjectId> aperture;
  for (const wchar_t* number : {L"1", L"2"}) {
    ASSERT_EQ(simhost::evalLisp(L"(progn (regapp \"SARVIK_NR\") (entmake '((0 . \"POINT\") (10 1.0 2.0 3.0) (-3 "
                                L"(\"SARVIK_NR\" (1000 . \"" +
                                std::wstring(number) + L"\"))))) T)"),
              L"T");
    ads_name name;
    ASSERT_EQ(acdbEntLast(name), RTNORM);
    AcDbObjectId id;
    ASSERT_EQ(acdbGetObjectId(id, name), Acad::eOk);
    aperture.push_back(id);
  }
  ASSERT_TRUE(failing_allocator::targetEverything());
  long n = 1;
  for (; n < 10000; ++n) {
    const simhost::Counters before = simhost::counters();
    const int escaped = simhost::escapedExceptions();
    std::wstring text = L"(an exception left the host)";
    failing_allocator::failOnly(n);
    try {
      const std::vector<simhost::MonitorAnswer> answers =
          simhost::fireInputPoint(simhost::currentDrawing(), true, aperture);
      if (answers.size() == 1) text = answers[0].text;
    } catch (...) {
      // The host's own bookkeeping of the event ran out: checked below all the same.
    }
    failing_allocator::off();
    const bool failed = failing_allocator::failed();
    EXPECT_EQ(simhost::escapedExceptions(), escaped) << "allocation " << n;
    const std::wstring delta = simhost::describeDelta(before, simhost::counters());
    EXPECT_EQ(simhost::counters(), before) << "allocation " << n << ": " << std::string(delta.begin(), delta.end());
    if (!failed) {
      EXPECT_EQ(text, L"Nr:   1  \n\nNr:   2  \n\n");
      break;
    }
    if (HasFailure()) break;
  }
  EXPECT_GT(n, 1);
  simhost::deleteRegistryKey(simreg::CurrentUser, TOOLTIP_SETTINGS_KEY);
}

// After a TTOFF or TTON that ran out: no exception left the plug-in, nothing
// is left open, at most the one monitor stands, and both commands work again.
void expectNothingLeftAndBothCommandsWork(int drawing, int escaped, const simhost::Counters& held,
                                          const std::string& at) {
  EXPECT_EQ(simhost::escapedExceptions(), escaped) << at;
  EXPECT_EQ(simhost::counters(), held) << at;
  EXPECT_LE(simhost::pointMonitorCount(drawing), 1) << at;
  ASSERT_TRUE(simhost::runCommand(L"TTOFF")) << at;
  EXPECT_EQ(simhost::pointMonitorCount(drawing), 0) << at;
  ASSERT_TRUE(simhost::runCommand(L"TTON")) << at;
  EXPECT_EQ(simhost::pointMonitorCount(drawing), 1) << at;
}

// TTOFF and TTON while any allocation of the process fails (the host's own
// work included: its log of the monitor's removal), alone or with every later
// one: no abort, no exception out of the plug-in, nothing left open, at most
// the one monitor, and both commands work as before afterwards.
TEST_F(TooltipBarrier, TtonAndTtoffWhileAnyAllocationOfTheProcessFails) {
  ASSERT_TRUE(failing_allocator::targetEverything());
  const int drawing = simhost::currentDrawing();
  struct Case {
    const wchar_t* command;
    int monitorsBefore;
  };
  for (const Case c : {Case{L"TTOFF", 1}, Case{L"TTON", 0}}) {
    const auto prepare = [&] {
      ASSERT_TRUE(simhost::runCommand(c.monitorsBefore ? L"TTON" : L"TTOFF"));
      ASSERT_EQ(simhost::pointMonitorCount(drawing), c.monitorsBefore);
    };
    prepare();
    failing_allocator::countOnly();
    simhost::runCommand(c.command);
    failing_allocator::off();
    const long points = failing_allocator::counted();
    ASSERT_GT(points, 0);
    for (const bool once : {true, false}) {
      long n = 1;
      for (; n <= points; ++n) {
        prepare();
        const std::string at =
            narrow(c.command) + (once ? ", only allocation " : ", from allocation ") + std::to_string(n);
        const int escaped = simhost::escapedExceptions();
        const simhost::Counters held = simhost::counters();
        once ? failing_allocator::failOnly(n) : failing_allocator::failFrom(n);
        try {
          simhost::runCommand(c.command);
        } catch (const std::bad_alloc&) {
          // The host's own start or end of the command ran out: checked all the same.
        }
        failing_allocator::off();
        const bool failed = failing_allocator::failed();
        expectNothingLeftAndBothCommandsWork(drawing, escaped, held, at);
        if (!failed || HasFailure()) break;
      }
      std::printf("%ls, the allocation %s: %ld allocation points tried\n", c.command,
                  once ? "failing alone" : "and all later ones failing", n > points ? points : n);
      if (HasFailure()) return;
    }
  }
}

// TTOFF and TTON with the host's log failing from its n-th line on (the line of
// the monitor's removal among them), for every n until they run through: the
// form of the sweep above that runs under Windows too.
TEST(TooltipLog, TtonAndTtoffWhileTheHostsLogFails) {
  simhost::resetSession(true);
  ASSERT_NE(simhost::loadApplication(simhost::pluginBesideExecutable(L"tooltip"), simhost::Form::Brx), 0);
  const int drawing = simhost::currentDrawing();
  struct Case {
    const wchar_t* command;
    int monitorsBefore;
  };
  for (const Case c : {Case{L"TTOFF", 1}, Case{L"TTON", 0}}) {
    long n = 1;
    for (; n < 10000; ++n) {
      ASSERT_TRUE(simhost::runCommand(c.monitorsBefore ? L"TTON" : L"TTOFF"));
      ASSERT_EQ(simhost::pointMonitorCount(drawing), c.monitorsBefore);
      const std::string at = narrow(c.command) + ", log line " + std::to_string(n);
      const int escaped = simhost::escapedExceptions();
      const simhost::Counters held = simhost::counters();
      simhost::failLogFrom(n);
      try {
        simhost::runCommand(c.command);
      } catch (const std::bad_alloc&) {
        // The host's own start or end of the command: checked all the same.
      }
      const long failed = simhost::failedLogLines();
      simhost::failLogFrom(0);
      expectNothingLeftAndBothCommandsWork(drawing, escaped, held, at);
      if (failed == 0 || ::testing::Test::HasFailure()) break;
    }
    std::printf("%ls, the host's log failing from the n-th line on: %ld points tried\n", c.command, n - 1);
    EXPECT_GT(n, 1);
  }
  simhost::resetSession(true);
}

} // namespace
