// slice_surface and slice_surface_multiple through simhost with scripted
// answers, in both host forms and both prompt languages.
#include <cmath>
#include <string>
#include <utility>
#include <vector>
#include "registry/registry.h"
#include "simhost/drawing.h"
#include "simhost/interaction.h"
#include "simhost/registry.h"
#include "slices/slices.h"
#include "testing/main_plugin.h"

namespace {

struct Section {
  std::wstring layer;
  int colour = 0;
  std::vector<std::vector<double>> vertices;
};

// Every 3D POLYLINE of the drawing with its vertices, in drawing order.
std::vector<Section> sections() {
  std::vector<Section> out;
  for (const auto& e : simhost::entities(simhost::activeDatabase())) {
    if (e.type != L"POLYLINE") continue;
    Section s;
    s.layer = e.layer;
    s.colour = e.color;
    ads_name name;
    simhost::makeEntityName(e.name, name);
    ads_name next;
    while (acdbEntNext(name, next) == RTNORM) {
      name[0] = next[0];
      name[1] = next[1];
      resbuf* list = acdbEntGet(name);
      std::wstring type;
      std::vector<double> at;
      for (const resbuf* rb = list; rb; rb = rb->rbnext) {
        if (rb->restype == 0) type = rb->resval.rstring;
        if (rb->restype == 10) at = {rb->resval.rpoint[0], rb->resval.rpoint[1], rb->resval.rpoint[2]};
      }
      acutRelRb(list);
      if (type != L"VERTEX") break;
      s.vertices.push_back(at);
    }
    out.push_back(s);
  }
  return out;
}

std::wstring show(const std::vector<Section>& list) {
  std::wstring text;
  wchar_t number[64];
  for (const Section& s : list) {
    text += L"[" + s.layer + L" " + std::to_wstring(s.colour) + L":";
    for (const auto& v : s.vertices) {
      std::swprintf(number, 64, L" (%.4f %.4f %.4f)", v[0], v[1], v[2]);
      text += number;
    }
    text += L"]";
  }
  return text;
}

std::vector<std::wstring> prompts(size_t from) {
  std::vector<std::wstring> out;
  for (const auto& e : simhost::events(from))
    if (e.kind == simhost::EventKind::Prompt) out.push_back(e.text);
  return out;
}

void answer(double x, double y) {
  const ads_point p = {x, y, 0.0};
  simhost::answerPoint(p);
}

} // namespace

class Slices : public MainPlugin {
protected:
  void SetUp() override {
    MainPlugin::SetUp();
    setLanguage("EN");
    prepareDrawing(L"TIMBRIX_DTM");
  }
  // The surfaces' application registered under `application`, and the current layer SNEDE.
  void prepareDrawing(const wchar_t* application) {
    acdbRegApp(application);
    ASSERT_EQ(eval(L"(entmake '((0 . \"LAYER\") (2 . \"SNEDE\") (70 . 0) (62 . 7) (6 . \"CONTINUOUS\")))").substr(0, 1),
              L"(");
    ASSERT_EQ(eval(L"(setvar \"CLAYER\" \"SNEDE\")"), L"\"SNEDE\"");
  }
  void TearDown() override {
    simhost::deleteRegistryKey(simreg::LocalMachine, MAIN_INSTALLATION_KEY);
    MainPlugin::TearDown();
  }
  static void setLanguage(const char* value) {
    simhost::deleteRegistryKey(simreg::LocalMachine, MAIN_INSTALLATION_KEY);
    ASSERT_TRUE(
        simhost::seedRegistry(std::string("REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Sarvik bvba\\Sarvik]\r\n"
                                          "\"language\"=\"") +
                              value + "\"\r\n"));
  }
  // A 3DFACE with its surface name (none when empty) and colour (none when 0).
  static void face(const double a[3], const double b[3], const double c[3], const wchar_t* surface, int colour) {
    resbuf* list = colour ? acutBuildList(RTDXF0, L"3DFACE", 8, L"0", 62, colour, 10, a, 11, b, 12, c, 13, c, 0)
                          : acutBuildList(RTDXF0, L"3DFACE", 8, L"0", 10, a, 11, b, 12, c, 13, c, 0);
    if (*surface) {
      resbuf* tail = list;
      while (tail->rbnext) tail = tail->rbnext;
      tail->rbnext = acutBuildList(-3, 1001, L"TIMBRIX_DTM", 1000, surface, 0);
    }
    ASSERT_EQ(acdbEntMake(list), RTNORM);
    acutRelRb(list);
  }
  // A square (x0, y0)-(x1, y1) as two clockwise faces split along its rising
  // diagonal, at the heights of z(x, y).
  template <class Height>
  static void square(double x0, double y0, double x1, double y1, const wchar_t* surface, int colour, Height z,
                     bool nameSecond = true) {
    const double a[3] = {x0, y0, z(x0, y0)}, b[3] = {x0, y1, z(x0, y1)}, c[3] = {x1, y1, z(x1, y1)},
                 d[3] = {x1, y0, z(x1, y0)};
    face(a, b, c, surface, colour);
    face(a, c, d, nameSecond ? surface : L"", nameSecond ? colour : 0);
  }
  std::wstring command(const std::wstring& name, size_t* mark = nullptr) {
    const size_t start = simhost::eventCount();
    if (mark) *mark = start;
    std::wstring printed;
    EXPECT_EQ(call(L"(c:" + name + L")", &printed), L"nil");
    EXPECT_EQ(simhost::lastCall().kind, simhost::ResultKind::Void);
    EXPECT_EQ(simhost::pendingAnswers(), 0u) << "every answer was asked for";
    return printed;
  }
  static double level(double, double) { return 10.0; }
  // Faces of A (level 10, colour 1) and B (20 + x, colour 5) alternate in the drawing.
  static void interleavedSurfaces() {
    const double a1[3] = {0, 0, 10}, a2[3] = {0, 10, 10}, a3[3] = {10, 10, 10}, a4[3] = {10, 0, 10};
    const double b1[3] = {0, 0, 20}, b2[3] = {0, 10, 20}, b3[3] = {10, 10, 30}, b4[3] = {10, 0, 30};
    face(a1, a2, a3, L"A", 1);
    face(b1, b2, b3, L"B", 5);
    face(a1, a3, a4, L"A", 1);
    face(b1, b3, b4, L"B", 5);
  }
};
MAIN_PLUGIN_FORMS(Slices);

TEST_P(Slices, OneSectionPerSurfaceAcrossInterleavedFaces) {
  interleavedSurfaces();
  const struct {
    double x0, y0, x1, y1;
    const wchar_t* base; // as the host notes the base point of the second prompt
    const wchar_t* expected;
  } cases[] = {
      // From outside: each section begins at the first edge crossing.
      {-5, 5, 15, 5, L"(-5.0 5.0 0.0)",
       L"[SNEDE 1: (0.0000 5.0000 10.0000) (5.0000 5.0000 10.0000) (10.0000 5.0000 10.0000)]"
       L"[SNEDE 5: (0.0000 5.0000 20.0000) (5.0000 5.0000 25.0000) (10.0000 5.0000 30.0000)]"},
      // From inside a face: at the start, at the height of the face's plane.
      {2, 5, 15, 5, L"(2.0 5.0 0.0)",
       L"[SNEDE 1: (2.0000 5.0000 10.0000) (5.0000 5.0000 10.0000) (10.0000 5.0000 10.0000)]"
       L"[SNEDE 5: (2.0000 5.0000 22.0000) (5.0000 5.0000 25.0000) (10.0000 5.0000 30.0000)]"},
      // Backwards: from the highest station to the lowest of the slice.
      {15, 5, -5, 5, L"(15.0 5.0 0.0)",
       L"[SNEDE 1: (10.0000 5.0000 10.0000) (5.0000 5.0000 10.0000) (0.0000 5.0000 10.0000)]"
       L"[SNEDE 5: (10.0000 5.0000 30.0000) (5.0000 5.0000 25.0000) (0.0000 5.0000 20.0000)]"},
      // Entirely inside one face of each surface: its two ends.
      {1, 6, 3, 8, L"(1.0 6.0 0.0)",
       L"[SNEDE 1: (1.0000 6.0000 10.0000) (3.0000 8.0000 10.0000)]"
       L"[SNEDE 5: (1.0000 6.0000 21.0000) (3.0000 8.0000 23.0000)]"},
  };
  for (const auto& c : cases) {
    const size_t before = sections().size();
    answer(c.x0, c.y0);
    answer(c.x1, c.y1);
    size_t mark = 0;
    EXPECT_EQ(command(L"slice_surface", &mark), L"");
    EXPECT_EQ(prompts(mark), (std::vector<std::wstring>{L"\nSelect first point: ", L"\nSelect second point:  [base " +
                                                                                       std::wstring(c.base) + L"]"}));
    std::vector<Section> made = sections();
    made.erase(made.begin(), made.begin() + static_cast<long>(before));
    EXPECT_EQ(show(made), c.expected) << c.x0 << " " << c.y0;
  }
}

// The host compares application names without case: surfaces whose application was
// registered as "Timbrix_Dtm" keep their names, so each gets its own section.
TEST_P(Slices, SurfaceNamesUnderAnApplicationRegisteredInMixedCase) {
  simhost::newDrawing();
  prepareDrawing(L"Timbrix_Dtm");
  interleavedSurfaces();
  answer(-5, 5);
  answer(15, 5);
  EXPECT_EQ(command(L"slice_surface"), L"");
  EXPECT_EQ(show(sections()),
            L"[SNEDE 1: (0.0000 5.0000 10.0000) (5.0000 5.0000 10.0000) (10.0000 5.0000 10.0000)]"
            L"[SNEDE 5: (0.0000 5.0000 20.0000) (5.0000 5.0000 25.0000) (10.0000 5.0000 30.0000)]");
}

TEST_P(Slices, ACornerSharedByFourFacesGivesOneVertex) {
  // Four faces around a peak at (5, 5), height 12; the slice runs through the peak.
  const double sw[3] = {0, 0, 10}, nw[3] = {0, 10, 10}, ne[3] = {10, 10, 10}, se[3] = {10, 0, 10}, top[3] = {5, 5, 12};
  face(sw, nw, top, L"T", 3);
  face(nw, ne, top, L"T", 3);
  face(ne, se, top, L"T", 3);
  face(se, sw, top, L"T", 3);
  answer(-5, 5);
  answer(15, 5);
  EXPECT_EQ(command(L"slice_surface"), L"");
  EXPECT_EQ(show(sections()), L"[SNEDE 3: (0.0000 5.0000 10.0000) (5.0000 5.0000 12.0000) (10.0000 5.0000 10.0000)]");
}

TEST_P(Slices, AFaceWithoutNameOrColourTakesThoseOfTheFaceReadBefore) {
  square(0, 0, 10, 10, L"A", 2, level, false);
  answer(-5, 5);
  answer(15, 5);
  EXPECT_EQ(command(L"slice_surface"), L"");
  EXPECT_EQ(show(sections()), L"[SNEDE 2: (0.0000 5.0000 10.0000) (5.0000 5.0000 10.0000) (10.0000 5.0000 10.0000)]");
}

TEST_P(Slices, NothingMetDrawsNothing) {
  square(0, 0, 10, 10, L"A", 2, level);
  answer(20, 20);
  answer(30, 30);
  EXPECT_EQ(command(L"slice_surface"), L"");
  EXPECT_TRUE(sections().empty());

  // A face met by the fence but neither crossed nor containing an end (its
  // corners run counter-clockwise): the empty-list message and alert.
  const double a[3] = {20, 0, 0}, b[3] = {30, 0, 0}, c[3] = {30, 10, 0};
  face(a, b, c, L"C", 4);
  answer(28, 1);
  answer(29, 2);
  const size_t mark = simhost::eventCount();
  EXPECT_EQ(command(L"slice_surface"),
            L"ERROR: empty vector in function ExtendsVertexList.\nLeft out: 1 of 1 faces "
            L"of the selection (corners 10, 11, 12 counter-clockwise).");
  std::vector<std::wstring> alerts;
  for (const auto& e : simhost::events(mark))
    if (e.kind == simhost::EventKind::Alert) alerts.push_back(e.text);
  EXPECT_EQ(alerts, std::vector<std::wstring>{L"Error in SVK_ENTITY: empty vertex list"});
  EXPECT_TRUE(sections().empty());
}

TEST_P(Slices, FacesWhoseCornersRunCounterClockwiseAreCountedOncePerCommand) {
  // Two squares at level 10: A's faces run clockwise, R's the other way.
  square(0, 0, 10, 10, L"A", 2, level);
  const double a[3] = {20, 0, 10}, b[3] = {20, 10, 10}, c[3] = {30, 10, 10}, d[3] = {30, 0, 10};
  face(a, c, b, L"R", 4);
  face(a, d, c, L"R", 4);
  // A slice from inside a face of each: R's section lacks its start (the faces
  // keep their rule), and the line says why.
  const struct {
    double x0, x1;
    const wchar_t* printed;
    const wchar_t* section;
  } cases[] = {
      {7, 15, L"", L"[SNEDE 2: (7.0000 4.0000 10.0000) (10.0000 4.0000 10.0000)]"},
      {27, 35, L"\nLeft out: 1 of 1 faces of the selection (corners 10, 11, 12 counter-clockwise).",
       L"[SNEDE 4: (30.0000 4.0000 10.0000)]"},
  };
  for (const auto& k : cases) {
    const size_t before = sections().size();
    answer(k.x0, 4);
    answer(k.x1, 4);
    EXPECT_EQ(command(L"slice_surface"), k.printed) << k.x0;
    std::vector<Section> made = sections();
    made.erase(made.begin(), made.begin() + static_cast<long>(before));
    EXPECT_EQ(show(made), k.section) << k.x0;
  }

  // Sections at x = 5, 15 and 25 across both squares: R's two faces are met by
  // one section, A's by another, and the line comes once, after the sections.
  setLanguage("DU");
  answer(5, 5);
  answer(25, 5);
  simhost::answerReal(20.0);
  simhost::answerReal(10.0);
  EXPECT_EQ(
      command(L"slice_surface_multiple"),
      L"\nBerekenen...\n\nWeggelaten: 2 van 4 facetten van de selectie (hoekpunten 10, 11, 12 tegen de klok in).");
  answer(22, 5);
  answer(28, 5);
  simhost::answerReal(20.0);
  simhost::answerReal(3.0);
  EXPECT_EQ(command(L"slice_surface_multiple"),
            L"\nBerekenen...\n\nWeggelaten: 2 van 2 facetten van de selectie (hoekpunten 10, 11, 12 tegen de klok in).")
      << "three sections meet the same two faces";
}

TEST_P(Slices, MultipleSectionsAcrossTheRangeLine) {
  square(-20, -20, 30, 30, L"A", 6, level);
  answer(0, 5);
  answer(10, 5);
  simhost::answerReal(0.0);  // refused
  simhost::answerReal(-1.0); // refused
  simhost::answerReal(4.0);
  simhost::answerNone(); // refused
  simhost::answerReal(5.0);
  size_t mark = 0;
  EXPECT_EQ(
      command(L"slice_surface_multiple", &mark),
      L"\nPlease enter valid distance.\nPlease enter valid distance.\nPlease enter valid distance.\nProcessing...\n");
  EXPECT_EQ(prompts(mark),
            (std::vector<std::wstring>{
                L"\nSelect start point slice range: ", L"\nSelect end point slice range:  [base (0.0 5.0 0.0)]",
                L"\nEnter slice width (m): ", L"\nEnter slice width (m): ", L"\nEnter slice width (m): ",
                L"\nEnter slice increment (m): ", L"\nEnter slice increment (m): "}));
  // Stations 0, 5 and 10, each from the left of the range direction to the right.
  EXPECT_EQ(show(sections()),
            L"[SNEDE 6: (0.0000 7.0000 10.0000) (0.0000 3.0000 10.0000)]"
            L"[SNEDE 6: (5.0000 7.0000 10.0000) (5.0000 5.0000 10.0000) (5.0000 3.0000 10.0000)]"
            L"[SNEDE 6: (10.0000 7.0000 10.0000) (10.0000 3.0000 10.0000)]");

  // A range of 10 with an increment of 3: stations 0, 3, 6, 9 and 12.
  simhost::resetSession(true);
  app = simhost::loadApplication(pluginPath(GetParam()), GetParam());
  acdbRegApp(L"TIMBRIX_DTM");
  square(-20, -20, 30, 30, L"A", 6, level);
  answer(0, 5);
  answer(10, 5);
  simhost::answerReal(2.0);
  simhost::answerReal(3.0);
  command(L"slice_surface_multiple");
  std::wstring stations;
  for (const Section& s : sections())
    stations += std::to_wstring(static_cast<int>(std::lround(s.vertices[0][0]))) + L" ";
  EXPECT_EQ(stations, L"0 3 6 9 12 ");
}

TEST_P(Slices, AnIncrementGivingTooManySectionsIsRefusedAndABreakEndsTheSections) {
  square(-20, -20, 30, 30, L"A", 6, level);
  answer(0, 5);
  answer(10, 5);
  simhost::answerReal(2.0);
  simhost::answerReal(1e-9);
  EXPECT_EQ(command(L"slice_surface_multiple"), L"\nError: the increment gives more than 100000 sections.");
  EXPECT_TRUE(sections().empty());

  // Stations 0 .. n x increment reach a range of n - 1/2 increments, so n + 1 sections:
  // 100000 are cut (a break at the first station ends the command), 100001 refused.
  const double increment = std::ldexp(1.0, -13); // exact, like every multiple of it below
  for (const auto& [n, printed] : {std::pair{99999, L"\nProcessing...\n\nUser break"},
                                   std::pair{100000, L"\nError: the increment gives more than 100000 sections."}}) {
    answer(0, 5);
    answer((n - 0.5) * increment, 5);
    simhost::answerReal(2.0);
    simhost::answerReal(increment);
    simhost::breakAtPoll(1);
    EXPECT_EQ(command(L"slice_surface_multiple"), printed) << n;
    simhost::breakAtPoll(0);
    EXPECT_TRUE(sections().empty());
  }

  // A user break while cutting keeps the sections made before it.
  answer(0, 5);
  answer(10, 5);
  simhost::answerReal(2.0);
  simhost::answerReal(1.0);
  simhost::breakAtPoll(3);
  EXPECT_EQ(command(L"slice_surface_multiple"), L"\nProcessing...\n\nUser break");
  simhost::breakAtPoll(0);
  EXPECT_EQ(sections().size(), 2u);
}

TEST_P(Slices, InvalidPointsAreAskedAgainAndACancelEndsTheCommand) {
  square(0, 0, 10, 10, L"A", 2, level);
  // A pick where a point is asked and Enter are asked again.
  const ads_name nothing = {0, 0};
  const ads_point at = {1, 1, 0};
  simhost::answerPick(nothing, at);
  answer(-5, 5);
  simhost::answerNone();
  answer(15, 5);
  EXPECT_EQ(command(L"slice_surface"), L"\nPlease select valid point.\nPlease select valid point.");
  EXPECT_EQ(sections().size(), 1u);

  const struct {
    const char* what;
    void (*script)();
    const wchar_t* command;
    size_t prompts;
  } cases[] = {
      {"first point", [] { simhost::answerCancel(); }, L"slice_surface", 1},
      {"second point",
       [] {
         answer(-5, 5);
         simhost::answerCancel();
       },
       L"slice_surface", 2},
      {"range end",
       [] {
         answer(-5, 5);
         simhost::answerCancel();
       },
       L"slice_surface_multiple", 2},
      {"width",
       [] {
         answer(-5, 5);
         answer(15, 5);
         simhost::answerReal(0.0);
         simhost::answerCancel();
       },
       L"slice_surface_multiple", 4},
      {"increment",
       [] {
         answer(-5, 5);
         answer(15, 5);
         simhost::answerReal(2.0);
         simhost::answerCancel();
       },
       L"slice_surface_multiple", 4},
      {"no answers", [] {}, L"slice_surface_multiple", 1},
  };
  for (const auto& c : cases) {
    c.script();
    size_t mark = 0;
    command(c.command, &mark);
    EXPECT_EQ(prompts(mark).size(), c.prompts) << c.what;
    EXPECT_EQ(sections().size(), 1u) << c.what << ": nothing drawn";
  }
}

TEST_P(Slices, DutchPromptsWithTheInstallationLanguageDU) {
  setLanguage("DU");
  answer(0, 0);
  answer(0, 0);
  simhost::answerReal(-2.0);
  simhost::answerReal(1.0);
  simhost::answerReal(1.0);
  size_t mark = 0;
  EXPECT_EQ(command(L"slice_surface_multiple", &mark), L"\nOngeldige afstand, probeer opnieuw.\nBerekenen...\n");
  EXPECT_EQ(prompts(mark),
            (std::vector<std::wstring>{L"\nSelecteer startpunt terreinsnede reeks: ",
                                       L"\nSelecteer eindpunt terreinsnede reeks:  [base (0.0 0.0 0.0)]",
                                       L"\nGeef breedte terreinsnedes (m): ", L"\nGeef breedte terreinsnedes (m): ",
                                       L"\nGeef terreinsnede interval (m): "}));
  simhost::answerNone();
  answer(0, 0);
  answer(1, 1);
  EXPECT_EQ(command(L"slice_surface", &mark), L"\nOngeldig punt, probeer opnieuw.");
  EXPECT_EQ(prompts(mark), (std::vector<std::wstring>{L"\nSelecteer startpunt: ", L"\nSelecteer startpunt: ",
                                                      L"\nSelecteer eindpunt:  [base (0.0 0.0 0.0)]"}));

  // Without the installation key: both registry lines, then English.
  simhost::deleteRegistryKey(simreg::LocalMachine, MAIN_INSTALLATION_KEY);
  simhost::answerCancel();
  EXPECT_EQ(command(L"slice_surface", &mark),
            L"\nWarning: Registry Reading Failure. Registry Key not found."
            L"ERROR: Reading language parameter, possible invalid installation\n.");
  EXPECT_EQ(prompts(mark), std::vector<std::wstring>{L"\nSelect first point: "});
}

TEST(SliceGeometry, PointsInsideFacesAndPlaneHeights) {
  SLICE_FACE face = {{0, 0, 0}, {0, 10, 10}, {10, 10, 20}, L"A", 1}; // clockwise; z = x + y
  const struct {
    double x, y;
    int inside;
  } cases[] = {{2, 5, 1}, {5, 2, 0}, {0, 5, 0}, {5, 5, 0}, {0, 0, 0}, {1, 9, 1}, {-1, 5, 0}};
  for (const auto& c : cases) {
    const ads_point p = {c.x, c.y, 99};
    ads_point out = {0, 0, 0};
    EXPECT_EQ(MAIN_PointInFaceZ(p, face, out), c.inside) << c.x << " " << c.y;
    if (c.inside) {
      EXPECT_DOUBLE_EQ(out[2], c.x + c.y);
    }
  }
  SLICE_FACE reversed = {{0, 0, 0}, {10, 10, 20}, {0, 10, 10}, L"A", 1};
  const ads_point p = {2, 5, 0};
  ads_point out;
  EXPECT_EQ(MAIN_PointInFaceZ(p, reversed, out), 0) << "counter-clockwise corners never contain a point";
  EXPECT_EQ(MAIN_FacePlaneZ(p, reversed, out), RTNORM);
  EXPECT_DOUBLE_EQ(out[2], 7.0);
  const ads_point o = {0, 0, 0}, a = {0, 1, 0}, b = {1, 0, 0};
  EXPECT_EQ(MAIN_IsClockwise(o, a, b), 1);
  EXPECT_EQ(MAIN_IsClockwise(o, b, a), 0);
  EXPECT_EQ(MAIN_IsClockwise(o, a, a), 0);
}
