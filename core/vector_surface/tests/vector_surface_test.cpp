// intersect_vector_surface through LISP in both host forms.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>
#include "simhost/drawing.h"
#include "simhost/interaction.h"
#include "simhost/selection.h"
#include "testing/main_plugin.h"

namespace {

// A point in LISP notation, "(x y z)", as numbers; empty for anything else.
std::vector<double> pointOf(const std::wstring& text) {
  double x, y, z;
  if (std::swscanf(text.c_str(), L"(%lf %lf %lf)", &x, &y, &z) != 3) return {};
  return {x, y, z};
}

::testing::AssertionResult near(const std::wstring& value, const std::vector<double>& expected) {
  const std::vector<double> p = pointOf(value);
  if (p.size() != 3) return ::testing::AssertionFailure() << "no point: " << narrow(value);
  for (int k = 0; k < 3; ++k)
    if (!(std::fabs(p[k] - expected[k]) < 1e-9))
      return ::testing::AssertionFailure()
             << narrow(value) << " is not (" << expected[0] << " " << expected[1] << " " << expected[2] << ")";
  return ::testing::AssertionSuccess();
}

} // namespace

class VectorSurface : public MainPlugin {
protected:
  void SetUp() override {
    MainPlugin::SetUp();
    ASSERT_EQ(eval(L"(entmake '((0 . \"LAYER\") (2 . \"ZICHT\") (70 . 0) (62 . 7) (6 . \"CONTINUOUS\")))").substr(0, 1),
              L"(");
    ASSERT_EQ(eval(L"(setvar \"CLAYER\" \"ZICHT\")"), L"\"ZICHT\"");
  }
  static int64_t face(const double a[3], const double b[3], const double c[3]) {
    resbuf* list = acutBuildList(RTDXF0, L"3DFACE", 8, L"0", 10, a, 11, b, 12, c, 13, c, 0);
    EXPECT_EQ(acdbEntMake(list), RTNORM);
    acutRelRb(list);
    ads_name last;
    acdbEntLast(last);
    return last[0];
  }
  // A square (x0, y0)-(x1, y1) as two faces, split along its rising diagonal,
  // at the heights of z(x, y).
  template <class Height>
  static void square(double x0, double y0, double x1, double y1, Height z) {
    const double a[3] = {x0, y0, z(x0, y0)}, b[3] = {x0, y1, z(x0, y1)}, c[3] = {x1, y1, z(x1, y1)},
                 d[3] = {x1, y0, z(x1, y0)};
    face(a, b, c);
    face(a, c, d);
  }
  static auto level(double z) {
    return [z](double, double) { return z; };
  }
  static size_t entityCount() { return simhost::entities(simhost::activeDatabase()).size(); }
};
MAIN_PLUGIN_FORMS(VectorSurface);

TEST_P(VectorSurface, TheNearestMeetingOfEitherVector) {
  square(-4, -5, 6, 5, level(9.0));                                    // 1 m below P
  square(-4, 16, 6, 30, level(11.0));                                  // 1 m above P, along y
  square(142, -20, 148, 80, [](double x, double) { return x - 140; }); // rising through the height 5
  const struct {
    const wchar_t* call;
    std::vector<double> result;
    int colour;
  } cases[] = {
      {L"'(0.0 0.0 10.0) 0 0.0 10.0 5.0", {2, 0, 9}, 1},
      {L"'(0.0 15.0 10.0) 0 1.5707963267948966 10.0 5.0", {0, 17, 11}, 3},
      // Not along an axis: the sight line and the cuts lie in one vertical plane.
      {L"'(0.0 0.0 10.0) 0 0.7 10.0 5.0", {2 * std::cos(0.7), 2 * std::sin(0.7), 9}, 1},
      // Level vectors: both meet the face at P's height, the falling one is kept.
      {L"'(141.0 0.0 5.0) 0 0.0 10.0 0.0", {145, 0, 5}, 1},
  };
  for (const auto& c : cases) {
    const size_t vectors = simhost::temporaryVectors().size();
    std::wstring printed;
    const std::wstring value = call(L"(intersect_vector_surface " + std::wstring(c.call) + L")", &printed);
    EXPECT_TRUE(near(value, c.result)) << narrow(c.call);
    EXPECT_EQ(printed, L"") << narrow(c.call);
    const auto drawn = simhost::temporaryVectors();
    ASSERT_EQ(drawn.size(), vectors + 1) << narrow(c.call);
    EXPECT_EQ(drawn.back().color, c.colour) << narrow(c.call);
    EXPECT_EQ(drawn.back().highlight, 0);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(drawn.back().to[k], c.result[k], 1e-9) << narrow(c.call);
  }
  EXPECT_EQ(entityCount(), 6u) << "draw 0 leaves the drawing unchanged";
}

TEST_P(VectorSurface, DrawOneMakesALineOnTheCurrentLayer) {
  square(-4, -5, 6, 5, level(11.0));
  EXPECT_TRUE(near(call(L"(intersect_vector_surface '(0.0 0.0 10.0) 1 0.0 10.0 5.0)"), {2, 0, 11}));
  EXPECT_TRUE(simhost::temporaryVectors().empty());
  ASSERT_EQ(entityCount(), 3u);
  EXPECT_EQ(eval(L"(list (assoc 0 (setq e (entget (entlast)))) (assoc 8 e) (assoc 62 e) (assoc 10 e) (assoc 11 e))"),
            L"((0 . \"LINE\") (8 . \"ZICHT\") (62 . 3) (10 0.0 0.0 10.0) (11 2.0 0.0 11.0))");
}

TEST_P(VectorSurface, NoMeetingAnswersNil) {
  square(-4, -5, 6, 5, level(9.0));
  square(-30, -5, -20, 5, level(20.0)); // behind P only
  const LispCase cases[] = {
      {L"'(0.0 0.0 10.0) 0 0.0 10.0 0.5", L""}, // the falling vector ends above the face
      {L"'(-10.0 0.0 10.0) 0 3.141592653589793 5.0 50.0", L"empty selection set\n"}, // toward nothing
      {L"'(-10.0 0.0 19.0) 0 0.0 5.0 5.0", L"empty selection set\n"},                // the face behind is not selected
      {L"'(-2.0 -10.0 10.0) 0 1.5707963267948966 0.0 5.0", L"empty selection set\n"},
      // P lies on the face: both vectors meet it at P, at distance 0, which is no hit.
      {L"'(1.0 1.0 9.0) 0 0.0 10.0 5.0", L""},
      {L"'(1.0 1.0 9.0) 1 0.0 10.0 5.0", L""},
  };
  for (const LispCase& c : cases)
    EXPECT_EQ(callNil(L"(intersect_vector_surface " + std::wstring(c.source) + L")"), c.expected) << narrow(c.source);
  EXPECT_EQ(entityCount(), 4u) << "nothing drawn";
  // A level face crossing P's height at P itself: both level vectors meet it at P only.
  square(142, -20, 148, 80, [](double x, double) { return x - 140; });
  EXPECT_EQ(callNil(L"(intersect_vector_surface '(145.0 0.0 5.0) 1 0.0 10.0 0.0)"), L"");
  EXPECT_EQ(entityCount(), 6u) << "nothing drawn";
  // A face that holds the whole sight line in plan has no edge crossing.
  simhost::newDrawing();
  square(-100, -100, 100, 100, level(9.0));
  EXPECT_EQ(callNil(L"(intersect_vector_surface '(0.0 -50.0 10.0) 0 0.0 10.0 5.0)"), L"");
  EXPECT_TRUE(simhost::temporaryVectors().empty());
}

TEST_P(VectorSurface, SteepVectorsMeetTheFaceAheadOfP) {
  // z = 1 + 0.1 x over (0..10, 0..10): 1.5 at (5, 5), split along the diagonal
  // through (5, 5). Along x from (5, 5, z0) a vector of height difference dz over
  // 10 m meets it 10 (z0 - 1.5) / (1 + |dz|) m ahead, the falling one for dz > 0,
  // the rising one for dz < 0, or not at all where that lies beyond x = 10. The
  // line of the other vector meets the face behind P: never a hit, however
  // close behind P a steep vector puts it.
  square(0, 0, 10, 10, [](double x, double) { return 1 + 0.1 * x; });
  const double heights[] = {1e-3, 0.5, 10, 20, 1e3, 1e8, 1e9, 1e10, 1e15, 1e20, 1e100, 1e300};
  for (const double z0 : {2.0, 10.0})
    for (const double magnitude : heights)
      for (const double dz : {magnitude, -magnitude}) {
        wchar_t real[40], source[160];
        std::swprintf(real, 40, std::fabs(dz) < 1e15 ? L"%.3f" : L"%.0e", dz);
        std::swprintf(source, 160, L"(intersect_vector_surface '(5.0 5.0 %.1f) 1 0.0 10.0 %ls)", z0, real);
        SCOPED_TRACE(narrow(source));
        const double ahead = 10 * (z0 - 1.5) / (1 + std::fabs(dz));
        const size_t before = entityCount();
        if (ahead > 5) {
          EXPECT_EQ(callNil(source), L"");
          EXPECT_EQ(entityCount(), before) << "nothing drawn";
          continue;
        }
        const std::vector<double> want = {5 + ahead, 5, 1.5 + 0.1 * ahead};
        const std::wstring value = call(source);
        ASSERT_TRUE(near(value, want));
        const std::vector<double> hit = pointOf(value);
        EXPECT_GT(std::hypot(hit[0] - 5, hit[2] - z0), 0.4) << "not P";
        // The LINE from P to the hit, in the colour of the vector that met the face.
        ASSERT_EQ(entityCount(), before + 1);
        const std::wstring line =
            eval(L"(list (assoc 0 (setq e (entget (entlast)))) (assoc 62 e) (assoc 10 e) (assoc 11 e))");
        EXPECT_EQ(line.substr(0, line.find(L" (11 ")), std::wstring(L"((0 . \"LINE\") (62 . ") +
                                                           (dz > 0 ? L"1" : L"3") + L") (10 5.0 5.0 " +
                                                           (z0 == 2.0 ? L"2.0" : L"10.0") + L")");
        EXPECT_EQ(line.substr(line.find(L" (11 ") + 1), L"(11 " + value.substr(1) + L")");
      }
}

TEST_P(VectorSurface, ArgumentAndReadErrors) {
  square(-4, -5, 6, 5, level(9.0));
  const LispCase cases[] = {
      {L"", L"\nError: no arguments !"},
      {L"'(0.0 0.0)", L"\nError: first argument is not a point !"},
      {L"\"p\" 0 0.0 10.0 5.0", L"\nError: first argument is not a point !"},
      {L"'(0.0 0.0 10.0)", L"\nError: second argument is not a integer !"},
      {L"'(0.0 0.0 10.0) 1.0 0.0 10.0 5.0", L"\nError: second argument is not a integer !"},
      {L"'(0.0 0.0 10.0) 0 0 10.0 5.0", L"\nError: third argument is not a real !"},
      {L"'(0.0 0.0 10.0) 0 0.0", L"\nError: fourth argument is not a real !"},
      {L"'(0.0 0.0 10.0) 0 0.0 10 5.0", L"\nError: fourth argument is not a real !"},
      {L"'(0.0 0.0 10.0) 0 0.0 10.0", L"\nError: fifth argument is not a real !"},
      {L"'(0.0 0.0 10.0) 0 0.0 10.0 \"5\"", L"\nError: fifth argument is not a real !"},
  };
  for (const LispCase& c : cases)
    EXPECT_EQ(callNil(L"(intersect_vector_surface " + std::wstring(c.source) + L")"), c.expected) << narrow(c.source);

  simhost::failNextSSGet(RTERROR);
  EXPECT_EQ(callNil(L"(intersect_vector_surface '(0.0 0.0 10.0) 0 0.0 10.0 5.0)"), L"ads_ssget cancelled\n");
  simhost::failSSNameAt(0);
  EXPECT_EQ(callNil(L"(intersect_vector_surface '(0.0 0.0 10.0) 0 0.0 10.0 5.0)"), L"\nError using ads_ssname");
  simhost::clearSelectionFaults();
  ads_name first;
  acdbEntNext(nullptr, first);
  simhost::failEntGetFor(first);
  EXPECT_EQ(callNil(L"(intersect_vector_surface '(0.0 0.0 10.0) 0 0.0 10.0 5.0)"), L"\nError using ads_entget");
  simhost::clearDatabaseFaults();
  EXPECT_TRUE(simhost::temporaryVectors().empty());
  EXPECT_EQ(entityCount(), 2u);
}
