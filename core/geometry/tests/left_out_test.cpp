// The line in which the readers of faces say what they left out.
#include <gtest/gtest.h>

#include <string>

#include "geometry/left_out.h"
#include "simhost/testapi.h"

namespace {

// The session is reset and only the text printed after the mark is returned, so each call is
// judged by its own output alone.
std::wstring Printed(MAIN_TEXT_LANGUAGE language, MAIN_LEFT_OUT_CAUSE cause, long count, long total,
                     MAIN_SELECTION selection = MAIN_THE_SELECTION) {
  simhost::resetSession();
  const size_t mark = simhost::eventCount();
  MAIN_PrintLeftOut(language, cause, count, total, selection);
  return simhost::printedText(mark);
}

TEST(LeftOut, OneLineInEachLanguageAndNoneForNothing) {
  // Each row pairs a raw language code, a cause and a selection with the line expected when 3 of
  // 120 are left out.
  const struct {
    int code;
    MAIN_LEFT_OUT_CAUSE cause;
    MAIN_SELECTION selection;
    std::wstring line;
  } cases[] = {
      {0, MAIN_LEFT_OUT_NOT_A_FACE, MAIN_THE_SELECTION,
       L"\nWeggelaten: 3 van 120 entiteiten van de selectie (geen 3DFACE)."},
      {0, MAIN_LEFT_OUT_COUNTER_CLOCKWISE, MAIN_SECOND_SELECTION,
       L"\nWeggelaten: 3 van 120 facetten van de tweede selectie (hoekpunten 10, 11, 12 tegen de klok in)."},
      {1, MAIN_LEFT_OUT_NOT_A_FACE, MAIN_FIRST_SELECTION,
       L"\nAusgelassen: 3 von 120 Objekten der ersten Auswahl (kein 3DFACE)."},
      {1, MAIN_LEFT_OUT_COUNTER_CLOCKWISE, MAIN_THE_SELECTION,
       L"\nAusgelassen: 3 von 120 Flächen der Auswahl (Eckpunkte 10, 11, 12 gegen den Uhrzeigersinn)."},
      {2, MAIN_LEFT_OUT_NOT_A_FACE, MAIN_SECOND_SELECTION,
       L"\nLeft out: 3 of 120 entities of the second selection (not a 3DFACE)."},
      {2, MAIN_LEFT_OUT_COUNTER_CLOCKWISE, MAIN_FIRST_SELECTION,
       L"\nLeft out: 3 of 120 faces of the first selection (corners 10, 11, 12 counter-clockwise)."},
      {3, MAIN_LEFT_OUT_NOT_A_FACE, MAIN_THE_SELECTION,
       L"\nIgnorées : 3 sur 120 entités de la sélection (pas une 3DFACE)."},
      {3, MAIN_LEFT_OUT_COUNTER_CLOCKWISE, MAIN_SECOND_SELECTION,
       L"\nIgnorées : 3 sur 120 faces de la deuxième sélection (sommets 10, 11, 12 dans le sens antihoraire)."},
      // Any other language code speaks Dutch, as the other messages of those functions do.
      {7, MAIN_LEFT_OUT_NOT_A_FACE, MAIN_THE_SELECTION,
       L"\nWeggelaten: 3 van 120 entiteiten van de selectie (geen 3DFACE)."},
      {-1, MAIN_LEFT_OUT_COUNTER_CLOCKWISE, MAIN_FIRST_SELECTION,
       L"\nWeggelaten: 3 van 120 facetten van de eerste selectie (hoekpunten 10, 11, 12 tegen de klok in)."},
  };
  for (const auto& c : cases) {
    // The raw code goes through MAIN_TextLanguage just as callers pass it: 0 to 3 select Dutch,
    // German, English and French, while 7 and -1 are expected to fall back to Dutch.
    const MAIN_TEXT_LANGUAGE language = MAIN_TextLanguage(c.code);
    EXPECT_EQ(Printed(language, c.cause, 3, 120, c.selection), c.line) << c.code;
    // A count of zero prints nothing at all, whatever the language, cause or selection.
    EXPECT_EQ(Printed(language, c.cause, 0, 120, c.selection), L"") << c.code;
  }
  // A count of a million is expected in plain digits, with no grouping separator, and without a
  // selection argument the line speaks of the selection.
  EXPECT_EQ(Printed(MAIN_TEXT_ENGLISH, MAIN_LEFT_OUT_NOT_A_FACE, 1000000, 1000000),
            L"\nLeft out: 1000000 of 1000000 entities of the selection (not a 3DFACE).");
}

} // namespace
