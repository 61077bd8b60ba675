// Times the five GRB checks through simhost on a line network of ten-segment
// LWPOLYLINEs, and, side by side on the same drawing, the rules walked over
// every pair (crossings, doubled lines, pseudo nodes) and the gap rule with a
// host window selection per point. The walks over every pair grow with the
// square of the segments: they run for sizes up to `--every-pair-limit`
// polylines (default 3000), the gap rule's windows, which scan the drawing once
// per point, up to `--window-limit` (default 1000); they are left out above. Each row gives the seconds and the
// number of problem points; "ratio" is the every-pair time over the check's.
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

#include "entity/entity.h"
#include "grb/grb.h"
#include "grb/tests/every_pair.h"
#include "simhost/drawing.h"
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

// About `lines` polylines of ten segments each.
long MakeNetwork(long lines) {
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

} // namespace

int main(int argc, char** argv) {
  std::vector<long> sizes;
  long everyPairLimit = 3000, windowLimit = 1000;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--every-pair-limit") == 0 && i + 1 < argc) everyPairLimit = std::atol(argv[++i]);
    else if (std::strcmp(argv[i], "--window-limit") == 0 && i + 1 < argc) windowLimit = std::atol(argv[++i]);
    else sizes.push_back(std::atol(argv[i]));
  }
  if (sizes.empty()) sizes = {1000, 3000, 10000};
  std::printf("%7s %8s  %-24s %9s %7s  %11s %7s %8s\n", "lines", "segments", "check", "seconds", "found", "every pair",
              "found", "ratio");
  for (long wanted : sizes) {
    simhost::resetSession();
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
      auto start = Clock::now();
      const std::wstring result = simhost::evalLisp(c.lisp);
      const double seconds = Since(start);
      double reference = 0;
      long refFound = 0;
      const bool gap = std::wcsncmp(c.lisp, L"(Sarvik_GRB_gap", 15) == 0;
      if (c.reference && (gap ? wanted <= windowLimit : everyPair)) {
        start = Clock::now();
        refFound = c.reference();
        reference = Since(start);
      }
      Row(lines, n, c.name, seconds, Count(result), reference, refFound);
    }
  }
  simhost::resetSession();
  return 0;
}
