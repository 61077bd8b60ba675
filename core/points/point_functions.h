#pragma once
// Point functions: the USERI1 flag, the midpoint of two points and survey points.
#include "simhost/host.h"

int get_sarvik_s(struct resbuf* args);
int set_sarvik_s(struct resbuf* args);
int mpt_3d(struct resbuf* args);
int m_punt(struct resbuf* args);

// Reads a 2D or 3D point item as x, y, z (z 0 for a 2D point); false for any other item or none.
bool MAIN_ReadPointArg(const struct resbuf* rb, ads_point pt);

// Reads the head of a point-making argument list: the layer (a string), a second
// string and the colour (a short), with `next` the item after the colour (null
// when there is none). The first missing or faulty item gets its message
// ("\nGeen argumenten.\n", "\n1 : string\n", ...) and false is returned.
bool MAIN_ReadPointHead(const struct resbuf* args, const ACHAR** layer, short* colour, const struct resbuf** next);
