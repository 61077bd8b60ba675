// Selection sets: acedSSGet with filters, fences and crossing windows, and the
// set calls. Every set lists its entities in creation order.
#include <unordered_map>
#include "db/db.h"
#include "db/plan.h"
#include "db/wcmatch.h"
#include "simhost/selection.h"

namespace simhost::db {
namespace {

// Stored as the second word of every set name made here; findSet and isSetName use it to tell set
// names apart from other ads_name values.
constexpr int64_t kSetTag = 0x535354;

// Members are entity ids in the order they were added. Counted sets count toward the open-set
// limit and the shared live counter. number equals the set's map key.
struct SelSet {
  std::vector<int64_t> members;
  bool counted = false; // opened by a plug-in
  int64_t number = 0;
};

// State shared by the whole process, including injected faults. failNameAt and failNameSkip make
// acedSSName fail at one index. failNextGet makes the next ssGet return a given code once.
// failLength makes acedSSLength fail for one set number. The values -1 and 0 mean off.
struct SelState {
  std::unordered_map<int64_t, SelSet> sets;
  int64_t next = 1;
  bool noMatchError = false;
  int limit = 128;
  int failNameAt = -1;
  int failNameSkip = 0; // calls at that index let through before the failures start
  int failNextGet = 0;
  int64_t failLength = 0;
  bool spatialIndex = true;
};
SelState& state() {
  static SelState s;
  return s;
}

// A set name holds its map key in ss[0] and kSetTag in ss[1]. Freed or unknown numbers give null.
SelSet* findSet(const ads_name ss) {
  if (!ss || ss[1] != kSetTag) return nullptr;
  auto it = state().sets.find(ss[0]);
  return it == state().sets.end() ? nullptr : &it->second;
}

// The number of open counted sets is read from the shared live counters, not from the size of
// sets.
int openCounted() { return static_cast<int>(detail::liveCounters().selectionSets); }

// Only counted sets are limited. With the limit at 128 and 128 counted sets open, the next counted
// set fails and is logged, while uncounted sets are still made. Ids come from next and are never
// reused, so a freed set's name stays dead.
bool newSet(std::vector<int64_t> members, bool counted, ads_name out) {
  SelState& s = state();
  if (counted && openCounted() >= s.limit) {
    logEvent(EventKind::Fail, L"open selection set limit reached (" + std::to_wstring(s.limit) + L")");
    return false;
  }
  const int64_t id = s.next++;
  s.sets[id] = {std::move(members), counted, id};
  if (counted) ++detail::liveCounters().selectionSets;
  out[0] = id;
  out[1] = kSetTag;
  return true;
}

// ---- filters ---------------------------------------------------------------------------
struct Node {
  enum Kind { Test, Not, And, Or, Xor, XData } kind = Test;
  Item item;                      // Test
  std::vector<std::wstring> apps; // XData
  std::vector<Node> children;
};

bool parseTerms(const Items& f, size_t& k, std::vector<Node>& out, const std::wstring& closer, std::wstring& why);

// Parses one term starting at f[k] and leaves k just after it. A -4 item must open one of the four
// groups, whose children run up to the matching closer. NOT needs exactly one operand, XOR exactly
// two, and AND and OR at least one. A -3 item collects the 1001 items that follow it as patterns.
// Anything else is a plain test.
bool parseTerm(const Items& f, size_t& k, Node& n, std::wstring& why) {
  const Item& it = f[k];
  if (it.code == -4) {
    const std::wstring op = upper(it.s);
    struct {
      const wchar_t* open;
      const wchar_t* close;
      Node::Kind kind;
    } ops[] = {{L"<NOT", L"NOT>", Node::Not},
               {L"<AND", L"AND>", Node::And},
               {L"<OR", L"OR>", Node::Or},
               {L"<XOR", L"XOR>", Node::Xor}};
    for (auto& o : ops)
      if (op == o.open) {
        n.kind = o.kind;
        ++k;
        if (!parseTerms(f, k, n.children, o.close, why)) return false;
        if ((n.kind == Node::Not && n.children.size() != 1) || (n.kind == Node::Xor && n.children.size() != 2) ||
            n.children.empty()) {
          why = L"wrong number of operands for " + op;
          return false;
        }
        return true;
      }
    why = L"filter operator " + it.s + L" not supported";
    return false;
  }
  if (it.code == -3) {
    n.kind = Node::XData;
    ++k;
    while (k < f.size() && f[k].code == 1001) n.apps.push_back(f[k++].s);
    return true;
  }
  n.kind = Node::Test;
  n.item = it;
  ++k;
  return true;
}

// With an empty closer, parsing runs to the end of the list. A stray closer such as "AND>" is then
// parsed as a term and rejected as unsupported.
bool parseTerms(const Items& f, size_t& k, std::vector<Node>& out, const std::wstring& closer, std::wstring& why) {
  while (k < f.size()) {
    if (f[k].code == -4 && upper(f[k].s) == closer && !closer.empty()) {
      ++k;
      return true;
    }
    Node n;
    if (!parseTerm(f, k, n, why)) return false;
    out.push_back(std::move(n));
  }
  if (!closer.empty()) {
    why = L"missing " + closer;
    return false;
  }
  return true;
}

// Compares against the first item in the list that has the same code. When the code is absent the
// test fails, except that 6 reads as "BYLAYER", 62 as 256 and 67 as 0. So a filter of 62 = 256
// also matches entities that have no 62 item. Reals, all three point coordinates and names must be
// exactly equal.
bool testItem(const Items& list, const Item& want) {
  const int c = want.code;
  const Item* have = nullptr;
  for (const Item& it : list)
    if (it.code == c) {
      have = &it;
      break;
    }
  switch (detail::valueKind(c)) {
  case ValueKind::String: {
    const std::wstring value = have ? have->s.str() : (c == 6 ? std::wstring(L"BYLAYER") : std::wstring());
    if (!have && c != 6) return false;
    return wcMatch(value, want.s, true);
  }
  case ValueKind::Short:
  case ValueKind::Long: {
    int32_t v;
    if (have) v = have->i;
    else if (c == 62) v = 256;
    else if (c == 67) v = 0;
    else return false;
    return v == want.i;
  }
  case ValueKind::Real: return have && have->real() == want.real();
  case ValueKind::Point: return have && have->p[0] == want.p[0] && have->p[1] == want.p[1] && have->p[2] == want.p[2];
  case ValueKind::Name: return have && have->n[0] == want.n[0] && have->n[1] == want.n[1];
  default: return false;
  }
}

// An XData node needs every pattern to match at least one of the entity's applications. A -3 with
// no patterns therefore matches every entity.
bool eval(const Node& n, const Entity& e, const Items& list) {
  switch (n.kind) {
  case Node::Test: return testItem(list, n.item);
  case Node::XData:
    for (const auto& pattern : n.apps) {
      bool found = false;
      for (const XApp& x : e.xdata) found = found || wcMatch(x.app, pattern, true);
      if (!found) return false;
    }
    return true;
  case Node::Not: return !eval(n.children[0], e, list);
  case Node::And:
    for (const Node& c : n.children)
      if (!eval(c, e, list)) return false;
    return true;
  case Node::Or:
    for (const Node& c : n.children)
      if (eval(c, e, list)) return true;
    return false;
  case Node::Xor: return eval(n.children[0], e, list) != eval(n.children[1], e, list);
  }
  return false;
}

// Reads only the first two doubles; any z value is ignored.
bool readPoint(const void* p, P2& out) {
  if (!p) return false;
  const double* d = static_cast<const double*>(p);
  out = {d[0], d[1]};
  return true;
}

} // namespace

// Selects in the current drawing. Answers RTNORM with `members` filled.
static int select(const std::wstring& rawMode, const void* pt1, const void* pt2, const resbuf* filter,
                  std::vector<int64_t>& members, std::wstring& why) {
  // Case is ignored and one leading "_" is dropped, so "_c" means a crossing window. F reads a
  // resbuf chain of points, C reads two corners ordered into lo and hi, and X takes every entity,
  // including paper ones.
  Drawing* d = cur();
  if (!d) {
    why = L"no drawing";
    return RTERROR;
  }
  std::wstring mode = upper(rawMode);
  if (!mode.empty() && mode[0] == L'_') mode.erase(0, 1);
  std::vector<P2> fence;
  std::vector<double> fenceXY;
  P2 lo, hi;
  if (mode == L"F") {
    size_t count = 0;
    for (const resbuf* rb = static_cast<const resbuf*>(pt1); rb; rb = rb->rbnext) {
      // A chain longer than a million items is refused with the same message as a non-point item.
      if (++count > 1000000 || (rb->restype != RTPOINT && rb->restype != RT3DPOINT)) {
        why = L"fence items must be points";
        return RTERROR;
      }
      fence.push_back({rb->resval.rpoint[0], rb->resval.rpoint[1]});
      fenceXY.push_back(rb->resval.rpoint[0]);
      fenceXY.push_back(rb->resval.rpoint[1]);
    }
    if (fence.size() < 2) {
      why = L"a fence needs two points";
      return RTERROR;
    }
  } else if (mode == L"C") {
    P2 a, b;
    if (!readPoint(pt1, a) || !readPoint(pt2, b)) {
      why = L"a crossing window needs two corners";
      return RTERROR;
    }
    lo = {std::min(a.x, b.x), std::min(a.y, b.y)};
    hi = {std::max(a.x, b.x), std::max(a.y, b.y)};
  } else if (mode != L"X") {
    why = L"selection mode " + rawMode + L" not supported";
    return RTERROR;
  }
  Items f;
  std::vector<Node> terms;
  if (filter) {
    if (!readList(filter, f, why)) return RTERROR;
    size_t k = 0;
    if (!parseTerms(f, k, terms, L"", why)) return RTERROR;
  }
  // The plan test comes before the filter: it is far cheaper than building an
  // entity's list, and most entities of a large drawing fail it.
  const auto take = [&](const Entity& e) {
    if (e.erased) return;
    // Erased entities are never taken. F and C also skip paper entities.
    if (mode != L"X" && e.paper) return;
    if (mode == L"F" && !fenceHits(outlineOf(e), fence)) return;
    if (mode == L"C" && !windowHits(outlineOf(e), lo, hi)) return;
    if (!terms.empty()) {
      const Items list = entityList(e, nullptr);
      bool ok = true;
      // Top-level filter terms are combined with AND.
      for (const Node& n : terms) ok = ok && eval(n, e, list);
      if (!ok) return;
    }
    members.push_back(e.id);
  };
  // A window or fence tests only the entities whose boxes it reaches, in
  // creation order; the others fail the plan test. The index answers false for
  // a window or fence it cannot place (coordinates not finite or huge).
  std::vector<uint32_t> near;
  // lo and hi are set only in C mode; F ignores these arrays and passes fenceXY instead.
  const double wlo[2] = {lo.x, lo.y}, whi[2] = {hi.x, hi.y};
  if (mode != L"X" && state().spatialIndex &&
      (mode == L"C" ? d->spatial.window(*d, wlo, whi, near) : d->spatial.fence(*d, fenceXY, near))) {
    // near holds positions into d->entities, not entity ids.
    for (uint32_t pos : near) take(*d->entities[pos]);
    return RTNORM;
  }
  // Full scan in creation order. It is used for X, when the index is switched off, or when the
  // index cannot place the query.
  for (const auto& e : d->entities) take(*e);
  return RTNORM;
}

} // namespace simhost::db

namespace simhost {
using namespace db;

void setNoMatchError(bool error) { state().noMatchError = error; }
bool noMatchError() { return state().noMatchError; }
void setOpenSetLimit(int limit) { state().limit = limit; }
void setSpatialIndex(bool use) { state().spatialIndex = use; }
size_t spatialIndexBytes(const Drawing* dwg) { return dwg ? dwg->spatial.bytes() : 0; }
size_t spatialIndexBoxes(const Drawing* dwg) { return dwg ? dwg->spatial.boxes() : 0; }

// A pending failNextGet answer is returned once and cleared before any selection is made. An empty
// result is RTERROR only when noMatchError is set. Sets made for Lisp are uncounted; all others
// count toward the limit.
int ssGet(const ACHAR* mode, const void* pt1, const void* pt2, const resbuf* filter, ads_name ss, bool forLisp) {
  if (!ss) return RTERROR;
  if (state().failNextGet) {
    const int rc = state().failNextGet;
    state().failNextGet = 0;
    return rc;
  }
  std::vector<int64_t> members;
  std::wstring why;
  if (!mode || select(mode, pt1, pt2, filter, members, why) != RTNORM) {
    logEvent(EventKind::Other, L"acedSSGet refused: " + (mode ? why : std::wstring(L"no mode")));
    return RTERROR;
  }
  if (members.empty() && state().noMatchError) return RTERROR;
  return newSet(std::move(members), !forLisp, ss) ? RTNORM : RTERROR;
}

bool lispCopyOfSet(const ads_name in, ads_name out) {
  const SelSet* s = findSet(in);
  // The copy is a new uncounted set with the same members; the original set stays open.
  return s && newSet(s->members, false, out);
}

void releaseLispSet(const ads_name ss) {
  const SelSet* s = findSet(ss);
  // Only uncounted sets are released here; a counted set passed in is left open.
  if (s && !s->counted) state().sets.erase(ss[0]);
}

bool isSetName(const ads_name name) { return name && name[1] == kSetTag; }
bool setAlive(const ads_name ss) { return findSet(ss) != nullptr; }
// Returns ss[0] for any tagged name, even one that has been freed.
int64_t setNumber(const ads_name ss) { return isSetName(ss) ? ss[0] : 0; }

// acedSSName lets skip calls at index through, then fails every later call at that index until the
// faults are cleared.
void failSSNameAt(int index, int skip) {
  state().failNameAt = index;
  state().failNameSkip = skip;
}
void failNextSSGet(int answer) { state().failNextGet = answer; }
void failSSLengthOf(const ads_name ss) { state().failLength = ss ? ss[0] : 0; }
void clearSelectionFaults() {
  state().failNameAt = -1;
  state().failNameSkip = 0;
  state().failNextGet = 0;
  state().failLength = 0;
}

} // namespace simhost

using namespace simhost;
using namespace simhost::db;

int acedSSGet(const ACHAR* mode, const void* pt1, const void* pt2, const resbuf* filter, ads_name ss) {
  return ssGet(mode, pt1, pt2, filter, ss, false);
}

int acedSSLength(const ads_name ss, int32_t* len) {
  const SelSet* s = findSet(ss);
  // The fault matches by set number, so it only fires while a set with that number is open.
  if (!s || !len || (state().failLength && state().failLength == ss[0])) return RTERROR;
  *len = static_cast<int32_t>(s->members.size());
  return RTNORM;
}

int acedSSName(const ads_name ss, int32_t i, ads_name entres) {
  const SelSet* s = findSet(ss);
  // The range check comes before the fault check, so an out-of-range index fails without using up
  // a skip.
  if (!s || !entres || i < 0 || static_cast<size_t>(i) >= s->members.size()) return RTERROR;
  if (i == state().failNameAt) {
    if (state().failNameSkip <= 0) return RTERROR;
    --state().failNameSkip;
  }
  makeEntityName(s->members[static_cast<size_t>(i)], entres);
  return RTNORM;
}

// A name counts as given when it is non-null and not all zero, and a given entity must be found by
// lookup. With no set given, a new counted set is made, holding the entity or empty. With a set
// given, the entity is added once and the same name is returned; a set without an entity is an
// error.
int acedSSAdd(const ads_name ename, const ads_name sname, ads_name result) {
  if (!result) return RTERROR;
  const bool hasEnt = ename && (ename[0] || ename[1]);
  const bool hasSet = sname && (sname[0] || sname[1]);
  if (hasEnt && !lookup(ename)) return RTERROR;
  if (!hasSet) {
    std::vector<int64_t> members;
    if (hasEnt) members.push_back(ename[0]);
    return newSet(std::move(members), true, result) ? RTNORM : RTERROR;
  }
  SelSet* s = findSet(sname);
  if (!s || !hasEnt) return RTERROR;
  bool present = false;
  for (int64_t m : s->members) present = present || m == ename[0];
  if (!present) s->members.push_back(ename[0]);
  result[0] = sname[0];
  result[1] = sname[1];
  return RTNORM;
}

int acedSSFree(const ads_name sname) {
  SelSet* s = findSet(sname);
  if (!s) return RTERROR;
  // The live counter goes down only for counted sets, matching newSet, and the freed number is
  // never handed out again.
  if (s->counted) --detail::liveCounters().selectionSets;
  state().sets.erase(sname[0]);
  return RTNORM;
}
