// Line sort in the shell: the Sort dialog, its three levels and the transform of op 60.
#pragma once

#include <string>

#include "editor.h"
#include "text/sort_lines.h"

// The levels that the Sort dialog keeps for the whole run; their texts are the settings
// sortdelim%d, sortignore%d and sortignexc%d.
extern SortLevel g_sortLevels[kSortLevels];

// The dialog "SortDlg" ends with 1 when its levels were accepted, with 0 on Cancel or Esc.
INT_PTR CALLBACK SortDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// A page "SortPageDlg"; its level index (0 to 2) comes as the creation parameter.
INT_PTR CALLBACK SortPageDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

// Op 60 of RunTextTool: argument 0 sorts by the dialog's levels, 1 ascending and 2 descending
// by whole lines; any other argument changes nothing.
CommandResult SortTransform(INT_PTR argument, const std::u16string& selection, std::u16string& result, bool& replaced);
