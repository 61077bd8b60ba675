// Runs every function whose work the plug-in limits (core/work_limits) at its
// limit and just past it, through simhost with the plug-in main_brx loaded, and
// prints for each call its time, the peak memory of the process and the answer.
//
//   bench_work_limits [--cap-gb G] [--timeout S] [CASE...]
//
// CASE is a function name (dtm_square, vol_vlak_model, vol_model_model,
// hoogtelijnen, elevation_map, slice_surface_multiple) or a row name as printed;
// none runs every row. Each row runs in a child process of its own (fork), so that
// its peak memory (VmHWM, read right after the call; the drawing it works on
// included) is its own. The child's address space is capped at G gigabytes
// (default 8, so that a runaway call ends with the memory line instead of taking
// a shared machine down) and it is stopped after S seconds (default 300).
//
// The drawings are the worst a user can type for each limit, with the fewest
// faces: the grid functions over two faces covering the grid, every grid point
// kept, drawn or summed; hoogtelijnen on two faces apart cut at levels 0.002 m
// apart, so that every level through a face is a contour of its own (the most
// entities the limit allows); elevation_map on faces of a million bands each at
// 0.01 m, also with a surface name of 255 characters (and nine faces
// from 0 to 10,000 m); slice_surface_multiple
// along a strip of two faces, one section a metre.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "simhost/interaction.h"
#include "simhost/selection.h"
#include "simhost/testapi.h"

#include "../common/grid_tin.h"
#include "../common/process.h"

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// ---- drawings -------------------------------------------------------------------------

void MakeFace(const ads_point a, const ads_point b, const ads_point c, const wchar_t* layer,
              const wchar_t* surface = nullptr) {
  if (surface) acdbRegApp(L"TIMBRIX_DTM");
  resbuf* list = surface ? acutBuildList(RTDXF0, L"3DFACE", 8, layer, 10, a, 11, b, 12, c, 13, c, -3, 1001,
                                         L"TIMBRIX_DTM", 1000, surface, 0)
                         : acutBuildList(RTDXF0, L"3DFACE", 8, layer, 10, a, 11, b, 12, c, 13, c, 0);
  if (acdbEntMake(list) != RTNORM) std::fprintf(stderr, "a face was refused\n");
  acutRelRb(list);
}

// The rectangle from (x0, y0) to (x1, y1) as two faces running clockwise in plan,
// at the heights of a plane.
void MakeRectangle(double x0, double y0, double x1, double y1, double z0, double dzdx, double dzdy,
                   const wchar_t* layer, const wchar_t* surface = nullptr) {
  auto z = [&](double x, double y) { return z0 + dzdx * (x - x0) + dzdy * (y - y0); };
  const ads_point a = {x0, y0, z(x0, y0)}, b = {x1, y0, z(x1, y0)};
  const ads_point c = {x1, y1, z(x1, y1)}, d = {x0, y1, z(x0, y1)};
  MakeFace(c, b, a, layer, surface);
  MakeFace(d, c, a, layer, surface);
}

// The faces on `layer` as a set held by the LISP symbol `symbol`.
void SelectLayer(const wchar_t* symbol, const wchar_t* layer) {
  ads_name ss;
  bench::SelectFaces(symbol, ss, layer);
}

// The grid of the grid functions over the polygon from (0.5, 0.5) to
// (columns - 0.5, rows - 0.5) at spacing 1: columns x = 0 ... columns - 1 and
// rows y = 1 ... rows, columns x rows points. The polygon's LISP text; the faces
// cover the grid with room on every side.
std::wstring GridPolygon(long columns, long rows) {
  const std::wstring x = std::to_wstring(columns - 1) + L".5", y = std::to_wstring(rows - 1) + L".5";
  return L"'((0.5 0.5 0.0) (" + x + L" 0.5 0.0) (" + x + L" " + y + L" 0.0) (0.5 " + y + L" 0.0))";
}

// One face from 0 to `top` over the square of side 10 at (x, 0), running
// clockwise in plan, with TIMBRIX_DTM xdata naming the surface.
void MakeSurfaceFace(double x, double top, const wchar_t* surface) {
  const ads_point a = {x, 0, 0}, b = {x + 10, 0, top}, c = {x + 10, 10, top};
  MakeFace(c, b, a, L"S", surface);
}
void GridSurface(long columns, long rows, const wchar_t* layer, double z0) {
  MakeRectangle(-1.25, -0.75, static_cast<double>(columns) + 0.75, static_cast<double>(rows) + 1.25, z0, 1e-4, 2e-4,
                layer);
}

// The heights of the first `count` + 1 levels of a walk from 0 by `step`, each
// step added as the plug-in adds it; a face whose top lies between the last two
// is cut at exactly `count` levels.
double TopForLevels(long count, double step) {
  double f = 0, below = 0;
  for (long k = 0; k < count; ++k) {
    below = f;
    f += step;
  }
  return (below + f) / 2; // above level count - 1, below level count
}

// elevation_map's bands of a face from 0 to `top` at interval 0.01: one for each
// level below the top and the top one (the plug-in's levels start at 0 and add
// the interval).
long BandsBelow(double top) {
  long bands = 1;
  for (double level = 0; top > level; level += 0.01) ++bands;
  return bands;
}
// The top of a face of exactly `bands` bands.
double TopForBands(long bands) { return TopForLevels(bands - 1, 0.01); }

// ---- rows -------------------------------------------------------------------------------

struct Row {
  const char* function;
  std::string name; // the row's name, for choosing it on the command line
  const char* what; // the amount of work
  double work;      // in the limit's own units
  std::function<void()> drawing;
  std::wstring call;   // answers a short value
  std::wstring answer; // read after the call, for the table (not timed)
};

// The limits of the plug-in (core/work_limits and the functions' own constants).
constexpr long kKeptGridPoints = 10000000;
constexpr long kSummedGridPoints = 100000000;
constexpr long kContourLevels = 8000000;
constexpr long kBands = 5000000;
constexpr long kSections = 100000;
constexpr long kBandsPerFace = 1000000; // elevation_map refuses a face of more levels

std::vector<Row> Rows() {
  std::vector<Row> rows;
  // The grid functions: 3125 x 3200 grid points kept or drawn, 10000 x 10000
  // summed; one row more just past.
  static_assert(3125L * 3200 == kKeptGridPoints && 10000L * 10000 == kSummedGridPoints);
  for (long extra : {0L, 1L}) {
    const long c = 3125, r = 3200 + extra;
    rows.push_back({"dtm_square", extra ? "dtm_square+" : "dtm_square", "grid points", static_cast<double>(c * r),
                    [=] {
                      GridSurface(c, r, L"S1", 10);
                      SelectLayer(L"S1", L"S1");
                    },
                    L"(if (setq r (dtm_square s1 1.0 " + GridPolygon(c, r) + L")) (length r))", L"(car r)"});
  }
  for (int two = 0; two < 2; ++two)
    for (int draw = 1; draw >= 0; --draw)
      for (int extra = 0; extra < 2; ++extra) {
        const long c = draw ? 3125 : 10000;
        const long r = (draw ? 3200 : 10000) + extra;
        const char* fn = two ? "vol_model_model" : "vol_vlak_model";
        const std::string name = std::string(fn) + (draw ? " drawn" : " summed") + (extra ? "+" : "");
        const std::wstring poly = GridPolygon(c, r);
        const std::wstring call =
            two ? L"(vol_model_model 2 s1 s2 " + std::to_wstring(draw) + L" 0.0 1.0 T " + poly + L")"
                : L"(vol_vlak_model 2 s1 " + std::to_wstring(draw) + L" 9.5 1.0 T " + poly + L")";
        rows.push_back({fn, name, draw ? "grid points drawn" : "grid points summed", static_cast<double>(c * r),
                        [=] {
                          GridSurface(c, r, L"S1", 10);
                          SelectLayer(L"S1", L"S1");
                          if (two) {
                            GridSurface(c, r, L"S2", 9);
                            SelectLayer(L"S2", L"S2");
                          }
                        },
                        call, L""});
      }
  // hoogtelijnen: two faces apart, each cut at half the levels (the first at one
  // more just past the limit) 0.002 m apart, so that no two levels share a group
  // and every level through a face is a contour of its own.
  for (long extra : {0L, 1L}) {
    const long each = kContourLevels / 2;
    rows.push_back({"hoogtelijnen", extra ? "hoogtelijnen+" : "hoogtelijnen", "levels through faces",
                    static_cast<double>(2 * each + extra),
                    [=] {
                      for (int k = 0; k < 2; ++k) {
                        const double top = TopForLevels(each + (k == 0 ? extra : 0), 0.002), x = 20.0 * k;
                        const ads_point a = {x, 0, 0}, b = {x + 10, 0, top}, c = {x + 10, 10, top};
                        MakeFace(c, b, a, L"S1");
                      }
                      SelectLayer(L"S1", L"S1");
                    },
                    L"(hoogtelijnen \"CONTOURS\" \"\" s1 0.002 0)", L""});
  }
  // elevation_map: faces of a million bands each, one face of the rest, at
  // 0.01 m from 0: at the limit, one band less and one band more (on the first
  // face); and nine faces from 0 to 10,000 m.
  auto bandFaces = [](long bands, const std::wstring& surface = L"DTM") {
    return [bands, surface] {
      long left = bands;
      for (int k = 0; left > 0; ++k) {
        const long here = std::min(left, kBandsPerFace);
        MakeSurfaceFace(k * 20.0, TopForBands(here), surface.c_str());
        left -= here;
      }
    };
  };
  const std::wstring elevation = L"(elevation_map 0.01 \"DTM\" \"3D\")";
  const std::wstring longName(255, L'N'); // the longest name a band record holds

  rows.push_back({"elevation_map", "elevation_map-", "bands", static_cast<double>(kBands - 1), bandFaces(kBands - 1),
                  elevation, L""});
  rows.push_back(
      {"elevation_map", "elevation_map", "bands", static_cast<double>(kBands), bandFaces(kBands), elevation, L""});
  rows.push_back({"elevation_map", "elevation_map+", "bands", static_cast<double>(kBands + 1),
                  [=] {
                    // The limit's faces, the first with a band more.
                    long left = kBands;
                    for (int k = 0; left > 0; ++k) {
                      const long here = std::min(left, kBandsPerFace);
                      MakeSurfaceFace(k * 20.0, TopForBands(here + (k == 0 ? 1 : 0)), L"DTM");
                      left -= here;
                    }
                  },
                  elevation, L""});
  rows.push_back({"elevation_map", "elevation_map long name", "bands", static_cast<double>(kBands),
                  bandFaces(kBands, longName), L"(elevation_map 0.01 \"" + longName + L"\" \"3D\")", L""});
  {
    const double top = 10000.0;
    rows.push_back({"elevation_map", "elevation_map 9 faces", "bands", static_cast<double>(9 * BandsBelow(top)),
                    [=] {
                      for (int k = 0; k < 9; ++k) MakeSurfaceFace(k * 20.0, top, L"DTM");
                    },
                    elevation, L""});
  }
  // slice_surface_multiple: one section a metre along a strip of two faces.
  for (long extra : {0L, 1L}) {
    const double end = static_cast<double>(kSections - 1 + extra);
    rows.push_back({"slice_surface_multiple", extra ? "slice_surface_multiple+" : "slice_surface_multiple", "sections",
                    static_cast<double>(kSections + extra),
                    [=] { MakeRectangle(-10, -20, end + 10, 20, 5, 1e-4, 0.01, L"S", L"DTM"); },
                    L"(progn (sim:answer '(0.0 0.0) '(" + std::to_wstring(static_cast<long>(end)) +
                        L".0 0.0) 20.0 1.0) (c:slice_surface_multiple))",
                    L""});
  }
  return rows;
}

// What one run reports.
struct Report {
  double seconds = -1;
  long peakKb = 0;
  long drawingKb = 0;
  char value[120] = "";
  char printed[200] = "";
  long entities = 0;
};

void CopyText(char* to, size_t size, const std::wstring& from) {
  size_t n = 0;
  for (wchar_t c : from) {
    if (n + 1 >= size) break;
    to[n++] = (c >= 32 && c < 127) ? static_cast<char>(c) : ' ';
  }
  to[n] = 0;
}

// The last non-empty line of a printed text.
std::wstring LastLine(const std::wstring& text) {
  size_t end = text.find_last_not_of(L"\n ");
  if (end == std::wstring::npos) return L"";
  const size_t begin = text.rfind(L'\n', end);
  return text.substr(begin == std::wstring::npos ? 0 : begin + 1,
                     end + 1 - (begin == std::wstring::npos ? 0 : begin + 1));
}

Report RunRow(const Row& row) {
  Report r;
  simhost::resetSession();
  std::wstring error;
  if (!simhost::loadApplication(simhost::pluginBesideExecutable(L"main_brx"), simhost::Form::Auto, &error)) {
    CopyText(r.printed, sizeof r.printed, L"cannot load the plug-in: " + error);
    return r;
  }
  row.drawing();
  simhost::evalLisp(L"(setq r nil)");
  r.drawingKb = bench::StatusKilobytes("VmRSS");
  const size_t mark = simhost::eventCount();
  const auto start = Clock::now();
  std::wstring value = simhost::evalLisp(row.call);
  r.seconds = Since(start);
  r.peakKb = bench::StatusKilobytes("VmHWM");
  const std::wstring printed = simhost::printedText(mark);
  if (!row.answer.empty() && value.rfind(L"; error", 0) != 0) value += L" " + simhost::evalLisp(row.answer);
  CopyText(r.value, sizeof r.value, value);
  CopyText(r.printed, sizeof r.printed, LastLine(printed));
  const std::wstring n = simhost::evalLisp(L"(sslength (ssget \"X\"))");
  r.entities = std::wcstol(n.c_str(), nullptr, 10);
  return r;
}

// Runs the row in a child process with its address space capped; the report and
// the child's end.
Report Isolated(const Row& row, double capGb, int timeout, std::string& end) {
  end.clear();
  return bench::InChild<Report>([&] { return RunRow(row); }, capGb, timeout, &end).value_or(Report{});
}

} // namespace

int main(int argc, char** argv) {
  double capGb = 8;
  int timeout = 300;
  std::vector<std::string> chosen;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--cap-gb") == 0 && i + 1 < argc) capGb = std::atof(argv[++i]);
    else if (std::strcmp(argv[i], "--timeout") == 0 && i + 1 < argc) timeout = std::atoi(argv[++i]);
    else chosen.push_back(argv[i]);
  }
  const std::vector<Row> rows = Rows();
  std::printf("each row in a child of its own, capped at %.1f GB of address space and %d s\n", capGb, timeout);
  std::printf("%-24s %12s %-22s %9s %9s %10s %10s  %s\n", "row", "work", "of", "seconds", "peak MB", "drawing MB",
              "entities", "answer (value; last line printed)");
  for (const Row& row : rows) {
    bool wanted = chosen.empty();
    for (const std::string& c : chosen) wanted = wanted || c == row.function || c == row.name;
    if (!wanted) continue;
    std::string end;
    const Report r = Isolated(row, capGb, timeout, end);
    char work[32];
    std::snprintf(work, sizeof work, "%.0f", row.work);
    if (r.seconds < 0) {
      std::printf("%-24s %12s %-22s %s %s\n", row.name.c_str(), work, row.what, end.empty() ? "failed" : end.c_str(),
                  r.printed);
    } else {
      std::printf("%-24s %12s %-22s %9.2f %9.0f %10.0f %10ld  %s; %s\n", row.name.c_str(), work, row.what, r.seconds,
                  r.peakKb / 1024.0, r.drawingKb / 1024.0, r.entities, r.value, r.printed);
    }
    std::fflush(stdout);
  }
  return 0;
}
