#pragma once
// elevation_map: cuts every face of a named surface at the levels of a regular
// height interval and writes each piece on the layer of its band ("ELEV_" and the
// band's top level in centimetres), as a 3DFACE at its true heights or, in mode
// "2D", as a flat SOLID at height 0.
//
// (elevation_map interval surfaceName mode)

#include <memory>
#include <string>
#include <vector>
#include "simhost/host.h"

// One piece of a face in one band. The outline runs p1, p2, p4, p3 (the corner
// order of a SOLID); a triangle repeats its third corner as p4. The bands of one
// surface share one copy of its name, however long it is: a call makes millions.
struct ELEV_BAND {
  ads_point p1;
  ads_point p2;
  ads_point p3;
  ads_point p4;
  std::shared_ptr<const std::wstring> surface;
  std::wstring layer;
};

// The bands of the call in progress, in the order they were made; empty outside
// a call of elevation_map.
extern std::vector<ELEV_BAND> MAIN_BandList;

int elevation_map(struct resbuf* args);

// Appends the bands of one face to MAIN_BandList; 1 when done, 0 after a failure
// (message printed, nothing appended).
int draw_colorlevels(const ads_name face, double interval, const ACHAR* surface);

// The point of edge a-b (heights za <= zb) at `level`, at height `level`, into
// `point`; 0 when the level lies outside the edge's heights.
int MAIN_EdgePointAtLevel(const double* a, const double* b, double za, double zb, double level, double* point);

// One 3DFACE (10 = p1, 11 = p2, 12 = p4, 13 = p3 as passed) or SOLID (at height 0)
// with xdata SARVIK_ELEV_MAP holding the surface name; RTNORM or RTERROR.
int MAIN_WriteBandFace(const double* p1, const double* p2, const double* p4, const double* p3, const ACHAR* layer,
                       const ACHAR* surface);
int MAIN_WriteBandSolid(const double* p1, const double* p2, const double* p3, const double* p4, const ACHAR* layer,
                        const ACHAR* surface);

// The layer of the band whose top is `level`: "ELEV_" and level x 100 rounded to
// an integer.
std::wstring MAIN_BandLayerName(double level);
