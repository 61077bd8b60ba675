#pragma once
// simhost's scripted user: answers to prompts and picks, user breaks,
// temporary vectors, the configuration store. Not part of the host interface.
#include <functional>
#include <string>
#include <vector>
#include "simhost/host.h"

namespace simhost {

// ---- the answer queue (one per session) ----------------------------------------
SIMHOST_API void answerPoint(const ads_point pt);
SIMHOST_API void answerReal(double value);
SIMHOST_API void answerPick(const ads_name ent, const ads_point pt);
SIMHOST_API void answerNothing(); // a missed pick
SIMHOST_API void answerNone();    // Enter
SIMHOST_API void answerCancel();  // Esc
SIMHOST_API void clearAnswers();
SIMHOST_API size_t pendingAnswers();

// ---- the call in progress ----------------------------------------------------------
// Restarts the per-call counters (user-break polls, runaway guard); the LISP
// dispatcher calls it before every call.
SIMHOST_API void beginInteractionCall();
// acedUsrBrk answers non-zero from the k-th poll of each call on (1: at once; 0: never).
SIMHOST_API void breakAtPoll(int k);
// The k-th poll of each call (0: none) throws std::bad_alloc instead of
// answering, as a host that runs out of memory while it polls.
SIMHOST_API void failAtPoll(int k);
SIMHOST_API int breakPolls(); // polls of the current call
// After 100 prompts answered from an empty queue in one call, simhost logs
// "runaway prompt loop" and calls this handler (default: ends the run, status 4).
SIMHOST_API void setRunawayHandler(std::function<void()> handler);

// ---- display ------------------------------------------------------------------------
struct TempVector {
  double from[3], to[3];
  int color, highlight;
};
SIMHOST_API std::vector<TempVector> temporaryVectors(); // of the current drawing

// ---- configuration store (acedGetCfg / acedSetCfg) ------------------------------------
SIMHOST_API void clearConfiguration();
SIMHOST_API bool loadConfiguration(const std::wstring& path); // key=value lines
SIMHOST_API bool saveConfiguration(const std::wstring& path);

} // namespace simhost
