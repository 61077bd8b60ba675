// Text statistics and the string comparison of the editor's tool dialogs. Pure code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Eleven counts, in this order.
struct TextStatistics {
  std::uint32_t total = 0;         // characters
  std::uint32_t crc = 0;           // Crc32 of the text
  std::uint32_t withoutSpaces = 0; // characters that are not white space
  std::uint32_t alnums = 0;        // letters and digits
  std::uint32_t words = 0;
  std::uint32_t lines = 0;
  std::uint32_t paragraphs = 0;
  std::uint32_t sentences = 0;
  std::uint32_t averageLine = 0; // rounded down
  std::uint32_t minimumLine = 0;
  std::uint32_t maximumLine = 0;
};

// Fills the statistics of a text: lines end with CR LF; a paragraph starts at the first
// character that is not white space after two line ends or more (or at the start); a sentence
// ends with '.', '!' or '?' after a capital letter; words are runs of letters and digits.
void CountTextStatistics(std::u16string_view text, TextStatistics& s);

// The comparison of two strings: the position where they first differ (where one of them ends
// when the other goes on), or npos when they are identical.
std::size_t FirstDifference(std::u16string_view a, std::u16string_view b);
