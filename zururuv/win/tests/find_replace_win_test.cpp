// Find, Find Next and Replace on the main window under Wine's null display driver, through the
// system's modeless dialogs: the find text taken from the selection, the options offered, the
// search without wrapping, F3, Replace and Replace All.
#include "find_replace_win.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"
#include "testing/deadline.h"
#include "text/word_wrap.h"
#include "view_settings.h"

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

namespace {

std::wstring SwitchedOff(std::size_t longest) {
  const std::u16string message = zururuv::FormatWrapMessage(zururuv::kWrapSwitchedOff, longest);
  return std::wstring(message.begin(), message.end());
}

bool Wraps() { return (GetWindowLongPtrW(g_shell.editControl, GWL_STYLE) & ES_AUTOHSCROLL) == 0; }

} // namespace

// Replacements enter the edit control as pastes do: a text too slow to wrap once they are in has
// word wrap switched off first, with the rule's message, and then goes in whole.
TEST_F(FindReplace, ReplaceAllWithWordWrapOnKeepsTheBoundOfWordWrap) {
  // Each of 100 x of one line becomes 1000 y: one line of 100,100 characters.
  std::wstring text, replaced;
  for (int i = 0; i < 100; ++i) {
    text += L"x-";
    replaced += std::wstring(1000, L'y') + L"-";
  }
  Type(L"", 0, 0);
  ASSERT_EQ(ApplyWordWrap(1, 0), 1);
  Type(text, 0, 0);
  EXPECT_EQ(Command(IDM_REPLACE), 0);
  ASSERT_NE(Dialog(), nullptr);
  SetDlgItemTextW(Dialog(), kFindBox, L"x");
  SetDlgItemTextW(Dialog(), kReplaceBox, std::wstring(1000, L'y').c_str());
  {
    const Deadline deadline(60, "Replace All into one line of 100,100 characters with word wrap on");
    Press(kReplaceAllButton);
    // A full wrap again, as a change of font makes it.
    Command(IDM_FIXEDFONT);
    Command(IDM_FIXEDFONT);
  }
  EXPECT_EQ(Shown(), std::vector<std::wstring>{SwitchedOff(replaced.size())});
  EXPECT_EQ(g_settings.wordwrap, 0);
  EXPECT_FALSE(Wraps());
  EXPECT_EQ(test_support::EditText(), replaced);
  // Word wrap stays off for that text.
  Command(IDM_WORDWRAP);
  EXPECT_FALSE(Wraps());
  g_boxes.clear();
}

TEST_F(FindReplace, ReplaceWithWordWrapOnKeepsTheBoundOfWordWrap) {
  // The longest line of letters that word wrap takes beside a line of 1000 characters; its last
  // letter is an x.
  const auto takes = [](std::size_t length) {
    return !zururuv::TooSlowToWrap(
        zururuv::MeasureWrapLoad(std::u16string(length, u'a') + u"\r\n" + std::u16string(1000, u'y')));
  };
  std::size_t longest = 0;
  for (std::size_t step = std::size_t{1} << 20; step; step /= 2)
    if (takes(longest + step)) longest += step;
  ASSERT_GT(longest, 1000u);
  const std::wstring line(longest - 1, L'a');
  Type(L"", 0, 0);
  ASSERT_EQ(ApplyWordWrap(1, 0), 1);
  Type(line + L"x\r\nx", 0, 0);
  EXPECT_EQ(Command(IDM_REPLACE), 0);
  ASSERT_NE(Dialog(), nullptr);
  SetDlgItemTextW(Dialog(), kFindBox, L"x");
  SetDlgItemTextW(Dialog(), kReplaceBox, std::wstring(1000, L'y').c_str());
  // The second line grows within the bound; the first one beyond it.
  SendMessageW(g_shell.editControl, EM_SETSEL, longest + 2, longest + 2);
  Press(kReplaceButton);
  EXPECT_TRUE(Shown().empty());
  EXPECT_TRUE(Wraps());
  SendMessageW(g_shell.editControl, EM_SETSEL, 0, 0);
  Press(kReplaceButton);
  EXPECT_EQ(Shown(), std::vector<std::wstring>{SwitchedOff(longest + 999)});
  EXPECT_FALSE(Wraps());
  const std::wstring ys(1000, L'y');
  EXPECT_EQ(test_support::EditText(), line + ys + L"\r\n" + ys);
  EXPECT_EQ(Sel(), (std::pair<DWORD, DWORD>{static_cast<DWORD>(longest + 999), static_cast<DWORD>(longest + 999)}));
  // The replacement is undoable in the new control too.
  Command(IDM_UNDO);
  EXPECT_EQ(test_support::EditText(), line + L"x\r\n" + ys);
}
