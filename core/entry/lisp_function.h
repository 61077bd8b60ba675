#pragma once
// The plug-in's LISP table, its registration with the host and the dispatch of
// every LISP call to its handler.
#include "simhost/host.h"

// One entry of the LISP table: the name as registered and its handler, which
// gets the argument chain of the call (null without arguments) and answers a
// status that goes no further than the dispatcher. The code of a function is
// its index in the table.
struct LISP_FUNCTION {
  const ACHAR* name;
  int (*handler)(struct resbuf* args);
};

extern const LISP_FUNCTION MAIN_LispFunctions[];
extern const int MAIN_LispFunctionCount;

// Registers every entry in table order; stops at the first refusal with RTERROR.
int MAIN_LoadFunctions();
// Runs the handler of the function being invoked and releases its argument chain.
// A handler that throws gets the barrier's line on the command line, LISP gets
// nil and the answer is RTERROR.
int MAIN_DispatchFunction();
// The application messages, for the exported entry point of both host forms;
// nothing it runs can throw to the host.
int MAIN_EntryPoint(int msg, void* appId);
