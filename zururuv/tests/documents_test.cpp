// Text files as bytes: decoding, encoding and round trips over byte fixtures, natively and
// under Wine with the system code page (1252, or 932 with LC_ALL=ja_JP.UTF-8); the recent
// files list and the texts of the file dialogs.
#include "text/documents.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "text/text_tools.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

using namespace std::string_literals;
using zururuv::DecodedTextFile;

// Two uppercase hex digits and a space per byte; comparing these strings shows failing bytes
// readably. Four chars fit "XX " and the terminator.
std::string Hex(const std::string& bytes) {
  std::string out;
  char b[4];
  for (unsigned char c : bytes) {
    snprintf(b, sizeof b, "%02X ", c);
    out += b;
  }
  return out;
}

// `expectedLength`, as the rows show, counts bytes for ANSI files and whole 16-bit units after the
// mark for Unicode ones: "\xFF\xFE" "A\0B" gives 1. `binary` means a zero was read and replaced by
// a space.
struct FileCase {
  const char* name;
  unsigned codePage; // 0: any code page
  std::string bytes;
  std::u16string text;
  bool unicode;
  bool binary;
  std::uint64_t expectedLength;
  bool unixLineEnds;
  // The bytes saved again after the load with `autounix` on; empty: the same bytes.
  std::string saved;
};

// The 17 rows with code page 0 run everywhere; the 1252 and 932 rows only where that is the system
// code page. An odd trailing byte is read as one more unit and saved as a full unit ("A\0B" is
// saved as "A\0B\0"), unless it is zero, in which case it is dropped.
const FileCase kFiles[] = {
    {"empty file", 0, ""s, u"", false, false, 0, false, ""},
    {"mark alone", 0, "\xFF\xFE"s, u"", true, false, 0, false, ""},
    {"little-endian", 0,
     "\xFF\xFE"
     "a\0\r\0\n\0b\0"s,
     u"a\r\nb", true, false, 4, false, ""},
    {"big-endian stays big-endian", 0, "\xFE\xFF\0A\0\n"s, u"A\n", true, false, 2, true, ""},
    {"big-endian beyond Latin-1", 0, "\xFE\xFF\x4E\x00\x20\xAC\xD8\x3D\xDE\x00"s, u"\u4E00\u20AC\U0001F600", true,
     false, 4, false, ""},
    {"big-endian mark alone", 0, "\xFE\xFF"s, u"", true, false, 0, false, ""},
    {"odd length: the last byte is one more unit", 0,
     "\xFF\xFE"
     "A\0B"s,
     u"AB", true, false, 1, false,
     "\xFF\xFE"
     "A\0B\0"s},
    {"odd length ending in zero", 0,
     "\xFF\xFE"
     "A\0\0"s,
     u"A", true, false, 1, false,
     "\xFF\xFE"
     "A\0"s},
    {"odd big-endian", 0, "\xFE\xFF\0A\x42"s, u"AB", true, false, 1, false, "\xFE\xFF\0A\0B"s},
    {"zero unit", 0,
     "\xFF\xFE\0\0"
     "A\0"s,
     u" A", true, true, 2, false, ""},
    {"zero byte first", 0, "\0ab"s, u" ab", false, true, 3, false, ""},
    {"zero byte inside", 0, "a\0b\0"s, u"a b ", false, true, 4, false, ""},
    {"LF only", 0, "one\ntwo\n"s, u"one\ntwo\n", false, false, 8, true, ""},
    {"LF only with a lone CR", 0, "one\ntwo\rstill two\n"s, u"one\ntwo\rstill two\n", false, false, 18, true, ""},
    {"Unicode LF only with lone CRs", 0,
     "\xFF\xFE"
     "\r\0a\0\n\0\r\0"s,
     u"\ra\n\r", true, false, 4, true, ""},
    {"mixed line ends", 0, "a\r\nb\nc\rd"s, u"a\r\nb\nc\rd", false, false, 8, false, ""},
    {"CR LF only", 0, "a\r\nb\r\n"s, u"a\r\nb\r\n", false, false, 6, false, ""},
    {"FF alone is ANSI", 1252, "\xFF"s, u"\u00FF", false, false, 1, false, ""},
    {"code page 1252", 1252, "\x80\xE9\x9F\x81 \xA0"s, u"\u20AC\u00E9\u0178\u0081 \u00A0", false, false, 6, false, ""},
    {"code page 932", 932,
     "\x82\xA0"
     "a\xB1"s,
     u"\u3042a\uFF71", false, false, 4, false, ""},
    {"code page 932, LF only", 932, "\x93\xFA\x96\x7B\n"s, u"\u65E5\u672C\n", false, false, 5, true, ""},
};

// A row applies when it needs no code page or needs exactly the system ANSI code page.
bool Applies(unsigned codePage) { return codePage == 0 || codePage == zururuv::SystemAnsiCodePage(); }

TEST(DocumentFiles, RunsUnderTheCodePageAsked) {
  // The code page run sets this, so that its rows cannot be skipped unnoticed.
  if (const char* expected = std::getenv("ZURURUV_EXPECT_ACP")) {
    EXPECT_EQ(zururuv::SystemAnsiCodePage(), static_cast<unsigned>(std::atoi(expected)));
  }
}

TEST(DocumentFiles, DecodeAndSaveAgainKeepTheBytes) {
  int run = 0;
  for (const FileCase& c : kFiles) {
    if (!Applies(c.codePage)) continue;
    ++run;
    SCOPED_TRACE(c.name);
    DecodedTextFile d;
    ASSERT_TRUE(zururuv::DecodeTextFile(c.bytes, d));
    EXPECT_EQ(d.text, c.text);
    EXPECT_EQ(d.unicode, c.unicode);
    EXPECT_EQ(d.binary, c.binary);
    EXPECT_EQ(d.expectedLength, c.expectedLength);
    EXPECT_EQ(zururuv::HasUnixLineEnds(d), c.unixLineEnds);
    // A zero that was replaced by a space would come back as a space, so binary rows stop after
    // the decode checks.
    if (c.binary) continue; // a replaced zero is not written back
    // What the editor holds after the load: a UNIX file is converted to CR LF.
    std::u16string held = d.text;
    if (zururuv::HasUnixLineEnds(d)) {
      ASSERT_TRUE(ConvertFromUnix(d.text, held));
    }
    std::string saved;
    // Saving with the order found on load keeps big-endian files big-endian; the UNIX flag turns
    // the held CR LF back into LF.
    ASSERT_EQ(zururuv::EncodeTextFile(held, d.unicode, zururuv::HasUnixLineEnds(d), saved, zururuv::EncodeSystemAnsi,
                                      d.order),
              zururuv::EncodeResult::ok);
    EXPECT_EQ(Hex(saved), Hex(c.saved.empty() ? c.bytes : c.saved));
  }
  // The 17 code-page-0 rows always run, so this passes under any code page.
  EXPECT_GE(run, 15);
}

TEST(DocumentFiles, LengthDiffersForDoubleByteCharactersAndOddFiles) {
  struct Case {
    unsigned codePage;
    std::string bytes;
    bool differs;
  } cases[] = {
      {0,
       "\xFF\xFE"
       "A\0B"s,
       true}, // the odd byte adds a character
      {0,
       "\xFF\xFE"
       "A\0\0"s,
       false},                          // ... unless it is zero
      {932, "\x82\xA0\x82\xA2"s, true}, // two characters from four bytes
      {932, "\xB1\xB2"s, false},        // half-width katakana: one byte each
      {1252, "\xE9\xE8"s, false},
  };
  for (const Case& c : cases) {
    if (!Applies(c.codePage)) continue;
    DecodedTextFile d;
    ASSERT_TRUE(zururuv::DecodeTextFile(c.bytes, d));
    // The "\x82\xA0\x82\xA2" row is four bytes but two characters, so its length and text size
    // differ. Half-width katakana are one byte each and do not differ.
    EXPECT_EQ(d.text.size() != d.expectedLength, c.differs) << Hex(c.bytes);
  }
}

TEST(DocumentFiles, LineEndsAreCountedInTheFileNotInTheText) {
  DecodedTextFile d;
  // LFs and CR LF pairs are counted in the bytes. One pair among three LFs is enough for the file
  // not to count as UNIX.
  ASSERT_TRUE(zururuv::DecodeTextFile("a\nb\r\nc\n\r"s, d));
  EXPECT_EQ(d.lineFeeds, 3u);
  EXPECT_EQ(d.crLfPairs, 1u);
  EXPECT_FALSE(zururuv::HasUnixLineEnds(d)) << "one CR LF pair is enough";
  ASSERT_TRUE(zururuv::DecodeTextFile("\xFE\xFF\0\r\0\n\0\n"s, d));
  EXPECT_EQ(d.lineFeeds, 2u);
  EXPECT_EQ(d.crLfPairs, 1u);
  // The odd last byte becomes the unit "\n", which pairs with the CR before it.
  ASSERT_TRUE(zururuv::DecodeTextFile("\xFF\xFE\r\0\n"s, d));
  EXPECT_EQ(d.crLfPairs, 1u) << "the odd last byte is the LF after the CR";
  EXPECT_EQ(d.text, u"\r\n");
}

TEST(DocumentFiles, EncodeSelectsTheForm) {
  using zururuv::EncodeResult;
  struct Case {
    const char* name;
    unsigned codePage;
    std::u16string text;
    bool unicode, unix;
    std::string bytes;
    EncodeResult result;
  } cases[] = {
      {"Unicode starts with FF FE", 0, u"A\u4E00", true, false,
       "\xFF\xFE"
       "A\0\x00\x4E"s,
       EncodeResult::ok},
      {"UNIX turns CR LF into LF, other CRs stay", 0, u"a\r\nb\rc\r\r\n\r", false, true, "a\nb\rc\r\n\r"s,
       EncodeResult::ok},
      {"Unicode UNIX", 0, u"a\r\nb\r", true, true,
       "\xFF\xFE"
       "a\0\n\0b\0\r\0"s,
       EncodeResult::ok},
      {"empty Unicode", 0, u"", true, false, "\xFF\xFE"s, EncodeResult::ok},
      {"empty ANSI", 0, u"", false, false, ""s, EncodeResult::ok},
      {"what the code page holds", 1252, u"Gr\u00FC\u00DFe \u20AC?", false, false,
       "Gr\xFC\xDF"
       "e \x80?"s,
       EncodeResult::ok},
      {"missing characters become the default and are reported", 1252, u"\u0100x\u4E00", false, false, "?x?"s,
       EncodeResult::substituted},
      {"Greek, Chinese and a surrogate pair", 1252, u"Gr\u00FC\u00DFe \u03A9 \u4E2D\u6587 \U0001F600", false, false,
       "\x47\x72\xFC\xDF\x65\x20\x3F\x20\x3F\x3F\x20\x3F\x3F"s, EncodeResult::substituted},
      {"double-byte characters", 932, u"\u3042x", false, false, "\x82\xA0x"s, EncodeResult::ok},
      {"double-byte code page without the character", 932, u"\u3042x\u00E9", false, false, "\x82\xA0x?"s,
       EncodeResult::substituted},
  };
  for (const Case& c : cases) {
    if (!Applies(c.codePage)) continue;
    std::string bytes;
    EXPECT_EQ(zururuv::EncodeTextFile(c.text, c.unicode, c.unix, bytes), c.result) << c.name;
    EXPECT_EQ(Hex(bytes), Hex(c.bytes)) << c.name;
  }
}

#ifdef _WIN32
// The system's conversion as it behaves for code page 65001 (UTF-8): it refuses every flag but one
// and a report of replaced characters; Wine's own takes them, so the refusal is played here.
int __stdcall ConvertLikeUtf8(unsigned codePage, unsigned long flags, const wchar_t* text, int length, char* bytes,
                              int capacity, const char* defaultChar, int* usedDefault) {
  // Only WC_ERR_INVALID_CHARS may be set, and both the default character and the used-default
  // report must be null. Anything else fails the way the system does for 65001.
  if ((flags & ~static_cast<unsigned long>(WC_ERR_INVALID_CHARS)) || defaultChar || usedDefault) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return WideCharToMultiByte(codePage, flags, text, length, bytes, capacity, defaultChar, usedDefault);
}

TEST(DocumentFiles, ReplacedCharactersAreReportedInEveryCodePage) {
  using zururuv::EncodeResult;
  struct Case {
    unsigned codePage;
    std::u16string text;
    EncodeResult result;
  } cases[] = {
      {1252, u"Gr\u00FC\u00DFe", EncodeResult::ok},
      {1252, u"Gr\u00FC\u00DFe \u03A9", EncodeResult::substituted},
      {1252, u"\u0100", EncodeResult::substituted}, // no best fit to A
      {932, u"\u3042\u65E5", EncodeResult::ok},
      {932, u"\u03A9\u0100", EncodeResult::substituted},
      {65001, u"Gr\u00FC\u00DFe \u03A9 \u4E2D \U0001F600", EncodeResult::ok},
      {65001,
       u"a\xD800"
       u"b",
       EncodeResult::substituted}, // a lone surrogate has no UTF-8 form
      {65001, u"\xDC00", EncodeResult::substituted},
  };
  for (const Case& c : cases) {
    std::string bytes;
    const zururuv::WideToMultiByteCall convert = c.codePage == 65001 ? ConvertLikeUtf8 : WideCharToMultiByte;
    EXPECT_EQ(zururuv::EncodeInCodePage(c.codePage, c.text, bytes, convert), c.result)
        << c.codePage << " " << Hex(bytes);
    // Even a substituted result leaves bytes to write.
    EXPECT_FALSE(bytes.empty()) << "the bytes are there to be written anyway";
  }
}
#endif

// The conversion of these code pages fails when asked for no best fit: saving must not ask.
TEST(DocumentFiles, NoBestFitOnlyWhereTheCodePageTakesIt) {
  // The first list must be reported as refusing the no-best-fit request, the second as taking it.
  for (unsigned codePage : {65001u, 65000u, 54936u, 50220u, 50229u, 57002u, 57011u, 42u})
    EXPECT_TRUE(zururuv::RefusesNoBestFit(codePage)) << codePage;
  for (unsigned codePage : {1252u, 1250u, 932u, 936u, 949u, 950u, 437u, 57001u, 57012u})
    EXPECT_FALSE(zururuv::RefusesNoBestFit(codePage)) << codePage;
}

TEST(DocumentFiles, EveryByteOf1252ComesBack) {
  if (!Applies(1252)) GTEST_SKIP() << "code page " << zururuv::SystemAnsiCodePage();
  std::string all;
  // Byte 0 is left out, because a zero makes the file binary; each of the other 255 bytes must
  // decode to one character and encode back to itself.
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  DecodedTextFile d;
  ASSERT_TRUE(zururuv::DecodeTextFile(all, d));
  ASSERT_EQ(d.text.size(), all.size());
  std::string saved;
  ASSERT_EQ(zururuv::EncodeTextFile(d.text, false, false, saved), zururuv::EncodeResult::ok);
  EXPECT_EQ(Hex(saved), Hex(all));
}

TEST(DocumentFiles, SizeLimitRefusesWholeFilesOnly) {
  EXPECT_TRUE(zururuv::FitsTextFileSize(0));
  EXPECT_TRUE(zururuv::FitsTextFileSize(zururuv::kMaxTextFileBytes));
  EXPECT_FALSE(zururuv::FitsTextFileSize(zururuv::kMaxTextFileBytes + 1));
  // A size that a 32-bit count would see as 5 bytes.
  EXPECT_FALSE(zururuv::FitsTextFileSize((std::uint64_t{1} << 32) + 5));
}

TEST(DocumentNames, QuotedNameIsCutAtTheClosingQuote) {
  // Only a name that begins with a quote is cut, at the next quote. A missing closing quote keeps
  // the rest, and "\"\"" gives an empty name.
  EXPECT_EQ(zururuv::StripQuotedName(u"\"my file.txt\" more text"), u"my file.txt");
  EXPECT_EQ(zururuv::StripQuotedName(u"\"unclosed name.txt"), u"unclosed name.txt");
  EXPECT_EQ(zururuv::StripQuotedName(u"plain \"name\".txt"), u"plain \"name\".txt");
  EXPECT_EQ(zururuv::StripQuotedName(u"\"\""), u"");
}

TEST(DocumentNames, DialogFilterAndExtension) {
  // Each '|' becomes a NUL and a second NUL ends the list. The explicit 46 (19 + 6 + 16 + 4 + 1)
  // is needed because the literal holds embedded NULs.
  EXPECT_EQ(zururuv::BuildDialogFilter(u"Text Files (*.txt)|*.txt|All Files (*.*)|*.*"),
            std::u16string(u"Text Files (*.txt)\0*.txt\0All Files (*.*)\0*.*\0\0", 46));
  EXPECT_EQ(zururuv::BuildDialogFilter(u""), u"");
  // With the flag set, "html5" gives "html" and "txt" stays; with it cleared the result is empty.
  EXPECT_EQ(zururuv::DialogDefaultExtension(u"html5", true), u"html");
  EXPECT_EQ(zururuv::DialogDefaultExtension(u"txt", true), u"txt");
  EXPECT_EQ(zururuv::DialogDefaultExtension(u"txt", false), u"");
}

// Joins all slots with '|', empty ones too, so a fresh list of ten slots gives ten bars.
std::u16string Entries(const zururuv::RecentFileList& list) {
  std::u16string all;
  for (const auto& e : list.entries) all += std::u16string(e) + u"|";
  return all;
}

// Slot 9 is the newest and each add shifts the rest toward slot 0, dropping slot 0 when the list
// is full. An empty name is refused. A name already present, compared without case, is moved to
// the end with the new spelling, so "c:\A" replaces "C:\a". Adding entries[4], which is "C:\g" at
// that point, moves that slot's own text to the end.
TEST(RecentFiles, NewestLastOldestDroppedSameNameMovesUp) {
  zururuv::RecentFileList list;
  EXPECT_FALSE(zururuv::AddRecentFile(list, u""));
  EXPECT_EQ(Entries(list), u"||||||||||");
  for (char16_t c = u'a'; c <= u'c'; ++c) EXPECT_TRUE(zururuv::AddRecentFile(list, std::u16string(u"C:\\") + c));
  EXPECT_EQ(Entries(list), u"|||||||C:\\a|C:\\b|C:\\c|");
  EXPECT_TRUE(zururuv::AddRecentFile(list, u"c:\\A"));
  EXPECT_EQ(Entries(list), u"|||||||C:\\b|C:\\c|c:\\A|") << "one entry per file, compared without case";
  for (char16_t c = u'd'; c <= u'k'; ++c) zururuv::AddRecentFile(list, std::u16string(u"C:\\") + c);
  EXPECT_EQ(Entries(list), u"C:\\c|c:\\A|C:\\d|C:\\e|C:\\f|C:\\g|C:\\h|C:\\i|C:\\j|C:\\k|");
  zururuv::AddRecentFile(list, u"C:\\l");
  EXPECT_EQ(std::u16string(list.entries[0]), u"c:\\A") << "the eleventh file drops the oldest";
  zururuv::AddRecentFile(list, list.entries[4]); // an entry of the list itself
  EXPECT_EQ(Entries(list), u"c:\\A|C:\\d|C:\\e|C:\\f|C:\\h|C:\\i|C:\\j|C:\\k|C:\\l|C:\\g|");
  zururuv::ClearRecentFiles(list);
  EXPECT_EQ(Entries(list), u"||||||||||");
}

TEST(RecentFiles, LongNamesAreCutAndMenuTextsNumberTheNewestZero) {
  zururuv::RecentFileList list;
  zururuv::AddRecentFile(list, std::u16string(300, u'x'));
  // A 300-character name is cut to 260 and stored in slot 9.
  EXPECT_EQ(std::u16string(list.entries[9]).size(), 260u);
  // The menu number is 9 minus the slot, so the newest file, in slot 9, is "&0".
  EXPECT_EQ(zururuv::RecentFileMenuText(9, u"C:\\new.txt"), u"&0. C:\\new.txt");
  EXPECT_EQ(zururuv::RecentFileMenuText(0, u"C:\\old.txt"), u"&9. C:\\old.txt");
}

} // namespace
