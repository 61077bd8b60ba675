// The import and the parcel search when memory runs out: each command is run
// with the plug-in's n-th allocation failing (and every one after it), n = 1, 2,
// ... until it runs through. No exception may reach the host, the line names
// the command, nothing stays open (objects, sets, progress meter, resource
// source), and every imported entity carries its attributes. A dialog handler
// that runs out of memory ends its dialog: the framework's loop closes it.
#include <functional>
#include <vector>
#include "testing/failing_allocator.h"
#include "vendra_fixture.h"

namespace {

class VendraBarrier : public VendraTest {
protected:
  void SetUp() override {
    VendraTest::SetUp();
    if (!failing_allocator::available()) GTEST_SKIP() << "the plug-in's allocator cannot be reached on this platform";
    ASSERT_TRUE(failing_allocator::target(simhost::applicationSymbol(app, "acrxEntryPoint")));
    writeSideFiles();
    aalst = root / "Aalst41002";
    ASSERT_TRUE(vendra_sample::writeAalst(aalst));
  }
  void TearDown() override {
    failing_allocator::off();
    VendraTest::TearDown();
  }

  // Runs the command with its script (queued by `script`) in a new drawing with
  // the n-th allocation failing, n = 1, 2, ... until it runs through; answers how
  // many runs ran out of memory.
  long RunOutOfMemory(const std::wstring& command, const std::function<void()>& script) {
    const std::wstring line = L"\nError: not enough memory for " + command + L".\n";
    long n = 1;
    for (; n < 100000; ++n) {
      const int drawing = simhost::newDrawing();
      script();
      const size_t mark = simhost::eventCount();
      const int escaped = simhost::escapedExceptions();
      failing_allocator::failFrom(n);
      simhost::runCommand(command);
      failing_allocator::off();
      simhost::clearDialogScript();
      EXPECT_EQ(simhost::escapedExceptions(), escaped) << "allocation " << n;
      EXPECT_EQ(simhost::lastCommandDelta(), simhost::Counters{}) << "allocation " << n;
      for (const auto& e : drawn())
        EXPECT_NE(xdataText(e.name), L"") << "allocation " << n << ": an entity without its attributes";
      const bool failed = failing_allocator::failed();
      if (failed) {
        EXPECT_NE(simhost::printedText(mark).find(line), std::wstring::npos) << "allocation " << n;
      }
      simhost::closeDrawing(drawing);
      if (!failed || HasFailure()) break;
    }
    return n - 1;
  }

  fs::path aalst;
};

TEST_F(VendraBarrier, AnImportThatRunsOutOfMemorySaysSoAndLeavesNothingOpen) {
  const long runs = RunOutOfMemory(L"ImpDVD2011", [&] {
    simhost::scriptBrowse(aalst.wstring());
    simhost::scriptClick(IDOK);
  });
  EXPECT_GT(runs, 0);
}

TEST_F(VendraBarrier, TheParcelSearchDialogEndsWhenMemoryRunsOut) {
  const long runs = RunOutOfMemory(L"FindPt", [&] {
    // The parcel-number points to search, imported while memory lasts.
    simhost::scriptBrowse(aalst.wstring());
    simhost::scriptClick(IDOK);
    ASSERT_TRUE(simhost::runCommand(L"ImpDVD2011"));
    simhost::scriptSelectText(1006, L"AALST");
    simhost::scriptClick(1010);
    simhost::scriptClick(1011);
    simhost::scriptClose();
  });
  EXPECT_GT(runs, 0);
}

TEST_F(VendraBarrier, AHandlerOutOfMemoryEndsItsDialogThroughTheFramework) {
  simhost::scriptBrowse(aalst.wstring());
  simhost::scriptClick(IDOK);
  ASSERT_TRUE(simhost::runCommand(L"ImpDVD2011"));
  // One allocation at a time fails. Where it is one of the dialog's handlers,
  // the handler ends the dialog and the framework's loop closes it ("end 2").
  bool endedByTheFramework = false;
  long n = 1;
  for (; n < 10000; ++n) {
    simhost::scriptSelectText(1006, L"AALST");
    simhost::scriptClick(1010);
    simhost::scriptClose();
    const size_t mark = simhost::eventCount();
    const int escaped = simhost::escapedExceptions();
    failing_allocator::failOnly(n);
    simhost::runCommand(L"FindPt");
    failing_allocator::off();
    simhost::clearDialogScript();
    EXPECT_EQ(simhost::escapedExceptions(), escaped) << "allocation " << n;
    EXPECT_EQ(simhost::lastCommandDelta(), simhost::Counters{}) << "allocation " << n;
    if (!failing_allocator::failed() || HasFailure()) break;
    EXPECT_NE(simhost::printedText(mark).find(L"\nError: not enough memory for FindPt.\n"), std::wstring::npos)
        << "allocation " << n;
    for (const auto& e : simhost::events(mark))
      if (e.kind == simhost::EventKind::Dialog && e.text == L"dialog 1004: end 2") endedByTheFramework = true;
  }
  EXPECT_GT(n, 1);
  EXPECT_TRUE(endedByTheFramework);
}

} // namespace
