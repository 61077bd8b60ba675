#pragma once
// Terrain sections through the triangulated surfaces of the drawing: one along
// a picked line (command slice_surface) or a series of parallel ones across a
// picked range line (command slice_surface_multiple). A section is a 3D
// POLYLINE per surface name, through the points where the line crosses the
// edges of that surface's 3DFACEs, on the current layer in the faces' colour.
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>
#include "simhost/host.h"

class MAIN_MadeEntities;

// One 3DFACE met by a slice: corners 10, 11 and 12, surface name and colour.
struct SLICE_FACE {
  double c10[3];
  double c11[3];
  double c12[3];
  std::wstring name;
  int colour;
};

// One point of a section: surface name, position, plan distance from the
// start of the slice and colour.
struct SLICE_HIT {
  std::wstring name;
  double x;
  double y;
  double z;
  double station;
  int colour;
};

// LISP c:slice_surface and c:slice_surface_multiple: no arguments, the void
// result, status 1.
int c_slice_surface(struct resbuf* args);
int c_slice_surface_multiple(struct resbuf* args);

// The faces the slices of one command met, by entity name, and those of them
// whose corners 10, 11, 12 run counter-clockwise in plan: MAIN_PointInFaceZ
// never finds a slice's end in those.
struct SLICE_FACES_MET {
  std::set<std::pair<int64_t, int64_t>> all;
  std::set<std::pair<int64_t, int64_t>> counterClockwise;
};

// Draws the sections of the slice P1-P2 (only x and y count) on `layer`, each
// kept in `made` when one is given. Answers 1. `met`, when given, gathers the
// faces the slice selected.
int MAIN_SliceSurface(const ads_point p1, const ads_point p2, const ACHAR* layer, SLICE_FACES_MET* met = nullptr,
                      MAIN_MadeEntities* made = nullptr);
// 1 when the point lies strictly inside the face in plan (corners running
// clockwise), with `out` the point at the height of the face's plane; else 0.
int MAIN_PointInFaceZ(const ads_point point, const SLICE_FACE& face, ads_point out);
// 1 when p, a, b turn clockwise in plan.
int MAIN_IsClockwise(const ads_point p, const ads_point a, const ads_point b);
// `out` = x, y of the point and the height of the plane through the face's
// corners there. Answers RTNORM.
int MAIN_FacePlaneZ(const ads_point point, const SLICE_FACE& face, ads_point out);
