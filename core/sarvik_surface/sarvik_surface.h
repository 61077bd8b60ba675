#pragma once
// sarvik_surface: forces breakline segments into a surface that stands in the
// drawing (the 3DFACEs on the layer of the surface name), then trims the surface
// to a boundary polygon or by a maximum side length.
//
// (sarvik_surface maxSide language surfaceName breaklines boundary)
// breaklines: nil or ((p1 p2) (p3 p4) ...); boundary: nil or a flat list of 3D points.
// Gives LISP nil; the handler's status is 0.

#include <string>
#include "geometry/facets.h"

int sarvik_surface(struct resbuf* args);

// 1 when the centroid of p1, p2, p3, taken as (p1 + 2 x midpoint(p2, p3)) / 3 in
// plan, lies outside the polygon (also for a polygon without vertices), else 0.
int MAIN_CentroidOutsidePolygon(const POLYGON_VERTEX* polygon, int count, const double* p1, const double* p2,
                                const double* p3);

// The name with every wildcard character of a selection filter escaped, so that
// the filter matches that name alone.
std::wstring MAIN_EscapeWildcards(const ACHAR* name);
