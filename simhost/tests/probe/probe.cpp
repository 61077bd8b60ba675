// A small plug-in that exercises the host's LISP binding for simhost's own tests.
#include <stdexcept>
#include "simhost/rx.h"

namespace {

// Each acedRet call replaces the previous result, so the function returns the real 2.5.
int ret_last(struct resbuf*) {
  acedRetInt(1);
  acedRetT();
  acedRetReal(2.5); // the last call wins
  return RTNORM;
}

int ret_void(struct resbuf*) {
  acedRetInt(7);
  acedRetVoid();
  return RTNORM;
}

int echo(struct resbuf* args) {
  acedRetList(args);
  return RTNORM;
}

int command(struct resbuf* args) {
  acutPrintf(L"command ran with %ls", args ? L"arguments" : L"no arguments");
  return RTNORM;
}

int args_twice(struct resbuf* args) {
  // Returns T only if acedGetArgs gives the same list on both calls, and it is the list that was
  // passed in.
  if (acedGetArgs() == args && acedGetArgs() == args) acedRetT();
  return RTNORM;
}

int throws(struct resbuf*) { throw std::runtime_error("probe failure"); }

int undef(struct resbuf*) {
  acedRetInt(acedUndef(L"probe_last", 0));
  return RTNORM;
}

int app_name(struct resbuf*) {
  acedRetStr(acedGetAppName());
  return RTNORM;
}

int bad_list(struct resbuf*) {
  // The RTLB is never matched by an RTLE. The code acedRetList answers with becomes the function's
  // integer result.
  struct resbuf* list = acutBuildList(RTLB, RTSHORT, 1, 0); // never closed
  const int answer = acedRetList(list);
  acutRelRb(list);
  acedRetInt(answer);
  return RTNORM;
}

// Registered through acedRegFunc, so it takes no argument. It fetches its own arguments and
// releases them, and returns RSRSLT.
int direct() {
  acedRetStr(L"direct");
  struct resbuf* args = acedGetArgs();
  acutRelRb(args);
  return RSRSLT;
}

struct Entry {
  const ACHAR* name;
  int (*handler)(struct resbuf*);
};

const Entry table[] = {
    {L"probe_last", ret_last},    {L"probe_void", ret_void},    {L"probe_echo", echo},   {L"c:probecmd", command},
    {L"probe_twice", args_twice}, {L"probe_throw", throws},     {L"probe_undef", undef}, {L"probe_appname", app_name},
    {L"probe_direct", nullptr},   {L"probe_badlist", bad_list},
};
// The index of each entry is the function code that acedDefun gets and that acedGetFunCode
// returns.
const int count = sizeof table / sizeof table[0];

} // namespace

PLUGIN_EXPORT int acrxEntryPoint(AcRx::AppMsgCode msg, void*) {
  if (msg == AcRx::kLoadDwgMsg) {
    for (int i = 0; i < count; ++i) {
      acedDefun(table[i].name, i);
      // Entries without a handler are called through acedRegFunc, so the dispatch below never
      // reaches them.
      if (!table[i].handler) acedRegFunc(direct, i);
    }
  } else if (msg == AcRx::kInvkSubrMsg) {
    const int code = acedGetFunCode();
    // Returns 0 without calling anything for an unknown code or an acedRegFunc entry.
    if (code < 0 || code >= count || !table[code].handler) return 0;
    struct resbuf* args = acedGetArgs();
    try {
      table[code].handler(args);
    } catch (...) {
      // The arguments are released before the rethrow, so the throwing handler leaks nothing, and
      // the host still gets the exception.
      acutRelRb(args);
      throw;
    }
    acutRelRb(args);
  } else if (msg == 99) {
    // Message 99 throws out of the entry point itself.
    throw std::runtime_error("message 99");
  }
  return 0;
}
