/*
 * Catches modal dialogs on the test thread with a CBT hook that acts when a window is activated. A
 * registered DialogHandler gets the first look at each dialog. Any other window of the standard
 * dialog class is recorded in g_boxes and closed with the next answer from g_answers. ScriptDialog
 * and IgnoreDialog install StartDialogScript as that handler, and it runs a matching script from a
 * one-millisecond thread timer, so the script executes inside the dialog's own modal loop.
 * CatchMessageBoxes must run before the dialogs open and ReleaseMessageBoxes afterwards.
 * EditorWindowTest wraps both around each test with fresh shell, settings and document state.
 */
#include "test_support.h"

#include <commctrl.h>

#include <cstring>
#include <cwchar>

namespace test_support {

std::vector<ShownBox> g_boxes;
std::vector<int> g_answers;
DialogHandler g_otherDialogs = nullptr;

namespace {

// Null means no hook is installed, which CatchMessageBoxes uses to install only once; the handle
// is also what CallNextHookEx receives.
HHOOK g_hook = nullptr;

// On HCBT_ACTIVATE, wParam is the window being activated; windows of any other class pass straight
// through to the next hook.
LRESULT CALLBACK AnswerMessageBoxes(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_ACTIVATE) {
    HWND box = reinterpret_cast<HWND>(wParam);
    wchar_t cls[32] = {};
    GetClassNameW(box, cls, 32);
    if (std::wstring(cls) == L"#32770") {
      const std::wstring caption = WindowText(box);
      // A handler that returns true owns the dialog, so it is neither recorded nor answered here.
      if (g_otherDialogs && g_otherDialogs(box, caption)) return CallNextHookEx(g_hook, code, wParam, lParam);
      wchar_t text[1024] = {};
      GetDlgItemTextW(box, 0xFFFF, text, 1024);
      g_boxes.push_back({caption, text});
      // Answers are used first in, first out: with g_answers {IDYES, IDNO}, the first box gets
      // IDYES, the second IDNO and a third IDOK.
      int answer = IDOK;
      if (!g_answers.empty()) {
        answer = g_answers.front();
        g_answers.erase(g_answers.begin());
      }
      // The command is posted, so the box's modal loop handles it once activation has finished and
      // the box ends with that id.
      PostMessageW(box, WM_COMMAND, static_cast<WPARAM>(answer), 0);
    }
  }
  return CallNextHookEx(g_hook, code, wParam, lParam);
}

// A script waits for a dialog whose caption matches exactly; scripts with the same caption run in
// the order they were added.
struct PendingScript {
  std::wstring caption;
  DialogScript script;
};
std::vector<PendingScript> g_pendingScripts;
// Remembered so that a later activation of the same dialog, after a box of its own closes, does
// not start another script.
HWND g_scriptedDialog = nullptr;
std::vector<std::wstring> g_ignoredDialogs;
// Kept here between StartDialogScript and the timer callback, because a thread timer carries no
// data of its own.
DialogScript g_runningScript;

// Runs from whatever loop is pumping when the timer fires, normally the dialog's modal loop;
// killing the timer first makes the script run once.
void CALLBACK RunDialogScript(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  HWND dialog = g_scriptedDialog;
  // A dialog can be activated before its modal loop shows it: the script waits for it to show.
  if (IsWindow(dialog) && !IsWindowVisible(dialog)) {
    SetTimer(nullptr, 0, 1, RunDialogScript);
    return;
  }
  // The script is moved out so g_runningScript is empty while it runs.
  DialogScript script = std::move(g_runningScript);
  if (script) script(dialog);
  // A script that ended its dialog leaves it destroyed or hidden, so only a visible dialog counts
  // as left open.
  if (IsWindow(dialog) && IsWindowVisible(dialog)) {
    ADD_FAILURE() << "the script left its dialog open";
    // Posted, so the modal loop ends after this callback returns and the program's call that
    // opened the dialog can finish.
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  }
}

bool StartDialogScript(HWND dialog, const std::wstring& caption) {
  if (dialog == g_scriptedDialog && IsWindow(dialog)) return true; // active again after a box of its own
  for (const std::wstring& ignored : g_ignoredDialogs)
    if (ignored == caption) return true;
  // Only the first pending script with this caption is taken; a second one for the same caption
  // waits for the next opening.
  for (auto it = g_pendingScripts.begin(); it != g_pendingScripts.end(); ++it) {
    if (it->caption != caption) continue;
    g_scriptedDialog = dialog;
    g_runningScript = std::move(it->script);
    g_pendingScripts.erase(it);
    // The timer defers the script until the hook has returned and the dialog's modal loop is
    // running.
    SetTimer(nullptr, 0, 1, RunDialogScript);
    return true;
  }
  return false;
}

} // namespace

// Scripts accumulate, and every one must have run by ReleaseMessageBoxes or the test fails there.
void ScriptDialog(const std::wstring& caption, DialogScript script) {
  g_pendingScripts.push_back({caption, std::move(script)});
  g_otherDialogs = StartDialogScript;
}

void IgnoreDialog(const std::wstring& caption) {
  g_ignoredDialogs.push_back(caption);
  g_otherDialogs = StartDialogScript;
}

// BM_CLICK is sent, so the button's command is fully handled before this returns.
bool Click(HWND parent, int id) {
  HWND button = GetDlgItem(parent, id);
  if (!button || !IsWindowEnabled(button)) return false;
  SendMessageW(button, BM_CLICK, 0, 0);
  return true;
}

// PeekMessageW never blocks, and the loop runs until the queue is empty, so messages posted while
// dispatching are handled in the same call.
void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void CatchMessageBoxes() {
  g_boxes.clear();
  g_answers.clear();
  if (!g_hook) g_hook = SetWindowsHookExW(WH_CBT, AnswerMessageBoxes, nullptr, GetCurrentThreadId());
}

// Resets every piece of dialog state so the next test starts with no handler, script or ignored
// caption.
void ReleaseMessageBoxes() {
  if (g_hook) UnhookWindowsHookEx(g_hook);
  g_hook = nullptr;
  g_otherDialogs = nullptr;
  EXPECT_TRUE(g_pendingScripts.empty()) << "a scripted dialog never opened";
  g_pendingScripts.clear();
  g_ignoredDialogs.clear();
  g_scriptedDialog = nullptr;
}

void SetClipboardText(const wchar_t* text) {
  ASSERT_TRUE(OpenClipboard(g_shell.mainWindow));
  EmptyClipboard();
  if (text) {
    // The byte count includes the terminating null that CF_UNICODETEXT needs: L"ab" gives (2 + 1)
    // * 2 = 6 bytes.
    const std::size_t bytes = (wcslen(text) + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    memcpy(GlobalLock(memory), text, bytes);
    GlobalUnlock(memory);
    // Once SetClipboardData succeeds, the clipboard owns the memory, so it is not freed here.
    SetClipboardData(CF_UNICODETEXT, memory);
  }
  CloseClipboard();
}

std::wstring WindowText(HWND window) {
  wchar_t text[1024] = {};
  GetWindowTextW(window, text, 1024);
  return text;
}

std::wstring EditText() {
  HWND edit = g_shell.editControl;
  // The buffer is sized from the reported length plus one for the null, then shrunk to the count
  // actually copied, so no trailing null is kept and an empty control gives an empty string.
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(edit)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(edit, text.data(), static_cast<int>(text.size()))));
  return text;
}

std::wstring StatusPart(int part) {
  wchar_t text[256] = {};
  SendMessageW(g_shell.statusBar, SB_GETTEXTW, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(text));
  return text;
}

std::pair<DWORD, DWORD> Selection(HWND edit) {
  DWORD start = 0, end = 0;
  SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return {start, end};
}

void EditorWindowTest::SetUpTestSuite() {
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);
  WNDCLASSEXW known = {};
  known.cbSize = sizeof known;
  // The class is looked up first, so a second fixture's suite does not register it again.
  if (!GetClassInfoExW(GetModuleHandleW(nullptr), kWindowClass, &known)) {
    ASSERT_NE(RegisterMainClass(GetModuleHandleW(nullptr)), 0);
  }
}

void EditorWindowTest::SetUp() {
  g_shell = ShellState{};
  ResetSettings();
  // Set after the virtual ResetSettings, so a derived fixture's defaults are used but every test
  // gets the same window placement.
  g_settings.left = g_settings.top = 10;
  g_settings.width = 640;
  g_settings.height = 480;
  g_document = DocumentState{};
  CatchMessageBoxes();
}

void EditorWindowTest::TearDown() {
  if (g_shell.mainWindow && IsWindow(g_shell.mainWindow)) {
    g_shell.quitWithoutPrompt = 1; // the test's settings are never saved
    DestroyWindow(g_shell.mainWindow);
  }
  // Runs before the hook is removed, so any box or dialog shown while the window is destroyed is
  // still caught.
  Pump();
  ReleaseMessageBoxes();
}

HWND EditorWindowTest::Start(const wchar_t* commandLine) {
  ReadStartSwitches(commandLine);
  HWND window = CreateMainWindow(GetModuleHandleW(nullptr), commandLine, SW_SHOWNORMAL);
  // Handles the messages queued during creation, so the test sees the window after its startup.
  Pump();
  return window;
}

} // namespace test_support
