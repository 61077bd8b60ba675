#pragma once
// The application-framework layer that the small plug-ins build their dialogs
// and file handling on: strings, string maps, text files read line by line,
// folder search, message boxes, the resource source, dialogs with combo boxes
// and the folder browser. Headless: dialogs and browsers are driven by
// simhost's scripted user, message boxes are recorded.
//
// The classes are inline and live in the plug-in; what they share with the
// host (the log, the scripted user, the resource source) goes through the few
// exported calls below, with plain types only.
#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>
#include "simhost/classes/arxapp.h"
#if defined(_WIN32)
#include <io.h>
#else
#include <dirent.h>
#include <sys/stat.h>
#endif

// ---- calls into the host -----------------------------------------------------------------
// Who owns a message box and which caption it shows.
enum SimOwnerKind { kOwnerHostMainWindow = 0, kOwnerDialog = 1, kOwnerFramework = 2 };
enum SimCaptionKind { kCaptionSystemDefault = 0, kCaptionApplicationName = 1, kCaptionGiven = 2 };
// Records a message box and answers the scripted button (IDOK by default).
SIMHOST_API int simMessageBox(int ownerKind, int captionKind, const ACHAR* caption, const ACHAR* text, unsigned type);
// Wide text to UTF-8 and back (a Linux file name's bytes, the program's
// streams); a byte that does not start a valid sequence stands for itself.
SIMHOST_API std::string simUtf8FromWide(const std::wstring& text);
SIMHOST_API std::wstring simWideFromUtf8(const std::string& bytes);
// Host wide-format text (%s and %ls a wide string) into `out`; answers the
// length the whole text needs (without the terminator).
SIMHOST_API size_t simFormatV(ACHAR* out, size_t outLen, const ACHAR* format, va_list ap);

// Resource source: the module whose resources (dialog templates) are used now.
SIMHOST_API void* AfxGetResourceHandle();
SIMHOST_API void AfxSetResourceHandle(void* module) noexcept;

// Dialog templates, as a resource script would describe them.
enum SimControlKind {
  kStatic,
  kEdit,
  kReadOnlyEdit,
  kDropList,
  kSortedDropList,
  kPushButton,
  kDefPushButton,
  kTreeView
};
struct SimDialogControl {
  int id;                // -1 for a static without id
  int kind;              // SimControlKind
  const ACHAR* text;     // caption or label
  const ACHAR* initItem; // a combo box's initialisation entry, or null
};
struct SimDialogTemplate {
  int id;
  const ACHAR* title;
  const ACHAR* font;
  int pointSize;
  int width, height; // dialog units
  const SimDialogControl* controls;
  int controlCount;
};
SIMHOST_API void simRegisterDialogTemplate(void* module, const SimDialogTemplate* dialogTemplate);
SIMHOST_API void simUnregisterDialogTemplates(void* module);
SIMHOST_API const SimDialogTemplate* simFindDialogTemplate(void* module, int id);

// Bitmap resources, each a device-independent bitmap as a resource script stores
// it: the 40-byte information header, the colour table, the pixels. A plug-in
// registers its own; on Windows a module's compiled resources are found as well.
SIMHOST_API void simRegisterBitmap(void* module, int id, const void* bitmap, size_t size);
SIMHOST_API void simUnregisterBitmaps(void* module);
// The module's bitmap `id` and its size in bytes, or null when it holds none.
SIMHOST_API const void* simFindBitmap(void* module, int id, size_t* size);

// The scripted user of dialogs.
enum SimActionKind {
  kActionNone = 0,
  kActionSelectIndex,
  kActionSelectText,
  kActionType,
  kActionClick,
  kActionClose,
  kActionSelectTree, // text: the item's path, its texts joined by '\\' from the top
  kActionHover,      // the cursor moves over the drawing: the keep-focus query
  kActionSnapshot,   // logs the state of every control
  kActionCall        // index: a test's action on the drawing meanwhile
};
struct SimDialogAction {
  int kind;
  int control;
  int index;
  ACHAR text[260];
};
SIMHOST_API bool simNextDialogAction(SimDialogAction* action); // false: the script is exhausted
SIMHOST_API void simRunDialogCall(int index);
// The dialog's log line and the end of a run never fail: a line that cannot be
// made for lack of memory is left out.
SIMHOST_API void simLogDialog(const ACHAR* text) noexcept;
SIMHOST_API void simDialogRun(bool begins) noexcept; // a modal run begins or ends (leak baseline)

// Named dialog data, kept by the host for the session under (dialog name, key).
SIMHOST_API void simSetDialogData(const ACHAR* dialog, const ACHAR* key, const ACHAR* value);
// Copies the value into `value` (at most valueLen characters with the
// terminator); answers the value's length, or -1 when there is none.
SIMHOST_API int simGetDialogData(const ACHAR* dialog, const ACHAR* key, ACHAR* value, size_t valueLen);
// The dialog hands the screen to the drawing editor and takes it back.
enum SimEditorStep { kEditorBegin = 0, kEditorComplete = 1, kEditorCancel = 2 };
SIMHOST_API bool simEditorHandover(int step, bool restoreDialogs);

// The folder browser.
typedef int (*BFFCALLBACK)(void* browser, unsigned msg, intptr_t lParam, intptr_t data);
enum { BIF_RETURNONLYFSDIRS = 0x1, BIF_STATUSTEXT = 0x4, BIF_NEWDIALOGSTYLE = 0x40 };
enum { BFFM_INITIALIZED = 1, BFFM_SELCHANGED = 2, BFFM_SETSTATUSTEXTW = 0x468, BFFM_SETSELECTIONW = 0x467 };
struct SimBrowseInfo {
  CWnd* owner;
  const ACHAR* root; // null: no root restriction
  const ACHAR* title;
  unsigned flags;
  BFFCALLBACK callback;
  intptr_t data;
};
// Answers the chosen item (free it with simFreeItem), or null when cancelled.
SIMHOST_API void* simBrowseForFolder(const SimBrowseInfo* info);
// The item's file system path into 260 characters; false for an item without one.
SIMHOST_API bool simGetPathFromItem(const void* item, ACHAR* path);
SIMHOST_API void simFreeItem(void* item) noexcept;
SIMHOST_API intptr_t simSendMessage(void* window, unsigned msg, uintptr_t wParam, intptr_t lParam);

#ifndef MB_OK
enum { MB_OK = 0, MB_OKCANCEL = 1, MB_ICONERROR = 0x10, MB_ICONEXCLAMATION = 0x30, MB_ICONINFORMATION = 0x40 };
#endif
#ifndef IDOK
enum { IDOK = 1, IDCANCEL = 2 };
#endif
enum { CB_ERR = -1, CBN_SELCHANGE = 1, BN_CLICKED = 0, EN_CHANGE = 0x300, TVN_DELETEITEM = -403 };

// ---- code pages ----------------------------------------------------------------------------
// Windows-1252 text to wide text (undefined bytes keep their value).
inline std::wstring AnsiToWide(const char* text, size_t length) {
  static const unsigned short high[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                          0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                          0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                          0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
  std::wstring out;
  out.reserve(length);
  for (size_t i = 0; i < length && text[i]; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    out += static_cast<wchar_t>(c >= 0x80 && c < 0xA0 ? high[c - 0x80] : c);
  }
  return out;
}
inline std::wstring AnsiToWide(const char* text) { return AnsiToWide(text, text ? std::strlen(text) : 0); }

// ---- strings --------------------------------------------------------------------------------
class CString {
public:
  CString() = default;
  CString(const ACHAR* s) : m_s(s ? s : L"") {}
  CString(const std::wstring& s) : m_s(s) {}
  CString(ACHAR c, int count) : m_s(count > 0 ? static_cast<size_t>(count) : 0, c) {}

  int GetLength() const { return static_cast<int>(m_s.size()); }
  bool IsEmpty() const { return m_s.empty(); }
  void Empty() { m_s.clear(); }
  const ACHAR* GetString() const { return m_s.c_str(); }
  operator const ACHAR*() const { return m_s.c_str(); }
  ACHAR GetAt(int i) const { return i >= 0 && i < GetLength() ? m_s[static_cast<size_t>(i)] : L'\0'; }
  const std::wstring& str() const { return m_s; }

  CString Left(int n) const { return m_s.substr(0, static_cast<size_t>(std::clamp(n, 0, GetLength()))); }
  CString Right(int n) const {
    const int k = std::clamp(n, 0, GetLength());
    return m_s.substr(m_s.size() - static_cast<size_t>(k));
  }
  CString Mid(int first) const { return Mid(first, GetLength()); }
  CString Mid(int first, int count) const {
    first = std::clamp(first, 0, GetLength());
    count = std::clamp(count, 0, GetLength() - first);
    return m_s.substr(static_cast<size_t>(first), static_cast<size_t>(count));
  }
  int Find(const ACHAR* sub, int start = 0) const {
    if (!sub || start < 0 || start > GetLength()) return -1;
    const size_t p = m_s.find(sub, static_cast<size_t>(start));
    return p == std::wstring::npos ? -1 : static_cast<int>(p);
  }
  int Find(ACHAR c, int start = 0) const {
    if (start < 0 || start > GetLength()) return -1;
    const size_t p = m_s.find(c, static_cast<size_t>(start));
    return p == std::wstring::npos ? -1 : static_cast<int>(p);
  }
  int ReverseFind(ACHAR c) const {
    const size_t p = m_s.rfind(c);
    return p == std::wstring::npos ? -1 : static_cast<int>(p);
  }
  CString& MakeUpper() {
    for (auto& c : m_s) c = static_cast<ACHAR>(std::towupper(static_cast<wint_t>(c)));
    return *this;
  }
  CString& TrimRight() {
    while (!m_s.empty() && std::iswspace(static_cast<wint_t>(m_s.back()))) m_s.pop_back();
    return *this;
  }
  CString& TrimLeft() {
    size_t k = 0;
    while (k < m_s.size() && std::iswspace(static_cast<wint_t>(m_s[k]))) ++k;
    m_s.erase(0, k);
    return *this;
  }
  CString& Trim() { return TrimRight().TrimLeft(); }
  void Format(const ACHAR* format, ...) {
    va_list ap, again;
    va_start(ap, format);
    va_copy(again, ap);
    const size_t n = simFormatV(nullptr, 0, format, ap);
    std::wstring out(n + 1, L'\0');
    simFormatV(out.data(), out.size(), format, again);
    out.resize(n);
    va_end(again);
    va_end(ap);
    m_s = out;
  }
  CString& operator+=(const CString& o) {
    m_s += o.m_s;
    return *this;
  }
  CString& operator+=(const ACHAR* o) {
    if (o) m_s += o;
    return *this;
  }
  CString& operator+=(ACHAR c) {
    m_s += c;
    return *this;
  }
  friend CString operator+(const CString& a, const CString& b) { return CString(a.m_s + b.m_s); }
  friend CString operator+(const CString& a, const ACHAR* b) { return CString(a.m_s + (b ? b : L"")); }
  friend CString operator+(const ACHAR* a, const CString& b) { return CString((a ? a : L"") + b.m_s); }
  friend bool operator==(const CString& a, const CString& b) { return a.m_s == b.m_s; }
  friend bool operator==(const CString& a, const ACHAR* b) { return a.m_s == (b ? b : L""); }
  friend bool operator!=(const CString& a, const CString& b) { return a.m_s != b.m_s; }
  friend bool operator!=(const CString& a, const ACHAR* b) { return !(a == b); }
  friend bool operator<(const CString& a, const CString& b) { return a.m_s < b.m_s; }
  int Compare(const ACHAR* o) const { return m_s.compare(o ? o : L""); }

private:
  std::wstring m_s;
};

// Field `index` of a line whose fields are separated by `separator`; false (and
// an empty field) when the line has fewer fields.
inline bool AfxExtractSubString(CString& field, const ACHAR* line, int index, ACHAR separator = L';') {
  field.Empty();
  if (!line || index < 0) return false;
  const ACHAR* p = line;
  for (int k = 0; k < index; ++k) {
    p = std::wcschr(p, separator);
    if (!p) return false;
    ++p;
  }
  const ACHAR* end = std::wcschr(p, separator);
  field = CString(std::wstring(p, end ? end : p + std::wcslen(p)));
  return true;
}

// ---- containers ------------------------------------------------------------------------------
// String to string, case-sensitive keys; a later SetAt replaces.
class CMapStringToString {
public:
  explicit CMapStringToString(int blockSize = 10) { (void)blockSize; }
  void SetAt(const ACHAR* key, const ACHAR* value) { m_map[key ? key : L""] = value ? value : L""; }
  bool Lookup(const ACHAR* key, CString& value) const {
    auto it = m_map.find(key ? key : L"");
    if (it == m_map.end()) return false;
    value = it->second;
    return true;
  }
  void RemoveAll() { m_map.clear(); }
  bool RemoveKey(const ACHAR* key) { return m_map.erase(key ? key : L"") > 0; }
  int GetCount() const { return static_cast<int>(m_map.size()); }
  bool IsEmpty() const { return m_map.empty(); }
  // Iteration order is unspecified, as with a hash table.
  const std::unordered_map<std::wstring, std::wstring>& entries() const { return m_map; }

private:
  std::unordered_map<std::wstring, std::wstring> m_map;
};

class CStringList {
public:
  void AddTail(const CString& s) { m_items.push_back(s); }
  int GetCount() const { return static_cast<int>(m_items.size()); }
  bool IsEmpty() const { return m_items.empty(); }
  void RemoveAll() { m_items.clear(); }
  const std::vector<CString>& items() const { return m_items; }

private:
  std::vector<CString> m_items;
};

// ---- files -------------------------------------------------------------------------------------
inline std::string NarrowPath(const std::wstring& path) { return std::filesystem::path(path).string(); }

class CFileException {
public:
  enum { none = 0, generic = 1, fileNotFound = 2, badPath = 3, accessDenied = 5 };
  int m_cause = none;
  CString m_strFileName;
  // The framework's report of a file error: a message box naming the file and the cause.
  int ReportError(unsigned type = MB_OK) const {
    const ACHAR* cause = m_cause == fileNotFound   ? L"it was not found"
                         : m_cause == accessDenied ? L"access was denied"
                         : m_cause == badPath      ? L"the path is invalid"
                                                   : L"an unexpected error occurred";
    CString text;
    text.Format(L"%s could not be opened: %s.", m_strFileName.GetString(), cause);
    return simMessageBox(kOwnerFramework, kCaptionApplicationName, nullptr, text, type | MB_ICONEXCLAMATION);
  }
};

class CFile {
public:
  enum { modeRead = 0, shareDenyWrite = 0x20, typeText = 0x4000 };
};

// A text file read line by line: line ends stripped (CR LF as LF), 8-bit
// text converted from Windows-1252; others may read it meanwhile.
class CStdioFile : public CFile {
public:
  CStdioFile() = default;
  CStdioFile(const CStdioFile&) = delete;
  CStdioFile& operator=(const CStdioFile&) = delete;
  ~CStdioFile() { Close(); }
  bool Open(const ACHAR* path, unsigned flags, CFileException* error = nullptr) {
    (void)flags;
    Close();
    errno = 0;
#if defined(_WIN32)
    m_file = _wfopen(path ? path : L"", L"rb");
#else
    m_file = std::fopen(NarrowPath(path ? path : L"").c_str(), "rb");
#endif
    if (!m_file && error) {
      const int e = errno;
      error->m_cause = e == ENOENT   ? CFileException::fileNotFound
                       : e == EACCES ? CFileException::accessDenied
                                     : CFileException::generic;
      error->m_strFileName = path ? path : L"";
    }
    return m_file != nullptr;
  }
  bool ReadString(CString& line) {
    line.Empty();
    if (!m_file) return false;
    std::string bytes;
    int c;
    bool any = false;
    while ((c = std::fgetc(m_file)) != EOF) {
      any = true;
      if (c == '\n') break;
      bytes += static_cast<char>(c);
    }
    if (!any) return false;
    if (!bytes.empty() && bytes.back() == '\r') bytes.pop_back();
    line = AnsiToWide(bytes.data(), bytes.size());
    return true;
  }
  void Close() {
    if (m_file) std::fclose(m_file);
    m_file = nullptr;
  }

private:
  std::FILE* m_file = nullptr;
};

// Folder search: a wildcard pattern matched without case; the names come
// sorted by name, ignoring case. A search that runs out of memory finds
// nothing (FindFile answers false), as the platform's does.
class CFileFind {
public:
  bool FindFile(const ACHAR* pattern = L"*.*") {
    Close();
    try {
      const std::wstring full = pattern ? pattern : L"*.*";
      const size_t cut = full.find_last_of(kSeparators);
      m_folder = cut == std::wstring::npos ? std::wstring() : full.substr(0, cut + 1);
      std::wstring mask = cut == std::wstring::npos ? full : full.substr(cut + 1);
      if (mask == L"*.*") mask = L"*"; // as on Windows: also the names without a dot
      ListFolder(mask);
      if (mask == L"*") {
        m_found.push_back({L".", true});
        m_found.push_back({L"..", true});
      }
      std::sort(m_found.begin(), m_found.end(),
                [](const Found& a, const Found& b) { return Lower(a.name) < Lower(b.name); });
    } catch (...) {
      Close();
      return false;
    }
    m_next = 0;
    return !m_found.empty();
  }
  // Moves to the next name; false when it moved to the last one.
  bool FindNextFile() {
    if (m_next < m_found.size()) m_current = m_next++;
    return m_next < m_found.size();
  }
  CString GetFileName() const { return valid() ? CString(m_found[m_current].name) : CString(); }
  CString GetFilePath() const { return valid() ? CString(m_folder + m_found[m_current].name) : CString(); }
  CString GetFileTitle() const {
    if (!valid()) return CString();
    const std::wstring& n = m_found[m_current].name;
    const size_t dot = n.rfind(L'.');
    return CString(dot == std::wstring::npos ? n : n.substr(0, dot));
  }
  bool IsDots() const { return valid() && (m_found[m_current].name == L"." || m_found[m_current].name == L".."); }
  bool IsDirectory() const { return valid() && m_found[m_current].directory; }
  void Close() {
    m_found.clear();
    m_folder.clear();
    m_next = m_current = 0;
  }

  static std::wstring Lower(const std::wstring& s) {
    std::wstring out = s;
    for (auto& c : out) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return out;
  }
  // '*' any run, '?' one character, no case.
  static bool WildcardMatch(const ACHAR* s, const ACHAR* p) {
    const ACHAR* star = nullptr;
    const ACHAR* back = nullptr;
    while (*s) {
      if (*p == L'*') {
        star = p++;
        back = s;
      } else if (*p == L'?' ||
                 (*p && std::towlower(static_cast<wint_t>(*p)) == std::towlower(static_cast<wint_t>(*s)))) {
        ++p;
        ++s;
      } else if (star) {
        p = star + 1;
        s = ++back;
      } else {
        return false;
      }
    }
    while (*p == L'*') ++p;
    return *p == 0;
  }

private:
  struct Found {
    std::wstring name;
    bool directory;
  };
#if defined(_WIN32)
  static constexpr const ACHAR* kSeparators = L"\\/";
#else
  static constexpr const ACHAR* kSeparators = L"/";
#endif
  bool valid() const { return m_current < m_found.size() && m_next > 0; }
  // The names of m_folder that match `mask`, through the system's own listing
  // (whose steps allocate nothing that could end the process).
  void ListFolder(const std::wstring& mask) {
#if defined(_WIN32)
    _wfinddata_t data;
    const intptr_t handle = _wfindfirst((m_folder.empty() ? std::wstring(L".\\*") : m_folder + L"*").c_str(), &data);
    if (handle == -1) return;
    struct Closer {
      intptr_t handle;
      ~Closer() { _findclose(handle); }
    } closer{handle};
    do {
      const std::wstring name = data.name;
      if (name == L"." || name == L".." || !WildcardMatch(name.c_str(), mask.c_str())) continue;
      m_found.push_back({name, (data.attrib & _A_SUBDIR) != 0});
    } while (_wfindnext(handle, &data) == 0);
#else
    // Plain strings only: the path class of the library can leave itself
    // broken when an allocation fails inside it.
    std::string folder = simUtf8FromWide(m_folder.empty() ? std::wstring(L".") : m_folder);
    if (folder.back() != '/') folder += '/';
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    struct Closer {
      DIR* dir;
      ~Closer() { closedir(dir); }
    } closer{dir};
    std::string path;
    while (const dirent* entry = readdir(dir)) {
      const std::string bytes = entry->d_name;
      if (bytes == "." || bytes == "..") continue;
      const std::wstring name = simWideFromUtf8(bytes);
      if (!WildcardMatch(name.c_str(), mask.c_str())) continue;
      path = folder + bytes;
      struct stat status;
      m_found.push_back({name, stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)});
    }
#endif
  }
  std::wstring m_folder;
  std::vector<Found> m_found;
  size_t m_next = 0, m_current = 0;
};

// ---- resource source ---------------------------------------------------------------------------
// Makes `module` the resource source for its lifetime and restores the
// previous one however the scope ends.
class CResourceSourceGuard {
public:
  explicit CResourceSourceGuard(void* module) : m_saved(AfxGetResourceHandle()) { AfxSetResourceHandle(module); }
  ~CResourceSourceGuard() { AfxSetResourceHandle(m_saved); }
  CResourceSourceGuard(const CResourceSourceGuard&) = delete;
  CResourceSourceGuard& operator=(const CResourceSourceGuard&) = delete;

private:
  void* m_saved;
};

// Start-up of an extension library: nothing to do in a headless host.
struct AFX_EXTENSION_MODULE {
  void* module = nullptr;
};
inline bool AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, void* module) {
  state.module = module;
  return true;
}
inline void AfxTermExtensionModule(AFX_EXTENSION_MODULE& state) { state.module = nullptr; }

// ---- windows and dialogs ---------------------------------------------------------------------------
class CWnd {
public:
  virtual ~CWnd() = default;
  // A message box owned by this window; without a caption, the host
  // application's name is the caption.
  int MessageBox(const ACHAR* text, const ACHAR* caption = nullptr, unsigned type = MB_OK) {
    return simMessageBox(kOwnerDialog, caption ? kCaptionGiven : kCaptionApplicationName, caption, text, type);
  }
};

// A framework message box: the host application's name as caption.
inline int AfxMessageBox(const ACHAR* text, unsigned type = MB_OK) {
  return simMessageBox(kOwnerFramework, kCaptionApplicationName, nullptr, text, type);
}

struct SimComboModel {
  struct Entry {
    std::wstring text;
    intptr_t data = 0;
  };
  std::vector<Entry> entries;
  int selection = CB_ERR;
  bool sorted = false;
  bool enabled = true;
};

class CComboBox {
public:
  int AddString(const ACHAR* text) {
    if (!m) return CB_ERR;
    SimComboModel::Entry e{text ? text : L"", 0};
    size_t at = m->entries.size();
    if (m->sorted) {
      const std::wstring key = CFileFind::Lower(e.text);
      at = 0;
      while (at < m->entries.size() && CFileFind::Lower(m->entries[at].text) <= key) ++at;
    }
    m->entries.insert(m->entries.begin() + static_cast<std::ptrdiff_t>(at), e);
    return static_cast<int>(at);
  }
  int GetCount() const { return m ? static_cast<int>(m->entries.size()) : CB_ERR; }
  int GetCurSel() const { return m ? m->selection : CB_ERR; }
  int SetCurSel(int index) {
    if (!m) return CB_ERR;
    m->selection = index >= 0 && index < GetCount() ? index : CB_ERR;
    return m->selection;
  }
  int SetItemData(int index, uintptr_t data) {
    if (!valid(index)) return CB_ERR;
    m->entries[static_cast<size_t>(index)].data = static_cast<intptr_t>(data);
    return 0;
  }
  uintptr_t GetItemData(int index) const {
    return valid(index) ? static_cast<uintptr_t>(m->entries[static_cast<size_t>(index)].data)
                        : static_cast<uintptr_t>(CB_ERR);
  }
  void GetLBText(int index, CString& text) const {
    text = valid(index) ? CString(m->entries[static_cast<size_t>(index)].text) : CString();
  }
  int FindStringExact(int after, const ACHAR* text) const {
    if (!m || !text) return CB_ERR;
    const std::wstring key = CFileFind::Lower(text);
    for (int k = after + 1; k < GetCount(); ++k)
      if (CFileFind::Lower(m->entries[static_cast<size_t>(k)].text) == key) return k;
    return CB_ERR;
  }
  void ResetContent() {
    if (!m) return;
    m->entries.clear();
    m->selection = CB_ERR;
  }
  void EnableWindow(bool enable = true) {
    if (m) m->enabled = enable;
  }
  bool attached() const { return m != nullptr; }
  SimComboModel* m = nullptr;

private:
  bool valid(int index) const { return m && index >= 0 && index < GetCount(); }
};

// The tree control's model: items with text, data, images and children.
struct SimTreeItem {
  std::wstring text;
  uintptr_t data = 0;
  int image = 0, selectedImage = 0;
  SimTreeItem* parent = nullptr;
  std::vector<SimTreeItem*> children;
};
class CImageList;
struct SimTreeModel {
  std::vector<SimTreeItem*> roots;
  SimTreeItem* selection = nullptr;
  const CImageList* images = nullptr;        // the normal image list
  std::function<void(SimTreeItem*)> deleted; // the deletion notification, before the item goes
  SimTreeModel() = default;
  SimTreeModel(const SimTreeModel&) = delete;
  SimTreeModel& operator=(const SimTreeModel&) = delete;
  ~SimTreeModel() { clear(); }
  // Deletes an item and its children (children first), each announced.
  void remove(SimTreeItem* item) {
    while (!item->children.empty()) remove(item->children.back());
    if (deleted) deleted(item);
    auto& siblings = item->parent ? item->parent->children : roots;
    siblings.erase(std::find(siblings.begin(), siblings.end(), item));
    if (selection == item) selection = nullptr;
    delete item;
  }
  void clear() {
    while (!roots.empty()) remove(roots.back());
  }
  // The item at a path of texts joined by '\\' from the top, or null.
  SimTreeItem* find(const std::wstring& path) const {
    const std::vector<SimTreeItem*>* level = &roots;
    SimTreeItem* found = nullptr;
    size_t start = 0;
    while (true) {
      const size_t cut = path.find(L'\\', start);
      const std::wstring part = path.substr(start, cut == std::wstring::npos ? std::wstring::npos : cut - start);
      found = nullptr;
      for (SimTreeItem* item : *level)
        if (item->text == part) {
          found = item;
          break;
        }
      if (!found || cut == std::wstring::npos) return found;
      level = &found->children;
      start = cut + 1;
    }
  }
};

typedef SimTreeItem* HTREEITEM;
inline HTREEITEM const TVI_ROOT = nullptr;
enum { TVSIL_NORMAL = 0, ILC_COLOR16 = 0x10 };
typedef unsigned long COLORREF;
#ifndef RGB
#define RGB(r, g, b) (static_cast<COLORREF>((r) | ((g) << 8) | ((b) << 16)))
#endif

// Bitmaps and image lists draw nothing in a headless host: they keep what they
// were made of, so that a dialog's state shows it.
class CBitmap {
public:
  // The bitmap `id` of the current resource source; false when the source holds
  // none (or nothing that reads as a bitmap).
  bool LoadBitmap(int id) {
    m_id = m_width = m_height = m_bitsPerPixel = 0;
    size_t size = 0;
    const auto* dib = static_cast<const unsigned char*>(simFindBitmap(AfxGetResourceHandle(), id, &size));
    if (!dib || size < 40) return false;
    auto field = [dib](size_t at, size_t bytes) {
      uint32_t v = 0;
      for (size_t k = bytes; k-- > 0;) v = v << 8 | dib[at + k];
      return v;
    };
    const int32_t width = static_cast<int32_t>(field(4, 4)), height = static_cast<int32_t>(field(8, 4));
    const int bits = static_cast<int>(field(14, 2));
    if (field(0, 4) < 40 || width <= 0 || height == 0 || height == INT32_MIN || bits <= 0) return false;
    m_id = id;
    m_width = width;
    m_height = height < 0 ? -height : height;
    m_bitsPerPixel = bits;
    return true;
  }
  int resourceId() const { return m_id; } // 0 when nothing is loaded
  int width() const { return m_width; }
  int height() const { return m_height; }
  int bitsPerPixel() const { return m_bitsPerPixel; }

private:
  int m_id = 0, m_width = 0, m_height = 0, m_bitsPerPixel = 0;
};
class CImageList {
public:
  bool Create(int cx, int cy, unsigned flags, int initial, int grow) {
    (void)flags, (void)initial, (void)grow;
    m_cx = cx;
    m_images.clear();
    return cx > 0 && cy > 0;
  }
  // Adds the images of a loaded bitmap, each as wide as the list's images;
  // answers the index of the first, or -1 (nothing loaded, or too narrow).
  int Add(CBitmap* bitmap, COLORREF mask) {
    (void)mask;
    if (!bitmap || !bitmap->resourceId() || m_cx <= 0 || bitmap->width() < m_cx) return -1;
    const int first = GetImageCount();
    const std::wstring image = std::to_wstring(bitmap->resourceId()) + L" " + std::to_wstring(bitmap->width()) + L"x" +
                               std::to_wstring(bitmap->height()) + L" " + std::to_wstring(bitmap->bitsPerPixel()) +
                               L"-bit";
    for (int x = 0; x + m_cx <= bitmap->width(); x += m_cx) m_images.push_back(image);
    return first;
  }
  int GetImageCount() const { return static_cast<int>(m_images.size()); }
  // Each image as the bitmap it came from: its id, size and colour depth.
  const std::vector<std::wstring>& images() const { return m_images; }

private:
  int m_cx = 0;
  std::vector<std::wstring> m_images;
};

class CTreeCtrl {
public:
  HTREEITEM InsertItem(const ACHAR* text, int image, int selectedImage, HTREEITEM parent = TVI_ROOT) {
    if (!m) return nullptr;
    auto* item = new SimTreeItem;
    item->text = text ? text : L"";
    item->image = image;
    item->selectedImage = selectedImage;
    item->parent = parent;
    (parent ? parent->children : m->roots).push_back(item);
    return item;
  }
  bool SetItemData(HTREEITEM item, uintptr_t data) {
    if (!item) return false;
    item->data = data;
    return true;
  }
  uintptr_t GetItemData(HTREEITEM item) const { return item ? item->data : 0; }
  CString GetItemText(HTREEITEM item) const { return item ? CString(item->text) : CString(); }
  HTREEITEM GetParentItem(HTREEITEM item) const { return item ? item->parent : nullptr; }
  HTREEITEM GetRootItem() const { return m && !m->roots.empty() ? m->roots.front() : nullptr; }
  HTREEITEM GetChildItem(HTREEITEM item) const {
    return item && !item->children.empty() ? item->children.front() : nullptr;
  }
  HTREEITEM GetNextSiblingItem(HTREEITEM item) const {
    if (!item || !m) return nullptr;
    const auto& siblings = item->parent ? item->parent->children : m->roots;
    auto it = std::find(siblings.begin(), siblings.end(), item);
    return it == siblings.end() || it + 1 == siblings.end() ? nullptr : *(it + 1);
  }
  HTREEITEM GetSelectedItem() const { return m ? m->selection : nullptr; }
  bool SelectItem(HTREEITEM item) {
    if (!m) return false;
    m->selection = item;
    return true;
  }
  bool DeleteItem(HTREEITEM item) {
    if (!m || !item) return false;
    m->remove(item);
    return true;
  }
  bool DeleteAllItems() {
    if (!m) return false;
    m->clear();
    return true;
  }
  CImageList* SetImageList(CImageList* list, int which) {
    (void)which;
    CImageList* old = m_images;
    m_images = list;
    if (m) m->images = list;
    return old;
  }
  void RedrawWindow() {}
  bool attached() const { return m != nullptr; }
  SimTreeModel* m = nullptr;

private:
  CImageList* m_images = nullptr;
};

class CDialog;
// A push button of a dialog; bound to its control by DDX_Control.
class CButton {
public:
  inline void EnableWindow(bool enable = true);
  inline bool IsWindowEnabled() const;
  CDialog* m_dialog = nullptr;
  int m_id = 0;
};

class CDataExchange {
public:
  CDataExchange(CDialog* dialog, bool save) : m_pDlgWnd(dialog), m_bSaveAndValidate(save) {}
  CDialog* m_pDlgWnd;
  bool m_bSaveAndValidate;
};

class CDialog : public CWnd {
public:
  CDialog(int templateId, CWnd* parent = nullptr) : m_templateId(templateId), m_parent(parent) {}
  ~CDialog() override {
    for (auto& [id, tree] : m_trees) tree.deleted = nullptr;
  }

  // Runs the dialog modally: the template from the current resource source,
  // OnInitDialog, then the scripted user's actions until the dialog ends; a
  // script that runs out ends it as cancelled. -1 when there is no template.
  // When the run runs out of memory, the window is destroyed and the run ended
  // before the exception goes on to the caller.
  virtual intptr_t DoModal() {
    const SimDialogTemplate* t = simFindDialogTemplate(AfxGetResourceHandle(), m_templateId);
    if (!t) {
      log(L"template " + std::to_wstring(m_templateId) + L" not found in the current resource source");
      return -1;
    }
    simDialogRun(true);
    try {
      Run(*t);
      DestroyWindow();
    } catch (...) {
      m_open = false;
      try {
        DestroyWindow();
      } catch (...) {
        // The window's own steps are left; it is closed.
      }
      simDialogRun(false);
      throw;
    }
    ACHAR end[64]; // the closing line allocates nothing
    std::swprintf(end, 64, L"dialog %d: end %d", m_templateId, m_result);
    simLogDialog(end);
    simDialogRun(false);
    return m_result;
  }
  virtual bool OnInitDialog() {
    UpdateData(false);
    return true;
  }
  virtual void DoDataExchange(CDataExchange*) {}
  virtual void OnOK() {
    if (UpdateData(true)) EndDialog(IDOK);
  }
  virtual void OnCancel() { EndDialog(IDCANCEL); }
  // The message map: a notification from control `id`; answers whether it was handled.
  virtual bool OnCommand(int id, int notification) {
    if (notification != BN_CLICKED) return false;
    if (id == IDOK) OnOK();
    else if (id == IDCANCEL) OnCancel();
    else return false;
    return true;
  }
  // A notification with an item of a tree control; answers whether it was handled.
  virtual bool OnNotify(int id, int code, SimTreeItem* item, uintptr_t itemData) {
    (void)id, (void)code, (void)item, (void)itemData;
    return false;
  }
  // The host's query whether the dialog keeps the keyboard focus while the
  // cursor is over the drawing (non-zero: it does).
  virtual intptr_t OnAcadKeepFocus(uintptr_t wParam, intptr_t lParam) {
    (void)wParam, (void)lParam;
    return 0;
  }
  // Ends the window: its tree items are deleted (each announced).
  virtual bool DestroyWindow() {
    m_open = false;
    for (auto& [id, tree] : m_trees) tree.clear();
    return true;
  }
  void EndDialog(int result) {
    m_result = result;
    m_open = false;
  }
  // False when the exchange failed (also for lack of memory).
  bool UpdateData(bool save = true) {
    CDataExchange dx(this, save);
    try {
      DoDataExchange(&dx);
    } catch (...) {
      return false;
    }
    return true;
  }
  void SetDlgItemText(int id, const ACHAR* text) { m_texts[id] = text ? text : L""; }
  CString GetDlgItemText(int id) const {
    auto it = m_texts.find(id);
    return it == m_texts.end() ? CString() : CString(it->second);
  }
  SimComboModel* comboModel(int id) {
    auto it = m_combos.find(id);
    return it == m_combos.end() ? nullptr : &it->second;
  }
  SimTreeModel* treeModel(int id) {
    auto it = m_trees.find(id);
    return it == m_trees.end() ? nullptr : &it->second;
  }
  void EnableControl(int id, bool enable) {
    if (SimComboModel* combo = comboModel(id)) combo->enabled = enable;
    else m_enabled[id] = enable;
  }
  bool IsControlEnabled(int id) const {
    auto c = m_combos.find(id);
    if (c != m_combos.end()) return c->second.enabled;
    auto it = m_enabled.find(id);
    return it != m_enabled.end() && it->second;
  }
  bool isOpen() const { return m_open; }

protected:
  void log(const std::wstring& text) {
    simLogDialog((L"dialog " + std::to_wstring(m_templateId) + L": " + text).c_str());
  }

private:
  void Run(const SimDialogTemplate& tmpl) {
    const SimDialogTemplate* t = &tmpl;
    m_combos.clear();
    m_texts.clear();
    m_readOnly.clear();
    m_trees.clear();
    m_enabled.clear();
    m_buttons.clear();
    for (int i = 0; i < t->controlCount; ++i) {
      const SimDialogControl& c = t->controls[i];
      if (c.id < 0) continue;
      m_enabled[c.id] = true;
      if (c.kind == kTreeView) {
        const int id = c.id;
        m_trees[id].deleted = [this, id](SimTreeItem* item) { OnNotify(id, TVN_DELETEITEM, item, item->data); };
      } else if (c.kind == kPushButton || c.kind == kDefPushButton) {
        m_buttons[c.id] = c.text ? c.text : L"";
      } else if (c.kind == kDropList || c.kind == kSortedDropList) {
        SimComboModel& model = m_combos[c.id];
        model.sorted = c.kind == kSortedDropList;
        if (c.initItem) model.entries.push_back({c.initItem, 0});
      } else {
        m_texts[c.id] = c.text ? c.text : L"";
        if (c.kind == kReadOnlyEdit) m_readOnly[c.id] = true;
      }
    }
    m_open = true;
    m_result = IDCANCEL;
    log(L"open " + std::to_wstring(m_templateId) + L" \"" + (t->title ? t->title : L"") + L"\" owner " +
        (m_parent == acedGetAcadFrame() ? L"host main frame"
         : m_parent                     ? L"window"
                                        : L"none"));
    OnInitDialog();
    SimDialogAction a;
    while (m_open) {
      if (!simNextDialogAction(&a)) {
        log(L"script exhausted: ends as cancelled");
        EndDialog(IDCANCEL);
        break;
      }
      apply(a);
    }
  }
  void apply(const SimDialogAction& a) {
    SimComboModel* combo = comboModel(a.control);
    switch (a.kind) {
    case kActionSelectIndex:
    case kActionSelectText: {
      int index = a.index;
      if (combo && a.kind == kActionSelectText) {
        CComboBox box;
        box.m = combo;
        index = box.FindStringExact(-1, a.text);
      }
      if (!combo || index < 0 || index >= static_cast<int>(combo->entries.size())) {
        log(L"select " + std::to_wstring(a.control) + L" refused: no such entry");
        return;
      }
      combo->selection = index;
      log(L"select " + std::to_wstring(a.control) + L" " + std::to_wstring(index) + L" \"" +
          combo->entries[static_cast<size_t>(index)].text + L"\"");
      OnCommand(a.control, CBN_SELCHANGE);
      return;
    }
    case kActionType:
      if (!m_texts.count(a.control) || m_readOnly.count(a.control)) {
        log(L"type " + std::to_wstring(a.control) + L" refused");
        return;
      }
      m_texts[a.control] = a.text;
      log(L"type " + std::to_wstring(a.control) + L" \"" + a.text + L"\"");
      OnCommand(a.control, EN_CHANGE);
      return;
    case kActionClick:
      if (m_buttons.count(a.control) && !IsControlEnabled(a.control)) {
        log(L"click " + std::to_wstring(a.control) + L" refused: disabled");
        return;
      }
      log(L"click " + std::to_wstring(a.control));
      OnCommand(a.control, BN_CLICKED);
      return;
    case kActionSelectTree: {
      SimTreeModel* tree = treeModel(a.control);
      SimTreeItem* item = tree ? tree->find(a.text) : nullptr;
      if (!item) {
        log(L"select " + std::to_wstring(a.control) + L" refused: no item \"" + a.text + L"\"");
        return;
      }
      tree->selection = item;
      log(L"select " + std::to_wstring(a.control) + L" \"" + a.text + L"\"");
      return;
    }
    case kActionHover: log(std::wstring(L"keep focus ") + (OnAcadKeepFocus(0, 0) ? L"yes" : L"no")); return;
    case kActionSnapshot: log(L"state " + snapshot()); return;
    case kActionCall: simRunDialogCall(a.index); return;
    default:
      log(L"close");
      OnCancel();
      return;
    }
  }

  // Every control's state: texts quoted, combo entries in brackets with the
  // selection marked '*', tree items nested in braces after the images of the
  // tree's image list in brackets, disabled controls marked '~'.
  std::wstring snapshot() const {
    std::map<int, std::wstring> parts;
    for (const auto& [id, text] : m_texts) parts[id] = L"\"" + text + L"\"";
    for (const auto& [id, combo] : m_combos) {
      std::wstring p = L"[";
      for (size_t k = 0; k < combo.entries.size(); ++k)
        p += (k ? L"|" : L"") + std::wstring(static_cast<int>(k) == combo.selection ? L"*" : L"") +
             combo.entries[k].text;
      parts[id] = p + L"]";
    }
    for (const auto& [id, tree] : m_trees) {
      std::wstring images;
      if (tree.images) {
        for (const std::wstring& image : tree.images->images()) images += (images.empty() ? L"" : L"|") + image;
        images = L"[" + images + L"]";
      }
      parts[id] = images + treeText(tree.roots, tree.selection);
    }
    for (const auto& [id, caption] : m_buttons) parts[id] = caption;
    std::wstring out;
    for (const auto& [id, p] : parts)
      out += (out.empty() ? L"" : L" ") + std::to_wstring(id) + (IsControlEnabled(id) ? L"=" : L"~") + p;
    return out;
  }
  static std::wstring treeText(const std::vector<SimTreeItem*>& items, const SimTreeItem* selection) {
    std::wstring out = L"{";
    for (size_t k = 0; k < items.size(); ++k) {
      out += (k ? L"|" : L"") + std::wstring(items[k] == selection ? L"*" : L"") + items[k]->text;
      if (!items[k]->children.empty()) out += treeText(items[k]->children, selection);
    }
    return out + L"}";
  }

  int m_templateId;
  CWnd* m_parent;
  bool m_open = false;
  int m_result = IDCANCEL;
  std::map<int, SimComboModel> m_combos;
  std::map<int, std::wstring> m_texts;
  std::map<int, bool> m_readOnly;
  std::map<int, SimTreeModel> m_trees;
  std::map<int, bool> m_enabled;
  std::map<int, std::wstring> m_buttons;
};

// The host's dialog classes: named dialog data kept by the host for the
// session, and the hand-over of the screen to the drawing editor.
class CAdUiDialog : public CDialog {
public:
  using CDialog::CDialog;
  void SetDialogName(const ACHAR* name) { m_dialogName = name ? name : L""; }
  bool GetDialogData(const ACHAR* key, CString& value) const {
    const int n = simGetDialogData(m_dialogName.c_str(), key, nullptr, 0);
    if (n < 0) return false;
    std::wstring text(static_cast<size_t>(n) + 1, L'\0');
    simGetDialogData(m_dialogName.c_str(), key, text.data(), text.size());
    text.resize(static_cast<size_t>(n));
    value = text;
    return true;
  }
  void SetDialogData(const ACHAR* key, const ACHAR* value) { simSetDialogData(m_dialogName.c_str(), key, value); }
  void BeginEditorCommand() { simEditorHandover(kEditorBegin, false); }
  void CompleteEditorCommand(bool restoreDialogs = true) { simEditorHandover(kEditorComplete, restoreDialogs); }
  void CancelEditorCommand() { simEditorHandover(kEditorCancel, true); }

private:
  std::wstring m_dialogName;
};
class CAcUiDialog : public CAdUiDialog {
public:
  CAcUiDialog(int templateId, CWnd* parent = nullptr, void* resources = nullptr) : CAdUiDialog(templateId, parent) {
    (void)resources;
  }
};

void CButton::EnableWindow(bool enable) {
  if (m_dialog) m_dialog->EnableControl(m_id, enable);
}
bool CButton::IsWindowEnabled() const { return m_dialog && m_dialog->IsControlEnabled(m_id); }

// The host's own combo box class.
class CAcUiComboBox : public CComboBox {};

// Data exchange between a dialog's controls and its members.
inline void DDX_Control(CDataExchange* dx, int id, CComboBox& combo) { combo.m = dx->m_pDlgWnd->comboModel(id); }
inline void DDX_Control(CDataExchange* dx, int id, CTreeCtrl& tree) { tree.m = dx->m_pDlgWnd->treeModel(id); }
inline void DDX_Control(CDataExchange* dx, int id, CButton& button) {
  button.m_dialog = dx->m_pDlgWnd;
  button.m_id = id;
}
inline void DDX_Text(CDataExchange* dx, int id, CString& value) {
  if (dx->m_bSaveAndValidate) value = dx->m_pDlgWnd->GetDlgItemText(id);
  else dx->m_pDlgWnd->SetDlgItemText(id, value);
}
inline void DDX_CBIndex(CDataExchange* dx, int id, int& index) {
  CComboBox box;
  box.m = dx->m_pDlgWnd->comboModel(id);
  if (dx->m_bSaveAndValidate) index = box.GetCurSel();
  else box.SetCurSel(index);
}
// Saving takes the selected entry's text; loading selects the entry of that text.
inline void DDX_CBString(CDataExchange* dx, int id, CString& value) {
  CComboBox box;
  box.m = dx->m_pDlgWnd->comboModel(id);
  if (dx->m_bSaveAndValidate) {
    box.GetLBText(box.GetCurSel(), value);
  } else {
    const int k = box.FindStringExact(-1, value);
    if (k != CB_ERR) box.SetCurSel(k);
  }
}
