#pragma once
// The one line in which a function that reads faces from a selection set says
// what it left out of its work: entities that are not 3DFACEs, or faces that
// its point look-ups never find because their corners run the other way.
// Nothing is printed when nothing was left out, so a selection of 3DFACEs that
// are all found prints exactly what it printed before.

#include "simhost/host.h"

enum MAIN_TEXT_LANGUAGE { MAIN_TEXT_DUTCH, MAIN_TEXT_GERMAN, MAIN_TEXT_ENGLISH, MAIN_TEXT_FRENCH };

// The language of a language-code argument: 0 Dutch, 1 German, 2 English,
// 3 French. Any other code gives Dutch, the language of the other messages of
// the functions that take such a code.
MAIN_TEXT_LANGUAGE MAIN_TextLanguage(int code);

enum MAIN_LEFT_OUT_CAUSE {
  MAIN_LEFT_OUT_NOT_A_FACE,       // an entity of the set that is not a 3DFACE
  MAIN_LEFT_OUT_COUNTER_CLOCKWISE // a face whose corners 10, 11, 12 run counter-clockwise in plan
};

// Which of a function's selection sets the line speaks of.
enum MAIN_SELECTION { MAIN_THE_SELECTION, MAIN_FIRST_SELECTION, MAIN_SECOND_SELECTION };

// Prints, when count > 0, one line of the form
//   "\nLeft out: 3 of 120 entities of the selection (not a 3DFACE)."
//   "\nLeft out: 2 of 100 faces of the selection (corners 10, 11, 12 counter-clockwise)."
// in the given language; `total` is the number of entities (or faces) the
// count is taken from.
void MAIN_PrintLeftOut(MAIN_TEXT_LANGUAGE language, MAIN_LEFT_OUT_CAUSE cause, long count, long total,
                       MAIN_SELECTION selection = MAIN_THE_SELECTION);
