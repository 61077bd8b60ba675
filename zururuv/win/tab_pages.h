// Dialogs made of a tab control and one child dialog (a page) for each of its tabs.
#pragma once

#include "editor.h"

struct TabPage {
  const wchar_t* caption;
  const wchar_t* name; // the page's dialog template
  DLGPROC proc;
  LPARAM param; // the lParam of the page's WM_INITDIALOG
};

// Places the tab control at 7, 7 with one tab for each page, creates the pages over its display
// area, following it in the keyboard order, and shows the first. pages[i] receives page i as soon
// as it is created (nullptr when it could not be).
void CreateTabPages(HWND dialog, HWND tab, const TabPage* templates, int count, HWND* pages);
