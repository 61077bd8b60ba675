#pragma once
// Contour lines of a triangulated surface: hoogtelijnen cuts every face with the
// horizontal planes at a regular interval (or at one level), then chains the
// pieces of each level into LWPOLYLINEs on layer "0" with xdata SARVIK_CONTOURS.

#include <vector>

#include "simhost/host.h"

// One straight contour piece: start, end and the level it lies on.
struct CONTOUR_SEGMENT {
  double start[3];
  double end[3];
  double level;
};

// (hoogtelijnen value text faces interval single): nil in every case; status 0.
int hoogtelijnen(struct resbuf* args);

// Registers SARVIK_CONTOURS when the drawing lacks it, then chains the pieces of
// each level group and writes every chain with xdata (SARVIK_CONTOURS, value).
// A piece whose ends meet those of a piece already in its group (within 0.001,
// either way round) is dropped first. Consumes the pieces. Answers RTNORM, or
// RTCAN after a user break (polylines written before it stay).
int MAIN_ChainContours(std::vector<CONTOUR_SEGMENT>& pieces, const ACHAR* value);
