// The nine extended clipboards on the edit control: copy the selection into one, paste one over
// the selection, the dialog that shows them all, and the hooks through which the settings code
// stores them.
#include <string>
#include <utility>

#include "documents.h"
#include "editor.h"
#include "ext_clipboards_win.h"
#include "text/ext_clipboards.h"
#include "text/text_tools.h"
#include "win/settings/settings_registry.h"
#include "wrap_guard.h"

namespace {

ExtClipboards g_clips;

const char16_t* Utf16(const wchar_t* text) { return reinterpret_cast<const char16_t*>(text); }

void SetClipFromSettings(const wchar_t* text, int slot) { SetExtClipboard(text, slot); }
const wchar_t* ClipText(int slot) { return GetExtClipboardText(slot); }
int ClipLength(int slot) { return GetExtClipboardLength(slot); }

// Runs during static initialization of this file and points the settings storage at the slot
// accessors, so the settings code can read and restore the slots without including this file;
// SetClipFromSettings drops SetExtClipboard's result to fit its hook.
[[maybe_unused]] const bool g_clipsHooked = [] {
  SettingsStorage().isExtClipboardUsed = IsExtClipboardUsed;
  SettingsStorage().getExtClipboardText = ClipText;
  SettingsStorage().getExtClipboardLength = ClipLength;
  SettingsStorage().setExtClipboard = SetClipFromSettings;
  return true;
}();

constexpr int kClipBoxes = kExtClipboardCount;
HFONT g_dialogFont = nullptr;

// Called on dialog start and on both ways out, so each opening of the dialog creates its own font
// and releases the one it created.
void DeleteDialogFont() {
  if (g_dialogFont) DeleteObject(g_dialogFont);
  g_dialogFont = nullptr;
}

// Copy and paste ids map to slots by their offset from the first id of their range, e.g.
// IDM_PASTECLIP_FIRST + 4 pastes slot 4; ids outside the three ranges report not handled.
CommandResult ClipboardCommand(int id, int, HWND) {
  if (id == IDM_SHOWCLIPS) {
    DialogBoxParamW(g_shell.instance, L"SHOWCLIPSDLG", g_shell.mainWindow, ShowClipsDlgProc, 0);
  } else if (id == IDM_CLEARCLIPS) {
    ClearExtClipboards();
  } else if (id >= IDM_COPYCLIP_FIRST && id <= IDM_COPYCLIP_LAST) {
    CopyToExtClipboard(g_shell.editControl, id - IDM_COPYCLIP_FIRST);
  } else if (id >= IDM_PASTECLIP_FIRST && id <= IDM_PASTECLIP_LAST) {
    PasteExtClipboard(g_shell.editControl, id - IDM_PASTECLIP_FIRST);
  } else {
    return ResultNotHandled;
  }
  return ResultSuccess;
}

// The three ranges must not overlap any other registration, or RegisterCommands returns false and
// the commands go unhandled.
ZURURUV_COMMANDS(IDM_SHOWCLIPS, IDM_CLEARCLIPS, ClipboardCommand);
ZURURUV_COMMANDS(IDM_COPYCLIP_FIRST, IDM_COPYCLIP_LAST, ClipboardCommand);
ZURURUV_COMMANDS(IDM_PASTECLIP_FIRST, IDM_PASTECLIP_LAST, ClipboardCommand);

} // namespace

void ClearExtClipboards() { g_clips.Clear(); }

int IsExtClipboardUsed(int slot) { return g_clips.Used(slot) ? 1 : 0; }

const wchar_t* GetExtClipboardText(int slot) { return reinterpret_cast<const wchar_t*>(g_clips.Text(slot)); }

int GetExtClipboardLength(int slot) { return static_cast<int>(g_clips.Length(slot)); }

// A null text answers 1 and changes nothing; a failed Set on a valid slot can only be a failed
// copy, so the message is shown, while a nonexistent slot fails silently.
int SetExtClipboard(const wchar_t* text, int slot) {
  if (!text) return 1;
  if (g_clips.Set(Utf16(text), slot)) return 1;
  if (ExtClipboards::Valid(slot)) ShowAppMessage(reinterpret_cast<const wchar_t*>(kOutOfMemory));
  return 0;
}

// Copies the whole window text, then trims it to the selection: truncating at end keeps the string
// NUL-terminated and the start offset skips the front. E.g. a selection reported as 9..3 in a
// 6-character text swaps to 3..9, clamps end to 6, and stores characters 3 to 5.
int CopyToExtClipboard(HWND edit, int slot) {
  if (!edit) return 0;
  std::u16string copy;
  if (!ReadWindowText(edit, copy)) {
    ShowAppMessage(reinterpret_cast<const wchar_t*>(kOutOfMemory));
    return 0;
  }
  DWORD start = 0, end = 0;
  SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  if (start > end) std::swap(start, end);
  if (end > copy.size()) end = static_cast<DWORD>(copy.size());
  if (start > end) start = end;
  copy.resize(end);
  return SetExtClipboard(reinterpret_cast<const wchar_t*>(copy.c_str()) + start, slot);
}

int PasteExtClipboard(HWND edit, int slot) {
  const wchar_t* text = GetExtClipboardText(slot);
  if (!edit || !text) return 0;
  // UnwrapBeforeInserting may replace the edit control, so the handle is read again from g_shell
  // before use.
  if (edit == g_shell.editControl) {
    // Word wrap may have to go first, and the edit control with it.
    if (!UnwrapBeforeInserting(Utf16(text))) return 0;
    edit = g_shell.editControl;
  }
  // TRUE makes the replacement undoable.
  SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text));
  return 1;
}

// The edit boxes and buttons are created at run time, one row per slot 28 pixels apart: slot 2
// gets its box at y 78 and its button at y 76, with button id IDC_CLIP_PASTE_FIRST + 2.
INT_PTR CALLBACK ShowClipsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
  case WM_INITDIALOG: {
    DeleteDialogFont();
    LOGFONTW description{};
    if (GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof description, &description))
      g_dialogFont = CreateFontIndirectW(&description);
    for (int i = 0; i < kClipBoxes; ++i) {
      const wchar_t* text = GetExtClipboardText(i);
      HWND box = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", text ? text : L"",
                                 WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY, 20, 22 + 28 * i, 300, 21, dialog,
                                 nullptr, g_shell.instance, nullptr);
      wchar_t caption[64];
      wsprintfW(caption, L"Paste from %d. clipboard", i + 1);
      HWND button = CreateWindowExW(
          0, L"BUTTON", caption, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 325, 20 + 28 * i, 200, 25, dialog,
          reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_CLIP_PASTE_FIRST + i)), g_shell.instance, nullptr);
      if (g_dialogFont) {
        SendMessageW(box, WM_SETFONT, reinterpret_cast<WPARAM>(g_dialogFont), FALSE);
        SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(g_dialogFont), FALSE);
      }
    }
    return TRUE;
  }
  case WM_COMMAND: {
    const int id = LOWORD(wParam);
    if (id >= IDC_CLIP_PASTE_FIRST && id <= IDC_CLIP_PASTE_LAST) {
      // Only the nine slots exist; a tenth id pastes nothing.
      const int slot = id - IDC_CLIP_PASTE_FIRST;
      if (ExtClipboards::Valid(slot)) PasteExtClipboard(g_shell.editControl, slot);
      DeleteDialogFont();
      EndDialog(dialog, 0);
      return TRUE;
    }
    if (id == IDCANCEL) {
      DeleteDialogFont();
      EndDialog(dialog, 0);
      return TRUE;
    }
    return FALSE;
  }
  default: return FALSE;
  }
}

// Hands these two routines to g_parts so the shell can call them.
ZURURUV_PROVIDE(ClearExtClipboards);
ZURURUV_PROVIDE(IsExtClipboardUsed);
