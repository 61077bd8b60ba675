#pragma once
// Contour lines of a triangulated surface: hoogtelijnen cuts every face with the
// horizontal planes at a regular interval (or at one level), then chains the
// pieces of each level into LWPOLYLINEs on layer "0" with xdata SARVIK_CONTOURS.

#include <functional>
#include <vector>

#include "entity/entity.h"

#include "geometry/facets.h"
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
// RTCAN after a user break (polylines written before it stay). A call that ends
// by an exception (the host out of memory) erases the polylines it wrote.
int MAIN_ChainContours(std::vector<CONTOUR_SEGMENT>& pieces, const ACHAR* value);

// Cuts every face of the list at its levels (every multiple of `interval`, or the
// one level `interval` when `single`), appending the pieces in production order.
// False after a user break, or when every multiple of the interval would cut the
// faces at more than eight million levels in all (the message is printed; then
// nothing is cut).
bool MAIN_CutFacets(const FACET_NODE* faces, double interval, bool single, std::vector<CONTOUR_SEGMENT>& pieces);

// The level groups in the order MAIN_ChainContours takes them, each in production order.
std::vector<std::vector<CONTOUR_SEGMENT>> MAIN_ContourLevelGroups(const std::vector<CONTOUR_SEGMENT>& pieces);

// Receives each finished chain with its closed flag (1 or 0); it may empty the chain.
using ContourChainWriter = std::function<void(SVK_ENTITY& chain, int closed)>;

// Drops every piece of a level group whose ends meet those of an earlier kept piece
// (within 0.001, either way round), chains the rest and hands each chain to
// `write`, in the order they are finished. Polls the user break before every pass; false after a break (the
// message is printed, chains finished before it have been written).
bool MAIN_ChainLevel(const std::vector<CONTOUR_SEGMENT>& group, const ContourChainWriter& write);
