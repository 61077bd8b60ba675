// ChElevPoint, ChElevStation and ChElevAbsolut.
#include "elevation/elevation.h"
#include <charconv>
#include <cmath>
#include <cwchar>
#include <cwctype>
#include "entity/entity.h"
#include "entry/barrier.h"
#include "entry/host_binding.h"

namespace {

const ACHAR* const MAIN_ElevApp = L"SARVIK_ELEV";

// The number at the start of a text, read as a decimal real (leading blanks,
// a sign, digits with a decimal point, an exponent); 0 when the text does not
// begin with one. A number beyond the range of a double reads as infinite.
double MAIN_LeadingReal(const ACHAR* text) {
  if (!text) return 0.0;
  const ACHAR* c = text;
  while (*c && std::iswspace(static_cast<wint_t>(*c))) ++c;
  std::string number;
  if (*c == L'+' || *c == L'-') number += static_cast<char>(*c++);
  size_t digits = 0;
  for (; *c >= L'0' && *c <= L'9'; ++c, ++digits) number += static_cast<char>(*c);
  if (*c == L'.') {
    number += '.';
    for (++c; *c >= L'0' && *c <= L'9'; ++c, ++digits) number += static_cast<char>(*c);
  }
  if (digits == 0) return 0.0;
  if (*c == L'e' || *c == L'E') {
    const ACHAR* e = c + 1;
    std::string exponent = "e";
    if (*e == L'+' || *e == L'-') exponent += static_cast<char>(*e++);
    if (*e >= L'0' && *e <= L'9') {
      for (; *e >= L'0' && *e <= L'9'; ++e) exponent += static_cast<char>(*e);
      number += exponent;
    }
  }
  const char* first = number.c_str();
  const bool negative = *first == '-';
  if (*first == '+' || *first == '-') ++first;
  double value = 0.0;
  const std::from_chars_result r = std::from_chars(first, number.c_str() + number.size(), value);
  if (r.ec == std::errc::result_out_of_range) {
    // Too small is zero; too large is infinite.
    const size_t e = number.find('e');
    value = e != std::string::npos && number[e + 1] == '-' ? 0.0 : HUGE_VAL;
  } else if (r.ec != std::errc()) {
    value = 0.0;
  }
  return negative ? -value : value;
}

// The host's text of a new elevation (decimal, four places); false after a
// message when the value cannot be written.
bool MAIN_ElevationText(double value, ACHAR text[HOST_RTOS_BUFFER]) {
  if (!std::isfinite(value) || HOST_RToS(value, 2, 4, text) != RTNORM) {
    acutPrintf(L"\nError : elevation out of range");
    return false;
  }
  return true;
}

// The entity's list with its SARVIK_ELEV xdata, or null.
struct resbuf* MAIN_EntGetElev(const ads_name entity) {
  const MAIN_OwnedResbuf apps(MAIN_Allocated(acutBuildList(RTSTR, MAIN_ElevApp, 0)));
  return acdbEntGetX(entity, apps.head);
}

// The elevation strings (group 1000 under SARVIK_ELEV) of an entity list.
std::vector<struct resbuf*> MAIN_ElevationStrings(struct resbuf* list) {
  std::vector<struct resbuf*> strings;
  bool inXdata = false, inElev = false;
  for (struct resbuf* rb = list; rb; rb = rb->rbnext) {
    if (rb->restype == -3) {
      inXdata = true;
    } else if (inXdata && rb->restype == 1001) {
      inElev = rb->resval.rstring && MAIN_SameAppName(rb->resval.rstring, MAIN_ElevApp);
    } else if (inElev && rb->restype == 1000) {
      strings.push_back(rb);
    }
  }
  return strings;
}

void MAIN_ReplaceString(struct resbuf* rb, const ACHAR* text) {
  ACHAR* copy = MAIN_Allocated(acutNewString(text));
  if (rb->resval.rstring) acutDelString(rb->resval.rstring);
  rb->resval.rstring = copy;
}

// Hands a changed list to the host and updates the entity; false after the message.
bool MAIN_ModifyEntity(const struct resbuf* list, const ads_name entity) {
  if (!list || acdbEntMod(list) != RTNORM) {
    acutPrintf(L"\nError using acdbEntMod");
    return false;
  }
  acdbEntUpd(entity);
  return true;
}

// The real of the second argument, or false after the function's message.
bool MAIN_RealArgument(const struct resbuf* rb, double* value, const ACHAR* message) {
  if (!rb || rb->restype != RTREAL) {
    acutPrintf(L"%ls", message);
    return false;
  }
  *value = rb->resval.rreal;
  return true;
}

// Reports a refused call and gives the error code the commands return for it.
int Refuse(const ACHAR* message) {
  acutPrintf(L"%ls", message);
  return RTERROR;
}

} // namespace

void MAIN_LoadElevLabelTable(ELEV_LABELS& labels) {
  MAIN_LoadElevLabels(labels.records);
  for (size_t k = 0; k < labels.records.size(); ++k)
    labels.byPointHandle[labels.records[k].slot[LABEL_POINTHANDLE]].push_back(k);
}

int MAIN_RefreshElevLabels(const ads_name entity, const ACHAR* text, const ELEV_LABELS& labels,
                           MAIN_ChangedEntities* changed) {
  MAIN_NAME handle;
  if (MAIN_EntityHandle(entity, handle) != RTNORM) return 0;
  if (handle[0] == L'\0') return RTNORM; // no handle: no label can be its own
  const auto found = labels.byPointHandle.find(handle);
  if (found == labels.byPointHandle.end()) return RTNORM;
  for (size_t k : found->second) {
    const LABEL_RECORD& label = labels.records[k];
    const MAIN_OwnedResbuf list(acdbEntGet(label.entity));
    for (struct resbuf* rb = list.head; rb; rb = rb->rbnext)
      if (rb->restype == 1) {
        if (changed) changed->Keep(list.head);
        MAIN_ReplaceString(rb, text);
        break;
      }
    const int status = list.head ? acdbEntMod(list.head) : RTERROR;
    if (status != RTNORM) {
      acutPrintf(L"\nError using acdbEntMod");
      return 0;
    }
  }
  return RTNORM;
}

int MAIN_AddToElevation(const ads_name entity, double delta, const ELEV_LABELS& labels, MAIN_ChangedEntities* journal) {
  const MAIN_OwnedResbuf list(MAIN_EntGetElev(entity));
  const std::vector<struct resbuf*> strings = MAIN_ElevationStrings(list.head);
  if (journal && !strings.empty()) journal->Keep(list.head);
  ACHAR text[HOST_RTOS_BUFFER] = L"";
  bool changed = false;
  for (struct resbuf* rb : strings) {
    if (!MAIN_ElevationText(MAIN_LeadingReal(rb->resval.rstring) + delta, text)) return 0;
    MAIN_ReplaceString(rb, text);
    changed = true;
  }
  if (!MAIN_ModifyEntity(list.head, entity)) return 0;
  if (changed) MAIN_RefreshElevLabels(entity, text, labels, journal);
  return RTNORM;
}

int MAIN_SetElevation(const ads_name set, double elevation, const ELEV_LABELS& labels, MAIN_ChangedEntities* journal) {
  ACHAR text[HOST_RTOS_BUFFER];
  if (!MAIN_ElevationText(elevation, text)) return 0;
  int32_t count = 0;
  if (acedSSLength(set, &count) != RTNORM || count <= 0) {
    acutPrintf(L"\nempty selection set\n");
    return 0;
  }
  for (int32_t i = 0; i < count; ++i) {
    ads_name entity;
    if (acedSSName(set, i, entity) != RTNORM) {
      acutPrintf(L"\nError using acedSSName");
      return 0;
    }
    const MAIN_OwnedResbuf list(MAIN_EntGetElev(entity));
    const std::vector<struct resbuf*> strings = MAIN_ElevationStrings(list.head);
    if (journal && !strings.empty()) journal->Keep(list.head);
    bool changed = false;
    for (struct resbuf* rb : strings) {
      MAIN_ReplaceString(rb, text);
      changed = true;
    }
    if (!MAIN_ModifyEntity(list.head, entity)) return 0;
    // The labels show the new height as they do after a relative change.
    if (changed) MAIN_RefreshElevLabels(entity, text, labels, journal);
  }
  return RTNORM;
}

int ChElevPoint(struct resbuf* args) {
  if (!args) return Refuse(L"\nError : no arguments !");
  if (args->restype != RTENAME) return Refuse(L"\nError : first argument is no entity name!");
  double delta = 0.0;
  if (!MAIN_RealArgument(args->rbnext, &delta, L"\nError : second argument is no real !")) return RTERROR;
  const ads_name entity = {args->resval.rlname[0], args->resval.rlname[1]};
  ELEV_LABELS labels;
  MAIN_LoadElevLabelTable(labels);
  MAIN_ChangedEntities changed; // a call that runs out of memory puts the point and its labels back
  return changed.Run([&] {
    MAIN_AddToElevation(entity, delta, labels, &changed);
    acedRetNil();
    return RTNORM;
  });
}

namespace {

// The rest of ChElevStation once the station's points are selected: adds
// `delta` to each point and its labels. The set is freed by its owner.
int ChangeStationPoints(MAIN_OwnedSet& points, double delta) {
  ELEV_LABELS labels;
  MAIN_LoadElevLabelTable(labels);
  int32_t count = 0;
  if (!points.held || acedSSLength(points.name, &count) != RTNORM || count <= 0) {
    acutPrintf(L"\nempty station selection set\n");
    points.Free();
    acedRetInt(0);
    return RTNORM;
  }
  MAIN_ChangedEntities changed; // a call that runs out of memory puts every point and label back
  return changed.Run([&] {
    for (int32_t i = 0; i < count; ++i) {
      ads_name point;
      if (acedSSName(points.name, i, point) != RTNORM) {
        acutPrintf(L"\nError using acedSSName");
        return 0;
      }
      MAIN_AddToElevation(point, delta, labels, &changed); // a failed point does not stop the others
    }
    points.Free();
    acedRetInt(count);
    return RTNORM;
  });
}

} // namespace

int ChElevStation(struct resbuf* args) {
  if (!args) return Refuse(L"\nError : no arguments !");
  if (args->restype != RTSTR || !args->resval.rstring) return Refuse(L"\nError : first argument is no string!");
  double delta = 0.0;
  if (!MAIN_RealArgument(args->rbnext, &delta, L"\nError : second argument is no real !")) return RTERROR;
  MAIN_NAME station;
  std::wcsncpy(station, args->resval.rstring, MAIN_NAME_SLOT - 1);
  station[MAIN_NAME_SLOT - 1] = L'\0';

  MAIN_OwnedSet points; // freed on every way out
  MAIN_SelectStationPoints(points.name, station);
  points.held = points.name[0] != 0 || points.name[1] != 0;
  return ChangeStationPoints(points, delta);
}

int ChElevAbsolut(struct resbuf* args) {
  if (!args) return Refuse(L"\nError : no arguments !");
  if (args->restype != RTPICKS) return Refuse(L"\nError : first argument is no selection set!");
  double elevation = 0.0;
  if (!MAIN_RealArgument(args->rbnext, &elevation, L"\nError : second argument is no real!")) return RTERROR;
  const ads_name set = {args->resval.rlname[0], args->resval.rlname[1]};
  ELEV_LABELS labels;
  MAIN_LoadElevLabelTable(labels);
  MAIN_ChangedEntities changed; // a call that runs out of memory puts every entity and label back
  return changed.Run([&] {
    MAIN_SetElevation(set, elevation, labels, &changed);
    acedSSFree(set);
    acedRetNil();
    return RTNORM;
  });
}
