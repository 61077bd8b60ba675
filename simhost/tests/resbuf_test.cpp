/*
 * Checks the host's result-buffer lists and strings against simhost::counters. acutBuildList must
 * build one node per code with the right value field and return null on an unknown code. Every
 * buffer and string must be released, so that the counters return to where they started.
 */
#include <gtest/gtest.h>
#include "simhost/testapi.h"

TEST(ResultBuffers, BuildListReadsEachValueKindAndReleasesEverything) {
  const auto before = simhost::counters();
  const ads_point p3{1.5, 2.5, 3.5};
  const ads_point p2{4.0, 5.0, 6.0};
  // The list has eleven nodes (0, 8, 62, 10, RTPOINT, RTREAL, RTLONG, -3, 1001, RTLB, RTLE) and
  // three strings ("POINT", "LAYER1", "APP"); the checks at 648 and 649 count exactly these.
  resbuf* list = acutBuildList(RTDXF0, L"POINT", 8, L"LAYER1", 62, 3, 10, p3, RTPOINT, p2, RTREAL, 2.25, RTLONG, 70000,
                               -3, 1001, L"APP", RTLB, RTLE, 0);
  ASSERT_NE(list, nullptr);
  const resbuf* rb = list;
  EXPECT_EQ(rb->restype, 0);
  EXPECT_STREQ(rb->resval.rstring, L"POINT");
  rb = rb->rbnext;
  EXPECT_EQ(rb->restype, 8);
  EXPECT_STREQ(rb->resval.rstring, L"LAYER1");
  rb = rb->rbnext;
  EXPECT_EQ(rb->resval.rint, 3);
  rb = rb->rbnext;
  EXPECT_DOUBLE_EQ(rb->resval.rpoint[2], 3.5);
  rb = rb->rbnext;
  EXPECT_EQ(rb->restype, RTPOINT);
  EXPECT_DOUBLE_EQ(rb->resval.rpoint[1], 5.0);
  EXPECT_DOUBLE_EQ(rb->resval.rpoint[2], 0.0) << "a 2D point is stored with z 0";
  rb = rb->rbnext;
  EXPECT_DOUBLE_EQ(rb->resval.rreal, 2.25);
  rb = rb->rbnext;
  EXPECT_EQ(rb->resval.rlong, 70000);
  const auto during = simhost::counters();
  EXPECT_EQ(during.resbufs - before.resbufs, 11);
  EXPECT_EQ(during.strings - before.strings, 3);
  acutRelRb(list);
  // After one acutRelRb of the head, every node and string of the list is counted as freed.
  EXPECT_EQ(simhost::counters(), before);
}

TEST(ResultBuffers, UnknownCodeGivesNullAndLeaksNothing) {
  const auto before = simhost::counters();
  const size_t log = simhost::eventCount();
  // 4711 is not a known code, so the whole list is dropped: null comes back, nothing stays
  // allocated, and one Fail event is logged.
  resbuf* list = acutBuildList(RTSTR, L"a", 4711, 1.0, 0);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(simhost::counters(), before);
  auto ev = simhost::events(log);
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(ev[0].kind, simhost::EventKind::Fail);
}

TEST(ResultBuffers, HostStringsAreCounted) {
  const auto before = simhost::counters();
  ACHAR* s = acutNewString(L"abc");
  EXPECT_EQ(simhost::counters().strings, before.strings + 1);
  acutDelString(s);
  // acutDelString also sets the caller's pointer to null.
  EXPECT_EQ(s, nullptr);
  EXPECT_EQ(simhost::counters(), before);
  // Releasing a null list is allowed and answers RTNORM.
  EXPECT_EQ(acutRelRb(nullptr), RTNORM);
}
