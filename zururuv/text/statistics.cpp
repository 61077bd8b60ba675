/*
 * Computes the eleven counts of the statistics dialog in one pass over the text, with a CRC of the
 * whole text, and finds where two strings first differ. Line lengths exclude the CR LF; the last
 * line is counted after the loop.
 */
#include "text/statistics.h"

#include <algorithm>

#include "text/char_classes.h"
#include "text/crc32.h"

void CountTextStatistics(std::u16string_view text, TextStatistics& s) {
  s = TextStatistics{};
  // High start value so the first line length replaces it; the final min with the last line means
  // an empty text reports 0.
  s.minimumLine = 0x40000000;
  s.crc = Crc32(text);
  // Starting at 2 makes the first character that is not white space open a paragraph.
  std::uint32_t lineBreaks = 2; // line ends since the last character that is not white space
  bool outsideWord = true;
  bool capital = false; // the sentence so far has a capital letter
  std::uint32_t lineLength = 0;
  std::uint64_t finishedLengths = 0;
  char16_t previous = 0;
  for (const char16_t c : text) {
    ++s.total;
    if (!IsWhiteChar(c)) {
      ++s.withoutSpaces;
      if (lineBreaks > 1) ++s.paragraphs;
      lineBreaks = 0;
    }
    // Each full stop, '!' or '?' ends a sentence only if a capital came since the previous one:
    // "Hi. ok." counts one sentence.
    if (c == u'.' || c == u'!' || c == u'?') {
      if (capital) ++s.sentences;
      capital = false;
    }
    if (IsUpperChar(c)) capital = true;
    if (IsAlnumChar(c)) {
      if (outsideWord) ++s.words;
      outsideWord = false;
      ++s.alnums;
    } else {
      outsideWord = true;
    }
    ++lineLength;
    if (c == u'\n' && previous == u'\r') {
      ++s.lines;
      // lineLength already includes this CR and LF, hence minus two.
      const std::uint32_t finished = lineLength - 2;
      s.minimumLine = std::min(s.minimumLine, finished);
      s.maximumLine = std::max(s.maximumLine, finished);
      finishedLengths += finished;
      ++lineBreaks;
      lineLength = 0;
    }
    previous = c;
  }
  if (!text.empty()) ++s.lines; // the last line, also when it is empty after a final CR LF
  s.minimumLine = std::min(s.minimumLine, lineLength);
  s.maximumLine = std::max(s.maximumLine, lineLength);
  // The average includes the last line: "ab\r\n\r\ncd" gives lengths 2, 0, 2, so 3 lines, minimum
  // 0, maximum 2, average 4 / 3 = 1.
  if (s.lines) s.averageLine = static_cast<std::uint32_t>((finishedLengths + lineLength) / s.lines);
}

std::size_t FirstDifference(std::u16string_view a, std::u16string_view b) {
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  // "abc" against "abd" gives 2; "ab" against "abc" gives 2, where the shorter ends; equal strings
  // give npos.
  return i == a.size() && i == b.size() ? std::u16string_view::npos : i;
}
