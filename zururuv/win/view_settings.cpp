// Edit view settings: font, stay on top, word wrap, tabs, margin, text limit.
#include "view_settings.h"

#include <new>
#include <string>

#include "text/word_wrap.h"
#include "wrap_guard.h"

namespace {

// Read once by InitStockFonts; they serve as the fonts used when no custom font is chosen.
LOGFONTW g_stockFixed = {};
LOGFONTW g_stockSystem = {};
LOGFONTW g_currentFont = {};
// Owned here: deleted when ApplyEditFont replaces it and by DeleteEditFont.
HFONT g_editFont = nullptr;

const wchar_t kOutOfMemory[] = L"Out of Memory!";
// The old control takes this id while its successor is made with IDC_EDIT, so that id names one
// control only.
constexpr int kOldEditId = 1002;

DWORD EditStyle(int wordWrap) {
  DWORD style = WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_NOHIDESEL;
  // A multiline edit control without ES_AUTOHSCROLL wraps its lines; ApplyWordWrap reads that
  // style back to tell whether a control wraps.
  if (!wordWrap) style |= WS_HSCROLL | ES_AUTOHSCROLL;
  return style;
}

void ReadStockFont(int stockObject, LOGFONTW* font) {
  *font = LOGFONTW{};
  GetObjectW(GetStockObject(stockObject), sizeof *font, font);
}

CommandResult ViewCommand(int id, int, HWND) {
  switch (id) {
  case IDM_ONTOP: ApplyStayOnTop(!g_settings.ontop); return ResultSuccess;
  // A failure has already shown its message, hence ResultReported.
  case IDM_WORDWRAP: return ApplyWordWrap(!g_settings.wordwrap, 0) ? ResultSuccess : ResultReported;
  case IDM_FIXEDFONT:
    g_settings.font = !g_settings.font;
    ApplyViewSettings(0);
    return ResultSuccess;
  default: return ResultNotHandled;
  }
}

} // namespace

ZURURUV_COMMANDS(IDM_ONTOP, IDM_FIXEDFONT, ViewCommand);
ZURURUV_PROVIDE(InitStockFonts);
ZURURUV_PROVIDE(ApplyViewSettings);
ZURURUV_PROVIDE(DeleteEditFont);

const LOGFONTW& StockFixedFont() { return g_stockFixed; }
const LOGFONTW& StockSystemFont() { return g_stockSystem; }
const LOGFONTW& CurrentEditFont() { return g_currentFont; }
HFONT EditFont() { return g_editFont; }

void InitStockFonts() {
  ReadStockFont(SYSTEM_FIXED_FONT, &g_stockFixed);
  ReadStockFont(SYSTEM_FONT, &g_stockSystem);
  // Settings not read from storage get the stock fonts as their custom fonts, once, as the Read
  // flag is then set.
  if (!g_settings.fixedfontlogRead) {
    g_settings.fixedfontlog = g_stockFixed;
    g_settings.fixedfontlogRead = 1;
  }
  if (!g_settings.proportfontlogRead) {
    g_settings.proportfontlog = g_stockSystem;
    g_settings.proportfontlogRead = 1;
  }
}

void ApplyEditFont(int fixed) {
  g_settings.font = fixed;
  // A custom font is used only when its setting is on; otherwise the matching stock font.
  if (fixed) g_currentFont = g_settings.fixedfont ? g_settings.fixedfontlog : g_stockFixed;
  else g_currentFont = g_settings.proportfont ? g_settings.proportfontlog : g_stockSystem;
  // The new font is handed over before the old one goes, so the control never holds a deleted font;
  // a font that cannot be made leaves the control with the system's default (null handle).
  HFONT old = g_editFont;
  g_editFont = CreateFontIndirectW(&g_currentFont);
  if (g_shell.editControl) {
    SendMessageW(g_shell.editControl, WM_SETFONT, reinterpret_cast<WPARAM>(g_editFont), FALSE);
    InvalidateRect(g_shell.editControl, nullptr, TRUE);
  }
  if (old) DeleteObject(old);
}

void DeleteEditFont() {
  if (!g_editFont) return;
  // The control drops the font before it is deleted; IsWindow guards a control already destroyed.
  if (g_shell.editControl && IsWindow(g_shell.editControl)) SendMessageW(g_shell.editControl, WM_SETFONT, 0, FALSE);
  DeleteObject(g_editFont);
  g_editFont = nullptr;
}

int ChooseEditFont(LOGFONTW* font) {
  CHOOSEFONTW choose = {};
  choose.lStructSize = sizeof choose;
  choose.hwndOwner = g_shell.mainWindow;
  choose.lpLogFont = font;
  // CF_INITTOLOGFONTSTRUCT starts the dialog from *font, and on OK the dialog writes the choice
  // back into *font; 1 on OK, 0 on Cancel or error.
  choose.Flags = CF_SCREENFONTS | CF_EFFECTS | CF_INITTOLOGFONTSTRUCT;
  return ChooseFontW(&choose) ? 1 : 0;
}

void ApplyTextLimit(int n) {
  // Zero is ignored, so neither the stored limit nor the control's limit is set to 0 here.
  if (!n) return;
  g_settings.textlimit = n;
  if (g_shell.editControl)
    SendMessageW(g_shell.editControl, EM_SETLIMITTEXT, static_cast<WPARAM>(static_cast<DWORD>(n)), 0);
}

void ApplyLeftMargin(int m) {
  g_settings.leftmargin = m;
  // Only the low 16 bits of m are sent as the left margin; the right margin word is 0.
  if (g_shell.editControl) SendMessageW(g_shell.editControl, EM_SETMARGINS, EC_LEFTMARGIN, MAKELONG(LOWORD(m), 0));
}

void ApplyTabSize(int n) {
  g_settings.tabsize = n;
  if (!n || !g_shell.editControl) return;
  // One tab stop makes every stop that far apart; a dialog unit is a quarter of the average
  // character width, so n = 8 gives 32 units, about 8 characters.
  int stop = 4 * n; // dialog template units; the control repeats it across the line
  SendMessageW(g_shell.editControl, EM_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&stop));
  InvalidateRect(g_shell.editControl, nullptr, TRUE);
}

void ApplyStayOnTop(int on) {
  g_settings.ontop = on;
  if (g_shell.mainWindow)
    SetWindowPos(g_shell.mainWindow, on ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void ApplyViewSettings(int recreate) {
  // Re-subclassing the same control does nothing, so each new control gets the paste guard once.
  if (g_shell.editControl) GuardPastes(g_shell.editControl);
  ApplyEditFont(g_settings.font);
  ApplyStayOnTop(g_settings.ontop);
  // ApplyWordWrap itself calls this with 0 after making its control, so the two calls never loop.
  if (recreate) ApplyWordWrap(g_settings.wordwrap, 1);
  ApplyTabSize(g_settings.tabsize);
  ApplyLeftMargin(g_settings.leftmargin);
  ApplyTextLimit(g_settings.textlimit);
  ShowStatusBar(g_settings.status);
  // A WM_SIZE lets the main window lay out the edit control and the status bar as now set.
  if (g_shell.mainWindow) SendMessageW(g_shell.mainWindow, WM_SIZE, 0, 0);
}

int ApplyWordWrap(int on, int force) {
  // Nothing to do when the state already matches, unless force asks for the control to be made
  // again.
  if (!force && (g_settings.wordwrap != 0) == (on != 0)) return 1;
  HWND old = g_shell.editControl;
  if (!old || !g_shell.mainWindow) return 0;

  const int length = GetWindowTextLengthW(old);
  wchar_t* text = new (std::nothrow) wchar_t[static_cast<size_t>(length) + 1];
  if (!text) {
    ShowAppMessage(kOutOfMemory);
    return 0;
  }
  GetWindowTextW(old, text, length + 1);
  // The edit control would take minutes or hours to wrap a text with lines of many thousand
  // characters, with the editor unresponsive all the while: such a text is not wrapped.
  if (on) {
    const zururuv::WrapLoad load =
        zururuv::MeasureWrapLoad(std::u16string_view(reinterpret_cast<const char16_t*>(text), length));
    if (zururuv::TooSlowToWrap(load)) {
      delete[] text;
      ShowAppMessage(reinterpret_cast<const wchar_t*>(
          zururuv::FormatWrapMessage(zururuv::kWrapRefused, load.longestLine).c_str()));
      // On refusal the setting follows the control's real style: ES_AUTOHSCROLL means it does not
      // wrap, 0.
      g_settings.wordwrap = (GetWindowLongPtrW(old, GWL_STYLE) & ES_AUTOHSCROLL) ? 0 : 1;
      return 0;
    }
  }
  DWORD start = 0, end = 0;
  SendMessageW(old, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  // Destroying the focused control loses the focus; it is given back to the new control below.
  const bool hadFocus = GetFocus() == old;
  const int docModified = g_document.modified;
  const LRESULT controlModified = SendMessageW(old, EM_GETMODIFY, 0, 0);

  SetWindowLongPtrW(old, GWLP_ID, kOldEditId);
  HWND edit = CreateWindowExW(WS_EX_CLIENTEDGE, L"edit", nullptr, EditStyle(on), 0, 0, 0, 0, g_shell.mainWindow,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_EDIT)), g_shell.instance, nullptr);
  if (!edit) {
    ShowAppMessage(kOutOfMemory);
    // The old control stays in place with its id back, and the setting is unchanged.
    SetWindowLongPtrW(old, GWLP_ID, IDC_EDIT);
    delete[] text;
    return 0;
  }
  // g_shell points at the new control before the old one is destroyed.
  g_shell.editControl = edit;
  DestroyWindow(old);
  // Font, tabs, margin, limit and the paste guard are applied to the new control before the text
  // goes in.
  ApplyViewSettings(0);

  SetWindowTextW(edit, text);
  delete[] text;
  SendMessageW(edit, EM_SETSEL, start, static_cast<LPARAM>(end));
  SendMessageW(edit, EM_SCROLLCARET, 0, 0);
  // Putting the text back is no change to the document.
  SendMessageW(edit, EM_SETMODIFY, static_cast<WPARAM>(controlModified), 0);
  // Without the SetDocModified part the field is written directly.
  if (g_parts.SetDocModified) g_parts.SetDocModified(docModified);
  else g_document.modified = docModified;
  if (hadFocus) SetFocus(edit);
  // Stored only after the new control holds the text.
  g_settings.wordwrap = on;
  return 1;
}
