/*
 * Reference versions of the GRB rules, written as plain nested loops over every pair, so that the
 * grid-based searches can be checked against them. Each point rule walks ordered pairs in list
 * order and pushes a point whenever the rule holds, so repeats are kept; EveryPairDedupe then
 * thins them the way GRB_Dedupe states it. The gap rule runs on the host instead: for each point
 * of each polyline on a layer it selects a window and probes every other polyline in it, then
 * keeps one gap per place.
 */
#pragma once
// The GRB rules as they are stated, walking every pair: the oracle of the tests
// and the reference of the benchmark.
#include <cstdint>
#include <vector>

#include "geometry/facets.h"
#include "grb/grb.h"

namespace grb_every_pair {

// Copies the three coordinates of p.
inline void PushPoint(std::vector<GRB_POINT>& out, const double* p) { out.push_back({p[0], p[1], p[2]}); }

// A point is compared only with the points already kept, not with those dropped, so the first
// point at each place stands for it.
inline std::vector<GRB_POINT> EveryPairDedupe(const std::vector<GRB_POINT>& found, double tolerance) {
  std::vector<GRB_POINT> kept;
  for (const GRB_POINT& c : found) {
    bool seen = false;
    for (const GRB_POINT& k : kept) {
      const ads_point a = {c.x, c.y, c.z}, b = {k.x, k.y, k.z};
      if (MAIN_WithinTolerance(a, b, tolerance)) seen = true;
    }
    if (!seen) kept.push_back(c);
  }
  return kept;
}

// Ordered pairs, so a crossing of two polylines is pushed once from each side. acdbInters with 1
// answers only a point on both segments. A point within 0.001 of an end of only one segment, as at
// a T-junction, is still pushed.
inline std::vector<GRB_POINT> EveryPairCrossings(const GRB_SEGMENT_LIST& s) {
  std::vector<GRB_POINT> out;
  for (const GRB_SEGMENT& a : s)
    for (const GRB_SEGMENT& b : s) {
      if (a.index == b.index) continue;
      ads_point x;
      if (acdbInters(a.start, a.end, b.start, b.end, 1, x) != RTNORM) continue;
      const bool nearA = MAIN_WithinTolerance(x, a.start, 0.001) || MAIN_WithinTolerance(x, a.end, 0.001);
      const bool nearB = MAIN_WithinTolerance(x, b.start, 0.001) || MAIN_WithinTolerance(x, b.end, 0.001);
      if (!(nearA && nearB)) PushPoint(out, x);
    }
  return out;
}

// Positions, not polyline indices, are compared, so two segments of one polyline can double each
// other. Two identical segments each lie on the other and push the same midpoint twice; a short
// segment on a long one pushes only its own midpoint.
inline std::vector<GRB_POINT> EveryPairDuplicates(const GRB_SEGMENT_LIST& s) {
  std::vector<GRB_POINT> out;
  for (size_t i = 0; i < s.size(); ++i)
    for (size_t j = 0; j < s.size(); ++j) {
      if (i == j) continue;
      if (MAIN_PointOnSegment(s[i].start, s[j].start, s[j].end) &&
          MAIN_PointOnSegment(s[i].end, s[j].start, s[j].end)) {
        const ads_point m = {(s[i].start[0] + s[i].end[0]) / 2, (s[i].start[1] + s[i].end[1]) / 2,
                             (s[i].start[2] + s[i].end[2]) / 2};
        PushPoint(out, m);
      }
    }
  return out;
}

// With a positive tolerance a segment paired with itself, and two segments sharing a vertex, are
// always skipped, since an end of one lies within the tolerance of an end of the other.
inline std::vector<GRB_POINT> EveryPairSelfCrossings(const GRB_SEGMENT_LIST& s, double tol) {
  std::vector<GRB_POINT> out;
  for (const GRB_SEGMENT& a : s)
    for (const GRB_SEGMENT& b : s) {
      if (MAIN_WithinTolerance(a.start, b.start, tol) || MAIN_WithinTolerance(a.start, b.end, tol) ||
          MAIN_WithinTolerance(a.end, b.start, tol) || MAIN_WithinTolerance(a.end, b.end, tol))
        continue;
      ads_point x;
      if (acdbInters(a.start, a.end, b.start, b.end, 1, x) == RTNORM) PushPoint(out, x);
    }
  return out;
}

// The count includes the line the end belongs to, and each polyline adds at most one, even when
// both its ends are near. A count of two means itself and one other polyline, so a node of two
// lines is pushed from both.
inline std::vector<GRB_POINT> EveryPairPseudo(const GRB_SEGMENT_LIST& ends, double tol) {
  std::vector<GRB_POINT> out;
  for (const GRB_SEGMENT& line : ends)
    for (const double* e : {line.start, line.end}) {
      int count = 0;
      for (const GRB_SEGMENT& o : ends)
        if (MAIN_WithinTolerance(e, o.start, tol) || MAIN_WithinTolerance(e, o.end, tol)) ++count;
      if (count == 2) PushPoint(out, e);
    }
  return out;
}

// ---- the gap rule with a host window per point ------------------------------------------

struct Gap {
  double x, y;
  long long line, other; // entity names (their first word)
};

// Every step of the gap rule with the host: the layer, each point's window and
// every polyline in it; de-duplicated on the point.
inline std::vector<Gap> EveryWindowGaps(const ACHAR* layer, double minimum, double maximum) {
  std::vector<Gap> found;
  // DXF group 67 of 0 keeps only model space entities; the filter is used for both the
  // whole-drawing scan and every window.
  resbuf* filter = acutBuildList(RTDXF0, L"LWPOLYLINE", 8, layer, 67, 0, 0);
  ads_name ss;
  // A failed selection, e.g. no polyline on the layer, gives an empty answer.
  if (acedSSGet(L"_X", nullptr, nullptr, filter, ss) != RTNORM) {
    acutRelRb(filter);
    return found;
  }
  int32_t n = 0;
  acedSSLength(ss, &n);
  for (int32_t i = 0; i < n; ++i) {
    ads_name own;
    acedSSName(ss, i, own);
    // RTSHORT items in the list set the flag for the points that follow them; only under a flag of
    // 1 are the distances to segment ends also tested.
    resbuf* points = MAIN_PointListCurvedLwPolyline(own);
    short flag = 0;
    for (const resbuf* rb = points; rb; rb = rb->rbnext) {
      if (rb->restype == RTSHORT) {
        flag = static_cast<short>(rb->resval.rint);
        continue;
      }
      const ads_point p = {rb->resval.rpoint[0], rb->resval.rpoint[1], 0};
      // A crossing window reaching 2*maximum from p on every side, so a polyline whose segment
      // passes near p is selected even when its vertices are far away.
      const ads_point lo = {p[0] - 2 * maximum, p[1] - 2 * maximum, 0},
                      hi = {p[0] + 2 * maximum, p[1] + 2 * maximum, 0};
      ads_name window;
      if (acedSSGet(L"_C", lo, hi, filter, window) != RTNORM) continue;
      int32_t m = 0;
      acedSSLength(window, &m);
      for (int32_t k = 0; k < m; ++k) {
        ads_name other;
        acedSSName(window, k, other);
        // Both words of the name are compared, so only p's own polyline is skipped.
        if (other[0] == own[0] && other[1] == own[1]) continue;
        resbuf* data = acdbEntGet(other);
        GRB_SEGMENT_LIST segments;
        GRB_SegmentsOfData(data, 0, segments);
        acutRelRb(data);
        const auto between = [&](double d) { return minimum < d && d < maximum; };
        const auto add = [&] {
          found.push_back({p[0], p[1], static_cast<long long>(own[0]), static_cast<long long>(other[0])});
        };
        for (const GRB_SEGMENT& s : segments) {
          // The probe runs perpendicular to the segment, 10 units each way from p. E.g. p=(10,0.5)
          // and a segment from (0,0) to (20,0): the foot is (10,0), at 0.5, which lies between 0.1
          // and 1.0.
          const double a = acutAngle(s.end, s.start) + 1.5707963267948966;
          ads_point q1, q2, f;
          acutPolar(p, a, 10.0, q1);
          acutPolar(p, a + 3.141592, 10.0, q2);
          if (acdbInters(s.start, s.end, q1, q2, 1, f) == RTNORM && between(acutDistance(p, f))) add();
          if (flag == 1 && between(acutDistance(p, s.start))) add();
          if (flag == 1 && between(acutDistance(p, s.end))) add();
        }
      }
      acedSSFree(window);
    }
    acutRelRb(points);
  }
  acedSSFree(ss);
  acutRelRb(filter);
  // The dedupe looks only at the point, within 0.001; a later gap at the same point is dropped
  // with its line and other.
  std::vector<Gap> kept;
  for (const Gap& g : found) {
    bool seen = false;
    for (const Gap& k : kept) {
      const ads_point a = {g.x, g.y, 0}, b = {k.x, k.y, 0};
      if (MAIN_WithinTolerance(a, b, 0.001)) seen = true;
    }
    if (!seen) kept.push_back(g);
  }
  return kept;
}

} // namespace grb_every_pair
