#pragma once
// simhost's own interface for tests and for the simhost program: the event log,
// live counters and session control. Not part of the host interface that plug-ins use.

#include <functional>
#include <string>
#include <vector>
#include "simhost/host.h"

namespace simhost {

enum class EventKind {
  Print,
  Prompt,
  Alert,
  Fail,
  Command,
  GrDraw,
  Redraw,
  View,
  Progress,
  MsgBox,
  Dialog,
  Cfg,
  Registry,
  Leftover,
  Load,
  Message,
  Call,
  Other
};

struct Event {
  EventKind kind;
  std::wstring text;
};

SIMHOST_API const wchar_t* eventKindName(EventKind kind);

// The ordered session event log.
SIMHOST_API void logEvent(EventKind kind, const std::wstring& text);
SIMHOST_API std::vector<Event> events(size_t from = 0);
SIMHOST_API size_t eventCount();
// Concatenated text of the print events from index `from` on ("printed text").
SIMHOST_API std::wstring printedText(size_t from = 0);
SIMHOST_API void clearEvents();

// Live counters of what plug-ins hold (leak accounting).
struct Counters {
  long resbufs = 0;         // result-buffer items allocated by simhost and not released
  long strings = 0;         // host-owned strings
  long selectionSets = 0;   // sets opened by plug-ins and not freed
  long openObjects = 0;     // database objects open through the class interface
  long pendingComplex = 0;  // a complex entity under construction
  long progressMeters = 0;  // an open progress meter
  long resourceBalance = 0; // resource-source switches not restored
  long editorHandovers = 0; // editor hand-overs not completed
  bool operator==(const Counters&) const = default;
};
SIMHOST_API Counters counters();
SIMHOST_API std::wstring describeDelta(const Counters& before, const Counters& after);

// ---- session ---------------------------------------------------------------
// Unloads every application, closes every drawing, clears the log, the fault
// hooks and the escaped-exception count; opens one empty drawing unless told not to.
SIMHOST_API void resetSession(bool withDrawing = true);

// ---- drawings (ids 1, 2, ...; 0 means none) ----------------------------------
SIMHOST_API int newDrawing(const std::wstring& name = L""); // opened and made current; message 3 to every application
SIMHOST_API bool closeDrawing(int drawing);                 // message 4 first
SIMHOST_API int currentDrawing();
SIMHOST_API bool setCurrentDrawing(int drawing);
SIMHOST_API std::vector<int> openDrawings();
// Bytes a drawing file is read in at a time (0: the usual 1 MB); small ones
// make lines and pairs fall across the reader's chunks.
SIMHOST_API void setFileChunkSize(size_t bytes);

// ---- plug-ins ------------------------------------------------------------------
enum class Form { Auto, Arx, Brx }; // Auto: BRX when the library exports odrxCreateModuleObject
// Loads a plug-in and sends message 1, then message 3 for every open drawing.
// Answers the application id, or 0 with the reason in `error`.
SIMHOST_API int loadApplication(const std::wstring& path, Form form, std::wstring* error = nullptr);
SIMHOST_API bool unloadApplication(int app);
SIMHOST_API std::vector<int> loadedApplications();
SIMHOST_API std::wstring applicationPath(int app);
SIMHOST_API bool applicationIsBrx(int app);
SIMHOST_API void* applicationPointer(int app);      // the opaque pointer handed to acrxEntryPoint
SIMHOST_API void* moduleObject(int app);            // the BRX module object, or null
SIMHOST_API void* createModuleObjectAgain(int app); // calls odrxCreateModuleObject once more
SIMHOST_API int sendMessage(int app, int code);     // the entry point's answer
// Exceptions that escaped a plug-in (logged as failures); a run with any fails.
SIMHOST_API int escapedExceptions();

// The folder of the running program (with a trailing separator), and the file
// name of a plug-in built beside it ("main_brx" -> ".../main_brx.so" or "...\\main_brx.dll").
SIMHOST_API std::wstring executableDirectory();
SIMHOST_API std::wstring pluginBesideExecutable(const std::wstring& stem);

// ---- LISP calls ------------------------------------------------------------------
enum class ResultKind { Nil, Void, Value };
struct CallRecord {
  int drawing = 0;
  int app = 0;
  std::wstring name;
  int code = 0;
  std::wstring args; // the argument list in LISP notation
  ResultKind kind = ResultKind::Nil;
  std::wstring result;                // the value in LISP notation ("nil" for nil and void)
  int entryReturn = 0;                // acrxEntryPoint's answer, or the direct function's
  std::wstring printed;               // printed text during the call
  std::vector<std::wstring> failures; // acdbFail texts
  bool argsFetched = false;           // acedGetArgs was called
  Counters delta;                     // live counters after minus before
};
SIMHOST_API CallRecord lastCall();
// Sends message 5 to one application with a chosen function code and argument
// chain (null for none; ownership passes to the plug-in as for any call).
SIMHOST_API CallRecord invokeCode(int app, int code, resbuf* chain);

// ---- fault hooks -------------------------------------------------------------------
SIMHOST_API void refuseDefun(int k);                // the k-th acedDefun from now answers 0 (0: off)
SIMHOST_API void refuseDefunInDrawing(int drawing); // every acedDefun in that drawing answers 0 (0: off)
enum class LinkerMode { Normal, Null, OtherClass };
SIMHOST_API void setLinkerMode(LinkerMode mode);  // what the "DynamicLinker" lookup answers
SIMHOST_API void failModuleAllocation(bool fail); // odrxAlloc answers null
// From the n-th call on (n >= 1; 0: off), acutNewRb, acutBuildList and
// acutNewString answer null, as a host out of memory does. Since the hook was
// last set: how many of those calls were made (while it is on) and refused.
SIMHOST_API void refuseAllocationsFrom(long n);
// The same, except that the refused calls throw std::bad_alloc out of the host,
// as a failure inside the host's own work reaches its caller.
SIMHOST_API void throwFromAllocationsFrom(long n);
SIMHOST_API long allocationCalls();
SIMHOST_API long refusedAllocations();
// From the n-th line of the host's log on (n >= 1; 0: off), making a line
// throws std::bad_alloc out of the host's call, as when memory runs out while
// the line's text is made. A line whose room a call made beforehand is spared.
// Answers how many lines failed since it was set.
SIMHOST_API void failLogFrom(long n);
SIMHOST_API long failedLogLines();

// ---- host variables ---------------------------------------------------------------------
// Gives a string host variable a value, read-only ones included (ACADVER, as a host
// of another generation reports it); false for an unknown name or a non-string one.
// resetSession restores the defaults.
SIMHOST_API bool setStringVariable(const std::wstring& name, const std::wstring& value);

// ---- LISP ----------------------------------------------------------------------------
struct LispOutcome {
  bool ok = true;
  std::wstring error; // the error text (after "; error: ")
  int line = 0;       // line of the top-level form that failed (1-based)
};
// Reads and evaluates each top-level form of `source` in the current drawing;
// after each, calls onValue with the text printed meanwhile and the value in
// LISP notation. Stops at the first error.
SIMHOST_API LispOutcome
runLisp(const std::wstring& source,
        const std::function<void(const std::wstring& printed, const std::wstring& value)>& onValue);
// Evaluates `source` and answers the value of its last form in LISP notation,
// or "; error: text" when it failed.
SIMHOST_API std::wstring evalLisp(const std::wstring& source);
// Runs a "c:" function of the current drawing as the command NAME (null argument chain).
SIMHOST_API bool runCommand(const std::wstring& name);

// One row of a test's table of LISP cases: the source and the value or printed text it should give.
struct LispCase {
  const wchar_t* source;
  const wchar_t* expected;
};

} // namespace simhost
