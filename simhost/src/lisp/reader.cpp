// The LISP reader: integers, reals, strings, symbols, quote, lists, dotted
// pairs, comments. Numbers are read in the C locale.
#include "lisp/reader.h"
#include <charconv>
#include <climits>
#include <cmath>
#include <cwctype>

namespace simhost::lisp {
namespace {

// Deepest list or quote nesting the reader accepts, which bounds the recursion of read and
// readList.
constexpr int kMaxDepth = 500;

// Keeps a reference to the source, so it must not outlive it; readAll uses it within one call.
// `line` counts from 1 and advances on every newline passed, whether in blanks, comments or
// strings.
class Reader {
public:
  explicit Reader(const std::wstring& s) : src(s) {}

  std::vector<Form> all() {
    std::vector<Form> out;
    for (;;) {
      skipBlanks();
      if (pos >= src.size()) return out;
      // A stray right paren at top level is an error, not skipped.
      if (src[pos] == L')') fail(L"extra right paren");
      // Taken after the blanks, so a form's line is the line of its first character.
      const int start = line;
      out.push_back({read(0), start});
    }
  }

private:
  const std::wstring& src;
  size_t pos = 0;
  int line = 1;

  // Reports the line where reading stopped; for an unclosed list, that is the last line of the
  // source.
  [[noreturn]] void fail(const std::wstring& text) { throw ReadError{text, line}; }

  void skipBlanks() {
    while (pos < src.size()) {
      const wchar_t c = src[pos];
      if (c == L'\n') {
        ++line;
        ++pos;
      } else if (c == L' ' || c == L'\t' || c == L'\r' || c == L'\f' || c == L'\v') {
        ++pos;
      } else if (c == L';') {
        // A block comment ;| ... |; counts its newlines, and without the closing |; it runs to the
        // end of the source. A plain ; comment stops before its newline, which the loop then
        // counts.
        if (pos + 1 < src.size() && src[pos + 1] == L'|') {
          // Block comment ;| ... |;
          const size_t end = src.find(L"|;", pos + 2);
          const size_t stop = end == std::wstring::npos ? src.size() : end + 2;
          for (size_t k = pos; k < stop; ++k)
            if (src[k] == L'\n') ++line;
          pos = stop;
        } else {
          while (pos < src.size() && src[pos] != L'\n') ++pos;
        }
      } else {
        return;
      }
    }
  }

  // Characters that end an atom. The dot is not one, so 1.5 and a.b are each a single token.
  static bool delimiter(wchar_t c) {
    return c == L'(' || c == L')' || c == L'\'' || c == L'"' || c == L';' || c == L' ' || c == L'\t' || c == L'\n' ||
           c == L'\r' || c == L'\f' || c == L'\v';
  }

  V read(int depth) {
    if (depth > kMaxDepth) fail(L"list nested too deeply");
    skipBlanks();
    if (pos >= src.size()) fail(L"malformed list on input (missing right paren)");
    const wchar_t c = src[pos];
    if (c == L'(') {
      ++pos;
      return readList(depth);
    }
    if (c == L')') fail(L"extra right paren");
    if (c == L'\'') {
      ++pos;
      skipBlanks();
      if (pos >= src.size() || src[pos] == L')') fail(L"quote without an expression");
      // 'x reads as (QUOTE x). The quoted form is one level deeper, so long chains of quotes also
      // meet the limit.
      return listOf({mkSym(L"QUOTE"), read(depth + 1)});
    }
    if (c == L'"') return readString();
    return readAtom();
  }

  V readList(int depth) {
    std::vector<V> items;
    V tail;
    for (;;) {
      skipBlanks();
      if (pos >= src.size()) fail(L"malformed list on input (missing right paren)");
      if (src[pos] == L')') {
        ++pos;
        break;
      }
      // A dot marks a pair only after at least one item and before a delimiter, so (a .b) holds
      // the atom .b. Exactly one form and a right paren must follow, so (a . b c) fails.
      if (src[pos] == L'.' && pos + 1 < src.size() && delimiter(src[pos + 1]) && !items.empty()) {
        ++pos;
        tail = read(depth + 1);
        skipBlanks();
        if (pos >= src.size() || src[pos] != L')') fail(L"malformed dotted pair");
        ++pos;
        break;
      }
      items.push_back(read(depth + 1));
    }
    V v = tail;
    // Built back to front so each cell is made once, ending in the dotted tail or nil; () reads as
    // nil.
    for (auto it = items.rbegin(); it != items.rend(); ++it) v = cons(*it, v);
    return v;
  }

  V readString() {
    ++pos;
    std::wstring s;
    for (;;) {
      if (pos >= src.size()) fail(L"string without closing quote");
      const wchar_t c = src[pos++];
      if (c == L'"') break;
      if (c == L'\n') ++line;
      if (c != L'\\') {
        s += c;
        continue;
      }
      if (pos >= src.size()) fail(L"string without closing quote");
      const wchar_t e = src[pos++];
      switch (e) {
      case L'n': s += L'\n'; break;
      case L'r': s += L'\r'; break;
      case L't': s += L'\t'; break;
      case L'e': s += L'\x1b'; break;
      default: s += e; break; // \\ and \" and anything else stand for themselves
      }
    }
    return mkStr(s);
  }

  V readAtom() {
    const size_t start = pos;
    while (pos < src.size() && !delimiter(src[pos])) ++pos;
    const std::wstring tok = src.substr(start, pos - start);
    if (V n = number(tok)) return n;
    const std::wstring u = upper(tok);
    // NIL and T are recognised in any case; mkSym upper-cases every other symbol.
    if (u == L"NIL") return nullptr;
    if (u == L"T") return mkT();
    return mkSym(tok);
  }

  // An ASCII token is a number only in this shape: an optional sign, then digits with at most one
  // point, then an optional exponent that follows a digit and has at least one character after its
  // own optional sign. So .5 and 5. are reals, while 1e, e5 and 1e5.2 read as symbols.
  static V number(const std::wstring& tok) {
    std::string s;
    for (wchar_t c : tok) {
      if (c > 127) return nullptr;
      s += static_cast<char>(c);
    }
    if (s.empty()) return nullptr;
    size_t i = (s[0] == '+' || s[0] == '-') ? 1 : 0;
    bool digits = false, point = false, exponent = false;
    for (size_t k = i; k < s.size(); ++k) {
      const char c = s[k];
      if (c >= '0' && c <= '9') digits = true;
      else if (c == '.' && !point && !exponent) point = true;
      else if ((c == 'e' || c == 'E') && digits && !exponent) {
        exponent = true;
        if (k + 1 < s.size() && (s[k + 1] == '+' || s[k + 1] == '-')) ++k;
        if (k + 1 >= s.size()) return nullptr;
      } else {
        return nullptr;
      }
    }
    if (!digits) return nullptr;
    // from_chars takes no leading plus, so it is skipped; a minus stays.
    const char* b = s.c_str() + (s[0] == '+' ? 1 : 0);
    const char* e = s.c_str() + s.size();
    if (!point && !exponent) {
      long long v = 0;
      auto r = std::from_chars(b, e, v);
      // An integer beyond 32 bits falls through and reads as a real: 3000000000 becomes
      // 3000000000.0.
      if (r.ec == std::errc() && r.ptr == e && v >= INT_MIN && v <= INT_MAX) return mkInt(static_cast<int32_t>(v));
    }
    double d = 0;
    auto r = std::from_chars(b, e, d);
    // 1e999 reads as positive infinity, and -1e999 as negative infinity.
    if (r.ec == std::errc::result_out_of_range) return mkReal(s[0] == '-' ? -HUGE_VAL : HUGE_VAL);
    if (r.ec != std::errc() || r.ptr != e) return nullptr;
    return mkReal(d);
  }
};

} // namespace

std::vector<Form> readAll(const std::wstring& source) { return Reader(source).all(); }

} // namespace simhost::lisp
