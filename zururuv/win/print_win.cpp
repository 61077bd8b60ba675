// Printing: the print dialog, the pages of the edit control's lines with copies and collation done
// here, and the print box with its abort procedure that keep the program responsive meanwhile.
#include "print_win.h"

#include <algorithm>
#include <new>
#include <vector>

#include "run_guard.h"
#include "text/print_layout.h"
#include "text/text_tools.h"

// PrintFile returns this format string itself, and PrintCommand compares against it to tell this
// failure apart from other messages such as out of memory, which it shows first.
const wchar_t kCouldNotPrint[] = L"Could not print file %s!";

namespace {

// Set only by the print box's command; the abort procedure stops pumping and returns FALSE once it
// is set, and the page loop stops after closing the current page.
bool g_printAbort = false;
// Null when the box could not be created or when its command already destroyed it, so PrintFile
// destroys it only when the user did not abort.
HWND g_printBox = nullptr;
const RunWindowGuard* g_printGuard = nullptr; // the editor's windows kept out of the print

} // namespace

// The Close item of the system menu is greyed, so the box ends only through a command; any
// WM_COMMAND counts as abort and also enables the owner window again before the box goes.
INT_PTR CALLBACK PrintBoxProc(HWND box, UINT message, WPARAM, LPARAM) {
  switch (message) {
  case WM_INITDIALOG: EnableMenuItem(GetSystemMenu(box, FALSE), SC_CLOSE, MF_GRAYED); return TRUE;
  case WM_COMMAND:
    g_printAbort = true;
    EnableWindow(GetWindow(box, GW_OWNER), TRUE);
    DestroyWindow(box);
    g_printBox = nullptr;
    return TRUE;
  }
  return FALSE;
}

// GDI calls this while it prints; messages the guard holds are removed and dropped, dialog keys go
// to the print box, and the rest are dispatched, so the box's button can still set the abort flag.
BOOL CALLBACK PrintAbortProc(HDC, int) {
  MSG msg;
  while (!g_printAbort && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (g_printGuard && g_printGuard->Holds(msg)) continue;
    if (g_printBox && IsDialogMessageW(g_printBox, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return !g_printAbort;
}

CommandResult PrintFile(HINSTANCE instance, HWND mainWindow, HWND edit, const wchar_t* title) {
  PRINTDLGW dialog = {};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = mainWindow;
  dialog.Flags = PD_RETURNDC | PD_COLLATE | PD_NOSELECTION;
  dialog.nCopies = 1;
  if (!PrintDlgW(&dialog)) return ResultSuccess;
  // Only the DC is used, so the device mode and device name handles are freed at once.
  if (dialog.hDevMode) GlobalFree(dialog.hDevMode);
  if (dialog.hDevNames) GlobalFree(dialog.hDevNames);
  HDC dc = dialog.hDC;
  if (!dc) return kCouldNotPrint;
  const LRESULT lineCount = SendMessageW(edit, EM_GETLINECOUNT, 0, 0);
  // An empty control starts no print job, and the DC is released.
  if (lineCount <= 0) {
    DeleteDC(dc);
    return ResultSuccess;
  }
  TEXTMETRICW tm = {};
  GetTextMetricsW(dc, &tm);
  const PrintMetrics metrics{tm.tmHeight, tm.tmExternalLeading, tm.tmAveCharWidth, GetDeviceCaps(dc, HORZRES),
                             GetDeviceCaps(dc, VERTRES)};
  const PrintLayout layout = ComputePrintLayout(metrics, static_cast<int32_t>(std::min<LRESULT>(lineCount, INT32_MAX)));
  std::vector<wchar_t> line;
  try {
    // One more than charsPerLine, so the count word written at the start always fits; an
    // allocation failure releases the DC before it returns out of memory.
    line.resize(static_cast<std::size_t>(layout.charsPerLine) + 1);
  } catch (const std::bad_alloc&) {
    DeleteDC(dc);
    return reinterpret_cast<const wchar_t*>(kOutOfMemory);
  }

  // The main window and the modeless dialogs stay out of the print while the abort procedure
  // dispatches messages.
  RunWindowGuard guard;
  // The globals must be set before SetAbortProc, because the abort procedure reads them as soon as
  // GDI calls it.
  g_printGuard = &guard;
  g_printAbort = false;
  g_printBox = CreateDialogW(instance, L"PrintDlgBox", mainWindow, PrintBoxProc);
  if (g_printBox) SetDlgItemTextW(g_printBox, IDC_PRINT_TITLE, title);
  SetAbortProc(dc, PrintAbortProc);
  wchar_t caption[kMaxPath + 64] = {};
  GetWindowTextW(mainWindow, caption, static_cast<int>(std::size(caption)));
  DOCINFOW doc = {};
  doc.cbSize = sizeof doc;
  doc.lpszDocName = caption;
  // When StartDoc fails, the loop never runs and EndDoc is skipped.
  bool failed = StartDocW(dc, &doc) <= 0;
  const int32_t copies = dialog.nCopies;
  const bool collate = (dialog.Flags & PD_COLLATE) != 0;
  const int64_t printed = PrintedPageCount(layout.pages, copies);
  for (int64_t k = 0; !failed && k < printed; ++k) {
    const int64_t firstLine =
        static_cast<int64_t>(PrintedPageAt(k, layout.pages, copies, collate)) * layout.linesPerPage;
    if (StartPage(dc) <= 0) {
      failed = true;
      break;
    }
    // On the last page, the loop stops at the control's line count.
    for (int32_t i = 0; i < layout.linesPerPage && firstLine + i < lineCount; ++i) {
      // EM_GETLINE takes the buffer's size in its first word; a longer line is cut.
      const WORD size = static_cast<WORD>(std::min<int32_t>(layout.charsPerLine, 0xFFFF));
      memcpy(line.data(), &size, sizeof size);
      const LRESULT got =
          SendMessageW(edit, EM_GETLINE, static_cast<WPARAM>(firstLine + i), reinterpret_cast<LPARAM>(line.data()));
      // Clamped to [0, size], so TextOutW never reads past what EM_GETLINE wrote.
      const int n = static_cast<int>(std::clamp<LRESULT>(got, 0, size));
      TextOutW(dc, 0, static_cast<int>(std::min<int64_t>(static_cast<int64_t>(i) * layout.lineHeight, INT32_MAX)),
               line.data(), n);
    }
    if (EndPage(dc) <= 0) {
      failed = true;
      break;
    }
    // Checked after EndPage, so a page that was started is always closed.
    if (g_printAbort) break;
  }
  if (!failed) EndDoc(dc);
  // Cleared before the guard is released, so the global never points at a dead guard.
  g_printGuard = nullptr;
  guard.Release();
  if (!g_printAbort) {
    if (g_printBox) DestroyWindow(g_printBox);
    g_printBox = nullptr;
  }
  DeleteDC(dc);
  return failed || g_printAbort ? kCouldNotPrint : ResultSuccess;
}

namespace {

CommandResult PrintCommand(int, int, HWND) {
  const wchar_t* title = g_document.title;
  const CommandResult result = PrintFile(g_shell.instance, g_shell.mainWindow, g_shell.editControl, title);
  if (result == ResultSuccess) return ResultSuccess;
  // A message other than the print failure, such as out of memory, is shown before the print
  // failure itself, which names the document.
  if (wcscmp(result, kCouldNotPrint) != 0) ShowAppMessage(result);
  ShowDocMessage(kCouldNotPrint, title);
  return ResultReported;
}

ZURURUV_COMMANDS(IDM_PRINT, IDM_PRINT, PrintCommand);

} // namespace
