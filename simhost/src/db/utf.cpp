/*
 * Converts text between UTF-8 bytes and wide strings: decodeUtf8At and appendCodePoint handle one
 * code point each, while simUtf8FromWide and simWideFromUtf8 convert whole strings with their own
 * loops. Each joins or splits UTF-16 surrogate pairs only where wchar_t is 16 bits, so the same
 * code serves a 32-bit wchar_t unchanged.
 */
#include "db/utf.h"
#include "simhost/classes/mfc.h"

namespace simhost {

bool decodeUtf8At(const std::string& s, size_t& i, uint32_t& cp) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  // n counts the continuation bytes named by the lead byte; a byte below 0xC0 or a lead of 0xF8 or
  // more gives 0 and is refused, so plain ASCII is not decoded here. Example: E2 82 AC gives n =
  // 2, then v = 2, 130, 8364.
  const int n = c >= 0xF8 ? 0 : c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
  // The last byte of the sequence, at i + n, must lie inside s.
  if (n == 0 || i + static_cast<size_t>(n) >= s.size()) return false;
  uint32_t v = n == 3 ? (c & 7u) : n == 2 ? (c & 15u) : (c & 31u);
  for (int k = 1; k <= n; ++k) {
    const unsigned char cc = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
    if ((cc & 0xC0) != 0x80) return false;
    v = (v << 6) | (cc & 63u);
  }
  cp = v;
  i += static_cast<size_t>(n);
  return true;
}

void appendCodePoint(std::wstring& out, uint32_t cp) {
  if (sizeof(wchar_t) == 2 && cp > 0xFFFF) {
    // Example: 0x1F600 less 0x10000 is 0xF600, which gives the pair 0xD83D, 0xDE00.
    cp -= 0x10000;
    out += static_cast<wchar_t>(0xD800 + (cp >> 10));
    out += static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
  } else {
    out += static_cast<wchar_t>(cp);
  }
}

} // namespace simhost

std::string simUtf8FromWide(const std::wstring& w) {
  std::string out;
  for (size_t i = 0; i < w.size(); ++i) {
    unsigned long c = static_cast<unsigned long>(w[i]);
    // A high surrogate joins the next unit only when that unit is a low surrogate; an unpaired one
    // is written as three bytes of its own value.
    if (sizeof(wchar_t) == 2 && c >= 0xD800 && c < 0xDC00 && i + 1 < w.size()) {
      const unsigned long lo = static_cast<unsigned long>(w[i + 1]);
      if (lo >= 0xDC00 && lo < 0xE000) {
        c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
        ++i;
      }
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// UTF-8 to wide text; a byte that does not start a valid sequence is taken as Latin-1.
std::wstring simWideFromUtf8(const std::string& s) {
  std::wstring out;
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    size_t n = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : 99;
    unsigned long c = n == 0 ? b : n == 1 ? (b & 0x1F) : n == 2 ? (b & 0x0F) : (b & 0x07);
    bool ok = n != 99;
    for (size_t k = 1; ok && k <= n; ++k) {
      // A sequence cut short by the end of s, or holding a byte that is not 10xxxxxx, falls back
      // to taking the lead byte alone.
      if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) ok = false;
      else c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    }
    if (!ok) {
      out += static_cast<wchar_t>(b);
      ++i;
      continue;
    }
    if (sizeof(wchar_t) == 2 && c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<wchar_t>(0xD800 + (c >> 10));
      out += static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<wchar_t>(c);
    }
    i += n + 1;
  }
  return out;
}
