#pragma once
// Survey points and their labels by their xdata: the application-name tables,
// the selections of labels and points of the whole drawing, and the readers
// that copy their xdata strings into fixed-size records.
//
// Every selection routine hands its result set to the caller, who frees it,
// on every path (an empty set when nothing matches or after an early error);
// the working set of the drawing that a routine selects first is its own.
// A selection that the host could not make counts as an empty one.
#include <vector>
#include "simhost/host.h"

// One name slot: at most 1023 characters and the terminator. Longer texts are cut.
#define MAIN_NAME_SLOT 1024
typedef ACHAR MAIN_NAME[MAIN_NAME_SLOT];

#define MAIN_POINT_APP_COUNT 12
#define MAIN_LABEL_APP_COUNT 6

// Slots of the label table, in its order.
enum {
  LABEL_LINEHANDLE = 0,
  LABEL_POINTHANDLE = 1,
  LABEL_KIND = 2,
  LABEL_ADMIN_DATE = 3,
  LABEL_HOUR_FILE = 4,
  LABEL_ADMIN_FILE = 5
};

// Slots of the point table, in its order.
enum {
  POINT_CNT = 0,
  POINT_NR = 1,
  POINT_BISNR = 2,
  POINT_STN = 3,
  POINT_BKB = 4,
  POINT_FEAT = 5,
  POINT_ELEV = 6,
  POINT_CONS = 7,
  POINT_LINEHANDLE = 8,
  POINT_ADMIN_DATE = 9,
  POINT_HOUR_FILE = 10,
  POINT_ADMIN_FILE = 11
};

// One point label: the last string of its xdata under each application of the
// label table (empty when it has none), and its entity name.
struct LABEL_RECORD {
  MAIN_NAME slot[MAIN_LABEL_APP_COUNT];
  ads_name entity;
};

// One survey point: every string of its xdata under each application of the
// point table, joined with ";", its entity name and its position (group 10).
struct POINT_RECORD {
  MAIN_NAME slot[MAIN_POINT_APP_COUNT];
  ads_name entity;
  double x;
  double y;
  double z;
};

typedef std::vector<LABEL_RECORD> LABEL_TABLE;
typedef std::vector<POINT_RECORD> POINT_TABLE;

// Fills the point table: SARVIK_CNT, SARVIK_NR, SARVIK_BISNR, SARVIK_STN,
// SARVIK_BKB, SARVIK_FEAT, SARVIK_ELEV, SARVIK_CONS, SARVIK_LINEHANDLE,
// SARVIK_ADMIN_DATE, SARVIK_HOUR_FILE, SARVIK_ADMIN_FILE.
void MAIN_PointAppNames(MAIN_NAME table[MAIN_POINT_APP_COUNT]);
// Fills the label table: SARVIK_LINEHANDLE, SARVIK_POINTHANDLE, SARVIK_LABEL,
// SARVIK_ADMIN_DATE, SARVIK_HOUR_FILE, SARVIK_ADMIN_FILE.
void MAIN_LabelAppNames(MAIN_NAME table[MAIN_LABEL_APP_COUNT]);
// Whether two registered application names are the same: the host compares
// them without regard to case, so "Sarvik_Elev" is SARVIK_ELEV.
bool MAIN_SameAppName(const ACHAR* a, const ACHAR* b);
// 1 when `name` is one of the twelve names (without regard to case), else 0.
int MAIN_IsPointAppName(const ACHAR* name, const MAIN_NAME table[MAIN_POINT_APP_COUNT]);

// TEXTs whose SARVIK_LABEL kind is exactly "SARVIK_ELEV" (respectively
// "SARVIK_NR"). RTNORM, or 0 after an error message.
int MAIN_SelectElevLabels(ads_name result);
int MAIN_SelectNumberLabels(ads_name result);
// POINTs with SARVIK_NR xdata: the host's status of the selection (no set
// is made unless it answers RTNORM).
int MAIN_SelectNumberedPoints(ads_name result);
// Numbered points whose last SARVIK_BISNR string is not empty (respectively
// empty or absent). RTNORM, or 0 after an error message.
int MAIN_SelectPointsWithBisNr(ads_name result);
int MAIN_SelectPointsWithoutBisNr(ads_name result);
// Numbered points whose last SARVIK_STN string equals `station`, then those
// whose last SARVIK_NR string does (each point once). RTNORM, or 0 after an
// error message.
int MAIN_SelectStationPoints(ads_name result, const ACHAR* station);

// Appends a record for each label of `labels` and frees that set. RTNORM, or 0
// after an error message (the records read before stay).
int MAIN_ReadLabels(LABEL_TABLE& table, const ads_name labels, const MAIN_NAME apps[MAIN_LABEL_APP_COUNT]);
// Reads the elevation labels of the whole drawing into `table`. RTNORM.
int MAIN_LoadElevLabels(LABEL_TABLE& table);
// Appends a record for each point of `points` and frees that set. RTNORM, or 0
// after an error message (the records read before stay).
int MAIN_ReadPoints(POINT_TABLE& table, const ads_name points, const MAIN_NAME apps[MAIN_POINT_APP_COUNT]);
// Prints the records on the command line and empties the table.
void MAIN_PrintPointTable(POINT_TABLE& table, const MAIN_NAME apps[MAIN_POINT_APP_COUNT]);

// The last string of the entity's xdata under `app` into `slot` (left as it is
// when there is none). RTNORM, or 0 after an error message.
int MAIN_ReadXdataString(const ads_name entity, const ACHAR* app, ACHAR* slot);
// The entity's handle (group 5) into `slot`. RTNORM, or 0 after an error message.
int MAIN_EntityHandle(const ads_name entity, ACHAR* slot);
