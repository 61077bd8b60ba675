// The editor's entry point, main window and message loop.
#include "editor.h"

#include <commctrl.h>

#include <string>

#include "text/shell_text.h"

// Run-time state shared by the shell's handlers. ResetSettings zeroes its start switches and
// ReadStartSwitches then fills them. ApplyStartPosition uses them up once WM_CREATE has loaded the
// start file.
ShellState g_shell;
DocumentState g_document;
// Any member may stay null, and each call in this file checks its pointer first; an absent part
// makes that step a no-op.
constinit EditorParts g_parts; // filled by the parts during static initialisation

namespace {

const wchar_t kTextLimitWarning[] =
    L"Warning: You may not be able to edit the text, because the Text Limit value is smaller than the "
    L"loaded text length.\nTo modify the Text Limit value, click on Settings -> Options ...";
// The two formats take the title for %s through ShowDocMessage. OpenStartFile compares a part's
// failure text with them by content.
const wchar_t kCouldNotRead[] = L"Could not read file %s!";
const wchar_t kBinaryWarning[] = L"Warning: %s is a binary file. Some characters have been modified.";

// Compares the text, not the pointers, so a part returning its own copy of the same format still
// matches; a null on either side never matches.
bool SameText(const wchar_t* a, const wchar_t* b) { return a && b && wcscmp(a, b) == 0; }

// Creates the multi-line edit control with the styles of the word-wrap setting.
HWND CreateEditControl(HWND parent, HINSTANCE instance) {
  // ES_NOHIDESEL keeps the selection drawn while focus is elsewhere, such as in the modeless find
  // dialog.
  DWORD style = WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_NOHIDESEL;
  // Only without word wrap does the control scroll sideways. A multi-line edit lacking
  // ES_AUTOHSCROLL wraps lines at its own width.
  if (!g_settings.wordwrap) style |= WS_HSCROLL | ES_AUTOHSCROLL;
  // The control starts with no size; OnSize lays it out once the main window gets WM_SIZE.
  return CreateWindowExW(WS_EX_CLIENTEDGE, L"edit", nullptr, style, 0, 0, 0, 0, parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_EDIT)), instance, nullptr);
}

// Step 7 of window creation: the start file.
void OpenStartFile(HWND window) {
  // A null result means the file opened. With no OpenDocument part it stays null and the start
  // counts as a success.
  const wchar_t* failure = nullptr;
  if (g_parts.OpenDocument)
    failure = g_parts.OpenDocument(g_shell.editControl, g_shell.startFile, g_document.path, g_document.title);
  if (failure) {
    ShowDocMessage(failure, g_document.title);
    // A failure text other than the two known formats gets a second box with the read failure, so
    // the user always sees that the file was not loaded.
    if (!SameText(failure, kCouldNotRead) && !SameText(failure, kBinaryWarning))
      ShowDocMessage(kCouldNotRead, g_document.title);
    // Clearing path and title leaves an untitled document, and the caption shows that state.
    g_document.path[0] = 0;
    g_document.title[0] = 0;
    if (g_parts.SetDocModified) g_parts.SetDocModified(1);
    UpdateCaption(g_document.title);
    return;
  }
  if (g_parts.SetDocModified) g_parts.SetDocModified(0);
  UpdateCaption(g_document.title);
  // With a limit of 30000 and 40000 characters loaded, the warning appears, though the text stays
  // loaded.
  if (g_settings.textlimit < GetWindowTextLengthW(g_shell.editControl))
    MessageBoxW(window, kTextLimitWarning, kAppTitle, MB_ICONSTOP | MB_OK);
}

LRESULT OnCreate(HWND window, const CREATESTRUCTW* create) {
  // Stored before anything else, because ShowAppMessage and UpdateCaption both use mainWindow as
  // the owner and target.
  g_shell.mainWindow = window;
  g_shell.instance = create->hInstance;
  CreateStatusBar(window, g_shell.instance, g_settings.status);

  g_shell.editControl = CreateEditControl(window, g_shell.instance);
  if (!g_shell.editControl) {
    // Returning 0 still lets creation finish; the posted quit ends the message loop right after.
    ShowAppMessage(L"Out of Memory!");
    PostQuitMessage(0);
    return 0;
  }

  if (g_parts.InitFileDialogs) g_parts.InitFileDialogs(window);
  if (g_parts.InitFindReplace) g_parts.InitFindReplace(window);
  if (g_parts.InitStockFonts) g_parts.InitStockFonts();

  // Registered messages have no fixed number, so MainWndProc compares against these stored values.
  // A failed registration stores 0.
  g_shell.findMessage = RegisterWindowMessageW(FINDMSGSTRINGW);
  g_shell.trayMessage = RegisterWindowMessageW(L"pelvorn_TrayIconMessage");

  if (g_parts.ApplyViewSettings) g_parts.ApplyViewSettings(0);
  if (g_parts.SetDocUnicode) g_parts.SetDocUnicode(g_settings.unicode);
  if (g_parts.SetDocUnix) g_parts.SetDocUnix(g_settings.unix);

  // The start file is opened only after the view settings and document flags are applied.
  // ApplyStartPosition then needs the loaded text to place the caret.
  OpenStartFile(window);
  ApplyStartPosition(g_shell.editControl);
  return 0;
}

// WM_CLOSE and WM_QUERYENDSESSION: false when the user cancelled the save prompt.
bool MayClose(HWND window) {
  // Closing goes ahead without a question when asked to quit without prompting, when nothing
  // changed, or when no part can prompt.
  if (g_shell.quitWithoutPrompt || !g_document.modified || !g_parts.PromptSaveChanges) return true;
  // Only Cancel keeps the window. Any other answer, whether the part saved or not, lets it close.
  return g_parts.PromptSaveChanges(window, g_document.title) != IDCANCEL;
}

void OnDestroy() {
  // Settings are saved on every destruction except one that asked to quit without prompting.
  if (!g_shell.quitWithoutPrompt && g_parts.SaveSettingsToRegistry) g_parts.SaveSettingsToRegistry(0);
  // The edit control goes before its font: taking another font would make it lay out its whole
  // text once more, which takes as long as wrapping it.
  if (g_shell.editControl) {
    DestroyWindow(g_shell.editControl);
    g_shell.editControl = nullptr;
  }
  if (g_parts.DeleteEditFont) g_parts.DeleteEditFont();
  if (g_shell.recentPopup) {
    DestroyMenu(g_shell.recentPopup);
    g_shell.recentPopup = nullptr;
  }
  // PostQuitMessage(0) comes last, so the loop's exit code is 0 after all cleanup has run.
  if (g_parts.ClearExtClipboards) g_parts.ClearExtClipboards();
  PostQuitMessage(0);
}

void OnSize(LPARAM size) {
  // Minimising sends a size of 0 by 0. That keeps the last stored size rather than shrinking the
  // control to nothing.
  if (size) g_shell.clientSize = static_cast<DWORD>(size);
  if (g_shell.statusBar) SendMessageW(g_shell.statusBar, WM_SIZE, 0, 0);
  // The edit fills the client area above a strip of g_settings.status pixels: with a client height
  // of 600 and status 22, the control is 578 high.
  if (g_shell.editControl)
    MoveWindow(g_shell.editControl, 0, 0, LOWORD(g_shell.clientSize), HIWORD(g_shell.clientSize) - g_settings.status,
               TRUE);
}

} // namespace

void ApplyStartPosition(HWND edit) {
  g_shell.startLine -= 1;
  if (g_shell.startLine > 0) {
    const LRESULT first = SendMessageW(edit, EM_LINEINDEX, static_cast<WPARAM>(g_shell.startLine), 0);
    SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(first), first);
    PostMessageW(edit, EM_SCROLLCARET, 0, 0);
  }
  g_shell.startChar -= 1;
  // A character switch runs after the line switch and replaces its caret position. Posting
  // EM_SCROLLCARET lets the scroll happen after the window is shown and sized.
  if (g_shell.startChar > 0) {
    SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(g_shell.startChar), g_shell.startChar);
    PostMessageW(edit, EM_SCROLLCARET, 0, 0);
  }
  // Tested before the decrement: a selection of 3 to 7 is given and becomes EM_SETSEL(2, 6), the
  // last and strongest of the three placements.
  const bool selectionGiven = g_shell.selectionStart >= 1 || g_shell.selectionEnd >= 1;
  g_shell.selectionStart -= 1;
  g_shell.selectionEnd -= 1;
  if (selectionGiven) {
    SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(g_shell.selectionStart), g_shell.selectionEnd);
    PostMessageW(edit, EM_SCROLLCARET, 0, 0);
  }
}

LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
  case WM_CREATE: return OnCreate(window, reinterpret_cast<const CREATESTRUCTW*>(lParam));
  // Only a confirmed close destroys the window; WM_DESTROY then does the cleanup.
  case WM_CLOSE:
    if (MayClose(window)) DestroyWindow(window);
    return 0;
  // Returning 1 lets the session end, and 0 refuses because the user cancelled the save prompt.
  case WM_QUERYENDSESSION: return MayClose(window) ? 1 : 0;
  case WM_DESTROY: OnDestroy(); return 0;
  case WM_SIZE: OnSize(lParam); return 0;
  case WM_SETFOCUS:
    if (g_shell.editControl) SetFocus(g_shell.editControl);
    return 0;
  case WM_INITMENUPOPUP: return UpdateMenuState(reinterpret_cast<HMENU>(wParam), lParam);
  case WM_NOTIFY:
    if (wParam == IDC_STATUSBAR) OnStatusBarNotify(reinterpret_cast<const NMHDR*>(lParam));
    return 0;
  case WM_COMMAND: return AnswerCommandResult(HandleCommand(wParam, lParam));
  default: break;
  }
  // The registered numbers are not constants, so they are checked after the switch. The message !=
  // 0 test keeps a failed registration from catching message 0.
  if (message != 0 && message == g_shell.findMessage)
    return g_parts.OnFindReplaceMessage ? g_parts.OnFindReplaceMessage(reinterpret_cast<FINDREPLACEW*>(lParam)) : 0;
  if (message != 0 && message == g_shell.trayMessage) return OnTrayNotify(lParam);
  return DefWindowProcW(window, message, wParam, lParam);
}

void ReadStartSwitches(const wchar_t* commandLine) {
  // wchar_t and char16_t are both 16-bit on Windows, so the command line is only reinterpreted,
  // not converted.
  const std::u16string_view line =
      commandLine ? std::u16string_view(reinterpret_cast<const char16_t*>(commandLine)) : std::u16string_view();
  const zururuv::StartSwitches s = zururuv::ParseCommandLine(line);
  g_shell.startLine = s.line;
  g_shell.startChar = s.character;
  g_shell.selectionStart = s.selectionStart;
  g_shell.selectionEnd = s.selectionEnd;
  // At most kMaxPath characters are copied and the terminator goes at the copied length, so
  // startFile needs room for kMaxPath + 1 characters; longer names are cut.
  s.file.copy(reinterpret_cast<char16_t*>(g_shell.startFile), kMaxPath);
  g_shell.startFile[s.file.size() < kMaxPath ? s.file.size() : kMaxPath] = 0;
}

ATOM RegisterMainClass(HINSTANCE instance) {
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof wc;
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = MainWndProc;
  wc.hInstance = instance;
  // The icon, menu and accelerators all share the resource name "NIB".
  wc.hIcon = LoadIconW(instance, L"NIB");
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszMenuName = L"NIB";
  wc.lpszClassName = kWindowClass;
  return RegisterClassExW(&wc);
}

HWND CreateMainWindow(HINSTANCE instance, const wchar_t* commandLine, int showState) {
  // The position, size and topmost style come from the loaded settings, which is why wWinMain
  // loads them before creating the window.
  HWND window = CreateWindowExW(g_settings.ontop ? WS_EX_TOPMOST : 0, kWindowClass, kWindowClass, WS_OVERLAPPEDWINDOW,
                                g_settings.left, g_settings.top, g_settings.width, g_settings.height, nullptr, nullptr,
                                instance, const_cast<wchar_t*>(commandLine));
  if (!window) return nullptr;
  ShowWindow(window, showState);
  UpdateWindow(window);
  return window;
}

int RunMessageLoop(HWND window, HACCEL accelerators) {
  MSG msg = {};
  // The loop stops on WM_QUIT, where the result is 0, and on an error, where it is -1.
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    // The find dialog sees each message first so its Tab and Enter keys work. A message taken here
    // or by an accelerator skips UpdatePositionStatus.
    if (g_shell.findDialog && IsDialogMessageW(g_shell.findDialog, &msg)) continue;
    if (accelerators && TranslateAcceleratorW(window, accelerators, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
    UpdatePositionStatus();
  }
  return static_cast<int>(msg.wParam);
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int showState) {
  // ResetSettings zeroes the start switches, so ReadStartSwitches must run after it and after the
  // registry load.
  if (g_parts.ResetSettings) g_parts.ResetSettings();
  if (g_parts.LoadSettingsFromRegistry) g_parts.LoadSettingsFromRegistry();
  ReadStartSwitches(commandLine);

  // ICC_BAR_CLASSES provides the status bar created in OnCreate.
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);

  if (!RegisterMainClass(instance)) {
    MessageBoxW(nullptr, L"Could not register Class! You ought to use a NON-Unicode version.", kAppTitle,
                MB_ICONSTOP | MB_OK);
    return 0;
  }
  HWND window = CreateMainWindow(instance, commandLine, showState);
  if (!window) return 0;
  // A null accelerator table is allowed; RunMessageLoop then skips translation.
  return RunMessageLoop(window, LoadAcceleratorsW(instance, L"NIB"));
}
