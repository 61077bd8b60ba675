// Times volume_facetten and oppervlakte_facetten on square TINs of 1e4, 1e5 and
// 1e6 faces, and prints the time per face, its growth from one size to the next
// (1.00 means linear) and the memory per face. Two figures per function, side by
// side:
//   through simhost: the LISP call with the real plug-in loaded, including the
//     host's conversion of the result into a LISP value and its call record,
//     and releasing that value again (by the next, tiny call);
//   handler alone:   the same handler called directly with an argument chain,
//     outside any LISP call (the host then drops the result).
// Both are the best of three runs (the machine is shared), on the same drawing.
// Each measurement runs in a child process of its own, so that its peak memory
// (Linux: VmHWM) is its own; "drawing" is the resident memory once the faces are
// made, before the call. Through simhost, a digest of the call record's result
// text is printed for comparing runs of other builds and targets.
//   bench_tin_volumes [SIZE...]
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "simhost/selection.h"
#include "simhost/testapi.h"

#include "tin/tin_functions.h"

#include "../common/grid_tin.h"
#include "../common/process.h"

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// A gently curved surface for a grid TIN of 2 m squares.
double Height(double x, double y) { return 10 + 0.01 * x + 0.02 * y + bench::Bump(x / 120) * bench::Bump(y / 90); }

long SelectFaces(ads_name ss) { return bench::SelectFaces(L"ss", ss); }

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

struct Mode {
  const char* function;
  const char* how;
};
const Mode kModes[] = {{"volume_facetten", "through simhost"},
                       {"volume_facetten", "handler alone"},
                       {"oppervlakte_facetten", "through simhost"},
                       {"oppervlakte_facetten", "handler alone"}};

// One measurement in this process: prints "seconds peak-kB drawing-kB digest".
int Child(long faces, int mode) {
  simhost::resetSession();
  std::wstring error;
  if (!simhost::loadApplication(simhost::pluginBesideExecutable(L"main_arx"), simhost::Form::Arx, &error)) {
    std::fprintf(stderr, "cannot load the plug-in: %ls\n", error.c_str());
    return 2;
  }
  bench::MakeGridTin(faces, Height);
  ads_name ss;
  const long n = SelectFaces(ss);
  const long drawing = bench::StatusKilobytes("VmRSS");
  double seconds = 0;
  long peak = 0;
  unsigned long long digest = 0;
  const bool volume = mode < 2;
  if (mode % 2 == 0) {
    const wchar_t* const call =
        volume ? L"(length (volume_facetten 2 ss nil nil))" : L"(oppervlakte_facetten 2 ss nil nil)";
    for (int run = 0; run < 3; ++run) {
      if (!volume) SelectFaces(ss); // oppervlakte_facetten releases its set
      auto start = Clock::now();
      simhost::evalLisp(call);
      double s = Since(start);
      if (run == 0) {
        peak = bench::StatusKilobytes("VmHWM"); // before the digest's text
        const std::wstring text = simhost::lastCall().result;
        bench::Digest d; // over the characters, whatever the size of wchar_t
        for (wchar_t c : text) {
          const uint32_t code = static_cast<uint32_t>(c);
          d.add(&code, sizeof code);
        }
        digest = d.h;
      }
      // The call record holds the result until the next call: time that next call
      // too, so that releasing the result is counted.
      start = Clock::now();
      simhost::evalLisp(L"(mpt_3d '(0 0 10) '(2 4))");
      s += Since(start);
      if (run == 0 || s < seconds) seconds = s;
    }
  } else {
    seconds = HandlerAlone(volume ? volume_facetten : oppervlakte_facetten, ss);
    peak = bench::StatusKilobytes("VmHWM");
  }
  std::printf("%ld %.6f %ld %ld %016llx\n", n, seconds, peak, drawing, digest);
  simhost::resetSession();
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--one") == 0) return Child(std::atol(argv[2]), std::atoi(argv[3]));
  std::vector<long> sizes = {10000L, 100000L, 1000000L};
  if (argc > 1) {
    sizes.clear();
    for (int i = 1; i < argc; ++i) sizes.push_back(std::atol(argv[i]));
  }
  double previous[4] = {0, 0, 0, 0};
  std::printf("%9s  %-21s %-16s %9s %11s %7s %12s %12s  %s\n", "faces", "function", "how", "seconds", "us per face",
              "growth", "peak B/face", "drawing B/f", "result digest");
  for (long faces : sizes) {
    for (int mode = 0; mode < 4; ++mode) {
      std::string command = "\"";
      command += argv[0];
      command += "\" --one " + std::to_string(faces) + " " + std::to_string(mode);
      const std::string out = bench::CommandOutput(command);
      long n = 0, peak = 0, drawing = 0;
      double seconds = 0;
      char digest[32] = "";
      if (std::sscanf(out.c_str(), "%ld %lf %ld %ld %31s", &n, &seconds, &peak, &drawing, digest) != 5 || n <= 0) {
        std::printf("%9ld  %-21s %-16s failed: %s\n", faces, kModes[mode].function, kModes[mode].how, out.c_str());
        continue;
      }
      const double perFace = seconds / static_cast<double>(n) * 1e6;
      char growth[16] = "";
      if (previous[mode] > 0) std::snprintf(growth, sizeof growth, "%.2f", perFace / previous[mode]);
      previous[mode] = perFace;
      std::printf("%9ld  %-21s %-16s %9.3f %11.3f %7s %12.0f %12.0f  %s\n", n, kModes[mode].function, kModes[mode].how,
                  seconds, perFace, growth, peak * 1024.0 / static_cast<double>(n),
                  drawing * 1024.0 / static_cast<double>(n), mode % 2 == 0 ? digest : "-");
      std::fflush(stdout);
    }
  }
  return 0;
}
