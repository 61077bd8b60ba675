#pragma once
// Polylines drawn into simhost's current drawing for the reader and check tests.
#include <initializer_list>
#include <string>

#include "entity/entity.h"
#include "simhost/host.h"

namespace polyline_test {

// One vertex: x, y, z and the bulge of the segment that starts there.
struct V {
  double x, y, z = 0, bulge = 0;
};

inline bool Made(resbuf* list) {
  const int rc = acdbEntMake(list);
  acutRelRb(list);
  return rc == RTNORM;
}

// A LWPOLYLINE (`flags` group 70) on `layer`, with its own linetype when one is given.
inline bool LwPolyline(std::initializer_list<V> vertices, int flags = 0, const ACHAR* layer = L"0",
                       const ACHAR* linetype = nullptr) {
  resbuf* list = acutBuildList(RTDXF0, L"LWPOLYLINE", 8, layer, 70, flags, 0);
  if (linetype) MAIN_AppendResbuf(&list, acutBuildList(6, linetype, 0));
  for (const V& v : vertices) {
    const ads_point p = {v.x, v.y, v.z};
    MAIN_AppendResbuf(&list, acutBuildList(10, p, 42, v.bulge, 0));
  }
  return Made(list);
}

// A heavy POLYLINE with its VERTEX entities and SEQEND (flags 8 make it a 3D polyline).
inline bool Polyline(std::initializer_list<V> vertices, int flags = 0) {
  if (!Made(acutBuildList(RTDXF0, L"POLYLINE", 66, 1, 70, flags, 0))) return false;
  for (const V& v : vertices) {
    const ads_point p = {v.x, v.y, v.z};
    if (!Made(acutBuildList(RTDXF0, L"VERTEX", 10, p, 42, v.bulge, 0))) return false;
  }
  return Made(acutBuildList(RTDXF0, L"SEQEND", 0));
}

inline bool Line(double x1, double y1, double x2, double y2) {
  const ads_point a = {x1, y1, 0}, b = {x2, y2, 0};
  return Made(acutBuildList(RTDXF0, L"LINE", 10, a, 11, b, 0));
}

// The main entity made last.
inline void Last(ads_name name) { acdbEntLast(name); }

} // namespace polyline_test
