// The Settings dialog of zururuv.exe across restarts: what one run changes through its pages, the
// next run shows and uses.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "robot.h"

namespace {

using robot::DialogItemText;
using robot::Editor;
using robot::Eventually;
using robot::kExit;
using robot::StoredDword;

// The command that opens the Settings dialog; the first test opens the dialog with Alt+Enter
// instead.
constexpr int kSettingsCommand = 45011;
constexpr wchar_t kCaption[] = L"Settings ...";

// Controls of the pages.
constexpr int kTabSize = 1211, kLeftMargin = 1212, kTextLimit = 1213;
// The Primary font button is enabled only while the custom fixed font is chosen, which the first
// test asserts.
constexpr int kFixedSystem = 1230, kFixedCustom = 1231, kPrimaryFont = 1232;
// A combo box of the system Font dialog; setting its text alone is not seen until CBN_EDITCHANGE
// is sent.
constexpr int kFontSizeBox = 0x472;                                         // of the system font dialog
// The order must match the defaults array in the first test, which checks that each box kept its
// flipped state.
constexpr int kGeneralBoxes[] = {1222, 1223, 1224, 1225, 3088, 1221, 1226}; // defaults: 1 1 0 1 0 1 1
constexpr int kAddExtension = 1241, kExtension = 1242, kAnsi = 1243, kUnicode = 1244, kUnix = 1245, kFilter = 1246;
constexpr int kSave = 1290, kSaveWndPos = 1291, kSaveDialogs = 1296, kSaveNow = 1298, kDefaults = 1299;
constexpr int kFilterList = 1260, kFilterAdd = 1261;

// The pages are child dialogs of class #32770; each page is found by a control that only it has,
// and null is returned when no page has it.
HWND PageWith(HWND dialog, int id) {
  for (HWND page = FindWindowExW(dialog, nullptr, L"#32770", nullptr); page;
       page = FindWindowExW(dialog, page, L"#32770", nullptr))
    if (GetDlgItem(page, id)) return page;
  return nullptr;
}

bool Checked(HWND page, int id) { return SendDlgItemMessageW(page, id, BM_GETCHECK, 0, 0) == BST_CHECKED; }
// BM_SETCHECK sends no BN_CLICKED, so the page's handlers do not run; the first test sends the
// click itself where a page must react.
void Check(HWND page, int id, bool on) {
  SendDlgItemMessageW(page, id, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}

// Returns "-" when the value is missing or not a string, so a missing value shows apart from an
// empty one.
std::wstring StoredText(const wchar_t* key, const wchar_t* name) {
  wchar_t text[256] = {};
  DWORD size = sizeof text;
  if (RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_REG_SZ, nullptr, text, &size) != ERROR_SUCCESS) return L"-";
  return text;
}

// Settings are cleared before and after each test, so every run starts from defaults and leaves
// nothing behind.
class OptionsRobot : public ::testing::Test {
protected:
  void SetUp() override { robot::ClearSettings(); }
  void TearDown() override { robot::ClearSettings(); }
  static HWND OpenDialog(const Editor& e) {
    e.PostCommand(kSettingsCommand);
    return e.WaitForDialog(kCaption);
  }
  // The low word of EM_GETMARGINS is the left margin.
  static DWORD Margin(const Editor& e) { return LOWORD(SendMessageW(e.edit(), EM_GETMARGINS, 0, 0)); }
  static LRESULT Limit(const Editor& e) { return SendMessageW(e.edit(), EM_GETLIMITTEXT, 0, 0); }
  // The width of a character in the edit control's font.
  static int CharWidth(const Editor& e) {
    // Two equal characters are measured as the step between their x positions; then the text is
    // emptied and the modified flag reset, so a later exit raises no save prompt.
    SetWindowTextW(e.edit(), L"WW");
    // Cast to short because the coordinates are signed 16-bit values.
    auto x = [&](WPARAM c) { return static_cast<short>(LOWORD(SendMessageW(e.edit(), EM_POSFROMCHAR, c, 0))); };
    const int width = x(1) - x(0);
    SetWindowTextW(e.edit(), L"");
    SendMessageW(e.edit(), EM_SETMODIFY, FALSE, 0);
    return width;
  }
};

TEST_F(OptionsRobot, OptionsChangedOnEveryPageSurviveARestart) {
  int pickedWidth = 0;
  {
    Editor e;
    ASSERT_TRUE(e.Start(L""));
    const int systemWidth = CharWidth(e);
    e.Press(VK_RETURN, false, false, true); // Alt+Enter
    HWND dialog = e.WaitForDialog(kCaption);
    ASSERT_NE(dialog, nullptr);
    HWND general = PageWith(dialog, kTabSize), file = PageWith(dialog, kExtension);
    HWND filters = PageWith(dialog, kFilterList), settings = PageWith(dialog, kSave);
    ASSERT_TRUE(general && file && filters && settings);

    SetDlgItemTextW(general, kTabSize, L"4");
    SetDlgItemTextW(general, kLeftMargin, L"20");
    SetDlgItemTextW(general, kTextLimit, L"70000");
    for (int id : kGeneralBoxes) Check(general, id, !Checked(general, id));
    // The custom fixed-width font, picked larger than the system's.
    Check(general, kFixedSystem, false);
    Check(general, kFixedCustom, true);
    // Check sent no notification, so the click is sent to let the page enable the font button.
    SendMessageW(general, WM_COMMAND, MAKEWPARAM(kFixedCustom, BN_CLICKED), 0);
    ASSERT_TRUE(IsWindowEnabled(GetDlgItem(general, kPrimaryFont)));
    // Posted, not sent, because the Font dialog is modal and a sent message would not return until
    // it closed.
    PostMessageW(general, WM_COMMAND, kPrimaryFont, 0);
    HWND font = e.WaitForDialog(L"Font");
    ASSERT_NE(font, nullptr);
    // A size of 28 is larger than the system font, so the picked font's character width must
    // exceed systemWidth.
    SetDlgItemTextW(font, kFontSizeBox, L"28");
    SendMessageW(font, WM_COMMAND, MAKEWPARAM(kFontSizeBox, CBN_EDITCHANGE), 0);
    ASSERT_TRUE(robot::CloseDialog(font, IDOK));
    Check(file, kAddExtension, false);
    Check(file, kUnix, true);
    Check(file, kAnsi, false);
    Check(file, kUnicode, true);
    SetDlgItemTextW(file, kExtension, L"md");
    SetDlgItemTextW(file, kFilter, L"Notes (*.md)|*.md");
    Check(settings, kSaveWndPos, true);
    Check(settings, kSaveDialogs, false);

    // A filter through the Filters page's own dialog.
    PostMessageW(filters, WM_COMMAND, kFilterAdd, 0);
    HWND update = e.WaitForDialog(L"Filter ...");
    ASSERT_NE(update, nullptr);
    SetDlgItemTextW(update, 1271, L"upper");
    SetDlgItemTextW(update, 1272, L"tr a-z A-Z");
    ASSERT_TRUE(robot::CloseDialog(update, IDOK));
    // After ClearSettings the list starts empty, so one entry means the added filter arrived.
    EXPECT_TRUE(Eventually([&] { return SendDlgItemMessageW(filters, kFilterList, LB_GETCOUNT, 0, 0) == 1; }));

    // OK applies every page at once; the margin, limit and font are checked on the control right
    // after.
    ASSERT_TRUE(robot::CloseDialog(dialog, IDOK));
    e.Settle();
    EXPECT_GT(CharWidth(e), systemWidth) << "the custom font is shown";
    pickedWidth = CharWidth(e);
    EXPECT_EQ(Margin(e), 20u);
    EXPECT_EQ(Limit(e), 70000);
    e.PostCommand(kExit);
    ASSERT_EQ(e.WaitForExit(), 0);
  }
  EXPECT_EQ(StoredDword(L"tabsize"), 4u);
  EXPECT_EQ(StoredDword(L"fixedfont"), 1u);
  EXPECT_EQ(StoredDword(L"unicode"), 1u);
  EXPECT_EQ(StoredDword(L"savedialogs"), 0u);
  // The window position is stored only because Save window position was switched on.
  EXPECT_TRUE(StoredDword(L"left").has_value()) << "the position is saved now";
  // Filters are kept under their own subkey, the first one named 000.
  EXPECT_EQ(StoredText(L"Software\\Brenlow\\NIB Zururuv\\Filter", L"000"), L"upper");

  Editor e;
  ASSERT_TRUE(e.Start(L""));
  EXPECT_EQ(Margin(e), 20u);
  EXPECT_EQ(Limit(e), 70000);
  EXPECT_EQ(CharWidth(e), pickedWidth);
  EXPECT_EQ(e.StatusPart(1), L"Unicode") << "a new document takes the default format";
  EXPECT_EQ(e.StatusPart(2), L"UNIX");
  HWND dialog = OpenDialog(e);
  ASSERT_NE(dialog, nullptr);
  HWND general = PageWith(dialog, kTabSize), file = PageWith(dialog, kExtension);
  HWND filters = PageWith(dialog, kFilterList), settings = PageWith(dialog, kSave);
  ASSERT_TRUE(general && file && filters && settings);
  EXPECT_EQ(DialogItemText(general, kTabSize), L"4");
  EXPECT_EQ(DialogItemText(general, kLeftMargin), L"20");
  EXPECT_EQ(DialogItemText(general, kTextLimit), L"70000");
  // The same defaults as listed beside kGeneralBoxes; each box must show the opposite.
  const bool defaults[] = {true, true, false, true, false, true, true};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(Checked(general, kGeneralBoxes[i]), !defaults[i]) << kGeneralBoxes[i];
  EXPECT_TRUE(Checked(general, kFixedCustom));
  EXPECT_FALSE(Checked(file, kAddExtension));
  EXPECT_TRUE(Checked(file, kUnix));
  EXPECT_TRUE(Checked(file, kUnicode));
  EXPECT_EQ(DialogItemText(file, kExtension), L"md");
  EXPECT_EQ(DialogItemText(file, kFilter), L"Notes (*.md)|*.md");
  EXPECT_EQ(SendDlgItemMessageW(filters, kFilterList, LB_GETCOUNT, 0, 0), 1);
  EXPECT_TRUE(Checked(settings, kSaveWndPos));
  EXPECT_FALSE(Checked(settings, kSaveDialogs));
  EXPECT_TRUE(robot::CloseDialog(dialog, IDCANCEL));
  // Leaving with Shift+Esc saves nothing, so the stored values stay as the first run wrote them.
  e.Press(VK_ESCAPE, false, true); // Shift+Esc: nothing saved
  EXPECT_EQ(e.WaitForExit(), 0);
}

TEST_F(OptionsRobot, SaveCheckedSettingsAndRestoreDefaultsAcrossRestarts) {
  {
    Editor e;
    ASSERT_TRUE(e.Start(L""));
    HWND dialog = OpenDialog(e);
    ASSERT_NE(dialog, nullptr);
    HWND settings = PageWith(dialog, kSave);
    ASSERT_NE(settings, nullptr);
    // Save settings on exit is switched off, then Save checked settings writes at once, storing
    // save as 0 and the default tab size of 8.
    Check(settings, kSave, false);
    PostMessageW(settings, WM_COMMAND, kSaveNow, 0);
    HWND box = e.WaitForDialog(L"NIB Zururuv");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(DialogItemText(box, robot::kMessageText), L"Your settings have been saved.");
    EXPECT_TRUE(robot::CloseDialog(box, IDOK));
    EXPECT_TRUE(robot::CloseDialog(dialog, IDCANCEL));
    // With saving on exit off, this exit writes nothing, so the values checked below come from the
    // button.
    e.PostCommand(kExit);
    ASSERT_EQ(e.WaitForExit(), 0);
  }
  EXPECT_EQ(StoredDword(L"save"), 0u);
  EXPECT_EQ(StoredDword(L"tabsize"), 8u) << "written by the button, not on exit";

  {
    Editor e;
    ASSERT_TRUE(e.Start(L""));
    HWND dialog = OpenDialog(e);
    ASSERT_NE(dialog, nullptr);
    HWND settings = PageWith(dialog, kSave);
    ASSERT_NE(settings, nullptr);
    EXPECT_FALSE(Checked(settings, kSave));
    // Save window position is disabled while Save settings on exit is unchecked.
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(settings, kSaveWndPos)));
    // Restore defaults closes the dialog and switches saving on exit back on, so this run's exit
    // stores save as 1.
    PostMessageW(settings, WM_COMMAND, kDefaults, 0);
    EXPECT_TRUE(Eventually([&] { return !IsWindow(dialog); })) << "Restore defaults closes the dialog";
    e.PostCommand(kExit);
    ASSERT_EQ(e.WaitForExit(), 0);
  }
  EXPECT_EQ(StoredDword(L"save"), 1u) << "the defaults were saved on exit";

  Editor e;
  ASSERT_TRUE(e.Start(L""));
  HWND dialog = OpenDialog(e);
  ASSERT_NE(dialog, nullptr);
  HWND settings = PageWith(dialog, kSave);
  ASSERT_NE(settings, nullptr);
  EXPECT_TRUE(Checked(settings, kSave));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(settings, kSaveWndPos)));
  EXPECT_TRUE(robot::CloseDialog(dialog, IDCANCEL));
  e.Press(VK_ESCAPE, false, true);
  EXPECT_EQ(e.WaitForExit(), 0);
}

} // namespace
