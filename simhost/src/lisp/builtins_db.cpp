// Built-in LISP functions over the drawing: regapp, tblsearch, entget, entlast, entmake.
#include "lisp/eval.h"
#include "session.h"

namespace simhost::lisp {
namespace {

// Also covers a missing argument, which it reports as nil in the lentityp error.
const V& nameArg(const std::vector<V>& args, size_t i) {
  if (i >= args.size() || !args[i] || args[i]->kind != Kind::Ename)
    throw LispError(L"bad argument type: lentityp " + (i < args.size() ? show(args[i]) : std::wstring(L"nil")));
  return args[i];
}

// A reply list of the host as LISP, released here.
V replyList(resbuf* chain) {
  // A null reply (the host found nothing) gives nil. The chain is released whether conversion
  // succeeds or throws, so callers must not free it again.
  if (!chain) return nullptr;
  V v;
  try {
    v = detail::entityChainToList(chain);
  } catch (...) {
    acutRelRb(chain);
    throw;
  }
  acutRelRb(chain);
  return v;
}

const bool g_defined = [] {
  defineBuiltin(L"regapp", [](const std::vector<V>& a) {
    argCount(a, 1, 1);
    const std::wstring& name = stringArg(a, 0);
    return acdbRegApp(name.c_str()) == RTNORM ? a[0] : V();
  });
  defineBuiltin(L"tblsearch", [](const std::vector<V>& a) {
    argCount(a, 2, 3);
    const std::wstring& table = stringArg(a, 0);
    const std::wstring& name = stringArg(a, 1);
    // Any non-nil third argument sends 1 to the host; a missing or nil one sends 0.
    return replyList(acdbTblSearch(table.c_str(), name.c_str(), a.size() == 3 && a[2] ? 1 : 0));
  });
  defineBuiltin(L"entlast", [](const std::vector<V>& a) {
    argCount(a, 0, 0);
    ads_name name = {0, 0};
    return acdbEntLast(name) == RTNORM ? mkName(Kind::Ename, name) : V();
  });
  defineBuiltin(L"entget", [](const std::vector<V>& a) {
    argCount(a, 1, 2);
    const V& ent = nameArg(a, 0);
    // A nil second argument behaves like no second argument. Otherwise each application name
    // becomes an RTSTR item in a chain passed to acdbEntGetX, and OwnedChain frees that chain.
    if (a.size() == 1 || !a[1]) return replyList(acdbEntGet(ent->name));
    if (!isProperList(a[1])) throw LispError(L"bad argument type: listp " + show(a[1]));
    detail::OwnedChain apps;
    for (const V& app : listItems(a[1])) {
      if (!app || app->kind != Kind::Str) throw LispError(L"bad argument type: stringp " + show(app));
      apps.append(detail::newStringItem(RTSTR, app->s));
    }
    return replyList(acdbEntGetX(ent->name, apps.get()));
  });
  defineBuiltin(L"entmake", [](const std::vector<V>& a) {
    argCount(a, 0, 1);
    // With no argument or nil, the host is never called. On success the function answers the list
    // it was given, not a re-read of the new entity.
    if (a.empty() || !a[0]) return V();
    const detail::OwnedChain list(detail::entityListToChain(a[0]));
    return acdbEntMake(list.get()) == RTNORM ? a[0] : V();
  });
  return true;
}();

} // namespace
} // namespace simhost::lisp
