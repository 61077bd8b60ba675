// The status bar: five parts, the caret position in part 0.
#include "editor.h"

#include <commctrl.h>

#include <string>

#include "text/shell_text.h"

namespace {
// Right edges of the five parts in client pixels; -1 stretches the last part to the bar's right
// edge.
const int kPartEdges[] = {230, 290, 340, 380, -1};
}

HWND CreateStatusBar(HWND parent, HINSTANCE instance, int status) {
  g_shell.statusBar =
      CreateWindowExW(0, STATUSCLASSNAMEW, nullptr, WS_CHILD | SBARS_SIZEGRIP | SBARS_TOOLTIPS, 0, 0, 0, 0, parent,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_STATUSBAR)), instance, nullptr);
  // If creation fails the height stays 0, so ShowStatusBar stores 0 in g_settings.status and
  // UpdatePositionStatus then returns at once.
  g_shell.statusHeight = 0;
  if (g_shell.statusBar) {
    SendMessageW(g_shell.statusBar, SB_SETPARTS, 5, reinterpret_cast<LPARAM>(kPartEdges));
    RECT r = {};
    GetWindowRect(g_shell.statusBar, &r);
    g_shell.statusHeight = r.bottom - r.top;
  }
  ShowStatusBar(status);
  return g_shell.statusBar;
}

void ShowStatusBar(int show) {
  // g_settings.status is both the shown flag and the bar's height, so it is 0 whenever the bar is
  // hidden.
  g_settings.status = show ? g_shell.statusHeight : 0;
  if (g_shell.statusBar) ShowWindow(g_shell.statusBar, show ? SW_SHOW : SW_HIDE);
}

void SetStatusText(int part, const wchar_t* text) {
  if (g_shell.statusBar)
    SendMessageW(g_shell.statusBar, SB_SETTEXTW, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(text));
}

void UpdatePositionStatus() {
  if (!g_settings.status || !g_shell.editControl) return;
  DWORD selectionEnd = 0;
  // With only lParam given, EM_GETSEL writes the end of the selection, which is the position
  // reported.
  SendMessageW(g_shell.editControl, EM_GETSEL, 0, reinterpret_cast<LPARAM>(&selectionEnd));
  const int position = static_cast<int>(selectionEnd);
  const int line = static_cast<int>(SendMessageW(g_shell.editControl, EM_LINEFROMCHAR, selectionEnd, 0));
  // The column is the offset from the line's first character: for example, an end of 15 on a line
  // starting at 10 gives 5.
  const int column =
      position - static_cast<int>(SendMessageW(g_shell.editControl, EM_LINEINDEX, static_cast<WPARAM>(line), 0));
  // Skips the update when position, line and column all match what was last shown.
  if (position == g_shell.shownPosition && line == g_shell.shownLine && column == g_shell.shownColumn) return;
  g_shell.shownPosition = position;
  g_shell.shownLine = line;
  g_shell.shownColumn = column;
  const std::u16string text = zururuv::FormatPositionStatus(line, column, position);
  SetStatusText(0, reinterpret_cast<const wchar_t*>(text.c_str()));
}

void OnStatusBarNotify(const NMHDR* notification) {
  if (!notification || notification->code != static_cast<UINT>(NM_DBLCLK)) return;
  const auto* mouse = reinterpret_cast<const NMMOUSE*>(notification);
  // Part 0 opens Go To, parts 1 and 2 toggle the Unicode and UNIX forms when g_parts provides the
  // setter, and other parts are ignored.
  switch (mouse->dwItemSpec) {
  case 0: SendMessageW(g_shell.mainWindow, WM_COMMAND, IDM_GOTO, 0); break;
  case 1:
    if (g_parts.SetDocUnicode) g_parts.SetDocUnicode(!g_document.unicode);
    break;
  case 2:
    if (g_parts.SetDocUnix) g_parts.SetDocUnix(!g_document.unix);
    break;
  default: break;
  }
}
