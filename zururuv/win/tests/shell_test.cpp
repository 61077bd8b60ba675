// The shell in process: main window, edit control, status bar, dispatcher and menu state, run
// under Wine's null display driver.
#include "test_support.h"

#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using test_support::g_boxes;
using test_support::Pump;
using test_support::Selection;
using test_support::StatusPart;

// Counts calls to TestCommand. Each test that reads it sets it to 0 first.
int g_testCommandCalls = 0;
// For 49990 it gives ResultCancelled, which the dispatcher answers as 1. Any other id gives a
// message text, which is shown in a box and answered as 3.
CommandResult TestCommand(int id, int, HWND) {
  ++g_testCommandCalls;
  return id == 49990 ? ResultCancelled : L"a message from the test command";
}
// Ids that no menu item uses: a handler registered the way every part of the editor registers.
ZURURUV_COMMANDS(49990, 49991, TestCommand);

// Saves g_parts in SetUp and puts it back in TearDown, so a test may replace any part of the
// editor.
class Shell : public test_support::EditorWindowTest {
protected:
  void SetUp() override {
    EditorWindowTest::SetUp();
    savedParts_ = g_parts;
    g_parts.SaveSettingsToRegistry = nullptr; // the tests' settings never reach the registry
  }
  void TearDown() override {
    EditorWindowTest::TearDown();
    // The parts are restored only after the base TearDown, so whatever that teardown triggers
    // still sees the test's parts, with SaveSettingsToRegistry null.
    g_parts = savedParts_;
  }
  // Sends WM_INITMENUPOPUP as the system does before it shows a popup, so the shell sets the
  // states of the items first. The low word of lParam is the popup's position in the bar, and a
  // high word of 0 means it is not the system menu.
  HMENU Popup(int index) {
    HMENU popup = GetSubMenu(GetMenu(g_shell.mainWindow), index);
    SendMessageW(g_shell.mainWindow, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), index);
    return popup;
  }
  static bool Grayed(HMENU menu, UINT id) { return (GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED) != 0; }
  static bool Checked(HMENU menu, UINT id) { return (GetMenuState(menu, id, MF_BYCOMMAND) & MF_CHECKED) != 0; }
  EditorParts savedParts_;
};

TEST_F(Shell, WindowHasCaptionEditControlAndStatusBar) {
  // A command line of blanks names no file, so the caption shows "Untitled".
  HWND window = Start(L"   ");
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(g_shell.mainWindow, window);
  wchar_t text[128] = {};
  GetWindowTextW(window, text, 128);
  EXPECT_STREQ(text, L"Untitled - NIB Zururuv");
  GetClassNameW(window, text, 128);
  EXPECT_STREQ(text, L"Nib");

  HWND edit = GetDlgItem(window, IDC_EDIT);
  ASSERT_EQ(edit, g_shell.editControl);
  const LONG_PTR style = GetWindowLongPtrW(edit, GWL_STYLE);
  EXPECT_TRUE(style & ES_MULTILINE);
  EXPECT_TRUE(style & ES_NOHIDESEL);
  EXPECT_TRUE(style & WS_HSCROLL) << "no word wrap: horizontal scrolling";
  EXPECT_TRUE(GetWindowLongPtrW(edit, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);

  ASSERT_EQ(GetDlgItem(window, IDC_STATUSBAR), g_shell.statusBar);
  int edges[8] = {};
  // The four numbers are the right edges of the first four parts, and the -1 of the fifth part
  // reaches the window's right border.
  ASSERT_EQ(SendMessageW(g_shell.statusBar, SB_GETPARTS, 8, reinterpret_cast<LPARAM>(edges)), 5);
  EXPECT_EQ(edges[0], 230);
  EXPECT_EQ(edges[1], 290);
  EXPECT_EQ(edges[2], 340);
  EXPECT_EQ(edges[3], 380);
  EXPECT_EQ(edges[4], -1);
  EXPECT_GT(g_shell.statusHeight, 0);
  EXPECT_EQ(g_settings.status, g_shell.statusHeight) << "shown: the setting holds the bar's height";

  // The edit control fills the client area above the status bar.
  RECT client = {}, editRect = {};
  GetClientRect(window, &client);
  GetWindowRect(edit, &editRect);
  EXPECT_EQ(editRect.right - editRect.left, client.right);
  EXPECT_EQ(editRect.bottom - editRect.top, client.bottom - g_shell.statusHeight);
  EXPECT_TRUE(g_boxes.empty());
}

TEST_F(Shell, WordWrapSettingDropsHorizontalScrolling) {
  g_settings.wordwrap = 1;
  Start(L"");
  const LONG_PTR style = GetWindowLongPtrW(g_shell.editControl, GWL_STYLE);
  EXPECT_FALSE(style & WS_HSCROLL);
  EXPECT_FALSE(style & ES_AUTOHSCROLL);
}

TEST_F(Shell, PositionStatusFollowsTheSelectionEndAndTheShownState) {
  Start(L"");
  UpdatePositionStatus();
  EXPECT_EQ(StatusPart(0), L"Ln: 1, Col: 1, Pos: 1");
  SetWindowTextW(g_shell.editControl, L"ab\r\ncdef\r\nx");
  SendMessageW(g_shell.editControl, EM_SETSEL, 1, 6);
  UpdatePositionStatus();
  EXPECT_EQ(StatusPart(0), L"Ln: 2, Col: 3, Pos: 7");

  // Hidden: part 0 stays; shown again: the next update writes the current position.
  Command(IDM_STATUSBAR);
  EXPECT_EQ(g_settings.status, 0);
  EXPECT_FALSE(IsWindowVisible(g_shell.statusBar));
  SendMessageW(g_shell.editControl, EM_SETSEL, 10, 10);
  UpdatePositionStatus();
  EXPECT_EQ(StatusPart(0), L"Ln: 2, Col: 3, Pos: 7");
  RECT client = {}, editRect = {};
  GetClientRect(g_shell.mainWindow, &client);
  GetWindowRect(g_shell.editControl, &editRect);
  EXPECT_EQ(editRect.bottom - editRect.top, client.bottom) << "hidden bar: the edit control takes its room";

  Command(IDM_STATUSBAR);
  EXPECT_EQ(g_settings.status, g_shell.statusHeight);
  UpdatePositionStatus();
  EXPECT_EQ(StatusPart(0), L"Ln: 3, Col: 1, Pos: 11");
}

TEST_F(Shell, StartPositionAppliesLineThenCharacterThenSelection) {
  struct Case {
    int line, chr, selStart, selEnd;
    DWORD wantStart, wantEnd;
  };
  // "one\r\ntwo\r\nthree": line 3 starts at 10; the text has 15 characters.
  const Case cases[] = {
      {0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0},  {3, 0, 0, 0, 10, 10}, {2, 0, 0, 0, 5, 5}, {0, 1, 0, 0, 0, 0},
      {0, 5, 0, 0, 4, 4}, {0, 0, 5, 10, 4, 9}, {0, 0, 5, 0, 4, 15}, // /s5 alone: from 4 to -1, the end of the text
      {3, 5, 0, 0, 4, 4},                                           // /c wins over /l
      {3, 5, 2, 3, 1, 2},                                           // /s wins over both
      {0, 0, 0, 3, 0, 0}, // an end alone counts as a selection: (-1, 2) only drops it
  };
  Start(L"");
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.line << " " << c.chr << " " << c.selStart << "," << c.selEnd);
    SetWindowTextW(g_shell.editControl, L"one\r\ntwo\r\nthree");
    SendMessageW(g_shell.editControl, EM_SETSEL, 0, 0);
    g_shell.startLine = c.line;
    g_shell.startChar = c.chr;
    g_shell.selectionStart = c.selStart;
    g_shell.selectionEnd = c.selEnd;
    ApplyStartPosition(g_shell.editControl);
    const auto sel = Selection(g_shell.editControl);
    EXPECT_EQ(sel.first, c.wantStart);
    EXPECT_EQ(sel.second, c.wantEnd);
    // The fields keep the decremented values after they are applied, so a 0 given for the line is
    // read back as -1.
    EXPECT_EQ(g_shell.startLine, c.line - 1) << "stored decremented";
    EXPECT_EQ(g_shell.selectionEnd, c.selEnd - 1);
  }
}

TEST_F(Shell, CommandLineSwitchesReachTheShellState) {
  // "/s3, 9" gives a selection from 3 to 9. The text after the switches is the file name, and its
  // quotes are kept.
  ReadStartSwitches(L"/l12 /c7 /s3, 9 \"C:\\a b.txt\"");
  EXPECT_EQ(g_shell.startLine, 12);
  EXPECT_EQ(g_shell.startChar, 7);
  EXPECT_EQ(g_shell.selectionStart, 3);
  EXPECT_EQ(g_shell.selectionEnd, 9);
  EXPECT_STREQ(g_shell.startFile, L"\"C:\\a b.txt\"");
  const std::wstring longName(400, L'x');
  ReadStartSwitches(longName.c_str());
  // A file name longer than 260 characters is cut to 260.
  EXPECT_EQ(wcslen(g_shell.startFile), 260u);
}

TEST_F(Shell, ResultProtocol) {
  Start(L"");
  // The four reserved results map to 0 (success), 1 (cancelled), 2 (not handled) and 3 (reported).
  // An empty text also counts as not handled.
  EXPECT_EQ(AnswerCommandResult(ResultSuccess), 0);
  EXPECT_EQ(AnswerCommandResult(ResultCancelled), 1);
  EXPECT_EQ(AnswerCommandResult(ResultNotHandled), 2);
  EXPECT_EQ(AnswerCommandResult(L""), 2);
  EXPECT_EQ(AnswerCommandResult(ResultReported), 3);
  EXPECT_TRUE(g_boxes.empty()) << "reserved results are never shown";

  // A copy of a reserved text is a message like any other: results are told apart by identity.
  static const wchar_t copy[] = L"(cancelled)";
  // This copy matches a reserved text, yet it is a different array, so it is shown in a box and
  // answered as 3.
  EXPECT_EQ(AnswerCommandResult(copy), 3);
  static const wchar_t withFormat[] = L"100% sure: %s %d %n";
  EXPECT_EQ(AnswerCommandResult(withFormat), 3);
  ASSERT_EQ(g_boxes.size(), 2u);
  EXPECT_EQ(g_boxes[0].text, L"(cancelled)");
  EXPECT_EQ(g_boxes[1].text, withFormat) << "a message is never a format";
  EXPECT_EQ(g_boxes[1].caption, L"NIB Zururuv");
}

TEST_F(Shell, DispatcherRoutesRegisteredCommandsAndEditNotifications) {
  Start(L"");
  g_testCommandCalls = 0;
  EXPECT_EQ(Command(49990), 1); // the handler's ResultCancelled
  EXPECT_EQ(Command(49991), 3); // its message, shown
  EXPECT_EQ(g_testCommandCalls, 2);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].text, L"a message from the test command");

  // 49992 lies outside the registered range 49990 to 49991, so nothing handles it.
  EXPECT_EQ(Command(49992), 2) << "an unknown id";
  EXPECT_FALSE(RegisterCommands(49991, 49995, TestCommand)) << "overlapping range";
  // 49999 to 49998 runs backwards, so the range holds no id at all.
  EXPECT_FALSE(RegisterCommands(49999, 49998, TestCommand)) << "empty range";

  // Builds the WM_COMMAND that the edit control sends, with its id in the low word and the
  // notification code in the high word. It calls HandleCommand directly, so the test sees the raw
  // result before any answer is given.
  auto notify = [](int code) {
    return HandleCommand(MAKEWPARAM(IDC_EDIT, code), reinterpret_cast<LPARAM>(g_shell.editControl));
  };
  EXPECT_STREQ(notify(EN_ERRSPACE), L"Edit window out of space!");
  EXPECT_STREQ(notify(EN_MAXTEXT),
               L"Text Limit reached!\nTo modify the Text Limit value, click on Settings -> Options ...");
  EXPECT_EQ(notify(EN_SETFOCUS), ResultNotHandled);
  // EN_UPDATE is handled only when a SetDocModified part is present, so the expected result
  // depends on the parts in place.
  if (g_parts.SetDocModified) {
    EXPECT_EQ(notify(EN_UPDATE), ResultSuccess);
    EXPECT_EQ(g_document.modified, 1);
  } else {
    EXPECT_EQ(notify(EN_UPDATE), ResultNotHandled);
  }
}

TEST_F(Shell, LastUsedToolResendsTheStoredCommandAndAnswersSuccess) {
  Start(L"");
  g_testCommandCalls = 0;
  EXPECT_EQ(Command(IDM_LASTTOOL), 0);
  EXPECT_EQ(g_testCommandCalls, 0) << "no tool yet: nothing happens";
  g_shell.lastTool = 49990;
  // Here the stored tool gives ResultCancelled, yet the last-tool command still answers 0.
  EXPECT_EQ(Command(IDM_LASTTOOL), 0) << "success whatever the tool gave";
  EXPECT_EQ(g_testCommandCalls, 1);
}

TEST_F(Shell, EditCommandsWorkOnTheEditControl) {
  Start(L"");
  HWND edit = g_shell.editControl;
  SetWindowTextW(edit, L"hello world");
  EXPECT_EQ(Command(IDM_SELECTALL), 0);
  EXPECT_EQ(Selection(edit), (std::pair<DWORD, DWORD>(0, 11)));
  SendMessageW(edit, EM_SETSEL, 0, 6);
  EXPECT_EQ(Command(IDM_CLEAR), 0);
  wchar_t text[64] = {};
  GetWindowTextW(edit, text, 64);
  EXPECT_STREQ(text, L"world");
  EXPECT_EQ(Command(IDM_UNDO), 0);
  GetWindowTextW(edit, text, 64);
  EXPECT_STREQ(text, L"hello world");
}

TEST_F(Shell, MenuStateFollowsEditorState) {
  Start(L"");
  HWND edit = g_shell.editControl;
  SetWindowTextW(edit, L"some text");
  // With the undo buffer empty and the caret inside the text with nothing selected, Undo, Cut,
  // Copy and Delete are expected to be grayed.
  SendMessageW(edit, EM_EMPTYUNDOBUFFER, 0, 0);
  SendMessageW(edit, EM_SETSEL, 2, 2);

  HMENU editMenu = Popup(1);
  EXPECT_TRUE(Grayed(editMenu, IDM_UNDO));
  for (UINT id : {IDM_CUT, IDM_COPY, IDM_CLEAR}) EXPECT_TRUE(Grayed(editMenu, id)) << id;
  for (UINT id : {IDM_FIND, IDM_FINDNEXT, IDM_REPLACE}) EXPECT_FALSE(Grayed(editMenu, id)) << id;

  SendMessageW(edit, EM_SETSEL, 0, 4);
  SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"more"));
  SendMessageW(edit, EM_SETSEL, 0, 4);
  g_shell.findDialog = edit; // any window stands for an open Find dialog here
  editMenu = Popup(1);
  EXPECT_FALSE(Grayed(editMenu, IDM_UNDO));
  for (UINT id : {IDM_CUT, IDM_COPY, IDM_CLEAR}) EXPECT_FALSE(Grayed(editMenu, id)) << id;
  for (UINT id : {IDM_FIND, IDM_FINDNEXT, IDM_REPLACE}) EXPECT_TRUE(Grayed(editMenu, id)) << id;
  g_shell.findDialog = nullptr;

  // Paste follows the clipboard.
  ASSERT_TRUE(OpenClipboard(g_shell.mainWindow));
  EmptyClipboard();
  CloseClipboard();
  EXPECT_TRUE(Grayed(Popup(1), IDM_PASTE));
  SendMessageW(edit, WM_COPY, 0, 0);
  EXPECT_FALSE(Grayed(Popup(1), IDM_PASTE));

  HMENU tools = Popup(2);
  EXPECT_TRUE(Grayed(tools, IDM_LASTTOOL));
  EXPECT_TRUE(Grayed(tools, IDM_COMMITWRAP));
  g_shell.lastTool = IDM_UPPERCASE;
  g_settings.wordwrap = 1;
  tools = Popup(2);
  EXPECT_FALSE(Grayed(tools, IDM_LASTTOOL));
  EXPECT_FALSE(Grayed(tools, IDM_COMMITWRAP));
  g_settings.wordwrap = 0;

  HMENU clips = Popup(3);
  // Each paste-clip item is enabled only when IsExtClipboardUsed is present and reports its slot
  // as used. Without that part, every item is grayed.
  for (UINT id = IDM_PASTECLIP_FIRST; id <= IDM_PASTECLIP_LAST; ++id)
    EXPECT_EQ(Grayed(clips, id),
              !(g_parts.IsExtClipboardUsed && g_parts.IsExtClipboardUsed(static_cast<int>(id - IDM_PASTECLIP_FIRST))));

  g_settings.ontop = 1;
  g_settings.font = 0;
  HMENU options = Popup(4);
  // Start showed the status bar, so its item is checked.
  EXPECT_TRUE(Checked(options, IDM_STATUSBAR));
  EXPECT_TRUE(Checked(options, IDM_ONTOP));
  EXPECT_FALSE(Checked(options, IDM_WORDWRAP));
  EXPECT_FALSE(Checked(options, IDM_FIXEDFONT));
  g_settings.ontop = 0;

  g_document.unicode = 1;
  HMENU file = Popup(0);
  EXPECT_TRUE(Checked(file, IDM_SAVEUNICODE));
  EXPECT_FALSE(Checked(file, IDM_SAVEUNIX));

  // A popup that is not one of the first five of the menu bar is left alone.
  HMENU help = GetSubMenu(GetMenu(g_shell.mainWindow), 5);
  EnableMenuItem(help, IDM_ABOUT, MF_BYCOMMAND | MF_GRAYED);
  SendMessageW(g_shell.mainWindow, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(help), 5);
  EXPECT_TRUE(Grayed(help, IDM_ABOUT));
  // The system-menu flag: even the Edit popup's handle is not touched then.
  SendMessageW(edit, EM_SETSEL, 2, 2);
  EnableMenuItem(editMenu, IDM_CUT, MF_BYCOMMAND | MF_ENABLED);
  // A TRUE high word marks the system menu. Cut stays enabled even though nothing is selected.
  SendMessageW(g_shell.mainWindow, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(editMenu), MAKELPARAM(1, TRUE));
  EXPECT_FALSE(Grayed(editMenu, IDM_CUT));
}

TEST_F(Shell, ClosingRules) {
  // Esc with the esc setting off keeps the window; Exit still closes.
  g_settings.esc = 0;
  HWND window = Start(L"");
  EXPECT_EQ(Command(IDM_ESCAPE), 0);
  EXPECT_TRUE(IsWindow(window));
  EXPECT_EQ(Command(IDM_EXIT), 0);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(g_shell.quitWithoutPrompt, 0);

  // The default settings have the esc setting on, so Esc closes the window.
  g_settings = EditorSettings{};
  window = Start(L"");
  EXPECT_EQ(Command(IDM_ESCAPE), 0);
  EXPECT_FALSE(IsWindow(window)) << "Esc closes with the esc setting on";

  window = Start(L"");
  g_document.modified = 1;
  EXPECT_EQ(Command(IDM_QUITNOW), 0);
  EXPECT_FALSE(IsWindow(window)) << "Shift+Esc closes at once, modified or not";
  // Shift+Esc sets quitWithoutPrompt. After the Exit above, which closed without it, the flag was
  // still 0.
  EXPECT_EQ(g_shell.quitWithoutPrompt, 1);
  EXPECT_TRUE(g_boxes.empty());
}

TEST_F(Shell, AboutBoxFillsItsFields) {
  Start(L"");
  HWND dialog = CreateDialogParamW(GetModuleHandleW(nullptr), L"AboutBox", g_shell.mainWindow, AboutDlgProc, 0);
  ASSERT_NE(dialog, nullptr);
  wchar_t text[256] = {};
  GetWindowTextW(dialog, text, 256);
  EXPECT_STREQ(text, L"About NIB Zururuv ...");
  GetDlgItemTextW(dialog, IDC_ABOUT_TITLE, text, 256);
  EXPECT_STREQ(text, L"NIB Zururuv");
  // The loop assumes the field ids run without gaps from IDC_ABOUT_PRODUCT to IDC_ABOUT_NOTE.
  for (int id = IDC_ABOUT_PRODUCT; id <= IDC_ABOUT_NOTE; ++id) {
    GetDlgItemTextW(dialog, id, text, 256);
    EXPECT_GT(wcslen(text), 0u) << id;
  }
  DestroyWindow(dialog);
}

// ---------------------------------------------------------------------------------------------
// The shell's calls into the other parts, observed through stand-ins put into g_parts.

std::vector<std::wstring> g_calls;
int g_promptAnswer = IDNO;
const wchar_t* g_openResult = nullptr;
const wchar_t* g_openTitle = L"";
const wchar_t* g_openText = L"";

void Log(const std::wstring& call) { g_calls.push_back(call); }

// Records every WM_COMMAND that reaches the main window, then lets the shell handle it.
WNDPROC g_shellProc = nullptr;
std::vector<int> g_commands;
// A window procedure put in place of the shell's own. It records the low word, the id, of every
// WM_COMMAND and then hands the message to the shell. That way commands the shell sends to itself
// are recorded too, along with the edit control's notifications.
LRESULT CALLBACK RecordCommands(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) g_commands.push_back(LOWORD(wParam));
  return CallWindowProcW(g_shellProc, window, message, wParam, lParam);
}

// Starts every test from an empty EditorParts, so any part not set here is null. Shell's TearDown
// puts the saved parts back.
class ShellWithParts : public Shell {
protected:
  void SetUp() override {
    Shell::SetUp();
    g_calls.clear();
    g_commands.clear();
    g_promptAnswer = IDNO;
    g_openResult = nullptr;
    g_openTitle = L"";
    g_openText = L"";
    g_parts = EditorParts{};
    g_parts.InitFileDialogs = [](HWND) { Log(L"InitFileDialogs"); };
    g_parts.InitFindReplace = [](HWND) { Log(L"InitFindReplace"); };
    g_parts.InitStockFonts = [] { Log(L"InitStockFonts"); };
    g_parts.ApplyViewSettings = [](int recreate) { Log(L"ApplyViewSettings " + std::to_wstring(recreate)); };
    g_parts.SetDocUnicode = [](int flag) {
      g_document.unicode = flag;
      Log(L"SetDocUnicode " + std::to_wstring(flag));
    };
    g_parts.SetDocUnix = [](int flag) {
      g_document.unix = flag;
      Log(L"SetDocUnix " + std::to_wstring(flag));
    };
    g_parts.SetDocModified = [](int flag) {
      g_document.modified = flag;
      Log(L"SetDocModified " + std::to_wstring(flag));
    };
    g_parts.OpenDocument = [](HWND edit, const wchar_t* name, wchar_t* path, wchar_t* title) -> const wchar_t* {
      Log(std::wstring(L"OpenDocument ") + name);
      SetWindowTextW(edit, g_openText);
      wcscpy(path, L"C:\\docs\\x");
      wcscpy(title, g_openTitle);
      return g_openResult;
    };
    g_parts.PromptSaveChanges = [](HWND, const wchar_t* title) {
      Log(std::wstring(L"PromptSaveChanges ") + title);
      return g_promptAnswer;
    };
    g_parts.SaveSettingsToRegistry = [](int force) {
      Log(L"SaveSettingsToRegistry " + std::to_wstring(force));
      return 1;
    };
    g_parts.DeleteEditFont = [] { Log(L"DeleteEditFont"); };
    g_parts.ClearExtClipboards = [] { Log(L"ClearExtClipboards"); };
  }
  // Must be called after Start, because it needs the main window. It keeps the shell's procedure
  // so that RecordCommands can forward to it.
  void Record() {
    g_shellProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(g_shell.mainWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RecordCommands)));
  }
};

TEST_F(ShellWithParts, WindowCreationCallsThePartsInOrder) {
  g_settings.unicode = 1;
  Start(L"/l2 notes.txt");
  const std::vector<std::wstring> expected = {L"InitFileDialogs",        L"InitFindReplace", L"InitStockFonts",
                                              L"ApplyViewSettings 0",    L"SetDocUnicode 1", L"SetDocUnix 0",
                                              L"OpenDocument notes.txt", L"SetDocModified 0"};
  // The calls happen in this order. SetDocUnicode receives the unicode setting, the document from
  // the command line is opened, and the document is marked unmodified last.
  EXPECT_EQ(g_calls, expected);
  EXPECT_TRUE(g_boxes.empty());
}

TEST_F(ShellWithParts, StartFileThatFailsLeavesAnUntitledModifiedDocument) {
  struct Case {
    const wchar_t* failure;
    std::vector<std::wstring> boxes;
  };
  // A failure text containing %s has the title filled in. "Out of Memory!" is shown as it is,
  // followed by the general read failure. In every case the document loses its path and title, is
  // marked modified and keeps the loaded text.
  const Case cases[] = {
      {L"Could not read file %s!", {L"Could not read file a.txt!"}},
      {L"Warning: %s is a binary file. Some characters have been modified.",
       {L"Warning: a.txt is a binary file. Some characters have been modified."}},
      {L"Out of Memory!", {L"Out of Memory!", L"Could not read file a.txt!"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::string(c.failure, c.failure + wcslen(c.failure)));
    g_boxes.clear();
    g_openResult = c.failure;
    g_openTitle = L"a.txt";
    g_openText = L"what was loaded";
    HWND window = Start(L"a.txt");
    std::vector<std::wstring> shown;
    for (const auto& b : g_boxes) {
      shown.push_back(b.text);
      EXPECT_EQ(b.caption, L"NIB Zururuv");
    }
    EXPECT_EQ(shown, c.boxes);
    EXPECT_EQ(g_document.path[0], 0);
    EXPECT_EQ(g_document.title[0], 0);
    EXPECT_EQ(g_document.modified, 1);
    wchar_t text[64] = {};
    GetWindowTextW(window, text, 64);
    EXPECT_STREQ(text, L"Untitled - NIB Zururuv");
    GetWindowTextW(g_shell.editControl, text, 64);
    EXPECT_STREQ(text, L"what was loaded") << "the loaded text stays";
    // The flag lets the window be destroyed the way Shift+Esc does it, without saving settings.
    // ShellState{} then gives the next Start a fresh shell.
    g_shell.quitWithoutPrompt = 1;
    DestroyWindow(window);
    Pump();
    g_shell = ShellState{};
  }
}

TEST_F(ShellWithParts, LoadedTextLongerThanTheLimitIsWarnedAbout) {
  g_openTitle = L"long.txt";
  g_openText = L"0123456789";
  g_settings.textlimit = 10;
  HWND window = Start(L"long.txt");
  // A text of 10 characters under a limit of 10 draws no warning. The warning comes only when the
  // limit is smaller than the text, as with 9 below.
  EXPECT_TRUE(g_boxes.empty()) << "a text as long as the limit is fine";
  wchar_t text[64] = {};
  GetWindowTextW(window, text, 64);
  EXPECT_STREQ(text, L"long.txt - NIB Zururuv");
  EXPECT_EQ(g_document.modified, 0);
  g_shell.quitWithoutPrompt = 1;
  DestroyWindow(window);
  Pump();

  g_shell = ShellState{};
  g_settings.textlimit = 9;
  Start(L"long.txt");
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].text,
            L"Warning: You may not be able to edit the text, because the Text Limit value is smaller than the loaded "
            L"text length.\nTo modify the Text Limit value, click on Settings -> Options ...");
}

TEST_F(ShellWithParts, CloseAsksForAModifiedDocumentAndSavesSettingsOnDestroy) {
  HWND window = Start(L"");
  g_calls.clear();
  wcscpy(g_document.title, L"draft.txt");
  g_document.modified = 1;

  g_promptAnswer = IDCANCEL;
  // WM_QUERYENDSESSION asks once and answers 0 for Cancel. WM_CLOSE then asks again and keeps the
  // window, which is why the prompt is logged twice.
  EXPECT_EQ(SendMessageW(window, WM_QUERYENDSESSION, 0, 0), 0);
  SendMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindow(window)) << "Cancel keeps the window";
  EXPECT_EQ(g_calls, (std::vector<std::wstring>{L"PromptSaveChanges draft.txt", L"PromptSaveChanges draft.txt"}));

  g_calls.clear();
  g_promptAnswer = IDNO;
  // With No, ending the session is allowed and answered 1, but the window stays open.
  EXPECT_EQ(SendMessageW(window, WM_QUERYENDSESSION, 0, 0), 1);
  EXPECT_TRUE(IsWindow(window)) << "ending the session is only asked about";
  SendMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(window));
  const std::vector<std::wstring> expected = {L"PromptSaveChanges draft.txt", L"PromptSaveChanges draft.txt",
                                              L"SaveSettingsToRegistry 0", L"DeleteEditFont", L"ClearExtClipboards"};
  EXPECT_EQ(g_calls, expected);
  MSG msg;
  // PM_REMOVE takes the WM_QUIT out of the queue, so a later pump does not receive it. Its exit
  // code is 0.
  EXPECT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 0u);
}

TEST_F(ShellWithParts, UnmodifiedDocumentClosesWithoutPrompt) {
  HWND window = Start(L"");
  g_calls.clear();
  SendMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(window));
  // An unmodified document is not prompted for, so saving the settings is the first call made.
  EXPECT_EQ(g_calls.front(), L"SaveSettingsToRegistry 0");
}

TEST_F(ShellWithParts, ShiftEscNeitherAsksNorSavesSettings) {
  HWND window = Start(L"");
  g_calls.clear();
  g_document.modified = 1;
  Command(IDM_QUITNOW);
  EXPECT_FALSE(IsWindow(window));
  // Shift+Esc skips both the prompt and SaveSettingsToRegistry. The font and the extended
  // clipboards are still released.
  EXPECT_EQ(g_calls, (std::vector<std::wstring>{L"DeleteEditFont", L"ClearExtClipboards"}));
}

TEST_F(ShellWithParts, StatusBarDoubleClicks) {
  Start(L"");
  Record();
  g_calls.clear();
  auto doubleClick = [](int part) {
    NMMOUSE mouse = {};
    mouse.hdr.hwndFrom = g_shell.statusBar;
    mouse.hdr.idFrom = IDC_STATUSBAR;
    mouse.hdr.code = NM_DBLCLK;
    mouse.dwItemSpec = static_cast<DWORD_PTR>(part);
    SendMessageW(g_shell.mainWindow, WM_NOTIFY, IDC_STATUSBAR, reinterpret_cast<LPARAM>(&mouse));
  };
  // Part 1 switches unicode on and then off again, and part 2 switches unix on. Parts 3 and 4 do
  // nothing, and none of these clicks passes through WM_COMMAND.
  doubleClick(1);
  doubleClick(1);
  doubleClick(2);
  doubleClick(3);
  doubleClick(4);
  EXPECT_EQ(g_calls, (std::vector<std::wstring>{L"SetDocUnicode 1", L"SetDocUnicode 0", L"SetDocUnix 1"}));
  EXPECT_TRUE(g_commands.empty());
  test_support::ScriptDialog(L"Go to ...", [](HWND dialog) { test_support::Click(dialog, IDCANCEL); });
  // Part 0 sends IDM_GOTO, and the scripted Go to dialog is cancelled.
  doubleClick(0);
  std::erase(g_commands, IDC_EDIT); // the edit control's focus notifications around the dialog
  EXPECT_EQ(g_commands, std::vector<int>{IDM_GOTO});

  // A single click and a notification of another control do nothing.
  NMMOUSE click = {};
  click.hdr.idFrom = IDC_STATUSBAR;
  click.hdr.code = NM_CLICK;
  SendMessageW(g_shell.mainWindow, WM_NOTIFY, IDC_STATUSBAR, reinterpret_cast<LPARAM>(&click));
  NMMOUSE other = {};
  other.hdr.idFrom = 1234;
  other.hdr.code = NM_DBLCLK;
  SendMessageW(g_shell.mainWindow, WM_NOTIFY, 1234, reinterpret_cast<LPARAM>(&other));
  // Neither the single click nor the notification from control 1234 adds to the counts.
  EXPECT_EQ(g_commands.size(), 1u);
  EXPECT_EQ(g_calls.size(), 3u);
}

TEST_F(ShellWithParts, UnixFileCommandConvertsThenPutsTheCaretAtTheStart) {
  Start(L"");
  Record();
  SetWindowTextW(g_shell.editControl, L"abc");
  SendMessageW(g_shell.editControl, EM_SETSEL, 2, 3);
  EXPECT_EQ(Command(IDM_LOADUNIX), 0);
  // The conversion's own edit-control notifications (id 1001) are no commands of interest here.
  std::erase(g_commands, IDC_EDIT);
  // IDM_LOADUNIX sends IDM_FROMUNIX through the window procedure, and the caret then goes to 0.
  EXPECT_EQ(g_commands, (std::vector<int>{IDM_LOADUNIX, IDM_FROMUNIX}));
  EXPECT_EQ(Selection(g_shell.editControl), (std::pair<DWORD, DWORD>(0, 0)));
}

} // namespace
