// Accuracy of every export family against reference values made once with PROJ
// (fixture/accuracy.csv, made by fixture/make_accuracy.sh). Runs without PROJ.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "corvel/corvel.h"

namespace {

struct Point {
  std::string name;
  double lat, lon, h, N, x72, y72, x08, y08, lcc_x, lcc_y, laea_x, laea_y, utm_lon0, utm_e, utm_n, X, Y, Z;
  // Orthometric height as the library defines it: h - N, and h itself outside the geoid grid.
  double H() const { return std::isnan(N) ? h : h - N; }
  bool HasLambert72() const { return !std::isnan(x72); }
};

std::vector<Point> LoadFixture() {
  const char* src = std::getenv("SURVEY_SOURCE_DIR");
  std::ifstream in(std::string(src ? src : ".") + "/corvel/tests/fixture/accuracy.csv");
  std::vector<Point> points;
  std::string line;
  std::getline(in, line); // header
  while (std::getline(in, line)) {
    std::stringstream ss(line);
    Point p;
    std::getline(ss, p.name, ',');
    double* fields[] = {&p.lat,   &p.lon,    &p.h,      &p.N,        &p.x72,   &p.y72,   &p.x08, &p.y08, &p.lcc_x,
                        &p.lcc_y, &p.laea_x, &p.laea_y, &p.utm_lon0, &p.utm_e, &p.utm_n, &p.X,   &p.Y,   &p.Z};
    for (double* f : fields) {
      std::string cell;
      std::getline(ss, cell, ',');
      *f = std::strtod(cell.c_str(), nullptr); // "nan" reads as NaN
    }
    points.push_back(p);
  }
  return points;
}

const std::vector<Point>& Fixture() {
  static const std::vector<Point> points = LoadFixture();
  return points;
}

// The systems a point is known in; geographic and geocentric are ETRS89.
enum System { Geo, L72, L08, Lcc, Laea, Utm, Geoc };

struct Triple {
  double a, b, c;
};

Triple Reference(const Point& p, System s) {
  switch (s) {
  case Geo: return {p.lat, p.lon, p.h};
  case L72: return {p.x72, p.y72, p.H()};
  case L08: return {p.x08, p.y08, p.H()};
  case Lcc: return {p.lcc_x, p.lcc_y, p.H()};
  case Laea: return {p.laea_x, p.laea_y, p.H()};
  case Utm: return {p.utm_e, p.utm_n, p.H()};
  case Geoc: return {p.X, p.Y, p.Z};
  }
  return {};
}

// Horizontal distance in metres between two results in system s (geographic: on a sphere of
// the GRS80 semi-major axis, close enough for a tolerance check); geocentric: the 3-D distance.
double PositionError(System s, const Triple& got, const Triple& want) {
  if (s == Geo) {
    const double k = 6378137.0 * 0.017453292519943295;
    return std::hypot((got.a - want.a) * k, (got.b - want.b) * k * std::cos(want.a * 0.017453292519943295));
  }
  if (s == Geoc)
    return std::sqrt(std::pow(got.a - want.a, 2) + std::pow(got.b - want.b, 2) + std::pow(got.c - want.c, 2));
  return std::hypot(got.a - want.a, got.b - want.b);
}

using Fn3 = void (*)(double, double, double, double*, double*, double*);
using FromUtmFn = void (*)(double, double, double, double, double*, double*, double*);
using ToUtmFn = void (*)(double, double, double, double*, double*, double*, double);

struct Conversion {
  const char* name;
  System from, to;
  std::function<Triple(const Point&, const Triple&)> run;
};

Conversion Plain(const char* name, System from, System to, Fn3 f) {
  return {name, from, to, [f](const Point&, const Triple& in) {
            Triple out;
            f(in.a, in.b, in.c, &out.a, &out.b, &out.c);
            return out;
          }};
}
Conversion FromUtm(const char* name, System to, FromUtmFn f) {
  return {name, Utm, to, [f](const Point& p, const Triple& in) {
            Triple out;
            f(p.utm_lon0, in.a, in.b, in.c, &out.a, &out.b, &out.c);
            return out;
          }};
}
Conversion ToUtm(const char* name, System from, ToUtmFn f) {
  return {name, from, Utm, [f](const Point& p, const Triple& in) {
            Triple out;
            f(in.a, in.b, in.c, &out.a, &out.b, &out.c, p.utm_lon0);
            return out;
          }};
}

const std::vector<Conversion>& Conversions() {
  static const std::vector<Conversion> all = {
      Plain("Lambert72ToGeoETRS89", L72, Geo, Lambert72ToGeoETRS89),
      Plain("GeoETRS89ToLambert72", Geo, L72, GeoETRS89ToLambert72),
      Plain("Lambert08ToGeoETRS89", L08, Geo, Lambert08ToGeoETRS89),
      Plain("GeoETRS89ToLambert08", Geo, L08, GeoETRS89ToLambert08),
      Plain("Lambert72ToLambert08", L72, L08, Lambert72ToLambert08),
      Plain("Lambert08ToLambert72", L08, L72, Lambert08ToLambert72),
      FromUtm("UTMToGeoETRS89", Geo, UTMToGeoETRS89),
      ToUtm("GeoETRS89ToUTM", Geo, GeoETRS89ToUTM),
      ToUtm("Lambert08ToUTM", L08, Lambert08ToUTM),
      FromUtm("UTMToLambert08", L08, UTMToLambert08),
      ToUtm("Lambert72ToUTM", L72, Lambert72ToUTM),
      FromUtm("UTMToLambert72", L72, UTMToLambert72),
      Plain("Lambert72ToGeocETRS89", L72, Geoc, Lambert72ToGeocETRS89),
      Plain("GeocETRS89ToLambert72", Geoc, L72, GeocETRS89ToLambert72),
      Plain("Lambert08ToGeocETRS89", L08, Geoc, Lambert08ToGeocETRS89),
      Plain("GeocETRS89ToLambert08", Geoc, L08, GeocETRS89ToLambert08),
      Plain("GeoETRS89ToETRSLCC", Geo, Lcc, GeoETRS89ToETRSLCC),
      Plain("ETRSLCCToGeoETRS89", Lcc, Geo, ETRSLCCToGeoETRS89),
      Plain("GeoETRS89ToETRSLAEA", Geo, Laea, GeoETRS89ToETRSLAEA),
      Plain("ETRSLAEAToGeoETRS89", Laea, Geo, ETRSLAEAToGeoETRS89),
      Plain("Lambert08ToETRSLCC", L08, Lcc, Lambert08ToETRSLCC),
      Plain("Lambert08ToETRSLAEA", L08, Laea, Lambert08ToETRSLAEA),
      Plain("ETRSLCCToLambert08", Lcc, L08, ETRSLCCToLambert08),
      Plain("ETRSLAEAToLambert08", Laea, L08, ETRSLAEAToLambert08),
      Plain("Lambert72ToETRSLCC", L72, Lcc, Lambert72ToETRSLCC),
      Plain("Lambert72ToETRSLAEA", L72, Laea, Lambert72ToETRSLAEA),
  };
  return all;
}

// Tolerances: Lambert 72 within 2 mm (95th percentile) and 6 mm (max) for orthometric heights up
// to 100 m, 12 mm up to 700 m; the other projections within 1e-6 m, UTM within 1 mm; heights 5 mm.
// The inverse LAEA ends in a three-term series for the latitude that leaves about 0.35 mm.
constexpr double kExact = 1e-6, kUtm = 1e-3, kLaeaInverse = 5e-4, kHeight = 5e-3;
constexpr double kL72P95 = 2e-3, kL72Max = 6e-3, kL72High = 12e-3;

struct Spread {
  std::vector<double> errors;
  double P95() {
    std::sort(errors.begin(), errors.end());
    return errors[static_cast<size_t>(0.95 * (errors.size() - 1))];
  }
};

double Tolerance(System from, System to) {
  auto one = [](System s) { return s == Utm ? kUtm : kExact; };
  return std::max(from == Laea ? kLaeaInverse : one(from), one(to));
}

TEST(CorvelAccuracy, FixtureCoversBelgiumAndBeyond) {
  const auto& points = Fixture();
  ASSERT_GE(points.size(), 30u);
  int with_l72 = 0;
  for (const Point& p : points) with_l72 += p.HasLambert72();
  EXPECT_GE(with_l72, 30);
  EXPECT_LT(with_l72, static_cast<int>(points.size())); // some points lie outside every correction grid
}

TEST(CorvelAccuracy, EveryExportAgainstProj) {
  const auto& points = Fixture();
  ASSERT_FALSE(points.empty());
  Spread to_l72, from_l72; // errors of the Lambert 72 families at heights up to 100 m
  for (const Conversion& c : Conversions()) {
    const bool l72 = c.from == L72 || c.to == L72;
    for (const Point& p : points) {
      if (l72 && !p.HasLambert72()) continue;
      const Triple got = c.run(p, Reference(p, c.from));
      const Triple want = Reference(p, c.to);
      SCOPED_TRACE(std::string(c.name) + " at " + p.name);
      const double pos = PositionError(c.to, got, want);
      if (c.to == Geoc) {
        // The geocentric position carries the height: the height tolerance applies as well.
        EXPECT_LE(pos, (l72 ? kL72High : 0.0) + kHeight);
        continue;
      }
      if (l72) {
        const bool from = c.from == L72;
        EXPECT_LE(pos, p.H() > 100.0 ? kL72High : kL72Max);
        if (p.H() <= 100.0) (from ? from_l72 : to_l72).errors.push_back(pos);
      } else {
        EXPECT_LE(pos, Tolerance(c.from, c.to));
      }
      EXPECT_NEAR(got.c, want.c, kHeight);
    }
  }
  ASSERT_GE(to_l72.errors.size(), 100u);
  ASSERT_GE(from_l72.errors.size(), 100u);
  EXPECT_LE(to_l72.P95(), kL72P95);
  EXPECT_LE(from_l72.P95(), kL72P95);
}

TEST(CorvelAccuracy, Lambert72RoundTrip) {
  for (const Point& p : Fixture()) {
    if (!p.HasLambert72()) continue;
    SCOPED_TRACE(p.name);
    double x, y, H, lat, lon, h;
    GeoETRS89ToLambert72(p.lat, p.lon, p.h, &x, &y, &H);
    Lambert72ToGeoETRS89(x, y, H, &lat, &lon, &h);
    EXPECT_LE(PositionError(Geo, {lat, lon, h}, {p.lat, p.lon, p.h}), 1e-3);
    EXPECT_NEAR(h, p.h, 1e-6);
  }
}

} // namespace
