// Work that goes through chains and lists an item at a time takes steps in
// proportion to their length: LISP calls that build argument chains append at
// their end, and acdbEntNext finds the entity after another without searching
// for it. The steps are the links and entities passed over to find a place
// (placeSteps), counted by simhost itself.
#include <gtest/gtest.h>
#include <string>
#include "drawing_fixture.h"
#include "internal.h"

namespace {

using simhost::detail::placeSteps;

constexpr int kItems = 3000; // a search for each item would take millions of steps

// LISP calls with thousands of arguments or items: the chains they hand on are
// built without walking them again.
TEST(Steps, LispCallsBuildTheirChainsAtTheEnd) {
  simhost::resetSession(true);
  simhost::evalLisp(L"(entmake '((0 . \"POINT\") (10 1.0 2.0 0.0)))");
  std::wstring points, fence, names;
  for (int k = 0; k < kItems; ++k) {
    points += L" '(" + std::to_wstring(k) + L" 1)";
    fence += L" (" + std::to_wstring(k) + L" 2)";
    names += L" \"APP" + std::to_wstring(k) + L"\"";
  }
  struct Case {
    const wchar_t* what;
    std::wstring source, value;
  } cases[] = {
      {L"command", L"(command \"_NOSUCH\"" + points + L" \"\")", L"; error: command refused: \"_NOSUCH\""},
      {L"entget with application names", L"(cdr (assoc 0 (entget (entlast) '(" + names + L"))))", L"\"POINT\""},
      {L"ssget with a fence", L"(sslength (ssget \"_F\" '(" + fence + L") '((0 . \"POINT\"))))", L"1"},
  };
  for (const Case& c : cases) {
    const uint64_t start = placeSteps();
    EXPECT_EQ(simhost::evalLisp(c.source), c.value) << c.what;
    EXPECT_LE(placeSteps() - start, uint64_t{kItems}) << c.what;
  }
  simhost::resetSession(true);
}

struct EntNextSteps : simhost::testing::DrawingTest {
  void make(resbuf* list) {
    ASSERT_EQ(acdbEntMake(list), RTNORM);
    acutRelRb(list);
  }
  // The types met walking from `e` on with acdbEntNext, each type once with its count.
  std::wstring walk(ads_name e) {
    std::wstring out, last;
    int run = 0;
    auto flush = [&] {
      if (run) out += last + L" " + std::to_wstring(run) + L"; ";
    };
    do {
      simhost::EntityInfo info;
      simhost::entityInfo(e, info);
      if (info.type != last) {
        flush();
        last = info.type;
        run = 0;
      }
      ++run;
    } while (acdbEntNext(e, e) == RTNORM);
    flush();
    return out;
  }
};

// Model space with thousands of points, a polyline of thousands of vertices and
// an insert of thousands of attributes, and a block definition of thousands of
// entities: each walked through in steps in proportion to its entities.
TEST_F(EntNextSteps, WalksStepInConstantTime) {
  const ads_point o{0, 0, 0};
  make(acutBuildList(RTDXF0, L"BLOCK", 2, L"MANY", 10, o, 70, 0, 0));
  for (int k = 0; k < kItems; ++k) {
    const ads_point p{double(k), 1, 0};
    make(acutBuildList(RTDXF0, L"POINT", 10, p, 0));
  }
  make(acutBuildList(RTDXF0, L"ENDBLK", 0));
  for (int k = 0; k < kItems; ++k) {
    const ads_point p{double(k), 2, 0};
    make(acutBuildList(RTDXF0, L"POINT", 10, p, 0));
  }
  make(acutBuildList(RTDXF0, L"POLYLINE", 66, 1, 0));
  for (int k = 0; k < kItems; ++k) {
    const ads_point p{double(k), 3, 0};
    make(acutBuildList(RTDXF0, L"VERTEX", 10, p, 0));
  }
  make(acutBuildList(RTDXF0, L"SEQEND", 0));
  make(acutBuildList(RTDXF0, L"INSERT", 2, L"MANY", 10, o, 66, 1, 0));
  for (int k = 0; k < kItems; ++k) {
    const ads_point p{double(k), 4, 0};
    make(acutBuildList(RTDXF0, L"ATTRIB", 10, p, 40, 1.0, 1, L"v", 2, L"T", 70, 0, 0));
  }
  make(acutBuildList(RTDXF0, L"SEQEND", 0));
  make(acutBuildList(RTDXF0, L"LINE", 10, o, 11, o, 0));

  const std::wstring n = std::to_wstring(kItems);
  uint64_t start = placeSteps();
  ads_name e;
  ASSERT_EQ(acdbEntNext(nullptr, e), RTNORM);
  EXPECT_EQ(walk(e), L"POINT " + n + L"; POLYLINE 1; VERTEX " + n + L"; SEQEND 1; INSERT 1; ATTRIB " + n +
                         L"; SEQEND 1; LINE 1; ");
  EXPECT_LE(placeSteps() - start, uint64_t{kItems}) << "model space";

  resbuf* block = acdbTblSearch(L"BLOCK", L"MANY", 0);
  const resbuf* first = block;
  while (first && first->restype != -2) first = first->rbnext;
  ASSERT_NE(first, nullptr);
  ads_name b{first->resval.rlname[0], first->resval.rlname[1]};
  acutRelRb(block);
  start = placeSteps();
  EXPECT_EQ(walk(b), L"POINT " + n + L"; ");
  EXPECT_LE(placeSteps() - start, uint64_t{kItems}) << "a block definition";
}

} // namespace
