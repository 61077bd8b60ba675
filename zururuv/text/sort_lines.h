// The line sort of the editor: up to three levels of keys, each a column (text between
// delimiter characters) or a range of character positions, compared as text (through a
// translation table: ignored characters, an except set, case folding) or as a number,
// ascending or descending. Lines equal on every level keep their order. Pure code: the
// Sort dialog lives in the Win32 shell.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "text/settings.h"

// What the Sort dialog keeps for one level (one page). The texts point to the level's
// setting buffers (sortdelim%d, sortignore%d, sortignexc%d); a null text counts as empty.
struct SortLevel {
  int32_t initialised = 0; // the page set the defaults below
  void* page = nullptr;    // the page window while the dialog is open
  int32_t sorts = 1;       // the level takes part (not Nothing)
  int32_t byColumn = 1;    // 1: column key, 0: character range key
  int32_t column = 0;      // 0-based
  const SettingsChar* delimiters = nullptr;
  int32_t rangeFrom = 0; // first character position, 0-based
  int32_t rangeTo = 0;   // last character position, 0-based, included
  int32_t ascending = 1;
  int32_t asText = 1; // 1 text, 0 numbers
  int32_t ignoreCase = 0;
  int32_t ignoreChars = 0; // the ignore set is in use
  const SettingsChar* ignoreSet = nullptr;
  int32_t ignoreAllExcept = 0; // the except set is in use
  const SettingsChar* exceptSet = nullptr;
};

// What the engine gets for one level. A null ignore or except set means "none"; an
// empty except set that is in use ignores every character.
struct SortKey {
  int32_t sorts = 0;
  int32_t byColumn = 1;
  int32_t column = 0;
  std::u16string_view delimiters;
  int32_t rangeFrom = 0;
  int32_t rangeTo = 0;
  int32_t asNumbers = 0;
  int32_t ascending = 1;
  int32_t ignoreCase = 0;
  const char16_t* ignoreSet = nullptr;
  const char16_t* exceptSet = nullptr;
};

inline constexpr int kSortKeyLevels = 3;

// Fills the three keys. Mode 0 from the three levels; mode 1 and 2 sort whole lines as
// text, ascending and descending (the levels are not read). Returns false for any
// other mode (nothing to sort).
bool PrepareSortKeys(int mode, const SortLevel levels[kSortKeyLevels], SortKey keys[kSortKeyLevels]);

// Sorts the lines (separated by CR LF) of text into output, separated by CR LF again,
// with none after the last line. Returns false when the memory for the line array, the
// tables or the output cannot be had (output is then left empty). Column numbers and
// positions that are negative or lie beyond a line give an empty key.
bool SortLines(std::u16string_view text, std::u16string& output, const SortKey keys[kSortKeyLevels]);

// The comparisons of two keys, exposed for tests. table: 65,536 entries, 0 = ignored.
int CompareSortText(std::u16string_view a, std::u16string_view b, const std::uint16_t* table);
int CompareSortNumbers(std::u16string_view a, std::u16string_view b);
