/*
 * Tests the single text tools on whole strings. InPlace, InPlaceUs and NewText wrap a tool of one
 * of three signatures into a Tool that maps input text to output, with NewText also requiring the
 * tool to report success. This lets RunRows run any table under one FakeClassifierScope. kSmile
 * checks that surrogate pairs stay whole, and the last tests push lines and results to sizes near
 * and beyond the text limit.
 */
#include "text/text_tools.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/fake_classifier.h"

namespace {

// A text tool applied to a whole text, as a table row names it.
using Tool = std::function<std::u16string(std::u16string)>;

Tool InPlace(void (*fn)(std::u16string&)) {
  return [fn](std::u16string t) {
    fn(t);
    return t;
  };
}
Tool InPlaceUs(void (*fn)(std::u16string&, bool), bool us) {
  return [fn, us](std::u16string t) {
    fn(t, us);
    return t;
  };
}
Tool NewText(bool (*fn)(std::u16string_view, std::u16string&)) {
  return [fn](std::u16string t) {
    std::u16string r;
    EXPECT_TRUE(fn(t, r));
    return r;
  };
}

struct Row {
  const char* tool;
  Tool run;
  std::u16string in, out;
};

void RunRows(const std::vector<Row>& rows) {
  FakeClassifierScope fake;
  for (const Row& r : rows) EXPECT_EQ(r.run(r.in), r.out) << r.tool << " on " << testing::PrintToString(r.in);
}

const std::u16string kSmile = u"\U0001F600"; // a surrogate pair: D83D DE00

} // namespace

TEST(TextTools, CaseTools) {
  const Tool title = InPlaceUs(TitleCase, true), titleNoUs = InPlaceUs(TitleCase, false);
  const Tool sentence = InPlaceUs(SentenceCase, true);
  RunRows({
      {"invert", InPlace(InvertCase), u"Hello World 42 \u00E9\u0416\u0436", u"hELLO wORLD 42 \u00E9\u0416\u0436"},
      {"invert", InPlace(InvertCase), u"", u""},
      {"upper", InPlace(UpperCase), u"abc xyz \u00E9\u0436" + kSmile, u"ABC XYZ \u00E9\u0436" + kSmile},
      {"lower", InPlace(LowerCase), u"ABC XYZ \u00C9\u0416", u"abc xyz \u00C9\u0416"},
      {"title", title, u"hello wORLD\tfoo\r\nbar", u"Hello World\tFoo\r\nBar"},
      // The underscore is the word's first character with incundrsc on, else it is skipped.
      {"title", title, u"_abc DEF", u"_abc Def"},
      {"title us off", titleNoUs, u"_abc DEF", u"_Abc Def"},
      {"title", title, u"(word) x", u"(Word) X"},
      // An accented letter from 128 to 255 stays and the next ASCII letter becomes the capital.
      {"title", title, u"\u00E9COLE", u"\u00E9Cole"},
      {"title", title, kSmile + u"abc", kSmile + u"Abc"},
      // From 256 up, letters and spaces come from the classifier.
      {"title", title, u"\u0436ABC\u3000dEF", u"\u0436abc\u3000Def"},
      {"title", title, u"42ND street", u"42nd Street"},
      {"sentence", sentence, u"hello World. this IS? yes! (ok) \u00E9A", u"Hello world. This is? Yes! (Ok) \u00E9a"},
      {"sentence", sentence, u"  leading. .x", u"  Leading. .X"},
  });
}

TEST(TextTools, LineEndConversions) {
  // From Unix puts a CR before every LF, even one that already follows a CR, so CR LF becomes CR
  // CR LF; To Unix drops every CR, lone ones included.
  RunRows({
      {"from unix", NewText(ConvertFromUnix), u"a\r\nb", u"a\r\r\nb"},
      {"from unix", NewText(ConvertFromUnix), u"\n\nx\n", u"\r\n\r\nx\r\n"},
      {"from unix", NewText(ConvertFromUnix), u"", u""},
      {"to unix", InPlace(RemoveCarriageReturns), u"a\r\nb\rc\r\r\n", u"a\nbc\n"},
      // Each soft break CR CR LF becomes CR LF; a lone CR before a mark stays.
      {"collapse", InPlace(CollapseSoftBreaks), u"ab \r\r\ncd\r\nef", u"ab \r\ncd\r\nef"},
      {"collapse", InPlace(CollapseSoftBreaks), u"a\r\r\r\nb", u"a\r\r\nb"},
      {"collapse", InPlace(CollapseSoftBreaks), u"\r\r\n\r\r\n", u"\r\n\r\n"},
  });
}

// ReverseText keeps CR LF and surrogate pairs whole: x CR LF CR y LF CR reads as x, CR LF, CR, y,
// LF, CR and reverses to CR, LF, y, CR, CR LF, x.
TEST(TextTools, LineTools) {
  // The prefix goes at the text's start and after each CR LF but not after a lone LF, so a
  // trailing CR LF gets a prefixed empty line and an empty text becomes the prefix alone.
  const Tool prefix = [](std::u16string t) {
    std::u16string r;
    EXPECT_TRUE(PrefixLines(t, u"> ", r));
    return r;
  };
  // The closing text goes before each CR LF and at the end; with nonEmptyOnly empty lines are
  // skipped, yet the empty line after a trailing CR LF still gets it.
  auto close = [](bool nonEmptyOnly) -> Tool {
    return [nonEmptyOnly](std::u16string t) {
      std::u16string r;
      EXPECT_TRUE(CloseLines(t, u";", nonEmptyOnly, r));
      return r;
    };
  };
  // UniqueLines keeps the first copy of each line, compares with case and splits only at CR LF;
  // removing a last line leaves the CR LF before it, as a CR LF b CR LF a shows.
  RunRows({
      {"prefix", prefix, u"a\r\nb\nc\r\n", u"> a\r\n> b\nc\r\n> "},
      {"prefix", prefix, u"", u"> "},
      {"close", close(true), u"a\r\n\r\nb", u"a;\r\n\r\nb;"},
      {"close", close(true), u"\r\nx", u"\r\nx;"},
      {"close", close(false), u"\r\nx", u";\r\nx;"},
      {"close", close(true), u"a\r\n", u"a;\r\n;"},
      {"close", close(true), u"", u";"},
      {"close", close(false), u"a\nb\r\n", u"a\nb;\r\n;"},
      {"unique", NewText(UniqueLines), u"a\r\nb\r\na", u"a\r\nb\r\n"},
      {"unique", NewText(UniqueLines), u"a\r\nb\r\nc", u"a\r\nb\r\nc"},
      {"unique", NewText(UniqueLines), u"b\r\na\r\nA\r\nb\r\na\r\nc", u"b\r\na\r\nA\r\nc"},
      {"unique", NewText(UniqueLines), u"\r\n\r\nx\r\n", u"\r\nx\r\n"},
      {"unique", NewText(UniqueLines), u"a\nb\r\na\nb\r\na", u"a\nb\r\na"},
      {"unique", NewText(UniqueLines), u"", u""},
      {"unindent", InPlace(UnindentLines), u"\t\ta\r\n  b\r\nc\r\n\u3000d\r\n\r\n", u"\ta\r\n b\r\nc\r\nd\r\n\r\n"},
      {"unindent", InPlace(UnindentLines), u" a\n b", u"a\n b"},
      {"unquote", InPlace(UnquoteLines), u"> a\r\n>> b\r\nc", u" a\r\n> b\r\nc"},
      {"unquote", InPlace(UnquoteLines), u"\r\n#x\r\n#y\r\n##", u"\r\nx\r\ny\r\n#"},
      {"unquote", InPlace(UnquoteLines), u"\r\n\r\n", u"\r\n\r\n"},
      {"reverse text", InPlace(ReverseText), u"a\r\nb", u"b\r\na"},
      {"reverse text", InPlace(ReverseText), u"ab\r\n\r\ncd", u"dc\r\n\r\nba"},
      {"reverse text", InPlace(ReverseText), u"x\r\n\ry\n\r", u"\r\ny\r\r\nx"},
      {"reverse text", InPlace(ReverseText), u"a" + kSmile + u"b", u"b" + kSmile + u"a"},
      {"reverse text", InPlace(ReverseText), u"", u""},
      {"reverse lines", NewText(ReverseLines), u"1\r\n2\r\n3", u"3\r\n2\r\n1"},
      {"reverse lines", NewText(ReverseLines), u"1\r\n2\r\n", u"\r\n2\r\n1"},
      {"reverse lines", NewText(ReverseLines), u"a\nb\r\nc", u"c\r\na\nb"},
      {"reverse lines", NewText(ReverseLines), u"\r\r\n\n", u"\n\r\n\r"},
      {"reverse lines", NewText(ReverseLines), u"", u""},
  });
}

TEST(TextTools, TranslateChars) {
  // Each character of find maps to the one at the same index of replace, and a later duplicate
  // wins, so aba to xyz sends a to z. A zero there, or no character at all, deletes it, so unwrap
  // turns CR LF into one blank.
  auto tr = [](std::u16string find, std::u16string replace) -> Tool {
    return [find, replace](std::u16string t) {
      TranslateChars(t, find, replace);
      return t;
    };
  };
  RunRows({
      {"tr", tr(u"abc", std::u16string(u"x\0\0", 3)), u"aabbcc", u"xx"},
      {"tr", tr(u"aba", u"xyz"), u"abc", u"zyc"},
      {"tr", tr(u"a", u"xyz"), u"banana", u"bxnxnx"},
      {"tr", tr(u"\u0436", u"\u3000"), u"\u0436a\u0436", u"\u3000a\u3000"},
      {"unwrap", tr(u"\n\r", u" "), u"a\r\nb\nc\rd", u"a b cd"},
  });
}

TEST(TextTools, FindAndReplace) {
  // Only A to Z fold, and a partial match does not hide a later full one, so AAAB is found at 4 in
  // aaaaaaab; an empty needle matches at 0, except in an empty text.
  EXPECT_EQ(FindNoCase(u"Hello World", u"wORLD"), 6u);
  EXPECT_EQ(FindNoCase(u"Hello", u"x"), kNotFound);
  EXPECT_EQ(FindNoCase(u"Hello", u""), 0u);
  EXPECT_EQ(FindNoCase(u"", u""), kNotFound);
  EXPECT_EQ(FindNoCase(u"\u00E9\u00C9", u"\u00C9"), 1u); // only A to Z fold
  EXPECT_EQ(FindNoCase(u"aaaaaaab", u"AAAB"), 4u);
  EXPECT_EQ(FindNoCase(u"abcabd", u"ABD"), 3u);

  struct Case {
    std::u16string text, find, repl;
    bool matchCase;
    std::u16string out;
  } cases[] = {
      {u"aaa", u"aa", u"b", true, u"ba"},  {u"aAa", u"aa", u"b", false, u"ba"},
      {u"aAa", u"aa", u"b", true, u"aAa"}, {u"x.y.z", u".", u"\r\n", true, u"x\r\ny\r\nz"},
      {u"abc", u"", u"zz", true, u"abc"},  {u"abab", u"ab", u"", false, u""},
      {u"", u"a", u"b", true, u""},        {u"a" + kSmile + u"a", kSmile, u"<>", true, u"a<>a"},
  };
  // Replacement runs left to right without overlap, so aa in aaa is replaced once; an empty find
  // leaves the text as it is, and ReplacedLength must predict the output size for each row.
  for (const Case& k : cases) {
    std::u16string out;
    ReplaceAll(k.text, out, k.find, k.repl, k.matchCase);
    EXPECT_EQ(out, k.out);
    EXPECT_EQ(ReplacedLength(k.text, k.find, k.repl, k.matchCase), k.out.size());
  }
}

TEST(TextTools, FindLineStart) {
  EXPECT_EQ(FindLineStart(u"a\r\n", 1), kNotFound);
  EXPECT_EQ(FindLineStart(u"a\r\n", 0), 0u);
  EXPECT_EQ(FindLineStart(u"", 0), kNotFound);
  EXPECT_EQ(FindLineStart(u"a\r\nbc\r\nd", 2), 7u);
  EXPECT_EQ(FindLineStart(u"a\r\nbc\r\nd", 3), kNotFound);
  EXPECT_EQ(FindLineStart(u"a\nb\r\nc", 1), 5u); // a lone LF is no line end
  EXPECT_EQ(FindLineStart(u"a\r\nb", -1), kNotFound);
}

TEST(TextTools, VeryLongLines) {
  FakeClassifierScope fake;
  std::u16string line(300000, u'x');
  line[150000] = u' ';
  // Three lines of 300,000 characters with a blank in the middle; the third starts with kSmile, so
  // only the second line is a duplicate.
  std::u16string text = line + u"\r\n" + line + u"\r\n" + kSmile + line;

  std::u16string t = text;
  TitleCase(t, true);
  EXPECT_EQ(t[0], u'X');
  // Only the letter right after the blank at 150000 becomes a capital; the one after it stays
  // small.
  EXPECT_EQ(t[150001], u'X');
  EXPECT_EQ(t[150002], u'x');

  std::u16string unique;
  ASSERT_TRUE(UniqueLines(text, unique));
  EXPECT_EQ(unique, line + u"\r\n" + kSmile + line);

  std::u16string reversed;
  ASSERT_TRUE(ReverseLines(text, reversed));
  EXPECT_EQ(reversed, kSmile + line + u"\r\n" + line + u"\r\n" + line);

  t = text;
  ReverseText(t);
  // Reversing twice must give back the text, with the surrogate pair and the CR LF pairs included.
  ReverseText(t);
  EXPECT_EQ(t, text);
}

TEST(TextTools, ResultSizesBeyondTheLimitAreOutOfMemory) {
  // 3,000,000 lines with a 1,000-character prefix make 3e9 characters: more than the
  // edit control can hold, and more than a 32-bit count could tell.
  std::u16string lines;
  for (int i = 0; i < 3000000; ++i) lines += u"\r\n";
  const std::u16string prefix(1000, u'>');
  std::u16string result = u"untouched";
  EXPECT_FALSE(PrefixLines(lines, prefix, result));
  EXPECT_FALSE(CloseLines(lines, prefix, false, result));
  // ReserveText succeeds for a thousandth of kMaxTextChars and fails one past it.
  EXPECT_TRUE(ReserveText(result, kMaxTextChars / 1000));
  EXPECT_FALSE(ReserveText(result, kMaxTextChars + 1));

  TextToolOptions options;
  options.quoteText = prefix;
  options.closeLinesText = prefix;
  options.replaceFind = u'\r';
  options.replaceWith = prefix;
  for (int op : {kToolPrefixLines, kToolCloseLines, kToolExtendedReplace}) {
    std::u16string selection = lines;
    // replaced starts true so the test sees TransformSelection clear it; each operation adds 1,000
    // characters per line end, far past the limit, and must answer with a message instead.
    bool replaced = true;
    ToolInput input;
    input.options = &options;
    const char16_t* message = TransformSelection(op, selection, input, result, replaced);
    ASSERT_NE(message, nullptr) << op;
    EXPECT_EQ(std::u16string(message), u"Out of Memory!");
    EXPECT_FALSE(replaced);
  }
}
