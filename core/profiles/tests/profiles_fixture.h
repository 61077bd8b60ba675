#pragma once
// The plug-in loaded in simhost, with the blocks, survey points and cross-profile
// entities that the profile functions work on.
#include <string>
#include <utility>
#include <vector>

#include "simhost/drawing.h"
#include "testing/main_plugin.h"

namespace profiles_test {

// An insert with its attribute values in order.
struct Insert {
  std::wstring block;
  double x = 0, y = 0, z = 0;
  std::vector<std::wstring> values;
};

class Profiles : public MainPlugin {
protected:
  static void Make(resbuf* list) {
    ASSERT_EQ(acdbEntMake(list), RTNORM);
    acutRelRb(list);
  }
  // A block with one ATTDEF per tag, in order.
  static void Block(const wchar_t* name, const std::vector<std::wstring>& tags) {
    const ads_point base = {0, 0, 0};
    Make(acutBuildList(RTDXF0, L"BLOCK", 2, name, 10, base, 70, 2, 0));
    for (size_t k = 0; k < tags.size(); ++k) {
      const ads_point at = {0, -1.0 * static_cast<double>(k), 0};
      Make(acutBuildList(RTDXF0, L"ATTDEF", 10, at, 40, 0.5, 1, L"", 3, tags[k].c_str(), 2, tags[k].c_str(), 70, 0, 0));
    }
    Make(acutBuildList(RTDXF0, L"ENDBLK", 0));
  }
  static void LpPointBlock() {
    Block(L"LP_POINT", {L"PROFIEL", L"STATION", L"LAAG", L"A4", L"A5", L"A6", L"A7", L"A8"});
  }
  // A survey POINT on `layer`; its SARVIK_ELEV string is `elevation` unless that is null (no xdata).
  static void SurveyPoint(double x, double y, const wchar_t* elevation, const wchar_t* layer = L"PUNTEN") {
    acdbRegApp(L"SARVIK_ELEV");
    acdbRegApp(L"SARVIK_FEAT");
    const ads_point at = {x, y, 7.5};
    Make(elevation ? acutBuildList(RTDXF0, L"POINT", 8, layer, 10, at, -3, 1001, L"SARVIK_ELEV", 1000, elevation, 1001,
                                   L"SARVIK_FEAT", 1000, L"BOOM", 0)
                   : acutBuildList(RTDXF0, L"POINT", 8, layer, 10, at, 0));
  }
  // Binds the LISP symbol `symbol` to a set of every POINT.
  void SelectPoints(const wchar_t* symbol = L"pts") {
    const std::wstring value = eval(std::wstring(L"(setq ") + symbol + L" (ssget \"X\" '((0 . \"POINT\"))))");
    ASSERT_EQ(value.rfind(L"<Selection set", 0), 0u) << narrow(value);
  }
  // Every INSERT of the drawing with its attribute values, in creation order.
  static std::vector<Insert> Inserts(const wchar_t* block = nullptr) {
    std::vector<Insert> out;
    for (const auto& info : simhost::entities(simhost::activeDatabase())) {
      if (info.type != L"INSERT") continue;
      ads_name name;
      simhost::makeEntityName(info.name, name);
      Insert insert;
      resbuf* data = acdbEntGet(name);
      for (const resbuf* rb = data; rb; rb = rb->rbnext) {
        if (rb->restype == 2) insert.block = rb->resval.rstring;
        if (rb->restype == 10)
          insert.x = rb->resval.rpoint[0], insert.y = rb->resval.rpoint[1], insert.z = rb->resval.rpoint[2];
      }
      acutRelRb(data);
      ads_name at = {name[0], name[1]}, next;
      while (acdbEntNext(at, next) == RTNORM) {
        resbuf* a = acdbEntGet(next);
        std::wstring type, value;
        for (const resbuf* rb = a; rb; rb = rb->rbnext) {
          if (rb->restype == 0) type = rb->resval.rstring;
          if (rb->restype == 1) value = rb->resval.rstring;
        }
        acutRelRb(a);
        if (type != L"ATTRIB") break;
        insert.values.push_back(value);
        at[0] = next[0], at[1] = next[1];
      }
      if (!block || insert.block == block) out.push_back(insert);
    }
    return out;
  }
  // The items of one application's xdata of an entity, as text ("P 5 | Q 6").
  static std::wstring XData(const ads_name ent, const wchar_t* app) {
    std::wstring out;
    resbuf* x = simhost::entityXData(ent, app);
    for (const resbuf* rb = x; rb; rb = rb->rbnext) {
      if (!out.empty()) out += L" ";
      if (rb->restype == 1000) out += rb->resval.rstring;
      else if (rb->restype == 1070) out += std::to_wstring(rb->resval.rint);
      else out += L"#" + std::to_wstring(rb->restype);
    }
    acutRelRb(x);
    return out;
  }
  static std::wstring Text(const ads_name ent) {
    std::wstring out;
    resbuf* data = acdbEntGet(ent);
    for (const resbuf* rb = data; rb; rb = rb->rbnext)
      if (rb->restype == 1) out = rb->resval.rstring;
    acutRelRb(data);
    return out;
  }
  static void Last(ads_name ent) { ASSERT_EQ(acdbEntLast(ent), RTNORM); }
};

} // namespace profiles_test
