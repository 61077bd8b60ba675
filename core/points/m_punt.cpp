// m_punt: one survey point with its xdata.
#include "points/point_functions.h"

#include "entity/entity.h"
#include "entry/barrier.h"

static const ACHAR* MAIN_StringArg(const struct resbuf* rb) {
  return rb && rb->restype == RTSTR && rb->resval.rstring ? rb->resval.rstring : nullptr;
}

// Makes one survey POINT with its height, number, feature code and station as
// xdata of SARVIK_PUNTEN. The argument list is checked in order; the first faulty
// or missing argument gets its message and nothing is made.
int m_punt(struct resbuf* args) {
  const ACHAR* layer = nullptr;
  short colour = 0;
  const struct resbuf* rb = nullptr;
  if (!MAIN_ReadPointHead(args, &layer, &colour, &rb)) return 0;
  ads_point position;
  if (!MAIN_ReadPointArg(rb, position)) {
    acutPrintf(L"\n type:%i", rb ? static_cast<int>(rb->restype) : RTNONE);
    return 0;
  }
  rb = rb->rbnext;
  const ACHAR* code = MAIN_StringArg(rb);
  if (!code) {
    acutPrintf(L"\ncode ????\n");
    return 0;
  }
  rb = rb->rbnext;
  const ACHAR* height = MAIN_StringArg(rb);
  if (!height) {
    acutPrintf(L"\nhoogte ????\n");
    return 0;
  }
  rb = rb->rbnext;
  const ACHAR* station = MAIN_StringArg(rb);
  if (!station) {
    acutPrintf(L"\n7 : station ????\n");
    return 0;
  }
  rb = rb->rbnext;
  const ACHAR* number = MAIN_StringArg(rb);
  if (!number) {
    acutPrintf(L"\nnummer ????\n");
    return 0;
  }

  const MAIN_OwnedResbuf point(
      MAIN_Allocated(acutBuildList(RTDXF0, L"POINT", 8, layer, 62, static_cast<int>(colour), 10, position, -3, 1001,
                                   L"SARVIK_PUNTEN", 1000, height, 1000, number, 1000, code, 1000, station, 0)));
  acdbEntMake(point.head);
  acedRetNil();
  return RTNORM;
}
