// The Settings dialog on the main window under Wine's null display driver: its pages against the
// settings record, OK and Cancel, the buttons that act at once and the hosted Filters page.
#include "options_dialog.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "documents.h"
#include "filters_win.h"
#include "settings/tests/registry_sandbox.h"
#include "test_support.h"
#include "view_settings.h"
#include "win/settings/settings_registry.h"

namespace {

using test_support::g_boxes;
using test_support::Pump;
using test_support::ScriptDialog;
using test_support::WindowText;

const wchar_t kCaption[] = L"Settings ...";

// The page of the open dialog that holds the control.
HWND PageWith(HWND dialog, int id) {
  for (HWND page = FindWindowExW(dialog, nullptr, L"#32770", nullptr); page;
       page = FindWindowExW(dialog, page, L"#32770", nullptr))
    if (GetDlgItem(page, id)) return page;
  return nullptr;
}
HWND General(HWND dialog) { return PageWith(dialog, IDC_OPT_TABSIZE); }
HWND FilePage(HWND dialog) { return PageWith(dialog, IDC_OPT_EXTENSION); }
HWND Filters(HWND dialog) { return PageWith(dialog, IDC_FILTER_LIST); }
HWND SettingsPage(HWND dialog) { return PageWith(dialog, IDC_OPT_SAVE); }

std::wstring Text(HWND page, int id) { return WindowText(GetDlgItem(page, id)); }
bool Checked(HWND page, int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; }
bool Enabled(HWND page, int id) { return IsWindowEnabled(GetDlgItem(page, id)) != FALSE; }
// A check box or radio button set as a user's click leaves it, with the notification it sends.
void Set(HWND page, int id, bool on) {
  CheckDlgButton(page, id, on ? BST_CHECKED : BST_UNCHECKED);
  SendMessageW(page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
}
void Press(HWND page, int id) { SendMessageW(page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
std::pair<DWORD, DWORD> FieldSelection(HWND page, int id) { return test_support::Selection(GetDlgItem(page, id)); }
bool SameFont(const LOGFONTW& a, const LOGFONTW& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Every check box of the pages with the flag it carries.
struct FlagRow {
  int id;
  int32_t EditorSettings::*field;
};
const FlagRow kGeneralFlags[] = {
    {IDC_OPT_PERSELINTOOLS, &EditorSettings::perselintools},
    {IDC_OPT_SELINFR, &EditorSettings::selinfr},
    {IDC_OPT_AUTOUNIX, &EditorSettings::autounix},
    {IDC_OPT_INCUNDRSC, &EditorSettings::incundrsc},
    {IDC_OPT_WWGOTO, &EditorSettings::wwgoto},
    {IDC_OPT_ESC, &EditorSettings::esc},
    {IDC_OPT_RECENT, &EditorSettings::recent},
};
const FlagRow kFileFlags[] = {
    {IDC_OPT_ADDEXTENSION, &EditorSettings::addextension},
    {IDC_OPT_UNIX, &EditorSettings::unix},
};
const FlagRow kSaveFlags[] = {
    {IDC_OPT_SAVE, &EditorSettings::save},
    {IDC_OPT_SAVEWNDPOS, &EditorSettings::savewndpos},
    {IDC_OPT_SAVEWNDSIZE, &EditorSettings::savewndsize},
    {IDC_OPT_SAVEOPTIONS, &EditorSettings::saveoptions},
    {IDC_OPT_SAVESETTINGS, &EditorSettings::savesettings},
    {IDC_OPT_SAVEFILTERS, &EditorSettings::savefilters},
    {IDC_OPT_SAVEDIALOGS, &EditorSettings::savedialogs},
    {IDC_OPT_SAVECLIPS, &EditorSettings::saveclips},
};

class OptionsDialog : public test_support::EditorWindowTest {
protected:
  void ResetSettings() override { SetDefaultSettings(); }
  void SetUp() override {
    EditorWindowTest::SetUp();
    ClearRecentFiles();
    ClearFilters();
  }
  void TearDown() override {
    EditorWindowTest::TearDown();
    ClearRecentFiles();
    ClearFilters();
  }
  // Opens the dialog with the Settings command; the script works on it and closes it.
  static LRESULT OpenWith(std::function<void(HWND dialog)> script) {
    ScriptDialog(kCaption, std::move(script));
    const LRESULT answer = Command(IDM_SETTINGS);
    Pump();
    return answer;
  }
  // The width of a leading tab in the edit control, in pixels.
  static int TabWidth() {
    SetWindowTextW(g_shell.editControl, L"\tX");
    auto x = [](WPARAM c) {
      return static_cast<short>(LOWORD(SendMessageW(g_shell.editControl, EM_POSFROMCHAR, c, 0)));
    };
    return x(1) - x(0);
  }
};

TEST_F(OptionsDialog, PagesShowTheSettings) {
  // Every flag the other way round from its default, so that a box left at its template state shows.
  for (const FlagRow& row : kGeneralFlags) g_settings.*row.field = !(g_settings.*row.field);
  for (const FlagRow& row : kFileFlags) g_settings.*row.field = !(g_settings.*row.field);
  for (const FlagRow& row : kSaveFlags) g_settings.*row.field = !(g_settings.*row.field);
  g_settings.tabsize = 4;
  g_settings.leftmargin = 3;
  g_settings.textlimit = 123456;
  g_settings.fixedfont = 1;
  g_settings.unicode = 1;
  wcscpy(g_settings.extension, L"md");
  wcscpy(g_settings.filter, L"Notes (*.md)|*.md");
  ASSERT_TRUE(Start());
  SetWindowTextW(g_shell.editControl, L"twelve chars");
  AddRecentFile(L"C:\\one.txt");

  OpenWith([](HWND dialog) {
    HWND tab = GetDlgItem(dialog, IDC_OPTIONS_TAB);
    ASSERT_EQ(TabCtrl_GetItemCount(tab), 4);
    const wchar_t* captions[] = {L"General", L"File", L"Filters", L"Settings"};
    for (int i = 0; i < 4; ++i) {
      wchar_t text[32] = {};
      TCITEMW item = {};
      item.mask = TCIF_TEXT;
      item.pszText = text;
      item.cchTextMax = 32;
      TabCtrl_GetItem(tab, i, &item);
      EXPECT_STREQ(text, captions[i]);
    }
    const HWND pages[] = {General(dialog), FilePage(dialog), Filters(dialog), SettingsPage(dialog)};
    RECT first = {};
    GetWindowRect(pages[0], &first);
    for (int i = 0; i < 4; ++i) {
      ASSERT_NE(pages[i], nullptr) << i;
      EXPECT_EQ(IsWindowVisible(pages[i]) != FALSE, i == 0) << "only General is shown first";
      RECT r = {};
      GetWindowRect(pages[i], &r);
      EXPECT_TRUE(EqualRect(&r, &first)) << "the pages share one place and size";
    }

    HWND g = pages[0];
    EXPECT_EQ(Text(g, IDC_OPT_TABSIZE), L"4");
    EXPECT_EQ(Text(g, IDC_OPT_LEFTMARGIN), L"3");
    EXPECT_EQ(Text(g, IDC_OPT_TEXTLIMIT), L"123456");
    EXPECT_EQ(FieldSelection(g, IDC_OPT_TEXTLIMIT), (std::pair<DWORD, DWORD>{0, 6})) << "wholly selected";
    EXPECT_EQ(SendDlgItemMessageW(g, IDC_OPT_TABSIZE, EM_GETLIMITTEXT, 0, 0), 5);
    EXPECT_EQ(SendDlgItemMessageW(g, IDC_OPT_LEFTMARGIN, EM_GETLIMITTEXT, 0, 0), 5);
    EXPECT_EQ(SendDlgItemMessageW(g, IDC_OPT_TEXTLIMIT, EM_GETLIMITTEXT, 0, 0), 10);
    EXPECT_TRUE(GetWindowLongPtrW(GetDlgItem(g, IDC_OPT_TABSIZE), GWL_STYLE) & ES_NUMBER);
    EXPECT_EQ(Text(g, IDC_OPT_TEXTLENGTH), L"Current text length: 12.");
    for (const FlagRow& row : kGeneralFlags) EXPECT_EQ(Checked(g, row.id), g_settings.*row.field != 0) << row.id;
    EXPECT_TRUE(Checked(g, IDC_OPT_FIXEDCUSTOM));
    EXPECT_FALSE(Checked(g, IDC_OPT_FIXEDSYSTEM));
    EXPECT_TRUE(Checked(g, IDC_OPT_PROPORTSYSTEM));
    EXPECT_TRUE(Enabled(g, IDC_OPT_FIXEDFONT));
    EXPECT_FALSE(Enabled(g, IDC_OPT_PROPORTFONT));
    EXPECT_TRUE(Enabled(g, IDC_OPT_EMPTYRECENT));

    HWND f = pages[1];
    for (const FlagRow& row : kFileFlags) EXPECT_EQ(Checked(f, row.id), g_settings.*row.field != 0) << row.id;
    EXPECT_TRUE(Checked(f, IDC_OPT_UNICODE));
    EXPECT_FALSE(Checked(f, IDC_OPT_ANSI));
    EXPECT_EQ(Text(f, IDC_OPT_EXTENSION), L"md");
    EXPECT_EQ(Text(f, IDC_OPT_FILTER), L"Notes (*.md)|*.md");
    EXPECT_EQ(SendDlgItemMessageW(f, IDC_OPT_EXTENSION, EM_GETLIMITTEXT, 0, 0), 4);
    EXPECT_EQ(SendDlgItemMessageW(f, IDC_OPT_FILTER, EM_GETLIMITTEXT, 0, 0), 1022);
    EXPECT_EQ(FieldSelection(f, IDC_OPT_FILTER), (std::pair<DWORD, DWORD>{0, 17}));
    // A longer extension cannot be typed.
    SetDlgItemTextW(f, IDC_OPT_EXTENSION, L"");
    for (wchar_t c : std::wstring(L"markdown")) SendDlgItemMessageW(f, IDC_OPT_EXTENSION, WM_CHAR, c, 1);
    EXPECT_EQ(Text(f, IDC_OPT_EXTENSION), L"mark");

    HWND s = pages[3];
    for (const FlagRow& row : kSaveFlags) EXPECT_EQ(Checked(s, row.id), g_settings.*row.field != 0) << row.id;
    // save is off now: the seven group boxes wait for it.
    for (int id = IDC_OPT_SAVEWNDPOS; id <= IDC_OPT_SAVECLIPS; ++id) EXPECT_FALSE(Enabled(s, id)) << id;
    Set(s, IDC_OPT_SAVE, true);
    for (int id = IDC_OPT_SAVEWNDPOS; id <= IDC_OPT_SAVECLIPS; ++id) EXPECT_TRUE(Enabled(s, id)) << id;

    // The radio buttons enable their font button.
    Set(g, IDC_OPT_FIXEDSYSTEM, true);
    Set(g, IDC_OPT_PROPORTCUSTOM, true);
    EXPECT_FALSE(Enabled(g, IDC_OPT_FIXEDFONT));
    EXPECT_TRUE(Enabled(g, IDC_OPT_PROPORTFONT));
    EXPECT_FALSE(Checked(g, IDC_OPT_PROPORTSYSTEM));
    SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_TRUE(g_boxes.empty());
}

TEST_F(OptionsDialog, TabsShowOnePageAtATime) {
  ASSERT_TRUE(Start());
  OpenWith([](HWND dialog) {
    HWND tab = GetDlgItem(dialog, IDC_OPTIONS_TAB);
    const HWND pages[] = {General(dialog), FilePage(dialog), Filters(dialog), SettingsPage(dialog)};
    for (int index : {3, 1, 2, 0}) {
      TabCtrl_SetCurSel(tab, index);
      NMHDR header = {tab, IDC_OPTIONS_TAB, TCN_SELCHANGE};
      SendMessageW(dialog, WM_NOTIFY, IDC_OPTIONS_TAB, reinterpret_cast<LPARAM>(&header));
      for (int i = 0; i < 4; ++i) EXPECT_EQ(IsWindowVisible(pages[i]) != FALSE, i == index) << index << " " << i;
      EXPECT_TRUE(IsChild(pages[index], GetFocus()) || GetFocus() == pages[index]) << "the new page has the focus";
    }
    SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  });
}

// What the test types into the pages before it presses OK or Cancel.
void ChangeEveryPage(HWND dialog) {
  HWND g = General(dialog);
  SetDlgItemTextW(g, IDC_OPT_TABSIZE, L"4");
  SetDlgItemTextW(g, IDC_OPT_LEFTMARGIN, L"7");
  SetDlgItemTextW(g, IDC_OPT_TEXTLIMIT, L"5000");
  for (const FlagRow& row : kGeneralFlags) Set(g, row.id, !Checked(g, row.id));
  Set(g, IDC_OPT_FIXEDCUSTOM, true);
  Set(g, IDC_OPT_PROPORTCUSTOM, true);
  HWND f = FilePage(dialog);
  for (const FlagRow& row : kFileFlags) Set(f, row.id, !Checked(f, row.id));
  Set(f, IDC_OPT_UNICODE, true);
  SetDlgItemTextW(f, IDC_OPT_EXTENSION, L"markdown"); // set past the field's limit: four are kept
  SetDlgItemTextW(f, IDC_OPT_FILTER, L"Notes (*.md)|*.md");
  HWND s = SettingsPage(dialog);
  for (const FlagRow& row : kSaveFlags) Set(s, row.id, !Checked(s, row.id));
  // The Filters page drops its first filter from its working copy.
  HWND filters = Filters(dialog);
  SendDlgItemMessageW(filters, IDC_FILTER_LIST, LB_SETCURSEL, 0, 0);
  Press(filters, IDC_FILTER_DELETE);
}

TEST_F(OptionsDialog, OkAppliesEveryPage) {
  ASSERT_TRUE(Start());
  AppendFilter(L"first", L"one", L"");
  AppendFilter(L"second", L"two", L"");
  const EditorSettings before = g_settings;
  g_settings.fixedfontlog.lfHeight = -23; // a custom font picked earlier

  EXPECT_EQ(OpenWith([](HWND dialog) {
              ChangeEveryPage(dialog);
              SendMessageW(dialog, WM_COMMAND, IDOK, 0);
            }),
            0);

  for (const FlagRow& row : kGeneralFlags) EXPECT_EQ(g_settings.*row.field, !(before.*row.field)) << row.id;
  for (const FlagRow& row : kFileFlags) EXPECT_EQ(g_settings.*row.field, !(before.*row.field)) << row.id;
  for (const FlagRow& row : kSaveFlags) EXPECT_EQ(g_settings.*row.field, !(before.*row.field)) << row.id;
  EXPECT_EQ(g_settings.fixedfont, 1);
  EXPECT_EQ(g_settings.proportfont, 1);
  EXPECT_EQ(g_settings.unicode, 1);
  EXPECT_STREQ(g_settings.extension, L"mark");
  EXPECT_STREQ(g_settings.filter, L"Notes (*.md)|*.md");
  EXPECT_EQ(g_document.unicode, 0) << "the open document keeps its flags";
  EXPECT_EQ(g_document.unix, 0);

  // The view: the custom fixed font, tab stops, margin and limit.
  EXPECT_EQ(CurrentEditFont().lfHeight, -23);
  EXPECT_EQ(g_settings.tabsize, 4);
  const int width4 = TabWidth();
  ApplyTabSize(8);
  EXPECT_GT(width4, 0);
  EXPECT_NEAR(TabWidth(), 2 * width4, 2) << "tab stops every 16 dialog units";
  EXPECT_EQ(g_settings.leftmargin, 7);
  EXPECT_EQ(LOWORD(SendMessageW(g_shell.editControl, EM_GETMARGINS, 0, 0)), 7);
  EXPECT_EQ(g_settings.textlimit, 5000);
  EXPECT_EQ(SendMessageW(g_shell.editControl, EM_GETLIMITTEXT, 0, 0), 5000);

  // The Filters page's list went into the filter list.
  EXPECT_STREQ(GetFilterName(0), L"second");
  EXPECT_EQ(GetFilterName(1), nullptr);
  EXPECT_TRUE(g_boxes.empty());
}

TEST_F(OptionsDialog, CancelAppliesNothing) {
  ASSERT_TRUE(Start());
  AppendFilter(L"first", L"one", L"");
  const EditorSettings before = g_settings;
  const int width8 = TabWidth();
  EXPECT_EQ(OpenWith([](HWND dialog) {
              ChangeEveryPage(dialog);
              SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
            }),
            0);
  EXPECT_EQ(std::memcmp(&g_settings, &before, sizeof before), 0);
  EXPECT_EQ(TabWidth(), width8);
  EXPECT_EQ(SendMessageW(g_shell.editControl, EM_GETLIMITTEXT, 0, 0), before.textlimit);
  EXPECT_STREQ(GetFilterName(0), L"first");
}

// A number field that holds no valid number gives 0: the tab stops stay, the margin becomes 0, the
// text limit stays. A negative number counts as none (as a margin it would push the text out of
// sight, as a tab size collapse the tabs).
TEST_F(OptionsDialog, NumberFieldsReadAsSignedDecimals) {
  struct Case {
    const wchar_t* text;
    int tabsize, leftmargin, textlimit;
  } cases[] = {
      {L"12", 12, 12, 12},    {L"", 0, 0, 4194304},
      {L"x1", 0, 0, 4194304}, {L"99999999999", 0, 0, 4194304}, // too large for an int
      {L"-4", 0, 0, 4194304}, // pasted past the digits-only field: no valid number either
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << std::string(c.text, c.text + wcslen(c.text)) << '"');
    SetUp();
    ASSERT_TRUE(Start());
    const int width8 = TabWidth();
    OpenWith([&c](HWND dialog) {
      HWND g = General(dialog);
      for (int id : {IDC_OPT_TABSIZE, IDC_OPT_LEFTMARGIN, IDC_OPT_TEXTLIMIT}) SetDlgItemTextW(g, id, c.text);
      SendMessageW(dialog, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(g_settings.tabsize, c.tabsize);
    EXPECT_EQ(g_settings.leftmargin, c.leftmargin);
    EXPECT_EQ(g_settings.textlimit, c.textlimit);
    EXPECT_EQ(SendMessageW(g_shell.editControl, EM_GETLIMITTEXT, 0, 0), c.textlimit);
    EXPECT_EQ(LOWORD(SendMessageW(g_shell.editControl, EM_GETMARGINS, 0, 0)), c.leftmargin);
    if (c.tabsize == 0) EXPECT_EQ(TabWidth(), width8) << "the tab stops stay";
    else EXPECT_GT(TabWidth(), width8);
    TearDown();
  }
}

TEST_F(OptionsDialog, EmptyingTheRecentFilesActsAtOnce) {
  ASSERT_TRUE(Start());
  AddRecentFile(L"C:\\one.txt");
  AddRecentFile(L"C:\\two.txt");
  OpenWith([](HWND dialog) {
    HWND g = General(dialog);
    ASSERT_TRUE(Enabled(g, IDC_OPT_EMPTYRECENT));
    Press(g, IDC_OPT_EMPTYRECENT);
    EXPECT_FALSE(Enabled(g, IDC_OPT_EMPTYRECENT));
    SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_EQ(HasRecentFiles(), 0) << "kept after Cancel";
  // The Recent Files menu shows the empty list.
  HMENU file = GetSubMenu(GetMenu(g_shell.mainWindow), 0);
  SendMessageW(g_shell.mainWindow, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), 0);
  HMENU recent = GetSubMenu(file, static_cast<int>(GetMenuItemCount(file)) - 3);
  ASSERT_NE(recent, nullptr);
  ASSERT_EQ(GetMenuItemCount(recent), 1);
  wchar_t text[32] = {};
  GetMenuStringW(recent, 0, text, 32, MF_BYPOSITION);
  EXPECT_STREQ(text, L"(none)");

  // With no recent file the button starts disabled.
  OpenWith([](HWND dialog) {
    EXPECT_FALSE(Enabled(General(dialog), IDC_OPT_EMPTYRECENT));
    SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  });
}

std::optional<DWORD> StoredDword(const wchar_t* name) {
  DWORD value = 0, size = sizeof value;
  if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Brenlow\\NIB Zururuv", name, RRF_RT_REG_DWORD, nullptr, &value,
                   &size) != ERROR_SUCCESS)
    return std::nullopt;
  return value;
}

TEST_F(OptionsDialog, SaveCheckedSettingsWritesTheCheckedGroupsAtOnce) {
  RegistrySandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  g_settings.save = 0; // not saved on exit: the button still writes every checked group
  ASSERT_TRUE(Start());
  OpenWith([](HWND dialog) {
    SetDlgItemTextW(General(dialog), IDC_OPT_TABSIZE, L"3");
    HWND s = SettingsPage(dialog);
    Set(s, IDC_OPT_SAVEDIALOGS, false);
    Set(s, IDC_OPT_SAVEWNDSIZE, true);
    Press(s, IDC_OPT_SAVENOW);
    EXPECT_TRUE(GetFocus() == s || IsChild(s, GetFocus())) << "the focus goes back to the page";
    SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  });
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].caption, kAppTitle);
  EXPECT_EQ(g_boxes[0].text, L"Your settings have been saved.");
  // The boxes reached the settings and stay there after Cancel; the tab size waits for OK.
  EXPECT_EQ(g_settings.savedialogs, 0);
  EXPECT_EQ(g_settings.savewndsize, 1);
  EXPECT_EQ(g_settings.tabsize, 8);
  EXPECT_EQ(StoredDword(L"save"), 0u);
  EXPECT_EQ(StoredDword(L"savedialogs"), 0u);
  EXPECT_EQ(StoredDword(L"tabsize"), 8u) << "the page's numbers reach the settings only with OK";
  EXPECT_TRUE(StoredDword(L"width").has_value()) << "the size group was written";
  EXPECT_FALSE(StoredDword(L"exrmatch").has_value()) << "the dialogs group was not";
}

TEST_F(OptionsDialog, SaveCheckedSettingsReportsARegistryThatCannotBeWritten) {
  // The settings key cannot be created: its parent is a volatile key, which takes no lasting keys.
  RegistrySandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  HKEY parent = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Brenlow", 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS,
                            nullptr, &parent, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(parent);
  ASSERT_TRUE(Start());
  OpenWith([](HWND dialog) {
    Press(SettingsPage(dialog), IDC_OPT_SAVENOW);
    SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  });
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].text, L"Your settings have not been saved. A registry permission error occurred.");
}

TEST_F(OptionsDialog, RestoreDefaultsClosesTheDialogAndAppliesTheDefaults) {
  RegistrySandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  g_settings.wordwrap = 1;
  g_settings.tabsize = 3;
  g_settings.leftmargin = 1;
  g_settings.textlimit = 999;
  g_settings.savefilters = 0;
  g_settings.save = 0;
  g_settings.font = 0;
  wcscpy(g_settings.quotetext, L"# ");
  ASSERT_TRUE(Start());
  g_settings.fixedfontlog.lfHeight = -23; // picked earlier
  g_settings.proportfontlog.lfHeight = -31;
  ASSERT_EQ(SaveSettingsToRegistry(1), 1);
  HWND oldEdit = g_shell.editControl;
  SetWindowTextW(oldEdit, L"kept text");

  bool closed = false;
  OpenWith([&closed](HWND dialog) {
    SetDlgItemTextW(General(dialog), IDC_OPT_TABSIZE, L"5"); // dropped
    Set(FilePage(dialog), IDC_OPT_UNICODE, true);            // dropped
    Press(SettingsPage(dialog), IDC_OPT_DEFAULTS);
    // The dialog ends as with Cancel: it is hidden and goes once its loop runs again.
    closed = !IsWindowVisible(dialog);
  });
  EXPECT_TRUE(closed);

  // Every setting is its default again, except the custom fonts, which are the system fonts once
  // more instead of zeroed records, and the status bar, which holds its height.
  EditorSettings expected;
  SetDefaultSettings(expected);
  expected.fixedfontlog = StockFixedFont();
  expected.proportfontlog = StockSystemFont();
  expected.fixedfontlogRead = expected.proportfontlogRead = 1;
  expected.status = g_settings.status;
  EXPECT_NE(g_settings.status, 0);
  EXPECT_EQ(std::memcmp(&g_settings, &expected, sizeof expected), 0);
  EXPECT_TRUE(SameFont(g_settings.fixedfontlog, StockFixedFont()));

  // The window shows them: a new edit control without word wrap, with the text, the stock fixed
  // font, the default tabs, margin and limit.
  EXPECT_NE(g_shell.editControl, oldEdit);
  EXPECT_TRUE(GetWindowLongPtrW(g_shell.editControl, GWL_STYLE) & WS_HSCROLL);
  EXPECT_EQ(test_support::EditText(), L"kept text");
  EXPECT_TRUE(SameFont(CurrentEditFont(), StockFixedFont()));
  EXPECT_EQ(LOWORD(SendMessageW(g_shell.editControl, EM_GETMARGINS, 0, 0)), 10);
  EXPECT_EQ(SendMessageW(g_shell.editControl, EM_GETLIMITTEXT, 0, 0), 4194304);

  // The registry keeps the old values until the next save.
  EXPECT_EQ(StoredDword(L"tabsize"), 3u);
  EXPECT_EQ(StoredDword(L"save"), 0u);
  EXPECT_EQ(StoredDword(L"wordwrap"), 1u);
  EXPECT_TRUE(g_boxes.empty());
}

TEST_F(OptionsDialog, ACustomFontPickedAndCancelledIsKeptAndShownAfterOk) {
  ASSERT_TRUE(Start());
  const LOGFONTW stock = g_settings.fixedfontlog;
  // The font dialog answers with a font of a size of its own.
  ScriptDialog(L"Font", [](HWND font) {
    SetDlgItemTextW(font, 0x472, L"20"); // the size box
    SendMessageW(font, WM_COMMAND, MAKEWPARAM(0x472, CBN_EDITCHANGE),
                 reinterpret_cast<LPARAM>(GetDlgItem(font, 0x472)));
    SendMessageW(font, WM_COMMAND, IDOK, 0);
  });
  OpenWith([](HWND dialog) {
    HWND g = General(dialog);
    Set(g, IDC_OPT_FIXEDCUSTOM, true);
    Press(g, IDC_OPT_FIXEDFONT);
    SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  });
  const LOGFONTW picked = g_settings.fixedfontlog;
  EXPECT_FALSE(SameFont(picked, stock)) << "the pick is kept after Cancel";
  EXPECT_EQ(g_settings.fixedfont, 0);
  EXPECT_FALSE(SameFont(CurrentEditFont(), picked)) << "not shown yet";

  OpenWith([](HWND dialog) {
    Set(General(dialog), IDC_OPT_FIXEDCUSTOM, true);
    SendMessageW(dialog, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(g_settings.fixedfont, 1);
  EXPECT_TRUE(SameFont(CurrentEditFont(), picked));
}

} // namespace
