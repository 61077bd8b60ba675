// The Filters page on its own, as a child dialog of the main window: the list operations on the
// working copy, the add-and-modify dialog, and Save into the filter list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filters_win.h"
#include "test_support.h"

namespace {

using test_support::g_boxes;
using test_support::Pump;

// Reads each entry through LB_GETTEXT into a zeroed 64-character buffer, in display order, so the
// result can be compared directly with a Names list.
std::vector<std::wstring> ListNames(HWND page) {
  std::vector<std::wstring> names;
  HWND list = GetDlgItem(page, IDC_FILTER_LIST);
  const int count = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    wchar_t text[64] = {};
    SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    names.emplace_back(text);
  }
  return names;
}

// Walks the slots from 0 and stops at the first one whose GetFilterName is null; an empty name
// still counts, which is how the saved list can start with L"".
std::vector<std::wstring> SavedNames() {
  std::vector<std::wstring> names;
  for (int slot = 0; GetFilterName(slot); ++slot) names.emplace_back(GetFilterName(slot));
  return names;
}

// What the add-and-modify dialog gets typed into it, and whether it is answered with Ok.
const wchar_t* g_typedName = L"";
const wchar_t* g_typedCommand = L"";
int g_updateAnswer = IDOK;
std::wstring g_shownName;
// Takes only the dialog captioned "Filter ...". It records the name the dialog showed before
// overwriting both boxes, then posts the answer so the dialog handles it in its own loop. It
// returns false for any other caption.
bool AnswerUpdateDialog(HWND dialog, const std::wstring& caption) {
  if (caption != L"Filter ...") return false;
  g_shownName = test_support::WindowText(GetDlgItem(dialog, IDC_FILTER_EDIT_NAME));
  SetDlgItemTextW(dialog, IDC_FILTER_EDIT_NAME, g_typedName);
  SetDlgItemTextW(dialog, IDC_FILTER_EDIT_COMMAND, g_typedCommand);
  PostMessageW(dialog, WM_COMMAND, static_cast<WPARAM>(g_updateAnswer), 0);
  return true;
}

class FiltersPage : public test_support::EditorWindowTest {
protected:
  void SetUp() override {
    EditorWindowTest::SetUp();
    ASSERT_NE(Start(), nullptr);
    ClearFilters();
    // Each seeded command is "run " plus the name, so selecting b shows "run b" in the command
    // box.
    for (const wchar_t* name : {L"a", L"b", L"c"}) AppendFilter(name, (std::wstring(L"run ") + name).c_str(), L"");
    // The page is rebuilt from the stored filters when it is created, so the filters have to be
    // seeded first.
    page_ = CreateDialogParamW(GetModuleHandleW(nullptr), L"OPTIONSFILTERSDLG", g_shell.mainWindow, FiltersPageProc, 0);
    ASSERT_NE(page_, nullptr);
    Pump(); // the posted Refresh
    test_support::g_otherDialogs = AnswerUpdateDialog;
  }
  // The page is destroyed before the filters are cleared, so it never refers to slots that are
  // gone.
  void TearDown() override {
    if (page_) DestroyWindow(page_);
    ClearFilters();
    EditorWindowTest::TearDown();
  }
  void Press(int id) {
    SendMessageW(page_, WM_COMMAND, static_cast<WPARAM>(id), 0);
    // Pumping lets posted work finish before the test checks the result, including the dialog
    // answer that AnswerUpdateDialog posts.
    Pump();
  }
  void Select(int entry) {
    // LB_SETCURSEL does not notify the parent, so the LBN_SELCHANGE is sent by hand; without it
    // the page would not refresh its command box.
    SendDlgItemMessageW(page_, IDC_FILTER_LIST, LB_SETCURSEL, static_cast<WPARAM>(entry), 0);
    SendMessageW(page_, WM_COMMAND, MAKEWPARAM(IDC_FILTER_LIST, LBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(GetDlgItem(page_, IDC_FILTER_LIST)));
  }
  int Selected() { return static_cast<int>(SendDlgItemMessageW(page_, IDC_FILTER_LIST, LB_GETCURSEL, 0, 0)); }
  HWND page_ = nullptr;
};

using Names = std::vector<std::wstring>;

TEST_F(FiltersPage, ListOperationsChangeOnlyTheWorkingCopyUntilSave) {
  EXPECT_EQ(ListNames(page_), (Names{L"a", L"b", L"c"}));
  Select(1);
  EXPECT_EQ(test_support::WindowText(GetDlgItem(page_, IDC_FILTER_COMMAND)), L"run b");
  // Moving b down from index 1 swaps it with c, giving a, c, b, and the selection follows it to 2.
  Press(IDC_FILTER_DOWN);
  EXPECT_EQ(ListNames(page_), (Names{L"a", L"c", L"b"}));
  EXPECT_EQ(Selected(), 2);
  Press(IDC_FILTER_DOWN); // the last one stays
  Select(0);
  Press(IDC_FILTER_UP); // the first one stays
  EXPECT_EQ(ListNames(page_), (Names{L"a", L"c", L"b"}));

  // Add through the update dialog: Cancel keeps the list, Ok appends.
  g_typedName = L"new";
  g_typedCommand = L"run new";
  g_updateAnswer = IDCANCEL;
  Press(IDC_FILTER_ADD);
  EXPECT_EQ(ListNames(page_), (Names{L"a", L"c", L"b"}));
  g_updateAnswer = IDOK;
  Press(IDC_FILTER_ADD);
  EXPECT_EQ(ListNames(page_), (Names{L"a", L"c", L"b", L"new"}));

  // Modify shows the slot's own texts and writes into them.
  Select(1);
  g_typedName = L"";
  g_typedCommand = L"changed";
  Press(IDC_FILTER_MODIFY);
  EXPECT_EQ(g_shownName, L"c");
  EXPECT_EQ(test_support::WindowText(GetDlgItem(page_, IDC_FILTER_COMMAND)), L"changed");

  // The modified entry got an empty name, so deleting a at index 0 leaves it as "" in slot 0. That
  // is why the saved command of slot 0 is "changed".
  Select(0);
  Press(IDC_FILTER_DELETE);
  EXPECT_EQ(ListNames(page_), (Names{L"", L"b", L"new"}));
  EXPECT_EQ(SavedNames(), (Names{L"a", L"b", L"c"})); // nothing saved yet

  Press(IDC_FILTER_SAVE);
  EXPECT_EQ(SavedNames(), (Names{L"", L"b", L"new"}));
  EXPECT_STREQ(GetFilterCommand(0), L"changed");
  EXPECT_TRUE(g_boxes.empty());
}

TEST_F(FiltersPage, AFiftyFirstFilterIsRefused) {
  // The three seeded filters plus 47 more make exactly 50. The page is recreated so that its list
  // holds all of them.
  for (int i = 3; i < 50; ++i) AppendFilter(L"x", L"y", L"");
  DestroyWindow(page_);
  page_ = CreateDialogParamW(GetModuleHandleW(nullptr), L"OPTIONSFILTERSDLG", g_shell.mainWindow, FiltersPageProc, 0);
  Pump();
  EXPECT_EQ(ListNames(page_).size(), 50u);
  // At 50 entries, Add shows one box and the list stays at 50.
  Press(IDC_FILTER_ADD);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].text, L"You can not add more filters!");
  EXPECT_EQ(ListNames(page_).size(), 50u);
}

} // namespace
