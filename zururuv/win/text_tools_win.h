// The text tools on the edit control: RunTextTool and its helpers, the word editing
// commands and the date and time insertion.
#pragma once

#include <string>

#include "editor.h"

// Runs text tool `op` on the selection of the edit control and puts its result in place of
// the selection as one undoable edit. keepTrailingLineEnd and reselect are flags; the meaning
// of argument depends on op (a prefix text for 31, 0 or 1 for 51, a window for 2, ...).
CommandResult RunTextTool(int op, int keepTrailingLineEnd, INT_PTR argument, int reselect);
// Selects the whole text and runs the tool on it; selects the whole text again with reselect.
CommandResult RunTextToolOnAll(int op, INT_PTR argument, int reselect);
// Word editing: 10 Smart Return, 20 Delete Word, 21 BkSpace Word, 30 Select Word.
CommandResult RunEditingOperation(int op);
// The clipboard's Unicode text; false when it holds none or memory is short.
bool ReadClipboardText(std::u16string& text);
// Forms 1 time and short date, 2 time and long date, 3 short date, 4 long date.
CommandResult InsertDateTime(int form);

// The sort (op 60) and the text filters (op 80) are carried out by their own parts, which
// hand their transform to RunTextTool here. It gets the argument and the selection; it sets
// replaced when result is to replace the selection, and returns a command result.
using TextToolTransform = CommandResult (*)(INT_PTR argument, const std::u16string& selection, std::u16string& result,
                                            bool& replaced);
struct TextToolTransforms {
  TextToolTransform sort = nullptr;   // op 60
  TextToolTransform filter = nullptr; // op 80
};
extern TextToolTransforms g_textToolTransforms;
