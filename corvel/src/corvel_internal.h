// Internal operations of Corvel: projections, geodetic conversions, datum shift and grid lookup.
// Not exported; the test programs and the grid generator link these sources directly.
#pragma once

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

double PackedDmsToRadians(double packed);
void InitLccParams(LccParams* p, const char* name);
void LccForward(const LccParams& p, double lat, double lon, double* x, double* y);
// Upper bound on the Newton steps of LccInverse.
constexpr int kLccMaxNewtonSteps = 50;
void LccInverse(const LccParams& p, double x, double y, double* lat, double* lon);
void InitLaeaParams(LaeaParams* p);
void LaeaForward(const LaeaParams& p, double lat, double lon, double* x, double* y);
void LaeaInverse(const LaeaParams& p, double x, double y, double* lat, double* lon);
double MeridianArc(double a, double e2, double lat);
void InitUtmParams(TmParams* p, double lon0_deg);
void TmForward(const TmParams& p, double lat, double lon, double* E, double* N);
void TmInverse(const TmParams& p, double E, double N, double* lat, double* lon);

Geocentric GeodeticToGeocentric(const Ellipsoid& ell, double lat, double lon, double h);
void GeocentricToGeodetic(const Ellipsoid& ell, const Geocentric& g, double* lat, double* lon, double* h);
void HelmertTransform(double tx, double ty, double tz, double scale, double rx, double ry, double rz,
                      const Geocentric& in, Geocentric* out);

// ETRS89 (degrees, ellipsoidal h) to BD72 Lambert 72 before the grid correction, and its inverse
// (the height given is used as the ellipsoidal height on Hayford, as the chain does).
void EtrsToLambert72Uncorrected(double lat, double lon, double h, double* x, double* y);
void Lambert72UncorrectedToEtrs(double x, double y, double H, double* lat, double* lon);

double InterpolateGrid(double u, double v, char selector);

}  // namespace corvel
