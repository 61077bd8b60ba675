// Side arrows, the view and number formatting.
#include "view/view.h"

#include <cwchar>
#include <vector>

#include "entity/entity.h"
#include "entry/barrier.h"
#include "entry/host_binding.h"
#include "polyline/polyline.h"

namespace {

// Quarter and tenth turns in radians, used by MAIN_DrawArrow to place the shaft and spread the
// barbs.
const double kHalfPi = 1.5707963267948966;
const double kTenthPi = 0.3141592653589793;

// Only a real-typed variable counts; a failed read or any other type answers false and leaves
// *value untouched.
bool ReadReal(const ACHAR* name, double* value) {
  resbuf rb = {};
  if (acedGetVar(name, &rb) != RTNORM || rb.restype != RTREAL) return false;
  *value = rb.resval.rreal;
  return true;
}

// Accepts a 2D or 3D point but copies only X and Y, so point needs room for two doubles.
bool ReadPoint(const ACHAR* name, double* point) {
  resbuf rb = {};
  if (acedGetVar(name, &rb) != RTNORM || (rb.restype != RTPOINT && rb.restype != RT3DPOINT)) return false;
  point[0] = rb.resval.rpoint[0];
  point[1] = rb.resval.rpoint[1];
  return true;
}

// The arrow sits at the midpoint of the side from p to v and is turned by that side's angle, so
// its order of p and v decides which side it falls on.
void ArrowOnSide(const double* p, const double* v, double size, int colour) {
  ads_point middle;
  MAIN_MidPoint(p, v, middle);
  MAIN_DrawArrow(middle, acutAngle(p, v), size, colour);
}

const struct {
  const ACHAR* code;
  const ACHAR* format;
} kPrecisions[] = {{L"0.0", L"%.1f"}, {L"0.00", L"%.2f"}, {L"0.000", L"%.3f"}, {L"0.0000", L"%.4f"}};

} // namespace

int SDS_GRDRAW_pl_sides(struct resbuf* args) {
  if (!args) {
    acutPrintf(L"\nError SDS_GRDRAW_pl_sides: no arguments to function !");
    acedRetNil();
    return 0;
  }
  if (args->restype != RTENAME) {
    acutPrintf(L"\nError SDS_GRDRAW_pl_sides: first argument is not a entity name !");
    acedRetNil();
    return 0;
  }
  // Only the first two arguments are read; any further ones are ignored, and the colour must
  // arrive as a short.
  const resbuf* colour = args->rbnext;
  if (!colour || colour->restype != RTSHORT) {
    acutPrintf(L"\nError SDS_GRDRAW_pl_sides: second argument is not a integer !");
    acedRetNil();
    return 0;
  }
  MAIN_DrawSideArrows(args->resval.rlname, colour->resval.rint);
  acedRetVoid();
  return 1;
}

void MAIN_DrawSideArrows(const ads_name polyline, int colour) {
  double viewSize = 0;
  if (!ReadReal(L"VIEWSIZE", &viewSize)) return;
  // The arrow length scales with the zoom: a VIEWSIZE of 100 gives a 5-unit shaft with 1.25-unit
  // barbs.
  const double size = viewSize / 20;
  std::vector<POLYLINE_VERTEX> vertices;
  int flags = 0;
  if (!MAIN_ReadPolylineVertices(polyline, true, vertices, &flags)) return;
  // Each consecutive pair of vertices is one side, so n vertices give n - 1 arrows and fewer than
  // two give none.
  for (size_t i = 1; i < vertices.size(); ++i) ArrowOnSide(vertices[i - 1].point, vertices[i].point, size, colour);
  // A closed polyline also gets the side from the last vertex back to the first; the size check
  // keeps a single vertex from drawing onto itself.
  if (!ENTITY_IsOpen(flags) && vertices.size() >= 2)
    ArrowOnSide(vertices.back().point, vertices.front().point, size, colour);
}

void MAIN_DrawArrow(const ads_point base, double angle, double size, int colour) {
  ads_point tip, barb1, barb2;
  // The shaft runs a quarter turn clockwise of angle; both barbs start at the tip and point back
  // toward the base, each a tenth of pi off that line.
  acutPolar(base, angle - kHalfPi, size, tip);
  acutPolar(tip, angle + kHalfPi + kTenthPi, size / 4, barb1);
  acutPolar(tip, angle + kHalfPi - kTenthPi, size / 4, barb2);
  acedGrDraw(base, tip, colour, 0);
  acedGrDraw(tip, barb1, colour, 0);
  acedGrDraw(tip, barb2, colour, 0);
}

int MAIN_ViewExtents(ads_point lowerLeft, ads_point upperRight) {
  double size = 0, screen[2] = {0, 0}, centre[2] = {0, 0};
  if (!ReadReal(L"VIEWSIZE", &size) || !ReadPoint(L"SCREENSIZE", screen) || !ReadPoint(L"VIEWCTR", centre))
    return RTERROR;
  // The negated test also rejects a NaN height, which a plain <= 0 would let through to the
  // division.
  if (!(screen[1] > 0)) return RTERROR;
  const double halfHeight = size / 2;
  // Width follows the screen aspect: a 1600 by 800 screen, VIEWSIZE 100 and VIEWCTR (50,50) give
  // halfWidth 100 and halfHeight 50, so corners (-50,0) and (150,100).
  const double halfWidth = (screen[0] / screen[1]) * size / 2;
  lowerLeft[0] = centre[0] - halfWidth;
  lowerLeft[1] = centre[1] - halfHeight;
  lowerLeft[2] = 0;
  upperRight[0] = centre[0] + halfWidth;
  upperRight[1] = centre[1] + halfHeight;
  upperRight[2] = 0;
  return RTNORM;
}

int MAIN_ZoomToPoints(const ads_point p1, const ads_point p2) {
  ads_point lo, hi;
  if (MAIN_ViewExtents(lo, hi) == RTNORM) {
    const auto inside = [&](const double* p) {
      return p[0] >= lo[0] && p[0] <= hi[0] && p[1] >= lo[1] && p[1] <= hi[1];
    };
    if (inside(p1) && inside(p2)) return 1;
  }
  for (int pass = 0; pass < 2; ++pass) {
    // A list the host cannot allocate is a lack of memory, not a zoom to leave out.
    const MAIN_OwnedResbuf command(
        MAIN_Allocated(acutBuildList(RTSTR, L"_ZOOM", RTSTR, L"_W", RTPOINT, p1, RTPOINT, p2, 0)));
    HOST_Command(command.head);
  }
  return 1;
}

int MAIN_precision(const ACHAR* code, ACHAR* format, size_t size) {
  if (code)
    for (const auto& p : kPrecisions)
      if (std::wcscmp(code, p.code) == 0) {
        const size_t length = std::wcslen(p.format);
        // The buffer must hold the format plus its terminator: "%.2f" has length 4, so size must
        // be at least 5.
        if (!format || size <= length) return 0;
        std::wmemcpy(format, p.format, length + 1);
        return RTNORM;
      }
  acutPrintf(L"ERROR: wrong value in function MAIN_precision");
  return 0;
}

int MAIN_precision_int(const ACHAR* code) {
  if (code)
    for (int i = 0; i < 4; ++i)
      if (std::wcscmp(code, kPrecisions[i].code) == 0) return i + 1;
  acutPrintf(L"ERROR: wrong value in function MAIN_precision_int");
  return 0;
}

int MAIN_PrintPoint(const ads_point point) {
  acutPrintf(L"\nPunt : %f, %f, %f", point[0], point[1], point[2]);
  return 0;
}
