// Per-drawing LISP function tables, invocation frames and results to LISP.
#include <algorithm>
#include <map>
#include "classes/classes.h"
#include "db/db.h"
#include "session.h"
#include "simhost/interaction.h"
#include "simhost/selection.h"

using namespace simhost;
using namespace simhost::detail;
using simhost::lisp::V;

namespace {

// Functions are keyed by upper-case name, so lookups ignore case. Direct entries are keyed by
// (application id, code), are set by acedRegFunc, and replace the entry message when
// invokeFunction finds one.
struct DrawingTable {
  std::map<std::wstring, FunctionEntry> functions; // by upper-case name
  std::map<std::pair<int, int>, int (*)()> direct; // (application, code) -> direct entry
};

// One LISP call in progress. The chain is built on demand by acedGetArgs, or handed in by
// invokeCode with chainBuilt already true. The acedRet functions fill kind and result, and
// acdbFail fills failures.
struct Frame {
  int app = 0;
  int code = 0;
  std::wstring name;
  V args;
  resbuf* chain = nullptr;
  bool chainBuilt = false;
  bool argsFetched = false;
  ResultKind kind = ResultKind::Nil;
  V result;
  std::vector<std::wstring> failures;
};

// Frames form a stack, so a call made from inside a call pushes on top and frame() sees the
// innermost. The field last describes the most recently finished call.
struct Tables {
  std::map<DocId, DrawingTable> drawings;
  std::vector<std::unique_ptr<Frame>> frames;
  CallRecord last;
  // The values behind the last record's texts, written out when the record is
  // asked for: a large result then costs nothing unless someone reads it.
  V lastArgs, lastResult;
  // A pending flag is true while the matching text in last is still unwritten and its value waits
  // in lastArgs or lastResult.
  bool argsPending = false, resultPending = false;
  // defunCount only grows until refuseDefun resets it, so refuseDefun(2) refuses just the second
  // acedDefun that gets past the name, application and drawing checks.
  int refuseK = 0; // refuse the k-th acedDefun counted from refuseCount
  int defunCount = 0;
  DocId refuseDrawing = 0;
};

Tables& tables() {
  static Tables t;
  return t;
}

// The fourth hook erases a drawing's table, so its functions and direct entries go with it.
const int g_hooks = addDocumentHooks({
    nullptr,
    nullptr,
    nullptr,
    [](DocId doc) { tables().drawings.erase(doc); },
});

// Null outside any call; the acedRet functions and acedGetArgs answer RTERROR or null then.
Frame* frame() {
  auto& f = tables().frames;
  return f.empty() ? nullptr : f.back().get();
}

// The checks run in order: name, running application, open drawing. Only a call that passes all
// three counts toward refuseK, and every outcome is logged. A name already defined in the drawing,
// in any case, is replaced, even when another application defined it.
int defun(const ACHAR* name, int code, const wchar_t* variant) {
  Tables& t = tables();
  const DocId doc = currentDocument();
  Application* app = runningApplication();
  int answer = 1;
  std::wstring why;
  if (!name || !*name) answer = 0, why = L" (no name)";
  else if (!app) answer = 0, why = L" (no application running)";
  else if (doc == 0) answer = 0, why = L" (no drawing open)";
  else {
    ++t.defunCount;
    if ((t.refuseK > 0 && t.defunCount == t.refuseK) || (t.refuseDrawing != 0 && t.refuseDrawing == doc))
      answer = 0, why = L" (refused by a fault hook)";
  }
  logEvent(EventKind::Other, std::wstring(L"acedDefun(") + variant + L") " + (name ? name : L"(null)") + L" " +
                                 std::to_wstring(code) + L" answered " + std::to_wstring(answer) + why);
  if (answer == 0) return 0;
  FunctionEntry e;
  e.name = name;
  e.app = app->id;
  e.code = code;
  // The key is upper-case, while e.name keeps the spelling as given.
  t.drawings[doc].functions[lisp::upper(name)] = e;
  return answer;
}

// Callers check frame() first. A later acedRet call in the same frame overwrites an earlier one,
// so the last one wins.
void recordResult(ResultKind kind, V value) {
  Frame* f = frame();
  f->kind = kind;
  f->result = std::move(value);
}

} // namespace

namespace simhost::detail {

const FunctionEntry* findFunction(DocId doc, const std::wstring& name) {
  auto d = tables().drawings.find(doc);
  if (d == tables().drawings.end()) return nullptr;
  auto f = d->second.functions.find(lisp::upper(name));
  return f == d->second.functions.end() ? nullptr : &f->second;
}

// In every drawing this removes the application's LISP functions, each logged as a leftover
// through steps so that a failing log line does not stop the removal, and then its direct entries
// without logging.
void dropFunctionsOf(int app, AllSteps& steps) {
  for (auto& [doc, table] : tables().drawings) {
    for (auto it = table.functions.begin(); it != table.functions.end();) {
      if (it->second.app == app) {
        // The step reads it->second, so it comes before the erase. doc is captured by copy because
        // a C++17 lambda cannot capture a structured binding directly.
        steps.run([&, doc = doc] {
          logEvent(EventKind::Leftover, L"LISP function " + it->second.name + L" of application " +
                                            std::to_wstring(app) + L" in drawing " + std::to_wstring(doc));
        });
        it = table.functions.erase(it);
      } else {
        ++it;
      }
    }
    for (auto it = table.direct.begin(); it != table.direct.end();)
      it = it->first.first == app ? table.direct.erase(it) : std::next(it);
  }
}

// Runs one call in its own frame; answers LISP's value (nil for nil and void).
static V runFrame(std::unique_ptr<Frame> owned, int (*direct)()) {
  Frame& f = *owned;
  CallRecord rec;
  rec.drawing = currentDocument();
  rec.app = f.app;
  rec.name = f.name;
  rec.code = f.code;
  V args = f.args;
  // A chain from invokeCode becomes the LISP arguments here. A malformed chain leaves a text in
  // rec.args, which turns off the pending text below.
  if (f.chainBuilt) {
    try {
      args = chainToList(f.chain); // the plug-in releases the chain
    } catch (const lisp::LispError& e) {
      args = nullptr;
      rec.args = L"(malformed chain: " + e.text + L")"; // a hand-built chain of a test
    }
  }
  const bool argsPending = rec.args.empty();
  Application* app = findApplication(f.app);
  // Counters taken before and after the call give rec.delta, for example result buffers left
  // allocated by the call.
  const Counters before = counters();
  beginInteractionCall(); // user-break polls and the runaway guard count per call
  // Events logged from this mark on are the call's own; printedText(mark) gathers their print
  // text.
  const size_t mark = eventCount();
  // Compared after the call: any newly escaped exception turns into a LispError once the record is
  // stored.
  const int escapedBefore = escapedExceptions();
  const db::TakeBackWindow takeBacks; // what the call changes can be taken back without memory
  // The frame is pushed only now, so acedGetArgs, acedGetFunCode and the acedRet calls made during
  // the call find it.
  tables().frames.push_back(std::move(owned));
  try {
    // An unknown application id, for example one already unloaded, records RTERROR without calling
    // anything.
    if (!app) {
      rec.entryReturn = RTERROR;
    } else if (direct) {
      RunningScope scope(app);
      try {
        rec.entryReturn = direct();
      } catch (const std::exception& e) {
        noteEscapedException(L"LISP function " + f.name, exceptionText(e));
        rec.entryReturn = RSERR;
      } catch (...) {
        noteEscapedException(L"LISP function " + f.name, L"unknown exception");
        rec.entryReturn = RSERR;
      }
      logEvent(EventKind::Call, L"direct entry of " + f.name + L" answered " + std::to_wstring(rec.entryReturn));
    } else {
      // Without a direct entry the application's entry point gets kInvkSubrMsg and must find the
      // function itself.
      rec.entryReturn = sendEntryMessage(*app, AcRx::kInvkSubrMsg);
    }
  } catch (...) {
    // simhost itself ran out around the call: the frame goes all the same.
    tables().frames.pop_back();
    throw;
  }
  // Nested calls have popped their own frames, so this one is the top again.
  std::unique_ptr<Frame> done = std::move(tables().frames.back());
  tables().frames.pop_back();
  rec.kind = done->kind;
  // For Nil and Void the result text is fixed now; a value's text is written later by lastRecord.
  if (done->kind != ResultKind::Value) rec.result = L"nil";
  rec.argsFetched = done->argsFetched;
  rec.failures = done->failures;
  rec.printed = printedText(mark);
  const Counters after = counters();
  rec.delta = countersDelta(before, after);
  Tables& t = tables();
  t.last = std::move(rec);
  t.lastArgs = argsPending ? std::move(args) : nullptr;
  t.argsPending = argsPending;
  t.lastResult = done->kind == ResultKind::Value ? done->result : nullptr;
  t.resultPending = done->kind == ResultKind::Value;
  // The record is stored before this throw, so lastCall and invokeCode still report the failed
  // call.
  if (escapedExceptions() != escapedBefore) throw lisp::LispError(L"exception in " + t.last.name);
  return done->kind == ResultKind::Value ? done->result : nullptr;
}

// The throwaway chain exists only to raise LispError for unconvertible arguments before any frame
// is pushed. The direct entry is then looked up in the current drawing by (application, code).
V invokeFunction(const FunctionEntry& fn, const V& args) {
  // Arguments that have no item form are LISP's error, found before the call.
  acutRelRb(argumentsToChain(args));
  auto f = std::make_unique<Frame>();
  f->app = fn.app;
  f->code = fn.code;
  f->name = fn.name;
  f->args = args;
  int (*direct)() = nullptr;
  auto d = tables().drawings.find(currentDocument());
  if (d != tables().drawings.end()) {
    auto it = d->second.direct.find({fn.app, fn.code});
    if (it != d->second.direct.end()) direct = it->second;
  }
  return runFrame(std::move(f), direct);
}

// Clears the drawing tables, both refusal hooks and the last record.
void resetLispTables() {
  Tables& t = tables();
  t.drawings.clear();
  t.refuseK = 0;
  t.defunCount = 0;
  t.refuseDrawing = 0;
  t.last = CallRecord{};
  t.lastArgs = t.lastResult = nullptr;
  t.argsPending = t.resultPending = false;
}

} // namespace simhost::detail

namespace simhost {

// The last record with its texts written out.
static const CallRecord& lastRecord() {
  // Each text is written once, on the first request, and then kept. The value is dropped so that
  // show runs at most once per call.
  Tables& t = tables();
  if (t.argsPending) {
    t.last.args = lisp::show(t.lastArgs);
    t.lastArgs = nullptr;
    t.argsPending = false;
  }
  if (t.resultPending) {
    t.last.result = lisp::show(t.lastResult);
    t.lastResult = nullptr;
    t.resultPending = false;
  }
  return t.last;
}

CallRecord lastCall() { return lastRecord(); }

// Runs a code with no name lookup, using a chain the caller built. The LispError for an escaped
// exception is swallowed so that the record can be returned.
CallRecord invokeCode(int app, int code, resbuf* chain) {
  auto f = std::make_unique<Frame>();
  f->app = app;
  f->code = code;
  f->name = L"(code " + std::to_wstring(code) + L")";
  f->chain = chain;
  f->chainBuilt = true;
  try {
    runFrame(std::move(f), nullptr);
  } catch (const lisp::LispError&) {
    // The escaped exception is logged and counted; the record tells the rest.
  }
  return lastRecord();
}

// Setting k to 0 turns the refusal off; otherwise the count starts again from here.
void refuseDefun(int k) {
  tables().refuseK = k;
  tables().defunCount = 0;
}

// Refuses every acedDefun while that drawing is current; 0 turns this off.
void refuseDefunInDrawing(int drawing) { tables().refuseDrawing = drawing; }

// Stack commands come first, then a LISP function named C: plus the name. The entry is copied
// because the call may change the table and leave fn dangling.
bool runCommand(const std::wstring& name) {
  if (runStackCommand(name)) return true;
  const FunctionEntry* fn = findFunction(currentDocument(), L"C:" + name);
  logEvent(EventKind::Command, name + (fn ? L"" : L" (unknown command)"));
  if (!fn) return false;
  const FunctionEntry copy = *fn;
  invokeFunction(copy, nullptr);
  return true;
}

} // namespace simhost

// ---- the host's LISP binding -------------------------------------------------------

int acedDefun(const ACHAR* name, int code) { return defun(name, code, L"int"); }
int acedDefun(const ACHAR* name, short code) { return defun(name, code, L"short"); }

int acedUndef(const ACHAR* name, int code) {
  if (!name) return RTERROR;
  auto d = tables().drawings.find(currentDocument());
  if (d == tables().drawings.end()) return RTERROR;
  auto f = d->second.functions.find(lisp::upper(name));
  Application* app = runningApplication();
  // The name must exist in the current drawing with the same code. When an application is running
  // it must be the owner; outside any application, any owner's function can be removed.
  if (f == d->second.functions.end() || f->second.code != code || (app && f->second.app != app->id)) return RTERROR;
  d->second.functions.erase(f);
  logEvent(EventKind::Other, std::wstring(L"acedUndef ") + name + L" " + std::to_wstring(code));
  return RTNORM;
}

int acedRegFunc(int (*fhdl)(), int code) {
  Application* app = runningApplication();
  const DocId doc = currentDocument();
  if (!app || doc == 0) return RTERROR;
  auto& direct = tables().drawings[doc].direct;
  // A null handler removes the registration for this application and code.
  if (fhdl) direct[{app->id, code}] = fhdl;
  else direct.erase({app->id, code});
  logEvent(EventKind::Other, L"acedRegFunc code " + std::to_wstring(code));
  return RTNORM;
}

int acedGetFunCode() {
  Frame* f = frame();
  return f ? f->code : RTERROR;
}

resbuf* acedGetArgs() {
  Frame* f = frame();
  if (!f) return nullptr;
  f->argsFetched = true;
  // The first call builds the chain and later calls answer the same one. A failed conversion
  // answers null and is not retried, because chainBuilt is still set.
  if (!f->chainBuilt) {
    // Built once per call; the plug-in's dispatcher owns and releases it.
    try {
      f->chain = argumentsToChain(f->args);
    } catch (const lisp::LispError& e) {
      logEvent(EventKind::Fail, L"acedGetArgs: " + e.text);
    }
    f->chainBuilt = true;
  }
  return f->chain;
}

void acdbFail(const ACHAR* text) {
  const std::wstring t = text ? text : L"(null)";
  logEvent(EventKind::Fail, t);
  // The failure is always logged, but it is added to the call's record only inside a call.
  if (Frame* f = frame()) f->failures.push_back(t);
}

// A selection set handed to LISP as a result becomes LISP's own copy, which
// the plug-in's acedSSFree right after does not touch.
static void ownSets(const lisp::V& v) {
  // x walks the list's spine. A selection set in a dotted tail is caught by the check on x itself,
  // and nested lists are walked recursively.
  for (lisp::V x = v; x; x = x->kind == lisp::Kind::Cons ? lisp::rest(x) : nullptr) {
    if (x->kind == lisp::Kind::Pickset) lispCopyOfSet(x->name, x->name);
    if (x->kind != lisp::Kind::Cons || x->packed) break; // a packed list holds numbers only
    const lisp::V item = lisp::first(x);
    if (item && item->kind == lisp::Kind::Pickset) lispCopyOfSet(item->name, item->name);
    else if (item && item->kind == lisp::Kind::Cons) ownSets(item);
  }
}

int acedRetList(const resbuf* rbuf) {
  if (!frame()) return RTERROR;
  try {
    // A chain that cannot convert answers RTERROR and leaves any earlier result in place.
    lisp::V value = chainToList(rbuf);
    ownSets(value);
    recordResult(ResultKind::Value, value);
  } catch (const lisp::LispError& e) {
    logEvent(EventKind::Fail, L"acedRetList: " + e.text);
    return RTERROR;
  }
  return RTNORM;
}

int acedRetReal(ads_real value) {
  if (!frame()) return RTERROR;
  recordResult(ResultKind::Value, lisp::mkReal(value));
  return RTNORM;
}

int acedRetInt(int value) {
  if (!frame()) return RTERROR;
  recordResult(ResultKind::Value, lisp::mkInt(value));
  return RTNORM;
}

int acedRetPoint(const ads_point pt) {
  if (!frame() || !pt) return RTERROR;
  recordResult(ResultKind::Value, lisp::listOf({lisp::mkReal(pt[0]), lisp::mkReal(pt[1]), lisp::mkReal(pt[2])}));
  return RTNORM;
}

int acedRetName(const ads_name name, int type) {
  // Only entity names and selection sets are accepted; a selection set gets LISP's own copy first.
  if (!frame() || !name || (type != RTENAME && type != RTPICKS)) return RTERROR;
  lisp::V value = lisp::mkName(type == RTENAME ? lisp::Kind::Ename : lisp::Kind::Pickset, name);
  if (type == RTPICKS) ownSets(value);
  recordResult(ResultKind::Value, value);
  return RTNORM;
}

int acedRetStr(const ACHAR* text) {
  if (!frame() || !text) return RTERROR;
  recordResult(ResultKind::Value, lisp::mkStr(text));
  return RTNORM;
}

int acedRetT() {
  if (!frame()) return RTERROR;
  recordResult(ResultKind::Value, lisp::mkT());
  return RTNORM;
}

int acedRetNil() {
  if (!frame()) return RTERROR;
  // Nil and Void both give LISP nil, but the record keeps which of the two the plug-in chose.
  recordResult(ResultKind::Nil, nullptr);
  return RTNORM;
}

int acedRetVoid() {
  if (!frame()) return RTERROR;
  recordResult(ResultKind::Void, nullptr);
  return RTNORM;
}
