// The text tools on the real edit control of the main window, under Wine's null display
// driver: one undoable edit per tool, the selection afterwards, Last Used Tool, the text
// limit, the copy-out operations, the word editing commands and the date insertion.
#include "text_tools_win.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"
#include "text/text_tools.h"

namespace {

using test_support::g_boxes;
using test_support::Pump;

struct Sel {
  DWORD start, end;
  bool operator==(const Sel&) const = default;
};
void PrintTo(const Sel& s, std::ostream* os) { *os << "(" << s.start << ", " << s.end << ")"; }

class TextTools : public test_support::EditorWindowTest {
protected:
  void SetUp() override {
    EditorWindowTest::SetUp();
    ASSERT_NE(Start(), nullptr);
    edit_ = g_shell.editControl;
    ASSERT_NE(edit_, nullptr);
    SendMessageW(edit_, EM_SETLIMITTEXT, 0x100000, 0);
  }

  // The text as a user would have typed it: one undoable edit from an empty control.
  void Type(const std::wstring& text, DWORD start, DWORD end) {
    SetWindowTextW(edit_, L"");
    SendMessageW(edit_, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
    SendMessageW(edit_, EM_EMPTYUNDOBUFFER, 0, 0);
    SendMessageW(edit_, EM_SETSEL, start, end);
  }
  static std::wstring Text() { return test_support::EditText(); }
  Sel Selection() {
    const auto s = test_support::Selection(edit_);
    return {s.first, s.second};
  }
  static LRESULT Command(int id) {
    const LRESULT answer = EditorWindowTest::Command(id);
    Pump();
    return answer;
  }
  HWND edit_ = nullptr;
};

} // namespace

TEST_F(TextTools, EveryToolFromTheMenuIsOneUndoableEdit) {
  wcscpy(g_settings.quotetext, L"| ");
  wcscpy(g_settings.closelnstext, L";");
  wcscpy(g_settings.trfind, L"abc");
  wcscpy(g_settings.trreplace, L"x");
  wcscpy(g_settings.exrfind, L"AA");
  wcscpy(g_settings.exrreplace, L"b");
  test_support::SetClipboardText(L"[\t]");
  struct Case {
    int id;
    std::wstring text;
    DWORD start, end;
    std::wstring after;
    Sel selected;
  } cases[] = {
      {IDM_CASEINVERT, L"aB\r\nc", 0, 5, L"Ab\r\nC", {0, 5}},
      {IDM_UPPERCASE, L"x ab\r\n", 2, 6, L"x AB\r\n", {2, 6}},
      {IDM_LOWERCASE, L"AB", 0, 2, L"ab", {0, 2}},
      {IDM_TITLECASE, L"hello wORLD", 0, 11, L"Hello World", {0, 11}},
      {IDM_SENTENCECASE, L"one. TWO", 0, 8, L"One. Two", {0, 8}},
      {IDM_FROMUNIX, L"a\nb", 1, 1, L"a\r\nb", {0, 4}},
      {IDM_TOUNIX, L"a\r\nb", 1, 1, L"a\nb", {0, 3}},
      {IDM_ENCLOSE, L"xaby", 1, 3, L"x[ab]y", {1, 5}},
      {IDM_QUOTE_AGAIN, L"a\r\nb\r\n", 0, 6, L"| a\r\n| b\r\n", {0, 10}},
      {IDM_CLOSELINES_AGAIN, L"a\r\nb", 0, 4, L"a;\r\nb;", {0, 6}},
      {IDM_UNIQUELINES, L"a\r\nb\r\na", 0, 7, L"a\r\nb\r\n", {0, 6}},
      {IDM_UNINDENT, L"\ta\r\n b", 0, 6, L"a\r\nb", {0, 4}},
      {IDM_UNQUOTE, L"> a\r\n>> b", 0, 9, L" a\r\n> b", {0, 7}},
      {IDM_REVERSETEXT, L"a\r\nb", 0, 4, L"b\r\na", {0, 4}},
      {IDM_REVERSELINES, L"1\r\n2\r\n3", 0, 7, L"3\r\n2\r\n1", {0, 7}},
      {IDM_TRANSLATE_AGAIN, L"aabbcc", 0, 6, L"xx", {0, 2}},
      {IDM_EXREPLACE_AGAIN, L"aaa", 0, 3, L"ba", {0, 2}},
      {IDM_COMMITWRAP, L"ab\r\ncd", 0, 6, L"ab\r\ncd", {0, 6}},
      {IDM_UNWRAP, L"a\r\nb", 0, 4, L"a b", {0, 3}},
      {IDM_INDENT, L"a\r\nb", 0, 4, L"\ta\r\n\tb", {0, 6}},
      {IDM_QUOTEMAIL, L"a", 0, 1, L"> a", {0, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Type(c.text, c.start, c.end);
    EXPECT_EQ(Command(c.id), 0);
    EXPECT_EQ(Text(), c.after);
    EXPECT_EQ(Selection(), c.selected);
    EXPECT_EQ(g_shell.lastTool, c.id);
    Command(IDM_UNDO);
    EXPECT_EQ(Text(), c.text) << "one undo restores the text";
  }
  EXPECT_TRUE(g_boxes.empty());
}

TEST_F(TextTools, SelectionAfterwardsFollowsTheSetting) {
  // Reselect on: the range ends after the CR LF that was left out of the tool.
  Type(L"a\r\nb\r\nc", 0, 6);
  Command(IDM_UPPERCASE);
  EXPECT_EQ(Text(), L"A\r\nB\r\nc");
  EXPECT_EQ(Selection(), (Sel{0, 6}));
  // Reselect off: the caret stands after the result, before the CR LF left out.
  g_settings.perselintools = 0;
  Type(L"a\r\nb\r\nc", 0, 6);
  Command(IDM_CLOSELINES_AGAIN);
  EXPECT_EQ(Text(), L"a\r\nb\r\nc"); // closer is empty
  EXPECT_EQ(Selection(), (Sel{4, 4}));
  Type(L"a\nb", 0, 0);
  Command(IDM_FROMUNIX);
  EXPECT_EQ(Selection(), (Sel{4, 4}));
  // Indent Selection and Quote Mail select their result whatever the setting.
  Type(L"a", 0, 1);
  Command(IDM_QUOTEMAIL);
  EXPECT_EQ(Selection(), (Sel{0, 3}));
  // An empty selection: the in-place tools change nothing, Indent inserts the prefix.
  g_settings.perselintools = 1;
  Type(L"ab", 1, 1);
  Command(IDM_UPPERCASE);
  EXPECT_EQ(Text(), L"ab");
  Command(IDM_INDENT);
  EXPECT_EQ(Text(), L"a\tb");
  EXPECT_EQ(Selection(), (Sel{1, 2}));
}

TEST_F(TextTools, LastUsedToolRepeatsTheLastTool) {
  Type(L"ab cd", 0, 2);
  EXPECT_EQ(Command(IDM_LASTTOOL), 0);
  EXPECT_EQ(Text(), L"ab cd") << "no tool used yet";
  Command(IDM_UPPERCASE);
  SendMessageW(edit_, EM_SETSEL, 3, 5);
  Command(IDM_LASTTOOL);
  EXPECT_EQ(Text(), L"AB CD");
  Command(IDM_QUOTEMAIL);
  EXPECT_EQ(g_shell.lastTool, IDM_QUOTEMAIL);
  Command(IDM_SELECTWORD);
  EXPECT_EQ(g_shell.lastTool, IDM_QUOTEMAIL) << "word editing is no tool";
  Command(IDM_DATE);
  EXPECT_EQ(g_shell.lastTool, IDM_DATE);
}

TEST_F(TextTools, ResultBeyondTheTextLimitChangesNothing) {
  Type(L"a\nb\nc\n", 0, 6);
  SendMessageW(edit_, EM_SETLIMITTEXT, 8, 0);
  EXPECT_EQ(Command(IDM_FROMUNIX), 3);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].text, L"Text Limit reached!\nTo modify the Text Limit value, click on Settings -> Options ...");
  EXPECT_EQ(Text(), L"a\nb\nc\n");
  // A result that fits goes in.
  SendMessageW(edit_, EM_SETLIMITTEXT, 9, 0);
  EXPECT_EQ(Command(IDM_FROMUNIX), 0);
  EXPECT_EQ(Text(), L"a\r\nb\r\nc\r\n");
}

TEST_F(TextTools, CopyOutOperations) {
  Type(L"xab\r\ncd\r\n", 1, 9);
  // Op 1: at most capacity - 1 characters into the caller's buffer.
  wchar_t buffer[8] = {};
  const INT32 capacity = 4;
  memcpy(buffer, &capacity, sizeof capacity);
  EXPECT_EQ(RunTextTool(kToolCopyOut, 1, reinterpret_cast<INT_PTR>(buffer), 0), ResultSuccess);
  EXPECT_STREQ(buffer, L"ab\r");
  // Op 2: the selection becomes another window's text.
  HWND other = CreateWindowExW(0, L"edit", L"", ES_MULTILINE, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  RunTextTool(kToolCopyToWindow, 0, reinterpret_cast<INT_PTR>(other), 0);
  wchar_t got[32] = {};
  GetWindowTextW(other, got, 32);
  EXPECT_STREQ(got, L"ab\r\ncd");
  DestroyWindow(other);
  // Op 3: line starts of the whole text.
  INT32 line = 1;
  RunTextToolOnAll(kToolFindLineStart, reinterpret_cast<INT_PTR>(&line), 0);
  EXPECT_EQ(line, 5);
  line = 2;
  RunTextToolOnAll(kToolFindLineStart, reinterpret_cast<INT_PTR>(&line), 0);
  EXPECT_EQ(line, -1) << "the empty line after the last CR LF";
  EXPECT_EQ(Text(), L"xab\r\ncd\r\n");
}

TEST_F(TextTools, OperationsOfOtherPartsRunThroughTheirTransform) {
  const TextToolTransforms handedIn = g_textToolTransforms;
  g_textToolTransforms.sort = nullptr;
  Type(L"b\r\na", 0, 4);
  EXPECT_EQ(RunTextTool(kToolSort, 0, 1, 1), ResultSuccess);
  EXPECT_EQ(Text(), L"b\r\na") << "no sort handed in: nothing happens";
  g_textToolTransforms.sort = [](INT_PTR argument, const std::u16string& selection, std::u16string& result,
                                 bool& replaced) -> CommandResult {
    if (argument != 1) return L"wrong argument";
    result = selection.substr(3) + u"\r\n" + selection.substr(0, 1);
    replaced = true;
    return ResultSuccess;
  };
  EXPECT_EQ(RunTextTool(kToolSort, 0, 1, 1), ResultSuccess);
  g_textToolTransforms = handedIn;
  EXPECT_EQ(Text(), L"a\r\nb");
  Command(IDM_UNDO);
  EXPECT_EQ(Text(), L"b\r\na");
}

TEST_F(TextTools, WordEditing) {
  // Select Word at the end of a line selects the line break; Delete Word there joins lines.
  Type(L"foo_bar baz\r\n  next", 11, 11);
  Command(IDM_SELECTWORD);
  EXPECT_EQ(Selection(), (Sel{11, 13}));
  SendMessageW(edit_, EM_SETSEL, 2, 2);
  Command(IDM_SELECTWORD);
  EXPECT_EQ(Selection(), (Sel{0, 7}));
  g_settings.incundrsc = 0;
  SendMessageW(edit_, EM_SETSEL, 2, 2);
  Command(IDM_SELECTWORD);
  EXPECT_EQ(Selection(), (Sel{0, 3}));
  g_settings.incundrsc = 1;

  SendMessageW(edit_, EM_SETSEL, 11, 11);
  Command(IDM_DELETEWORD);
  EXPECT_EQ(Text(), L"foo_bar baz  next");
  Command(IDM_UNDO);
  EXPECT_EQ(Text(), L"foo_bar baz\r\n  next");

  SendMessageW(edit_, EM_SETSEL, 13, 13);
  Command(IDM_BACKSPACEWORD);
  EXPECT_EQ(Text(), L"foo_bar baz  next");
  SendMessageW(edit_, EM_SETSEL, 11, 11);
  Command(IDM_BACKSPACEWORD);
  EXPECT_EQ(Text(), L"foo_bar   next");
  // Delete Word from a selection's start to the end of the word after its end.
  SendMessageW(edit_, EM_SETSEL, 1, 4);
  Command(IDM_DELETEWORD);
  EXPECT_EQ(Text(), L"f   next");

  // Smart Return keeps the indentation of the line.
  Type(L"x\r\n \tabc", 8, 8);
  Command(IDM_SMARTRETURN);
  EXPECT_EQ(Text(), L"x\r\n \tabc\r\n \t");
  EXPECT_EQ(Selection(), (Sel{12, 12}));

  // A line far longer than 1,024 characters is worked on whole.
  Type(std::wstring(3000, L'w') + L" z", 2500, 2500);
  Command(IDM_SELECTWORD);
  EXPECT_EQ(Selection(), (Sel{0, 3000}));
  SendMessageW(edit_, EM_SETSEL, 3000, 3000);
  Command(IDM_BACKSPACEWORD);
  EXPECT_EQ(Text(), L" z");
}

TEST_F(TextTools, InsertDateTime) {
  wchar_t time[80] = {}, date[80] = {}, longDate[80] = {};
  Type(L"<>", 1, 1);
  // Format first and after: the minute may turn in between, so accept either.
  auto formats = [&] {
    GetTimeFormatW(LOCALE_USER_DEFAULT, TIME_NOSECONDS, nullptr, nullptr, time, 80);
    GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, nullptr, nullptr, date, 80);
    GetDateFormatW(LOCALE_USER_DEFAULT, DATE_LONGDATE, nullptr, nullptr, longDate, 80);
    return std::wstring(time) + L"|" + date + L"|" + longDate;
  };
  const std::wstring before = formats();
  Command(IDM_TIMEDATE);
  const std::wstring after = formats();
  const std::wstring text = Text();
  const bool matches = text == L"<" + std::wstring(time) + L" " + date + L">";
  EXPECT_TRUE(matches || before != after) << testing::PrintToString(text);
  EXPECT_EQ(Selection().start, text.size() - 1) << "the caret stands after the inserted text";
  EXPECT_FALSE(std::wstring(time).empty());

  Type(L"", 0, 0);
  Command(IDM_DATE);
  EXPECT_EQ(Text(), date);
  Type(L"", 0, 0);
  Command(IDM_DATELONG);
  EXPECT_EQ(Text(), longDate);
  Type(L"", 0, 0);
  Command(IDM_TIMEDATELONG);
  EXPECT_TRUE(Text() == std::wstring(time) + L" " + longDate || formats() != after);
}

TEST_F(TextTools, AcceleratorsReachTheTools) {
  HACCEL table = LoadAcceleratorsW(GetModuleHandleW(nullptr), L"NIB");
  ASSERT_NE(table, nullptr);
  auto press = [&](WORD key, bool ctrl, bool shift, bool alt) {
    BYTE keys[256] = {};
    if (ctrl) keys[VK_CONTROL] = 0x80;
    if (shift) keys[VK_SHIFT] = 0x80;
    if (alt) keys[VK_MENU] = 0x80;
    SetKeyboardState(keys);
    MSG msg = {edit_, static_cast<UINT>(alt ? WM_SYSKEYDOWN : WM_KEYDOWN), key, 1, 0, {}};
    const int translated = TranslateAcceleratorW(g_shell.mainWindow, table, &msg);
    BYTE none[256] = {};
    SetKeyboardState(none);
    Pump();
    return translated;
  };
  Type(L"ab\r\ncd", 0, 6);
  EXPECT_TRUE(press('U', true, true, false)); // Ctrl+Shift+U: All Upper Case
  EXPECT_EQ(Text(), L"AB\r\nCD");
  EXPECT_TRUE(press('K', true, true, false)); // Ctrl+Shift+K: Reverse Lines
  EXPECT_EQ(Text(), L"CD\r\nAB");
  EXPECT_TRUE(press('Q', true, false, false)); // Ctrl+Q: Quote Mail
  EXPECT_EQ(Text(), L"> CD\r\n> AB");
  EXPECT_TRUE(press('L', true, false, false)); // Ctrl+L: Last Used Tool
  EXPECT_EQ(Text(), L"> > CD\r\n> > AB");
  SendMessageW(edit_, EM_SETSEL, 8, 8);
  EXPECT_TRUE(press(VK_BACK, true, false, false)); // Ctrl+Backspace: BkSpace Word
  EXPECT_EQ(Text(), L"> > CD> > AB");

  // Every key of the tools reaches its command. The Tools menu opened while word wrap is off grays
  // Commit Word Wrap; once Ctrl+W has turned word wrap on, its key finds the item enabled again.
  SendMessageW(g_shell.mainWindow, WM_INITMENUPOPUP,
               reinterpret_cast<WPARAM>(GetSubMenu(GetMenu(g_shell.mainWindow), 2)), 2);
  EXPECT_TRUE(press('W', true, false, false)); // Ctrl+W: Word Wrap
  ASSERT_EQ(g_settings.wordwrap, 1);
  edit_ = g_shell.editControl; // the switch made a new edit control
  struct Key {
    WORD key;
    bool ctrl, shift, alt;
    int id;
  } keys[] = {
      {'I', true, true, false, IDM_CASEINVERT},   {'U', true, true, false, IDM_UPPERCASE},
      {'L', true, true, false, IDM_LOWERCASE},    {'T', true, true, false, IDM_TITLECASE},
      {'S', true, true, false, IDM_SENTENCECASE}, {'H', true, false, true, IDM_FROMUNIX},
      {'U', true, false, true, IDM_TOUNIX},       {'E', true, false, true, IDM_ENCLOSE},
      {'E', true, false, false, IDM_ENCLOSE},     {'X', true, false, true, IDM_UNIQUELINES},
      {VK_TAB, true, true, false, IDM_UNINDENT},  {'Q', true, true, false, IDM_UNQUOTE},
      {'J', true, true, false, IDM_REVERSETEXT},  {'K', true, true, false, IDM_REVERSELINES},
      {'W', true, false, true, IDM_COMMITWRAP},   {'W', true, true, false, IDM_UNWRAP},
      {VK_F5, false, false, false, IDM_TIMEDATE}, {VK_F5, false, true, false, IDM_TIMEDATELONG},
      {VK_F5, true, false, false, IDM_DATE},      {VK_F5, true, true, false, IDM_DATELONG},
      {VK_TAB, true, false, false, IDM_INDENT},   {'Q', true, false, false, IDM_QUOTEMAIL},
  };
  for (const Key& k : keys) {
    g_shell.lastTool = 0;
    Type(L"ab", 0, 2);
    EXPECT_TRUE(press(k.key, k.ctrl, k.shift, k.alt)) << k.id;
    EXPECT_EQ(g_shell.lastTool, k.id);
  }
  // The word editing keys.
  Type(L"ab cd", 1, 1);
  press(VK_SPACE, true, false, false);
  EXPECT_EQ(Selection(), (Sel{0, 2}));
  press(VK_RETURN, true, false, false);
  EXPECT_EQ(Text(), L"\r\n cd");
  press(VK_DELETE, true, false, false);
  EXPECT_EQ(Text(), L"\r\ncd");
  DestroyAcceleratorTable(table);
}
