// Times the five GRB checks through simhost on a line network of ten-segment
// LWPOLYLINEs, and, side by side on the same drawing, the rules walked over
// every pair (crossings, doubled lines, pseudo nodes) and the gap rule with a
// host window selection per point. The walks over every pair grow with the
// square of the segments: they run for sizes up to `--every-pair-limit`
// polylines (default 3000), the gap rule's windows walked over the checks'
// polylines up to `--window-limit` (default 1000); they are left out above. Each row gives the seconds and the
// number of problem points; "ratio" is the every-pair time over the check's.
//
// A second table times the gap rule (one crossing-window selection per point
// that may have a gap) with simhost's index of entity boxes against simhost
// walking every entity for each window (setSpatialIndex(false)), up to
// `--walk-limit` polylines (default 20000); both must answer the same list.
// A third does the same on the network with a line 0.5 beside every row, where
// nearly every point has a gap and a window, up to `--besides-walk-limit`
// polylines of the walk (default 1000).
// A fourth measures the index on `--points` POINT entities (default 1e6): its
// bytes per entity, built at once at the first window and grown with a window
// after every thousand points, and windows through it against the walk.
//
// The network: a jittered lattice whose rows and columns are polylines that
// meet at shared vertices, with a crossing diagonal, a doubled polyline and a
// stub ending 0.5 short of a line every hundred polylines.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "../common/process.h"
#include "entity/entity.h"
#include "grb/grb.h"
#include "grb/tests/every_pair.h"
#include "simhost/drawing.h"
#include "simhost/selection.h"
#include "simhost/testapi.h"

namespace {

using Clock = std::chrono::steady_clock;
double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void Polyline(const std::vector<std::pair<double, double>>& points) {
  resbuf* list = acutBuildList(RTDXF0, L"LWPOLYLINE", 8, L"GRB", 6, L"CONTINUOUS", 0);
  for (const auto& p : points) {
    const ads_point v = {p.first, p.second, 0};
    MAIN_AppendResbuf(&list, acutBuildList(10, v, 0));
  }
  acdbEntMake(list);
  acutRelRb(list);
}

// About `lines` polylines of ten segments each; with `besides`, each row also
// has a copy 0.5 above it (crossing the columns), so that every point of the
// rows and copies has a gap.
long MakeNetwork(long lines, bool besides = false) {
  const long rows = static_cast<long>(std::sqrt(lines * 10.0 / 2)) / 10 * 10; // vertices per column - 1
  const long columns = rows;
  std::mt19937 random(42);
  std::uniform_real_distribution<double> jitter(-1.5, 1.5);
  std::vector<double> x((rows + 1) * (columns + 1)), y(x.size());
  for (long i = 0; i <= columns; ++i)
    for (long j = 0; j <= rows; ++j) {
      x[i * (rows + 1) + j] = i * 10 + jitter(random);
      y[i * (rows + 1) + j] = j * 10 + jitter(random);
    }
  const auto at = [&](long i, long j) { return std::make_pair(x[i * (rows + 1) + j], y[i * (rows + 1) + j]); };
  long made = 0;
  std::vector<std::pair<double, double>> points;
  for (long j = 0; j <= rows; ++j) // rows
    for (long i0 = 0; i0 < columns; i0 += 10) {
      points.clear();
      for (long i = i0; i <= i0 + 10; ++i) points.push_back(at(i, j));
      Polyline(points);
      if (++made % 100 == 0) Polyline(points); // doubled
      if (besides) {
        for (auto& p : points) p.second += 0.5;
        Polyline(points);
      }
    }
  for (long i = 0; i <= columns; ++i) // columns
    for (long j0 = 0; j0 < rows; j0 += 10) {
      points.clear();
      for (long j = j0; j <= j0 + 10; ++j) points.push_back(at(i, j));
      Polyline(points);
      if (++made % 100 == 50) {
        // A line from the middle of one cell to the middle of the next, crossing
        // the column between them, and a stub ending short of the row below.
        const auto a = at(i, j0), b = at(i + 1, j0 + 1);
        const double mx = (a.first + b.first) / 2, my = (a.second + b.second) / 2;
        Polyline({{mx, my}, {mx + 10, my + 1}});
        Polyline({{mx + 2, my}, {mx + 2, std::fmax(at(i, j0).second, at(i + 1, j0).second) + 0.5}});
      }
    }
  return static_cast<long>(simhost::entities(simhost::activeDatabase()).size());
}

// The layer's polylines as one segment list and one end list, read as the checks read them.
void ReadLayer(GRB_SEGMENT_LIST& segments, GRB_SEGMENT_LIST& ends) {
  resbuf* filter = acutBuildList(RTDXF0, L"LWPOLYLINE", 8, L"GRB", 67, 0, 0);
  ads_name ss;
  acedSSGet(L"_X", nullptr, nullptr, filter, ss);
  acutRelRb(filter);
  int32_t n = 0;
  acedSSLength(ss, &n);
  for (int32_t i = 0; i < n; ++i) {
    ads_name e;
    acedSSName(ss, i, e);
    resbuf* data = acdbEntGet(e);
    const size_t first = segments.size();
    GRB_SegmentsOfData(data, i, segments);
    acutRelRb(data);
    if (segments.size() > first)
      ends.push_back({{segments[first].start[0], segments[first].start[1], 0},
                      {segments.back().end[0], segments.back().end[1], 0},
                      i});
  }
  acedSSFree(ss);
}

long Count(const std::wstring& list) {
  if (list == L"nil") return 0;
  long items = 0;
  int depth = 0;
  for (wchar_t c : list) {
    if (c == L'(' && ++depth == 2) ++items;
    if (c == L')') --depth;
  }
  return items;
}

void Row(long lines, long segments, const char* check, double seconds, long found, double reference, long refFound) {
  std::printf("%7ld %8ld  %-24s %9.3f %7ld", lines, segments, check, seconds, found);
  if (reference > 0) std::printf("  %11.3f %7ld %8.1f\n", reference, refFound, reference / seconds);
  else std::printf("  %11s %7s %8s\n", "-", "-", "-");
  std::fflush(stdout);
}

struct GapRun {
  long lines = 0;
  double indexed = 0, walk = -1;
  long found = 0;
  bool same = true;
  double bytesPerBox = 0;
};

void GapTable(const char* title, const std::vector<GapRun>& runs) {
  std::printf("\nthe gap rule, %s: host windows through the index of entity boxes, and walking every entity\n", title);
  std::printf("%7s %9s %9s %10s %7s %6s %9s %7s %12s\n", "lines", "indexed s", "walk s", "walk/index", "found", "same",
              "us/line", "growth", "index B/box");
  for (size_t k = 0; k < runs.size(); ++k) {
    const GapRun& r = runs[k];
    std::printf("%7ld %9.3f ", r.lines, r.indexed);
    if (r.walk >= 0) std::printf("%9.3f %10.1f ", r.walk, r.walk / r.indexed);
    else std::printf("%9s %10s ", "-", "-");
    std::printf("%7ld %6s %9.2f ", r.found, r.walk < 0 ? "-" : r.same ? "yes" : "NO", 1e6 * r.indexed / r.lines);
    if (k > 0) std::printf("%7.2f ", (r.indexed / r.lines) / (runs[k - 1].indexed / runs[k - 1].lines));
    else std::printf("%7s ", "");
    std::printf("%12.1f\n", r.bytesPerBox);
  }
  for (size_t k = 1; k < runs.size(); ++k) {
    const GapRun &a = runs[k - 1], &b = runs[k];
    std::printf("%ld -> %ld lines (x%.1f): indexed x%.2f", a.lines, b.lines, double(b.lines) / a.lines,
                b.indexed / a.indexed);
    if (a.walk >= 0 && b.walk >= 0) std::printf(", walk x%.2f", b.walk / a.walk);
    std::printf("\n");
  }
  std::fflush(stdout);
}

// The index on POINTs, a point per 100 square units: the time to build it (at
// once, or the sum of the windows' updates while the points were made), its
// bytes per point, and 10 x 10 windows through it against the walk over every
// entity (the same sets).
void PointTable(long points) {
  const double side = std::sqrt(static_cast<double>(points)) * 10; // a point per 100 square units
  std::printf("\nsimhost's index of entity boxes on %ld POINTs in a %.0f x %.0f square\n", points, side, side);
  std::printf("%-40s %9s %11s %11s %15s %6s\n", "how", "index s", "index B/pt", "windows/s", "walk windows/s", "same");
  std::mt19937 random(7);
  std::uniform_real_distribution<double> at(0, side);
  const auto Windows = [&](int count, std::vector<std::vector<int64_t>>* sets) {
    std::mt19937 r(11);
    std::uniform_real_distribution<double> corner(0, side - 10);
    for (int k = 0; k < count; ++k) {
      const double x = corner(r), y = corner(r);
      const ads_point lo = {x, y, 0}, hi = {x + 10, y + 10, 0};
      ads_name ss;
      if (acedSSGet(L"_C", lo, hi, nullptr, ss) != RTNORM) continue;
      int32_t n = 0;
      acedSSLength(ss, &n);
      if (sets) {
        sets->emplace_back();
        for (int32_t i = 0; i < n; ++i) {
          ads_name e;
          acedSSName(ss, i, e);
          sets->back().push_back(e[0]);
        }
      }
      acedSSFree(ss);
    }
  };
  for (int grown = 0; grown < 2; ++grown) {
    simhost::resetSession();
    simhost::setSpatialIndex(true);
    double queries = 0;
    for (long i = 0; i < points; ++i) {
      const ads_point p = {at(random), at(random), 0};
      resbuf* list = acutBuildList(RTDXF0, L"POINT", 10, p, 0);
      acdbEntMake(list);
      acutRelRb(list);
      if (grown && i % 1000 == 999) {
        const auto q = Clock::now();
        Windows(1, nullptr);
        queries += Since(q);
      }
    }
    auto start = Clock::now();
    Windows(1, nullptr); // builds the index (grown: applies the last changes)
    const double build = grown ? queries + Since(start) : Since(start);
    const double bytes = static_cast<double>(simhost::spatialIndexBytes(simhost::activeDatabase())) /
                         static_cast<double>(simhost::spatialIndexBoxes(simhost::activeDatabase()));
    const int indexedCount = 2000, walkCount = 20;
    start = Clock::now();
    Windows(indexedCount, nullptr);
    const double indexed = Since(start) / indexedCount;
    std::vector<std::vector<int64_t>> a, b;
    Windows(walkCount, &a);
    simhost::setSpatialIndex(false);
    start = Clock::now();
    Windows(walkCount, &b);
    const double walk = Since(start) / walkCount;
    simhost::setSpatialIndex(true);
    std::printf("%-40s %9.3f %11.1f %11.0f %15.1f %6s\n",
                grown ? "grown: a window after every 1000 points" : "built at once at the first window", build, bytes,
                1 / indexed, 1 / walk, a == b ? "yes" : "NO");
    std::fflush(stdout);
  }
  simhost::resetSession();
}

} // namespace

int main(int argc, char** argv) {
  std::vector<long> sizes;
  long everyPairLimit = 3000, windowLimit = 1000, walkLimit = 20000, besidesWalkLimit = 1000, points = 1000000;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--every-pair-limit") == 0 && i + 1 < argc) everyPairLimit = std::atol(argv[++i]);
    else if (std::strcmp(argv[i], "--window-limit") == 0 && i + 1 < argc) windowLimit = std::atol(argv[++i]);
    else if (std::strcmp(argv[i], "--walk-limit") == 0 && i + 1 < argc) walkLimit = std::atol(argv[++i]);
    else if (std::strcmp(argv[i], "--besides-walk-limit") == 0 && i + 1 < argc) besidesWalkLimit = std::atol(argv[++i]);
    else if (std::strcmp(argv[i], "--points") == 0 && i + 1 < argc) points = static_cast<long>(std::atof(argv[++i]));
    else sizes.push_back(static_cast<long>(std::atof(argv[i])));
  }
  if (sizes.empty()) sizes = {1000, 3000, 10000, 20000, 50000};
  std::printf("%7s %8s  %-24s %9s %7s  %11s %7s %8s\n", "lines", "segments", "check", "seconds", "found", "every pair",
              "found", "ratio");
  std::vector<GapRun> gaps;
  for (long wanted : sizes) {
    simhost::resetSession();
    simhost::setSpatialIndex(true);
    std::wstring error;
    if (!simhost::loadApplication(simhost::pluginBesideExecutable(L"main_arx"), simhost::Form::Arx, &error)) {
      std::fprintf(stderr, "cannot load the plug-in: %ls\n", error.c_str());
      return 2;
    }
    const long lines = MakeNetwork(wanted);
    GRB_SEGMENT_LIST segments, ends;
    ReadLayer(segments, ends);
    const long n = static_cast<long>(segments.size());
    const bool everyPair = wanted <= everyPairLimit;
    using namespace grb_every_pair;

    struct Check {
      const char* name;
      const wchar_t* lisp;
      std::function<long()> reference; // the rule over every pair: points kept
    } checks[] = {
        {"Sarvik_GRB_kruisend", L"(Sarvik_GRB_kruisend \"GRB\")",
         [&] { return static_cast<long>(EveryPairDedupe(EveryPairCrossings(segments), 0.001).size()); }},
        {"Sarvik_GRB_duplicate", L"(Sarvik_GRB_duplicate \"GRB\")",
         [&] { return static_cast<long>(EveryPairDedupe(EveryPairDuplicates(segments), 0.001).size()); }},
        {"Sarvik_GRB_pseudo", L"(Sarvik_GRB_pseudo \"GRB\" \"CONTINUOUS\" 0.01)",
         [&] { return static_cast<long>(EveryPairDedupe(EveryPairPseudo(ends, 0.01), 0.01).size()); }},
        {"Sarvik_GRB_zelfkruisend", L"(Sarvik_GRB_zelfkruisend 0.01)", nullptr},
        {"Sarvik_GRB_gap", L"(Sarvik_GRB_gap \"GRB\" 0.1 1.0)",
         [&] { return static_cast<long>(EveryWindowGaps(L"GRB", 0.1, 1.0).size()); }},
    };
    for (const Check& c : checks) {
      const bool gap = std::wcsncmp(c.lisp, L"(Sarvik_GRB_gap", 15) == 0;
      auto start = Clock::now();
      const std::wstring result = simhost::evalLisp(c.lisp);
      const double seconds = Since(start);
      double reference = 0;
      long refFound = 0;
      if (c.reference && (gap ? wanted <= windowLimit : everyPair)) {
        start = Clock::now();
        refFound = c.reference();
        reference = Since(start);
      }
      Row(lines, n, c.name, seconds, Count(result), reference, refFound);
      if (!gap) continue;
      GapRun run;
      run.lines = lines;
      run.indexed = seconds;
      run.found = Count(result);
      run.bytesPerBox = static_cast<double>(simhost::spatialIndexBytes(simhost::activeDatabase())) /
                        static_cast<double>(simhost::spatialIndexBoxes(simhost::activeDatabase()));
      if (wanted <= walkLimit) {
        simhost::setSpatialIndex(false);
        start = Clock::now();
        const std::wstring walked = simhost::evalLisp(c.lisp);
        run.walk = Since(start);
        simhost::setSpatialIndex(true);
        run.same = walked == result;
      }
      gaps.push_back(run);
    }
  }
  GapTable("the network above", gaps);

  // The same network with a line beside every row: a window for nearly every point.
  std::vector<GapRun> besides;
  for (long wanted : sizes) {
    simhost::resetSession();
    simhost::setSpatialIndex(true);
    std::wstring error;
    if (!simhost::loadApplication(simhost::pluginBesideExecutable(L"main_arx"), simhost::Form::Arx, &error)) return 2;
    GapRun run;
    run.lines = MakeNetwork(wanted, true);
    const wchar_t* lisp = L"(Sarvik_GRB_gap \"GRB\" 0.1 1.0)";
    auto start = Clock::now();
    const std::wstring result = simhost::evalLisp(lisp);
    run.indexed = Since(start);
    run.found = Count(result);
    run.bytesPerBox = static_cast<double>(simhost::spatialIndexBytes(simhost::activeDatabase())) /
                      static_cast<double>(simhost::spatialIndexBoxes(simhost::activeDatabase()));
    if (wanted <= besidesWalkLimit) {
      simhost::setSpatialIndex(false);
      start = Clock::now();
      run.same = simhost::evalLisp(lisp) == result;
      run.walk = Since(start);
      simhost::setSpatialIndex(true);
    }
    besides.push_back(run);
  }
  GapTable("each row with a line 0.5 beside it", besides);
  if (points > 0) PointTable(points);
  simhost::resetSession();
  return 0;
}
