// Documents and files in the real zururuv.exe: the open and save dialogs, Save As, reopening,
// the recent files across a restart, Include from File, Exclude to File and the save prompt.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "robot.h"

namespace {

using namespace std::string_literals;
using robot::DialogItemText;
using robot::Editor;
using robot::kExit;
using robot::kMessageText;
using robot::kSettingsKey;

constexpr int kOpen = 41012;
constexpr int kSave = 41013;
constexpr int kSaveAs = 41014;
constexpr int kRecentNewest = 41109;
constexpr int kInclude = 43301;
constexpr int kExclude = 43302;
constexpr int kWordWrap = 45003;
constexpr int kFileNameBox = 0x47C; // the file name combo box of the file dialogs

// Waits up to 20 seconds for a condition; the program may be slow under load.
template <typename Condition>
bool WaitFor(Condition condition) {
  return robot::Eventually(condition, 20000);
}

std::wstring Folder() {
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  const std::wstring folder = std::wstring(temp) + L"zururuv-robot-docs\\";
  CreateDirectoryW(folder.c_str(), nullptr);
  return folder;
}

void WriteBytes(const std::wstring& path, const std::string& bytes) {
  std::ofstream(path.c_str(), std::ios::binary | std::ios::trunc) << bytes;
}

std::string ReadBytes(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::wstring RecentValue(int index) {
  wchar_t value[600] = {};
  DWORD size = sizeof value;
  const std::wstring name = L"recent" + std::to_wstring(index);
  if (RegGetValueW(HKEY_CURRENT_USER, kSettingsKey, name.c_str(), RRF_RT_REG_SZ, nullptr, value, &size) !=
      ERROR_SUCCESS)
    return L"(none)";
  return value;
}

class DocumentsRobot : public ::testing::Test {
protected:
  void SetUp() override {
    robot::ClearSettings();
    folder_ = Folder();
  }
  // Chooses a file in the open or save dialog with the given caption.
  static bool ChooseFile(const Editor& e, const wchar_t* caption, const std::wstring& path) {
    HWND dialog = e.WaitForDialog(caption, 20000);
    if (!dialog) return false;
    SendDlgItemMessageW(dialog, kFileNameBox, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
    return robot::CloseDialog(dialog, IDOK, 20000);
  }
  // Answers the message box that comes next and returns its text.
  static std::wstring Answer(const Editor& e, int button) {
    HWND box = e.WaitForDialog(L"NIB Zururuv", 20000);
    if (!box) return L"(no message box)";
    const std::wstring text = DialogItemText(box, kMessageText);
    robot::CloseDialog(box, button, 20000);
    return text;
  }
  std::wstring folder_;
};

TEST_F(DocumentsRobot, OpenModifySaveAsReopenAndTheRecentList) {
  const std::wstring first = folder_ + L"first.txt", second = folder_ + L"second copy.txt";
  WriteBytes(first,
             "\xFF\xFE"
             "o\0n\0e\0\r\0\n\0"s);
  DeleteFileW(second.c_str());
  {
    Editor e;
    ASSERT_TRUE(e.Start(L""));
    e.PostCommand(kOpen);
    ASSERT_TRUE(ChooseFile(e, L"Open", first));
    ASSERT_TRUE(WaitFor([&] { return e.Caption() == L"first.txt - NIB Zururuv"; })) << e.Caption();
    EXPECT_EQ(e.EditText(), L"one\r\n");
    EXPECT_EQ(e.StatusPart(1), L"Unicode");
    SendMessageW(e.edit(), EM_SETSEL, 5, 5);
    e.Type(L"two");
    ASSERT_TRUE(WaitFor([&] { return e.StatusPart(3) == L"Mod"; }));
    e.PostCommand(kSaveAs);
    ASSERT_TRUE(ChooseFile(e, L"Save As", second));
    ASSERT_TRUE(WaitFor([&] { return e.Caption() == L"second copy.txt - NIB Zururuv"; })) << e.Caption();
    EXPECT_EQ(e.StatusPart(3), L"");
    EXPECT_EQ(ReadBytes(second),
              "\xFF\xFE"
              "o\0n\0e\0\r\0\n\0t\0w\0o\0"s);
    EXPECT_EQ(ReadBytes(first),
              "\xFF\xFE"
              "o\0n\0e\0\r\0\n\0"s)
        << "Save As leaves the first file alone";
    e.PostCommand(kExit);
    EXPECT_EQ(e.WaitForExit(), 0);
  }
  // Opened files are remembered, the newest last; saving adds nothing.
  EXPECT_EQ(RecentValue(9), first);
  EXPECT_EQ(RecentValue(8), L"");
  {
    Editor e;
    ASSERT_TRUE(e.Start(L"\"" + second + L"\""));
    EXPECT_EQ(e.Caption(), L"second copy.txt - NIB Zururuv");
    EXPECT_EQ(e.EditText(), L"one\r\ntwo");
    e.PostCommand(kExit);
    EXPECT_EQ(e.WaitForExit(), 0);
  }
  EXPECT_EQ(RecentValue(9), second);
  EXPECT_EQ(RecentValue(8), first);
  {
    Editor e;
    ASSERT_TRUE(e.Start(L""));
    e.PostCommand(kRecentNewest);
    ASSERT_TRUE(WaitFor([&] { return e.Caption() == L"second copy.txt - NIB Zururuv"; })) << e.Caption();
    EXPECT_EQ(e.EditText(), L"one\r\ntwo");
    e.PostCommand(kExit);
    EXPECT_EQ(e.WaitForExit(), 0);
  }
}

TEST_F(DocumentsRobot, IncludeAndExcludeMoveTextThroughFiles) {
  const std::wstring part = folder_ + L"part.txt", cut = folder_ + L"cut.txt";
  WriteBytes(part, "x\ny\n"); // UNIX line ends: with autounix only this text is converted
  DeleteFileW(cut.c_str());
  DWORD on = 1;
  RegSetKeyValueW(HKEY_CURRENT_USER, kSettingsKey, nullptr, REG_SZ, L"Version 4.0.2", 28);
  RegSetKeyValueW(HKEY_CURRENT_USER, kSettingsKey, L"autounix", REG_DWORD, &on, sizeof on);
  Editor e;
  ASSERT_TRUE(e.Start(L""));
  e.Type(L"a\rb");
  SendMessageW(e.edit(), EM_SETSEL, 1, 1);
  e.PostCommand(kInclude);
  ASSERT_TRUE(ChooseFile(e, L"Open", part));
  ASSERT_TRUE(WaitFor([&] { return e.EditText() == L"ax\r\ny\r\n\r\nb"; })) << e.EditText();
  EXPECT_EQ(e.StatusPart(2), L"UNIX") << "the document takes the form of the included file";
  EXPECT_EQ(e.Caption(), L"Untitled - NIB Zururuv");

  SendMessageW(e.edit(), EM_SETSEL, 1, 7); // x CR LF y CR LF
  e.PostCommand(kExclude);
  ASSERT_TRUE(ChooseFile(e, L"Save As", cut));
  ASSERT_TRUE(WaitFor([&] { return e.EditText() == L"a\r\nb"; })) << e.EditText();
  EXPECT_EQ(ReadBytes(cut), "x\ny\n") << "written with the document's UNIX form";
  e.Press(VK_ESCAPE, false, true);
  EXPECT_EQ(e.WaitForExit(), 0);
}

TEST_F(DocumentsRobot, SavePromptOnCloseCancelNoAndYes) {
  const std::wstring path = folder_ + L"prompted.txt";
  WriteBytes(path, "text");
  // Opens the file, adds "!" and asks to close.
  const auto modifyAndExit = [&](Editor& e) {
    ASSERT_TRUE(e.Start(L"\"" + path + L"\""));
    SendMessageW(e.edit(), EM_SETSEL, 4, 4);
    e.Type(L"!");
    ASSERT_TRUE(WaitFor([&] { return e.StatusPart(3) == L"Mod"; }));
    e.PostCommand(kExit);
  };
  {
    Editor e;
    ASSERT_NO_FATAL_FAILURE(modifyAndExit(e));
    EXPECT_EQ(Answer(e, IDCANCEL), L"Save current changes to prompted.txt?");
    e.Settle();
    EXPECT_TRUE(e.Running()) << "Cancel keeps the window";
    e.PostCommand(kExit);
    EXPECT_EQ(Answer(e, IDNO), L"Save current changes to prompted.txt?");
    EXPECT_EQ(e.WaitForExit(20000), 0);
    EXPECT_EQ(ReadBytes(path), "text") << "No drops the changes";
  }
  {
    Editor e;
    ASSERT_NO_FATAL_FAILURE(modifyAndExit(e));
    EXPECT_EQ(Answer(e, IDYES), L"Save current changes to prompted.txt?");
    EXPECT_EQ(e.WaitForExit(20000), 0);
    EXPECT_EQ(ReadBytes(path), "text!") << "Yes saves before closing";
  }
}

// Killed at any moment of a save, the editor leaves the old text or the new one, whole, under the
// file's name; the temporary files that killed saves left beside it go at its next save.
TEST_F(DocumentsRobot, ASaveKilledAtAnyMomentLeavesAWholeTextUnderTheName) {
  const std::wstring folder = folder_ + L"killed\\", path = folder + L"a.txt";
  CreateDirectoryW(folder.c_str(), nullptr);
  const auto files = [&] {
    std::wstring names;
    WIN32_FIND_DATAW found = {};
    HANDLE search = FindFirstFileW((folder + L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names += std::wstring(found.cFileName) + L" ";
    while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
  };
  const std::string old(2 << 20, 'o'); // within the default text limit of 4 MB
  // Opens the file, puts an n before its text and saves.
  const auto save = [&](Editor& e) {
    ASSERT_TRUE(e.Start(L"\"" + path + L"\""));
    SendMessageW(e.edit(), EM_SETSEL, 0, 0);
    e.Type(L"n");
    ASSERT_TRUE(WaitFor([&] { return e.StatusPart(3) == L"Mod"; }));
    e.PostCommand(kSave);
  };
  // What each kill left: o the old text alone, t the old text and a temporary file, n the new text.
  std::string left;
  // A delay of -1: killed as soon as the save's temporary file shows, while it writes.
  for (int delay : {-1, 0, 60}) {
    SCOPED_TRACE(delay);
    WriteBytes(path, old);
    Editor e;
    ASSERT_NO_FATAL_FAILURE(save(e));
    if (delay < 0) robot::Eventually([&] { return files() != L"a.txt "; }, 10000);
    else Sleep(static_cast<DWORD>(delay));
    e.Kill();
    const std::string saved = ReadBytes(path);
    EXPECT_NE(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES) << files();
    EXPECT_TRUE(saved == old || saved == "n" + old) << saved.size() << " bytes; " << files();
    left += saved == old ? (files() == L"a.txt " ? 'o' : 't') : 'n';
  }
  std::printf("what the kills left: %s\n", left.c_str());
  Editor e;
  ASSERT_NO_FATAL_FAILURE(save(e));
  // Watched without opening the file: a reader without leave to delete it would keep the save's
  // rename from replacing it.
  const auto size = [&] {
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    return GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) ? data.nFileSizeLow : 0;
  };
  EXPECT_TRUE(robot::Eventually([&] { return size() == old.size() + 1 && files() == L"a.txt "; }, 30000))
      << size() << " bytes; " << files();
  EXPECT_TRUE(ReadBytes(path) == "n" + old);
}

TEST_F(DocumentsRobot, AnAnsiSaveAsksBeforeItReplacesCharacters) {
  const std::wstring path = folder_ + L"greeting.txt";
  DeleteFileW(path.c_str());
  const std::wstring text = L"Gr\u00FC\u00DFe \u03A9 \u4E2D\u6587 \U0001F600";
  const std::wstring question =
      L"Some characters of greeting.txt cannot be stored in the ANSI code page: saved as "
      L"ANSI, they would be replaced.\n\nYes: save in Unicode instead\nNo: save as ANSI "
      L"anyway\nCancel: do not save";
  Editor e;
  ASSERT_TRUE(e.Start(L""));
  ASSERT_EQ(e.StatusPart(1), L"ANSI") << "a new document is ANSI";
  e.Type(text);
  ASSERT_TRUE(WaitFor([&] { return e.EditText() == text; })) << e.EditText();
  e.PostCommand(kSaveAs);
  ASSERT_TRUE(ChooseFile(e, L"Save As", path));
  EXPECT_EQ(Answer(e, IDCANCEL), question);
  e.Settle();
  EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES) << "nothing written";
  EXPECT_EQ(e.Caption(), L"Untitled - NIB Zururuv");
  EXPECT_EQ(e.StatusPart(3), L"Mod");
  e.PostCommand(kSaveAs);
  ASSERT_TRUE(ChooseFile(e, L"Save As", path));
  EXPECT_EQ(Answer(e, IDYES), question);
  ASSERT_TRUE(WaitFor([&] { return e.Caption() == L"greeting.txt - NIB Zururuv"; })) << e.Caption();
  std::string unicode = "\xFF\xFE";
  for (wchar_t c : text) unicode += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
  EXPECT_EQ(ReadBytes(path), unicode);
  EXPECT_EQ(e.StatusPart(1), L"Unicode");
  EXPECT_EQ(e.StatusPart(3), L"");
  e.PostCommand(kExit);
  EXPECT_EQ(e.WaitForExit(), 0);
}

// A line of a megabyte, as minified data has: the edit control would take hours to wrap it.
TEST_F(DocumentsRobot, WordWrapOfAMegabyteLineIsRefusedAndTheEditorStaysResponsive) {
  const std::wstring path = folder_ + L"minified.json";
  std::string line;
  while (line.size() < 1000000) line += "{\"key\":12345,\"name\":\"abcdef ghij\"},";
  WriteBytes(path, line);
  Editor e;
  ASSERT_TRUE(e.Start(L"\"" + path + L"\""));
  ASSERT_EQ(SendMessageW(e.edit(), WM_GETTEXTLENGTH, 0, 0), static_cast<LRESULT>(line.size()));
  e.PostCommand(kWordWrap);
  EXPECT_EQ(Answer(e, IDOK),
            L"Word wrap stays off: the lines of this text are too long for the edit control to "
            L"wrap them in reasonable time (the longest has " +
                std::to_wstring(line.size()) + L" characters).");
  DWORD_PTR ignored = 0;
  EXPECT_NE(SendMessageTimeoutW(e.window(), WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &ignored), 0) << "responsive";
  EXPECT_TRUE(GetWindowLongPtrW(e.edit(), GWL_STYLE) & ES_AUTOHSCROLL) << "the control does not wrap";
  e.Press(VK_ESCAPE, false, true);
  EXPECT_EQ(e.WaitForExit(20000), 0);
}

// A line of a megabyte pasted with word wrap on would keep the edit control wrapping for hours:
// word wrap goes first, with its message, and the text goes in.
TEST_F(DocumentsRobot, PastingAMegabyteLineWithWordWrapOnSwitchesItOffAndKeepsTheText) {
  std::wstring line;
  while (line.size() < 1000000) line += L"{\"key\":12345,\"name\":\"abcdef ghij\"},";
  Editor e;
  ASSERT_TRUE(e.Start(L""));
  const auto wraps = [&] { return (GetWindowLongPtrW(e.edit(), GWL_STYLE) & ES_AUTOHSCROLL) == 0; };
  e.PostCommand(kWordWrap);
  ASSERT_TRUE(WaitFor(wraps));
  e.Type(L"ab");
  SendMessageW(e.edit(), EM_SETSEL, 1, 1);
  ASSERT_TRUE(OpenClipboard(e.window()));
  EmptyClipboard();
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (line.size() + 1) * sizeof(wchar_t));
  memcpy(GlobalLock(memory), line.c_str(), (line.size() + 1) * sizeof(wchar_t));
  GlobalUnlock(memory);
  SetClipboardData(CF_UNICODETEXT, memory);
  CloseClipboard();
  e.Press('V', true);
  EXPECT_EQ(Answer(e, IDOK),
            L"Word wrap has been switched off: the lines of this text are too long for the edit "
            L"control to wrap them in reasonable time (the longest has " +
                std::to_wstring(line.size() + 2) + L" characters).");
  ASSERT_TRUE(WaitFor([&] { return e.EditText() == L"a" + line + L"b"; }));
  DWORD_PTR ignored = 0;
  EXPECT_NE(SendMessageTimeoutW(e.window(), WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &ignored), 0) << "responsive";
  EXPECT_FALSE(wraps());
  e.Press(VK_ESCAPE, false, true);
  EXPECT_EQ(e.WaitForExit(20000), 0);
}

} // namespace
