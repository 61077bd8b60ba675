// The text filter list with its menu, the Filters page, its add-and-modify dialog, the parameter
// dialog and the commands that run a filter.
#pragma once

#include <string>

#include "editor.h"

const wchar_t* GetFilterName(int slot);
const wchar_t* GetFilterCommand(int slot);
const wchar_t* GetFilterDescription(int slot);
// 1, or 0 when a text is missing, the list is full (silently) or memory is short (shown).
int AppendFilter(const wchar_t* name, const wchar_t* command, const wchar_t* description);
int DeleteFilter(int slot);
void ClearFilters();
void BuildFiltersMenu(HMENU toolsPopup);

// The command as the parameter dialog filled it in; repeating the last filter runs it again.
struct PreparedFilterCommand {
  std::u16string command;
  bool unexecutable = false;
};
extern PreparedFilterCommand g_preparedFilter;
// Runs the prepared command on the selection: "Unexecutable command!" is reported, not run.
CommandResult RunPreparedFilter();

INT_PTR CALLBACK FiltersPageProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK FilterUpdateDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ExecuteFilterDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
