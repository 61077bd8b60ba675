// hoogtelijnen through LISP with the plug-in loaded in simhost, in both host forms.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "simhost/drawing.h"
#include "simhost/selection.h"
#include "testing/main_plugin.h"

namespace {

struct Contour {
  double elevation = 0;
  int flags = 0;
  std::wstring layer;
  std::vector<std::pair<double, double>> vertices;
  std::wstring xdata;  // the SARVIK_CONTOURS string
};

class Contours : public MainPlugin {
 protected:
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
  static void SelectFaces() {
    resbuf* filter = acutBuildList(RTDXF0, L"3DFACE", 0);
    ads_name ss;
    ASSERT_EQ(simhost::ssGet(L"X", nullptr, nullptr, filter, ss, true), RTNORM);
    acutRelRb(filter);
    resbuf* value = acutNewRb(RTPICKS);
    value->resval.rlname[0] = ss[0];
    value->resval.rlname[1] = ss[1];
    ASSERT_EQ(acedPutSym(L"faces", value), RTNORM);
    acutRelRb(value);
  }
  // Runs hoogtelijnen on FACES; it always answers nil and leaves nothing behind.
  std::wstring Run(const std::wstring& args) {
    std::wstring printed;
    EXPECT_EQ(eval(L"(hoogtelijnen " + args + L")", &printed), L"nil") << args;
    EXPECT_EQ(simhost::lastCall().delta, simhost::Counters{}) << args;
    return printed;
  }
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
MAIN_PLUGIN_FORMS(Contours);

bool Near(double a, double b) { return std::fabs(a - b) < 1e-9; }

// The same closed ring, whatever vertex it starts at and whichever way it runs.
bool SameRing(std::vector<std::pair<double, double>> actual, const std::vector<std::pair<double, double>>& expected) {
  if (actual.size() != expected.size()) return false;
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t shift = 0; shift < actual.size(); ++shift) {
      bool same = true;
      for (size_t k = 0; k < actual.size() && same; ++k) {
        const auto& p = actual[(k + shift) % actual.size()];
        same = Near(p.first, expected[k].first) && Near(p.second, expected[k].second);
      }
      if (same) return true;
    }
    std::reverse(actual.begin(), actual.end());
  }
  return false;
}

TEST_P(Contours, PyramidGivesAClosedRingAtEveryLevel) {
  Pyramid();
  SelectFaces();
  EXPECT_FALSE(Registered());
  EXPECT_EQ(Run(L"\"terrein\" \"ongebruikt\" faces 1.0 0"), L"");
  EXPECT_TRUE(Registered());
  auto drawn = Drawn();
  ASSERT_EQ(drawn.size(), 4u) << "levels 0 to 3; the apex level 4 is not cut";
  std::sort(drawn.begin(), drawn.end(), [](const Contour& a, const Contour& b) { return a.elevation < b.elevation; });
  for (int level = 0; level < 4; ++level) {
    const Contour& c = drawn[level];
    SCOPED_TRACE(level);
    EXPECT_TRUE(Near(c.elevation, level));
    EXPECT_EQ(c.flags, 129);
    EXPECT_EQ(c.layer, L"0");
    EXPECT_EQ(c.xdata, L"terrein");
    const double s = 4 - level;
    EXPECT_TRUE(SameRing(c.vertices, {{s, s}, {-s, s}, {-s, -s}, {s, -s}}));
  }
}

TEST_P(Contours, WhatIsDrawn) {
  struct Shape {
    double elevation;
    int flags;
    size_t vertices;
    bool operator<(const Shape& o) const {
      return elevation != o.elevation ? elevation < o.elevation : vertices < o.vertices;
    }
    bool operator==(const Shape&) const = default;
  };
  static const ads_point o = {0, 0, 0}, x = {10, 0, 0}, top = {0, 10, 3};
  static const ads_point f1 = {0, 0, 2}, f2 = {10, 0, 2}, f3 = {0, 10, 2};
  static const ads_point v1 = {0, 0, 1}, v2 = {10, 0, 1}, north = {5, 5, 3}, south = {5, -5, 3};
  struct {
    const char* what;
    void (*faces)();
    const wchar_t* args;
    std::vector<Shape> expected;
  } cases[] = {
      {"corners at 0, 0 and 3: levels 0, 1 and 2",
       [] { Face(o, x, top); }, L"faces 1.0 0", {{0, 128, 2}, {1, 128, 2}, {2, 128, 2}}},
      {"a face lying on a level", [] { Face(f1, f2, f3); }, L"faces 1.0 0", {}},
      {"valley edge on a level: one piece, not a two-vertex ring",
       [] {
         Face(v1, v2, north);
         Face(v2, v1, south);
       },
       L"faces 1.0 0", {{1, 128, 2}, {2, 128, 2}, {2, 128, 2}}},
      {"single level", [] { Pyramid(); }, L"faces 2.5 1", {{2.5, 129, 4}}},
      {"single level above every face", [] { Pyramid(); }, L"faces 10.0 1", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    simhost::resetSession(true);
    ASSERT_NE(simhost::loadApplication(pluginPath(GetParam()), GetParam()), 0);
    c.faces();
    SelectFaces();
    EXPECT_EQ(Run(std::wstring(L"\"v\" \"w\" ") + c.args), L"");
    std::vector<Shape> shapes;
    for (const Contour& d : Drawn()) shapes.push_back({d.elevation, d.flags, d.vertices.size()});
    std::sort(shapes.begin(), shapes.end());
    EXPECT_EQ(shapes, c.expected);
    EXPECT_TRUE(Registered()) << "registered even when nothing is drawn";
  }
}

TEST_P(Contours, ArgumentErrorsDrawNothing) {
  Pyramid();
  SelectFaces();
  struct {
    const wchar_t* args;
    const wchar_t* message;
  } cases[] = {
      {L"", L"\nGeen argumenten toegekend !"},
      {L"1 \"w\" faces 1.0 0", L"\nFOUT : MAIN.ARX : eerste argument is geen string !"},
      {L"\"v\"", L"\nFOUT : MAIN.ARX : tweede argument is geen string !"},
      {L"\"v\" nil faces 1.0 0", L"\nFOUT : MAIN.ARX : tweede argument is geen string !"},
      {L"\"v\" \"w\" \"faces\" 1.0 0", L"\nFOUT : MAIN.ARX : derde argument is geen selectieset !"},
      {L"\"v\" \"w\" faces 1 0", L"\nFOUT : MAIN.ARX : vierde argument is geen real !"},
      {L"\"v\" \"w\" faces 1.0", L"\nFOUT : MAIN.ARX : vijfde argument is geen integer !"},
      {L"\"v\" \"w\" faces 1.0 0.0", L"\nFOUT : MAIN.ARX : vijfde argument is geen integer !"},
      {L"\"v\" \"w\" faces 0.0 0", L"\nFOUT : MAIN.ARX : vierde argument is geen eindig interval groter dan 0 !"},
      {L"\"v\" \"w\" faces -1.0 0", L"\nFOUT : MAIN.ARX : vierde argument is geen eindig interval groter dan 0 !"},
      {L"\"v\" \"w\" faces 1e400 0", L"\nFOUT : MAIN.ARX : vierde argument is geen eindig interval groter dan 0 !"},
  };
  for (const auto& c : cases) EXPECT_EQ(Run(c.args), c.message) << std::wstring(c.args);
  EXPECT_TRUE(Drawn().empty());
  EXPECT_FALSE(Registered());
}

} // namespace
