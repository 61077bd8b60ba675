#pragma once
// Pieces of LISP that build the small survey drawings of the plug-in's tests;
// each piece is a run of forms to go inside a (progn ...).

// Two faces of the named surface S (TIMBRIX_DTM registered first), kept in `faces`.
inline constexpr const wchar_t* kSurfaceS =
    LR"(
  (entmake '((0 . "3DFACE") (8 . "S") (10 0.0 0.0 0.0) (11 0.0 10.0 2.0) (12 10.0 10.0 5.0) (13 10.0 10.0 5.0)
             (-3 ("TIMBRIX_DTM" (1000 . "S")))))
  (entmake '((0 . "3DFACE") (8 . "S") (10 0.0 0.0 0.0) (11 10.0 10.0 5.0) (12 10.0 0.0 3.0) (13 10.0 0.0 3.0)
             (-3 ("TIMBRIX_DTM" (1000 . "S")))))
  (setq faces (ssget "X" '((0 . "3DFACE"))))
)";

// Points for a new surface on layer PUNTEN; every POINT of the drawing is then kept in `pts`.
inline constexpr const wchar_t* kSurveyPoints =
    LR"(
  (entmake '((0 . "POINT") (8 . "PUNTEN") (10 1.0 1.0 1.0)))
  (entmake '((0 . "POINT") (8 . "PUNTEN") (10 9.0 1.0 2.0)))
  (entmake '((0 . "POINT") (8 . "PUNTEN") (10 9.0 8.0 3.0)))
  (entmake '((0 . "POINT") (8 . "PUNTEN") (10 2.0 9.0 4.0)))
  (entmake '((0 . "POINT") (8 . "PUNTEN") (10 5.0 5.0 2.5)))
  (setq pts (ssget "X" '((0 . "POINT"))))
)";

// The block of projected points, LP_POINT, with its eight attribute definitions.
inline constexpr const wchar_t* kProjectedPointBlock =
    LR"(
  (entmake '((0 . "BLOCK") (2 . "LP_POINT") (10 0.0 0.0 0.0) (70 . 2)))
  (entmake '((0 . "ATTDEF") (10 0.0 0.0 0.0) (40 . 0.5) (1 . "") (3 . "PROFIEL") (2 . "PROFIEL") (70 . 0)))
  (entmake '((0 . "ATTDEF") (10 0.0 -1.0 0.0) (40 . 0.5) (1 . "") (3 . "STATION") (2 . "STATION") (70 . 0)))
  (entmake '((0 . "ATTDEF") (10 0.0 -2.0 0.0) (40 . 0.5) (1 . "") (3 . "LAAG") (2 . "LAAG") (70 . 0)))
  (entmake '((0 . "ATTDEF") (10 0.0 -3.0 0.0) (40 . 0.5) (1 . "") (3 . "A4") (2 . "A4") (70 . 0)))
  (entmake '((0 . "ATTDEF") (10 0.0 -4.0 0.0) (40 . 0.5) (1 . "") (3 . "A5") (2 . "A5") (70 . 0)))
  (entmake '((0 . "ATTDEF") (10 0.0 -5.0 0.0) (40 . 0.5) (1 . "") (3 . "A6") (2 . "A6") (70 . 0)))
  (entmake '((0 . "ATTDEF") (10 0.0 -6.0 0.0) (40 . 0.5) (1 . "") (3 . "A7") (2 . "A7") (70 . 0)))
  (entmake '((0 . "ATTDEF") (10 0.0 -7.0 0.0) (40 . 0.5) (1 . "") (3 . "A8") (2 . "A8") (70 . 0)))
  (entmake '((0 . "ENDBLK")))
)";
