// The caption buttons of the editor's window (minimise, maximise, close) are the symbols 0, 1
// and r of the font Marlett; where the prefix the robot runs in has no Marlett, another font
// stands in and the buttons show those letters.
#include <windows.h>

#include <gtest/gtest.h>

TEST(CaptionFont, MarlettIsTheFontOfTheCaptionSymbols) {
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(dc, nullptr);
  HFONT font = CreateFontW(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SYMBOL_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, L"Marlett");
  const HGDIOBJ old = SelectObject(dc, font);
  wchar_t face[LF_FACESIZE] = L"";
  GetTextFaceW(dc, LF_FACESIZE, face);
  SelectObject(dc, old);
  DeleteObject(font);
  DeleteDC(dc);
  EXPECT_STREQ(face, L"Marlett");
}
