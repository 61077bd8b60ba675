// Every LISP function of the plug-in `main`, taken by its code from the LISP table,
// called through simhost in a small random drawing with a random argument chain
// (any item types, nesting, unbalanced lists), with random answers queued for prompts.
// A call must leave no result buffer, string, selection set or complex entity behind,
// and let no exception escape.
//
// With FUZZ_ALLOCATION_FAILURES set in the environment, the input's first three
// bytes also decide whether the call runs out of memory: the call is run once to
// count its allocations, then again with the plug-in's own allocations failing
// from a chosen one on (std::bad_alloc), or the host's allocation calls answering
// null from a chosen one on. A call whose own allocation failed must say so ("not
// enough memory for" the function). Without the variable nothing is injected and
// the inputs read as before.
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include "entry/lisp_function.h"
#include "fuzz_support.h"
#include "simhost/classes/scripting.h"
#include "simhost/interaction.h"
#include "simhost/selection.h"
#include "simhost/testapi.h"
#include "testing/failing_allocator.h"

using fuzzsupport::fail;
using fuzzsupport::narrow;

namespace {

int app = 0;
bool injecting = false; // FUZZ_ALLOCATION_FAILURES

enum class Shortage { None, Plugin, Host };

// Calls that ran out of memory, by kind, reported when the run ends.
long pluginShortages = 0, hostShortages = 0;
// With FUZZ_SHORTAGE_LOG naming a file, each process appends its two counts to
// it as well (the jobs of libFuzzer's fork mode print nothing of their own).
void reportShortages() {
  std::fprintf(stderr, "calls out of memory: %ld in the plug-in's allocations, %ld in the host's\n", pluginShortages,
               hostShortages);
  if (const char* path = std::getenv("FUZZ_SHORTAGE_LOG"))
    if (FILE* log = std::fopen(path, "a")) {
      std::fprintf(log, "%ld %ld\n", pluginShortages, hostShortages);
      std::fclose(log);
    }
}

double coordinate(FuzzedDataProvider& in) {
  static const double palette[] = {0.0, 1.0, -1.0, 2.0, 10.0, 0.5, 100.0, 1e-9, 1e6, 152300.0, 171200.0, 1e300, -1e300};
  switch (in.ConsumeIntegralInRange<int>(0, 7)) {
  case 0: return fuzzsupport::rawDouble(in);
  case 1: return in.ConsumeIntegralInRange<int>(-20, 20) * 0.25;
  default: return palette[in.ConsumeIntegralInRange<size_t>(0, std::size(palette) - 1)];
  }
}

void point(FuzzedDataProvider& in, ads_point p) {
  p[0] = coordinate(in);
  p[1] = coordinate(in);
  p[2] = in.ConsumeBool() ? 0.0 : coordinate(in);
}

std::wstring text(FuzzedDataProvider& in) {
  static const wchar_t* const palette[] = {L"",   L"0",      L"PTS",     L"*", L"X", L"1.5",
                                           L"-3", L"SARVIK", L"abc,def", L"W", L"C", L"%s%d"};
  if (in.ConsumeBool()) return palette[in.ConsumeIntegralInRange<size_t>(0, std::size(palette) - 1)];
  std::wstring s;
  const size_t n = in.ConsumeIntegralInRange<size_t>(0, 12);
  for (size_t i = 0; i < n; ++i) {
    const wchar_t c = static_cast<wchar_t>(in.ConsumeIntegralInRange<unsigned>(1, 0x2FF));
    s += c;
  }
  return s;
}

void makeEntity(FuzzedDataProvider& in) {
  static const wchar_t* const layers[] = {L"0", L"PTS", L"DTM", L"BREAK"};
  const wchar_t* layer = layers[in.ConsumeIntegralInRange<size_t>(0, std::size(layers) - 1)];
  ads_point a, b, c, d;
  point(in, a);
  point(in, b);
  point(in, c);
  point(in, d);
  resbuf* list = nullptr;
  switch (in.ConsumeIntegralInRange<int>(0, 4)) {
  case 0: list = acutBuildList(RTDXF0, L"POINT", 8, layer, 10, a, 0); break;
  case 1: list = acutBuildList(RTDXF0, L"LINE", 8, layer, 10, a, 11, b, 0); break;
  case 2:
    list = acutBuildList(RTDXF0, L"3DFACE", 8, layer, 10, a, 11, b, 12, c, 13, in.ConsumeBool() ? c : d, 0);
    break;
  case 3:
    list = acutBuildList(RTDXF0, L"LWPOLYLINE", 8, layer, 90, static_cast<int32_t>(3), 70,
                         static_cast<short>(in.ConsumeBool() ? 1 : 0), 10, a, 10, b, 10, c, 0);
    break;
  default: {
    // A 3D polyline: head, vertices, end.
    resbuf* head = acutBuildList(RTDXF0, L"POLYLINE", 8, layer, 66, static_cast<short>(1), 70,
                                 static_cast<short>(8 | (in.ConsumeBool() ? 1 : 0)), 0);
    acdbEntMake(head);
    acutRelRb(head);
    const int n = in.ConsumeIntegralInRange<int>(0, 4);
    for (int i = 0; i < n; ++i) {
      ads_point v;
      point(in, v);
      resbuf* vertex = acutBuildList(RTDXF0, L"VERTEX", 8, layer, 10, v, 70, static_cast<short>(32), 0);
      acdbEntMake(vertex);
      acutRelRb(vertex);
    }
    list = acutBuildList(RTDXF0, L"SEQEND", 8, layer, 0);
    break;
  }
  }
  acdbEntMake(list);
  acutRelRb(list);
}

std::vector<std::array<int64_t, 2>> entityNames() {
  std::vector<std::array<int64_t, 2>> names;
  ads_name e;
  if (acdbEntNext(nullptr, e) != RTNORM) return names;
  do {
    names.push_back({e[0], e[1]});
  } while (names.size() < 64 && acdbEntNext(e, e) == RTNORM);
  return names;
}

resbuf* argumentItem(FuzzedDataProvider& in, const std::vector<std::array<int64_t, 2>>& names,
                     std::vector<std::array<int64_t, 2>>& sets) {
  static const short types[] = {RTSHORT, RTLONG, RTREAL, RTANG, RTSTR, RTPOINT, RT3DPOINT, RTENAME, RTPICKS,   RTLB,
                                RTLE,    RTDOTE, RTNIL,  RTT,   RTLB,  RTLE,    RTREAL,    RTSTR,   RT3DPOINT, RTORINT};
  short type = types[in.ConsumeIntegralInRange<size_t>(0, std::size(types) - 1)];
  if (in.ConsumeProbability<float>() < 0.02f) type = in.ConsumeIntegral<short>();
  resbuf* rb = acutNewRb(type);
  if (!rb) return nullptr;
  switch (type) {
  case RTSHORT:
    rb->resval.rint = in.ConsumeBool() ? in.ConsumeIntegralInRange<short>(-2, 12) : in.ConsumeIntegral<short>();
    break;
  case RTLONG:
    rb->resval.rlong = in.ConsumeBool() ? in.ConsumeIntegralInRange<int32_t>(-2, 12) : in.ConsumeIntegral<int32_t>();
    break;
  case RTREAL:
  case RTANG:
  case RTORINT: rb->resval.rreal = coordinate(in); break;
  case RTSTR: rb->resval.rstring = acutNewString(text(in).c_str()); break;
  case RTPOINT:
  case RT3DPOINT: point(in, rb->resval.rpoint); break;
  case RTENAME:
    if (!names.empty() && in.ConsumeIntegralInRange<int>(0, 5) != 0) {
      const auto& n = names[in.ConsumeIntegralInRange<size_t>(0, names.size() - 1)];
      rb->resval.rlname[0] = n[0];
      rb->resval.rlname[1] = n[1];
    } else {
      rb->resval.rlname[0] = in.ConsumeIntegral<int64_t>();
      rb->resval.rlname[1] = in.ConsumeIntegral<int64_t>();
    }
    break;
  case RTPICKS: {
    ads_name ss = {0, 0};
    if (in.ConsumeIntegralInRange<int>(0, 5) != 0 && acedSSGet(L"X", nullptr, nullptr, nullptr, ss) == RTNORM) {
      sets.push_back({ss[0], ss[1]});
    } else {
      ss[0] = in.ConsumeIntegral<int64_t>();
      ss[1] = in.ConsumeIntegral<int64_t>();
    }
    rb->resval.rlname[0] = ss[0];
    rb->resval.rlname[1] = ss[1];
    break;
  }
  default: break;
  }
  return rb;
}

void queueAnswers(FuzzedDataProvider& in, const std::vector<std::array<int64_t, 2>>& names) {
  simhost::clearAnswers();
  const int n = in.ConsumeIntegralInRange<int>(0, 6);
  for (int i = 0; i < n; ++i) {
    ads_point p;
    switch (in.ConsumeIntegralInRange<int>(0, 5)) {
    case 0:
      point(in, p);
      simhost::answerPoint(p);
      break;
    case 1: simhost::answerReal(coordinate(in)); break;
    case 2:
      point(in, p);
      if (!names.empty()) {
        const auto& e = names[in.ConsumeIntegralInRange<size_t>(0, names.size() - 1)];
        const ads_name name = {e[0], e[1]};
        simhost::answerPick(name, p);
      } else {
        simhost::answerNothing();
      }
      break;
    case 3: simhost::answerNothing(); break;
    case 4: simhost::answerNone(); break;
    default: simhost::answerCancel(); break;
    }
  }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  simhost::resetSession(true);
  std::wstring error;
  app = simhost::loadApplication(simhost::pluginBesideExecutable(L"main_arx"), simhost::Form::Arx, &error);
  if (!app) fail("cannot load main_arx: " + narrow(error));
  // A prompt loop that never ends is a hang of its own.
  simhost::setRunawayHandler([] { fail("runaway prompt loop"); });
  if (std::getenv("FUZZ_ALLOCATION_FAILURES")) {
    injecting = failing_allocator::target(simhost::applicationSymbol(app, "acrxEntryPoint"));
    // A call known to allocate shows that the plug-in's allocations are seen.
    failing_allocator::countOnly();
    simhost::evalLisp(L"(PuntInPolygon '(5 5) '((0 0 0) (10 0 0) (10 10 0)))");
    failing_allocator::off();
    if (!injecting || failing_allocator::counted() == 0) fail("cannot reach the plug-in's allocations");
    std::atexit(reportShortages);
  }
  return 0;
}

namespace {

// What one call allocated: the plug-in's own allocations and its calls of the
// host's allocation functions.
struct Allocations {
  long plugin = 0;
  long host = 0;
};

// Builds the drawing, the call and its answers from the input and runs the call
// in a new drawing, with the given shortage from the `from`-th allocation of
// its kind on; checks what it left behind. Without a shortage, counts what the
// call allocated (when injecting).
Allocations runCall(const uint8_t* data, size_t size, Shortage shortage, long from) {
  FuzzedDataProvider in(data, size);
  const int drawing = simhost::newDrawing();
  const simhost::Counters baseline = simhost::counters();

  const int entities = in.ConsumeIntegralInRange<int>(0, 12);
  for (int i = 0; i < entities; ++i) makeEntity(in);
  const auto names = entityNames();

  const int code = in.ConsumeIntegralInRange<int>(0, MAIN_LispFunctionCount - 1);
  const std::string name = narrow(MAIN_LispFunctions[code].name);
  if (in.ConsumeIntegralInRange<int>(0, 15) == 0) simhost::breakAtPoll(in.ConsumeIntegralInRange<int>(1, 50));

  std::vector<std::array<int64_t, 2>> sets;
  resbuf* chain = nullptr;
  resbuf** tail = &chain;
  const int items = in.ConsumeIntegralInRange<int>(0, 24);
  for (int i = 0; i < items; ++i) {
    resbuf* rb = argumentItem(in, names, sets);
    if (!rb) break;
    *tail = rb;
    tail = &rb->rbnext;
  }
  queueAnswers(in, names);

  if (injecting) {
    if (shortage == Shortage::Plugin) failing_allocator::failFrom(from);
    else failing_allocator::countOnly();
    simhost::refuseAllocationsFrom(shortage == Shortage::Host ? from : LONG_MAX);
  }
  const int escaped = simhost::escapedExceptions();
  // The argument chain passes to the plug-in, which releases it: the baseline was taken before it was built.
  const simhost::CallRecord call = simhost::invokeCode(app, code, chain);
  Allocations made;
  bool outOfMemory = false;
  if (injecting) {
    failing_allocator::off();
    made = {failing_allocator::counted(), simhost::allocationCalls()};
    if (shortage == Shortage::Plugin && failing_allocator::failed()) {
      ++pluginShortages;
      outOfMemory = true;
    }
    if (shortage == Shortage::Host && simhost::refusedAllocations() > 0) ++hostShortages;
    simhost::refuseAllocationsFrom(0);
  }
  if (simhost::escapedExceptions() != escaped) fail("exception escaped from " + name);
  if (outOfMemory && call.printed.find(L"\nError: not enough memory for " +
                                       std::wstring(MAIN_LispFunctions[code].name) + L".\n") == std::wstring::npos)
    fail(name + " ran out of memory without saying so: " + narrow(call.printed));

  for (const auto& s : sets) {
    const ads_name ss = {s[0], s[1]};
    acedSSFree(ss);
  }
  simhost::breakAtPoll(0);
  simhost::clearAnswers();
  const simhost::Counters after = simhost::counters();
  if (after != baseline) fail(name + " left host resources behind: " + narrow(simhost::describeDelta(baseline, after)));
  simhost::closeDrawing(drawing);
  simhost::clearEvents();
  return made;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!injecting) {
    runCall(data, size, Shortage::None, 0);
    return 0;
  }
  // The first three bytes choose the shortage and where it begins; the call runs
  // once to count its allocations, then again with the chosen one failing.
  if (size < 3) return 0;
  const Shortage shortage = static_cast<Shortage>(data[0] % 3);
  const long selector = data[1] | data[2] << 8;
  const Allocations counted = runCall(data + 3, size - 3, Shortage::None, 0);
  const long total = shortage == Shortage::Plugin ? counted.plugin : counted.host;
  if (shortage != Shortage::None && total > 0) runCall(data + 3, size - 3, shortage, 1 + selector % total);
  return 0;
}
