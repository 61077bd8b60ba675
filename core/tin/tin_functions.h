#pragma once
// LISP functions that measure or cut a triangulated surface given as a selection
// set of 3DFACEs. Each takes the call's argument chain (null when none was given),
// hands its result to the host and answers RTNORM, or RTERROR after printing why.

#include "simhost/host.h"

int volume_facetten(struct resbuf* args);
int oppervlakte_facetten(struct resbuf* args);
int clip_facetten(struct resbuf* args);
int opp_vlak(struct resbuf* args);
int opp_model(struct resbuf* args);
