// Polyline readers and the bulge geometry they share.
#include "polyline/polyline.h"

#include <array>
#include <cmath>
#include <cstring>

#include "entry/barrier.h"

namespace {

// kPi and kTwoPi serve the arc formulas of MAIN_BulgeArc and the quadrant offsets of
// MAIN_BearingFromNorth.
const double kPi = 3.141592653589793;
const double kTwoPi = 6.283185307179586;

// Decides the kind by the first group 0 item only, because the loop answers there. A later group 0
// is never looked at, and a chain with no group 0, or with a null string, is of no kind.
bool IsType(const resbuf* data, const ACHAR* type) {
  for (const resbuf* rb = data; rb; rb = rb->rbnext)
    if (rb->restype == 0) return rb->resval.rstring && std::wcscmp(rb->resval.rstring, type) == 0;
  return false;
}

// Copies all three coordinates, z included, which is how the segment readers keep a heavy
// polyline's vertex heights.
void Copy(const double* from, double* to) {
  to[0] = from[0];
  to[1] = from[1];
  to[2] = from[2];
}

// Appends one item to the chain whose last item is *tail. A null item (the
// host's allocation answered null) is a lack of memory.
void Append(resbuf** head, resbuf** tail, resbuf* item) {
  // MAIN_Allocated runs before any link is made, so a null item never enters the chain. The first
  // item goes onto head through MAIN_AppendResbuf; each later one is linked directly after *tail.
  MAIN_Allocated(item);
  if (*tail) {
    (*tail)->rbnext = item;
  } else {
    MAIN_AppendResbuf(head, item);
  }
  *tail = item;
}

// Answers null when the host gives no buffer. z is set to 0 whatever p holds, so every listed
// point is flat.
resbuf* Point2D(const double* p) {
  resbuf* rb = acutNewRb(RTPOINT);
  if (!rb) return nullptr;
  rb->resval.rpoint[0] = p[0];
  rb->resval.rpoint[1] = p[1];
  rb->resval.rpoint[2] = 0.0;
  return rb;
}

// Answers null when the host gives no buffer, which Append then treats as a lack of memory.
resbuf* Flag(short value) {
  resbuf* rb = acutNewRb(RTSHORT);
  if (rb) rb->resval.rint = value;
  return rb;
}

// The points that stand for the segment P to Q with bulge b: P alone when b is
// 0, else `steps` points on the arc from P (Q excluded). Each step turns by
// A / `divisor`, or, when `curved`, as MAIN_PointListCurvedLwPolyline counts.
void SegmentPoints(const double* p, const double* q, double bulge, bool curved,
                   std::vector<std::array<double, 3>>& out) {
  // A straight segment is represented by its start alone; the next segment, or EmittedPoints, adds
  // the end.
  if (bulge == 0) {
    out.push_back({p[0], p[1], p[2]});
    return;
  }
  BULGE_ARC arc;
  MAIN_BulgeArc(&arc, bulge, p, q);
  // Plain lists take ten equal steps, so a half circle (A = pi) turns pi/10 per point.
  int steps = 10;
  double step = arc.angle / 10;
  // Curved lists take two steps unless A / 2 exceeds 2; then they take the whole part of A / 2.
  // For example, 4 atan(10) = 5.88 gives 2.94, still two steps, while 4 atan(20) = 6.08 gives
  // 3.04, so three steps of A / 3.
  if (curved) {
    steps = 2;
    step = arc.angle / 2;
    if (arc.angle / 2 > 2) { // at most 2 pi / 2, so the count stays small
      steps = static_cast<int>(arc.angle / 2);
      step = arc.angle / steps;
    }
  }
  const ads_point centre = {arc.centreX, arc.centreY, arc.centreZ};
  // Steps are counted from the start's angle about the centre; a positive bulge adds them and a
  // negative one subtracts them. For (0,0) to (10,0) with bulge 1, the centre is (5,0) and the
  // start angle is pi, so the plain points lie at pi, 1.1 pi and so on up to 1.9 pi, all below the
  // chord.
  const double start = acutAngle(centre, p);
  const double turn = bulge > 0 ? 1.0 : -1.0;
  for (int i = 0; i < steps; ++i) {
    ads_point at;
    acutPolar(centre, start + i * turn * step, arc.radius, at);
    // The point takes the centre's z, which MAIN_BulgeArc always sets to 0.
    at[2] = centre[2];
    out.push_back({at[0], at[1], at[2]});
  }
}

// The emitted points of a polyline, in order: each segment's points, then the last vertex.
std::vector<std::array<double, 3>> EmittedPoints(const std::vector<POLYLINE_VERTEX>& vertices, bool curved) {
  std::vector<std::array<double, 3>> out;
  // Each segment uses the bulge stored on its start vertex. The last vertex's bulge is never used,
  // so nothing follows a closing segment.
  for (size_t i = 1; i < vertices.size(); ++i)
    SegmentPoints(vertices[i - 1].point, vertices[i].point, vertices[i - 1].bulge, curved, out);
  // SegmentPoints never emits Q, so without this step the end of the last segment would be lost.
  // An empty vertex list gives no point at all.
  if (!vertices.empty()) {
    const double* last = vertices.back().point;
    out.push_back({last[0], last[1], last[2]});
  }
  return out;
}

resbuf* PointList(const ads_name entity, bool heavy) {
  std::vector<POLYLINE_VERTEX> vertices;
  // A name of the wrong kind, or one that cannot be read, answers null before any buffer is made.
  if (!MAIN_ReadPolylineVertices(entity, heavy, vertices)) return nullptr;
  MAIN_OwnedResbuf list;
  resbuf* tail = nullptr;
  // Points are linked in order onto list.head. Release then hands the whole chain to the caller,
  // who frees it with acutRelRb.
  for (const auto& p : EmittedPoints(vertices, false)) Append(&list.head, &tail, Point2D(p.data()));
  return list.Release();
}

int ReadVertexList(const ads_name entity, bool heavy, SVK_ENTITY& list) {
  // The list is emptied before the read, so a failed read leaves it empty while the function still
  // answers 1.
  list.clear();
  std::vector<POLYLINE_VERTEX> vertices;
  if (!MAIN_ReadPolylineVertices(entity, heavy, vertices)) return 1;
  // Chainage is the running length to each vertex, stored before the segment that starts there is
  // added. For example, vertices (0,0), (3,4) and (3,10) get 0, 5 and 11.
  double chainage = 0;
  for (size_t i = 0; i < vertices.size(); ++i) {
    const POLYLINE_VERTEX& v = vertices[i];
    list.push_back({v.point[0], v.point[1], v.point[2], v.bulge, chainage});
    // The last vertex's bulge adds no length, so a closed polyline's closing segment is not
    // measured.
    if (i + 1 == vertices.size()) break;
    const double* next = vertices[i + 1].point;
    if (v.bulge != 0) {
      BULGE_ARC arc;
      // A bulged segment adds its arc length; for example, a half circle on a chord of 10 adds 5
      // pi. A straight segment adds its acutDistance in 3D, so (0,0,0) to (3,4,12) adds 13.
      chainage += MAIN_BulgeArc(&arc, v.bulge, v.point, next)->arcLength;
    } else {
      chainage += acutDistance(v.point, next);
    }
  }
  return 1;
}

void AppendSegments(const std::vector<POLYLINE_VERTEX>& vertices, GRB_SEGMENT_LIST& segments) {
  for (size_t i = 1; i < vertices.size(); ++i) {
    // Zero-initialised, so each segment's index is 0; the pair's bulge is not consulted.
    GRB_SEGMENT s = {};
    Copy(vertices[i - 1].point, s.start);
    Copy(vertices[i].point, s.end);
    segments.push_back(s);
  }
}

} // namespace

// Only bit 0 counts: 1, 9 and 129 are closed, while 0, 2, 8 and 128 are open.
int ENTITY_IsOpen(int flags) { return (flags & 1) ? 0 : 1; }

// Halves each coordinate sum and always answers 1, so the answer carries no status.
int MAIN_MidPoint(const ads_point a, const ads_point b, ads_point out) {
  out[0] = (a[0] + b[0]) / 2;
  out[1] = (a[1] + b[1]) / 2;
  out[2] = (a[2] + b[2]) / 2;
  return 1;
}

int MAIN_MidPoint2D(const ads_point a, const ads_point b, ads_point out) {
  out[0] = (a[0] + b[0]) / 2;
  out[1] = (a[1] + b[1]) / 2;
  out[2] = 0;
  return 1;
}

// Bulge b is tan(A/4), so A = 2 (pi - 2 atan(1/|b|)), which equals 4 atan(|b|). Bulge 1 gives pi,
// and tan(pi/8) gives a quarter circle. Both callers in this file test for a bulge of 0 before
// calling.
BULGE_ARC* MAIN_BulgeArc(BULGE_ARC* arc, double bulge, const ads_point p, const ads_point q) {
  const double chord = acutDistance(p, q);
  const double chordAngle = acutAngle(p, q);
  const double angle = (kPi - 2 * std::atan(1 / std::fabs(bulge))) * 2;
  // R = (c/2) / sin(A/2) and T = (c/2) / cos(A/2). For a chord of 10 and A = pi/2, both come to 5
  // sqrt 2.
  const double radius = (chord / 2) / std::sin(angle / 2);
  const double tangent = (chord / 2) / std::cos(angle / 2);
  arc->radius = radius;
  arc->angle = angle;
  // baseAngle turns negative once A exceeds pi, which moves the centre to the other side of the
  // chord.
  arc->baseAngle = (kPi - angle) / 2;
  arc->external = std::sqrt(radius * radius + tangent * tangent) - radius;
  arc->chordAngle = chordAngle;
  arc->chord = chord;
  // This equals R A, since R * 2 pi * (A/2) / pi simplifies to it.
  arc->arcLength = radius * kTwoPi * (angle / 2) / kPi;
  arc->tangent = tangent;
  // Seen from P, the centre lies baseAngle off the chord direction: to the left for a non-negative
  // bulge, to the right for a negative one. For chord (0,0)-(10,0) with bulge tan(pi/8), the
  // direction is pi/4 and the distance 5 sqrt 2, giving centre (5,5); with -tan(pi/8) the centre
  // is (5,-5).
  const double direction = bulge >= 0 ? chordAngle + arc->baseAngle : chordAngle - arc->baseAngle;
  ads_point centre;
  acutPolar(p, direction, radius, centre);
  arc->centreX = centre[0];
  arc->centreY = centre[1];
  // z is 0 whatever the heights of P and Q.
  arc->centreZ = 0;
  return arc;
}

bool MAIN_ReadPolylineVertices(const ads_name entity, bool heavy, std::vector<POLYLINE_VERTEX>& vertices, int* flags) {
  vertices.clear();
  MAIN_OwnedResbuf data(acdbEntGet(entity));
  if (!data.head) return false;
  // The heavy reader requires POLYLINE and the light one LWPOLYLINE, so a LINE, a VERTEX or the
  // other kind answers false before any walk.
  if (!IsType(data.head, heavy ? L"POLYLINE" : L"LWPOLYLINE")) return false;
  // The bulge in force carries over: a vertex starts with the previous 42 and takes its own when a
  // 42 follows its 10.
  double bulge = 0;
  bool flagsRead = false;
  for (const resbuf* rb = data.head; rb; rb = rb->rbnext) {
    // Only the first 70 is taken; flagsRead keeps any later 70 from overwriting it.
    if (rb->restype == 70 && flags && !flagsRead) {
      *flags = rb->resval.rint;
      flagsRead = true;
    }
    // A heavy header holds no vertices, so this loop only reads its flags.
    if (heavy) continue;
    // Stops at the first -2 item, so nothing from that item on is read as a vertex.
    if (rb->restype == -2) break;
    if (rb->restype == 10) {
      POLYLINE_VERTEX v;
      Copy(rb->resval.rpoint, v.point);
      v.bulge = bulge;
      vertices.push_back(v);
    } else if (rb->restype == 42) {
      bulge = rb->resval.rreal;
      if (!vertices.empty()) vertices.back().bulge = bulge;
    }
  }
  // The header's list is freed here, before the walk reads the following entities one at a time.
  acutRelRb(data.Release());
  if (!heavy) return true;

  // The walk starts from the header's own name and advances current by one entity per pass.
  ads_name current = {entity[0], entity[1]};
  for (;;) {
    ads_name next;
    if (acdbEntNext(current, next) != RTNORM) break;
    current[0] = next[0];
    current[1] = next[1];
    const MAIN_OwnedResbuf vertex(acdbEntGet(current));
    if (!vertex.head) break;
    // The SEQEND, or something that does not belong to the polyline.
    if (!IsType(vertex.head, L"VERTEX")) break;
    // Only the first 10 of a VERTEX is taken as its point, and a 42 counts only after that point.
    // A VERTEX without a 10 adds nothing.
    bool pointRead = false;
    for (const resbuf* rb = vertex.head; rb; rb = rb->rbnext) {
      if (rb->restype == 10 && !pointRead) {
        POLYLINE_VERTEX v;
        Copy(rb->resval.rpoint, v.point);
        v.bulge = bulge;
        vertices.push_back(v);
        pointRead = true;
      } else if (rb->restype == 42 && pointRead) {
        bulge = rb->resval.rreal;
        vertices.back().bulge = bulge;
      }
    }
  }
  return true;
}

struct resbuf* MAIN_PointListLwPolyline(const ads_name entity) {
  return PointList(entity, false);
}

struct resbuf* MAIN_PointListPolyline(const ads_name entity) {
  return PointList(entity, true);
}

struct resbuf* MAIN_PointListCurvedLwPolyline(const ads_name entity) {
  std::vector<POLYLINE_VERTEX> vertices;
  if (!MAIN_ReadPolylineVertices(entity, false, vertices)) return nullptr;
  const auto points = EmittedPoints(vertices, true);
  MAIN_OwnedResbuf list;
  resbuf* tail = nullptr;
  for (size_t i = 0; i < points.size(); ++i) {
    // Flag 1 marks the first and last points. With a single point both conditions hold, so a
    // one-vertex LWPOLYLINE gives the single pair 1, (4,5).
    Append(&list.head, &tail, Flag(i == 0 || i + 1 == points.size() ? 1 : 0));
    Append(&list.head, &tail, Point2D(points[i].data()));
  }
  return list.Release();
}

int ENTITY_ReadLwPolyline(const ads_name entity, SVK_ENTITY& vertices) {
  return ReadVertexList(entity, false, vertices);
}

int ENTITY_ReadPolyline(const ads_name entity, SVK_ENTITY& vertices) { return ReadVertexList(entity, true, vertices); }

int MAIN_SegmentListLwPolyline(const ads_name entity, GRB_SEGMENT_LIST& segments) {
  segments.clear();
  std::vector<POLYLINE_VERTEX> vertices;
  // The list is cleared first, so a failed read leaves it empty and the function still answers 1.
  if (MAIN_ReadPolylineVertices(entity, false, vertices)) AppendSegments(vertices, segments);
  return 1;
}

int MAIN_SegmentListPolyline(const ads_name entity, GRB_SEGMENT_LIST& segments) {
  std::vector<POLYLINE_VERTEX> vertices;
  int flags = 0;
  // Unlike the LWPOLYLINE reader, nothing is cleared: segments are appended after any already
  // present, and a failed read leaves the list as it was.
  if (!MAIN_ReadPolylineVertices(entity, true, vertices, &flags)) return 1;
  AppendSegments(vertices, segments);
  // The closing segment runs from the last vertex back to the first. A single vertex gives no
  // segment even when closed.
  if (!ENTITY_IsOpen(flags) && vertices.size() >= 2) {
    GRB_SEGMENT s = {};
    Copy(vertices.back().point, s.start);
    Copy(vertices.front().point, s.end);
    segments.push_back(s);
  }
  return 1;
}

double MAIN_BearingFromNorth(const ads_point a, const ads_point b) {
  const double dx = b[0] - a[0];
  const double dy = b[1] - a[1];
  // Due east or due west has dy 0, so atan is skipped: east answers a quarter turn, west three
  // quarters, and a zero-length pair 0.
  if (dy == 0) {
    if (dx == 0) return 0;
    return dx > 0 ? 1.5707963267948966 : 4.71238898038469;
  }
  // atan(dx/dy) lies in (-pi/2, pi/2), and the signs of dy or dx pick the quadrant. For example,
  // (1,1) gives pi/4; (1,-1) gives -pi/4 + pi = 3 pi/4; (-1,1) gives -pi/4 + 2 pi = 7 pi/4;
  // (-1,-1) gives pi/4 + pi.
  const double t = std::atan(dx / dy);
  // A t of 0 means due north or due south.
  if (t == 0) return dy > 0 ? 0 : kPi;
  if (t > 0) return dy > 0 ? t : t + kPi;
  return dx > 0 ? t + kPi : t + kTwoPi;
}
