/*
 * Tests search and replace against FakeEdit, an in-memory SearchTarget whose text and selection
 * the tests read directly. SearchEditText looks onward from the selection without wrapping.
 * ReplaceNextInEdit and ReplaceAllInEdit change the text through ReplaceSelection. Each call
 * returns nullptr on success or a message such as kTextNotFound. The last test checks
 * WrapLoadAfterReplaceAll, given the original text, against MeasureWrapLoad of the text that
 * Replace All actually produced.
 */
#include "text/find_replace.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "text/text_tools.h"

namespace {

// An edit window in memory: its text, its selection and how often it was read.
class FakeEdit : public SearchTarget {
public:
  // Start and end are character offsets into text_; ReplaceSelection relies on start <= end <=
  // text_.size().
  FakeEdit(std::u16string text, std::size_t start, std::size_t end)
      : text_(std::move(text)), start_(start), end_(end) {}
  // Hands out the text even when failing, so only the return value signals a failed read; reads_
  // counts every call.
  bool ReadText(std::u16string& text) override {
    ++reads_;
    text = text_;
    return !failRead_;
  }
  void GetSelection(std::size_t& start, std::size_t& end) override {
    start = start_;
    end = end_;
  }
  void Select(std::size_t start, std::size_t end) override {
    start_ = start;
    end_ = end;
  }
  // Leaves a caret right after the inserted text: replacing 3..5 of "ab ab" with "X" gives "ab X"
  // with the caret at 4.
  bool ReplaceSelection(std::u16string_view text) override {
    if (refuse_) return false;
    text_.replace(start_, end_ - start_, text);
    start_ = end_ = start_ + text.size();
    return true;
  }
  std::u16string text_;
  std::size_t start_, end_;
  int reads_ = 0;
  bool failRead_ = false;
  bool refuse_ = false; // the replacement is refused
};

using Selection = std::pair<std::size_t, std::size_t>;

} // namespace

TEST(FindReplace, SearchFromTheSelectionWithoutWrapping) {
  struct Case {
    const char* what;
    std::u16string text;
    Selection selected;
    std::u16string find;
    bool matchCase, fromStart;
    const char16_t* message;
    Selection after;
  } cases[] = {
      {"case folded", u"xx aBC Abc", {0, 0}, u"abc", false, false, nullptr, {3, 6}},
      {"from the selection end", u"xx aBC Abc", {3, 6}, u"ABC", false, false, nullptr, {7, 10}},
      {"after the last one: no wrap", u"xx aBC Abc", {7, 10}, u"abc", false, false, kTextNotFound, {7, 10}},
      {"from the selection start", u"xx aBC Abc", {3, 6}, u"abc", false, true, nullptr, {3, 6}},
      {"match case", u"xx aBC Abc", {0, 0}, u"Abc", true, false, nullptr, {7, 10}},
      {"match case, nothing", u"xx aBC Abc", {0, 0}, u"ABC", true, false, kTextNotFound, {0, 0}},
      {"only A to Z fold", u"\u00c9t\u00e9", {0, 0}, u"\u00e9T\u00c9", false, false, kTextNotFound, {0, 0}},
      {"empty text", u"", {0, 0}, u"a", false, false, kTextNotFound, {0, 0}},
      {"empty find text is never found", u"abc", {1, 1}, u"", false, false, kTextNotFound, {1, 1}},
      {"across a line end", u"a\r\nb", {0, 0}, u"\r\nB", false, false, nullptr, {1, 4}},
      {"selection beyond the text", u"abc", {9, 9}, u"a", false, false, kTextNotFound, {9, 9}},
  };
  // A search must never change the text; the selection either moves to the match or stays where it
  // was.
  for (const Case& c : cases) {
    FakeEdit edit(c.text, c.selected.first, c.selected.second);
    const FindOptions options{c.find, u"", c.matchCase};
    // With fromStart true, the search begins at the selection start, so a match that is already
    // selected is found again; with false it begins at the selection end.
    const char16_t* message = SearchEditText(edit, options, c.fromStart);
    EXPECT_EQ(message ? std::u16string(message) : u"", c.message ? std::u16string(c.message) : u"") << c.what;
    EXPECT_EQ(Selection(edit.start_, edit.end_), c.after) << c.what;
    EXPECT_EQ(edit.text_, c.text) << c.what;
  }
  FakeEdit failing(u"abc", 0, 0);
  failing.failRead_ = true;
  // A failed read gives kOutOfMemory rather than kTextNotFound, even though a match exists.
  EXPECT_EQ(std::u16string(SearchEditText(failing, {u"a", u"", false}, false)), kOutOfMemory);
}

TEST(FindReplace, ReplaceAndReplaceAll) {
  struct Case {
    const char* what;
    std::u16string text;
    Selection selected;
    std::u16string find, replacement;
    bool all;
    const char16_t* message;
    std::u16string after;
    Selection selectedAfter;
  } cases[] = {
      {"the selected occurrence", u"ab ab", {3, 5}, u"ab", u"X", false, nullptr, u"ab X", {4, 4}},
      {"the next one after the selection start", u"ab ab", {1, 2}, u"AB", u"X", false, nullptr, u"ab X", {4, 4}},
      {"nothing further", u"ab ab", {4, 4}, u"ab", u"X", false, kTextNotFound, u"ab ab", {4, 4}},
      {"all of a by aa", u"aaa", {0, 0}, u"a", u"aa", true, nullptr, u"aaaaaa", {6, 6}},
      {"all from the selection start", u"a-a-a", {1, 1}, u"A", u"b", true, nullptr, u"a-b-b", {5, 5}},
      {"all with nothing to replace", u"xyz", {0, 0}, u"a", u"b", true, kTextNotFound, u"xyz", {0, 0}},
      {"all by nothing", u"a\r\nb\r\n", {0, 0}, u"\r\n", u"", true, nullptr, u"ab", {2, 2}},
      {"all with an empty find text", u"abc", {0, 0}, u"", u"x", true, kTextNotFound, u"abc", {0, 0}},
  };
  for (const Case& c : cases) {
    FakeEdit edit(c.text, c.selected.first, c.selected.second);
    const FindOptions options{c.find, c.replacement, false};
    // In "all of a by aa", the inserted text is never searched again, so "aaa" ends as six a's
    // with the caret after the last replacement.
    const char16_t* message = c.all ? ReplaceAllInEdit(edit, options) : ReplaceNextInEdit(edit, options, true);
    EXPECT_EQ(message ? std::u16string(message) : u"", c.message ? std::u16string(c.message) : u"") << c.what;
    EXPECT_EQ(edit.text_, c.after) << c.what;
    EXPECT_EQ(Selection(edit.start_, edit.end_), c.selectedAfter) << c.what;
  }
}

// A refused replacement ends Replace All at once, with the text as it was.
TEST(FindReplace, ARefusedReplacementStopsReplaceAll) {
  FakeEdit edit(u"a-a-a", 0, 0);
  edit.refuse_ = true;
  const FindOptions options{u"a", u"bb", false};
  // The refused replacement returns kNotReplaced and leaves "a-a-a" as it was.
  EXPECT_EQ(ReplaceAllInEdit(edit, options), kNotReplaced);
  EXPECT_EQ(edit.text_, u"a-a-a");
  // One read shows the text is read once for Replace All and not reread after the refusal.
  EXPECT_EQ(edit.reads_, 1);
}

// The load of the text that Replace All leaves, measured without making that text: it must be the
// load of the text the replacements make.
TEST(FindReplace, WrapLoadAfterReplaceAllIsThatOfTheReplacedText) {
  // Lines of 700 characters make the longest line and the joining or splitting of lines show in
  // the load.
  const std::u16string longLine(700, u'x');
  struct Case {
    const char* what;
    std::u16string text;
    std::size_t from;
    std::u16string find, replacement;
    bool matchCase;
  } cases[] = {
      {"each x by a longer text", u"x-x-x\r\nx", 0, u"x", std::u16string(400, u'y'), true},
      {"from the selection start on", u"x-x-x\r\nx", 3, u"x", std::u16string(400, u'y'), true},
      {"line ends joined", longLine + u"\r\n" + longLine + u"\r\n" + longLine, 0, u"\r\n", u" ", true},
      {"line ends made, a CR at the end of the replacement", longLine + u"ab" + longLine, 0, u"B", u"\r", false},
      {"the LF of a CR LF replaced", u"a\r\n" + longLine + u"\r\n" + longLine, 0, u"\n", longLine, true},
      {"case folded, not overlapping", u"aAaA" + longLine, 0, u"aa", longLine, false},
      {"match case", u"aAaA" + longLine, 0, u"aa", longLine, true},
      {"an empty find text", longLine, 0, u"", longLine, true},
      {"nothing found", longLine, 0, u"z", longLine, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeEdit edit(c.text, c.from, c.from);
    const FindOptions options{c.find, c.replacement, c.matchCase};
    // Runs the real Replace All on a fake edit to get the resulting text; the prediction below
    // sees only the original text and start offset.
    ReplaceAllInEdit(edit, options);
    const zururuv::WrapLoad expected = zururuv::MeasureWrapLoad(edit.text_);
    const zururuv::WrapLoad measured = WrapLoadAfterReplaceAll(c.text, c.from, options);
    // Both fields, work and longestLine, must agree with the measurement of the produced text.
    EXPECT_EQ(measured.work, expected.work);
    EXPECT_EQ(measured.longestLine, expected.longestLine);
  }
}
