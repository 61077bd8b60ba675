// How much the edit control has to do to wrap a text, and where word wrap stops being worth it.
// The control wraps every line (up to its LF) on its own, and each displayed line it breaks off
// costs it work over the rest of the line: a line's cost grows with the square of its length.
// Measured under Wine in a window 640 pixels wide: one line of 10,000 characters wraps in about
// 0.5 s, 20,000 in 2 s, 40,000 in 5 s, 80,000 in 22 s; a line of 5 MB would take hours, with
// the editor unresponsive all along. Lines short enough to be shown whole cost nothing more
// with word wrap than without (4 MB of 60-character lines: 3.6 s with, 4.2 s without).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zururuv {

// Lines of up to this many characters fit the width of most windows and are not counted.
inline constexpr std::size_t kShortLine = 100;
struct WrapLoad {
  std::uint64_t work = 0;      // the sum over the longer lines of the square of their length
  std::size_t longestLine = 0; // characters of the longest line
};
// Lines end at LF; the CR of a CR LF is not counted.
WrapLoad MeasureWrapLoad(std::u16string_view text);

// The most work that word wrap takes on: one line of 20,000 characters, or for example 400
// lines of 1,000 (a few seconds under Wine). More is refused.
inline constexpr std::uint64_t kMaxWrapWork = std::uint64_t{20000} * 20000;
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
