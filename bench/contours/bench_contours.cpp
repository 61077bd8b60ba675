// Times hoogtelijnen through simhost with the real plug-in on grid TINs of a
// rolling surface (about 7 by 9 m bumps on a 2 m grid, heights 5 to 15) at
// 10 levels, interval 1. A larger TIN covers a larger area at the same density,
// so the number of contour rings grows with the number of faces, as on a
// larger survey. Side by side for each size:
//   contours:  the full call (read, cut, chain, write);
//   read+cut:  the same call in single-level mode at a level above every
//              face (every face is read and tested once, nothing is chained);
// then the growth of each from one size to the next against n log n.
// Sizes may be given on the command line instead of 1e4 and 1e5.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "simhost/drawing.h"
#include "simhost/selection.h"
#include "simhost/testapi.h"

#include "../common/grid_tin.h"

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double Height(double x, double y) { return 10 + 4.9 * std::sin(x / 7.0) * std::cos(y / 9.0); }

struct Figures {
  long faces = 0;
  long contours = 0;
  long vertices = 0;
  double full = 0;
  double readCut = 0;
};

Figures Run(long size) {
  Figures f;
  simhost::resetSession(true);
  std::wstring error;
  if (!simhost::loadApplication(simhost::pluginBesideExecutable(L"main_arx"), simhost::Form::Arx, &error)) {
    std::fprintf(stderr, "cannot load main_arx: %ls\n", error.c_str());
    std::exit(2);
  }
  bench::MakeGridTin(size, Height);
  ads_name faces;
  f.faces = bench::SelectFaces(L"faces", faces);

  auto start = Clock::now();
  simhost::evalLisp(L"(hoogtelijnen \"bench\" \"\" faces 100.0 1)");
  f.readCut = Since(start);

  start = Clock::now();
  simhost::evalLisp(L"(hoogtelijnen \"bench\" \"\" faces 1.0 0)");
  f.full = Since(start);

  for (const auto& e : simhost::entities(simhost::activeDatabase()))
    if (e.type == L"LWPOLYLINE") {
      ++f.contours;
      ads_name name;
      simhost::makeEntityName(e.name, name);
      resbuf* data = acdbEntGet(name);
      for (const resbuf* rb = data; rb; rb = rb->rbnext)
        if (rb->restype == 10) ++f.vertices;
      acutRelRb(data);
    }
  return f;
}

} // namespace

int main(int argc, char** argv) {
  std::vector<long> sizes;
  for (int k = 1; k < argc; ++k) sizes.push_back(std::atol(argv[k]));
  if (sizes.empty()) sizes = {10000, 100000};

  std::printf("%10s %10s %10s %12s %12s %14s\n", "faces", "contours", "vertices", "contours s", "read+cut s",
              "contours us/face");
  std::vector<Figures> all;
  for (long size : sizes) {
    const Figures f = Run(size);
    all.push_back(f);
    std::printf("%10ld %10ld %10ld %12.3f %12.3f %14.2f\n", f.faces, f.contours, f.vertices, f.full, f.readCut,
                1e6 * f.full / static_cast<double>(f.faces));
  }
  for (size_t k = 1; k < all.size(); ++k) {
    const Figures &a = all[k - 1], &b = all[k];
    const double n = static_cast<double>(b.faces) / static_cast<double>(a.faces);
    const double nlogn = n * std::log(static_cast<double>(b.faces)) / std::log(static_cast<double>(a.faces));
    std::printf("%ld -> %ld faces (x%.1f): contours x%.1f, read+cut x%.1f; n log n would be x%.1f, n^2 x%.0f\n",
                a.faces, b.faces, n, b.full / a.full, b.readCut / a.readCut, nlogn, n * n);
  }
  return 0;
}
