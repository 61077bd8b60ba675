// adsfunc through simhost with the real plug-in: arguments and messages, the
// merge of close points, breaklines, the boundary, the side filter, the faces
// written, texts per language, refused faces and leaks.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>
#include "literal_engine.h"
#include "oracle.h"
#include "testing/deadline.h"
#include "testing/main_plugin.h"
#include "simhost/drawing.h"
#include "simhost/interaction.h"
#include "simhost/selection.h"
#include "simhost/testapi.h"
#include "tin_generation/adsfunc.h"

namespace {

using namespace tin_test;
using namespace simhost;

struct Face {
  std::wstring layer;
  Pt g10, g11, g12, g13;
  std::wstring surface; // the TIMBRIX_DTM string
};

class Adsfunc : public MainPlugin {
protected:
  void SetUp() override {
    MainPlugin::SetUp();
    acdbRegApp(L"TIMBRIX_DTM");
  }
  void TearDown() override {
    if (haveSet) acedSSFree(ss);
    MainPlugin::TearDown();
  }

  static void Point(double x, double y, double z) {
    const double p[3] = {x, y, z};
    resbuf* list = acutBuildList(RTDXF0, L"POINT", 10, p, 0);
    ASSERT_EQ(acdbEntMake(list), RTNORM);
    acutRelRb(list);
  }

  // Selects every entity made so far into the LISP symbol SS.
  void SelectAll() {
    if (haveSet) acedSSFree(ss);
    ASSERT_EQ(acedSSGet(L"X", nullptr, nullptr, nullptr, ss), RTNORM);
    haveSet = true;
    resbuf* item = acutNewRb(RTPICKS);
    item->resval.rlname[0] = ss[0];
    item->resval.rlname[1] = ss[1];
    ASSERT_EQ(acedPutSym(L"ss", item), RTNORM);
    acutRelRb(item);
  }

  // Runs one call and checks that it gives nil and leaves no host resource behind.
  CallRecord Call(const std::wstring& source) {
    callNil(source);
    return lastCall();
  }

  static std::vector<Face> Faces() {
    std::vector<Face> out;
    resbuf* apps = acutBuildList(RTSTR, L"TIMBRIX_DTM", 0);
    ads_name e, next;
    for (int rc = acdbEntNext(nullptr, e); rc == RTNORM; rc = acdbEntNext(e, next), e[0] = next[0], e[1] = next[1]) {
      resbuf* data = acdbEntGetX(e, apps);
      bool isFace = false;
      Face f;
      for (const resbuf* r = data; r; r = r->rbnext) {
        const Pt p{r->resval.rpoint[0], r->resval.rpoint[1], r->resval.rpoint[2]};
        switch (r->restype) {
        case 0: isFace = std::wstring(r->resval.rstring) == L"3DFACE"; break;
        case 8: f.layer = r->resval.rstring; break;
        case 10: f.g10 = p; break;
        case 11: f.g11 = p; break;
        case 12: f.g12 = p; break;
        case 13: f.g13 = p; break;
        case 1000: f.surface = r->resval.rstring; break;
        }
      }
      acutRelRb(data);
      if (isFace) out.push_back(f);
    }
    acutRelRb(apps);
    return out;
  }

  // The faces as triangles A, B, C (groups 12, 11, 10).
  static std::vector<Tri> Triangles() {
    std::vector<Tri> out;
    for (const Face& f : Faces()) out.push_back({f.g12, f.g11, f.g10});
    return out;
  }

  void ExpectSameFacesAsTheReference(double x0, double y0);

  ads_name ss = {0, 0};
  bool haveSet = false;
};

TEST_P(Adsfunc, ArgumentMessages) {
  Point(0, 0, 0);
  SelectAll();
  const LispCase cases[] = {
      {L"(adsfunc)", L"\nGeen argumenten toegekend !"},
      {L"(adsfunc 1 2 \"S\" ss nil nil)", L"\nFOUT : MAIN.ARX : eerste argument is geen real !"},
      {L"(adsfunc 1.0)", L"\nFOUT : MAIN.ARX : tweede argument is geen integer !"},
      {L"(adsfunc 1.0 2.0 \"S\" ss nil nil)", L"\nFOUT : MAIN.ARX : tweede argument is geen integer !"},
      {L"(adsfunc 1.0 2 3 ss nil nil)", L"\nFOUT : MAIN.ARX : derde argument is geen string !"},
      {L"(adsfunc 1.0 2 \"S\")", L"\nFOUT : MAIN.ARX : vierde argument is geen selectieset !"},
      {L"(adsfunc 1.0 2 \"S\" \"ss\" nil nil)", L"\nFOUT : MAIN.ARX : vierde argument is geen selectieset !"},
      {L"(adsfunc 1.0 2 \"S\" ss 5 nil)", L"\nFOUT : MAIN.ARX : vijfde argument is geen lijst \n!"},
      {L"(adsfunc 1.0 2 \"S\" ss nil 5)", L"\nFOUT : ARXMAIN : Vierde argument is geen lijst !"},
      {L"(adsfunc 1.0 2 \"S\" ss '(((0 0 0) (1 1 1))) \"x\")", L"\nFOUT : ARXMAIN : Vierde argument is geen lijst !"},
  };
  for (const LispCase& c : cases) EXPECT_EQ(Call(c.source).printed, c.expected) << narrow(c.source);
  EXPECT_TRUE(Faces().empty());
}

TEST_P(Adsfunc, WritesTheDelaunayFacesOfThePointsWithoutTheFrame) {
  std::mt19937 rng(99);
  std::uniform_real_distribution<double> xy(0, 50), z(10, 20);
  std::vector<Pt> pts;
  for (int i = 0; i < 25; ++i) {
    pts.push_back({std::round(xy(rng) * 100) / 100, std::round(xy(rng) * 100) / 100, z(rng)});
    Point(pts.back()[0], pts.back()[1], pts.back()[2]);
  }
  SelectAll();
  const size_t mark = eventCount();
  const CallRecord call = Call(L"(adsfunc 1000.0 2 \"Terrain\" ss nil nil)");
  std::vector<std::wstring> redraws;
  for (const Event& e : events(mark))
    if (e.kind == EventKind::Redraw) redraws.push_back(e.text);
  EXPECT_EQ(redraws, std::vector<std::wstring>{L"mode 1"});

  std::vector<Pt> all = pts;
  for (const Pt& c : FrameCorners(pts)) all.push_back(c);
  std::set<Key> expected;
  for (const Key& k : DelaunayOracle(all))
    if (k[2] < (int)pts.size()) expected.insert(k); // no frame corner
  const auto faces = Faces();
  EXPECT_EQ(Keys(Triangles(), all), expected);
  EXPECT_EQ(faces.size(), expected.size());
  for (const Face& f : faces) {
    EXPECT_EQ(f.layer, L"Terrain");
    EXPECT_EQ(f.surface, L"Terrain");
    EXPECT_EQ(f.g13, f.g12);
    EXPECT_LT(Orient(f.g10, f.g11, f.g12), 0) << "corners 10, 11, 12 run clockwise";
    for (const Pt& c : {f.g10, f.g11, f.g12}) {
      bool known = false;
      for (const Pt& p : pts) known |= p == c;
      EXPECT_TRUE(known) << "heights travel with the points";
    }
  }
  EXPECT_EQ(call.printed.rfind(L"\nCalculating triangles...\n\n\rProcessing: 2 from 25...", 0), 0u);
  EXPECT_NE(call.printed.find(L"\rProcessing: 25 from 25..."), std::wstring::npos);
  EXPECT_EQ(call.printed.find(L"\rProcessing: 26"), std::wstring::npos);
}

TEST_P(Adsfunc, MergesPointsCloserThanATenThousandthOfAMillimetre) {
  Point(0, 0, 5);
  Point(0.000009, -0.000009, 7); // merged: the first height stays
  Point(10, 0, 1);
  Point(0.00001, 0, 2); // 1e-5 apart in x from the first: kept
  Point(5, 8, 3);
  {
    // A polyline gives one point per vertex.
    resbuf* pl =
        acutBuildList(RTDXF0, L"LWPOLYLINE", 90, 2, 70, 0, 10, Pt{5, 20, 0}.data(), 10, Pt{8, 21, 0}.data(), 0);
    ASSERT_EQ(acdbEntMake(pl), RTNORM);
    acutRelRb(pl);
  }
  SelectAll();
  // A boundary around the frame keeps every triangle, so every point is a vertex.
  const CallRecord call = Call(L"(adsfunc 1000.0 2 \"S\" ss nil '((-99 -99 0) (99 -99 0) (99 99 0) (-99 99 0)))");
  EXPECT_NE(call.printed.find(L"\rProcessing: 6 from 6..."), std::wstring::npos);
  EXPECT_EQ(call.printed.find(L"\rProcessing: 7"), std::wstring::npos);
  std::set<Pt> vertices;
  for (const Tri& t : Triangles())
    for (const Pt& c : t) vertices.insert(c);
  const std::set<Pt> expected = {Pt{0, 0, 5},  Pt{10, 0, 1},  Pt{0.00001, 0, 2}, Pt{5, 8, 3},   Pt{5, 20, 0},
                                 Pt{8, 21, 0}, Pt{-5, -5, 0}, Pt{15, -5, 0},     Pt{15, 26, 0}, Pt{-5, 26, 0}};
  EXPECT_EQ(vertices, expected);
}

TEST_P(Adsfunc, EmptySelectionWritesNothingAndSaysSo) {
  SelectAll();
  const CallRecord call = Call(L"(adsfunc 1000.0 2 \"S\" ss nil nil)");
  EXPECT_EQ(call.printed, L"\nCalculating triangles...\n\n\nNo points in the selection set: no faces made.\n");
  EXPECT_TRUE(Faces().empty());
  // Dutch
  EXPECT_NE(Call(L"(adsfunc 1000.0 0 \"S\" ss nil nil)")
                .printed.find(L"\nGeen punten in de selectieset: geen facetten gemaakt.\n"),
            std::wstring::npos);
}

TEST_P(Adsfunc, TextsPerLanguage) {
  // Three points and one breakline along an edge of their triangle: the stage
  // runs and prints its texts, but splits nothing.
  Point(0, 0, 0);
  Point(10, 0, 0);
  Point(0, 10, 0);
  SelectAll();
  const std::wstring counting = L"\rProcessing: 2 from 3...\rProcessing: 3 from 3...";
  const struct {
    int language;
    std::wstring printed;
  } cases[] = {
      {0, L"\nBerekenen facetten...\n\n" + counting +
              L"\nVoorbereiden van breeklijnen...\n\nBerekenen van breeklijnen..."},
      {1, L"\nBerechnen...\n\n" + counting + L"\nBerechnen...\n\n\nBerechnen...\n"},
      {2,
       L"\nCalculating triangles...\n\n" + counting + L"\nProcessing breaklines...\n\n\nCalculating breaklines...\n"},
      {3, L"\nCalcul ...\n\n" + counting + L"\nPréparer de lignes de rupture...\n\n\nCalcul de lignes de rupture...\n"},
      {7, L"\n" + counting + L"\n"},
  };
  for (const auto& c : cases) {
    const CallRecord call =
        Call(L"(adsfunc 1000.0 " + std::to_wstring(c.language) + L" \"S\" ss '((10 0 0) (0 10 0)) nil)");
    EXPECT_EQ(call.printed, c.printed) << "language " << c.language;
  }
  EXPECT_EQ(Faces().size(), 5u); // one face per call
  // Without breaklines the stage and its texts are skipped.
  EXPECT_EQ(Call(L"(adsfunc 1000.0 2 \"S\" ss nil nil)").printed, L"\nCalculating triangles...\n\n" + counting);
}

// Refusals of coordinates too large for the tolerances, per language.
const std::wstring kTooLarge[4] = {
    L"\nDe coördinaten zijn te groot voor de toleranties van 1e-6 en 1e-5: x en y moeten tussen -67108864 en 67108864 "
    L"liggen. Geen facetten geschreven.\n",
    L"\nDie Koordinaten sind zu groß für die Toleranzen von 1e-6 und 1e-5: x und y müssen zwischen -67108864 und "
    L"67108864 liegen. Keine Flächen geschrieben.\n",
    L"\nThe coordinates are too large for the tolerances of 1e-6 and 1e-5: x and y must lie between -67108864 and "
    L"67108864. No faces written.\n",
    L"\nCoordonnées trop grandes pour les tolérances de 1e-6 et 1e-5 : x et y doivent être compris entre -67108864 et "
    L"67108864. Aucune face écrite.\n",
};

// Five points and two breaklines placed at an offset. Near 1e10 doubles lie 1.9e-6
// apart, more than the 1e-6 within which a crossing meets a corner: there the
// breaklines would split the pieces they make again and again, without end. Such
// coordinates are refused before any work, and nothing is written; the same
// points and breaklines near 1e6 give a surface.
TEST_P(Adsfunc, BreaklinesAtCoordinatesTooLargeForTheToleranceWriteNothing) {
  const double points[5][3] = {
      {64.4, 42.4, 7.2}, {6.9, 70.1, 3.8}, {61.2, 17.2, 3.4}, {27.0, 33.0, 7.3}, {47.4, 96.2, 5.8}};
  const double lines[2][2][3] = {{{21.3, 61.9, 0}, {52.9, 13.1, 5}}, {{52.7, 0.2, 0}, {37.0, 53.6, 5}}};
  const struct {
    double offset;
    int language;
    std::wstring message; // "" for faces written
  } cases[] = {
      {1e10, 2, kTooLarge[2]},
      {1e10, 0, kTooLarge[0]},
      {1e6, 2, L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset);
    SetUp();
    haveSet = false;
    wchar_t text[96];
    for (const auto& p : points) Point(c.offset + p[0], c.offset + p[1], p[2]);
    SelectAll();
    std::wstring breaklines = L"'(";
    for (const auto& l : lines) {
      breaklines += L"(";
      for (const auto& p : l) {
        std::swprintf(text, 96, L"(%.17g %.17g %g)", c.offset + p[0], c.offset + p[1], p[2]);
        breaklines += text;
      }
      breaklines += L")";
    }
    const Deadline deadline(60, "adsfunc with breaklines at 1e10");
    const CallRecord call =
        Call(L"(adsfunc 1000.0 " + std::to_wstring(c.language) + L" \"S\" ss " + breaklines + L") nil)");
    if (c.message.empty()) {
      EXPECT_EQ(call.printed.find(L"1e-6"), std::wstring::npos);
      EXPECT_GT(Faces().size(), 4u);
    } else {
      ASSERT_GE(call.printed.size(), c.message.size());
      EXPECT_EQ(call.printed.substr(call.printed.size() - c.message.size()), c.message);
      EXPECT_TRUE(Faces().empty());
    }
  }
}

// Seven points, the corners of a 100 m square, its centre and two more, give
// eight faces; moved by 1e10 they gave five. From 2^26 = 67108864 on in x or in
// y, where doubles lie more than a hundredth of the 1e-6 tolerance apart, or at a
// coordinate that is not finite (a breakline end here: a drawing holds none),
// adsfunc says so in the language of the call, before it triangulates, and writes
// nothing. Just inside the limit, on either side, it writes the eight faces.
TEST_P(Adsfunc, CoordinatesTooLargeForTheTolerancesAreRefusedBeforeAnyWork) {
  const double seven[7][3] = {{0, 0, 1},   {100, 0, 2}, {100, 100, 3}, {0, 100, 4},
                              {50, 50, 5}, {25, 70, 6}, {80, 30, 7}};
  const double limit = 67108864.0;
  const struct {
    const char* what;
    double x0, y0;
    int language;
    const wchar_t* breaklines;
    bool refused;
  } cases[] = {
      {"at 1e10", 1e10, 1e10, 2, L"nil", true},
      {"at 1e9", 1e9, 1e9, 0, L"nil", true},
      {"a corner on the limit in x", limit - 100, 0, 1, L"nil", true},
      {"a corner on the limit in -y", 0, -limit, 3, L"nil", true},
      {"a breakline end on the limit", 0, 0, 0, L"'(((10 10 0) (67108864 10 0)))", true},
      {"a breakline end at infinity", 0, 0, 2, L"'(((10 10 0) (1e400 10 0)))", true},
      {"just inside the limit", limit - 100.5, -limit + 0.5, 2, L"nil", false},
      {"just inside, with a breakline", 0, 0, 2, L"'(((10 10 0) (67108863.5 10 0)))", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    haveSet = false;
    for (const auto& p : seven) Point(c.x0 + p[0], c.y0 + p[1], p[2]);
    SelectAll();
    const CallRecord call =
        Call(L"(adsfunc 1000.0 " + std::to_wstring(c.language) + L" \"S\" ss " + c.breaklines + L" nil)");
    if (c.refused) {
      const std::wstring& message = kTooLarge[c.language];
      ASSERT_GE(call.printed.size(), message.size());
      EXPECT_EQ(call.printed.substr(call.printed.size() - message.size()), message);
      EXPECT_EQ(call.printed.find(L"Processing"), std::wstring::npos) << "refused before triangulating";
      EXPECT_TRUE(Faces().empty());
    } else {
      EXPECT_EQ(call.printed.find(L"1e-5"), std::wstring::npos);
      if (std::wstring(c.breaklines) == L"nil") EXPECT_EQ(Faces().size(), 8u);
      else EXPECT_GT(Faces().size(), 8u);
    }
  }
}

// A breakline end at a height that is not finite made the heights of its
// crossings NaN: the host refused those faces, and the surface was written with
// holes. Such a height is refused in the language of the call before any work.
TEST_P(Adsfunc, HeightsThatAreNotFiniteAreRefusedBeforeAnyWork) {
  const std::wstring refused[4] = {
      L"\nDe hoogte van een punt of breeklijn is geen eindig getal. Geen facetten geschreven.\n",
      L"\nDie Höhe eines Punktes oder einer Bruchkante ist keine endliche Zahl. Keine Flächen geschrieben.\n",
      L"\nThe height of a point or breakline end is not a finite number. No faces written.\n",
      L"\nLa hauteur d'un point ou d'une ligne de rupture n'est pas un nombre fini. Aucune face écrite.\n",
  };
  const struct {
    int language;
    const wchar_t* breaklines;
    bool refused;
  } cases[] = {
      {0, L"'(((1 1 1e999) (9 8 0)))", true},  {1, L"'(((1 1 1e999) (9 8 0)))", true},
      {2, L"'(((1 1 0) (9 8 -1e999)))", true}, {3, L"'(((2 2 1) (3 3 1)) ((1 1 1e999) (9 8 0)))", true},
      {2, L"'(((1 1 1e300) (9 8 0)))", false}, {2, L"'(((1 1 1) (9 8 0)))", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(narrow(c.breaklines));
    SetUp();
    haveSet = false;
    for (const auto& p : {std::array<double, 3>{0, 0, 0}, {10, 0, 1}, {10, 10, 2}, {0, 10, 3}, {5, 5, 4}, {2, 7, 5}})
      Point(p[0], p[1], p[2]);
    SelectAll();
    const CallRecord call =
        Call(L"(adsfunc 1000.0 " + std::to_wstring(c.language) + L" \"S\" ss " + c.breaklines + L" nil)");
    const std::wstring& message = refused[c.language];
    if (c.refused) {
      ASSERT_GE(call.printed.size(), message.size());
      EXPECT_EQ(call.printed.substr(call.printed.size() - message.size()), message);
      EXPECT_TRUE(Faces().empty());
    } else {
      EXPECT_EQ(call.printed.find(message), std::wstring::npos);
      EXPECT_EQ(call.printed.find(L"not written"), std::wstring::npos);
      EXPECT_GT(Faces().size(), 0u);
    }
  }
}

TEST_P(Adsfunc, BreaklinesFlatNestedOrWithStrayItemsGiveTheSameFaces) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> xy(0, 30);
  for (int i = 0; i < 15; ++i) Point(std::round(xy(rng) * 10) / 10, std::round(xy(rng) * 10) / 10, 1);
  SelectAll();
  const wchar_t* forms[] = {
      L"'((1 1 5) (29 28 9) (2 28 5) (28 3 7))", L"'(((1 1 5) (29 28 9)) ((2 28 5) (28 3 7)))",
      L"'((1 1 5) \"x\" (29 28 9) 4 ((2 28 5)) (28 3 7) (15 15 15))", // stray items, an unpaired last point
  };
  std::vector<std::vector<Tri>> results;
  for (const wchar_t* form : forms) {
    const size_t before = Faces().size();
    Call(std::wstring(L"(adsfunc 1000.0 2 \"S\" ss ") + form + L" nil)");
    auto tris = Triangles();
    results.emplace_back(tris.begin() + (long)before, tris.end());
  }
  EXPECT_EQ(results[0], results[1]);
  EXPECT_EQ(results[0], results[2]);
  // The breaklines split faces: vertices with breakline heights appear.
  int onBreakline = 0;
  for (const Tri& t : results[0])
    for (const Pt& c : t) onBreakline += c[2] != 1;
  EXPECT_GT(onBreakline, 0);
}

TEST_P(Adsfunc, BoundaryKeepsFrameTrianglesInsideAndSideFilter) {
  // One inner triangle with sides 3, 4 and 5.
  Point(0, 0, 0);
  Point(3, 0, 0);
  Point(0, 4, 0);
  SelectAll();
  Call(L"(adsfunc 5.0 2 \"S\" ss nil nil)");
  EXPECT_EQ(Faces().size(), 1u) << "a side equal to the maximum passes";
  Call(L"(adsfunc 4.999 2 \"S\" ss nil nil)");
  Call(L"(adsfunc 0.0 2 \"S\" ss nil nil)");
  Call(L"(adsfunc -1.0 2 \"S\" ss nil nil)");
  EXPECT_EQ(Faces().size(), 1u);
  // A boundary list without a 3D point counts as none: the frame goes.
  Call(L"(adsfunc 5.0 2 \"T\" ss nil '(1 2 \"x\"))");
  EXPECT_EQ(Faces().size(), 2u);
  // A missing fifth or sixth argument counts as nil.
  Call(L"(adsfunc 5.0 2 \"T\" ss)");
  Call(L"(adsfunc 5.0 2 \"T\" ss nil)");
  EXPECT_EQ(Faces().size(), 4u);

  // A boundary around the whole frame keeps every triangle, frame corners at height 0.
  Call(L"(adsfunc 1000.0 2 \"B\" ss nil '((-6 -6 0) (9 -6 0) (9 10 0) (-6 10 0)))");
  std::vector<Face> b;
  for (const Face& f : Faces())
    if (f.layer == L"B") b.push_back(f);
  EXPECT_EQ(b.size(), 8u); // 2n - h - 2 with 7 vertices, 4 on the hull
  int frameCorners = 0;
  for (const Face& f : b)
    for (const Pt& c : {f.g10, f.g11, f.g12})
      if (c[0] == -5 || c[0] == 8) {
        ++frameCorners;
        EXPECT_EQ(c[2], 0.0);
      }
  EXPECT_GT(frameCorners, 0);

  // A boundary around the inner triangle's centroid only keeps that triangle.
  Call(L"(adsfunc 1000.0 2 \"C\" ss nil '((0.5 0.5 0) (1.5 0.5 0) (1.5 1.5 0) (0.5 1.5 0)))");
  std::vector<Face> c;
  for (const Face& f : Faces())
    if (f.layer == L"C") c.push_back(f);
  ASSERT_EQ(c.size(), 1u);
  const std::set<Pt> corners = {c[0].g10, c[0].g11, c[0].g12};
  EXPECT_EQ(corners, (std::set<Pt>{Pt{0, 0, 0}, Pt{3, 0, 0}, Pt{0, 4, 0}}));
}

TEST_P(Adsfunc, RefusedFacesAreCountedInOneLine) {
  resetSession(true);
  app = loadApplication(pluginPath(GetParam()), GetParam());
  ASSERT_NE(app, 0);
  haveSet = false;
  Point(0, 0, 0);
  Point(3, 0, 0);
  Point(0, 4, 0);
  Point(3, 4, 0);
  SelectAll();
  const CallRecord call = Call(L"(adsfunc 1000.0 2 \"S\" ss nil nil)"); // TIMBRIX_DTM not registered
  EXPECT_TRUE(Faces().empty());
  const std::wstring line = L"\n2 faces not written (is TIMBRIX_DTM registered?)\n";
  ASSERT_GE(call.printed.size(), line.size());
  EXPECT_EQ(call.printed.substr(call.printed.size() - line.size()), line);
}

TEST_P(Adsfunc, ReadingFailuresAndUserBreaksWriteNothing) {
  for (int i = 0; i < 4; ++i) Point(i * 3, (i * i) % 5, i);
  SelectAll();
  const std::wstring call = L"(adsfunc 1000.0 2 \"S\" ss '((-1 -1 0) (10 9 0)) nil)";
  const std::wstring head = L"\nCalculating triangles...\n\n";

  // Polls while reading: one per item of each data list; none in the insertion stage.
  breakAtPoll(0);
  Call(L"(adsfunc 1000.0 2 \"S\" ss nil nil)");
  const int readingPolls = breakPolls();
  EXPECT_GE(readingPolls, 4 * 2);
  ads_name first;
  ASSERT_EQ(acdbEntNext(nullptr, first), RTNORM);
  const size_t written = Faces().size();
  ASSERT_GT(written, 0u);

  const struct {
    const char* what;
    std::function<void()> arm;
    std::wstring printed;
  } cases[] = {
      {"set name", [] { failSSNameAt(2); }, head + L"\nFout opgetreden bij acedSSName\n"},
      {"data list", [&] { failEntGetFor(first); }, head + L"\nFout opgetreden bij acdbEntGet"},
      {"set length", [&] { failSSLengthOf(ss); }, head + L"\nFout opgetreden bij acedSSLength\n"},
      {"break while reading", [] { breakAtPoll(3); }, head + L"\nUser break\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.arm();
    EXPECT_EQ(Call(call).printed, c.printed);
    clearSelectionFaults();
    clearDatabaseFaults();
    breakAtPoll(0);
  }
  // A break at the first poll after reading falls in the breakline stage.
  breakAtPoll(readingPolls + 1);
  const std::wstring printed = Call(call).printed;
  EXPECT_EQ(printed.substr(printed.size() - 12), L"\nUser break\n");
  EXPECT_NE(printed.find(L"\nProcessing breaklines...\n"), std::wstring::npos);
  breakAtPoll(0);
  EXPECT_EQ(Faces().size(), written);
}

// The faces of a call against the list-walking reference of every step (merge,
// insertion, breaklines, boundary clip or frame removal, side filter), corner for
// corner, bit for bit and in the same order, for a survey placed at (x0, y0).
void Adsfunc::ExpectSameFacesAsTheReference(double x0, double y0) {
  std::mt19937 rng(99);
  std::uniform_real_distribution<double> xy(0.0, 60.0), z(5.0, 25.0);
  std::vector<Pt> read; // group-10 points in the order adsfunc reads them
  for (int i = 0; i < 250; ++i) {
    Pt p{x0 + xy(rng), y0 + xy(rng), z(rng)};
    if (i % 10 == 9) p = {read[static_cast<size_t>(i / 2)][0] + 4e-6, read[static_cast<size_t>(i / 2)][1] - 9e-6, 0.0};
    if (i % 25 == 24) p = {std::round(p[0]), std::round(p[1]), p[2]}; // on a metre raster
    read.push_back(p);
    Point(p[0], p[1], p[2]);
  }
  SelectAll();

  using Seg = std::array<Pt, 2>;
  std::vector<Seg> breaklines = {{Pt{-1, 3.5, 10}, Pt{61, 50.25, 20}},
                                 {Pt{30, -2, 7}, Pt{30, 62, 9}},
                                 {Pt{12.5, 12.5, 15}, Pt{47.75, 40.125, 11}}};
  std::vector<Pt> polygon = {Pt{5, 5, 0}, Pt{55, 8, 0}, Pt{50, 52, 0}, Pt{20, 58, 0}, Pt{3, 30, 0}};
  for (Seg& s : breaklines)
    for (Pt& p : s) p[0] += x0, p[1] += y0;
  for (Pt& p : polygon) p[0] += x0, p[1] += y0;
  const auto text = [](const std::vector<Pt>& pts) {
    std::wstring out;
    wchar_t item[96];
    for (const Pt& p : pts) {
      std::swprintf(item, 96, L"(%.17g %.17g %.17g)", p[0], p[1], p[2]);
      out += item;
    }
    return out;
  };
  std::wstring lines;
  for (const Seg& s : breaklines) lines += L"(" + text({s[0], s[1]}) + L")";

  const struct {
    const char* name;
    bool withBreaklines, withPolygon;
    double maxSide;
  } cases[] = {{"points only", false, false, 1000},
               {"breaklines", true, false, 9.5},
               {"boundary", false, true, 1000},
               {"breaklines and boundary", true, true, 12}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The reference, step by step.
    std::vector<Pt> kept;
    for (const Pt& p : read) {
      bool merged = false;
      for (const Pt& k : kept)
        if (std::fabs(k[0] - p[0]) < 1e-5 && std::fabs(k[1] - p[1]) < 1e-5) merged = true;
      if (!merged) {
        kept.push_back(p);
        MAIN_PushPoint(&MAIN_PointStack, p.data());
      }
    }
    FACET_NODE* list = nullptr;
    double left = 0, right = 0;
    ASSERT_EQ(tin_literal::TriangulatePoints(&list, &left, &right), 1);
    if (c.withBreaklines) {
      SEGMENT_NODE* segs = NewestFirst(breaklines);
      tin_literal::ForceBreaklines(&list, &segs);
      MAIN_FreeSegments(&segs);
    }
    if (c.withPolygon) {
      std::vector<POLYGON_VERTEX> vertices;
      for (const Pt& p : polygon) vertices.push_back({p[0], p[1], p[2]});
      for (FACET_NODE* t = list; t;) {
        FACET_NODE* following = t->next;
        double centroid[3] = {0, 0, 0};
        MAIN_FacetCentroid(centroid, t);
        if (MAIN_PointOutsidePolygon(vertices.data(), static_cast<int>(vertices.size()), centroid) == 1)
          MAIN_RemoveFacet(t, &list);
        t = following;
      }
    } else {
      MAIN_RemoveFrameFacets(right, left, &list);
    }
    std::vector<Tri> expected;
    for (const FACET_NODE* t = list; t; t = t->next)
      if (acutDistance(t->C, t->B) <= c.maxSide && acutDistance(t->B, t->A) <= c.maxSide &&
          acutDistance(t->A, t->C) <= c.maxSide)
        expected.push_back(
            {Pt{t->A[0], t->A[1], t->A[2]}, Pt{t->B[0], t->B[1], t->B[2]}, Pt{t->C[0], t->C[1], t->C[2]}});
    MAIN_FreeFacets(&list);
    ASSERT_GT(expected.size(), 50u);

    const size_t before = Faces().size();
    Call(L"(adsfunc " + std::to_wstring(c.maxSide) + L" 2 \"S\" ss " +
         (c.withBreaklines ? L"'(" + lines + L")" : std::wstring(L"nil")) + L" " +
         (c.withPolygon ? L"'(" + text(polygon) + L")" : std::wstring(L"nil")) + L")");
    const auto all = Triangles();
    const std::vector<Tri> got(all.begin() + static_cast<long>(before), all.end());
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i)
      for (int k = 0; k < 3; ++k)
        ASSERT_EQ(std::memcmp(got[i][k].data(), expected[i][k].data(), sizeof(Pt)), 0)
            << "face " << i << " corner " << k;
  }
}

TEST_P(Adsfunc, SameFacesAsTheListWalkingReference) { ExpectSameFacesAsTheReference(0, 0); }

// Every coordinate a survey uses is taken, with the faces the reference gives:
// Lambert 72 and Lambert 2008 around Belgium and at their false origins, UTM zones
// 31 and 32 with their northings and eastings up to 700000.
TEST_P(Adsfunc, SurveyCoordinatesAreTakenWithTheFacesOfTheReference) {
  const struct {
    const char* grid;
    double x0, y0;
  } origins[] = {
      {"Lambert 72", 150000, 170000},        {"Lambert 72, false origin", 150000.013, 5400088.438},
      {"Lambert 2008", 650000, 670000},      {"Lambert 2008, false origin", 649328, 665262},
      {"UTM 31", 600000, 5600000},           {"UTM 32", 290000, 5650000},
      {"UTM, far easting", 700000, 5700000},
  };
  for (const auto& o : origins) {
    SCOPED_TRACE(o.grid);
    SetUp();
    haveSet = false;
    ExpectSameFacesAsTheReference(o.x0, o.y0);
  }
}

// Points 2 cm to 0.2 m apart on a grid of 1/1024 m, so that moving them by a survey
// origin and back is exact.
std::vector<Pt> DenseCluster(unsigned seed, int n, double size) {
  std::mt19937 rng(seed);
  const auto coordinate = [&] { return double(rng() % static_cast<unsigned>(size * 1024)) / 1024; };
  std::vector<Pt> pts;
  while (static_cast<int>(pts.size()) < n) {
    const Pt p{coordinate(), coordinate(), double(rng() % 1000) / 64};
    bool apart = true;
    for (const Pt& q : pts) apart &= std::hypot(q[0] - p[0], q[1] - p[1]) >= 0.02;
    if (apart) pts.push_back(p);
  }
  return pts;
}

// A dense cluster at Lambert 2008 and UTM coordinates gives the faces of the same
// cluster at its own small coordinates, moved: the same corners in the same order.
// The circumcircle test once squared the coordinates themselves, whose rounding
// near 5.7e6 is larger than such triangles: the 21 points of the first cluster at
// UTM then gave a face folded over its neighbours (clockwise, overlapping four
// others).
TEST_P(Adsfunc, DenseClusterAtSurveyCoordinatesGivesTheFacesOfTheClusterNearTheOrigin) {
  const struct {
    unsigned seed;
    int n;
    double size;
  } clusters[] = {{2, 21, 1.0}, {3, 21, 1.0}, {8, 30, 0.5}};
  const struct {
    const char* grid;
    double x0, y0;
  } origins[] = {{"Lambert 2008", 650000, 670000},
                 {"Lambert 2008, false origin", 649328, 665262},
                 {"UTM 31", 600000, 5600000},
                 {"UTM, far easting", 700000, 5700000}};
  for (const auto& c : clusters) {
    SCOPED_TRACE("cluster " + std::to_string(c.seed));
    const std::vector<Pt> pts = DenseCluster(c.seed, c.n, c.size);
    const auto run = [&](double x0, double y0) {
      SetUp();
      haveSet = false;
      for (const Pt& p : pts) Point(x0 + p[0], y0 + p[1], p[2]);
      SelectAll();
      Call(L"(adsfunc 1000.0 2 \"S\" ss nil nil)");
      std::vector<Tri> back = Triangles();
      for (Tri& t : back)
        for (Pt& p : t) p[0] -= x0, p[1] -= y0;
      return back;
    };
    const std::vector<Tri> reference = run(0, 0);
    // The reference itself is the Delaunay triangulation of the cluster.
    std::vector<Pt> all = pts;
    for (const Pt& f : FrameCorners(pts)) all.push_back(f);
    std::set<Key> delaunay;
    for (const Key& k : DelaunayOracle(all))
      if (k[2] < static_cast<int>(pts.size())) delaunay.insert(k);
    ASSERT_EQ(Keys(reference, all), delaunay);
    for (const auto& o : origins) {
      SCOPED_TRACE(o.grid);
      EXPECT_EQ(run(o.x0, o.y0), reference);
    }
  }
}

MAIN_PLUGIN_FORMS(Adsfunc);

} // namespace

namespace {

// The handler called in this process, where the point stack can be seen: it is
// empty after every way out of the call.
TEST(AdsfuncPointStack, EmptyOnEveryExit) {
  using namespace simhost;
  resetSession(true);
  acdbRegApp(L"TIMBRIX_DTM");
  for (int i = 0; i < 5; ++i) {
    const double p[3] = {double(i), double(i * i % 7), 1.0};
    resbuf* list = acutBuildList(RTDXF0, L"POINT", 10, p, 0);
    acdbEntMake(list);
    acutRelRb(list);
  }
  ads_name ss;
  ASSERT_EQ(acedSSGet(L"X", nullptr, nullptr, nullptr, ss), RTNORM);
  const double a[3] = {-1, -1, 0}, b[3] = {9, 9, 0};
  // Polls while reading (the first call), so that a break after them falls in the breakline stage.
  resbuf* plain = acutBuildList(RTREAL, 100.0, RTSHORT, 2, RTSTR, L"S", RTPICKS, ss, RTNIL, RTNIL, 0);
  breakAtPoll(0);
  beginInteractionCall();
  adsfunc(plain);
  acutRelRb(plain);
  const int reading = breakPolls();
  const struct {
    const char* what;
    int breakAt;
    bool withSet;
  } cases[] = {{"normal", 0, true},
               {"break while reading", 10, true},
               {"break in the breakline stage", reading + 1, true},
               {"argument error", 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const double p[3] = {0.5, 0.5, 0.5};
    MAIN_PushPoint(&MAIN_PointStack, p); // left over from elsewhere: released
    resbuf* chain = c.withSet ? acutBuildList(RTREAL, 100.0, RTSHORT, 2, RTSTR, L"S", RTPICKS, ss, RTLB, RT3DPOINT, a,
                                              RT3DPOINT, b, RTLE, RTNIL, 0)
                              : acutBuildList(RTREAL, 100.0, RTSHORT, 2, RTSTR, L"S", RTNIL, 0);
    breakAtPoll(c.breakAt);
    beginInteractionCall();
    const size_t mark = eventCount();
    EXPECT_EQ(adsfunc(chain), 0);
    breakAtPoll(0);
    acutRelRb(chain);
    EXPECT_EQ(MAIN_PointStack, nullptr);
    if (c.breakAt) {
      EXPECT_NE(printedText(mark).find(L"\nUser break\n"), std::wstring::npos);
    }
  }
  acedSSFree(ss);
  resetSession(true);
}

} // namespace

namespace {

TEST(AdsfuncBreaklines, PairsInOrderNewestFirstAndFindsTheNextArgument) {
  const double p1[3] = {1, 1, 1}, p2[3] = {2, 2, 2}, p3[3] = {3, 3, 3}, p4[3] = {4, 4, 4}, p5[3] = {5, 5, 5};
  // ((p1 (p2 p3)) "x" p4 p5) 7 : pairs p1-p2 and p3-p4 across the nesting, p5 unpaired.
  resbuf* chain = acutBuildList(RTLB, RTLB, RT3DPOINT, p1, RTLB, RT3DPOINT, p2, RT3DPOINT, p3, RTLE, RTLE, RTSTR, L"x",
                                RT3DPOINT, p4, RT3DPOINT, p5, RTLE, RTSHORT, 7, 0);
  SEGMENT_NODE* segments = nullptr;
  const resbuf* next = MAIN_ReadBreaklines(chain, &segments);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->restype, RTSHORT);
  ASSERT_NE(segments, nullptr);
  EXPECT_EQ(segments->p[0], 3.0);
  EXPECT_EQ(segments->q[0], 4.0);
  ASSERT_NE(segments->next, nullptr);
  EXPECT_EQ(segments->next->p[0], 1.0);
  EXPECT_EQ(segments->next->q[0], 2.0);
  EXPECT_EQ(segments->next->next, nullptr);
  MAIN_FreeSegments(&segments);

  // A list that the chain ends inside: the walk stops at the end of the chain.
  resbuf* open = acutBuildList(RTLB, RT3DPOINT, p1, RT3DPOINT, p2, RTLB, RT3DPOINT, p3, 0);
  EXPECT_EQ(MAIN_ReadBreaklines(open, &segments), nullptr);
  ASSERT_NE(segments, nullptr);
  EXPECT_EQ(segments->next, nullptr);
  MAIN_FreeSegments(&segments);
  acutRelRb(open);
  acutRelRb(chain);
}

} // namespace
