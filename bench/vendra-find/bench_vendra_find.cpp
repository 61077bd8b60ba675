// Imports n parcel-number points (four sections of one division, n/4 parcel
// numbers each) through ImpDVD2011, then times FindPt: opening and closing
// the dialog (the parcel index is built from model space at every opening),
// and the same with k searches in one section, so that the time per search
// is the difference divided by k.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include "sample_data.h"
#include "simhost/classes/scripting.h"
#include "simhost/drawing.h"
#include "simhost/testapi.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Builds n point records on a grid of 400 columns, 20 units apart from (150000, 170000). Every
// four consecutive records share one parcel number, k/4, and spread it over sections A to D, so
// each section gets n/4 numbers; for example, k = 5 gives section B, sheet 41002B0001 and number
// 1.
bool writeNumbers(const fs::path& folder, long n) {
  const std::vector<vendra_sample::FieldSpec> fields = {{"SHEET", 'C', 10, 0}, {"CANUTX", 'C', 10, 0}};
  std::vector<vendra_sample::RecordSpec> records;
  records.reserve(static_cast<size_t>(n));
  char sheet[32], number[32];
  for (long k = 0; k < n; ++k) {
    std::snprintf(sheet, sizeof sheet, "41002%c%04ld", "ABCD"[k % 4], (k / 4) % 10000);
    std::snprintf(number, sizeof number, "%ld", k / 4);
    records.push_back(
        {{{{150000.0 + 20.0 * static_cast<double>(k % 400), 170000.0 + 20.0 * static_cast<double>(k / 400)}}},
         {sheet, number}});
  }
  // Returns whether the point shapefile Bench41002CaNu could be written into the folder.
  return vendra_sample::writeShapefile(folder, "Bench41002CaNu", SHPT_POINT, fields, records);
}

// Runs FindPt with `searches` searches in 1 A, cycling through a few patterns.
double findPt(int searches) {
  // Searches cycle through these five patterns by k % 5, so runs with the same count type the same
  // sequence.
  static const wchar_t* const patterns[] = {L"123*", L"*7", L"99999", L"12?4*", L""};
  // The dialog actions are scripted before the command runs, and the timer starts only after them,
  // so only FindPt itself is timed, from opening the dialog to closing it.
  simhost::scriptSelectText(1006, L"BENCH");
  simhost::scriptSelectText(1007, L"1");
  simhost::scriptSelectText(1008, L"A");
  for (int k = 0; k < searches; ++k) {
    simhost::scriptType(1009, patterns[k % 5]);
    simhost::scriptClick(1010);
  }
  simhost::scriptClose();
  const auto start = Clock::now();
  simhost::runCommand(L"FindPt");
  return since(start);
}

} // namespace

int main(int argc, char** argv) {
  const long n = argc > 1 ? std::atol(argv[1]) : 100000;
  const int searches = argc > 2 ? std::atoi(argv[2]) : 50;
  const fs::path root = fs::temp_directory_path() / "bench_vendra_find";
  std::error_code ec;
  // The error code keeps a missing folder from a previous run from throwing.
  fs::remove_all(root, ec);
  const fs::path folder = root / "Bench41002";
  if (!writeNumbers(folder, n)) {
    std::fprintf(stderr, "cannot write the shapefile\n");
    return 1;
  }
  vendra_sample::writeText(root / "plugin" / "NISCODE.TXT", "41002;BENCH\r\n");
  vendra_sample::writeText(root / "plugin" / "AFD.txt", "41002;41002;BENCH 1 AFD\r\n");
  vendra_sample::writeText(root / "plugin" / "sectie.txt", "41002;A\r\n");
  const fs::path plugin = fs::path(simhost::pluginBesideExecutable(L"Vendra"));
  // The plug-in is copied into the folder holding the three text files written above and is loaded
  // from that copy.
  fs::copy_file(plugin, root / "plugin" / plugin.filename());

  simhost::resetSession(true);
  std::wstring error;
  if (!simhost::loadApplication((root / "plugin" / plugin.filename()).wstring(), simhost::Form::Arx, &error)) {
    std::fprintf(stderr, "cannot load the plug-in\n");
    return 1;
  }
  // Picks the shapefile folder and presses button 1 in ImpDVD2011's dialog before the command is
  // run.
  simhost::scriptBrowse(folder.wstring());
  simhost::scriptClick(1);
  simhost::runCommand(L"ImpDVD2011");
  const size_t points = simhost::entities(simhost::activeDatabase()).size();

  // The warm-up run is discarded, and each figure below is the best of three runs.
  findPt(0); // warm-up
  double open = 1e30, withSearches = 1e30;
  for (int round = 0; round < 3; ++round) {
    open = std::min(open, findPt(0));
    withSearches = std::min(withSearches, findPt(searches));
  }
  simhost::resetSession(false);
  fs::remove_all(root, ec);

  std::printf("points %zu (n/4 = %ld per section), %d searches per dialog, best of 3\n", points, n / 4, searches);
  std::printf("%-44s %12s\n", "", "time (ms)");
  std::printf("%-44s %12.2f\n", "FindPt opened and closed (index built)", open * 1e3);
  std::printf("%-44s %12.2f\n", "FindPt with the searches", withSearches * 1e3);
  // For example, 40 ms when opened and closed and 90 ms with 50 searches give 1.000 ms per search.
  std::printf("%-44s %12.3f\n", "per search (difference / searches)", (withSearches - open) * 1e3 / searches);
  return 0;
}
