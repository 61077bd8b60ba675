// Line sort: the Sort dialog with one page per level, the sort commands of the Tools menu
// and the sort transform that RunTextTool runs for op 60.
#include "sort_dialog.h"

#include <commctrl.h>

#include <new>

#include "tab_pages.h"
#include "text/text_tools.h"
#include "text_tools_win.h"

// The three levels; their texts are the sort settings.
SortLevel g_sortLevels[kSortLevels] = {
    {.delimiters = g_settings.sortdelim[0],
     .ignoreSet = g_settings.sortignore[0],
     .exceptSet = g_settings.sortignexc[0]},
    {.delimiters = g_settings.sortdelim[1],
     .ignoreSet = g_settings.sortignore[1],
     .exceptSet = g_settings.sortignexc[1]},
    {.delimiters = g_settings.sortdelim[2],
     .ignoreSet = g_settings.sortignore[2],
     .exceptSet = g_settings.sortignexc[2]},
};

namespace {

const wchar_t kZeroValues[] = L"Column number and range values can not be zeroes.";

// The dialog while it is open.
struct SortDialogState {
  // The tab control holds one page per sort level.
  HWND tab = nullptr;
  HWND pages[kSortLevels] = {};
  // Index of the visible page; ShowPage hides this one before showing another.
  int current = 0;
  bool accepted = false; // the dialog ends with Sort: the pages store their controls
};
// OpenDialog clears it at each opening, so no choice carries over from an earlier run.
SortDialogState g_sortDialog;

// ID groups that are enabled or disabled together on a page.
const int kSortByIds[] = {IDC_SORT_NOTHING, IDC_SORT_COLUMN, IDC_SORT_RANGE};
const int kKeyIds[] = {IDC_SORT_ASCENDING, IDC_SORT_DESCENDING, IDC_SORT_TEXT, IDC_SORT_NUMBERS,
                       IDC_SORT_COLUMNNUM, IDC_SORT_DELIMITERS, IDC_SORT_FROM, IDC_SORT_TO};
const int kOptionIds[] = {IDC_SORT_IGNORECASE, IDC_SORT_IGNORECHARS, IDC_SORT_IGNORESET, IDC_SORT_EXCEPT,
                          IDC_SORT_EXCEPTSET};
const int kNumberIds[] = {IDC_SORT_COLUMNNUM, IDC_SORT_FROM, IDC_SORT_TO};

void EnableIds(HWND page, const int* ids, std::size_t count, bool on) {
  for (std::size_t i = 0; i < count; ++i) EnableWindow(GetDlgItem(page, ids[i]), on);
}
template <std::size_t N>
void EnableIds(HWND page, const int (&ids)[N], bool on) {
  EnableIds(page, ids, N, on);
}

bool Checked(HWND page, int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; }

// The direction and sort-as radios and the four boxes, and the Options group when Text is chosen.
void EnableKeyControls(HWND page, bool on) {
  EnableIds(page, kKeyIds, on);
  EnableIds(page, kOptionIds, on && Checked(page, IDC_SORT_TEXT));
}

// Reads the level stored at the page's WM_INITDIALOG; a page not yet set up gives 0.
int PageLevel(HWND page) { return static_cast<int>(GetWindowLongPtrW(page, GWLP_USERDATA)); }

// A number box read as a signed 32-bit number; false when it holds none (empty, not a number, too large).
bool ReadNumber(HWND page, int id, int& value) {
  BOOL ok = FALSE;
  // Signed reading: ok is FALSE for an empty box, for text that is not a number, and for values
  // outside the int range.
  value = static_cast<int>(GetDlgItemInt(page, id, &ok, TRUE));
  return ok != FALSE;
}

void OpenPage(HWND page, int level) {
  SortLevel& l = g_sortLevels[level];
  l.page = page;
  // Defaults are set only on a level's first opening. Later openings show what the last accepted
  // Sort stored.
  if (!l.initialised) {
    l.initialised = 1;
    l.sorts = 1;
    l.byColumn = 1;
    l.column = l.rangeFrom = l.rangeTo = 0;
    l.ascending = l.asText = 1;
    l.ignoreCase = l.ignoreChars = l.ignoreAllExcept = 0;
  }
  // Levels 1 and 2 open on Nothing; their stored choice of key stays for when one is picked again.
  if (level == 0)
    CheckRadioButton(page, IDC_SORT_NOTHING, IDC_SORT_RANGE, l.byColumn ? IDC_SORT_COLUMN : IDC_SORT_RANGE);
  else CheckRadioButton(page, IDC_SORT_NOTHING, IDC_SORT_RANGE, IDC_SORT_NOTHING);
  CheckRadioButton(page, IDC_SORT_ASCENDING, IDC_SORT_DESCENDING,
                   l.ascending ? IDC_SORT_ASCENDING : IDC_SORT_DESCENDING);
  CheckRadioButton(page, IDC_SORT_TEXT, IDC_SORT_NUMBERS, l.asText ? IDC_SORT_TEXT : IDC_SORT_NUMBERS);
  // Values are stored 0-based and shown 1-based: column 0 shows as 1.
  SetDlgItemInt(page, IDC_SORT_COLUMNNUM, static_cast<UINT>(l.column + 1), TRUE);
  SetDlgItemInt(page, IDC_SORT_FROM, static_cast<UINT>(l.rangeFrom + 1), TRUE);
  SetDlgItemInt(page, IDC_SORT_TO, static_cast<UINT>(l.rangeTo + 1), TRUE);
  // Ten characters fit every positive 32-bit number, up to 2147483647.
  for (int id : kNumberIds) SendDlgItemMessageW(page, id, EM_LIMITTEXT, 10, 0);
  const struct {
    int id;
    SettingsChar* text;
  } texts[] = {{IDC_SORT_DELIMITERS, g_settings.sortdelim[level]},
               {IDC_SORT_IGNORESET, g_settings.sortignore[level]},
               {IDC_SORT_EXCEPTSET, g_settings.sortignexc[level]}};
  for (const auto& t : texts) {
    // One character less than the buffer, which leaves room for the terminator that
    // GetDlgItemTextW writes in StorePage.
    SendDlgItemMessageW(page, t.id, EM_LIMITTEXT, kSortTextChars - 1, 0);
    SetDlgItemTextW(page, t.id, t.text);
  }
  CheckDlgButton(page, IDC_SORT_IGNORECASE, l.ignoreCase ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(page, IDC_SORT_IGNORECHARS, l.ignoreChars ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(page, IDC_SORT_EXCEPT, l.ignoreAllExcept ? BST_CHECKED : BST_UNCHECKED);

  // Level 0 must always sort, so its Nothing radio is disabled. Level 1 waits for a key choice,
  // and level 2 stays off until level 1 picks a key.
  switch (level) {
  case 0:
    EnableWindow(GetDlgItem(page, IDC_SORT_NOTHING), FALSE);
    EnableKeyControls(page, true);
    break;
  case 1:
    EnableIds(page, kSortByIds, true);
    EnableKeyControls(page, false);
    break;
  default:
    EnableIds(page, kSortByIds, false);
    EnableKeyControls(page, false);
    break;
  }
}

void StorePage(HWND page, int level) {
  SortLevel& l = g_sortLevels[level];
  // Nothing unchecked means the level sorts. byColumn false with sorting on means a range is used.
  l.sorts = !Checked(page, IDC_SORT_NOTHING);
  l.byColumn = Checked(page, IDC_SORT_COLUMN);
  int value = 0;
  // The dialog accepted only numbers from 1 up; anything else would be kept as 0.
  l.column = ReadNumber(page, IDC_SORT_COLUMNNUM, value) && value > 0 ? value - 1 : 0;
  l.rangeFrom = ReadNumber(page, IDC_SORT_FROM, value) && value > 0 ? value - 1 : 0;
  // A To value of 8 is stored as 7; 0, a negative value or text that is not a number is stored as
  // 0.
  l.rangeTo = ReadNumber(page, IDC_SORT_TO, value) && value > 0 ? value - 1 : 0;
  // The three texts go straight into the settings, so the registry save keeps them.
  GetDlgItemTextW(page, IDC_SORT_DELIMITERS, g_settings.sortdelim[level], kSortTextChars);
  GetDlgItemTextW(page, IDC_SORT_IGNORESET, g_settings.sortignore[level], kSortTextChars);
  GetDlgItemTextW(page, IDC_SORT_EXCEPTSET, g_settings.sortignexc[level], kSortTextChars);
  l.ascending = Checked(page, IDC_SORT_ASCENDING);
  l.asText = Checked(page, IDC_SORT_TEXT);
  l.ignoreCase = Checked(page, IDC_SORT_IGNORECASE);
  l.ignoreChars = Checked(page, IDC_SORT_IGNORECHARS);
  l.ignoreAllExcept = Checked(page, IDC_SORT_EXCEPT);
}

void ShowPage(int index) {
  // Reselecting the shown page would hide and reshow it for nothing.
  if (index == g_sortDialog.current) return;
  ShowWindow(g_sortDialog.pages[g_sortDialog.current], SW_HIDE);
  g_sortDialog.current = index;
  ShowWindow(g_sortDialog.pages[index], SW_SHOW);
}

// Every Column, from and to box of every page must hold a number from 1 up; the first that does
// not gets the focus on its page after the message.
bool ValidatePages(HWND dialog) {
  // Every page is checked, even one left on Nothing, so its hidden boxes must still hold valid
  // numbers.
  for (int i = 0; i < kSortLevels; ++i) {
    HWND page = g_sortDialog.pages[i];
    for (int id : kNumberIds) {
      int value = 0;
      if (ReadNumber(page, id, value) && value > 0) continue;
      // Setting the selection in code sends no TCN_SELCHANGE, so the page is switched directly.
      TabCtrl_SetCurSel(g_sortDialog.tab, i);
      ShowPage(i);
      MessageBoxW(dialog, kZeroValues, kAppTitle, MB_ICONEXCLAMATION | MB_OK);
      // The page gets the focus first, then the faulty box within it.
      SetFocus(page);
      SetFocus(GetDlgItem(page, id));
      return false;
    }
  }
  return true;
}

void OpenDialog(HWND dialog) {
  g_sortDialog = SortDialogState{};
  g_sortDialog.tab = GetDlgItem(dialog, IDC_SORT_TAB);
  // One page for each level; the level comes as the page's creation parameter.
  const TabPage pages[kSortLevels] = {{L"At first ...", L"SortPageDlg", SortPageDlgProc, 0},
                                      {L"Then ...", L"SortPageDlg", SortPageDlgProc, 1},
                                      {L"Finally ...", L"SortPageDlg", SortPageDlgProc, 2}};
  // CreateTabPages fills g_sortDialog.pages, which ShowPage, ValidatePages and the dialog's
  // WM_DESTROY use.
  CreateTabPages(dialog, g_sortDialog.tab, pages, kSortLevels, g_sortDialog.pages);
}

} // namespace

INT_PTR CALLBACK SortPageDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
  case WM_INITDIALOG:
    // The level is kept for later messages, where PageLevel reads it back.
    SetWindowLongPtrW(page, GWLP_USERDATA, lParam);
    OpenPage(page, static_cast<int>(lParam));
    // FALSE leaves the focus alone on the page.
    return FALSE;
  case WM_COMMAND: {
    const int level = PageLevel(page);
    switch (LOWORD(wParam)) {
    case IDC_SORT_NOTHING:
    case IDC_SORT_COLUMN:
    case IDC_SORT_RANGE: {
      const bool on = LOWORD(wParam) != IDC_SORT_NOTHING;
      // The boxes between the three radios must not split their group.
      CheckRadioButton(page, IDC_SORT_NOTHING, IDC_SORT_RANGE, LOWORD(wParam));
      EnableKeyControls(page, on);
      // Picking a key on level 1 enables the level 2 key radios, and choosing Nothing disables
      // them again.
      if (level == 1 && g_sortDialog.pages[2]) EnableIds(g_sortDialog.pages[2], kSortByIds, on);
      return TRUE;
    }
    case IDC_SORT_TEXT:
    // The Options group applies only to text sorting.
    case IDC_SORT_NUMBERS: EnableIds(page, kOptionIds, LOWORD(wParam) == IDC_SORT_TEXT); return TRUE;
    case IDCANCEL: // Esc inside the page
      // Forwarded so Esc on any page cancels the whole dialog.
      SendMessageW(GetParent(page), WM_COMMAND, IDCANCEL, 0);
      return TRUE;
    }
    return FALSE;
  }
  case WM_CLOSE: // Esc in a multi-line box
    SendMessageW(GetParent(page), WM_COMMAND, IDCANCEL, 0);
    return TRUE;
  case WM_DESTROY: {
    const int level = PageLevel(page);
    if (level >= 0 && level < kSortLevels) {
      // Storing happens only after Sort. SortDlgProc's WM_DESTROY destroys the pages after
      // EndDialog, when accepted already holds this run's outcome.
      if (g_sortDialog.accepted) StorePage(page, level);
      g_sortLevels[level].page = nullptr;
    }
    return FALSE;
  }
  }
  return FALSE;
}

INT_PTR CALLBACK SortDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
  case WM_INITDIALOG: OpenDialog(dialog); return TRUE;
  case WM_NOTIFY: {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    // Only a selection change of the tab control itself switches pages.
    if (header->hwndFrom == g_sortDialog.tab && header->code == TCN_SELCHANGE) {
      const int index = TabCtrl_GetCurSel(g_sortDialog.tab);
      if (index >= 0 && index < kSortLevels) {
        ShowPage(index);
        SetFocus(g_sortDialog.pages[index]);
      }
    }
    return FALSE;
  }
  case WM_COMMAND:
    switch (LOWORD(wParam)) {
    case IDC_SORT_SORT:
      // An invalid box keeps the dialog open; ValidatePages has already shown the message.
      if (!ValidatePages(dialog)) return TRUE;
      // Set before EndDialog so that the pages store their controls while they are destroyed.
      g_sortDialog.accepted = true;
      EndDialog(dialog, 1);
      return TRUE;
    case IDCANCEL:
      g_sortDialog.accepted = false;
      EndDialog(dialog, 0);
      return TRUE;
    }
    return FALSE;
  case WM_DESTROY:
    // The pages are destroyed here so their WM_DESTROY runs while accepted and the level data are
    // still valid.
    for (HWND& page : g_sortDialog.pages) {
      if (page) DestroyWindow(page);
      page = nullptr;
    }
    return FALSE;
  }
  return FALSE;
}

// The argument is 0 for the dialog's settings, 1 for ascending and 2 for descending, as
// SortCommand passes. Any other value, or keys that cannot be prepared, leaves the text unchanged
// and still reports success.
CommandResult SortTransform(INT_PTR argument, const std::u16string& selection, std::u16string& result, bool& replaced) {
  SortKey keys[kSortKeyLevels];
  if (argument < 0 || argument > 2 || !PrepareSortKeys(static_cast<int>(argument), g_sortLevels, keys))
    return ResultSuccess;
  // A failed sort returns the out-of-memory text as the command result, and replaced stays false.
  if (!SortLines(selection, result, keys)) return reinterpret_cast<const wchar_t*>(kOutOfMemory);
  replaced = true;
  return ResultSuccess;
}

namespace {

// Set during static initialisation so RunTextTool can find the sort before any command runs.
[[maybe_unused]] const bool g_sortTransformSet = (g_textToolTransforms.sort = SortTransform, true);

int ShowSortDialog() {
  // The dialog's tab control needs ICC_TAB_CLASSES.
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_TAB_CLASSES};
  InitCommonControlsEx(&controls);
  // DialogBoxParamW gives back EndDialog's value: 1 for Sort and 0 for Cancel, or -1 when the
  // dialog cannot be created.
  return static_cast<int>(DialogBoxParamW(g_shell.instance, L"SortDlg", g_shell.mainWindow, SortDlgProc, 0));
}

CommandResult SortCommand(int id, int, HWND) {
  const int reselect = g_settings.perselintools;
  switch (id) {
  case IDM_SORT:
    // Any result other than 1, including -1 when creation fails, counts as a cancel, and lastTool
    // stays as it was.
    if (ShowSortDialog() != 1) return ResultCancelled;
    // The repeat command then reruns the sort with the stored dialog settings, without showing the
    // dialog.
    g_shell.lastTool = IDM_SORT_AGAIN;
    return RunTextTool(kToolSort, 0, 0, reselect);
  case IDM_SORT_AGAIN: g_shell.lastTool = IDM_SORT_AGAIN; return RunTextTool(kToolSort, 0, 0, reselect);
  case IDM_SORTASC: g_shell.lastTool = IDM_SORTASC; return RunTextTool(kToolSort, 0, 1, reselect);
  case IDM_SORTDESC: g_shell.lastTool = IDM_SORTDESC; return RunTextTool(kToolSort, 0, 2, reselect);
  }
  return ResultNotHandled;
}

// Every command from IDM_SORT to IDM_SORTDESC comes here; IDs in that range not handled by the
// switch return ResultNotHandled.
ZURURUV_COMMANDS(IDM_SORT, IDM_SORTDESC, SortCommand);

} // namespace
