// The 26 exported conversions. Each builds its own parameter records; nothing outlives a call.
#include "corvel/corvel.h"
#include "corvel_internal.h"

using namespace corvel;

namespace {

// The grid is addressed longitude first, then latitude, both in degrees; callers add this value to
// an orthometric height for an ellipsoidal one, or subtract it for the reverse.
double Undulation(double lat_deg, double lon_deg) { return InterpolateGrid(lon_deg, lat_deg, 'N'); }

// Projected position on a named LCC set to ETRS89 degrees with h = H + N.
void FromLcc(const char* set, double x, double y, double H, double* lat, double* lon, double* h) {
  LccParams p;
  // Parameters are rebuilt on every call; an unknown set name silently takes the first table row,
  // BD72_LCC.
  InitLccParams(&p, set);
  double la, lo;
  LccInverse(p, x, y, &la, &lo);
  // LccInverse answers radians while the undulation is looked up in degrees, so the conversion
  // comes first; H = 100 with an undulation of 45 gives h = 145.
  const double lat_deg = la * kRadToDeg, lon_deg = lo * kRadToDeg;
  *lat = lat_deg;
  *lon = lon_deg;
  *h = H + Undulation(lat_deg, lon_deg);
}

// ETRS89 degrees to a named LCC set with H = h - N.
void ToLcc(const char* set, double lat, double lon, double h, double* x, double* y, double* H) {
  LccParams p;
  InitLccParams(&p, set);
  // The projection takes radians, but the undulation is taken at the input degrees, the same point
  // that FromLcc would return.
  LccForward(p, lat * kDegToRad, lon * kDegToRad, x, y);
  *H = h - Undulation(lat, lon);
}

// Same path as FromLcc on the LAEA table, whose lookup ends on its only row.
void FromLaea(double x, double y, double H, double* lat, double* lon, double* h) {
  LaeaParams p;
  InitLaeaParams(&p);
  double la, lo;
  LaeaInverse(p, x, y, &la, &lo);
  const double lat_deg = la * kRadToDeg, lon_deg = lo * kRadToDeg;
  *lat = lat_deg;
  *lon = lon_deg;
  *h = H + Undulation(lat_deg, lon_deg);
}

void ToLaea(double lat, double lon, double h, double* x, double* y, double* H) {
  LaeaParams p;
  InitLaeaParams(&p);
  LaeaForward(p, lat * kDegToRad, lon * kDegToRad, x, y);
  *H = h - Undulation(lat, lon);
}

// Same path as FromLcc, with a transverse Mercator set up for the central meridian lon0, in
// degrees, on each call.
void FromUtm(double lon0, double E, double N, double H, double* lat, double* lon, double* h) {
  TmParams p;
  InitUtmParams(&p, lon0);
  double la, lo;
  TmInverse(p, E, N, &la, &lo);
  const double lat_deg = la * kRadToDeg, lon_deg = lo * kRadToDeg;
  *lat = lat_deg;
  *lon = lon_deg;
  *h = H + Undulation(lat_deg, lon_deg);
}

void ToUtm(double lat, double lon, double h, double* E, double* N, double* H, double lon0) {
  TmParams p;
  InitUtmParams(&p, lon0);
  TmForward(p, lat * kDegToRad, lon * kDegToRad, E, N);
  *H = h - Undulation(lat, lon);
}

// Geographic degrees to GRS80 Earth-centred XYZ; h must already be ellipsoidal, as no undulation
// is added or subtracted here.
void ToGeocentric(double lat, double lon, double h, double* X, double* Y, double* Z) {
  const Geocentric g = GeodeticToGeocentric(kGrs80, lat * kDegToRad, lon * kDegToRad, h);
  *X = g.X;
  *Y = g.Y;
  *Z = g.Z;
}

void FromGeocentric(double X, double Y, double Z, double* lat, double* lon, double* h) {
  double la, lo;
  // Passing h through lets the geodetic conversion write the ellipsoidal height directly; only
  // latitude and longitude need converting from radians.
  GeocentricToGeodetic(kGrs80, {X, Y, Z}, &la, &lo, h);
  *lat = la * kRadToDeg;
  *lon = lo * kRadToDeg;
}

} // namespace

extern "C" {

void GeoETRS89ToLambert72(double lat, double lon, double h, double* x72, double* y72, double* H) {
  *H = h - Undulation(lat, lon);
  // The undulation is taken at the ETRS89 position; the datum shift then uses the ellipsoidal h,
  // and the grid corrections are added afterwards.
  double x, y;
  EtrsToLambert72Uncorrected(lat, lon, h, &x, &y);
  // Both corrections are looked up at the uncorrected position.
  const double dx = InterpolateGrid(x, y, 'X');
  const double dy = InterpolateGrid(x, y, 'Y');
  *x72 = x + dx;
  *y72 = y + dy;
}

void Lambert72ToGeoETRS89(double x72, double y72, double H, double* lat, double* lon, double* h) {
  // Both corrections are looked up at the given Lambert 72 position and subtracted to reach
  // uncorrected coordinates before the datum shift.
  const double dx = InterpolateGrid(x72, y72, 'X');
  const double dy = InterpolateGrid(x72, y72, 'Y');
  double la, lo;
  // H goes into the chain as the Hayford ellipsoidal height; the result is already in degrees, so
  // the undulation is found directly at it.
  Lambert72UncorrectedToEtrs(x72 - dx, y72 - dy, H, &la, &lo);
  *lat = la;
  *lon = lo;
  *h = H + Undulation(la, lo);
}

void Lambert08ToGeoETRS89(double x08, double y08, double H, double* lat, double* lon, double* h) {
  FromLcc("BD08_LCC", x08, y08, H, lat, lon, h);
}

void GeoETRS89ToLambert08(double lat, double lon, double h, double* x08, double* y08, double* H) {
  ToLcc("BD08_LCC", lat, lon, h, x08, y08, H);
}

void Lambert72ToLambert08(double x72, double y72, double H, double* x08, double* y08, double* H08) {
  double lat, lon, h;
  // The route passes through ETRS89 geographic: h = H + N there, and ToLcc subtracts N at the same
  // point, so H08 equals H apart from rounding.
  Lambert72ToGeoETRS89(x72, y72, H, &lat, &lon, &h);
  ToLcc("BD08_LCC", lat, lon, h, x08, y08, H08);
}

void Lambert08ToLambert72(double x08, double y08, double H, double* x72, double* y72, double* H72) {
  double lat, lon, h;
  // Likewise H72 comes back as H, since both undulation lookups use the same ETRS89 latitude and
  // longitude.
  FromLcc("BD08_LCC", x08, y08, H, &lat, &lon, &h);
  GeoETRS89ToLambert72(lat, lon, h, x72, y72, H72);
}

void UTMToGeoETRS89(double lon0, double E, double N, double H, double* lat, double* lon, double* h) {
  FromUtm(lon0, E, N, H, lat, lon, h);
}

// The central meridian comes last for conversions into UTM but first for those out of it, as in
// UTMToGeoETRS89.
void GeoETRS89ToUTM(double lat, double lon, double h, double* E, double* N, double* H, double lon0) {
  ToUtm(lat, lon, h, E, N, H, lon0);
}

void Lambert08ToUTM(double x08, double y08, double H, double* E, double* N, double* HU, double lon0) {
  double lat, lon, h;
  FromLcc("BD08_LCC", x08, y08, H, &lat, &lon, &h);
  ToUtm(lat, lon, h, E, N, HU, lon0);
}

void UTMToLambert08(double lon0, double E, double N, double H, double* x08, double* y08, double* H08) {
  double lat, lon, h;
  FromUtm(lon0, E, N, H, &lat, &lon, &h);
  ToLcc("BD08_LCC", lat, lon, h, x08, y08, H08);
}

void Lambert72ToUTM(double x72, double y72, double H, double* E, double* N, double* HU, double lon0) {
  double lat, lon, h;
  Lambert72ToGeoETRS89(x72, y72, H, &lat, &lon, &h);
  ToUtm(lat, lon, h, E, N, HU, lon0);
}

void UTMToLambert72(double lon0, double E, double N, double H, double* x72, double* y72, double* H72) {
  double lat, lon, h;
  FromUtm(lon0, E, N, H, &lat, &lon, &h);
  GeoETRS89ToLambert72(lat, lon, h, x72, y72, H72);
}

void Lambert72ToGeocETRS89(double x72, double y72, double H, double* X, double* Y, double* Z) {
  double lat, lon, h;
  Lambert72ToGeoETRS89(x72, y72, H, &lat, &lon, &h);
  // The ellipsoidal h = H + N from the first step is the height that goes into the geocentric
  // position.
  ToGeocentric(lat, lon, h, X, Y, Z);
}

void GeocETRS89ToLambert72(double X, double Y, double Z, double* x72, double* y72, double* H) {
  double lat, lon, h;
  // FromGeocentric yields an ellipsoidal height, which GeoETRS89ToLambert72 turns back into an
  // orthometric H by subtracting the undulation.
  FromGeocentric(X, Y, Z, &lat, &lon, &h);
  GeoETRS89ToLambert72(lat, lon, h, x72, y72, H);
}

void Lambert08ToGeocETRS89(double x08, double y08, double H, double* X, double* Y, double* Z) {
  double lat, lon, h;
  FromLcc("BD08_LCC", x08, y08, H, &lat, &lon, &h);
  ToGeocentric(lat, lon, h, X, Y, Z);
}

void GeocETRS89ToLambert08(double X, double Y, double Z, double* x08, double* y08, double* H) {
  double lat, lon, h;
  FromGeocentric(X, Y, Z, &lat, &lon, &h);
  ToLcc("BD08_LCC", lat, lon, h, x08, y08, H);
}

void GeoETRS89ToETRSLCC(double lat, double lon, double h, double* x, double* y, double* H) {
  ToLcc("ETRS_LCC", lat, lon, h, x, y, H);
}

void ETRSLCCToGeoETRS89(double x, double y, double H, double* lat, double* lon, double* h) {
  FromLcc("ETRS_LCC", x, y, H, lat, lon, h);
}

void GeoETRS89ToETRSLAEA(double lat, double lon, double h, double* x, double* y, double* H) {
  ToLaea(lat, lon, h, x, y, H);
}

void ETRSLAEAToGeoETRS89(double x, double y, double H, double* lat, double* lon, double* h) {
  FromLaea(x, y, H, lat, lon, h);
}

void Lambert08ToETRSLCC(double x08, double y08, double H, double* x, double* y, double* HL) {
  double lat, lon, h;
  FromLcc("BD08_LCC", x08, y08, H, &lat, &lon, &h);
  // Both LCC sets use the same undulation lookup at the same point, so the height passes through
  // unchanged apart from rounding.
  ToLcc("ETRS_LCC", lat, lon, h, x, y, HL);
}

void Lambert08ToETRSLAEA(double x08, double y08, double H, double* x, double* y, double* HL) {
  double lat, lon, h;
  FromLcc("BD08_LCC", x08, y08, H, &lat, &lon, &h);
  ToLaea(lat, lon, h, x, y, HL);
}

void ETRSLCCToLambert08(double x, double y, double H, double* x08, double* y08, double* H08) {
  double lat, lon, h;
  FromLcc("ETRS_LCC", x, y, H, &lat, &lon, &h);
  ToLcc("BD08_LCC", lat, lon, h, x08, y08, H08);
}

void ETRSLAEAToLambert08(double x, double y, double H, double* x08, double* y08, double* H08) {
  double lat, lon, h;
  FromLaea(x, y, H, &lat, &lon, &h);
  ToLcc("BD08_LCC", lat, lon, h, x08, y08, H08);
}

void Lambert72ToETRSLCC(double x72, double y72, double H, double* x, double* y, double* HL) {
  double lat, lon, h;
  Lambert72ToGeoETRS89(x72, y72, H, &lat, &lon, &h);
  ToLcc("ETRS_LCC", lat, lon, h, x, y, HL);
}

void Lambert72ToETRSLAEA(double x72, double y72, double H, double* x, double* y, double* HL) {
  double lat, lon, h;
  Lambert72ToGeoETRS89(x72, y72, H, &lat, &lon, &h);
  ToLaea(lat, lon, h, x, y, HL);
}

} // extern "C"
