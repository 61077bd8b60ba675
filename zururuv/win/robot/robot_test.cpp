// Whole-program checks of zururuv.exe: caption, status bar, keys, closing rules, dialogs.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "robot.h"

namespace {

using robot::DialogItemText;
using robot::Editor;
using robot::Eventually;
using robot::kExit;
using robot::kMessageText;

// Command id posted to open the About dialog.
constexpr int kAbout = 46031;

class Robot : public ::testing::Test {
protected:
  // Clears the settings key before each test so that values from an earlier run cannot change the
  // defaults, such as Esc closing the program.
  void SetUp() override { robot::ClearSettings(); }
  // Closes a dialog with the given button and waits until it is gone.
  static void Answer(HWND dialog, int button) { EXPECT_TRUE(robot::CloseDialog(dialog, button)); }
};

TEST_F(Robot, BlankCommandLineShowsUntitledCaptionAndPosition) {
  Editor e;
  // A command line of only spaces must behave like an empty one.
  ASSERT_TRUE(e.Start(L"   "));
  EXPECT_EQ(e.Caption(), L"Untitled - NIB Zururuv");
  EXPECT_TRUE(IsWindowVisible(e.statusBar()));
  // Polled, because the program refreshes the status text from its loop after dispatching
  // messages.
  EXPECT_TRUE(Eventually([&] { return e.StatusPart(0) == L"Ln: 1, Col: 1, Pos: 1"; })) << e.StatusPart(0);
  EXPECT_EQ(e.StatusPart(4), L"") << "part 4 is never written";
  EXPECT_NE(GetMenu(e.window()), nullptr);
}

TEST_F(Robot, TypingMovesThePositionInStatusPartZero) {
  Editor e;
  ASSERT_TRUE(e.Start(L""));
  e.Type(L"abc\rde");
  EXPECT_TRUE(Eventually([&] { return e.EditText() == L"abc\r\nde"; })) << "typed";
  EXPECT_TRUE(Eventually([&] { return e.StatusPart(0) == L"Ln: 2, Col: 3, Pos: 8"; })) << e.StatusPart(0);
  // Selects only the b at offsets 1 to 2. The shown position follows the end, offset 2, so it
  // reads Col 3, Pos 3.
  SendMessageW(e.edit(), EM_SETSEL, 1, 2);
  e.Settle();
  EXPECT_TRUE(Eventually([&] { return e.StatusPart(0) == L"Ln: 1, Col: 3, Pos: 3"; }))
      << "the end of the selection counts: " << e.StatusPart(0);
}

TEST_F(Robot, ShiftEscClosesAtOnce) {
  Editor e;
  ASSERT_TRUE(e.Start(L""));
  e.Type(L"unsaved words");
  // Shift+Esc must end with code 0 although the text is unsaved; a save prompt would make
  // WaitForExit time out.
  e.Press(VK_ESCAPE, false, true);
  EXPECT_EQ(e.WaitForExit(), 0);
}

// The settings were cleared in SetUp, so Esc acts with its default and closes the program.
TEST_F(Robot, EscClosesWithTheDefaultSettings) {
  Editor e;
  ASSERT_TRUE(e.Start(L""));
  e.Press(VK_ESCAPE);
  EXPECT_EQ(e.WaitForExit(), 0);
}

TEST_F(Robot, ExitClosesAnUnmodifiedDocument) {
  Editor e;
  ASSERT_TRUE(e.Start(L""));
  // With nothing typed, Exit ends the program without a prompt.
  e.PostCommand(kExit);
  EXPECT_EQ(e.WaitForExit(), 0);
}

TEST_F(Robot, FailedCommandIsShownInAMessageBox) {
  // The text limit makes the edit control report EN_MAXTEXT; its message goes through the result
  // protocol into a message box captioned with the application title.
  Editor e;
  ASSERT_TRUE(e.Start(L""));
  // A limit of 3 lets "abc" in; the fourth character reaches the limit.
  SendMessageW(e.edit(), EM_SETLIMITTEXT, 3, 0);
  e.Type(L"abcd");
  // The message box is found as a dialog of the program captioned with the application title.
  const HWND box = e.WaitForDialog(L"NIB Zururuv");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(DialogItemText(box, kMessageText),
            L"Text Limit reached!\nTo modify the Text Limit value, click on Settings -> Options ...");
  Answer(box, IDOK);
  // After OK the text still holds only the first three characters.
  EXPECT_TRUE(Eventually([&] { return e.EditText() == L"abc"; }));
}

TEST_F(Robot, AboutBoxShowsTheTitleAndCloses) {
  Editor e;
  ASSERT_TRUE(e.Start(L""));
  e.PostCommand(kAbout);
  HWND about = e.WaitForDialog(L"About NIB Zururuv ...");
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(DialogItemText(about, 1011), L"NIB Zururuv");
  // Item 1012 is only checked for some text, not for a fixed value.
  EXPECT_FALSE(DialogItemText(about, 1012).empty());
  Answer(about, IDOK);
  EXPECT_TRUE(e.Running());
}

TEST_F(Robot, MinimizeToTrayHidesTheWindowUntilTheIconIsClicked) {
  Editor e;
  ASSERT_TRUE(e.Start(L""));
  // Ctrl+M is sent as a real key through the foreground window, not as a posted command.
  e.Press('M', true);
  ASSERT_TRUE(Eventually([&] { return !IsWindowVisible(e.window()); })) << "Ctrl+M puts the window into the tray";
  // Imitates the tray icon's callback by posting the registered message with the mouse message in
  // lParam. A mouse move must leave the window hidden; a left-button release must show it.
  const UINT trayMessage = RegisterWindowMessageW(L"pelvorn_TrayIconMessage");
  PostMessageW(e.window(), trayMessage, 1, WM_MOUSEMOVE);
  e.Settle();
  EXPECT_FALSE(IsWindowVisible(e.window())) << "only a released button brings it back";
  PostMessageW(e.window(), trayMessage, 1, WM_LBUTTONUP);
  EXPECT_TRUE(Eventually([&] { return IsWindowVisible(e.window()) != FALSE; }));
}

// Start files and the save prompt on close.

std::wstring WriteSample(const std::wstring& name, const char* text) {
  // The sample is written in binary mode so its CR LF pairs stay as given. The temp folder is
  // returned, not the file path, so the editor can be started there with the bare file name.
  wchar_t folder[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, folder);
  const std::wstring path = std::wstring(folder) + name;
  std::ofstream(path.c_str(), std::ios::binary) << text;
  return folder;
}

TEST_F(Robot, StartFileAndSwitchesSetCaptionAndPosition) {
  const std::wstring folder = WriteSample(L"robot-sample.txt", "one\r\ntwo\r\nthree\r\n");
  struct Case {
    const wchar_t* switches;
    const wchar_t* status;
  } cases[] = {
      {L"/l3", L"Ln: 3, Col: 1, Pos: 11"},
      {L"/l3 /c2", L"Ln: 1, Col: 2, Pos: 2"},       // /c wins over /l
      {L"/l3 /c2 /s6,8", L"Ln: 2, Col: 3, Pos: 8"}, // /s wins over both
  };
  for (const Case& c : cases) {
    Editor e;
    // The folder becomes the program's current directory, so the bare file name resolves there.
    ASSERT_TRUE(e.Start(std::wstring(c.switches) + L" robot-sample.txt", folder));
    EXPECT_EQ(e.Caption(), L"robot-sample.txt - NIB Zururuv");
    EXPECT_TRUE(Eventually([&] { return e.StatusPart(0) == c.status; })) << c.switches << ": " << e.StatusPart(0);
    // Part 3 stays empty while the document is unmodified; it reads "Mod" after a change.
    EXPECT_EQ(e.StatusPart(3), L"");
    e.PostCommand(kExit);
    EXPECT_EQ(e.WaitForExit(), 0);
  }
}

TEST_F(Robot, ModifiedDocumentAsksBeforeClosing) {
  const std::wstring folder = WriteSample(L"robot-modified.txt", "text\r\n");
  Editor e;
  ASSERT_TRUE(e.Start(L"robot-modified.txt", folder));
  e.Type(L"x");
  EXPECT_TRUE(Eventually([&] { return e.StatusPart(3) == L"Mod"; }));
  e.PostCommand(kExit);
  HWND prompt = e.WaitForDialog(L"NIB Zururuv");
  ASSERT_NE(prompt, nullptr);
  // Cancel must keep the program running; the second Exit must then prompt again.
  Answer(prompt, IDCANCEL);
  e.Settle();
  EXPECT_TRUE(e.Running()) << "Cancel keeps the window";
  e.PostCommand(kExit);
  prompt = e.WaitForDialog(L"NIB Zururuv");
  ASSERT_NE(prompt, nullptr);
  // No discards the change and lets the program end with code 0.
  Answer(prompt, IDNO);
  EXPECT_EQ(e.WaitForExit(), 0);
}

} // namespace
