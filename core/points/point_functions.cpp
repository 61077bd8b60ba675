// get_sarvik_s, set_sarvik_s, mpt_3d and m_punt.
#include "points/point_functions.h"

// The flag of the surveying application, kept in the host's USERI1.
int get_sarvik_s(struct resbuf* /*args*/) {
  struct resbuf value = {};
  if (acedGetVar(L"USERI1", &value) != RTNORM || value.restype != RTSHORT) return 0; // LISP gets nil
  acedRetInt(static_cast<short>(value.resval.rint));
  return 0;
}

int set_sarvik_s(struct resbuf* args) {
  if (args && args->restype == RTSHORT) acedSetVar(L"USERI1", args);
  acedRetNil();
  return 0;
}

// Reads a 2D or 3D point item as x, y, z (z 0 for a 2D point).
bool MAIN_ReadPointArg(const struct resbuf* rb, ads_point pt) {
  if (!rb || (rb->restype != RT3DPOINT && rb->restype != RTPOINT)) return false;
  pt[0] = rb->resval.rpoint[0];
  pt[1] = rb->resval.rpoint[1];
  pt[2] = rb->restype == RT3DPOINT ? rb->resval.rpoint[2] : 0.0;
  return true;
}

bool MAIN_ReadPointHead(const struct resbuf* args, const ACHAR** layer, short* colour, const struct resbuf** next) {
  if (!args) {
    acutPrintf(L"\nGeen argumenten.\n");
    return false;
  }
  const struct resbuf* rb = args;
  if (rb->restype != RTSTR || !rb->resval.rstring) {
    acutPrintf(L"\n1 : string\n");
    return false;
  }
  *layer = rb->resval.rstring;
  rb = rb->rbnext;
  if (!rb || rb->restype != RTSTR || !rb->resval.rstring) {
    acutPrintf(L"\n2 : string\n");
    return false;
  }
  rb = rb->rbnext;
  if (!rb || rb->restype != RTSHORT) {
    acutPrintf(L"\n3 : short\n");
    return false;
  }
  *colour = rb->resval.rint;
  *next = rb->rbnext;
  return true;
}

int mpt_3d(struct resbuf* args) {
  ads_point a, b;
  if (!MAIN_ReadPointArg(args, a) || !MAIN_ReadPointArg(args->rbnext, b)) return 0;
  ads_point mid = {(a[0] + b[0]) * 0.5, (a[1] + b[1]) * 0.5, (a[2] + b[2]) * 0.5};
  acedRetPoint(mid);
  return RTNORM;
}
