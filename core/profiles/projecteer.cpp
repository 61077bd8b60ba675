// projecteer_punten: survey points projected onto a profile axis as LP_POINT inserts.
#include <cmath>
#include <string>

#include "entity/entity.h"
#include "entry/barrier.h"
#include "entry/host_binding.h"
#include "geometry/facets.h"
#include "profiles/profiles.h"

namespace {

// The elevation text is cut to this length after the prefix is put in front, so a prefix costs
// characters of the value itself.
const size_t kElevationMax = 255; // characters of the elevation text, prefix included
// Layer names longer than this are cut to 511 characters before they become the third attribute
// value.
const size_t kLayerMax = 511;

// Prints the message and answers 0, so an argument check can end the LISP function with return
// Fail(...).
int Fail(const ACHAR* message) {
  acutPrintf(L"%ls", message);
  return 0;
}

// Distance in plan only: z is ignored, so two points straight above each other are 0 apart.
double PlanDistance(double ax, double ay, double bx, double by) { return std::hypot(ax - bx, ay - by); }

// The last string item of an entity's xdata, or "" when it has none.
std::wstring LastXDataString(const resbuf* data) {
  std::wstring text;
  bool inXData = false;
  // Items before the -3 marker are the entity's own data and are not looked at; after it each 1000
  // string replaces the one before, so xdata holding "A" then "B" answers "B".
  for (const resbuf* rb = data; rb; rb = rb->rbnext) {
    if (rb->restype == -3) inXData = true;
    else if (inXData && rb->restype == 1000 && rb->resval.rstring) text = rb->resval.rstring;
  }
  return text;
}

// Which of the attributes 4 to 8 (by number) receives the elevation text for a
// side and a type, with the text's prefix; 0 when the pair inserts nothing.
int ElevationAttribute(short side, short type, const ACHAR** prefix) {
  *prefix = L"";
  // Side 0 accepts only types 1 and 4; sides 1 and 2 share one table where types 5 to 8 repeat
  // attributes 6 and 7 with a prefix, e.g. side 2, type 7 gives attribute 6 with the text G_ and
  // the elevation. The answer is always 0, 5, 6, 7 or 8.
  if (side == 0) {
    if (type == 1) return 5;
    if (type == 4) return 8;
    return 0;
  }
  if (side != 1 && side != 2) return 0;
  switch (type) {
  case 2: return 6;
  case 3: return 7;
  case 5: *prefix = L"W_"; return 6;
  case 6: *prefix = L"W_"; return 7;
  case 7: *prefix = L"G_"; return 6;
  case 8: *prefix = L"G_"; return 7;
  default: return 0;
  }
}

using OwnedAxis = MAIN_OwnedList<AXIS_NODE, MAIN_FreeAxis>;

} // namespace

AXIS_NODE* MAIN_ReadAxis(const resbuf* items) {
  OwnedAxis axis; // freed when an allocation fails half-way
  AXIS_NODE*& head = axis.head;
  bool chainageGiven = false;
  // The first item is the axis list's own RTLB, so depth is 1 inside it. Example: ( (0 0 0) 5.0 (3
  // 4 0) ) gives the first vertex chainage 0, then 5 from the real, and the second vertex 5 + 5 =
  // 10; the closing RTLE brings depth to 0.
  int depth = 0; // lists open, the axis list itself included
  for (const resbuf* rb = items; rb; rb = rb->rbnext) {
    if (rb->restype == RTLB) {
      ++depth;
    } else if (rb->restype == RTLE) {
      // Also ends the read when an RTLE comes before any RTLB.
      if (--depth <= 0) break; // the end of the axis list
    } else if (rb->restype == RT3DPOINT) {
      const double x = rb->resval.rpoint[0], y = rb->resval.rpoint[1];
      // head is the vertex read just before, since each new node is put in front.
      const double chainage = head ? head->chainage + PlanDistance(head->x, head->y, x, y) : 0.0;
      head = new AXIS_NODE{x, y, rb->resval.rpoint[2], chainage, head};
      // Only the first real after a point sets its chainage; a later real, or one before any
      // point, is passed over.
      chainageGiven = false;
    } else if (rb->restype == RTREAL && head && !chainageGiven) {
      head->chainage = rb->resval.rreal;
      chainageGiven = true;
    }
  }
  // Ownership passes to the caller, who frees it with MAIN_FreeAxis.
  return axis.Release();
}

void MAIN_FreeAxis(AXIS_NODE** head) {
  while (*head) {
    AXIS_NODE* next = (*head)->next;
    delete *head;
    *head = next;
  }
}

bool MAIN_AxisFoot(const AXIS_NODE* head, const double* p, AXIS_FOOT* foot) {
  if (!head) return false;
  // Nothing at a plan distance of 9999 or more counts; every test below is strict, so an equal
  // distance never replaces the place already stored.
  double best = 9999.0;
  bool found = false;
  const double d0 = PlanDistance(head->x, head->y, p[0], p[1]);
  if (d0 < best) {
    *foot = {head->x, head->y, head->chainage, d0};
    best = d0;
    found = true;
  }
  // c is the later vertex and v the one before it in the given order; the segment between them is
  // tested first, then v itself.
  for (const AXIS_NODE *c = head, *v = head->next; v; c = v, v = v->next) {
    // The perpendicular foot on the segment C-V, ends included.
    const double dx = v->x - c->x, dy = v->y - c->y;
    const double length2 = dx * dx + dy * dy;
    // Two vertices at one place give no segment and no division by zero; the vertex check still
    // covers them.
    if (length2 > 0) {
      // t runs from 0 at c to 1 at v. Example: c = (10,0), v = (0,0) with chainage 0 and p = (4,3)
      // give t = 0.6, foot (4,0), chainage 0 + 4 = 4 and offset 3.
      const double t = ((p[0] - c->x) * dx + (p[1] - c->y) * dy) / length2;
      if (t >= 0 && t <= 1) {
        // Along a segment parallel to an axis the foot keeps the point's other coordinate exactly.
        const double fx = dx == 0 ? c->x : dy == 0 ? p[0] : c->x + t * dx;
        const double fy = dy == 0 ? c->y : dx == 0 ? p[1] : c->y + t * dy;
        const double d = PlanDistance(fx, fy, p[0], p[1]);
        if (d < best) {
          *foot = {fx, fy, v->chainage + PlanDistance(v->x, v->y, fx, fy), d};
          best = d;
          found = true;
        }
      }
    }
    const double dv = PlanDistance(v->x, v->y, p[0], p[1]);
    if (dv < best) {
      *foot = {v->x, v->y, v->chainage, dv};
      best = dv;
      found = true;
    }
  }
  return found;
}

int projecteer_punten(resbuf* args) {
  // Arguments in order: selection set, maximum offset (real), side (int), profile name (string),
  // type (int) and the axis as a list.
  if (!args) return Fail(L"\nGeen argumenten toegekend !");
  const resbuf* rb = args;
  if (rb->restype != RTPICKS) return Fail(L"\nFOUT : MAIN.ARX : eerste argument : SSET = selectieset !");
  const ads_name ss = {rb->resval.rlname[0], rb->resval.rlname[1]};
  rb = rb->rbnext;
  if (!rb || rb->restype != RTREAL) return Fail(L"\nFOUT : MAIN.ARX : tweede argument : REAL !");
  const double maxOffset = rb->resval.rreal;
  rb = rb->rbnext;
  if (!rb || rb->restype != RTSHORT) return Fail(L"\nFOUT : MAIN.ARX : derde argument : INT !");
  const short side = rb->resval.rint;
  rb = rb->rbnext;
  if (!rb || rb->restype != RTSTR || !rb->resval.rstring)
    return Fail(L"\nFOUT : MAIN.ARX : vierde argument : STRING !");
  const std::wstring profile = rb->resval.rstring;
  rb = rb->rbnext;
  if (!rb || rb->restype != RTSHORT) return Fail(L"\nFOUT : MAIN.ARX : vijfde argument : INT !");
  const short type = rb->resval.rint;
  rb = rb->rbnext;
  // rb still points at the list's RTLB, which MAIN_ReadAxis counts as its first opened list.
  if (!rb || rb->restype != RTLB) return Fail(L"\nFOUT : MAIN.ARX : zesde argument : LIJST !");

  // An axis without points has a null head; every entity is then skipped at the foot test and the
  // call still answers nil.
  const OwnedAxis axis(MAIN_ReadAxis(rb));
  acutPrintf(L"\n");
  const ACHAR* prefix = L"";
  const int elevationAttribute = ElevationAttribute(side, type, &prefix);

  const MAIN_OwnedResbuf elevApp(MAIN_Allocated(acutBuildList(RTSTR, L"SARVIK_ELEV", 0)));
  const MAIN_OwnedResbuf featApp(MAIN_Allocated(acutBuildList(RTSTR, L"SARVIK_FEAT", 0)));
  int32_t length = 0;
  // A failed length count is taken as an empty set: nothing is read and the call answers nil.
  if (acedSSLength(ss, &length) != RTNORM) length = 0;
  // The inserts made are kept: a call that ends by an exception (the host out of
  // memory) erases them again; a user break or a read failure keeps them.
  MAIN_MadeEntities inserted;
  return inserted.Run([&] {
    for (int32_t i = 0; i < length; ++i) {
      ads_name ent;
      // A failure stops the whole loop; inserts made for earlier entities stay.
      if (acedSSName(ss, i, ent) != RTNORM) {
        acutPrintf(L"\nError using acedSSName");
        break;
      }
      MAIN_OwnedResbuf data(acdbEntGetX(ent, elevApp.head));
      // The second read is made only when the first one answered; both must answer or the loop
      // stops.
      const MAIN_OwnedResbuf feature(data.head ? acdbEntGetX(ent, featApp.head) : nullptr);
      if (!data.head || !feature.head) {
        acutPrintf(L"\nError using acdbEntGet");
        break;
      }
      // The third attribute takes the layer, not the feature code.
      std::wstring layer;
      ads_point p = {0, 0, 0};
      // Stops at the -3 marker so xdata items cannot be taken for the layer (8) or the point (10);
      // only x and y are read, z stays 0.
      for (const resbuf* it = data.head; it && it->restype != -3; it = it->rbnext) {
        if (it->restype == 8 && it->resval.rstring) layer = it->resval.rstring;
        if (it->restype == 10) p[0] = it->resval.rpoint[0], p[1] = it->resval.rpoint[1];
      }
      std::wstring elevation = LastXDataString(data.head);
      acutRelRb(data.Release());
      // A point without an elevation string gets -999, with the prefix still put in front.
      if (elevation.empty()) elevation = L"-999";
      elevation = (prefix + elevation).substr(0, kElevationMax);
      if (layer.size() > kLayerMax) layer.resize(kLayerMax);

      // The break is checked once per entity, after its data has been read.
      if (acedUsrBrk()) {
        acutPrintf(L"\nUser break");
        break;
      }
      AXIS_FOOT foot;
      if (!MAIN_AxisFoot(axis.head, p, &foot)) continue;
      // A maximum offset of 0 means no limit; otherwise the offset must be strictly smaller, so
      // with 2.0 a point 2.0 from the axis is skipped.
      if (!(maxOffset == 0 || maxOffset > foot.offset)) continue;
      // For sides 1 and 2 the point must lie on that side of the line from the axis's last vertex
      // to its foot, as MAIN_SideOfLine answers it; side 0 keeps both sides.
      if (side == 1 || side == 2) {
        const ads_point last = {axis.head->x, axis.head->y, 0}, at = {foot.x, foot.y, 0};
        if (MAIN_SideOfLine(last, at, p) != side) continue;
      }
      if (!elevationAttribute) continue;

      const ads_point at = {foot.x, foot.y, 0.0};
      const ACHAR* values[5] = {L"", L"", L"", L"", L""};
      // Attribute numbers 5 to 8 map to values[1] to values[4], so values[0] is always empty.
      values[elevationAttribute - 4] = elevation.c_str();
      const MAIN_OwnedResbuf command(MAIN_Allocated(
          acutBuildList(RTSTR, L"_INSERT", RTSTR, L"LP_POINT", RT3DPOINT, at, RTSTR, L"1", RTSTR, L"1", RTSTR, L"0",
                        RTSTR, profile.c_str(), RTREAL, foot.chainage, RTSTR, layer.c_str(), RTSTR, values[0], RTSTR,
                        values[1], RTSTR, values[2], RTSTR, values[3], RTSTR, values[4], 0)));
      ads_name before = {0, 0}, after;
      // An insert counts as made only when the last entity afterwards differs from the one before
      // the command, or when the drawing had none before.
      const bool stood = acdbEntLast(before) == RTNORM;
      HOST_Command(command.head);
      if (acdbEntLast(after) == RTNORM && (!stood || after[0] != before[0] || after[1] != before[1]))
        inserted.Keep(after);
    }
    // The LISP result is nil however many points were inserted.
    acedRetNil();
    return 0;
  });
}
