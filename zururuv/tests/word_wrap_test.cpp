// The load of word wrap: what decides that a text is refused.
#include "text/word_wrap.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(WordWrapLoad, LinesEndAtLineFeedsAndCountSquared) {
  struct Case {
    std::u16string text;
    std::uint64_t work;
    std::size_t longest;
  } cases[] = {
      {u"", 0, 0},
      {std::u16string(100, u'a'), 0, 100}, // short lines are not counted
      {std::u16string(101, u'a'), 101 * 101, 101},
      {std::u16string(200, u'a') + u"\r\n" + std::u16string(300, u'b'), 200 * 200 + 300 * 300, 300},
      {std::u16string(150, u'a') + u"\n" + std::u16string(150, u'b') + u"\n", 2 * 150 * 150, 150}, // an LF alone
      {std::u16string(60, u'a') + u"\r" + std::u16string(60, u'b'), 121 * 121, 121}, // a CR alone ends no line
      {std::u16string(150, u'a') + u"\r", 151 * 151, 151},                           // ... nor ends the text
      {u"\n\n", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.longest);
    const zururuv::WrapLoad load = zururuv::MeasureWrapLoad(c.text);
    EXPECT_EQ(load.work, c.work);
    EXPECT_EQ(load.longestLine, c.longest);
  }
}

TEST(WordWrapLoad, OneLongLineOrManyMediumLinesAreRefused) {
  const auto lines = [](std::size_t count, std::size_t length) {
    std::u16string text;
    for (std::size_t i = 0; i < count; ++i) text.append(length, u'x').append(u"\r\n");
    return zururuv::MeasureWrapLoad(text);
  };
  EXPECT_FALSE(zururuv::TooSlowToWrap(lines(1, 20000)));
  EXPECT_TRUE(zururuv::TooSlowToWrap(lines(1, 20001)));
  EXPECT_TRUE(zururuv::TooSlowToWrap(lines(1, 5000000)));
  EXPECT_FALSE(zururuv::TooSlowToWrap(lines(200000, 80))); // 16 MB of ordinary lines
  EXPECT_FALSE(zururuv::TooSlowToWrap(lines(390, 1000)));
  EXPECT_TRUE(zururuv::TooSlowToWrap(lines(410, 1000)));
}

TEST(WordWrapLoad, MessageNamesTheLongestLine) {
  EXPECT_EQ(zururuv::FormatWrapMessage(zururuv::kWrapRefused, 5000000),
            u"Word wrap stays off: the lines of this text are too long for the edit control to wrap them in "
            u"reasonable time (the longest has 5000000 characters).");
}

} // namespace
