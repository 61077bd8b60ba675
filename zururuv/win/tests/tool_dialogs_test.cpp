// The tool dialogs, Compare, Go To and Statistics on the main window under Wine's null display
// driver: what each shows when it opens, what it stores, the tool it runs and Last Used Tool.
#include "tool_dialogs.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "test_support.h"
#include "text/crc32.h"
#include "view_settings.h"

namespace {

using test_support::Click;
using test_support::g_boxes;
using test_support::Pump;
using test_support::ScriptDialog;
using test_support::WindowText;

// Reads at most 1023 characters, as WindowText does.
std::wstring Box(HWND dialog, int id) { return WindowText(GetDlgItem(dialog, id)); }
std::pair<DWORD, DWORD> Sel(HWND box) { return test_support::Selection(box); }
// The box's current text limit, as the dialog set it.
LRESULT Limit(HWND dialog, int id) { return SendDlgItemMessageW(dialog, id, EM_GETLIMITTEXT, 0, 0); }
// Typing replaces the box's selection and notifies the dialog, as a user's keys do.
void TypeInto(HWND dialog, int id, const wchar_t* text) {
  HWND box = GetDlgItem(dialog, id);
  // Selecting everything first makes the new text replace the whole box instead of going in at the
  // caret.
  SendMessageW(box, EM_SETSEL, 0, -1);
  SendMessageW(box, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text));
}

class ToolDialogs : public test_support::EditorWindowTest {
protected:
  void SetUp() override {
    EditorWindowTest::SetUp();
    ASSERT_NE(Start(), nullptr);
  }
  // Unlike the text-tools fixture, this sets the text directly, not as one undoable edit; the
  // default range 0 to -1 selects everything.
  void Type(const std::wstring& text, DWORD start = 0, DWORD end = static_cast<DWORD>(-1)) {
    SetWindowTextW(g_shell.editControl, text.c_str());
    SendMessageW(g_shell.editControl, EM_SETSEL, start, end);
  }
  static std::wstring EditText() { return test_support::EditText(); }
  static std::pair<DWORD, DWORD> EditSel() { return Sel(g_shell.editControl); }
  static LRESULT Command(int id) {
    const LRESULT answer = EditorWindowTest::Command(id);
    // The dialogs run modally inside the SendMessageW; Pump then handles what they posted before
    // the test checks the result.
    Pump();
    return answer;
  }
  // The boxes shown so far as "caption: text".
  static std::vector<std::wstring> Boxes() {
    std::vector<std::wstring> shown;
    for (const auto& box : g_boxes) shown.push_back(box.caption + L": " + box.text);
    // Clearing makes each call return only the boxes shown since the previous call.
    g_boxes.clear();
    return shown;
  }
};

} // namespace

TEST_F(ToolDialogs, EachToolDialogSetsItsTextsAndRunsItsTool) {
  // Seeded so Close Lines opens with "!" and Translate with "q" in the first box, which the shown
  // field checks.
  wcscpy(g_settings.closelnstext, L"!");
  wcscpy(g_settings.trfind, L"q");
  using Script = std::function<void(HWND)>;
  // firstBox is the focused box, action the button that runs the tool, repeat the command recorded
  // for Last Used Tool, and limit the first box's text limit.
  struct Case {
    int id;
    const wchar_t* caption;
    int firstBox, action, repeat;
    LRESULT limit;
    std::wstring shown; // the first box when it opens
    Script fill;
    std::wstring text, after;
    std::function<void()> stored;
  } cases[] = {
      {IDM_QUOTE, L"Indent/Quote Selection ...", IDC_QUOTE_TEXT, IDOK, IDM_QUOTE_AGAIN, 511, L"> ",
       [](HWND d) { TypeInto(d, IDC_QUOTE_TEXT, L"# "); }, L"a\r\nb", L"# a\r\n# b",
       [] { EXPECT_STREQ(g_settings.quotetext, L"# "); }},
      {IDM_CLOSELINES, L"Close Lines ...", IDC_CLOSELINES_TEXT, IDOK, IDM_CLOSELINES_AGAIN, 511, L"!",
       [](HWND d) {
         TypeInto(d, IDC_CLOSELINES_TEXT, L";");
         EXPECT_TRUE(Click(d, IDC_CLOSELINES_NONEMPTY));
       },
       L"a\r\n\r\nb", L"a;\r\n\r\nb;",
       [] {
         EXPECT_STREQ(g_settings.closelnstext, L";");
         EXPECT_EQ(g_settings.closelnsnnmpt, 1);
       }},
      {IDM_TRANSLATE, L"Translate Characters in Selection ...", IDC_TR_FIND, IDC_TR_TRANSLATE, IDM_TRANSLATE_AGAIN, 255,
       L"q",
       [](HWND d) {
         EXPECT_EQ(Limit(d, IDC_TR_REPLACE), 255);
         TypeInto(d, IDC_TR_FIND, L"abc");
         TypeInto(d, IDC_TR_REPLACE, L"x");
       },
       L"aabbcc", L"xx",
       [] {
         EXPECT_STREQ(g_settings.trfind, L"abc");
         EXPECT_STREQ(g_settings.trreplace, L"x");
       }},
      {IDM_EXREPLACE, L"Extended Replace ...", IDC_EXREPLACE_FIND, IDOK, IDM_EXREPLACE_AGAIN, 5119, L"",
       [](HWND d) {
         EXPECT_EQ(Limit(d, IDC_EXREPLACE_WITH), 5119);
         TypeInto(d, IDC_EXREPLACE_FIND, L"AA");
         TypeInto(d, IDC_EXREPLACE_WITH, L"b");
         EXPECT_TRUE(Click(d, IDC_EXREPLACE_MATCHCASE));
       },
       L"aaaAA", L"aaab",
       [] {
         EXPECT_STREQ(g_settings.exrfind, L"AA");
         EXPECT_STREQ(g_settings.exrreplace, L"b");
         EXPECT_EQ(g_settings.exrmatch, 1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    // Cancel stores nothing and runs nothing.
    const EditorSettings before = g_settings;
    Type(c.text);
    ScriptDialog(c.caption, [&](HWND d) {
      // fill also runs before Cancel, so the cancel path sees the same edits that the accept path
      // stores.
      c.fill(d);
      EXPECT_TRUE(Click(d, IDCANCEL));
    });
    // 1 for a cancelled dialog; the accepted run below expects 0.
    EXPECT_EQ(Command(c.id), 1);
    EXPECT_EQ(EditText(), c.text);
    EXPECT_EQ(memcmp(&before, &g_settings, sizeof before), 0) << "settings unchanged";
    EXPECT_EQ(g_shell.lastTool, 0);

    ScriptDialog(c.caption, [&](HWND d) {
      EXPECT_EQ(Box(d, c.firstBox), c.shown);
      EXPECT_EQ(Limit(d, c.firstBox), c.limit);
      EXPECT_EQ(GetFocus(), GetDlgItem(d, c.firstBox));
      // The whole stored text is selected, so typing replaces it: Close Lines opens with "!"
      // selected from 0 to 1.
      EXPECT_EQ(Sel(GetDlgItem(d, c.firstBox)), std::make_pair(DWORD{0}, static_cast<DWORD>(c.shown.size())));
      c.fill(d);
      EXPECT_TRUE(Click(d, c.action));
    });
    EXPECT_EQ(Command(c.id), 0);
    EXPECT_EQ(EditText(), c.after);
    c.stored();
    // The id recorded is the repeat command, not the dialog's own command.
    EXPECT_EQ(g_shell.lastTool, c.repeat);
    // Last Used Tool repeats the tool with the texts entered, without the dialog.
    Type(c.text);
    EXPECT_EQ(Command(IDM_LASTTOOL), 0);
    EXPECT_EQ(EditText(), c.after);
    // Reset so the next case's cancel check starts from no tool again.
    g_shell.lastTool = 0;
  }
  EXPECT_TRUE(g_boxes.empty());
}

TEST_F(ToolDialogs, ReplaceAllOnlyWithSomethingToFind) {
  ScriptDialog(L"Extended Replace ...", [](HWND d) {
    // IDOK is the action button of Extended Replace, enabled only while the find box has text.
    HWND action = GetDlgItem(d, IDOK);
    EXPECT_FALSE(IsWindowEnabled(action)) << "the stored find text is empty";
    TypeInto(d, IDC_EXREPLACE_FIND, L"x");
    EXPECT_TRUE(IsWindowEnabled(action));
    TypeInto(d, IDC_EXREPLACE_FIND, L"");
    EXPECT_FALSE(IsWindowEnabled(action));
    SendMessageW(d, WM_COMMAND, IDOK, 0); // the default button's command while it is disabled
    // The command of the disabled button is ignored, so the dialog is still open.
    EXPECT_TRUE(IsWindowVisible(d));
    TypeInto(d, IDC_EXREPLACE_FIND, L"a\r\nb"); // Enter makes a new line in the box
    EXPECT_TRUE(Click(d, IDCANCEL));
  });
  EXPECT_EQ(Command(IDM_EXREPLACE), 1);
  // A stored find text enables the button as soon as the dialog opens.
  wcscpy(g_settings.exrfind, L"y");
  ScriptDialog(L"Extended Replace ...", [](HWND d) {
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, IDOK)));
    EXPECT_TRUE(Click(d, IDCANCEL));
  });
  EXPECT_EQ(Command(IDM_EXREPLACE), 1);
}

TEST_F(ToolDialogs, TextBoxesShowTheEditorsFont) {
  ASSERT_NE(EditFont(), nullptr);
  const struct {
    int command;
    const wchar_t* caption;
    int boxes[2];
  } dialogs[] = {
      {IDM_TRANSLATE, L"Translate Characters in Selection ...", {IDC_TR_FIND, IDC_TR_REPLACE}},
      {IDM_EXREPLACE, L"Extended Replace ...", {IDC_EXREPLACE_FIND, IDC_EXREPLACE_WITH}},
      {IDM_COMPARE, L"Compare strings ...", {IDC_COMPARE_FIRST, IDC_COMPARE_SECOND}},
  };
  for (const auto& dialog : dialogs) {
    ScriptDialog(dialog.caption, [&](HWND d) {
      for (int id : dialog.boxes)
        EXPECT_EQ(reinterpret_cast<HFONT>(SendDlgItemMessageW(d, id, WM_GETFONT, 0, 0)), EditFont()) << id;
      EXPECT_TRUE(Click(d, IDCANCEL));
    });
    Command(dialog.command);
  }
}

TEST_F(ToolDialogs, CompareShowsWhereTheStringsDiffer) {
  struct Case {
    const wchar_t *first, *second;
    bool ignoreCase;
    const wchar_t* message;
    DWORD from, to; // the selection of String 1 afterwards
  } cases[] = {
      {L"abc", L"abd", false, L"The two strings are not identical!", 2, 3},
      {L"ABC", L"abc", true, L"The two strings are identical.", 0, 0},
      {L"ABC", L"abc", false, L"The two strings are not identical!", 0, 3},
      {L"ab", L"abc", false, L"The two strings are not identical!", 2, 2},
      {L"a\r\nb", L"a\r\nb", false, L"The two strings are identical.", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << " / " << c.second);
    ScriptDialog(L"Compare strings ...", [&](HWND d) {
      EXPECT_FALSE(IsDlgButtonChecked(d, IDC_COMPARE_IGNORECASE)) << "unchecked at each opening";
      SetDlgItemTextW(d, IDC_COMPARE_FIRST, c.first);
      SetDlgItemTextW(d, IDC_COMPARE_SECOND, c.second);
      HWND first = GetDlgItem(d, IDC_COMPARE_FIRST);
      // The caret is moved to 0 first, so the selection checked after OK comes from the
      // comparison, not from SetDlgItemTextW.
      SendMessageW(first, EM_SETSEL, 0, 0);
      if (c.ignoreCase) {
        // Set directly: a BM_CLICK on a check box does not always toggle it under Wine.
        CheckDlgButton(d, IDC_COMPARE_IGNORECASE, BST_CHECKED);
      }
      // OK shows the result as a message box, which the hook records and closes with OK; the
      // dialog itself stays open.
      EXPECT_TRUE(Click(d, IDOK));
      EXPECT_TRUE(IsWindowVisible(d)) << "stays open";
      EXPECT_EQ(GetFocus(), first);
      // In these cases the selection runs from the first differing character to the end of String
      // 1: abc/abd gives (2, 3), ABC/abc gives (0, 3), and ab/abc gives (2, 2).
      EXPECT_EQ(Sel(first), std::make_pair(c.from, c.to));
      EXPECT_TRUE(Click(d, IDCANCEL));
    });
    EXPECT_EQ(Command(IDM_COMPARE), 0);
    // Boxes clears the record, so each case sees only its own message.
    EXPECT_EQ(Boxes(), std::vector<std::wstring>{std::wstring(kAppTitle) + L": " + c.message});
    EXPECT_EQ(g_shell.lastTool, IDM_COMPARE);
  }
  // The strings come back as typed; the boxes hold no more than the comparison reads.
  ScriptDialog(L"Compare strings ...", [](HWND d) {
    EXPECT_EQ(Box(d, IDC_COMPARE_FIRST), L"a\r\nb");
    for (int id : {IDC_COMPARE_FIRST, IDC_COMPARE_SECOND}) {
      EXPECT_EQ(Limit(d, id), 1023);
      // 1025 characters are typed, but only the first 1023 stay, so "yz" is cut off.
      TypeInto(d, id, (std::wstring(1023, L'x') + L"yz").c_str());
      EXPECT_EQ(Box(d, id).size(), 1023u);
    }
    EXPECT_TRUE(Click(d, IDCANCEL));
  });
  Command(IDM_COMPARE);
  // Last Used Tool opens Compare again.
  ScriptDialog(L"Compare strings ...", [](HWND d) {
    // The x's typed in the previous opening are still there, although that dialog was cancelled.
    EXPECT_EQ(Box(d, IDC_COMPARE_SECOND), std::wstring(1023, L'x'));
    EXPECT_TRUE(Click(d, IDCANCEL));
  });
  // lastTool is still IDM_COMPARE from the cases above, so Last Used Tool opens this dialog.
  EXPECT_EQ(Command(IDM_LASTTOOL), 0);
}

TEST_F(ToolDialogs, GoToLineAndCharacter) {
  // The edit control breaks lines at a lone LF too; the logical lines count CR LF only.
  const std::wstring text = L"a\nb\r\ncc\r\nd";
  struct Case {
    int wwgoto;
    int button;
    const wchar_t* number;
    DWORD selStart, selEnd;
    std::pair<DWORD, DWORD> after;
  } cases[] = {
      {0, IDC_GOTO_GOLINE, L"2", 0, 0, {2, 2}},
      {1, IDC_GOTO_GOLINE, L"2", 0, 0, {5, 5}},
      {1, IDC_GOTO_GOLINE, L"3", 1, 1, {9, 9}},
      {0, IDC_GOTO_GOLINE, L"9", 0, 3, {3, 3}}, // past the last line: only the selection goes
      {1, IDC_GOTO_GOLINE, L"9", 1, 6, {6, 6}},
      {0, IDC_GOTO_GOCHAR, L"4", 0, 0, {3, 3}},
      {1, IDC_GOTO_GOCHAR, L"99", 0, 0, {10, 10}},
  };
  // Each box opens with the number last used for it, starting at 1; tracking both shows that each
  // button stores only its own box.
  std::wstring lastLine = L"1", lastChar = L"1";
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.wwgoto << " " << c.button << " " << c.number);
    g_settings.wwgoto = c.wwgoto;
    Type(text, c.selStart, c.selEnd);
    ScriptDialog(L"Go to ...", [&](HWND d) {
      EXPECT_EQ(Box(d, IDC_GOTO_LINE), lastLine);
      EXPECT_EQ(Box(d, IDC_GOTO_CHAR), lastChar);
      EXPECT_EQ(GetFocus(), GetDlgItem(d, IDC_GOTO_LINE));
      // Only the pressed button's box is filled; the other keeps its number from an earlier case.
      SetDlgItemTextW(d, c.button == IDC_GOTO_GOLINE ? IDC_GOTO_LINE : IDC_GOTO_CHAR, c.number);
      EXPECT_TRUE(Click(d, c.button));
    });
    EXPECT_EQ(Command(IDM_GOTO), 0);
    EXPECT_EQ(EditSel(), c.after);
    // Go To moves only the caret; the text is unchanged.
    EXPECT_EQ(EditText(), text);
    (c.button == IDC_GOTO_GOLINE ? lastLine : lastChar) = c.number;
  }
  EXPECT_EQ(g_shell.lastTool, 0) << "Go To is no tool";
  EXPECT_TRUE(g_boxes.empty());
}

TEST_F(ToolDialogs, StatisticsOfDocumentAndSelection) {
  // The CRC as lower-case hexadecimal without leading zeros.
  auto crc = [](const std::wstring& text) {
    wchar_t hex[16];
    // Each wchar_t is widened to one UTF-16 unit before hashing; the check below fixes the format
    // with the CRC of "abc".
    swprintf(hex, 16, L"%x", static_cast<unsigned>(Crc32(std::u16string(text.begin(), text.end()))));
    return std::wstring(hex);
  };
  // EM_SETSEL accepts a start after the end: 19 to 17 selects the last two characters, "bc".
  struct Case {
    std::wstring text;
    DWORD start, end;
    std::vector<std::wstring> document, selection; // Total to Maximum, then Crc32
  } cases[] = {
      {L"",
       0,
       0,
       {L"0", L"0", L"0", L"0", L"0", L"0", L"0", L"0", L"0", L"0", L"0"},
       {L"0", L"0", L"0", L"0", L"0", L"0", L"0", L"0", L"0", L"0", L"0"}},
      {L"Hello world.\r\n\r\nabc",
       19,
       17,
       {L"19", L"14", L"13", L"3", L"3", L"2", L"1", L"5", L"0", L"12", crc(L"Hello world.\r\n\r\nabc")},
       {L"2", L"2", L"2", L"1", L"1", L"1", L"0", L"2", L"2", L"2", crc(L"bc")}},
      // A selection of a, CR LF counts as a alone.
      {L"a\r\nb",
       0,
       3,
       {L"4", L"2", L"2", L"2", L"2", L"1", L"0", L"1", L"1", L"1", crc(L"a\r\nb")},
       {L"1", L"1", L"1", L"1", L"1", L"1", L"0", L"1", L"1", L"1", crc(L"a")}},
  };
  EXPECT_EQ(crc(L"abc"), L"1c57db13");
  for (const Case& c : cases) {
    Type(c.text, c.start, c.end);
    ScriptDialog(L"Statistics ...", [&](HWND d) {
      std::vector<std::wstring> document, selection;
      // The ten numbers of each column sit at consecutive control ids; the CRC boxes have ids of
      // their own.
      for (int i = 0; i < 10; ++i) document.push_back(Box(d, IDC_STATS_DOCUMENT + i));
      for (int i = 0; i < 10; ++i) selection.push_back(Box(d, IDC_STATS_SELECTION + i));
      document.push_back(Box(d, IDC_STATS_DOCUMENT_CRC));
      selection.push_back(Box(d, IDC_STATS_SELECTION_CRC));
      EXPECT_EQ(document, c.document);
      EXPECT_EQ(selection, c.selection);
      EXPECT_TRUE(Click(d, IDOK));
    });
    EXPECT_EQ(Command(IDM_STATISTICS), 0);
    // Statistics counts as a tool for Last Used Tool, unlike Go To.
    EXPECT_EQ(g_shell.lastTool, IDM_STATISTICS);
  }
  // Last Used Tool opens Statistics again, counted afresh.
  Type(L"x", 0, 1);
  ScriptDialog(L"Statistics ...", [](HWND d) {
    // 1 for the one-character selection shows the counts come from the current text, not from the
    // last case.
    EXPECT_EQ(Box(d, IDC_STATS_SELECTION), L"1");
    EXPECT_TRUE(Click(d, IDOK));
  });
  // lastTool is IDM_STATISTICS from the loop, so Last Used Tool opens this dialog.
  EXPECT_EQ(Command(IDM_LASTTOOL), 0);
  EXPECT_TRUE(g_boxes.empty());
}
