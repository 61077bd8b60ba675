// What the in-process tests of the shell share: the message pump, the catcher of message boxes and
// a fixture that starts the main window from fresh settings under Wine's null display driver.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "editor.h"

namespace test_support {

// Dispatches every message queued for the thread; WM_QUIT is dropped, so a closed main window
// leaves nothing behind for the next test.
void Pump();

// Message boxes of the test's thread are caught as they open (a CBT hook), recorded and closed
// with the next answer of the queue, OK once it is empty.
struct ShownBox {
  std::wstring caption, text;
};
extern std::vector<ShownBox> g_boxes;
extern std::vector<int> g_answers;
// A dialog that is no message box (#32770 too, e.g. the file dialogs) goes here first when set;
// true: it was dealt with there.
using DialogHandler = bool (*)(HWND dialog, const std::wstring& caption);
extern DialogHandler g_otherDialogs;
// Installs the hook once (a second call only clears the records); ReleaseMessageBoxes removes it.
void CatchMessageBoxes();
void ReleaseMessageBoxes();

// Modal dialogs of the program: when a dialog with the caption opens, its script runs inside the
// dialog's own modal loop (after WM_INITDIALOG) and ends it, as a user would. A script that leaves
// its dialog open fails the test, and the dialog is cancelled.
using DialogScript = std::function<void(HWND dialog)>;
void ScriptDialog(const std::wstring& caption, DialogScript script);
// Dialogs with this caption are left to the program (a modeless box it closes itself).
void IgnoreDialog(const std::wstring& caption);
// Presses a button of a dialog or page as a user would; false (nothing pressed) when it is disabled.
bool Click(HWND parent, int id);

// Puts the text on the clipboard as Unicode text; null empties the clipboard.
void SetClipboardText(const wchar_t* text);

// Texts of a window and of the edit control, status-bar parts and the edit control's selection.
std::wstring WindowText(HWND window);
std::wstring EditText(); // of g_shell.editControl
std::wstring StatusPart(int part);
std::pair<DWORD, DWORD> Selection(HWND edit);

// Fresh shell, document and settings (a small window at 10, 10) for every test, message boxes
// caught, and the main window closed without saving anything afterwards.
class EditorWindowTest : public ::testing::Test {
protected:
  // Common controls and the main window class, registered once for the whole program.
  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;
  // The settings each test starts from (before the window is placed): EditorSettings{}.
  virtual void ResetSettings() { g_settings = EditorSettings{}; }
  // Reads the switches of the command line and creates the main window.
  static HWND Start(const wchar_t* commandLine = L"");
  static LRESULT Command(int id) { return SendMessageW(g_shell.mainWindow, WM_COMMAND, static_cast<WPARAM>(id), 0); }
  static std::wstring Caption() { return WindowText(g_shell.mainWindow); }
};

} // namespace test_support
