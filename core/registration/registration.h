#pragma once
// Registration of the drawing's xdata application names and the small LISP
// helpers that the LISP programs around the surface tools call: an entity pick
// by type, the host generation, and the marker POINTs of breaklines and borders.
#include "simhost/host.h"

// Each registers its application names in a fixed order and gives nil (RTNORM).
int reg_dtm(struct resbuf* args);
int reg_cad(struct resbuf* args);
int reg_prof(struct resbuf* args);
int reg_riool(struct resbuf* args);

// (sel_entiteit type prompt): asks for an entity until one of `type` (any case)
// is picked and gives its name; nil after a break or bad arguments, a null name
// for the empty type.
int sel_entiteit(struct resbuf* args);

// 15 when the host variable ACADVER begins with "15", else 14.
int autocad_version(struct resbuf* args);

// (m_punt_dtm_break layer string colour point handle): one POINT with the handle
// as xdata of TIMBRIX_BREAKLINE_POINTS (m_punt_dtm_border: TIMBRIX_BORDERLINE_POINTS).
int m_punt_dtm_break(struct resbuf* args);
int m_punt_dtm_border(struct resbuf* args);
