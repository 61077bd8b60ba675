// The registry: Win32 calls on Windows, an in-memory stand-in elsewhere.
// Every access is logged.
#include "simhost/registry.h"
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include "db/db.h"
#include "db/utf.h"
#if defined(_WIN32)
#include <windows.h>
#endif

namespace simhost {
namespace {

std::wstring rootName(simreg::Root r) { return r == simreg::LocalMachine ? L"HKLM" : L"HKCU"; }

// Each log line is the action text, then " -> ", then the status, e.g. "open HKLM\Software -> 0".
// Zero means success on both the Win32 path and the in-memory path.
void logAccess(const std::wstring& what, long status) {
  logEvent(EventKind::Registry, what + L" -> " + std::to_wstring(status));
}

// Encodes a wide string as little-endian UTF-16 bytes, low byte first in each unit, so "ab" with a
// terminator becomes 61 00 62 00 00 00. A code point above 0xFFFF becomes a surrogate pair. For
// U+1F600, cp becomes 0xF600, which gives 0xD800+0x3D = 0xD83D and 0xDC00+0x200 = 0xDE00.
std::vector<unsigned char> utf16(const std::wstring& s, bool terminator) {
  std::vector<unsigned char> out;
  auto unit = [&](uint32_t u) {
    out.push_back(static_cast<unsigned char>(u & 0xFF));
    out.push_back(static_cast<unsigned char>(u >> 8));
  };
  for (wchar_t c : s) {
    uint32_t cp = static_cast<uint32_t>(c);
    // This branch is reachable only where wchar_t is wider than 16 bits. With a 16-bit wchar_t,
    // surrogates already in the string pass through unchanged as single units.
    if (cp > 0xFFFF) {
      cp -= 0x10000;
      unit(0xD800 + (cp >> 10));
      unit(0xDC00 + (cp & 0x3FF));
    } else {
      unit(cp);
    }
  }
  if (terminator) unit(0);
  return out;
}

#if !defined(_WIN32)
// ---- the stand-in --------------------------------------------------------------------------
struct Value {
  // The type number is kept exactly as the caller gave it. The bytes are the raw data that
  // queryValue copies back out.
  unsigned long type = 0;
  std::vector<unsigned char> bytes;
};
struct KeyData {
  std::map<std::wstring, Value> values; // by upper-case name
};
// keys maps each canonical key id to its values. open maps every handle handed out by open() to
// the id it names. next feeds the numbers used to make new handles.
struct Store {
  std::map<std::wstring, KeyData> keys; // by "HKLM\PATH" in upper case
  std::map<void*, std::wstring> open;
  int next = 1;
};
// A function-local static, so the store is built on first use and shared by every call in the
// process.
Store& store() {
  static Store s;
  return s;
}
// Builds the canonical id. Leading and trailing backslashes are trimmed, the root prefix is added,
// and the whole id is upper-cased. So "\Software\Foo\" and "software\foo" under LocalMachine both
// become "HKLM\SOFTWARE\FOO". Interior doubled backslashes are kept.
std::wstring keyId(simreg::Root root, const std::wstring& path) {
  std::wstring p = path;
  while (!p.empty() && p.back() == L'\\') p.pop_back();
  while (!p.empty() && p.front() == L'\\') p.erase(0, 1);
  return db::upper(rootName(root) + L"\\" + p);
}
#endif

// Writes one value, creating the key and its parents as needed. Seeding and setRegistryValue use
// this path, unlike the handle-based simreg calls. On Windows the key is opened in the 64-bit view
// and closed before returning.
bool putValue(simreg::Root root, const std::wstring& path, const std::wstring& name, unsigned long type,
              const std::vector<unsigned char>& bytes) {
#if defined(_WIN32)
  HKEY key;
  if (RegCreateKeyExW(root == simreg::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, path.c_str(), 0, nullptr,
                      REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return false;
  // An empty name passes null, which writes the key's default value; this is what "@" in .reg text
  // parses to.
  const LONG rc = RegSetValueExW(key, name.empty() ? nullptr : name.c_str(), 0, type, bytes.data(),
                                 static_cast<DWORD>(bytes.size()));
  RegCloseKey(key);
  return rc == ERROR_SUCCESS;
#else
  // On this path the write cannot fail, so putValue returns true every time.
  std::wstring id = keyId(root, path);
  // Parent keys exist too.
  for (size_t k = id.find(L'\\'); k != std::wstring::npos; k = id.find(L'\\', k + 1)) store().keys[id.substr(0, k)];
  // Names are stored upper-cased, so names that differ only by case share one slot. A repeated
  // write replaces both the type and the bytes.
  store().keys[id].values[db::upper(name)] = {type, bytes};
  return true;
#endif
}

// ---- .reg text ------------------------------------------------------------------------------
std::wstring toWide(const std::string& text) {
  std::wstring out;
  // A leading FF FE means UTF-16LE, read two bytes per unit; an odd trailing byte is dropped. Each
  // unit becomes one wchar_t, and surrogate pairs are not combined. Otherwise an optional UTF-8
  // BOM is skipped and the rest is decoded as UTF-8.
  if (text.size() >= 2 && static_cast<unsigned char>(text[0]) == 0xFF && static_cast<unsigned char>(text[1]) == 0xFE) {
    for (size_t i = 2; i + 1 < text.size(); i += 2)
      out += static_cast<wchar_t>(static_cast<unsigned char>(text[i]) | (static_cast<unsigned char>(text[i + 1]) << 8));
    return out;
  }
  size_t i = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  for (; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out += static_cast<wchar_t>(c);
      continue;
    }
    uint32_t cp = 0;
    if (decodeUtf8At(text, i, cp)) appendCodePoint(out, cp);
    else out += static_cast<wchar_t>(c); // Latin-1 text
  }
  return out;
}

// Parses hex bytes separated by commas, spaces or tabs and appends them to out. Empty fields are
// skipped, so "01,,ff" yields 01 FF. A field of more than two digits, such as "100", fails, and so
// does any non-hex character. Bytes appended before a failure stay in out, but the caller then
// fails the whole line.
bool hexBytes(const std::wstring& s, std::vector<unsigned char>& out) {
  std::wstring digits;
  for (wchar_t c : s) {
    if (c == L',' || c == L' ' || c == L'\t') {
      if (!digits.empty()) {
        if (digits.size() > 2) return false;
        out.push_back(static_cast<unsigned char>(std::stoul(digits, nullptr, 16)));
        digits.clear();
      }
      continue;
    }
    if (!iswxdigit(static_cast<wint_t>(c))) return false;
    digits += c;
  }
  if (!digits.empty()) {
    if (digits.size() > 2) return false;
    out.push_back(static_cast<unsigned char>(std::stoul(digits, nullptr, 16)));
  }
  return true;
}

} // namespace

// Works in two passes. The first joins continued hex lines into logical lines, each keeping the
// number of its first physical line for messages. The second parses each logical line as a key
// header or a value and writes it at once. It stops at the first error with "line N: reason" in
// error; values written before that line remain.
bool seedRegistry(const std::string& regText, std::wstring* error) {
  const std::wstring text = toWide(regText);
  // Logical lines: a trailing "\" continues a hex list on the next line.
  std::vector<std::pair<size_t, std::wstring>> lines;
  std::wstringstream in(text);
  std::wstring line;
  size_t number = 0;
  while (std::getline(in, line)) {
    ++number;
    // Dropping the CR lets CRLF files parse the same way as LF files.
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    // A line joins the previous one only if that one ends in "\" and contains "=hex", so a
    // trailing backslash in a string value starts no continuation. The backslash is removed and
    // the next line's leading blanks are skipped: "hex:01,\" followed by "  02" becomes
    // "hex:01,02".
    if (!lines.empty() && !lines.back().second.empty() && lines.back().second.back() == L'\\' &&
        lines.back().second.find(L"=hex") != std::wstring::npos) {
      lines.back().second.pop_back();
      size_t b = line.find_first_not_of(L" \t");
      lines.back().second += b == std::wstring::npos ? L"" : line.substr(b);
      continue;
    }
    lines.push_back({number, line});
  }
  // Returns false so that each caller can simply write return fail(...). The error output is
  // optional.
  auto fail = [&](size_t n, const std::wstring& why) {
    if (error) *error = L"line " + std::to_wstring(n) + L": " + why;
    return false;
  };
  bool haveKey = false;
  simreg::Root root = simreg::LocalMachine;
  std::wstring path;
  for (const auto& [n, raw] : lines) {
    const size_t b = raw.find_first_not_of(L" \t");
    if (b == std::wstring::npos) continue;
    const std::wstring l = raw.substr(b);
    // Comment lines and either .reg header line are skipped wherever they appear, not only at the
    // top of the file.
    if (l[0] == L';' || l.rfind(L"Windows Registry Editor", 0) == 0 || l == L"REGEDIT4") continue;
    if (l[0] == L'[') {
      const size_t e = l.find(L']');
      if (e == std::wstring::npos) return fail(n, L"\"]\" missing");
      // Any text after "]" on the same line is ignored.
      std::wstring full = l.substr(1, e - 1);
      if (!full.empty() && full[0] == L'-') return fail(n, L"key deletion is not supported");
      // The root is the text before the first backslash, matched without regard to case. "[HKLM]"
      // with no backslash names the root itself, with an empty path.
      const size_t slash = full.find(L'\\');
      const std::wstring r = db::upper(full.substr(0, slash));
      if (r == L"HKEY_LOCAL_MACHINE" || r == L"HKLM") root = simreg::LocalMachine;
      else if (r == L"HKEY_CURRENT_USER" || r == L"HKCU") root = simreg::CurrentUser;
      else return fail(n, L"unknown root " + r);
      path = slash == std::wstring::npos ? L"" : full.substr(slash + 1);
      haveKey = true;
      continue;
    }
    if (!haveKey) return fail(n, L"value outside a key");
    std::wstring name;
    size_t k = 0;
    if (l[0] == L'@') {
      k = 1;
    } else if (l[0] == L'"') {
      // Inside a quoted name, a backslash takes the next character literally, so "a\"b" names a"b.
      // When the loop ends, k is on the closing quote; the increment below moves past it.
      for (k = 1; k < l.size() && l[k] != L'"'; ++k) {
        if (l[k] == L'\\' && k + 1 < l.size()) ++k;
        name += l[k];
      }
      if (k >= l.size()) return fail(n, L"unterminated value name");
      ++k;
    } else {
      return fail(n, L"value name expected");
    }
    // The "=" must follow the name directly; spaces around it are not accepted.
    if (k >= l.size() || l[k] != L'=') return fail(n, L"\"=\" expected");
    const std::wstring v = l.substr(k + 1);
    unsigned long type = simreg::kString;
    std::vector<unsigned char> bytes;
    // String values are unescaped the same way as names and stored with a terminating zero as
    // kString. Text after the closing quote is ignored.
    if (!v.empty() && v[0] == L'"') {
      std::wstring s;
      size_t m = 1;
      for (; m < v.size() && v[m] != L'"'; ++m) {
        if (v[m] == L'\\' && m + 1 < v.size()) ++m;
        s += v[m];
      }
      if (m >= v.size()) return fail(n, L"unterminated string");
      bytes = utf16(s, true);
    } else if (v.rfind(L"dword:", 0) == 0) {
      const std::wstring h = v.substr(6);
      // A dword takes one to eight hex digits and is stored little-endian, so dword:00000102 gives
      // bytes 02 01 00 00.
      if (h.empty() || h.size() > 8 || h.find_first_not_of(L"0123456789abcdefABCDEF") != std::wstring::npos)
        return fail(n, L"bad dword");
      const unsigned long d = std::stoul(h, nullptr, 16);
      type = simreg::kDword;
      for (int s = 0; s < 4; ++s) bytes.push_back(static_cast<unsigned char>((d >> (8 * s)) & 0xFF));
    } else if (v.rfind(L"hex", 0) == 0) {
      size_t colon = v.find(L':');
      if (colon == std::wstring::npos) return fail(n, L"bad hex value");
      type = simreg::kBinary;
      if (v.size() > 3 && v[3] == L'(') {
        const size_t close = v.find(L')');
        if (close == std::wstring::npos || close > colon) return fail(n, L"bad hex type");
        // stoul throws on empty or non-hex text, such as in "hex():", and that throw is reported
        // as a bad type.
        try {
          type = std::stoul(v.substr(4, close - 4), nullptr, 16);
        } catch (...) {
          return fail(n, L"bad hex type");
        }
      }
      if (!hexBytes(v.substr(colon + 1), bytes)) return fail(n, L"bad hex bytes");
    } else if (v == L"-") {
      return fail(n, L"value deletion is not supported");
    } else {
      return fail(n, L"value expected");
    }
    // Each value is written as soon as it is parsed, then logged with status 0.
    if (!putValue(root, path, name, type, bytes)) return fail(n, L"cannot write " + rootName(root) + L"\\" + path);
    logAccess(L"seed " + rootName(root) + L"\\" + path + L" \"" + name + L"\"", 0);
  }
  return true;
}

bool seedRegistryFile(const std::wstring& path, std::wstring* error) {
  // The file is read whole in binary mode, so toWide can detect the encoding from its first bytes.
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  if (!in) {
    if (error) *error = L"cannot open " + path;
    return false;
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  return seedRegistry(ss.str(), error);
}

bool setRegistryValue(simreg::Root root, const std::wstring& path, const std::wstring& name, unsigned long type,
                      const std::vector<unsigned char>& bytes) {
  const bool ok = putValue(root, path, name, type, bytes);
  // Unlike seeding, this logs the real outcome: 0 on success, 1 on failure.
  logAccess(L"set raw " + rootName(root) + L"\\" + path + L" \"" + name + L"\"", ok ? 0 : 1);
  return ok;
}

// Removes a key together with all its subkeys, and logs status 0 in either build. In memory, a
// match is the exact id or an id starting with id plus "\", so deleting "A\B" leaves "A\BC" in
// place. Entries in the open map keep their ids.
void deleteRegistryKey(simreg::Root root, const std::wstring& path) {
#if defined(_WIN32)
  RegDeleteTreeW(root == simreg::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, path.c_str());
#else
  const std::wstring id = keyId(root, path);
  for (auto it = store().keys.begin(); it != store().keys.end();) {
    if (it->first == id || it->first.rfind(id + L"\\", 0) == 0) it = store().keys.erase(it);
    else ++it;
  }
#endif
  logAccess(L"delete " + rootName(root) + L"\\" + path, 0);
}

} // namespace simhost

namespace simreg {
using simhost::logAccess;
using simhost::rootName;

#if defined(_WIN32)
static HKEY rootKey(Root r) { return r == LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }

// Opens an existing key for querying only, in the 64-bit view. On failure *key is set to null. The
// Win32 status is both logged and returned.
long openKey(Root root, const wchar_t* path, Key* key) {
  if (!path || !key) return ERROR_INVALID_PARAMETER;
  HKEY h = nullptr;
  const long rc = RegOpenKeyExW(rootKey(root), path, 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY, &h);
  *key = rc == ERROR_SUCCESS ? h : nullptr;
  logAccess(L"open " + rootName(root) + L"\\" + path, rc);
  return rc;
}

// Opens the key, or creates it if absent, with full access in the 64-bit view. On failure *key is
// null.
long createKey(Root root, const wchar_t* path, Key* key) {
  if (!path || !key) return ERROR_INVALID_PARAMETER;
  HKEY h = nullptr;
  const long rc = RegCreateKeyExW(rootKey(root), path, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                  KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr, &h, nullptr);
  *key = rc == ERROR_SUCCESS ? h : nullptr;
  logAccess(L"create " + rootName(root) + L"\\" + path, rc);
  return rc;
}

// *size goes in as the buffer size and comes back as the size Win32 reports. A null size passes
// null, so the call asks only for the type or whether the value exists.
long queryValue(Key key, const wchar_t* name, unsigned long* type, unsigned char* data, unsigned long* size) {
  DWORD t = 0, n = size ? *size : 0;
  const long rc = RegQueryValueExW(static_cast<HKEY>(key), name, nullptr, &t, data, size ? &n : nullptr);
  if (type) *type = t;
  if (size) *size = n;
  logAccess(L"query \"" + std::wstring(name ? name : L"") + L"\"", rc);
  return rc;
}

// Stored as REG_SZ, with the terminating zero counted in the size.
long setString(Key key, const wchar_t* name, const wchar_t* value) {
  if (!value) return ERROR_INVALID_PARAMETER;
  const auto bytes = simhost::utf16(value, true);
  const long rc =
      RegSetValueExW(static_cast<HKEY>(key), name, 0, REG_SZ, bytes.data(), static_cast<DWORD>(bytes.size()));
  logAccess(L"set \"" + std::wstring(name ? name : L"") + L"\"", rc);
  return rc;
}

long closeKey(Key key) {
  const long rc = RegCloseKey(static_cast<HKEY>(key));
  logAccess(L"close", rc);
  return rc;
}
#else
using simhost::store;

// Shared body of openKey and createKey for the in-memory store. Create adds the key and every
// parent prefix, while open needs the exact id to exist. Each success makes a new handle from
// next*16, so handles run 16, 32, 48 and so on, are never null and are not reused. Opening one key
// twice gives two handles.
static long open(Root root, const wchar_t* path, Key* key, bool create, const wchar_t* verb) {
  if (!path || !key) return 87; // ERROR_INVALID_PARAMETER
  const std::wstring id = simhost::keyId(root, path);
  long rc = kSuccess;
  if (create) {
    for (size_t k = id.find(L'\\'); k != std::wstring::npos; k = id.find(L'\\', k + 1)) store().keys[id.substr(0, k)];
    store().keys[id];
  } else if (!store().keys.count(id)) {
    rc = kNotFound;
  }
  *key = nullptr;
  if (rc == kSuccess) {
    Key h = reinterpret_cast<Key>(static_cast<intptr_t>(store().next++ * 16));
    store().open[h] = id;
    *key = h;
  }
  logAccess(std::wstring(verb) + L" " + rootName(root) + L"\\" + path, rc);
  return rc;
}

long openKey(Root root, const wchar_t* path, Key* key) { return open(root, path, key, false, L"open"); }
long createKey(Root root, const wchar_t* path, Key* key) { return open(root, path, key, true, L"create"); }

// A handle is valid only while it is in the open map and its key still exists. The name lookup
// ignores case, and a null name means the default value. If the buffer is smaller than the value,
// the result is kMoreData and nothing is copied. Whenever the value is found and size is given,
// *size gets the needed length, so a call with null data learns the size first.
long queryValue(Key key, const wchar_t* name, unsigned long* type, unsigned char* data, unsigned long* size) {
  long rc = kSuccess;
  auto h = store().open.find(key);
  const std::wstring what = L"query \"" + std::wstring(name ? name : L"") + L"\"";
  if (h == store().open.end() || !store().keys.count(h->second)) {
    rc = kInvalidHandle;
  } else {
    auto& values = store().keys[h->second].values;
    auto v = values.find(simhost::db::upper(name ? name : L""));
    if (v == values.end()) {
      rc = kNotFound;
    } else {
      if (type) *type = v->second.type;
      const unsigned long need = static_cast<unsigned long>(v->second.bytes.size());
      if (data && size) {
        if (*size < need) rc = kMoreData;
        else if (need) std::memcpy(data, v->second.bytes.data(), need);
      } else if (data && !size) {
        rc = 87;
      }
      if (size) *size = need;
    }
  }
  logAccess(what, rc);
  return rc;
}

long setString(Key key, const wchar_t* name, const wchar_t* value) {
  long rc = kSuccess;
  auto h = store().open.find(key);
  if (!value) rc = 87;
  else if (h == store().open.end()) rc = kInvalidHandle;
  else store().keys[h->second].values[simhost::db::upper(name ? name : L"")] = {kString, simhost::utf16(value, true)};
  logAccess(L"set \"" + std::wstring(name ? name : L"") + L"\"", rc);
  return rc;
}

long closeKey(Key key) {
  // Closing a handle removes it, so closing it again returns kInvalidHandle.
  const long rc = store().open.erase(key) ? kSuccess : kInvalidHandle;
  logAccess(L"close", rc);
  return rc;
}
#endif

} // namespace simreg
