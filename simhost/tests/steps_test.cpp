// Work that goes through chains an item at a time takes steps in proportion to
// their length: LISP calls that build argument chains append at their end. The
// steps are the links passed over to find a place (placeSteps), counted by
// simhost itself.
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

} // namespace
