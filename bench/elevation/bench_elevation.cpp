// ChElevAbsolut through simhost with the real plug-in on drawings of n survey
// points, each with one elevation label (every point changes and every label
// is rewritten), and, side by side on the label table of that drawing, the
// lookup of every point's labels through the handle index against the linear
// walk of the whole table for each point. Sizes may be given on the command
// line instead of 1e3, 1e4 and 3e4.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "elevation/elevation.h"
#include "simhost/drawing.h"
#include "simhost/testapi.h"

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

resbuf* StringItem(int code, const std::wstring& text) {
  resbuf* rb = acutNewRb(code);
  rb->resval.rstring = acutNewString(text.c_str());
  return rb;
}

// Appends one xdata application with one string to a list.
void AppendXdata(resbuf* list, const wchar_t* app, const std::wstring& value, bool marker) {
  resbuf* tail = list;
  while (tail->rbnext) tail = tail->rbnext;
  if (marker) tail = tail->rbnext = acutNewRb(-3);
  tail = tail->rbnext = StringItem(1001, app);
  tail->rbnext = StringItem(1000, value);
}

std::wstring LastHandle() {
  ads_name last;
  acdbEntLast(last);
  simhost::EntityInfo info;
  simhost::entityInfo(last, info);
  return info.handle;
}

struct Figures {
  long points = 0;
  double call = 0;
  double index = 0;
  double linear = 0;
  long matched = 0;
};

Figures Run(long n) {
  Figures f;
  f.points = n;
  simhost::resetSession(true);
  std::wstring error;
  if (!simhost::loadApplication(simhost::pluginBesideExecutable(L"main_arx"), simhost::Form::Arx, &error)) {
    std::fprintf(stderr, "cannot load main_arx: %ls\n", error.c_str());
    std::exit(2);
  }
  for (const wchar_t* app : {L"SARVIK_NR", L"SARVIK_ELEV", L"SARVIK_POINTHANDLE", L"SARVIK_LABEL"}) acdbRegApp(app);
  std::vector<std::wstring> handles;
  for (long k = 0; k < n; ++k) {
    const ads_point at = {static_cast<double>(k % 1000), static_cast<double>(k / 1000), 0.0};
    resbuf* point = acutBuildList(RTDXF0, L"POINT", 8, L"0", 10, at, 0);
    AppendXdata(point, L"SARVIK_NR", std::to_wstring(k), true);
    AppendXdata(point, L"SARVIK_ELEV", L"10.0", false);
    acdbEntMake(point);
    acutRelRb(point);
    handles.push_back(LastHandle());
    resbuf* label = acutBuildList(RTDXF0, L"TEXT", 8, L"0", 10, at, 40, 0.2, 1, L"10.0", 0);
    AppendXdata(label, L"SARVIK_POINTHANDLE", handles.back(), true);
    AppendXdata(label, L"SARVIK_LABEL", L"SARVIK_ELEV", false);
    acdbEntMake(label);
    acutRelRb(label);
  }
  simhost::evalLisp(L"(setq points (ssget \"X\" '((0 . \"POINT\"))))");

  auto start = Clock::now();
  simhost::evalLisp(L"(ChElevAbsolut points 12.5)");
  f.call = Since(start);

  // The label table of the drawing, then every point's labels looked up.
  ELEV_LABELS labels;
  MAIN_LoadElevLabelTable(labels);
  start = Clock::now();
  long matched = 0;
  for (const std::wstring& handle : handles) {
    const auto found = labels.byPointHandle.find(handle);
    if (found != labels.byPointHandle.end()) matched += static_cast<long>(found->second.size());
  }
  f.index = Since(start);
  start = Clock::now();
  long walked = 0;
  for (const std::wstring& handle : handles)
    for (const LABEL_RECORD& record : labels.records)
      if (handle == record.slot[LABEL_POINTHANDLE]) ++walked;
  f.linear = Since(start);
  f.matched = matched == walked ? matched : -1;
  return f;
}

} // namespace

int main(int argc, char** argv) {
  std::vector<long> sizes = {1000, 10000, 30000};
  if (argc > 1) {
    sizes.clear();
    for (int k = 1; k < argc; ++k) sizes.push_back(std::atol(argv[k]));
  }
  std::printf("%8s %14s %14s %14s %10s %10s\n", "points", "ChElevAbsolut", "index lookup", "linear walk", "walk/index",
              "matched");
  std::vector<Figures> all;
  for (long n : sizes) {
    const Figures f = Run(n);
    all.push_back(f);
    std::printf("%8ld %12.3f s %12.6f s %12.3f s %10.0f %10ld\n", f.points, f.call, f.index, f.linear,
                f.index > 0 ? f.linear / f.index : 0.0, f.matched);
  }
  std::printf("\ngrowth from one size to the next (ChElevAbsolut; a linear algorithm grows as the size)\n");
  for (size_t k = 1; k < all.size(); ++k)
    std::printf("%8ld -> %8ld: size x%.1f, ChElevAbsolut x%.1f, linear walk x%.1f\n", all[k - 1].points, all[k].points,
                static_cast<double>(all[k].points) / static_cast<double>(all[k - 1].points),
                all[k].call / all[k - 1].call, all[k].linear / all[k - 1].linear);
  return 0;
}
