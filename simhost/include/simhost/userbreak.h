#pragma once
// simhost's scripted user break (acedUsrBrk) for tests.
#include "simhost/export.h"

namespace simhost {

// From the k-th poll of acedUsrBrk after this call on, every poll reports a user
// break; k = 0 switches the break off. Polls are counted from this call.
SIMHOST_API void breakAtPoll(int k);
// Polls of acedUsrBrk since the last breakAtPoll.
SIMHOST_API long userBreakPolls();

} // namespace simhost
