// Word wrap's bound on text that enters the edit control while it wraps, on the real edit control
// of the main window under Wine's null display driver.
#include "wrap_guard.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ext_clipboards_win.h"
#include "test_support.h"
#include "testing/deadline.h"
#include "text/word_wrap.h"
#include "view_settings.h"

namespace {

using test_support::EditText;
using test_support::g_boxes;
using test_support::Pump;

std::wstring SwitchedOff(std::size_t longest) {
  const std::u16string message = zururuv::FormatWrapMessage(zururuv::kWrapSwitchedOff, longest);
  return std::wstring(message.begin(), message.end());
}

class WrapGuard : public test_support::EditorWindowTest {
protected:
  void SetUp() override {
    EditorWindowTest::SetUp();
    ASSERT_NE(Start(), nullptr);
  }
  // "ab" with the caret between the letters, in a control that wraps.
  static void Wrapping() {
    SetWindowTextW(g_shell.editControl, L"ab");
    ASSERT_EQ(ApplyWordWrap(1, 0), 1);
    SendMessageW(g_shell.editControl, EM_SETSEL, 1, 1);
    g_boxes.clear();
  }
  static std::vector<std::wstring> Boxes() {
    std::vector<std::wstring> texts;
    for (const auto& box : g_boxes) texts.push_back(box.text);
    return texts;
  }
  static bool Wraps() { return (GetWindowLongPtrW(g_shell.editControl, GWL_STYLE) & ES_AUTOHSCROLL) == 0; }
};

// A line of a million characters would keep the control wrapping for hours.
TEST_F(WrapGuard, PastesTooSlowToWrapSwitchWordWrapOffFirstAndKeepTheText) {
  const std::wstring line(1000000, L'x');
  struct Way {
    const char* name;
    std::function<void()> paste;
  } ways[] = {
      {"Ctrl+V", [] { SendMessageW(g_shell.editControl, WM_CHAR, 0x16, 1); }},
      {"Paste of the Edit menu", [] { Command(IDM_PASTE); }},
      {"the control's own paste", [] { SendMessageW(g_shell.editControl, WM_PASTE, 0, 0); }},
      {"an extended clipboard",
       [&] {
         ASSERT_EQ(SetExtClipboard(line.c_str(), 0), 1);
         Command(IDM_PASTECLIP_FIRST);
       }},
  };
  test_support::SetClipboardText(line.c_str());
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    Wrapping();
    {
      const Deadline deadline(60, "a paste of a million characters with word wrap on");
      way.paste();
      Pump();
    }
    EXPECT_EQ(Boxes(), std::vector<std::wstring>{SwitchedOff(line.size() + 2)});
    EXPECT_EQ(g_settings.wordwrap, 0);
    EXPECT_FALSE(Wraps());
    EXPECT_EQ(EditText(), L"a" + line + L"b");
    EXPECT_EQ(test_support::Selection(g_shell.editControl),
              (std::pair<DWORD, DWORD>{1 + line.size(), 1 + line.size()}));
  }
}

TEST_F(WrapGuard, PastesWithinTheBoundKeepWordWrap) {
  std::wstring lines;
  for (int i = 0; i < 1000; ++i) lines.append(600, L'y').append(L"\r\n");
  test_support::SetClipboardText(lines.c_str());
  Wrapping();
  SendMessageW(g_shell.editControl, WM_CHAR, 0x16, 1);
  Pump();
  EXPECT_TRUE(g_boxes.empty());
  EXPECT_EQ(g_settings.wordwrap, 1);
  EXPECT_TRUE(Wraps());
  EXPECT_EQ(EditText(), L"a" + lines + L"b");
}

// Unwrap Selection makes one line of many.
TEST_F(WrapGuard, AToolWhoseResultIsTooSlowToWrapSwitchesWordWrapOffFirst) {
  std::wstring lines;
  for (int i = 0; i < 3000; ++i) lines.append(100, L'z').append(L"\r\n");
  SetWindowTextW(g_shell.editControl, lines.c_str());
  ASSERT_EQ(ApplyWordWrap(1, 0), 1);
  SendMessageW(g_shell.editControl, EM_SETSEL, 0, -1);
  {
    const Deadline deadline(60, "unwrapping 3000 lines with word wrap on");
    EXPECT_EQ(Command(IDM_UNWRAP), 0);
    Pump();
  }
  // One line: the line ends but the last became blanks.
  std::wstring unwrapped;
  for (int i = 0; i < 3000; ++i) unwrapped.append(i ? L" " : L"").append(100, L'z');
  EXPECT_EQ(EditText(), unwrapped + L"\r\n");
  EXPECT_EQ(Boxes(), std::vector<std::wstring>{SwitchedOff(unwrapped.size())});
  EXPECT_FALSE(Wraps());
}

// BkSpace Word at the start of a line joins it to the line before: two lines that word wrap takes
// become one that it does not.
TEST_F(WrapGuard, ADeletionThatJoinsLinesTooSlowToWrapSwitchesWordWrapOffFirst) {
  // The longest lines of which word wrap takes two.
  const auto takes = [](std::size_t length) {
    const std::u16string line(length, u'a');
    return !zururuv::TooSlowToWrap(zururuv::MeasureWrapLoad(line + u"\r\n" + line));
  };
  std::size_t length = 0;
  for (std::size_t step = std::size_t{1} << 20; step; step /= 2)
    if (takes(length + step)) length += step;
  ASSERT_TRUE(zururuv::TooSlowToWrap(zururuv::MeasureWrapLoad(std::u16string(2 * length, u'a'))));
  const std::wstring first(length, L'a'), second(length, L'b');
  SetWindowTextW(g_shell.editControl, L"");
  ASSERT_EQ(ApplyWordWrap(1, 0), 1);
  SetWindowTextW(g_shell.editControl, (first + L"\r\n" + second).c_str());
  SendMessageW(g_shell.editControl, EM_SETSEL, length + 2, length + 2);
  g_boxes.clear();
  {
    const Deadline deadline(60, "joining two long lines with word wrap on");
    EXPECT_EQ(Command(IDM_BACKSPACEWORD), 0);
    Pump();
  }
  EXPECT_EQ(Boxes(), std::vector<std::wstring>{SwitchedOff(2 * length)});
  EXPECT_FALSE(Wraps());
  EXPECT_EQ(EditText(), first + second);
}

} // namespace
