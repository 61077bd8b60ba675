// Plan outlines of entities and their tests against fences and windows.
// Touching counts everywhere; bulged segments are taken as their arcs.
#include "db/plan.h"
#include <algorithm>
#include <cmath>
#include <optional>

namespace simhost::db {

namespace {
constexpr double kPi = 3.14159265358979323846;

std::optional<Item> first(const PackedItems& items, int code) {
  for (Item it : items)
    if (it.code == code) return it;
  return std::nullopt;
}
P2 at(const Item& it) { return {it.p[0], it.p[1]}; }

double eps(P2 a, P2 b) {
  const double m = std::max({std::fabs(a.x), std::fabs(a.y), std::fabs(b.x), std::fabs(b.y), 1.0});
  return 1e-9 * m;
}

double cross(P2 o, P2 a, P2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

bool onSegment(P2 p, P2 a, P2 b) {
  const double len = std::hypot(b.x - a.x, b.y - a.y);
  const double tol = eps(a, b);
  if (len <= tol) return std::hypot(p.x - a.x, p.y - a.y) <= tol;
  if (std::fabs(cross(a, b, p)) / len > tol) return false;
  const double t = ((p.x - a.x) * (b.x - a.x) + (p.y - a.y) * (b.y - a.y)) / (len * len);
  return t >= -tol / len && t <= 1 + tol / len;
}

// Whether the boxes of segments ab and cd share a point.
bool boxesMeet(P2 a, P2 b, P2 c, P2 d) {
  return std::max(a.x, b.x) >= std::min(c.x, d.x) && std::max(c.x, d.x) >= std::min(a.x, b.x) &&
         std::max(a.y, b.y) >= std::min(c.y, d.y) && std::max(c.y, d.y) >= std::min(a.y, b.y);
}

bool segmentsMeet(P2 a, P2 b, P2 c, P2 d) {
  const double d1 = cross(c, d, a), d2 = cross(c, d, b), d3 = cross(a, b, c), d4 = cross(a, b, d);
  // Segments that cross share a point, so their boxes meet. On four nearly
  // collinear points the signs are rounding noise and can claim a crossing of
  // segments far apart; the box test refuses those.
  if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0)) && boxesMeet(a, b, c, d))
    return true;
  return onSegment(a, c, d) || onSegment(b, c, d) || onSegment(c, a, b) || onSegment(d, a, b);
}

struct Arc {
  P2 c;
  double r = 0, start = 0, sweep = 0; // sweep signed: positive counter-clockwise
};

Arc arcOf(const Piece& p) {
  const double dx = p.b.x - p.a.x, dy = p.b.y - p.a.y, d = std::hypot(dx, dy);
  const double b = p.bulge;
  const double off = d / 2 * (1 - b * b) / (2 * b);
  Arc arc;
  arc.c = {(p.a.x + p.b.x) / 2 - dy / d * off, (p.a.y + p.b.y) / 2 + dx / d * off};
  arc.r = d * (1 + b * b) / (4 * std::fabs(b));
  arc.start = std::atan2(p.a.y - arc.c.y, p.a.x - arc.c.x);
  arc.sweep = 4 * std::atan(b);
  return arc;
}

bool onArcAngle(const Arc& arc, P2 p) {
  double a = std::atan2(p.y - arc.c.y, p.x - arc.c.x) - arc.start;
  if (arc.sweep >= 0) {
    while (a < 0) a += 2 * kPi;
    while (a >= 2 * kPi) a -= 2 * kPi;
    return a <= arc.sweep + 1e-9 || a >= 2 * kPi - 1e-9;
  }
  while (a > 0) a -= 2 * kPi;
  while (a <= -2 * kPi) a += 2 * kPi;
  return a >= arc.sweep - 1e-9 || a <= -2 * kPi + 1e-9;
}

bool segmentMeetsArc(P2 a, P2 b, const Piece& piece) {
  if (onSegment(piece.a, a, b) || onSegment(piece.b, a, b)) return true;
  const Arc arc = arcOf(piece);
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double fx = a.x - arc.c.x, fy = a.y - arc.c.y;
  const double A = dx * dx + dy * dy;
  const double tol = eps(a, b) + 1e-9 * arc.r;
  if (A <= 0) {
    return std::fabs(std::hypot(fx, fy) - arc.r) <= tol && onArcAngle(arc, a);
  }
  const double B = 2 * (fx * dx + fy * dy), C = fx * fx + fy * fy - arc.r * arc.r;
  double disc = B * B - 4 * A * C;
  // Tangency within tolerance counts as touching.
  const double len = std::sqrt(A);
  if (disc < 0) {
    const double t = -B / (2 * A);
    const P2 p{a.x + t * dx, a.y + t * dy};
    const double gap = std::fabs(std::hypot(p.x - arc.c.x, p.y - arc.c.y) - arc.r);
    return gap <= tol && t >= -tol / len && t <= 1 + tol / len && onArcAngle(arc, p);
  }
  disc = std::sqrt(disc);
  for (double t : {(-B - disc) / (2 * A), (-B + disc) / (2 * A)}) {
    if (t < -tol / len || t > 1 + tol / len) continue;
    if (onArcAngle(arc, {a.x + t * dx, a.y + t * dy})) return true;
  }
  return false;
}

bool pieceMeets(const Piece& piece, P2 a, P2 b) {
  if (piece.bulge == 0 || (piece.a.x == piece.b.x && piece.a.y == piece.b.y))
    return segmentsMeet(piece.a, piece.b, a, b);
  return segmentMeetsArc(a, b, piece);
}

bool insideArea(const std::vector<P2>& poly, P2 p) {
  const size_t n = poly.size();
  for (size_t i = 0; i < n; ++i)
    if (onSegment(p, poly[i], poly[(i + 1) % n])) return true;
  bool in = false;
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    if ((poly[i].y > p.y) != (poly[j].y > p.y) &&
        p.x < (poly[j].x - poly[i].x) * (p.y - poly[i].y) / (poly[j].y - poly[i].y) + poly[i].x)
      in = !in;
  }
  return in;
}

void addVertices(Outline& o, const std::vector<P2>& v, const std::vector<double>& bulge, bool closed) {
  if (v.size() == 1) o.points.push_back(v[0]);
  for (size_t i = 0; i + 1 < v.size(); ++i) o.pieces.push_back({v[i], v[i + 1], bulge[i]});
  if (closed && v.size() > 2) o.pieces.push_back({v.back(), v.front(), bulge.back()});
}

void corners(const Entity& e, std::vector<P2>& poly) {
  const int order[4] = {10, 11, e.type == L"SOLID" ? 13 : 12, e.type == L"SOLID" ? 12 : 13};
  for (int c : order)
    if (const auto it = first(e.data, c)) poly.push_back(at(*it));
}
} // namespace

Outline outlineOf(const Entity& e) {
  Outline o;
  if (e.raw) return o;
  if (e.type == L"POINT") {
    o.points.push_back(at(*first(e.data, 10)));
  } else if (e.type == L"LINE") {
    o.pieces.push_back({at(*first(e.data, 10)), at(*first(e.data, 11)), 0});
  } else if (e.type == L"LWPOLYLINE" || e.type == L"POLYLINE") {
    std::vector<P2> v;
    std::vector<double> bulge;
    auto read = [&](const PackedItems& items) {
      for (const Item& it : items) {
        if (it.code == 10) {
          v.push_back(at(it));
          bulge.push_back(0);
        } else if (it.code == 42 && !bulge.empty()) {
          bulge.back() = it.real();
        }
      }
    };
    if (e.type == L"LWPOLYLINE") read(e.data);
    else
      for (const auto& s : e.subs)
        if (s->type == L"VERTEX") read(s->data);
    const auto flags = first(e.data, 70);
    addVertices(o, v, bulge, flags && (flags->i & 1));
  } else if (e.type == L"3DFACE" || e.type == L"SOLID") {
    std::vector<P2> poly;
    corners(e, poly);
    const size_t n = poly.size();
    for (size_t i = 0; i < n; ++i) o.pieces.push_back({poly[i], poly[(i + 1) % n], 0});
    o.areas.push_back(poly);
  } else if (e.type == L"CIRCLE") {
    const P2 c = at(*first(e.data, 10));
    const double r = first(e.data, 40)->real();
    o.pieces.push_back({{c.x + r, c.y}, {c.x - r, c.y}, 1.0});
    o.pieces.push_back({{c.x - r, c.y}, {c.x + r, c.y}, 1.0});
  } else if (const auto p = first(e.data, 10)) {
    o.points.push_back(at(*p));
  }
  return o;
}

void extentPoints(const Entity& e, std::vector<P2>& out) {
  if (e.type == L"POLYLINE") {
    for (const auto& s : e.subs)
      if (const auto p = first(s->data, 10)) out.push_back(at(*p));
    return;
  }
  for (const Item& it : e.data)
    if (it.code >= 10 && it.code <= 13) out.push_back(at(it));
}

bool fenceHits(const Outline& o, const std::vector<P2>& fence) {
  for (size_t i = 0; i + 1 < fence.size(); ++i) {
    const P2 a = fence[i], b = fence[i + 1];
    for (const P2& p : o.points)
      if (onSegment(p, a, b)) return true;
    for (const Piece& piece : o.pieces)
      if (pieceMeets(piece, a, b)) return true;
  }
  for (const auto& area : o.areas)
    for (const P2& f : fence)
      if (insideArea(area, f)) return true;
  return false;
}

bool windowHits(const Outline& o, P2 lo, P2 hi) {
  auto inside = [&](P2 p) { return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y; };
  const P2 c[4] = {lo, {hi.x, lo.y}, hi, {lo.x, hi.y}};
  for (const P2& p : o.points)
    if (inside(p)) return true;
  for (const Piece& piece : o.pieces) {
    if (inside(piece.a) || inside(piece.b)) return true;
    for (int k = 0; k < 4; ++k)
      if (pieceMeets(piece, c[k], c[(k + 1) % 4])) return true;
  }
  for (const auto& area : o.areas)
    if (insideArea(area, lo)) return true;
  return false;
}

// The tests above accept within tolerances that grow with the coordinates
// (eps: 1e-9 of the largest), with an arc's radius (1e-9 of it across and along
// the arc) and, for a line nearly tangent to an arc, with the rounding of the
// roots (about 3e-8 of the distance from the line's start to the centre). The
// margins below are several times those, so that a box widened by them holds
// every place where a test can answer yes.
namespace {
constexpr double kCoordinateMargin = 1e-8;
constexpr double kLengthMargin = 1e-6;
} // namespace

Reach outlineReach(const Outline& o, double box[4]) {
  if (o.empty()) return Reach::Nothing;
  double lox = INFINITY, loy = INFINITY, hix = -INFINITY, hiy = -INFINITY;
  double magnitude = 1, radius = 0;
  bool finite = true;
  const auto take = [&](double x0, double y0, double x1, double y1) {
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) {
      finite = false;
      return;
    }
    lox = std::min(lox, x0);
    loy = std::min(loy, y0);
    hix = std::max(hix, x1);
    hiy = std::max(hiy, y1);
    magnitude = std::max({magnitude, std::fabs(x0), std::fabs(y0), std::fabs(x1), std::fabs(y1)});
  };
  const auto point = [&](P2 p) { take(p.x, p.y, p.x, p.y); };
  for (const P2& p : o.points) point(p);
  for (const Piece& piece : o.pieces) {
    point(piece.a);
    point(piece.b);
    // The same choice as pieceMeets: a bulge on a segment of length 0 is a point.
    if (piece.bulge == 0 || (piece.a.x == piece.b.x && piece.a.y == piece.b.y)) continue;
    if (!std::isfinite(piece.bulge)) {
      finite = false;
      continue;
    }
    const Arc arc = arcOf(piece);
    if (!std::isfinite(arc.c.x) || !std::isfinite(arc.c.y) || !std::isfinite(arc.r)) {
      finite = false;
      continue;
    }
    radius = std::max(radius, arc.r);
    point(arc.c);
    if (std::fabs(piece.bulge) <= 1) {
      // At most a half circle: the arc stays within its chord's extent along the
      // chord and within the sagitta across it.
      const double s = std::fabs(piece.bulge) * std::hypot(piece.b.x - piece.a.x, piece.b.y - piece.a.y) / 2;
      take(std::min(piece.a.x, piece.b.x) - s, std::min(piece.a.y, piece.b.y) - s, std::max(piece.a.x, piece.b.x) + s,
           std::max(piece.a.y, piece.b.y) + s);
    } else {
      take(arc.c.x - arc.r, arc.c.y - arc.r, arc.c.x + arc.r, arc.c.y + arc.r);
    }
  }
  for (const auto& area : o.areas)
    for (const P2& p : area) point(p);
  if (!finite || magnitude > kReachLimit || radius > kReachLimit) return Reach::Everywhere;
  if (lox > hix || loy > hiy) return Reach::Nothing; // no point at all (a face without corners)
  const double margin = kCoordinateMargin * magnitude + kLengthMargin * radius;
  box[0] = lox - margin;
  box[1] = loy - margin;
  box[2] = hix + margin;
  box[3] = hiy + margin;
  for (int k = 0; k < 4; ++k)
    if (!(std::fabs(box[k]) <= kReachLimit)) return Reach::Everywhere;
  return Reach::Box;
}

double queryMargin(double magnitude, double length) {
  return kCoordinateMargin * std::max(magnitude, 1.0) + kLengthMargin * length;
}

} // namespace simhost::db
