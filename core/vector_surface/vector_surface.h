#pragma once
// Where a sloping sight line meets the terrain: from a point along a plan
// direction, a falling and a rising vector against the 3DFACEs of the drawing.
#include "simhost/host.h"

// LISP (intersect_vector_surface P draw angle length dz): the point nearest to
// P where the falling or the rising vector meets a face, marked with a LINE
// (draw 1) or a temporary vector, or nil.
int intersect_vector_surface(struct resbuf* args);
