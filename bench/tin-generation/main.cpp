// Timings of the triangulation on random points: the engine alone (point stack
// to triangle list, frame removed) for 1e3, 1e4 and 3e4 points, with the growth
// exponent between sizes.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>
#include "tin_generation/delaunay.h"

namespace {

struct Timing {
  long points;
  double seconds;
  long triangles;
};

std::vector<long> Sizes(int argc, char** argv)
{
  std::vector<long> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atol(argv[i]));
  if (sizes.empty()) sizes = {1000, 10000, 30000};
  return sizes;
}

Timing Engine(long n)
{
  std::mt19937_64 rng(20261214);
  std::uniform_real_distribution<double> xy(0.0, 1000.0), z(10.0, 60.0);
  for (long i = 0; i < n; ++i) {
    const double p[3] = {xy(rng), xy(rng), z(rng)};
    MAIN_PushPoint(&MAIN_PointStack, p);
  }
  const auto start = std::chrono::steady_clock::now();
  FACET_NODE* triangles = nullptr;
  double left = 0, right = 0;
  MAIN_TriangulatePoints(n, &triangles, &left, &right);
  MAIN_RemoveFrameFacets(right, left, &triangles);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  long count = 0;
  for (const FACET_NODE* t = triangles; t; t = t->next) ++count;
  MAIN_FreeFacets(&triangles);
  return {n, seconds, count};
}

void Report(const char* what, const std::vector<Timing>& runs)
{
  std::printf("\n%s\n%10s %12s %10s %10s\n", what, "points", "seconds", "triangles", "exponent");
  for (size_t i = 0; i < runs.size(); ++i) {
    std::printf("%10ld %12.3f %10ld", runs[i].points, runs[i].seconds, runs[i].triangles);
    if (i > 0)
      std::printf(" %10.2f", std::log(runs[i].seconds / runs[i - 1].seconds) /
                                 std::log(double(runs[i].points) / double(runs[i - 1].points)));
    std::printf("\n");
  }
}

} // namespace

int main(int argc, char** argv)
{
  std::vector<Timing> engine;
  for (long n : Sizes(argc, argv)) engine.push_back(Engine(n));
  Report("triangulation engine (insertion and frame removal)", engine);
  return 0;
}
