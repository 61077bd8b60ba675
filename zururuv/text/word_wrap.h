// How much the edit control has to do to wrap a text, and where word wrap stops being worth it.
// The control wraps every line (up to its LF) on its own, and each displayed line it breaks off
// costs it work over the rest of the line: a long line's cost grows with the square of its length,
// while lines of a few hundred characters cost about what they cost without word wrap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zururuv {

// Lines of up to this many characters count nothing: a text of such lines wraps whatever its size.
inline constexpr std::size_t kShortLine = 500;
struct WrapLoad {
  std::uint64_t work = 0;      // the sum over the longer lines of length^2 - kShortLine^2
  std::size_t longestLine = 0; // characters of the longest line
};

// The load of a text handed over in pieces, as if they were one text. Lines end at LF; the CR of a
// CR LF is not counted (also where the CR ends one piece and the LF begins the next).
class WrapLoadCounter {
public:
  void Add(std::u16string_view piece);
  WrapLoad Finish(); // counts the last line; the counter starts again
private:
  void EndLine(std::uint64_t length);
  WrapLoad load_;
  std::uint64_t line_ = 0; // characters of the line so far
  bool afterCr_ = false;   // the last character added was a CR
};
WrapLoad MeasureWrapLoad(std::u16string_view text);
// The load of the text with its characters from start to end replaced by inserted.
WrapLoad MeasureWrapLoadAfterReplacing(std::u16string_view text, std::size_t start, std::size_t end,
                                       std::u16string_view inserted);

// The most work that word wrap takes on: that of one line of 30,000 characters, or for example of
// about 1,200 lines of 1,000 or 9 of 10,000. Under Wine, in an edit control 640 pixels wide with
// the system's fixed font, texts at that bound wrap in 3 to 5.5 s when their lines have no blanks
// (the slowest to wrap) and in 1 to 2 s when they are words; one line of 60,000 characters takes
// 11 to 14 s (bench/zururuv-wrap).
inline constexpr std::uint64_t kMaxWrapWork = std::uint64_t{30000} * 30000 - std::uint64_t{kShortLine} * kShortLine;
inline bool TooSlowToWrap(const WrapLoad& load) { return load.work > kMaxWrapWork; }

// The messages of a refusal; "%d" is the length of the longest line.
inline constexpr char16_t kWrapRefused[] =
    u"Word wrap stays off: the lines of this text are too long for the edit control to wrap them in "
    u"reasonable time (the longest has %d characters).";
inline constexpr char16_t kWrapSwitchedOff[] =
    u"Word wrap has been switched off: the lines of this text are too long for the edit control to "
    u"wrap them in reasonable time (the longest has %d characters).";
// The format with its first "%d" replaced by the number.
std::u16string FormatWrapMessage(std::u16string_view format, std::size_t longestLine);

} // namespace zururuv
