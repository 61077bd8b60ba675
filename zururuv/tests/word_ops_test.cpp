#include "text/word_ops.h"

#include <gtest/gtest.h>

#include <utility>

#include "tests/fake_classifier.h"

namespace {

// "  foo_bar, baz" CR LF "qux  " CR LF "" : three lines.
const std::u16string kText = u"  foo_bar, baz\r\nqux  \r\n";
constexpr LineSpan kL0{0, 14}, kL1{16, 21}, kL2{23, 23}, kNone{23, 23};

std::pair<std::size_t, std::size_t> Select(std::u16string_view text, LineSpan line, std::size_t pos, bool us = true) {
  std::size_t from = 0, to = 0;
  SelectWordRange(text, line, pos, us, from, to);
  return {from, to};
}

using Range = std::pair<std::size_t, std::size_t>;

} // namespace

TEST(WordOps, SelectWord) {
  FakeClassifierScope fake;
  EXPECT_EQ(Select(kText, kL0, 3), Range(2, 9));
  EXPECT_EQ(Select(kText, kL0, 3, false), Range(2, 5));
  EXPECT_EQ(Select(kText, kL0, 8), Range(2, 9));
  EXPECT_EQ(Select(kText, kL0, 1), Range(0, 2));
  EXPECT_EQ(Select(kText, kL0, 9), Range(9, 10));
  EXPECT_EQ(Select(kText, kL0, 10), Range(10, 11));
  EXPECT_EQ(Select(kText, kL1, 19), Range(19, 21));
  // At the end of a line: its line break; at the end of the text: nothing.
  EXPECT_EQ(Select(kText, kL0, 14), Range(14, 16));
  EXPECT_EQ(Select(kText, kL2, 23), Range(23, 23));
  EXPECT_EQ(Select(u"ab\ncd", {0, 2}, 2), Range(2, 3));
  // Letters and spaces from 256 up.
  EXPECT_EQ(Select(u"\u0436\u0436x\u3000\u3000y", {0, 6}, 1), Range(0, 3));
  EXPECT_EQ(Select(u"\u0436\u0436x\u3000\u3000y", {0, 6}, 4), Range(3, 5));
}

TEST(WordOps, DeleteWord) {
  FakeClassifierScope fake;
  struct Case {
    std::u16string text;
    LineSpan line, next;
    std::size_t pos, end;
  } cases[] = {
      {kText, kL0, kL1, 2, 9},
      {kText, kL0, kL1, 0, 2},
      {kText, kL0, kL1, 9, 10},
      {kText, kL0, kL1, 11, 14},
      {kText, kL0, kL1, 14, 16},          // joins the next line
      {kText, kL2, kNone, 23, 23},        // end of the text
      {u"ab\ncd", {0, 2}, {3, 5}, 2, 3},  // a lone LF as line break
      {u"abc def", {0, 4}, {4, 7}, 4, 7}, // soft break: on into the next line
  };
  for (const Case& c : cases)
    EXPECT_EQ(DeleteWordEnd(c.text, c.line, c.next, c.pos, true), c.end)
        << testing::PrintToString(c.text) << " at " << c.pos;
}

TEST(WordOps, BackspaceWord) {
  FakeClassifierScope fake;
  struct Case {
    std::u16string text;
    LineSpan line, previous;
    std::size_t pos, start;
  } cases[] = {
      {kText, kL0, {0, 0}, 9, 2},        {kText, kL0, {0, 0}, 2, 0},         {kText, kL0, {0, 0}, 10, 9},
      {kText, kL0, {0, 0}, 0, 0},        {kText, kL1, kL0, 16, 14},          // the CR LF before the line
      {kText, kL1, kL0, 21, 19},         {u"abc def", {4, 7}, {0, 4}, 4, 3}, // soft break after a blank
      {u"abcdef", {3, 6}, {0, 3}, 3, 0},                                     // soft break inside a word
      {u"ab\ncd", {3, 5}, {0, 2}, 3, 2},                                     // a lone LF as line break: only it
      {u"a\rbc", {2, 4}, {0, 1}, 2, 1},                                      // two characters only when they are CR LF
  };
  for (const Case& c : cases)
    EXPECT_EQ(BackspaceWordStart(c.text, c.line, c.previous, c.pos, true), c.start)
        << testing::PrintToString(c.text) << " at " << c.pos;
}

TEST(WordOps, WholeLineHoweverLong) {
  FakeClassifierScope fake;
  const std::u16string text = std::u16string(5000, u'a') + u" b\r\nc";
  const LineSpan line{0, 5002};
  EXPECT_EQ(Select(text, line, 4000), Range(0, 5000));
  EXPECT_EQ(Select(text, line, 5002), Range(5002, 5004));
  EXPECT_EQ(DeleteWordEnd(text, line, {5004, 5005}, 0, true), 5000u);
  EXPECT_EQ(DeleteWordEnd(text, line, {5004, 5005}, 5002, true), 5004u);
  EXPECT_EQ(BackspaceWordStart(text, line, {0, 0}, 5000, true), 0u);
  EXPECT_EQ(BackspaceWordStart(text, line, {0, 0}, 5002, true), 5001u);
}

TEST(WordOps, SmartReturn) {
  FakeClassifierScope fake;
  EXPECT_EQ(SmartReturnText(u"x\r\n \t\u3000foo  ", {3, 12}), u"\r\n \t\u3000");
  EXPECT_EQ(SmartReturnText(u"foo", {0, 3}), u"\r\n");
  EXPECT_EQ(SmartReturnText(u"   ", {0, 3}), u"\r\n   ");
  EXPECT_EQ(SmartReturnText(u"", {0, 0}), u"\r\n");
}
