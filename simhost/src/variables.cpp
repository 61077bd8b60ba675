// Host variables (acedGetVar / acedSetVar): per-drawing and session values,
// names compared without case; an unknown name or a value of the wrong type
// answers RTERROR. Other parts of simhost can take a variable over with
// defineVariable (for example CLAYER, which needs the layer table).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <map>
#include "session.h"
#include "variables.h"
#include "simhost/testapi.h"

using namespace simhost;
using namespace simhost::detail;

namespace {

// Session values are shared by every drawing, and Drawing values are kept per document. Computed
// variables have no storage at all, and storage answers null for them.
enum class Scope { Session, Drawing, Computed };

// type must match exactly for acedSetVar. readOnly and accept are checked only by acedSetVar, so
// storeVariable ignores both. accept is an optional rule on the value.
struct VarDef {
  short type;
  Scope scope;
  bool readOnly;
  VarValue initial;
  bool (*accept)(const VarValue&) = nullptr;
};

VarValue shortValue(short v) {
  VarValue x;
  x.type = RTSHORT;
  x.i = v;
  return x;
}
VarValue realValue(double v) {
  VarValue x;
  x.type = RTREAL;
  x.r = v;
  return x;
}
VarValue pointValue(short type, double a, double b, double c) {
  VarValue x;
  x.type = type;
  x.pt[0] = a;
  x.pt[1] = b;
  x.pt[2] = c;
  return x;
}
VarValue stringValue(const std::wstring& s) {
  VarValue x;
  x.type = RTSTR;
  x.s = s;
  return x;
}

double nowJulian() {
  using namespace std::chrono;
  const double seconds = duration<double>(system_clock::now().time_since_epoch()).count();
  // Adds 2440587.5, the Julian day of the Unix epoch at 00:00 UTC, to the days elapsed since then.
  // For example, 86400 seconds after the epoch gives 2440588.5.
  return seconds / 86400.0 + 2440587.5;
}

// defs is a fixed table. Session and per-drawing values are made from a definition's initial value
// on first access, and overrides replace the table for a name.
struct Variables {
  std::map<std::wstring, VarDef> defs; // by upper-case name
  std::map<std::wstring, VarValue> session;
  std::map<DocId, std::map<std::wstring, VarValue>> drawings;
  std::map<std::wstring, std::pair<VariableGetter, VariableSetter>> overrides;

  Variables() {
    defs[L"USERI1"] = {RTSHORT, Scope::Drawing, false, shortValue(0)};
    defs[L"LUPREC"] = {RTSHORT, Scope::Drawing, false, shortValue(4),
                       [](const VarValue& v) { return v.i >= 0 && v.i <= 8; }};
    defs[L"ROLLOVERTIPS"] = {RTSHORT, Scope::Session, false, shortValue(1),
                             [](const VarValue& v) { return v.i == 0 || v.i == 1; }};
    // CLAYER accepts only the layer name "0", in any case.
    defs[L"CLAYER"] = {RTSTR, Scope::Drawing, false, stringValue(L"0"),
                       [](const VarValue& v) { return upperName(v.s) == L"0"; }};
    defs[L"VIEWSIZE"] = {RTREAL, Scope::Drawing, true, realValue(100.0)};
    defs[L"VIEWCTR"] = {RT3DPOINT, Scope::Drawing, true, pointValue(RT3DPOINT, 0, 0, 0)};
    defs[L"SCREENSIZE"] = {RTPOINT, Scope::Session, true, pointValue(RTPOINT, 800, 600, 0)};
    defs[L"ACADVER"] = {RTSTR, Scope::Session, true, stringValue(L"24.0 simhost")};
    defs[L"TDUCREATE"] = {RTREAL, Scope::Drawing, true, realValue(0)};
    defs[L"CDATE"] = {RTREAL, Scope::Computed, true, realValue(0)};
  }

  static std::wstring upperName(const std::wstring& s) { return lisp::upper(s); }
};

Variables& vars() {
  static Variables v;
  return v;
}

// The first hook stamps a new drawing's TDUCREATE with the current Julian date. The fourth hook
// drops all of that drawing's values.
const int g_hooks = addDocumentHooks({
    [](DocId doc) { vars().drawings[doc][L"TDUCREATE"] = realValue(nowJulian()); },
    nullptr,
    nullptr,
    [](DocId doc) { vars().drawings.erase(doc); },
});

// Builds a UTC value shaped as YYYYMMDD.HHMMSSmmm. The time 14:07:09.250, for example, gives
// 140709.25, which adds 0.14070925 to the day number.
double calendarDate() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t t = system_clock::to_time_t(now);
  std::tm tm{};
#if defined(_WIN32)
  gmtime_s(&tm, &t);
#else
  gmtime_r(&t, &tm);
#endif
  const long ms = static_cast<long>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  const double day = (tm.tm_year + 1900) * 10000.0 + (tm.tm_mon + 1) * 100.0 + tm.tm_mday;
  const double time = tm.tm_hour * 1e4 + tm.tm_min * 1e2 + tm.tm_sec + ms / 1000.0;
  return day + time / 1e6;
}

// Makes the slot from the definition's initial value the first time it is needed. It answers null
// for a Drawing variable when there is no current drawing (0), and for a Computed variable.
VarValue* storage(const std::wstring& name, const VarDef& def) {
  Variables& v = vars();
  if (def.scope == Scope::Session) {
    auto it = v.session.find(name);
    if (it == v.session.end()) it = v.session.emplace(name, def.initial).first;
    return &it->second;
  }
  if (def.scope == Scope::Drawing) {
    const DocId doc = currentDocument();
    if (doc == 0) return nullptr;
    auto& m = v.drawings[doc];
    auto it = m.find(name);
    if (it == m.end()) it = m.emplace(name, def.initial).first;
    return &it->second;
  }
  return nullptr;
}

// The item's type must equal the wanted type exactly, so an RTPOINT is refused for an RT3DPOINT
// variable. A null string is also refused. An RTPOINT value keeps 0 as its third coordinate.
bool readItem(const resbuf* rb, short wanted, VarValue& out) {
  if (!rb || rb->restype != wanted) return false;
  out.type = wanted;
  switch (wanted) {
  case RTSHORT: out.i = rb->resval.rint; break;
  case RTREAL: out.r = rb->resval.rreal; break;
  case RTPOINT:
  case RT3DPOINT:
    for (int k = 0; k < 3; ++k) out.pt[k] = rb->resval.rpoint[k];
    if (wanted == RTPOINT) out.pt[2] = 0;
    break;
  case RTSTR:
    if (!rb->resval.rstring) return false;
    out.s = rb->resval.rstring;
    break;
  default: return false;
  }
  return true;
}

} // namespace

namespace simhost::detail {

// A later call for the same name replaces the earlier pair. An empty getter or setter leaves that
// direction to the variable table.
void defineVariable(const std::wstring& name, VariableGetter get, VariableSetter set) {
  vars().overrides[lisp::upper(name)] = {std::move(get), std::move(set)};
}

bool storeVariable(const std::wstring& name, const VarValue& value) { return storeVariables({{name, value}}); }

// A duplicate name takes the later value. Slots made in the first pass hold only initial values,
// so a failure leaves every visible value unchanged.
bool storeVariables(const std::vector<std::pair<std::wstring, VarValue>>& values) {
  // Every slot and copy first; the values go in only when all are there.
  std::vector<std::pair<VarValue*, VarValue>> ready;
  ready.reserve(values.size());
  for (const auto& [name, value] : values) {
    const std::wstring key = lisp::upper(name);
    auto d = vars().defs.find(key);
    if (d == vars().defs.end() || d->second.type != value.type) return false;
    VarValue* slot = storage(key, d->second);
    if (!slot) return false;
    ready.emplace_back(slot, value);
  }
  for (auto& [slot, value] : ready) *slot = std::move(value);
  return true;
}

bool loadVariable(const std::wstring& name, VarValue& out) {
  const std::wstring key = lisp::upper(name);
  auto d = vars().defs.find(key);
  if (d == vars().defs.end()) return false;
  // CDATE is computed fresh on every read, because storage has no slot for a Computed variable.
  if (key == L"CDATE") {
    out = realValue(calendarDate());
    return true;
  }
  VarValue* slot = storage(key, d->second);
  if (!slot) return false;
  out = *slot;
  return true;
}

// Definitions and overrides stay in place; each value returns to its initial value on next access.
void resetVariables() {
  vars().session.clear();
  vars().drawings.clear();
}

} // namespace simhost::detail

// Goes through storeVariable, so the readOnly flag, the accept rule and any override are all
// bypassed.
bool simhost::setStringVariable(const std::wstring& name, const std::wstring& value) {
  return storeVariable(name, stringValue(value));
}

// An override's getter takes precedence; otherwise the value comes from the table. Read-only
// variables can be read too.
int acedGetVar(const ACHAR* sym, resbuf* result) {
  if (!sym || !result) return RTERROR;
  const std::wstring key = lisp::upper(sym);
  auto o = vars().overrides.find(key);
  if (o != vars().overrides.end() && o->second.first) return o->second.first(result) ? RTNORM : RTERROR;
  VarValue v;
  if (!loadVariable(key, v)) return RTERROR;
  result->restype = v.type;
  switch (v.type) {
  case RTSHORT: result->resval.rint = v.i; break;
  case RTREAL: result->resval.rreal = v.r; break;
  case RTPOINT:
  case RT3DPOINT:
    for (int k = 0; k < 3; ++k) result->resval.rpoint[k] = v.pt[k];
    break;
  case RTSTR: result->resval.rstring = newString(v.s); break; // the caller frees it (acutDelString)
  default: return RTERROR;
  }
  return RTNORM;
}

int acedSetVar(const ACHAR* sym, const resbuf* val) {
  if (!sym || !val) return RTERROR;
  const std::wstring key = lisp::upper(sym);
  // Both lines are ready, and room for one, before anything is set.
  const std::wstring head = L"acedSetVar " + key + L" answered ";
  const std::wstring done = head + std::to_wstring(RTNORM), refused = head + std::to_wstring(RTERROR);
  // Only the choice between the two ready lines happens after the value has been stored.
  reserveEvents(1, std::max(done.size(), refused.size()));
  auto o = vars().overrides.find(key);
  int answer = RTERROR;
  if (o != vars().overrides.end() && o->second.second) {
    answer = o->second.second(val) ? RTNORM : RTERROR;
  } else {
    auto d = vars().defs.find(key);
    VarValue v;
    // A value is stored only when the variable is known, is not read-only, the item has exactly
    // its type, and the accept rule, if any, passes.
    if (d != vars().defs.end() && !d->second.readOnly && readItem(val, d->second.type, v) &&
        (!d->second.accept || d->second.accept(v)))
      answer = storeVariable(key, v) ? RTNORM : RTERROR;
  }
  logEvent(EventKind::Other, answer == RTNORM ? done : refused);
  return answer;
}
