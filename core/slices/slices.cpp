// c:slice_surface, c:slice_surface_multiple and the section of one slice.
#include "slices/slices.h"
#include <algorithm>
#include <cmath>
#include "entity/entity.h"
#include "entry/barrier.h"
#include "geometry/facets.h"
#include "geometry/left_out.h"
#include "point_xdata/point_xdata.h"
#include "registry/registry.h"
#include "view/view.h"
#include "work_limits/work_limits.h"

namespace {

const double MAIN_HalfPi = 1.5707963267948966;

// The prompts and messages of the slice commands in one language.
struct SLICE_TEXTS {
  const ACHAR* startPoint;
  const ACHAR* endPoint;
  const ACHAR* rangeStart;
  const ACHAR* rangeEnd;
  const ACHAR* invalidPoint;
  const ACHAR* width;
  const ACHAR* increment;
  const ACHAR* invalidDistance;
  const ACHAR* processing;
};

const SLICE_TEXTS MAIN_SliceDutch = {
    L"\nSelecteer startpunt: ",
    L"\nSelecteer eindpunt: ",
    L"\nSelecteer startpunt terreinsnede reeks: ",
    L"\nSelecteer eindpunt terreinsnede reeks: ",
    L"\nOngeldig punt, probeer opnieuw.",
    L"\nGeef breedte terreinsnedes (m): ",
    L"\nGeef terreinsnede interval (m): ",
    L"\nOngeldige afstand, probeer opnieuw.",
    L"\nBerekenen...\n",
};
const SLICE_TEXTS MAIN_SliceEnglish = {
    L"\nSelect first point: ",           L"\nSelect second point: ",        L"\nSelect start point slice range: ",
    L"\nSelect end point slice range: ", L"\nPlease select valid point.",   L"\nEnter slice width (m): ",
    L"\nEnter slice increment (m): ",    L"\nPlease enter valid distance.", L"\nProcessing...\n",
};

const SLICE_TEXTS& MAIN_SliceTexts() {
  return MAIN_Language() == MAIN_LANGUAGE_DUTCH ? MAIN_SliceDutch : MAIN_SliceEnglish;
}

// Asks for a point until one is given; false when the user cancels.
bool MAIN_AskPoint(const ads_point base, const ACHAR* prompt, const ACHAR* invalid, ads_point result) {
  for (;;) {
    const int status = acedGetPoint(base, prompt, result);
    if (status == RTNORM) return true;
    if (status == RTCAN) return false;
    acutPrintf(L"%ls", invalid);
  }
}

// Asks for a distance greater than 0 until one is given; false when the user cancels.
bool MAIN_AskDistance(const ACHAR* prompt, const ACHAR* invalid, double* result) {
  for (;;) {
    *result = 0.0;
    const int status = acedGetReal(prompt, result);
    if (status == RTCAN) return false;
    if (status == RTNORM && *result > 0.0) return true;
    acutPrintf(L"%ls", invalid);
  }
}

double MAIN_PlanDistance(const double* a, const double* b) { return std::hypot(b[0] - a[0], b[1] - a[1]); }

// The crossing of a face edge s-e with the slice in plan, as a hit; false when they do not cross.
bool MAIN_EdgeHit(const double* s, const double* e, const ads_point p1, const ads_point p2, const SLICE_FACE& face,
                  SLICE_HIT& hit) {
  const ads_point s2 = {s[0], s[1], 0.0}, e2 = {e[0], e[1], 0.0};
  const ads_point a = {p1[0], p1[1], 0.0}, b = {p2[0], p2[1], 0.0};
  ads_point crossing;
  if (acdbInters(s2, e2, a, b, 1, crossing) != RTNORM) return false;
  const double length = MAIN_PlanDistance(s, e);
  hit.name = face.name;
  hit.colour = face.colour;
  hit.x = crossing[0];
  hit.y = crossing[1];
  hit.z = s[2] + MAIN_PlanDistance(s, crossing) * (e[2] - s[2]) / length;
  hit.station = MAIN_PlanDistance(p1, crossing);
  return true;
}

// Reads one face of the fence selection into `face`; the name and colour of
// a face that has none carry over from the faces read before. False when the
// entity cannot be read (the message printed).
bool MAIN_ReadSliceFace(const ads_name entity, std::wstring& lastName, int& lastColour, SLICE_FACE& face) {
  const MAIN_OwnedResbuf list(
      acdbEntGetX(entity, MAIN_OwnedResbuf(MAIN_Allocated(acutBuildList(RTSTR, L"TIMBRIX_DTM", 0))).head));
  if (!list.head) {
    acutPrintf(L"\nError using ads_entget");
    return false;
  }
  bool named = false, inDtm = false, inXdata = false;
  for (const struct resbuf* rb = list.head; rb; rb = rb->rbnext) {
    if (rb->restype == -3) inXdata = true;
    if (inXdata) {
      if (rb->restype == 1001) inDtm = rb->resval.rstring && MAIN_SameAppName(rb->resval.rstring, L"TIMBRIX_DTM");
      else if (inDtm && rb->restype == 1000 && !named && rb->resval.rstring) {
        lastName = rb->resval.rstring;
        named = true;
      }
      continue;
    }
    double* corner = rb->restype == 10   ? face.c10
                     : rb->restype == 11 ? face.c11
                     : rb->restype == 12 ? face.c12
                                         : nullptr;
    if (corner)
      for (int k = 0; k < 3; ++k) corner[k] = rb->resval.rpoint[k];
    if (rb->restype == 62) lastColour = rb->resval.rint;
  }
  face.name = lastName;
  face.colour = lastColour;
  return true;
}

// Writes one surface's hits (in the order found) as a 3D polyline from the
// lowest station to the highest, crossings within 0.001 merged; the polyline is
// kept in `made` when one is given.
void MAIN_WriteSection(std::vector<SLICE_HIT>& group, const ACHAR* layer, MAIN_MadeEntities* made) {
  const int colour = group.front().colour;
  std::stable_sort(group.begin(), group.end(),
                   [](const SLICE_HIT& a, const SLICE_HIT& b) { return a.station < b.station; });
  std::vector<SLICE_HIT> kept;
  MAIN_DedupeStations(group, kept);
  SVK_ENTITY vertices;
  for (const SLICE_HIT& hit : kept) vertices.push_back({hit.x, hit.y, hit.z, 0.0, 0.0});
  ENTITY_Write3dPolyline(vertices, colour, layer, made);
}

// Says in one line how many of the faces the command's slices met no end of a
// slice is looked up in, when there are any.
void MAIN_PrintFacesLeftOut(const SLICE_TEXTS& texts, const SLICE_FACES_MET& met) {
  MAIN_PrintLeftOut(&texts == &MAIN_SliceDutch ? MAIN_TEXT_DUTCH : MAIN_TEXT_ENGLISH, MAIN_LEFT_OUT_COUNTER_CLOCKWISE,
                    static_cast<long>(met.counterClockwise.size()), static_cast<long>(met.all.size()));
}

} // namespace

int MAIN_IsClockwise(const ads_point p, const ads_point a, const ads_point b) {
  return (a[0] - p[0]) * (b[1] - p[1]) - (b[0] - p[0]) * (a[1] - p[1]) < 0 ? 1 : 0;
}

int MAIN_FacePlaneZ(const ads_point point, const SLICE_FACE& face, ads_point out) {
  const double* a = face.c10;
  const double u[3] = {face.c11[0] - a[0], face.c11[1] - a[1], face.c11[2] - a[2]};
  const double v[3] = {face.c12[0] - a[0], face.c12[1] - a[1], face.c12[2] - a[2]};
  const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
  out[0] = point[0];
  out[1] = point[1];
  out[2] = (n[0] * a[0] + n[1] * a[1] + n[2] * a[2] - n[0] * point[0] - n[1] * point[1]) / n[2];
  return RTNORM;
}

int MAIN_PointInFaceZ(const ads_point point, const SLICE_FACE& face, ads_point out) {
  if (!MAIN_IsClockwise(point, face.c10, face.c11) || !MAIN_IsClockwise(point, face.c11, face.c12) ||
      !MAIN_IsClockwise(point, face.c12, face.c10))
    return 0;
  MAIN_FacePlaneZ(point, face, out);
  return 1;
}

int MAIN_SliceSurface(const ads_point p1, const ads_point p2, const ACHAR* layer, SLICE_FACES_MET* met,
                      MAIN_MadeEntities* made) {
  MAIN_ZoomToPoints(p1, p2);
  MAIN_OwnedSet faces;
  {
    const MAIN_OwnedResbuf fence(MAIN_Allocated(acutBuildList(RTPOINT, p1, RTPOINT, p2, 0)));
    const MAIN_OwnedResbuf filter(MAIN_Allocated(acutBuildList(RTDXF0, L"3DFACE", 0)));
    if (acedSSGet(L"_F", fence.head, nullptr, filter.head, faces.name) != RTNORM) return 1;
    faces.held = true;
  }
  int32_t count = 0;
  if (acedSSLength(faces.name, &count) != RTNORM || count <= 0) return 1;

  std::vector<SLICE_FACE> faceList;
  std::vector<SLICE_HIT> hits;
  std::wstring lastName;
  int lastColour = 256;
  for (int32_t i = 0; i < count; ++i) {
    ads_name entity;
    if (acedSSName(faces.name, i, entity) != RTNORM) {
      acutPrintf(L"\nError using ads_ssname");
      return 1;
    }
    SLICE_FACE face = {};
    if (!MAIN_ReadSliceFace(entity, lastName, lastColour, face)) return 1;
    if (met) {
      const std::pair<int64_t, int64_t> name(entity[0], entity[1]);
      met->all.insert(name);
      if (MAIN_CornerTurn(face.c12, face.c11, face.c10) < 0) met->counterClockwise.insert(name);
    }
    faceList.push_back(face);
    const double* edges[3][2] = {{face.c10, face.c11}, {face.c12, face.c10}, {face.c11, face.c12}};
    for (const auto& edge : edges) {
      SLICE_HIT hit;
      if (MAIN_EdgeHit(edge[0], edge[1], p1, p2, face, hit)) hits.push_back(hit);
    }
  }
  faces.Free();

  // The ends of the slice that lie inside a face.
  for (const SLICE_FACE& face : faceList) {
    ads_point at;
    if (MAIN_PointInFaceZ(p1, face, at)) hits.push_back({face.name, at[0], at[1], at[2], 0.0, face.colour});
    if (MAIN_PointInFaceZ(p2, face, at))
      hits.push_back({face.name, at[0], at[1], at[2], MAIN_PlanDistance(p1, p2), face.colour});
  }

  if (hits.empty()) {
    SVK_ENTITY none;
    ExtendsVertexList(none);
    ENTITY_Write3dPolyline(none, 256, layer);
    return 1;
  }
  std::stable_sort(hits.begin(), hits.end(), [](const SLICE_HIT& a, const SLICE_HIT& b) { return a.name < b.name; });
  std::vector<SLICE_HIT> group;
  for (const SLICE_HIT& hit : hits) {
    if (!group.empty() && group.front().name != hit.name) {
      MAIN_WriteSection(group, layer, made);
      group.clear();
    }
    group.push_back(hit);
  }
  MAIN_WriteSection(group, layer, made);
  return 1;
}

int c_slice_surface(struct resbuf* /*args*/) {
  const SLICE_TEXTS& texts = MAIN_SliceTexts();
  ads_point start, end;
  if (!MAIN_AskPoint(nullptr, texts.startPoint, texts.invalidPoint, start) ||
      !MAIN_AskPoint(start, texts.endPoint, texts.invalidPoint, end)) {
    acedRetVoid();
    return 1;
  }
  ACHAR* layer = MAIN_CurrentLayer();
  return MAIN_UndoOnThrow(
      [&] {
        SLICE_FACES_MET met;
        MAIN_MadeEntities sections; // erased again when the command runs out of memory
        return sections.Run([&] {
          MAIN_SliceSurface(start, end, layer ? layer : L"0", &met, &sections);
          MAIN_PrintFacesLeftOut(texts, met);
          acutDelString(layer);
          acedRetVoid();
          return 1;
        });
      },
      [&] { acutDelString(layer); });
}

namespace {

// The most sections one call of slice_surface_multiple cuts.
constexpr long kMaxSections = 100000;

// The sections the loop of slice_surface_multiple cuts over a distance greater
// than 0: one at every k x increment for k = 0, 1, ... up to the first k whose
// station is not below the distance. Past twice the limit it is only estimated.
double MAIN_SectionCount(double distance, double increment) {
  double k = std::ceil(distance / increment);
  if (!(k < 2.0 * kMaxSections)) return k + 1;
  while (k > 0 && !((k - 1) * increment < distance)) --k;
  while (k * increment < distance) ++k;
  return k + 1;
}

// The rest of slice_surface_multiple once the ends of the range are known; frees
// `layer` (the current layer's name) when it ends normally.
int SliceRange(const SLICE_TEXTS& texts, const ads_point start, const ads_point end, ACHAR*& layer) {
  double width = 0.0, increment = 0.0;
  const double angle = acutAngle(start, end);
  if (!MAIN_AskDistance(texts.width, texts.invalidDistance, &width) ||
      !MAIN_AskDistance(texts.increment, texts.invalidDistance, &increment)) {
    acutDelString(layer);
    acedRetVoid();
    return 1;
  }
  const double distance = acutDistance(start, end);
  // An increment that would cut more sections than anyone can use (or never
  // reach the end) is refused before anything is drawn.
  if (distance > 0.0 && !(MAIN_SectionCount(distance, increment) <= kMaxSections)) {
    MAIN_PrintTooMuchWork(L"increment", kMaxSections, L"sections");
    acutDelString(layer);
    acedRetVoid();
    return 1;
  }
  acutPrintf(L"%ls", texts.processing);
  SLICE_FACES_MET met;
  // Every section of the command is erased again when it runs out of memory; a
  // user break keeps those drawn.
  MAIN_MadeEntities sections;
  return sections.Run([&] {
    if (distance > 0.0) {
      for (long k = 0;; ++k) {
        if (acedUsrBrk()) {
          acutPrintf(L"\nUser break");
          break;
        }
        ads_point centre, p1, p2;
        acutPolar(start, angle, static_cast<double>(k) * increment, centre);
        acutPolar(centre, angle + MAIN_HalfPi, width * 0.5, p1);
        acutPolar(centre, angle - MAIN_HalfPi, width * 0.5, p2);
        MAIN_SliceSurface(p1, p2, layer ? layer : L"0", &met, &sections);
        if (!(static_cast<double>(k) * increment < distance)) break;
      }
    }
    MAIN_PrintFacesLeftOut(texts, met);
    acutDelString(layer);
    acedRetVoid();
    return 1;
  });
}

} // namespace

int c_slice_surface_multiple(struct resbuf* /*args*/) {
  const SLICE_TEXTS& texts = MAIN_SliceTexts();
  ads_point start, end;
  if (!MAIN_AskPoint(nullptr, texts.rangeStart, texts.invalidPoint, start) ||
      !MAIN_AskPoint(start, texts.rangeEnd, texts.invalidPoint, end)) {
    acedRetVoid();
    return 1;
  }
  ACHAR* layer = MAIN_CurrentLayer();
  return MAIN_UndoOnThrow([&] { return SliceRange(texts, start, end, layer); }, [&] { acutDelString(layer); });
}
