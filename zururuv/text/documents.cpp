/*
 * Turns file bytes into editor text and back. DecodeTextFile takes UTF-16 when the bytes start
 * with a byte-order mark and the ANSI decoder otherwise, replacing NUL with blanks and counting LF
 * and CR LF into DecodedTextFile. EncodeTextFile reverses this: it turns CR LF into LF for unix
 * files and writes a mark before UTF-16. Code page work goes to the platform on Windows and to a
 * built-in code page 1252 mapping elsewhere. The rest shapes names for dialogs and keeps a fixed
 * recent-file list, newest in the last slot.
 */
#include "text/documents.h"

#include <algorithm>
#include <cstring>
#include <new>

#ifdef _WIN32
#include <windows.h>
#endif

namespace zururuv {

namespace {

constexpr char16_t CR = 13;
constexpr char16_t LF = 10;
constexpr char16_t kBlank = 0x20;

// Counts LF and CR LF over the units of the file, the unit after the last one included.
template <typename Unit>
void CountLineEnds(const Unit* units, std::size_t count, Unit after, DecodedTextFile& out) {
  for (std::size_t i = 0; i < count; ++i) {
    if (units[i] == LF) ++out.lineFeeds;
    // A CR in the last unit pairs with after, so a CR LF split at the end still counts; each LF
    // also raises lineFeeds, so one CR LF raises both counts.
    if (units[i] == CR && (i + 1 < count ? units[i + 1] : after) == LF) ++out.crLfPairs;
  }
}

bool DecodeUtf16(std::string_view bytes, DecodedTextFile& out) {
  // Only reached after DecodeTextFile saw a mark, so there are at least two bytes and the first
  // one sets the order.
  const bool bigEndian = static_cast<unsigned char>(bytes[0]) == 0xFE;
  const std::size_t units = bytes.size() / 2 - 1; // after the mark
  std::u16string& text = out.text;
  // One unit more than the whole units leaves room for an odd last byte.
  try {
    text.assign(units + 1, u'\0');
  } catch (const std::bad_alloc&) {
    return false;
  }
  const auto byte = [&](std::size_t i) { return static_cast<char16_t>(static_cast<unsigned char>(bytes[i])); };
  for (std::size_t i = 0; i < units; ++i) {
    const char16_t first = byte(2 + 2 * i), second = byte(3 + 2 * i);
    char16_t unit = bigEndian ? static_cast<char16_t>(first << 8 | second) : static_cast<char16_t>(second << 8 | first);
    // NUL units become blanks and mark the file binary.
    if (unit == 0) {
      unit = kBlank;
      out.binary = true;
    }
    text[i] = unit;
  }
  // An odd last byte stands alone before the zero bytes that end the buffer: it is read as the
  // low byte of one more unit, and a whole zero unit follows it.
  const char16_t odd = bytes.size() % 2 ? byte(bytes.size() - 1) : u'\0';
  text[units] = odd;
  CountLineEnds(text.data(), units, odd, out);
  // Example: 7 bytes give 2 whole units after the mark plus the odd byte as a third unit, while
  // expectedLength stays (7 - 2) / 2 = 2; an odd byte of zero is dropped.
  if (odd == 0) text.resize(units);
  out.expectedLength = (bytes.size() - 2) / 2;
  out.unicode = true;
  out.order = bigEndian ? ByteOrder::big : ByteOrder::little;
  return true;
}

bool DecodeAnsi(std::string_view bytes, DecodedTextFile& out, AnsiDecoder decodeAnsi) {
  std::string scanned;
  try {
    scanned.assign(bytes);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // NUL bytes become blanks before decoding, so the decoder never meets them.
  for (char& c : scanned) {
    if (c == 0) {
      c = static_cast<char>(kBlank);
      out.binary = true;
    }
  }
  CountLineEnds(scanned.data(), scanned.size(), '\0', out);
  if (!decodeAnsi(scanned, out.text)) return false;
  // expectedLength counts bytes, not the characters the decoder made.
  out.expectedLength = bytes.size();
  out.unicode = false;
  return true;
}

#ifndef _WIN32
// Code page 1252 from 0x80 to 0x9F; the bytes it leaves undefined keep their value.
constexpr char16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
#endif

} // namespace

#ifdef _WIN32

unsigned SystemAnsiCodePage() { return GetACP(); }

bool DecodeSystemAnsi(std::string_view bytes, std::u16string& text) {
  text.clear();
  if (bytes.empty()) return true;
  // Never more characters than bytes; sizes stay below kMaxTextFileBytes, so they fit an int.
  try {
    text.resize(bytes.size());
  } catch (const std::bad_alloc&) {
    return false;
  }
  const int made = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()),
                                       reinterpret_cast<wchar_t*>(text.data()), static_cast<int>(text.size()));
  // A conversion that makes nothing leaves the text empty; only a failed allocation returns false.
  text.resize(made > 0 ? static_cast<std::size_t>(made) : 0);
  return true;
}

EncodeResult EncodeInCodePage(unsigned codePage, std::u16string_view text, std::string& bytes,
                              WideToMultiByteCall convert) {
  bytes.clear();
  if (text.empty()) return EncodeResult::ok;
  // Sizes stay below kMaxTextFileBytes, so they fit an int.
  const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
  const int length = static_cast<int>(text.size());
  // These code pages take neither the flag nor the report of a replaced character.
  const bool refuses = RefusesNoBestFit(codePage);
  const unsigned long flags = refuses ? 0 : WC_NO_BEST_FIT_CHARS;
  // The first call only measures the byte count; the second must fill exactly that many bytes, and
  // any other count is treated as not converted.
  const int needed = convert(codePage, flags, wide, length, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return EncodeResult::notConverted;
  try {
    bytes.resize(static_cast<std::size_t>(needed));
  } catch (const std::bad_alloc&) {
    return EncodeResult::noMemory;
  }
  int usedDefault = 0;
  // The used-default report is requested only where the code page accepts it.
  if (convert(codePage, flags, wide, length, bytes.data(), needed, nullptr, refuses ? nullptr : &usedDefault) !=
      needed) {
    bytes.clear();
    return EncodeResult::notConverted;
  }
  if (usedDefault) return EncodeResult::substituted;
  if (!refuses) return EncodeResult::ok;
  // No report from the conversion: the bytes must give the text back.
  std::u16string back;
  try {
    back.resize(text.size());
  } catch (const std::bad_alloc&) {
    bytes.clear();
    return EncodeResult::noMemory;
  }
  const int made = MultiByteToWideChar(codePage, 0, bytes.data(), needed, reinterpret_cast<wchar_t*>(back.data()),
                                       static_cast<int>(back.size()));
  // Any difference in length or in units counts as substituted.
  return made == length && back == text ? EncodeResult::ok : EncodeResult::substituted;
}

EncodeResult EncodeSystemAnsi(std::u16string_view text, std::string& bytes) {
  return EncodeInCodePage(GetACP(), text, bytes, WideCharToMultiByte);
}

bool SameFileNameIgnoringCase(std::u16string_view a, std::u16string_view b) {
  // Compares ordinally with case ignored, without locale rules.
  return CompareStringOrdinal(reinterpret_cast<const wchar_t*>(a.data()), static_cast<int>(a.size()),
                              reinterpret_cast<const wchar_t*>(b.data()), static_cast<int>(b.size()),
                              TRUE) == CSTR_EQUAL;
}

#else

// Stands for code page 1252, which the functions below implement.
unsigned SystemAnsiCodePage() { return 1252; }

bool DecodeSystemAnsi(std::string_view bytes, std::u16string& text) {
  try {
    text.resize(bytes.size());
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    // Bytes outside 0x80 to 0x9F keep their value, so byte 0xE9 becomes U+00E9.
    text[i] = b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : b;
  }
  return true;
}

EncodeResult EncodeSystemAnsi(std::u16string_view text, std::string& bytes) {
  try {
    bytes.resize(text.size());
  } catch (const std::bad_alloc&) {
    return EncodeResult::noMemory;
  }
  bool substituted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    // A character below 0x80 or from 0xA0 to 0xFF is its own byte; one missing from the high
    // table, such as U+4E00, becomes '?' and makes the result substituted.
    unsigned char b = '?';
    if (c < 0x80 || (c >= 0xA0 && c < 0x100)) {
      b = static_cast<unsigned char>(c);
    } else {
      const char16_t* found = std::find(std::begin(kCp1252High), std::end(kCp1252High), c);
      if (found != std::end(kCp1252High)) b = static_cast<unsigned char>(0x80 + (found - kCp1252High));
      else substituted = true;
    }
    bytes[i] = static_cast<char>(b);
  }
  return substituted ? EncodeResult::substituted : EncodeResult::ok;
}

bool SameFileNameIgnoringCase(std::u16string_view a, std::u16string_view b) {
  // Only a to z fold, so names that differ in the case of other letters compare different.
  const auto fold = [](char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char16_t x, char16_t y) { return fold(x) == fold(y); });
}

#endif

bool DecodeTextFile(std::string_view bytes, DecodedTextFile& out, AnsiDecoder decodeAnsi) {
  // Resets out first so no count or flag from an earlier decode survives.
  out = DecodedTextFile{};
  // Either mark order selects UTF-16; fewer than two bytes or no mark go to the ANSI path.
  const bool marked =
      bytes.size() >= 2 && ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF'));
  return marked ? DecodeUtf16(bytes, out) : DecodeAnsi(bytes, out, decodeAnsi);
}

// True for code pages that take neither WC_NO_BEST_FIT_CHARS nor the used-default report, which
// makes EncodeInCodePage check them by decoding back.
bool RefusesNoBestFit(unsigned codePage) {
  switch (codePage) {
  case 42:    // symbol
  case 54936: // GB 18030
  case 65000: // UTF-7
  case 65001: // UTF-8
  case 50220:
  case 50221:
  case 50222:
  case 50225:
  case 50227:
  case 50229: return true;                                // ISO-2022
  default: return codePage >= 57002 && codePage <= 57011; // ISCII
  }
}

EncodeResult EncodeTextFile(std::u16string_view text, bool unicode, bool unix, std::string& bytes,
                            AnsiEncoder encodeAnsi, ByteOrder order) {
  try {
    // Works on a copy, so the caller's text keeps its CR LF.
    std::u16string copy(text);
    if (unix) {
      // Only line ends go back to LF: a CR before anything else is text of its own.
      std::size_t kept = 0;
      // Example: "a\r\nb\rc" becomes "a\nb\rc".
      for (std::size_t i = 0; i < copy.size(); ++i)
        if (!(copy[i] == CR && i + 1 < copy.size() && copy[i + 1] == LF)) copy[kept++] = copy[i];
      copy.resize(kept);
    }
    if (!unicode) {
      const EncodeResult result = encodeAnsi(copy, bytes);
      // Any result other than ok or substituted leaves no bytes; substituted keeps them.
      if (result != EncodeResult::ok && result != EncodeResult::substituted) bytes.clear();
      return result;
    }
    bytes.clear();
    bytes.reserve(2 + 2 * copy.size());
    const bool big = order == ByteOrder::big;
    // The mark matches the order, so DecodeTextFile reads the file back in the same order.
    bytes.append(big ? "\xFE\xFF" : "\xFF\xFE", 2);
    for (const char16_t c : copy) {
      const char low = static_cast<char>(c & 0xFF), high = static_cast<char>(c >> 8);
      bytes.push_back(big ? high : low);
      bytes.push_back(big ? low : high);
    }
  } catch (const std::bad_alloc&) {
    // Failure to grow the copy or the bytes ends here.
    return EncodeResult::noMemory;
  }
  return EncodeResult::ok;
}

std::u16string_view StripQuotedName(std::u16string_view name) {
  // Example: "\"a b\" c" gives "a b"; without a closing quote everything after the opening one is
  // returned, and unquoted names come back unchanged.
  if (name.empty() || name[0] != u'"') return name;
  name.remove_prefix(1);
  return name.substr(0, name.find(u'"'));
}

std::u16string BuildDialogFilter(std::u16string_view setting) {
  if (setting.empty()) return {};
  std::u16string filter(setting);
  // Example: "Text|*.txt" becomes "Text", NUL, "*.txt", NUL, NUL, the double NUL ending the list.
  std::replace(filter.begin(), filter.end(), u'|', u'\0');
  filter.append(2, u'\0');
  return filter;
}

std::u16string DialogDefaultExtension(std::u16string_view extension, bool addExtension) {
  // At most the first four characters are kept, so "html5" gives "html".
  return addExtension ? std::u16string(extension.substr(0, 4)) : std::u16string();
}

bool AddRecentFile(RecentFileList& list, std::u16string_view name, SameFileName same) {
  if (name.empty()) return false;
  char16_t stored[kRecentFileMax + 1] = {}; // the name may be one of the entries themselves
  // Longer names are cut to kRecentFileMax characters; the buffer's extra zero always ends the
  // copy.
  name.substr(0, kRecentFileMax).copy(stored, kRecentFileMax);
  // name now views the zero-terminated copy, so its length stops at the first zero.
  name = stored;
  int found = 0; // entries from here on move one place down; entry 0 is dropped when not found
  // Empty entries are skipped, and when the name appears more than once the last match wins.
  for (int i = 0; i < kRecentFiles; ++i)
    if (list.entries[i][0] && same(list.entries[i], name)) found = i;
  // Example: a name found at entry 2 leaves entries 0 and 1 in place, entries 3 onward move up
  // one, and the name lands in the last slot.
  for (int i = found; i + 1 < kRecentFiles; ++i)
    std::memcpy(list.entries[i], list.entries[i + 1], sizeof list.entries[i]);
  std::memcpy(list.entries[kRecentFiles - 1], stored, sizeof stored);
  return true;
}

// Assigns a value-initialized list, emptying every entry.
void ClearRecentFiles(RecentFileList& list) { list = RecentFileList{}; }

std::u16string RecentFileMenuText(int index, std::u16string_view name) {
  std::u16string text = u"&";
  // The last entry, which holds the newest name, gets "&0", and the digit rises toward entry 0;
  // the ampersand makes the digit the menu's access key.
  text += static_cast<char16_t>(u'0' + (kRecentFiles - 1 - index));
  text += u". ";
  text += name;
  return text;
}

} // namespace zururuv
