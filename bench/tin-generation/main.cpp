// Timings of adsfunc through simhost with the plug-in main_brx: random survey
// points (POINT entities) are triangulated into a named surface, for 1e3, 1e4 and
// 3e4 points by default, with the growth exponent between sizes.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>
#include "simhost/testapi.h"

namespace {

struct Timing {
  long points;
  double seconds;
  long faces;
};

long CountFaces()
{
  long n = 0;
  ads_name e;
  for (int rc = acdbEntNext(nullptr, e); rc == RTNORM; rc = acdbEntNext(e, e)) {
    resbuf* data = acdbEntGet(e);
    for (const resbuf* r = data; r; r = r->rbnext)
      if (r->restype == 0) {
        n += std::wstring(r->resval.rstring) == L"3DFACE";
        break;
      }
    acutRelRb(data);
  }
  return n;
}

bool Run(long n, const std::wstring& plugin, Timing& timing)
{
  simhost::resetSession(true);
  std::wstring error;
  if (simhost::loadApplication(plugin, simhost::Form::Auto, &error) == 0) {
    std::fprintf(stderr, "cannot load %ls: %ls\n", plugin.c_str(), error.c_str());
    return false;
  }
  acdbRegApp(L"TIMBRIX_DTM");
  std::mt19937_64 rng(20261214);
  std::uniform_real_distribution<double> xy(0.0, 1000.0), z(10.0, 60.0);
  for (long i = 0; i < n; ++i) {
    const double p[3] = {xy(rng), xy(rng), z(rng)};
    resbuf* list = acutBuildList(RTDXF0, L"POINT", 10, p, 0);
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

  const auto start = std::chrono::steady_clock::now();
  const std::wstring result = simhost::evalLisp(L"(adsfunc 1000000.0 2 \"BENCH\" ss nil nil)");
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  acedSSFree(ss);
  if (result != L"nil") {
    std::fprintf(stderr, "adsfunc answered %ls\n", result.c_str());
    return false;
  }
  timing = {n, seconds, CountFaces()};
  return true;
}

} // namespace

int main(int argc, char** argv)
{
  std::vector<long> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atol(argv[i]));
  if (sizes.empty()) sizes = {1000, 10000, 30000};
  const std::wstring plugin = simhost::pluginBesideExecutable(L"main_brx");

  std::printf("adsfunc through simhost (main_brx), random points in a 1000 x 1000 square\n");
  std::printf("%10s %12s %10s %10s\n", "points", "seconds", "faces", "exponent");
  std::vector<Timing> runs;
  for (long n : sizes) {
    Timing t{};
    if (!Run(n, plugin, t)) return 1;
    std::printf("%10ld %12.3f %10ld", t.points, t.seconds, t.faces);
    if (!runs.empty())
      std::printf(" %10.2f", std::log(t.seconds / runs.back().seconds) /
                                 std::log(double(t.points) / double(runs.back().points)));
    std::printf("\n");
    std::fflush(stdout);
    runs.push_back(t);
  }
  simhost::resetSession(false);
  return 0;
}
