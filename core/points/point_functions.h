#pragma once
// Point functions: the USERI1 flag, the midpoint of two points and survey points.
#include "simhost/host.h"

int get_sarvik_s(struct resbuf* args);
int set_sarvik_s(struct resbuf* args);
int mpt_3d(struct resbuf* args);
int m_punt(struct resbuf* args);

// Reads a 2D or 3D point item as x, y, z (z 0 for a 2D point); false for any other item or none.
bool MAIN_ReadPointArg(const struct resbuf* rb, ads_point pt);
