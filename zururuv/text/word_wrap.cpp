#include "text/word_wrap.h"

namespace zururuv {

WrapLoad MeasureWrapLoad(std::u16string_view text) {
  WrapLoad load;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(u'\n', start);
    if (end == std::u16string_view::npos) end = text.size();
    const std::uint64_t length = end - start - (end > start && end < text.size() && text[end - 1] == u'\r');
    if (length > kShortLine) load.work += length * length;
    if (length > load.longestLine) load.longestLine = static_cast<std::size_t>(length);
    start = end + 1;
  }
  return load;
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
