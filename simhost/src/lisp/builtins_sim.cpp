// simhost's own LISP hooks for scripts and checks (prefix sim:): drawing files,
// scripted answers and breaks, settings and faults of the drawing side.
#include "db/db.h"
#include "lisp/eval.h"
#include "lisp/points.h"
#include "session.h"
#include "simhost/drawing.h"
#include "simhost/dxf.h"
#include "simhost/interaction.h"
#include "simhost/registry.h"
#include "simhost/selection.h"
#include "variables.h"

namespace simhost::lisp {
namespace {

// Upper-cases the text, so 'cancel, "cancel" and "Cancel" all match the same keyword.
std::wstring symOrString(const V& v) {
  if (v && (v->kind == Kind::Sym || v->kind == Kind::Str)) return upper(v->s);
  throw LispError(L"bad argument type: symbol or string expected, got " + show(v));
}

const bool g_defined = [] {
  defineBuiltin(L"sim:open", [](const std::vector<V>& a) {
    argCount(a, 1, 1);
    std::wstring why;
    const int d = openDrawingFile(stringArg(a, 0), &why);
    // A zero drawing id means failure, and `why` carries the reason into the error.
    if (!d) throw LispError(L"cannot open " + stringArg(a, 0) + L": " + why);
    return mkInt(d);
  });
  defineBuiltin(L"sim:save", [](const std::vector<V>& a) {
    argCount(a, 1, 1);
    std::wstring why;
    if (!saveDrawingFile(0, stringArg(a, 0), &why)) throw LispError(L"cannot save " + stringArg(a, 0) + L": " + why);
    return mkT();
  });
  // (sim:answer item...): a point list, a real or integer, (entity point) for a
  // pick, or the symbols nothing, none and cancel.
  defineBuiltin(L"sim:answer", [](const std::vector<V>& a) {
    // Each argument queues one answer in order. Numbers are checked first, then symbols, then
    // (entity point) picks, and plain point lists last. nil fails every test and raises the
    // unknown-answer error.
    for (const V& v : a) {
      ads_point p;
      if (v && isNumber(v)) {
        answerReal(numberValue(v));
      } else if (v && v->kind == Kind::Sym) {
        const std::wstring s = v->s;
        if (s == L"NOTHING") answerNothing();
        else if (s == L"NONE") answerNone();
        else if (s == L"CANCEL") answerCancel();
        else throw LispError(L"sim:answer: unknown answer " + show(v));
      } else if (v && v->kind == Kind::Cons && first(v) && first(v)->kind == Kind::Ename) {
        // A pick needs a point as its second element; any elements after it are not read.
        if (!rest(v) || !pointOf(first(rest(v)), p)) throw LispError(L"sim:answer: a pick is (entity point)");
        answerPick(first(v)->name, p);
      } else if (pointOf(v, p)) {
        answerPoint(p);
      } else {
        throw LispError(L"sim:answer: unknown answer " + show(v));
      }
    }
    // Answers how many answers are now waiting, cast to a 32-bit integer.
    return mkInt(static_cast<int32_t>(pendingAnswers()));
  });
  defineBuiltin(L"sim:break", [](const std::vector<V>& a) {
    argCount(a, 1, 1);
    if (!a[0] || a[0]->kind != Kind::Int) throw LispError(L"bad argument type: fixnump " + show(a[0]));
    breakAtPoll(a[0]->i);
    return a[0];
  });
  defineBuiltin(L"sim:nomatch", [](const std::vector<V>& a) {
    argCount(a, 1, 1);
    const std::wstring m = symOrString(a[0]);
    // Only two settings exist: ERROR turns the no-match error on and EMPTY turns it off.
    if (m != L"EMPTY" && m != L"ERROR") throw LispError(L"sim:nomatch: empty or error");
    setNoMatchError(m == L"ERROR");
    return a[0];
  });
  // (sim:reg "HKLM" "key path" "value name" "data")
  defineBuiltin(L"sim:reg", [](const std::vector<V>& a) {
    argCount(a, 4, 4);
    const std::wstring root = upper(stringArg(a, 0));
    simreg::Root r;
    // Root names are upper-cased first, so the short and the full spelling match in any case.
    if (root == L"HKLM" || root == L"HKEY_LOCAL_MACHINE") r = simreg::LocalMachine;
    else if (root == L"HKCU" || root == L"HKEY_CURRENT_USER") r = simreg::CurrentUser;
    else throw LispError(L"sim:reg: unknown root " + root);
    std::vector<unsigned char> bytes;
    // The data is stored as two little-endian bytes per character, keeping only the low 16 bits,
    // with the terminating zero included. For example, "A" becomes 41 00 00 00.
    for (wchar_t c : stringArg(a, 3) + std::wstring(1, L'\0')) {
      bytes.push_back(static_cast<unsigned char>(static_cast<uint32_t>(c) & 0xFF));
      bytes.push_back(static_cast<unsigned char>((static_cast<uint32_t>(c) >> 8) & 0xFF));
    }
    if (!setRegistryValue(r, stringArg(a, 1), stringArg(a, 2), simreg::kString, bytes))
      throw LispError(L"sim:reg: cannot write");
    return mkT();
  });
  // (sim:view (cx cy) size [(width height)]): the current view and the screen size.
  defineBuiltin(L"sim:view", [](const std::vector<V>& a) {
    argCount(a, 2, 3);
    ads_point c, screen;
    // The centre needs only x and y, and the size must be a positive number.
    if (!pointOf(a[0], c) || !isNumber(a[1]) || numberValue(a[1]) <= 0)
      throw LispError(L"sim:view: centre point and positive size expected");
    detail::VarValue v;
    v.type = RT3DPOINT;
    v.pt[0] = c[0];
    v.pt[1] = c[1];
    detail::storeVariable(L"VIEWCTR", v);
    // v is reset before each reuse so fields set for the previous type do not carry into the next
    // store.
    v = {};
    v.type = RTREAL;
    v.r = numberValue(a[1]);
    detail::storeVariable(L"VIEWSIZE", v);
    if (a.size() == 3) {
      // The screen size needs positive width and height; any third number is ignored.
      if (!pointOf(a[2], screen) || screen[0] <= 0 || screen[1] <= 0) throw LispError(L"sim:view: screen size");
      v = {};
      v.type = RTPOINT;
      v.pt[0] = screen[0];
      v.pt[1] = screen[1];
      detail::storeVariable(L"SCREENSIZE", v);
    }
    // The logged view always shows z as 0.0, matching the two coordinates stored.
    logEvent(EventKind::View, L"(" + showReal(c[0]) + L" " + showReal(c[1]) + L" 0.0) " + showReal(numberValue(a[1])) +
                                  L" (set by sim:view)");
    return mkT();
  });
  // (sim:handle "1F"): the entity with that handle in the current drawing.
  defineBuiltin(L"sim:handle", [](const std::vector<V>& a) {
    argCount(a, 1, 1);
    ads_name e;
    // The handle is looked up in the active database; an unknown handle gives nil.
    return entityByHandle(activeDatabase(), stringArg(a, 0), e) ? mkName(Kind::Ename, e) : V();
  });
  // (sim:fault 'name args...): ssget (error|cancel), ssname k, entget <entity>,
  // entmake n, entmod n, clear.
  defineBuiltin(L"sim:fault", [](const std::vector<V>& a) {
    argCount(a, 1, 2);
    const std::wstring f = symOrString(a[0]);
    const V arg = a.size() > 1 ? a[1] : V();
    // Used by the count-based faults; it throws unless the second argument is an integer.
    auto count = [&] {
      if (!arg || arg->kind != Kind::Int) throw LispError(L"sim:fault " + f + L": a count is expected");
      return arg->i;
    };
    if (f == L"SSGET") {
      // 'cancel makes the next ssget answer RTCAN, and any other symbol or string makes it
      // RTERROR. A missing argument throws in symOrString.
      const std::wstring m = symOrString(arg);
      failNextSSGet(m == L"CANCEL" ? RTCAN : RTERROR);
    } else if (f == L"SSNAME") {
      failSSNameAt(count());
    } else if (f == L"ENTGET") {
      if (!arg || arg->kind != Kind::Ename) throw LispError(L"sim:fault entget: an entity is expected");
      failEntGetFor(arg->name);
    } else if (f == L"ENTMAKE") {
      refuseEntMake(count());
    } else if (f == L"ENTMOD") {
      refuseEntMod(count());
    } else if (f == L"CLEAR") {
      // Clears the database faults and the selection faults together.
      clearDatabaseFaults();
      clearSelectionFaults();
    } else {
      throw LispError(L"sim:fault: unknown fault " + f);
    }
    return mkT();
  });
  // Drawings: (sim:new) opens an empty one; (sim:close [id]) closes one (the
  // current one by default); (sim:current [id]) answers or chooses the current one.
  defineBuiltin(L"sim:new", [](const std::vector<V>& a) {
    argCount(a, 0, 0);
    return mkInt(newDrawing());
  });
  defineBuiltin(L"sim:close", [](const std::vector<V>& a) {
    argCount(a, 0, 1);
    // No argument or nil closes the current drawing. A non-integer becomes -1, which, like 0,
    // fails the d > 0 test and gives nil.
    const int d = a.empty() || !a[0] ? currentDrawing() : (a[0]->kind == Kind::Int ? a[0]->i : -1);
    return d > 0 && closeDrawing(d) ? mkT() : V();
  });
  defineBuiltin(L"sim:current", [](const std::vector<V>& a) {
    argCount(a, 0, 1);
    if (!a.empty() && a[0]) {
      if (a[0]->kind != Kind::Int) throw LispError(L"bad argument type: fixnump " + show(a[0]));
      // When the host refuses the new current drawing, the function answers nil instead of an id.
      if (!setCurrentDrawing(a[0]->i)) return V();
    }
    const int d = currentDrawing();
    // A current drawing id of 0 is reported as nil.
    return d ? mkInt(d) : V();
  });
  // (sim:cfg key [value]): reads or writes the configuration store.
  defineBuiltin(L"sim:cfg", [](const std::vector<V>& a) {
    argCount(a, 1, 2);
    const std::wstring& key = stringArg(a, 0);
    if (a.size() == 2) {
      // The result of the write is not checked; the value given is answered as is.
      acedSetCfg(key.c_str(), stringArg(a, 1).c_str());
      return a[1];
    }
    // The read goes through a 4096-character buffer; a missing key gives nil.
    std::vector<ACHAR> buf(4096);
    return acedGetCfg(key.c_str(), buf.data(), static_cast<int>(buf.size())) == RTNORM ? mkStr(buf.data()) : V();
  });
  // (sim:leaks): the live counters as ((name . count) ...).
  defineBuiltin(L"sim:leaks", [](const std::vector<V>& a) {
    argCount(a, 0, 0);
    const Counters c = counters();
    // Counters are listed in this fixed order, and each long count is cast to a 32-bit integer.
    const std::pair<const wchar_t*, long> items[] = {{L"resbufs", c.resbufs},
                                                     {L"strings", c.strings},
                                                     {L"selection-sets", c.selectionSets},
                                                     {L"open-objects", c.openObjects},
                                                     {L"pending-complex", c.pendingComplex},
                                                     {L"progress-meters", c.progressMeters},
                                                     {L"resource-balance", c.resourceBalance},
                                                     {L"editor-handovers", c.editorHandovers}};
    std::vector<V> out;
    for (const auto& [name, n] : items) out.push_back(cons(mkStr(name), mkInt(static_cast<int32_t>(n))));
    return listOf(out);
  });
  // (sim:log [from]): events as ((kind text) ...) from index `from` on.
  defineBuiltin(L"sim:log", [](const std::vector<V>& a) {
    argCount(a, 0, 1);
    // A missing, nil, non-integer or negative start index counts as 0.
    const size_t from = a.empty() || !a[0] || a[0]->kind != Kind::Int || a[0]->i < 0 ? 0 : static_cast<size_t>(a[0]->i);
    std::vector<V> out;
    // Each event becomes a two-item list of its kind name and its text.
    for (const Event& e : events(from)) out.push_back(listOf({mkStr(eventKindName(e.kind)), mkStr(e.text)}));
    return listOf(out);
  });
  // (sim:printed [from]): the printed text from event index `from` on.
  defineBuiltin(L"sim:printed", [](const std::vector<V>& a) {
    argCount(a, 0, 1);
    // Uses the same start-index rules as sim:log.
    const size_t from = a.empty() || !a[0] || a[0]->kind != Kind::Int || a[0]->i < 0 ? 0 : static_cast<size_t>(a[0]->i);
    return mkStr(printedText(from));
  });
  return true;
}();

} // namespace
} // namespace simhost::lisp
