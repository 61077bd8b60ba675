/*
 * Drives a separately started zururuv.exe from the test process. Editor::Start launches the
 * program from the robot's own folder and finds its main window by class and owning process id. It
 * keeps the PROCESS_INFORMATION and the main window handle, which every other member uses. Texts
 * are read through window messages; status-bar text goes through memory allocated in the program's
 * process. Input is posted or injected with SendInput, and Settle follows it so that later reads
 * see the handled messages. The destructor terminates a program that is still running and closes
 * both handles.
 */
#include "robot.h"

#include <commctrl.h>

#include <gtest/gtest.h>

#include <vector>

namespace robot {

namespace {

// FindProcessWindow fills this and MatchWindow reads it through the LPARAM of EnumWindows; found
// stays nullptr until a window matches.
struct Search {
  DWORD pid;
  const wchar_t* cls;
  const wchar_t* caption; // nullptr: any
  HWND found;
};

// Skips windows of other processes and hidden ones, then compares the class exactly and the
// caption when one is given. Returning FALSE stops EnumWindows, so found holds the first match in
// enumeration order.
BOOL CALLBACK MatchWindow(HWND window, LPARAM param) {
  auto* s = reinterpret_cast<Search*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid != s->pid || !IsWindowVisible(window)) return TRUE;
  wchar_t cls[64] = {};
  GetClassNameW(window, cls, 64);
  if (wcscmp(cls, s->cls) != 0) return TRUE;
  // The caption is compared through WindowText, which reads at most 1023 characters.
  if (s->caption && WindowText(window) != s->caption) return TRUE;
  s->found = window;
  return FALSE;
}

// Polls every 50 ms until a match or the deadline; the do-while makes one attempt even with
// milliseconds 0. With visible set it uses EnumWindows, where MatchWindow skips hidden windows;
// otherwise it uses FindWindowExW, which returns hidden windows too.
HWND FindProcessWindow(DWORD pid, const wchar_t* cls, const wchar_t* caption, DWORD milliseconds, bool visible) {
  const ULONGLONG until = GetTickCount64() + milliseconds;
  do {
    Search s = {pid, cls, caption, nullptr};
    if (visible) {
      EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&s));
    } else {
      // The main window is found before it is shown, too.
      for (HWND w = FindWindowExW(nullptr, nullptr, cls, caption); w; w = FindWindowExW(nullptr, w, cls, caption)) {
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        // The loop runs on after a match, so the last matching window of the process wins, not the
        // first.
        if (owner == pid) s.found = w;
      }
    }
    if (s.found) return s.found;
    Sleep(50);
  } while (GetTickCount64() < until);
  return nullptr;
}

} // namespace

std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path);
  // find_last_of returns npos when there is no separator, and npos + 1 wraps to 0, giving an empty
  // folder; C:\t\robot.exe gives C:\t\.
  return folder.substr(0, folder.find_last_of(L"\\/") + 1);
}

std::wstring WindowText(HWND window) {
  wchar_t text[1024] = {};
  GetWindowTextW(window, text, 1024);
  return text;
}

// A 1024-character buffer, so longer item texts come back cut to 1023 characters.
std::wstring DialogItemText(HWND dialog, int id) {
  wchar_t text[1024] = {};
  SendDlgItemMessageW(dialog, id, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text));
  return text;
}

void ClearSettings() { RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKey); }

// RRF_RT_REG_DWORD makes RegGetValueW fail on values of another type, which then read as none,
// just like missing values.
std::optional<DWORD> StoredDword(const wchar_t* name) {
  DWORD value = 0, size = sizeof value;
  if (RegGetValueW(HKEY_CURRENT_USER, kSettingsKey, name, RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS)
    return std::nullopt;
  return value;
}

// Posts the button id as a WM_COMMAND with notification code 0, then polls until the window handle
// is no longer valid.
bool CloseDialog(HWND dialog, int button, DWORD milliseconds) {
  PostMessageW(dialog, WM_COMMAND, static_cast<WPARAM>(button), 0);
  return Eventually([&] { return !IsWindow(dialog); }, milliseconds);
}

// The executable path is quoted so that folders with spaces work. CreateProcessW needs a writable
// command line, hence line.data(). An empty folder starts the program in the robot's current
// directory.
bool Editor::Start(const std::wstring& arguments, const std::wstring& folder) {
  std::wstring line = L"\"" + ProgramFolder() + L"zururuv.exe\" " + arguments;
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      folder.empty() ? nullptr : folder.c_str(), &startup, &process_)) {
    ADD_FAILURE() << "cannot start zururuv.exe, error " << GetLastError();
    return false;
  }
  // The result of WaitForInputIdle is not checked; the window search below has its own 20-second
  // limit.
  WaitForInputIdle(process_.hProcess, 15000);
  // Searched with visible false, because the main window can exist before it is shown.
  window_ = FindProcessWindow(process_.dwProcessId, L"Nib", nullptr, 20000, false);
  if (!window_) {
    ADD_FAILURE() << "no main window";
    return false;
  }
  Settle();
  return true;
}

// Handles are only closed when Start filled process_; exit code 99 marks a forced end.
Editor::~Editor() {
  if (process_.hProcess) {
    if (Running()) {
      TerminateProcess(process_.hProcess, 99);
      WaitForSingleObject(process_.hProcess, 5000);
    }
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
  }
}

// A zero timeout tests the handle without waiting: WAIT_TIMEOUT means the process has not ended
// yet.
bool Editor::Running() const { return WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT; }

void Editor::Kill() {
  TerminateProcess(process_.hProcess, 99);
  WaitForSingleObject(process_.hProcess, 10000);
}

// Returns -1 on a time-out or a failed wait; otherwise the DWORD exit code is cast to long.
long Editor::WaitForExit(DWORD milliseconds) {
  if (WaitForSingleObject(process_.hProcess, milliseconds) != WAIT_OBJECT_0) return -1;
  DWORD code = 0;
  GetExitCodeProcess(process_.hProcess, &code);
  return static_cast<long>(code);
}

// The posted WM_NULL passes through the program's message loop. Each sent WM_NULL returns only
// once the program's thread is taking messages again, or after 5 s if it hangs. The pause between
// the two sends lets posted work run in between.
void Editor::Settle() const {
  PostMessageW(window_, WM_NULL, 0, 0);
  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(window_, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &ignored);
  Sleep(100);
  SendMessageTimeoutW(window_, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &ignored);
}

std::wstring Editor::Caption() const { return WindowText(window_); }

// The buffer holds the length plus one for the terminator. If the text grows between the two
// sends, WM_GETTEXT cuts it to the buffer.
std::wstring Editor::EditText() const {
  // GetWindowText does not ask a window of another process; WM_GETTEXT does.
  std::vector<wchar_t> text(static_cast<std::size_t>(SendMessageW(edit(), WM_GETTEXTLENGTH, 0, 0)) + 1, 0);
  SendMessageW(edit(), WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  return text.data();
}

// SB_GETTEXTLENGTHW puts the length in the low word and type flags in the high word, hence LOWORD.
// SB_GETTEXTW writes through its pointer inside the program's own process, so the buffer is
// allocated there and copied back. For example, "Ln: 1, Col: 1, Pos: 1" has length 21, which gives
// 22 characters or 44 bytes.
std::wstring Editor::StatusPart(int part) const {
  HWND bar = statusBar();
  const LRESULT length = LOWORD(SendMessageW(bar, SB_GETTEXTLENGTHW, static_cast<WPARAM>(part), 0));
  const SIZE_T bytes = (static_cast<SIZE_T>(length) + 1) * sizeof(wchar_t);
  void* remote = VirtualAllocEx(process_.hProcess, nullptr, bytes, MEM_COMMIT, PAGE_READWRITE);
  // Returns a visible marker instead of an empty string, so that a comparison fails with a
  // readable value.
  if (!remote) return L"(no memory in the program)";
  SendMessageW(bar, SB_GETTEXTW, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(remote));
  std::vector<wchar_t> text(static_cast<std::size_t>(length) + 1, 0);
  SIZE_T read = 0;
  ReadProcessMemory(process_.hProcess, remote, text.data(), bytes, &read);
  VirtualFreeEx(process_.hProcess, remote, 0, MEM_RELEASE);
  // The vector starts zeroed; forcing the last element to 0 ends the string even if the read fell
  // short.
  text.back() = 0;
  return text.data();
}

void Editor::PostCommand(int id) const { PostMessageW(window_, WM_COMMAND, static_cast<WPARAM>(id), 0); }

// The window is brought to the front first because SendInput feeds the foreground window.
// Modifiers go down in the order Ctrl, Shift, Alt and come up in reverse. Press('S', true, false,
// true) queues six inputs: Ctrl down, Alt down, S down, S up, Alt up, Ctrl up.
void Editor::Press(WORD key, bool ctrl, bool shift, bool alt) const {
  SetForegroundWindow(window_);
  Settle();
  std::vector<INPUT> inputs;
  auto add = [&](WORD vk, bool up) {
    INPUT in = {};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    inputs.push_back(in);
  };
  if (ctrl) add(VK_CONTROL, false);
  if (shift) add(VK_SHIFT, false);
  if (alt) add(VK_MENU, false);
  add(key, false);
  add(key, true);
  if (alt) add(VK_MENU, true);
  if (shift) add(VK_SHIFT, true);
  if (ctrl) add(VK_CONTROL, true);
  SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
  Settle();
}

// WM_CHAR is posted straight to the edit control, bypassing focus and keyboard translation, with
// lParam 1 as a repeat count of one. A '\r' is posted as one character.
void Editor::Type(const std::wstring& text) const {
  for (wchar_t c : text) PostMessageW(edit(), WM_CHAR, c, 1);
  Settle();
}

// The GUI_INMENUMODE flag of the window's thread tells whether a menu is active. Each wait uses
// Eventually's default of 5 s.
bool Editor::OpenAndCloseMenu(WORD letter) const {
  const DWORD thread = GetWindowThreadProcessId(window_, nullptr);
  auto inMenu = [&] {
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(thread, &info) && (info.flags & GUI_INMENUMODE);
  };
  Press(letter, false, false, true);
  if (!Eventually(inMenu)) return false;
  // The first Esc closes the popup, the second leaves the menu bar.
  for (int i = 0; i < 2; ++i) Press(VK_ESCAPE);
  return Eventually([&] { return !inMenu(); });
}

// #32770 is the system dialog class. The search uses only visible windows, so a dialog counts once
// it is shown.
HWND Editor::WaitForDialog(const std::wstring& caption, DWORD milliseconds) const {
  return FindProcessWindow(process_.dwProcessId, L"#32770", caption.c_str(), milliseconds, true);
}

} // namespace robot
