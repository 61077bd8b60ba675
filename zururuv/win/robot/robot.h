// A robot that starts the real zururuv.exe and drives it through its windows, as a user would:
// posted commands, keystrokes, texts of the caption, the status bar and the dialogs.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace robot {

// One running zururuv.exe.
class Editor {
public:
  // Starts the program beside the robot with the given command line (after the program name) in
  // the given folder and waits for its main window. Fails the current test when it does not come.
  bool Start(const std::wstring& arguments, const std::wstring& folder = L"");
  ~Editor();

  HWND window() const { return window_; }
  HWND edit() const { return GetDlgItem(window_, 1001); }
  HWND statusBar() const { return GetDlgItem(window_, 1003); }

  std::wstring Caption() const;
  std::wstring StatusPart(int part) const; // read through the program's own memory
  std::wstring EditText() const;
  void PostCommand(int id) const;
  // Presses keys with the main window in front; each key is a virtual-key code, with the modifiers
  // held down around the whole sequence. What the keys do is for the caller to wait for.
  void Press(WORD key, bool ctrl = false, bool shift = false, bool alt = false) const;
  void Type(const std::wstring& text) const; // characters into the edit control
  // Opens a popup of the menu bar with Alt and its letter and closes it again with Esc, as a user
  // who only looks; false when the menu never opened or stayed open. Esc must not close the
  // program (the `esc` setting off).
  bool OpenAndCloseMenu(WORD letter) const;
  // Gives the program time to handle what was sent, and has its message loop dispatch one more
  // message (the loop refreshes the position in the status bar after each one).
  void Settle() const;

  // Waits for a dialog (class #32770) of the program with the given caption; nullptr on time-out.
  HWND WaitForDialog(const std::wstring& caption, DWORD milliseconds = 10000) const;
  // Waits for the program to end; returns its exit code or -1 on time-out.
  long WaitForExit(DWORD milliseconds = 15000);
  bool Running() const;
  // Ends the program at once, as a crash or a kill would, and waits until it has gone.
  void Kill();

private:
  PROCESS_INFORMATION process_ = {};
  HWND window_ = nullptr;
};

// Polls a condition until it holds or the time is up (five seconds unless told): posted input is
// handled in the program's own time, and the program may be waiting on another process (the tray
// icon lives in Wine's explorer) or be slow under load.
template <typename Condition>
bool Eventually(Condition condition, DWORD milliseconds = 5000) {
  const ULONGLONG until = GetTickCount64() + milliseconds;
  while (!condition()) {
    if (GetTickCount64() > until) return condition();
    Sleep(20);
  }
  return true;
}

// Ids and the registry key of the program that more than one robot test uses.
constexpr int kExit = 41301;
constexpr int kMessageText = 0xFFFF; // the static that holds a message box's text
inline constexpr wchar_t kSettingsKey[] = L"Software\\Brenlow\\NIB Zururuv";
// Every run starts from the defaults: no settings of an earlier run in the registry.
void ClearSettings();
// A DWORD value under kSettingsKey; none when it is missing or of another type.
std::optional<DWORD> StoredDword(const wchar_t* name);

// Closes a dialog with the given button; false when it is still there after the time given.
bool CloseDialog(HWND dialog, int button, DWORD milliseconds = 5000);

std::wstring DialogItemText(HWND dialog, int id);
std::wstring WindowText(HWND window);
// Folder of the robot program (ends with a backslash).
std::wstring ProgramFolder();

} // namespace robot
