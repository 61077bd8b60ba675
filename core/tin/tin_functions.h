#pragma once
// LISP functions that measure or cut a triangulated surface given as a selection
// set of 3DFACEs. Each takes the call's argument chain (null when none was given),
// hands its result to the host and answers RTNORM, or RTERROR after printing why.

#include "simhost/host.h"

int MAIN_VolumeFacetten(struct resbuf* args);       // volume_facetten
int MAIN_OppervlakteFacetten(struct resbuf* args);  // oppervlakte_facetten
int MAIN_ClipFacetten(struct resbuf* args);         // clip_facetten
int MAIN_OppVlak(struct resbuf* args);              // opp_vlak
int MAIN_OppModel(struct resbuf* args);             // opp_model
