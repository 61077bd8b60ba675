#include "text/word_wrap.h"

#include <algorithm>

namespace zururuv {

void WrapLoadCounter::EndLine(std::uint64_t length) {
  constexpr std::uint64_t kShort = kShortLine;
  if (length > kShort) load_.work += length * length - kShort * kShort;
  if (length > load_.longestLine) load_.longestLine = static_cast<std::size_t>(length);
}

void WrapLoadCounter::Add(std::u16string_view piece) {
  std::size_t start = 0;
  for (std::size_t end = piece.find(u'\n'); end != std::u16string_view::npos; end = piece.find(u'\n', start)) {
    const bool crBefore = end > 0 ? piece[end - 1] == u'\r' : afterCr_;
    EndLine(line_ + (end - start) - (crBefore ? 1 : 0));
    line_ = 0;
    start = end + 1;
  }
  line_ += piece.size() - start;
  if (!piece.empty()) afterCr_ = piece.back() == u'\r';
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
  const std::string digits = std::to_string(longestLine);
  message.replace(at, 2, std::u16string(digits.begin(), digits.end()));
  return message;
}

} // namespace zururuv
