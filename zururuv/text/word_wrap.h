// How much the edit control has to do to wrap a text, and where word wrap stops being worth it.
// The control wraps every line (up to its LF) on its own. For each displayed line it breaks off, it
// lays out the whole rest of the line once more, and where the displayed line holds no blank to
// break at, it lays out that rest a second time to break between letters: a long line costs about
// the square of its length (somewhat more as it grows), a third of that where blanks fall within
// every displayed line. Lines that fit in a displayed line cost what they cost without word wrap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zururuv {

// The work of a text is an estimate of the time the control takes to wrap it: every character
// counts kPerCharacter (what the text costs without word wrap too). Lines of up to kShortLine
// characters count nothing more: they fit in a displayed line of the narrowest window measured
// (640 pixels with the system's fixed font). A longer line of length L counts besides
//   L^2 * (1 + min(L, kMidLine) / kMidLine) * (1 + L / kLongLine) * s  +  kPerCharacter * L,
// where s is 1 for its characters in runs without a blank longer than kShortLine and
// min(1, (1 + L / kBlankLine) / kBlankShare) for the others: blanks spare the control work in
// lines of a few thousand characters, and ever less in longer ones.
inline constexpr std::size_t kShortLine = 80;
inline constexpr std::uint64_t kPerCharacter = 400;
inline constexpr std::uint64_t kMidLine = 5000;
inline constexpr std::uint64_t kLongLine = 60000;
inline constexpr std::uint64_t kBlankShare = 3;
inline constexpr std::uint64_t kBlankLine = 20000;

struct WrapLoad {
  std::uint64_t work = 0;      // the sum over the lines of what each counts (at most UINT64_MAX)
  std::size_t longestLine = 0; // characters of the longest line
};

// What one line counts (its line end not included): its length, and how many of its characters
// stand in runs without a blank longer than kShortLine.
std::uint64_t LineWrapWork(std::uint64_t length, std::uint64_t unbroken);

// The load of a text handed over in pieces, as if they were one text. Lines end at LF; the CR of a
// CR LF is not counted (also where the CR ends one piece and the LF begins the next). Blanks are
// spaces and tabs.
class WrapLoadCounter {
public:
  void Add(std::u16string_view piece);
  WrapLoad Finish(); // counts the last line; the counter starts again
private:
  void EndRun();
  void EndLine(std::uint64_t length);
  WrapLoad load_;
  std::uint64_t line_ = 0;     // characters of the line so far
  std::uint64_t run_ = 0;      // characters since the last blank of the line
  std::uint64_t unbroken_ = 0; // characters of the line in ended runs longer than kShortLine
  bool afterCr_ = false;       // the last character added was a CR
};
WrapLoad MeasureWrapLoad(std::u16string_view text);
// The load of the text with its characters from start to end replaced by inserted.
WrapLoad MeasureWrapLoadAfterReplacing(std::u16string_view text, std::size_t start, std::size_t end,
                                       std::u16string_view inserted);

// The most work that word wrap takes on. Under Wine, in an edit control 640 pixels wide with the
// system's fixed font, wrapping took about 1.7e-9 s per unit of work (within a third either way,
// and more from one sitting to the next with other work running beside it), so texts at the bound
// wrap in about 3 s: one line of 25,600 letters or of 28,200 characters of words, 940 lines of
// 1,000 letters or 1,540 of words, 1.7 MB of lines of 300 letters or 2.1 MB of words, 4.9 MB of
// lines of up to 80 characters (bench/zururuv-wrap).
inline constexpr std::uint64_t kMaxWrapWork = 1900000000;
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
