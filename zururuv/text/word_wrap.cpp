/*
 * Estimates how long the edit control takes to word-wrap a text by streaming its characters
 * through WrapLoadCounter. The counter tracks the current line and its blank-free run, and at each
 * LF it scores the line with LineWrapWork and adds that to a total that saturates.
 * MeasureWrapLoadAfterReplacing feeds the part of the text before the range, the insertion and the
 * rest, so the new text is scored without being built. Finish scores the last line and resets the
 * counter.
 */
#include "text/word_wrap.h"

#include <algorithm>

namespace zururuv {

std::uint64_t LineWrapWork(std::uint64_t length, std::uint64_t unbroken) {
  // Short lines cost only their characters: 80 characters give 32,000.
  if (length <= kShortLine) return kPerCharacter * length;
  // Beyond a million characters a line is far beyond the bound; the count stays within 64 bits.
  if (length > (std::uint64_t{1} << 20)) return UINT64_MAX;
  // Keeps length - unbroken from wrapping around when the count given is too large.
  unbroken = std::min(unbroken, length);
  const double l = static_cast<double>(length);
  const double mid = static_cast<double>(std::min(length, kMidLine)) / static_cast<double>(kMidLine);
  const double layout = l * l * (1.0 + mid) * (1.0 + l / static_cast<double>(kLongLine));
  // For example, L = 4,000 gives (1 + 0.2) / 3 = 0.4; from L = 40,000 on the factor is 1, and
  // blanks no longer lower the cost.
  const double blank = std::min(1.0, (1.0 + l / static_cast<double>(kBlankLine)) / static_cast<double>(kBlankShare));
  const double share = (static_cast<double>(unbroken) + static_cast<double>(length - unbroken) * blank) / l;
  return static_cast<std::uint64_t>(layout * share) + 2 * kPerCharacter * length;
}

void WrapLoadCounter::EndRun() {
  // Only runs longer than kShortLine count as unbroken; the control can break shorter ones at a
  // blank.
  if (run_ > kShortLine) unbroken_ += run_;
  run_ = 0;
}

void WrapLoadCounter::EndLine(std::uint64_t length) {
  EndRun();
  const std::uint64_t work = LineWrapWork(length, unbroken_);
  load_.work = work > UINT64_MAX - load_.work ? UINT64_MAX : load_.work + work;
  if (length > load_.longestLine) load_.longestLine = static_cast<std::size_t>(length);
  unbroken_ = 0;
}

void WrapLoadCounter::Add(std::u16string_view piece) {
  for (const char16_t c : piece) {
    if (c == u'\n') {
      // The CR of a CR LF belongs to neither the line nor its last run.
      const std::uint64_t cr = afterCr_ ? 1 : 0;
      // The CR was already counted in line_ and run_. Taking it back here also works when a CR
      // ended the previous piece, since afterCr_ carries over between Add calls.
      run_ -= std::min(run_, cr);
      EndLine(line_ - cr);
      line_ = 0;
    } else {
      ++line_;
      // Spaces and tabs count toward the line but end the run.
      if (c == u' ' || c == u'\t') EndRun();
      else ++run_;
    }
    afterCr_ = c == u'\r';
  }
}

WrapLoad WrapLoadCounter::Finish() {
  EndLine(line_);
  const WrapLoad load = load_;
  *this = WrapLoadCounter{};
  return load;
}

WrapLoad MeasureWrapLoad(std::u16string_view text) {
  WrapLoadCounter counter;
  counter.Add(text);
  return counter.Finish();
}

WrapLoad MeasureWrapLoadAfterReplacing(std::u16string_view text, std::size_t start, std::size_t end,
                                       std::u16string_view inserted) {
  end = std::min(end, text.size());
  start = std::min(start, end);
  WrapLoadCounter counter;
  counter.Add(text.substr(0, start));
  counter.Add(inserted);
  counter.Add(text.substr(end));
  return counter.Finish();
}

std::u16string FormatWrapMessage(std::u16string_view format, std::size_t longestLine) {
  std::u16string message(format);
  const std::size_t at = message.find(u"%d");
  if (at == std::u16string::npos) return message;
  // The digits are ASCII, so widening each char gives the same text in UTF-16.
  const std::string digits = std::to_string(longestLine);
  message.replace(at, 2, std::u16string(digits.begin(), digits.end()));
  return message;
}

} // namespace zururuv
