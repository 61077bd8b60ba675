#pragma once
// The wall between a plug-in and its host. Everything the host calls (LISP
// functions, commands, dialog handlers, monitors, the entry point) runs its body
// through MAIN_Barrier, so that no exception ever leaves the plug-in: a real host
// would end the CAD session, unsaved drawings with it. Header only: `main`,
// `tooltip` and `Vendra` all use it.
//
// Whatever the body held is released by its own owners while the exception
// unwinds; the barrier prints one line naming the call and runs the caller's
// failure step (answer nil, end a dialog, ...).
#include <exception>
#include <new>
#include <stdexcept>
#include <type_traits>

#include "simhost/host.h"

// What a take-back (MAIN_UndoOnThrow) throws when it could not undo all the
// work of a call that failed: the drawing holds part of the call's changes.
// `memory` tells whether the call failed for lack of memory.
struct MAIN_TakeBackIncomplete {
  bool memory;
};

// The line printed for a call that ended by an exception: `memory` for an
// allocation failure, otherwise an unexpected error; `incomplete` when its
// changes could not all be taken back. Throws nothing.
inline void MAIN_ReportFailure(const ACHAR* name, bool memory, bool incomplete = false) noexcept {
  try {
    if (memory && incomplete)
      acutPrintf(L"\nError: not enough memory for %ls; its changes could not all be taken back.\n", name);
    else if (memory) acutPrintf(L"\nError: not enough memory for %ls.\n", name);
    else acutPrintf(L"\nError: unexpected failure in %ls.\n", name);
  } catch (...) {
    // Nothing more can be said.
  }
}

// Whether the exception being handled is a lack of memory (a std::bad_alloc, a
// size beyond what can be allocated, or a take-back after one). Call it only
// inside a handler.
inline bool MAIN_HandlingMemoryFailure() noexcept {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    return true;
  } catch (const std::length_error&) {
    return true;
  } catch (const MAIN_TakeBackIncomplete& incomplete) {
    return incomplete.memory;
  } catch (...) {
    return false;
  }
}

// Runs body(). When it throws, prints the line for `name` (a std::bad_alloc or a
// size beyond what can be allocated counts as lack of memory), then runs
// failed(), whose own exceptions are swallowed. Answers whether the body ended
// normally.
template <class Body, class Failed>
bool MAIN_Barrier(const ACHAR* name, Body&& body, Failed&& failed) noexcept {
  bool memory = false;
  bool incomplete = false;
  try {
    body();
    return true;
  } catch (const MAIN_TakeBackIncomplete& failure) {
    memory = failure.memory;
    incomplete = true;
  } catch (...) {
    memory = MAIN_HandlingMemoryFailure();
  }
  MAIN_ReportFailure(name, memory, incomplete);
  try {
    failed();
  } catch (...) {
    // The line is printed; the host gets the plug-in's default answer.
  }
  return false;
}

// The same without a failure step.
template <class Body>
bool MAIN_Barrier(const ACHAR* name, Body&& body) noexcept {
  return MAIN_Barrier(name, static_cast<Body&&>(body), [] {});
}

// A null answer of the host's allocation calls (acutNewRb, acutBuildList,
// acutNewString) is a refused call: it goes to the barrier as a lack of memory.
template <class T>
T* MAIN_Allocated(T* answer) {
  if (!answer) throw std::bad_alloc();
  return answer;
}

// Runs body() and answers what it answers. When body() ends by an exception,
// runs undo() and lets the exception go on; a normal exit, early returns
// included, runs nothing. An undo() that answers false or throws could not take
// everything back: MAIN_TakeBackIncomplete goes on instead (the first failure
// decides whether it was memory), and the barrier's line says so. The way back for work that must be whole or not at
// all (faces written before the old ones are erased, a polyline whose vertices are still coming) and for what only the
// failure gives back.
//
// The exception is caught, not inferred from std::uncaught_exceptions: every
// module here has a C++ runtime of its own, and one does not count an exception
// another threw (the host's, unwinding through the plug-in), while a catch sees
// them all.
template <class Body, class Undo>
decltype(auto) MAIN_UndoOnThrow(Body&& body, Undo&& undo) {
  try {
    return body();
  } catch (...) {
    bool complete = true;
    try {
      if constexpr (std::is_same_v<decltype(undo()), bool>) complete = undo();
      else undo();
    } catch (...) {
      complete = false;
    }
    if (complete) throw;
    throw MAIN_TakeBackIncomplete{MAIN_HandlingMemoryFailure()};
  }
}
