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

#include "simhost/host.h"

// The line printed for a call that ended by an exception: `memory` for an
// allocation failure, otherwise an unexpected error. Throws nothing.
inline void MAIN_ReportFailure(const ACHAR* name, bool memory) noexcept {
  try {
    if (memory) acutPrintf(L"\nError: not enough memory for %ls.\n", name);
    else acutPrintf(L"\nError: unexpected failure in %ls.\n", name);
  } catch (...) {
    // Nothing more can be said.
  }
}

// Runs body(). When it throws, prints the line for `name` (a std::bad_alloc or a
// size beyond what can be allocated counts as lack of memory), then runs
// failed(), whose own exceptions are swallowed. Answers whether the body ended
// normally.
template <class Body, class Failed>
bool MAIN_Barrier(const ACHAR* name, Body&& body, Failed&& failed) noexcept {
  bool memory = false;
  try {
    body();
    return true;
  } catch (const std::bad_alloc&) {
    memory = true;
  } catch (const std::length_error&) {
    memory = true;
  } catch (...) {
    memory = false;
  }
  MAIN_ReportFailure(name, memory);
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
// runs undo() (its own exceptions swallowed: the first one is the one reported)
// and lets the exception go on; a normal exit, early returns included, runs
// nothing. The way back for work that must be whole or not at all (faces
// written before the old ones are erased, a polyline whose vertices are still
// coming) and for what only the failure gives back.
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
    try {
      undo();
    } catch (...) {
      // Already failing: the first exception is the one reported.
    }
    throw;
  }
}
