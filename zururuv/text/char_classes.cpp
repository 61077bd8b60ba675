/*
 * Sorts characters into CharTypeBits: a table built at compile time answers below 256, and from
 * 256 up CharType calls the classifier installed through SetWideCharClassifier, or
 * PlatformCharType while none is installed.
 */
#include "text/char_classes.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// nullptr here means PlatformCharType answers for characters from 256 up.
WideCharClassifier g_classifier = nullptr;

// Classes of the characters below 256; 128 to 255 belong to none.
struct LowTable {
  unsigned char bits[256] = {};
  // Tab through carriage return and the blank count as space, and letters carry their case plus
  // alpha, so '_' and 0xE9 both get 0.
  constexpr LowTable() {
    for (int c = 9; c <= 13; ++c) bits[c] = kCharSpace;
    bits[32] = kCharSpace;
    for (int c = 'A'; c <= 'Z'; ++c) bits[c] = kCharUpper | kCharAlpha;
    for (int c = 'a'; c <= 'z'; ++c) bits[c] = kCharLower | kCharAlpha;
    for (int c = '0'; c <= '9'; ++c) bits[c] = kCharDigit;
  }
};
constexpr LowTable kLow;

} // namespace

// Reports PlatformCharType as the previous classifier when none was installed.
WideCharClassifier SetWideCharClassifier(WideCharClassifier classifier) {
  WideCharClassifier previous = g_classifier ? g_classifier : PlatformCharType;
  g_classifier = classifier;
  return previous;
}

unsigned PlatformCharType(char16_t c) {
#ifdef _WIN32
  WORD type = 0;
  wchar_t w = static_cast<wchar_t>(c);
  if (!GetStringTypeW(CT_CTYPE1, &w, 1, &type)) return 0;
  unsigned bits = 0;
  if (type & C1_SPACE) bits |= kCharSpace;
  if (type & C1_UPPER) bits |= kCharUpper;
  if (type & C1_LOWER) bits |= kCharLower;
  if (type & C1_DIGIT) bits |= kCharDigit;
  if (type & C1_ALPHA) bits |= kCharAlpha;
  return bits;
#else
  (void)c;
  return 0;
#endif
}

unsigned CharType(char16_t c) {
  if (c < 256) return kLow.bits[c];
  return g_classifier ? g_classifier(c) : PlatformCharType(c);
}
