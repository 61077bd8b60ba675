// ReadRegistryString, WriteRegistryString, the prompt language, the current
// layer and the date helpers.
#include "registry/registry.h"
#include <cwchar>

// Size of the value buffer of ReadRegistryString, in bytes.
#define MAIN_REGISTRY_BYTES (2 * MAIN_REGISTRY_TEXT)

namespace {

// The platform's registry calls: Win32 on Windows, simhost's stand-in elsewhere.
#if defined(_WIN32)
typedef HKEY REGISTRY_KEY;
// Opens with query rights only, which is enough to read a value or to test that a key exists.
long REG_OpenQuery(HKEY root, const ACHAR* path, REGISTRY_KEY* key) {
  return RegOpenKeyExW(root, path, 0, KEY_QUERY_VALUE, key);
}
long REG_Create(HKEY root, const ACHAR* path, REGISTRY_KEY* key) {
  // Opens the key with full access and makes it when it is absent; REG_OPTION_NON_VOLATILE keeps
  // the key after a restart.
  return RegCreateKeyExW(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, key, nullptr);
}
long REG_Query(REGISTRY_KEY key, const ACHAR* name, unsigned char* data, unsigned long* size) {
  // The byte capacity goes in through count, and the byte count reported by the call comes back
  // through *size whatever the status.
  DWORD type = 0, count = *size;
  const long status = RegQueryValueExW(key, name, nullptr, &type, data, &count);
  *size = count;
  return status;
}
// The whole text and its terminator as REG_SZ.
long REG_SetString(REGISTRY_KEY key, const ACHAR* name, const ACHAR* text) {
  // The terminator is counted too, so "ab" gives (2 + 1) * sizeof(ACHAR) bytes, which is 6 with a
  // two-byte wchar_t.
  const size_t bytes = (std::wcslen(text) + 1) * sizeof(ACHAR);
  // RegSetValueExW takes the size as a DWORD, so a larger count is refused instead of being cut
  // short.
  if (bytes > 0xFFFFFFFFu) return ERROR_INVALID_PARAMETER;
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), static_cast<DWORD>(bytes));
}
void REG_Close(REGISTRY_KEY key) { RegCloseKey(key); }
const long REG_SUCCESS = ERROR_SUCCESS;
#else
typedef simreg::Key REGISTRY_KEY;
long REG_OpenQuery(HKEY root, const ACHAR* path, REGISTRY_KEY* key) { return simreg::openKey(root, path, key); }
long REG_Create(HKEY root, const ACHAR* path, REGISTRY_KEY* key) { return simreg::createKey(root, path, key); }
long REG_Query(REGISTRY_KEY key, const ACHAR* name, unsigned char* data, unsigned long* size) {
  unsigned long type = 0;
  return simreg::queryValue(key, name, &type, data, size);
}
long REG_SetString(REGISTRY_KEY key, const ACHAR* name, const ACHAR* text) {
  return simreg::setString(key, name, text);
}
void REG_Close(REGISTRY_KEY key) { simreg::closeKey(key); }
const long REG_SUCCESS = simreg::kSuccess;
#endif

// Decodes `count` UTF-16 units (little-endian bytes) up to the first
// terminator into `text`, which holds MAIN_REGISTRY_TEXT characters. False
// when the text and its terminator need more units than that.
bool MAIN_DecodeUtf16(const unsigned char* bytes, unsigned long count, ACHAR* text) {
  unsigned long end = 0;
  while (end < count && (bytes[2 * end] | bytes[2 * end + 1]) != 0) ++end;
  // end counts the units before the first zero unit, or all count units when none is zero; the
  // terminator needs one more, so 1023 units fit and 1024 do not.
  if (end + 1 > MAIN_REGISTRY_TEXT) return false;
  size_t out = 0;
  // out never runs ahead of k, so every write stays within the end + 1 characters checked above.
  for (unsigned long k = 0; k < end; ++k) {
    const unsigned unit = bytes[2 * k] | (bytes[2 * k + 1] << 8);
#if defined(_WIN32)
    // With a 16-bit wchar_t each unit is copied unchanged, surrogate pairs included.
    text[out++] = static_cast<ACHAR>(unit);
#else
    // With a wider wchar_t, a high surrogate followed by a low one becomes one character: D83D
    // then DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A lone surrogate is copied as it
    // is, and next is read only while k + 1 < end.
    const unsigned next = k + 1 < end ? (bytes[2 * k + 2] | (bytes[2 * k + 3] << 8)) : 0u;
    if (unit >= 0xD800 && unit < 0xDC00 && next >= 0xDC00 && next < 0xE000) {
      text[out++] = static_cast<ACHAR>(0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
      ++k;
    } else {
      text[out++] = static_cast<ACHAR>(unit);
    }
#endif
  }
  text[out] = L'\0';
  return true;
}

// Writes `value` with eight significant digits and keeps its first eight characters.
void MAIN_EightDigits(double value, ACHAR* text) {
  wchar_t digits[64];
  // A failed format leaves an empty text rather than an unterminated one.
  if (std::swprintf(digits, 64, L"%.8g", value) < 0) {
    text[0] = L'\0';
    return;
  }
  size_t n = 0;
  // %.8g of 20190615.1234 gives "20190615", so text needs room for nine characters: eight digits
  // and the terminator.
  for (; n < 8 && digits[n]; ++n) text[n] = digits[n];
  text[n] = L'\0';
}

// The real value of a host variable; false when the host does not give one.
bool MAIN_RealVariable(const ACHAR* name, double* value) {
  struct resbuf rb = {};
  if (acedGetVar(name, &rb) != RTNORM) return false;
  if (rb.restype == RTSTR) {
    // A string answer is released here so it is not leaked before false is returned.
    acutDelString(rb.resval.rstring);
    return false;
  }
  if (rb.restype != RTREAL) return false;
  *value = rb.resval.rreal;
  return true;
}

} // namespace

int ReadRegistryString(HKEY root, const ACHAR* keyPath, const ACHAR* valueName, ACHAR* text) {
  REGISTRY_KEY key = {};
  // A missing key and a missing value print different messages, and callers such as MAIN_Language
  // add their own message after either one.
  if (REG_OpenQuery(root, keyPath, &key) != REG_SUCCESS) {
    acutPrintf(L"\nWarning: Registry Reading Failure. Registry Key not found.");
    return RTERROR;
  }
  // 2 * MAIN_REGISTRY_TEXT bytes hold 1024 UTF-16 units, the same count as the characters of text.
  unsigned char bytes[MAIN_REGISTRY_BYTES];
  unsigned long size = sizeof bytes;
  const long status = REG_Query(key, valueName, bytes, &size);
  // The key is closed before the result is judged, so every path past a successful open closes it.
  REG_Close(key);
  // size / 2 drops an odd last byte, so five bytes give two units; a status failure, an oversized
  // count and a text that is too long all share one message.
  if (status != REG_SUCCESS || size > sizeof bytes || !MAIN_DecodeUtf16(bytes, size / 2, text)) {
    acutPrintf(L"\nError: Registry Reading Failure. String Value not found!");
    return RTERROR;
  }
  return RTNORM;
}

int WriteRegistryString(HKEY root, const ACHAR* keyPath, const ACHAR* valueName, const ACHAR* text) {
  REGISTRY_KEY key = {};
  // Existence is tested with a query-only open first, so a missing key answers 0 and is never made
  // by REG_Create below.
  if (REG_OpenQuery(root, keyPath, &key) != REG_SUCCESS) {
    acutPrintf(L"\nError : Registry Writing Failure. Registry Key not found! ");
    return 0;
  }
  REG_Close(key);
  // A null text is reported only after the key is known to exist, with the write message and
  // RTERROR.
  if (!text || REG_Create(root, keyPath, &key) != REG_SUCCESS) {
    acutPrintf(L"\nError : Registry Writing Failure. String Value not written! ");
    return RTERROR;
  }
  // The key is closed before the status is judged, whatever that status is.
  const long status = REG_SetString(key, valueName, text);
  REG_Close(key);
  if (status != REG_SUCCESS) {
    acutPrintf(L"\nError : Registry Writing Failure. String Value not written! ");
    return RTERROR;
  }
  return RTNORM;
}

int MAIN_Language() {
  ACHAR text[MAIN_REGISTRY_TEXT];
  if (ReadRegistryString(HKEY_LOCAL_MACHINE, MAIN_INSTALLATION_KEY, MAIN_LANGUAGE_VALUE, text) != RTNORM) {
    acutPrintf(L"ERROR: Reading language parameter, possible invalid installation\n.");
    return MAIN_LANGUAGE_ENGLISH;
  }
  // The match is exact and case-sensitive, so "du", "DU " and "NL" all give English.
  return std::wcscmp(text, L"DU") == 0 ? MAIN_LANGUAGE_DUTCH : MAIN_LANGUAGE_ENGLISH;
}

ACHAR* MAIN_CurrentLayer() {
  struct resbuf rb = {};
  // The host string is not released here; ownership passes to the caller, who frees it with
  // acutDelString.
  if (acedGetVar(L"CLAYER", &rb) != RTNORM || rb.restype != RTSTR) return nullptr;
  return rb.resval.rstring;
}

void MAIN_CurrentDate(ACHAR* text) {
  double value = 0.0;
  // The date digits stand before the point of the real, and MAIN_EightDigits keeps only those
  // eight characters.
  if (!MAIN_RealVariable(L"cdate", &value)) {
    text[0] = L'\0';
    return;
  }
  MAIN_EightDigits(value, text);
}

void MAIN_CreationDate(ACHAR* text) {
  double value = 0.0;
  // This follows the same path as MAIN_CurrentDate, reading TduCreate instead of cdate.
  if (!MAIN_RealVariable(L"TduCreate", &value)) {
    text[0] = L'\0';
    return;
  }
  MAIN_EightDigits(value, text);
}

void MAIN_FormatDate(const ACHAR* source, ACHAR* text) {
  // The text starts empty, so every early return leaves an empty string.
  text[0] = L'\0';
  if (!source) return;
  size_t length = 0;
  while (length < 8 && source[length]) ++length;
  // Only the first eight characters are used, so "19991231.5" formats like "19991231"; seven or
  // fewer characters leave the text empty.
  if (length < 8) return;
  // Characters 3-4, 5-6 and 7-8 of YYYYMMDD: year, month and day.
  const ACHAR parts[3][3] = {
      {source[2], source[3], L'\0'}, {source[4], source[5], L'\0'}, {source[6], source[7], L'\0'}};
  // The century digits are dropped: "20190615" gives the parts "19", "06" and "15" and the text
  // "15/06/19", eight characters plus a terminator in the nine allowed.
  std::swprintf(text, 9, L"%ls/%ls/%ls", parts[2], parts[1], parts[0]);
}

int MAIN_DayNumber(const ACHAR* date) {
  static const int monthDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (!date) return -1;
  int day = 0, month = 0, year = 0;
  // %*1lc skips any single separator character, so "01/01/01", "01-01-01" and "15.06.19" all read;
  // fewer than three numbers answer -1.
  if (std::swscanf(date, L"%2d%*1lc%2d%*1lc%2d", &day, &month, &year) != 3) return -1;
  if (year < 0 || year > 99 || month < 1 || month > 12 || day < 1 || day > monthDays[month - 1]) return -1;
  int before = 0;
  for (int m = 0; m < month - 1; ++m) before += monthDays[m];
  // For "01/01/00" the result is 730485 + 0 + (-1)/4, which truncates to 0, + 0 + 1 = 730486. Year
  // 05 adds 5 * 365 + 4/4, which is one extra day.
  return 20 * 36524 + 5 + 365 * year + (year - 1) / 4 + before + day;
}
