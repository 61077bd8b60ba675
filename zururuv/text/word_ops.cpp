/*
 * Computes the ranges of the word commands by splitting a line into runs. A run of word characters
 * or of white space stretches as far as characters of the same class go, and any other character
 * is a run of one. Each public function first clamps the given spans to the text and the position
 * into its line. It then walks runs with RunForward or RunBackward, or, at a line edge, steps over
 * a CR LF or into the neighbouring line's span.
 */
#include "text/word_ops.h"

#include <algorithm>

#include "text/char_classes.h"

namespace {

// True only where both characters of the pair lie inside t, so at the last index it is false
// rather than reading past the end.
bool IsCrLfAt(std::u16string_view t, std::size_t i) { return i + 1 < t.size() && t[i] == u'\r' && t[i + 1] == u'\n'; }

// The class that a run keeps to: word characters, white space, or neither (one only).
enum class Run { Word, White, Other };

Run RunOf(char16_t c, bool includeUnderscore) {
  if (IsWordChar(c, includeUnderscore)) return Run::Word;
  if (IsWhiteChar(c)) return Run::White;
  return Run::Other;
}

// Other never matches, so "+-" splits into two runs of one character each.
bool InRun(char16_t c, Run run, bool includeUnderscore) {
  return run != Run::Other && RunOf(c, includeUnderscore) == run;
}

// End of the run that starts at pos, no further than limit (pos < limit).
std::size_t RunForward(std::u16string_view t, std::size_t pos, std::size_t limit, bool us) {
  // The first character's class sets the run, and the loop stops at limit even inside a run, so no
  // run crosses the line's end.
  const Run run = RunOf(t[pos], us);
  std::size_t i = pos + 1;
  while (i < limit && InRun(t[i], run, us)) ++i;
  return i;
}

// Start of the run that ends at pos, no earlier than limit (limit < pos).
std::size_t RunBackward(std::u16string_view t, std::size_t pos, std::size_t limit, bool us) {
  // Mirrors RunForward, taking the class from the character just before pos.
  const Run run = RunOf(t[pos - 1], us);
  std::size_t i = pos - 1;
  while (i > limit && InRun(t[i - 1], run, us)) --i;
  return i;
}

// Pulls end back to the text's size and start to no later than end, so later indexing and substr
// stay inside the text.
LineSpan Clamp(std::u16string_view text, LineSpan line) {
  line.end = std::min(line.end, text.size());
  line.start = std::min(line.start, line.end);
  return line;
}

} // namespace

void SelectWordRange(std::u16string_view text, LineSpan line, std::size_t pos, bool us, std::size_t& from,
                     std::size_t& to) {
  line = Clamp(text, line);
  pos = std::clamp(pos, line.start, line.end);
  from = to = pos;
  // At the line's end the line break is selected: two characters for CR LF, else one, or none at
  // the text's end.
  if (pos == line.end) {
    to = IsCrLfAt(text, pos) ? pos + 2 : std::min(pos + 1, text.size());
    return;
  }
  const Run run = RunOf(text[pos], us);
  to = RunForward(text, pos, line.end, us);
  // Only word and white runs spread left, so an Other character is selected alone, from pos to pos
  // + 1.
  if (run != Run::Other)
    while (from > line.start && InRun(text[from - 1], run, us)) --from;
}

std::size_t DeleteWordEnd(std::u16string_view text, LineSpan line, LineSpan next, std::size_t pos, bool us) {
  line = Clamp(text, line);
  next = Clamp(text, next);
  pos = std::clamp(pos, line.start, line.end);
  if (pos < line.end) return RunForward(text, pos, line.end, us);
  if (IsCrLfAt(text, pos)) return pos + 2;
  // Soft break: the next line begins right at pos, so the run is taken from its characters.
  if (next.start == pos && next.end > pos) return RunForward(text, pos, next.end, us);
  // Otherwise jump to the next line's start, or stay at pos when that start lies before it, as at
  // the text's end with next {size, size}.
  return std::max(next.start, pos);
}

std::size_t BackspaceWordStart(std::u16string_view text, LineSpan line, LineSpan previous, std::size_t pos, bool us) {
  line = Clamp(text, line);
  previous = Clamp(text, previous);
  pos = std::clamp(pos, line.start, line.end);
  if (pos > line.start) return RunBackward(text, pos, line.start, us);
  // The CR LF ending the previous line lies just before pos and is deleted as one step.
  if (pos >= 2 && IsCrLfAt(text, pos - 2)) return pos - 2;
  if (previous.end == pos && previous.start < pos) return RunBackward(text, pos, previous.start, us);
  // Otherwise step back to the previous line's end; with previous {0, 0} that is 0.
  return std::min(previous.end, pos);
}

std::u16string SmartReturnText(std::u16string_view text, LineSpan line) {
  line = Clamp(text, line);
  std::size_t i = line.start;
  while (i < line.end && IsWhiteChar(text[i])) ++i;
  // The copied indentation stops at the line's end, so a line of only white space is copied whole.
  std::u16string result = u"\r\n";
  result.append(text.substr(line.start, i - line.start));
  return result;
}
