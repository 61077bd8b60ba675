// Find, Find Next and Replace on the main window under Wine's null display driver, through the
// system's modeless dialogs: the find text taken from the selection, the options offered, the
// search without wrapping, F3, Replace and Replace All.
#include "find_replace_win.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace {

using test_support::Click;
using test_support::g_boxes;
using test_support::Pump;
using test_support::WindowText;

// Controls of the system's Find and Replace dialogs.
constexpr int kFindBox = 0x480, kReplaceBox = 0x481, kWholeWord = 0x410, kMatchCase = 0x411, kUp = 0x420, kDown = 0x421,
              kReplaceButton = 0x400, kReplaceAllButton = 0x401;

class FindReplace : public test_support::EditorWindowTest {
protected:
  void SetUp() override {
    EditorWindowTest::SetUp();
    ASSERT_NE(Start(), nullptr);
    // The texts of the record outlive a window: each test starts without them.
    ASSERT_NE(FindReplaceRecord().lpstrFindWhat, nullptr);
    FindReplaceRecord().lpstrFindWhat[0] = 0;
    FindReplaceRecord().lpstrReplaceWith[0] = 0;
    // The modeless dialogs are driven here, not answered like message boxes.
    test_support::g_otherDialogs = [](HWND, const std::wstring& caption) {
      return caption == L"Find" || caption == L"Replace";
    };
  }
  void TearDown() override {
    if (g_shell.findDialog) SendMessageW(g_shell.findDialog, WM_COMMAND, IDCANCEL, 0);
    Pump();
    EXPECT_EQ(g_shell.findDialog, nullptr) << "closing the dialog clears it";
    EditorWindowTest::TearDown();
  }
  void Type(const std::wstring& text, DWORD start, DWORD end) {
    SetWindowTextW(g_shell.editControl, text.c_str());
    SendMessageW(g_shell.editControl, EM_SETSEL, start, end);
  }
  static LRESULT Command(int id) {
    const LRESULT answer = EditorWindowTest::Command(id);
    Pump();
    return answer;
  }
  static std::pair<DWORD, DWORD> Sel() { return test_support::Selection(g_shell.editControl); }
  static HWND Dialog() { return g_shell.findDialog; }
  static void Press(int id) {
    ASSERT_TRUE(Click(Dialog(), id)) << id;
    Pump();
  }
  // The boxes shown so far, as their texts.
  static std::vector<std::wstring> Shown() {
    std::vector<std::wstring> texts;
    for (const auto& box : g_boxes) texts.push_back(box.text);
    g_boxes.clear();
    return texts;
  }
};

const std::vector<std::wstring> kNotFound = {L"Text not found!"};

} // namespace

TEST_F(FindReplace, FindTakesTheSelectionAndSearchesForwardWithoutWrapping) {
  Type(L"one Two tWO two", 4, 7);
  EXPECT_EQ(Command(IDM_FIND), 0);
  ASSERT_NE(Dialog(), nullptr);
  EXPECT_EQ(WindowText(Dialog()), L"Find");
  EXPECT_EQ(WindowText(GetDlgItem(Dialog(), kFindBox)), L"Two");
  EXPECT_FALSE(IsDlgButtonChecked(Dialog(), kMatchCase));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(Dialog(), kWholeWord)));
  for (int id : {kUp, kDown})
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(Dialog(), id)) && IsWindowVisible(GetDlgItem(Dialog(), id)));

  // Find Next from the selection end, case folded, until nothing is left: no wrap-around.
  Press(IDOK);
  EXPECT_EQ(Sel(), std::make_pair(DWORD{8}, DWORD{11}));
  Press(IDOK);
  EXPECT_EQ(Sel(), std::make_pair(DWORD{12}, DWORD{15}));
  Press(IDOK);
  EXPECT_EQ(Shown(), kNotFound);
  EXPECT_EQ(Sel(), std::make_pair(DWORD{12}, DWORD{15}));

  // Match case, then F3 from the keys: the same search from the dialog's last state.
  SendMessageW(g_shell.editControl, EM_SETSEL, 0, 0);
  Press(kMatchCase);
  Press(IDOK);
  EXPECT_EQ(Sel(), std::make_pair(DWORD{4}, DWORD{7}));
  SendMessageW(Dialog(), WM_COMMAND, IDCANCEL, 0);
  Pump();
  EXPECT_EQ(Dialog(), nullptr);
  EXPECT_EQ(Command(IDM_FINDNEXT), 3) << "no other Two: reported";
  EXPECT_EQ(Shown(), kNotFound);
  EXPECT_EQ(Dialog(), nullptr) << "F3 with a find text opens nothing";

  // Opened again with nothing selected: the last find text stays, Match case starts unchecked.
  SendMessageW(g_shell.editControl, EM_SETSEL, 0, 0);
  EXPECT_EQ(Command(IDM_FIND), 0);
  EXPECT_EQ(WindowText(GetDlgItem(Dialog(), kFindBox)), L"Two");
  EXPECT_FALSE(IsDlgButtonChecked(Dialog(), kMatchCase));
  EXPECT_EQ(Command(IDM_FINDNEXT), 0);
  EXPECT_EQ(Sel(), std::make_pair(DWORD{4}, DWORD{7}));
}

TEST_F(FindReplace, FindNextWithoutFindTextOpensTheDialog) {
  g_settings.selinfr = 0;
  Type(L"abc", 0, 3);
  EXPECT_EQ(Command(IDM_FINDNEXT), 0);
  ASSERT_NE(Dialog(), nullptr);
  EXPECT_EQ(WindowText(Dialog()), L"Find");
  EXPECT_EQ(WindowText(GetDlgItem(Dialog(), kFindBox)), L"") << "selinfr off: the selection is not taken";
  EXPECT_TRUE(g_boxes.empty());
}

TEST_F(FindReplace, ReplaceAndReplaceAll) {
  Type(L"a-b-a-B", 0, 0);
  EXPECT_EQ(Command(IDM_REPLACE), 0);
  ASSERT_NE(Dialog(), nullptr);
  EXPECT_EQ(WindowText(Dialog()), L"Replace");
  SetDlgItemTextW(Dialog(), kFindBox, L"b");
  SetDlgItemTextW(Dialog(), kReplaceBox, L"[x]");
  // With other text selected, Replace replaces the next occurrence at once.
  SendMessageW(g_shell.editControl, EM_SETSEL, 1, 2);
  Press(kReplaceButton);
  EXPECT_EQ(test_support::EditText(), L"a-[x]-a-B");
  // The selected occurrence is replaced.
  SendMessageW(g_shell.editControl, EM_SETSEL, 8, 9);
  Press(kReplaceButton);
  EXPECT_EQ(test_support::EditText(), L"a-[x]-a-[x]");
  Press(kReplaceButton);
  EXPECT_EQ(Shown(), kNotFound);
  Command(IDM_UNDO);
  EXPECT_EQ(test_support::EditText(), L"a-[x]-a-B") << "each replacement is undoable";

  // Replace All of a by aa doubles every a once and stops.
  Type(L"aaa", 0, 0);
  SetDlgItemTextW(Dialog(), kFindBox, L"a");
  SetDlgItemTextW(Dialog(), kReplaceBox, L"aa");
  Press(kReplaceAllButton);
  EXPECT_EQ(test_support::EditText(), L"aaaaaa");
  EXPECT_TRUE(g_boxes.empty()) << "the last not-found of Replace All is not shown";
  // With nothing to replace, the first not-found is shown.
  Press(kReplaceAllButton);
  EXPECT_EQ(Shown(), kNotFound);
}
