// The editor's command line and the texts built from it.
#include <memory>
#include <string>
#include "fuzz_support.h"
#include "text/shell_text.h"

using namespace zururuv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Units in a buffer of exactly their count, so that reading past the view's end is caught.
  const size_t n = size / 2;
  std::unique_ptr<char16_t[]> units(new char16_t[n ? n : 1]);
  for (size_t i = 0; i < n; ++i) units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  const std::u16string_view view(units.get(), n);
  const std::u16string line(view);
  const StartSwitches s = ParseCommandLine(view);
  if (s.file.size() > kStartFileMax) fuzzsupport::fail("file name longer than the limit");
  if (s.line < 0 || s.character < 0 || s.selectionStart < 0 || s.selectionEnd < 0)
    fuzzsupport::fail("negative switch value");
  FormatDocMessage(line, s.file);
  MakeCaption(s.file);
  FormatPositionStatus(s.line, s.character, s.selectionEnd);
  return 0;
}
