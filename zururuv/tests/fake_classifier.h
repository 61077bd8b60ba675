// A small stand-in for the platform's character-type test, so that tests of characters
// from 256 up give the same answers natively and under Wine.
#pragma once

#include "text/char_classes.h"

// U+3000 ideographic space; U+0410-042F Cyrillic capitals, U+0430-044F small letters;
// U+0660-0669 Arabic-Indic digits; everything else from 256 up: no class.
inline unsigned FakeCharType(char16_t c) {
  if (c == 0x3000) return kCharSpace;
  if (c >= 0x0410 && c <= 0x042F) return kCharUpper | kCharAlpha;
  if (c >= 0x0430 && c <= 0x044F) return kCharLower | kCharAlpha;
  if (c >= 0x0660 && c <= 0x0669) return kCharDigit;
  return 0;
}

class FakeClassifierScope {
public:
  FakeClassifierScope() : previous_(SetWideCharClassifier(FakeCharType)) {}
  ~FakeClassifierScope() { SetWideCharClassifier(previous_); }
  FakeClassifierScope(const FakeClassifierScope&) = delete;
  FakeClassifierScope& operator=(const FakeClassifierScope&) = delete;

private:
  WideCharClassifier previous_;
};
