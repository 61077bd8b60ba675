// Bilinear lookup in the compiled-in grids: Lambert 72 corrections dX, dY and geoid undulation N.
#include <array>

#include "corvel_internal.h"
#include "grid_data.h"

namespace corvel {
namespace {

// Axis coordinates by successive addition from the lower bound, so the last one is the accumulated
// value rather than the stated upper bound. Evaluated by the compiler with the same IEEE double
// additions the loop would make at run time; index 0 is unused, as the lookup counts from 1.
template <int Count>
constexpr std::array<double, Count + 1> AccumulatedAxis(double lo, double hi) {
  std::array<double, Count + 1> axis{};
  const double step = (hi - lo) / (Count - 1);
  axis[1] = lo;
  for (int i = 1; i < Count; ++i) axis[i + 1] = axis[i] + step;
  return axis;
}

constexpr auto kShiftU = AccumulatedAxis<kShiftNu>(20000.0, 300000.0);
constexpr auto kShiftV = AccumulatedAxis<kShiftNv>(20000.0, 250000.0);
constexpr auto kGeoidU = AccumulatedAxis<kGeoidNu>(1.0, 7.0);
constexpr auto kGeoidV = AccumulatedAxis<kGeoidNv>(48.5, 52.5);

// Cell index of value in axis[1..count]: 0 below the axis (or NaN), count above it.
int Locate(const double* axis, int count, double value) {
  int lo = 0, hi = count + 1;
  const bool ascending = axis[count] >= axis[1];
  while (hi - lo > 1) {
    const int mid = (hi + lo) / 2;
    if ((value >= axis[mid]) == ascending) lo = mid;
    else hi = mid;
  }
  if (value == axis[1]) return 1;
  if (value == axis[count]) return count - 1;
  return lo;
}

template <typename T>
double Bilinear(const double* U, int nu, const double* V, int nv, const T* mm, double u, double v) {
  const int j = Locate(U, nu, u);
  if (j == 0 || j == nu) return 0.0;
  const int k = Locate(V, nv, v);
  if (k == 0 || k == nv) return 0.0;
  const double t = (u - U[j]) / (U[j + 1] - U[j]);
  const double s = (v - V[k]) / (V[k + 1] - V[k]);
  auto node = [&](int jj, int kk) { return mm[(kk - 1) * nu + (jj - 1)] / 1000.0; };
  return (1 - t) * (1 - s) * node(j, k) + t * (1 - s) * node(j + 1, k) + t * s * node(j + 1, k + 1) +
         (1 - t) * s * node(j, k + 1);
}

} // namespace

double InterpolateGrid(double u, double v, char selector) {
  switch (selector) {
  case 'X': return Bilinear(kShiftU.data(), kShiftNu, kShiftV.data(), kShiftNv, kGridDxMm, u, v);
  case 'Y': return Bilinear(kShiftU.data(), kShiftNu, kShiftV.data(), kShiftNv, kGridDyMm, u, v);
  case 'N': return Bilinear(kGeoidU.data(), kGeoidNu, kGeoidV.data(), kGeoidNv, kGridNMm, u, v);
  default: return 0.0; // no such grid
  }
}

} // namespace corvel
