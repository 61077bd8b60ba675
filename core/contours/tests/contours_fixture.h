#pragma once
// The plug-in loaded in simhost with helpers to build faces, hand them to LISP
// and read back the contour polylines.
#include <string>
#include <utility>
#include <vector>

#include "simhost/drawing.h"
#include "testing/main_plugin.h"

namespace contours_test {

struct Contour {
  double elevation = 0;
  int flags = 0;
  std::wstring layer;
  std::vector<std::pair<double, double>> vertices;
  std::wstring xdata; // the SARVIK_CONTOURS string
};

class Contours : public MainPlugin {
protected:
  // A new session with the plug-in loaded again, for one more case in the same test.
  void Restart() {
    simhost::resetSession(true);
    ASSERT_NE(simhost::loadApplication(pluginPath(GetParam()), GetParam()), 0);
  }
  // A 3DFACE with corners 10, 11, 12 (13 = 12).
  static void Face(const ads_point a, const ads_point b, const ads_point c) {
    resbuf* list = acutBuildList(RTDXF0, L"3DFACE", 10, a, 11, b, 12, c, 13, c, 0);
    ASSERT_EQ(acdbEntMake(list), RTNORM);
    acutRelRb(list);
  }
  // Four faces rising from the square (+-4, +-4) at height 0 to the apex (0, 0, 4).
  static void Pyramid() {
    const ads_point apex = {0, 0, 4}, a = {4, 4, 0}, b = {-4, 4, 0}, c = {-4, -4, 0}, d = {4, -4, 0};
    Face(a, b, apex);
    Face(b, c, apex);
    Face(c, d, apex);
    Face(d, a, apex);
  }
  // Binds the LISP symbol FACES to a set of every 3DFACE.
  void SelectFaces() {
    ASSERT_EQ(eval(L"(setq faces (ssget \"X\" '((0 . \"3DFACE\"))))").rfind(L"<Selection set", 0), 0u);
  }
  // Runs hoogtelijnen on FACES; it always answers nil and leaves nothing behind.
  std::wstring Run(const std::wstring& args) { return callNil(L"(hoogtelijnen " + args + L")"); }
  static std::vector<Contour> Drawn() {
    std::vector<Contour> out;
    for (const auto& info : simhost::entities(simhost::activeDatabase())) {
      if (info.type != L"LWPOLYLINE") continue;
      ads_name name;
      simhost::makeEntityName(info.name, name);
      Contour c;
      c.layer = info.layer;
      resbuf* data = acdbEntGet(name);
      for (const resbuf* rb = data; rb; rb = rb->rbnext) {
        if (rb->restype == 38) c.elevation = rb->resval.rreal;
        if (rb->restype == 70) c.flags = rb->resval.rint;
        if (rb->restype == 10) c.vertices.emplace_back(rb->resval.rpoint[0], rb->resval.rpoint[1]);
      }
      acutRelRb(data);
      resbuf* x = simhost::entityXData(name, L"SARVIK_CONTOURS");
      for (const resbuf* rb = x; rb; rb = rb->rbnext)
        if (rb->restype == 1000) c.xdata += rb->resval.rstring;
      acutRelRb(x);
      out.push_back(c);
    }
    return out;
  }
  static bool Registered() {
    resbuf* app = acdbTblSearch(L"APPID", L"SARVIK_CONTOURS", 0);
    acutRelRb(app);
    return app != nullptr;
  }
};
} // namespace contours_test
