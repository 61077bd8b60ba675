// The line that says what a reader of faces left out of its work.
#include "geometry/left_out.h"

namespace {

// The words of the line in one language; the line is
// start + count + of + total + things + selection + cause + ".".
struct LEFT_OUT_WORDS {
  const ACHAR* start;
  const ACHAR* of;
  const ACHAR* entities;
  const ACHAR* faces;
  // Indexed by MAIN_SELECTION: 0 the selection, 1 the first selection, 2 the second.
  const ACHAR* selection[3];
  const ACHAR* notAFace;
  const ACHAR* counterClockwise;
};

// Rows follow the order of MAIN_TEXT_LANGUAGE (Dutch, German, English, French), because the enum
// value is used as the row index.
const LEFT_OUT_WORDS kWords[4] = {
    {L"\nWeggelaten: ",
     L" van ",
     L" entiteiten",
     L" facetten",
     {L" van de selectie", L" van de eerste selectie", L" van de tweede selectie"},
     L" (geen 3DFACE).",
     L" (hoekpunten 10, 11, 12 tegen de klok in)."},
    {L"\nAusgelassen: ",
     L" von ",
     L" Objekten",
     L" Flächen",
     {L" der Auswahl", L" der ersten Auswahl", L" der zweiten Auswahl"},
     L" (kein 3DFACE).",
     L" (Eckpunkte 10, 11, 12 gegen den Uhrzeigersinn)."},
    {L"\nLeft out: ",
     L" of ",
     L" entities",
     L" faces",
     {L" of the selection", L" of the first selection", L" of the second selection"},
     L" (not a 3DFACE).",
     L" (corners 10, 11, 12 counter-clockwise)."},
    {L"\nIgnorées : ",
     L" sur ",
     L" entités",
     L" faces",
     {L" de la sélection", L" de la première sélection", L" de la deuxième sélection"},
     L" (pas une 3DFACE).",
     L" (sommets 10, 11, 12 dans le sens antihoraire)."},
};

} // namespace

// Codes outside 1 to 3, such as -1 or 7, fall to the default and give Dutch, as 0 does.
MAIN_TEXT_LANGUAGE MAIN_TextLanguage(int code) {
  switch (code) {
  case 1: return MAIN_TEXT_GERMAN;
  case 2: return MAIN_TEXT_ENGLISH;
  case 3: return MAIN_TEXT_FRENCH;
  default: return MAIN_TEXT_DUTCH;
  }
}

void MAIN_PrintLeftOut(MAIN_TEXT_LANGUAGE language, MAIN_LEFT_OUT_CAUSE cause, long count, long total,
                       MAIN_SELECTION selection) {
  if (count <= 0) return;
  // A language value outside the enum's range reads row 0, Dutch, rather than a row past the
  // table.
  const LEFT_OUT_WORDS& w = kWords[language >= MAIN_TEXT_DUTCH && language <= MAIN_TEXT_FRENCH ? language : 0];
  // Any cause other than counter-clockwise takes the entity noun and the not-a-3DFACE reason.
  const bool faces = cause == MAIN_LEFT_OUT_COUNTER_CLOCKWISE;
  const int which = selection >= MAIN_THE_SELECTION && selection <= MAIN_SECOND_SELECTION ? selection : 0;
  // French, counter-clockwise, 2 of 100, second selection prints "\nIgnorées : 2 sur 100 faces de
  // la deuxième sélection (sommets 10, 11, 12 dans le sens antihoraire)."
  acutPrintf(L"%ls%ld%ls%ld%ls%ls%ls", w.start, count, w.of, total, faces ? w.faces : w.entities, w.selection[which],
             faces ? w.counterClockwise : w.notAFace);
}
