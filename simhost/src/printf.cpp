// acutPrintf and acedAlert: the host's wide format convention (%s and %ls take
// a wide string, %hs and %S a narrow one, %c a wide character), formatted by our
// own code in the C locale whatever the process locale.
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include "internal.h"

using namespace simhost;

namespace {

// Flags, width and precision of one conversion. A width of 0 pads nothing, and a precision of -1
// means none was given, which is not the same as an explicit ".0".
struct Spec {
  bool left = false, plus = false, space = false, alt = false, zero = false;
  int width = 0;
  int precision = -1;
};

enum class Length { None, hh, h, l, ll, L, z, j, t, w };

// Pads body to sp.width: spaces after it when left-justified, zeros after the first signLen
// characters when zero-filled, otherwise spaces before it. For example, "-3.5" at width 7 with the
// 0 flag and signLen 1 gives "-0003.5". A body already as wide as the width is appended unchanged.
void pad(std::wstring& out, const std::wstring& body, const Spec& sp, size_t signLen = 0) {
  const size_t len = body.size();
  if (static_cast<int>(len) >= sp.width) {
    out += body;
    return;
  }
  const size_t fill = static_cast<size_t>(sp.width) - len;
  if (sp.left) {
    out += body;
    out.append(fill, L' ');
  } else if (sp.zero) {
    out += body.substr(0, signLen);
    out.append(fill, L'0');
    out += body.substr(signLen);
  } else {
    out.append(fill, L' ');
    out += body;
  }
}

// Digits are written into a small buffer and appended in place: progress lines
// come by the million.
void formatInteger(std::wstring& out, unsigned long long mag, bool negative, bool isSigned, int base, bool upper,
                   Spec sp) {
  // Digits are written backwards from the end of the buffer, so first ends up at the most
  // significant one. 72 is more than the 22 digits the largest value takes in base 8, the smallest
  // base used.
  wchar_t digits[72];
  size_t n = 0;
  const wchar_t* set = upper ? L"0123456789ABCDEF" : L"0123456789abcdef";
  // A zero magnitude yields no digits (n stays 0), and the lines below decide whether a 0 is
  // written.
  for (unsigned long long v = mag; v; v /= static_cast<unsigned>(base))
    digits[sizeof digits / sizeof *digits - ++n] = set[v % static_cast<unsigned>(base)];
  const wchar_t* first = digits + sizeof digits / sizeof *digits - n;
  size_t zeros = 0; // written before the digits
  // A precision is the minimum digit count and cancels the 0 flag, so "%.0d" of 0 writes nothing,
  // while "%d" of 0 writes one "0".
  if (sp.precision >= 0) {
    sp.zero = false;
    if (static_cast<int>(n) < sp.precision) zeros = static_cast<size_t>(sp.precision) - n;
  } else if (n == 0) {
    zeros = 1;
  }
  // At most two characters: a sign or "0x"/"0X", never both, since hex callers pass isSigned
  // false.
  wchar_t prefix[2];
  size_t pn = 0;
  if (isSigned) {
    if (negative) prefix[pn++] = L'-';
    else if (sp.plus) prefix[pn++] = L'+';
    else if (sp.space) prefix[pn++] = L' ';
  }
  // The alternate form adds nothing for 0, so "%#x" of 0 is "0".
  if (sp.alt && mag != 0) {
    if (base == 16) {
      prefix[pn++] = L'0';
      prefix[pn++] = upper ? L'X' : L'x';
    } else if (base == 8 && zeros == 0) {
      zeros = 1; // an octal number of the alternate form starts with 0
    }
  }
  // Order: fill spaces, prefix, fill zeros, precision zeros, digits, trailing spaces. For example,
  // "%#08x" of 255 gives len 4 and fill 4, which yields "0x0000ff".
  const size_t len = pn + zeros + n;
  const size_t fill = static_cast<int>(len) >= sp.width ? 0 : static_cast<size_t>(sp.width) - len;
  if (fill && !sp.left && !sp.zero) out.append(fill, L' ');
  out.append(prefix, pn);
  if (fill && !sp.left && sp.zero) out.append(fill, L'0');
  out.append(zeros, L'0');
  out.append(first, n);
  if (fill && sp.left) out.append(fill, L' ');
}

// Formats the magnitude with std::to_chars, which ignores the locale; sign, case and padding are
// handled here. The sign comes from signbit, so -0.0 prints as "-0.000000".
void formatFloat(std::wstring& out, double v, wchar_t conv, Spec sp) {
  const bool upper = conv == L'F' || conv == L'E' || conv == L'G' || conv == L'A';
  const bool negative = std::signbit(v);
  std::wstring prefix = negative ? L"-" : (sp.plus ? L"+" : (sp.space ? L" " : L""));
  const double a = std::fabs(v);
  std::string body;
  // The 0 flag is dropped so that "nan" and "inf" are padded with spaces; upper case turns them
  // into "NAN" and "INF".
  if (std::isnan(v) || std::isinf(v)) {
    body = std::isnan(v) ? "nan" : "inf";
    sp.zero = false;
  } else {
    // A result that does not fit in buf, for instance because of a very large precision, makes
    // to_chars report an error, and the body then becomes "?".
    char buf[400];
    std::to_chars_result res{};
    const int prec = sp.precision < 0 ? 6 : sp.precision;
    switch (conv) {
    case L'f':
    case L'F': res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::fixed, prec); break;
    case L'e':
    case L'E': res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, prec); break;
    case L'a':
    case L'A':
      res = sp.precision < 0 ? std::to_chars(buf, buf + sizeof buf, a, std::chars_format::hex)
                             : std::to_chars(buf, buf + sizeof buf, a, std::chars_format::hex, prec);
      break;
    // For g and G, a precision of 0 counts as 1, as in printf.
    default: res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::general, prec == 0 ? 1 : prec); break;
    }
    if (res.ec != std::errc()) {
      body = '?';
    } else {
      body.assign(buf, res.ptr);
      // to_chars writes hex floats without a prefix, so 1.0 gives "1p+0" and "0x" is added here.
      if (conv == L'a' || conv == L'A') body = "0x" + body;
      // The alternate form always keeps a point: "%#.0f" of 3 gives "3." and "%#.0e" gives
      // "3.e+00", with the point placed before the exponent.
      if (sp.alt && body.find('.') == std::string::npos) {
        const auto e = body.find_first_of("ep");
        if (e == std::string::npos) body += '.';
        else body.insert(e, 1, '.');
      }
    }
  }
  // The body is ASCII only, so widening char by char is exact.
  std::wstring w(body.begin(), body.end());
  if (upper)
    for (auto& c : w) c = static_cast<wchar_t>(std::towupper(c));
  // Passing the prefix length puts zero fill after the sign: "%+06.1f" of 2 gives "+002.0".
  pad(out, prefix + w, sp, prefix.size());
}

// Cuts the string to the precision, then pads it with spaces only; the 0 flag never applies to
// strings.
void formatString(std::wstring& out, const std::wstring& s, const Spec& sp) {
  std::wstring body = s;
  if (sp.precision >= 0 && static_cast<int>(body.size()) > sp.precision) body.resize(static_cast<size_t>(sp.precision));
  Spec p = sp;
  p.zero = false;
  pad(out, body, p);
}

// Each byte becomes the code point of the same value, with no UTF-8 decoding, so a two-byte UTF-8
// character turns into two wide characters.
std::wstring narrowToWide(const char* s) {
  std::wstring w;
  for (; *s; ++s) w += static_cast<wchar_t>(static_cast<unsigned char>(*s));
  return w;
}

} // namespace

namespace simhost::detail {

std::wstring formatHost(const ACHAR* format, va_list ap) {
  std::wstring out;
  formatHostTo(out, format, ap);
  return out;
}

// Walks the format once and consumes the va_list in argument order: a * width, then a * precision,
// then the value. out is cleared first, and a null format leaves it empty.
void formatHostTo(std::wstring& out, const ACHAR* format, va_list ap) {
  out.clear();
  if (!format) return;
  for (const wchar_t* p = format; *p; ++p) {
    if (*p != L'%') {
      out += *p;
      continue;
    }
    const wchar_t* start = p++;
    Spec sp;
    for (;; ++p) {
      if (*p == L'-') sp.left = true;
      else if (*p == L'+') sp.plus = true;
      else if (*p == L' ') sp.space = true;
      else if (*p == L'#') sp.alt = true;
      else if (*p == L'0') sp.zero = true;
      else break;
    }
    // A negative * width means left-justified with the absolute width, as in printf.
    if (*p == L'*') {
      int w = va_arg(ap, int);
      if (w < 0) sp.left = true, w = -w;
      sp.width = w;
      ++p;
    } else {
      while (*p >= L'0' && *p <= L'9') sp.width = sp.width * 10 + (*p++ - L'0');
    }
    // A "." with no digits is precision 0; a negative * precision counts as none given.
    if (*p == L'.') {
      ++p;
      if (*p == L'*') {
        const int pr = va_arg(ap, int);
        sp.precision = pr < 0 ? -1 : pr;
        ++p;
      } else {
        sp.precision = 0;
        while (*p >= L'0' && *p <= L'9') sp.precision = sp.precision * 10 + (*p++ - L'0');
      }
    }
    // The - flag overrides the 0 flag.
    if (sp.left) sp.zero = false;
    // The caps bound how much a single conversion can append.
    if (sp.width > 100000) sp.width = 100000;
    if (sp.precision > 100000) sp.precision = 100000;
    Length len = Length::None;
    // hh is tested before h and ll before l so that the longer form wins.
    if (p[0] == L'h' && p[1] == L'h') len = Length::hh, p += 2;
    else if (*p == L'h') len = Length::h, ++p;
    else if (p[0] == L'l' && p[1] == L'l') len = Length::ll, p += 2;
    else if (*p == L'l') len = Length::l, ++p;
    else if (*p == L'L') len = Length::L, ++p;
    else if (p[0] == L'I' && p[1] == L'6' && p[2] == L'4') len = Length::ll, p += 3;
    else if (p[0] == L'I' && p[1] == L'3' && p[2] == L'2') len = Length::None, p += 3;
    else if (*p == L'I' || *p == L'z') len = Length::z, ++p;
    else if (*p == L'j') len = Length::j, ++p;
    else if (*p == L't') len = Length::t, ++p;
    else if (*p == L'w') len = Length::w, ++p;
    // conv is the terminating null when the format ends right after the spec; the default case
    // handles this.
    const wchar_t conv = *p;
    switch (conv) {
    case L'd':
    case L'i': {
      long long v;
      switch (len) {
      // hh and h arguments arrive promoted to int and are narrowed back here.
      case Length::hh: v = static_cast<signed char>(va_arg(ap, int)); break;
      case Length::h: v = static_cast<short>(va_arg(ap, int)); break;
      case Length::l: v = va_arg(ap, long); break;
      case Length::ll: v = va_arg(ap, long long); break;
      case Length::z:
      case Length::t: v = va_arg(ap, ptrdiff_t); break;
      case Length::j: v = va_arg(ap, intmax_t); break;
      default: v = va_arg(ap, int); break;
      }
      // The magnitude is negated in unsigned arithmetic, so LLONG_MIN gives 2^63 without overflow.
      const unsigned long long mag =
          v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
      formatInteger(out, mag, v < 0, true, 10, false, sp);
      break;
    }
    case L'u':
    case L'o':
    case L'x':
    case L'X': {
      unsigned long long v;
      switch (len) {
      case Length::hh: v = static_cast<unsigned char>(va_arg(ap, unsigned)); break;
      case Length::h: v = static_cast<unsigned short>(va_arg(ap, unsigned)); break;
      case Length::l: v = va_arg(ap, unsigned long); break;
      case Length::ll: v = va_arg(ap, unsigned long long); break;
      case Length::z:
      case Length::t: v = va_arg(ap, size_t); break;
      case Length::j: v = va_arg(ap, uintmax_t); break;
      default: v = va_arg(ap, unsigned); break;
      }
      const int base = conv == L'u' ? 10 : conv == L'o' ? 8 : 16;
      formatInteger(out, v, false, false, base, conv == L'X', sp);
      break;
    }
    case L'f':
    case L'F':
    case L'e':
    case L'E':
    case L'g':
    case L'G':
    case L'a':
    case L'A': {
      const double v = len == Length::L ? static_cast<double>(va_arg(ap, long double)) : va_arg(ap, double);
      formatFloat(out, v, conv, sp);
      break;
    }
    case L's':
    case L'S': {
      // Host convention: %s is wide unless h is given, and %S is narrow unless l or w is given.
      const bool wide = conv == L's' ? len != Length::h : (len == Length::l || len == Length::w);
      if (wide) {
        const wchar_t* s = va_arg(ap, const wchar_t*);
        formatString(out, s ? s : L"(null)", sp);
      } else {
        const char* s = va_arg(ap, const char*);
        formatString(out, s ? narrowToWide(s) : L"(null)", sp);
      }
      break;
    }
    case L'c':
    case L'C': {
      // A narrow character is masked to a byte, so it maps to the code point of that byte.
      const int c = va_arg(ap, int);
      const bool wide = conv == L'c' ? len != Length::h : (len == Length::l || len == Length::w);
      const wchar_t ch = wide ? static_cast<wchar_t>(c) : static_cast<wchar_t>(static_cast<unsigned char>(c));
      Spec s = sp;
      s.precision = -1;
      formatString(out, std::wstring(1, ch), s);
      break;
    }
    case L'p': {
      const void* v = va_arg(ap, const void*);
      Spec s = sp;
      // Upper-case hex, zero-padded to two digits per pointer byte (16 on a 64-bit target), with
      // no "0x".
      s.precision = static_cast<int>(2 * sizeof(void*));
      formatInteger(out, static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(v)), false, false, 16, true, s);
      break;
    }
    // The pointer is consumed so that later arguments stay aligned, but nothing is written through
    // it.
    case L'n':
      (void)va_arg(ap, void*);
      logEvent(EventKind::Fail, L"acutPrintf: %n is refused");
      break;
    case L'%': out += L'%'; break;
    // If the format ends after "%", the text from "%" on is written and p steps back, so the
    // loop's ++p lands on the null and stops: "50%" prints "50%".
    default:
      // Unknown conversion: written as it stands.
      out.append(start, conv ? p + 1 : p);
      if (!conv) --p;
      break;
    }
  }
}

std::wstring formatHostText(const ACHAR* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::wstring s = formatHost(format, ap);
  va_end(ap);
  return s;
}

} // namespace simhost::detail

// Returns the length in wide characters of the text logged as a Print event.
int acutPrintf(const ACHAR* format, ...) {
  va_list ap;
  va_start(ap, format);
  // One buffer for every call: a run prints a progress line per point.
  static std::wstring text;
  simhost::detail::formatHostTo(text, format, ap);
  va_end(ap);
  logEvent(EventKind::Print, text);
  const int length = static_cast<int>(text.size());
  // A buffer grown past 65536 characters is released, so a single long line does not keep its
  // memory for the rest of the run.
  if (text.capacity() > 65536) std::wstring().swap(text);
  return length;
}
