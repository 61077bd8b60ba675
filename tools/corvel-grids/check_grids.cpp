// Dense check of Corvel's two Lambert 72 chains against PROJ's official transformation (the BD72 ->
// ETRS89 shift grid and the Lambert 72 projection): a lattice across the correction grid's box, offset
// from the nodes, at several ellipsoidal heights. Prints percentiles and the maximum of the horizontal
// error of each direction in millimetres, apart for the outermost cells (within 2 km of the box's
// border), where the source grid fades out over its last few hundred metres. generate.sh runs it.
#include <proj.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <vector>

#include "corvel/corvel.h"
#include "proj_pipelines.h"

namespace {

struct Errors {
  std::vector<double> mm;
  void Print(const char* what) {
    if (mm.empty()) return;
    std::sort(mm.begin(), mm.end());
    auto at = [&](double q) { return mm[static_cast<size_t>(q * (mm.size() - 1))]; };
    std::printf("  %-30s %7zu points  p50 %5.2f  p95 %5.2f  p99 %5.2f  max %5.2f mm\n", what, mm.size(), at(0.5),
                at(0.95), at(0.99), mm.back());
  }
};

} // namespace

int main(int argc, char** argv) {
  const double step = argc > 1 ? std::atof(argv[1]) : 1000.0;
  PJ_CONTEXT* ctx = proj_context_create();
  PJ* l72 = proj_create(ctx, kL72Pipeline);
  PJ* geoid = proj_create(ctx, kGeoidPipeline);
  if (!l72 || !geoid) {
    std::fprintf(stderr, "check_grids: PROJ cannot set up its pipelines (PROJ_DATA?)\n");
    return 1;
  }
  const double k = 6378137.0 * 0.017453292519943295; // metres per degree, as the accuracy test measures
  for (double h : {50.0, 95.0, 300.0, 700.0}) {
    Errors fwd_in, inv_in, fwd_ring, inv_ring;
    // Offset from the 2000 m nodes so that the points fall inside cells at varying positions.
    for (double y = 20000.0 + 0.37 * step; y < 250000.0; y += step) {
      for (double x = 20000.0 + 0.61 * step; x < 300000.0; x += step) {
        PJ_COORD geo = proj_trans(l72, PJ_INV, proj_coord(x, y, 0, 0));
        if (!std::isfinite(geo.lp.lam) || geo.lp.lam == HUGE_VAL) continue;
        const double lon = geo.lp.lam, lat = geo.lp.phi;
        PJ_COORD n = proj_trans(geoid, PJ_FWD, proj_coord(lon, lat, 0, 0));
        const double N = std::isfinite(n.xyz.z) && n.xyz.z != HUGE_VAL ? n.xyz.z : 0.0;
        double x72, y72, H;
        GeoETRS89ToLambert72(lat, lon, h, &x72, &y72, &H);
        double la, lo, hh;
        Lambert72ToGeoETRS89(x, y, h - N, &la, &lo, &hh);
        const double ef = std::hypot(x72 - x, y72 - y) * 1000.0;
        const double ei = std::hypot((la - lat) * k, (lo - lon) * k * std::cos(lat * 0.017453292519943295)) * 1000.0;
        const bool ring = x < 22000.0 || x > 298000.0 || y < 22000.0 || y > 248000.0;
        (ring ? fwd_ring : fwd_in).mm.push_back(ef);
        (ring ? inv_ring : inv_in).mm.push_back(ei);
      }
    }
    std::printf("h = %.0f m (ellipsoidal; H = h - N from Lambert 72), lattice step %.0f m\n", h, step);
    fwd_in.Print("ETRS89 -> Lambert 72, inner");
    inv_in.Print("Lambert 72 -> ETRS89, inner");
    fwd_ring.Print("ETRS89 -> Lambert 72, outer");
    inv_ring.Print("Lambert 72 -> ETRS89, outer");
  }
  proj_destroy(l72);
  proj_destroy(geoid);
  proj_context_destroy(ctx);
  return 0;
}
