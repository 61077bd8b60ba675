/*
 * These are the LISP-callable handlers for registering xdata application names, picking an entity
 * of a given type, telling the host generation and making marker POINTs. Each reg_ function passes
 * a fixed name table to acdbRegApp. sel_entiteit loops over acedEntSel until the picked entity's
 * group 0 type matches the wanted one without regard to case. Both marker functions go through
 * MakeMarker: it reads layer and colour with MAIN_ReadPointHead, then a point and a handle string,
 * and writes one POINT that carries the handle as xdata of the given application.
 */
#include "registration/registration.h"

#include <cwchar>
#include <cwctype>
#include <string>
#include "entity/entity.h"
#include "entry/barrier.h"
#include "points/point_functions.h"

namespace {

// The results of acdbRegApp are not looked at, so RTNORM comes back whatever each registration
// did.
template <size_t N>
int RegisterAll(const ACHAR* const (&names)[N]) {
  for (const ACHAR* name : names) acdbRegApp(name);
  return RTNORM;
}

// Null when the item is missing, is not an RTSTR, or holds a null string.
const ACHAR* StringArg(const resbuf* rb) {
  return rb && rb->restype == RTSTR && rb->resval.rstring ? rb->resval.rstring : nullptr;
}

// Equal without regard to case (no wildcards).
bool SameText(const ACHAR* a, const ACHAR* b) {
  // Stops at the end of the shorter text; the return then requires both ends to be reached
  // together. So "line" equals "LINE", but "LIN" does not equal "LINE".
  for (; *a && *b; ++a, ++b)
    if (std::towupper(*a) != std::towupper(*b)) return false;
  return *a == *b;
}

// The type (group 0) of an entity into `type`; false when its data cannot be read.
bool EntityType(const ads_name entity, std::wstring& type) {
  const MAIN_OwnedResbuf data(acdbEntGet(entity));
  if (!data.head) return false;
  for (const resbuf* item = data.head; item; item = item->rbnext)
    if (item->restype == 0 && item->resval.rstring) {
      type = item->resval.rstring;
      break;
    }
  return true;
}

// One marker POINT with its handle code as xdata of `application`.
int MakeMarker(const resbuf* args, const ACHAR* application) {
  const ACHAR* layer = nullptr;
  short colour = 0;
  const resbuf* rb = nullptr;
  // On success, rb is left at the argument after layer and colour, which is the point.
  if (!MAIN_ReadPointHead(args, &layer, &colour, &rb)) return 0;
  ads_point position;
  if (!MAIN_ReadPointArg(rb, position)) {
    acutPrintf(L"\n4 : rtpoint\n");
    return 0;
  }
  rb = rb->rbnext;
  const ACHAR* handle = StringArg(rb);
  if (!handle) {
    acutPrintf(L"\n5 : handle_code\n");
    return 0;
  }

  const MAIN_OwnedResbuf point(MAIN_Allocated(
      acutBuildList(RTDXF0, L"POINT", 8, layer, 62, colour, 10, position, -3, 1001, application, 1000, handle, 0)));
  // A refused POINT is only reported: RTNORM is still returned, and 0 comes back only for bad
  // arguments.
  if (acdbEntMake(point.head) != RTNORM) acutPrintf(L"\n1 point not written (is %ls registered?)\n", application);
  return RTNORM;
}

} // namespace

int reg_dtm(struct resbuf*) {
  static const ACHAR* const names[] = {
      L"TIMBRIX_DTM",        L"TIMBRIX_DTM_PUNTEN",        L"TIMBRIX_BREAKLINE", L"TIMBRIX_BREAKLINE_POINTS",
      L"TIMBRIX_BORDERLINE", L"TIMBRIX_BORDERLINE_POINTS", L"TIMBRIX_DTM_SCHIJF"};
  return RegisterAll(names);
}

int reg_cad(struct resbuf*) {
  static const ACHAR* const names[] = {L"SARVIK_PUNTEN", L"TIMBRIX_LIJNEN", L"TIMBRIX_PLANNEN", L"TIMBRIX_TRANSFORM"};
  return RegisterAll(names);
}

int reg_prof(struct resbuf*) {
  static const ACHAR* const names[] = {L"TIMBRIX_LENGTEPROFIEL", L"TIMBRIX_LP", L"TIMBRIX_DWARSPROFIEL", L"TIMBRIX_DP"};
  return RegisterAll(names);
}

int reg_riool(struct resbuf*) {
  static const ACHAR* const names[] = {L"TIMBRIX_RIOOL_LP", L"TIMBRIX_RIOOL_DP", L"TIMBRIX_RIOOL_TABEL"};
  return RegisterAll(names);
}

int sel_entiteit(struct resbuf* args) {
  // Missing or non-string arguments end the call with RTNORM and nothing returned, which the LISP
  // side sees as nil.
  const ACHAR* wanted = StringArg(args);
  if (!wanted) return RTNORM;
  const ACHAR* prompt = StringArg(args->rbnext);
  if (!prompt) return RTNORM;

  ads_name picked = {0, 0};
  // An empty type returns the zero entity name at once, without asking.
  if (*wanted == L'\0') {
    acedRetName(picked, RTENAME);
    return RTNORM;
  }

  std::wstring type;
  // type starts empty and wanted is not empty here, so the user is asked at least once.
  while (!SameText(type.c_str(), wanted)) {
    if (acedUsrBrk()) {
      acutPrintf(L"\nUser break\n");
      return RTNORM;
    }
    ads_name entity = {0, 0};
    ads_point at;
    const int answer = acedEntSel(prompt, entity, at);
    if (answer == RTCAN) {
      acutPrintf(L"\nUser break\n");
      return RTNORM;
    }
    // Answers other than a pick or a cancel (nothing picked, Enter) leave type unchanged, so the
    // loop asks again.
    if (answer != RTNORM) {
      acutPrintf(L"\nWrong user input\n");
    } else {
      picked[0] = entity[0];
      picked[1] = entity[1];
      EntityType(picked, type);
    }
    if (!SameText(type.c_str(), wanted)) acutPrintf(L"\nSelect %ls please.\n", wanted);
  }
  acedRetName(picked, RTENAME);
  return RTNORM;
}

int autocad_version(struct resbuf*) {
  resbuf value;
  value.rbnext = nullptr;
  value.restype = RTNONE;
  bool fifteen = false;
  // value starts as RTNONE, so a failed read or a non-string value gives 14. Only the first two
  // characters are compared: "15.06s" gives 15, while "1" and "R15" give 14.
  if (acedGetVar(L"ACADVER", &value) == RTNORM && value.restype == RTSTR && value.resval.rstring) {
    fifteen = std::wcsncmp(value.resval.rstring, L"15", 2) == 0;
    acutDelString(value.resval.rstring);
  }
  acedRetInt(fifteen ? 15 : 14);
  return 0;
}

int m_punt_dtm_break(struct resbuf* args) { return MakeMarker(args, L"TIMBRIX_BREAKLINE_POINTS"); }

int m_punt_dtm_border(struct resbuf* args) { return MakeMarker(args, L"TIMBRIX_BORDERLINE_POINTS"); }
