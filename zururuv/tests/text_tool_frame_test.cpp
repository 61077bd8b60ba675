// The frame of RunTextTool over a stand-in for the edit control: which part of the text a
// tool works on, what replaces what, and what is selected afterwards.
#include "text/text_tools.h"

#include <gtest/gtest.h>

#include "tests/fake_classifier.h"

namespace {

struct Edit {
  std::u16string text;
  std::size_t selStart = 0, selEnd = 0;
};

struct Outcome {
  std::u16string text;
  std::size_t selStart, selEnd;
  bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& o, std::ostream* os) {
  *os << testing::PrintToString(o.text) << " (" << o.selStart << ", " << o.selEnd << ")";
}

// Drives the edit control the way RunTextTool does; `marked` is the text as read with
// soft line-break marks (Commit Word Wrap only).
Outcome RunTool(Edit e, int op, bool keep, bool reselect, const ToolInput& input,
                const std::u16string* marked = nullptr) {
  const std::u16string copy = marked ? *marked : e.text;
  const SelectionSpan span = IsolateSelection(copy, e.selStart, e.selEnd, op, keep);
  std::u16string selection = copy.substr(span.copyStart, span.copyEnd - span.copyStart);
  std::u16string result;
  bool replaced = false;
  EXPECT_EQ(TransformSelection(op, selection, input, result, replaced), nullptr);
  if (!replaced) return {e.text, e.selStart, e.selEnd};
  e.text.replace(span.editStart, span.editEnd - span.editStart, result);
  if (reselect) return {e.text, span.editStart, ReselectEnd(span, result.size())};
  return {e.text, span.editStart + result.size(), span.editStart + result.size()};
}

} // namespace

TEST(TextToolFrame, SelectionAndTrailingLineEnd) {
  FakeClassifierScope fake;
  TextToolOptions options;
  options.closeLinesText = u";";
  ToolInput in;
  in.options = &options;
  const std::u16string clip = u"<\t>";
  ToolInput enclose = in;
  enclose.clipboard = &clip;
  // The texts stay literals in the table: the table's own strings made GCC 12's optimiser
  // warn of uninitialised strings in the array's clean-up.
  struct Text {
    const char16_t* text;
    std::size_t selStart, selEnd;
  };
  struct Case {
    const char* what;
    Text edit;
    int op;
    bool keep, reselect;
    const ToolInput* input;
    Text out;
  } cases[] = {
      {"final CR LF stays out, reselected",
       {u"a\r\nb\r\nc", 0, 6},
       kToolUpperCase,
       false,
       true,
       &in,
       {u"A\r\nB\r\nc", 0, 6}},
      {"final CR LF kept", {u"a\r\nb\r\n", 0, 6}, kToolEnclose, true, true, &enclose, {u"<a\r\nb\r\n>", 0, 8}},
      {"no reselect: caret after the result",
       {u"a\r\nb\r\n", 0, 6},
       kToolCloseLines,
       false,
       false,
       &in,
       {u"a;\r\nb;\r\n", 6, 6}},
      {"reversed selection", {u"xabcx", 4, 1}, kToolReverseText, false, true, &in, {u"xcbax", 1, 4}},
      {"exactly CR LF is shortened to nothing",
       {u"x\r\n", 1, 3},
       kToolPrefixLines,
       false,
       true,
       &in,
       {u"x> \r\n", 1, 5}},
      {"one character is never shortened", {u"a\r\nb", 2, 3}, kToolCloseLines, false, true, &in, {u"a\r\n;b", 2, 4}},
      {"empty selection: in-place tool", {u"abc", 1, 1}, kToolUpperCase, false, true, &in, {u"abc", 1, 1}},
      {"empty selection: close lines", {u"abc", 1, 1}, kToolCloseLines, false, false, &in, {u"a;bc", 2, 2}},
      {"empty selection: indent", {u"abc", 3, 3}, kToolPrefixLines, false, true, &in, {u"abc> ", 3, 5}},
      {"selection beyond the text is cut to it", {u"ab", 1, 9}, kToolUpperCase, false, true, &in, {u"aB", 1, 2}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RunTool({c.edit.text, c.edit.selStart, c.edit.selEnd}, c.op, c.keep, c.reselect, *c.input),
              (Outcome{c.out.text, c.out.selStart, c.out.selEnd}))
        << c.what;
}

TEST(TextToolFrame, ToolsReadTheirSettings) {
  TextToolOptions options;
  options.translateFind = u"abc";
  options.translateReplace = u"x";
  options.replaceFind = u"AA";
  options.replaceWith = u"b";
  options.quoteText = u"# ";
  ToolInput in;
  in.options = &options;
  const Edit all{u"aabbcc\r\naaa", 0, 11};
  EXPECT_EQ(RunTool(all, kToolTranslate, false, true, in).text, u"xx\r\nxxx");
  in.argument = 1;
  EXPECT_EQ(RunTool(all, kToolTranslate, false, true, in).text, u"aabbcc aaa");
  in.argument = 2;
  EXPECT_EQ(RunTool(all, kToolTranslate, false, true, in).text, all.text);
  in.argument = 0;
  EXPECT_EQ(RunTool(all, kToolExtendedReplace, true, true, in).text, u"bbbcc\r\nba");
  options.replaceMatchCase = true;
  EXPECT_EQ(RunTool(all, kToolExtendedReplace, true, true, in).text, all.text);
  options.replaceFind.clear();
  EXPECT_EQ(RunTool(all, kToolExtendedReplace, true, true, in).text, all.text);
  EXPECT_EQ(RunTool(all, kToolPrefixLines, false, true, in).text, u"# aabbcc\r\n# aaa");
  const char16_t tab[] = u"\t";
  in.prefix = tab;
  EXPECT_EQ(RunTool(all, kToolPrefixLines, false, true, in).text, u"\taabbcc\r\n\taaa");
  // Without text on the clipboard Enclose does nothing.
  EXPECT_EQ(RunTool(all, kToolEnclose, true, true, in).text, all.text);
  EXPECT_EQ(RunTool(all, 99, false, true, in).text, all.text);
}

TEST(TextToolFrame, CommitWordWrap) {
  // "abc def ghi" shown as three lines: the text read with marks has CR CR LF at each
  // soft break; the control's positions do not count them.
  const std::u16string shown = u"abc def ghi";
  const std::u16string marked = u"abc \r\r\ndef \r\r\nghi";
  ToolInput in;
  struct Case {
    const char* what;
    std::size_t start, end;
    Outcome out;
  } cases[] = {
      {"everything", 0, 11, {u"abc \r\ndef \r\nghi", 0, 15}},
      {"a break inside", 0, 5, {u"abc \r\ndef ghi", 0, 7}},
      {"a break where the selection starts is taken in", 4, 7, {u"abc \r\ndef ghi", 4, 9}},
      {"a break where it ends is not", 0, 4, {u"abc def ghi", 0, 4}},
      {"no break", 5, 7, {u"abc def ghi", 5, 7}},
      {"empty", 4, 4, {u"abc def ghi", 4, 4}},
      {"reversed", 11, 8, {u"abc def \r\nghi", 8, 13}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RunTool({shown, c.start, c.end}, kToolCommitWordWrap, true, true, in, &marked), c.out) << c.what;

  // A hard CR LF and a lone CR before a soft break.
  const std::u16string marked2 = u"ab\r\ncd\r\r\r\nef";
  EXPECT_EQ(RunTool({u"ab\r\ncd\ref", 0, 9}, kToolCommitWordWrap, true, true, in, &marked2).text, u"ab\r\ncd\r\r\nef");
}
