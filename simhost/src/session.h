#pragma once
// Internals shared by the loader, the LISP tables and the LISP evaluator.
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "documents.h"
#include "internal.h"
#include "lisp/value.h"
#include "simhost/rx.h"

namespace simhost::detail {

// ---- loaded applications (loader.cpp) ---------------------------------------
// The plug-ins' own declaration: called through any other type is undefined.
using EntryPointFn = int (*)(AcRx::AppMsgCode msg, void* appId);

struct Application {
  int id = 0;
  std::wstring path;
  void* handle = nullptr;
  bool brx = false;
  EntryPointFn entry = nullptr;
  OdRxModule* module = nullptr;
  void* createModule = nullptr; // odrxCreateModuleObject
  void* appPointer() { return this; }
};

Application* findApplication(int id);
Application* applicationByPointer(void* appId);
std::vector<Application*> applications();

// Sends a message to an application's entry point, with that application
// running; an escaping exception is caught, logged as a failure and answered
// with kRetError.
int sendEntryMessage(Application& app, int msg);

void resetLoader(); // unloads every application

// The application whose code runs now (innermost), or null.
Application* runningApplication();
struct RunningScope {
  explicit RunningScope(Application* app);
  ~RunningScope();
};

std::wstring exceptionText(const std::exception& e);
// Records an exception that escaped a plug-in.
void noteEscapedException(const std::wstring& where, const std::wstring& what);

// ---- per-drawing LISP tables and invocation (lisptable.cpp) -------------------
struct FunctionEntry {
  std::wstring name; // as registered
  int app = 0;
  int code = 0;
  int (*direct)() = nullptr;
};

// Case-insensitive lookup in a drawing's table.
const FunctionEntry* findFunction(DocId doc, const std::wstring& name);
// Drops every entry that an application left registered (logged as leftovers;
// a log line that fails goes to `steps`, and the entry goes all the same).
void dropFunctionsOf(int app, AllSteps& steps);
// Calls a registered function with LISP arguments; returns LISP's value.
lisp::V invokeFunction(const FunctionEntry& fn, const lisp::V& args);
void resetLispTables();

// ---- per-drawing LISP symbols (lisp/eval.cpp) ---------------------------------
lisp::V symbolValue(const std::wstring& upperName);
SIMHOST_API void setSymbolValue(const std::wstring& upperName, const lisp::V& value);
void resetSymbols();

// ---- conversions across the plug-in boundary (lisp/convert.cpp) ---------------
// LISP arguments (a list of values) as a fresh counted chain, or null.
SIMHOST_API resbuf* argumentsToChain(const lisp::V& args);
// One LISP value as one item (points, numbers, strings, names, T, nil); null when it has no single-item form.
resbuf* valueToItem(const lisp::V& value);
// An item chain as LISP values: a list of the items with RTLB/RTLE nesting.
SIMHOST_API lisp::V chainToList(const resbuf* chain);
// One item's value (points as lists of reals).
lisp::V itemToValue(const resbuf* item);
// Entity data lists both ways: ((0 . "POINT") (10 1.0 2.0 3.0) (-3 ("APP" (1000 . "v")))).
lisp::V entityChainToList(const resbuf* chain);
resbuf* entityListToChain(const lisp::V& list);

// ---- the drawing side (db/) ------------------------------------------------------
// Clears scripted answers, breaks, selection and database faults, the no-match
// switch, support folders and the configuration store.
void resetDrawingSide();

} // namespace simhost::detail
