// Times hoogtelijnen through simhost with the real plug-in on grid TINs of a
// rolling surface (bumps of 14 by 18 m on a 2 m grid, heights 5 to 15) at
// 10 levels, interval 1. A larger TIN covers a larger area at the same density,
// so the number of contour rings grows with the number of faces, as on a
// larger survey. Side by side for each size:
//   contours:  the full call (read, cut, chain, write), in wall and user
//              processor time;
//   read+cut:  the same call in single-level mode at a level above every
//              face (every face is read and tested once, nothing is chained);
//   chain:     grouping and chaining the full call's pieces again, the chains
//              handed to a writer that drops them (nothing drawn);
//   reference: gdal_contour (Debian's gdal-bin, when installed) on the same
//              heights as a raster of the face size, interval 1, from the
//              command line (reading the grid and writing a shapefile included);
// each the best of three runs (one above 20 s); then the growth of each from one
// size to the next against n log n, and a digest of the contours drawn (elevation, flags and vertices bit for bit) for
// comparing runs on other targets or builds.
//   bench_contours [--oracle | --oracle-parts] [SIZE...]   (default 1e4 1e5 1e6)
// --oracle also chains the pieces with the literal quadratic chaining of the
// tests and compares every polyline with it (slow: minutes at 1e5, hours at 1e6);
// --oracle-parts runs that literal chaining on independent parts of the pieces
// (each level, then each set of pieces connected through nearby ends; see
// OracleChainsByParts), which gives the same chains in the same order.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <cstring>
#include <string>
#include <vector>
#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>
#endif

#include "simhost/drawing.h"
#include "simhost/selection.h"
#include "simhost/testapi.h"

#include "contours/tests/chain_oracle.h"

#include "../common/grid_tin.h"
#include "../common/process.h"

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Processor time this process has spent in user mode (elsewhere: its processor time).
double UserSeconds() {
#ifdef _WIN32
  return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
#else
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec) + 1e-6 * static_cast<double>(usage.ru_utime.tv_usec);
#endif
}

double Height(double x, double y) { return 5 + 10 * bench::Bump(x / 14) * bench::Bump(y / 18); }

struct Drawn {
  double elevation = 0;
  int flags = 0;
  std::vector<std::pair<double, double>> vertices;
};

std::vector<Drawn> Contours() {
  std::vector<Drawn> out;
  for (const auto& e : simhost::entities(simhost::activeDatabase())) {
    if (e.type != L"LWPOLYLINE") continue;
    ads_name name;
    simhost::makeEntityName(e.name, name);
    Drawn d;
    resbuf* data = acdbEntGet(name);
    for (const resbuf* rb = data; rb; rb = rb->rbnext) {
      if (rb->restype == 38) d.elevation = rb->resval.rreal;
      if (rb->restype == 70) d.flags = rb->resval.rint;
      if (rb->restype == 10) d.vertices.emplace_back(rb->resval.rpoint[0], rb->resval.rpoint[1]);
    }
    acutRelRb(data);
    out.push_back(std::move(d));
  }
  return out;
}

// The pieces of the full call, cut again outside the timing.
std::vector<CONTOUR_SEGMENT> Pieces(const ads_name ss) {
  FACET_NODE* first = new FACET_NODE{}; // the reader fills the head it is given
  FACET_NODE* faces = first;
  std::vector<CONTOUR_SEGMENT> pieces;
  if (MAIN_ReadFacets(ss, &faces) && !faces) delete first;
  MAIN_CutFacets(faces, 1.0, false, pieces);
  MAIN_FreeFacets(&faces);
  return pieces;
}

// Grouping and chaining alone, the chains handed to a writer that only drops them:
// the part of the full call between cutting and writing to the drawing.
double ChainOnly(const ads_name ss) {
  const auto pieces = Pieces(ss);
  const auto start = Clock::now();
  long vertices = 0;
  for (const auto& group : MAIN_ContourLevelGroups(pieces))
    MAIN_ChainLevel(group, [&](SVK_ENTITY& chain, int) {
      vertices += static_cast<long>(chain.size());
      chain.clear();
    });
  const double seconds = Since(start);
  if (vertices == 0) std::printf("(no vertices chained)\n");
  return seconds;
}

enum class Oracle { None, Whole, Parts };

// The oracle's chains of the same faces (the literal chaining on all pieces at
// once, or on independent parts of them), compared polyline by polyline.
bool SameAsOracle(const ads_name ss, Oracle oracle, const std::vector<Drawn>& drawn, double* seconds,
                  contours_test::PartCounts* counts) {
  const auto start = Clock::now();
  const auto pieces = Pieces(ss);
  int passes = 0;
  const auto chains = oracle == Oracle::Whole ? contours_test::OracleChains(pieces, &passes)
                                              : contours_test::OracleChainsByParts(pieces, counts);
  *seconds = Since(start);
  if (chains.size() != drawn.size()) return false;
  for (size_t k = 0; k < chains.size(); ++k) {
    const auto& c = chains[k];
    const auto& d = drawn[k];
    if (d.elevation != c.vertices.front()[2] || d.flags != 128 + c.closed || d.vertices.size() != c.vertices.size())
      return false;
    for (size_t v = 0; v < d.vertices.size(); ++v)
      if (d.vertices[v].first != c.vertices[v][0] || d.vertices[v].second != c.vertices[v][1]) return false;
  }
  return true;
}

// gdal_contour on the grid's heights written as an ASCII raster (nodes as cell
// centres of 2 m cells); its seconds, or -1 when it is not installed.
double Reference(long size) {
#ifdef _WIN32
  (void)size;
  return -1;
#else
  if (std::system("command -v gdal_contour >/dev/null 2>&1") != 0) return -1;
  long columns = 0, rows = 0;
  bench::GridSize(size, &columns, &rows);
  const std::string dir = "/tmp/bench_contours_" + std::to_string(getpid());
  if (std::system(("rm -rf " + dir + " && mkdir -p " + dir).c_str()) != 0) return -1;
  FILE* f = std::fopen((dir + "/heights.asc").c_str(), "w");
  if (!f) return -1;
  std::fprintf(f, "ncols %ld\nnrows %ld\nxllcorner -1\nyllcorner -1\ncellsize 2\n", columns + 1, rows + 1);
  for (long j = rows; j >= 0; --j) {
    for (long i = 0; i <= columns; ++i) std::fprintf(f, "%.17g ", Height(i * 2.0, j * 2.0));
    std::fputc('\n', f);
  }
  std::fclose(f);
  const auto start = Clock::now();
  const int status = std::system(("gdal_contour -q -i 1 " + dir + "/heights.asc " + dir + "/contours.shp").c_str());
  const double seconds = Since(start);
  if (std::system(("rm -rf " + dir).c_str()) != 0) return -1;
  return status == 0 ? seconds : -1;
#endif
}

struct Figures {
  long faces = 0;
  long contours = 0;
  long vertices = 0;
  double full = 0;
  double fullCpu = 0; // user processor time of the full call
  double readCut = 0;
  double chain = 0; // grouping and chaining without writing
  double reference = -1;
  unsigned long long digest = 0;
  int oracle = -1; // 1 same, 0 different, -1 not checked
  double oracleSeconds = 0;
  contours_test::PartCounts parts;
};

Figures RunOnce(long size, Oracle oracle) {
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
  const double cpu = UserSeconds();
  simhost::evalLisp(L"(hoogtelijnen \"bench\" \"\" faces 1.0 0)");
  f.fullCpu = UserSeconds() - cpu;
  f.full = Since(start);

  const auto drawn = Contours();
  bench::Digest digest;
  for (const Drawn& d : drawn) {
    ++f.contours;
    f.vertices += static_cast<long>(d.vertices.size());
    digest.add(&d.elevation, sizeof d.elevation);
    digest.add(&d.flags, sizeof d.flags);
    for (const auto& v : d.vertices) {
      digest.add(&v.first, sizeof v.first);
      digest.add(&v.second, sizeof v.second);
    }
  }
  f.digest = digest.h;
  f.chain = ChainOnly(faces);
  if (oracle != Oracle::None) f.oracle = SameAsOracle(faces, oracle, drawn, &f.oracleSeconds, &f.parts) ? 1 : 0;
  return f;
}

// The best of three runs (the machine is shared; one run where a run takes over
// 20 s), each on a fresh drawing; the reference likewise.
Figures Run(long size, Oracle oracle) {
  Figures best = RunOnce(size, oracle);
  best.reference = Reference(size);
  for (int run = 1; run < 3 && best.full < 20; ++run) {
    const Figures f = RunOnce(size, Oracle::None);
    if (f.digest != best.digest) std::printf("digest of run %d differs: %016llx\n", run + 1, f.digest);
    best.full = std::min(best.full, f.full);
    best.fullCpu = std::min(best.fullCpu, f.fullCpu);
    best.readCut = std::min(best.readCut, f.readCut);
    best.chain = std::min(best.chain, f.chain);
    const double reference = Reference(size);
    if (reference >= 0) best.reference = std::min(best.reference, reference);
  }
  simhost::resetSession(true);
  return best;
}

// A number of faces: a whole number written out or in exponent form (1e5),
// within the range a grid TIN can be made of.
const long kFewestFaces = 2, kMostFaces = 100000000;
bool ParseSize(const char* text, long* size) {
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  if (end == text || *end != '\0' || !(value >= kFewestFaces && value <= kMostFaces) || value != std::floor(value))
    return false;
  *size = static_cast<long>(value);
  return true;
}

} // namespace

int main(int argc, char** argv) {
  std::vector<long> sizes;
  Oracle oracle = Oracle::None;
  for (int k = 1; k < argc; ++k) {
    if (std::strcmp(argv[k], "--oracle") == 0 || std::strcmp(argv[k], "--oracle-parts") == 0) {
      oracle = std::strcmp(argv[k], "--oracle") == 0 ? Oracle::Whole : Oracle::Parts;
      continue;
    }
    long size = 0;
    if (!ParseSize(argv[k], &size)) {
      std::fprintf(stderr, "bench_contours: \"%s\" is not a number of faces from %ld to %ld (e.g. 10000 or 1e4)\n",
                   argv[k], kFewestFaces, kMostFaces);
      return 2;
    }
    sizes.push_back(size);
  }
  if (sizes.empty()) sizes = {10000, 100000, 1000000};

  std::printf("%9s %9s %10s %11s %9s %11s %9s %11s %9s  %-16s %s\n", "faces", "contours", "vertices", "contours s",
              "user s", "read+cut s", "chain s", "gdal s", "us/face", "digest", "oracle");
  std::vector<Figures> all;
  for (long size : sizes) {
    const Figures f = Run(size, oracle);
    all.push_back(f);
    std::printf("%9ld %9ld %10ld %11.3f %9.3f %11.3f %9.3f %11.3f %9.2f  %016llx %s\n", f.faces, f.contours, f.vertices,
                f.full, f.fullCpu, f.readCut, f.chain, f.reference, 1e6 * f.full / static_cast<double>(f.faces),
                f.digest,
                f.oracle < 0 ? "-"
                : f.oracle   ? "same"
                             : "DIFFERENT");
    if (oracle == Oracle::Whole)
      std::printf("          (literal chaining of all pieces at once: %.1f s)\n", f.oracleSeconds);
    if (oracle == Oracle::Parts)
      std::printf(
          "          (literal chaining by parts: %.1f s; %zu parts, the largest %zu pieces, %zu joins, "
          "%zu level groups whole)\n",
          f.oracleSeconds, f.parts.parts, f.parts.largest, f.parts.merges, f.parts.wholeGroups);
    std::fflush(stdout);
  }
  for (size_t k = 1; k < all.size(); ++k) {
    const Figures &a = all[k - 1], &b = all[k];
    const double n = static_cast<double>(b.faces) / static_cast<double>(a.faces);
    const double nlogn = n * std::log(static_cast<double>(b.faces)) / std::log(static_cast<double>(a.faces));
    std::printf(
        "%ld -> %ld faces (x%.1f): contours x%.2f (%.2f of n log n), user x%.2f (%.2f of n log n), "
        "read+cut x%.2f, chain x%.2f (%.2f of n log n), gdal x%.2f; n log n x%.2f\n",
        a.faces, b.faces, n, b.full / a.full, b.full / a.full / nlogn, b.fullCpu / a.fullCpu,
        b.fullCpu / a.fullCpu / nlogn, b.readCut / a.readCut, b.chain / a.chain, b.chain / a.chain / nlogn,
        a.reference > 0 ? b.reference / a.reference : 0.0, nlogn);
  }
  simhost::resetSession();
  return 0;
}
