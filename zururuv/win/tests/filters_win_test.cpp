// The text filters and the extended clipboards in the real main window under Wine: the runner
// with the project's console test filter in each of its modes, the repeat command, the menu,
// the parameter dialog, and the clipboards with their dialog and their way through the registry.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "ext_clipboards_win.h"
#include "filter_runner.h"
#include "filters_win.h"
#include "settings/tests/registry_sandbox.h"
#include "test_support.h"
#include "win/settings/settings_registry.h"

namespace {

using test_support::g_boxes;
using test_support::Pump;

std::wstring TestFilter(const std::wstring& arguments) {
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, n);
  folder.resize(folder.find_last_of(L"\\/") + 1);
  return L"\"" + folder + L"zururuv_test_filter.exe\" " + arguments;
}

const char16_t* Utf16(const wchar_t* text) { return reinterpret_cast<const char16_t*>(text); }

// The abort box is left alone (it is no message box) after the test's step for the time of the
// run; other dialogs go to the test's handler.
test_support::DialogHandler g_dialogs = nullptr;
void (*g_whileRunning)() = nullptr;
bool IgnoreAbortBox(HWND dialog, const std::wstring& caption) {
  if (GetDlgItem(dialog, IDC_ABORT_COMMAND)) {
    if (g_whileRunning) g_whileRunning();
    return true;
  }
  return g_dialogs && g_dialogs(dialog, caption);
}

class FilterRunner : public test_support::EditorWindowTest {
protected:
  void SetUp() override {
    EditorWindowTest::SetUp();
    ASSERT_NE(Start(), nullptr);
    edit_ = g_shell.editControl;
    SendMessageW(edit_, EM_SETLIMITTEXT, 0x400000, 0);
    ClearFilters();
    g_preparedFilter = {};
    g_dialogs = nullptr;
    g_whileRunning = nullptr;
    test_support::g_otherDialogs = IgnoreAbortBox;
  }
  void TearDown() override {
    ClearFilters();
    ClearExtClipboards();
    g_preparedFilter = {};
    EditorWindowTest::TearDown();
  }
  void Type(const std::wstring& text, DWORD start, DWORD end) {
    SetWindowTextW(edit_, text.c_str());
    SendMessageW(edit_, EM_SETSEL, start, end);
  }
  // Runs the filter on the selection as Repeat Last Filter does.
  LRESULT RunOnSelection(const std::wstring& arguments) {
    g_preparedFilter.command = Utf16(TestFilter(arguments).c_str());
    g_preparedFilter.unexecutable = false;
    const LRESULT answer = Command(IDM_FILTER_AGAIN);
    Pump();
    return answer;
  }
  static std::wstring Text() { return test_support::EditText(); }
  HWND edit_ = nullptr;
};

TEST_F(FilterRunner, RunsInEachModeOnTheSelection) {
  struct Case {
    const wchar_t* arguments;
    const wchar_t* text;
    DWORD start, end;
    const wchar_t* expected;
    const wchar_t* box; // the message shown, or null
  } cases[] = {
      {L"copy", L"one\r\ntwo\r\nthree", 5, 10, L"one\r\ntwo\r\nthree", nullptr},
      {L"big 0", L"keep [cut] keep", 5, 10, L"keep  keep", nullptr}, // nothing written: deleted
      {L"big 14", L"ab", 1, 1, L"aline 0\r\nline 1b", nullptr},      // empty selection: inserted
      {L"fail 2", L"stays", 0, 5, L"stays", L"Filter returned with error: 2\n\nbad input\npartial"},
      {L"fail -5", L"stays", 0, 5, L"stays", L"Filter returned with error: -5\n\nbad input\npartial"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::string(c.arguments, c.arguments + wcslen(c.arguments)));
    g_boxes.clear();
    Type(c.text, c.start, c.end);
    RunOnSelection(c.arguments);
    EXPECT_EQ(Text(), c.expected);
    if (c.box) {
      ASSERT_EQ(g_boxes.size(), 1u);
      EXPECT_EQ(g_boxes[0].text, c.box);
    } else {
      EXPECT_TRUE(g_boxes.empty());
    }
    EXPECT_TRUE(IsWindowEnabled(g_shell.mainWindow));
  }
}

TEST_F(FilterRunner, MissingProgramAndUnexecutableCommandAreReported) {
  Type(L"text", 0, 4);
  g_preparedFilter.command = u"zururuv_no_such_filter_program";
  Command(IDM_FILTER_AGAIN);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].text, L"Executable file not found!");

  g_preparedFilter.command = u"Unexecutable command!";
  g_preparedFilter.unexecutable = true;
  Command(IDM_FILTER_AGAIN);
  ASSERT_EQ(g_boxes.size(), 2u);
  EXPECT_EQ(g_boxes[1].text, L"Unexecutable command!");
  EXPECT_EQ(Text(), L"text");
}

TEST_F(FilterRunner, AMegabyteGoesThroughAndBackWhole) {
  std::wstring big;
  for (int line = 0; big.size() < 1u << 20; ++line) big += L"row " + std::to_wstring(line) + L"\r\n";
  Type(big, 0, static_cast<DWORD>(big.size()));
  RunOnSelection(L"copy");
  EXPECT_TRUE(g_boxes.empty());
  EXPECT_EQ(Text(), big);

  // A child that writes much before it reads its input does not block the run.
  Type(big, 0, static_cast<DWORD>(big.size()));
  RunOnSelection(L"noread 300000");
  EXPECT_EQ(Text().size(), 300000u);
  EXPECT_EQ(Text().substr(0, 16), L"line 0\r\nline 1\r\n");
}

// Presses Cancel in the abort box once it has been up for a while.
int g_cancelAfterTicks = 0;
void CALLBACK PressCancel(HWND, UINT, UINT_PTR timer, DWORD) {
  if (--g_cancelAfterTicks > 0) return;
  if (HWND box = FindWindowW(L"#32770", L"Filter ...")) {
    EXPECT_TRUE(IsWindowVisible(box));
    EXPECT_FALSE(IsWindowEnabled(g_shell.mainWindow));
    SendMessageW(box, WM_COMMAND, IDCANCEL, 0);
    KillTimer(nullptr, timer);
  }
}

TEST_F(FilterRunner, CancelEndsTheChildAndChangesNothing) {
  Type(L"unchanged", 0, 9);
  g_cancelAfterTicks = 3;
  SetTimer(nullptr, 0, 100, PressCancel);
  const auto start = std::chrono::steady_clock::now();
  RunOnSelection(L"sleep 60000");
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(seconds, 20.0);
  EXPECT_EQ(Text(), L"unchanged");
  EXPECT_TRUE(g_boxes.empty());
  EXPECT_TRUE(IsWindowEnabled(g_shell.mainWindow));
  EXPECT_EQ(FindWindowW(L"#32770", L"Filter ..."), nullptr);
}

TEST_F(FilterRunner, AGrandchildHoldingThePipeDelaysTheEndButCannotHangIt) {
  // The run ends when the grandchild lets go of the output.
  Type(L"x", 0, 1);
  RunOnSelection(L"grandchild 1500");
  EXPECT_EQ(Text(), L"parent\r\n");

  // Cancelled while the grandchild holds the pipe: the child ended with 0, so its output is used,
  // and the blocked reader is freed.
  Type(L"y", 0, 1);
  g_cancelAfterTicks = 15;
  SetTimer(nullptr, 0, 100, PressCancel);
  const auto start = std::chrono::steady_clock::now();
  RunOnSelection(L"grandchild 120000");
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(seconds, 30.0);
  EXPECT_EQ(Text(), L"parent\r\n");
  EXPECT_TRUE(g_boxes.empty());
}

TEST_F(FilterRunner, ADoubleByteCharacterSplitAcrossReadsComesBackWhole) {
  Type(L"z", 0, 1);
  RunOnSelection(L"split");
  const UINT acp = GetACP();
  if (const char* expected = std::getenv("ZURURUV_EXPECT_ACP")) {
    ASSERT_EQ(acp, static_cast<UINT>(std::atoi(expected)));
  }
  if (acp == 932) {
    EXPECT_EQ(Text(), L"ab\u4E9Ccd");
  } else if (acp == 1252) {
    EXPECT_EQ(Text(), L"ab\u02C6\u0178cd");
  }
  EXPECT_EQ(Text().size(), acp == 932 ? 5u : 6u);
}

TEST_F(FilterRunner, CodePageConversionOnTheWayThrough) {
  // Characters the system code page cannot hold come back changed.
  Type(L"A\u0100B\u4E00", 0, 4);
  RunOnSelection(L"copy");
  if (GetACP() == 1252) {
    EXPECT_EQ(Text(), L"AAB?");
  } else if (GetACP() == 932) {
    EXPECT_EQ(Text().substr(0, 1), L"A");
    EXPECT_EQ(Text().back(), L'\u4E00');
  }
}

// Find Next pressed in the Find dialog while a filter runs: the dialog is disabled for the run and
// the press is not carried out, so the output replaces the text the filter read.
bool g_findEnabledInTheRun = true;
TEST_F(FilterRunner, TheFindDialogIsKeptOutOfTheRun) {
  // The Find dialog, known by its find box (its caption follows the locale), is left open.
  g_dialogs = [](HWND dialog, const std::wstring&) { return GetDlgItem(dialog, 0x480) != nullptr; };
  Type(L"one two one", 4, 7);
  Command(IDM_FIND);
  ASSERT_NE(g_shell.findDialog, nullptr);
  SetDlgItemTextW(g_shell.findDialog, 0x480, L"one");
  g_whileRunning = [] {
    g_findEnabledInTheRun = IsWindowEnabled(g_shell.findDialog);
    PostMessageW(g_shell.findDialog, WM_COMMAND, IDOK, 0); // Find Next
  };
  RunOnSelection(L"sleep 300");
  EXPECT_FALSE(g_findEnabledInTheRun);
  EXPECT_EQ(Text(), L"one two one");
  EXPECT_TRUE(g_boxes.empty());
  EXPECT_TRUE(IsWindowEnabled(g_shell.findDialog)) << "enabled again after the run";
  EXPECT_TRUE(IsWindowEnabled(g_shell.mainWindow));
  SendMessageW(g_shell.findDialog, WM_COMMAND, IDCANCEL, 0);
  Pump();
}

void CALLBACK PostQuit(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  PostQuitMessage(7);
}

TEST_F(FilterRunner, AQuitDuringTheRunIsPostedAgainAfterIt) {
  Type(L"abc", 0, 3);
  SetTimer(nullptr, 0, 100, PostQuit);
  g_preparedFilter.command = Utf16(TestFilter(L"sleep 600").c_str());
  Command(IDM_FILTER_AGAIN);
  EXPECT_EQ(Text(), L"abc");
  MSG message;
  int quits = 0;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      ++quits;
      EXPECT_EQ(message.wParam, 7u);
    } else {
      DispatchMessageW(&message);
    }
  }
  EXPECT_EQ(quits, 1);
}

// The parameter dialog, driven from its activation: fill %1, check the Execute box, press Ok.
std::wstring g_shownCommand;
bool g_boxesEnabled[9];
const wchar_t* g_parameter = L"";
bool AnswerParameterDialog(HWND dialog, const std::wstring& caption) {
  if (caption != L"Filter ...") return false;
  for (int n = 0; n < 9; ++n) g_boxesEnabled[n] = IsWindowEnabled(GetDlgItem(dialog, IDC_EXEC_PARAM_FIRST + n));
  SetDlgItemTextW(dialog, IDC_EXEC_PARAM_FIRST, g_parameter);
  g_shownCommand = test_support::WindowText(GetDlgItem(dialog, IDC_EXEC_COMMAND));
  PostMessageW(dialog, WM_COMMAND, IDOK, 0);
  return true;
}

TEST_F(FilterRunner, ParameterDialogFillsTheCommandAndRepeatRunsItAgain) {
  ASSERT_TRUE(AppendFilter(L"Big", (TestFilter(L"big %1")).c_str(), L"writes lines"));
  g_dialogs = AnswerParameterDialog;
  g_parameter = L"6";
  Type(L"[x]", 1, 2);
  Command(IDM_FILTER_FIRST);
  Pump();
  EXPECT_EQ(g_shownCommand, TestFilter(L"big 6"));
  EXPECT_TRUE(g_boxesEnabled[0]);
  for (int n = 1; n < 9; ++n) EXPECT_FALSE(g_boxesEnabled[n]) << n;
  EXPECT_EQ(Text(), L"[line 0]");
  EXPECT_EQ(g_shell.lastTool, IDM_FILTER_AGAIN);

  SendMessageW(edit_, EM_SETSEL, 0, 1);
  Command(IDM_LASTTOOL);
  Pump();
  EXPECT_EQ(Text(), L"line 0line 0]");

  // A filter that does not exist is not handled.
  EXPECT_EQ(Command(IDM_FILTER_FIRST + 1), 2);
}

TEST_F(FilterRunner, AnEmptyCommandFailsToStart) {
  ASSERT_TRUE(AppendFilter(L"Empty", L"", L""));
  g_dialogs = AnswerParameterDialog;
  g_parameter = L"";
  g_shownCommand = L"(not shown)";
  Type(L"kept", 0, 4);
  Command(IDM_FILTER_FIRST);
  Pump();
  EXPECT_EQ(g_shownCommand, L"");
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].text, L"Could not launch new process!");
  EXPECT_EQ(Text(), L"kept");
}

TEST_F(FilterRunner, MenuListsTheFiltersOrNone) {
  HMENU tools = GetSubMenu(GetMenu(g_shell.mainWindow), 2);
  auto items = [&]() {
    SendMessageW(g_shell.mainWindow, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(tools), 2);
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_SUBMENU;
    GetMenuItemInfoW(tools, IDM_FILTERS, FALSE, &info);
    return info.hSubMenu;
  };
  HMENU popup = items();
  ASSERT_NE(popup, nullptr);
  ASSERT_EQ(GetMenuItemCount(popup), 1);
  wchar_t text[64] = {};
  GetMenuStringW(popup, 0, text, 64, MF_BYPOSITION);
  EXPECT_STREQ(text, L"(none)");
  EXPECT_TRUE(GetMenuState(popup, 0, MF_BYPOSITION) & MF_GRAYED);

  for (int i = 0; i < 50; ++i) ASSERT_TRUE(AppendFilter(i == 3 ? L"" : (L"f" + std::to_wstring(i)).c_str(), L"c", L""));
  EXPECT_FALSE(AppendFilter(L"51", L"c", L""));
  popup = items();
  ASSERT_EQ(GetMenuItemCount(popup), 50);
  EXPECT_EQ(GetMenuItemID(popup, 49), static_cast<UINT>(IDM_FILTER_LAST));
  GetMenuStringW(popup, 3, text, 64, MF_BYPOSITION);
  EXPECT_STREQ(text, L"");
  GetMenuStringW(popup, 49, text, 64, MF_BYPOSITION);
  EXPECT_STREQ(text, L"f49");
}

class ExtClipboardsWin : public FilterRunner {};

TEST_F(ExtClipboardsWin, CopyPasteKeepAndClear) {
  Type(L"first\r\nsecond\r\n", 0, 15);
  Command(IDM_COPYCLIP_FIRST + 2);
  SendMessageW(edit_, EM_SETSEL, 3, 3);
  Command(IDM_COPYCLIP_FIRST + 2); // nothing selected: the slot keeps its text
  ASSERT_TRUE(IsExtClipboardUsed(2));
  EXPECT_STREQ(GetExtClipboardText(2), L"first\r\nsecond\r\n");

  Type(L"<>", 1, 1);
  Command(IDM_PASTECLIP_FIRST + 2);
  EXPECT_EQ(Text(), L"<first\r\nsecond\r\n>");
  SendMessageW(edit_, EM_UNDO, 0, 0);
  EXPECT_EQ(Text(), L"<>");
  Command(IDM_PASTECLIP_FIRST + 4); // empty: nothing
  EXPECT_EQ(Text(), L"<>");

  HMENU clips = GetSubMenu(GetMenu(g_shell.mainWindow), 3);
  SendMessageW(g_shell.mainWindow, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(clips), 3);
  EXPECT_FALSE(GetMenuState(clips, IDM_PASTECLIP_FIRST + 2, MF_BYCOMMAND) & MF_GRAYED);
  Command(IDM_CLEARCLIPS);
  SendMessageW(g_shell.mainWindow, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(clips), 3);
  for (int id = IDM_PASTECLIP_FIRST; id <= IDM_PASTECLIP_LAST; ++id)
    EXPECT_TRUE(GetMenuState(clips, id, MF_BYCOMMAND) & MF_GRAYED) << id;
}

std::wstring g_clipBoxTexts[9];
int g_pasteButton = 0;
bool AnswerClipsDialog(HWND dialog, const std::wstring& caption) {
  if (caption != L"Clipboards ...") return false;
  // The boxes come in creation order before the buttons of the same row.
  int row = 0;
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    wchar_t cls[16];
    GetClassNameW(child, cls, 16);
    if (lstrcmpiW(cls, L"Edit") == 0 && row < 9) g_clipBoxTexts[row++] = test_support::WindowText(child);
  }
  PostMessageW(dialog, WM_COMMAND, g_pasteButton, 0);
  return true;
}

TEST_F(ExtClipboardsWin, DialogShowsAllNineAndPastesOnlyRealSlots) {
  SetExtClipboard(L"two lines\r\nsecond", 0);
  SetExtClipboard(L"nine", 8);
  g_dialogs = AnswerClipsDialog;
  Type(L"[]", 1, 1);
  g_pasteButton = IDC_CLIP_PASTE_FIRST + 8;
  Command(IDM_SHOWCLIPS);
  Pump();
  EXPECT_EQ(g_clipBoxTexts[0], L"two lines\r\nsecond");
  EXPECT_EQ(g_clipBoxTexts[1], L"");
  EXPECT_EQ(g_clipBoxTexts[8], L"nine");
  EXPECT_EQ(Text(), L"[nine]");

  // The tenth id has no slot behind it.
  g_pasteButton = IDC_CLIP_PASTE_LAST;
  Command(IDM_SHOWCLIPS);
  Pump();
  EXPECT_EQ(Text(), L"[nine]");
}

TEST_F(ExtClipboardsWin, SurviveARestartCutTo1023) {
  RegistrySandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  const std::wstring long_text(5000, L'q');
  ASSERT_EQ(SetExtClipboard(long_text.c_str(), 0), 1);
  ASSERT_EQ(SetExtClipboard(L"short", 4), 1);
  Type(L"", 0, 0);
  Command(IDM_PASTECLIP_FIRST);
  EXPECT_EQ(Text().size(), 5000u); // whole during the run
  ASSERT_EQ(SaveSettingsToRegistry(1), 1);
  ClearExtClipboards();
  ASSERT_EQ(LoadSettingsFromRegistry(), 1);
  EXPECT_EQ(GetExtClipboardLength(0), 1023);
  EXPECT_STREQ(GetExtClipboardText(4), L"short");
  EXPECT_FALSE(IsExtClipboardUsed(1));
}

} // namespace
