// The view settings on the real edit control of the main window, under Wine's null display driver.
#include "view_settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "test_support.h"
#include "testing/deadline.h"

namespace {

using test_support::EditText;
using test_support::Selection;

// memcmp compares every byte, including whatever follows the terminator in lfFaceName, so two
// fonts equal in every field but differing in those leftover bytes still count as different.
bool SameFont(const LOGFONTW& a, const LOGFONTW& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The LOGFONT of the font the edit control uses now.
LOGFONTW ControlFont(HWND edit) {
  // Zero-initialised, so a control without a font (WM_GETFONT gives null) yields a zeroed
  // structure instead of uninitialised fields.
  LOGFONTW font = {};
  HFONT handle = reinterpret_cast<HFONT>(SendMessageW(edit, WM_GETFONT, 0, 0));
  if (handle) GetObjectW(handle, sizeof font, &font);
  return font;
}

class ViewSettings : public test_support::EditorWindowTest {
protected:
  void ResetSettings() override { SetDefaultSettings(); }
  bool MenuChecked(int popup, UINT id) {
    HMENU menu = GetSubMenu(GetMenu(g_shell.mainWindow), popup);
    // Sends WM_INITMENUPOPUP as opening the popup would, with the popup's index in lParam, so the
    // main window can update the check marks before GetMenuState reads them.
    SendMessageW(g_shell.mainWindow, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), popup);
    return (GetMenuState(menu, id, MF_BYCOMMAND) & MF_CHECKED) != 0;
  }
  // The x position of the character after a leading tab.
  int XAfterTab() {
    // Replaces the control's whole text; EM_POSFROMCHAR for index 1 gives the position of the X,
    // and the low word is its x coordinate, read as short so a position left of the client area
    // comes out negative.
    SetWindowTextW(g_shell.editControl, L"\tX");
    LRESULT pos = SendMessageW(g_shell.editControl, EM_POSFROMCHAR, 1, 0);
    return static_cast<short>(LOWORD(pos));
  }
};

TEST_F(ViewSettings, WordWrapRecreatesTheControlKeepingTextSelectionAndModifiedState) {
  // The scenario runs once for an unmodified and once for a modified document, with SetUp and
  // TearDown called by hand around each pass so each starts from a fresh window; gtest still calls
  // them once more around the whole body.
  for (int modified : {0, 1}) {
    SCOPED_TRACE(modified);
    SetUp();
    ASSERT_TRUE(Start());
    // A limit and margin unlike the ones applied at creation, so the checks after the switch show
    // that the settings reached the re-created control.
    g_settings.textlimit = 5000;
    g_settings.leftmargin = 7;
    ApplyViewSettings(0);
    HWND old = g_shell.editControl;
    const std::wstring text = L"first line of text\r\nsecond line\r\nthird";
    // The text goes in without its first letter, and the "f" is then inserted with EM_REPLACESEL
    // and TRUE so the control records an undo step; afterwards the control holds exactly text.
    SetWindowTextW(old, text.c_str() + 1);
    SendMessageW(old, EM_SETSEL, 0, 0);
    SendMessageW(old, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"f")); // something to undo
    ASSERT_NE(SendMessageW(old, EM_CANUNDO, 0, 0), 0);
    // From the "l" of "line" to just before the "d" of "second", so the selection spans the CR LF
    // after the first line.
    SendMessageW(old, EM_SETSEL, 6, 25);
    g_document.modified = modified;

    ASSERT_EQ(Command(IDM_WORDWRAP), 0);
    HWND edit = g_shell.editControl;
    EXPECT_NE(edit, old);
    // The switch destroys the old window and creates another under the same child id IDC_EDIT,
    // which is what GetDlgItem finds.
    EXPECT_FALSE(IsWindow(old));
    EXPECT_EQ(GetDlgItem(g_shell.mainWindow, IDC_EDIT), edit);
    EXPECT_EQ(g_settings.wordwrap, 1);
    const LONG_PTR style = GetWindowLongPtrW(edit, GWL_STYLE);
    EXPECT_FALSE(style & (WS_HSCROLL | ES_AUTOHSCROLL));
    EXPECT_TRUE(style & ES_MULTILINE);
    EXPECT_TRUE(GetWindowLongPtrW(edit, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    EXPECT_EQ(EditText(), text);
    EXPECT_EQ(Selection(edit), (std::pair<DWORD, DWORD>{6, 25}));
    EXPECT_EQ(g_document.modified, modified);
    EXPECT_EQ(SendMessageW(edit, EM_CANUNDO, 0, 0), 0) << "the new control starts without undo history";
    // The view settings were applied to the new control.
    EXPECT_EQ(SendMessageW(edit, EM_GETLIMITTEXT, 0, 0), 5000);
    // EM_GETMARGINS returns the left margin in its low word and the right margin in its high word.
    EXPECT_EQ(LOWORD(SendMessageW(edit, EM_GETMARGINS, 0, 0)), 7);
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(edit, WM_GETFONT, 0, 0)), EditFont());
    RECT client, box;
    GetClientRect(g_shell.mainWindow, &client);
    GetWindowRect(edit, &box);
    // A client rectangle always has left 0, so client.right is the width of the main window's
    // client area.
    EXPECT_EQ(box.right - box.left, client.right) << "laid out by the size message";
    // Index 4 of the menu bar is the popup these tests read for word wrap, stay on top and the
    // fixed-width font.
    EXPECT_TRUE(MenuChecked(4, IDM_WORDWRAP));

    // Switching back gives the horizontal scroll bar again.
    ASSERT_EQ(Command(IDM_WORDWRAP), 0);
    EXPECT_TRUE(GetWindowLongPtrW(g_shell.editControl, GWL_STYLE) & WS_HSCROLL);
    EXPECT_EQ(EditText(), text);
    EXPECT_EQ(g_settings.wordwrap, 0);
    EXPECT_FALSE(MenuChecked(4, IDM_WORDWRAP));
    TearDown();
  }
}

TEST_F(ViewSettings, UnforcedWordWrapToTheSameValueKeepsTheControl) {
  ASSERT_TRUE(Start());
  HWND edit = g_shell.editControl;
  // The second argument forces re-creation: unforced and with the value already in effect, the
  // control is kept; both calls return 1.
  EXPECT_EQ(ApplyWordWrap(0, 0), 1);
  EXPECT_EQ(g_shell.editControl, edit);
  EXPECT_EQ(ApplyWordWrap(0, 1), 1);
  EXPECT_NE(g_shell.editControl, edit) << "forced: re-created";
}

// A line of 100,000 characters: the edit control under Wine takes over half a minute to wrap it.
TEST_F(ViewSettings, WordWrapIsRefusedForLinesTheControlCannotWrapInTime) {
  ASSERT_TRUE(Start());
  // A short line before and a line after the long one, so the check must find the longest line
  // rather than judge the first; the message reports 100000, the length of the x line without its
  // CR LF.
  const std::wstring text = L"short line\r\n" + std::wstring(100000, L'x') + L"\r\nlast";
  SetWindowTextW(g_shell.editControl, text.c_str());
  SendMessageW(g_shell.editControl, EM_SETSEL, 3, 5);
  HWND edit = g_shell.editControl;
  {
    const Deadline deadline(30, "word wrap of a line of 100000 characters");
    EXPECT_EQ(Command(IDM_WORDWRAP), 3) << "reported";
  }
  // g_boxes records the message boxes shown; exactly one is expected, the refusal.
  ASSERT_EQ(test_support::g_boxes.size(), 1u);
  EXPECT_EQ(test_support::g_boxes[0].caption, L"NIB Zururuv");
  EXPECT_EQ(test_support::g_boxes[0].text,
            L"Word wrap stays off: the lines of this text are too long for the edit control to wrap them in "
            L"reasonable time (the longest has 100000 characters).");
  EXPECT_EQ(g_shell.editControl, edit) << "the control stays";
  EXPECT_TRUE(GetWindowLongPtrW(edit, GWL_STYLE) & ES_AUTOHSCROLL);
  EXPECT_EQ(g_settings.wordwrap, 0);
  EXPECT_FALSE(MenuChecked(4, IDM_WORDWRAP));
  EXPECT_EQ(EditText(), text);
  EXPECT_EQ(Selection(edit), (std::pair<DWORD, DWORD>{3, 5}));
}

// Lines of a few hundred characters wrap about as fast as they load, whatever their number.
TEST_F(ViewSettings, WordWrapTakesTextOfLinesOfAFewHundredCharacters) {
  ASSERT_TRUE(Start());
  std::wstring text;
  // 2000 lines of 400 characters plus CR LF, 804,000 characters in all, yet no line longer than
  // 400, so word wrap is judged by line length, not total size.
  for (int i = 0; i < 2000; ++i) text.append(400, L'w').append(L"\r\n");
  SetWindowTextW(g_shell.editControl, text.c_str());
  EXPECT_EQ(Command(IDM_WORDWRAP), 0);
  EXPECT_TRUE(test_support::g_boxes.empty());
  EXPECT_EQ(g_settings.wordwrap, 1);
  EXPECT_FALSE(GetWindowLongPtrW(g_shell.editControl, GWL_STYLE) & ES_AUTOHSCROLL);
  EXPECT_EQ(EditText(), text);
}

// What the edit control is sent while the main window is destroyed.
int g_fontsSent = 0;
WNDPROC g_editProc = nullptr;
// Counts WM_SETFONT and passes every message on to the procedure saved in g_editProc.
LRESULT CALLBACK CountFonts(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SETFONT) ++g_fontsSent;
  return CallWindowProcW(g_editProc, window, message, wParam, lParam);
}

// A new font makes the control lay out (and wrap) its whole text again: closing the editor must
// not cost that once more.
TEST_F(ViewSettings, ClosingSendsTheEditControlNoFont) {
  ASSERT_TRUE(Start());
  ASSERT_NE(EditFont(), nullptr);
  // SetWindowLongPtrW returns the previous window procedure, kept so CountFonts can forward to it.
  g_editProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(g_shell.editControl, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CountFonts)));
  g_fontsSent = 0;
  g_shell.quitWithoutPrompt = 1;
  DestroyWindow(g_shell.mainWindow);
  EXPECT_EQ(g_fontsSent, 0);
  EXPECT_EQ(EditFont(), nullptr) << "the font is deleted all the same";
}

TEST_F(ViewSettings, TextLimitMarginAndTabs) {
  ASSERT_TRUE(Start());
  HWND edit = g_shell.editControl;
  // 4194304 is 4 × 1024 × 1024 characters.
  EXPECT_EQ(SendMessageW(edit, EM_GETLIMITTEXT, 0, 0), 4194304) << "applied at creation";
  EXPECT_EQ(LOWORD(SendMessageW(edit, EM_GETMARGINS, 0, 0)), 10);

  ApplyTextLimit(100);
  EXPECT_EQ(g_settings.textlimit, 100);
  EXPECT_EQ(SendMessageW(edit, EM_GETLIMITTEXT, 0, 0), 100);
  ApplyTextLimit(0);
  EXPECT_EQ(g_settings.textlimit, 100) << "0 changes nothing";
  EXPECT_EQ(SendMessageW(edit, EM_GETLIMITTEXT, 0, 0), 100);

  // 0x10025 is 65573: the setting keeps the whole int, while the control receives only the low
  // word, 0x25 (37).
  ApplyLeftMargin(0x10025);
  EXPECT_EQ(g_settings.leftmargin, 0x10025);
  EXPECT_EQ(LOWORD(SendMessageW(edit, EM_GETMARGINS, 0, 0)), 0x25) << "the low 16 bits";

  // With no margin, the x after the tab depends on the tab stop alone.
  ApplyLeftMargin(0);
  ApplyTabSize(4);
  const int x4 = XAfterTab();
  ApplyTabSize(8);
  const int x8 = XAfterTab();
  EXPECT_GT(x4, 0);
  // The tolerance of 2 pixels allows for rounding when dialog units are turned into pixels.
  EXPECT_NEAR(x8, 2 * x4, 2) << "a tab stop every 4 x n dialog units";
  ApplyTabSize(0);
  EXPECT_EQ(g_settings.tabsize, 0);
  EXPECT_EQ(XAfterTab(), x8) << "0 leaves the tab stops alone";
}

// What the main window was asked to do with its place in the z-order.
std::vector<WINDOWPOS> g_positions;
WNDPROC g_mainProc = nullptr;
LRESULT CALLBACK RecordPositions(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // WINDOWPOS is copied by value, since lParam points at a structure that only lasts for the
  // message.
  if (message == WM_WINDOWPOSCHANGING) g_positions.push_back(*reinterpret_cast<WINDOWPOS*>(lParam));
  return CallWindowProcW(g_mainProc, window, message, wParam, lParam);
}

// Wine keeps the topmost style of this window unchanged under the null driver, so the test looks
// at the request the window gets: into or out of the topmost band, neither moved nor sized.
TEST_F(ViewSettings, StayOnTopTogglesTheTopmostBandWithoutMoving) {
  ASSERT_TRUE(Start());
  g_mainProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(g_shell.mainWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RecordPositions)));
  RECT before, after;
  GetWindowRect(g_shell.mainWindow, &before);
  // On first and then off, so the window ends in its starting state and the rectangle compared
  // after the loop covers both toggles.
  for (int on : {1, 0}) {
    SCOPED_TRACE(on);
    g_positions.clear();
    ASSERT_EQ(Command(IDM_ONTOP), 0);
    EXPECT_EQ(g_settings.ontop, on);
    EXPECT_EQ(MenuChecked(4, IDM_ONTOP), on == 1);
    ASSERT_EQ(g_positions.size(), 1u);
    EXPECT_EQ(g_positions[0].hwndInsertAfter, on ? HWND_TOPMOST : HWND_NOTOPMOST);
    // Of the three flags, NOMOVE and NOSIZE must be set and NOZORDER clear: the request changes
    // the z-order only.
    EXPECT_EQ(g_positions[0].flags & (SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER),
              static_cast<UINT>(SWP_NOMOVE | SWP_NOSIZE));
  }
  GetWindowRect(g_shell.mainWindow, &after);
  EXPECT_TRUE(EqualRect(&before, &after));
}

TEST_F(ViewSettings, FixedWidthFontSwitchesBetweenStockAndCustomFonts) {
  ASSERT_TRUE(Start());
  HWND edit = g_shell.editControl;
  // If the two stock fonts were alike, the checks below could pass without any switch taking
  // place.
  ASSERT_FALSE(SameFont(StockFixedFont(), StockSystemFont()));
  EXPECT_TRUE(SameFont(CurrentEditFont(), StockFixedFont()));
  EXPECT_EQ(ControlFont(edit).lfHeight, StockFixedFont().lfHeight);
  EXPECT_TRUE(MenuChecked(4, IDM_FIXEDFONT));

  ASSERT_EQ(Command(IDM_FIXEDFONT), 0);
  EXPECT_EQ(g_settings.font, 0);
  EXPECT_TRUE(SameFont(CurrentEditFont(), StockSystemFont()));
  EXPECT_EQ(std::wstring(ControlFont(edit).lfFaceName), std::wstring(StockSystemFont().lfFaceName));
  EXPECT_FALSE(MenuChecked(4, IDM_FIXEDFONT));

  // The custom proportional font, once chosen, is the one in use.
  g_settings.proportfont = 1;
  // A negative lfHeight asks GDI for a character height, here 23 units, so the control's font
  // shows whether the custom font is the one applied.
  g_settings.proportfontlog.lfHeight = -23;
  ApplyEditFont(0);
  EXPECT_EQ(ControlFont(edit).lfHeight, -23);
  ASSERT_EQ(Command(IDM_FIXEDFONT), 0);
  // Switching back gives the stock fixed font, not the custom proportional one just applied.
  EXPECT_TRUE(SameFont(CurrentEditFont(), StockFixedFont()));
}

TEST_F(ViewSettings, CustomFontsNotReadFromTheRegistryStartAsTheStockFonts) {
  // fixedfont is on but fixedfontlogRead is not set, so Start must fill fixedfontlog from the
  // stock fixed font and mark it read; proportfontlogRead is set, so the -31 height must survive.
  g_settings.fixedfont = 1;
  g_settings.proportfontlogRead = 1; // as if read: kept
  g_settings.proportfontlog.lfHeight = -31;
  ASSERT_TRUE(Start());
  EXPECT_TRUE(SameFont(g_settings.fixedfontlog, StockFixedFont()));
  EXPECT_EQ(g_settings.fixedfontlogRead, 1);
  EXPECT_TRUE(SameFont(CurrentEditFont(), StockFixedFont()));
  EXPECT_EQ(g_settings.proportfontlog.lfHeight, -31);
}

TEST_F(ViewSettings, ResetSettingsClearsTheRunTimeState) {
  // Values moved away from their defaults, then the reset is reached through the g_parts pointer,
  // which must have been set.
  g_settings.tabsize = 3;
  g_settings.unix = 1;
  g_shell.startLine = 4;
  ASSERT_NE(g_parts.ResetSettings, nullptr);
  g_parts.ResetSettings();
  EXPECT_EQ(g_settings.tabsize, 8);
  EXPECT_EQ(g_document.unix, 0);
  EXPECT_EQ(g_shell.startLine, 0);
  EXPECT_EQ(EditFont(), nullptr);
}

} // namespace
