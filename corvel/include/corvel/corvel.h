// Corvel: coordinate conversions between ETRS89, Belgian Lambert 72 and 2008, UTM,
// ETRS89-LCC and ETRS89-LAEA. Angles in decimal degrees (latitude first, longitude
// positive east), lengths and heights in metres. Every function is a pure computation:
// inputs by value, three results through caller-owned pointers, no error report.
#pragma once

#if defined(_WIN32)
#if defined(CORVEL_BUILD)
#define CORVEL_API __declspec(dllexport)
#else
#define CORVEL_API __declspec(dllimport)
#endif
#else
#define CORVEL_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Lambert 72 (BD72) <-> ETRS89 geographic
CORVEL_API void Lambert72ToGeoETRS89(double x72, double y72, double H, double* lat, double* lon, double* h);
CORVEL_API void GeoETRS89ToLambert72(double lat, double lon, double h, double* x72, double* y72, double* H);
// Lambert 2008 <-> ETRS89 geographic
CORVEL_API void Lambert08ToGeoETRS89(double x08, double y08, double H, double* lat, double* lon, double* h);
CORVEL_API void GeoETRS89ToLambert08(double lat, double lon, double h, double* x08, double* y08, double* H);
// Lambert 72 <-> Lambert 2008
CORVEL_API void Lambert72ToLambert08(double x72, double y72, double H, double* x08, double* y08, double* H08);
CORVEL_API void Lambert08ToLambert72(double x08, double y08, double H, double* x72, double* y72, double* H72);
// UTM on GRS80; lon0 is the central meridian in degrees
CORVEL_API void UTMToGeoETRS89(double lon0, double E, double N, double H, double* lat, double* lon, double* h);
CORVEL_API void GeoETRS89ToUTM(double lat, double lon, double h, double* E, double* N, double* H, double lon0);
CORVEL_API void Lambert08ToUTM(double x08, double y08, double H, double* E, double* N, double* HU, double lon0);
CORVEL_API void UTMToLambert08(double lon0, double E, double N, double H, double* x08, double* y08, double* H08);
CORVEL_API void Lambert72ToUTM(double x72, double y72, double H, double* E, double* N, double* HU, double lon0);
CORVEL_API void UTMToLambert72(double lon0, double E, double N, double H, double* x72, double* y72, double* H72);
// ETRS89 geocentric
CORVEL_API void Lambert72ToGeocETRS89(double x72, double y72, double H, double* X, double* Y, double* Z);
CORVEL_API void GeocETRS89ToLambert72(double X, double Y, double Z, double* x72, double* y72, double* H);
CORVEL_API void Lambert08ToGeocETRS89(double x08, double y08, double H, double* X, double* Y, double* Z);
CORVEL_API void GeocETRS89ToLambert08(double X, double Y, double Z, double* x08, double* y08, double* H);
// Pan-European grids
CORVEL_API void GeoETRS89ToETRSLCC(double lat, double lon, double h, double* x, double* y, double* H);
CORVEL_API void ETRSLCCToGeoETRS89(double x, double y, double H, double* lat, double* lon, double* h);
CORVEL_API void GeoETRS89ToETRSLAEA(double lat, double lon, double h, double* x, double* y, double* H);
CORVEL_API void ETRSLAEAToGeoETRS89(double x, double y, double H, double* lat, double* lon, double* h);
CORVEL_API void Lambert08ToETRSLCC(double x08, double y08, double H, double* x, double* y, double* HL);
CORVEL_API void Lambert08ToETRSLAEA(double x08, double y08, double H, double* x, double* y, double* HL);
CORVEL_API void ETRSLCCToLambert08(double x, double y, double H, double* x08, double* y08, double* H08);
CORVEL_API void ETRSLAEAToLambert08(double x, double y, double H, double* x08, double* y08, double* H08);
CORVEL_API void Lambert72ToETRSLCC(double x72, double y72, double H, double* x, double* y, double* HL);
CORVEL_API void Lambert72ToETRSLAEA(double x72, double y72, double H, double* x, double* y, double* HL);

#ifdef __cplusplus
}
#endif
