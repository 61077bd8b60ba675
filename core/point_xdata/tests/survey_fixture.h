#pragma once
// Survey points and point labels made straight in the current drawing, with
// their xdata, for the tests of the point readers and the elevation changes.
#include <string>
#include <utility>
#include <vector>
#include "simhost/drawing.h"
#include "simhost/host.h"

namespace survey_fixture {

// The strings of one application's xdata.
struct XApp {
  std::wstring app;
  std::vector<std::wstring> strings;
};

inline void registerApps() {
  for (const wchar_t* app : {L"SARVIK_CNT", L"SARVIK_NR", L"SARVIK_BISNR", L"SARVIK_STN", L"SARVIK_BKB", L"SARVIK_FEAT",
                             L"SARVIK_ELEV", L"SARVIK_CONS", L"SARVIK_LINEHANDLE", L"SARVIK_ADMIN_DATE",
                             L"SARVIK_HOUR_FILE", L"SARVIK_ADMIN_FILE", L"SARVIK_POINTHANDLE", L"SARVIK_LABEL"})
    acdbRegApp(app);
}

inline resbuf* item(int code) {
  resbuf* rb = acutNewRb(code);
  return rb;
}

inline resbuf* stringItem(int code, const std::wstring& text) {
  resbuf* rb = acutNewRb(code);
  rb->resval.rstring = acutNewString(text.c_str());
  return rb;
}

// Appends the xdata of `apps` to the list and makes the entity; answers its name
// (zero when the host refused it).
inline int64_t make(resbuf* head, const std::vector<XApp>& apps) {
  resbuf* tail = head;
  while (tail->rbnext) tail = tail->rbnext;
  if (!apps.empty()) {
    tail = tail->rbnext = item(-3);
    for (const XApp& x : apps) {
      tail = tail->rbnext = stringItem(1001, x.app);
      for (const std::wstring& s : x.strings) tail = tail->rbnext = stringItem(1000, s);
    }
  }
  const int status = acdbEntMake(head);
  acutRelRb(head);
  ads_name last = {0, 0};
  if (status != RTNORM || acdbEntLast(last) != RTNORM) return 0;
  return last[0];
}

inline int64_t point(double x, double y, double z, const std::vector<XApp>& apps) {
  const ads_point at = {x, y, z};
  return make(acutBuildList(RTDXF0, L"POINT", 8, L"0", 10, at, 0), apps);
}

inline int64_t text(const std::wstring& value, double x, double y, const std::vector<XApp>& apps) {
  const ads_point at = {x, y, 0.0};
  return make(acutBuildList(RTDXF0, L"TEXT", 8, L"0", 10, at, 40, 1.0, 1, value.c_str(), 0), apps);
}

inline int64_t line(const std::vector<XApp>& apps) {
  const ads_point a = {0, 0, 0}, b = {1, 1, 0};
  return make(acutBuildList(RTDXF0, L"LINE", 8, L"0", 10, a, 11, b, 0), apps);
}

inline std::wstring handleOf(int64_t entity) {
  ads_name name;
  simhost::makeEntityName(entity, name);
  simhost::EntityInfo info;
  return simhost::entityInfo(name, info) ? info.handle : std::wstring();
}

// An elevation label of a point (kind SARVIK_ELEV, the point's handle).
inline int64_t elevLabel(const std::wstring& value, int64_t point) {
  return text(value, 0, 0, {{L"SARVIK_POINTHANDLE", {handleOf(point)}}, {L"SARVIK_LABEL", {L"SARVIK_ELEV"}}});
}

// The strings of one application's xdata of an entity.
inline std::vector<std::wstring> xdataStrings(int64_t entity, const std::wstring& app) {
  ads_name name;
  simhost::makeEntityName(entity, name);
  std::vector<std::wstring> strings;
  resbuf* chain = simhost::entityXData(name, app);
  for (const resbuf* rb = chain; rb; rb = rb->rbnext)
    if (rb->restype == 1000) strings.push_back(rb->resval.rstring);
  acutRelRb(chain);
  return strings;
}

// The text (group 1) of a TEXT.
inline std::wstring textOf(int64_t entity) {
  ads_name name;
  simhost::makeEntityName(entity, name);
  std::wstring value;
  resbuf* list = acdbEntGet(name);
  for (const resbuf* rb = list; rb; rb = rb->rbnext)
    if (rb->restype == 1) value = rb->resval.rstring;
  acutRelRb(list);
  return value;
}

} // namespace survey_fixture
