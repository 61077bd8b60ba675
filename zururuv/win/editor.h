// What the parts of the editor's Win32 program share: the shell's state, the settings record,
// the document record, command results and the registration of command handlers.
#pragma once

#include <windows.h>
#include <commdlg.h>

#include "resource.h"
#include "text/settings.h"

static_assert(sizeof(wchar_t) == 2, "the Win32 shell works on UTF-16 wchar_t");

// The application title: caption of every message box, second half of the window caption.
inline constexpr wchar_t kAppTitle[] = L"NIB Zururuv";
inline constexpr wchar_t kWindowClass[] = L"Nib";
inline constexpr int kMaxPath = 260;

// ---------------------------------------------------------------------------------------------
// Shell state: one process-wide record.
struct ShellState {
  HWND mainWindow = nullptr;
  HINSTANCE instance = nullptr;
  HWND editControl = nullptr;  // id IDC_EDIT; replaced when word wrap is switched
  HWND statusBar = nullptr;    // id IDC_STATUSBAR
  int statusHeight = 0;        // height of the bar's window rectangle, measured once
  HWND findDialog = nullptr;   // open modeless Find or Replace dialog
  HMENU recentPopup = nullptr; // popup of the Recent Files item, created on first use
  int quitWithoutPrompt = 0;   // set only by Shift+Esc
  int lastTool = 0;            // command id that Last Used Tool repeats; 0 = none
  UINT findMessage = 0;        // registered "commdlg_FindReplace"
  UINT trayMessage = 0;        // registered "pelvorn_TrayIconMessage"
  DWORD clientSize = 0;        // last non-zero WM_SIZE size: width low word, height high word
  int startLine = 0, startChar = 0, selectionStart = 0, selectionEnd = 0; // /l /c /s; 0 = not given
  wchar_t startFile[kMaxPath + 1] = {};
  int shownPosition = -1, shownLine = -1, shownColumn = -1; // what status part 0 shows now
};
extern ShellState g_shell;

// ---------------------------------------------------------------------------------------------
// Settings: every persistent option (text/settings.h); loading and saving belong to the settings code.
extern EditorSettings g_settings;

// ---------------------------------------------------------------------------------------------
// The one open document.
struct DocumentState {
  wchar_t path[kMaxPath + 1] = {};
  wchar_t title[kMaxPath + 1] = {};
  int unicode = 0;
  int unix = 0;
  int modified = 0;
  int bigEndian = 0; // the document's file is UTF-16 big-endian (FE FF): a Unicode save keeps that order
};
extern DocumentState g_document;

// ---------------------------------------------------------------------------------------------
// Command results. Success is the null pointer; a message text is shown by the window procedure;
// the three reserved results are told apart by identity and never shown. An empty text counts as
// ResultNotHandled.
using CommandResult = const wchar_t*;
inline constexpr CommandResult ResultSuccess = nullptr;
extern const wchar_t ResultCancelled[];
extern const wchar_t ResultReported[];
extern const wchar_t ResultNotHandled[];

// A handler gets the command or control id, the notification code and the control window.
using CommandHandler = CommandResult (*)(int id, int code, HWND control);

// Adds a handler for the command ids first..last (inclusive). Used through ZURURUV_COMMANDS at
// namespace scope in the file that implements the commands, for example
//   ZURURUV_COMMANDS(IDM_NEW, IDM_SAVEAS, FileCommand);
// Returns false when the range overlaps one already registered or the table is full.
bool RegisterCommands(int first, int last, CommandHandler handler);
#define ZURURUV_CONCAT2(a, b) a##b
#define ZURURUV_CONCAT(a, b) ZURURUV_CONCAT2(a, b)
#define ZURURUV_COMMANDS(first, last, handler)                                       \
  [[maybe_unused]] static const bool ZURURUV_CONCAT(commandsRegistered_, __LINE__) = \
      RegisterCommands(first, last, handler)

CommandResult HandleCommand(WPARAM wParam, LPARAM lParam);
// The window procedure's answer to WM_COMMAND for a result: 0 success, 1 cancelled,
// 2 not handled (or empty text), 3 reported; any other text is shown first and answers 3.
LRESULT AnswerCommandResult(CommandResult result);

// ---------------------------------------------------------------------------------------------
// Shell routines used by the other parts.
void ShowAppMessage(const wchar_t* text);
void ShowDocMessage(const wchar_t* format, const wchar_t* title);
void SetStatusText(int part, const wchar_t* text);
void ShowStatusBar(int show);
HWND CreateStatusBar(HWND parent, HINSTANCE instance, int status);
void UpdatePositionStatus();
void OnStatusBarNotify(const NMHDR* notification);
void UpdateCaption(const wchar_t* title);
LRESULT UpdateMenuState(HMENU menu, LPARAM lParam);
int AddTrayIcon(HWND window, UINT iconId, UINT callbackMessage);
int RemoveTrayIcon();
LRESULT OnTrayNotify(LPARAM mouseMessage);
void OpenManual();
void OpenOnlineManual();
void OpenHomepage();
INT_PTR CALLBACK AboutDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Start-up pieces of wWinMain, also used by the in-process tests.
void ReadStartSwitches(const wchar_t* commandLine); // into g_shell
ATOM RegisterMainClass(HINSTANCE instance);
HWND CreateMainWindow(HINSTANCE instance, const wchar_t* commandLine, int showState);
int RunMessageLoop(HWND window, HACCEL accelerators);
void ApplyStartPosition(HWND edit); // step 8 of window creation

// ---------------------------------------------------------------------------------------------
// Routines of other parts of the editor that the shell calls. A part that implements one hands it
// to the shell with one line at namespace scope in its own file, for example
//   ZURURUV_PROVIDE(ResetSettings);
// (the routine must be declared with the type below before that line). The shell skips a call
// whose routine no part provides.
struct EditorParts {
  // settings
  void (*ResetSettings)() = nullptr;
  int (*LoadSettingsFromRegistry)() = nullptr;
  int (*SaveSettingsToRegistry)(int force) = nullptr;
  // documents and files
  void (*InitFileDialogs)(HWND owner) = nullptr;
  const wchar_t* (*OpenDocument)(HWND edit, const wchar_t* name, wchar_t* pathOut, wchar_t* titleOut) = nullptr;
  int (*PromptSaveChanges)(HWND owner, const wchar_t* title) = nullptr; // IDYES, IDNO or IDCANCEL
  void (*SetDocUnicode)(int flag) = nullptr;
  void (*SetDocUnix)(int flag) = nullptr;
  void (*SetDocModified)(int flag) = nullptr;
  void (*BuildRecentFilesMenu)(HMENU filePopup) = nullptr;
  // edit view settings
  void (*InitStockFonts)() = nullptr;
  void (*ApplyViewSettings)(int recreate) = nullptr;
  void (*DeleteEditFont)() = nullptr;
  // find and replace
  void (*InitFindReplace)(HWND owner) = nullptr;
  LRESULT (*OnFindReplaceMessage)(FINDREPLACEW* record) = nullptr;
  // extended clipboards
  void (*ClearExtClipboards)() = nullptr;
  int (*IsExtClipboardUsed)(int slot) = nullptr;
  // text filters
  void (*BuildFiltersMenu)(HMENU toolsPopup) = nullptr;
};
extern EditorParts g_parts;

#define ZURURUV_PROVIDE(routine) \
  [[maybe_unused]] static const bool ZURURUV_CONCAT(provided_, routine) = (g_parts.routine = &::routine, true)
