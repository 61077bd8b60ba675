#pragma once
// LISP functions that sample triangulated surfaces (selection sets of 3DFACEs)
// on a square grid: volumes against a horizontal plane or a second surface, and
// the elevations at the grid points. Each takes the call's argument chain (null
// when none was given), hands its result to the host and answers 0.

#include "simhost/host.h"

int vol_model_model(struct resbuf* args);
int vol_vlak_model(struct resbuf* args);
int dtm_square(struct resbuf* args);
