// The Settings dialog "OptionsDlg": a tab control over the General, File, Filters and Settings
// pages that edit the settings record. Most changes are applied by OK; the recent files button,
// the font buttons, "Save checked settings" and "Restore defaults" act at once.
#pragma once

#include "editor.h"

INT_PTR CALLBACK OptionsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK GeneralPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK FilePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK SettingsPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

// Copy a page's controls into the settings (and, for the General page, apply the view).
void ApplyGeneralPage(HWND page);
void ApplyFilePage(HWND page);
void ApplySettingsPage(HWND page);
// Has the Filters page write its edited list into the filter list.
void SaveFiltersPage(HWND page);

// "&Primary font" (which 0) or "&Secondary font" (which 1) of the General page.
void EnableFontButton(HWND page, int which, int enable);
// The check boxes of the Settings page that depend on "&Save settings on exit".
void EnableSaveGroupBoxes(HWND page, int enable);
