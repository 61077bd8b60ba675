// simhost's memory against what it holds, each measurement in a child process of
// its own (fork) so that its heap starts fresh and its peak is its own:
//
// - a drawing of N survey POINTs with xdata (a point number and a code) and N/10
//   LWPOLYLINEs of 20 vertices with xdata: made through acdbEntMake, saved as a
//   drawing file, closed; then opened from that file in another child and closed.
//   For each step its time, the memory it leaves held (resident set after it,
//   less before) and its peak (highest resident set during it, less before);
//   after closing, what the process still holds of it;
// - LWPOLYLINEs grown from 2 vertices one vertex per acdbEntMod, every polyline
//   once a round, against the same polylines made with their last vertex count;
// - a list of lists of reals echoed through a plug-in's result (simhost_probe's
//   probe_echo): 15 reals a list (held as cells) against 16 and 17 (held packed);
// - a chain of C result buffers made and freed, round after round in one process:
//   the first round against the next ones, with their page faults;
// - LISP `command` with K and 4K points as its arguments;
// - a walk with acdbEntNext through a drawing of W POINTs, for each W.
//
//   bench_simhost_memory [--cap-gb G] [--polylines P] [--vertices V] [--lists L]
//                        [--chain C] [--command K] [--walk W]... [POINTS...]
//
// POINTS defaults to 1e5 and 1e6, P to 20000, V to 38, L to 6000, C to 2e6, K to
// 40000, W to 1e5 and 1e6. The children's address space is capped at G gigabytes
// (default 6), so that a runaway case ends with its row marked instead of taking a
// shared machine down; a walk is stopped after two minutes.
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#if defined(__linux__)
#include <sys/resource.h>
#endif

#include "simhost/dxf.h"
#include "simhost/testapi.h"

#include "../common/process.h"

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Minor page faults of this process so far (0 where the system does not say).
long MinorFaults() {
#if defined(__linux__)
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_minflt;
#else
  return 0;
#endif
}

double ResidentMb() { return bench::StatusKilobytes("VmRSS") / 1024.0; }
double PeakMb() { return bench::StatusKilobytes("VmHWM") / 1024.0; }
// Starts the peak resident set again from the resident set now.
void ResetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

// One step's figures (MB relative to the resident set before the step).
struct Step {
  double seconds = -1; // below 0: no result
  double heldMb = 0;
  double peakMb = 0;
  double leftMb = 0; // after closing the drawing (drawing rows)
  long count = 0;    // entities or list items, for checking
  long faults = 0;   // minor page faults during the step (saves)
};

// Runs `measure` in a child of its own with its address space capped: its
// report, or one of steps without a result (out of memory, killed).
template <class R, class F>
R Isolated(double capGb, F measure) {
  return bench::InChild<R>(measure, capGb).value_or(R{});
}

// ---- entities ---------------------------------------------------------------------

resbuf* Tail(resbuf* chain) {
  while (chain->rbnext) chain = chain->rbnext;
  return chain;
}

resbuf* PointRb(int code, double x, double y, double z) {
  resbuf* rb = acutNewRb(code);
  rb->resval.rpoint[0] = x;
  rb->resval.rpoint[1] = y;
  rb->resval.rpoint[2] = z;
  return rb;
}

// Survey point k of a 1000 m square: its number as text and a code in xdata.
bool MakePoint(long k) {
  const double x = 150000.0 + static_cast<double>(k % 1000), y = 170000.0 + static_cast<double>(k / 1000 % 1000);
  const std::wstring number = L"P" + std::to_wstring(k);
  resbuf* list = acutBuildList(RTDXF0, L"POINT", 8, L"PUNTEN", 0);
  Tail(list)->rbnext = PointRb(10, x, y, 20.0 + static_cast<double>(k % 97) / 10.0);
  Tail(list)->rbnext =
      acutBuildList(-3, 1001, L"BENCH_SURVEY", 1000, number.c_str(), 1070, static_cast<short>(k % 30), 0);
  const bool made = acdbEntMake(list) == RTNORM;
  acutRelRb(list);
  return made;
}

// Polyline k of `vertices` vertices, a zigzag, with xdata when asked.
bool MakePolyline(long k, int vertices, bool xdata) {
  resbuf* list = acutBuildList(RTDXF0, L"LWPOLYLINE", 8, L"PERCELEN", 90, vertices, 70, 0, 0);
  const double x0 = 150000.0 + static_cast<double>(k % 500) * 2, y0 = 170000.0 + static_cast<double>(k / 500);
  for (int v = 0; v < vertices; ++v) Tail(list)->rbnext = PointRb(10, x0 + 0.1 * v, y0 + 0.05 * (v % 2) + 0.01, 0.0);
  if (xdata) {
    const std::wstring parcel = L"perceel " + std::to_wstring(k);
    Tail(list)->rbnext = acutBuildList(-3, 1001, L"BENCH_PARCEL", 1000, parcel.c_str(), 1070, 1, 0);
  }
  const bool made = acdbEntMake(list) == RTNORM;
  acutRelRb(list);
  return made;
}

// Adds a vertex after the last one of the polyline through acdbEntGet and acdbEntMod.
bool GrowPolyline(const ads_name name) {
  resbuf* list = acdbEntGet(name);
  if (!list) return false;
  resbuf* last = nullptr; // the last vertex's last group
  int vertices = 0;
  for (resbuf* rb = list; rb && rb->restype != -3; rb = rb->rbnext) {
    if (rb->restype == 90) vertices = rb->resval.rlong;
    if (rb->restype == 10 || rb->restype == 42) last = rb;
  }
  bool grown = false;
  if (last) {
    for (resbuf* rb = list; rb; rb = rb->rbnext)
      if (rb->restype == 90) rb->resval.rlong = vertices + 1;
    resbuf* vertex = PointRb(10, 150000.0 + vertices * 0.1, 170000.0 + 0.05 * (vertices % 2) + 0.01, 0.0);
    vertex->rbnext = last->rbnext;
    last->rbnext = vertex;
    grown = acdbEntMod(list) == RTNORM;
  }
  acutRelRb(list);
  return grown;
}

void RegisterApps() {
  acdbRegApp(L"BENCH_SURVEY");
  acdbRegApp(L"BENCH_PARCEL");
}

// ---- rows ---------------------------------------------------------------------------

// Made, then saved, in one child; opened, then saved, in another.
struct Made {
  Step make, save;
};
struct Opened {
  Step open, save;
};

Made MakeAndSave(long points, const std::string& file) {
  simhost::resetSession();
  RegisterApps();
  Made m;
  Step& s = m.make;
  const double base = ResidentMb();
  ResetPeak();
  const auto start = Clock::now();
  long made = 0;
  for (long k = 0; k < points; ++k) made += MakePoint(k);
  for (long k = 0; k < points / 10; ++k) made += MakePolyline(k, 20, true);
  s.seconds = Since(start);
  s.heldMb = ResidentMb() - base;
  s.peakMb = PeakMb() - base;
  s.count = made;
  const double beforeSave = ResidentMb();
  ResetPeak();
  const long faults = MinorFaults();
  const auto saving = Clock::now();
  std::wstring error;
  const bool saved = simhost::saveDrawingFile(0, std::wstring(file.begin(), file.end()), &error);
  m.save.seconds = saved ? Since(saving) : -1;
  m.save.faults = MinorFaults() - faults;
  m.save.peakMb = PeakMb() - beforeSave;
  m.save.heldMb = ResidentMb() - beforeSave;
  simhost::closeDrawing(simhost::currentDrawing());
  s.leftMb = ResidentMb() - base;
  return m;
}

Opened Open(const std::string& file) {
  simhost::resetSession(false);
  Opened o;
  Step& s = o.open;
  const double base = ResidentMb();
  ResetPeak();
  const auto start = Clock::now();
  std::wstring error;
  const int doc = simhost::openDrawingFile(std::wstring(file.begin(), file.end()), &error);
  s.seconds = doc ? Since(start) : -1;
  s.heldMb = ResidentMb() - base;
  s.peakMb = PeakMb() - base;
  if (doc) {
    const std::wstring n = simhost::evalLisp(L"(sslength (ssget \"X\"))");
    s.count = std::wcstol(n.c_str(), nullptr, 10);
    const std::string again = file + ".again.dxf";
    const double beforeSave = ResidentMb();
    ResetPeak();
    const long faults = MinorFaults();
    const auto saving = Clock::now();
    const bool saved = simhost::saveDrawingFile(doc, std::wstring(again.begin(), again.end()), &error);
    o.save.seconds = saved ? Since(saving) : -1;
    o.save.faults = MinorFaults() - faults;
    o.save.peakMb = PeakMb() - beforeSave;
    o.save.heldMb = ResidentMb() - beforeSave;
    std::error_code ec;
    std::filesystem::remove(again, ec);
    simhost::closeDrawing(doc);
  }
  s.leftMb = ResidentMb() - base;
  return o;
}

// `polylines` LWPOLYLINEs of `vertices` vertices, made so or grown to it from 2.
Step Polylines(long polylines, int vertices, bool grown) {
  simhost::resetSession();
  Step s;
  const double base = ResidentMb();
  ResetPeak();
  const auto start = Clock::now();
  std::vector<std::array<int64_t, 2>> names;
  names.reserve(static_cast<size_t>(polylines));
  for (long k = 0; k < polylines; ++k) {
    if (!MakePolyline(k, grown ? 2 : vertices, false)) return s;
    ads_name e;
    acdbEntLast(e);
    names.push_back({e[0], e[1]});
  }
  if (grown)
    for (int v = 2; v < vertices; ++v)
      for (auto& n : names) {
        const ads_name e = {n[0], n[1]};
        if (!GrowPolyline(e)) return s;
      }
  s.seconds = Since(start);
  s.heldMb = ResidentMb() - base;
  s.peakMb = PeakMb() - base;
  s.count = polylines;
  return s;
}

// probe_echo of a list of `lists` lists of `reals` reals each, the result kept.
Step Echo(long lists, int reals) {
  simhost::resetSession();
  std::wstring error;
  if (!simhost::loadApplication(simhost::pluginBesideExecutable(L"simhost_probe"), simhost::Form::Auto, &error)) {
    std::fprintf(stderr, "cannot load simhost_probe\n");
    return Step{};
  }
  // The argument as quoted text: this LISP has no loops.
  std::wstring one = L"(";
  for (int k = 0; k < reals; ++k) one += (k ? L" " : L"") + std::to_wstring(k) + L".5";
  one += L")";
  std::wstring all = L"(progn (setq l '(";
  for (long k = 0; k < lists; ++k) all += one;
  simhost::evalLisp(all + L")) nil)");
  Step s;
  const double base = ResidentMb();
  ResetPeak();
  const auto start = Clock::now();
  const std::wstring value = simhost::evalLisp(L"(progn (setq r (probe_echo l)) (length (car r)))");
  s.seconds = Since(start);
  s.heldMb = ResidentMb() - base;
  s.peakMb = PeakMb() - base;
  s.count = std::wcstol(value.c_str(), nullptr, 10);
  if (s.count != lists) {
    std::fprintf(stderr, "probe_echo answered %ls\n", value.c_str());
    s.seconds = -1;
  }
  return s;
}

// A chain of `items` result buffers made and freed, `rounds` times in one process.
struct Rounds {
  double first = -1, warmMean = 0, warmWorst = 0; // seconds
  long firstFaults = 0, warmFaults = 0;           // minor page faults, the warm ones a round
};
constexpr int kRounds = 6;

Rounds ChainRounds(long items) {
  simhost::resetSession();
  Rounds r;
  double warm = 0;
  long faults = 0;
  for (int round = 0; round < kRounds; ++round) {
    const long faultsBefore = MinorFaults();
    const auto start = Clock::now();
    resbuf* head = nullptr;
    resbuf** tail = &head;
    for (long k = 0; k < items; ++k) {
      *tail = acutNewRb(RTREAL);
      (*tail)->resval.rreal = static_cast<double>(k);
      tail = &(*tail)->rbnext;
    }
    acutRelRb(head);
    const double seconds = Since(start);
    if (round == 0) {
      r.first = seconds;
      r.firstFaults = MinorFaults() - faultsBefore;
      continue;
    }
    warm += seconds;
    faults += MinorFaults() - faultsBefore;
    if (seconds > r.warmWorst) r.warmWorst = seconds;
  }
  r.warmMean = warm / (kRounds - 1);
  r.warmFaults = faults / (kRounds - 1);
  return r;
}

// LISP `command` with `points` points between its name and "".
Step Command(long points) {
  simhost::resetSession();
  std::wstring text = L"(command \"_.PLINE\"";
  for (long k = 0; k < points; ++k)
    text += L" '(" + std::to_wstring(k % 1000) + L".5 " + std::to_wstring(k / 1000) + L".25)";
  text += L" \"\")";
  Step s;
  const double base = ResidentMb();
  ResetPeak();
  const auto start = Clock::now();
  simhost::evalLisp(text);
  s.seconds = Since(start);
  s.heldMb = ResidentMb() - base;
  s.peakMb = PeakMb() - base;
  s.count = points;
  return s;
}

// A walk with acdbEntNext through a drawing of `points` POINTs.
Step Walk(long points) {
  simhost::resetSession();
  Step s;
  for (long k = 0; k < points; ++k) {
    const ads_point p = {static_cast<double>(k % 1000), static_cast<double>(k / 1000), 0.0};
    resbuf* list = acutBuildList(RTDXF0, L"POINT", 10, p, 0);
    const bool made = acdbEntMake(list) == RTNORM;
    acutRelRb(list);
    if (!made) return s;
  }
  const double base = ResidentMb();
  ResetPeak();
  const auto start = Clock::now();
  ads_name e, next;
  long walked = 0;
  for (bool more = acdbEntNext(nullptr, e) == RTNORM; more; ++walked) {
    more = acdbEntNext(e, next) == RTNORM;
    e[0] = next[0];
    e[1] = next[1];
  }
  s.seconds = Since(start);
  s.heldMb = ResidentMb() - base;
  s.peakMb = PeakMb() - base;
  s.count = walked;
  return s;
}

void PrintStep(const char* what, long n, const Step& s, const char* extra = "") {
  if (s.seconds < 0) {
    std::printf("  %-34s %9ld %10s   (no result: out of memory or refused)\n", what, n, "-");
    return;
  }
  std::printf("  %-34s %9ld %10.2f %10.1f %10.1f %s\n", what, n, s.seconds, s.heldMb, s.peakMb, extra);
}

double Ratio(double a, double b) { return b > 0 ? a / b : 0; }

} // namespace

int main(int argc, char** argv) {
  double capGb = 6;
  long polylines = 20000, lists = 6000, chain = 2000000, command = 40000;
  int vertices = 38;
  std::vector<long> sizes, walks;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--cap-gb") == 0 && i + 1 < argc) capGb = std::atof(argv[++i]);
    else if (std::strcmp(argv[i], "--polylines") == 0 && i + 1 < argc) polylines = std::atol(argv[++i]);
    else if (std::strcmp(argv[i], "--vertices") == 0 && i + 1 < argc) vertices = std::atoi(argv[++i]);
    else if (std::strcmp(argv[i], "--lists") == 0 && i + 1 < argc) lists = std::atol(argv[++i]);
    else if (std::strcmp(argv[i], "--chain") == 0 && i + 1 < argc) chain = static_cast<long>(std::atof(argv[++i]));
    else if (std::strcmp(argv[i], "--command") == 0 && i + 1 < argc) command = static_cast<long>(std::atof(argv[++i]));
    else if (std::strcmp(argv[i], "--walk") == 0 && i + 1 < argc)
      walks.push_back(static_cast<long>(std::atof(argv[++i])));
    else sizes.push_back(static_cast<long>(std::atof(argv[i])));
  }
  if (sizes.empty()) sizes = {100000, 1000000};
  if (walks.empty()) walks = {100000, 1000000};
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "bench_simhost_memory";
  std::filesystem::create_directories(dir);

  std::printf("each step in a child of its own, capped at %.1f GB of address space; MB of resident memory\n", capGb);
  std::printf("held: after the step less before it; peak: highest during the step less before it\n\n");
  std::printf("a drawing of N POINTs with xdata and N/10 LWPOLYLINEs of 20 vertices with xdata\n");
  std::printf("  %-34s %9s %10s %10s %10s\n", "step", "N", "seconds", "held MB", "peak MB");
  for (long n : sizes) {
    const std::string file = (dir / ("drawing_" + std::to_string(n) + ".dxf")).string();
    const Made made = Isolated<Made>(capGb, [&] { return MakeAndSave(n, file); });
    std::error_code ec;
    const double fileMb = static_cast<double>(std::filesystem::file_size(file, ec)) / (1024.0 * 1024.0);
    const Opened reopened = Isolated<Opened>(capGb, [&] { return Open(file); });
    const Step& opened = reopened.open;
    char extra[160];
    std::snprintf(extra, sizeof extra, "(%ld entities; %.1f MB left after closing)", made.make.count, made.make.leftMb);
    PrintStep("make", n, made.make, extra);
    std::snprintf(extra, sizeof extra, "(a file of %.1f MB; %ld page faults)", ec ? 0.0 : fileMb, made.save.faults);
    PrintStep("save", n, made.save, extra);
    std::snprintf(extra, sizeof extra, "(%ld entities; %.1f MB left after closing)", opened.count, opened.leftMb);
    PrintStep("open", n, opened, extra);
    std::snprintf(extra, sizeof extra, "(%ld page faults)", reopened.save.faults);
    PrintStep("save after the open", n, reopened.save, extra);
    std::printf(
        "  %-34s %9ld   opened/made held %.2f (target 1.2), open peak/held %.2f (target 2), open/save "
        "time %.2f (target 2)\n",
        "ratios", n, Ratio(opened.heldMb, made.make.heldMb), Ratio(opened.peakMb, opened.heldMb),
        Ratio(opened.seconds, made.save.seconds));
    std::filesystem::remove(file, ec);
  }

  std::printf("\n%ld LWPOLYLINEs of %d vertices, without xdata\n", polylines, vertices);
  std::printf("  %-34s %9s %10s %10s %10s\n", "how", "polylines", "seconds", "held MB", "peak MB");
  const Step direct = Isolated<Step>(capGb, [&] { return Polylines(polylines, vertices, false); });
  const Step grown = Isolated<Step>(capGb, [&] { return Polylines(polylines, vertices, true); });
  PrintStep("made with their vertices", polylines, direct);
  PrintStep("grown a vertex per acdbEntMod", polylines, grown);
  std::printf("  %-34s %9ld   grown/made held %.2f (target 2)\n", "ratio", polylines,
              Ratio(grown.heldMb, direct.heldMb));

  std::printf("\nprobe_echo of a list of lists of reals, the result kept\n");
  std::printf("  %-34s %9s %10s %10s %10s\n", "lists of", "lists", "seconds", "held MB", "peak MB");
  Step byLength[3];
  for (int reals : {15, 16, 17}) {
    const Step s = Isolated<Step>(capGb, [&] { return Echo(lists, reals); });
    byLength[reals - 15] = s;
    const std::string what = std::to_string(reals) + " reals";
    PrintStep(what.c_str(), lists, s);
  }
  std::printf("  %-34s %9ld   16/15 time %.2f, held %.2f (target 2)\n", "ratio", lists,
              Ratio(byLength[1].seconds, byLength[0].seconds), Ratio(byLength[1].heldMb, byLength[0].heldMb));

  std::printf("\na chain of result buffers made and freed, %d rounds in one process\n", kRounds);
  const Rounds rounds = Isolated<Rounds>(capGb, [&] { return ChainRounds(chain); });
  if (rounds.first < 0) {
    std::printf("  %-34s %9ld   (no result)\n", "items", chain);
  } else {
    std::printf(
        "  %-34s %9ld   first %.3f s (%ld page faults), the next ones %.3f s on average, at worst %.3f s "
        "(%ld page faults a round)\n",
        "items", chain, rounds.first, rounds.firstFaults, rounds.warmMean, rounds.warmWorst, rounds.warmFaults);
  }

  std::printf("\nLISP command with N points as its arguments\n");
  std::printf("  %-34s %9s %10s %10s %10s\n", "arguments", "points", "seconds", "held MB", "peak MB");
  const Step fewer = Isolated<Step>(capGb, [&] { return Command(command); });
  const Step more = Isolated<Step>(capGb, [&] { return Command(4 * command); });
  PrintStep("points", command, fewer);
  PrintStep("points", 4 * command, more);
  std::printf("  %-34s %9ld   time %.2f (linear: 4)\n", "ratio", 4 * command, Ratio(more.seconds, fewer.seconds));

  std::printf("\na walk with acdbEntNext through a drawing of N POINTs\n");
  std::printf("  %-34s %9s %10s %10s\n", "walk", "N", "seconds", "ns each");
  for (long n : walks) {
    std::string end;
    const Step s = bench::InChild<Step>([&] { return Walk(n); }, capGb, 120, &end).value_or(Step{});
    if (s.seconds < 0) std::printf("  %-34s %9ld %10s   (%s)\n", "entities walked", n, "-", end.c_str());
    else
      std::printf("  %-34s %9ld %10.3f %10.1f%s\n", "entities walked", s.count, s.seconds,
                  1e9 * s.seconds / std::max(1L, s.count), s.count == n ? "" : "  (not every entity)");
  }
  return 0;
}
