#pragma once
// Polygon tests: whether a point lies inside a polygon or on an open polyline
// given by LISP as lists of 3D points. Both work in plan and touch no entity.
#include "simhost/host.h"

// (PuntInPolygon (x y) ((x y z) ...)): T inside, nil outside (even-odd rule).
int PuntInPolygon(struct resbuf* args);
// (PuntOnPolygon (x y z) ((x y z) ...)): T when the point lies on a segment of the
// open polyline through the points (the last not joined to the first), else nil.
int PuntOnPolygon(struct resbuf* args);
