// Pure text routines of the editor's shell: the command line and the texts it builds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zururuv {

inline constexpr std::size_t kStartFileMax = 260;

// The switches of the command line: /l<line> /c<char> /s<start>,<end>, then the file name.
struct StartSwitches {
  int32_t line = 0; // 0 = not given
  int32_t character = 0;
  int32_t selectionStart = 0;
  int32_t selectionEnd = 0;
  std::u16string file; // what follows the switches, at most kStartFileMax characters
};

// Reads the switches from the start of the line. Blanks are skipped before each switch and
// before the file name; a letter other than l, c, s is skipped and reads no number; numbers
// saturate at the largest 32-bit value. Never reads past the end of the view.
StartSwitches ParseCommandLine(std::u16string_view line);

// White space as the runtime's wide-character classification defines it.
bool IsBlank(char16_t c);

// The first "%s" of format replaced by the title, or by "Untitled" when the title is empty.
// Nothing else of the format is interpreted.
std::u16string FormatDocMessage(std::u16string_view format, std::u16string_view title);

// "<title> - NIB Zururuv", with "Untitled" for an empty title.
std::u16string MakeCaption(std::u16string_view title);

// Status part 0: "Ln: %d, Col: %d, Pos: %d" with the 0-based values plus one.
std::u16string FormatPositionStatus(int32_t line, int32_t column, int32_t position);

} // namespace zururuv
