// Documents and files in process: loading into and saving from the real edit control, the
// status parts, the file commands, the save prompt and the recent files menu, under Wine's
// null display driver. The dialogs themselves are driven by the robot.
#include "documents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "test_support.h"
#include "testing/deadline.h"
#include "text/word_wrap.h"
#include "view_settings.h"

namespace {

using namespace std::string_literals;

using test_support::EditText;
using test_support::g_answers;
using test_support::g_boxes;
using test_support::Pump;
using test_support::StatusPart;

std::wstring g_dialogFile; // what the file dialogs are given; empty: they are cancelled

// The file dialogs (known by their file name box) are given g_dialogFile and recorded as
// "dialog <caption>" among the message boxes; a box of their own is a message box.
bool AnswerFileDialogs(HWND dialog, const std::wstring& caption) {
  constexpr int kFileNameBox = 0x47C;
  if ((caption != L"Save As" && caption != L"Open") || !GetDlgItem(dialog, kFileNameBox)) return false;
  static HWND answered = nullptr;
  if (dialog == answered) {
    // Active again after a box of its own: a dialog that stays open is cancelled (one that ends
    // never sees this).
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    return true;
  }
  answered = dialog;
  g_boxes.push_back({L"dialog " + caption, L""});
  if (!g_dialogFile.empty()) SetDlgItemTextW(dialog, kFileNameBox, g_dialogFile.c_str());
  PostMessageW(dialog, WM_COMMAND, g_dialogFile.empty() ? IDCANCEL : IDOK, 0);
  g_dialogFile.clear();
  return true;
}

// The boxes shown so far, each as "caption: text" (a file dialog as "dialog <caption>").
std::vector<std::wstring> Boxes() {
  std::vector<std::wstring> shown;
  for (const auto& box : g_boxes) shown.push_back(box.text.empty() ? box.caption : box.caption + L": " + box.text);
  return shown;
}

std::wstring TempFolder() {
  wchar_t folder[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, folder);
  std::wstring path = std::wstring(folder) + L"zururuv-documents\\";
  CreateDirectoryW(path.c_str(), nullptr);
  return path;
}

void WriteBytes(const std::wstring& path, const std::string& bytes) {
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  std::ofstream(path.c_str(), std::ios::binary | std::ios::trunc) << bytes;
}

std::string ReadBytes(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::wstring Status() { return StatusPart(1) + L"|" + StatusPart(2) + L"|" + StatusPart(3); }

class Documents : public test_support::EditorWindowTest {
protected:
  void SetUp() override {
    EditorWindowTest::SetUp();
    ClearRecentFiles();
    g_dialogFile.clear();
    test_support::g_otherDialogs = AnswerFileDialogs;
    folder_ = TempFolder();
    ASSERT_NE(Start(), nullptr);
  }
  void TearDown() override {
    g_saveAnsiEncoder = zururuv::EncodeSystemAnsi;
    g_saveFileCalls = {};
    EditorWindowTest::TearDown();
  }
  std::wstring File(const std::wstring& name, const std::string& bytes) {
    const std::wstring path = folder_ + name;
    WriteBytes(path, bytes);
    return path;
  }
  // A modified document with the text, named after a file that holds the old bytes (its name
  // within the test's folder); its path.
  std::wstring ModifiedDocument(const std::wstring& name, const std::string& oldBytes, const wchar_t* text) {
    const std::wstring path = File(name, oldBytes);
    wcscpy(g_document.path, path.c_str());
    wcscpy(g_document.title, name.substr(name.find_last_of(L'\\') + 1).c_str());
    SetWindowTextW(g_shell.editControl, text);
    SetDocModified(1);
    return path;
  }
  std::wstring folder_;
};

TEST_F(Documents, LoadSetsTextFlagsAndStatusParts) {
  struct Case {
    const char* name;
    std::string bytes;
    int autounix;
    const wchar_t* message; // nullptr: loaded without message
    std::wstring text;      // after the posted conversion, if any
    const wchar_t* status;  // parts 1, 2 and 3
    bool recent;
  } cases[] = {
      {"empty file", ""s, 0, nullptr, L"", L"ANSI||", true},
      {"mark alone", "\xFF\xFE"s, 0, nullptr, L"", L"Unicode||", true},
      {"big-endian", "\xFE\xFF\0A\0\n"s, 0, nullptr, L"A\n", L"Unicode||", true},
      {"UNIX file converted", "a\nb\n"s, 1, nullptr, L"a\r\nb\r\n", L"ANSI|UNIX|Mod", true},
      {"one CR LF: no UNIX", "a\nb\r\n"s, 1, nullptr, L"a\nb\r\n", L"ANSI||", true},
      {"UNIX without autounix", "a\nb"s, 0, nullptr, L"a\nb", L"ANSI||", true},
      {"zero byte first", "\0ab\n"s, 1, L"Warning: %s is a binary file. Some characters have been modified.", L" ab\n",
       L"ANSI||", false},
      {"odd length",
       "\xFF\xFE"
       "A\0B"s,
       0,
       L"Length of the file differs from length of the loaded text.\nThe file contains some unprintable characters or "
       L"was not loaded completely.",
       L"AB", L"Unicode||", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearRecentFiles();
    SetDocModified(0);
    SetDocUnix(0);
    g_settings.autounix = c.autounix;
    const std::wstring path = File(L"load.txt", c.bytes);
    const wchar_t* message = LoadTextFile(g_shell.editControl, path.c_str());
    EXPECT_STREQ(message, c.message);
    Pump(); // the conversion of a UNIX file is posted
    EXPECT_EQ(EditText(), c.text);
    EXPECT_EQ(Status(), c.status);
    EXPECT_EQ(HasRecentFiles(), c.recent ? 1 : 0);
  }
}

TEST_F(Documents, FailedReadsLeaveTheEditControlAlone) {
  SetWindowTextW(g_shell.editControl, L"kept");
  EXPECT_STREQ(LoadTextFile(g_shell.editControl, (folder_ + L"missing.txt").c_str()), L"Could not read file %s!");
  // A file beyond what the edit control can hold, as a sparse file: 4 GiB + 5 bytes would be
  // 5 bytes to a 32-bit size.
  const std::wstring huge = folder_ + L"huge.txt";
  HANDLE file = CreateFileW(huge.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  LARGE_INTEGER size = {};
  size.QuadPart = (1LL << 32) + 5;
  ASSERT_TRUE(SetFilePointerEx(file, size, nullptr, FILE_BEGIN));
  ASSERT_TRUE(SetEndOfFile(file));
  CloseHandle(file);
  EXPECT_STREQ(LoadTextFile(g_shell.editControl, huge.c_str()), L"Out of Memory!");
  DeleteFileW(huge.c_str());
  EXPECT_EQ(EditText(), L"kept");
  EXPECT_EQ(HasRecentFiles(), 0);
}

TEST_F(Documents, SaveWritesTheSelectedFormAndRoundTripsKeepTheBytes) {
  const std::string fixtures[] = {
      "plain\r\ntext\r\n"s,
      "\xFF\xFE"
      "a\0\r\0\n\0\x00\x4E"s,
      "\x80\xE9\xFF \xA0"s,
      "lf\nonly\n"s,
      "\xFF\xFE"
      "u\0\n\0"s,
      "\xFE\xFF\0a\0\r\0\n\x4E\x00"s, // big-endian stays big-endian
      "\xFE\xFF\0u\0\n"s,
      "mixed\r\nand\nlone\r"s,
      "one\ntwo\rstill two\n"s, // a UNIX file with a CR that ends no line
      "\xFF\xFE"
      "\r\0a\0\n\0\r\0"s,
  };
  g_settings.autounix = 1;
  for (const std::string& bytes : fixtures) {
    const std::wstring path = File(L"round.txt", bytes);
    ASSERT_EQ(LoadTextFile(g_shell.editControl, path.c_str()), nullptr);
    Pump();
    ASSERT_EQ(SaveTextFile(g_shell.editControl, (folder_ + L"round-saved.txt").c_str()), nullptr);
    EXPECT_EQ(ReadBytes(folder_ + L"round-saved.txt"), bytes);
  }
  SetWindowTextW(g_shell.editControl, L"a\r\nb");
  SetDocUnicode(1);
  SetDocUnix(1);
  ASSERT_EQ(SaveTextFile(g_shell.editControl, (folder_ + L"form.txt").c_str()), nullptr);
  EXPECT_EQ(ReadBytes(folder_ + L"form.txt"),
            "\xFF\xFE"
            "a\0\n\0b\0"s);
  SetDocUnicode(0);
  SetDocUnix(0);
  ASSERT_EQ(SaveTextFile(g_shell.editControl, (folder_ + L"form.txt").c_str()), nullptr);
  EXPECT_EQ(ReadBytes(folder_ + L"form.txt"), "a\r\nb"s);
}

// Names of the files of a folder that match the pattern, sorted.
std::vector<std::wstring> FilesIn(const std::wstring& folder, const wchar_t* pattern = L"*") {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found = {};
  HANDLE search = FindFirstFileW((folder + pattern).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
  while (FindNextFileW(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end());
  return names;
}

// Names of the temporary files a save left behind in the folder.
std::vector<std::wstring> TempFilesIn(const std::wstring& folder) { return FilesIn(folder, L"~z*.tmp"); }

TEST_F(Documents, FailedSaveKeepsTheOldFile) {
  SetWindowTextW(g_shell.editControl, L"new text");
  // A read-only file is not replaced.
  const std::wstring locked = File(L"locked.txt", "old text");
  SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_STREQ(SaveTextFile(g_shell.editControl, locked.c_str()), L"Could not write file %s!");
  EXPECT_EQ(ReadBytes(locked), "old text");
  SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_NORMAL);
  // A folder name in the place of the file.
  const std::wstring folderTarget = folder_ + L"a folder";
  CreateDirectoryW(folderTarget.c_str(), nullptr);
  EXPECT_STREQ(SaveTextFile(g_shell.editControl, folderTarget.c_str()), L"Could not write file %s!");
  EXPECT_EQ(GetFileAttributesW(folderTarget.c_str()) & FILE_ATTRIBUTE_DIRECTORY,
            static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_TRUE(TempFilesIn(folder_).empty());
  EXPECT_EQ(SaveTextFile(g_shell.editControl, (folder_ + L"missing folder\\x.txt").c_str()),
            std::wstring(L"Could not write file %s!"));
}

BOOL WINAPI MoveNothing(const wchar_t*, const wchar_t*, DWORD) {
  SetLastError(ERROR_ACCESS_DENIED);
  return FALSE;
}
// The old file is removed by another before the rename, which then fails.
BOOL WINAPI MoveAfterTheOldFileWasRemoved(const wchar_t*, const wchar_t* to, DWORD) {
  DeleteFileW(to);
  SetLastError(ERROR_ACCESS_DENIED);
  return FALSE;
}

TEST_F(Documents, AFailedRenameLeavesEveryTextOnDiskAndSaysWhere) {
  const std::wstring folder = folder_ + L"replace\\";
  CreateDirectoryW(folder.c_str(), nullptr);
  const std::wstring failed = L"NIB Zururuv: Could not write file replaced.txt!";
  struct Case {
    const char* name;
    decltype(&MoveFileExW) move;
    const char* saved;               // the bytes under the file's name afterwards; "" when there is none
    const wchar_t* message;          // shown before `failed`, with <new> for the file of the new text
    std::vector<std::string> beside; // the bytes of the other files of the folder, sorted
  } cases[] = {
      {"the old file kept", MoveNothing, "old text", nullptr, {}},
      {"the old file removed meanwhile",
       MoveAfterTheOldFileWasRemoved,
       "",
       L"NIB Zururuv: The old file has been removed, and the new text could not take its name: it is in <new>.",
       {"new text"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::wstring& name : FilesIn(folder)) DeleteFileW((folder + name).c_str());
    g_boxes.clear();
    const std::wstring path = ModifiedDocument(L"replace\\replaced.txt", "old text", L"new text");
    g_saveFileCalls = {CreateFileW, c.move};
    EXPECT_EQ(Command(IDM_SAVE), 3);
    g_saveFileCalls = {};
    EXPECT_EQ(ReadBytes(path), c.saved);
    std::vector<std::string> beside;
    std::wstring message = c.message ? c.message : L"";
    for (const std::wstring& name : FilesIn(folder)) {
      if (name == L"replaced.txt") continue;
      beside.push_back(ReadBytes(folder + name));
      const std::wstring mark = L"<new>";
      if (message.find(mark) != std::wstring::npos) message.replace(message.find(mark), mark.size(), folder + name);
    }
    EXPECT_EQ(beside, c.beside);
    std::vector<std::wstring> boxes;
    if (c.message) boxes.push_back(message);
    boxes.push_back(failed);
    EXPECT_EQ(Boxes(), boxes);
    EXPECT_EQ(StatusPart(3), L"Mod");
  }
}

// What the name of the file being saved held at each instant the save's file calls let a test see:
// before and after each of them. A save killed at any point leaves one of these states on disk.
std::wstring g_watched;
std::vector<std::string> g_seen;
void See() {
  g_seen.push_back(GetFileAttributesW(g_watched.c_str()) == INVALID_FILE_ATTRIBUTES ? "<none>" : ReadBytes(g_watched));
}
HANDLE WINAPI CreateSeen(const wchar_t* name, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security,
                         DWORD disposition, DWORD flags, HANDLE templateFile) {
  See();
  HANDLE file = CreateFileW(name, access, share, security, disposition, flags, templateFile);
  See();
  return file;
}
BOOL WINAPI MoveSeen(const wchar_t* from, const wchar_t* to, DWORD flags) {
  See();
  const BOOL moved = MoveFileExW(from, to, flags);
  See();
  return moved;
}

// Killed between any two of its steps, a save leaves the old text or the new one under the name.
TEST_F(Documents, TheNameHoldsAWholeTextAtEveryStepOfASave) {
  const std::wstring path = ModifiedDocument(L"steps.txt", "old text", L"new text");
  g_watched = path;
  g_seen.clear();
  g_saveFileCalls = {CreateSeen, MoveSeen};
  EXPECT_EQ(Command(IDM_SAVE), 0);
  g_saveFileCalls = {};
  ASSERT_FALSE(g_seen.empty());
  for (const std::string& seen : g_seen) EXPECT_TRUE(seen == "old text" || seen == "new text") << seen;
  EXPECT_EQ(g_seen.back(), "new text");
  EXPECT_TRUE(TempFilesIn(folder_).empty());
}

// The temporary files that saves of a file left (killed while they wrote) go at its next save; the
// temporary files of other names, one still open, and other files that look alike stay.
std::wstring g_tempOfSave; // the temporary file whose rename was seen last
BOOL WINAPI MoveNoting(const wchar_t* from, const wchar_t* to, DWORD flags) {
  g_tempOfSave = from;
  return MoveFileExW(from, to, flags);
}

TEST_F(Documents, ASaveRemovesTheTemporaryFilesThatEarlierSavesOfItsFileLeft) {
  const std::wstring folder = folder_ + L"stale\\";
  CreateDirectoryW(folder.c_str(), nullptr);
  for (const std::wstring& name : FilesIn(folder)) DeleteFileW((folder + name).c_str());
  // The form of the temporary files of each name, from a save of it.
  g_saveFileCalls = {CreateFileW, MoveNoting};
  std::wstring prefixOf[2];
  const wchar_t* const names[2] = {L"stale\\a.txt", L"stale\\b.txt"};
  for (int i = 0; i < 2; ++i) {
    ModifiedDocument(names[i], "old text", L"new text");
    ASSERT_EQ(Command(IDM_SAVE), 0);
    const std::wstring temp = g_tempOfSave.substr(g_tempOfSave.find_last_of(L'\\') + 1);
    ASSERT_EQ(temp.size(), 18u) << temp;
    prefixOf[i] = temp.substr(0, 10);
  }
  g_saveFileCalls = {};
  const std::string partial(1 << 20, 'p'); // a save killed while it wrote
  const std::vector<std::wstring> stale = {prefixOf[0] + L"0001.tmp", prefixOf[0] + L"beef.tmp"};
  const std::vector<std::wstring> kept = {prefixOf[0] + L"0002.tmp", // open: a save still writing it
                                          prefixOf[1] + L"0001.tmp", // another file's
                                          prefixOf[0] + L"00g1.tmp",
                                          prefixOf[0] + L"0001.tmp.txt",
                                          L"~z1234.tmp",
                                          L"~z" + prefixOf[0].substr(2, 8) + L".tmp"};
  for (const auto& name : stale) File(L"stale\\" + name, partial);
  for (const auto& name : kept) File(L"stale\\" + name, "kept");
  HANDLE open = CreateFileW((folder + kept[0]).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(open, INVALID_HANDLE_VALUE);
  const std::wstring path = ModifiedDocument(names[0], "old text", L"newer text");
  EXPECT_EQ(Command(IDM_SAVE), 0);
  CloseHandle(open);
  EXPECT_EQ(ReadBytes(path), "newer text");
  std::vector<std::wstring> expected = kept;
  expected.push_back(L"a.txt");
  expected.push_back(L"b.txt");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(FilesIn(folder), expected);
  for (const auto& name : kept) EXPECT_EQ(ReadBytes(folder + name), "kept") << std::string(name.begin(), name.end());
}

// Held open by another without leave to delete it, the file cannot be replaced; the save leaves
// nothing behind (Wine's replacement without a backup name left an empty file of its own).
TEST_F(Documents, AFileHeldOpenIsNotReplacedAndNothingIsLeftBeside) {
  const std::wstring folder = folder_ + L"held\\";
  CreateDirectoryW(folder.c_str(), nullptr);
  for (const std::wstring& name : FilesIn(folder)) DeleteFileW((folder + name).c_str());
  const std::wstring path = ModifiedDocument(L"held\\held.txt", "old text", L"new text");
  HANDLE held = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const LRESULT result = Command(IDM_SAVE);
  CloseHandle(held);
  EXPECT_EQ(result, 3);
  EXPECT_EQ(Boxes(), std::vector<std::wstring>{L"NIB Zururuv: Could not write file held.txt!"});
  EXPECT_EQ(ReadBytes(path), "old text");
  EXPECT_EQ(FilesIn(folder), std::vector<std::wstring>{L"held.txt"});
  EXPECT_EQ(StatusPart(3), L"Mod");
}

// The system's conversion as it behaves for code page 65001 (UTF-8), which refuses every flag but
// one; Wine's own takes the flag, so the refusal is played here.
int __stdcall ConvertLikeUtf8(unsigned codePage, unsigned long flags, const wchar_t* text, int length, char* bytes,
                              int capacity, const char* defaultChar, int* usedDefault) {
  if (flags & ~static_cast<unsigned long>(WC_ERR_INVALID_CHARS)) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  return WideCharToMultiByte(codePage, flags, text, length, bytes, capacity, defaultChar, usedDefault);
}
int __stdcall ConvertNothing(unsigned, unsigned long, const wchar_t*, int, char*, int, const char*, int*) {
  SetLastError(ERROR_INVALID_PARAMETER);
  return 0;
}

TEST_F(Documents, SavingInAUtf8AnsiCodePageWritesUtf8) {
  g_saveAnsiEncoder = [](std::u16string_view text, std::string& bytes) {
    return zururuv::EncodeInCodePage(65001, text, bytes, ConvertLikeUtf8);
  };
  const std::wstring path = ModifiedDocument(L"utf8.txt", "old text", L"Gr\u00FC\u00DFe \u20AC\r\n\u4E00");
  EXPECT_EQ(Command(IDM_SAVE), 0);
  EXPECT_EQ(ReadBytes(path),
            "Gr\xC3\xBC\xC3\x9F"
            "e \xE2\x82\xAC\r\n\xE4\xB8\x80");
  EXPECT_TRUE(g_boxes.empty());
  EXPECT_EQ(StatusPart(3), L"");
}

TEST_F(Documents, AFailedConversionKeepsTheFileAndTheModifiedDocument) {
  g_saveAnsiEncoder = [](std::u16string_view text, std::string& bytes) {
    return zururuv::EncodeInCodePage(1252, text, bytes, ConvertNothing);
  };
  const std::wstring path = ModifiedDocument(L"convert.txt", "old text", L"new text");
  EXPECT_EQ(Command(IDM_SAVE), 3) << "reported";
  EXPECT_EQ(ReadBytes(path), "old text");
  EXPECT_EQ(Boxes(),
            (std::vector<std::wstring>{L"NIB Zururuv: The text could not be converted to the system code page.",
                                       L"NIB Zururuv: Could not write file convert.txt!"}));
  EXPECT_EQ(StatusPart(3), L"Mod");
  EXPECT_EQ(g_document.modified, 1);
  EXPECT_TRUE(TempFilesIn(folder_).empty());
}

// UTF-16 little-endian bytes of a text, with the byte-order mark.
std::string UnicodeBytes(const std::wstring& text) {
  std::string bytes = "\xFF\xFE";
  for (wchar_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}

const wchar_t kBeyondAnsi[] = L"Gr\u00FC\u00DFe \u03A9 \u4E2D\u6587 \U0001F600";

TEST_F(Documents, AnAnsiSaveThatWouldReplaceCharactersAsksFirst) {
  if (zururuv::SystemAnsiCodePage() != 1252) GTEST_SKIP() << "code page " << zururuv::SystemAnsiCodePage();
  const std::wstring question =
      L"NIB Zururuv: Some characters of replace.txt cannot be stored in the ANSI code page: saved as ANSI, they "
      L"would be replaced.\n\nYes: save in Unicode instead\nNo: save as ANSI anyway\nCancel: do not save";
  struct Case {
    int answer;
    LRESULT result;
    std::string bytes;
    const wchar_t* status;
  } cases[] = {
      {IDYES, 0, UnicodeBytes(kBeyondAnsi), L"Unicode||"},
      {IDNO, 0, "\x47\x72\xFC\xDF\x65\x20\x3F\x20\x3F\x3F\x20\x3F\x3F"s, L"ANSI||"},
      {IDCANCEL, 1, "old text"s, L"ANSI||Mod"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    g_boxes.clear();
    SetDocUnicode(0);
    const std::wstring path = ModifiedDocument(L"replace.txt", "old text", kBeyondAnsi);
    g_answers = {c.answer};
    EXPECT_EQ(Command(IDM_SAVE), c.result);
    EXPECT_EQ(ReadBytes(path), c.bytes);
    EXPECT_EQ(Status(), c.status);
    EXPECT_EQ(Boxes(), std::vector<std::wstring>{question});
    EXPECT_TRUE(TempFilesIn(folder_).empty());
  }
  // Cancel in the prompt of a closing document keeps the window.
  g_boxes.clear();
  g_answers = {IDYES, IDCANCEL};
  EXPECT_EQ(PromptSaveChanges(g_shell.mainWindow, g_document.title), IDCANCEL);
  EXPECT_EQ(Boxes().size(), 2u);
  // A text that the code page holds is saved without a question.
  g_boxes.clear();
  const std::wstring path = ModifiedDocument(L"replace.txt", "old text", L"Gr\u00FC\u00DFe \u20AC");
  EXPECT_EQ(Command(IDM_SAVE), 0);
  EXPECT_EQ(ReadBytes(path),
            "Gr\xFC\xDF"
            "e \x80"s);
  EXPECT_TRUE(g_boxes.empty());
}

TEST_F(Documents, IncludeFromFileKeepsAUnicodeDocumentUnicode) {
  const std::wstring path = ModifiedDocument(L"unicode.txt", "old text", kBeyondAnsi);
  SetDocUnicode(1);
  const int end = GetWindowTextLengthW(g_shell.editControl);
  SendMessageW(g_shell.editControl, EM_SETSEL, end, end);
  // A file it cannot include changes nothing, its form included.
  g_dialogFile = File(L"include-zero.txt", "a\0b"s);
  EXPECT_EQ(Command(IDM_INCLUDEFILE), 3);
  EXPECT_EQ(Status(), L"Unicode||Mod");
  // An ANSI file is taken in as text of the Unicode document.
  g_dialogFile = File(L"include-ansi.txt", " caf\xE9"s);
  EXPECT_EQ(Command(IDM_INCLUDEFILE), 0);
  EXPECT_EQ(Status(), L"Unicode||Mod");
  g_boxes.clear();
  EXPECT_EQ(Command(IDM_SAVE), 0);
  EXPECT_EQ(ReadBytes(path), UnicodeBytes(std::wstring(kBeyondAnsi) + L" caf\u00E9"));
  EXPECT_TRUE(g_boxes.empty());
}

// The attributes of a file survive a save (Wine keeps hidden and system, not read-only files,
// which are not replaced).
TEST_F(Documents, SaveKeepsTheAttributesOfTheFile) {
  const std::wstring path = ModifiedDocument(L"attributes.txt", "old text", L"new text");
  const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
  ASSERT_TRUE(SetFileAttributesW(path.c_str(), kept));
  ASSERT_EQ(GetFileAttributesW(path.c_str()), kept);
  EXPECT_EQ(Command(IDM_SAVE), 0);
  EXPECT_EQ(ReadBytes(path), "new text");
  EXPECT_EQ(GetFileAttributesW(path.c_str()), kept);
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Windows refuses paths of MAX_PATH characters and more that lack the "\\?\" form (Wine takes
// them): these calls keep that rule.
bool TooLongForWindows(const wchar_t* path) { return wcsncmp(path, L"\\\\?\\", 4) != 0 && wcslen(path) >= MAX_PATH; }
HANDLE WINAPI CreateLikeWindows(const wchar_t* name, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security,
                                DWORD disposition, DWORD flags, HANDLE templateFile) {
  if (TooLongForWindows(name)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  return CreateFileW(name, access, share, security, disposition, flags, templateFile);
}
BOOL WINAPI MoveLikeWindows(const wchar_t* from, const wchar_t* to, DWORD flags) {
  if (TooLongForWindows(from) || TooLongForWindows(to)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  return MoveFileExW(from, to, flags);
}

TEST_F(Documents, AFileNearTheLengthLimitOfPathsSaves) {
  g_saveFileCalls = {CreateLikeWindows, MoveLikeWindows};
  // A folder whose files have paths of 259 characters with a name of five.
  std::wstring folder = folder_;
  while (folder.size() < MAX_PATH - 1 - 5 - 1) {
    folder += std::wstring(std::min<std::size_t>(100, MAX_PATH - 1 - 5 - 1 - folder.size()), L'd') + L"\\";
    CreateDirectoryW(folder.c_str(), nullptr);
  }
  ASSERT_EQ(folder.size(), static_cast<std::size_t>(MAX_PATH - 1 - 5));
  SetWindowTextW(g_shell.editControl, L"new text");
  for (const char* old : {"old text", ""}) { // an existing file, a new one
    SCOPED_TRACE(old);
    const std::wstring path = folder + L"a.txt";
    ASSERT_EQ(path.size(), static_cast<std::size_t>(MAX_PATH - 1));
    DeleteFileW(path.c_str());
    if (*old) WriteBytes(path, old);
    EXPECT_EQ(SaveTextFile(g_shell.editControl, path.c_str()), nullptr);
    EXPECT_EQ(ReadBytes(path), "new text");
    EXPECT_TRUE(TempFilesIn(folder).empty());
  }
  g_saveFileCalls = {};
}

// The Windows path of a folder that the test's runner prepared on the Linux side and named in the
// environment variable; empty when there is none.
std::wstring PreparedFolder(const char* variable) {
  const char* unixFolder = std::getenv(variable);
  if (!unixFolder) return {};
  std::wstring folder = L"Z:";
  for (const char* p = unixFolder; *p; ++p) folder += *p == '/' ? L'\\' : static_cast<wchar_t>(*p);
  return folder;
}

// Files that Wine cannot make, made by unix-made-files.sh in the folder ZURURUV_UNIX_FOLDER.
class OnUnixFiles : public Documents {
protected:
  void SetUp() override {
    Documents::SetUp();
    unix_ = PreparedFolder("ZURURUV_UNIX_FOLDER");
    if (unix_.empty()) GTEST_SKIP() << "run through unix-made-files.sh";
    unix_ += L"\\";
  }
  // Saves "new text" under the name as a modified document.
  LRESULT Save(const std::wstring& path, const wchar_t* title) {
    wcscpy(g_document.path, path.c_str());
    wcscpy(g_document.title, title);
    SetWindowTextW(g_shell.editControl, L"new text");
    SetDocModified(1);
    return Command(IDM_SAVE);
  }
  std::wstring unix_;
};

// link.txt leads to target\target.txt.
TEST_F(OnUnixFiles, SaveThroughALinkWritesItsTargetAndKeepsTheLink) {
  const std::wstring link = unix_ + L"link.txt", target = unix_ + L"target\\target.txt";
  ASSERT_EQ(ReadBytes(link), "old text");
  EXPECT_EQ(Save(link, L"link.txt"), 0);
  EXPECT_EQ(ReadBytes(target), "new text");
  // The link still leads to the target.
  HANDLE file = CreateFileW(link.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  wchar_t final[MAX_PATH] = {};
  GetFinalPathNameByHandleW(file, final, MAX_PATH, VOLUME_NAME_DOS);
  CloseHandle(file);
  EXPECT_EQ(std::wstring(final), L"\\\\?\\" + target);
  EXPECT_TRUE(TempFilesIn(unix_).empty());
  EXPECT_TRUE(TempFilesIn(unix_ + L"target\\").empty());
}

// long-link.txt leads to a file whose path is longer than Wine gives final paths for.
TEST_F(OnUnixFiles, SaveThroughALinkToALongPathWritesItsTarget) {
  const std::wstring folder =
      L"\\\\?\\" + unix_ + L"target\\" + std::wstring(100, L'd') + L"\\" + std::wstring(100, L'e') + L"\\";
  const std::wstring link = unix_ + L"long-link.txt", target = folder + std::wstring(60, L't') + L".txt";
  ASSERT_GT(target.size(), 4u + 265u);
  ASSERT_EQ(ReadBytes(target), "old text");
  EXPECT_EQ(Save(link, L"long-link.txt"), 0);
  EXPECT_TRUE(g_boxes.empty());
  EXPECT_EQ(ReadBytes(target), "new text");
  EXPECT_EQ(ReadBytes(link), "new text");
  EXPECT_EQ(FilesIn(folder), std::vector<std::wstring>{std::wstring(60, L't') + L".txt"});
  EXPECT_TRUE(TempFilesIn(unix_).empty());
}

// nowhere.txt leads to a file that does not exist: Wine shows no file of that name, and its save
// dialog takes it for a free one.
TEST_F(OnUnixFiles, SaveAsOntoALinkThatLeadsNowhereAsksFirst) {
  const std::wstring nowhere = unix_ + L"nowhere.txt";
  const std::wstring question = L"Confirm Save As: nowhere.txt already exists.\nDo you want to replace it?";
  SetWindowTextW(g_shell.editControl, L"new text");
  g_dialogFile = nowhere;
  g_answers = {IDNO};
  EXPECT_EQ(Command(IDM_SAVEAS), 1) << "No goes back to the dialog, which is cancelled";
  EXPECT_EQ(Boxes(), (std::vector<std::wstring>{L"dialog Save As", question, L"dialog Save As"}));
  EXPECT_STREQ(g_document.path, L"");
  EXPECT_EQ(GetFileAttributesW(nowhere.c_str()), INVALID_FILE_ATTRIBUTES) << "still the link to nothing";
  g_boxes.clear();
  g_dialogFile = nowhere;
  g_answers = {IDYES};
  EXPECT_EQ(Command(IDM_SAVEAS), 0);
  EXPECT_EQ(Boxes(), (std::vector<std::wstring>{L"dialog Save As", question}));
  EXPECT_EQ(ReadBytes(nowhere), "new text");
}

// case\A.txt and case\a.txt: once A.txt is moved away, Wine finds a.txt under its name.
TEST_F(OnUnixFiles, SaveOfANameWithATwinInOtherCaseWritesThatName) {
  const std::wstring folder = unix_ + L"case\\";
  ASSERT_EQ(ReadBytes(folder + L"A.txt"), "upper");
  EXPECT_EQ(Save(folder + L"A.txt", L"A.txt"), 0);
  EXPECT_TRUE(g_boxes.empty());
  EXPECT_EQ(FilesIn(folder), (std::vector<std::wstring>{L"A.txt", L"a.txt"}));
  EXPECT_EQ(ReadBytes(folder + L"A.txt"), "new text");
  EXPECT_EQ(ReadBytes(folder + L"a.txt"), "lower");
}

// A line of 100,000 characters: the edit control under Wine takes over half a minute to wrap it.
TEST_F(Documents, TextsTooLongToWrapAreLoadedWithoutWordWrap) {
  const std::string longLine = "first\r\n" + std::string(100000, 'x');
  for (int include : {0, 1}) {
    SCOPED_TRACE(include);
    // Included, the long line joins the "b" after the caret.
    const std::wstring message =
        L"NIB Zururuv: Word wrap has been switched off: the lines of this text are too long for the edit control to "
        L"wrap them in reasonable time (the longest has " +
        std::wstring(include ? L"100001" : L"100000") + L" characters).";
    SetWindowTextW(g_shell.editControl, L"ab");
    ASSERT_EQ(ApplyWordWrap(1, 0), 1);
    SendMessageW(g_shell.editControl, EM_SETSEL, 1, 1);
    g_boxes.clear();
    const std::wstring path = File(L"long-line.txt", longLine);
    {
      const Deadline deadline(30, "loading a line of 100000 characters with word wrap on");
      if (include) {
        g_dialogFile = path;
        EXPECT_EQ(Command(IDM_INCLUDEFILE), 0);
      } else {
        EXPECT_EQ(LoadTextFile(g_shell.editControl, path.c_str()), nullptr);
      }
    }
    std::vector<std::wstring> expected{message};
    if (include) expected.insert(expected.begin(), L"dialog Open");
    EXPECT_EQ(Boxes(), expected);
    EXPECT_EQ(g_settings.wordwrap, 0);
    EXPECT_TRUE(GetWindowLongPtrW(g_shell.editControl, GWL_STYLE) & ES_AUTOHSCROLL);
    const std::wstring text(longLine.begin(), longLine.end());
    EXPECT_EQ(EditText(), include ? L"a" + text + L"b" : text);
  }
}

// A folder that the test's runner made read-only (ZURURUV_READONLY_FOLDER, a Unix path) and
// that holds old.txt with the text "old text".
TEST_F(Documents, SaveIntoAReadOnlyFolderKeepsTheOldFile) {
  const std::wstring folder = PreparedFolder("ZURURUV_READONLY_FOLDER");
  if (folder.empty()) GTEST_SKIP() << "run through readonly-folder.sh";
  const std::wstring old = folder + L"\\old.txt";
  ASSERT_EQ(ReadBytes(old), "old text");
  wcscpy(g_document.path, old.c_str());
  wcscpy(g_document.title, L"old.txt");
  SetWindowTextW(g_shell.editControl, L"new text");
  SetDocModified(1);
  EXPECT_EQ(Command(IDM_SAVE), 3) << "reported";
  EXPECT_EQ(Boxes(), std::vector<std::wstring>{L"NIB Zururuv: Could not write file old.txt!"});
  EXPECT_EQ(ReadBytes(old), "old text");
  EXPECT_EQ(StatusPart(3), L"Mod");
}

TEST_F(Documents, SaveAsCancelledOrFailedKeepsPathAndTitle) {
  SetWindowTextW(g_shell.editControl, L"text");
  EXPECT_EQ(Command(IDM_SAVEAS), 1) << "cancelled";
  EXPECT_STREQ(g_document.path, L"") << "the proposed name is not kept";
  const std::wstring locked = File(L"save-as-locked.txt", "old text");
  SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_READONLY);
  wcscpy(g_document.path, L"C:\\earlier.txt");
  wcscpy(g_document.title, L"earlier.txt");
  g_boxes.clear();
  g_dialogFile = locked;
  g_answers = {IDYES}; // replace the existing file
  const LRESULT answer = Command(IDM_SAVEAS);
  SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(ReadBytes(locked), "old text");
  EXPECT_STREQ(g_document.path, L"C:\\earlier.txt");
  EXPECT_STREQ(g_document.title, L"earlier.txt");
  if (answer == 3) {
    ASSERT_EQ(g_boxes.size(), 3u);
    EXPECT_NE(Boxes()[1].find(L"exists"), std::wstring::npos) << "the dialog asks before replacing a file";
    EXPECT_EQ(Boxes()[2], L"NIB Zururuv: Could not write file save-as-locked.txt!");
  } else {
    EXPECT_EQ(answer, 1) << "the dialog itself refused the read-only file";
  }
  // A successful Save As takes the new name.
  g_boxes.clear();
  g_dialogFile = folder_ + L"save-as-new.txt";
  DeleteFileW(g_dialogFile.c_str());
  EXPECT_EQ(Command(IDM_SAVEAS), 0);
  EXPECT_STREQ(g_document.title, L"save-as-new.txt");
  EXPECT_EQ(Caption(), L"save-as-new.txt - NIB Zururuv");
  EXPECT_EQ(ReadBytes(folder_ + L"save-as-new.txt"), "text");
}

TEST_F(Documents, IncludeFromFileReportsFilesItCannotTake) {
  SetWindowTextW(g_shell.editControl, L"ab");
  SendMessageW(g_shell.editControl, EM_SETSEL, 1, 1);
  g_dialogFile = File(L"include-binary.txt", "x\0y"s);
  EXPECT_EQ(Command(IDM_INCLUDEFILE), 3);
  g_dialogFile = File(L"include-odd.txt",
                      "\xFF\xFE"
                      "x\0y"s);
  EXPECT_EQ(Command(IDM_INCLUDEFILE), 3);
  EXPECT_EQ(Boxes(),
            (std::vector<std::wstring>{
                L"dialog Open",
                L"NIB Zururuv: Warning: include-binary.txt is a binary file. Some characters have been modified.",
                L"dialog Open",
                L"NIB Zururuv: Length of the file differs from length of the loaded text.\nThe file contains some "
                L"unprintable characters or was not loaded completely.",
                L"NIB Zururuv: Could not read file include-odd.txt!"}));
  EXPECT_EQ(EditText(), L"ab") << "nothing is included";
  EXPECT_EQ(HasRecentFiles(), 0);
  g_boxes.clear();
  g_dialogFile = File(L"include-good.txt",
                      "\xFF\xFE"
                      "x\0"s);
  EXPECT_EQ(Command(IDM_INCLUDEFILE), 0);
  EXPECT_EQ(EditText(), L"axb");
  EXPECT_EQ(Status(), L"Unicode||Mod");
  EXPECT_EQ(HasRecentFiles(), 1) << "the included file joins the list";
  EXPECT_EQ(Caption(), L"Untitled - NIB Zururuv");
}

TEST_F(Documents, OpenDocumentTakesTheQuotedNameAsFullPathAndTitle) {
  const std::wstring path = File(L"quoted name.txt", "quoted");
  SetCurrentDirectoryW(folder_.c_str());
  wchar_t fullPath[kMaxPath + 1] = L"unchanged", title[kMaxPath + 1] = L"unchanged";
  EXPECT_EQ(OpenDocument(g_shell.editControl, L"", fullPath, title), nullptr);
  EXPECT_STREQ(fullPath, L"unchanged");
  EXPECT_EQ(OpenDocument(g_shell.editControl, L"\"quoted name.txt\" /ignored words", fullPath, title), nullptr);
  EXPECT_EQ(std::wstring(fullPath), path);
  EXPECT_STREQ(title, L"quoted name.txt");
  EXPECT_EQ(EditText(), L"quoted");
  EXPECT_STREQ(GetRecentFile(9), path.c_str());
}

TEST_F(Documents, NewAsksForAModifiedDocumentAndTakesTheSettings) {
  SetWindowTextW(g_shell.editControl, L"draft");
  wcscpy(g_document.title, L"draft.txt");
  wcscpy(g_document.path, L"C:\\draft.txt");
  SetDocModified(1);
  g_settings.unicode = 1;
  g_settings.unix = 1;
  g_answers = {IDCANCEL};
  EXPECT_EQ(Command(IDM_NEW), 1) << "cancelled";
  EXPECT_EQ(EditText(), L"draft");
  g_answers = {IDNO};
  EXPECT_EQ(Command(IDM_NEW), 0);
  EXPECT_EQ(Boxes(), (std::vector<std::wstring>(2, L"NIB Zururuv: Save current changes to draft.txt?")));
  EXPECT_EQ(EditText(), L"");
  EXPECT_STREQ(g_document.path, L"");
  EXPECT_EQ(Caption(), L"Untitled - NIB Zururuv");
  EXPECT_EQ(Status(), L"Unicode|UNIX|");
}

TEST_F(Documents, SaveClearsTheModifiedFlagAndTogglesKeepIt) {
  const std::wstring path = File(L"save.txt", "old");
  wcscpy(g_document.path, path.c_str());
  wcscpy(g_document.title, L"save.txt");
  SendMessageW(g_shell.editControl, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"typed"));
  EXPECT_EQ(StatusPart(3), L"Mod") << "every update marks the document";
  EXPECT_EQ(Command(IDM_SAVEUNICODE), 0);
  EXPECT_EQ(Command(IDM_SAVEUNIX), 0);
  EXPECT_EQ(Status(), L"Unicode|UNIX|Mod");
  EXPECT_EQ(Command(IDM_SAVE), 0);
  EXPECT_EQ(ReadBytes(path),
            "\xFF\xFE"
            "t\0y\0p\0e\0d\0"s);
  EXPECT_EQ(Status(), L"Unicode|UNIX|");
  EXPECT_TRUE(g_boxes.empty());
  EXPECT_EQ(HasRecentFiles(), 0) << "saving does not add to the list";
}

TEST_F(Documents, PromptYesSavesAndAFailedSaveCancels) {
  const std::wstring path = ModifiedDocument(L"prompt.txt", "old", L"changed");
  g_answers = {IDYES};
  EXPECT_EQ(PromptSaveChanges(g_shell.mainWindow, g_document.title), IDYES);
  EXPECT_EQ(ReadBytes(path), "changed");
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY);
  g_boxes.clear();
  g_answers = {IDYES};
  EXPECT_EQ(PromptSaveChanges(g_shell.mainWindow, g_document.title), IDCANCEL);
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(Boxes(), (std::vector<std::wstring>{L"NIB Zururuv: Save current changes to prompt.txt?",
                                                L"NIB Zururuv: Could not write file prompt.txt!"}));
}

TEST_F(Documents, FailedOpenOfARecentEntryLeavesAnUntitledModifiedDocument) {
  const std::wstring good = File(L"recent-good.txt", "good");
  AddRecentFile(good.c_str());
  AddRecentFile((folder_ + L"recent-gone.txt").c_str());
  EXPECT_EQ(Command(IDM_RECENT_FIRST + 8), 0);
  EXPECT_EQ(EditText(), L"good");
  EXPECT_EQ(Caption(), L"recent-good.txt - NIB Zururuv");
  EXPECT_STREQ(GetRecentFile(9), good.c_str()) << "the opened file is the newest";
  EXPECT_EQ(Command(IDM_RECENT_FIRST + 8), 3);
  EXPECT_EQ(Boxes(), std::vector<std::wstring>{L"NIB Zururuv: Could not read file recent-gone.txt!"});
  EXPECT_EQ(EditText(), L"good");
  EXPECT_EQ(Caption(), L"Untitled - NIB Zururuv");
  EXPECT_EQ(StatusPart(3), L"Mod");
  EXPECT_EQ(Command(IDM_RECENT_FIRST), 2) << "an empty entry is no command";
}

TEST_F(Documents, OpenWarnsWhenTheTextIsBeyondTheTextLimit) {
  AddRecentFile(File(L"limit.txt", "12345").c_str());
  g_settings.textlimit = 4;
  EXPECT_EQ(Command(IDM_RECENT_LAST), 0);
  EXPECT_EQ(Boxes(), std::vector<std::wstring>{
                         L"NIB Zururuv: Warning: You may not be able to edit the text, because the Text Limit value is "
                         L"smaller than the loaded text length.\nTo modify the Text Limit value, click on Settings -> "
                         L"Options ..."});
  EXPECT_EQ(EditText(), L"12345");
  g_boxes.clear();
  g_settings.textlimit = 5;
  EXPECT_EQ(Command(IDM_RECENT_LAST), 0);
  EXPECT_TRUE(g_boxes.empty());
}

TEST_F(Documents, RecentFilesMenuListsTheNewestFirst) {
  HMENU file = GetSubMenu(GetMenu(g_shell.mainWindow), 0);
  auto open = [&] { SendMessageW(g_shell.mainWindow, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), 0); };
  auto items = [&] {
    std::vector<std::wstring> texts;
    for (int i = 0; i < GetMenuItemCount(g_shell.recentPopup); ++i) {
      wchar_t text[300] = {};
      GetMenuStringW(g_shell.recentPopup, static_cast<UINT>(i), text, 300, MF_BYPOSITION);
      const UINT state = GetMenuState(g_shell.recentPopup, static_cast<UINT>(i), MF_BYPOSITION);
      texts.push_back(std::to_wstring(GetMenuItemID(g_shell.recentPopup, i)) + L" " + text +
                      ((state & MF_GRAYED) ? L" (gray)" : L""));
    }
    return texts;
  };
  const auto grayed = [&] { return (GetMenuState(file, IDM_RECENT, MF_BYCOMMAND) & MF_GRAYED) != 0; };
  open();
  ASSERT_NE(g_shell.recentPopup, nullptr);
  EXPECT_EQ(items(), std::vector<std::wstring>{L"0 (none) (gray)"});
  EXPECT_FALSE(grayed());
  AddRecentFile(L"C:\\one.txt");
  AddRecentFile(L"C:\\two.txt");
  AddRecentFile(L"c:\\ONE.txt");
  open();
  EXPECT_EQ(items(), (std::vector<std::wstring>{L"41109 &0. c:\\ONE.txt", L"41108 &1. C:\\two.txt"}));
  g_settings.recent = 0;
  open();
  EXPECT_TRUE(grayed());
}

} // namespace
