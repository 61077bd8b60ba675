// Find, Find Next and Replace: the system's modeless Find and Replace dialogs on one record kept for
// the whole run, the search on the edit control and the dialog's messages.
#include "find_replace_win.h"

#include <new>
#include <string>

#include "documents.h"
#include "text/find_replace.h"
#include "text/text_tools.h"
#include "text_tools_win.h"
#include "wrap_guard.h"

namespace {

constexpr int kFindChars = 1024;
FINDREPLACEW g_findReplace = {};
wchar_t g_findText[kFindChars] = {};
wchar_t g_replaceText[kFindChars] = {};

const wchar_t* Wide(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }

// The search on an edit window.
class EditTarget : public SearchTarget {
public:
  explicit EditTarget(HWND edit) : edit_(edit) {}
  bool ReadText(std::u16string& text) override { return ReadWindowText(edit_, text); }
  void GetSelection(std::size_t& start, std::size_t& end) override {
    DWORD s = 0, e = 0;
    SendMessageW(edit_, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
    start = s;
    end = e;
  }
  void Select(std::size_t start, std::size_t end) override {
    SendMessageW(edit_, EM_SETSEL, static_cast<WPARAM>(start), static_cast<LPARAM>(end));
    SendMessageW(edit_, EM_SCROLLCARET, 0, 0);
  }
  // In the editor's control, the replacement keeps word wrap's bound; the control is a new one
  // once word wrap has been switched off for it.
  bool ReplaceSelection(std::u16string_view text) override {
    if (edit_ == g_shell.editControl) {
      if (!UnwrapBeforeInserting(text)) return false;
      edit_ = g_shell.editControl;
    }
    const std::wstring replacement(text.begin(), text.end());
    SendMessageW(edit_, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(replacement.c_str()));
    return true;
  }

private:
  HWND edit_;
};

FindOptions Options() {
  FindOptions options;
  options.find = reinterpret_cast<const char16_t*>(g_findText);
  options.replacement = reinterpret_cast<const char16_t*>(g_replaceText);
  options.matchCase = (g_findReplace.Flags & FR_MATCHCASE) != 0;
  return options;
}

// A message from a dialog button is shown at once and the dialog gets the focus back.
void ShowFromDialog(CommandResult message) {
  if (message != ResultReported) ShowAppMessage(message);
  if (g_shell.findDialog) SetFocus(g_shell.findDialog);
}

// The message of a search or replacement as a command's result.
CommandResult Result(const char16_t* message) { return message == kNotReplaced ? ResultReported : Wide(message); }

// Before Replace All: when the text with every occurrence replaced would take the control too long
// to wrap, word wrap goes first, so that no replacement has the control wrap a text beyond its
// bound. False when it could not go ("Out of Memory!" was shown).
bool UnwrapBeforeReplacingAll(HWND edit) {
  if (!g_settings.wordwrap || edit != g_shell.editControl) return true;
  std::u16string text;
  if (!ReadWindowText(edit, text)) return true; // each replacement is still checked on its own
  DWORD start = 0, end = 0;
  SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return UnwrapForLoad(WrapLoadAfterReplaceAll(text, start, Options()));
}

} // namespace

void PrepareFindReplace() {
  HWND edit = g_shell.editControl;
  DWORD start = 0, end = 0;
  if (edit) SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  if (g_settings.selinfr && start != end) {
    // The selection becomes the find text: the capacity goes in the buffer's first 32-bit word.
    const INT32 capacity = kFindChars - 1;
    memcpy(g_findText, &capacity, sizeof capacity);
    RunTextTool(kToolCopyOut, 1, reinterpret_cast<INT_PTR>(g_findText), 1);
  }
  g_findReplace.Flags = FR_NOWHOLEWORD | FR_NOUPDOWN;
  g_findReplace.lpstrFindWhat = g_findText;
  g_findReplace.wFindWhatLen = kFindChars - 1;
  g_findReplace.lpstrReplaceWith = g_replaceText;
  g_findReplace.wReplaceWithLen = kFindChars - 1;
}

void InitFindReplace(HWND owner) {
  g_findReplace.lStructSize = sizeof g_findReplace;
  g_findReplace.hwndOwner = owner;
  PrepareFindReplace();
}
ZURURUV_PROVIDE(InitFindReplace);

HWND OpenFindDialog() {
  PrepareFindReplace();
  return FindTextW(&g_findReplace);
}

HWND OpenReplaceDialog() {
  PrepareFindReplace();
  return ReplaceTextW(&g_findReplace);
}

CommandResult SearchEditText(HWND edit, int fromSelectionStart) {
  EditTarget target(edit);
  try {
    return Result(SearchEditText(target, Options(), fromSelectionStart != 0));
  } catch (const std::bad_alloc&) {
    return Wide(kOutOfMemory);
  }
}

CommandResult FindNextInEdit(HWND edit) { return SearchEditText(edit, 0); }

CommandResult ReplaceNextInEdit(HWND edit, int fromSelectionStart) {
  EditTarget target(edit);
  try {
    return Result(ReplaceNextInEdit(target, Options(), fromSelectionStart != 0));
  } catch (const std::bad_alloc&) {
    return Wide(kOutOfMemory);
  }
}

FINDREPLACEW& FindReplaceRecord() { return g_findReplace; }

int HasFindText() { return g_findText[0] != 0; }

LRESULT OnFindReplaceMessage(FINDREPLACEW* record) {
  if (!record) return 0;
  HWND edit = g_shell.editControl;
  if (record->Flags & FR_DIALOGTERM) {
    g_shell.findDialog = nullptr;
    return 0;
  }
  if (record->Flags & FR_FINDNEXT) {
    if (CommandResult message = FindNextInEdit(edit)) ShowFromDialog(message);
    return 0;
  }
  if (record->Flags & (FR_REPLACE | FR_REPLACEALL)) {
    const bool all = (record->Flags & FR_REPLACEALL) != 0;
    if (all && !UnwrapBeforeReplacingAll(edit)) {
      ShowFromDialog(ResultReported);
      return 0;
    }
    edit = g_shell.editControl; // a new one once word wrap has been switched off
    if (CommandResult message = ReplaceNextInEdit(edit, 1)) {
      ShowFromDialog(message);
      return 0;
    }
    // Replace All goes on from the end of the text just inserted until nothing is found.
    if (all)
      while (ReplaceNextInEdit(g_shell.editControl, 0) == ResultSuccess) {
      }
  }
  return 0;
}
ZURURUV_PROVIDE(OnFindReplaceMessage);

namespace {

CommandResult FindCommand(int id, int, HWND) {
  if (id == IDM_FINDNEXT && HasFindText()) return FindNextInEdit(g_shell.editControl);
  // One dialog at a time: the record belongs to the open one.
  if (g_shell.findDialog) {
    SetFocus(g_shell.findDialog);
    return ResultSuccess;
  }
  g_shell.findDialog = id == IDM_REPLACE ? OpenReplaceDialog() : OpenFindDialog();
  return ResultSuccess;
}

ZURURUV_COMMANDS(IDM_FIND, IDM_REPLACE, FindCommand);

} // namespace
