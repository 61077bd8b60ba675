// The command dispatcher: every menu item, accelerator and edit-control notification passes
// through HandleCommand. The parts of the editor register their handlers by id range.
#include "editor.h"

// Special results that AnswerCommandResult maps to codes 1, 2 and 3; any other non-empty result is
// a message to show.
const wchar_t ResultCancelled[] = L"(cancelled)";
const wchar_t ResultReported[] = L"(reported)";
const wchar_t ResultNotHandled[] = L"(not handled)";

namespace {

// Ids from first to last, both included, go to handler.
struct CommandRange {
  int first;
  int last;
  CommandHandler handler;
};

// Filled during static initialisation by ZURURUV_COMMANDS; constant-initialised, so the order in
// which the files register does not matter.
constexpr int kMaxCommandRanges = 128;
constinit CommandRange g_ranges[kMaxCommandRanges] = {};
// Entries below this index are in use; RegisterCommands appends at it.
constinit int g_rangeCount = 0;

// EN_UPDATE marks the document modified when that part is present. Out-of-space and text-limit
// notifications come back as messages to show, and other codes are left unhandled.
CommandResult EditNotification(int code) {
  switch (code) {
  case EN_UPDATE:
    if (!g_parts.SetDocModified) return ResultNotHandled;
    g_parts.SetDocModified(1);
    return ResultSuccess;
  case EN_ERRSPACE: return L"Edit window out of space!";
  case EN_MAXTEXT: return L"Text Limit reached!\nTo modify the Text Limit value, click on Settings -> Options ...";
  default: return ResultNotHandled;
  }
}

// Goes through WM_CLOSE, so the main window's close handling decides what happens.
void CloseMainWindow() { SendMessageW(g_shell.mainWindow, WM_CLOSE, 0, 0); }

// The commands of the shell itself.
CommandResult ShellCommand(int id, int, HWND) {
  HWND edit = g_shell.editControl;
  switch (id) {
  case IDM_TRAY:
    // When the icon cannot be added, the window stays visible and ResultReported is answered with
    // 3 without a further message.
    if (!AddTrayIcon(g_shell.mainWindow, 1, g_shell.trayMessage)) return ResultReported;
    ShowWindow(g_shell.mainWindow, SW_HIDE);
    return ResultSuccess;
  case IDM_EXIT: CloseMainWindow(); return ResultSuccess;
  case IDM_ESCAPE:
    if (g_settings.esc) CloseMainWindow();
    else MessageBeep(MB_OK);
    return ResultSuccess;
  case IDM_QUITNOW:
    // Set before WM_CLOSE, which SendMessageW delivers at once, so the close handling sees it.
    g_shell.quitWithoutPrompt = 1;
    CloseMainWindow();
    return ResultSuccess;
  case IDM_UNDO: SendMessageW(edit, WM_UNDO, 0, 0); return ResultSuccess;
  case IDM_CUT:
  case IDM_COPY:
  case IDM_PASTE:
  case IDM_CLEAR: {
    // Cut, Copy, Paste and Delete are the edit control's own clipboard messages.
    static const UINT kClipboardMessages[] = {WM_CUT, WM_COPY, WM_PASTE, WM_CLEAR};
    // Indexing by id - IDM_CUT relies on IDM_CUT, IDM_COPY, IDM_PASTE and IDM_CLEAR being
    // consecutive ids in this order.
    SendMessageW(edit, kClipboardMessages[id - IDM_CUT], 0, 0);
    return ResultSuccess;
  }
  // A selection from 0 to -1 selects all the text.
  case IDM_SELECTALL: SendMessageW(edit, EM_SETSEL, 0, -1); return ResultSuccess;
  case IDM_LASTTOOL:
    // Replays the last tool through the main window's WM_COMMAND, the same path a menu choice
    // takes; 0 means no tool yet.
    if (g_shell.lastTool) SendMessageW(g_shell.mainWindow, WM_COMMAND, static_cast<WPARAM>(g_shell.lastTool), 0);
    return ResultSuccess;
  case IDM_LOADUNIX:
    // Runs the conversion as its own command, then puts the caret at the start and scrolls it into
    // view.
    SendMessageW(g_shell.mainWindow, WM_COMMAND, IDM_FROMUNIX, 0);
    SendMessageW(edit, EM_SETSEL, 0, 0);
    SendMessageW(edit, EM_SCROLLCARET, 0, 0);
    return ResultSuccess;
  case IDM_STATUSBAR:
    // Passes true when the bar is now off, which toggles it; WM_SIZE then lays the window out
    // again.
    ShowStatusBar(g_settings.status == 0);
    SendMessageW(g_shell.mainWindow, WM_SIZE, 0, 0);
    return ResultSuccess;
  case IDM_MANUAL: OpenManual(); return ResultSuccess;
  case IDM_ONLINEMANUAL: OpenOnlineManual(); return ResultSuccess;
  case IDM_HOMEPAGE: OpenHomepage(); return ResultSuccess;
  case IDM_ABOUT:
    DialogBoxParamW(g_shell.instance, L"AboutBox", g_shell.mainWindow, AboutDlgProc, 0);
    return ResultSuccess;
  default: return ResultNotHandled;
  }
}

// ShellCommand takes several separate ranges. Registration fails on any overlap, so these must not
// overlap each other or ranges registered elsewhere.
ZURURUV_COMMANDS(IDM_TRAY, IDM_TRAY, ShellCommand);
ZURURUV_COMMANDS(IDM_EXIT, IDM_QUITNOW, ShellCommand);
ZURURUV_COMMANDS(IDM_UNDO, IDM_UNDO, ShellCommand);
ZURURUV_COMMANDS(IDM_CUT, IDM_CLEAR, ShellCommand);
ZURURUV_COMMANDS(IDM_SELECTALL, IDM_SELECTALL, ShellCommand);
ZURURUV_COMMANDS(IDM_LASTTOOL, IDM_LASTTOOL, ShellCommand);
ZURURUV_COMMANDS(IDM_LOADUNIX, IDM_LOADUNIX, ShellCommand);
ZURURUV_COMMANDS(IDM_STATUSBAR, IDM_STATUSBAR, ShellCommand);
ZURURUV_COMMANDS(IDM_MANUAL, IDM_ABOUT, ShellCommand);

} // namespace

bool RegisterCommands(int first, int last, CommandHandler handler) {
  // Ranges [a, b] and [c, d] overlap when a <= d and c <= b; for example, 5–9 and 9–12 share 9 and
  // the second is refused.
  if (!handler || first > last || g_rangeCount >= kMaxCommandRanges) return false;
  for (int i = 0; i < g_rangeCount; ++i)
    if (first <= g_ranges[i].last && g_ranges[i].first <= last) return false;
  g_ranges[g_rangeCount++] = {first, last, handler};
  return true;
}

CommandResult HandleCommand(WPARAM wParam, LPARAM lParam) {
  // LOWORD is the command id, HIWORD the notification code, and lParam the control that sent it.
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  // The edit control's notifications are answered before the table is searched.
  if (id == IDC_EDIT) return EditNotification(code);
  // Since stored ranges never overlap, at most one range matches an id.
  for (int i = 0; i < g_rangeCount; ++i)
    if (id >= g_ranges[i].first && id <= g_ranges[i].last)
      return g_ranges[i].handler(id, code, reinterpret_cast<HWND>(lParam));
  return ResultNotHandled;
}

// 0 success, 1 cancelled, 2 not handled or empty, 3 reported or a message just shown.
LRESULT AnswerCommandResult(CommandResult result) {
  if (result == ResultSuccess) return 0;
  if (result == ResultCancelled) return 1;
  // An empty message counts as not handled.
  if (result == ResultNotHandled || result[0] == 0) return 2;
  if (result == ResultReported) return 3;
  ShowAppMessage(result);
  return 3;
}
