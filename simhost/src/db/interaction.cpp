// The scripted user: prompts, picks, user breaks, alerts, temporary vectors,
// the progress meter and the configuration store.
#include "simhost/interaction.h"
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <new>
#include "db/numbers.h"
#include "documents.h"
#include "internal.h"

namespace simhost {
namespace {

// One scripted reply. Its kind says which fields are read: p for Point and Pick, real for Real,
// name for Pick. The default kind is None, so answerNone can push Answer{}.
struct Answer {
  enum Kind { Point, Real, Pick, Nothing, None, Cancel } kind = None;
  double p[3] = {0, 0, 0};
  double real = 0;
  int64_t name[2] = {0, 0};
};

// All scripted-user state. A breakAt or failAt of 0 turns that poll off. polls and emptyAnswers
// count from the last beginInteractionCall. A set runaway replaces the process exit in next.
// Vectors are kept per value of detail::currentDocument.
struct Interaction {
  std::deque<Answer> queue;
  int breakAt = 0;
  int failAt = 0; // the poll that throws
  int polls = 0;
  int emptyAnswers = 0;
  std::function<void()> runaway;
  std::map<int, std::vector<TempVector>> vectors; // by drawing
  std::map<std::wstring, std::wstring> cfg;
};
// A function-local static: one Interaction is made on first use and is shared by every entry point
// in this file.
Interaction& state() {
  static Interaction s;
  return s;
}

std::wstring pointText(const double* p) {
  return L"(" + shortestReal(p[0]) + L" " + shortestReal(p[1]) + L" " + shortestReal(p[2]) + L")";
}

// Takes the next answer; an empty queue answers Cancel and feeds the runaway guard.
Answer next(const std::wstring& prompt, const double* base) {
  std::wstring text = prompt;
  if (base) text += L" [base " + pointText(base) + L"]";
  logEvent(EventKind::Prompt, text);
  Interaction& s = state();
  Answer a;
  if (s.queue.empty()) {
    a.kind = Answer::Cancel;
    logEvent(EventKind::Other, L"answer: cancel (no scripted answer left)");
    // The guard fires only when the count reaches exactly 100 empty answers since the last
    // beginInteractionCall. If the handler returns, later empty prompts keep answering Cancel
    // without firing again.
    if (++s.emptyAnswers == 100) {
      logEvent(EventKind::Fail, L"runaway prompt loop");
      if (s.runaway) {
        s.runaway();
      } else {
        // std::_Exit skips the flushing that exit does, so buffered output is flushed by hand
        // before leaving with status 4.
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(4);
      }
    }
    return a;
  }
  // The answer is consumed whatever its kind. A caller that cannot use that kind returns RTERROR,
  // and the answer is gone.
  a = s.queue.front();
  s.queue.pop_front();
  switch (a.kind) {
  case Answer::Point: logEvent(EventKind::Other, L"answer: point " + pointText(a.p)); break;
  case Answer::Real: logEvent(EventKind::Other, L"answer: real " + shortestReal(a.real)); break;
  case Answer::Pick: logEvent(EventKind::Other, L"answer: pick at " + pointText(a.p)); break;
  case Answer::Nothing: logEvent(EventKind::Other, L"answer: nothing picked"); break;
  case Answer::None: logEvent(EventKind::Other, L"answer: none"); break;
  case Answer::Cancel: logEvent(EventKind::Other, L"answer: cancel"); break;
  }
  return a;
}

void push(const Answer& a) { state().queue.push_back(a); }

} // namespace

// Answers are appended at the back and prompts take from the front, so they are used in the order
// given.
void answerPoint(const ads_point pt) {
  Answer a;
  a.kind = Answer::Point;
  for (int k = 0; k < 3; ++k) a.p[k] = pt[k];
  push(a);
}
void answerReal(double value) {
  Answer a;
  a.kind = Answer::Real;
  a.real = value;
  push(a);
}
void answerPick(const ads_name ent, const ads_point pt) {
  Answer a;
  a.kind = Answer::Pick;
  a.name[0] = ent[0];
  a.name[1] = ent[1];
  for (int k = 0; k < 3; ++k) a.p[k] = pt[k];
  push(a);
}
void answerNothing() {
  Answer a;
  a.kind = Answer::Nothing;
  push(a);
}
void answerNone() { push(Answer{}); }
void answerCancel() {
  Answer a;
  a.kind = Answer::Cancel;
  push(a);
}
void clearAnswers() { state().queue.clear(); }
size_t pendingAnswers() { return state().queue.size(); }

// Run before each scripted call. The poll numbers given to breakAtPoll and failAtPoll then count
// from 1 within that call, and the runaway count starts over.
void beginInteractionCall() {
  state().polls = 0;
  state().emptyAnswers = 0;
}
void breakAtPoll(int k) { state().breakAt = k; }
void failAtPoll(int k) { state().failAt = k; }
int breakPolls() { return state().polls; }
void setRunawayHandler(std::function<void()> handler) { state().runaway = std::move(handler); }

// Returns a copy. The [] lookup makes an empty list for the current document when it has none yet.
std::vector<TempVector> temporaryVectors() { return state().vectors[detail::currentDocument()]; }

void clearConfiguration() { state().cfg.clear(); }

// Adds to the entries already held. Each line is split at its first '=', so "a=b=c" gives key "a"
// and value "b=c". Lines without '=' are skipped, a repeated key keeps its last value, and a
// trailing CR is dropped so CRLF files read the same.
bool loadConfiguration(const std::wstring& path) {
  std::ifstream in{std::filesystem::path(path)};
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    state().cfg[std::wstring(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(eq))] =
        std::wstring(line.begin() + static_cast<std::ptrdiff_t>(eq) + 1, line.end());
  }
  return true;
}

// Entries are written in key order, one "key=value" line each. A character above 127 is written as
// '?', so such an entry does not read back the same.
bool saveConfiguration(const std::wstring& path) {
  std::ofstream out{std::filesystem::path(path)};
  if (!out) return false;
  for (const auto& [k, v] : state().cfg) {
    std::string line;
    for (wchar_t c : k + L"=" + v) line += c < 128 ? static_cast<char>(c) : '?';
    out << line << "\n";
  }
  return static_cast<bool>(out);
}

} // namespace simhost

using namespace simhost;

// Only a Point answer fills result. None gives RTNONE, and Cancel (also from an empty queue) gives
// RTCAN. Any other kind, or a Point with a null result, gives RTERROR.
int acedGetPoint(const ads_point base, const ACHAR* prompt, ads_point result) {
  const Answer a = next(prompt ? prompt : L"", base);
  switch (a.kind) {
  case Answer::Point:
    if (!result) return RTERROR;
    for (int k = 0; k < 3; ++k) result[k] = a.p[k];
    return RTNORM;
  case Answer::None: return RTNONE;
  case Answer::Cancel: return RTCAN;
  default: return RTERROR;
  }
}

int acedGetReal(const ACHAR* prompt, ads_real* result) {
  const Answer a = next(prompt ? prompt : L"", nullptr);
  switch (a.kind) {
  case Answer::Real:
    if (!result) return RTERROR;
    *result = a.real;
    return RTNORM;
  case Answer::None: return RTNONE;
  case Answer::Cancel: return RTCAN;
  default: return RTERROR;
  }
}

// Needs both outputs for a Pick. A Nothing answer, like a Point or a Real, gives RTERROR.
int acedEntSel(const ACHAR* prompt, ads_name entres, ads_point ptres) {
  const Answer a = next(prompt ? prompt : L"", nullptr);
  switch (a.kind) {
  case Answer::Pick:
    if (!entres || !ptres) return RTERROR;
    entres[0] = a.name[0];
    entres[1] = a.name[1];
    for (int k = 0; k < 3; ++k) ptres[k] = a.p[k];
    return RTNORM;
  case Answer::None: return RTNONE;
  case Answer::Cancel: return RTCAN;
  default: return RTERROR;
  }
}

// Each call is one poll. The fail poll throws once, at exactly that count. From breakAt on, every
// poll reports a break, but only the first is logged: with breakAt 3, polls 1 and 2 return 0, poll
// 3 logs and returns 1, and poll 4 returns 1.
int acedUsrBrk() {
  Interaction& s = state();
  ++s.polls;
  if (s.failAt > 0 && s.polls == s.failAt) throw std::bad_alloc();
  const bool brk = s.breakAt > 0 && s.polls >= s.breakAt;
  if (brk && s.polls == s.breakAt) logEvent(EventKind::Other, L"user break at poll " + std::to_wstring(s.polls));
  return brk ? 1 : 0;
}

int acedGrDraw(const ads_point from, const ads_point to, int color, int hl) {
  if (!from || !to) return RTERROR;
  TempVector v;
  for (int k = 0; k < 3; ++k) {
    v.from[k] = from[k];
    v.to[k] = to[k];
  }
  v.color = color;
  v.highlight = hl;
  // Only the display changes: a vector that cannot be held is not drawn, and nothing is thrown.
  try {
    state().vectors[detail::currentDocument()].push_back(v);
  } catch (...) {
    return RTERROR;
  }
  detail::logIfPossible(EventKind::GrDraw, [&] {
    return pointText(from) + L" " + pointText(to) + L" colour " + std::to_wstring(color) + L" highlight " +
           std::to_wstring(hl);
  });
  return RTNORM;
}

int acedRedraw(const ads_name ent, int mode) {
  detail::logIfPossible(EventKind::Redraw, [&] { return L"mode " + std::to_wstring(mode) + (ent ? L" entity" : L""); });
  // Only a null name, or one whose two words are both 0, clears the current document's vectors;
  // any other name is just logged.
  if (!ent || (ent[0] == 0 && ent[1] == 0)) {
    // Clears the vectors of a document that has some (looking up allocates nothing).
    auto& vectors = state().vectors;
    const auto drawn = vectors.find(detail::currentDocument());
    if (drawn != vectors.end()) drawn->second.clear();
  }
  return RTNORM;
}

int acedAlert(const ACHAR* text) {
  logEvent(EventKind::Alert, text ? text : L"");
  return RTNORM;
}

int acedSetStatusBarProgressMeter(const ACHAR* label, int minPos, int maxPos) {
  logEvent(EventKind::Progress, L"start \"" + std::wstring(label ? label : L"") + L"\" " + std::to_wstring(minPos) +
                                    L" " + std::to_wstring(maxPos));
  // The counter is set to 1, not incremented, so repeated starts count as one meter and a single
  // restore clears it.
  detail::liveCounters().progressMeters = 1;
  return 0;
}

int acedSetStatusBarProgressMeterPos(int pos) noexcept {
  detail::logIfPossible(EventKind::Progress, [pos] { return L"position " + std::to_wstring(pos); });
  return 0;
}

void acedRestoreStatusBar() noexcept {
  detail::liveCounters().progressMeters = 0;
  detail::logIfPossible(EventKind::Progress, [] { return std::wstring(L"restore"); });
}

// The value must fit with its terminator: "abc" needs a len of at least 4, and a len of 3 is
// refused and logged as refused. A missing key is refused the same way. A null sym returns RTERROR
// before anything is logged.
int acedGetCfg(const ACHAR* sym, ACHAR* val, int len) {
  if (!sym) return RTERROR;
  auto it = state().cfg.find(sym);
  const bool fits = it != state().cfg.end() && val && len > 0 && it->second.size() + 1 <= static_cast<size_t>(len);
  logEvent(EventKind::Cfg, L"get " + std::wstring(sym) + (fits ? L" = " + it->second : L" refused"));
  if (!fits) return RTERROR;
  std::wcsncpy(val, it->second.c_str(), it->second.size() + 1);
  return RTNORM;
}

int acedSetCfg(const ACHAR* sym, const ACHAR* val) {
  if (!sym || !val) return RTERROR;
  state().cfg[sym] = val;
  logEvent(EventKind::Cfg, L"set " + std::wstring(sym) + L" = " + val);
  return RTNORM;
}

#include "simhost/commands.h"
#include "simhost/drawing.h"
#include "simhost/selection.h"

namespace simhost::detail {
// Puts the queued answers, the poll triggers, the runaway handler and the configuration back to
// their defaults, along with the folder, selection, database and log settings. The poll counters
// and the temporary vectors are left as they are.
void resetDrawingSide() {
  clearAnswers();
  breakAtPoll(0);
  failAtPoll(0);
  setRunawayHandler(nullptr);
  clearConfiguration();
  clearSupportFolders();
  setNoMatchError(false);
  setOpenSetLimit(128);
  clearSelectionFaults();
  clearDatabaseFaults();
  failLogFrom(0);
}
} // namespace simhost::detail
