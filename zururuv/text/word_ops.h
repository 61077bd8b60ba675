// Ranges of the word editing commands (Select Word, Delete Word, BkSpace Word, Smart
// Return) over the whole edit text. A line is the edit control's line that holds the
// position (a displayed line under word wrap): [start, end) without its line break.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct LineSpan {
  std::size_t start = 0, end = 0;
};

// The range Select Word selects for the position: a run of word characters or of white
// space around it, or the one other character there; at the end of the line, its line
// break (CR LF, else the one character that follows).
void SelectWordRange(std::u16string_view text, LineSpan line, std::size_t pos, bool includeUnderscore,
                     std::size_t& from, std::size_t& to);

// Where Delete Word from pos ends: after a run of white space, a run of word characters
// or one other character of the line; at the end of the line after its line break, or,
// where the next line follows without one (a soft break), as if from the start of it.
// `next` is the following line, or {text end, text end} when there is none.
std::size_t DeleteWordEnd(std::u16string_view text, LineSpan line, LineSpan next, std::size_t pos,
                          bool includeUnderscore);

// Where BkSpace Word back from pos starts: the same runs backward; at the start of the
// line before the CR LF that ends the previous line, or before whatever else stands
// between the two lines; at a soft break (no character between) as if from the end of the
// previous line. `previous` is {0, 0} for the first line.
std::size_t BackspaceWordStart(std::u16string_view text, LineSpan line, LineSpan previous, std::size_t pos,
                               bool includeUnderscore);

// CR LF followed by the white space that begins the line.
std::u16string SmartReturnText(std::u16string_view text, LineSpan line);
