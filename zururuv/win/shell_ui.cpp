// Message boxes, caption, menu state, tray icon, help and the About box of the shell.
#include "editor.h"

#include <shellapi.h>

#include <string>

#include "text/shell_text.h"

namespace {

const wchar_t kOnlineManual[] = L"https://www.brenlow.example/zururuv/manual.htm";
const wchar_t kHomepage[] = L"https://www.brenlow.example/zururuv/";

const wchar_t kAboutProduct[] = L"NIB Zururuv plain-text editor, version 4.0.2, build 2026.12";
const wchar_t kAboutThanks[] =
    L"Thanks to everyone who tested the editor, reported faults and suggested the tools it has today.";
const wchar_t kAboutDisclaimer[] =
    L"This program is provided as it is, without warranty of any kind. You use it at your own risk; "
    L"keep copies of the files you edit.";
const wchar_t kAboutNote[] = L"Brenlow";

// Filled on the first AddTrayIcon only; g_trayIconFilled keeps RemoveTrayIcon from sending an
// empty record before then.
NOTIFYICONDATAW g_trayIcon = {};
bool g_trayIconFilled = false;

// The pointer lives only as long as s. At both call sites s is a temporary that lasts until the
// end of the full expression, which covers the call.
const wchar_t* Wide(const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }
std::u16string_view View(const wchar_t* s) {
  return s ? std::u16string_view(reinterpret_cast<const char16_t*>(s)) : std::u16string_view();
}

void SetItemState(HMENU menu, UINT id, bool grayed) {
  EnableMenuItem(menu, id, MF_BYCOMMAND | (grayed ? MF_GRAYED : MF_ENABLED));
}
void SetItemCheck(HMENU menu, UINT id, bool checked) {
  CheckMenuItem(menu, id, MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
}

// Whether the popup is nested in the menu, at any depth (a few levels; deeper ones are not looked at).
bool HoldsPopup(HMENU menu, HMENU popup, int depth = 0) {
  // Popups nested more than eight levels below the one searched are never reached, and the
  // function then answers false.
  if (depth > 8) return false;
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    HMENU sub = GetSubMenu(menu, i);
    if (sub && (sub == popup || HoldsPopup(sub, popup, depth + 1))) return true;
  }
  return false;
}

} // namespace

// Before WM_CREATE stores the main window, as while loading settings, the owner is null and the
// box stands alone.
void ShowAppMessage(const wchar_t* text) {
  MessageBoxW(g_shell.mainWindow, text, kAppTitle, MB_ICONEXCLAMATION | MB_OK);
}

void ShowDocMessage(const wchar_t* format, const wchar_t* title) {
  ShowAppMessage(Wide(zururuv::FormatDocMessage(View(format), View(title))));
}

void UpdateCaption(const wchar_t* title) {
  if (g_shell.mainWindow) SetWindowTextW(g_shell.mainWindow, Wide(zururuv::MakeCaption(View(title))));
}

LRESULT UpdateMenuState(HMENU menu, LPARAM lParam) {
  HMENU bar = g_shell.mainWindow ? GetMenu(g_shell.mainWindow) : nullptr;
  // A nonzero high word of lParam marks the window menu, whose items none of these IDs name.
  if (!bar || !menu || HIWORD(lParam)) return 0; // the system menu is left alone
  // A key of an item in a nested popup initialises only that popup: it takes the states of the
  // top-level popup that holds it. The lists built at run time belong to the top-level popups.
  int popup = -1;
  bool nested = false;
  // Only the first five bar entries are searched, and the search stops at the first that is, or
  // holds, the opened popup; others get no updates.
  for (int i = 0; i <= 4 && popup < 0; ++i) {
    HMENU top = GetSubMenu(bar, i);
    if (top == menu) popup = i;
    else if (top && HoldsPopup(top, menu)) popup = i, nested = true;
  }
  HWND edit = g_shell.editControl;
  switch (popup) {
  case 0:
    SetItemCheck(menu, IDM_SAVEUNICODE, g_document.unicode != 0);
    SetItemCheck(menu, IDM_SAVEUNIX, g_document.unix != 0);
    // The recent-files list is rebuilt only when the File popup itself opens, not one of its
    // nested popups.
    if (!nested && g_parts.BuildRecentFilesMenu) g_parts.BuildRecentFilesMenu(menu);
    break;
  case 1: {
    DWORD start = 0, end = 0;
    if (edit) SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    // An empty selection (start equal to end) grays Cut, Copy and Clear.
    const bool empty = start == end;
    SetItemState(menu, IDM_UNDO, !edit || !SendMessageW(edit, EM_CANUNDO, 0, 0));
    // Paste is grayed only when the clipboard holds neither Unicode nor ANSI text.
    SetItemState(menu, IDM_PASTE, !IsClipboardFormatAvailable(CF_UNICODETEXT) && !IsClipboardFormatAvailable(CF_TEXT));
    SetItemState(menu, IDM_CUT, empty);
    SetItemState(menu, IDM_COPY, empty);
    SetItemState(menu, IDM_CLEAR, empty);
    // The find commands are grayed while the modeless find dialog is open.
    const bool finding = g_shell.findDialog != nullptr;
    SetItemState(menu, IDM_FIND, finding);
    SetItemState(menu, IDM_FINDNEXT, finding);
    SetItemState(menu, IDM_REPLACE, finding);
    break;
  }
  case 2:
    SetItemState(menu, IDM_COMMITWRAP, !g_settings.wordwrap);
    // A lastTool of 0 means no tool has run yet, so the repeat command is grayed.
    SetItemState(menu, IDM_LASTTOOL, g_shell.lastTool == 0);
    if (!nested && g_parts.BuildFiltersMenu) g_parts.BuildFiltersMenu(menu);
    break;
  case 3:
    // The nine paste items have consecutive IDs; item n maps to clipboard n - 1 and stays grayed
    // when no part reports clipboards.
    for (int n = 1; n <= 9; ++n)
      SetItemState(menu, IDM_PASTECLIP_FIRST + n - 1,
                   !(g_parts.IsExtClipboardUsed && g_parts.IsExtClipboardUsed(n - 1)));
    break;
  case 4:
    SetItemCheck(menu, IDM_STATUSBAR, g_settings.status != 0);
    SetItemCheck(menu, IDM_ONTOP, g_settings.ontop != 0);
    SetItemCheck(menu, IDM_WORDWRAP, g_settings.wordwrap != 0);
    SetItemCheck(menu, IDM_FIXEDFONT, g_settings.font != 0);
    break;
  default: break;
  }
  return 0;
}

// The first call fixes the window, ID and callback message for good. Later calls only refresh the
// tip from the current caption. Returns 1 when the icon was added.
int AddTrayIcon(HWND window, UINT iconId, UINT callbackMessage) {
  if (!g_trayIconFilled) {
    g_trayIcon.cbSize = sizeof g_trayIcon;
    g_trayIcon.hWnd = window;
    g_trayIcon.uID = iconId;
    g_trayIcon.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    g_trayIcon.uCallbackMessage = callbackMessage;
    g_trayIcon.hIcon = LoadIconW(g_shell.instance, L"NIB");
    g_trayIconFilled = true;
  }
  // The tip holds at most 127 characters and its terminator.
  GetWindowTextW(window, g_trayIcon.szTip, 128);
  return Shell_NotifyIconW(NIM_ADD, &g_trayIcon) ? 1 : 0;
}

int RemoveTrayIcon() { return g_trayIconFilled && Shell_NotifyIconW(NIM_DELETE, &g_trayIcon) ? 1 : 0; }

// Either button release removes the icon, and the window is shown again only if the removal
// worked.
LRESULT OnTrayNotify(LPARAM mouseMessage) {
  if (mouseMessage == WM_LBUTTONUP || mouseMessage == WM_RBUTTONUP) {
    if (RemoveTrayIcon()) ShowWindow(g_shell.mainWindow, SW_SHOW);
  }
  return 0;
}

// A relative name is resolved against the current directory. A null verb runs the file's default
// action.
void OpenManual() { ShellExecuteW(nullptr, nullptr, L"Zururuv.htm", nullptr, nullptr, SW_SHOWNORMAL); }
void OpenOnlineManual() { ShellExecuteW(nullptr, L"open", kOnlineManual, nullptr, nullptr, SW_SHOWNORMAL); }
void OpenHomepage() { ShellExecuteW(nullptr, L"open", kHomepage, nullptr, nullptr, SW_SHOWNORMAL); }

INT_PTR CALLBACK AboutDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
  // Returning TRUE lets the system give focus to the dialog's first control.
  case WM_INITDIALOG:
    SetDlgItemTextW(dialog, IDC_ABOUT_TITLE, kAppTitle);
    SetDlgItemTextW(dialog, IDC_ABOUT_PRODUCT, kAboutProduct);
    SetDlgItemTextW(dialog, IDC_ABOUT_THANKS, kAboutThanks);
    SetDlgItemTextW(dialog, IDC_ABOUT_DISCLAIMER, kAboutDisclaimer);
    SetDlgItemTextW(dialog, IDC_ABOUT_NOTE, kAboutNote);
    return TRUE;
  case WM_COMMAND:
    // OK, and Cancel or Esc, both close the box with result 0.
    if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
      EndDialog(dialog, 0);
      return TRUE;
    }
    break;
  default: break;
  }
  return FALSE;
}
