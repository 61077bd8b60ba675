// Whole-program checks of the line sort and the tool dialogs of zururuv.exe: opened from their keys,
// driven through their controls, their results in the edit control.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "robot.h"

namespace {

using robot::DialogItemText;
using robot::Editor;
using robot::Eventually;

class ToolsRobot : public ::testing::Test {
protected:
  void SetUp() override { robot::ClearSettings(); }
  static void SetText(const Editor& e, const wchar_t* text) {
    SetWindowTextW(e.edit(), text);
    SendMessageW(e.edit(), EM_SETSEL, 0, -1);
  }
};

TEST_F(ToolsRobot, SortFromItsDialogAndItsKeys) {
  Editor e;
  ASSERT_TRUE(e.Start(L""));
  SetText(e, L"b\tz\r\na\ty\r\nc\tx");
  e.Press('S', true, false, true);
  HWND dialog = e.WaitForDialog(L"Sort Selection ...");
  ASSERT_NE(dialog, nullptr);
  // The first page of the three is the level "At first ...".
  HWND page = FindWindowExW(dialog, nullptr, L"#32770", nullptr);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(DialogItemText(page, 1122), L"1");
  SetDlgItemTextW(page, 1122, L"2");
  EXPECT_TRUE(robot::CloseDialog(dialog, 1102));
  EXPECT_TRUE(Eventually([&] { return e.EditText() == L"c\tx\r\na\ty\r\nb\tz"; })) << "sorted by column 2";

  // A zero in a box keeps the dialog open with the message.
  e.Press('S', true, false, true);
  dialog = e.WaitForDialog(L"Sort Selection ...");
  ASSERT_NE(dialog, nullptr);
  page = FindWindowExW(dialog, nullptr, L"#32770", nullptr);
  EXPECT_EQ(DialogItemText(page, 1122), L"2") << "the level is kept";
  SetDlgItemTextW(page, 1133, L"0");
  PostMessageW(dialog, WM_COMMAND, 1102, 0);
  HWND box = e.WaitForDialog(L"NIB Zururuv");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(DialogItemText(box, robot::kMessageText), L"Column number and range values can not be zeroes.");
  EXPECT_TRUE(robot::CloseDialog(box, IDOK));
  EXPECT_TRUE(IsWindow(dialog));
  EXPECT_TRUE(robot::CloseDialog(dialog, IDCANCEL));

  SendMessageW(e.edit(), EM_SETSEL, 0, -1);
  e.Press('A', true, false, true); // Sort Ascending
  EXPECT_TRUE(Eventually([&] { return e.EditText() == L"a\ty\r\nb\tz\r\nc\tx"; })) << "whole lines";
  e.Press('Z', true, false, true); // Sort Descending
  EXPECT_TRUE(Eventually([&] { return e.EditText() == L"c\tx\r\nb\tz\r\na\ty"; }));
}

TEST_F(ToolsRobot, StatisticsGoToAndCompare) {
  Editor e;
  ASSERT_TRUE(e.Start(L""));
  SetText(e, L"Hello world.\r\nabc");
  e.Press(VK_F9);
  HWND dialog = e.WaitForDialog(L"Statistics ...");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(DialogItemText(dialog, 1300), L"17");
  EXPECT_EQ(DialogItemText(dialog, 1303), L"3");
  EXPECT_EQ(DialogItemText(dialog, 1306), L"1");
  EXPECT_EQ(DialogItemText(dialog, 1310), L"17") << "the whole text is selected";
  EXPECT_TRUE(robot::CloseDialog(dialog, IDOK));

  e.Press('G', true);
  dialog = e.WaitForDialog(L"Go to ...");
  ASSERT_NE(dialog, nullptr);
  SetDlgItemTextW(dialog, 1021, L"2");
  EXPECT_TRUE(robot::CloseDialog(dialog, 1023));
  DWORD start = 0, end = 0;
  EXPECT_TRUE(Eventually([&] {
    SendMessageW(e.edit(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return start == 14 && end == 14;
  })) << start
      << ", " << end;

  e.Press('M', true, false, true);
  dialog = e.WaitForDialog(L"Compare strings ...");
  ASSERT_NE(dialog, nullptr);
  SetDlgItemTextW(dialog, 1091, L"abc");
  SetDlgItemTextW(dialog, 1092, L"abd");
  PostMessageW(dialog, WM_COMMAND, IDOK, 0);
  HWND box = e.WaitForDialog(L"NIB Zururuv");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(DialogItemText(box, robot::kMessageText), L"The two strings are not identical!");
  EXPECT_TRUE(robot::CloseDialog(box, IDOK));
  EXPECT_TRUE(robot::CloseDialog(dialog, IDCANCEL));
}

} // namespace

namespace {

TEST_F(ToolsRobot, FindFindNextAndReplaceAllFromTheKeys) {
  Editor e;
  ASSERT_TRUE(e.Start(L""));
  SetWindowTextW(e.edit(), L"one two One");
  SendMessageW(e.edit(), EM_SETSEL, 0, 0);
  auto selection = [&] {
    DWORD start = 0, end = 0;
    SendMessageW(e.edit(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return std::make_pair(start, end);
  };
  e.Press('F', true);
  HWND find = e.WaitForDialog(L"Find");
  ASSERT_NE(find, nullptr);
  SetDlgItemTextW(find, 0x480, L"one");
  PostMessageW(find, WM_COMMAND, IDOK, 0); // Find Next
  EXPECT_TRUE(Eventually([&] { return selection() == std::make_pair(DWORD{0}, DWORD{3}); }));
  EXPECT_TRUE(robot::CloseDialog(find, IDCANCEL));
  e.Press(VK_F3);
  EXPECT_TRUE(Eventually([&] { return selection() == std::make_pair(DWORD{8}, DWORD{11}); })) << "case folded";
  e.Press(VK_F3);
  HWND box = e.WaitForDialog(L"NIB Zururuv");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(DialogItemText(box, robot::kMessageText), L"Text not found!");
  EXPECT_TRUE(robot::CloseDialog(box, IDOK));

  SendMessageW(e.edit(), EM_SETSEL, 0, 0);
  e.Press('R', true);
  HWND replace = e.WaitForDialog(L"Replace");
  ASSERT_NE(replace, nullptr);
  SetDlgItemTextW(replace, 0x481, L"1");
  PostMessageW(replace, WM_COMMAND, 0x401, 0); // Replace All
  EXPECT_TRUE(Eventually([&] { return e.EditText() == L"1 two 1"; })) << "replaced";
  EXPECT_TRUE(robot::CloseDialog(replace, IDCANCEL));
}

} // namespace

namespace {

// Keys of items in nested popups (the Extended Clipboards popup, the Word Wrap Tools popup) after
// their menu was last opened in another state: the key finds the item's state of now.
TEST_F(ToolsRobot, KeysOfNestedItemsFollowTheStateOfNow) {
  // Esc only beeps: closing a menu with one Esc too many must not end the program.
  RegSetKeyValueW(HKEY_CURRENT_USER, robot::kSettingsKey, nullptr, REG_SZ, L"Version 4.0.2", 28);
  const DWORD off = 0;
  RegSetKeyValueW(HKEY_CURRENT_USER, robot::kSettingsKey, L"esc", REG_DWORD, &off, sizeof off);
  Editor e;
  ASSERT_TRUE(e.Start(L""));

  // The Clipboards menu opened while clipboard 1 is empty, then Alt+1 fills it and Ctrl+1 pastes.
  SetText(e, L"abc");
  ASSERT_TRUE(e.OpenAndCloseMenu('C'));
  e.Press('1', false, false, true); // Alt+1: Copy to 1. Clipboard
  SendMessageW(e.edit(), EM_SETSEL, 3, 3);
  e.Press('1', true); // Ctrl+1: Paste from 1. Clipboard
  EXPECT_TRUE(Eventually([&] { return e.EditText() == L"abcabc"; })) << "pasted";

  // The Tools menu opened while word wrap is off, then Ctrl+W turns it on and Ctrl+Alt+W commits the
  // soft line break (CR CR LF) of the text.
  ASSERT_TRUE(e.OpenAndCloseMenu('T'));
  e.Press('W', true); // Ctrl+W: Word Wrap
  ASSERT_TRUE(Eventually([&] { return !(GetWindowLongPtrW(e.edit(), GWL_STYLE) & WS_HSCROLL); })) << "word wrap on";
  SetText(e, L"one\r\r\ntwo");
  e.Press('W', true, false, true); // Ctrl+Alt+W: Commit Word Wrap
  EXPECT_TRUE(Eventually([&] { return e.EditText().find(L"\r\r\n") == std::wstring::npos; }))
      << "committed: " << testing::PrintToString(e.EditText());
}

} // namespace
