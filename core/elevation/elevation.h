#pragma once
// Elevation changes of survey points: the text under SARVIK_ELEV of a point,
// of every point of a station or of every entity of a selection set, with the
// elevation labels of the changed points rewritten.
#include <string>
#include <unordered_map>
#include <vector>
#include "point_xdata/point_xdata.h"
#include "simhost/host.h"

class MAIN_ChangedEntities;

int ChElevPoint(struct resbuf* args);
int ChElevStation(struct resbuf* args);
int ChElevAbsolut(struct resbuf* args);

// The elevation labels of the drawing for one call, with the records of each
// point handle in table order.
struct ELEV_LABELS {
  LABEL_TABLE records;
  std::unordered_map<std::wstring, std::vector<size_t>> byPointHandle;
};

// Reads the elevation labels of the drawing (MAIN_LoadElevLabels) and indexes them.
void MAIN_LoadElevLabelTable(ELEV_LABELS& labels);

// The routines below keep every point and label they change in `changed`, when
// one is given, before changing it: the caller's call can then put them all back.

// Adds `delta` to every elevation string of the entity and rewrites its labels.
// RTNORM, or 0 after a message.
int MAIN_AddToElevation(const ads_name entity, double delta, const ELEV_LABELS& labels,
                        MAIN_ChangedEntities* changed = nullptr);
// Writes one elevation into every entity of the set and rewrites their labels.
// RTNORM, or 0 after a message (the entities after a refused one stay unchanged).
int MAIN_SetElevation(const ads_name set, double elevation, const ELEV_LABELS& labels,
                      MAIN_ChangedEntities* changed = nullptr);
// Writes `text` into every label of the point, in table order. RTNORM, or 0
// after a message (the later labels stay unchanged).
int MAIN_RefreshElevLabels(const ads_name entity, const ACHAR* text, const ELEV_LABELS& labels,
                           MAIN_ChangedEntities* changed = nullptr);
