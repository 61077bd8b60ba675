/*
 * Tests CountTextStatistics and FirstDifference. CountsOf flattens the ten counters into one
 * array, ordered as the comment on Counts says, so a single EXPECT_EQ checks a whole row and a
 * failure prints every value. The table runs under a FakeClassifierScope, which classes characters
 * from 256 up, and each result's crc must equal Crc32 of the same text.
 */
#include "text/statistics.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "tests/fake_classifier.h"
#include "text/crc32.h"
#include "text/text_tools.h"

namespace {

// total, without spaces, alnums, words, lines, paragraphs, sentences, average, minimum, maximum
using Counts = std::array<std::uint32_t, 10>;

Counts CountsOf(const TextStatistics& s) {
  return {s.total,      s.withoutSpaces, s.alnums,      s.words,       s.lines,
          s.paragraphs, s.sentences,     s.averageLine, s.minimumLine, s.maximumLine};
}

} // namespace

TEST(TextStatistics, CountsOfTexts) {
  FakeClassifierScope fake;
  struct Case {
    const char* what;
    std::u16string text;
    Counts counts;
  } cases[] = {
      {"empty", u"", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"a CR LF", u"a\r\n", {3, 1, 1, 1, 2, 1, 0, 0, 0, 1}},
      {"line lengths", u"abc\r\nde\r\nf", {10, 6, 6, 3, 3, 1, 0, 2, 1, 3}},
      {"lone CR and LF end no line", u"a\nb\rc", {5, 3, 3, 3, 1, 1, 0, 5, 5, 5}},
      {"an empty line between: two paragraphs", u"ab\r\n\r\ncd", {8, 4, 4, 2, 3, 2, 0, 1, 0, 2}},
      {"one line end: one paragraph", u"ab\r\ncd", {6, 4, 4, 2, 2, 1, 0, 2, 2, 2}},
      {"a line of blanks is empty", u"ab\r\n  \t\r\ncd", {11, 4, 4, 2, 3, 2, 0, 2, 2, 3}},
      {"leading blank lines", u"\r\n\r\n x", {6, 1, 1, 1, 3, 1, 0, 0, 0, 2}},
      {"capital and two marks: one sentence", u"Wow!!", {5, 5, 3, 1, 1, 1, 1, 5, 5, 5}},
      {"lower-case sentence: none", u"it is.", {6, 5, 4, 2, 1, 1, 0, 6, 6, 6}},
      {"last sentence without mark", u"One. Two? three. Four", {21, 18, 15, 4, 1, 1, 2, 21, 21, 21}},
      {"underscore splits words", u"foo_bar 9x", {10, 9, 8, 3, 1, 1, 0, 10, 10, 10}},
      {"classes from 256 up", u"\u0410\u0431.\u3000\u0661", {5, 4, 3, 2, 1, 1, 1, 5, 5, 5}},
      {"128 to 255 belong to no class", u"\u00c9t\u00e9.", {4, 4, 1, 1, 1, 1, 0, 4, 4, 4}},
  };
  // In 'line lengths', abc CR LF de CR LF f counts CR and LF in its total of 10; its three lines
  // of 3, 2 and 1 characters give an average of 2, a minimum of 1 and a maximum of 3.
  for (const Case& c : cases) {
    TextStatistics s;
    s.words = 99; // counts start afresh
    CountTextStatistics(c.text, s);
    EXPECT_EQ(CountsOf(s), c.counts) << c.what;
    EXPECT_EQ(s.crc, Crc32(c.text)) << c.what;
  }
  TextStatistics s;
  CountTextStatistics(u"abc", s);
  // A fixed value pins Crc32 itself rather than only its agreement with CountTextStatistics.
  EXPECT_EQ(s.crc, 0x1C57DB13u);
}

TEST(TextStatistics, FirstDifferenceOfTwoStrings) {
  constexpr std::size_t kSame = std::u16string_view::npos;
  struct Case {
    std::u16string a, b;
    bool ignoreCase;
    std::size_t at;
  } cases[] = {
      {u"abc", u"abd", false, 2}, {u"abc", u"abc", false, kSame}, {u"ab", u"abc", false, 2},
      {u"abc", u"ab", false, 2},  {u"", u"", false, kSame},       {u"", u"x", false, 0},
      {u"ABC", u"abc", false, 0}, {u"ABC", u"abc", true, kSame},  {u"\u00c9", u"\u00e9", true, 0},
  };
  for (const Case& c : cases) {
    std::u16string a = c.a, b = c.b;
    // Folding happens before the call, through LowerCase, which leaves the capital E with acute
    // unchanged, so it still differs from the small one at position 0.
    if (c.ignoreCase) {
      LowerCase(a);
      LowerCase(b);
    }
    EXPECT_EQ(FirstDifference(a, b), c.at) << testing::PrintToString(c.a) << " vs " << testing::PrintToString(c.b);
  }
}
