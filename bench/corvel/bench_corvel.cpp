// Throughput of GeoETRS89ToLambert72 and Lambert72ToGeoETRS89 against PROJ's proj_trans with the
// equivalent grid pipeline (BD72 shift grid + Lambert 72 projection + hBG18 heights), on the same
// 1e6 points in one run. Usage: bench_corvel [folder with the two Belgian GeoTIFF grids]
#include <proj.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "corvel/corvel.h"

namespace {

constexpr int kPoints = 1000000;
constexpr int kRounds = 5;

const char* kForward =
    "+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad "
    "+step +proj=vgridshift +grids=be_ign_hBG18.tif +multiplier=-1 "
    "+step +inv +proj=hgridshift +grids=be_ign_bd72lb72_etrs89lb08.tif "
    "+step +proj=lcc +lat_0=90 +lon_0=4.36748666666667 +lat_1=51.1666672333333 +lat_2=49.8333339 "
    "+x_0=150000.013 +y_0=5400088.438 +ellps=intl";

struct Xyz {
  double a, b, c;
};

double Seconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

} // namespace

int main(int argc, char** argv) {
  const std::string grids = argc > 1 ? argv[1] : SURVEY_GEODESY_DIR;
  const std::string data = grids + ":/usr/share/proj";
  setenv("PROJ_DATA", data.c_str(), 1);
  setenv("PROJ_NETWORK", "OFF", 1);
  PJ_CONTEXT* ctx = proj_context_create();
  PJ* pj = proj_create(ctx, kForward);
  if (!pj) {
    std::fprintf(stderr, "bench_corvel: PROJ cannot set up the pipeline (grids in %s?)\n", grids.c_str());
    return 1;
  }

  // Points spread over Belgium (ETRS89 degrees, ellipsoidal heights 40 to 300 m).
  std::mt19937_64 rng(72);
  std::uniform_real_distribution<double> lat(49.6, 51.4), lon(2.7, 6.2), h(40.0, 300.0);
  std::vector<Xyz> geo(kPoints);
  for (Xyz& p : geo) p = {lat(rng), lon(rng), h(rng)};

  // Lambert 72 positions for the inverse runs, from the library itself.
  std::vector<Xyz> l72(kPoints), out(kPoints);
  for (int i = 0; i < kPoints; ++i) GeoETRS89ToLambert72(geo[i].a, geo[i].b, geo[i].c, &l72[i].a, &l72[i].b, &l72[i].c);

  // Alternating rounds; each figure is the best round, so that other load on the machine
  // weighs on both sides alike.
  double corvel_fwd = 1e9, corvel_inv = 1e9, proj_fwd = 1e9, proj_inv = 1e9, check = 0, maxdiff = 0;
  for (int round = 0; round < kRounds; ++round) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kPoints; ++i)
      GeoETRS89ToLambert72(geo[i].a, geo[i].b, geo[i].c, &out[i].a, &out[i].b, &out[i].c);
    corvel_fwd = std::fmin(corvel_fwd, Seconds(t0));
    for (const Xyz& p : out) check += p.a;

    // PROJ, one proj_trans per point as a caller converting single points would do.
    t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kPoints; ++i) {
      const PJ_COORD r = proj_trans(pj, PJ_FWD, proj_coord(geo[i].b, geo[i].a, geo[i].c, 0));
      out[i] = {r.xyz.x, r.xyz.y, r.xyz.z};
    }
    proj_fwd = std::fmin(proj_fwd, Seconds(t0));
    for (int i = 0; i < kPoints; ++i)
      maxdiff = std::fmax(maxdiff, std::hypot(out[i].a - l72[i].a, out[i].b - l72[i].b));

    t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kPoints; ++i)
      Lambert72ToGeoETRS89(l72[i].a, l72[i].b, l72[i].c, &out[i].a, &out[i].b, &out[i].c);
    corvel_inv = std::fmin(corvel_inv, Seconds(t0));
    for (const Xyz& p : out) check += p.a;

    t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kPoints; ++i) {
      const PJ_COORD r = proj_trans(pj, PJ_INV, proj_coord(l72[i].a, l72[i].b, l72[i].c, 0));
      out[i] = {r.xyz.x, r.xyz.y, r.xyz.z};
    }
    proj_inv = std::fmin(proj_inv, Seconds(t0));
    for (const Xyz& p : out) check += p.a;
  }

  auto rate = [](double s) { return kPoints / s; };
  std::printf("%d points over Belgium, one call per point, best of %d rounds\n", kPoints, kRounds);
  std::printf("%-22s %14s %14s %8s\n", "conversion", "Corvel /s", "PROJ /s", "ratio");
  std::printf("%-22s %14.0f %14.0f %8.2f\n", "ETRS89 -> Lambert 72", rate(corvel_fwd), rate(proj_fwd),
              proj_fwd / corvel_fwd);
  std::printf("%-22s %14.0f %14.0f %8.2f\n", "Lambert 72 -> ETRS89", rate(corvel_inv), rate(proj_inv),
              proj_inv / corvel_inv);
  std::printf("largest difference Corvel - PROJ, ETRS89 -> Lambert 72: %.1f mm (checksum %.3f)\n", maxdiff * 1000,
              check);
  proj_destroy(pj);
  proj_context_destroy(ctx);
  return 0;
}
