// The small modal dialogs of the Tools and Edit menus: the texts of four text tools (Indent/Quote,
// Close Lines, Translate Characters, Extended Replace), the string comparison, Go To and the text
// statistics, with the commands that open them.
#include "tool_dialogs.h"

#include <climits>
#include <cstdio>
#include <string>

#include "documents.h"
#include "text/statistics.h"
#include "text/text_tools.h"
#include "text_tools_win.h"
#include "view_settings.h"

namespace {

// The most characters either comparison box takes and ReadBox reads back; ReadBox's buffer is one
// more, 1024, for the terminating null.
constexpr int kCompareChars = 1023;

// The comparison strings and the Go To numbers live while the program runs.
std::wstring g_compareFirst, g_compareSecond;
// Both are kept zero-based: GotoDlgProc shows each plus one, and NumberMinusOne takes one off what
// is typed, so 5 typed is stored as 4.
int g_gotoLine = 0, g_gotoChar = 0;

// Reinterprets UTF-16 text for the wide Win32 calls, which holds because wchar_t is 16 bits on
// Windows.
const wchar_t* Wide(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }

void LimitText(HWND dialog, int id, int chars) {
  SendDlgItemMessageW(dialog, id, EM_LIMITTEXT, static_cast<WPARAM>(chars), 0);
}

// A text box with its limit and its text.
void SetBox(HWND dialog, int id, int chars, const wchar_t* text) {
  LimitText(dialog, id, chars);
  SetDlgItemTextW(dialog, id, text);
}

// The editor's current font in the text boxes that show text as the editor does.
void UseEditorFont(HWND dialog, std::initializer_list<int> ids) {
  // With no edit font (null handle) the boxes keep the dialog's own font; FALSE asks for no
  // redraw, as this runs from WM_INITDIALOG before the dialog is shown.
  if (HFONT font = EditFont())
    for (int id : ids) SendDlgItemMessageW(dialog, id, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
}

// The first text box gets its whole text selected and the focus.
INT_PTR FocusFirstBox(HWND dialog, int id) {
  HWND box = GetDlgItem(dialog, id);
  // Selecting 0 to -1 selects all, so typing replaces the old text at once.
  SendMessageW(box, EM_SETSEL, 0, -1);
  SetFocus(box);
  // FALSE tells the dialog manager that focus was set here; TRUE would move focus to a control of
  // its own choice.
  return FALSE;
}

void CheckBox(HWND dialog, int id, int on) { CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED); }
// Any state but checked, an indeterminate one included, reads as 0.
int Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED ? 1 : 0; }

std::wstring ReadBox(HWND dialog, int id, int chars) {
  std::wstring text(static_cast<std::size_t>(chars) + 1, L'\0');
  // GetDlgItemTextW copies at most chars characters plus the null and returns the count without
  // it; the string is cut to that count, so an empty box gives an empty string.
  text.resize(static_cast<std::size_t>(GetDlgItemTextW(dialog, id, text.data(), chars + 1)));
  return text;
}

// A number box read as a signed number, 0 when it holds none; minus one, never below INT_MIN.
int NumberMinusOne(HWND dialog, int id) {
  // With no pointer for the translated flag, an empty box or one without a number gives 0, so the
  // result is -1.
  const int n = static_cast<int>(GetDlgItemInt(dialog, id, nullptr, TRUE));
  // INT_MIN minus one would overflow, so it stays INT_MIN; a typed 1 gives 0, the first line or
  // character.
  return n == INT_MIN ? INT_MIN : n - 1;
}

void ShowStatistics(HWND dialog, int firstId, int crcId, const TextStatistics& s) {
  // The ten counts in the order of the dialog's consecutive ids: firstId gets the total, firstId +
  // 9 the maximum line length.
  const std::uint32_t values[] = {s.total,      s.withoutSpaces, s.alnums,      s.words,       s.lines,
                                  s.paragraphs, s.sentences,     s.averageLine, s.minimumLine, s.maximumLine};
  for (int i = 0; i < 10; ++i) SetDlgItemInt(dialog, firstId + i, values[i], TRUE);
  wchar_t crc[16];
  // Lowercase hex without leading zeros; 16 characters hold the at most 8 digits of a 32-bit
  // unsigned and the null.
  swprintf(crc, 16, L"%x", static_cast<unsigned>(s.crc));
  SetDlgItemTextW(dialog, crcId, crc);
}

void OpenStatistics(HWND dialog) {
  HWND edit = g_shell.editControl;
  std::u16string text;
  // On failure only the message is shown and the dialog opens with its boxes unfilled.
  if (!ReadWindowText(edit, text)) {
    ShowAppMessage(Wide(kOutOfMemory));
    return;
  }
  TextStatistics s;
  CountTextStatistics(text, s);
  ShowStatistics(dialog, IDC_STATS_DOCUMENT, IDC_STATS_DOCUMENT_CRC, s);

  DWORD start = 0, end = 0;
  SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  // The swap keeps start at or below end, so the range below never runs backwards.
  if (start > end) std::swap(start, end);
  // Both ends are clamped to the text length, so the range stays inside text; start 10 and end 20
  // on 12 characters give 10 to 12.
  std::size_t from = std::min<std::size_t>(start, text.size()), to = std::min<std::size_t>(end, text.size());
  // A selection that ends with a line end is counted without it, as the text tools take it.
  if (to - from >= 2 && text[to - 2] == u'\r' && text[to - 1] == u'\n') to -= 2;
  CountTextStatistics(std::u16string_view(text).substr(from, to - from), s);
  ShowStatistics(dialog, IDC_STATS_SELECTION, IDC_STATS_SELECTION_CRC, s);
}

void Compare(HWND dialog) {
  // Both texts are stored before comparing, so the dialog reopens with them.
  g_compareFirst = ReadBox(dialog, IDC_COMPARE_FIRST, kCompareChars);
  g_compareSecond = ReadBox(dialog, IDC_COMPARE_SECOND, kCompareChars);
  std::u16string a(g_compareFirst.begin(), g_compareFirst.end()), b(g_compareSecond.begin(), g_compareSecond.end());
  // With Ignore case both copies are lowercased and the stored texts take that lowercase form as
  // well; the boxes keep what was typed.
  if (Checked(dialog, IDC_COMPARE_IGNORECASE)) {
    LowerCase(a);
    LowerCase(b);
    g_compareFirst.assign(a.begin(), a.end());
    g_compareSecond.assign(b.begin(), b.end());
  }
  // For "abc" against "abd" this is 2; npos means no difference.
  const std::size_t at = FirstDifference(a, b);
  HWND first = GetDlgItem(dialog, IDC_COMPARE_FIRST);
  if (at == std::u16string_view::npos) {
    MessageBoxW(dialog, L"The two strings are identical.", kAppTitle, MB_ICONINFORMATION | MB_OK);
    SetFocus(first);
    return;
  }
  MessageBoxW(dialog, L"The two strings are not identical!", kAppTitle, MB_ICONEXCLAMATION | MB_OK);
  SetFocus(first);
  // Selects from the first differing character to the end of the first box, the "c" for "abc"
  // against "abd"; the dialog stays open.
  SendMessageW(first, EM_SETSEL, static_cast<WPARAM>(at), -1);
}

void GoToLine(HWND dialog) {
  HWND edit = g_shell.editControl;
  // An empty box gives -1, which EM_LINEINDEX takes as the line holding the caret.
  g_gotoLine = NumberMinusOne(dialog, IDC_GOTO_LINE);
  LRESULT target = -1;
  if (!g_settings.wwgoto) {
    // Lines as the edit control counts them (displayed lines with word wrap).
    target = SendMessageW(edit, EM_LINEINDEX, static_cast<WPARAM>(static_cast<INT_PTR>(g_gotoLine)), 0);
  } else {
    // The selection is saved because RunTextToolOnAll selects the whole text; the caret is then
    // parked at the old selection's end until the jump below.
    DWORD start = 0, end = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    INT32 line = g_gotoLine;
    // line goes in as the zero-based line number and is read back as the character offset used for
    // the jump.
    const CommandResult message = RunTextToolOnAll(kToolFindLineStart, reinterpret_cast<INT_PTR>(&line), 1);
    SendMessageW(edit, EM_SETSEL, end, end);
    if (message != ResultSuccess) {
      // The dialog is closed first, then the tool's result is shown over the main window.
      EndDialog(dialog, 0);
      ShowAppMessage(message);
      return;
    }
    target = line;
  }
  // An empty selection at target puts the caret there, scrolls it into view, and the dialog closes
  // after the jump.
  SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(target), target);
  SendMessageW(edit, EM_SCROLLCARET, 0, 0);
  EndDialog(dialog, 0);
}

void GoToChar(HWND dialog) {
  HWND edit = g_shell.editControl;
  g_gotoChar = NumberMinusOne(dialog, IDC_GOTO_CHAR);
  // The same offset as start and end gives a caret with nothing selected; a typed 1 puts it before
  // the first character.
  SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(static_cast<INT_PTR>(g_gotoChar)), g_gotoChar);
  SendMessageW(edit, EM_SCROLLCARET, 0, 0);
  EndDialog(dialog, 0);
}

} // namespace

INT_PTR CALLBACK QuoteTextDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    // The box takes one less than the settings buffer that GetDlgItemTextW fills with
    // kQuoteTextChars including the null, so the typed text always fits whole.
    SetBox(dialog, IDC_QUOTE_TEXT, kQuoteTextChars - 1, g_settings.quotetext);
    return FocusFirstBox(dialog, IDC_QUOTE_TEXT);
  }
  if (message != WM_COMMAND) return FALSE;
  switch (LOWORD(wParam)) {
  case IDOK:
    // Only OK writes the setting; Cancel leaves g_settings.quotetext as it was, and ending with 1
    // makes the tool run.
    GetDlgItemTextW(dialog, IDC_QUOTE_TEXT, g_settings.quotetext, kQuoteTextChars);
    EndDialog(dialog, 1);
    return TRUE;
  case IDCANCEL: EndDialog(dialog, 0); return TRUE;
  }
  return FALSE;
}

INT_PTR CALLBACK CloseLinesDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    SetBox(dialog, IDC_CLOSELINES_TEXT, kCloseLinesTextChars - 1, g_settings.closelnstext);
    // The NONEMPTY box carries g_settings.closelnsnnmpt both ways: shown here, stored on OK.
    CheckBox(dialog, IDC_CLOSELINES_NONEMPTY, g_settings.closelnsnnmpt);
    return FocusFirstBox(dialog, IDC_CLOSELINES_TEXT);
  }
  if (message != WM_COMMAND) return FALSE;
  switch (LOWORD(wParam)) {
  case IDOK:
    GetDlgItemTextW(dialog, IDC_CLOSELINES_TEXT, g_settings.closelnstext, kCloseLinesTextChars);
    g_settings.closelnsnnmpt = Checked(dialog, IDC_CLOSELINES_NONEMPTY);
    EndDialog(dialog, 1);
    return TRUE;
  case IDCANCEL: EndDialog(dialog, 0); return TRUE;
  }
  return FALSE;
}

INT_PTR CALLBACK TrDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    SetBox(dialog, IDC_TR_FIND, kTranslateChars - 1, g_settings.trfind);
    SetBox(dialog, IDC_TR_REPLACE, kTranslateChars - 1, g_settings.trreplace);
    // The editor's font shows the characters to find and replace as they look in the text.
    UseEditorFont(dialog, {IDC_TR_FIND, IDC_TR_REPLACE});
    return FocusFirstBox(dialog, IDC_TR_FIND);
  }
  if (message != WM_COMMAND) return FALSE;
  switch (LOWORD(wParam)) {
  // The action button here is IDC_TR_TRANSLATE; it stores both strings and ends with 1 so the tool
  // runs.
  case IDC_TR_TRANSLATE:
    GetDlgItemTextW(dialog, IDC_TR_FIND, g_settings.trfind, kTranslateChars);
    GetDlgItemTextW(dialog, IDC_TR_REPLACE, g_settings.trreplace, kTranslateChars);
    EndDialog(dialog, 1);
    return TRUE;
  case IDCANCEL: EndDialog(dialog, 0); return TRUE;
  }
  return FALSE;
}

INT_PTR CALLBACK ReplaceExDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  // OK is enabled only while the find box holds text; it is checked at start and on each EN_CHANGE
  // of that box.
  auto enableAction = [dialog] {
    EnableWindow(GetDlgItem(dialog, IDOK), GetWindowTextLengthW(GetDlgItem(dialog, IDC_EXREPLACE_FIND)) > 0);
  };
  if (message == WM_INITDIALOG) {
    SetBox(dialog, IDC_EXREPLACE_FIND, kExtReplaceChars - 1, g_settings.exrfind);
    SetBox(dialog, IDC_EXREPLACE_WITH, kExtReplaceChars - 1, g_settings.exrreplace);
    CheckBox(dialog, IDC_EXREPLACE_MATCHCASE, g_settings.exrmatch);
    UseEditorFont(dialog, {IDC_EXREPLACE_FIND, IDC_EXREPLACE_WITH});
    enableAction();
    return FocusFirstBox(dialog, IDC_EXREPLACE_FIND);
  }
  if (message != WM_COMMAND) return FALSE;
  switch (LOWORD(wParam)) {
  case IDC_EXREPLACE_FIND:
    if (HIWORD(wParam) == EN_CHANGE) enableAction();
    return TRUE;
  case IDOK:
    if (GetWindowTextLengthW(GetDlgItem(dialog, IDC_EXREPLACE_FIND)) == 0) return TRUE; // Enter with nothing to find
    GetDlgItemTextW(dialog, IDC_EXREPLACE_FIND, g_settings.exrfind, kExtReplaceChars);
    GetDlgItemTextW(dialog, IDC_EXREPLACE_WITH, g_settings.exrreplace, kExtReplaceChars);
    // Match case is stored with the two texts, only when the dialog ends with its action.
    g_settings.exrmatch = Checked(dialog, IDC_EXREPLACE_MATCHCASE);
    EndDialog(dialog, 1);
    return TRUE;
  case IDCANCEL: EndDialog(dialog, 0); return TRUE;
  }
  return FALSE;
}

INT_PTR CALLBACK CompareDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    // The boxes hold no more than the comparison reads.
    SetBox(dialog, IDC_COMPARE_FIRST, kCompareChars, g_compareFirst.c_str());
    SetBox(dialog, IDC_COMPARE_SECOND, kCompareChars, g_compareSecond.c_str());
    UseEditorFont(dialog, {IDC_COMPARE_FIRST, IDC_COMPARE_SECOND});
    // TRUE lets the dialog manager give focus to its first control, as no box was focused here.
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  switch (LOWORD(wParam)) {
  // Compare leaves the dialog open, so several comparisons can be made; only Cancel closes it.
  case IDOK: Compare(dialog); return TRUE;
  case IDCANCEL:
    // Cancel still stores both texts, so they are offered again the next time.
    g_compareFirst = ReadBox(dialog, IDC_COMPARE_FIRST, kCompareChars);
    g_compareSecond = ReadBox(dialog, IDC_COMPARE_SECOND, kCompareChars);
    EndDialog(dialog, 0);
    return TRUE;
  }
  return FALSE;
}

INT_PTR CALLBACK GotoDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    // One is added for display except at INT_MAX, where adding would overflow; a stored -1, from
    // an empty box, shows as 0.
    SetDlgItemInt(dialog, IDC_GOTO_LINE, static_cast<UINT>(g_gotoLine == INT_MAX ? g_gotoLine : g_gotoLine + 1), TRUE);
    SetDlgItemInt(dialog, IDC_GOTO_CHAR, static_cast<UINT>(g_gotoChar == INT_MAX ? g_gotoChar : g_gotoChar + 1), TRUE);
    return FocusFirstBox(dialog, IDC_GOTO_LINE);
  }
  if (message != WM_COMMAND) return FALSE;
  switch (LOWORD(wParam)) {
  case IDC_GOTO_GOLINE: GoToLine(dialog); return TRUE;
  case IDC_GOTO_GOCHAR: GoToChar(dialog); return TRUE;
  case IDCANCEL: EndDialog(dialog, 0); return TRUE;
  }
  return FALSE;
}

INT_PTR CALLBACK StatisticsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    // The counts are taken once, as the dialog opens.
    OpenStatistics(dialog);
    return TRUE;
  }
  if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    EndDialog(dialog, 0);
    return TRUE;
  }
  return FALSE;
}

namespace {

INT_PTR Modal(const wchar_t* name, DLGPROC procedure) {
  // The main window owns each dialog and the call blocks until EndDialog; its result is
  // EndDialog's value, or -1 when the dialog cannot be made.
  return DialogBoxParamW(g_shell.instance, name, g_shell.mainWindow, procedure, 0);
}

CommandResult ToolDialogCommand(int id, int, HWND) {
  // The per-selection setting is handed to RunTextTool as its reselect flag.
  const int reselect = g_settings.perselintools;
  // A tool dialog sets the texts of its tool; the tool runs when the dialog ends with its action.
  const struct {
    int id;
    const wchar_t* name;
    DLGPROC procedure;
    // repeat is the command id stored as the last tool, op the tool number for RunTextTool, keep
    // its keepTrailingLineEnd flag, which only Extended Replace sets.
    int repeat, op, keep;
  } tools[] = {
      {IDM_QUOTE, L"QuoteTextDlg", QuoteTextDlgProc, IDM_QUOTE_AGAIN, kToolPrefixLines, 0},
      {IDM_CLOSELINES, L"CloseLinesDlg", CloseLinesDlgProc, IDM_CLOSELINES_AGAIN, kToolCloseLines, 0},
      {IDM_TRANSLATE, L"TrDlg", TrDlgProc, IDM_TRANSLATE_AGAIN, kToolTranslate, 0},
      {IDM_EXREPLACE, L"ReplaceExDlg", ReplaceExDlgProc, IDM_EXREPLACE_AGAIN, kToolExtendedReplace, 1},
  };
  for (const auto& tool : tools) {
    if (tool.id != id) continue;
    // Anything but 1, Cancel's 0 or a failed dialog's -1, runs no tool and leaves the last tool as
    // it was.
    if (Modal(tool.name, tool.procedure) != 1) return ResultCancelled;
    // The last tool is recorded before the tool runs, so it is set even when the tool then fails.
    g_shell.lastTool = tool.repeat;
    return RunTextTool(tool.op, tool.keep, 0, reselect);
  }
  switch (id) {
  // Compare and Statistics become the last tool and Go To does not; all three report success
  // whatever the dialog did.
  case IDM_COMPARE:
    g_shell.lastTool = IDM_COMPARE;
    Modal(L"CompareDlg", CompareDlgProc);
    return ResultSuccess;
  case IDM_STATISTICS:
    g_shell.lastTool = IDM_STATISTICS;
    Modal(L"StatisticsDlg", StatisticsDlgProc);
    return ResultSuccess;
  case IDM_GOTO: Modal(L"GotoDlg", GotoDlgProc); return ResultSuccess;
  }
  // Ids not in the table or the switch are left to other handlers.
  return ResultNotHandled;
}

ZURURUV_COMMANDS(IDM_GOTO, IDM_GOTO, ToolDialogCommand);
ZURURUV_COMMANDS(IDM_QUOTE, IDM_QUOTE, ToolDialogCommand);
ZURURUV_COMMANDS(IDM_CLOSELINES, IDM_CLOSELINES, ToolDialogCommand);
ZURURUV_COMMANDS(IDM_TRANSLATE, IDM_TRANSLATE, ToolDialogCommand);
ZURURUV_COMMANDS(IDM_EXREPLACE, IDM_EXREPLACE, ToolDialogCommand);
ZURURUV_COMMANDS(IDM_COMPARE, IDM_COMPARE, ToolDialogCommand);
ZURURUV_COMMANDS(IDM_STATISTICS, IDM_STATISTICS, ToolDialogCommand);

} // namespace
