// Printing the edit control's lines on the printer chosen in the system's print dialog.
#pragma once

#include "editor.h"

extern const wchar_t kCouldNotPrint[]; // "Could not print file %s!"

// Success when printed, when the print dialog was cancelled or when there is nothing to print;
// else "Out of Memory!" or "Could not print file %s!".
CommandResult PrintFile(HINSTANCE instance, HWND mainWindow, HWND edit, const wchar_t* title);
INT_PTR CALLBACK PrintBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK PrintAbortProc(HDC dc, int error);
