// Find, Find Next and Replace on the edit control through the system's modeless dialogs.
#pragma once

#include "editor.h"

// Fills the record's size and owner, then PrepareFindReplace. Called once for the main window.
void InitFindReplace(HWND owner);
// With the selinfr setting on, a non-empty selection becomes the find text (at most 1022
// characters); Match case is unchecked again and the whole-word and direction options disabled.
void PrepareFindReplace();
// PrepareFindReplace, then the modeless dialog; returns its window.
HWND OpenFindDialog();
HWND OpenReplaceDialog();
// Selects the next occurrence from the selection start (fromSelectionStart) or end; success or a
// message ("Text not found!", "Out of Memory!").
CommandResult SearchEditText(HWND edit, int fromSelectionStart);
CommandResult FindNextInEdit(HWND edit);
// Searches, and replaces the occurrence found by the replace text, undoably.
CommandResult ReplaceNextInEdit(HWND edit, int fromSelectionStart);
int HasFindText();
// The record kept for the whole run, with its find and replace texts.
FINDREPLACEW& FindReplaceRecord();
// The dialog's reports through "commdlg_FindReplace".
LRESULT OnFindReplaceMessage(FINDREPLACEW* record);
