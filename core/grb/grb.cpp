// The GRB map checks: argument checks, the selection scan, the searches and
// the result lists.
#include "grb/grb.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <unordered_map>

#include "entity/entity.h"
#include "entry/barrier.h"
#include "geometry/facets.h"
#include "grb/grb_index.h"

namespace {

const double kGapProbe = 10.0;

void Say(const ACHAR* message) { acutPrintf(L"%ls", message); }

// Reports a refused call: the message, a nil result, and the given return code.
int Refuse(const ACHAR* message, int code = 0) {
  Say(message);
  acedRetNil();
  return code;
}

bool IsString(const resbuf* rb) { return rb && rb->restype == RTSTR && rb->resval.rstring; }
bool IsReal(const resbuf* rb) { return rb && rb->restype == RTREAL; }

void Copy(const double* from, double* to) {
  to[0] = from[0];
  to[1] = from[1];
  to[2] = from[2];
}

bool SameName(const ads_name a, const ads_name b) { return a[0] == b[0] && a[1] == b[1]; }

GRB_POINT PointOf(const double* p) { return {p[0], p[1], p[2]}; }

// A polyline of the selection: its name and its vertices as the data gives them.
struct Polyline {
  ads_name name;
  std::vector<POLYLINE_VERTEX> vertices;
  int flags = 0;
};

void ReadData(const resbuf* data, Polyline& line) {
  bool flagsRead = false;
  for (const resbuf* rb = data; rb; rb = rb->rbnext) {
    if (rb->restype == -2) break;
    if (rb->restype == 70 && !flagsRead) {
      line.flags = rb->resval.rint;
      flagsRead = true;
    } else if (rb->restype == 10) {
      POLYLINE_VERTEX v;
      Copy(rb->resval.rpoint, v.point);
      v.bulge = 0;
      line.vertices.push_back(v);
    }
  }
}

void SegmentsOf(const Polyline& line, int index, GRB_SEGMENT_LIST& segments) {
  const auto& v = line.vertices;
  for (size_t i = 1; i < v.size(); ++i) {
    GRB_SEGMENT s;
    Copy(v[i - 1].point, s.start);
    Copy(v[i].point, s.end);
    s.index = index;
    segments.push_back(s);
  }
  if (!ENTITY_IsOpen(line.flags) && v.size() >= 2) {
    GRB_SEGMENT s;
    Copy(v.back().point, s.start);
    Copy(v.front().point, s.end);
    s.index = index;
    segments.push_back(s);
  }
}

// Selects with the filter and reads every entity of the set in order. A failed
// or empty selection answers true with no polyline; a failure to name or read an
// entity, or a refusal by `each`, prints its message, releases the set and
// answers false.
bool Scan(const resbuf* filter, std::vector<Polyline>& lines,
          const std::function<bool(const Polyline&)>& each = nullptr) {
  lines.clear();
  MAIN_OwnedSet ss;
  if (acedSSGet(L"_X", nullptr, nullptr, filter, ss.name) != RTNORM) return true;
  ss.held = true;
  int32_t length = 0;
  if (acedSSLength(ss.name, &length) != RTNORM) length = 0;
  for (int32_t i = 0; i < length; ++i) {
    Polyline line;
    if (acedSSName(ss.name, i, line.name) != RTNORM) {
      Say(L"\nError using ads_ssname");
      return false;
    }
    const MAIN_OwnedResbuf data(acdbEntGet(line.name));
    if (!data.head) {
      Say(L"\nError using ads_entget");
      return false;
    }
    ReadData(data.head, line);
    if (each && !each(line)) return false;
    lines.push_back(std::move(line));
  }
  return true;
}

void ReturnPoints(const std::vector<GRB_POINT>& points) {
  if (points.empty()) {
    acedRetNil();
    return;
  }
  MAIN_OwnedResbuf list;
  resbuf* tail = nullptr;
  for (const GRB_POINT& p : points) {
    resbuf* rb = MAIN_Allocated(acutNewRb(RTPOINT));
    rb->resval.rpoint[0] = p.x;
    rb->resval.rpoint[1] = p.y;
    rb->resval.rpoint[2] = 0;
    if (tail) tail->rbnext = rb;
    else list.head = rb;
    tail = rb;
  }
  acedRetList(list.head);
}

// The selection filter of the polylines to check; a null from the host is a lack of memory.
resbuf* Filter(const ACHAR* layer, const ACHAR* linetype) {
  if (linetype) return MAIN_Allocated(acutBuildList(RTDXF0, L"LWPOLYLINE", 6, linetype, 8, layer, 67, 0, 0));
  if (layer) return MAIN_Allocated(acutBuildList(RTDXF0, L"LWPOLYLINE", 8, layer, 67, 0, 0));
  return MAIN_Allocated(acutBuildList(RTDXF0, L"LWPOLYLINE", 67, 0, 0));
}

std::vector<GRB_BOX> Boxes(const GRB_SEGMENT_LIST& segments, double margin, double relative) {
  std::vector<GRB_BOX> boxes;
  boxes.reserve(segments.size());
  for (const GRB_SEGMENT& s : segments)
    boxes.push_back(GRB_BoxOf(s.start, s.end, margin + relative * acutDistance(s.start, s.end)));
  return boxes;
}

// Widening of a segment's box that covers where the host may place an
// intersection on it: its parameter tolerance and the gap it allows between the
// two lines, both relative to the segment lengths.
const double kIntersectionSlack = 1e-9;
const double kIntersectionRelative = 2e-6;

bool WithinAny(const GRB_SEGMENT& a, const GRB_SEGMENT& b, double tolerance) {
  return MAIN_WithinTolerance(a.start, b.start, tolerance) || MAIN_WithinTolerance(a.start, b.end, tolerance) ||
         MAIN_WithinTolerance(a.end, b.start, tolerance) || MAIN_WithinTolerance(a.end, b.end, tolerance);
}

void SelfCrossingPair(const GRB_SEGMENT& a, const GRB_SEGMENT& b, double tolerance, std::vector<GRB_POINT>& found) {
  if (WithinAny(a, b, tolerance)) return;
  ads_point x;
  if (acdbInters(a.start, a.end, b.start, b.end, 1, x) == RTNORM) found.push_back(PointOf(x));
}

// ---- the gap check ---------------------------------------------------------------------

struct GapPoint {
  ads_point at; // z 0
  int line;     // index of its polyline
  short flag;   // 1 on its polyline's first and last point
};

struct GapCandidate {
  GRB_POINT at;
  int line;
  ads_name other;
};

// Step 4 of the gap rule for one segment: calls `hit` for each way the point
// becomes a candidate (the probe square to the segment, then each segment end).
template <class Hit>
void GapTests(const GapPoint& p, const GRB_SEGMENT& s, double minimum, double maximum, Hit hit) {
  const double a = acutAngle(s.end, s.start) + 1.5707963267948966;
  ads_point q1, q2, f;
  acutPolar(p.at, a, kGapProbe, q1);
  acutPolar(p.at, a + 3.141592, kGapProbe, q2);
  const auto between = [&](double d) { return minimum < d && d < maximum; };
  if (acdbInters(s.start, s.end, q1, q2, 1, f) == RTNORM && between(acutDistance(p.at, f))) hit();
  if (p.flag == 1) {
    if (between(acutDistance(p.at, s.start))) hit();
    if (between(acutDistance(p.at, s.end))) hit();
  }
}

// Steps 2 to 4 for one point, through the host's window selection. False after
// a failure (message printed, window released).
bool GapPointThroughWindow(const GapPoint& p, const Polyline& own, double minimum, double maximum, const resbuf* filter,
                           std::vector<GapCandidate>& found) {
  const ads_point lo = {p.at[0] - 2 * maximum, p.at[1] - 2 * maximum, 0};
  const ads_point hi = {p.at[0] + 2 * maximum, p.at[1] + 2 * maximum, 0};
  MAIN_OwnedSet window;
  if (acedSSGet(L"_C", lo, hi, filter, window.name) != RTNORM) return true;
  window.held = true;
  int32_t length = 0;
  if (acedSSLength(window.name, &length) != RTNORM) length = 0;
  GRB_SEGMENT_LIST segments;
  for (int32_t i = 0; i < length; ++i) {
    ads_name other;
    if (acedSSName(window.name, i, other) != RTNORM) {
      Say(L"\nError using sds_ssname");
      return false;
    }
    if (SameName(other, own.name)) continue;
    const MAIN_OwnedResbuf data(acdbEntGet(other));
    if (!data.head) {
      Say(L"\nError using sds_entget");
      return false;
    }
    segments.clear();
    GRB_SegmentsOfData(data.head, 0, segments);
    for (const GRB_SEGMENT& s : segments)
      GapTests(p, s, minimum, maximum, [&] {
        GapCandidate c;
        c.at = PointOf(p.at);
        c.line = p.line;
        c.other[0] = other[0];
        c.other[1] = other[1];
        found.push_back(c);
      });
  }
  return true;
}

} // namespace

// ---- searches ------------------------------------------------------------------------

std::vector<size_t> GRB_DedupeIndices(const std::vector<GRB_POINT>& found, double tolerance) {
  std::vector<size_t> kept;
  // A distance is never below zero: at or below zero, or NaN, no point lies
  // closer than the tolerance to another, and every point is kept.
  if (!(tolerance > 0)) {
    kept.reserve(found.size());
    for (size_t i = 0; i < found.size(); ++i) kept.push_back(i);
    return kept;
  }
  const auto close = [&](size_t a, size_t b) {
    const ads_point p = {found[a].x, found[a].y, found[a].z}, q = {found[b].x, found[b].y, found[b].z};
    return MAIN_WithinTolerance(p, q, tolerance);
  };
  // At +inf every finite distance is within. The host squares the differences,
  // so a finite distance stays below 2^512: cells of 2^513 hold every point
  // within of another in the same or a neighbouring cell, as cells of the
  // tolerance's size do for a finite tolerance.
  const double cell = std::isinf(tolerance) ? std::ldexp(1.0, 513) : tolerance;
  // Kept points by cells of the tolerance's size: a point closer than the
  // tolerance lies in the same or a neighbouring cell. Points too far out for a
  // cell number are compared with every kept point.
  const double limit = 1e15;
  std::unordered_map<uint64_t, std::vector<size_t>> cells;
  std::vector<size_t> outside;
  const auto key = [](int64_t x, int64_t y) {
    return (static_cast<uint64_t>(x) << 32) ^ static_cast<uint64_t>(y) * 0x9E3779B97F4A7C15ull;
  };
  for (size_t i = 0; i < found.size(); ++i) {
    const GRB_POINT& f = found[i];
    // A point with a coordinate that is not finite is at no finite distance
    // from any point: it is kept and is never near another.
    if (!std::isfinite(f.x) || !std::isfinite(f.y) || !std::isfinite(f.z)) {
      kept.push_back(i);
      continue;
    }
    const double cx = std::floor(f.x / cell), cy = std::floor(f.y / cell);
    const bool inGrid = std::fabs(cx) < limit && std::fabs(cy) < limit;
    bool seen = false;
    const auto check = [&](const std::vector<size_t>& list) {
      for (size_t k : list)
        if (close(i, k)) {
          seen = true;
          return;
        }
    };
    if (inGrid) {
      const int64_t x = static_cast<int64_t>(cx), y = static_cast<int64_t>(cy);
      for (int64_t dy = -1; dy <= 1 && !seen; ++dy)
        for (int64_t dx = -1; dx <= 1 && !seen; ++dx) {
          const auto it = cells.find(key(x + dx, y + dy));
          if (it == cells.end()) continue;
          // Keys may collide: the exact test decides.
          check(it->second);
        }
      if (!seen) check(outside);
      if (!seen) {
        cells[key(x, y)].push_back(i);
        kept.push_back(i);
      }
    } else {
      check(kept);
      if (!seen) {
        outside.push_back(i);
        kept.push_back(i);
      }
    }
  }
  std::sort(kept.begin(), kept.end());
  return kept;
}

std::vector<GRB_POINT> GRB_Dedupe(const std::vector<GRB_POINT>& found, double tolerance) {
  std::vector<GRB_POINT> out;
  for (size_t i : GRB_DedupeIndices(found, tolerance)) out.push_back(found[i]);
  return out;
}

int GRB_SegmentsOfData(const struct resbuf* data, int index, GRB_SEGMENT_LIST& segments) {
  Polyline line;
  ReadData(data, line);
  SegmentsOf(line, index, segments);
  return static_cast<int>(line.vertices.size());
}

void GRB_FindPseudoNodes(const GRB_SEGMENT_LIST& ends, double tolerance, std::vector<GRB_POINT>& found) {
  // A distance is never below zero: at or below zero, or NaN, no end meets
  // another, not even its own polyline's.
  if (!(tolerance > 0)) return;
  std::vector<GRB_BOX> boxes;
  for (const GRB_SEGMENT& e : ends) {
    boxes.push_back(GRB_BoxOf(e.start, e.start, 0));
    boxes.push_back(GRB_BoxOf(e.end, e.end, 0));
  }
  const GRB_Grid grid(boxes);
  // At +inf the box around an end is every box: the polylines are walked in
  // order. Only a count of exactly two matters, so a walk stops at three.
  const bool everyLine = std::isinf(tolerance);
  std::vector<int> near;
  for (const GRB_SEGMENT& line : ends) {
    for (const double* e : {line.start, line.end}) {
      const auto meets = [&](const GRB_SEGMENT& o) {
        return MAIN_WithinTolerance(e, o.start, tolerance) || MAIN_WithinTolerance(e, o.end, tolerance);
      };
      int count = 0;
      if (everyLine) {
        for (const GRB_SEGMENT& o : ends)
          if (meets(o) && ++count > 2) break;
      } else {
        grid.Query(GRB_BoxOf(e, e, tolerance), near);
        int last = -1;
        for (int k : near) {
          const int other = k / 2; // both ends of a polyline come one after the other
          if (other == last) continue;
          last = other;
          if (meets(ends[static_cast<size_t>(other)]) && ++count > 2) break;
        }
      }
      if (count == 2) found.push_back(PointOf(e));
    }
  }
}

void GRB_FindSelfCrossings(const GRB_SEGMENT_LIST& segments, double tolerance, std::vector<GRB_POINT>& found) {
  const size_t n = segments.size();
  if (n < 32) {
    for (size_t i = 0; i < n; ++i)
      for (size_t j = 0; j < n; ++j) SelfCrossingPair(segments[i], segments[j], tolerance, found);
    return;
  }
  const auto boxes = Boxes(segments, kIntersectionSlack, kIntersectionRelative);
  const GRB_Grid grid(boxes);
  std::vector<int> near;
  for (size_t i = 0; i < n; ++i) {
    grid.Query(boxes[i], near);
    for (int j : near) SelfCrossingPair(segments[i], segments[static_cast<size_t>(j)], tolerance, found);
  }
}

void GRB_FindDuplicates(const GRB_SEGMENT_LIST& segments, std::vector<GRB_POINT>& found) {
  // A point on a segment (MAIN_PointOnSegment) lies within 0.001 of an end, or
  // within 0.005 of the segment itself; the boxes keep a margin of 0.01.
  const GRB_Grid grid(Boxes(segments, 0.01, 0));
  std::vector<int> near;
  for (size_t i = 0; i < segments.size(); ++i) {
    const GRB_SEGMENT& b = segments[i];
    grid.Query(GRB_BoxOf(b.start, b.end, 0), near);
    for (int j : near) {
      if (static_cast<size_t>(j) == i) continue;
      const GRB_SEGMENT& g = segments[static_cast<size_t>(j)];
      if (MAIN_PointOnSegment(b.start, g.start, g.end) && MAIN_PointOnSegment(b.end, g.start, g.end)) {
        ads_point mid;
        MAIN_MidPoint(b.start, b.end, mid);
        found.push_back(PointOf(mid));
      }
    }
  }
}

void GRB_FindCrossings(const GRB_SEGMENT_LIST& segments, std::vector<GRB_POINT>& found) {
  const auto boxes = Boxes(segments, kIntersectionSlack, kIntersectionRelative);
  const GRB_Grid grid(boxes);
  std::vector<int> near;
  for (size_t i = 0; i < segments.size(); ++i) {
    const GRB_SEGMENT& a = segments[i];
    grid.Query(boxes[i], near);
    for (int j : near) {
      const GRB_SEGMENT& b = segments[static_cast<size_t>(j)];
      if (a.index == b.index) continue;
      ads_point x;
      if (acdbInters(a.start, a.end, b.start, b.end, 1, x) != RTNORM) continue;
      const bool endOfA = MAIN_WithinTolerance(x, a.start, 0.001) || MAIN_WithinTolerance(x, a.end, 0.001);
      const bool endOfB = MAIN_WithinTolerance(x, b.start, 0.001) || MAIN_WithinTolerance(x, b.end, 0.001);
      if (!(endOfA && endOfB)) found.push_back(PointOf(x));
    }
  }
}

// ---- LISP functions ----------------------------------------------------------------------

int Sarvik_GRB_pseudo(struct resbuf* args) {
  if (!args) return Refuse(L"\nERROR: no arguments expected !");
  const resbuf* linetype = args->rbnext;
  const resbuf* tolerance = linetype ? linetype->rbnext : nullptr;
  const ACHAR* message = nullptr;
  if (!IsString(args)) message = L"\nERROR: first argument is not a string representing layer !";
  else if (!IsString(linetype)) message = L"\nERROR: second argument is not a string representing linetype !";
  else if (!IsReal(tolerance)) message = L"\nERROR: third argument is not a real representing tolerance !";
  if (message) return Refuse(message);
  const double tol = tolerance->resval.rreal;
  std::vector<Polyline> lines;
  const bool read = Scan(MAIN_OwnedResbuf(Filter(args->resval.rstring, linetype->resval.rstring)).head, lines);
  if (!read) {
    acedRetNil();
    return RTNORM;
  }
  GRB_SEGMENT_LIST ends;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].vertices.empty()) continue;
    GRB_SEGMENT e;
    Copy(lines[i].vertices.front().point, e.start);
    Copy(lines[i].vertices.back().point, e.end);
    e.index = static_cast<int>(i);
    ends.push_back(e);
  }
  std::vector<GRB_POINT> found;
  GRB_FindPseudoNodes(ends, tol, found);
  ReturnPoints(GRB_Dedupe(found, tol));
  return RTNORM;
}

int Sarvik_GRB_zelfkruisend(struct resbuf* args) {
  if (!args) return Refuse(L"\nERROR: no arguments expected !");
  if (!IsReal(args)) return Refuse(L"\nERROR: first argument is not a real representing tolerance !");
  const double tol = args->resval.rreal;
  std::vector<Polyline> lines;
  const bool read = Scan(MAIN_OwnedResbuf(Filter(nullptr, nullptr)).head, lines);
  if (!read) {
    acedRetNil();
    return RTNORM;
  }
  std::vector<GRB_POINT> found;
  GRB_SEGMENT_LIST segments;
  for (size_t i = 0; i < lines.size(); ++i) {
    segments.clear();
    SegmentsOf(lines[i], static_cast<int>(i), segments);
    GRB_FindSelfCrossings(segments, tol, found);
  }
  ReturnPoints(GRB_Dedupe(found, tol));
  return RTNORM;
}

namespace {

// The selection of one layer as one segment list; false after a failed read.
bool LayerSegments(const ACHAR* layer, bool withoutDot, GRB_SEGMENT_LIST& segments) {
  const MAIN_OwnedResbuf filter(withoutDot ? MAIN_Allocated(acutBuildList(RTDXF0, L"LWPOLYLINE", -4, L"<NOT", 6, L"DOT",
                                                                          -4, L"NOT>", 8, layer, 67, 0, 0))
                                           : Filter(layer, nullptr));
  std::vector<Polyline> lines;
  if (!Scan(filter.head, lines)) return false;
  for (size_t i = 0; i < lines.size(); ++i) SegmentsOf(lines[i], static_cast<int>(i), segments);
  return true;
}

// The points `find` reports among the segments of the layer named by the first
// argument, with the points within 0.001 of one another given once; `refused` is
// what a wrong argument answers.
int PointsOnLayer(const resbuf* args, bool withoutDot, void (*find)(const GRB_SEGMENT_LIST&, std::vector<GRB_POINT>&),
                  int refused) {
  if (!args) return Refuse(L"\nERROR: arguments expected !", refused);
  if (!IsString(args)) return Refuse(L"\nERROR: first argument is not a string representing layer !", refused);
  GRB_SEGMENT_LIST segments;
  if (!LayerSegments(args->resval.rstring, withoutDot, segments)) {
    acedRetNil();
    return RTNORM;
  }
  std::vector<GRB_POINT> found;
  find(segments, found);
  ReturnPoints(GRB_Dedupe(found, 0.001));
  return RTNORM;
}

} // namespace

int Sarvik_GRB_duplicate(struct resbuf* args) { return PointsOnLayer(args, false, GRB_FindDuplicates, 0); }

int Sarvik_GRB_kruisend(struct resbuf* args) { return PointsOnLayer(args, true, GRB_FindCrossings, RTNORM); }

int Sarvik_GRB_gap(struct resbuf* args) {
  if (!args) return Refuse(L"\nERROR: no arguments expected !");
  const resbuf* minArg = args->rbnext;
  const resbuf* maxArg = minArg ? minArg->rbnext : nullptr;
  const ACHAR* message = nullptr;
  if (!IsString(args)) message = L"\nERROR: first argument is not a string representing layer !";
  else if (!IsReal(minArg)) message = L"\nERROR: second argument is not a real representing minimum tolerance !";
  else if (!IsReal(maxArg)) message = L"\nERROR: third argument is not a real representing maximum tolerance !";
  if (message) return Refuse(message);
  const double minimum = minArg->resval.rreal, maximum = maxArg->resval.rreal;
  const MAIN_OwnedResbuf filter(Filter(args->resval.rstring, nullptr));

  // Step 1: the points of every polyline, with their end flags.
  std::vector<GapPoint> points;
  int index = 0;
  std::vector<Polyline> lines;
  const bool read = Scan(filter.head, lines, [&](const Polyline& line) {
    const MAIN_OwnedResbuf list(MAIN_PointListCurvedLwPolyline(line.name));
    if (!list.head) {
      Say(L"\nError using MAIN_PointListCurvedLwPolyline");
      return false;
    }
    short flag = 0;
    for (const resbuf* rb = list.head; rb; rb = rb->rbnext) {
      if (rb->restype == RTSHORT) {
        flag = static_cast<short>(rb->resval.rint);
      } else if (rb->restype == RTPOINT) {
        GapPoint p;
        p.at[0] = rb->resval.rpoint[0];
        p.at[1] = rb->resval.rpoint[1];
        p.at[2] = 0;
        p.line = index;
        p.flag = flag;
        points.push_back(p);
      }
    }
    ++index;
    return true;
  });
  if (!read) {
    acedRetNil();
    return RTNORM;
  }

  // Steps 2 to 4. A point can only become a candidate through a segment of
  // another polyline of the layer that comes within the maximum of it; the
  // host's window selection and the walk over its polylines run only for the
  // points that have one, and they decide.
  std::vector<GapCandidate> found;
  if (minimum < maximum) {
    GRB_SEGMENT_LIST segments;
    for (size_t i = 0; i < lines.size(); ++i) SegmentsOf(lines[i], static_cast<int>(i), segments);
    // The probe is 20 long: the host may place its intersection up to a
    // millionth of that off the segment.
    const GRB_Grid grid(Boxes(segments, 1e-4, kIntersectionRelative));
    std::vector<int> near;
    for (const GapPoint& p : points) {
      grid.Query(GRB_BoxOf(p.at, p.at, maximum), near);
      bool possible = false;
      for (int j : near) {
        const GRB_SEGMENT& s = segments[static_cast<size_t>(j)];
        if (s.index == p.line) continue;
        GapTests(p, s, minimum, maximum, [&] { possible = true; });
        if (possible) break;
      }
      if (possible &&
          !GapPointThroughWindow(p, lines[static_cast<size_t>(p.line)], minimum, maximum, filter.head, found)) {
        acedRetNil();
        return RTNORM;
      }
    }
  }

  std::vector<GRB_POINT> at;
  for (const GapCandidate& c : found) at.push_back(c.at);
  const std::vector<size_t> kept = GRB_DedupeIndices(at, 0.001);
  if (kept.empty()) {
    acedRetNil();
    return RTNORM;
  }
  MAIN_OwnedResbuf list;
  resbuf** tail = &list.head; // appended at the end kept: one pass, however many gaps
  for (size_t i : kept) {
    const GapCandidate& c = found[i];
    const ads_point p = {c.at.x, c.at.y, 0};
    *tail = MAIN_Allocated(
        acutBuildList(RTLB, RTPOINT, p, RTENAME, lines[static_cast<size_t>(c.line)].name, RTENAME, c.other, RTLE, 0));
    while (*tail) tail = &(*tail)->rbnext;
  }
  acedRetList(list.head);
  return RTNORM;
}
