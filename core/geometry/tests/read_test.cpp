// Reading a selection set into a face list, and the whole refinement stage on
// a set: order, empty sets, failed reads, user breaks, and nothing left behind.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "geometry/refine.h"
#include "geometry/tests/fixtures.h"
#include "simhost/drawing.h"
#include "simhost/interaction.h"
#include "simhost/selection.h"
#include "simhost/testapi.h"

namespace {

using geometry_test::Chain;
using geometry_test::Count;

class ReadFacets : public ::testing::Test {
protected:
  void SetUp() override {
    simhost::resetSession();
    before_ = simhost::counters();
    mark_ = simhost::eventCount();
  }
  void TearDown() override {
    if (open_) acedSSFree(ss_);
    EXPECT_EQ(MAIN_PointStack, nullptr);
    EXPECT_EQ(simhost::counters(), before_) << [&] {
      const auto d = simhost::describeDelta(before_, simhost::counters());
      return std::string(d.begin(), d.end());
    }();
    simhost::clearSelectionFaults();
    simhost::clearDatabaseFaults();
    simhost::resetSession();
  }

  // A 3DFACE whose corners 10, 11, 12 are given; the heights tell the faces apart.
  void Face(double x, double z) {
    const ads_point c = {x, 0, z}, b = {x, 5, z + 1}, a = {x + 4, 0, z + 2};
    resbuf* list = acutBuildList(RTDXF0, L"3DFACE", 10, c, 11, b, 12, a, 13, a, 0);
    ASSERT_EQ(acdbEntMake(list), RTNORM);
    acutRelRb(list);
  }
  void Select() {
    ASSERT_EQ(acedSSGet(L"X", nullptr, nullptr, nullptr, ss_), RTNORM);
    open_ = true;
  }
  std::wstring Printed() const { return simhost::printedText(mark_); }

  ads_name ss_{};
  bool open_ = false;
  simhost::Counters before_;
  size_t mark_ = 0;
};

TEST_F(ReadFacets, OneNodePerEntityLastEntityFirst) {
  Face(0, 10);
  Face(10, 20);
  Face(20, 30);
  Select();
  FACET_NODE* mine = new FACET_NODE{};
  FACET_NODE* head = mine;
  ASSERT_EQ(MAIN_ReadFacets(ss_, &head), 1);
  ASSERT_EQ(Count(head), 3);
  const double expected[3] = {30, 20, 10};
  int i = 0;
  const FACET_NODE* last = nullptr;
  for (const FACET_NODE* f = head; f; f = f->next, ++i) {
    EXPECT_EQ(f->C[2], expected[i]);     // group 10
    EXPECT_EQ(f->B[2], expected[i] + 1); // group 11
    EXPECT_EQ(f->A[2], expected[i] + 2); // group 12
    last = f;
  }
  EXPECT_EQ(last, mine) << "the caller's node holds the first entity and ends the list";
  EXPECT_EQ(Printed(), L"");
  MAIN_FreeFacets(&head);
}

TEST_F(ReadFacets, AnEmptySetLeavesTheCallersNodeToTheCaller) {
  Select();
  FACET_NODE* mine = new FACET_NODE{};
  FACET_NODE* head = mine;
  ASSERT_EQ(MAIN_ReadFacets(ss_, &head), 1);
  EXPECT_EQ(head, nullptr);
  delete mine;
}

TEST_F(ReadFacets, OnlyThe3DFacesOfTheSetAreRead) {
  // A POINT and a LINE before, between and after two faces.
  auto make = [](resbuf* list) {
    ASSERT_EQ(acdbEntMake(list), RTNORM);
    acutRelRb(list);
  };
  const ads_point at = {3, 4, 5}, p = {1, 2, 3}, q = {4, 5, 6};
  make(acutBuildList(RTDXF0, L"POINT", 10, at, 0));
  Face(0, 10);
  make(acutBuildList(RTDXF0, L"LINE", 10, p, 11, q, 0));
  Face(10, 20);
  make(acutBuildList(RTDXF0, L"POINT", 10, at, 0));
  Select();
  // The caller's node comes in dirty: nothing of it may survive.
  FACET_NODE* mine = new FACET_NODE{};
  for (double* v : {mine->A, mine->B, mine->C}) v[0] = v[1] = v[2] = 99;
  FACET_NODE* head = mine;
  MAIN_FACE_READ read;
  read.others = {7};
  ASSERT_EQ(MAIN_ReadFacets(ss_, &head, &read), 1);
  ASSERT_EQ(Count(head), 2);
  EXPECT_EQ(head->C[2], 20.0);
  EXPECT_EQ(head->next, mine) << "the caller's node holds the first face and ends the list";
  EXPECT_EQ(mine->C[2], 10.0);
  EXPECT_EQ(mine->A[0], 4.0);
  EXPECT_EQ(read.entities, 5);
  EXPECT_EQ(read.faces, 2);
  EXPECT_EQ(read.others, (std::vector<int32_t>{0, 2, 4}));
  EXPECT_EQ(Printed(), L"") << "the callers say what was left out";
  MAIN_FreeFacets(&head);
  acedSSFree(ss_);

  // A set without faces is read as an empty one; the user break is polled for
  // every entity all the same.
  ASSERT_EQ(acedSSGet(L"X", nullptr, nullptr, nullptr, ss_), RTNORM);
  ads_name none;
  resbuf* filter = acutBuildList(RTDXF0, L"POINT,LINE", 0);
  ASSERT_EQ(acedSSGet(L"X", nullptr, nullptr, filter, none), RTNORM);
  acutRelRb(filter);
  mine = new FACET_NODE{};
  head = mine;
  ASSERT_EQ(MAIN_ReadFacets(none, &head, &read), 1);
  EXPECT_EQ(head, nullptr);
  EXPECT_EQ(read.entities, 3);
  EXPECT_EQ(read.faces, 0);
  EXPECT_EQ(read.others.size(), 3u);
  simhost::breakAtPoll(3);
  simhost::beginInteractionCall();
  head = mine;
  EXPECT_EQ(MAIN_ReadFacets(none, &head), 0);
  simhost::breakAtPoll(0);
  EXPECT_EQ(head, mine);
  EXPECT_EQ(Printed(), L"\nUser break");
  delete mine;
  acedSSFree(none);
}

TEST_F(ReadFacets, FailedReadsPrintTheirMessageAndKeepOnlyTheCallersNode) {
  const struct {
    const char* what;
    std::wstring message;
  } cases[] = {
      {"acedSSName fails at the third entity", L"\nFout opgetreden bij acedSSName"},
      {"acdbEntGet fails for the second entity", L"\nFout opgetreden bij acdbEntGet"},
      {"the set's length cannot be read", L"\nFout opgetreden bij acedSSLength"},
  };
  Face(0, 10);
  Face(10, 20);
  Face(20, 30);
  Select();
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(cases[k].what);
    if (k == 0) simhost::failSSNameAt(2);
    if (k == 1) {
      ads_name second;
      ASSERT_EQ(acedSSName(ss_, 1, second), RTNORM);
      simhost::failEntGetFor(second);
    }
    if (k == 2) simhost::failSSLengthOf(ss_);
    const size_t mark = simhost::eventCount();
    FACET_NODE* mine = new FACET_NODE{};
    FACET_NODE* head = mine;
    EXPECT_EQ(MAIN_ReadFacets(ss_, &head), 0);
    EXPECT_EQ(simhost::printedText(mark), cases[k].message);
    EXPECT_EQ(head, mine);
    EXPECT_EQ(mine->next, nullptr);
    delete mine;
    simhost::clearSelectionFaults();
    simhost::clearDatabaseFaults();
  }
}

TEST_F(ReadFacets, AFreedSetIsAFailedRead) {
  Face(0, 10);
  Select();
  acedSSFree(ss_);
  open_ = false;
  FACET_NODE* faces = nullptr;
  EXPECT_EQ(MAIN_RefineAndClip(0, ss_, nullptr, nullptr, &faces), 0);
  EXPECT_EQ(faces, nullptr);
  EXPECT_EQ(Printed(), L"\nFout opgetreden bij acedSSLength");
}

TEST_F(ReadFacets, TheStageOnASetWithBreaklinesAndAPolygon) {
  // Two faces making the square (0,0)-(10,10) at height 4.
  const ads_point p00 = {0, 0, 4}, p10 = {10, 0, 4}, p11 = {10, 10, 4}, p01 = {0, 10, 4};
  for (resbuf* list : {acutBuildList(RTDXF0, L"3DFACE", 10, p11, 11, p10, 12, p00, 13, p00, 0),
                       acutBuildList(RTDXF0, L"3DFACE", 10, p01, 11, p11, 12, p00, 13, p00, 0)}) {
    ASSERT_EQ(acdbEntMake(list), RTNORM);
    acutRelRb(list);
  }
  Select();
  // A vertical line across the square, and a short one whose first point lies
  // inside a face (and is inserted there).
  Chain breaklines;
  breaklines.Begin().Point(5, -5, 0).Point(5, 20, 0).Point(2, 6, 0).Point(2, 7, 0).End();
  Chain polygon; // the left half
  polygon.Begin().Point(-1, -1, 0).Point(5, -1, 0).Point(5, 11, 0).Point(-1, 11, 0).End();
  FACET_NODE* faces = nullptr;
  ASSERT_EQ(MAIN_RefineAndClip(2, ss_, breaklines.Head(), polygon.Head(), &faces), 1);
  EXPECT_EQ(Printed(), L"\nComputing...\n\n");
  double area = 0;
  for (const FACET_NODE* f = faces; f; f = f->next) {
    area += MAIN_FacetAreaPlan(f);
    for (const double* v : {f->A, f->B, f->C}) {
      EXPECT_LE(v[0], 5 + 1e-9);
      EXPECT_EQ(v[2], 4.0);
    }
  }
  EXPECT_NEAR(area, 50, 1e-9);
  MAIN_FreeFacets(&faces);
}

TEST_F(ReadFacets, TheStageOutOfMemoryThrowsWithNothingLeft) {
  // Each face node taken in turn fails, then every later one, until the stage
  // runs through: the exception leaves no node, no point, no segment and no
  // result buffer behind (the pool's count and the sanitizer's leak check).
  for (int i = 0; i < 3; ++i) Face(i * 10, 0);
  Select();
  Chain breaklines;
  breaklines.Begin().Point(1, 1, 0).Point(30, 3, 0).Point(2, 1, 0).Point(25, 1, 0).End();
  Chain polygon;
  polygon.Begin().Point(-1, -1, 0).Point(40, -1, 0).Point(40, 11, 0).Point(-1, 11, 0).End();
  const long live = MAIN_LiveFacets();
  long n = 1;
  for (; n < 1000; ++n) {
    SCOPED_TRACE(n);
    const simhost::Counters before = simhost::counters();
    FACET_NODE* faces = nullptr;
    MAIN_FailFacetsFrom(n);
    bool thrown = false;
    try {
      EXPECT_EQ(MAIN_RefineAndClip(0, ss_, breaklines.Head(), polygon.Head(), &faces), 1);
    } catch (const std::bad_alloc&) {
      thrown = true;
    }
    MAIN_FailFacetsFrom(0);
    if (thrown) {
      EXPECT_EQ(faces, nullptr);
      EXPECT_EQ(MAIN_LiveFacets(), live);
      EXPECT_EQ(MAIN_PointStack, nullptr);
      EXPECT_EQ(simhost::counters(), before);
    } else {
      EXPECT_GT(MAIN_LiveFacets(), live);
      MAIN_FreeFacets(&faces);
    }
    if (!thrown || HasFailure()) break;
  }
  EXPECT_GT(n, 10) << "the stage takes face nodes at several steps";
}

// A user break at a poll ends the stage with its line; a host that throws at a
// poll (its own allocation failing) ends it by that exception. Either way
// nothing is left behind: no node (none freed twice), point, segment or result
// buffer, whether the read held an entity's data or the segment pass had
// replaced faces, the list's first one included.
TEST_F(ReadFacets, UserBreaksAndHostFailuresAtAPollLeaveNothing) {
  for (int i = 0; i < 4; ++i) Face(i * 10, 0);
  Select();
  Chain breaklines;
  breaklines.Begin().Point(1, 1, 0).Point(50, 3, 0).Point(2, 1, 0).Point(40, 1, 0).End();
  const struct {
    int poll;
    bool hostThrows;
    std::wstring printed;
  } cases[] = {
      {1, false, L"\nUser break"},                     // the first poll of the read
      {4, false, L"\nUser break"},                     // the read's last poll
      {5, false, L"\nBerekenen...\n\n\nUser break\n"}, // the segment pass's first face
      {1, true, L""},
      {4, true, L""},
      {5, true, L"\nBerekenen...\n\n"},
      {7, true, L"\nBerekenen...\n\n"},
  };
  const long live = MAIN_LiveFacets();
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "poll " << c.poll << (c.hostThrows ? ", the host throws" : ", a user break"));
    if (c.hostThrows) simhost::failAtPoll(c.poll);
    else simhost::breakAtPoll(c.poll);
    simhost::beginInteractionCall();
    const size_t mark = simhost::eventCount();
    const simhost::Counters before = simhost::counters();
    FACET_NODE* faces = nullptr;
    bool thrown = false;
    try {
      EXPECT_EQ(MAIN_RefineAndClip(0, ss_, breaklines.Head(), nullptr, &faces), 0);
    } catch (const std::bad_alloc&) {
      thrown = true;
    }
    simhost::breakAtPoll(0);
    simhost::failAtPoll(0);
    EXPECT_EQ(thrown, c.hostThrows);
    EXPECT_EQ(faces, nullptr);
    EXPECT_EQ(MAIN_LiveFacets(), live);
    EXPECT_EQ(MAIN_PointStack, nullptr);
    EXPECT_EQ(simhost::counters(), before) << [&] {
      const auto d = simhost::describeDelta(before, simhost::counters());
      return std::string(d.begin(), d.end());
    }();
    EXPECT_EQ(simhost::printedText(mark), c.printed);
  }
}

} // namespace
