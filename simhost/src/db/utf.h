#pragma once
// UTF-8 and UTF-16 pieces shared by the drawing-file and registry readers.
#include <cstdint>
#include <string>

namespace simhost {
// Decodes the multi-byte sequence that starts at s[i]; on success `cp` holds
// the code point and `i` the index of its last byte. False leaves `i` alone.
bool decodeUtf8At(const std::string& s, size_t& i, uint32_t& cp);
// Appends a code point as ACHAR units (a UTF-16 pair where wchar_t is 16 bits).
void appendCodePoint(std::wstring& out, uint32_t cp);
} // namespace simhost
