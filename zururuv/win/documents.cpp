// The document record, loading and saving text files, the file dialogs, the save prompt and
// the recent files list with its menu.
#include "documents.h"

#include <algorithm>
#include <cwchar>
#include <new>
#include <string>

#include "text/documents.h"
#include "text/shell_text.h"
#include "text/text_tools.h"
#include "win/settings/settings_registry.h"

zururuv::AnsiEncoder g_saveAnsiEncoder = zururuv::EncodeSystemAnsi;

namespace {

const wchar_t* Wide(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }
std::u16string_view View(const wchar_t* text) {
  return text ? std::u16string_view(reinterpret_cast<const char16_t*>(text)) : std::u16string_view();
}

const wchar_t* const kCouldNotRead = Wide(zururuv::kCouldNotReadFile);
const wchar_t* const kCouldNotWrite = Wide(zururuv::kCouldNotWriteFile);
const wchar_t* const kBinaryWarning = Wide(zururuv::kBinaryFileWarning);
const wchar_t* const kLengthWarning = Wide(zururuv::kLengthDiffersWarning);
const wchar_t* const kNoMemory = Wide(kOutOfMemory);

zururuv::RecentFileList g_recent;

OPENFILENAMEW g_fileDialog = {};
std::u16string g_dialogFilter;
std::u16string g_dialogExtension;

// The whole content of a file. Sizes are 64-bit: a file too large for the edit control is
// refused as a whole.
const wchar_t* ReadWholeFile(const wchar_t* name, std::string& bytes) {
  HANDLE file =
      CreateFileW(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return kCouldNotRead;
  const wchar_t* failure = nullptr;
  LARGE_INTEGER size = {};
  if (!GetFileSizeEx(file, &size)) {
    failure = kCouldNotRead;
  } else if (size.QuadPart < 0 || !zururuv::FitsTextFileSize(static_cast<std::uint64_t>(size.QuadPart))) {
    failure = kNoMemory;
  } else {
    try {
      bytes.resize(static_cast<std::size_t>(size.QuadPart));
    } catch (const std::bad_alloc&) {
      failure = kNoMemory;
    }
    std::size_t done = 0;
    while (!failure && done < bytes.size()) {
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
      DWORD read = 0;
      if (!ReadFile(file, bytes.data() + done, chunk, &read, nullptr) || read == 0) failure = kCouldNotRead;
      done += read;
    }
  }
  CloseHandle(file);
  return failure;
}

bool WriteAll(HANDLE file, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
    DWORD written = 0;
    if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr) || written == 0) return false;
    done += written;
  }
  return true;
}

// Creates a new, empty file beside the target (same folder, so that it can take the target's
// place by a rename) without sharing; its name goes to tempName.
HANDLE CreateTempBeside(const wchar_t* target, std::wstring& tempName) {
  const DWORD needed = GetFullPathNameW(target, 0, nullptr, nullptr);
  if (needed == 0) return INVALID_HANDLE_VALUE;
  std::wstring full(needed, L'\0');
  const DWORD made = GetFullPathNameW(target, needed, full.data(), nullptr);
  if (made == 0 || made >= needed) return INVALID_HANDLE_VALUE;
  full.resize(made);
  const std::size_t slash = full.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return INVALID_HANDLE_VALUE;
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    wchar_t name[40] = {};
    swprintf(name, 40, L"~zur%lx%x.tmp", static_cast<unsigned long>(GetCurrentProcessId()), ++counter);
    tempName = full.substr(0, slash + 1) + name;
    HANDLE file = CreateFileW(tempName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  return INVALID_HANDLE_VALUE;
}

// Loads the file into the window. With includedUnix null a UNIX file of the document is
// converted by the posted command; else the detection is only reported there.
const wchar_t* LoadFile(HWND edit, const wchar_t* fileName, bool* includedUnix) {
  zururuv::DecodedTextFile decoded;
  {
    std::string bytes;
    if (const wchar_t* failure = ReadWholeFile(fileName, bytes)) return failure;
    if (!zururuv::DecodeTextFile(bytes, decoded)) return kNoMemory;
  }
  SetDocUnicode(decoded.unicode ? 1 : 0);
  SetWindowTextW(edit, Wide(decoded.text.c_str()));
  if (decoded.binary) return kBinaryWarning;
  if (static_cast<std::uint64_t>(GetWindowTextLengthW(edit)) != decoded.expectedLength) return kLengthWarning;
  AddRecentFile(fileName);
  const bool unixFile = g_settings.autounix && zururuv::HasUnixLineEnds(decoded);
  if (includedUnix) {
    *includedUnix = unixFile;
  } else if (unixFile) {
    PostMessageW(g_shell.mainWindow, WM_COMMAND, IDM_LOADUNIX, 0);
  }
  SetDocUnix(unixFile ? 1 : 0);
  return nullptr;
}

void AddRecentFromRegistry(const wchar_t* name) { AddRecentFile(name); }

[[maybe_unused]] const bool g_recentHooked = [] {
  SettingsStorage().addRecentFile = AddRecentFromRegistry;
  SettingsStorage().getRecentFile = GetRecentFile;
  return true;
}();

// Prepares the shared dialog record for one dialog.
void PrepareFileDialog(HWND owner, wchar_t* path, wchar_t* title, DWORD flags) {
  g_dialogFilter = zururuv::BuildDialogFilter(View(g_settings.filter));
  g_dialogExtension = zururuv::DialogDefaultExtension(View(g_settings.extension), g_settings.addextension != 0);
  if (g_fileDialog.lStructSize == 0) InitFileDialogs(owner);
  if (owner) g_fileDialog.hwndOwner = owner;
  g_fileDialog.lpstrFilter = g_dialogFilter.empty() ? nullptr : Wide(g_dialogFilter.c_str());
  g_fileDialog.lpstrDefExt = g_dialogExtension.empty() ? nullptr : Wide(g_dialogExtension.c_str());
  g_fileDialog.lpstrFile = path;
  g_fileDialog.lpstrFileTitle = title;
  g_fileDialog.Flags = OFN_EXPLORER | flags;
}

} // namespace

void SetDocUnicode(int flag) {
  g_document.unicode = flag ? 1 : 0;
  SetStatusText(1, flag ? L"Unicode" : L"ANSI");
}

void SetDocUnix(int flag) {
  g_document.unix = flag ? 1 : 0;
  SetStatusText(2, flag ? L"UNIX" : L"");
}

void SetDocModified(int flag) {
  const int value = flag ? 1 : 0;
  if (g_document.modified == value) return;
  g_document.modified = value;
  SetStatusText(3, value ? L"Mod" : L"");
}

bool ReadWindowText(HWND window, std::u16string& text) {
  try {
    const int length = GetWindowTextLengthW(window);
    text.assign(static_cast<std::size_t>(length < 0 ? 0 : length) + 1, u'\0');
    const int read = GetWindowTextW(window, reinterpret_cast<wchar_t*>(text.data()), length + 1);
    text.resize(static_cast<std::size_t>(read < 0 ? 0 : read));
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

const wchar_t* LoadTextFile(HWND edit, const wchar_t* fileName) { return LoadFile(edit, fileName, nullptr); }

// Loads a file for Include from File; unixText tells whether its LF line ends are to be
// converted (only the included text is).
const wchar_t* LoadIncludedFile(HWND edit, const wchar_t* fileName, bool& unixText) {
  unixText = false;
  return LoadFile(edit, fileName, &unixText);
}

const wchar_t* SaveTextFile(HWND edit, const wchar_t* fileName) {
  // The text goes into a new file beside the old one, which it replaces only when every byte
  // was written: a failed save leaves the old file as it was.
  std::wstring tempName;
  HANDLE file = CreateTempBeside(fileName, tempName);
  if (file == INVALID_HANDLE_VALUE) return kCouldNotWrite;
  const wchar_t* failure = nullptr;
  {
    std::u16string text;
    std::string bytes;
    const zururuv::EncodeResult encoded =
        ReadWindowText(edit, text)
            ? zururuv::EncodeTextFile(text, g_document.unicode != 0, g_document.unix != 0, bytes, g_saveAnsiEncoder)
            : zururuv::EncodeResult::noMemory;
    if (encoded == zururuv::EncodeResult::noMemory) failure = kNoMemory;
    else if (encoded != zururuv::EncodeResult::ok) failure = Wide(zururuv::kTextNotConverted);
    else if (!WriteAll(file, bytes)) failure = kCouldNotWrite;
  }
  if (!CloseHandle(file) && !failure) failure = kCouldNotWrite;
  if (!failure) {
    // A read-only file is not replaced, as it could not be written in place either.
    const DWORD attributes = GetFileAttributesW(fileName);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)))
      failure = kCouldNotWrite;
    else if (!MoveFileExW(tempName.c_str(), fileName, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      failure = kCouldNotWrite;
  }
  if (failure) DeleteFileW(tempName.c_str());
  return failure;
}

const wchar_t* OpenDocument(HWND edit, const wchar_t* name, wchar_t* pathOut, wchar_t* titleOut) {
  if (!name || !name[0]) return nullptr;
  const std::u16string given(zururuv::StripQuotedName(View(name)));
  const DWORD made = GetFullPathNameW(Wide(given.c_str()), kMaxPath + 1, pathOut, nullptr);
  if (made == 0 || made > kMaxPath) {
    // No full path of at most 260 characters: the name as given, and no file is read.
    given.substr(0, kMaxPath).copy(reinterpret_cast<char16_t*>(pathOut), kMaxPath);
    pathOut[given.size() < kMaxPath ? given.size() : kMaxPath] = 0;
    if (GetFileTitleW(pathOut, titleOut, kMaxPath + 1) != 0) titleOut[0] = 0;
    return kCouldNotRead;
  }
  const DWORD longForm = GetLongPathNameW(pathOut, pathOut, kMaxPath + 1);
  (void)longForm; // a missing file keeps the full path as it is
  if (GetFileTitleW(pathOut, titleOut, kMaxPath + 1) != 0) titleOut[0] = 0;
  return LoadTextFile(edit, pathOut);
}

int PromptSaveChanges(HWND owner, const wchar_t* title) {
  const std::u16string question = zururuv::FormatDocMessage(u"Save current changes to %s?", View(title));
  const int answer = MessageBoxW(owner, Wide(question.c_str()), kAppTitle, MB_YESNOCANCEL | MB_ICONQUESTION);
  if (answer != IDYES) return answer;
  return SendMessageW(owner, WM_COMMAND, IDM_SAVE, 0) != 0 ? IDCANCEL : IDYES;
}

void InitFileDialogs(HWND owner) {
  g_fileDialog = OPENFILENAMEW{};
  g_fileDialog.lStructSize = sizeof g_fileDialog;
  g_fileDialog.hwndOwner = owner;
  g_fileDialog.hInstance = g_shell.instance;
  g_fileDialog.nMaxFile = kMaxPath;
  g_fileDialog.nMaxFileTitle = kMaxPath;
}

int ShowOpenDialog(HWND owner, wchar_t* path, wchar_t* title) {
  PrepareFileDialog(owner, path, title, OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY);
  return GetOpenFileNameW(&g_fileDialog) ? 1 : 0;
}

int ShowSaveDialog(HWND owner, wchar_t* path, wchar_t* title) {
  const bool proposed = path[0] == 0;
  if (proposed) wcscpy(path, L"Untitled");
  PrepareFileDialog(owner, path, title, OFN_OVERWRITEPROMPT | OFN_NOREADONLYRETURN);
  if (GetSaveFileNameW(&g_fileDialog)) return 1;
  if (proposed) path[0] = 0;
  return 0;
}

const wchar_t* GetRecentFile(int index) {
  if (index < 0 || index >= zururuv::kRecentFiles) return L"";
  return Wide(g_recent.entries[index]);
}

int IsRecentFileUsed(int index) { return GetRecentFile(index)[0] != 0 ? 1 : 0; }

int HasRecentFiles() {
  for (int i = 0; i < zururuv::kRecentFiles; ++i)
    if (IsRecentFileUsed(i)) return 1;
  return 0;
}

void ClearRecentFiles() { zururuv::ClearRecentFiles(g_recent); }

int AddRecentFile(const wchar_t* name) { return zururuv::AddRecentFile(g_recent, View(name)) ? 1 : 0; }

void BuildRecentFilesMenu(HMENU filePopup) {
  if (!g_settings.recent) {
    EnableMenuItem(filePopup, IDM_RECENT, MF_BYCOMMAND | MF_GRAYED);
    return;
  }
  if (!g_shell.recentPopup) g_shell.recentPopup = CreatePopupMenu();
  HMENU popup = g_shell.recentPopup;
  if (!popup) return;
  MENUITEMINFOW item = {};
  item.cbSize = sizeof item;
  item.fMask = MIIM_SUBMENU;
  item.hSubMenu = popup;
  SetMenuItemInfoW(filePopup, IDM_RECENT, FALSE, &item);
  while (GetMenuItemCount(popup) > 0) RemoveMenu(popup, 0, MF_BYPOSITION);
  for (int i = 0; i < zururuv::kRecentFiles; ++i) {
    if (!IsRecentFileUsed(i)) continue;
    const std::u16string text = zururuv::RecentFileMenuText(i, g_recent.entries[i]);
    InsertMenuW(popup, 0, MF_BYPOSITION | MF_STRING, IDM_RECENT_FIRST + i, Wide(text.c_str()));
  }
  if (GetMenuItemCount(popup) == 0) InsertMenuW(popup, 0, MF_BYPOSITION | MF_STRING | MF_GRAYED, 0, L"(none)");
  EnableMenuItem(filePopup, IDM_RECENT, MF_BYCOMMAND | MF_ENABLED);
}

ZURURUV_PROVIDE(InitFileDialogs);
ZURURUV_PROVIDE(OpenDocument);
ZURURUV_PROVIDE(PromptSaveChanges);
ZURURUV_PROVIDE(SetDocUnicode);
ZURURUV_PROVIDE(SetDocUnix);
ZURURUV_PROVIDE(SetDocModified);
ZURURUV_PROVIDE(BuildRecentFilesMenu);
