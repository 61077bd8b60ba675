// hoogtelijnen through LISP with the plug-in loaded in simhost, in both host forms.
#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "contours/tests/contours_fixture.h"
#include "testing/foreign_entities.h"

namespace {

using contours_test::Contour;
using contours_test::Contours;
// Instantiates every test of the Contours fixture for each host form.
MAIN_PLUGIN_FORMS(Contours);

// One drawn polyline reduced to its elevation, group 70 flags and vertex count, so the expected
// lists can be written as numbers.
struct Shape {
  double elevation;
  int flags;
  size_t vertices;
  bool operator<(const Shape& o) const {
    // Orders by elevation, then by vertex count, so shapes sorted this way line up with the sorted
    // expected list whatever order they were drawn in.
    return elevation != o.elevation ? elevation < o.elevation : vertices < o.vertices;
  }
  bool operator==(const Shape&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const Shape& s) {
    return out << "(z " << s.elevation << ", 70 = " << s.flags << ", " << s.vertices << " vertices)";
  }
};

bool Near(double a, double b) { return std::fabs(a - b) < 1e-9; }

// The same closed ring, whatever vertex it starts at and whichever way it runs.
bool SameRing(std::vector<std::pair<double, double>> actual, const std::vector<std::pair<double, double>>& expected) {
  if (actual.size() != expected.size()) return false;
  // First pass compares the ring as given, the second compares it reversed.
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t shift = 0; shift < actual.size(); ++shift) {
      bool same = true;
      for (size_t k = 0; k < actual.size() && same; ++k) {
        // Rotates by `shift`: with 4 vertices and shift 1, actual[1], [2], [3], [0] are compared
        // with expected[0..3].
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
  // The SARVIK_CONTOURS application name is registered by the run, not before it.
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
    // 129 marks each ring as closed.
    EXPECT_EQ(c.flags, 129);
    EXPECT_EQ(c.layer, L"0");
    EXPECT_EQ(c.xdata, L"terrein");
    // The ring at level L is the square of half-side 4 - L, from 4 at the base to 1 at level 3.
    const double s = 4 - level;
    EXPECT_TRUE(SameRing(c.vertices, {{s, s}, {-s, s}, {-s, -s}, {s, -s}}));
  }
}

TEST_P(Contours, AMixedSelectionDrawsTheContoursOfItsFacesAlone) {
  // The contours of the pyramid alone, as data lists.
  auto contours = [] {
    std::wstring out;
    for (const auto& info : simhost::entities(simhost::activeDatabase())) {
      if (info.type != L"LWPOLYLINE" || info.layer != L"0") continue;
      ads_name name;
      simhost::makeEntityName(info.name, name);
      out += entity_test::DataOf(name) + L"\n";
    }
    return out;
  };
  Pyramid();
  SelectFaces();
  // Interval 0.5 on the pyramid gives levels 0 to 3.5.
  EXPECT_EQ(Run(L"\"terrein\" \"\" faces 0.5 0"), L"");
  const std::wstring alone = contours();
  ASSERT_FALSE(alone.empty());

  // The same faces among entities of other types (one of them an LWPOLYLINE).
  Restart();
  Pyramid();
  ASSERT_EQ(foreign_entities::Make(-4, -4, 4, 4), L"T");
  // Taken before the run so the check at the end shows the other entities were left as they were.
  const std::wstring others = foreign_entities::Snapshot();
  ASSERT_EQ(eval(L"(setq faces (ssget \"X\"))").rfind(L"<Selection set", 0), 0u);
  // The selection holds 10 entities, the 4 faces and 6 others; the message reports the 6 left out,
  // and the faces are still drawn.
  EXPECT_EQ(Run(L"\"terrein\" \"\" faces 0.5 0"), L"\nWeggelaten: 6 van 10 entiteiten van de selectie (geen 3DFACE).");
  // The faces among other entities give the same contour data lists as the faces alone.
  EXPECT_EQ(contours(), alone);
  EXPECT_EQ(foreign_entities::Snapshot(L"0"), others);
}

TEST_P(Contours, WhatIsDrawn) {
  static const ads_point o = {0, 0, 0}, x = {10, 0, 0}, top = {0, 10, 3};
  static const ads_point f1 = {0, 0, 2}, f2 = {10, 0, 2}, f3 = {0, 10, 2};
  static const ads_point v1 = {0, 0, 1}, v2 = {10, 0, 1}, north = {5, 5, 3}, south = {5, -5, 3};
  static const ads_point r1 = {10, 0, 1}, r2 = {0, 10, 2}, r8 = {10, 0, 8}, r4 = {0, 10, 4};
  // Each case draws faces, runs hoogtelijnen on them and lists the expected shapes in sorted
  // order.
  struct {
    const char* what;
    void (*faces)();
    const wchar_t* args;
    std::vector<Shape> expected;
  } cases[] = {
      {"corners at 0, 0 and 3: levels 0, 1 and 2",
       [] { Face(o, x, top); },
       L"faces 1.0 0",
       {{0, 128, 2}, {1, 128, 2}, {2, 128, 2}}},
      {"a face lying on a level", [] { Face(f1, f2, f3); }, L"faces 1.0 0", {}},
      {"valley edge on a level: one piece, not a two-vertex ring",
       [] {
         // Level 1 gives one two-vertex piece along the shared edge; level 2 crosses each face
         // once, giving two more open pieces.
         Face(v1, v2, north);
         Face(v2, v1, south);
       },
       L"faces 1.0 0",
       {{1, 128, 2}, {2, 128, 2}, {2, 128, 2}}},
      {"corners at 0, 1 and 2: the corner at 0 only touches level 0; level 1 runs from the corner at 1",
       [] { Face(o, r1, r2); },
       L"faces 1.0 0",
       {{1, 128, 2}}},
      {"single level", [] { Pyramid(); }, L"faces 2.5 1", {{2.5, 129, 4}}},
      {"single level on a face from 0 to 8: that level only", [] { Face(o, r8, r4); }, L"faces 2.5 1", {{2.5, 128, 2}}},
      {"single level above every face", [] { Pyramid(); }, L"faces 10.0 1", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from an empty session so `Drawn` and `Registered` see only this case's run.
    Restart();
    c.faces();
    SelectFaces();
    EXPECT_EQ(Run(std::wstring(L"\"v\" \"w\" ") + c.args), L"");
    std::vector<Shape> shapes;
    for (const Contour& d : Drawn()) shapes.push_back({d.elevation, d.flags, d.vertices.size()});
    // Sorted with Shape's ordering to match the expected lists.
    std::sort(shapes.begin(), shapes.end());
    EXPECT_EQ(shapes, c.expected);
    EXPECT_TRUE(Registered()) << "registered even when nothing is drawn";
  }
}

const wchar_t* const kBelowAMillimetre =
    L"\nFOUT : MAIN.ARX : vierde argument is een interval kleiner dan 0.001, de kleinste afstand tussen twee "
    L"hoogtelijnen !";

// Pieces of levels less than a millimetre apart fall into one group and meet:
// below that interval whole levels were lost in silence, so it is refused; at a
// millimetre every level keeps a contour of its own.
TEST_P(Contours, EveryLevelOfAMillimetreIntervalIsDrawn) {
  // Heights 0, 1 and 0: at interval 0.001 levels 0 to 0.999 are cut, 1000 in all, and level 1 at
  // the top corner is not.
  static const ads_point a = {0, 0, 0}, b = {10, 10, 1}, c = {10, 0, 0};
  Face(a, b, c);
  SelectFaces();
  EXPECT_EQ(Run(L"\"v\" \"w\" faces 0.001 0"), L"");
  auto drawn = Drawn();
  ASSERT_EQ(drawn.size(), 1000u) << "levels 0 to 0.999";
  std::sort(drawn.begin(), drawn.end(), [](const Contour& x, const Contour& y) { return x.elevation < y.elevation; });
  for (size_t k = 0; k < drawn.size(); ++k) {
    // Each level k must be drawn on its own at k * 0.001.
    ASSERT_NEAR(drawn[k].elevation, 0.001 * static_cast<double>(k), 1e-9) << k;
    ASSERT_EQ(drawn[k].vertices.size(), 2u) << k;
  }

  // One level below a millimetre is still drawn alone.
  Restart();
  Face(a, b, c);
  SelectFaces();
  // In single-level mode the millimetre limit does not refuse 0.0005.
  EXPECT_EQ(Run(L"\"v\" \"w\" faces 0.0005 1"), L"");
  drawn = Drawn();
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_DOUBLE_EQ(drawn[0].elevation, 0.0005);
}

TEST_P(Contours, ArgumentErrorsDrawNothing) {
  Pyramid();
  SelectFaces();
  // Each case pairs the arguments with the message printed.
  const LispCase cases[] = {
      // the arguments and the message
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
      {L"\"v\" \"w\" faces 0.0005 0", kBelowAMillimetre},
      {L"\"v\" \"w\" faces 0.00099999 0", kBelowAMillimetre},
      {L"\"v\" \"w\" faces 1e-300 0", kBelowAMillimetre},
  };
  // `narrow` gives the source in a form the failure message can print.
  for (const LispCase& c : cases) EXPECT_EQ(Run(c.source), c.expected) << narrow(c.source);
  EXPECT_TRUE(Drawn().empty());
  // Unlike a run that draws nothing, a refused call does not register the application name.
  EXPECT_FALSE(Registered());
}

} // namespace
