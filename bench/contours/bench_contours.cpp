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

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double Height(double x, double y) { return 10 + 4.9 * std::sin(x / 7.0) * std::cos(y / 9.0); }

void MakeTin(long faces) {
  const long squares = faces / 2;
  const long columns = static_cast<long>(std::sqrt(static_cast<double>(squares)));
  const long rows = squares / columns;
  for (long i = 0; i < columns; ++i)
    for (long j = 0; j < rows; ++j) {
      const double x = i * 2.0, y = j * 2.0;
      const ads_point a = {x, y, Height(x, y)}, b = {x + 2, y, Height(x + 2, y)};
      const ads_point c = {x + 2, y + 2, Height(x + 2, y + 2)}, d = {x, y + 2, Height(x, y + 2)};
      resbuf* one = acutBuildList(RTDXF0, L"3DFACE", 10, c, 11, b, 12, a, 13, a, 0);
      resbuf* two = acutBuildList(RTDXF0, L"3DFACE", 10, d, 11, c, 12, a, 13, a, 0);
      acdbEntMake(one);
      acdbEntMake(two);
      acutRelRb(one);
      acutRelRb(two);
    }
}

// Every face as a set held by the LISP variable FACES; answers its length.
long SelectFaces() {
  resbuf* filter = acutBuildList(RTDXF0, L"3DFACE", 0);
  ads_name ss;
  simhost::ssGet(L"X", nullptr, nullptr, filter, ss, true);
  acutRelRb(filter);
  resbuf* value = acutNewRb(RTPICKS);
  value->resval.rlname[0] = ss[0];
  value->resval.rlname[1] = ss[1];
  acedPutSym(L"faces", value);
  acutRelRb(value);
  int32_t n = 0;
  acedSSLength(ss, &n);
  return n;
}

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
  MakeTin(size);
  f.faces = SelectFaces();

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
