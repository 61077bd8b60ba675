// Application-name tables, selections by xdata and the label and point readers.
#include "point_xdata/point_xdata.h"
#include <cwchar>
#include <cwctype>
#include <string>
#include "entity/entity.h"
#include "entry/barrier.h"

namespace {

const ACHAR* const MAIN_PointApps[MAIN_POINT_APP_COUNT] = {
    L"SARVIK_CNT",        L"SARVIK_NR",         L"SARVIK_BISNR",     L"SARVIK_STN",
    L"SARVIK_BKB",        L"SARVIK_FEAT",       L"SARVIK_ELEV",      L"SARVIK_CONS",
    L"SARVIK_LINEHANDLE", L"SARVIK_ADMIN_DATE", L"SARVIK_HOUR_FILE", L"SARVIK_ADMIN_FILE"};
const ACHAR* const MAIN_LabelApps[MAIN_LABEL_APP_COUNT] = {L"SARVIK_LINEHANDLE", L"SARVIK_POINTHANDLE",
                                                           L"SARVIK_LABEL",      L"SARVIK_ADMIN_DATE",
                                                           L"SARVIK_HOUR_FILE",  L"SARVIK_ADMIN_FILE"};

// Copies `text` into a name slot, cut after 1023 characters.
void MAIN_CopySlot(ACHAR* slot, const ACHAR* text) {
  size_t n = 0;
  for (; text && text[n] && n < MAIN_NAME_SLOT - 1; ++n) slot[n] = text[n];
  slot[n] = L'\0';
}

// The entity's list with the xdata of one application (null when the host
// gives none); the caller releases it.
struct resbuf* MAIN_EntGetApp(const ads_name entity, const ACHAR* app) {
  const MAIN_OwnedResbuf apps(MAIN_Allocated(acutBuildList(RTSTR, app, 0)));
  return acdbEntGetX(entity, apps.head);
}

// The string items (group 1000) of `app`'s xdata in an entity list, in order.
std::vector<const ACHAR*> MAIN_XdataStrings(const struct resbuf* list, const ACHAR* app) {
  std::vector<const ACHAR*> strings;
  bool inXdata = false, inApp = false;
  for (const struct resbuf* rb = list; rb; rb = rb->rbnext) {
    if (rb->restype == -3) {
      inXdata = true;
    } else if (inXdata && rb->restype == 1001) {
      inApp = rb->resval.rstring && MAIN_SameAppName(rb->resval.rstring, app);
    } else if (inApp && rb->restype == 1000 && rb->resval.rstring) {
      strings.push_back(rb->resval.rstring);
    }
  }
  return strings;
}

// The last string of `app`'s xdata in an entity list, or null.
const ACHAR* MAIN_LastXdataString(const struct resbuf* list, const ACHAR* app) {
  const std::vector<const ACHAR*> strings = MAIN_XdataStrings(list, app);
  return strings.empty() ? nullptr : strings.back();
}

bool MAIN_SetMade(const ads_name set) { return set[0] != 0 || set[1] != 0; }

// The number of entities of a set; 0 when it was not made or its length cannot be read.
int32_t MAIN_SetLength(const ads_name set) {
  int32_t length = 0;
  if (!MAIN_SetMade(set) || acedSSLength(set, &length) != RTNORM || length < 0) return 0;
  return length;
}

// A new empty set (its name stays cleared when the host cannot make one).
void MAIN_NewSet(ads_name set) {
  set[0] = set[1] = 0;
  if (acedSSAdd(nullptr, nullptr, set) != RTNORM) set[0] = set[1] = 0;
}

// Selects the entities of a type that carry xdata of `app` in the whole drawing.
int MAIN_SelectTypeWithApp(const ACHAR* type, const ACHAR* app, ads_name set) {
  set[0] = set[1] = 0;
  const MAIN_OwnedResbuf filter(MAIN_Allocated(acutBuildList(RTDXF0, type, -3, 1001, app, 0)));
  const int status = acedSSGet(L"X", nullptr, nullptr, filter.head, set);
  if (status != RTNORM) set[0] = set[1] = 0;
  return status;
}

// Adds an entity to a set that was made.
void MAIN_AddToSet(const ads_name entity, ads_name set) {
  if (MAIN_SetMade(set)) acedSSAdd(entity, set, set);
}

// Makes `result` a new empty set and runs fill(source), which reads `from` (a
// set the caller selected, freed here on every way out) and answers. When fill
// ends by an exception the new set is freed too: the caller holds neither.
template <class Fill>
int MAIN_FillNewSet(const ads_name from, ads_name result, Fill fill) {
  result[0] = result[1] = 0;
  MAIN_OwnedSet source;
  source.Adopt(from);
  MAIN_OwnedSet made;
  ads_name fresh;
  MAIN_NewSet(fresh);
  made.Adopt(fresh);
  const int status = fill(source.name, made);
  made.Release(result);
  return status;
}

// What a filter says of one entity: into the new set, left out, or a failed
// read (its message printed), which ends the filter.
enum class MAIN_Filtered { Kept, Left, Failed };

// MAIN_FillNewSet with the entities of `from` that filter(entity) keeps:
// RTNORM, or 0 once a name or a filter's read fails. An empty `from` prints
// emptyMessage and leaves `result` empty.
template <class Filter>
int MAIN_FilterIntoNewSet(const ads_name from, ads_name result, const ACHAR* emptyMessage, Filter filter) {
  return MAIN_FillNewSet(from, result, [&](const ads_name source, MAIN_OwnedSet& made) {
    const int32_t count = MAIN_SetLength(source);
    if (count == 0) acutPrintf(L"%ls", emptyMessage);
    for (int32_t i = 0; i < count; ++i) {
      ads_name entity;
      if (acedSSName(source, i, entity) != RTNORM) {
        acutPrintf(L"\nError using acedSSName");
        return 0;
      }
      const MAIN_Filtered filtered = filter(entity);
      if (filtered == MAIN_Filtered::Failed) return 0;
      if (filtered == MAIN_Filtered::Kept && made.held) MAIN_AddToSet(entity, made.name);
    }
    return RTNORM;
  });
}

// The labels of one kind (MAIN_SelectElevLabels, MAIN_SelectNumberLabels).
int MAIN_SelectLabelsOfKind(ads_name result, const ACHAR* kind, const ACHAR* emptyMessage) {
  ads_name labels;
  MAIN_SelectTypeWithApp(L"TEXT", L"SARVIK_LABEL", labels);
  return MAIN_FilterIntoNewSet(labels, result, emptyMessage, [&](const ads_name label) {
    const MAIN_OwnedResbuf list(MAIN_EntGetApp(label, L"SARVIK_LABEL"));
    if (!list.head) {
      acutPrintf(L"\nError using acdbEntGetX");
      return MAIN_Filtered::Failed;
    }
    const ACHAR* found = MAIN_LastXdataString(list.head, L"SARVIK_LABEL");
    return found && std::wcscmp(found, kind) == 0 ? MAIN_Filtered::Kept : MAIN_Filtered::Left;
  });
}

// The numbered points with a non-empty (keep true) or an empty or absent
// (keep false) last SARVIK_BISNR string.
int MAIN_SelectPointsByBisNr(ads_name result, bool keepWithBisNr) {
  ads_name points;
  MAIN_SelectNumberedPoints(points);
  return MAIN_FilterIntoNewSet(points, result, L"\nempty point selection set\n", [&](const ads_name point) {
    const MAIN_OwnedResbuf list(MAIN_EntGetApp(point, L"SARVIK_BISNR"));
    const ACHAR* bisnr = list.head ? MAIN_LastXdataString(list.head, L"SARVIK_BISNR") : nullptr; // a failed read: empty
    const bool hasBisNr = bisnr && *bisnr;
    return hasBisNr == keepWithBisNr ? MAIN_Filtered::Kept : MAIN_Filtered::Left;
  });
}

// Reads one zeroed record per entity of the selection set, handing fill each app's xdata list; frees the set.
template <class Record, class Fill>
int ReadRecords(std::vector<Record>& table, const ads_name names, const ACHAR* emptyMessage, const MAIN_NAME* apps,
                int appCount, Fill fill) {
  MAIN_OwnedSet set; // freed on every way out
  set.Adopt(names);
  const int32_t count = MAIN_SetLength(set.name);
  if (count == 0) {
    acutPrintf(L"%ls", emptyMessage);
    return RTNORM;
  }
  for (int32_t i = 0; i < count; ++i) {
    Record record{};
    if (acedSSName(set.name, i, record.entity) != RTNORM) {
      acutPrintf(L"\nError using acedSSName");
      return 0;
    }
    for (int k = 0; k < appCount; ++k) {
      const MAIN_OwnedResbuf list(MAIN_EntGetApp(record.entity, apps[k]));
      if (!list.head) {
        acutPrintf(L"\nError using acdbEntGetX");
        return 0;
      }
      fill(record, k, list.head);
    }
    table.push_back(record);
  }
  return RTNORM;
}

} // namespace

bool MAIN_SameAppName(const ACHAR* a, const ACHAR* b) {
  for (; *a && *b; ++a, ++b)
    if (std::towupper(static_cast<wint_t>(*a)) != std::towupper(static_cast<wint_t>(*b))) return false;
  return *a == *b;
}

void MAIN_PointAppNames(MAIN_NAME table[MAIN_POINT_APP_COUNT]) {
  for (int k = 0; k < MAIN_POINT_APP_COUNT; ++k) MAIN_CopySlot(table[k], MAIN_PointApps[k]);
}

void MAIN_LabelAppNames(MAIN_NAME table[MAIN_LABEL_APP_COUNT]) {
  for (int k = 0; k < MAIN_LABEL_APP_COUNT; ++k) MAIN_CopySlot(table[k], MAIN_LabelApps[k]);
}

int MAIN_IsPointAppName(const ACHAR* name, const MAIN_NAME table[MAIN_POINT_APP_COUNT]) {
  if (!name) return 0;
  for (int k = 0; k < MAIN_POINT_APP_COUNT; ++k)
    if (MAIN_SameAppName(name, table[k])) return 1;
  return 0;
}

int MAIN_SelectElevLabels(ads_name result) {
  return MAIN_SelectLabelsOfKind(result, L"SARVIK_ELEV", L"\nempty ELEVlabel selection set\n");
}

int MAIN_SelectNumberLabels(ads_name result) {
  return MAIN_SelectLabelsOfKind(result, L"SARVIK_NR", L"\nempty NRlabel selection set\n");
}

int MAIN_SelectNumberedPoints(ads_name result) { return MAIN_SelectTypeWithApp(L"POINT", L"SARVIK_NR", result); }

int MAIN_SelectPointsWithBisNr(ads_name result) { return MAIN_SelectPointsByBisNr(result, true); }

int MAIN_SelectPointsWithoutBisNr(ads_name result) { return MAIN_SelectPointsByBisNr(result, false); }

int MAIN_SelectStationPoints(ads_name result, const ACHAR* station) {
  ads_name points;
  MAIN_SelectNumberedPoints(points);
  return MAIN_FillNewSet(points, result, [&](const ads_name source, MAIN_OwnedSet& made) {
    const int32_t count = MAIN_SetLength(source);
    if (count == 0) {
      acutPrintf(L"\nempty selection set\n");
      return RTNORM;
    }
    // First the points of the station, then those numbered as it.
    for (const ACHAR* app : {L"SARVIK_STN", L"SARVIK_NR"}) {
      for (int32_t i = 0; i < count; ++i) {
        ads_name point;
        if (acedSSName(source, i, point) != RTNORM) {
          acutPrintf(L"\nError using acedSSName");
          return 0;
        }
        const MAIN_OwnedResbuf list(MAIN_EntGetApp(point, app));
        if (!list.head) {
          acutPrintf(L"\nError using acdbEntGetX");
          return 0;
        }
        const ACHAR* value = MAIN_LastXdataString(list.head, app);
        if (value && station && std::wcscmp(value, station) == 0 && made.held) MAIN_AddToSet(point, made.name);
      }
    }
    return RTNORM;
  });
}

int MAIN_ReadLabels(LABEL_TABLE& table, const ads_name labels, const MAIN_NAME apps[MAIN_LABEL_APP_COUNT]) {
  return ReadRecords(table, labels, L"\nempty label selection set\n", apps, MAIN_LABEL_APP_COUNT,
                     [&](LABEL_RECORD& record, int k, const struct resbuf* list) {
                       MAIN_CopySlot(record.slot[k], MAIN_LastXdataString(list, apps[k]));
                     });
}

int MAIN_LoadElevLabels(LABEL_TABLE& table) {
  MAIN_NAME apps[MAIN_LABEL_APP_COUNT];
  MAIN_LabelAppNames(apps);
  ads_name labels;
  MAIN_SelectElevLabels(labels);
  MAIN_ReadLabels(table, labels, apps);
  return RTNORM;
}

int MAIN_ReadPoints(POINT_TABLE& table, const ads_name points, const MAIN_NAME apps[MAIN_POINT_APP_COUNT]) {
  return ReadRecords(table, points, L"\nempty point selection set\n", apps, MAIN_POINT_APP_COUNT,
                     [&](POINT_RECORD& record, int k, const struct resbuf* list) {
                       std::wstring joined;
                       bool first = true;
                       for (const ACHAR* text : MAIN_XdataStrings(list, apps[k])) {
                         if (!first) joined += L";";
                         joined += text;
                         first = false;
                       }
                       MAIN_CopySlot(record.slot[k], joined.c_str());
                       if (k == 0)
                         for (const struct resbuf* rb = list; rb; rb = rb->rbnext)
                           if (rb->restype == 10) {
                             record.x = rb->resval.rpoint[0];
                             record.y = rb->resval.rpoint[1];
                             record.z = rb->resval.rpoint[2];
                             break;
                           }
                     });
}

void MAIN_PrintPointTable(POINT_TABLE& table, const MAIN_NAME apps[MAIN_POINT_APP_COUNT]) {
  if (table.empty()) {
    acutPrintf(L"\nError:no elements in this drawing");
  } else {
    acutPrintf(L"\n DIT ZIT IN DE TABEL VAN %i elementen:", static_cast<int>(table.size()));
    int number = 1;
    for (const POINT_RECORD& record : table) {
      acutPrintf(L"\n %ie element :", number++);
      acutPrintf(L"\n<Entity name: %8llx>)", static_cast<unsigned long long>(record.entity[0]));
      acutPrintf(L"\n X:%f  Y:%f  Z:%f", record.x, record.y, record.z);
      for (int k = 0; k < MAIN_POINT_APP_COUNT; ++k) acutPrintf(L"\n%ls=%ls", apps[k], record.slot[k]);
    }
  }
  POINT_TABLE().swap(table);
}

int MAIN_ReadXdataString(const ads_name entity, const ACHAR* app, ACHAR* slot) {
  const MAIN_OwnedResbuf list(MAIN_EntGetApp(entity, app));
  if (!list.head) {
    acutPrintf(L"\nError using acdbEntGetX");
    return 0;
  }
  const ACHAR* text = MAIN_LastXdataString(list.head, app);
  if (text) MAIN_CopySlot(slot, text);
  return RTNORM;
}

int MAIN_EntityHandle(const ads_name entity, ACHAR* slot) {
  const MAIN_OwnedResbuf list(acdbEntGet(entity));
  if (!list.head) {
    acutPrintf(L"\nError using acdbEntGet");
    return 0;
  }
  const ACHAR* handle = nullptr;
  for (const struct resbuf* rb = list.head; rb && !handle; rb = rb->rbnext)
    if (rb->restype == 5) handle = rb->resval.rstring;
  MAIN_CopySlot(slot, handle);
  return RTNORM;
}
