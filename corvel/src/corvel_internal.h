// Internal operations of Corvel: projections, geodetic conversions, datum shift and grid lookup.
// Not exported; the test programs and the grid generator link these sources directly.
#pragma once

#include <math.h>
#include <string.h>

namespace corvel {

constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;
// e raised to a power is always pow() of this constant.
constexpr double kE = 2.718281828459045;

struct Ellipsoid {
  double a, f, b, e2, one_minus_e2, e2a, ep2b;
};
extern const Ellipsoid kGrs80;
extern const Ellipsoid kHayford;

struct LccParams {
  double a, f, lat1, lat2, lon0, lat0, FE, FN;
  double e2, e, L1, L2, L0, w1, w2, n, K, rho0;
};
struct LaeaParams {
  double a, f, lat0, lon0, FN, FE;
};
struct TmParams {
  double a, f, lat0, lon0, k0, FE, FN;
};
struct Geocentric {
  double X, Y, Z;
};

// The parameter tables and their decoding are inline so that the compiler can evaluate a
// record built from a fixed row once, where it sees the whole computation.
#define CORVEL_FOLD inline __attribute__((always_inline))
struct LccRow {
  char name[16];
  double a, f, lat1, lat2, lon0, lat0, FE, FN; // the four angles packed DD.MMSSsss
};
inline constexpr LccRow kLccRows[] = {
    {"BD72_LCC", 6378388.0, 0.003367003367003367, 49.500000204, 51.100000204, 4.2202952, 90.0, 150000.013, 5400088.438},
    {"BD08_LCC", 6378137.0, 0.003352810681182319, 49.5, 51.1, 4.2133177, 50.4752134, 649328.0, 665262.0},
    {"ETRS_LCC", 6378137.0, 0.003352810681182319, 35.0, 65.0, 10.0, 52.0, 4000000.0, 2800000.0},
};

struct LaeaRow {
  char name[64];
  double a, f, lat0, lon0, FN, FE; // angles packed
};
inline constexpr LaeaRow kLaeaRows[] = {
    {"ETRS_LAEA", 6378137.0, 0.003352810681182319, 52.0, 10.0, 3210000.0, 4321000.0},
};

// Names compare character by character up to and including the terminating NUL.
CORVEL_FOLD bool SameName(const char* row, const char* name) { return strcmp(row, name) == 0; }

CORVEL_FOLD double IsometricLatitude(double e, double s) {
  return 0.5 * (log((1.0 + s) / (1.0 - s)) - e * log((1.0 + e * s) / (1.0 - e * s)));
}

CORVEL_FOLD double PackedDmsToRadians(double packed) {
  const double sign = packed < 0 ? -1.0 : 1.0;
  const double p = fabs(packed);
  const double D = floor(p);
  const double r = p - D;
  const double m100 = r * 100.0;
  double M = floor(m100);
  double S = (m100 - M) * 100.0;
  if (S > 99.999999) {
    S = 0.0;
    M += 1.0;
  }
  return (M / 60.0 + D + S / 3600.0) * sign * kDegToRad;
}

CORVEL_FOLD void InitLccParams(LccParams* p, const char* name) {
  const LccRow* row = &kLccRows[0];
  for (const LccRow& r : kLccRows) {
    if (SameName(r.name, name)) {
      row = &r;
      break;
    }
  }
  p->a = row->a;
  p->f = row->f;
  p->lat1 = PackedDmsToRadians(row->lat1);
  p->lat2 = PackedDmsToRadians(row->lat2);
  p->lon0 = PackedDmsToRadians(row->lon0);
  p->lat0 = PackedDmsToRadians(row->lat0);
  p->FE = row->FE;
  p->FN = row->FN;
  p->e2 = 2.0 * p->f - p->f * p->f;
  p->e = sqrt(p->e2);
  const double s1 = sin(p->lat1);
  const double s2 = sin(p->lat2);
  p->L1 = IsometricLatitude(p->e, s1);
  p->w1 = pow(1.0 - p->e2 * s1 * s1, 0.5);
  p->L2 = IsometricLatitude(p->e, s2);
  p->w2 = pow(1.0 - p->e2 * s2 * s2, 0.5);
  p->n = log((p->w2 * cos(p->lat1)) / (cos(p->lat2) * p->w1)) / (p->L2 - p->L1);
  p->K = pow(kE, p->n * p->L1) * p->a * cos(p->lat1) / (p->w1 * p->n);
  if (row->lat0 == 90.0) {
    p->L0 = 0.0;
    p->rho0 = 0.0;
  } else {
    p->L0 = IsometricLatitude(p->e, sin(p->lat0));
    p->rho0 = p->K / pow(kE, p->n * p->L0);
  }
}

CORVEL_FOLD void InitLaeaParams(LaeaParams* p) {
  const LaeaRow* row = &kLaeaRows[0];
  for (const LaeaRow& r : kLaeaRows) {
    if (SameName(r.name, "ETRS_LAEA")) {
      row = &r;
      break;
    }
  }
  p->a = row->a;
  p->f = row->f;
  p->lat0 = PackedDmsToRadians(row->lat0);
  p->lon0 = PackedDmsToRadians(row->lon0);
  p->FN = row->FN;
  p->FE = row->FE;
}

void LccForward(const LccParams& p, double lat, double lon, double* x, double* y);
// Upper bound on the Newton steps of LccInverse.
constexpr int kLccMaxNewtonSteps = 50;
void LccInverse(const LccParams& p, double x, double y, double* lat, double* lon);
void LaeaForward(const LaeaParams& p, double lat, double lon, double* x, double* y);
void LaeaInverse(const LaeaParams& p, double x, double y, double* lat, double* lon);
double MeridianArc(double a, double e2, double lat);
void InitUtmParams(TmParams* p, double lon0_deg);
void TmForward(const TmParams& p, double lat, double lon, double* E, double* N);
void TmInverse(const TmParams& p, double E, double N, double* lat, double* lon);

Geocentric GeodeticToGeocentric(const Ellipsoid& ell, double lat, double lon, double h);
void GeocentricToGeodetic(const Ellipsoid& ell, const Geocentric& g, double* lat, double* lon, double* h);

// Seven-parameter shift, coordinate frame rotation convention: out = scale * R3(rz) R2(ry) R1(rx) in + t.
CORVEL_FOLD void HelmertTransform(double tx, double ty, double tz, double scale, double rx, double ry, double rz,
                                  const Geocentric& in, Geocentric* out) {
  const double c1 = cos(rx), s1 = sin(rx);
  const double c2 = cos(ry), s2 = sin(ry);
  const double c3 = cos(rz), s3 = sin(rz);
  const double r11 = c2 * c3 * scale, r12 = (c1 * s3 + s1 * s2 * c3) * scale, r13 = (s1 * s3 - c1 * s2 * c3) * scale;
  const double r21 = -c2 * s3 * scale, r22 = (c1 * c3 - s1 * s2 * s3) * scale, r23 = (s1 * c3 + c1 * s2 * s3) * scale;
  const double r31 = s2 * scale, r32 = -s1 * c2 * scale, r33 = c1 * c2 * scale;
  out->X = r11 * in.X + r12 * in.Y + r13 * in.Z + tx;
  out->Y = r21 * in.X + r22 * in.Y + r23 * in.Z + ty;
  out->Z = r31 * in.X + r32 * in.Y + r33 * in.Z + tz;
}

// ETRS89 (degrees, ellipsoidal h) to BD72 Lambert 72 before the grid correction, and its inverse
// (the height given is used as the ellipsoidal height on Hayford, as the chain does).
void EtrsToLambert72Uncorrected(double lat, double lon, double h, double* x, double* y);
void Lambert72UncorrectedToEtrs(double x, double y, double H, double* lat, double* lon);

double InterpolateGrid(double u, double v, char selector);

} // namespace corvel
