// Times vol_model_model through simhost on two grid TINs (2 m squares, the second
// shifted by 1 m against the first and with other heights) of 1e4, 1e5 and 1e6
// faces each, over their common extent in the whole-box mode:
//   indexed, big grid:   the plug-in with a grid of about ten points per face;
//   indexed, small grid: the plug-in with a grid of about 1e4 points;
//   index alone, small grid: the small grid computed here with the facet index
//     on the face lists already read (index build included);
//   list walk, small grid: the same small grid computed here by walking the face
//     lists from their heads for every point (what the plug-in did before the
//     index), up to 1e5 faces.
// The four numbers of both rows computed here must equal the plug-in's.
// Prints the time per grid point and its growth from one size to the next
// (1.00: the time per point does not grow with the surface).
// Face counts may be given on the command line instead.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "simhost/selection.h"
#include "simhost/testapi.h"

#include "geometry/facets.h"
#include "gridvol/facet_index.h"
#include "gridvol/tests/literal_walk.h"

#include "../common/grid_tin.h"

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double TopHeight(double x, double y) { return 10 + 0.01 * x + 0.02 * y + std::sin(x * 0.05) * std::cos(y * 0.07); }
double BottomHeight(double x, double y) { return 9 + 0.015 * x + std::cos(x * 0.03 + y * 0.04); }

// About `faces` faces on `layer`: a grid of 2 m squares from (origin, origin).
void MakeTin(const wchar_t* layer, long faces, double origin, double (*height)(double, double), double* extent) {
  const long squares = faces / 2;
  const long columns = static_cast<long>(std::sqrt(static_cast<double>(squares)));
  const long rows = squares / columns;
  for (long i = 0; i < columns; ++i)
    for (long j = 0; j < rows; ++j) {
      const double x = origin + i * 2.0, y = origin + j * 2.0;
      const ads_point a = {x, y, height(x, y)}, b = {x + 2, y, height(x + 2, y)};
      const ads_point c = {x + 2, y + 2, height(x + 2, y + 2)}, d = {x, y + 2, height(x, y + 2)};
      resbuf* one = acutBuildList(RTDXF0, L"3DFACE", 8, layer, 10, c, 11, b, 12, a, 13, a, 0);
      resbuf* two = acutBuildList(RTDXF0, L"3DFACE", 8, layer, 10, d, 11, c, 12, a, 13, a, 0);
      acdbEntMake(one);
      acdbEntMake(two);
      acutRelRb(one);
      acutRelRb(two);
    }
  extent[0] = origin + columns * 2.0;
  extent[1] = origin + rows * 2.0;
}

std::vector<double> Numbers(const std::wstring& text) {
  std::vector<double> out;
  const wchar_t* s = text.c_str();
  while (*s) {
    wchar_t* end = nullptr;
    const double v = std::wcstod(s, &end);
    if (end != s) {
      out.push_back(v);
      s = end;
    } else {
      ++s;
    }
  }
  return out;
}

// The four numbers of vol_model_model in the whole-box mode, with the elevations
// of `elevation` (top surface first).
template <class Elevation>
std::vector<double> GridVolumes(Elevation elevation, const double* box, double g, long* points) {
  double upper = 0, lower = 0;
  long upperCount = 0, lowerCount = 0;
  for (double x = std::floor(box[0]); x <= box[1]; x += g) {
    double y = std::floor(box[2]);
    while (y <= box[3]) {
      y += g;
      const ads_point p = {x, y, 0};
      double z1, z2;
      if (!elevation(0, p, &z1) || !elevation(1, p, &z2)) continue;
      const double d = z1 - z2;
      if (d > 0) upper += std::fabs(d), ++upperCount;
      else lower += std::fabs(d), ++lowerCount;
    }
  }
  *points = upperCount + lowerCount;
  return {g * upper * g, static_cast<double>(upperCount), g * lower * g, static_cast<double>(lowerCount)};
}

FACET_NODE* ReadFaces(const ads_name ss) {
  FACET_NODE* first = new FACET_NODE{};
  FACET_NODE* head = first;
  if (!MAIN_ReadFacets(ss, &head)) {
    MAIN_FreeFacets(&head);
    return nullptr;
  }
  if (!head) delete first;
  return head;
}

struct Row {
  const char* how;
  double previous = 0;
};

void Print(Row& row, long faces, long points, double seconds) {
  const double perPoint = seconds / static_cast<double>(points) * 1e6;
  char growth[16] = "";
  if (row.previous > 0) std::snprintf(growth, sizeof growth, "%.2f", perPoint / row.previous);
  std::printf("%9ld %10ld  %-22s %9.3f %12.3f %7s\n", faces, points, row.how, seconds, perPoint, growth);
  std::fflush(stdout);
  row.previous = perPoint;
}

} // namespace

int main(int argc, char** argv) {
  std::vector<long> sizes = {10000L, 100000L, 1000000L};
  if (argc > 1) {
    sizes.clear();
    for (int i = 1; i < argc; ++i) sizes.push_back(std::atol(argv[i]));
  }
  Row rows[4] = {
      {"indexed, big grid"}, {"indexed, small grid"}, {"index alone, small grid"}, {"list walk, small grid"}};
  int mismatches = 0;
  std::printf("%9s %10s  %-22s %9s %12s %7s\n", "faces", "points", "how", "seconds", "us per point", "growth");
  for (long faces : sizes) {
    simhost::resetSession();
    std::wstring error;
    if (!simhost::loadApplication(simhost::pluginBesideExecutable(L"main_arx"), simhost::Form::Arx, &error)) {
      std::fprintf(stderr, "cannot load the plug-in: %ls\n", error.c_str());
      return 2;
    }
    double topEnd[2], bottomEnd[2];
    MakeTin(L"TOP", faces, 0.0, TopHeight, topEnd);
    MakeTin(L"BOTTOM", faces, 1.0, BottomHeight, bottomEnd);
    ads_name top, bottom;
    bench::SelectFaces(L"top", top, L"TOP");
    bench::SelectFaces(L"bottom", bottom, L"BOTTOM");
    // The common extent, as a polygon of its four corners.
    const double box[4] = {1.0, std::fmin(topEnd[0], bottomEnd[0]), 1.0, std::fmin(topEnd[1], bottomEnd[1])};
    const std::wstring polygon = L"'((" + std::to_wstring(box[0]) + L" " + std::to_wstring(box[2]) + L" 0.0) (" +
                                 std::to_wstring(box[1]) + L" " + std::to_wstring(box[3]) + L" 0.0))";
    const double area = (box[1] - box[0]) * (box[3] - box[2]);
    for (int which = 0; which < 2; ++which) {
      const double target = which == 0 ? 10.0 * faces : 1e4;
      const double g = std::sqrt(area / target);
      wchar_t spacing[64];
      std::swprintf(spacing, 64, L"%.17g", g);
      const std::wstring call =
          L"(vol_model_model 2 top bottom 0 0.0 " + std::wstring(spacing) + L" T " + polygon + L")";
      const auto start = Clock::now();
      const std::wstring value = simhost::evalLisp(call);
      const double seconds = Since(start);
      const std::vector<double> indexed = Numbers(value);
      if (indexed.size() != 4) {
        std::fprintf(stderr, "unexpected result: %ls\n", value.c_str());
        return 2;
      }
      const long points = static_cast<long>(indexed[1] + indexed[3]);
      Print(rows[which], faces, points, seconds);
      if (which == 1 && faces <= 100000) {
        FACET_NODE* topFaces = ReadFaces(top);
        FACET_NODE* bottomFaces = ReadFaces(bottom);
        long walked = 0;
        const auto indexStart = Clock::now();
        const MAIN_FACET_INDEX topIndex(topFaces), bottomIndex(bottomFaces);
        const std::vector<double> viaIndex = GridVolumes(
            [&](int which, const double* p, double* z) { return (which ? bottomIndex : topIndex).Elevation(p, z); },
            box, g, &walked);
        Print(rows[2], faces, walked, Since(indexStart));
        const auto walkStart = Clock::now();
        const std::vector<double> literal =
            GridVolumes([&](int which, const double* p,
                            double* z) { return gridvol_test::LiteralElevation(which ? bottomFaces : topFaces, p, z); },
                        box, g, &walked);
        Print(rows[3], faces, walked, Since(walkStart));
        if (viaIndex != indexed) ++mismatches;
        MAIN_FreeFacets(&topFaces);
        MAIN_FreeFacets(&bottomFaces);
        if (literal != indexed) {
          ++mismatches;
          std::printf("  results differ: indexed %.17g %g %.17g %g, walked %.17g %g %.17g %g\n", indexed[0], indexed[1],
                      indexed[2], indexed[3], literal[0], literal[1], literal[2], literal[3]);
        } else {
          std::printf("  identical results: %.17g %g %.17g %g\n", indexed[0], indexed[1], indexed[2], indexed[3]);
        }
      }
    }
  }
  simhost::resetSession();
  return mismatches ? 1 : 0;
}
