// The exports through the shared library: the fixed points of the projections, the UTM argument
// forms, heights between projected systems, and NaN input.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "corvel/corvel.h"

namespace {

// Quiet NaN placed into one argument at a time by the NaN test.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(CorvelExports, ProjectionOrigins) {
  double x, y, H;
  // The Lambert 08 origin, given in degrees, minutes and seconds, should map to its false easting
  // and northing of 649328 and 665262.
  GeoETRS89ToLambert08(50.0 + 47.0 / 60 + 52.134 / 3600, 4.0 + 21.0 / 60 + 33.177 / 3600, 100.0, &x, &y, &H);
  EXPECT_NEAR(x, 649328.0, 1e-3);
  EXPECT_NEAR(y, 665262.0, 1e-3);
  GeoETRS89ToETRSLCC(52.0, 10.0, 0.0, &x, &y, &H);
  EXPECT_NEAR(x, 4000000.0, 1e-6);
  EXPECT_NEAR(y, 2800000.0, 1e-6);
  GeoETRS89ToETRSLAEA(52.0, 10.0, 0.0, &x, &y, &H);
  EXPECT_NEAR(x, 4321000.0, 1e-6);
  EXPECT_NEAR(y, 3210000.0, 1e-6);
  // The inverse at the LAEA origin itself answers the origin.
  double lat, lon, h;
  // Passing the exact false origin makes rho zero and takes the early return in LaeaInverse.
  ETRSLAEAToGeoETRS89(4321000.0, 3210000.0, 5.0, &lat, &lon, &h);
  EXPECT_DOUBLE_EQ(lat, 52.0);
  EXPECT_DOUBLE_EQ(lon, 10.0);
  // An exact equality holds here because 10 E lies outside the geoid grid's 1..7 E axis, so N is 0
  // and h passes through untouched.
  EXPECT_EQ(h, 5.0); // outside the geoid grid
}

TEST(CorvelExports, UtmCentralMeridianArgument) {
  double E, N, H;
  // At the equator on the central meridian, the easting is FE and the northing is 0; 21 E is
  // outside the geoid grid, so H stays exactly 7.
  GeoETRS89ToUTM(0.0, 21.0, 7.0, &E, &N, &H, 21.0);
  EXPECT_NEAR(E, 500000.0, 1e-9);
  EXPECT_NEAR(N, 0.0, 1e-9);
  EXPECT_EQ(H, 7.0);
  // 18.4 E is west of the 21 E central meridian, so the easting falls below 500000.
  GeoETRS89ToUTM(-33.9, 18.4, 0.0, &E, &N, &H, 21.0);
  EXPECT_LT(N, 0.0); // no false northing in the south
  EXPECT_LT(E, 500000.0);
  // The central meridian comes first when converting from UTM, seventh when converting to it.
  double lat, lon, h;
  // Reuses the E, N and H from the southern point, so this is a round trip.
  UTMToGeoETRS89(21.0, E, N, H, &lat, &lon, &h);
  EXPECT_NEAR(lat, -33.9, 1e-8);
  EXPECT_NEAR(lon, 18.4, 1e-8);
}

TEST(CorvelExports, HeightPassesBetweenProjectedSystems) {
  using Fn3 = void (*)(double, double, double, double*, double*, double*);
  // Heights in the projected systems are orthometric, so conversions between two of them should
  // pass H through to within 1e-9.
  const double x72 = 150000.0, y72 = 170000.0, H = 55.25;
  double x08, y08, H08, E, N, HU, x, y, HL;
  Lambert72ToLambert08(x72, y72, H, &x08, &y08, &H08);
  EXPECT_NEAR(H08, H, 1e-9);
  struct Case {
    const char* name;
    Fn3 f;
  } from08[] = {{"Lambert08ToLambert72", Lambert08ToLambert72},
                {"Lambert08ToETRSLCC", Lambert08ToETRSLCC},
                {"Lambert08ToETRSLAEA", Lambert08ToETRSLAEA}};
  for (const Case& c : from08) {
    // Each call takes the original H rather than H08, so every export is checked against the same
    // height.
    c.f(x08, y08, H, &x, &y, &HL);
    EXPECT_NEAR(HL, H, 1e-9) << c.name;
  }
  // The central meridian, 3 E, is the last argument here and the first argument in the UTM-to
  // calls just below.
  Lambert08ToUTM(x08, y08, H, &E, &N, &HU, 3.0);
  EXPECT_NEAR(HU, H, 1e-9);
  UTMToLambert08(3.0, E, N, H, &x, &y, &HL);
  EXPECT_NEAR(HL, H, 1e-9);
  UTMToLambert72(3.0, E, N, H, &x, &y, &HL);
  EXPECT_NEAR(HL, H, 1e-9);
  Lambert72ToUTM(x72, y72, H, &E, &N, &HU, 3.0);
  EXPECT_NEAR(HU, H, 1e-9);
  Lambert72ToETRSLCC(x72, y72, H, &x, &y, &HL);
  EXPECT_NEAR(HL, H, 1e-9);
  // x and y come from the LCC call above; the reverse leg should keep the height too.
  ETRSLCCToLambert08(x, y, H, &x08, &y08, &H08);
  EXPECT_NEAR(H08, H, 1e-9);
  Lambert72ToETRSLAEA(x72, y72, H, &x, &y, &HL);
  EXPECT_NEAR(HL, H, 1e-9);
  ETRSLAEAToLambert08(x, y, H, &x08, &y08, &H08);
  EXPECT_NEAR(H08, H, 1e-9);
}

TEST(CorvelExports, OutsideTheGeoidGridHeightsPassUnchanged) {
  double x, y, H;
  // 0.5 E is west of the geoid grid, which starts at 1 E, so the height is compared exactly in
  // both directions.
  GeoETRS89ToLambert08(50.5, 0.5, 123.456, &x, &y, &H);
  EXPECT_EQ(H, 123.456);
  double lat, lon, h;
  Lambert08ToGeoETRS89(x, y, H, &lat, &lon, &h);
  EXPECT_EQ(h, 123.456);
}

// Every export with a NaN in each argument in turn: it returns, the position results that depend on
// a NaN coordinate are NaN, and a NaN height gives a NaN height.
TEST(CorvelExports, NaNInputGivesNaNResults) {
  using Fn3 = void (*)(double, double, double, double*, double*, double*);
  struct Plain {
    const char* name;
    Fn3 f;
    // Marks the exports whose inputs are X, Y and Z. Every input there feeds both the position and
    // the height, so a NaN in any of them must spoil all three results.
    bool geocentric_in;
  } plain[] = {
      {"Lambert72ToGeoETRS89", Lambert72ToGeoETRS89, false},   {"GeoETRS89ToLambert72", GeoETRS89ToLambert72, false},
      {"Lambert08ToGeoETRS89", Lambert08ToGeoETRS89, false},   {"GeoETRS89ToLambert08", GeoETRS89ToLambert08, false},
      {"Lambert72ToLambert08", Lambert72ToLambert08, false},   {"Lambert08ToLambert72", Lambert08ToLambert72, false},
      {"Lambert72ToGeocETRS89", Lambert72ToGeocETRS89, false}, {"GeocETRS89ToLambert72", GeocETRS89ToLambert72, true},
      {"Lambert08ToGeocETRS89", Lambert08ToGeocETRS89, false}, {"GeocETRS89ToLambert08", GeocETRS89ToLambert08, true},
      {"GeoETRS89ToETRSLCC", GeoETRS89ToETRSLCC, false},       {"ETRSLCCToGeoETRS89", ETRSLCCToGeoETRS89, false},
      {"GeoETRS89ToETRSLAEA", GeoETRS89ToETRSLAEA, false},     {"ETRSLAEAToGeoETRS89", ETRSLAEAToGeoETRS89, false},
      {"Lambert08ToETRSLCC", Lambert08ToETRSLCC, false},       {"Lambert08ToETRSLAEA", Lambert08ToETRSLAEA, false},
      {"ETRSLCCToLambert08", ETRSLCCToLambert08, false},       {"ETRSLAEAToLambert08", ETRSLAEAToLambert08, false},
      {"Lambert72ToETRSLCC", Lambert72ToETRSLCC, false},       {"Lambert72ToETRSLAEA", Lambert72ToETRSLAEA, false},
  };
  for (const Plain& c : plain) {
    for (int arg = 0; arg < 3; ++arg) {
      // The finite arguments need not be plausible in every system: the NaN alone decides.
      double in[3] = {c.geocentric_in ? 4023697.0 : 150000.0, c.geocentric_in ? 306251.3 : 170000.0,
                      c.geocentric_in ? 4922874.3 : 50.0};
      in[arg] = kNaN;
      double out[3] = {0, 0, 0};
      c.f(in[0], in[1], in[2], &out[0], &out[1], &out[2]);
      SCOPED_TRACE(std::string(c.name) + " NaN argument " + std::to_string(arg + 1));
      // For geographic or projected input, only the results tied to the NaN argument are checked;
      // the rest are left unchecked.
      if (arg < 2 || c.geocentric_in) {
        EXPECT_TRUE(std::isnan(out[0]) && std::isnan(out[1]));
      }
      if (arg == 2 || c.geocentric_in) {
        EXPECT_TRUE(std::isnan(out[2]));
      }
    }
  }
  double E, N, H, x, y;
  for (int arg = 0; arg < 4; ++arg) {
    // The arguments are central meridian, easting, northing, height. Results go to x as latitude,
    // y as longitude and H.
    double in[4] = {3.0, 600000.0, 5630000.0, 50.0};
    in[arg] = kNaN;
    SCOPED_TRACE("from UTM, NaN argument " + std::to_string(arg + 1));
    UTMToGeoETRS89(in[0], in[1], in[2], in[3], &x, &y, &H);
    if (arg < 3) {
      EXPECT_TRUE(std::isnan(y));
    }
    // The latitude does not involve the meridian.
    if (arg == 1 || arg == 2) {
      EXPECT_TRUE(std::isnan(x));
    }
    if (arg == 3) {
      EXPECT_TRUE(std::isnan(H));
    }
    UTMToLambert72(in[0], in[1], in[2], in[3], &x, &y, &H);
    // Both Lambert results depend on the central meridian as well, because the chain passes
    // through latitude and longitude.
    if (arg < 3) {
      EXPECT_TRUE(std::isnan(x) && std::isnan(y));
    }
    if (arg == 3) {
      EXPECT_TRUE(std::isnan(H));
    }
    UTMToLambert08(in[0], in[1], in[2], in[3], &x, &y, &H);
    if (arg < 3) {
      EXPECT_TRUE(std::isnan(x) && std::isnan(y));
    }
    if (arg == 3) {
      EXPECT_TRUE(std::isnan(H));
    }
  }
  for (int arg = 0; arg < 4; ++arg) {
    // The arguments are x, y, height, and then the central meridian, which these exports take
    // last.
    double in[4] = {150000.0, 170000.0, 50.0, 3.0};
    in[arg] = kNaN;
    SCOPED_TRACE("to UTM, NaN argument " + std::to_string(arg + 1));
    Lambert72ToUTM(in[0], in[1], in[2], &E, &N, &H, in[3]);
    if (arg != 2) {
      EXPECT_TRUE(std::isnan(E) && std::isnan(N));
    }
    if (arg == 2) {
      EXPECT_TRUE(std::isnan(H));
    }
    // Adds 500000 to move the Lambert 72-sized inputs to values near Lambert 08's false origin of
    // 649328, 665262. A NaN stays NaN after the addition.
    Lambert08ToUTM(in[0] + 500000.0, in[1] + 500000.0, in[2], &E, &N, &H, in[3]);
    if (arg != 2) {
      EXPECT_TRUE(std::isnan(E) && std::isnan(N));
    }
    if (arg == 2) {
      EXPECT_TRUE(std::isnan(H));
    }
    // Uses a plausible latitude and longitude instead of the projected values, with the NaN placed
    // by the same argument index.
    GeoETRS89ToUTM(arg == 0 ? kNaN : 50.8, arg == 1 ? kNaN : 4.35, in[2], &E, &N, &H, in[3]);
    if (arg != 2) {
      EXPECT_TRUE(std::isnan(E) && std::isnan(N));
    }
    if (arg == 2) {
      EXPECT_TRUE(std::isnan(H));
    }
  }
}

} // namespace
