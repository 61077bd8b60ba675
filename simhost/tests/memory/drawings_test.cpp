// Opening and closing drawings, and resetting the session, when memory runs
// out, with a plug-in loaded (so that each drawing sends it messages): each
// allocation fails in turn. A drawing that cannot be opened whole is not open
// at all (the drawings open and the current one are as before); a drawing being
// closed goes whatever runs out on the way; a reset runs every step.
//
// Linux only: under Windows every module has its own allocator, which a test
// program cannot replace.
#define FAILING_ALLOCATOR_CONTROLS_ONLY
#include <gtest/gtest.h>
#include <new>
#include <vector>
#include "simhost/testapi.h"
#include "testing/failing_allocator.h"

namespace {

class Drawings : public ::testing::Test {
protected:
  void SetUp() override {
    if (!failing_allocator::targetEverything()) GTEST_SKIP() << "the process's allocations cannot be replaced here";
    simhost::resetSession(true);
    std::wstring error;
    ASSERT_NE(simhost::loadApplication(simhost::pluginBesideExecutable(L"simhost_probe"), simhost::Form::Auto, &error),
              0);
  }
  void TearDown() override {
    failing_allocator::off();
    simhost::resetSession(true);
  }
};

TEST_F(Drawings, OpenWholeOrNotAtAllAndCloseWhateverRunsOut) {
  // Opening.
  failing_allocator::countOnly();
  const int counted = simhost::newDrawing();
  failing_allocator::off();
  long points = failing_allocator::counted();
  ASSERT_TRUE(simhost::closeDrawing(counted));
  long n = 1;
  for (; n <= points; ++n) {
    const std::vector<int> open = simhost::openDrawings();
    const int current = simhost::currentDrawing();
    int drawing = 0;
    failing_allocator::failOnly(n);
    try {
      drawing = simhost::newDrawing();
    } catch (const std::bad_alloc&) {
      drawing = 0;
    }
    failing_allocator::off();
    const std::string at = "opening, allocation " + std::to_string(n) + " of " + std::to_string(points);
    if (drawing == 0) {
      EXPECT_EQ(simhost::openDrawings(), open) << at;
      EXPECT_EQ(simhost::currentDrawing(), current) << at;
    } else {
      EXPECT_EQ(simhost::openDrawings().size(), open.size() + 1) << at;
      EXPECT_EQ(simhost::currentDrawing(), drawing) << at;
      EXPECT_TRUE(simhost::closeDrawing(drawing)) << at;
    }
    if (!failing_allocator::failed() || HasFailure()) break;
  }
  std::printf("opening: %ld allocation points tried\n", n - 1);

  // Closing.
  int drawing = simhost::newDrawing();
  failing_allocator::countOnly();
  simhost::closeDrawing(drawing);
  failing_allocator::off();
  points = failing_allocator::counted();
  for (n = 1; n <= points; ++n) {
    drawing = simhost::newDrawing();
    const std::vector<int> open = simhost::openDrawings();
    failing_allocator::failOnly(n);
    try {
      simhost::closeDrawing(drawing);
    } catch (const std::bad_alloc&) {
      // Closed all the same.
    }
    failing_allocator::off();
    const std::string at = "closing, allocation " + std::to_string(n) + " of " + std::to_string(points);
    EXPECT_EQ(simhost::openDrawings().size(), open.size() - 1) << at;
    EXPECT_NE(simhost::currentDrawing(), drawing) << at;
    if (!failing_allocator::failed() || HasFailure()) break;
  }
  std::printf("closing: %ld allocation points tried\n", n - 1);
}

// Resetting the session runs every step whatever one of them meets: no
// plug-in stays loaded and no drawing but the new one stays open.
TEST_F(Drawings, TheSessionResetsWhateverRunsOut) {
  const auto prepare = [] {
    simhost::resetSession(true);
    std::wstring error;
    ASSERT_NE(simhost::loadApplication(simhost::pluginBesideExecutable(L"simhost_probe"), simhost::Form::Auto, &error),
              0);
    simhost::newDrawing();
    simhost::newDrawing();
  };
  prepare();
  failing_allocator::countOnly();
  simhost::resetSession(true);
  failing_allocator::off();
  const long points = failing_allocator::counted();
  long n = 1;
  for (; n <= points; ++n) {
    prepare();
    failing_allocator::failOnly(n);
    try {
      simhost::resetSession(true);
    } catch (const std::bad_alloc&) {
      // Reported after every step ran.
    }
    failing_allocator::off();
    const std::string at = "allocation " + std::to_string(n) + " of " + std::to_string(points);
    EXPECT_TRUE(simhost::loadedApplications().empty()) << at;
    EXPECT_LE(simhost::openDrawings().size(), 1u) << at;
    if (!failing_allocator::failed() || HasFailure()) break;
  }
  std::printf("%ld allocation points tried\n", n - 1);
}

} // namespace
