#pragma once
// The one wildcard matcher of simhost: acutWcMatch(Ex), selection filters and
// application lists all use it.
#include <string>

namespace simhost {
bool wcMatch(const std::wstring& text, const std::wstring& pattern, bool ignoreCase);
}
