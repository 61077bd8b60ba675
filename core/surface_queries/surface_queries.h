#pragma once
// Extents of terrain surfaces: the plan box of the faces of a selection set, and
// the name, faces and 3D box of a named surface that the user picks.
#include <string>
#include "simhost/host.h"

// The extents of a face or a surface.
struct SURFACE_EXTENTS {
  double xmin, xmax, ymin, ymax, zmin, zmax;
};

// (uiterste_facetten ss): (xmin xmax ymin ymax) of corners 10, 11 and 12 of the
// set's entities; nil when no corner could be read.
int uiterste_facetten(struct resbuf* args);

// (get_surface_limits): lets the user pick a face of a named surface and gives
// (name set xmin xmax ymin ymax zmin zmax): the set holds every TIMBRIX_DTM face
// of the drawing, the extents are those of the picked surface alone.
int get_surface_limits(struct resbuf* args);

// Asks for a 3DFACE until one is picked and answers the surface name in its
// TIMBRIX_DTM xdata; the empty string after a break or for a face without one.
std::wstring MAIN_PickSurfaceFace();

// The extents of corners 10, 11 and 12 of a face into `extents`; 1, or 0 with
// the record unchanged when the face cannot be read or has no group 10.
int MAIN_FaceExtents(SURFACE_EXTENTS* extents, const ads_name face);
