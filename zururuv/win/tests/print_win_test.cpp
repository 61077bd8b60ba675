// Printing end to end under Wine: a virtual printer on Wine's PostScript driver whose port hands the
// job to ghostscript, which writes the text of each page to a file of its own; the print dialog is
// answered as a user would.
#include "print_win.h"

#include <gtest/gtest.h>
#include <winspool.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"
#include "text/print_layout.h"

namespace {

using test_support::Click;
using test_support::g_boxes;
using test_support::Pump;
using test_support::ScriptDialog;

constexpr wchar_t kPrinter[] = L"Zururuv Test Printer";
constexpr int kCopiesBox = 0x482, kCollate = 0x411;

// The printer description of ghostscript's PDF printer, copied beside the driver; false when
// ghostscript is not there.
bool CopyPrinterDescription(std::wstring& copied) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(L"Z:\\usr\\share\\ghostscript\\*", &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  std::wstring source;
  do {
    const std::wstring candidate =
        std::wstring(L"Z:\\usr\\share\\ghostscript\\") + found.cFileName + L"\\lib\\ghostpdf.ppd";
    if (found.cFileName[0] != L'.' && GetFileAttributesW(candidate.c_str()) != INVALID_FILE_ATTRIBUTES)
      source = candidate;
  } while (FindNextFileW(search, &found));
  FindClose(search);
  wchar_t folder[MAX_PATH] = {};
  DWORD needed = 0;
  if (source.empty() ||
      !GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(folder), sizeof folder, &needed))
    return false;
  copied = std::wstring(folder) + L"\\zururuv-test.ppd";
  return CopyFileW(source.c_str(), copied.c_str(), FALSE) != FALSE;
}

// The printer, once per run: Wine's PostScript driver on the port LPT1:.
bool InstallPrinter() {
  std::wstring description;
  if (!CopyPrinterDescription(description)) return false;
  wchar_t environment[] = L"Windows x64";
  DRIVER_INFO_3W driver = {};
  driver.cVersion = 3;
  driver.pName = const_cast<wchar_t*>(L"Wine PostScript Driver");
  driver.pEnvironment = environment;
  driver.pDriverPath = driver.pConfigFile = const_cast<wchar_t*>(L"wineps.drv");
  driver.pDataFile = description.data();
  AddPrinterDriverExW(nullptr, 3, reinterpret_cast<BYTE*>(&driver), APD_COPY_NEW_FILES);
  HANDLE printer = nullptr;
  if (!OpenPrinterW(const_cast<wchar_t*>(kPrinter), &printer, nullptr)) {
    PRINTER_INFO_2W info = {};
    info.pPrinterName = const_cast<wchar_t*>(kPrinter);
    info.pPortName = const_cast<wchar_t*>(L"LPT1:");
    info.pDriverName = driver.pName;
    info.pPrintProcessor = const_cast<wchar_t*>(L"WinPrint");
    info.pDatatype = const_cast<wchar_t*>(L"RAW");
    info.Attributes = PRINTER_ATTRIBUTE_LOCAL;
    printer = AddPrinterW(nullptr, 2, reinterpret_cast<BYTE*>(&info));
  }
  if (!printer) return false;
  ClosePrinter(printer);
  return SetDefaultPrinterW(kPrinter) != FALSE;
}

// The layout the printer gives its default font.
PrintLayout PrinterLayout(int32_t lines) {
  HDC dc = CreateDCW(L"WINSPOOL", kPrinter, nullptr, nullptr);
  TEXTMETRICW tm = {};
  GetTextMetricsW(dc, &tm);
  const PrintMetrics m{tm.tmHeight, tm.tmExternalLeading, tm.tmAveCharWidth, GetDeviceCaps(dc, HORZRES),
                       GetDeviceCaps(dc, VERTRES)};
  DeleteDC(dc);
  return ComputePrintLayout(m, lines);
}

std::string ReadFile(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The first word of each page's text.
std::vector<std::string> FirstWords(const std::vector<std::string>& pages) {
  std::vector<std::string> words;
  for (const std::string& page : pages) {
    std::istringstream in(page);
    std::string word;
    in >> word;
    words.push_back(word);
  }
  return words;
}

// A test's step for the time of the job, taken when the print box shows; the dialogs go on to the
// scripts.
void (*g_whilePrinting)() = nullptr;
test_support::DialogHandler g_scripts = nullptr;
bool WatchPrintBox(HWND dialog, const std::wstring& caption) {
  if (caption == L"Print ..." && g_whilePrinting) g_whilePrinting();
  return g_scripts && g_scripts(dialog, caption);
}

class Printing : public test_support::EditorWindowTest {
protected:
  static void SetUpTestSuite() {
    EditorWindowTest::SetUpTestSuite();
    ASSERT_TRUE(InstallPrinter());
  }
  void SetUp() override {
    EditorWindowTest::SetUp();
    g_whilePrinting = nullptr;
    ASSERT_NE(Start(), nullptr);
    if (std::string(testing::UnitTest::GetInstance()->current_test_info()->name()).find("Cancel") != 0)
      test_support::IgnoreDialog(L"Print ..."); // the print box closes itself
  }
  void TearDown() override {
    RemoveJobFolder();
    EditorWindowTest::TearDown();
  }
  // The next job goes to a fresh folder, one text file per page, and "done" when ghostscript ends.
  // Wine reuses process ids, so a name already taken (by an earlier run) moves on to the next one.
  void NewJobFolder() {
    RemoveJobFolder();
    static int job = 0;
    std::string name;
    std::wstring folder;
    for (;;) {
      name = "zururuv-print-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++job);
      folder = L"Z:\\tmp\\" + std::wstring(name.begin(), name.end()) + L"\\";
      if (CreateDirectoryW(folder.c_str(), nullptr)) break;
      ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    }
    folder_ = folder;
    unix_ = "/tmp/" + name;
    const std::string command = "|gs -q -dNOPAUSE -dBATCH -sDEVICE=txtwrite -sOutputFile=" + unix_ +
                                "/page-%03d.txt - >/dev/null 2>&1; touch " + unix_ + "/done";
    const std::wstring value(command.begin(), command.end());
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Wine\\Printing\\Spooler", 0, nullptr, 0, KEY_SET_VALUE,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, L"LPT1:", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
  }
  // The pages that arrived, each as its text; empty when the job never finished.
  std::vector<std::string> Pages() {
    for (int i = 0; i < 600 && GetFileAttributesW((folder_ + L"done").c_str()) == INVALID_FILE_ATTRIBUTES; ++i) {
      Pump();
      Sleep(50);
    }
    std::vector<std::string> pages;
    for (int p = 1;; ++p) {
      wchar_t file[32];
      swprintf(file, 32, L"page-%03d.txt", p);
      if (GetFileAttributesW((folder_ + file).c_str()) == INVALID_FILE_ATTRIBUTES) break;
      pages.push_back(ReadFile(folder_ + file));
    }
    return pages;
  }
  // Print from the menu with the copies and collation given in the print dialog.
  LRESULT Print(int copies, bool collate) {
    ScriptDialog(L"Print", [=](HWND dialog) {
      SetDlgItemInt(dialog, kCopiesBox, static_cast<UINT>(copies), FALSE);
      if ((IsDlgButtonChecked(dialog, kCollate) == BST_CHECKED) != collate) Click(dialog, kCollate);
      Click(dialog, IDOK);
    });
    g_scripts = test_support::g_otherDialogs;
    test_support::g_otherDialogs = WatchPrintBox;
    const LRESULT answer = Command(IDM_PRINT);
    Pump();
    return answer;
  }
  // The job's folder and the files in it are gone.
  void RemoveJobFolder() {
    if (folder_.empty()) return;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder_ + L"*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileW((folder_ + found.cFileName).c_str());
      } while (FindNextFileW(search, &found));
      FindClose(search);
    }
    RemoveDirectoryW(folder_.c_str());
    folder_.clear();
  }
  std::string unix_;
  std::wstring folder_;
};

} // namespace

TEST_F(Printing, CopiesCollatedAndUncollated) {
  const PrintLayout layout = PrinterLayout(1);
  ASSERT_GT(layout.linesPerPage, 1);
  ASSERT_GT(layout.charsPerLine, 8);
  // Two pages: the second holds the last line alone.
  std::wstring text;
  for (int32_t i = 1; i <= layout.linesPerPage + 1; ++i) text += (i > 1 ? L"\r\nline" : L"line") + std::to_wstring(i);
  SetWindowTextW(g_shell.editControl, text.c_str());
  const std::string second = "line" + std::to_string(layout.linesPerPage + 1);
  struct Case {
    int copies;
    bool collate;
    std::vector<std::string> firstWords;
  } cases[] = {
      {3, true, {"line1", second, "line1", second, "line1", second}},
      {3, false, {"line1", "line1", "line1", second, second, second}},
      {1, true, {"line1", second}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.copies << (c.collate ? " collated" : " uncollated"));
    NewJobFolder();
    EXPECT_EQ(Print(c.copies, c.collate), 0);
    EXPECT_EQ(FirstWords(Pages()), c.firstWords);
  }
  EXPECT_TRUE(g_boxes.empty());
  EXPECT_TRUE(IsWindowEnabled(g_shell.mainWindow));
}

TEST_F(Printing, LongLinesAreCutAndAnEmptyTextIsOnePage) {
  const PrintLayout layout = PrinterLayout(1);
  // A line longer than the characters per line: its end never reaches the paper.
  const std::wstring line = L"start" + std::wstring(static_cast<std::size_t>(layout.charsPerLine), L'x') + L"TAIL";
  SetWindowTextW(g_shell.editControl, (line + L"\r\nnext").c_str());
  NewJobFolder();
  EXPECT_EQ(Print(1, true), 0);
  std::vector<std::string> pages = Pages();
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_NE(pages[0].find("start"), std::string::npos);
  EXPECT_EQ(pages[0].find("TAIL"), std::string::npos);
  EXPECT_NE(pages[0].find("next"), std::string::npos);

  SetWindowTextW(g_shell.editControl, L"");
  NewJobFolder();
  EXPECT_EQ(Print(1, true), 0);
  EXPECT_EQ(Pages().size(), 1u) << "one empty page";
}

TEST_F(Printing, CancelledPrintDialogPrintsNothing) {
  SetWindowTextW(g_shell.editControl, L"text");
  NewJobFolder();
  ScriptDialog(L"Print", [](HWND dialog) { Click(dialog, IDCANCEL); });
  EXPECT_EQ(Command(IDM_PRINT), 0);
  Pump();
  Sleep(500);
  EXPECT_EQ(GetFileAttributesW((folder_ + L"done").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(g_boxes.empty());
}

TEST_F(Printing, CancelInThePrintBoxEndsTheJob) {
  std::wstring text;
  for (int i = 0; i < 300; ++i) text += L"line\r\n";
  SetWindowTextW(g_shell.editControl, text.c_str());
  wcscpy(g_document.title, L"notes.txt");
  NewJobFolder();
  // The print box is answered as soon as it shows, like a message box: its button is pressed and
  // the abort procedure hands the press to it while the job runs.
  EXPECT_EQ(Print(5, true), 3);
  ASSERT_EQ(g_boxes.size(), 2u);
  EXPECT_EQ(g_boxes[0].caption, L"Print ...");
  EXPECT_EQ(g_boxes[1].caption, kAppTitle);
  EXPECT_EQ(g_boxes[1].text, L"Could not print file notes.txt!");
  EXPECT_TRUE(IsWindowEnabled(g_shell.mainWindow));
  EXPECT_EQ(FindWindowW(L"#32770", L"Print ..."), nullptr) << "the box is gone";
}

// Replace All pressed in the Replace dialog while the job runs: the dialog is disabled for the job
// and the press is not carried out, so the text stays as it is printed.
bool g_replaceEnabledInTheJob = true;
TEST_F(Printing, TheReplaceDialogIsKeptOutOfTheJob) {
  test_support::IgnoreDialog(L"Replace");
  SetWindowTextW(g_shell.editControl, L"one two one");
  SendMessageW(g_shell.editControl, EM_SETSEL, 0, 0);
  Command(IDM_REPLACE);
  ASSERT_NE(g_shell.findDialog, nullptr);
  SetDlgItemTextW(g_shell.findDialog, 0x480, L"one");
  SetDlgItemTextW(g_shell.findDialog, 0x481, L"1");
  g_whilePrinting = [] {
    g_replaceEnabledInTheJob = IsWindowEnabled(g_shell.findDialog);
    PostMessageW(g_shell.findDialog, WM_COMMAND, 0x401, 0); // Replace All
  };
  NewJobFolder();
  EXPECT_EQ(Print(1, true), 0);
  EXPECT_EQ(FirstWords(Pages()), std::vector<std::string>{"one"});
  EXPECT_FALSE(g_replaceEnabledInTheJob);
  EXPECT_EQ(test_support::EditText(), L"one two one");
  EXPECT_TRUE(IsWindowEnabled(g_shell.findDialog)) << "enabled again after the job";
  EXPECT_TRUE(IsWindowEnabled(g_shell.mainWindow));
  SendMessageW(g_shell.findDialog, WM_COMMAND, IDCANCEL, 0);
  Pump();
}
