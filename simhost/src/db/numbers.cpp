// Number text in the C locale.
#include "db/numbers.h"
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace simhost {

namespace {

// Only space, tab, CR and LF count as blanks.
bool blank(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The text without the blanks around it; false when nothing is left.
bool trimmed(std::string_view text, std::string_view& out) {
  size_t b = 0, e = text.size();
  while (b < e && blank(text[b])) ++b;
  while (e > b && blank(text[e - 1])) --e;
  out = text.substr(b, e - b);
  return b < e;
}

// The wide text as bytes without the blanks around it; false when nothing is
// left or a character is not ASCII.
bool narrow(const std::wstring& text, std::string& out) {
  size_t b = 0, e = text.size();
  while (b < e && blank(static_cast<int>(text[b]))) ++b;
  while (e > b && blank(static_cast<int>(text[e - 1]))) --e;
  if (b == e) return false;
  out.clear();
  for (size_t i = b; i < e; ++i) {
    if (text[i] > 127) return false;
    out += static_cast<char>(text[i]);
  }
  return true;
}

} // namespace

// from_chars takes no leading '+', so one is skipped here; a lone "+" is then refused.
bool parseReal(std::string_view text, double& value) {
  std::string_view s;
  if (!trimmed(text, s)) return false;
  const char* first = s.data();
  const char* last = s.data() + s.size();
  if (*first == '+') ++first;
  if (first == last) return false;
  // from_chars wants a digit or "." after an optional "-"; refuse "inf", "nan".
  const char* p = first + (*first == '-' ? 1 : 0);
  if (p == last || !(std::isdigit(static_cast<unsigned char>(*p)) || *p == '.')) return false;
  double v = 0;
  auto r = std::from_chars(first, last, v, std::chars_format::general);
  // A value beyond the range of a double, such as "1e999", is refused.
  if (r.ec == std::errc::result_out_of_range) return false;
  // Trailing text such as "1.0x" stops r.ptr short of last, and the text is refused.
  if (r.ec != std::errc() || r.ptr != last) return false;
  value = v;
  return true;
}

// Decimal only. from_chars reads a leading '-', and a value past the range of long long fails with
// an error code.
bool parseInteger(std::string_view text, long long& value) {
  std::string_view s;
  if (!trimmed(text, s)) return false;
  const char* first = s.data();
  const char* last = s.data() + s.size();
  if (*first == '+') ++first;
  long long v = 0;
  auto r = std::from_chars(first, last, v, 10);
  if (r.ec != std::errc() || r.ptr != last) return false;
  value = v;
  return true;
}

// narrow drops the blanks and refuses blank-only or non-ASCII text before the byte parser runs.
bool parseReal(const std::wstring& text, double& value) {
  std::string s;
  return narrow(text, s) && parseReal(std::string_view(s), value);
}

bool parseInteger(const std::wstring& text, long long& value) {
  std::string s;
  return narrow(text, s) && parseInteger(std::string_view(s), value);
}

std::wstring shortestReal(double value) {
  char buf[64];
  // With no format or precision, to_chars writes the shortest text that reads back as the same
  // double.
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  std::string s(buf, r.ptr);
  // Always show a real as a real.
  if (std::isfinite(value) && s.find_first_of(".e") == std::string::npos) s += ".0";
  return std::wstring(s.begin(), s.end());
}

namespace {
// Minimal unsigned big integer, little-endian 32-bit limbs.
struct Big {
  // The limbs are little-endian with no zero limb left at the top after trim, so zero is the empty
  // vector.
  std::vector<uint32_t> limb;
  explicit Big(uint64_t v = 0) {
    while (v) {
      limb.push_back(static_cast<uint32_t>(v));
      v >>= 32;
    }
  }
  bool zero() const { return limb.empty(); }
  void trim() {
    while (!limb.empty() && limb.back() == 0) limb.pop_back();
  }
  void mulSmall(uint32_t m) {
    uint64_t carry = 0;
    for (auto& l : limb) {
      const uint64_t x = static_cast<uint64_t>(l) * m + carry;
      l = static_cast<uint32_t>(x);
      carry = x >> 32;
    }
    if (carry) limb.push_back(static_cast<uint32_t>(carry));
  }
  // On zero the loop does nothing and the carry becomes the only limb, so Big().addSmall(1) is 1.
  void addSmall(uint32_t a) {
    uint64_t carry = a;
    for (auto& l : limb) {
      if (!carry) break;
      const uint64_t x = static_cast<uint64_t>(l) + carry;
      l = static_cast<uint32_t>(x);
      carry = x >> 32;
    }
    if (carry) limb.push_back(static_cast<uint32_t>(carry));
  }
  void shiftLeft(unsigned n) {
    if (zero()) return;
    const unsigned words = n / 32, bits = n % 32;
    // One extra limb takes the bits pushed out of the top; trim removes it when it stays empty.
    std::vector<uint32_t> out(limb.size() + words + 1, 0);
    for (size_t i = 0; i < limb.size(); ++i) {
      const uint64_t x = static_cast<uint64_t>(limb[i]) << bits;
      out[i + words] |= static_cast<uint32_t>(x);
      out[i + words + 1] |= static_cast<uint32_t>(x >> 32);
    }
    limb = std::move(out);
    trim();
  }
  // Shifts right by n bits; reports how the dropped bits compare with one half.
  int shiftRight(unsigned n) { // -1 below half, 0 exactly half, 1 above half
    int cmp = -1;
    if (n == 0) return -1;
    const auto bit = [&](size_t i) -> bool {
      const size_t w = i / 32;
      return w < limb.size() && ((limb[w] >> (i % 32)) & 1u);
    };
    // Bit n-1 is the highest dropped bit. If it is set, the dropped part is at least one half, and
    // exactly one half only when no lower dropped bit is set. Dropping the two bits 10 gives 0, 11
    // gives 1 and 01 gives -1.
    if (bit(n - 1)) {
      cmp = 0;
      for (size_t i = 0; i + 1 < n; ++i)
        if (bit(i)) {
          cmp = 1;
          break;
        }
    }
    const unsigned words = n / 32, bits = n % 32;
    std::vector<uint32_t> out;
    for (size_t i = words; i < limb.size(); ++i) {
      uint64_t x = limb[i] >> bits;
      if (bits && i + 1 < limb.size()) x |= static_cast<uint64_t>(limb[i + 1]) << (32 - bits);
      out.push_back(static_cast<uint32_t>(x));
    }
    limb = std::move(out);
    trim();
    return cmp;
  }
  // Divides by 10^9 again and again; each remainder gives nine digits, zero-padded except for the
  // leading chunk. 1234567890123 gives "567890123" and then "1234".
  std::string decimal() const {
    if (zero()) return "0";
    std::vector<uint32_t> v = limb;
    std::string out;
    while (!v.empty()) {
      uint64_t rem = 0;
      for (size_t i = v.size(); i-- > 0;) {
        const uint64_t x = (rem << 32) | v[i];
        v[i] = static_cast<uint32_t>(x / 1000000000u);
        rem = x % 1000000000u;
      }
      while (!v.empty() && v.back() == 0) v.pop_back();
      char chunk[16];
      std::snprintf(chunk, sizeof chunk, v.empty() ? "%u" : "%09u", static_cast<unsigned>(rem));
      out.insert(0, chunk);
    }
    return out;
  }
};
} // namespace

// Works on the exact binary value: mant·2^e2 is scaled by 10^precision in integers, then shifted.
// 2.5 at precision 0 has mant 0.625·2^53 and e2 −51, which shifts to 2 with exactly one half
// dropped, giving 3. 0.125 at precision 2 gives 12.5, rounded to 13 and written "0.13".
bool fixedReal(double value, int precision, std::wstring& text) {
  if (!std::isfinite(value) || precision < 0 || precision > 8) return false;
  const bool negative = std::signbit(value);
  int exp = 0;
  const double frac = std::frexp(std::fabs(value), &exp); // |value| = frac * 2^exp, frac in [0.5, 1)
  // A double's significand has 53 bits, so frac·2^53 is a whole number below 2^53. Zero gives mant
  // 0 and is written as "0" with the requested decimals.
  const uint64_t mant = static_cast<uint64_t>(std::ldexp(frac, 53));
  int e2 = exp - 53; // |value| = mant * 2^e2 exactly
  Big n(mant);
  for (int k = 0; k < precision; ++k) n.mulSmall(10);
  if (e2 >= 0) {
    n.shiftLeft(static_cast<unsigned>(e2));
  } else {
    const int half = n.shiftRight(static_cast<unsigned>(-e2));
    if (half >= 0) n.addSmall(1); // to nearest, ties away from zero
  }
  std::string digits = n.decimal();
  // Tested after rounding, so -0.0001 at precision 2 gives "0.00" with no sign.
  const bool isZero = digits.find_first_not_of('0') == std::string::npos;
  if (precision > 0) {
    // Left-pads to precision+1 digits so a digit stands before the '.': "13" with precision 2
    // becomes "013", then "0.13".
    if (digits.size() <= static_cast<size_t>(precision))
      digits.insert(0, static_cast<size_t>(precision) + 1 - digits.size(), '0');
    digits.insert(digits.size() - static_cast<size_t>(precision), 1, '.');
  }
  if (negative && !isZero) digits.insert(0, 1, '-');
  text.assign(digits.begin(), digits.end());
  return true;
}

} // namespace simhost
