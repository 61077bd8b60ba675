// Times the VADIZE import of one parcel shapefile (n polygons of five
// vertices, four attribute fields) through simhost with the real plug-in,
// from the command to the last entity, and reports the process's peak
// memory; beside it, ogr2ogr converting the same shapefile to DXF, with its
// peak memory, as a reference, in the same run.
#include <sys/resource.h>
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

double peakMegabytes(int who) {
  rusage u{};
  getrusage(who, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0; // kilobytes on Linux
}

bool writeParcels(const fs::path& folder, long n) {
  const std::vector<vendra_sample::FieldSpec> fields = {
      {"SHEET", 'C', 10, 0}, {"CAPAKEY", 'C', 17, 0}, {"OPPERVL", 'N', 12, 2}, {"NUM", 'N', 9, 0}};
  std::vector<vendra_sample::RecordSpec> records;
  records.reserve(static_cast<size_t>(n));
  const long side = 400;
  char sheet[32], key[48], area[32], num[32];
  for (long k = 0; k < n; ++k) {
    const double x = 150000.0 + 20.0 * static_cast<double>(k % side),
                 y = 170000.0 + 20.0 * static_cast<double>(k / side);
    std::snprintf(sheet, sizeof sheet, "41002%c%04ld", "ABCD"[k % 4], k % 10000);
    std::snprintf(key, sizeof key, "%s/%05ldA000", sheet, k % 100000);
    std::snprintf(area, sizeof area, "%.2f", 300.0 + static_cast<double>(k % 97));
    std::snprintf(num, sizeof num, "%ld", k);
    records.push_back({{vendra_sample::square(x, y, 18)}, {sheet, key, area, num}});
  }
  return vendra_sample::writeShapefile(folder, "Bench41002CaPa", SHPT_POLYGON, fields, records);
}

} // namespace

int main(int argc, char** argv) {
  const long n = argc > 1 ? std::atol(argv[1]) : 100000;
  const fs::path root = fs::temp_directory_path() / "bench_vendra_import";
  std::error_code ec;
  fs::remove_all(root, ec);
  const fs::path folder = root / "Bench41002";
  if (!writeParcels(folder, n)) {
    std::fprintf(stderr, "cannot write the shapefile\n");
    return 1;
  }
  // ogr2ogr first, while this process is small: a child's peak memory counts
  // the parent's pages it starts with.
  const std::string command = "ogr2ogr -f DXF " + (root / "ogr.dxf").string() + " " +
                              (folder / "Bench41002CaPa.shp").string() + " > /dev/null 2>&1";
  const auto ogrStart = Clock::now();
  const int status = std::system(command.c_str());
  const double ogr = since(ogrStart);
  const double ogrPeak = peakMegabytes(RUSAGE_CHILDREN);

  vendra_sample::writeText(root / "plugin" / "NISCODE.TXT", "41002;BENCH\r\n");
  vendra_sample::writeText(root / "plugin" / "AFD.txt", "41002;41002;BENCH 1 AFD\r\n");
  vendra_sample::writeText(root / "plugin" / "sectie.txt", "41002;A\r\n");
  const fs::path plugin = fs::path(simhost::pluginBesideExecutable(L"Vendra"));
  fs::copy_file(plugin, root / "plugin" / plugin.filename());

  simhost::resetSession(true);
  std::wstring error;
  if (!simhost::loadApplication((root / "plugin" / plugin.filename()).wstring(), simhost::Form::Arx, &error)) {
    std::fprintf(stderr, "cannot load the plug-in\n");
    return 1;
  }
  const double before = peakMegabytes(RUSAGE_SELF);
  simhost::scriptBrowse(folder.wstring());
  simhost::scriptClick(1);
  const auto start = Clock::now();
  simhost::runCommand(L"ImpDVD2011");
  const double import = since(start);
  const double peak = peakMegabytes(RUSAGE_SELF);
  const size_t made = simhost::entities(simhost::activeDatabase()).size();
  simhost::resetSession(false);

  std::printf("parcels %ld, entities made %zu\n", n, made);
  std::printf("%-28s %10s %14s\n", "", "time (s)", "peak RSS (MB)");
  std::printf("%-28s %10.2f %14.1f   (%.1f MB before the command)\n", "ImpDVD2011 through simhost", import, peak,
              before);
  if (status == 0) std::printf("%-28s %10.2f %14.1f\n", "ogr2ogr to DXF", ogr, ogrPeak);
  else std::printf("%-28s %10s\n", "ogr2ogr to DXF", "failed");
  if (status == 0 && ogr > 0) std::printf("time ratio import / ogr2ogr: %.2f\n", import / ogr);
  fs::remove_all(root, ec);
  return 0;
}
