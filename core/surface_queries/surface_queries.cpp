/*
 * Measures the extents of terrain surface faces. uiterste_facetten walks a selection set, reads
 * corners 10, 11 and 12 of each 3DFACE and returns their plan box. get_surface_limits first has
 * MAIN_PickSurfaceFace ask for a face and read the surface name from its TIMBRIX_DTM xdata. It
 * then selects every TIMBRIX_DTM face and widens one SURFACE_EXTENTS box, through
 * MAIN_FaceExtents, over the faces whose string 1000 equals that name. MAIN_Language chooses
 * between Dutch and English texts for the picking prompts.
 */
#include "surface_queries/surface_queries.h"

#include <algorithm>
#include <cwctype>
#include "entity/entity.h"
#include "entry/barrier.h"
#include "geometry/facets.h"
#include "geometry/left_out.h"
#include "registry/registry.h"

namespace {

// The prompt and two error messages of MAIN_PickSurfaceFace, one set per language.
struct PickTexts {
  const ACHAR* prompt;
  const ACHAR* notAFace;
  const ACHAR* noSurface;
};

const PickTexts DUTCH_PICK = {L"\nSelecteer te kleuren DTM: ", L"\nSelecteer een 3DFACE van het DTM aub.\n",
                              L"\nDe geselecteerde 3DFACE behoort niet tot een DTM."};
const PickTexts ENGLISH_PICK = {L"\nSelect surface to colour: ", L"\nSelect a 3DFACE from the surface please.\n",
                                L"\nThe selected 3DFACE does not belong to a named surface."};

// Equal without regard to case.
bool SameText(const std::wstring& a, const ACHAR* b) {
  // The loop stops at the end of either string, so both must end together: "3DFAC" against
  // "3DFACE" stops at i = 5 with b[5] still 'E' and answers false.
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i)
    if (std::towupper(a[i]) != std::towupper(b[i])) return false;
  return i == a.size() && !b[i];
}

void Widen(SURFACE_EXTENTS& to, const SURFACE_EXTENTS& from) {
  to.xmin = std::min(to.xmin, from.xmin);
  to.xmax = std::max(to.xmax, from.xmax);
  to.ymin = std::min(to.ymin, from.ymin);
  to.ymax = std::max(to.ymax, from.ymax);
  to.zmin = std::min(to.zmin, from.zmin);
  to.zmax = std::max(to.zmax, from.zmax);
}

// The first point replaces the whole record, so whatever it held before plays no part; later
// points only widen it.
void Take(SURFACE_EXTENTS& e, const double* p, bool first) {
  const SURFACE_EXTENTS one = {p[0], p[0], p[1], p[1], p[2], p[2]};
  if (first) e = one;
  else Widen(e, one);
}

// The first surface name (string 1000) of the entity's TIMBRIX_DTM xdata into
// `name`; false when the data cannot be read. `name` stays empty without one.
bool SurfaceName(const ads_name entity, const resbuf* apps, std::wstring& name, bool* found) {
  // Passing the application list makes acdbEntGetX include only the xdata of those applications.
  const MAIN_OwnedResbuf data(acdbEntGetX(entity, apps));
  if (!data.head) return false;
  *found = false;
  // Only the first string 1000 is taken; the loop ends as soon as one is found.
  for (const resbuf* item = data.head; item && !*found; item = item->rbnext)
    if (item->restype == 1000 && item->resval.rstring) {
      name = item->resval.rstring;
      *found = true;
    }
  return true;
}

} // namespace

int MAIN_FaceExtents(SURFACE_EXTENTS* extents, const ads_name face) {
  const MAIN_OwnedResbuf data(acdbEntGet(face));
  if (!data.head) return 0;
  // Works on a copy so that `extents` stays unchanged when no corner is read.
  SURFACE_EXTENTS e = *extents;
  bool started = false;
  // Reading stops at group 13, the fourth corner.
  for (const resbuf* item = data.head; item && item->restype != 13; item = item->rbnext) {
    // Groups 11 and 12 count only after a 10, and a 10 replaces the box, so what the caller passes
    // in is overwritten rather than widened.
    if (item->restype == 10 || (started && (item->restype == 11 || item->restype == 12))) {
      Take(e, item->resval.rpoint, item->restype == 10);
      started = true;
    }
  }
  if (!started) return 0;
  *extents = e;
  return 1;
}

std::wstring MAIN_PickSurfaceFace() {
  const PickTexts& texts = MAIN_Language() == MAIN_LANGUAGE_DUTCH ? DUTCH_PICK : ENGLISH_PICK;
  std::wstring type;
  ads_name picked = {0, 0};
  // `type` starts empty, so the user is always asked at least once.
  while (!SameText(type, L"3DFACE")) {
    if (acedUsrBrk()) {
      acutPrintf(L"\nUser break\n");
      return L"";
    }
    ads_name entity = {0, 0};
    ads_point at;
    const int answer = acedEntSel(texts.prompt, entity, at);
    if (answer == RTCAN) {
      acutPrintf(L"\nUser break\n");
      return L"";
    }
    // Any answer other than a pick or a cancel leaves `type` as it was, so the not-a-face message
    // follows this one.
    if (answer != RTNORM) {
      acutPrintf(L"\nWrong user input\n");
    } else {
      picked[0] = entity[0];
      picked[1] = entity[1];
      const MAIN_OwnedResbuf data(acdbEntGet(picked));
      for (const resbuf* item = data.head; item; item = item->rbnext)
        if (item->restype == 0 && item->resval.rstring) {
          type = item->resval.rstring;
          break;
        }
    }
    if (!SameText(type, L"3DFACE")) acutPrintf(L"%ls", texts.notAFace);
  }

  const MAIN_OwnedResbuf apps(MAIN_Allocated(acutBuildList(RTSTR, L"TIMBRIX_DTM", 0)));
  std::wstring name;
  bool found = false;
  const bool read = SurfaceName(picked, apps.head, name, &found);
  // A face whose xdata cannot be read and a face without a name get the same message and the empty
  // string.
  if (!read || !found) {
    acutPrintf(L"%ls", texts.noSurface);
    return L"";
  }
  return name;
}

int uiterste_facetten(struct resbuf* args) {
  if (!args) {
    acutPrintf(L"\nGeen argumenten toegekend !");
    return 0;
  }
  if (args->restype != RTPICKS) {
    acutPrintf(L"\nFOUT : MAIN.ARX : argument : selectieset !");
    return 0;
  }
  const ads_name ss = {args->resval.rlname[0], args->resval.rlname[1]};
  int32_t length = 0;
  // A set whose length cannot be read is handled as an empty set.
  if (acedSSLength(ss, &length) != RTNORM) length = 0;

  double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  bool any = false;
  long others = 0; // entities of the set that are not 3DFACEs: left out
  for (int32_t i = 0; i < length; ++i) {
    ads_name entity;
    if (acedSSName(ss, i, entity) != RTNORM) {
      acutPrintf(L"\nFout opgetreden bij acedSSName");
      return 0;
    }
    const MAIN_OwnedResbuf data(acdbEntGet(entity));
    if (!data.head) {
      acutPrintf(L"\nFout opgetreden bij acdbEntGet");
      return 0;
    }
    // The corners of a 3DFACE; an entity of another type gives none.
    const resbuf* item = nullptr;
    // Any other entity type leaves `item` null, so it adds no corners.
    if (MAIN_IsFaceData(data.head)) {
      item = data.head;
      while (item && (item->restype < 10 || item->restype > 13)) item = item->rbnext;
    } else {
      ++others;
    }
    // Only corners in the order 10, 11, 12 with nothing between them count. Heights are ignored,
    // giving a plan box.
    for (int k = 0; k < 3 && item && item->restype == 10 + k; ++k, item = item->rbnext) {
      const double* p = item->resval.rpoint;
      if (!any) {
        xmin = xmax = p[0];
        ymin = ymax = p[1];
        any = true;
      } else {
        xmin = std::min(xmin, p[0]);
        xmax = std::max(xmax, p[0]);
        ymin = std::min(ymin, p[1]);
        ymax = std::max(ymax, p[1]);
      }
    }
    if (acedUsrBrk()) {
      acutPrintf(L"\nUser break");
      return 0;
    }
  }
  // The left-out line is always printed in Dutch, whatever the installation language.
  MAIN_PrintLeftOut(MAIN_TEXT_DUTCH, MAIN_LEFT_OUT_NOT_A_FACE, others, length);
  // Without any corner, acedRetList is never called, so the LISP result is nil.
  if (!any) return 0;

  const MAIN_OwnedResbuf list(MAIN_Allocated(acutBuildList(RTREAL, xmin, RTREAL, xmax, RTREAL, ymin, RTREAL, ymax, 0)));
  acedRetList(list.head);
  return 0;
}

int get_surface_limits(struct resbuf*) {
  const bool dutch = MAIN_Language() == MAIN_LANGUAGE_DUTCH;
  const std::wstring name = MAIN_PickSurfaceFace();
  if (name.empty()) {
    acutPrintf(L"\nFunction canceled.");
    return 0;
  }
  acutPrintf(dutch ? L"\nGeselecteerde DTM: %ls " : L"\nSelected surface: %ls ", name.c_str());

  const MAIN_OwnedResbuf apps(MAIN_Allocated(acutBuildList(RTSTR, L"TIMBRIX_DTM", 0)));
  MAIN_OwnedSet ss;
  {
    // The "_x" mode selects from the whole drawing without prompting, keeping 3DFACEs that carry
    // TIMBRIX_DTM xdata.
    const MAIN_OwnedResbuf filter(MAIN_Allocated(acutBuildList(RTDXF0, L"3DFACE", -3, 1001, L"TIMBRIX_DTM", 0)));
    if (acedSSGet(L"_x", nullptr, nullptr, filter.head, ss.name) != RTNORM) return 0;
    ss.held = true;
  }
  auto finish = [&](const ACHAR* message) {
    if (message) acutPrintf(L"%ls", message);
    return 0;
  };

  int32_t length = 0;
  if (acedSSLength(ss.name, &length) != RTNORM || length == 0) return finish(L"Empty selection set\n");
  SURFACE_EXTENTS extents = {0, 0, 0, 0, 0, 0};
  bool any = false;
  for (int32_t i = 0; i < length; ++i) {
    ads_name face;
    if (acedSSName(ss.name, i, face) != RTNORM) return finish(L"\nFout opgetreden bij ads_ssname\n");
    const MAIN_OwnedResbuf data(acdbEntGetX(face, apps.head));
    if (!data.head) return finish(L"\nFout opgetreden bij ads_entget");
    bool named = false;
    // The name is compared with case, unlike the type check in MAIN_PickSurfaceFace.
    for (const resbuf* item = data.head; item && !named; item = item->rbnext)
      named = item->restype == 1000 && item->resval.rstring && name == item->resval.rstring;
    SURFACE_EXTENTS one = {0, 0, 0, 0, 0, 0};
    if (named && MAIN_FaceExtents(&one, face)) {
      if (any) Widen(extents, one);
      else extents = one;
      any = true;
    }
  }
  // When no face of the picked name can be read, nothing is returned.
  if (!any) return finish(nullptr);

  // The returned set holds every selected face, including faces of other surfaces; only the
  // extents are limited to the picked name.
  const MAIN_OwnedResbuf list(MAIN_Allocated(
      acutBuildList(RTSTR, name.c_str(), RTPICKS, ss.name, RTREAL, extents.xmin, RTREAL, extents.xmax, RTREAL,
                    extents.ymin, RTREAL, extents.ymax, RTREAL, extents.zmin, RTREAL, extents.zmax, 0)));
  acedRetList(list.head);
  return 0;
}
