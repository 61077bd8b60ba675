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
#include <cstdio>
#include <new>
#include <string>
#include <vector>
#include "simhost/dxf.h"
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

// A drawing's file as saved now, without its date of creation (the time of the save).
std::string savedWithoutDate(int drawing) {
  std::string text;
  simhost::drawingText(drawing, text);
  const size_t at = text.find("$TDCREATE\r\n40\r\n");
  if (at != std::string::npos) text.erase(at, text.find("\r\n", at + 17) - at);
  return text;
}

// A drawing file opens whole or not at all when memory runs out while it is
// read: refused, nothing opens and nothing of it is left; opened, it is the
// whole drawing.
TEST_F(Drawings, AFileOpensWholeOrNotAtAll) {
  ASSERT_EQ(acdbRegApp(L"APP"), RTNORM);
  const ads_point a = {1, 2, 3}, b = {4, 5, 6};
  for (resbuf* list : {acutBuildList(RTDXF0, L"POINT", 8, L"PTS", 10, a, -3, 1001, L"APP", 1000, L"P1", 0),
                       acutBuildList(RTDXF0, L"LINE", 10, a, 11, b, 0),
                       acutBuildList(RTDXF0, L"POLYLINE", 66, 1, 70, 8, 0), acutBuildList(RTDXF0, L"VERTEX", 10, a, 0),
                       acutBuildList(RTDXF0, L"VERTEX", 10, b, 0), acutBuildList(RTDXF0, L"SEQEND", 0)}) {
    ASSERT_EQ(acdbEntMake(list), RTNORM);
    acutRelRb(list);
  }
  std::string text;
  ASSERT_TRUE(simhost::drawingText(0, text));
  failing_allocator::countOnly();
  int drawing = simhost::openDrawingText(text, L"counted.dxf");
  failing_allocator::off();
  const long points = failing_allocator::counted();
  ASSERT_NE(drawing, 0);
  const std::string whole = savedWithoutDate(drawing);
  ASSERT_TRUE(simhost::closeDrawing(drawing));
  long n = 1;
  for (; n <= points; ++n) {
    const std::vector<int> open = simhost::openDrawings();
    const simhost::Counters before = simhost::counters();
    drawing = 0;
    failing_allocator::failOnly(n);
    try {
      drawing = simhost::openDrawingText(text, L"short.dxf");
    } catch (const std::bad_alloc&) {
      drawing = 0;
    }
    failing_allocator::off();
    const std::string at = "allocation " + std::to_string(n) + " of " + std::to_string(points);
    if (drawing == 0) {
      EXPECT_EQ(simhost::openDrawings(), open) << at;
    } else {
      EXPECT_TRUE(savedWithoutDate(drawing) == whole) << at;
      EXPECT_TRUE(simhost::closeDrawing(drawing)) << at;
    }
    EXPECT_EQ(simhost::counters(), before) << at;
    if (!failing_allocator::failed() || HasFailure()) break;
  }
  std::printf("%ld allocation points tried\n", n - 1);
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
