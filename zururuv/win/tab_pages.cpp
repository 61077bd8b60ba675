/*
 * Builds a tabbed dialog by inserting one tab per page caption, working out the tab control's
 * display area in dialog coordinates, then creating each page there and placing it after the
 * previous one (starting with the tab itself) in the z-order, which sets the keyboard order. Only
 * the first page is shown here.
 */
#include "tab_pages.h"

#include <commctrl.h>

void CreateTabPages(HWND dialog, HWND tab, const TabPage* templates, int count, HWND* pages) {
  SetWindowPos(tab, nullptr, 7, 7, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  for (int i = 0; i < count; ++i) {
    TCITEMW item = {};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<wchar_t*>(templates[i].caption);
    SendMessageW(tab, TCM_INSERTITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
  }
  RECT area;
  GetClientRect(tab, &area);
  // FALSE turns the tab's client rectangle into the display area below the tabs.
  TabCtrl_AdjustRect(tab, FALSE, &area);
  // The RECT's two corners are mapped to dialog coordinates, since the pages are children of the
  // dialog, not of the tab.
  MapWindowPoints(tab, dialog, reinterpret_cast<POINT*>(&area), 2);
  HWND after = tab;
  for (int i = 0; i < count; ++i) {
    HWND page = CreateDialogParamW(g_shell.instance, templates[i].name, dialog, templates[i].proc, templates[i].param);
    pages[i] = page;
    // A page that fails keeps nullptr, and the next page is placed after the last one created.
    if (!page) continue;
    SetWindowPos(page, after, area.left, area.top, area.right - area.left, area.bottom - area.top, SWP_NOACTIVATE);
    after = page;
  }
  if (count > 0 && pages[0]) ShowWindow(pages[0], SW_SHOW);
}
