/*
 * Tests the character classes and case mapping, and a CRC-32 over UTF-16LE bytes. The cases expect
 * codes below 256 to follow a fixed ASCII-only table, so 128 to 255 fall in no class. Codes from
 * 256 up take their classes from a classifier that can be replaced; SetWideCharClassifier returns
 * the previous one, and with none set CharType gives PlatformCharType's answer.
 */
#include "text/char_classes.h"
#include "text/crc32.h"

#include <gtest/gtest.h>

#include "tests/fake_classifier.h"

TEST(CharClasses, FixedBelow256AndClassifierFrom256Up) {
  // Installs the fake classifier for this test, so the expected classes of codes from 256 up come
  // from FakeCharType and not from the platform.
  FakeClassifierScope fake;
  struct Case {
    char16_t c;
    bool white, alnum, upper, lower;
  } cases[] = {
      {u'\t', true, false, false, false},
      {u'\n', true, false, false, false},
      {0x0B, true, false, false, false},
      {0x0C, true, false, false, false},
      {u'\r', true, false, false, false},
      {u' ', true, false, false, false},
      {0x08, false, false, false, false},
      {u'A', false, true, true, false},
      {u'z', false, true, false, true},
      {u'5', false, true, false, false},
      {u'_', false, false, false, false},
      {0x7F, false, false, false, false},
      // 128 to 255 belong to no class, not even the no-break space or accented letters.
      {0xA0, false, false, false, false},
      {0xC9, false, false, false, false},
      {0xE9, false, false, false, false},
      {0x85, false, false, false, false},
      {0x3000, true, false, false, false},
      {0x0416, false, true, true, false},
      {0x0436, false, true, false, true},
      {0x0663, false, true, false, false},
      {0xD83D, false, false, false, false},
      {0x2028, false, false, false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "U+" << std::hex << unsigned(k.c));
    EXPECT_EQ(IsWhiteChar(k.c), k.white);
    EXPECT_EQ(IsAlnumChar(k.c), k.alnum);
    EXPECT_EQ(IsUpperChar(k.c), k.upper);
    EXPECT_EQ(IsLowerChar(k.c), k.lower);
  }
  // The second argument decides whether '_' counts as a word character.
  EXPECT_TRUE(IsWordChar(u'_', true));
  EXPECT_FALSE(IsWordChar(u'_', false));
}

TEST(CharClasses, CaseMappingTouchesAsciiLettersOnly) {
  EXPECT_EQ(ToUpperChar(u'a'), u'A');
  EXPECT_EQ(ToUpperChar(u'z'), u'Z');
  EXPECT_EQ(ToLowerChar(u'A'), u'a');
  EXPECT_EQ(ToLowerChar(u'Z'), u'z');
  // '@', '[', '`' and '{' sit just outside 'A'..'Z' and 'a'..'z' and must stay as they are, as
  // must every code above 127.
  for (char16_t c : {u'@', u'[', u'`', u'{', char16_t(0xE9), char16_t(0xC9), char16_t(0x0436), char16_t(0x0416)}) {
    EXPECT_EQ(ToUpperChar(c), c);
    EXPECT_EQ(ToLowerChar(c), c);
  }
}

TEST(CharClasses, ReplacingTheClassifierReturnsThePreviousOne) {
  // The old classifier is kept so that the last line can put it back for the tests that follow.
  const WideCharClassifier before = SetWideCharClassifier(FakeCharType);
  EXPECT_TRUE(IsWhiteChar(0x3000));
  // Setting null returns the fake that was installed; afterwards CharType gives the same answer as
  // PlatformCharType.
  EXPECT_EQ(SetWideCharClassifier(nullptr), FakeCharType);
  EXPECT_EQ(CharType(0x0416), PlatformCharType(0x0416));
  SetWideCharClassifier(before);
}

#ifdef _WIN32
// The platform's own test, as the editor uses it on Windows.
TEST(CharClasses, PlatformClassifierOnWindows) {
  EXPECT_TRUE(PlatformCharType(0x3000) & kCharSpace);
  EXPECT_TRUE(PlatformCharType(0x0416) & kCharUpper);
  EXPECT_TRUE(PlatformCharType(0x0436) & kCharLower);
  EXPECT_TRUE(PlatformCharType(0x0663) & kCharDigit);
  EXPECT_TRUE(PlatformCharType(0x4E00) & kCharAlpha);
  EXPECT_EQ(PlatformCharType(0x2192) & (kCharSpace | kCharUpper | kCharLower | kCharDigit | kCharAlpha), 0u);
}
#endif

TEST(Crc32, KnownValues) {
  // Register starts at 0, no final inversion, UTF-16LE bytes.
  struct Case {
    std::u16string text;
    std::uint32_t crc;
  } cases[] = {
      {u"", 0},
      {u"a", 0x7CE65AE6},
      {u"abc", 0x1C57DB13},
      {u"123456789", 0xC58B273A},
      {u"Z\u00FCrich \U0001F600\r\n", 0x8232955E},
  };
  // The empty text gives 0, since the register starts at 0 and has no final inversion.
  for (const Case& k : cases) EXPECT_EQ(Crc32(k.text), k.crc) << testing::PrintToString(k.text);
}
