// Word wrap's bound on text entering the edit control: the check before an insertion, and the
// edit control's pastes, which reach the control itself (Ctrl+V, Shift+Insert, its own menu).
#include "wrap_guard.h"

#include <commctrl.h>

#include <string>

#include "documents.h"
#include "text/word_wrap.h"
#include "text_tools_win.h"
#include "view_settings.h"

namespace {

const wchar_t* Wide(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }

// The load of the edit control's text with its selection replaced by inserted; of inserted alone
// when the text cannot be copied.
zururuv::WrapLoad LoadAfterInserting(std::u16string_view inserted) {
  std::u16string text;
  if (!ReadWindowText(g_shell.editControl, text)) return zururuv::MeasureWrapLoad(inserted);
  DWORD start = 0, end = 0;
  SendMessageW(g_shell.editControl, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return zururuv::MeasureWrapLoadAfterReplacing(text, start, end, inserted);
}

bool PasteTooSlowToWrap() {
  std::u16string clipboard;
  return ReadClipboardText(clipboard) && zururuv::TooSlowToWrap(LoadAfterInserting(clipboard));
}

constexpr UINT_PTR kPasteGuard = 1;

// A paste arrives here while the control's own procedure may be on the stack (its keys and its
// menu send it), so the control cannot be replaced now: the paste is done again from the main
// window, once word wrap is off.
LRESULT CALLBACK GuardedEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
  if (message == WM_PASTE && g_settings.wordwrap && edit == g_shell.editControl && PasteTooSlowToWrap()) {
    PostMessageW(g_shell.mainWindow, WM_COMMAND, IDM_PASTEUNWRAPPED, 0);
    return 0;
  }
  return DefSubclassProc(edit, message, wParam, lParam);
}

CommandResult PasteUnwrapped(int, int, HWND) {
  std::u16string clipboard;
  if (!ReadClipboardText(clipboard)) return ResultSuccess; // nothing left to paste
  if (!UnwrapBeforeInserting(clipboard)) return ResultReported;
  SendMessageW(g_shell.editControl, WM_PASTE, 0, 0);
  return ResultSuccess;
}

ZURURUV_COMMANDS(IDM_PASTEUNWRAPPED, IDM_PASTEUNWRAPPED, PasteUnwrapped);

} // namespace

bool UnwrapBeforeInserting(std::u16string_view inserted) {
  if (!g_settings.wordwrap || !g_shell.editControl) return true;
  return UnwrapForLoad(LoadAfterInserting(inserted));
}

bool UnwrapForLoad(const zururuv::WrapLoad& load) {
  if (!g_settings.wordwrap || !g_shell.editControl || !zururuv::TooSlowToWrap(load)) return true;
  if (!ApplyWordWrap(0, 0)) return false;
  ShowAppMessage(Wide(zururuv::FormatWrapMessage(zururuv::kWrapSwitchedOff, load.longestLine).c_str()));
  return true;
}

void GuardPastes(HWND edit) { SetWindowSubclass(edit, GuardedEditProc, kPasteGuard, 0); }
