// acutPrintf: the host's wide format convention, formatted in the C locale.
#include <gtest/gtest.h>
#include <clocale>
#include <cmath>
#include "internal.h"

using simhost::detail::formatHostText;

// Each case is formatted when the table is built and only compared in the loop. In this convention
// %s and %c take wide arguments, and %S takes narrow ones, like %hs. %hd cuts to short: 70000 -
// 65536 = 4464.
TEST(Printf, WideConventionAndConversions) {
  const wchar_t* wide = L"wide";
  const char* narrow = "narrow";
  struct Case {
    std::wstring got, want;
  } cases[] = {
      {formatHostText(L"%s|%ls|%hs|%S", wide, wide, narrow, narrow), L"wide|wide|narrow|narrow"},
      {formatHostText(L"%c%lc%hc", L'x', L'y', 'z'), L"xyz"},
      {formatHostText(L"%d %i %5d|%-5d|%05d|%+d|% d", 42, -7, 3, 3, -3, 5, 5), L"42 -7     3|3    |-0003|+5| 5"},
      {formatHostText(L"%u %x %X %#x %o %#o", 4000000000u, 255u, 255u, 255u, 8u, 8u), L"4000000000 ff FF 0xff 10 010"},
      {formatHostText(L"%hd %ld %lld %I64d", 70000, 123456L, -9000000000LL, 9000000000LL),
       L"4464 123456 -9000000000 9000000000"},
      {formatHostText(L"%f %.2f %10.3f %-8.1f| %e %E", 1.5, 2.345, -3.14159, 2.25, 12345.678, 0.00012),
       L"1.500000 2.35     -3.142 2.2     | 1.234568e+04 1.200000E-04"},
      {formatHostText(L"%g %g %g %G %.3g", 0.0001, 1e-5, 123456789.0, 1e20, 2.0 / 3.0),
       L"0.0001 1e-05 1.23457e+08 1E+20 0.667"},
      {formatHostText(L"%*d|%-*d|%.*f", 4, 1, 3, 2, 1, 9.96), L"   1|2  |10.0"},
      {formatHostText(L"%.3s|%6s|%-6s|", L"abcdef", L"ab", L"ab"), L"abc|    ab|ab    |"},
      {formatHostText(L"%s %hs", static_cast<const wchar_t*>(nullptr), static_cast<const char*>(nullptr)),
       L"(null) (null)"},
      {formatHostText(L"[%.0d|%.3d|%08.3d|%-+5d|%#.3o|%#X|%#o]", 0, 7, 7, 7, 8u, 0u, 0u),
       L"[|007|     007|+7   |010|0|0]"},
      {formatHostText(L"%lld %llu %20d|", -9223372036854775807LL - 1, 18446744073709551615ULL, -12),
       L"-9223372036854775808 18446744073709551615                  -12|"},
      {formatHostText(L"100%% %i", 5001), L"100% 5001"},
      {formatHostText(L"\n type:%i", 5001), L"\n type:5001"},
      {formatHostText(L"%f %f", std::nan(""), -HUGE_VAL), L"nan -inf"},
      {formatHostText(L"%q %"), L"%q %"},
  };
  // Each mismatch is reported on its own; the loop goes on through all the cases.
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(Printf, NumbersIgnoreTheProcessLocaleAndPercentNIsRefused) {
  // A null name only asks for the current locale. The answer is copied at once, because the next
  // setlocale may overwrite the text it points to.
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  const std::string saved = old ? old : "C";
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8"); // may be missing; the C locale then stays
  // "12.8000" has a point and not a comma, whether or not the German locale could be set.
  EXPECT_EQ(formatHostText(L"%.4f", 12.8), L"12.8000");
  std::setlocale(LC_NUMERIC, saved.c_str());
  int n = 0;
  const size_t mark = simhost::eventCount();
  // %n writes nothing and prints nothing, so n stays 0, and it logs exactly one Fail event after
  // mark.
  EXPECT_EQ(formatHostText(L"ab%nc", &n), L"abc");
  EXPECT_EQ(n, 0);
  ASSERT_EQ(simhost::events(mark).size(), 1u);
  EXPECT_EQ(simhost::events(mark)[0].kind, simhost::EventKind::Fail);
}

TEST(Printf, AcutPrintfLogsOnePrintEvent) {
  const size_t mark = simhost::eventCount();
  // The return counts the characters printed: 1 + 5 + 2 + 1 + 2 = 11.
  EXPECT_EQ(acutPrintf(L"\n%ls: %i\r\n", L"count", 3), 11);
  // printedText joins the texts of the Print events logged after mark.
  EXPECT_EQ(simhost::printedText(mark), L"\ncount: 3\r\n");
}

// The log keeps every text as given, whatever its length and characters, in order.
TEST(Printf, TheLogKeepsEveryTextAsGiven) {
  const size_t mark = simhost::eventCount();
  // 5u << 20 is 5,242,880 characters, and one of them is not ASCII.
  std::wstring huge(5u << 20, L'x'); // longer than the log's blocks
  huge[12345] = L'\u00e9';
  const std::wstring texts[] = {L"\rProcessing: 2 from 3...", L"", huge, L"s\u00e9lection \u20ac", L"tail"};
  for (const std::wstring& t : texts) simhost::logEvent(simhost::EventKind::Print, t);
  // A Fail event is listed by events but left out of printedText, as 427 shows.
  simhost::logEvent(simhost::EventKind::Fail, L"not printed");
  const auto logged = simhost::events(mark);
  ASSERT_EQ(logged.size(), 6u);
  std::wstring printed;
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(logged[i].kind, simhost::EventKind::Print);
    EXPECT_EQ(logged[i].text, texts[i]) << i;
    printed += texts[i];
  }
  EXPECT_EQ(logged[5].kind, simhost::EventKind::Fail);
  EXPECT_EQ(logged[5].text, L"not printed");
  EXPECT_EQ(simhost::printedText(mark), printed);
}
