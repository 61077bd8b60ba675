/*
 * Keeps the program's list of text filters and connects it to the Filters submenu, the settings
 * storage and the text tools. Picking a filter from the submenu opens the parameter dialog. As the
 * user types, that dialog fills the filter's command template into g_preparedFilter. On OK the
 * prepared command goes through RunTextTool, whose filter transform hands it and the selection to
 * RunFilter. Repeat Filter runs the same prepared command again without the dialog. The Filters
 * settings page edits a FilterWorkingCopy loaded from the list and writes it back only when
 * IDC_FILTER_SAVE arrives.
 */
#include "filters_win.h"

#include <array>
#include <new>
#include <string>
#include <vector>

#include "filter_runner.h"
#include "text/filters.h"
#include "text/text_tools.h"
#include "text_tools_win.h"
#include "win/settings/settings_registry.h"

// The parameter dialog writes it and RunPreparedFilter reads it, so it keeps the last prepared
// command for Repeat Filter.
PreparedFilterCommand g_preparedFilter;

namespace {

// The saved list: the menu, the settings callbacks and the parameter dialog read it; only
// AppendFilter, DeleteFilter, ClearFilters and the Filters page's Save change it.
FilterList g_filters;
HMENU g_filtersPopup = nullptr;
// The slot shown in the parameter dialog, or -1 outside it; UpdateExecuteBox does nothing while it
// is -1.
int g_executeSlot = -1;

// Both casts rely on wchar_t being a 16-bit UTF-16 unit on Windows, so the two string types share
// one layout.
const wchar_t* Wide(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }
const char16_t* Utf16(const wchar_t* text) { return reinterpret_cast<const char16_t*>(text); }

std::u16string DialogText(HWND dialog, int id, int limit) {
  // One element more than limit for the terminator: with limit 10 the buffer holds 11 and up to 10
  // characters come back; the string takes exactly the returned count, without the terminator.
  std::vector<wchar_t> buffer(static_cast<std::size_t>(limit) + 1);
  const UINT n = GetDlgItemTextW(dialog, id, buffer.data(), limit + 1);
  return std::u16string(Utf16(buffer.data()), n);
}

CommandResult FilterTransform(INT_PTR argument, const std::u16string& selection, std::u16string& result,
                              bool& replaced) {
  // argument is the command pointer RunPreparedFilter passed through RunTextTool; a null pointer
  // leaves the selection untouched and reports success.
  const auto* command = reinterpret_cast<const wchar_t*>(argument);
  if (!command) return ResultSuccess;
  FilterRunResult run = RunFilter(Utf16(command), selection);
  if (run.message != ResultSuccess) return run.message;
  // Swapping hands the output over without copying it; replaced tells the caller the selection is
  // to be replaced.
  result.swap(run.output);
  replaced = true;
  return ResultSuccess;
}

CommandResult FilterCommand(int id, int, HWND) {
  if (id == IDM_FILTER_AGAIN) return RunPreparedFilter();
  // Menu items carry IDM_FILTER_FIRST plus their slot, so the subtraction gets the slot back; an
  // id for an empty slot is reported as not handled.
  const int slot = id - IDM_FILTER_FIRST;
  if (!g_filters.Get(slot)) return ResultNotHandled;
  // Only OK, which ends the dialog with 1, goes on to run; a slot with no filter at dialog start
  // ends it with 0 as well.
  if (DialogBoxParamW(g_shell.instance, L"EXECUTEFILTERDLG", g_shell.mainWindow, ExecuteFilterDlgProc, slot) != 1)
    return ResultCancelled;
  // The last tool is recorded as the repeat command, so repeating it reruns this prepared command.
  g_shell.lastTool = IDM_FILTER_AGAIN;
  return RunPreparedFilter();
}

ZURURUV_COMMANDS(IDM_FILTER_FIRST, IDM_FILTER_LAST, FilterCommand);
ZURURUV_COMMANDS(IDM_FILTER_AGAIN, IDM_FILTER_AGAIN, FilterCommand);

// Runs during static initialisation, before main, so the settings storage can read and append
// filters and the text tools can run them.
[[maybe_unused]] const bool g_filtersHooked = [] {
  SettingsStorage().getFilterName = GetFilterName;
  SettingsStorage().getFilterCommand = GetFilterCommand;
  SettingsStorage().getFilterDescription = GetFilterDescription;
  SettingsStorage().appendFilter = AppendFilter;
  g_textToolTransforms.filter = FilterTransform;
  return true;
}();

// The Filters page's working copy lives while the page does.
FilterWorkingCopy* g_page = nullptr;

// Fills the name and command fields from the working copy, or blanks them for -1, an index past
// the end or no working copy.
void ShowSelected(HWND page, int entry) {
  const bool valid = g_page && entry >= 0 && entry < g_page->Count();
  SetDlgItemTextW(page, IDC_FILTER_NAME, valid ? Wide(g_page->Slot(entry).texts.name.c_str()) : L"");
  SetDlgItemTextW(page, IDC_FILTER_COMMAND, valid ? Wide(g_page->Slot(entry).texts.command.c_str()) : L"");
}

void RefreshPage(HWND page) {
  HWND list = GetDlgItem(page, IDC_FILTER_LIST);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  // The list box is rebuilt from scratch with the count Refresh returns, so its indexes match the
  // working copy's slots.
  const int count = g_page->Refresh();
  for (int i = 0; i < count; ++i)
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(g_page->Slot(i).texts.name.c_str())));
}

void SelectEntry(HWND page, int entry) {
  SendDlgItemMessageW(page, IDC_FILTER_LIST, LB_SETCURSEL, static_cast<WPARAM>(entry), 0);
  ShowSelected(page, entry);
}

int SelectedEntry(HWND page) {
  const LRESULT entry = SendDlgItemMessageW(page, IDC_FILTER_LIST, LB_GETCURSEL, 0, 0);
  // -1 stands for no selection.
  return entry == LB_ERR ? -1 : static_cast<int>(entry);
}

INT_PTR EditSlot(HWND page, FilterWorkingSlot& slot) {
  // Returns 1 for OK and 0 for Cancel, as FilterUpdateDlgProc ends; the slot is written only on
  // OK.
  return DialogBoxParamW(g_shell.instance, L"OPTIONSFILTERSUPDATEDLG", page, FilterUpdateDlgProc,
                         reinterpret_cast<LPARAM>(&slot));
}

void UpdateExecuteBox(HWND dialog) {
  if (g_executeSlot < 0) return;
  const FilterEntry* entry = g_filters.Get(g_executeSlot);
  if (!entry) return;
  // Every parameter field is read, disabled ones included, up to kFilterParameterChars characters;
  // FillFilterCommand puts them into the template and flags a command that cannot run.
  std::array<std::u16string, kFilterParameters> parameters;
  for (std::size_t n = 0; n < kFilterParameters; ++n)
    parameters[n] = DialogText(dialog, IDC_EXEC_PARAM_FIRST + static_cast<int>(n), kFilterParameterChars);
  bool unexecutable = false;
  g_preparedFilter.command = FillFilterCommand(entry->command, parameters, &unexecutable);
  g_preparedFilter.unexecutable = unexecutable;
  // The filled-in command is shown live, so the user sees what will run.
  SetDlgItemTextW(dialog, IDC_EXEC_COMMAND, Wide(g_preparedFilter.command.c_str()));
}

} // namespace

const wchar_t* GetFilterName(int slot) {
  const FilterEntry* entry = g_filters.Get(slot);
  return entry ? Wide(entry->name.c_str()) : nullptr;
}

const wchar_t* GetFilterCommand(int slot) {
  const FilterEntry* entry = g_filters.Get(slot);
  return entry ? Wide(entry->command.c_str()) : nullptr;
}

const wchar_t* GetFilterDescription(int slot) {
  const FilterEntry* entry = g_filters.Get(slot);
  return entry ? Wide(entry->description.c_str()) : nullptr;
}

int AppendFilter(const wchar_t* name, const wchar_t* command, const wchar_t* description) {
  if (!name || !command || !description) return 0;
  bool outOfMemory = false;
  if (g_filters.Append(Utf16(name), Utf16(command), Utf16(description), &outOfMemory)) return 1;
  if (outOfMemory) ShowAppMessage(Wide(kOutOfMemory));
  return 0;
}

int DeleteFilter(int slot) { return g_filters.Delete(slot) ? 1 : 0; }

void ClearFilters() { g_filters.Clear(); }

void BuildFiltersMenu(HMENU toolsPopup) {
  // The popup goes with the menu it hangs in; a new main window gets a new one.
  if (!g_filtersPopup || !IsMenu(g_filtersPopup)) g_filtersPopup = CreatePopupMenu();
  if (!g_filtersPopup) return;
  MENUITEMINFOW item{};
  item.cbSize = sizeof item;
  item.fMask = MIIM_SUBMENU;
  item.hSubMenu = g_filtersPopup;
  // The popup is attached to the IDM_FILTERS item by command id (FALSE), not by position.
  SetMenuItemInfoW(toolsPopup, IDM_FILTERS, FALSE, &item);
  while (GetMenuItemCount(g_filtersPopup) > 0) RemoveMenu(g_filtersPopup, 0, MF_BYPOSITION);
  for (int slot = 0; slot < kFilterSlots; ++slot) {
    const wchar_t* name = GetFilterName(slot);
    // Items stop at the first slot with no filter.
    if (!name) break;
    AppendMenuW(g_filtersPopup, MF_STRING, static_cast<UINT_PTR>(IDM_FILTER_FIRST + slot), name);
  }
  // An empty list gets one greyed placeholder with id 0, so the submenu does not open empty.
  if (GetMenuItemCount(g_filtersPopup) == 0) AppendMenuW(g_filtersPopup, MF_STRING | MF_GRAYED, 0, L"(none)");
}

ZURURUV_PROVIDE(BuildFiltersMenu);

CommandResult RunPreparedFilter() {
  // A command FillFilterCommand flagged is answered with the message and not started.
  if (g_preparedFilter.unexecutable) return Wide(kUnexecutableCommand);
  // The run may not change the command it is running.
  const std::u16string command = g_preparedFilter.command;
  // The pointer reaches FilterTransform as its argument; the last argument is the perselintools
  // setting.
  return RunTextTool(kToolFilter, 1, reinterpret_cast<INT_PTR>(Wide(command.c_str())), g_settings.perselintools);
}

INT_PTR CALLBACK ExecuteFilterDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
  case WM_INITDIALOG: {
    g_executeSlot = static_cast<int>(lParam);
    const FilterEntry* entry = g_filters.Get(g_executeSlot);
    if (!entry) {
      // A slot with no filter ends the dialog as a cancel.
      EndDialog(dialog, 0);
      return TRUE;
    }
    // The unfilled template is the starting point until UpdateExecuteBox reads the fields.
    g_preparedFilter.command = entry->command;
    g_preparedFilter.unexecutable = false;
    // Parameters count from 1 while field ids start at IDC_EXEC_PARAM_FIRST: parameter 1 is that
    // id, parameter 2 the next; a field is enabled only when the template uses its parameter.
    for (int n = 1; n <= static_cast<int>(kFilterParameters); ++n) {
      const int id = IDC_EXEC_PARAM_FIRST + n - 1;
      SendDlgItemMessageW(dialog, id, EM_LIMITTEXT, kFilterParameterChars, 0);
      EnableWindow(GetDlgItem(dialog, id), FilterUsesParameter(entry->command, n));
    }
    SetDlgItemTextW(dialog, IDC_EXEC_NAME, Wide(entry->name.c_str()));
    SetDlgItemTextW(dialog, IDC_EXEC_DESCRIPTION, Wide(entry->description.c_str()));
    SetDlgItemTextW(dialog, IDC_EXEC_PARAM_FIRST, L"");
    UpdateExecuteBox(dialog);
    SetFocus(GetDlgItem(dialog, IDC_EXEC_PARAM_FIRST));
    // FALSE because the focus was placed on the first parameter field by hand.
    return FALSE;
  }
  case WM_COMMAND: {
    const int id = LOWORD(wParam);
    if (id >= IDC_EXEC_PARAM_FIRST && id <= IDC_EXEC_PARAM_LAST) {
      // Every edit in a parameter field refreshes the prepared command and its preview.
      if (HIWORD(wParam) == EN_CHANGE) UpdateExecuteBox(dialog);
      return TRUE;
    }
    if (id == IDOK || id == IDCANCEL) {
      // OK reads the fields once more so the prepared command matches them; resetting the slot
      // then stops further updates.
      if (id == IDOK) UpdateExecuteBox(dialog);
      g_executeSlot = -1;
      EndDialog(dialog, id == IDOK ? 1 : 0);
      return TRUE;
    }
    return FALSE;
  }
  default: return FALSE;
  }
}

INT_PTR CALLBACK FilterUpdateDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
  case WM_INITDIALOG: {
    auto* slot = reinterpret_cast<FilterWorkingSlot*>(lParam);
    // The slot pointer is kept with the window so OK can find it; a null slot leaves the fields
    // empty and OK writes nothing.
    SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    // Each field is limited one short of its constant, the same limit DialogText reads with.
    SendDlgItemMessageW(dialog, IDC_FILTER_EDIT_NAME, EM_LIMITTEXT, kFilterNameChars - 1, 0);
    SendDlgItemMessageW(dialog, IDC_FILTER_EDIT_COMMAND, EM_LIMITTEXT, kFilterCommandChars - 1, 0);
    SendDlgItemMessageW(dialog, IDC_FILTER_EDIT_DESCRIPTION, EM_LIMITTEXT, kFilterDescriptionChars - 1, 0);
    if (slot) {
      SetDlgItemTextW(dialog, IDC_FILTER_EDIT_NAME, Wide(slot->texts.name.c_str()));
      SetDlgItemTextW(dialog, IDC_FILTER_EDIT_COMMAND, Wide(slot->texts.command.c_str()));
      SetDlgItemTextW(dialog, IDC_FILTER_EDIT_DESCRIPTION, Wide(slot->texts.description.c_str()));
    }
    return TRUE;
  }
  case WM_COMMAND:
    if (LOWORD(wParam) == IDOK) {
      if (auto* slot = reinterpret_cast<FilterWorkingSlot*>(GetWindowLongPtrW(dialog, DWLP_USER))) {
        slot->texts.name = DialogText(dialog, IDC_FILTER_EDIT_NAME, kFilterNameChars - 1);
        slot->texts.command = DialogText(dialog, IDC_FILTER_EDIT_COMMAND, kFilterCommandChars - 1);
        slot->texts.description = DialogText(dialog, IDC_FILTER_EDIT_DESCRIPTION, kFilterDescriptionChars - 1);
      }
      // 1 tells EditSlot and the Filters page that the slot was edited.
      EndDialog(dialog, 1);
      return TRUE;
    }
    if (LOWORD(wParam) == IDCANCEL) {
      // Cancel leaves the slot as it was.
      EndDialog(dialog, 0);
      return TRUE;
    }
    return FALSE;
  default: return FALSE;
  }
}

INT_PTR CALLBACK FiltersPageProc(HWND page, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
  case WM_INITDIALOG:
    // Any working copy left from an earlier page is freed first; if the new one cannot be
    // allocated, the page ignores its commands.
    delete g_page;
    g_page = new (std::nothrow) FilterWorkingCopy;
    if (g_page) g_page->Load(g_filters);
    // Posted, not sent, so the list is filled after the page finishes initialising.
    PostMessageW(page, WM_COMMAND, IDC_FILTER_REFRESH, 0);
    return TRUE;
  case WM_DESTROY:
    delete g_page;
    g_page = nullptr;
    return FALSE;
  case WM_COMMAND: {
    if (!g_page) return FALSE;
    // Read before dispatch, so each button works on the entry selected when it was pressed.
    const int entry = SelectedEntry(page);
    switch (LOWORD(wParam)) {
    case IDC_FILTER_REFRESH: RefreshPage(page); return TRUE;
    case IDC_FILTER_LIST:
      if (HIWORD(wParam) == LBN_SELCHANGE) ShowSelected(page, entry);
      return TRUE;
    case IDC_FILTER_ADD: {
      // A full working copy refuses new entries with a message and gives the focus back to the
      // page.
      if (g_page->Full()) {
        ShowAppMessage(Wide(kCannotAddFilters));
        SetFocus(page);
        return TRUE;
      }
      FilterWorkingSlot& spare = g_page->Slot(FilterWorkingCopy::kSpare);
      // The spare slot is cleared and then edited; only OK marks it used, so a cancelled add
      // leaves nothing to list.
      spare = FilterWorkingSlot{};
      if (EditSlot(page, spare) == 1) spare.used = true;
      RefreshPage(page);
      return TRUE;
    }
    case IDC_FILTER_DELETE:
      if (g_page->Delete(entry)) {
        RefreshPage(page);
        // After a delete nothing is selected, so the fields are blanked.
        ShowSelected(page, -1);
      }
      return TRUE;
    case IDC_FILTER_UP:
    case IDC_FILTER_DOWN: {
      // The move returns the entry's new index, or a negative value when it did not move; the
      // selection follows the moved entry.
      const int moved = LOWORD(wParam) == IDC_FILTER_UP ? g_page->MoveUp(entry) : g_page->MoveDown(entry);
      if (moved >= 0) {
        RefreshPage(page);
        SelectEntry(page, moved);
      }
      return TRUE;
    }
    case IDC_FILTER_MODIFY:
      // Modify edits the entry's slot in place and keeps it selected after the list is rebuilt.
      if (entry >= 0 && entry < g_page->Count()) {
        EditSlot(page, g_page->Slot(entry));
        RefreshPage(page);
        SelectEntry(page, entry);
      }
      return TRUE;
    // The only path by which the page's edits reach g_filters; the Settings dialog's OK sends this
    // command.
    case IDC_FILTER_SAVE: g_page->SaveTo(g_filters); return TRUE;
    default: return FALSE;
    }
  }
  default: return FALSE;
  }
}
