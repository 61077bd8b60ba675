/*
 * Parses the editor's start command line into switches and a file name, and builds the texts the
 * shell shows: document messages, the window caption and the position part of the status bar.
 * Parsing walks one position index through the view, with ReadNumber and SkipBlanks advancing it
 * in place, so every step continues where the last one stopped.
 */
#include "text/shell_text.h"

#include <climits>
#include <cwctype>

namespace zururuv {

namespace {

// Reads a run of decimal digits at pos; none gives 0. Saturates instead of overflowing.
int32_t ReadNumber(std::u16string_view line, std::size_t& pos) {
  int32_t value = 0;
  while (pos < line.size() && line[pos] >= u'0' && line[pos] <= u'9') {
    const int digit = line[pos] - u'0';
    // Saturates instead of overflowing: with value 214748364 and digit 8, (2147483647 - 8) / 10 is
    // 214748363, so "2147483648" gives INT32_MAX. Once saturated, the value stays there, and the
    // rest of the digits are still consumed.
    value = value > (INT32_MAX - digit) / 10 ? INT32_MAX : value * 10 + digit;
    ++pos;
  }
  return value;
}

void SkipBlanks(std::u16string_view line, std::size_t& pos) {
  while (pos < line.size() && IsBlank(line[pos])) ++pos;
}

std::u16string Decimal(int64_t v) {
  // to_string yields only ASCII digits and '-', so widening byte by byte gives the same characters
  // in UTF-16.
  const std::string digits = std::to_string(v);
  return std::u16string(digits.begin(), digits.end());
}

} // namespace

bool IsBlank(char16_t c) { return std::iswspace(static_cast<wint_t>(c)) != 0; }

StartSwitches ParseCommandLine(std::u16string_view line) {
  StartSwitches s;
  std::size_t pos = 0;
  for (;;) {
    SkipBlanks(line, pos);
    if (pos >= line.size() || line[pos] != u'/') break;
    ++pos;
    if (pos >= line.size()) break; // a trailing "/" has no letter
    const char16_t letter = line[pos++];
    if (letter == u'l') {
      s.line = ReadNumber(line, pos);
    } else if (letter == u'c') {
      s.character = ReadNumber(line, pos);
    } else if (letter == u's') {
      s.selectionStart = ReadNumber(line, pos);
      // Blanks are allowed after the comma but not before it: "/s3 ,7" leaves ",7" to end the
      // switches.
      if (pos < line.size() && line[pos] == u',') {
        ++pos;
        SkipBlanks(line, pos);
        s.selectionEnd = ReadNumber(line, pos);
      }
    }
  }
  // Whatever follows the last switch, blanks already skipped, becomes the file name, cut to
  // kStartFileMax characters.
  s.file = std::u16string(line.substr(pos, kStartFileMax));
  return s;
}

std::u16string FormatDocMessage(std::u16string_view format, std::u16string_view title) {
  const std::u16string_view shown = title.empty() ? std::u16string_view(u"Untitled") : title;
  const std::size_t at = format.find(u"%s");
  // A format without "%s" comes back unchanged, and the title is not used.
  if (at == std::u16string_view::npos) return std::u16string(format);
  std::u16string out(format.substr(0, at));
  out += shown;
  out += format.substr(at + 2);
  return out;
}

std::u16string MakeCaption(std::u16string_view title) {
  std::u16string out(title.empty() ? std::u16string_view(u"Untitled") : title);
  out += u" - NIB Zururuv";
  return out;
}

std::u16string FormatPositionStatus(int32_t line, int32_t column, int32_t position) {
  // Widening to 64 bits before adding one keeps INT32_MAX from overflowing.
  return u"Ln: " + Decimal(int64_t{line} + 1) + u", Col: " + Decimal(int64_t{column} + 1) + u", Pos: " +
         Decimal(int64_t{position} + 1);
}

} // namespace zururuv
