#pragma once
// Polyline readers: LWPOLYLINEs and heavy POLYLINEs of the drawing read into
// point lists (result-buffer chains), vertex lists with bulge and chainage and
// segment lists, with the bulge geometry they share.
//
// A heavy POLYLINE is walked through the VERTEX entities that follow it; the
// walk ends at the SEQEND, at the first entity that is not a VERTEX, or when the
// host has no next entity. A name that is not of the polyline kind a reader
// takes (or that cannot be read) gives an empty result: no point, vertex or
// segment. Angles are in radians, lengths in drawing units.

#include <vector>

#include "entity/entity.h"
#include "simhost/host.h"

// The circular arc of one bulged segment from P to Q.
struct BULGE_ARC {
  double centreX;
  double centreY;
  double centreZ;    // always 0
  double radius;     // R
  double angle;      // included angle A = 4 atan(|b|)
  double baseAngle;  // (pi - A) / 2, between the chord and the line from P to the centre
  double external;   // sqrt(R^2 + T^2) - R
  double chordAngle; // host angle of P to Q
  double chord;      // host distance of P to Q
  double arcLength;  // R A
  double tangent;    // T = (c / 2) / cos(A / 2)
};

// One straight segment of a polyline and the index of its polyline in the
// selection being checked (left to the caller by the readers).
struct GRB_SEGMENT {
  ads_point start;
  ads_point end;
  int index;
};

using GRB_SEGMENT_LIST = std::vector<GRB_SEGMENT>;

// 1 when bit 0 (closed) of the polyline flags is clear, else 0.
int ENTITY_IsOpen(int flags);

// Writes the midpoint of a and b (MAIN_MidPoint2D with z 0); answers 1.
int MAIN_MidPoint(const ads_point a, const ads_point b, ads_point out);
int MAIN_MidPoint2D(const ads_point a, const ads_point b, ads_point out);

// Fills the arc of the segment P to Q with bulge b (not 0) and answers it. A
// positive bulge turns counter-clockwise: its centre lies left of the chord.
BULGE_ARC* MAIN_BulgeArc(BULGE_ARC* arc, double bulge, const ads_point p, const ads_point q);

// Chains of 2D points (RTPOINT), ten points per bulged segment, its start
// included; the closing segment of a closed polyline is not followed. The caller
// releases the chain; null for an empty result.
struct resbuf* MAIN_PointListLwPolyline(const ads_name entity);
struct resbuf* MAIN_PointListPolyline(const ads_name entity);

// Pairs of a short flag (RTSHORT) and a 2D point, flag 1 on the first and the
// last point; two points per bulged segment (start and middle), three from an
// included angle of 6 radians on. Null for an empty result.
struct resbuf* MAIN_PointListCurvedLwPolyline(const ads_name entity);

// Vertex lists with the bulge of each vertex and its chainage (arcs counted by
// their length, straight segments by their 3D distance). The list is emptied
// first; answers 1.
int ENTITY_ReadLwPolyline(const ads_name entity, SVK_ENTITY& vertices);
int ENTITY_ReadPolyline(const ads_name entity, SVK_ENTITY& vertices);

// One segment per pair of consecutive vertices, bulges ignored. The LWPOLYLINE
// reader empties the list first and never adds a closing segment; the POLYLINE
// reader appends and, for a closed polyline of two vertices or more, adds the
// segment from the last vertex back to the first. Both answer 1; the index of
// each new segment is 0.
int MAIN_SegmentListLwPolyline(const ads_name entity, GRB_SEGMENT_LIST& segments);
int MAIN_SegmentListPolyline(const ads_name entity, GRB_SEGMENT_LIST& segments);

// Bearing of b seen from a: north (positive y) 0, growing clockwise, in [0, 2 pi).
double MAIN_BearingFromNorth(const ads_point a, const ads_point b);

// ---- the walk the readers share -------------------------------------------------

// One vertex as a reader meets it: the group 10 point and the bulge in force
// after it (the last group 42 read so far).
struct POLYLINE_VERTEX {
  ads_point point;
  double bulge;
};

// The vertices of a LWPOLYLINE (`heavy` false) or of a heavy POLYLINE (true), in
// order; *flags gets the polyline's group 70 when given. False, with nothing
// read, when the name is not of that kind or cannot be read.
bool MAIN_ReadPolylineVertices(const ads_name entity, bool heavy, std::vector<POLYLINE_VERTEX>& vertices,
                               int* flags = nullptr);
