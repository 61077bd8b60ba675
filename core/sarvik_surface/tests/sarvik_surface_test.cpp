// sarvik_surface through simhost with the real plug-in: arguments and texts, the
// split rules on single faces, agreement with adsfunc given the breakline up
// front, the trim, the surface found by its layer alone, escaped names, refused
// faces and leaks.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>
#include "sarvik_surface/sarvik_surface.h"
#include "simhost/drawing.h"
#include "simhost/selection.h"
#include "testing/main_plugin.h"

using namespace simhost;

namespace {

using Pt = std::array<double, 3>;
using Tri = std::array<Pt, 3>; // corners 10, 11, 12

bool Near(const Pt& a, const Pt& b) {
  return std::fabs(a[0] - b[0]) < 1e-9 && std::fabs(a[1] - b[1]) < 1e-9 && std::fabs(a[2] - b[2]) < 1e-9;
}

bool SameTriangle(const Tri& a, const Tri& b) { return Near(a[0], b[0]) && Near(a[1], b[1]) && Near(a[2], b[2]); }

// The same triangle up to a rotation of its corners (orientation kept).
bool SameRotated(const Tri& a, const Tri& b) {
  for (int r = 0; r < 3; ++r)
    if (SameTriangle(a, Tri{b[r], b[(r + 1) % 3], b[(r + 2) % 3]})) return true;
  return false;
}

// Both lists hold the same triangles up to rotation, in any order.
::testing::AssertionResult SameTriangles(const std::vector<Tri>& a, std::vector<Tri> b) {
  if (a.size() != b.size()) return ::testing::AssertionFailure() << a.size() << " triangles against " << b.size();
  for (const Tri& t : a) {
    size_t k = 0;
    while (k < b.size() && !SameRotated(t, b[k])) ++k;
    if (k == b.size())
      return ::testing::AssertionFailure() << "no match for (" << t[0][0] << " " << t[0][1] << ") (" << t[1][0] << " "
                                           << t[1][1] << ") (" << t[2][0] << " " << t[2][1] << ")";
    b.erase(b.begin() + (long)k);
  }
  return ::testing::AssertionSuccess();
}

double PlanArea(const Tri& t) {
  return std::fabs((t[1][0] - t[0][0]) * (t[2][1] - t[0][1]) - (t[1][1] - t[0][1]) * (t[2][0] - t[0][0])) / 2;
}

double TotalArea(const std::vector<Tri>& tris) {
  double sum = 0;
  for (const Tri& t : tris) sum += PlanArea(t);
  return sum;
}

} // namespace

class SarvikSurface : public MainPlugin {
protected:
  void SetUp() override {
    MainPlugin::SetUp();
    acdbRegApp(L"TIMBRIX_DTM");
  }

  // A 3DFACE on `layer`, with TIMBRIX_DTM `surface` unless that is empty; g13 defaults to g12.
  static void Face(const std::wstring& layer, const Tri& t, const std::wstring& surface, const Pt* g13 = nullptr) {
    resbuf* list = surface.empty() ? acutBuildList(RTDXF0, L"3DFACE", 8, layer.c_str(), 10, t[0].data(), 11,
                                                   t[1].data(), 12, t[2].data(), 13, g13 ? g13->data() : t[2].data(), 0)
                                   : acutBuildList(RTDXF0, L"3DFACE", 8, layer.c_str(), 10, t[0].data(), 11,
                                                   t[1].data(), 12, t[2].data(), 13, g13 ? g13->data() : t[2].data(),
                                                   -3, 1001, L"TIMBRIX_DTM", 1000, surface.c_str(), 0);
    ASSERT_EQ(acdbEntMake(list), RTNORM);
    acutRelRb(list);
  }

  // The 3DFACEs on a layer in creation order, as corners 10, 11, 12; `surfaces`
  // gets their TIMBRIX_DTM strings and `fourth` their group 13.
  static std::vector<Tri> Faces(const std::wstring& layer, std::vector<std::wstring>* surfaces = nullptr,
                                std::vector<Pt>* fourth = nullptr) {
    std::vector<Tri> out;
    resbuf* apps = acutBuildList(RTSTR, L"TIMBRIX_DTM", 0);
    for (const EntityInfo& info : entities(activeDatabase())) {
      if (info.type != L"3DFACE" || info.layer != layer) continue;
      ads_name e;
      makeEntityName(info.name, e);
      resbuf* data = acdbEntGetX(e, apps);
      Tri t{};
      Pt g13{};
      std::wstring surface;
      for (const resbuf* r = data; r; r = r->rbnext) {
        const Pt p{r->resval.rpoint[0], r->resval.rpoint[1], r->resval.rpoint[2]};
        if (r->restype >= 10 && r->restype <= 12) t[r->restype - 10] = p;
        if (r->restype == 13) g13 = p;
        if (r->restype == 1000) surface = r->resval.rstring;
      }
      acutRelRb(data);
      out.push_back(t);
      if (surfaces) surfaces->push_back(surface);
      if (fourth) fourth->push_back(g13);
    }
    acutRelRb(apps);
    return out;
  }

  CallRecord Call(const std::wstring& source) {
    callNil(source);
    return lastCall();
  }
};
MAIN_PLUGIN_FORMS(SarvikSurface);

TEST_P(SarvikSurface, ArgumentMessagesChangeNothing) {
  const Tri t{Pt{0, 0, 0}, Pt{10, 0, 0}, Pt{0, 10, 0}};
  Face(L"S", t, L"S");
  const LispCase cases[] = {
      {L"(sarvik_surface)", L"\nFOUT : MAIN.ARX : geen argumenten toegekend !"},
      {L"(sarvik_surface 1 2 \"S\" nil nil)",
       L"\nFOUT : MAIN.ARX : eerste argument is geen real (= maximum lengte zijde) !"},
      {L"(sarvik_surface 1.0)", L"\nFOUT : MAIN.ARX : tweede argument is geen integer (= taal) !"},
      {L"(sarvik_surface 1.0 2.0 \"S\" nil nil)", L"\nFOUT : MAIN.ARX : tweede argument is geen integer (= taal) !"},
      {L"(sarvik_surface 1.0 2)", L"\nFOUT : MAIN.ARX : derde argument is geen string (= surface naam) !"},
      {L"(sarvik_surface 1.0 2 3 nil nil)", L"\nFOUT : MAIN.ARX : derde argument is geen string (= surface naam) !"},
      {L"(sarvik_surface 1.0 2 \"S\" 5 nil)", L"\nFOUT : MAIN.ARX : argument is geen lijst (breaklines) !"},
      {L"(sarvik_surface 1.0 2 \"S\" nil \"b\")", L"\nFOUT : MAIN.ARX : laatste argument is geen lijst (boundary) !"},
      // The import text comes before the test of the fifth argument.
      {L"(sarvik_surface 1.0 2 \"S\" '(((1 1 0) (20 20 0))) 7)",
       L"\nImporting breaklines...\n\n\nFOUT : MAIN.ARX : laatste argument is geen lijst (boundary) !"},
  };
  for (const LispCase& c : cases) EXPECT_EQ(Call(c.source).printed, c.expected) << narrow(c.source);
  EXPECT_TRUE(SameTriangles(Faces(L"S"), {t}));
}

TEST_P(SarvikSurface, TextsPerLanguageAndTheTotalOfSegmentsGiven) {
  Face(L"S", {Pt{0, 0, 0}, Pt{10, 0, 0}, Pt{0, 10, 0}}, L"S");
  const std::wstring breaklines = L" '(((20 20 0) (30 30 0)) ((20 0 0) (30 0 0))) nil)";
  const struct {
    int language;
    std::wstring printed;
  } cases[] = {
      {0, L"\nImporteren breeklijnen...\n\n\nBerekenen breeklijnen...\n\n\nTotaal aantal breeklijn segmenten : 2\n"},
      {1, L"\nImportiere Linien...\n\n\nLinien berechnen...\n\n\nTotalzahl Linien : 2\n"},
      {2, L"\nImporting breaklines...\n\n\nComputing breaklines...\n\n\nTotal breakline segments : 2\n"},
      {3, L"\nImportation des lignes...\n\n\nCalculer des lignes...\n\n\nTotal nombre des lignes des rupture : 2\n"},
      {4, L"\n\n\n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Call(L"(sarvik_surface 100.0 " + std::to_wstring(c.language) + L" \"S\"" + breaklines).printed, c.printed)
        << c.language;
  // nil, a missing fourth argument, a list without segments: only the trim and a total of 0.
  for (const wchar_t* rest : {L"nil nil", L"", L"nil", L"'() nil"})
    EXPECT_EQ(Call(std::wstring(L"(sarvik_surface 100.0 2 \"S\" ") + rest + L")").printed,
              L"\nTotal breakline segments : 0\n")
        << narrow(rest);
  // Only sub-lists of two 3D points make segments: a flat list, a lone point, 2D points are passed over.
  EXPECT_EQ(Call(L"(sarvik_surface 100.0 2 \"S\" '((1 1 0) (2 2 0) ((3 3 0)) ((4 4) (5 5)) \"x\" ((6 6 0) (7 7 0) (8 8 "
                 L"0))) nil)")
                .printed,
            L"\nImporting breaklines...\n\n\nComputing breaklines...\n\n\nTotal breakline segments : 1\n");
  EXPECT_EQ(Faces(L"S").size(), 1u);
}

TEST_P(SarvikSurface, SplitRulesOnOneFace) {
  const Pt a{0, 0, 1}, b{10, 0, 2}, c{0, 10, 3};  // the right angle at corner 10
  const Pt d{0, 0, 1}, e{10, 0, 2}, f{10, 10, 3}; // the right angle at corner 11
  const struct {
    const char* rule;
    Tri face;
    const wchar_t* segment;
    std::vector<Tri> expected;
  } cases[] = {
      {"end 10", {a, b, c}, L"((0 0 0) (10 10 10))", {{a, b, Pt{5, 5, 5}}, {a, Pt{5, 5, 5}, c}}},
      {"end 11", {a, b, c}, L"((10 0 0) (-10 10 20))", {{Pt{0, 5, 10}, b, c}, {a, b, Pt{0, 5, 10}}}},
      {"end 12", {a, b, c}, L"((10 -10 4) (0 10 0))", {{a, Pt{5, 0, 2}, c}, {Pt{5, 0, 2}, b, c}}},
      {"corner 10, equal diagonals",
       {a, b, c},
       L"((6 -2 0) (-2 6 8))",
       {{a, Pt{4, 0, 2}, Pt{0, 4, 6}}, {Pt{0, 4, 6}, b, c}, {Pt{4, 0, 2}, b, Pt{0, 4, 6}}}},
      {"corner 10, Q-P11 longer",
       {a, b, c},
       L"((-1 5 0) (2 -1 6))",
       {{a, Pt{1.5, 0, 5}, Pt{0, 3, 2}}, {Pt{1.5, 0, 5}, b, c}, {Pt{1.5, 0, 5}, c, Pt{0, 3, 2}}}},
      {"corner 11, equal diagonals",
       {d, e, f},
       L"((7 -1 0) (11 3 4))",
       {{e, Pt{10, 2, 3}, Pt{8, 0, 1}}, {Pt{10, 2, 3}, f, d}, {Pt{8, 0, 1}, Pt{10, 2, 3}, d}}},
      {"corner 11, Q-P10 longer",
       {d, e, f},
       L"((2 -7 0) (12 10.5 10))",
       {{e, Pt{10, 7, 8}, Pt{6, 0, 4}}, {Pt{6, 0, 4}, f, d}, {Pt{10, 7, 8}, f, Pt{6, 0, 4}}}},
      {"corner 12",
       {a, b, c},
       L"((-1 7 0) (9 2 10))",
       {{c, Pt{0, 6.5, 1}, Pt{7, 3, 8}}, {Pt{7, 3, 8}, a, b}, {Pt{0, 6.5, 1}, a, Pt{7, 3, 8}}}},
      {"along an edge", {a, b, c}, L"((0 0 0) (10 0 0))", {{a, b, c}}},
      {"ending inside", {a, b, c}, L"((2 2 0) (20 2 0))", {{a, b, c}}},
      {"through a corner", {a, b, c}, L"((-5 15 0) (15 -5 0))", {{a, b, c}}},
  };
  int layer = 0;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.rule);
    const std::wstring name = L"F" + std::to_wstring(++layer);
    Face(name, k.face, name);
    Call(L"(sarvik_surface 1000.0 2 \"" + name + L"\" '(" + k.segment + L") nil)");
    std::vector<std::wstring> surfaces;
    std::vector<Pt> fourth;
    const std::vector<Tri> got = Faces(name, &surfaces, &fourth);
    ASSERT_EQ(got.size(), k.expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_TRUE(SameTriangle(got[i], k.expected[i])) << "face " << i << " in the order of the rule";
      EXPECT_EQ(surfaces[i], name);
      EXPECT_TRUE(Near(fourth[i], got[i][2])) << "group 13 repeats group 12";
    }
  }
}

TEST_P(SarvikSurface, AgreesWithAdsfuncGivenTheBreaklineUpFront) {
  std::mt19937 rng(17);
  std::uniform_real_distribution<double> xy(0.5, 49.5), z(10, 20);
  const double corners[4][2] = {{0, 0}, {50, 0}, {50, 50}, {0, 50}};
  auto point = [](double x, double y, double h) {
    const double p[3] = {x, y, h};
    resbuf* list = acutBuildList(RTDXF0, L"POINT", 8, L"PTS", 10, p, 0);
    acdbEntMake(list);
    acutRelRb(list);
  };
  for (const auto& c : corners) point(c[0], c[1], 15);
  for (int i = 0; i < 40; ++i) point(std::round(xy(rng) * 100) / 100, std::round(xy(rng) * 100) / 100, z(rng));
  ASSERT_EQ(eval(L"(setq ss (ssget \"X\" '((8 . \"PTS\"))))").rfind(L"<Selection set", 0), 0u);

  const wchar_t* breaklines[] = {L"'(((3.3 4.1 30) (46.2 41.7 5)))", L"'(((25.05 2.2 12) (24.9 47.3 18)))",
                                 L"'(((2.5 45.5 12) (47.5 40.1 13)) ((1.5 2.5 7) (45.2 3.3 9)))"};
  int n = 0;
  for (const wchar_t* bl : breaklines) {
    SCOPED_TRACE(narrow(bl));
    const std::wstring plain = L"A" + std::to_wstring(++n), forced = L"B" + std::to_wstring(n);
    Call(L"(adsfunc 1000.0 2 \"" + plain + L"\" ss nil nil)");
    Call(L"(adsfunc 1000.0 2 \"" + forced + L"\" ss " + bl + L" nil)");
    const std::vector<Tri> before = Faces(plain);
    Call(L"(sarvik_surface 1000.0 2 \"" + plain + L"\" " + bl + L" nil)");
    const std::vector<Tri> after = Faces(plain);
    EXPECT_GT(after.size(), before.size());
    EXPECT_TRUE(SameTriangles(after, Faces(forced)));
    EXPECT_NEAR(TotalArea(after), TotalArea(before), 1e-6);
  }
}

TEST_P(SarvikSurface, LaterSegmentsSplitFacesOfEarlierOnesAndAreaIsKept) {
  // Two faces of a square, and two crossing segments given in order.
  Face(L"S", {Pt{0, 0, 0}, Pt{10, 0, 0}, Pt{0, 10, 0}}, L"S");
  Face(L"S", {Pt{10, 0, 0}, Pt{10, 10, 0}, Pt{0, 10, 0}}, L"S");
  Call(L"(sarvik_surface 1000.0 2 \"S\" '(((-1 2 5) (11 3 5))) nil)");
  const size_t once = Faces(L"S").size();
  Call(L"(sarvik_surface 1000.0 2 \"S\" '(((3 -1 7) (4 11 7)) ((-1 7 1) (11 8 1))) nil)");
  const std::vector<Tri> all = Faces(L"S");
  EXPECT_GT(all.size(), once + 4);
  EXPECT_NEAR(TotalArea(all), 100.0, 1e-9);
  // Every crossing point has the height of the segment that made it.
  for (const Tri& t : all)
    for (const Pt& p : t) {
      const bool corner = (p[0] == 0 || p[0] == 10) && (p[1] == 0 || p[1] == 10);
      if (!corner) {
        EXPECT_TRUE(p[2] == 5 || p[2] == 7 || p[2] == 1) << p[0] << " " << p[1] << " " << p[2];
      }
    }
}

TEST_P(SarvikSurface, SurfaceIsFoundByLayerAloneAndNamesAreNotWildcards) {
  const Tri t{Pt{0, 0, 0}, Pt{10, 0, 0}, Pt{0, 10, 0}};
  const Pt other13{3, 3, 3};
  Face(L"DTM.1", t, L"");                // on the layer, no xdata
  Face(L"DTM.1", t, L"ANDER", &other13); // on the layer, xdata of another name, a fourth corner of its own
  Face(L"DTM-1", t, L"DTM.1");           // the name's xdata on another layer
  Face(L"DTMX1", t, L"DTMX1");
  Call(L"(sarvik_surface 1000.0 2 \"DTM.1\" '(((0 0 0) (10 10 0))) nil)");
  std::vector<std::wstring> surfaces;
  EXPECT_EQ(Faces(L"DTM.1", &surfaces).size(), 4u);
  EXPECT_EQ(surfaces, std::vector<std::wstring>(4, L"DTM.1")) << "new faces carry the name";
  EXPECT_EQ(Faces(L"DTM-1").size(), 1u);
  EXPECT_EQ(Faces(L"DTMX1").size(), 1u);
  // A maximum of 0 erases the whole surface, and nothing of the look-alike names.
  Call(L"(sarvik_surface 0.0 2 \"DTM.1\" nil nil)");
  EXPECT_TRUE(Faces(L"DTM.1").empty());
  EXPECT_TRUE(SameTriangles(Faces(L"DTM-1"), {t}));
  EXPECT_TRUE(SameTriangles(Faces(L"DTMX1"), {t}));

  EXPECT_EQ(MAIN_EscapeWildcards(L"a#b@c.d*e?f~g[h]i-j,k`l"), L"a`#b`@c`.d`*e`?f`~g`[h`]i`-j`,k``l");
  EXPECT_EQ(acutWcMatch(L"DTM-1", MAIN_EscapeWildcards(L"DTM.1").c_str()), RTERROR);
  EXPECT_EQ(acutWcMatch(L"DTM.1", MAIN_EscapeWildcards(L"DTM.1").c_str()), RTNORM);
}

TEST_P(SarvikSurface, TrimByBoundaryOrBySideLength) {
  // Sides 3, 4 and 5, one face at the origin and one far away.
  const Tri near{Pt{0, 0, 0}, Pt{3, 0, 0}, Pt{0, 4, 0}};
  const Tri far{Pt{100, 100, 0}, Pt{103, 100, 0}, Pt{100, 104, 0}};
  const struct {
    const wchar_t* maxSide;
    const wchar_t* boundary;
    std::vector<Tri> kept;
  } cases[] = {
      {L"5.0", L"nil", {near, far}}, // a side equal to the maximum passes
      {L"4.999", L"nil", {}},
      {L"-1.0", L"nil", {}},
      {L"0.0", L"'(1 \"x\")", {}},                                         // a boundary without points counts as none
      {L"0.0", L"'((-1 -1 0) (5 -1 0) (5 5 0) (-1 5 0))", {near}},         // no side trim with a boundary
      {L"0.0", L"'((0.9 1 0) (1.2 1 0) (1.2 1.5 0) (0.9 1.5 0))", {near}}, // the centroid (1, 1.33) inside
      {L"1000.0", L"'((1.5 1 0) (2 1 0) (2 2 0) (1.5 2 0))", {}},
  };
  int k = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(narrow(c.maxSide) + " " + narrow(c.boundary));
    const std::wstring name = L"T" + std::to_wstring(++k);
    Face(name, near, name);
    Face(name, far, name);
    Call(L"(sarvik_surface " + std::wstring(c.maxSide) + L" 2 \"" + name + L"\" nil " + c.boundary + L")");
    EXPECT_TRUE(SameTriangles(Faces(name), c.kept));
  }
  // The fourth corner does not count: a face whose group 13 lies far off passes the length trim.
  const Pt off{500, 500, 0};
  Face(L"Q", near, L"Q", &off);
  Call(L"(sarvik_surface 5.0 2 \"Q\" nil nil)");
  EXPECT_EQ(Faces(L"Q").size(), 1u);

  const POLYGON_VERTEX square[] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
  const double p1[3] = {0, 0, 0}, p2[3] = {3, 0, 0}, p3[3] = {0, 3, 0};
  EXPECT_EQ(MAIN_CentroidOutsidePolygon(square, 4, p1, p2, p3), 0); // centroid (1, 1)
  const double q1[3] = {6, 0, 0};
  EXPECT_EQ(MAIN_CentroidOutsidePolygon(square, 4, q1, p2, p3), 1); // centroid (3, 1)
  EXPECT_EQ(MAIN_CentroidOutsidePolygon(square, 0, p1, p2, p3), 1);
}

TEST_P(SarvikSurface, RefusedFacesKeepTheSurfaceWhole) {
  const Tri left{Pt{0, 0, 0}, Pt{10, 0, 0}, Pt{0, 10, 0}};
  const Tri right{Pt{10, 0, 0}, Pt{10, 10, 0}, Pt{0, 10, 0}};
  const std::wstring segment = L"'(((-1 2 5) (11 3 5))) nil)";
  Face(L"S", left, L"S");
  Face(L"S", right, L"S");
  // The host takes the first new face and refuses the second: the first is erased
  // again and the face stays; the other face is split.
  refuseEntMakeAfter(1, 1);
  const CallRecord call = Call(L"(sarvik_surface 1000.0 2 \"S\" " + segment);
  clearDatabaseFaults();
  EXPECT_NE(call.printed.find(L"\n1 faces not split (is TIMBRIX_DTM registered?)\n\nTotal breakline segments : 1"),
            std::wstring::npos);
  const std::vector<Tri> faces = Faces(L"S");
  EXPECT_EQ(faces.size(), 4u);
  EXPECT_TRUE(SameTriangle(faces[0], left));
  EXPECT_NEAR(TotalArea(faces), 100.0, 1e-9);

  // Without TIMBRIX_DTM in the drawing every new face is refused: nothing is lost.
  resetSession(true);
  ASSERT_NE(app = loadApplication(pluginPath(GetParam()), GetParam()), 0);
  Face(L"S", left, L"");
  Face(L"S", right, L"");
  const CallRecord unregistered = Call(L"(sarvik_surface 1000.0 0 \"S\" " + segment);
  EXPECT_NE(unregistered.printed.find(L"\n2 facetten niet gesplitst (is TIMBRIX_DTM geregistreerd?)\n"),
            std::wstring::npos);
  EXPECT_TRUE(SameTriangles(Faces(L"S"), {left, right}));
}

TEST_P(SarvikSurface, SelectionFailuresEndTheWorkOnThatSelection) {
  Face(L"S", {Pt{0, 0, 0}, Pt{10, 0, 0}, Pt{0, 10, 0}}, L"S");
  Face(L"S", {Pt{10, 0, 0}, Pt{10, 10, 0}, Pt{0, 10, 0}}, L"S");
  // The fence selection fails: that segment has no effect, the trim runs.
  failNextSSGet(RTERROR);
  Call(L"(sarvik_surface 1000.0 2 \"S\" '(((-1 2 5) (11 3 5))) nil)");
  EXPECT_EQ(Faces(L"S").size(), 2u);
  // A face that cannot be named ends the work on the selection.
  failSSNameAt(0);
  Call(L"(sarvik_surface 0.0 2 \"S\" '(((-1 2 5) (11 3 5))) nil)");
  clearSelectionFaults();
  EXPECT_EQ(Faces(L"S").size(), 2u);
}
