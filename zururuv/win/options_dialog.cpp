// The Settings dialog: the frame with its tab control, the General, File and Settings pages (the
// Filters page is the filter list's own) and the Settings command that opens it.
#include "options_dialog.h"

#include <commctrl.h>

#include <cwchar>

#include "documents.h"
#include "filters_win.h"
#include "tab_pages.h"
#include "view_settings.h"
#include "win/settings/settings_registry.h"

namespace {

// Shown by Save Now, depending on whether SaveSettingsToRegistry succeeded.
const wchar_t kSettingsSaved[] = L"Your settings have been saved.";
const wchar_t kSettingsNotSaved[] = L"Your settings have not been saved. A registry permission error occurred.";

// Indexes both kPageTemplates and g_options.pages; ShowPage uses the tab's selected index directly
// as a page index, so the orders must agree.
enum OptionsPage { kGeneralPage, kFilePage, kFiltersPage, kSettingsPage, kOptionsPageCount };

// Title, dialog resource and procedure for each page, in OptionsPage order; CreateTabPages makes
// one child page from each.
const TabPage kPageTemplates[kOptionsPageCount] = {
    {L"General", L"OptionsGeneralDlg", GeneralPageProc, 0},
    {L"File", L"OptionsFileDlg", FilePageProc, 0},
    {L"Filters", L"OptionsFiltersDlg", FiltersPageProc, 0},
    {L"Settings", L"OptionsSettingsDlg", SettingsPageProc, 0},
};

// The dialog while it is open.
struct OptionsDialogState {
  // The Settings dialog itself; tab is its tab control.
  HWND frame = nullptr;
  HWND tab = nullptr;
  // Page windows by OptionsPage; a null entry is a page that was not created, and every use checks
  // for it.
  HWND pages[kOptionsPageCount] = {};
  // Index of the visible page; 0, General, until the tab selection changes.
  int shown = 0;
};
// Reset on open and on close so no handle outlives the dialog.
OptionsDialogState g_options;

// A check box and the flag it carries.
struct FlagBox {
  int id;
  // Member pointer into EditorSettings; the flag is stored as 1 or 0, and any nonzero value shows
  // as checked.
  int32_t EditorSettings::*field;
};
const FlagBox kGeneralBoxes[] = {
    {IDC_OPT_PERSELINTOOLS, &EditorSettings::perselintools},
    {IDC_OPT_SELINFR, &EditorSettings::selinfr},
    {IDC_OPT_AUTOUNIX, &EditorSettings::autounix},
    {IDC_OPT_INCUNDRSC, &EditorSettings::incundrsc},
    {IDC_OPT_WWGOTO, &EditorSettings::wwgoto},
    {IDC_OPT_ESC, &EditorSettings::esc},
    {IDC_OPT_RECENT, &EditorSettings::recent},
};
const FlagBox kFileBoxes[] = {
    {IDC_OPT_ADDEXTENSION, &EditorSettings::addextension},
    {IDC_OPT_UNIX, &EditorSettings::unix},
};
const FlagBox kSaveBoxes[] = {
    {IDC_OPT_SAVE, &EditorSettings::save},
    {IDC_OPT_SAVEWNDPOS, &EditorSettings::savewndpos},
    {IDC_OPT_SAVEWNDSIZE, &EditorSettings::savewndsize},
    {IDC_OPT_SAVEOPTIONS, &EditorSettings::saveoptions},
    {IDC_OPT_SAVESETTINGS, &EditorSettings::savesettings},
    {IDC_OPT_SAVEFILTERS, &EditorSettings::savefilters},
    {IDC_OPT_SAVEDIALOGS, &EditorSettings::savedialogs},
    {IDC_OPT_SAVECLIPS, &EditorSettings::saveclips},
};

// Field limits in characters.
constexpr int kSmallNumberChars = 5;
constexpr int kTextLimitChars = 10;
constexpr int kExtensionFieldChars = 4;
// One short of kFilterChars; the read passes kFilterFieldChars + 1 as the count, which includes
// the terminator.
constexpr int kFilterFieldChars = kFilterChars - 1;

// Only BST_CHECKED counts; an indeterminate box reads as unchecked.
bool Checked(HWND page, int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; }

template <std::size_t N>
void ShowFlags(HWND page, const FlagBox (&boxes)[N]) {
  for (const FlagBox& box : boxes) CheckDlgButton(page, box.id, g_settings.*box.field ? BST_CHECKED : BST_UNCHECKED);
}

template <std::size_t N>
void StoreFlags(HWND page, const FlagBox (&boxes)[N]) {
  for (const FlagBox& box : boxes) g_settings.*box.field = Checked(page, box.id) ? 1 : 0;
}

// A field limited to limit characters, showing its text wholly selected.
void ShowField(HWND page, int id, const wchar_t* text, int limit) {
  SendDlgItemMessageW(page, id, EM_LIMITTEXT, static_cast<WPARAM>(limit), 0);
  SetDlgItemTextW(page, id, text);
  // Start 0 and end -1 select the whole text.
  SendDlgItemMessageW(page, id, EM_SETSEL, 0, -1);
}

void ShowNumber(HWND page, int id, int value, int limit) {
  wchar_t text[16];
  // 16 wide characters hold any 32-bit int, sign included.
  std::swprintf(text, 16, L"%d", value);
  ShowField(page, id, text, limit);
}

// A number field read as a signed decimal; 0 when it holds no valid number. The fields take digits
// only, so a negative number can only have been pasted: it counts as no number.
int ReadNumber(HWND page, int id) {
  BOOL ok = FALSE;
  // TRUE asks for a signed value, so a pasted "-3" comes back as -3 with ok set, and the test
  // below turns it into 0.
  const int value = static_cast<int>(GetDlgItemInt(page, id, &ok, TRUE));
  return ok && value >= 0 ? value : 0;
}

// Disables a button of a page; when it has the focus, the focus moves on first.
void DisableButton(HWND page, int id) {
  HWND button = GetDlgItem(page, id);
  // Disabling the focused control would leave the page without focus, so WM_NEXTDLGCTL with 0
  // first moves the focus to the next control.
  if (GetFocus() == button) SendMessageW(page, WM_NEXTDLGCTL, 0, FALSE);
  EnableWindow(button, FALSE);
}

void ShowPage(int index) {
  // TabCtrl_GetCurSel gives -1 with no selection; such an index is ignored.
  if (index < 0 || index >= kOptionsPageCount) return;
  // The old page is hidden before the index changes; a page that was not created is skipped.
  if (g_options.pages[g_options.shown]) ShowWindow(g_options.pages[g_options.shown], SW_HIDE);
  g_options.shown = index;
  if (g_options.pages[index]) {
    ShowWindow(g_options.pages[index], SW_SHOW);
    SetFocus(g_options.pages[index]);
  }
}

void OpenOptionsDialog(HWND dialog) {
  // Starts from an empty state; CreateTabPages then fills pages in template order.
  g_options = OptionsDialogState{};
  g_options.frame = dialog;
  g_options.tab = GetDlgItem(dialog, IDC_OPTIONS_TAB);
  CreateTabPages(dialog, g_options.tab, kPageTemplates, kOptionsPageCount, g_options.pages);
}

void CloseOptionsDialog() {
  for (HWND& page : g_options.pages) {
    // Destroying the Filters page frees its working copy in that page's WM_DESTROY.
    if (page) DestroyWindow(page);
    page = nullptr;
  }
  g_options = OptionsDialogState{};
}

void OpenGeneralPage(HWND page) {
  ShowNumber(page, IDC_OPT_TABSIZE, g_settings.tabsize, kSmallNumberChars);
  ShowNumber(page, IDC_OPT_LEFTMARGIN, g_settings.leftmargin, kSmallNumberChars);
  ShowNumber(page, IDC_OPT_TEXTLIMIT, g_settings.textlimit, kTextLimitChars);
  wchar_t length[64];
  std::swprintf(length, 64, L"Current text length: %d.",
                g_shell.editControl ? GetWindowTextLengthW(g_shell.editControl) : 0);
  SetDlgItemTextW(page, IDC_OPT_TEXTLENGTH, length);
  // A nonzero fixedfont selects the custom radio button and zero the system one; proportfont works
  // the same way below.
  CheckRadioButton(page, IDC_OPT_FIXEDSYSTEM, IDC_OPT_FIXEDCUSTOM,
                   g_settings.fixedfont ? IDC_OPT_FIXEDCUSTOM : IDC_OPT_FIXEDSYSTEM);
  CheckRadioButton(page, IDC_OPT_PROPORTSYSTEM, IDC_OPT_PROPORTCUSTOM,
                   g_settings.proportfont ? IDC_OPT_PROPORTCUSTOM : IDC_OPT_PROPORTSYSTEM);
  // Each font button is enabled only when its custom choice is on; 0 is the fixed font and 1 the
  // proportional one.
  EnableFontButton(page, 0, g_settings.fixedfont);
  EnableFontButton(page, 1, g_settings.proportfont);
  ShowFlags(page, kGeneralBoxes);
  // Emptying the recent list is offered only when there are recent files.
  EnableWindow(GetDlgItem(page, IDC_OPT_EMPTYRECENT), HasRecentFiles());
}

void OpenFilePage(HWND page) {
  CheckRadioButton(page, IDC_OPT_ANSI, IDC_OPT_UNICODE, g_settings.unicode ? IDC_OPT_UNICODE : IDC_OPT_ANSI);
  ShowFlags(page, kFileBoxes);
  // The field limit matches what ApplyFilePage reads back.
  ShowField(page, IDC_OPT_EXTENSION, g_settings.extension, kExtensionFieldChars);
  ShowField(page, IDC_OPT_FILTER, g_settings.filter, kFilterFieldChars);
}

void OpenSettingsPage(HWND page) {
  ShowFlags(page, kSaveBoxes);
  // The boxes for what to save are enabled only while saving is on.
  EnableSaveGroupBoxes(page, g_settings.save);
}

// Closes the dialog as Cancel does, then every setting goes back to its default and the window
// shows them. The custom fonts take the system fonts again, as at a first start.
void RestoreDefaults() {
  // Ending with 0 skips the OK path, so the pages' values cannot be applied over the defaults.
  if (g_options.frame) EndDialog(g_options.frame, 0);
  SetDefaultSettings();
  InitStockFonts();
  ApplyViewSettings(1);
}

CommandResult SettingsCommand(int, int, HWND) {
  // The tab control class is registered before a dialog containing one is created.
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_TAB_CLASSES};
  InitCommonControlsEx(&controls);
  // The dialog's result is not used; the command reports success either way.
  DialogBoxParamW(g_shell.instance, L"OptionsDlg", g_shell.mainWindow, OptionsDlgProc, 0);
  return ResultSuccess;
}

ZURURUV_COMMANDS(IDM_SETTINGS, IDM_SETTINGS, SettingsCommand);

} // namespace

void EnableFontButton(HWND page, int which, int enable) {
  // which 0 is the fixed-font button, and any other value the proportional one.
  EnableWindow(GetDlgItem(page, which == 0 ? IDC_OPT_FIXEDFONT : IDC_OPT_PROPORTFONT), enable ? TRUE : FALSE);
}

void EnableSaveGroupBoxes(HWND page, int enable) {
  // Every control id from IDC_OPT_SAVEWNDPOS through IDC_OPT_SAVECLIPS is switched; the master
  // Save box is not.
  for (int id = IDC_OPT_SAVEWNDPOS; id <= IDC_OPT_SAVECLIPS; ++id)
    EnableWindow(GetDlgItem(page, id), enable ? TRUE : FALSE);
}

void ApplyGeneralPage(HWND page) {
  // A page that was not created leaves its settings unchanged.
  if (!page) return;
  StoreFlags(page, kGeneralBoxes);
  g_settings.fixedfont = Checked(page, IDC_OPT_FIXEDCUSTOM) ? 1 : 0;
  g_settings.proportfont = Checked(page, IDC_OPT_PROPORTCUSTOM) ? 1 : 0;
  // Called after both font flags are stored, so it works with the new choice.
  ApplyEditFont(g_settings.font);
  // An empty or non-numeric field passes 0 to each of these Apply calls.
  ApplyTabSize(ReadNumber(page, IDC_OPT_TABSIZE));
  ApplyLeftMargin(ReadNumber(page, IDC_OPT_LEFTMARGIN));
  ApplyTextLimit(ReadNumber(page, IDC_OPT_TEXTLIMIT));
}

void ApplyFilePage(HWND page) {
  if (!page) return;
  g_settings.unicode = Checked(page, IDC_OPT_UNICODE) ? 1 : 0;
  StoreFlags(page, kFileBoxes);
  // The count includes the terminator, so at most kExtensionFieldChars characters are stored; the
  // filter field works the same way.
  GetDlgItemTextW(page, IDC_OPT_EXTENSION, g_settings.extension, kExtensionFieldChars + 1);
  GetDlgItemTextW(page, IDC_OPT_FILTER, g_settings.filter, kFilterFieldChars + 1);
}

void SaveFiltersPage(HWND page) {
  // Sending IDC_FILTER_SAVE makes the Filters page copy its working list into the saved filter
  // list.
  if (page) SendMessageW(page, WM_COMMAND, IDC_FILTER_SAVE, 0);
}

void ApplySettingsPage(HWND page) {
  if (page) StoreFlags(page, kSaveBoxes);
}

INT_PTR CALLBACK GeneralPageProc(HWND page, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
  case WM_INITDIALOG: OpenGeneralPage(page); return FALSE;
  case WM_COMMAND:
    switch (LOWORD(wParam)) {
    case IDC_OPT_EMPTYRECENT:
      ClearRecentFiles();
      // Once the list is cleared there is nothing left to empty, so the button is disabled, with
      // the focus moved off it first.
      DisableButton(page, IDC_OPT_EMPTYRECENT);
      return TRUE;
    case IDC_OPT_FIXEDSYSTEM:
    case IDC_OPT_FIXEDCUSTOM:
      // The radio pair is checked by hand, and the matching font button follows the choice.
      CheckRadioButton(page, IDC_OPT_FIXEDSYSTEM, IDC_OPT_FIXEDCUSTOM, LOWORD(wParam));
      EnableFontButton(page, 0, LOWORD(wParam) == IDC_OPT_FIXEDCUSTOM);
      return TRUE;
    case IDC_OPT_PROPORTSYSTEM:
    case IDC_OPT_PROPORTCUSTOM:
      CheckRadioButton(page, IDC_OPT_PROPORTSYSTEM, IDC_OPT_PROPORTCUSTOM, LOWORD(wParam));
      EnableFontButton(page, 1, LOWORD(wParam) == IDC_OPT_PROPORTCUSTOM);
      return TRUE;
    // The log font in g_settings goes straight to ChooseEditFont, rather than being read on OK
    // like the other fields.
    case IDC_OPT_FIXEDFONT: ChooseEditFont(&g_settings.fixedfontlog); return TRUE;
    case IDC_OPT_PROPORTFONT: ChooseEditFont(&g_settings.proportfontlog); return TRUE;
    }
    return FALSE;
  }
  return FALSE;
}

INT_PTR CALLBACK FilePageProc(HWND page, UINT message, WPARAM, LPARAM) {
  if (message == WM_INITDIALOG) {
    OpenFilePage(page);
    return FALSE;
  }
  return FALSE;
}

INT_PTR CALLBACK SettingsPageProc(HWND page, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
  case WM_INITDIALOG: OpenSettingsPage(page); return FALSE;
  case WM_COMMAND:
    switch (LOWORD(wParam)) {
    // The Save box switches its group on and off at once.
    case IDC_OPT_SAVE: EnableSaveGroupBoxes(page, Checked(page, IDC_OPT_SAVE)); return TRUE;
    case IDC_OPT_SAVENOW:
      // This page's boxes are stored before saving so the registry gets them as shown; Save Now
      // does not store the other pages' changes.
      ApplySettingsPage(page);
      ShowAppMessage(SaveSettingsToRegistry(1) ? kSettingsSaved : kSettingsNotSaved);
      // Focus returns to the page after the message.
      SetFocus(page);
      return TRUE;
    case IDC_OPT_DEFAULTS: RestoreDefaults(); return TRUE;
    }
    return FALSE;
  }
  return FALSE;
}

INT_PTR CALLBACK OptionsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
  case WM_INITDIALOG: OpenOptionsDialog(dialog); return TRUE;
  case WM_NOTIFY: {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    // Only a selection change in this dialog's tab switches pages; every notification returns
    // FALSE.
    if (header->hwndFrom == g_options.tab && header->code == TCN_SELCHANGE) ShowPage(TabCtrl_GetCurSel(g_options.tab));
    return FALSE;
  }
  case WM_COMMAND:
    switch (LOWORD(wParam)) {
    case IDOK:
      // OK applies each page by its index; Cancel applies none, so the Filters page's working copy
      // is left unsaved.
      ApplyGeneralPage(g_options.pages[kGeneralPage]);
      ApplyFilePage(g_options.pages[kFilePage]);
      SaveFiltersPage(g_options.pages[kFiltersPage]);
      ApplySettingsPage(g_options.pages[kSettingsPage]);
      EndDialog(dialog, 1);
      return TRUE;
    case IDCANCEL: EndDialog(dialog, 0); return TRUE;
    }
    return FALSE;
  // The page windows are destroyed and the state cleared as the frame goes.
  case WM_DESTROY: CloseOptionsDialog(); return FALSE;
  }
  return FALSE;
}
