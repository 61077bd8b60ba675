// Surface generation timings, side by side in one run:
// - adsfunc through simhost with the plug-in main_brx (POINT entities in a drawing,
//   one call, faces written);
// - the triangulation core alone (MAIN_TriangulatePoints, linked in), with its peak
//   memory per point;
// - CGAL's Delaunay_triangulation_2 inserting the same points: as a range (which
//   it sorts along a space-filling curve first) and, with its hierarchy, one by one
//   in the order given, the order the insertion stage must keep.
// Random points in a 1000 x 1000 square and a shuffled 1000 x 1000 grid of integer
// coordinates.
//
//   bench_tin_generation                  1e4, 1e5, 1e6 random points and the grid
//   bench_tin_generation N...             those random sizes only
//   bench_tin_generation --no-adsfunc ... without the runs through simhost
//   bench_tin_generation --form arx ...   adsfunc through main_arx instead
//   bench_tin_generation --breaklines K N...  the breakline stage alone, K segments
//   bench_tin_generation --sarvik K N...      sarvik_surface forcing K segments into
//                                             the surface of N points
// The face digest (FNV-1a over the corners of the faces in drawing order) lets the
// runs on both targets be compared.
// Without CGAL (the Windows build) its columns stay empty; memory is read from
// /proc and reads 0 elsewhere.
#if BENCH_WITH_CGAL
#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_hierarchy_2.h>
#endif

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>
#include "simhost/testapi.h"
#include "tin_generation/delaunay.h"

#include "../common/process.h"

namespace {

using Clock = std::chrono::steady_clock;
using Pt = std::array<double, 3>;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Peak resident set since the last reset, and resident set now, in bytes (Linux).
long PeakBytes() { return bench::StatusKilobytes("VmHWM") * 1024L; }

long ResidentBytes() { return bench::StatusKilobytes("VmRSS") * 1024L; }

void ResetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

// A measurement's figures; seconds < 0 when it did not report.
struct Result {
  double seconds;
  double bytesPerPoint;
  long faces;
  uint64_t digest;
};

// Each measurement runs in a child process of its own (bench::InChild).
template <class F>
Result Isolated(F measure) {
  return bench::InChild<Result>(measure).value_or(Result{-1, 0, 0, 0});
}

std::vector<Pt> RandomPoints(long n) {
  std::mt19937_64 rng(20261214);
  std::uniform_real_distribution<double> xy(0.0, 1000.0), z(10.0, 60.0);
  std::vector<Pt> pts(static_cast<size_t>(n));
  for (Pt& p : pts) p = {xy(rng), xy(rng), z(rng)};
  return pts;
}

std::vector<Pt> GridPoints(int side) {
  std::vector<Pt> pts;
  pts.reserve(static_cast<size_t>(side) * side);
  for (int i = 0; i < side; ++i)
    for (int j = 0; j < side; ++j) pts.push_back({double(i), double(j), double((i * 7 + j * 3) % 50)});
  std::shuffle(pts.begin(), pts.end(), std::mt19937_64(7));
  return pts;
}

// The insertion stage on the points in the order adsfunc reads them (the last one
// read is on top of the stack and inserted first).
Result RunCore(const std::vector<Pt>& pts) {
  for (const Pt& p : pts) MAIN_PushPoint(&MAIN_PointStack, p.data());
  const long before = ResidentBytes();
  ResetPeak();
  FACET_NODE* list = nullptr;
  double left = 0, right = 0;
  const auto start = Clock::now();
  MAIN_TriangulatePoints(static_cast<long>(pts.size()), &list, &left, &right);
  const double seconds = Seconds(start);
  const long peak = PeakBytes();
  long faces = 0;
  for (const FACET_NODE* t = list; t; t = t->next) ++faces;
  MAIN_FreeFacets(&list);
  return {seconds, double(peak - before) / double(pts.size()), faces, 0};
}

Result RunCgal(const std::vector<Pt>& pts, bool inOrder) {
#if !BENCH_WITH_CGAL
  (void)pts;
  (void)inOrder;
  return {0, 0, 0, 0};
#else
  using K = CGAL::Exact_predicates_inexact_constructions_kernel;
  using Vb = CGAL::Triangulation_hierarchy_vertex_base_2<CGAL::Triangulation_vertex_base_2<K> >;
  using Tds = CGAL::Triangulation_data_structure_2<Vb, CGAL::Triangulation_face_base_2<K> >;
  using Hierarchy = CGAL::Triangulation_hierarchy_2<CGAL::Delaunay_triangulation_2<K, Tds> >;
  std::vector<K::Point_2> points;
  points.reserve(pts.size());
  for (const Pt& p : pts) points.emplace_back(p[0], p[1]);
  const long before = ResidentBytes();
  ResetPeak();
  const auto start = Clock::now();
  size_t vertices = 0, faces = 0;
  if (inOrder) {
    Hierarchy dt;
    // The stack is read from its top: the last point is inserted first.
    for (auto it = points.rbegin(); it != points.rend(); ++it) dt.insert(*it);
    vertices = dt.number_of_vertices();
    faces = dt.number_of_faces();
  } else {
    CGAL::Delaunay_triangulation_2<K> dt;
    dt.insert(points.begin(), points.end());
    vertices = dt.number_of_vertices();
    faces = dt.number_of_faces();
  }
  const double seconds = Seconds(start);
  const double bytes = double(PeakBytes() - before) / double(pts.size());
  if (vertices != pts.size()) std::fprintf(stderr, "CGAL kept %zu points\n", vertices);
  return {seconds, bytes, static_cast<long>(faces), 0};
#endif
}

// The breakline stage alone: k random segments of about 50 units over the network
// of the points (insertion not timed).
Result RunBreaklines(const std::vector<Pt>& pts, int k) {
  for (const Pt& p : pts) MAIN_PushPoint(&MAIN_PointStack, p.data());
  FACET_NODE* list = nullptr;
  double left = 0, right = 0;
  MAIN_TriangulatePoints(static_cast<long>(pts.size()), &list, &left, &right);
  std::mt19937_64 rng(99);
  std::uniform_real_distribution<double> xy(0.0, 1000.0), d(-35.0, 35.0);
  SEGMENT_NODE* segs = nullptr;
  for (int i = 0; i < k; ++i) {
    auto* s = new SEGMENT_NODE;
    s->p[0] = xy(rng), s->p[1] = xy(rng), s->p[2] = 20;
    s->q[0] = s->p[0] + d(rng), s->q[1] = s->p[1] + d(rng), s->q[2] = 30;
    s->next = segs;
    segs = s;
  }
  const auto start = Clock::now();
  MAIN_ForceBreaklines(&list, &segs, 2);
  const double seconds = Seconds(start);
  long faces = 0;
  for (const FACET_NODE* t = list; t; t = t->next) ++faces;
  MAIN_FreeFacets(&list);
  MAIN_FreeSegments(&segs);
  return {seconds, 0, faces, 0};
}

// What the host's progress lines alone cost: one per point, as the insertion
// stage prints them.
Result RunPrints(long n) {
  const auto start = Clock::now();
  for (long k = 2; k <= n; ++k) acutPrintf(L"\rProcessing: %d from %d...", static_cast<int>(k), static_cast<int>(n));
  return {Seconds(start), 0, 0, 0};
}

// The faces of the drawing in drawing order: how many, and a digest (FNV-1a) of the
// bytes of their corners, so that runs on both targets can be compared.
long CountFaces(uint64_t* digest) {
  resbuf* filter = acutBuildList(RTDXF0, L"3DFACE", 0);
  ads_name ss;
  int32_t n = 0;
  uint64_t h = 14695981039346656037ull;
  if (acedSSGet(L"X", nullptr, nullptr, filter, ss) == RTNORM) {
    acedSSLength(ss, &n);
    for (int32_t i = 0; i < n; ++i) {
      ads_name face;
      if (acedSSName(ss, i, face) != RTNORM) continue;
      resbuf* data = acdbEntGet(face);
      for (const resbuf* item = data; item; item = item->rbnext) {
        if (item->restype < 10 || item->restype > 13) continue;
        unsigned char bytes[sizeof item->resval.rpoint];
        std::memcpy(bytes, item->resval.rpoint, sizeof bytes);
        for (unsigned char b : bytes) h = (h ^ b) * 1099511628211ull;
      }
      acutRelRb(data);
    }
    acedSSFree(ss);
  }
  acutRelRb(filter);
  *digest = h;
  return n;
}

bool RunAdsfunc(const std::vector<Pt>& pts, const std::wstring& plugin, double* seconds, long* faces, uint64_t* digest,
                bool reset = true) {
  simhost::resetSession(true);
  std::wstring error;
  if (simhost::loadApplication(plugin, simhost::Form::Auto, &error) == 0) {
    std::fprintf(stderr, "cannot load %ls: %ls\n", plugin.c_str(), error.c_str());
    return false;
  }
  acdbRegApp(L"TIMBRIX_DTM");
  for (const Pt& p : pts) {
    resbuf* list = acutBuildList(RTDXF0, L"POINT", 10, p.data(), 0);
    acdbEntMake(list);
    acutRelRb(list);
  }
  ads_name ss;
  if (acedSSGet(L"X", nullptr, nullptr, nullptr, ss) != RTNORM) return false;
  resbuf* item = acutNewRb(RTPICKS);
  item->resval.rlname[0] = ss[0];
  item->resval.rlname[1] = ss[1];
  acedPutSym(L"ss", item);
  acutRelRb(item);

  const auto start = Clock::now();
  const std::wstring result = simhost::evalLisp(L"(adsfunc 1000000.0 2 \"BENCH\" ss nil nil)");
  *seconds = Seconds(start);
  acedSSFree(ss);
  if (result != L"nil") {
    std::fprintf(stderr, "adsfunc answered %ls\n", result.c_str());
    return false;
  }
  *faces = CountFaces(digest);
  if (reset) simhost::resetSession(true);
  return true;
}

// sarvik_surface's breakline stage on the surface adsfunc made of the points: k
// random segments of about 50 units forced in through the host (surface not timed).
Result RunSarvik(const std::vector<Pt>& pts, const std::wstring& plugin, int k) {
  double seconds = 0;
  long faces = 0;
  uint64_t digest = 0;
  if (!RunAdsfunc(pts, plugin, &seconds, &faces, &digest, false)) return {-1, 0, 0, 0};
  std::mt19937_64 rng(99);
  std::uniform_real_distribution<double> xy(0.0, 1000.0), d(-35.0, 35.0);
  std::wstring source = L"(sarvik_surface 1000000.0 2 \"BENCH\" '(";
  for (int i = 0; i < k; ++i) {
    const double x = xy(rng), y = xy(rng);
    source += L"((" + std::to_wstring(x) + L" " + std::to_wstring(y) + L" 20.0) (" + std::to_wstring(x + d(rng)) +
              L" " + std::to_wstring(y + d(rng)) + L" 30.0))";
  }
  source += L") nil)";
  const auto start = Clock::now();
  const std::wstring result = simhost::evalLisp(source);
  seconds = Seconds(start);
  if (result != L"nil") {
    std::fprintf(stderr, "sarvik_surface answered %ls\n", result.c_str());
    return {-1, 0, 0, 0};
  }
  faces = CountFaces(&digest);
  simhost::resetSession(true);
  return {seconds, 0, faces, digest};
}

} // namespace

int main(int argc, char** argv) {
  bool adsfunc = true;
  int breaklines = 0, sarvik = 0;
  std::wstring form = L"main_brx";
  std::vector<long> sizes;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--no-adsfunc") == 0) adsfunc = false;
    else if (std::strcmp(argv[i], "--breaklines") == 0 && i + 1 < argc) breaklines = std::atoi(argv[++i]);
    else if (std::strcmp(argv[i], "--sarvik") == 0 && i + 1 < argc) sarvik = std::atoi(argv[++i]);
    else if (std::strcmp(argv[i], "--form") == 0 && i + 1 < argc)
      form = std::strcmp(argv[++i], "arx") == 0 ? L"main_arx" : L"main_brx";
    else sizes.push_back(std::atol(argv[i]));
  }
  if (breaklines > 0) {
    std::printf("%9s %10s %10s %10s\n", "points", "segments", "seconds", "faces");
    for (long n : sizes) {
      const Result r = Isolated([&] { return RunBreaklines(RandomPoints(n), breaklines); });
      std::printf("%9ld %10d %10.3f %10ld\n", n, breaklines, r.seconds, r.faces);
    }
    return 0;
  }
  if (sarvik > 0) {
    const std::wstring plugin = simhost::pluginBesideExecutable(form);
    std::printf("sarvik_surface through simhost (%ls)\n%9s %10s %10s %10s\n", form.c_str(), "points", "segments",
                "seconds", "faces");
    for (long n : sizes) {
      const Result r = Isolated([&] { return RunSarvik(RandomPoints(n), plugin, sarvik); });
      std::printf("%9ld %10d %10.3f %10ld\n", n, sarvik, r.seconds, r.faces);
      std::fflush(stdout);
    }
    return 0;
  }
  const bool grid = sizes.empty();
  if (sizes.empty()) sizes = {10000, 100000, 1000000};
  const std::wstring plugin = simhost::pluginBesideExecutable(form);

  std::printf("adsfunc through simhost (%ls)\n", form.c_str());
  std::printf("%-7s %8s %10s %8s %8s %8s %8s %9s %9s %9s %9s %8s %9s %9s %16s\n", "points", "n", "adsfunc s", "faces",
              "core s", "prints s", "CGAL s", "core/CGAL", "(-prints)", "CGAL ord", "core/ord", "core exp", "core B/pt",
              "CGAL B/pt", "face digest");
  double lastSeconds = 0;
  long lastN = 0;
  const auto row = [&](const char* name, const std::vector<Pt>& pts) {
    const long n = static_cast<long>(pts.size());
    const Result core = Isolated([&] { return RunCore(pts); });
    const Result prints = Isolated([&] { return RunPrints(n); });
    const Result cgal = Isolated([&] { return RunCgal(pts, false); });
    const Result ordered = Isolated([&] { return RunCgal(pts, true); });
    double seconds = 0;
    long faces = 0;
    uint64_t digest = 0;
    if (adsfunc) {
      const Result run = Isolated([&] {
        Result r{-1, 0, 0, 0};
        if (RunAdsfunc(pts, plugin, &r.seconds, &r.faces, &r.digest)) return r;
        return Result{-1, 0, 0, 0};
      });
      if (run.seconds < 0) std::exit(1);
      seconds = run.seconds;
      faces = run.faces;
      digest = run.digest;
    }
    std::printf("%-7s %8ld ", name, n);
    if (adsfunc) std::printf("%10.3f %8ld ", seconds, faces);
    else std::printf("%10s %8s ", "-", "-");
    std::printf("%8.3f %8.3f ", core.seconds, prints.seconds);
    if (cgal.seconds > 0)
      std::printf("%8.3f %9.2f %9.2f ", cgal.seconds, core.seconds / cgal.seconds,
                  (core.seconds - prints.seconds) / cgal.seconds);
    else std::printf("%8s %9s %9s ", "-", "-", "-");
    if (ordered.seconds > 0) std::printf("%9.3f %9.2f ", ordered.seconds, core.seconds / ordered.seconds);
    else std::printf("%9s %9s ", "-", "-");
    if (lastN > 0 && n > lastN)
      std::printf("%8.2f ", std::log(core.seconds / lastSeconds) / std::log(double(n) / double(lastN)));
    else std::printf("%8s ", "");
    std::printf("%9.0f %9.0f ", core.bytesPerPoint, cgal.bytesPerPoint);
    if (adsfunc) std::printf("%016llx\n", static_cast<unsigned long long>(digest));
    else std::printf("%16s\n", "-");
    std::fflush(stdout);
    lastSeconds = core.seconds;
    lastN = n;
  };
  for (long n : sizes) row("random", RandomPoints(n));
  if (grid) {
    lastN = 0;
    row("grid", GridPoints(1000));
  }
  simhost::resetSession(false);
  return 0;
}
