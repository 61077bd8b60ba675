// Settings across restarts of zururuv.exe: what one run changes and saves, the next one reads.
#include <windows.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "robot.h"

namespace {

using robot::Editor;
using robot::kExit;
using robot::kSettingsKey;
using robot::StoredDword;

// Command ids of the view toggles, posted as WM_COMMAND.
constexpr int kStatusBarCommand = 45001;
constexpr int kStayOnTop = 45002;
constexpr int kWordWrap = 45003;
constexpr int kFixedFont = 45004;

// RegSetKeyValueW creates the key when it is missing, so this also works right after
// ClearSettings.
void WriteDword(const wchar_t* name, DWORD value) {
  RegSetKeyValueW(HKEY_CURRENT_USER, kSettingsKey, name, REG_DWORD, &value, sizeof value);
}

// Returns an empty set when the key is missing. A zero-length name is the key's default value and
// is listed as "(default)". A name of 256 or more characters makes RegEnumValueW fail, which ends
// the loop early.
std::set<std::wstring> ValueNames() {
  std::set<std::wstring> names;
  HKEY key;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return names;
  wchar_t name[256];
  for (DWORD i = 0;; ++i) {
    DWORD n = 256;
    if (RegEnumValueW(key, i, name, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.insert(n ? std::wstring(name, n) : L"(default)");
  }
  RegCloseKey(key);
  return names;
}

class SettingsRobot : public ::testing::Test {
protected:
  void SetUp() override { robot::ClearSettings(); }
  // Also cleared afterwards, so that the values written here do not reach the next test.
  void TearDown() override { robot::ClearSettings(); }
};

TEST_F(SettingsRobot, ViewSettingsAndTheRestoredWindowRectangleSurviveARestart) {
  {
    Editor e;
    ASSERT_TRUE(e.Start(L""));
    // WS_HSCROLL on the edit control stands for word wrap off; its absence is the sign that word
    // wrap is on.
    EXPECT_TRUE(GetWindowLongPtrW(e.edit(), GWL_STYLE) & WS_HSCROLL);
    e.PostCommand(kWordWrap);
    e.PostCommand(kStayOnTop);
    e.PostCommand(kFixedFont);
    e.PostCommand(kStatusBarCommand);
    // Word wrap makes the edit control anew: under load that may take longer than a settle.
    EXPECT_TRUE(robot::Eventually([&] { return !(GetWindowLongPtrW(e.edit(), GWL_STYLE) & WS_HSCROLL); }));
    // The status bar is toggled off by kStatusBarCommand.
    EXPECT_TRUE(robot::Eventually([&] { return !IsWindowVisible(e.statusBar()); }));
    e.Settle();
    e.PostCommand(kExit);
    ASSERT_EQ(e.WaitForExit(), 0);
  }
  // The first run wrote every group that is on, but neither position nor size.
  EXPECT_EQ(StoredDword(L"wordwrap"), 1u);
  EXPECT_EQ(StoredDword(L"ontop"), 1u);
  // Font and status hold the toggled states. Tabsize was not touched but is written with 8.
  EXPECT_EQ(StoredDword(L"font"), 0u);
  EXPECT_EQ(StoredDword(L"status"), 0u);
  EXPECT_EQ(StoredDword(L"tabsize"), 8u);
  std::set<std::wstring> names = ValueNames();
  EXPECT_TRUE(names.count(L"(default)") && names.count(L"fixedfontlog") && names.count(L"sortignexc2"));
  EXPECT_FALSE(names.count(L"left") || names.count(L"width"));

  // Now with position and size: the rectangle of the restored window, also when minimised.
  WriteDword(L"savewndpos", 1);
  WriteDword(L"savewndsize", 1);
  {
    Editor e;
    ASSERT_TRUE(e.Start(L""));
    EXPECT_FALSE(GetWindowLongPtrW(e.edit(), GWL_STYLE) & WS_HSCROLL) << "word wrap read back";
    EXPECT_TRUE(GetWindowLongPtrW(e.window(), GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_FALSE(IsWindowVisible(e.statusBar()));
    // Sets a known restored rectangle, then minimises the window, so the saved values must be the
    // restored rectangle and not the minimised one.
    SetWindowPos(e.window(), nullptr, 100, 120, 500, 400, SWP_NOZORDER | SWP_NOACTIVATE);
    e.Settle();
    ShowWindow(e.window(), SW_MINIMIZE);
    EXPECT_TRUE(robot::Eventually([&] { return IsIconic(e.window()) != FALSE; }));
    e.Settle();
    e.PostCommand(kExit);
    ASSERT_EQ(e.WaitForExit(), 0);
  }
  EXPECT_EQ(StoredDword(L"font"), 0u);
  EXPECT_EQ(StoredDword(L"status"), 0u);
  EXPECT_EQ(StoredDword(L"wordwrap"), 1u);
  // These are the values given to SetWindowPos before minimising.
  EXPECT_EQ(StoredDword(L"left"), 100u);
  EXPECT_EQ(StoredDword(L"top"), 120u);
  EXPECT_EQ(StoredDword(L"width"), 500u);
  EXPECT_EQ(StoredDword(L"height"), 400u);
  {
    Editor e;
    ASSERT_TRUE(e.Start(L""));
    RECT r = {};
    GetWindowRect(e.window(), &r);
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.top, 120);
    EXPECT_EQ(r.right - r.left, 500);
    EXPECT_EQ(r.bottom - r.top, 400);
    // Shift+Esc ends this run without saving, as the next test checks.
    e.Press(VK_ESCAPE, false, true);
    EXPECT_EQ(e.WaitForExit(), 0);
  }
}

TEST_F(SettingsRobot, ShiftEscAndTheSaveFlagLimitWhatIsWritten) {
  {
    Editor e;
    ASSERT_TRUE(e.Start(L""));
    e.PostCommand(kWordWrap);
    e.Settle();
    e.Press(VK_ESCAPE, false, true);
    ASSERT_EQ(e.WaitForExit(), 0);
  }
  // The run started with no key, so after Shift+Esc the key is absent or has no values.
  EXPECT_TRUE(ValueNames().empty()) << "Shift+Esc saves nothing";

  // Writes the default value "Version 4.0.2": 13 characters plus the terminator, 28 bytes in
  // UTF-16.
  RegSetKeyValueW(HKEY_CURRENT_USER, kSettingsKey, nullptr, REG_SZ, L"Version 4.0.2", 28);
  WriteDword(L"save", 0);
  {
    Editor e;
    ASSERT_TRUE(e.Start(L""));
    e.PostCommand(kWordWrap);
    e.PostCommand(kExit);
    ASSERT_EQ(e.WaitForExit(), 0);
  }
  // With save 0 the word-wrap change is not written; only the two values set here remain.
  EXPECT_EQ(ValueNames(), (std::set<std::wstring>{L"(default)", L"save"}));
  EXPECT_EQ(StoredDword(L"save"), 0u);
}

} // namespace
