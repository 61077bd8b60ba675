// Character classes of the editor: one fixed, locale-independent way to tell white
// space, letters, digits and case. Characters below 256 are classified here;
// characters from 256 up go to a replaceable classifier (the platform's Unicode
// character-type test on Windows, none by default elsewhere, a fake in tests).
#pragma once

#include <cstdint>

enum CharTypeBits : unsigned {
  kCharSpace = 1u,
  kCharUpper = 2u,
  kCharLower = 4u,
  kCharDigit = 8u,
  kCharAlpha = 16u,
};

// Returns the CharTypeBits of a character from 256 up.
using WideCharClassifier = unsigned (*)(char16_t c);

// Installs the classifier for characters from 256 up; nullptr restores the platform's
// own. Returns the classifier that was installed before.
WideCharClassifier SetWideCharClassifier(WideCharClassifier classifier);

// The platform's classifier: GetStringTypeW on Windows; elsewhere no class at all.
unsigned PlatformCharType(char16_t c);

unsigned CharType(char16_t c);

inline bool IsWhiteChar(char16_t c) { return (CharType(c) & kCharSpace) != 0; }
inline bool IsAlnumChar(char16_t c) { return (CharType(c) & (kCharUpper | kCharLower | kCharDigit | kCharAlpha)) != 0; }
inline bool IsUpperChar(char16_t c) { return (CharType(c) & kCharUpper) != 0; }
inline bool IsLowerChar(char16_t c) { return (CharType(c) & kCharLower) != 0; }
// A word character is a letter or digit, or the underscore when it counts as one.
inline bool IsWordChar(char16_t c, bool includeUnderscore) {
  return IsAlnumChar(c) || (includeUnderscore && c == u'_');
}

// Case mapping changes A to Z and a to z only.
inline char16_t ToUpperChar(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }
inline char16_t ToLowerChar(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; }
