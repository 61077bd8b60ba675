#include "text/shell_text.h"

#include <gtest/gtest.h>

#include <climits>

using zururuv::ParseCommandLine;
using zururuv::StartSwitches;

namespace {

struct CommandLineCase {
  const char16_t* line;
  int32_t l, c, s, e;
  const char16_t* file;
};

TEST(CommandLine, SwitchesAndFileName) {
  const CommandLineCase cases[] = {
      {u"", 0, 0, 0, 0, u""},
      {u"   \t ", 0, 0, 0, 0, u""},
      {u"notes.txt", 0, 0, 0, 0, u"notes.txt"},
      {u"  notes.txt  ", 0, 0, 0, 0, u"notes.txt  "},
      {u"/l3 a.txt", 3, 0, 0, 0, u"a.txt"},
      {u"/c5 a.txt", 0, 5, 0, 0, u"a.txt"},
      {u"/l2/c4 a.txt", 2, 4, 0, 0, u"a.txt"},
      {u"/s5,10 a.txt", 0, 0, 5, 10, u"a.txt"},
      {u"/s5, 10 a.txt", 0, 0, 5, 10, u"a.txt"},
      {u"/s5 a.txt", 0, 0, 5, 0, u"a.txt"},
      // missing comma: the switch ends after its first number and the scan goes on from there
      {u"/s5 10 a.txt", 0, 0, 5, 0, u"10 a.txt"},
      {u"/s5/l7 a.txt", 7, 0, 5, 0, u"a.txt"},
      {u"/s,9 a.txt", 0, 0, 0, 9, u"a.txt"},
      {u"/x a.txt", 0, 0, 0, 0, u"a.txt"},
      {u"/x12 a.txt", 0, 0, 0, 0, u"12 a.txt"}, // an unknown letter reads no number
      {u"/L3 a.txt", 0, 0, 0, 0, u"3 a.txt"},   // letters are case-sensitive
      {u"/l a.txt", 0, 0, 0, 0, u"a.txt"},
      {u"/l3", 3, 0, 0, 0, u""},
      {u"/l3a.txt", 3, 0, 0, 0, u"a.txt"},
      {u"/l1 /c2 /s3,4 \"C:\\My Files\\a b.txt\"", 1, 2, 3, 4, u"\"C:\\My Files\\a b.txt\""},
      {u"a.txt /l3", 0, 0, 0, 0, u"a.txt /l3"}, // switches only before the file name
      {u"/", 0, 0, 0, 0, u""},                  // trailing slash: nothing read past the end
      {u"/l3 /", 3, 0, 0, 0, u""},
      {u"/s5,", 0, 0, 5, 0, u""},
      {u"/l2147483647", INT32_MAX, 0, 0, 0, u""},
      {u"/l2147483648", INT32_MAX, 0, 0, 0, u""},
      {u"/c99999999999999999999999 x", 0, INT32_MAX, 0, 0, u"x"},
      {u"/s99999999999999999999,7", 0, 0, INT32_MAX, 7, u""},
  };
  for (const auto& k : cases) {
    const StartSwitches got = ParseCommandLine(k.line);
    const std::u16string line(k.line);
    SCOPED_TRACE(std::string(line.begin(), line.end()));
    EXPECT_EQ(got.line, k.l);
    EXPECT_EQ(got.character, k.c);
    EXPECT_EQ(got.selectionStart, k.s);
    EXPECT_EQ(got.selectionEnd, k.e);
    EXPECT_EQ(got.file, std::u16string(k.file));
  }
}

TEST(CommandLine, FileNameIsCutAt260Characters) {
  const std::u16string name(300, u'n');
  EXPECT_EQ(ParseCommandLine(u"/l1 " + name).file, name.substr(0, 260));
  EXPECT_EQ(ParseCommandLine(name.substr(0, 260)).file.size(), 260u);
}

TEST(CommandLine, ViewWithoutTerminatorIsNotReadPastItsEnd) {
  // The view ends right after the slash; the characters behind it must not be looked at.
  const char16_t buffer[] = u"/l4/c9";
  EXPECT_EQ(ParseCommandLine(std::u16string_view(buffer, 4)).line, 4);
  EXPECT_EQ(ParseCommandLine(std::u16string_view(buffer, 4)).character, 0);
  EXPECT_EQ(ParseCommandLine(std::u16string_view(buffer, 3)).line, 4);
}

TEST(ShellTexts, DocMessageReplacesOnlyTheFirstPercentS) {
  using zururuv::FormatDocMessage;
  EXPECT_EQ(FormatDocMessage(u"Could not read file %s!", u"a.txt"), u"Could not read file a.txt!");
  EXPECT_EQ(FormatDocMessage(u"Could not read file %s!", u""), u"Could not read file Untitled!");
  // A title with format characters stays as it is; a second %s or %d of the format is left alone.
  EXPECT_EQ(FormatDocMessage(u"Save %s?", u"100%s %d %n.txt"), u"Save 100%s %d %n.txt?");
  EXPECT_EQ(FormatDocMessage(u"%s and %s %d", u"t"), u"t and %s %d");
  EXPECT_EQ(FormatDocMessage(u"no title here", u"t"), u"no title here");
}

TEST(ShellTexts, CaptionAndPosition) {
  EXPECT_EQ(zururuv::MakeCaption(u"a.txt"), u"a.txt - NIB Zururuv");
  EXPECT_EQ(zururuv::MakeCaption(u""), u"Untitled - NIB Zururuv");
  EXPECT_EQ(zururuv::FormatPositionStatus(0, 0, 0), u"Ln: 1, Col: 1, Pos: 1");
  EXPECT_EQ(zururuv::FormatPositionStatus(2, 4, 17), u"Ln: 3, Col: 5, Pos: 18");
  EXPECT_EQ(zururuv::FormatPositionStatus(INT32_MAX, 0, 0), u"Ln: 2147483648, Col: 1, Pos: 1");
}

} // namespace
