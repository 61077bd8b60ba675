// The load of word wrap: what decides that a text is refused.
#include "text/word_wrap.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr std::uint64_t kShort = zururuv::kShortLine;
constexpr std::uint64_t Cost(std::uint64_t length) { return length * length - kShort * kShort; }

TEST(WordWrapLoad, LinesEndAtLineFeedsAndLongLinesCountBeyondTheShortLength) {
  struct Case {
    std::u16string text;
    std::uint64_t work;
    std::size_t longest;
  } cases[] = {
      {u"", 0, 0},
      {std::u16string(500, u'a'), 0, 500}, // short lines are not counted
      {std::u16string(501, u'a'), Cost(501), 501},
      {std::u16string(600, u'a') + u"\r\n" + std::u16string(700, u'b'), Cost(600) + Cost(700), 700},
      {std::u16string(600, u'a') + u"\n" + std::u16string(600, u'b') + u"\n", 2 * Cost(600), 600}, // an LF alone
      {std::u16string(300, u'a') + u"\r" + std::u16string(300, u'b'), Cost(601), 601}, // a CR alone ends no line
      {std::u16string(600, u'a') + u"\r", Cost(601), 601},                             // ... nor ends the text
      {u"\n\n", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.longest);
    const zururuv::WrapLoad load = zururuv::MeasureWrapLoad(c.text);
    EXPECT_EQ(load.work, c.work);
    EXPECT_EQ(load.longestLine, c.longest);
  }
}

// A text whose line ends of every kind fall at many places: long lines around the short length,
// CR LF, an LF alone, a CR alone, an empty line.
std::u16string MixedText() {
  return std::u16string(520, u'a') + u"\r\n" + std::u16string(300, u'b') + u"\r" + std::u16string(250, u'c') +
         u"\n\r\n" + std::u16string(499, u'd') + u"\r\n\n" + std::u16string(700, u'e') + u"\r";
}

bool SameLoad(const zururuv::WrapLoad& a, const zururuv::WrapLoad& b) {
  return a.work == b.work && a.longestLine == b.longestLine;
}

TEST(WordWrapLoad, PiecesCountAsTheTextTheyMakeTogether) {
  const std::u16string text = MixedText();
  const zururuv::WrapLoad whole = zururuv::MeasureWrapLoad(text);
  ASSERT_GT(whole.work, 0u);
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    zururuv::WrapLoadCounter counter;
    counter.Add(std::u16string_view(text).substr(0, cut));
    counter.Add(u"");
    counter.Add(std::u16string_view(text).substr(cut));
    ASSERT_TRUE(SameLoad(counter.Finish(), whole)) << "cut at " << cut;
  }
  // A replaced part counts as the text joined.
  const std::u16string insertions[] = {u"", u"\n", u"\r", u"\r\n", u"x", std::u16string(600, u'x'), u"\ny\r"};
  for (const std::u16string& inserted : insertions) {
    for (std::size_t start = 0; start <= text.size(); start += 7) {
      for (std::size_t end : {start, start + 1, start + 2, start + 523, text.size()}) {
        const std::size_t e = std::min(end, text.size());
        const std::u16string joined = text.substr(0, start) + inserted + text.substr(e);
        ASSERT_TRUE(SameLoad(zururuv::MeasureWrapLoadAfterReplacing(text, start, e, inserted),
                             zururuv::MeasureWrapLoad(joined)))
            << "replacing " << start << " to " << e << " by " << inserted.size() << " characters";
      }
    }
  }
}

TEST(WordWrapLoad, OneVeryLongLineOrManyLongLinesAreRefusedAndShortLinesOfAnyNumberWrap) {
  const auto lines = [](std::size_t count, std::size_t length) {
    std::u16string text;
    for (std::size_t i = 0; i < count; ++i) text.append(length, u'x').append(u"\r\n");
    return zururuv::TooSlowToWrap(zururuv::MeasureWrapLoad(text));
  };
  struct Case {
    std::size_t count, length;
    bool refused;
  } cases[] = {
      {1, 30000, false},   {1, 30001, true},    {1, 5000000, true},  {1199, 1000, false}, {1200, 1000, true},
      {40000, 101, false}, {200000, 80, false}, {40000, 500, false}, {10, 9000, false},   {11, 9500, true},
  };
  for (const Case& c : cases) EXPECT_EQ(lines(c.count, c.length), c.refused) << c.count << " lines of " << c.length;
}

TEST(WordWrapLoad, MessageNamesTheLongestLine) {
  EXPECT_EQ(zururuv::FormatWrapMessage(zururuv::kWrapRefused, 5000000),
            u"Word wrap stays off: the lines of this text are too long for the edit control to wrap them in "
            u"reasonable time (the longest has 5000000 characters).");
}

} // namespace
