// The Sort dialog and the sort commands on the main window under Wine's null display driver: the
// pages and their enabling, the check of the numbers, the levels kept and stored, and every kind
// of key sorting the selection through the menu.
#include "sort_dialog.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "test_support.h"

namespace {

using test_support::Click;
using test_support::g_boxes;
using test_support::Pump;
using test_support::ScriptDialog;
using test_support::WindowText;

const wchar_t kSortCaption[] = L"Sort Selection ...";
// The sixteen controls EnabledMap reports, in the order of the letters in the column heading above
// the expected maps below; adding or moving an id here changes every expected string.
const int kAllPageIds[] = {IDC_SORT_NOTHING,     IDC_SORT_COLUMN,    IDC_SORT_COLUMNNUM, IDC_SORT_DELIMITERS,
                           IDC_SORT_RANGE,       IDC_SORT_FROM,      IDC_SORT_TO,        IDC_SORT_ASCENDING,
                           IDC_SORT_DESCENDING,  IDC_SORT_TEXT,      IDC_SORT_NUMBERS,   IDC_SORT_IGNORECASE,
                           IDC_SORT_IGNORECHARS, IDC_SORT_IGNORESET, IDC_SORT_EXCEPT,    IDC_SORT_EXCEPTSET};

// The level's page window as kept in g_sortLevels; the level must be below kSortLevels, and the
// first test checks it is set while the dialog is open.
HWND Page(int level) { return static_cast<HWND>(g_sortLevels[level].page); }
bool Enabled(HWND page, int id) { return IsWindowEnabled(GetDlgItem(page, id)) != FALSE; }
bool Checked(HWND page, int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; }
std::wstring Text(HWND page, int id) { return WindowText(GetDlgItem(page, id)); }
void SetText(HWND page, int id, const wchar_t* text) { SetDlgItemTextW(page, id, text); }

// Which of the page's controls are enabled, as a string of 0 and 1 in the order of kAllPageIds.
std::string EnabledMap(HWND page) {
  // For example, a page with every control disabled gives "0000000000000000", one character per
  // entry of kAllPageIds.
  std::string map;
  for (int id : kAllPageIds) map += Enabled(page, id) ? '1' : '0';
  return map;
}

class SortDialog : public test_support::EditorWindowTest {
protected:
  void SetUp() override {
    EditorWindowTest::SetUp();
    // Each level starts from the stored delimiter, ignore and except texts of the settings; the
    // fields not named here take their default values.
    for (int i = 0; i < kSortLevels; ++i)
      g_sortLevels[i] = SortLevel{.delimiters = g_settings.sortdelim[i],
                                  .ignoreSet = g_settings.sortignore[i],
                                  .exceptSet = g_settings.sortignexc[i]};
    // Start gives the main window; a null window ends the test at once, since every test needs the
    // edit control.
    ASSERT_NE(Start(), nullptr);
  }
  void Type(const std::wstring& text) {
    // The text is replaced and then selected whole, because the sort commands work on the
    // selection.
    SetWindowTextW(g_shell.editControl, text.c_str());
    SendMessageW(g_shell.editControl, EM_SETSEL, 0, -1);
  }
  static std::wstring EditText() { return test_support::EditText(); }
  static LRESULT Command(int id) {
    const LRESULT answer = EditorWindowTest::Command(id);
    // Messages posted while the command ran are handled before the caller checks the edit text or
    // the boxes.
    Pump();
    return answer;
  }
  // Opens the dialog from the menu; the script sets the pages up and presses Sort.
  LRESULT SortWith(std::function<void(HWND dialog)> setUp) {
    // The script is registered before the command is sent, because the command does not return
    // until the dialog closes; its result is 0 after Sort and 1 after Cancel.
    ScriptDialog(kSortCaption, [setUp](HWND dialog) {
      setUp(dialog);
      EXPECT_TRUE(Click(dialog, IDC_SORT_SORT));
    });
    return Command(IDM_SORT);
  }
};

} // namespace

TEST_F(SortDialog, OpensWithThreePagesAndTheirEnabling) {
  Type(L"b\r\na");
  ScriptDialog(kSortCaption, [](HWND dialog) {
    HWND tab = GetDlgItem(dialog, IDC_SORT_TAB);
    ASSERT_EQ(TabCtrl_GetItemCount(tab), 3);
    const wchar_t* captions[] = {L"At first ...", L"Then ...", L"Finally ..."};
    for (int i = 0; i < 3; ++i) {
      wchar_t text[64] = {};
      TCITEMW item = {};
      item.mask = TCIF_TEXT;
      item.pszText = text;
      item.cchTextMax = 64;
      TabCtrl_GetItem(tab, i, &item);
      EXPECT_STREQ(text, captions[i]);
      ASSERT_NE(Page(i), nullptr);
      EXPECT_EQ(GetParent(Page(i)), dialog);
      // Only the first page is shown at first; the others are children of the dialog, kept hidden
      // under the tab.
      EXPECT_EQ(IsWindowVisible(Page(i)) != FALSE, i == 0);
      EXPECT_EQ(Text(Page(i), IDC_SORT_COLUMNNUM), L"1");
      EXPECT_EQ(Text(Page(i), IDC_SORT_FROM), L"1");
      EXPECT_EQ(Text(Page(i), IDC_SORT_TO), L"1");
      EXPECT_EQ(Text(Page(i), IDC_SORT_DELIMITERS), L"\t");
      EXPECT_TRUE(Checked(Page(i), IDC_SORT_ASCENDING));
      EXPECT_TRUE(Checked(Page(i), IDC_SORT_TEXT));
    }
    RECT tabRect;
    GetWindowRect(tab, &tabRect);
    // The two corners of the screen rectangle become dialog client coordinates, where the tab sits
    // at 7,7.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&tabRect), 2);
    EXPECT_EQ(tabRect.left, 7);
    EXPECT_EQ(tabRect.top, 7);
    EXPECT_TRUE(Checked(Page(0), IDC_SORT_COLUMN));
    EXPECT_TRUE(Checked(Page(1), IDC_SORT_NOTHING));
    EXPECT_TRUE(Checked(Page(2), IDC_SORT_NOTHING));
    //                          N C # D R f t A D T N i I s E s
    EXPECT_EQ(EnabledMap(Page(0)), "0111111111111111");
    // A level that chooses Nothing enables only N, C and R, the key choice and not its settings;
    // page 3 stays wholly disabled while page 2 has no key.
    EXPECT_EQ(EnabledMap(Page(1)), "1100100000000000");
    EXPECT_EQ(EnabledMap(Page(2)), "0000000000000000");

    // Numbers disables the Options group, Text enables it again.
    EXPECT_TRUE(Click(Page(0), IDC_SORT_NUMBERS));
    EXPECT_EQ(EnabledMap(Page(0)), "0111111111100000");
    EXPECT_TRUE(Click(Page(0), IDC_SORT_TEXT));
    EXPECT_EQ(EnabledMap(Page(0)), "0111111111111111");
    // A key on page 2 opens page 3's choice; Nothing closes it again.
    EXPECT_TRUE(Click(Page(1), IDC_SORT_RANGE));
    EXPECT_EQ(EnabledMap(Page(1)), "1111111111111111");
    EXPECT_EQ(EnabledMap(Page(2)), "1100100000000000");
    EXPECT_TRUE(Click(Page(2), IDC_SORT_COLUMN));
    EXPECT_EQ(EnabledMap(Page(2)), "1111111111111111");
    EXPECT_TRUE(Click(Page(1), IDC_SORT_NOTHING));
    EXPECT_EQ(EnabledMap(Page(1)), "1100100000000000");
    const std::string page3 = EnabledMap(Page(2));
    // Only positions N, C and R are compared, since page 3 still has Column checked from the click
    // above.
    EXPECT_EQ(std::string() + page3[0] + page3[1] + page3[4], "000") << "page 3 cannot choose a key now";

    // Choosing a tab shows its page alone.
    TabCtrl_SetCurSel(tab, 2);
    // TabCtrl_SetCurSel sends no TCN_SELCHANGE, so the test sends the notification the dialog
    // would get from a click.
    NMHDR change = {tab, IDC_SORT_TAB, static_cast<UINT>(TCN_SELCHANGE)};
    SendMessageW(dialog, WM_NOTIFY, IDC_SORT_TAB, reinterpret_cast<LPARAM>(&change));
    EXPECT_FALSE(IsWindowVisible(Page(0)));
    EXPECT_TRUE(IsWindowVisible(Page(2)));
    EXPECT_TRUE(Click(dialog, IDCANCEL));
  });
  // Cancel leaves the text, records no last tool and shows no message box.
  EXPECT_EQ(Command(IDM_SORT), 1) << "cancelled";
  EXPECT_EQ(EditText(), L"b\r\na");
  EXPECT_EQ(g_shell.lastTool, 0);
  EXPECT_TRUE(g_boxes.empty());
}

TEST_F(SortDialog, EveryKindOfKeySortsTheSelection) {
  using Pages = std::function<void(HWND p0, HWND p1, HWND p2)>;
  struct Case {
    const char* what;
    std::wstring text;
    Pages setUp;
    std::wstring sorted;
  } cases[] = {
      {"column 3 by ;", L"x;;y\r\na;b;c\r\nq",
       [](HWND p0, HWND, HWND) {
         SetText(p0, IDC_SORT_COLUMNNUM, L"3");
         SetText(p0, IDC_SORT_DELIMITERS, L";");
       },
       L"q\r\na;b;c\r\nx;;y"},
      {"range 3 to 5", L"abcd\r\nzz\r\nxxab",
       [](HWND p0, HWND, HWND) {
         Click(p0, IDC_SORT_RANGE);
         SetText(p0, IDC_SORT_FROM, L"3");
         SetText(p0, IDC_SORT_TO, L"5");
       },
       L"zz\r\nxxab\r\nabcd"},
      {"numbers descending", L"10\r\n9\r\n100\r\n007",
       [](HWND p0, HWND, HWND) {
         Click(p0, IDC_SORT_NUMBERS);
         Click(p0, IDC_SORT_DESCENDING);
       },
       L"100\r\n007\r\n10\r\n9"},
      {"ignore case, then column 2", L"b\t1\r\nA\t2\r\na\t1",
       [](HWND p0, HWND p1, HWND) {
         Click(p0, IDC_SORT_IGNORECASE);
         Click(p1, IDC_SORT_COLUMN);
         SetText(p1, IDC_SORT_COLUMNNUM, L"2");
       },
       L"a\t1\r\nA\t2\r\nb\t1"},
      {"ignore characters", L"a-c\r\nab",
       [](HWND p0, HWND, HWND) {
         Click(p0, IDC_SORT_IGNORECHARS);
         SetText(p0, IDC_SORT_IGNORESET, L"-");
       },
       L"ab\r\na-c"},
      {"ignore all except digits", L"b2x\r\nz1\r\na3",
       [](HWND p0, HWND, HWND) {
         Click(p0, IDC_SORT_EXCEPT);
         SetText(p0, IDC_SORT_EXCEPTSET, L"0123456789");
       },
       L"z1\r\nb2x\r\na3"},
      {"three levels", L"b\t1\tx\r\na\t1\tz\r\nb\t1\tw\r\na\t2\ty",
       [](HWND, HWND p1, HWND p2) {
         Click(p1, IDC_SORT_COLUMN);
         SetText(p1, IDC_SORT_COLUMNNUM, L"2");
         Click(p2, IDC_SORT_COLUMN);
         SetText(p2, IDC_SORT_COLUMNNUM, L"3");
       },
       L"a\t1\tz\r\na\t2\ty\r\nb\t1\tw\r\nb\t1\tx"},
      {"level 3 without level 2 takes no part", L"b\tz\r\na\ty\r\nb\tx",
       [](HWND, HWND p1, HWND p2) {
         Click(p1, IDC_SORT_COLUMN);
         Click(p2, IDC_SORT_COLUMN);
         SetText(p2, IDC_SORT_COLUMNNUM, L"2");
         // Level 3 is set first and level 2 then goes back to Nothing; if level 3 still took part,
         // b\tx would come before b\tz, but ties on column 1 keep their input order.
         Click(p1, IDC_SORT_NOTHING);
       },
       L"a\ty\r\nb\tz\r\nb\tx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clearing each level's initialised flag and the settings keeps a case from inheriting the
    // levels the previous case accepted.
    for (int i = 0; i < kSortLevels; ++i) g_sortLevels[i].initialised = 0;
    SetDefaultSettings(g_settings);
    Type(c.text);
    EXPECT_EQ(SortWith([&](HWND) { c.setUp(Page(0), Page(1), Page(2)); }), 0);
    EXPECT_EQ(EditText(), c.sorted);
    // An accepted dialog sort records IDM_SORT_AGAIN rather than IDM_SORT, which is what lets Last
    // Used Tool repeat it without the dialog.
    EXPECT_EQ(g_shell.lastTool, IDM_SORT_AGAIN);
    // A single undo must bring back the whole text, so the sort replaces the selection in one
    // edit.
    Command(IDM_UNDO);
    EXPECT_EQ(EditText(), c.text) << "one undoable edit";
    // Last Used Tool sorts again by the same levels, without the dialog.
    Type(c.text);
    // Last Used Tool returns 0 and sorts the retyped text by the levels kept from the dialog.
    EXPECT_EQ(Command(IDM_LASTTOOL), 0);
    EXPECT_EQ(EditText(), c.sorted);
  }
  EXPECT_TRUE(g_boxes.empty());
}

TEST_F(SortDialog, ZeroOrNoNumberInAnyBoxKeepsTheDialogOpen) {
  struct Case {
    int level, id;
    const wchar_t* value;
  } cases[] = {
      {0, IDC_SORT_COLUMNNUM, L"0"}, {0, IDC_SORT_TO, L""},         {1, IDC_SORT_FROM, L"-3"},
      {1, IDC_SORT_TO, L"0"},        {2, IDC_SORT_COLUMNNUM, L"x"}, {2, IDC_SORT_FROM, L"4294967297"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.level << "/" << c.id);
    g_boxes.clear();
    Type(L"b\r\na");
    ScriptDialog(kSortCaption, [&](HWND dialog) {
      SetText(Page(c.level), c.id, c.value);
      // A second bad box on the same page: From unless the case itself is From or the column, then
      // To; for a To case it is From.
      SetText(Page(c.level), c.id == IDC_SORT_TO ? IDC_SORT_FROM : IDC_SORT_TO, L"0"); // a later box, also bad
      EXPECT_TRUE(Click(dialog, IDC_SORT_SORT));
      EXPECT_TRUE(IsWindowVisible(dialog)) << "stays open";
      EXPECT_EQ(TabCtrl_GetCurSel(GetDlgItem(dialog, IDC_SORT_TAB)), c.level);
      EXPECT_TRUE(IsWindowVisible(Page(c.level)));
      // The first bad box of the page gets the focus, unless the page has it disabled.
      HWND box = GetDlgItem(Page(c.level), c.id == IDC_SORT_TO ? IDC_SORT_FROM : c.id);
      // Pages 2 and 3 start on Nothing with their number boxes disabled, yet their values are
      // still checked; there focus only has to stay on the page.
      if (IsWindowEnabled(box)) EXPECT_EQ(GetFocus(), box);
      else EXPECT_EQ(GetParent(GetFocus()), Page(c.level));
      EXPECT_TRUE(Click(dialog, IDCANCEL));
    });
    EXPECT_EQ(Command(IDM_SORT), 1);
    // However many boxes are bad, one message box appears, with the application title, and the
    // text is left unsorted.
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].caption, kAppTitle);
    EXPECT_EQ(g_boxes[0].text, L"Column number and range values can not be zeroes.");
    EXPECT_EQ(EditText(), L"b\r\na");
  }
}

TEST_F(SortDialog, LevelsAndTextsAreKeptOnlyWhenAccepted) {
  Type(L"b;2\r\na;1");
  EXPECT_EQ(SortWith([](HWND) {
              SetText(Page(0), IDC_SORT_COLUMNNUM, L"2");
              SetText(Page(0), IDC_SORT_DELIMITERS, L";");
              Click(Page(0), IDC_SORT_DESCENDING);
              Click(Page(0), IDC_SORT_IGNORECHARS);
              SetText(Page(0), IDC_SORT_IGNORESET, L"#");
              Click(Page(1), IDC_SORT_RANGE);
              SetText(Page(1), IDC_SORT_EXCEPTSET, L"xyz");
            }),
            0);
  // The text stays as it was: column 2 by ";" gives 2 and 1, already in descending order.
  EXPECT_EQ(EditText(), L"b;2\r\na;1");
  EXPECT_EQ(std::wstring(g_settings.sortdelim[0]), L";");
  EXPECT_EQ(std::wstring(g_settings.sortignore[0]), L"#");
  EXPECT_EQ(std::wstring(g_settings.sortignexc[1]), L"xyz");
  // The column is kept counting from zero, so the box's 2 is stored as 1; ascending 0 records the
  // Descending choice.
  EXPECT_EQ(g_sortLevels[0].column, 1);
  EXPECT_EQ(g_sortLevels[0].ascending, 0);
  EXPECT_EQ(g_sortLevels[1].sorts, 1);
  // Level 2 was accepted with Range chosen, so it sorts without a column.
  EXPECT_EQ(g_sortLevels[1].byColumn, 0);

  // Opened again: the stored values, level 2 on Nothing again; Cancel keeps them as they were.
  ScriptDialog(kSortCaption, [](HWND dialog) {
    EXPECT_EQ(Text(Page(0), IDC_SORT_COLUMNNUM), L"2");
    EXPECT_EQ(Text(Page(0), IDC_SORT_DELIMITERS), L";");
    EXPECT_TRUE(Checked(Page(0), IDC_SORT_DESCENDING));
    EXPECT_TRUE(Checked(Page(0), IDC_SORT_IGNORECHARS));
    // Although level 2 was stored as sorting, the reopened dialog shows it on Nothing.
    EXPECT_TRUE(Checked(Page(1), IDC_SORT_NOTHING));
    SetText(Page(0), IDC_SORT_DELIMITERS, L",");
    Click(Page(0), IDC_SORT_ASCENDING);
    // Esc typed into a box of a page, through the dialog's keyboard handling.
    PostMessageW(GetDlgItem(Page(0), IDC_SORT_DELIMITERS), WM_KEYDOWN, VK_ESCAPE, 0);
    MSG msg;
    while (IsWindowVisible(dialog) && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (IsDialogMessageW(dialog, &msg)) continue;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  });
  EXPECT_EQ(Command(IDM_SORT), 1);
  EXPECT_EQ(std::wstring(g_settings.sortdelim[0]), L";");
  EXPECT_EQ(g_sortLevels[0].ascending, 0);
  // The comma and Ascending set before Esc are dropped; only an accepted dialog stores texts and
  // levels.
  EXPECT_EQ(g_sortLevels[1].sorts, 1) << "cancelling changes no level";
  EXPECT_EQ(g_shell.lastTool, IDM_SORT_AGAIN);
}

TEST_F(SortDialog, AscendingAndDescendingSortWholeLines) {
  // A dialog sort by column 2 first: the menu sorts still take the whole line.
  Type(L"b\tB\r\nB\ta\r\na\tc");
  EXPECT_EQ(SortWith([](HWND) { SetText(Page(0), IDC_SORT_COLUMNNUM, L"2"); }), 0);
  // Column 2 holds B, a and c, already in order, so an upper-case letter sorts before any
  // lower-case one here.
  EXPECT_EQ(EditText(), L"b\tB\r\nB\ta\r\na\tc");
  struct Case {
    int id;
    std::wstring text, sorted;
  } cases[] = {
      {IDM_SORTASC, L"b\r\nB\r\na", L"B\r\na\r\nb"},
      {IDM_SORTDESC, L"b\r\nB\r\na", L"b\r\na\r\nB"},
      {IDM_SORTASC, L"b\tB\r\nB\ta\r\na\tc", L"B\ta\r\na\tc\r\nb\tB"},
      {IDM_SORTASC, L"one line", L"one line"},
      // The final line end stays where it is.
      {IDM_SORTDESC, L"a\r\nc\r\nb\r\n", L"c\r\nb\r\na\r\n"},
  };
  for (const Case& c : cases) {
    Type(c.text);
    EXPECT_EQ(Command(c.id), 0);
    EXPECT_EQ(EditText(), c.sorted);
    // A menu sort records its own command id, so Last Used Tool repeats the same direction.
    EXPECT_EQ(g_shell.lastTool, c.id);
    Type(c.text);
    EXPECT_EQ(Command(IDM_LASTTOOL), 0);
    EXPECT_EQ(EditText(), c.sorted) << "repeated";
  }
  EXPECT_TRUE(g_boxes.empty());
}
