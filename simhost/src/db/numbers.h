#pragma once
// Number text in the C locale, whatever the process locale: parsing, the
// shortest exact form of a double, and fixed-point formatting with our own
// rounding (ties away from zero).
#include <string>
#include <string_view>
#include "simhost/export.h"

namespace simhost {

// Parses the whole text (leading and trailing blanks allowed) as a number.
// Accepts "1", "-2.5", ".5", "1e3"; refuses "1,5", "", "1.0x", hexadecimal.
SIMHOST_API bool parseReal(const std::wstring& text, double& value);
SIMHOST_API bool parseInteger(const std::wstring& text, long long& value);
// The same on bytes (a byte above 127 is never part of a number).
SIMHOST_API bool parseReal(std::string_view text, double& value);
SIMHOST_API bool parseInteger(std::string_view text, long long& value);
// The shortest text that reads back as exactly `value`.
SIMHOST_API std::wstring shortestReal(double value);
// `value` rounded to `precision` decimals (0-8), "." separator, no zero
// suppression; "-0" is written as "0". False for NaN and infinities.
SIMHOST_API bool fixedReal(double value, int precision, std::wstring& text);

} // namespace simhost
