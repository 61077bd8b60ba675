// Corvel's exports with any doubles (NaN, infinities, huge and subnormal values):
// every conversion returns, and writes nothing but its outputs.
#include <iterator>
#include "corvel/corvel.h"
#include "fuzz_support.h"

using fuzzsupport::rawDouble;

namespace {

using Plain = void (*)(double, double, double, double*, double*, double*);
using ToUtm = void (*)(double, double, double, double*, double*, double*, double);
using FromUtm = void (*)(double, double, double, double, double*, double*, double*);

// The twenty conversions that take three coordinates and write three; their order here decides
// which value of `which` reaches each one.
const Plain plain[] = {
    Lambert72ToGeoETRS89, GeoETRS89ToLambert72,  Lambert08ToGeoETRS89,  GeoETRS89ToLambert08,  Lambert72ToLambert08,
    Lambert08ToLambert72, Lambert72ToGeocETRS89, GeocETRS89ToLambert72, Lambert08ToGeocETRS89, GeocETRS89ToLambert08,
    GeoETRS89ToETRSLCC,   ETRSLCCToGeoETRS89,    GeoETRS89ToETRSLAEA,   ETRSLAEAToGeoETRS89,   Lambert08ToETRSLCC,
    Lambert08ToETRSLAEA,  ETRSLCCToLambert08,    ETRSLAEAToLambert08,   Lambert72ToETRSLCC,    Lambert72ToETRSLAEA,
};
// UTM conversions take a seventh double after the three outputs, fed with `d`.
const ToUtm toUtm[] = {GeoETRS89ToUTM, Lambert08ToUTM, Lambert72ToUTM};
// Here the extra double comes first, before the three coordinates, and is again fed with `d`.
const FromUtm fromUtm[] = {UTMToGeoETRS89, UTMToLambert08, UTMToLambert72};

// When the next bool is true the value is eight raw bytes; otherwise a palette entry plus a
// multiple of 97.3 within ±97300, e.g. 50.8 + 3 × 97.3 = 342.7.
double value(FuzzedDataProvider& in) {
  // Raw bits, or a value near the grids' area so that the iterations run their full course.
  static const double near[] = {150000.0, 170000.0, 50.8, 4.3, 650000.0, 5600000.0, 3.0, 0.0, 100.0};
  if (in.ConsumeBool()) return rawDouble(in);
  return near[in.ConsumeIntegralInRange<size_t>(0, std::size(near) - 1)] +
         in.ConsumeIntegralInRange<int>(-1000, 1000) * 97.3;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const size_t total = std::size(plain) + std::size(toUtm) + std::size(fromUtm);
  // The three tables are indexed end to end: 0–19 plain, 20–22 to UTM, 23–25 from UTM, so total is
  // 26.
  const size_t which = in.ConsumeIntegralInRange<size_t>(0, total - 1);
  // Each declarator's initializer is a full expression, so a, b, c and d are consumed in this
  // order.
  const double a = value(in), b = value(in), c = value(in), d = value(in);
  // The outputs are never read: only that the call returns is tested.
  double out[3];
  if (which < std::size(plain)) {
    plain[which](a, b, c, &out[0], &out[1], &out[2]);
  } else if (which < std::size(plain) + std::size(toUtm)) {
    toUtm[which - std::size(plain)](a, b, c, &out[0], &out[1], &out[2], d);
  } else {
    // E.g. which = 24 gives 24 − 20 − 3 = 1, UTMToLambert08, with `d` as its first argument.
    fromUtm[which - std::size(plain) - std::size(toUtm)](d, a, b, c, &out[0], &out[1], &out[2]);
  }
  return 0;
}
