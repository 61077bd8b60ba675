#pragma once
// Side arrows on heavy polylines, the view and its widening to points of
// interest, and small number-formatting helpers.
#include <cmath>
#include <cstddef>

#include "simhost/host.h"

// LISP (SDS_GRDRAW_pl_sides ename colour): a temporary arrow on every side of a
// heavy POLYLINE. Answers nothing to LISP (status 1), or nil after an argument
// message (status 0).
int SDS_GRDRAW_pl_sides(struct resbuf* args);

// Draws an arrow of a twentieth of VIEWSIZE square to every side of the POLYLINE
// (and its closing side when closed), on the right as the polyline runs. A name
// that is not a heavy POLYLINE draws nothing.
void MAIN_DrawSideArrows(const ads_name polyline, int colour);

// One arrow: a shaft of length `size` from `base` square to the direction
// `angle` (to its right) and two barbs of a quarter of that length.
void MAIN_DrawArrow(const ads_point base, double angle, double size, int colour);

// The view's lower-left and upper-right corners from VIEWCTR, VIEWSIZE and the
// proportions of SCREENSIZE. RTNORM, or RTERROR when a variable cannot be read
// or the screen has no height.
int MAIN_ViewExtents(ads_point lowerLeft, ads_point upperRight);

// Zooms to the window of the two points (twice) unless both lie in the view,
// bounds included; a view that cannot be read counts as not holding them. Answers 1.
int MAIN_ZoomToPoints(const ads_point p1, const ads_point p2);

// The printf format of a precision code "0.0" ... "0.0000" ("%.1f" ... "%.4f"),
// written with its terminator into `format` of `size` characters: RTNORM. Any
// other code (null included) prints "ERROR: wrong value in function
// MAIN_precision" and answers 0; a buffer too small for the format answers 0
// without a message. On 0 the buffer is left as it was.
int MAIN_precision(const ACHAR* code, ACHAR* format, size_t size);

// The decimals of a precision code (1 to 4), or 0 after printing
// "ERROR: wrong value in function MAIN_precision_int".
int MAIN_precision_int(const ACHAR* code);

// Prints "\nPunt : x, y, z" with six decimals each; answers 0.
int MAIN_PrintPoint(const ads_point point);

// Copies the hits of `source` (any records with a `station`) in order into
// `destination`, emptied first, skipping each hit whose station lies within
// 0.001 of the station of a hit already copied. Answers RTNORM.
template <class Hits>
int MAIN_DedupeStations(const Hits& source, Hits& destination) {
  destination.clear();
  for (const auto& hit : source) {
    bool seen = false;
    for (const auto& kept : destination)
      if (std::fabs(hit.station - kept.station) < 0.001) {
        seen = true;
        break;
      }
    if (!seen) destination.push_back(hit);
  }
  return RTNORM;
}
