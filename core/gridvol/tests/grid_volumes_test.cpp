// vol_vlak_model, vol_model_model and dtm_square through simhost with the real
// plug-in, in both host forms.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "entry/lisp_function.h"
#include "simhost/drawing.h"
#include "simhost/interaction.h"
#include "simhost/testapi.h"
#include "testing/foreign_entities.h"
#include "testing/main_plugin.h"

namespace {

struct RasterPoint {
  double x, y, z;
  int colour;
  std::wstring layer;
};

// The polygon of most cases: the square 0.5 .. 3.5. Its grid of spacing 1 has
// the columns x = 0 .. 3 and the rows y = 1 .. 4; the points inside it are
// x, y = 1 .. 3.
const wchar_t* const kSquare = L"'((0.5 0.5 0.0) (3.5 0.5 0.0) (3.5 3.5 0.0) (0.5 3.5 0.0))";

class GridVolumes : public MainPlugin {
protected:
  void TearDown() override {
    simhost::breakAtPoll(0);
    simhost::clearDatabaseFaults();
    MainPlugin::TearDown();
  }

  // A face on `layer` given as A, B, C counter-clockwise in plan (written C, B, A into 10, 11, 12).
  static void Face(const wchar_t* layer, const ads_point a, const ads_point b, const ads_point c) {
    resbuf* list = acutBuildList(RTDXF0, L"3DFACE", 8, layer, 10, c, 11, b, 12, a, 13, a, 0);
    ASSERT_EQ(acdbEntMake(list), RTNORM);
    acutRelRb(list);
  }
  // The rectangle x0 .. x1, y0 .. y1 as two faces over its diagonal, at the heights of z(x).
  static void Rectangle(const wchar_t* layer, double x0, double y0, double x1, double y1, double (*z)(double)) {
    const ads_point a = {x0, y0, z(x0)}, b = {x1, y0, z(x1)}, c = {x1, y1, z(x1)}, d = {x0, y1, z(x0)};
    Face(layer, a, b, c);
    Face(layer, a, c, d);
  }
  static double Slope(double x) { return x; }
  static double One(double) { return 1.0; }
  // The surface z = x over 0 .. 4 in both directions on layer SLOPE, held by LISP as `slope`.
  void SlopedSurface() {
    Rectangle(L"SLOPE", 0, 0, 4, 4, Slope);
    Select(L"slope", L"SLOPE");
  }
  // The faces on `layer` as a set held by the LISP symbol `symbol`.
  void Select(const wchar_t* symbol, const wchar_t* layer) {
    const std::wstring value =
        eval(std::wstring(L"(setq ") + symbol + L" (ssget \"X\" '((0 . \"3DFACE\") (8 . \"" + layer + L"\"))))");
    ASSERT_EQ(value.rfind(L"<Selection set", 0), 0u) << narrow(value);
  }

  static std::vector<RasterPoint> Raster() {
    std::vector<RasterPoint> out;
    for (const auto& info : simhost::entities(simhost::activeDatabase())) {
      if (info.type != L"POINT") continue;
      ads_name name;
      simhost::makeEntityName(info.name, name);
      RasterPoint p{0, 0, 0, info.color, info.layer};
      resbuf* data = acdbEntGet(name);
      for (const resbuf* rb = data; rb; rb = rb->rbnext)
        if (rb->restype == 10) p.x = rb->resval.rpoint[0], p.y = rb->resval.rpoint[1], p.z = rb->resval.rpoint[2];
      acutRelRb(data);
      out.push_back(p);
    }
    return out;
  }
  // Calls a function of the plug-in by its code with an argument chain built by the test.
  simhost::CallRecord Invoke(const wchar_t* function, resbuf* chain) {
    for (int i = 0; i < MAIN_LispFunctionCount; ++i)
      if (std::wstring(function) == MAIN_LispFunctions[i].name) return simhost::invokeCode(app, i, chain);
    ADD_FAILURE() << "not in the table";
    acutRelRb(chain);
    return {};
  }
};
MAIN_PLUGIN_FORMS(GridVolumes);

TEST_P(GridVolumes, SurfaceAgainstAPlane) {
  SlopedSurface();
  const std::wstring square = kSquare;
  // d = x - 1: -1, 0, 1, 2 in the columns 0 to 3; the zero difference at x = 1 counts below.
  const LispCase cases[] = {
      // the whole box: 16 points, every one on the surface (those at x = 0, y = 4 and
      // on the diagonal lie on its boundary)
      {L"(vol_vlak_model 0 slope 0 1.0 1.0 T SQ)", L"(12.0 8 4.0 8)"},
      // inside the polygon: 9 points
      {L"(vol_vlak_model 0 slope 0 1.0 1.0 nil SQ)", L"(9.0 6 0.0 3)"},
      {L"(vol_vlak_model 0 slope 0 1.0 1.0 \"any other mode\" SQ)", L"(9.0 6 0.0 3)"},
      // spacing 2: (0 2) (0 4) (2 2) (2 4); each volume is g * sum * g
      {L"(vol_vlak_model 0 slope 0 1.0 2.0 T SQ)", L"(8.0 2 8.0 2)"},
      // every point below the plane
      {L"(vol_vlak_model 0 slope 0 10.0 1.0 nil SQ)", L"(0.0 0 72.0 9)"},
  };
  for (const LispCase& c : cases) {
    std::wstring source = c.source;
    source.replace(source.find(L"SQ"), 2, square);
    EXPECT_EQ(call(source), c.expected) << narrow(source);
  }
  EXPECT_TRUE(Raster().empty()) << "nothing drawn with draw 0";
}

TEST_P(GridVolumes, ProgressLineByLanguage) {
  SlopedSurface();
  const std::wstring tail = std::wstring(L" slope 0 1.0 1.0 T ") + kSquare + L")";
  const std::wstring tail2 = std::wstring(L" slope slope 0 0.0 1.0 T ") + kSquare + L")";
  const struct {
    int language;
    const wchar_t* plane;
    const wchar_t* surfaces;
  } cases[] = {
      {0, L"\nBerekenen...\n", L"\nEven geduld...berekenen...\n"},
      {1, L"\nBerechnen...\n", L"\nMoment bitte...Berechnen...\n"},
      {2, L"\nCalculating...\n", L"\nPlease wait... computing...\n"},
      {3, L"\nCalcul...\n", L"\nCalcul...\n"},
      {7, L"", L""},
      {-1, L"", L""},
  };
  for (const auto& c : cases) {
    std::wstring printed;
    const std::wstring n = std::to_wstring(c.language);
    EXPECT_EQ(call(L"(vol_vlak_model " + n + tail, &printed), L"(12.0 8 4.0 8)");
    EXPECT_EQ(printed, c.plane) << c.language;
    EXPECT_EQ(call(L"(vol_model_model " + n + tail2, &printed), L"(0.0 0 0.0 16)");
    EXPECT_EQ(printed, c.surfaces) << c.language;
  }
}

TEST_P(GridVolumes, RasterPointsCarryTheDifference) {
  SlopedSurface();
  EXPECT_EQ(call(std::wstring(L"(vol_vlak_model 0 slope 1 1.0 1.0 T ") + kSquare + L")"), L"(12.0 8 4.0 8)");
  const auto raster = Raster();
  ASSERT_EQ(raster.size(), 16u);
  // Grid order: column by column, rows upwards.
  for (size_t k = 0; k < raster.size(); ++k) {
    const double x = static_cast<double>(k / 4), y = static_cast<double>(k % 4 + 1);
    EXPECT_EQ(raster[k].x, x) << k;
    EXPECT_EQ(raster[k].y, y) << k;
    EXPECT_DOUBLE_EQ(raster[k].z, x - 1) << "z is the difference, not an elevation";
    EXPECT_EQ(raster[k].colour, x - 1 > 0 ? 3 : 1) << k;
    EXPECT_EQ(raster[k].layer, L"SARVIK_VOLUME_RASTER");
  }
}

TEST_P(GridVolumes, TwoSurfaces) {
  SlopedSurface();
  Rectangle(L"BASE", -1, -1, 5, 5, One); // z = 1 everywhere under the slope
  Rectangle(L"PART", 0, 1.5, 4, 4, One); // z = 1 from y = 1.5 on only
  Select(L"base", L"BASE");
  Select(L"part", L"PART");
  const std::wstring square = kSquare;
  const LispCase cases[] = {
      {L"(vol_model_model 0 slope base 0 0.0 1.0 T SQ)", L"(12.0 8 4.0 8)"},
      {L"(vol_model_model 0 base slope 0 0.0 1.0 T SQ)", L"(4.0 4 12.0 12)"}, // d = first - second
      {L"(vol_model_model 0 slope base 0 0.0 1.0 nil SQ)", L"(9.0 6 0.0 3)"},
      // the whole box: only the 12 points that both cover (y = 2 .. 4) count
      {L"(vol_model_model 0 slope part 0 0.0 1.0 T SQ)", L"(9.0 6 3.0 6)"},
  };
  for (const LispCase& c : cases) {
    std::wstring source = c.source;
    source.replace(source.find(L"SQ"), 2, square);
    EXPECT_EQ(call(source), c.expected) << narrow(source);
  }
  EXPECT_TRUE(Raster().empty());
}

TEST_P(GridVolumes, PolygonBeyondTheSecondSurfaceGivesNil) {
  SlopedSurface();
  Rectangle(L"PART", 0, 1.5, 4, 4, One);
  Select(L"part", L"PART");
  // Inside the polygon, (1 1) lies on the slope alone: the computation fails there,
  // but its column is walked to its end and draws (1 2) and (1 3); no further column.
  std::wstring printed;
  EXPECT_EQ(call(std::wstring(L"(vol_model_model 0 slope part 1 0.0 1.0 nil ") + kSquare + L")", &printed), L"nil");
  EXPECT_EQ(printed, L"\nEven geduld...berekenen...\n") << "no message";
  const auto raster = Raster();
  ASSERT_EQ(raster.size(), 2u);
  EXPECT_EQ(raster[0].x, 1.0);
  EXPECT_EQ(raster[0].y, 2.0);
  EXPECT_EQ(raster[1].y, 3.0);
  EXPECT_EQ(raster[0].z, 0.0);
  EXPECT_EQ(raster[0].colour, 1);
  // A polygon that stays on both surfaces counts as usual.
  EXPECT_EQ(
      call(L"(vol_model_model 0 slope part 0 0.0 1.0 nil '((0.5 1.8 0.0) (3.5 1.8 0.0) (3.5 3.5 0.0) (0.5 3.5 0.0)))"),
      L"(6.0 4 0.0 2)");
}

TEST_P(GridVolumes, SquareGridOfElevations) {
  // z = x over 0 .. 4 by 0 .. 2. The bounding box 0.4 .. 2.0 gives the columns 0, 1, 2
  // and the rows 1, 2, 3; the row y = 2 lies on the surface's edge, y = 3 beyond it.
  Rectangle(L"LOW", 0, 0, 4, 2, Slope);
  Select(L"low", L"LOW");
  EXPECT_EQ(call(L"(dtm_square low 1.0 '((0.4 0.4 0.0) (2.0 0.4 0.0) (2.0 2.0 0.0) (0.4 2.0 0.0)))"),
            L"((2.0 3.0 0.0) (2.0 2.0 2.0) (2.0 1.0 2.0) (1.0 3.0 0.0) (1.0 2.0 1.0) (1.0 1.0 1.0) "
            L"(0.0 3.0 0.0) (0.0 2.0 0.0) (0.0 1.0 0.0))");
  // Only the bounding box counts: the same box as a diagonal of two points.
  EXPECT_EQ(call(L"(length (dtm_square low 1.0 '((2.0 0.4 0.0) (0.4 2.0 0.0))))"), L"9");
}

TEST_P(GridVolumes, FirstFaceInListOrderGivesTheElevation) {
  // Two faces over the same triangle: the list runs from the set's last face to its
  // first, so the later face (z = 5) answers. One polygon point (1 1) gives the
  // one grid point (1 2).
  const ads_point a1 = {0, 0, 1}, b1 = {4, 0, 1}, c1 = {0, 4, 1};
  const ads_point a5 = {0, 0, 5}, b5 = {4, 0, 5}, c5 = {0, 4, 5};
  Face(L"TWICE", a1, b1, c1);
  Face(L"TWICE", a5, b5, c5);
  Select(L"twice", L"TWICE");
  EXPECT_EQ(call(L"(dtm_square twice 1.0 '((1.0 1.0 0.0)))"), L"((1.0 2.0 5.0))");
  EXPECT_EQ(call(L"(vol_vlak_model 0 twice 0 4.0 1.0 T '((1.0 1.0 0.0)))"), L"(1.0 1 0.0 0)");
}

TEST_P(GridVolumes, PolygonWithoutPointsGivesNoGrid) {
  SlopedSurface();
  EXPECT_EQ(call(L"(vol_vlak_model 0 slope 1 1.0 1.0 T '(\"a\" 1))"), L"(0.0 0 0.0 0)");
  EXPECT_EQ(call(L"(vol_model_model 0 slope slope 1 0.0 1.0 nil '(1 \"a\"))"), L"(0.0 0 0.0 0)");
  EXPECT_EQ(call(L"(dtm_square slope 1.0 '(\"a\" 1))"), L"nil");
  EXPECT_TRUE(Raster().empty());
}

TEST_P(GridVolumes, ArgumentMessages) {
  SlopedSurface();
  const std::wstring sq = kSquare;
  const std::wstring none = L"\nGeen argumenten toegekend !";
  const std::wstring language = L"\nFOUT : MAIN.ARX : derde argument is geen integer !";
  const std::wstring plane = L"\nFOUT : MAIN.ARX : vierde argument : GRID =  real !";
  const std::wstring planePolygon = L"\nFOUT : MAIN.ARX : zevende argument : POLYGOON = lijst !";
  const std::wstring grid2 = L"\nFOUT : MAIN.ARX : vijfde argument is geen real !";
  const std::wstring polygon2 = L"\nFOUT : MAIN.ARX : zevende argument is geen lijst of niet nil!";
  const std::wstring grid3 = L"\nFOUT : MAIN.ARX : tweede argument : GRID =  real !";
  const std::pair<std::wstring, std::wstring> cases[] = {
      {L"(vol_vlak_model)", none},
      {L"(vol_vlak_model 0.0 slope 0 1.0 1.0 T " + sq + L")", language},
      {L"(vol_vlak_model 0 nil 0 1.0 1.0 T " + sq + L")",
       L"\nFOUT : MAIN.ARX : eerste argument : SSET = selectieset !"},
      {L"(vol_vlak_model 0 slope 0.0 1.0 1.0 T " + sq + L")",
       L"\nFOUT : MAIN.ARX : tweede argument : RASTER TEKENEN = integer !"},
      {L"(vol_vlak_model 0 slope 0 1 1.0 T " + sq + L")", L"\nFOUT : MAIN.ARX : derde argument : HOOGTE VLAK = real !"},
      {L"(vol_vlak_model 0 slope 0 1.0 1 T " + sq + L")", plane},
      {L"(vol_vlak_model 0 slope 0 1.0 0.0 T " + sq + L")", plane},
      {L"(vol_vlak_model 0 slope 0 1.0 -1.0 T " + sq + L")", plane},
      {L"(vol_vlak_model 0 slope 0 1.0 1.0 T)", planePolygon},
      {L"(vol_vlak_model 0 slope 0 1.0 1.0)", planePolygon},
      {L"(vol_vlak_model 0 slope 0 1.0 1.0 T \"p\")", planePolygon},
      {L"(vol_vlak_model 0 slope 0 1.0 1.0 T nil)", planePolygon},
      {L"(vol_model_model)", none},
      {L"(vol_model_model \"0\" slope slope 0 0.0 1.0 T " + sq + L")", language},
      {L"(vol_model_model 0 1 slope 0 0.0 1.0 T " + sq + L")",
       L"\nFOUT : MAIN.ARX : eerste argument is geen selectieset !"},
      {L"(vol_model_model 0 slope nil 0 0.0 1.0 T " + sq + L")",
       L"\nFOUT : MAIN.ARX : tweede argument is geen selectieset of nil!"},
      {L"(vol_model_model 0 slope slope 0.0 0.0 1.0 T " + sq + L")", language},
      {L"(vol_model_model 0 slope slope 0 \"x\" 1.0 T " + sq + L")",
       L"\nFOUT : MAIN.ARX : vierde argument is geen real !"},
      {L"(vol_model_model 0 slope slope 0 0.0 1 T " + sq + L")", grid2},
      {L"(vol_model_model 0 slope slope 0 0.0 0.0 T " + sq + L")", grid2},
      {L"(vol_model_model 0 slope slope 0 0.0 -2.5 T " + sq + L")", grid2},
      {L"(vol_model_model 0 slope slope 0 0.0 1.0 T)", polygon2},
      {L"(vol_model_model 0 slope slope 0 0.0 1.0 T 3)", polygon2},
      {L"(dtm_square)", none},
      {L"(dtm_square \"ss\" 1.0 " + sq + L")", L"\nFOUT : MAIN.ARX : eerste argument : SSET = selectieset !"},
      {L"(dtm_square slope 1 " + sq + L")", grid3},
      {L"(dtm_square slope 0.0 " + sq + L")", grid3},
      {L"(dtm_square slope -0.5 " + sq + L")", grid3},
      {L"(dtm_square slope 1.0)", L"\nFOUT : MAIN.ARX : derde argument : POLYGOON = lijst !"},
  };
  for (const auto& [source, message] : cases) EXPECT_EQ(callNil(source), message) << narrow(source);

  // Spacings that are not finite, built directly (LISP has no literal for them).
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  ads_name ss;
  ASSERT_EQ(acedSSGet(L"X", nullptr, nullptr, nullptr, ss), RTNORM);
  const ads_point p = {1, 1, 0};
  for (double g : {inf, -inf, nan}) {
    const auto plane7 = Invoke(L"vol_vlak_model", acutBuildList(RTSHORT, 0, RTPICKS, ss, RTSHORT, 0, RTREAL, 1.0,
                                                                RTREAL, g, RTT, RTLB, RT3DPOINT, p, RTLE, 0));
    EXPECT_EQ(plane7.printed, plane);
    EXPECT_EQ(plane7.result, L"nil");
    const auto model =
        Invoke(L"vol_model_model", acutBuildList(RTSHORT, 0, RTPICKS, ss, RTPICKS, ss, RTSHORT, 0, RTREAL, 1.0, RTREAL,
                                                 g, RTT, RTLB, RT3DPOINT, p, RTLE, 0));
    EXPECT_EQ(model.printed, grid2);
    const auto square = Invoke(L"dtm_square", acutBuildList(RTPICKS, ss, RTREAL, g, RTLB, RT3DPOINT, p, RTLE, 0));
    EXPECT_EQ(square.printed, grid3);
    EXPECT_EQ(square.result, L"nil");
  }
  acedSSFree(ss);
  EXPECT_TRUE(Raster().empty());
}

TEST_P(GridVolumes, UserBreakKeepsTheRasterPointsMade) {
  // Polls 1 and 2 read the two faces; the grid's polls follow, one per point.
  SlopedSurface();
  const std::wstring source = std::wstring(L"(vol_vlak_model 0 slope 1 1.0 1.0 T ") + kSquare + L")";
  simhost::breakAtPoll(1);
  EXPECT_EQ(callNil(source), L"\nUser break");
  EXPECT_TRUE(Raster().empty());
  simhost::breakAtPoll(3 + 5);
  EXPECT_EQ(callNil(source), L"\nBerekenen...\n\nBerekening door gebruiker onderbroken.\n");
  EXPECT_EQ(Raster().size(), 5u) << "the points before the break stay";

  // Four faces read for the two surfaces, then the grid.
  simhost::breakAtPoll(4 + 3);
  EXPECT_EQ(callNil(std::wstring(L"(vol_model_model 2 slope slope 1 0.0 1.0 T ") + kSquare + L")"),
            L"\nPlease wait... computing...\n\nBerekening door gebruiker onderbroken.\n");
  EXPECT_EQ(Raster().size(), 5u + 2u);
  simhost::breakAtPoll(2 + 9);
  EXPECT_EQ(callNil(std::wstring(L"(dtm_square slope 1.0 ") + kSquare + L")"),
            L"\nBerekening door gebruiker onderbroken.\n");
}

// Grids of spacing 2^-10 over the box (0 0) .. ((c - 1) g, (r - 1) g): c columns of r
// points. Ten million kept points (the list of dtm_square, raster POINTs drawn) or a
// hundred million summed ones are walked (a break at the first grid point shows that
// the walk began), one more is refused before any face is read.
TEST_P(GridVolumes, GridsBeyondTheLimitAreRefusedBeforeTheFacesAreRead) {
  SlopedSurface();
  const double g = std::ldexp(1.0, -10);
  const auto box = [&](double columns, double rows) {
    wchar_t text[128];
    std::swprintf(text, 128, L"'((0.0 0.0 0.0) (%.17g %.17g 0.0))", (columns - 1) * g, (rows - 1) * g);
    return std::wstring(text);
  };
  const std::wstring kept = L"\nError: the grid spacing gives more than 10000000 grid points.";
  const std::wstring summed = L"\nError: the grid spacing gives more than 100000000 grid points.";
  const std::wstring walked = L"\nBerekening door gebruiker onderbroken.\n";
  const wchar_t* const square = L"(dtm_square slope 0.0009765625 BOX)";
  const wchar_t* const drawnPlane = L"(vol_vlak_model 7 slope 1 0.0 0.0009765625 T BOX)";
  const wchar_t* const plane = L"(vol_vlak_model 7 slope 0 0.0 0.0009765625 T BOX)";
  const wchar_t* const drawnModels = L"(vol_model_model 7 slope slope 1 0.0 0.0009765625 T BOX)";
  const wchar_t* const models = L"(vol_model_model 7 slope slope 0 0.0 0.0009765625 T BOX)";
  const struct {
    const wchar_t* call;
    int facePolls; // polls while the faces are read
    double columns, rows;
    std::wstring printed;
  } cases[] = {
      {square, 2, 5000, 2000, walked},    {square, 2, 5000, 2001, kept},       {square, 2, 10000001, 1, kept},
      {square, 2, 1, 10000001, kept},     {drawnPlane, 2, 5000, 2000, walked}, {drawnPlane, 2, 2001, 5000, kept},
      {plane, 2, 2001, 5000, walked},     {plane, 2, 10000, 10000, walked},    {plane, 2, 10000, 10001, summed},
      {drawnModels, 4, 5000, 2001, kept}, {models, 4, 10000, 10000, walked},   {models, 4, 10001, 10000, summed},
  };
  for (const auto& c : cases) {
    std::wstring source = c.call;
    source.replace(source.find(L"BOX"), 3, box(c.columns, c.rows));
    simhost::breakAtPoll(c.facePolls + 1);
    EXPECT_EQ(callNil(source), c.printed) << narrow(source);
    if (c.printed != walked) {
      EXPECT_EQ(simhost::breakPolls(), 0) << "no face read";
    }
  }
  // The grid of a millimetre over a hectare, and a spacing too small to move a
  // coordinate of 1e10 (the walk would never leave its first point).
  EXPECT_EQ(callNil(L"(dtm_square slope 0.001 '((0.0 0.0 0.0) (100.0 100.0 0.0)))"), kept);
  EXPECT_EQ(callNil(L"(vol_vlak_model 7 slope 0 0.0 1e-7 T '((1e10 1e10 0.0)))"), summed);
  simhost::breakAtPoll(0);
  EXPECT_TRUE(Raster().empty());
}

TEST_P(GridVolumes, FailedFaceReadEndsWithoutAResult) {
  SlopedSurface();
  Rectangle(L"BASE", -1, -1, 5, 5, One);
  Select(L"base", L"BASE");
  ads_name last;
  ASSERT_EQ(acdbEntLast(last), RTNORM);
  simhost::failEntGetFor(last);
  const std::wstring message = L"\nFout opgetreden bij acdbEntGet";
  EXPECT_EQ(callNil(std::wstring(L"(vol_model_model 0 slope base 1 0.0 1.0 T ") + kSquare + L")"),
            L"\nEven geduld...berekenen...\n" + message);
  EXPECT_EQ(callNil(std::wstring(L"(vol_vlak_model 0 base 1 0.0 1.0 T ") + kSquare + L")"), message);
  EXPECT_EQ(callNil(std::wstring(L"(dtm_square base 1.0 ") + kSquare + L")"), message);
  EXPECT_TRUE(Raster().empty());
}

// A surface of 100 faces over 0 .. 20 by 0 .. 10 (squares of 2 m, two faces
// each) at z = 1 + x / 10 + sin(y): on layer FOUND with corners 10, 11, 12
// clockwise in plan, on layer REVERSED with the same corners the other way.
void HundredFaces() {
  auto z = [](double x, double y) { return 1 + x / 10 + std::sin(y); };
  for (int i = 0; i < 10; ++i)
    for (int j = 0; j < 5; ++j) {
      const double x = 2.0 * i, y = 2.0 * j;
      const ads_point a = {x, y, z(x, y)}, b = {x + 2, y, z(x + 2, y)}, c = {x + 2, y + 2, z(x + 2, y + 2)},
                      d = {x, y + 2, z(x, y + 2)};
      for (const auto& [p, q, r] : {std::array<const double*, 3>{a, b, c}, std::array<const double*, 3>{a, c, d}}) {
        for (const bool found : {true, false}) {
          resbuf* list = acutBuildList(RTDXF0, L"3DFACE", 8, found ? L"FOUND" : L"REVERSED", 10, found ? r : p, 11, q,
                                       12, found ? p : r, 13, found ? p : r, 0);
          ASSERT_EQ(acdbEntMake(list), RTNORM);
          acutRelRb(list);
        }
      }
    }
}

const wchar_t* const kField = L"'((0.0 0.0 0.0) (20.0 0.0 0.0) (20.0 10.0 0.0) (0.0 10.0 0.0))";

TEST_P(GridVolumes, FacesWhoseCornersRunCounterClockwiseAreCounted) {
  HundredFaces();
  Select(L"found", L"FOUND");
  Select(L"reversed", L"REVERSED");
  const std::wstring field = kField;
  const std::wstring dutch =
      L"\nWeggelaten: 100 van 100 facetten van de selectie (hoekpunten 10, 11, 12 tegen de klok in).";
  // The surface with its corners clockwise gives the volumes; reversed it is
  // never found, as before, but no longer silently.
  const std::wstring volumes = call(L"(vol_vlak_model 0 found 0 1.0 0.5 nil " + field + L")");
  ASSERT_EQ(volumes.rfind(L"(", 0), 0u);
  EXPECT_NE(volumes, L"(0.0 0 0.0 0)");
  const std::wstring both = call(L"(vol_model_model 0 found found 0 0.0 0.5 nil " + field + L")");
  const struct {
    std::wstring call;
    std::wstring value;
    std::wstring printed;
  } cases[] = {
      {L"(vol_vlak_model 0 found 0 1.0 0.5 nil " + field + L")", volumes, L"\nBerekenen...\n"},
      {L"(vol_vlak_model 0 reversed 0 1.0 0.5 nil " + field + L")", L"(0.0 0 0.0 0)", dutch + L"\nBerekenen...\n"},
      {L"(vol_vlak_model 2 reversed 0 1.0 0.5 nil " + field + L")", L"(0.0 0 0.0 0)",
       L"\nLeft out: 100 of 100 faces of the selection (corners 10, 11, 12 counter-clockwise).\nCalculating...\n"},
      {L"(vol_model_model 0 found found 0 0.0 0.5 nil " + field + L")", both, L"\nEven geduld...berekenen...\n"},
      {L"(vol_model_model 0 found reversed 0 0.0 0.5 nil " + field + L")", L"nil",
       L"\nEven geduld...berekenen...\n\nWeggelaten: 100 van 100 facetten van de tweede selectie (hoekpunten 10, 11, "
       L"12 tegen de klok in)."},
      {L"(vol_model_model 3 reversed found 0 0.0 0.5 T " + field + L")", L"(0.0 0 0.0 0)",
       L"\nCalcul...\n\nIgnorées : 100 sur 100 faces de la première sélection (sommets 10, 11, 12 dans le sens "
       L"antihoraire)."},
      {L"(dtm_square reversed 10.0 " + field + L")",
       L"((20.0 20.0 0.0) (20.0 10.0 0.0) (10.0 20.0 0.0) (10.0 10.0 0.0) (0.0 20.0 0.0) (0.0 10.0 0.0))", dutch},
  };
  for (const auto& c : cases) {
    std::wstring printed;
    EXPECT_EQ(call(c.call, &printed), c.value) << narrow(c.call);
    EXPECT_EQ(printed, c.printed) << narrow(c.call);
  }
  std::wstring printed;
  EXPECT_NE(call(L"(dtm_square found 10.0 " + field + L")", &printed),
            L"((20.0 20.0 0.0) (20.0 10.0 0.0) (10.0 20.0 0.0) (10.0 10.0 0.0) (0.0 20.0 0.0) (0.0 10.0 0.0))");
  EXPECT_EQ(printed, L"");
}

TEST_P(GridVolumes, AMixedSelectionGivesTheResultsOfItsFaces) {
  HundredFaces();
  ASSERT_EQ(foreign_entities::Make(0, 0, 20, 10), L"T");
  const std::wstring others = foreign_entities::Snapshot();
  Select(L"faces", L"FOUND");
  eval(L"(setq mixed (ssget \"X\" '((-4 . \"<NOT\") (8 . \"REVERSED\") (-4 . \"NOT>\"))))");
  ASSERT_EQ(eval(L"(sslength mixed)"), L"106");
  const std::wstring field = kField;
  const std::wstring dutch = L"\nWeggelaten: 6 van 106 entiteiten van de selectie (geen 3DFACE).";
  const struct {
    std::wstring call; // with SET where the set goes
    std::wstring line;
    bool lineFirst;
  } cases[] = {
      {L"(vol_vlak_model 0 SET 0 1.0 0.5 nil " + field + L")", dutch, true},
      {L"(vol_vlak_model 1 SET 0 1.0 0.5 T " + field + L")",
       L"\nAusgelassen: 6 von 106 Objekten der Auswahl (kein 3DFACE).", true},
      {L"(vol_model_model 2 SET faces 0 0.0 0.5 nil " + field + L")",
       L"\nLeft out: 6 of 106 entities of the first selection (not a 3DFACE).", false},
      {L"(vol_model_model 0 faces SET 0 0.0 0.5 nil " + field + L")",
       L"\nWeggelaten: 6 van 106 entiteiten van de tweede selectie (geen 3DFACE).", false},
      {L"(dtm_square SET 1.0 " + field + L")", dutch, true},
  };
  for (const auto& c : cases) {
    std::wstring alone = c.call, mixed = c.call;
    alone.replace(alone.find(L"SET"), 3, L"faces");
    mixed.replace(mixed.find(L"SET"), 3, L"mixed");
    std::wstring printedAlone, printedMixed;
    const std::wstring value = call(alone, &printedAlone);
    ASSERT_NE(value, L"nil") << narrow(alone);
    EXPECT_EQ(call(mixed, &printedMixed), value) << narrow(mixed);
    EXPECT_EQ(printedMixed, c.lineFirst ? c.line + printedAlone : printedAlone + c.line) << narrow(mixed);
  }
  EXPECT_EQ(foreign_entities::Snapshot(), others);
}

} // namespace
