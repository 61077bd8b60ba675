// Word wrap's bound on text that enters the edit control while it wraps: a paste (by keys, the
// menu or the control's own menu), Include from File, an extended clipboard, a text tool's result,
// the word editing commands (a deletion can join lines), the date and time, Replace and Replace All.
// When the control's text after the insertion would take it too long to wrap, word wrap is switched
// off first, with the message that says so, and the text goes in without it.
#pragma once

#include <string_view>

#include "editor.h"
#include "text/word_wrap.h"

// Call before the edit control's selection is replaced by inserted. False when word wrap would have
// to go but could not be switched off ("Out of Memory!" was shown): the text is then not to be put in.
bool UnwrapBeforeInserting(std::u16string_view inserted);
// The same for a change whose outcome is known by its load: when the edit control's text would
// take too long to wrap with that load, word wrap is switched off, with the message that says so.
// False when it could not be switched off ("Out of Memory!" was shown).
bool UnwrapForLoad(const zururuv::WrapLoad& load);
// Makes the edit control's pastes keep that rule; once per control (again does nothing).
void GuardPastes(HWND edit);
