// The document record, loading and saving text files, the file dialogs, the save prompt and
// the recent files list with its menu.
#include "documents.h"

#include <algorithm>
#include <cwchar>
#include <new>
#include <string>
#include <vector>

#include "text/crc32.h"
#include "text/documents.h"
#include "text/shell_text.h"
#include "text/text_tools.h"
#include "text/word_wrap.h"
#include "view_settings.h"
#include "win/settings/settings_registry.h"

zururuv::AnsiEncoder g_saveAnsiEncoder = zururuv::EncodeSystemAnsi;
SaveFileCalls g_saveFileCalls;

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

bool IsExtendedPath(const std::wstring& path) { return path.compare(0, 4, L"\\\\?\\") == 0; }

// The full path in the form that no length limit applies to: "\\?\C:\..." or "\\?\UNC\server\...".
// Device names and paths already in that form stay as they are.
std::wstring ExtendedPath(const std::wstring& full) {
  if (full.size() >= 3 && full[1] == L':' && full[2] == L'\\') return L"\\\\?\\" + full;
  if (full.size() >= 3 && full[0] == L'\\' && full[1] == L'\\' && full[2] != L'?' && full[2] != L'.')
    return L"\\\\?\\UNC\\" + full.substr(2);
  return full;
}

std::wstring FullPath(const wchar_t* name) {
  const DWORD needed = GetFullPathNameW(name, 0, nullptr, nullptr);
  if (needed == 0) return {};
  std::wstring full(needed, L'\0');
  const DWORD made = GetFullPathNameW(name, needed, full.data(), nullptr);
  if (made == 0 || made >= needed) return {};
  full.resize(made);
  return full;
}

// Whether the path opens the file of the identity (volume and file index).
bool OpensFile(const std::wstring& path, const BY_HANDLE_FILE_INFORMATION& identity) {
  HANDLE file = g_saveFileCalls.createFile(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION found = {};
  const bool same = GetFileInformationByHandle(file, &found) &&
                    found.dwVolumeSerialNumber == identity.dwVolumeSerialNumber &&
                    found.nFileIndexHigh == identity.nFileIndexHigh && found.nFileIndexLow == identity.nFileIndexLow;
  CloseHandle(file);
  return same;
}

// The path of an open file from its path within its volume, on the drive where that path opens
// the same file; empty when there is none. Wine gives no final path once it is long (about 265
// characters and more), but gives this one.
std::wstring PathOnItsDrive(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION identity = {};
  if (!GetFileInformationByHandle(file, &identity)) return {};
  std::vector<DWORD> buffer((sizeof(FILE_NAME_INFO) + 32768 * sizeof(wchar_t)) / sizeof(DWORD) + 1);
  auto* info = reinterpret_cast<FILE_NAME_INFO*>(buffer.data());
  if (!GetFileInformationByHandleEx(file, FileNameInfo, info, static_cast<DWORD>(buffer.size() * sizeof(DWORD))))
    return {};
  const std::wstring inVolume(info->FileName, info->FileNameLength / sizeof(wchar_t));
  if (inVolume.empty() || inVolume[0] != L'\\') return {};
  wchar_t drives[4 * 26 + 1] = {};
  const DWORD length = GetLogicalDriveStringsW(ARRAYSIZE(drives), drives);
  if (length == 0 || length >= ARRAYSIZE(drives)) return {};
  for (const wchar_t* drive = drives; *drive; drive += wcslen(drive) + 1) {
    const std::wstring candidate = L"\\\\?\\" + std::wstring(drive, 2) + inVolume;
    if (OpensFile(candidate, identity)) return candidate;
  }
  return {};
}

// The path of an open file through any link, in the form without a length limit; empty when the
// system cannot tell.
std::wstring FinalPath(HANDLE file) {
  std::wstring final(MAX_PATH, L'\0');
  for (int attempt = 0; attempt < 4; ++attempt) {
    const DWORD made = GetFinalPathNameByHandleW(file, final.data(), static_cast<DWORD>(final.size()), VOLUME_NAME_DOS);
    if (made == 0) break;
    if (made < final.size()) {
      final.resize(made);
      return final;
    }
    final.resize(made); // the size it needs, terminator included
  }
  return PathOnItsDrive(file);
}

const wchar_t kTargetNotFound[] =
    L"The path of the file that this name leads to could not be found, and a link is not replaced by a file of "
    L"its own: nothing was written.";

// Where the text of a save goes: the file the name leads to, through any link, so that the link
// stays and the file it leads to gets the text. For a name that leads to no file (yet), its full
// path. A file whose path cannot be found is not saved: the name may be a link.
const wchar_t* SaveTarget(const wchar_t* fileName, std::wstring& target) {
  HANDLE file = g_saveFileCalls.createFile(fileName, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    target = FullPath(fileName);
    return target.empty() ? kCouldNotWrite : nullptr;
  }
  target = FinalPath(file);
  CloseHandle(file);
  return target.empty() ? kTargetNotFound : nullptr;
}

// The temporary file of a save is "~z" + 8 hex digits that stand for the target's name (its
// CRC-32, letters A to Z folded) + 4 hex digits that tell the saves apart + ".tmp", in the target's
// folder; slash is the position of the folder's last separator. The name ties a temporary file
// left by a save that did not end to the file it was for.
constexpr std::size_t kNameBesideLength = 18; // ~z0123abcd0000.tmp
std::wstring TempPrefix(const std::wstring& target, std::size_t slash) {
  std::u16string name(View(target.c_str() + slash + 1));
  for (char16_t& c : name)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  wchar_t prefix[11] = {};
  swprintf(prefix, 11, L"~z%08x", static_cast<unsigned>(Crc32(name)));
  return target.substr(0, slash + 1) + prefix;
}
std::wstring NextNameBeside(const std::wstring& target, std::size_t slash) {
  static unsigned counter = GetCurrentProcessId() ^ GetTickCount();
  wchar_t number[9] = {};
  swprintf(number, 9, L"%04x.tmp", ++counter & 0xFFFF);
  return TempPrefix(target, slash) + number;
}

bool IsHexDigits(const wchar_t* text, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    if (!iswxdigit(text[i])) return false;
  return true;
}

// Removes what saves of the target left behind: the temporary files of its name that no one has
// open (a save that is writing one holds it without sharing). Any other file stays.
void RemoveStaleTemporaries(const std::wstring& target, std::size_t slash) {
  const std::wstring prefix = TempPrefix(target, slash);
  const std::wstring folder = target.substr(0, slash + 1);
  WIN32_FIND_DATAW found = {};
  HANDLE search = FindFirstFileW((prefix + L"????.tmp").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  const std::size_t named = prefix.size() - folder.size(); // "~z" and the 8 digits of the name
  do {
    const std::wstring name = found.cFileName;
    if (name.size() != kNameBesideLength || (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
        CompareStringOrdinal(name.c_str(), static_cast<int>(named), prefix.c_str() + folder.size(),
                             static_cast<int>(named), TRUE) != CSTR_EQUAL ||
        !IsHexDigits(name.c_str() + named, 4) || name.compare(named + 4, 4, L".tmp") != 0)
      continue;
    HANDLE stale = g_saveFileCalls.createFile((folder + name).c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                                              FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (stale != INVALID_HANDLE_VALUE) CloseHandle(stale);
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

// Creates a new, empty file beside the target (same folder, so that it can take the target's
// place) without sharing; its name goes to tempName. The name is short, and where the path would
// still reach the length limit it takes the form without one (the target then too). The
// temporary files that earlier saves of the target left go first.
HANDLE CreateTempBeside(std::wstring& target, std::wstring& tempName) {
  std::size_t slash = target.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return INVALID_HANDLE_VALUE;
  if (slash + 1 + kNameBesideLength >= MAX_PATH && !IsExtendedPath(target)) {
    target = ExtendedPath(target);
    if (!IsExtendedPath(target)) return INVALID_HANDLE_VALUE;
    slash = target.find_last_of(L'\\');
  }
  RemoveStaleTemporaries(target, slash);
  for (int attempt = 0; attempt < 100; ++attempt) {
    tempName = NextNameBeside(target, slash);
    HANDLE file = g_saveFileCalls.createFile(tempName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  return INVALID_HANDLE_VALUE;
}

// What a save carries over from the old file to the new one: the attributes that can be set, the
// time it was created and its access rights (as the system's replacement of a file keeps them).
constexpr DWORD kCarriedAttributes = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                     FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_OFFLINE |
                                     FILE_ATTRIBUTE_TEMPORARY;

// The creation time of the old file onto the new one, through its open handle.
void CarryCreationTime(const std::wstring& old, HANDLE file) {
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  if (GetFileAttributesExW(old.c_str(), GetFileExInfoStandard, &data))
    SetFileTime(file, &data.ftCreationTime, nullptr, nullptr);
}

// The access rights (DACL) of the old file onto the new one; what cannot be read or set stays as
// the new file got it from its folder.
void CarryAccessRights(const std::wstring& old, const std::wstring& file) {
  DWORD needed = 0;
  GetFileSecurityW(old.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
  if (needed == 0) return;
  std::vector<unsigned char> descriptor;
  try {
    descriptor.resize(needed);
  } catch (const std::bad_alloc&) {
    return;
  }
  if (GetFileSecurityW(old.c_str(), DACL_SECURITY_INFORMATION, descriptor.data(), needed, &needed))
    SetFileSecurityW(file.c_str(), DACL_SECURITY_INFORMATION, descriptor.data());
}

// The file a save is to write, with the attributes of the file there now (INVALID_FILE_ATTRIBUTES:
// none); a message when it cannot be written.
const wchar_t* FindSaveTarget(const wchar_t* fileName, std::wstring& target, DWORD& attributes) {
  if (const wchar_t* failure = SaveTarget(fileName, target)) return failure;
  attributes = GetFileAttributesW(target.c_str());
  // A read-only file is not replaced, as it could not be written in place either.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)))
    return kCouldNotWrite;
  return nullptr;
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A path as a user writes it: without the "\\?\" of the form without a length limit.
std::wstring ShownPath(const std::wstring& path) {
  if (path.compare(0, 8, L"\\\\?\\UNC\\") == 0) return L"\\\\" + path.substr(8);
  return IsExtendedPath(path) ? path.substr(4) : path;
}

// A message that names files: it lives until the next one.
std::wstring g_saveMessage;

// After the temporary file failed to take the target's name: the old file is still there (the
// temporary file goes), or it has gone meanwhile, and the temporary file keeps the only copy of
// the text: it stays, and the message says where it is.
const wchar_t* RecoverFailedRename(const std::wstring& target, const std::wstring& temp) {
  if (Exists(target)) {
    DeleteFileW(temp.c_str());
    return kCouldNotWrite;
  }
  g_saveMessage =
      L"The old file has been removed, and the new text could not take its name: it is in " + ShownPath(temp) + L".";
  return g_saveMessage.c_str();
}

// Writes the bytes into a new file beside the target, which then takes the target's place in one
// rename over it: at every instant the target's name holds the old text or the new one, whole. A
// failed save leaves the old file as it was. The new file gets what belongs to the old one first
// (kCarriedAttributes, creation time, access rights).
const wchar_t* WriteReplacing(std::wstring target, DWORD attributes, const std::string& bytes) {
  std::wstring tempName;
  HANDLE file = CreateTempBeside(target, tempName);
  if (file == INVALID_HANDLE_VALUE) return kCouldNotWrite;
  const bool existing = attributes != INVALID_FILE_ATTRIBUTES;
  const bool written = WriteAll(file, bytes);
  if (written && existing) CarryCreationTime(target, file);
  if (!CloseHandle(file) || !written) {
    DeleteFileW(tempName.c_str());
    return kCouldNotWrite;
  }
  if (existing) {
    CarryAccessRights(target, tempName);
    if (attributes & kCarriedAttributes) SetFileAttributesW(tempName.c_str(), attributes & kCarriedAttributes);
  }
  if (g_saveFileCalls.moveFile(tempName.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return nullptr;
  return RecoverFailedRename(target, tempName);
}

// Asks before a save in the ANSI code page replaces characters: IDYES (Unicode instead), IDNO
// (ANSI anyway) or IDCANCEL.
int AskBeforeReplacingCharacters(const wchar_t* fileName) {
  wchar_t title[kMaxPath + 1] = {};
  if (GetFileTitleW(fileName, title, kMaxPath + 1) != 0) title[0] = 0;
  const std::u16string question = zururuv::FormatDocMessage(zururuv::kAnsiReplacesCharacters, View(title));
  return MessageBoxW(g_shell.mainWindow, Wide(question.c_str()), kAppTitle,
                     MB_YESNOCANCEL | MB_ICONWARNING | MB_DEFBUTTON1);
}

// What Include from File learns about the file it loads; the document's flags are left alone.
struct IncludedForm {
  bool unix = false;    // LF line ends with `autounix` on: the text is to be converted
  bool unicode = false; // a UTF-16 file
};

// Loads the file into the window. With included null the document takes the file's form (a UNIX
// file is converted by the posted command); else the form is only reported there.
const wchar_t* LoadFile(HWND edit, const wchar_t* fileName, IncludedForm* included) {
  zururuv::DecodedTextFile decoded;
  {
    std::string bytes;
    if (const wchar_t* failure = ReadWholeFile(fileName, bytes)) return failure;
    if (!zururuv::DecodeTextFile(bytes, decoded)) return kNoMemory;
  }
  if (included) {
    included->unicode = decoded.unicode;
  } else {
    SetDocUnicode(decoded.unicode ? 1 : 0);
    g_document.bigEndian = decoded.unicode && decoded.order == zururuv::ByteOrder::big ? 1 : 0;
  }
  // A text that the edit control cannot wrap in reasonable time goes into a control that does not
  // wrap; else putting it in would leave the editor unresponsive, for hours with a line of megabytes.
  std::size_t unwrapped = 0;
  if (edit == g_shell.editControl && g_settings.wordwrap) {
    const zururuv::WrapLoad load = zururuv::MeasureWrapLoad(decoded.text);
    if (zururuv::TooSlowToWrap(load) && ApplyWordWrap(0, 0)) {
      edit = g_shell.editControl;
      unwrapped = load.longestLine;
    }
  }
  SetWindowTextW(edit, Wide(decoded.text.c_str()));
  if (unwrapped) ShowAppMessage(Wide(zururuv::FormatWrapMessage(zururuv::kWrapSwitchedOff, unwrapped).c_str()));
  if (decoded.binary) return kBinaryWarning;
  if (static_cast<std::uint64_t>(GetWindowTextLengthW(edit)) != decoded.expectedLength) return kLengthWarning;
  AddRecentFile(fileName);
  const bool unixFile = g_settings.autounix && zururuv::HasUnixLineEnds(decoded);
  if (included) {
    included->unix = unixFile;
    return nullptr;
  }
  if (unixFile) PostMessageW(g_shell.mainWindow, WM_COMMAND, IDM_LOADUNIX, 0);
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

// Whether a name that no file answers to cannot be given to a new file either: a link that leads
// nowhere, which Wine shows as no file at all.
bool NameTakenWithoutFile(const wchar_t* path) {
  if (GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES) return false;
  HANDLE probe = CreateFileW(path, GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (probe != INVALID_HANDLE_VALUE) {
    CloseHandle(probe);
    return false;
  }
  const DWORD error = GetLastError();
  return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
}

// The question the system's save dialog asks before it replaces a file: IDYES or IDNO.
int AskBeforeReplacing(HWND owner, const wchar_t* title) {
  const std::wstring question = std::wstring(title) + L" already exists.\nDo you want to replace it?";
  return MessageBoxW(owner, question.c_str(), L"Confirm Save As", MB_YESNO | MB_ICONWARNING);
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

const wchar_t* LoadIncludedFile(HWND edit, const wchar_t* fileName, bool& unixText, bool& unicodeText) {
  IncludedForm form;
  const wchar_t* failure = LoadFile(edit, fileName, &form);
  unixText = form.unix;
  unicodeText = form.unicode;
  return failure;
}

namespace {

const wchar_t* SaveText(HWND edit, const wchar_t* fileName, int* savedUnicode) {
  std::wstring target;
  DWORD attributes = INVALID_FILE_ATTRIBUTES;
  if (const wchar_t* failure = FindSaveTarget(fileName, target, attributes)) return failure;
  std::string bytes;
  {
    std::u16string text;
    if (!ReadWindowText(edit, text)) return kNoMemory;
    const bool unix = g_document.unix != 0;
    const zururuv::ByteOrder order = g_document.bigEndian ? zururuv::ByteOrder::big : zururuv::ByteOrder::little;
    zururuv::EncodeResult encoded =
        zururuv::EncodeTextFile(text, g_document.unicode != 0, unix, bytes, g_saveAnsiEncoder, order);
    if (encoded == zururuv::EncodeResult::substituted) {
      switch (AskBeforeReplacingCharacters(fileName)) {
      case IDYES:
        encoded = zururuv::EncodeTextFile(text, true, unix, bytes, zururuv::EncodeSystemAnsi, order);
        if (savedUnicode) *savedUnicode = 1;
        break;
      case IDNO: encoded = zururuv::EncodeResult::ok; break;
      default: return ResultCancelled;
      }
    }
    if (encoded == zururuv::EncodeResult::noMemory) return kNoMemory;
    if (encoded != zururuv::EncodeResult::ok) return Wide(zururuv::kTextNotConverted);
  }
  return WriteReplacing(target, attributes, bytes);
}

} // namespace

const wchar_t* SaveTextFile(HWND edit, const wchar_t* fileName, int* savedUnicode) {
  if (savedUnicode) *savedUnicode = g_document.unicode;
  try {
    return SaveText(edit, fileName, savedUnicode);
  } catch (const std::bad_alloc&) {
    return kNoMemory; // no file is deleted on the way out
  }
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
  while (GetSaveFileNameW(&g_fileDialog)) {
    // The dialog asks before it replaces a file, but under Wine takes a link that leads nowhere
    // for a free name: that question is asked here, and No goes back to the dialog, as there.
    if (!NameTakenWithoutFile(path) || AskBeforeReplacing(owner, title) == IDYES) return 1;
  }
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
