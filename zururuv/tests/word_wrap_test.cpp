// The load of word wrap: what decides that a text is refused.
#include "text/word_wrap.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using zururuv::LineWrapWork;

// A line of words of 1 to 8 letters, each followed by a blank, as the wrap benchmark makes them.
std::u16string Words(std::size_t length) {
  std::u16string line;
  for (std::size_t word = 1; line.size() < length; word = word % 8 + 1) {
    for (std::size_t i = 0; i < word && line.size() < length; ++i) line += static_cast<char16_t>(u'a' + i);
    if (line.size() < length) line += u' ';
  }
  return line;
}

TEST(WordWrapLoad, ALineCountsItsCharactersAndBeyondTheShortLengthItsLayout) {
  EXPECT_EQ(LineWrapWork(0, 0), 0u);
  EXPECT_EQ(LineWrapWork(80, 80), 80 * zururuv::kPerCharacter); // fits a displayed line
  // 1000^2 * (1 + 1000/5000) * (1 + 1000/60000) = 1,220,000, and 2 * 400 per character.
  EXPECT_EQ(LineWrapWork(1000, 1000), 1220000u + 800000u);
  // Blanks everywhere: (1 + 1000/20000) / 3 of the layout; in part.
  EXPECT_NEAR(static_cast<double>(LineWrapWork(1000, 0)), 427000 + 800000, 1);
  EXPECT_NEAR(static_cast<double>(LineWrapWork(1000, 400)), (1220000 * 400 + 427000 * 600) / 1000 + 800000, 1);
  // From 40,000 characters on, blanks spare nothing.
  EXPECT_EQ(LineWrapWork(40000, 0), LineWrapWork(40000, 40000));
  // 60000^2 * 2 * 2.
  EXPECT_EQ(LineWrapWork(60000, 60000), 14400000000u + 48000000u);
  EXPECT_EQ(LineWrapWork(std::uint64_t{1} << 40, 0), UINT64_MAX);
}

TEST(WordWrapLoad, LinesEndAtLineFeedsAndRunsWithoutBlanksCountInFull) {
  const std::u16string run(100, u'x'); // longer than a displayed line
  const std::u16string words = Words(300);
  struct Case {
    const char* what;
    std::u16string text;
    std::uint64_t work;
    std::size_t longest;
  } cases[] = {
      {"empty", u"", 0, 0},
      {"short lines", u"ab\r\ncd", LineWrapWork(2, 2) * 2, 2},
      {"CR LF and LF alone end lines", run + u"\r\n" + run + u"\n" + run, 3 * LineWrapWork(100, 100), 100},
      {"a CR alone ends no line", run + u"\r" + run, LineWrapWork(201, 201), 201},
      {"nor ends the text", run + u"\r", LineWrapWork(101, 101), 101},
      {"empty lines", u"\n\n", 0, 0},
      {"words", words + u"\r\n", LineWrapWork(300, 0), 300},
      {"runs of 100 between words", words + u" " + run + u"\t" + run, LineWrapWork(502, 200), 502},
      {"a run of 80 breaks", words + u" " + std::u16string(80, u'x'), LineWrapWork(381, 0), 381},
      {"a run ends at the line end", run + u"\r\n" + words, LineWrapWork(100, 100) + LineWrapWork(300, 0), 300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const zururuv::WrapLoad load = zururuv::MeasureWrapLoad(c.text);
    EXPECT_EQ(load.work, c.work);
    EXPECT_EQ(load.longestLine, c.longest);
  }
}

// A text whose line ends of every kind fall at many places: long lines around the short length,
// CR LF, an LF alone, a CR alone, an empty line.
std::u16string MixedText() {
  return std::u16string(90, u'a') + u"\r\n" + std::u16string(50, u'b') + u"\r" + std::u16string(40, u'c') + u"\n\r\n" +
         std::u16string(79, u'd') + u" " + std::u16string(85, u'd') + u"\r\n\n" + Words(200) + u"\t" +
         std::u16string(120, u'e') + u"\r";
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

// The bound against what the edit control took to wrap texts of lines of one length, letters
// without blanks or words: seconds from bench_zururuv_wrap on 2026-12-16 at 01:40 UTC (best of 3
// under Xvfb, 640 pixels wide, load average 5 to 9; bench/README.md shows a later sitting). The
// rule must accept only texts that wrapped within a few seconds and refuse none that wrapped
// faster than one it accepts.
TEST(WordWrapLoad, TheBoundSeparatesWhatWrapsInSecondsFromWhatDoesNot) {
  struct Measured {
    std::size_t length, lines;
    bool words;
    double seconds;
  } measured[] = {
      {60, 65000, false, 2.214},  {101, 12000, false, 1.323}, {101, 40000, false, 4.390}, {300, 3000, false, 1.503},
      {300, 13000, false, 7.136}, {500, 8000, false, 6.844},  {1000, 500, false, 1.817},  {1000, 2400, false, 5.678},
      {2000, 120, false, 0.872},  {2000, 500, false, 3.569},  {5000, 15, false, 1.529},   {5000, 60, false, 6.953},
      {10000, 4, false, 2.401},   {10000, 15, false, 14.434}, {20000, 1, false, 2.811},   {20000, 3, false, 9.697},
      {30000, 1, false, 7.070},   {40000, 1, false, 13.122},  {60000, 1, false, 29.518},  {60, 65000, true, 2.797},
      {101, 12000, true, 1.930},  {101, 40000, true, 7.590},  {300, 3000, true, 1.503},   {300, 13000, true, 7.116},
      {500, 8000, true, 6.926},   {1000, 500, true, 0.893},   {1000, 2400, true, 4.664},  {2000, 120, true, 0.695},
      {2000, 500, true, 2.459},   {5000, 15, true, 0.335},    {5000, 60, true, 1.278},    {10000, 4, true, 0.331},
      {10000, 15, true, 1.397},   {20000, 1, true, 0.979},    {20000, 3, true, 3.832},    {30000, 1, true, 2.995},
      {40000, 1, true, 6.744},    {60000, 1, true, 6.592},
  };
  double slowestAccepted = 0, fastestRefused = 1e9;
  for (const Measured& m : measured) {
    const std::u16string line = m.words ? Words(m.length) : std::u16string(m.length, u'x');
    zururuv::WrapLoadCounter counter;
    for (std::size_t i = 0; i < m.lines; ++i) {
      if (i) counter.Add(u"\r\n");
      counter.Add(line);
    }
    const bool refused = zururuv::TooSlowToWrap(counter.Finish());
    if (refused) {
      fastestRefused = std::min(fastestRefused, m.seconds);
    } else {
      slowestAccepted = std::max(slowestAccepted, m.seconds);
      EXPECT_LE(m.seconds, 4.0) << m.lines << " lines of " << m.length << (m.words ? " (words)" : "");
    }
  }
  EXPECT_LT(slowestAccepted, fastestRefused);
}

TEST(WordWrapLoad, AVeryLongLineIsRefusedWhateverItHolds) {
  for (const std::u16string& line : {std::u16string(5000000, u'x'), Words(5000000)})
    EXPECT_TRUE(zururuv::TooSlowToWrap(zururuv::MeasureWrapLoad(line)));
}

TEST(WordWrapLoad, MessageNamesTheLongestLine) {
  EXPECT_EQ(zururuv::FormatWrapMessage(zururuv::kWrapRefused, 5000000),
            u"Word wrap stays off: the lines of this text are too long for the edit control to wrap them in "
            u"reasonable time (the longest has 5000000 characters).");
}

} // namespace
