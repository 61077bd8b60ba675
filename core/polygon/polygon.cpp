// PuntInPolygon and PuntOnPolygon.
#include "polygon/polygon.h"

#include <vector>

#include "geometry/facets.h"
#include "polyline/polyline.h"

namespace {

// The refusal prints the message and returns nil to LISP, but answers RTNORM to the host, so the
// call counts as handled.
int Refuse(const ACHAR* message) {
  acutPrintf(L"%ls", message);
  acedRetNil();
  return RTNORM;
}

} // namespace

int PuntInPolygon(struct resbuf* args) {
  if (!args) return Refuse(L"\nGeen argumenten toegekend !");
  if (args->restype != RTPOINT) return Refuse(L"\n rtpoint\n");
  const resbuf* list = args->rbnext;
  if (!list || list->restype != RTLB) return Refuse(L"\nERROR : first argument is not a list or not nil!");
  // The polygon is counted first and then read into a vector of exactly that size.
  const int n = MAIN_CountPolygonPoints(list);
  std::vector<POLYGON_VERTEX> vertices(static_cast<size_t>(n));
  MAIN_ReadPolygon(list, vertices.data());
  // The z is dropped, so the test works in plan only.
  const ads_point p = {args->resval.rpoint[0], args->resval.rpoint[1], 0};
  if (MAIN_PointOutsidePolygon(vertices.data(), n, p)) {
    acedRetNil();
  } else {
    acedRetT();
  }
  return RTNORM;
}

int PuntOnPolygon(struct resbuf* args) {
  if (!args) return Refuse(L"\nGeen argumenten toegekend !");
  if (args->restype != RT3DPOINT) return Refuse(L"\nERROR : first argument is not a point!");
  const resbuf* list = args->rbnext;
  if (!list || list->restype != RTLB) return Refuse(L"\nERROR : second argument is not a list or not nil!");
  const ads_point p = {args->resval.rpoint[0], args->resval.rpoint[1], 0};
  GRB_SEGMENT_LIST segments;
  bool first = true;
  GRB_SEGMENT s = {};
  // Items that are not 3D points are skipped; each 3D point after the first closes a segment from
  // the one before it, so four points give three segments and no closing side.
  for (const resbuf* rb = list->rbnext; rb && rb->restype != RTLE; rb = rb->rbnext) {
    if (rb->restype != RT3DPOINT) continue;
    const ads_point v = {rb->resval.rpoint[0], rb->resval.rpoint[1], 0};
    if (!first) {
      s.end[0] = v[0];
      s.end[1] = v[1];
      s.end[2] = 0;
      segments.push_back(s);
    }
    s.start[0] = v[0];
    s.start[1] = v[1];
    s.start[2] = 0;
    first = false;
  }
  bool on = false;
  for (const GRB_SEGMENT& g : segments) // every segment is tested
    if (MAIN_PointOnSegment(p, g.start, g.end) || MAIN_WithinTolerance(p, g.start, 0.001) ||
        MAIN_WithinTolerance(p, g.end, 0.001))
      on = true;
  if (on) {
    acedRetT();
  } else {
    acedRetNil();
  }
  return RTNORM;
}
