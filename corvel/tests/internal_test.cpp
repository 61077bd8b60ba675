// The internal operations of Corvel: packed angles, projections, geocentric conversion and the
// grid lookup with its accumulated axes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "corvel/corvel.h"
#include "corvel_internal.h"
#include "grid_data.h"

namespace corvel {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(CorvelPackedAngle, Decodes) {
  struct Case {
    double packed, degrees;
  } cases[] = {
      {51.3, 51.5},                     // 29' 99.99..." carries into a whole minute
      {-4.56955e-05, -0.456955 / 3600}, // the sign belongs to the whole angle
      {4.2202952, 4 + 22.0 / 60 + 2.952 / 3600},
      {90.0, 90.0},
      {50.4752134, 50 + 47.0 / 60 + 52.134 / 3600},
  };
  for (const Case& c : cases) EXPECT_NEAR(PackedDmsToRadians(c.packed), c.degrees * kDegToRad, 1e-15) << c.packed;
}

TEST(CorvelProjections, LccRoundTripConverges) {
  for (const char* set : {"BD72_LCC", "BD08_LCC", "ETRS_LCC"}) {
    LccParams p;
    InitLccParams(&p, set);
    for (double lat : {49.3, 50.8, 51.6, 60.0}) {
      for (double lon : {2.4, 4.35, 6.5, 15.0}) {
        double x, y, la, lo;
        LccForward(p, lat * kDegToRad, lon * kDegToRad, &x, &y);
        LccInverse(p, x, y, &la, &lo);
        EXPECT_NEAR(la, lat * kDegToRad, 1e-9) << set;
        EXPECT_NEAR(lo, lon * kDegToRad, 1e-9) << set;
      }
    }
  }
  // The two sets of parallels differ: the names pick different rows.
  LccParams a, b;
  InitLccParams(&a, "BD72_LCC");
  InitLccParams(&b, "BD08_LCC");
  EXPECT_EQ(a.rho0, 0.0);
  EXPECT_NE(b.rho0, 0.0);
  EXPECT_NE(a.a, b.a);
}

TEST(CorvelProjections, LccInverseEndsOnNaN) {
  LccParams p;
  InitLccParams(&p, "BD72_LCC");
  double lat, lon;
  LccInverse(p, kNaN, 170000.0, &lat, &lon);
  EXPECT_TRUE(std::isnan(lat) && std::isnan(lon));
}

TEST(CorvelProjections, LaeaAndTmRoundTrip) {
  LaeaParams lp;
  InitLaeaParams(&lp);
  TmParams tp;
  InitUtmParams(&tp, 3.0);
  for (double lat : {48.0, 50.8, 55.0}) {
    for (double lon : {1.0, 4.35, 5.9}) {
      double x, y, la, lo;
      LaeaForward(lp, lat * kDegToRad, lon * kDegToRad, &x, &y);
      LaeaInverse(lp, x, y, &la, &lo);
      EXPECT_NEAR(la, lat * kDegToRad, 1e-9);
      EXPECT_NEAR(lo, lon * kDegToRad, 1e-12);
      TmForward(tp, lat * kDegToRad, lon * kDegToRad, &x, &y);
      TmInverse(tp, x, y, &la, &lo);
      EXPECT_NEAR(la, lat * kDegToRad, 1e-9);
      EXPECT_NEAR(lo, lon * kDegToRad, 1e-9);
    }
  }
}

TEST(CorvelGeodesy, GeocentricRoundTripIncludingFarLongitudes) {
  for (double lon : {4.35, -75.0, 120.0, -170.0}) {
    const Geocentric g = GeodeticToGeocentric(kGrs80, 50.8 * kDegToRad, lon * kDegToRad, 250.0);
    double lat, lo, h;
    GeocentricToGeodetic(kGrs80, g, &lat, &lo, &h);
    EXPECT_NEAR(lat, 50.8 * kDegToRad, 1e-11);
    EXPECT_NEAR(lo, lon * kDegToRad, 1e-12);
    EXPECT_NEAR(h, 250.0, 1e-4);
  }
}

double Node(const std::int16_t* g, int j, int k) { return g[(k - 1) * kShiftNu + (j - 1)] / 1000.0; }
double NodeN(int j, int k) { return kGridNMm[(k - 1) * kGeoidNu + (j - 1)] / 1000.0; }

TEST(CorvelGrid, NodesCellsAndEdges) {
  EXPECT_EQ(InterpolateGrid(20000, 20000, 'X'), Node(kGridDxMm, 1, 1));
  EXPECT_EQ(InterpolateGrid(20000, 20000, 'Y'), Node(kGridDyMm, 1, 1));
  EXPECT_DOUBLE_EQ(InterpolateGrid(300000, 250000, 'X'), Node(kGridDxMm, kShiftNu, kShiftNv));
  EXPECT_EQ(InterpolateGrid(19999.99, 100000, 'X'), 0.0);
  EXPECT_EQ(InterpolateGrid(100000, 250000.01, 'Y'), 0.0);
  EXPECT_EQ(InterpolateGrid(100000, 19999.0, 'Y'), 0.0);
  // Centre of the cell (150000..152000, 170000..172000) = nodes j 66..67, k 76..77.
  const double mean =
      (Node(kGridDxMm, 66, 76) + Node(kGridDxMm, 67, 76) + Node(kGridDxMm, 66, 77) + Node(kGridDxMm, 67, 77)) / 4;
  EXPECT_NEAR(InterpolateGrid(151000, 171000, 'X'), mean, 1e-12);
  // A quarter along a node line blends its two nodes only.
  EXPECT_NEAR(InterpolateGrid(150500, 170000, 'Y'), 0.75 * Node(kGridDyMm, 66, 76) + 0.25 * Node(kGridDyMm, 67, 76),
              1e-12);
  // The telling node at (150000, 170000), within 3 mm of the published correction.
  EXPECT_NEAR(InterpolateGrid(150000, 170000, 'X'), -0.034, 3e-3);
  EXPECT_NEAR(InterpolateGrid(150000, 170000, 'Y'), -0.125, 3e-3);
  EXPECT_EQ(InterpolateGrid(kNaN, 170000, 'X'), 0.0);
  EXPECT_EQ(InterpolateGrid(150000, kNaN, 'Y'), 0.0);
  EXPECT_EQ(InterpolateGrid(150000, 170000, 'Z'), 0.0);
}

TEST(CorvelGrid, GeoidLookupOnAccumulatedAxes) {
  EXPECT_EQ(InterpolateGrid(0.99, 50.0, 'N'), 0.0);
  // 4 E 50 N is node (181, 91).
  EXPECT_NEAR(InterpolateGrid(4.0, 50.0, 'N'), NodeN(181, 91), 1e-6);
  EXPECT_NEAR(InterpolateGrid(4.0, 50.0, 'N'), 43.2, 0.3); // hBG18; the older model had 43.246
  // The last axis coordinate is the accumulated 1 + 360 * (6 / 360), just below 7.0: 7.0 itself
  // lies outside, the accumulated value gives the last column.
  volatile double step = (7.0 - 1.0) / 360;
  double last = 1.0;
  for (int i = 1; i < kGeoidNu; ++i) last += step;
  ASSERT_LT(last, 7.0);
  EXPECT_EQ(InterpolateGrid(7.0, 50.0, 'N'), 0.0);
  EXPECT_NEAR(InterpolateGrid(last, 50.0, 'N'), NodeN(kGeoidNu, 91), 1e-9);
  volatile double vstep = (52.5 - 48.5) / 240;
  double top = 48.5;
  for (int i = 1; i < kGeoidNv; ++i) top += vstep;
  ASSERT_LT(top, 52.5);
  EXPECT_EQ(InterpolateGrid(4.0, 52.5, 'N'), 0.0);
  EXPECT_NEAR(InterpolateGrid(4.0, top, 'N'), NodeN(181, kGeoidNv), 1e-9);
}

TEST(CorvelChain, HeightAndCorrectionOutsideTheShiftGrid) {
  // 49.3 N 5.0 E: inside the geoid grid, south of the Lambert 72 correction grid.
  double x, y, H, xu, yu;
  GeoETRS89ToLambert72(49.3, 5.0, 300.0, &x, &y, &H);
  EXPECT_EQ(H, 300.0 - InterpolateGrid(5.0, 49.3, 'N'));
  EXPECT_GT(300.0 - H, 40.0);
  EtrsToLambert72Uncorrected(49.3, 5.0, 300.0, &xu, &yu);
  ASSERT_LT(yu, 20000.0);
  EXPECT_EQ(x, xu);
  EXPECT_EQ(y, yu);
  // Inside, the corrections are looked up at the uncorrected position and added.
  GeoETRS89ToLambert72(50.8467, 4.3525, 103.0, &x, &y, &H);
  EtrsToLambert72Uncorrected(50.8467, 4.3525, 103.0, &xu, &yu);
  EXPECT_EQ(x, xu + InterpolateGrid(xu, yu, 'X'));
  EXPECT_EQ(y, yu + InterpolateGrid(xu, yu, 'Y'));
}

} // namespace
} // namespace corvel
