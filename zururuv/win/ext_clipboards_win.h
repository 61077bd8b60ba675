// The nine extended clipboards (slots 0 to 8) on the edit control.
#pragma once

#include <windows.h>

void ClearExtClipboards();
int IsExtClipboardUsed(int slot);
// Null when the slot is empty.
const wchar_t* GetExtClipboardText(int slot);
int GetExtClipboardLength(int slot);
// 1, or 0 when the copy cannot be made ("Out of Memory!" is shown, the slot left empty) or the
// slot does not exist. An empty text keeps what the slot held.
int SetExtClipboard(const wchar_t* text, int slot);
// The whole selection (a final CR LF included) into the slot; an empty one keeps the slot.
int CopyToExtClipboard(HWND edit, int slot);
// Replaces the selection by the slot's text as one undoable edit; 0 when the slot is empty.
int PasteExtClipboard(HWND edit, int slot);
INT_PTR CALLBACK ShowClipsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
