// The view settings carried over to the edit control and the main window: the edit font (fixed
// or proportional, each the system's or a custom one), stay on top, word wrap, tab size, left
// margin, text limit and the status bar. Each routine also stores what it applies in g_settings.
#pragma once

#include "editor.h"

void InitStockFonts();
void ApplyEditFont(int fixed);
void DeleteEditFont();
int ChooseEditFont(LOGFONTW* font);
void ApplyViewSettings(int recreate);
void ApplyTextLimit(int n);
void ApplyLeftMargin(int m);
void ApplyTabSize(int n);
void ApplyStayOnTop(int on);
// 0 when the control could not be re-created ("Out of Memory!" was shown) or when word wrap was
// refused for a text that the control cannot wrap in reasonable time (a message was shown).
int ApplyWordWrap(int on, int force);

// The two stock LOGFONTs (system fixed font, system font) and the one the edit font was made from.
const LOGFONTW& StockFixedFont();
const LOGFONTW& StockSystemFont();
const LOGFONTW& CurrentEditFont();
HFONT EditFont();
