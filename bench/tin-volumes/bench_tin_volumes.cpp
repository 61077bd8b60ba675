// Times volume_facetten and oppervlakte_facetten on square TINs of 1e4, 1e5 and
// 1e6 faces, and prints the time per face and its growth from one size to the
// next (1.00 means linear). Two figures per function, side by side:
//   through simhost: the LISP call with the real plug-in loaded, including the
//     host's conversion of the result into a LISP value and its call record;
//   handler alone:   the same handler called directly with an argument chain,
//     outside any LISP call (the host then drops the result); best of three.
// Sizes may be given on the command line instead.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "simhost/selection.h"
#include "simhost/testapi.h"

#include "tin/tin_functions.h"

#include "../common/grid_tin.h"

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// A gently curved surface for a grid TIN of 2 m squares.
double Height(double x, double y) { return 10 + 0.01 * x + 0.02 * y + std::sin(x * 0.05) * std::cos(y * 0.07); }

long SelectFaces(ads_name ss) { return bench::SelectFaces(L"ss", ss); }

double ThroughSimhost(const wchar_t* lisp) {
  const auto start = Clock::now();
  simhost::evalLisp(lisp);
  return Since(start);
}

// The best of three runs (the machine is shared). oppervlakte_facetten releases
// its set, so the faces are selected again before each run.
double HandlerAlone(int (*handler)(resbuf*), ads_name ss) {
  double best = 0;
  for (int run = 0; run < 3; ++run) {
    SelectFaces(ss);
    resbuf* args = acutBuildList(RTSHORT, 2, RTPICKS, ss, RTNIL, RTNIL, 0);
    const auto start = Clock::now();
    handler(args);
    const double s = Since(start);
    acutRelRb(args);
    if (run == 0 || s < best) best = s;
  }
  return best;
}

struct Row {
  const char* function;
  const char* how;
  double previous = 0;
};

void Print(Row& row, long n, double seconds) {
  const double perFace = seconds / n * 1e6;
  char growth[16] = "";
  if (row.previous > 0) std::snprintf(growth, sizeof growth, "%.2f", perFace / row.previous);
  std::printf("%9ld  %-21s %-16s %9.3f %12.3f %7s\n", n, row.function, row.how, seconds, perFace, growth);
  std::fflush(stdout);
  row.previous = perFace;
}

} // namespace

int main(int argc, char** argv) {
  std::vector<long> sizes = {10000L, 100000L, 1000000L};
  if (argc > 1) {
    sizes.clear();
    for (int i = 1; i < argc; ++i) sizes.push_back(std::atol(argv[i]));
  }
  Row rows[4] = {{"volume_facetten", "through simhost"},
                 {"volume_facetten", "handler alone"},
                 {"oppervlakte_facetten", "through simhost"},
                 {"oppervlakte_facetten", "handler alone"}};
  std::printf("%9s  %-21s %-16s %9s %12s %7s\n", "faces", "function", "how", "seconds", "us per face", "growth");
  for (long faces : sizes) {
    simhost::resetSession();
    std::wstring error;
    if (!simhost::loadApplication(simhost::pluginBesideExecutable(L"main_arx"), simhost::Form::Arx, &error)) {
      std::fprintf(stderr, "cannot load the plug-in: %ls\n", error.c_str());
      return 2;
    }
    bench::MakeGridTin(faces, Height);
    ads_name ss;
    const long n = SelectFaces(ss);
    Print(rows[0], n, ThroughSimhost(L"(length (volume_facetten 2 ss nil nil))"));
    Print(rows[1], n, HandlerAlone(volume_facetten, ss));
    SelectFaces(ss);
    Print(rows[2], n, ThroughSimhost(L"(oppervlakte_facetten 2 ss nil nil)"));
    Print(rows[3], n, HandlerAlone(oppervlakte_facetten, ss));
  }
  simhost::resetSession();
  return 0;
}
