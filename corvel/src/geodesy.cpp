// Geodetic core of Corvel: ellipsoids, geodetic <-> geocentric, the seven-parameter datum shift
// between ETRS89 and BD72, and the Lambert 72 chain before the grid correction.
#include "corvel_internal.h"

#include <math.h>

namespace corvel {

// Field order follows Ellipsoid: semi-major axis, flattening, semi-minor axis, e2, 1 - e2, then
// the two products GeocentricToGeodetic reads as e2a and ep2b.
const Ellipsoid kGrs80 = {6378137.0,          0.003352810681182319, 6356752.314140356, 0.006694380022900787,
                          0.9933056199770992, 42697.67291612436,    42841.31172366733};
const Ellipsoid kHayford = {6378388.0,          0.003367003367003367, 6356911.9461279465, 0.006722670022333322,
                            0.9932773299776667, 42879.79779841059,    43024.66198016198};

namespace {

// ETRS89 to BD72, coordinate frame rotation convention; rotations packed DD.MMSSsss.
struct HelmertParams {
  double tx, ty, tz, scale, rx, ry, rz;
};
constexpr HelmertParams kEtrsToBd72 = {106.868628, -52.297783,   103.723893,  1.0000012747,
                                       3.3657e-05, -4.56955e-05, 0.0001842183};

} // namespace

Geocentric GeodeticToGeocentric(const Ellipsoid& ell, double lat, double lon, double h) {
  const double s = sin(lat);
  // nu is the prime vertical radius of curvature at latitude lat, given in radians.
  const double nu = ell.a / sqrt(1.0 - ell.e2 * s * s);
  return {(nu + h) * cos(lat) * cos(lon), (nu + h) * cos(lat) * sin(lon), (nu * (1.0 - ell.e2) + h) * s};
}

void GeocentricToGeodetic(const Ellipsoid& ell, const Geocentric& g, double* lat, double* lon, double* h) {
  const double p = sqrt(g.X * g.X + g.Y * g.Y);
  // Bowring's one-step method: theta is the parametric latitude from which the geodetic latitude
  // follows without iteration.
  const double theta = atan(g.Z * ell.a / (p * ell.b));
  const double st = sin(theta), ct = cos(theta);
  *lat = atan((g.Z + ell.ep2b * st * st * st) / (p - ell.e2a * ct * ct * ct));
  // atan2 gives the same longitude as atan(Y/X) for X > 0 and the right quadrant beyond.
  *lon = atan2(g.Y, g.X);
  // A null h skips the height, which the Lambert 72 chain discards.
  if (h) {
    const double s = sin(*lat);
    *h = p / cos(*lat) - ell.a / sqrt(1.0 - ell.e2 * s * s);
  }
}

void EtrsToLambert72Uncorrected(double lat, double lon, double h, double* x, double* y) {
  const HelmertParams& hp = kEtrsToBd72;
  // The stored rotations are packed and must be unpacked to radians before HelmertTransform;
  // translations and scale are used as stored.
  const double rx = PackedDmsToRadians(hp.rx);
  const double ry = PackedDmsToRadians(hp.ry);
  const double rz = PackedDmsToRadians(hp.rz);
  const Geocentric etrs = GeodeticToGeocentric(kGrs80, lat * kDegToRad, lon * kDegToRad, h);
  Geocentric bd72;
  HelmertTransform(hp.tx, hp.ty, hp.tz, hp.scale, rx, ry, rz, etrs, &bd72);
  double blat, blon;
  // Only BD72 latitude and longitude are kept; the Lambert 72 height comes from the undulation in
  // the caller.
  GeocentricToGeodetic(kHayford, bd72, &blat, &blon, nullptr);
  LccParams lcc;
  InitLccParams(&lcc, "BD72_LCC");
  LccForward(lcc, blat, blon, x, y);
}

void Lambert72UncorrectedToEtrs(double x, double y, double H, double* lat, double* lon) {
  const HelmertParams& hp = kEtrsToBd72;
  // The reverse shift negates translations and rotations and takes the reciprocal scale, keeping
  // the same rotation order.
  const double rx = PackedDmsToRadians(-hp.rx);
  const double ry = PackedDmsToRadians(-hp.ry);
  const double rz = PackedDmsToRadians(-hp.rz);
  LccParams lcc;
  InitLccParams(&lcc, "BD72_LCC");
  double blat, blon;
  LccInverse(lcc, x, y, &blat, &blon);
  // H enters as the Hayford ellipsoidal height, and the ETRS89 height is dropped by the null
  // pointer below.
  const Geocentric bd72 = GeodeticToGeocentric(kHayford, blat, blon, H);
  Geocentric etrs;
  HelmertTransform(-hp.tx, -hp.ty, -hp.tz, 1.0 / hp.scale, rx, ry, rz, bd72, &etrs);
  double elat, elon;
  GeocentricToGeodetic(kGrs80, etrs, &elat, &elon, nullptr);
  *lat = elat * kRadToDeg;
  *lon = elon * kRadToDeg;
}

} // namespace corvel
