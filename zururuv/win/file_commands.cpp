// The file commands: New, Open, Save, Save As, the two save forms, the recent entries, and
// Include from File and Exclude to File of the File Tools.
#include <string>

#include "documents.h"
#include "text/documents.h"
#include "text/text_tools.h"
#include "text_tools_win.h"
#include "wrap_guard.h"

namespace {

const wchar_t* Wide(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }

const wchar_t kTextLimitWarning[] =
    L"Warning: You may not be able to edit the text, because the Text Limit value is smaller than the "
    L"loaded text length.\nTo modify the Text Limit value, click on Settings -> Options ...";

bool IsMessage(const wchar_t* message, const char16_t* text) { return message && wcscmp(message, Wide(text)) == 0; }

// The second message of a failed load, unless the first says it already.
void ShowLoadFailure(const wchar_t* message, const wchar_t* title) {
  ShowDocMessage(message, title);
  if (!IsMessage(message, zururuv::kCouldNotReadFile) && !IsMessage(message, zururuv::kBinaryFileWarning))
    ShowDocMessage(Wide(zururuv::kCouldNotReadFile), title);
}

// After Open and a recent entry.
CommandResult FinishLoad(const wchar_t* message) {
  if (!message) {
    SetDocModified(0);
    UpdateCaption(g_document.title);
    if (g_settings.textlimit < GetWindowTextLengthW(g_shell.editControl))
      MessageBoxW(g_shell.mainWindow, kTextLimitWarning, kAppTitle, MB_ICONSTOP | MB_OK);
    return ResultSuccess;
  }
  ShowLoadFailure(message, g_document.title);
  g_document.path[0] = 0;
  g_document.title[0] = 0;
  SetDocModified(1);
  UpdateCaption(g_document.title);
  return ResultReported;
}

// After a failed save.
CommandResult FinishFailedSave(const wchar_t* message, const wchar_t* title) {
  if (!IsMessage(message, zururuv::kCouldNotWriteFile)) ShowAppMessage(message);
  ShowDocMessage(Wide(zururuv::kCouldNotWriteFile), title);
  return ResultReported;
}

// False when the user cancelled the prompt for a modified document.
bool MayReplaceDocument() {
  return !g_document.modified || PromptSaveChanges(g_shell.mainWindow, g_document.title) != IDCANCEL;
}

CommandResult NewDocument() {
  if (!MayReplaceDocument()) return ResultCancelled;
  SetWindowTextW(g_shell.editControl, L"");
  g_document.path[0] = 0;
  g_document.title[0] = 0;
  UpdateCaption(g_document.title);
  SetDocModified(0);
  SetDocUnicode(g_settings.unicode);
  g_document.bigEndian = 0;
  SetDocUnix(g_settings.unix);
  return ResultSuccess;
}

CommandResult OpenWithDialog() {
  if (!MayReplaceDocument()) return ResultCancelled;
  if (!ShowOpenDialog(g_shell.mainWindow, g_document.path, g_document.title)) return ResultCancelled;
  return FinishLoad(LoadTextFile(g_shell.editControl, g_document.path));
}

CommandResult OpenRecent(int index) {
  const wchar_t* entry = GetRecentFile(index);
  if (!entry[0]) return ResultNotHandled; // no file in that entry, no item in the menu
  if (!MayReplaceDocument()) return ResultCancelled;
  wcsncpy(g_shell.startFile, GetRecentFile(index), kMaxPath);
  g_shell.startFile[kMaxPath] = 0;
  return FinishLoad(OpenDocument(g_shell.editControl, g_shell.startFile, g_document.path, g_document.title));
}

// Saves the document under the path; the title names it in the messages. A document that the
// user chose to save in Unicode instead of losing characters stays Unicode.
CommandResult SaveDocument(const wchar_t* path, const wchar_t* title) {
  int savedUnicode = g_document.unicode;
  const wchar_t* failure = SaveTextFile(g_shell.editControl, path, &savedUnicode);
  if (failure == ResultCancelled) return ResultCancelled;
  if (failure) return FinishFailedSave(failure, title);
  if (savedUnicode != g_document.unicode) SetDocUnicode(savedUnicode);
  return ResultSuccess;
}

CommandResult SaveAs() {
  // The dialog works on copies: the document keeps its path and title unless the save succeeds.
  wchar_t path[kMaxPath + 1], title[kMaxPath + 1];
  wcscpy(path, g_document.path);
  wcscpy(title, g_document.title);
  if (!ShowSaveDialog(g_shell.mainWindow, path, title)) return ResultCancelled;
  if (CommandResult result = SaveDocument(path, title)) return result;
  wcscpy(g_document.path, path);
  wcscpy(g_document.title, title);
  UpdateCaption(g_document.title);
  SetDocModified(0);
  return ResultSuccess;
}

CommandResult Save() {
  if (!g_document.path[0]) return SaveAs();
  if (CommandResult result = SaveDocument(g_document.path, g_document.title)) return result;
  SetDocModified(0);
  return ResultSuccess;
}

// A hidden read-only edit window that holds the text of Include from File and Exclude to File.
class HiddenEdit {
public:
  HiddenEdit()
      : window_(CreateWindowExW(0, L"edit", nullptr, WS_CHILD | ES_MULTILINE | ES_READONLY, 0, 0, 0, 0,
                                g_shell.mainWindow, nullptr, g_shell.instance, nullptr)) {
    if (window_) SendMessageW(window_, EM_SETLIMITTEXT, 0, 0); // no limit below the loaded text
  }
  ~HiddenEdit() {
    if (window_) DestroyWindow(window_);
  }
  HiddenEdit(const HiddenEdit&) = delete;
  HiddenEdit& operator=(const HiddenEdit&) = delete;
  HWND get() const { return window_; }

private:
  HWND window_;
};

void ReplaceSelection(const wchar_t* text) {
  SendMessageW(g_shell.editControl, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text));
}

CommandResult IncludeFromFile() {
  wchar_t path[kMaxPath + 1] = {}, title[kMaxPath + 1] = {};
  if (!ShowOpenDialog(g_shell.mainWindow, path, title)) return ResultCancelled;
  HiddenEdit hidden;
  if (!hidden.get()) return Wide(kOutOfMemory);
  bool unixText = false, unicodeText = false;
  if (const wchar_t* failure = LoadIncludedFile(hidden.get(), path, unixText, unicodeText)) {
    ShowLoadFailure(failure, title);
    return ResultReported;
  }
  std::u16string text, converted;
  if (!ReadWindowText(hidden.get(), text)) return Wide(kOutOfMemory);
  if (unixText) {
    if (!ConvertFromUnix(text, converted)) return Wide(kOutOfMemory);
    text.swap(converted);
  }
  if (!UnwrapBeforeInserting(text)) return ResultReported;
  ReplaceSelection(Wide(text.c_str()));
  // The document takes the form of the included file, but a Unicode document stays Unicode: the
  // included text is already in its characters, and ANSI could lose some of the document's.
  if (unicodeText) SetDocUnicode(1);
  SetDocUnix(unixText ? 1 : 0);
  return ResultSuccess;
}

CommandResult ExcludeToFile() {
  wchar_t path[kMaxPath + 1] = {}, title[kMaxPath + 1] = {};
  if (!ShowSaveDialog(g_shell.mainWindow, path, title)) return ResultCancelled;
  HiddenEdit hidden;
  if (!hidden.get()) return Wide(kOutOfMemory);
  if (CommandResult copied = RunTextTool(kToolCopyToWindow, 1, reinterpret_cast<INT_PTR>(hidden.get()), 1))
    return copied;
  const wchar_t* failure = SaveTextFile(hidden.get(), path);
  if (failure == ResultCancelled) return ResultCancelled;
  if (failure) return FinishFailedSave(failure, title);
  ReplaceSelection(L"");
  return ResultSuccess;
}

CommandResult FileCommand(int id, int, HWND) {
  switch (id) {
  case IDM_NEW: return NewDocument();
  case IDM_OPEN: return OpenWithDialog();
  case IDM_SAVE: return Save();
  case IDM_SAVEAS: return SaveAs();
  case IDM_SAVEUNICODE: SetDocUnicode(!g_document.unicode); return ResultSuccess;
  case IDM_SAVEUNIX: SetDocUnix(!g_document.unix); return ResultSuccess;
  case IDM_INCLUDEFILE: return IncludeFromFile();
  case IDM_EXCLUDEFILE: return ExcludeToFile();
  default:
    if (id >= IDM_RECENT_FIRST && id <= IDM_RECENT_LAST) return OpenRecent(id - IDM_RECENT_FIRST);
    return ResultNotHandled;
  }
}

ZURURUV_COMMANDS(IDM_NEW, IDM_SAVEAS, FileCommand);
ZURURUV_COMMANDS(IDM_SAVEUNICODE, IDM_SAVEUNIX, FileCommand);
ZURURUV_COMMANDS(IDM_RECENT_FIRST, IDM_RECENT_LAST, FileCommand);
ZURURUV_COMMANDS(IDM_INCLUDEFILE, IDM_EXCLUDEFILE, FileCommand);

} // namespace
