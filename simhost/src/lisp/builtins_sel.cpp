// Built-in LISP functions over selection and entities: ssget, ssadd, sslength,
// ssname, entnext, entdel, entsel, entmod, command. Sets made here belong to
// LISP and are not counted as plug-in sets.
#include "lisp/eval.h"
#include "lisp/points.h"
#include "session.h"
#include "simhost/selection.h"

namespace simhost::lisp {

// Accepts only a proper list of two or three numbers; longer lists are refused before listItems
// builds a vector. z is set to 0 first, so a two-number list still yields three coordinates. On a
// false return, p may be partly written.
bool pointOf(const V& v, ads_point p) {
  if (!isProperList(v) || listLength(v) > 3) return false;
  const auto items = listItems(v);
  if (items.size() != 2 && items.size() != 3) return false;
  p[2] = 0;
  for (size_t k = 0; k < items.size(); ++k) {
    if (!isNumber(items[k])) return false;
    p[k] = numberValue(items[k]);
  }
  return true;
}

namespace {

// Shared kind check for selection built-ins. A missing argument is reported as nil, and `what`
// names the expected type in the message.
const V& kindArg(const std::vector<V>& args, size_t i, Kind kind, const wchar_t* what) {
  if (i >= args.size() || !args[i] || args[i]->kind != kind)
    throw LispError(std::wstring(L"bad argument type: ") + what + L" " +
                    (i < args.size() ? show(args[i]) : std::wstring(L"nil")));
  return args[i];
}

// A point argument: a list of two or three numbers.

V pointValue(const ads_point p) { return listOf({mkReal(p[0]), mkReal(p[1]), mkReal(p[2])}); }

// A LISP-owned set from a plug-in-style answer.
V ownedSet(ads_name counted) {
  // The destructor frees the host's set on every exit, including when lispCopyOfSet throws. The
  // LISP value therefore always names the copy, and it is nil if the copy failed.
  struct Free {
    const int64_t* set;
    ~Free() { acedSSFree(set); }
  } free{counted};
  ads_name own;
  return lispCopyOfSet(counted, own) ? mkName(Kind::Pickset, own) : V();
}

// nil means no filter, so ssGet receives a null chain.
resbuf* filterChain(const V& v) {
  if (!v) return nullptr;
  return detail::entityListToChain(v);
}

V ssget(const std::vector<V>& a) {
  argCount(a, 1, 4);
  const std::wstring mode = upper(stringArg(a, 0));
  // A leading underscore is stripped only to choose the branch; ssGet still receives the
  // upper-cased mode with its underscore. For example, "_x" gives mode "_X" and m "X".
  const std::wstring m = !mode.empty() && mode[0] == L'_' ? mode.substr(1) : mode;
  ads_name ss;
  int rc = RTERROR;
  if (m == L"X") {
    // The X mode takes at most a filter, so the outer one-to-four argument range is narrowed here.
    argCount(a, 1, 2);
    const detail::OwnedChain filter(a.size() > 1 ? filterChain(a[1]) : nullptr);
    rc = ssGet(mode.c_str(), nullptr, nullptr, filter.get(), ss, true);
  } else if (m == L"C") {
    ads_point p1, p2;
    // The C mode needs two corner points; a filter may follow as the fourth argument.
    if (a.size() < 3 || !pointOf(a[1], p1) || !pointOf(a[2], p2))
      throw LispError(L"bad argument type: ssget \"_C\" needs two points");
    const detail::OwnedChain filter(a.size() > 3 ? filterChain(a[3]) : nullptr);
    rc = ssGet(mode.c_str(), p1, p2, filter.get(), ss, true);
  } else if (m == L"F") {
    argCount(a, 2, 3);
    if (!isProperList(a[1])) throw LispError(L"bad argument type: ssget \"_F\" needs a point list");
    // Each fence point is sent as a 3D point item, so a two-number point is padded with z 0 by
    // pointOf.
    detail::OwnedChain fence;
    for (const V& p : listItems(a[1])) {
      ads_point pt;
      if (!pointOf(p, pt)) throw LispError(L"bad argument type: point " + show(p));
      resbuf* item = detail::newItem(RT3DPOINT);
      for (int k = 0; k < 3; ++k) item->resval.rpoint[k] = pt[k];
      fence.append(item);
    }
    const detail::OwnedChain filter(a.size() > 2 ? filterChain(a[2]) : nullptr);
    rc = ssGet(mode.c_str(), fence.get(), nullptr, filter.get(), ss, true);
  } else {
    throw LispError(L"ssget mode " + show(a[0]) + L" not supported");
  }
  // Any other host result, including a cancel, gives nil instead of an error.
  return rc == RTNORM ? mkName(Kind::Pickset, ss) : V();
}

// One command argument as an item; nil is "".
resbuf* commandItem(const V& v) {
  // nil becomes an empty string item.
  if (!v) return detail::newStringItem(RTSTR, L"");
  ads_point p;
  // A two-number list becomes RTPOINT and a three-number list RT3DPOINT. Any other list goes to
  // valueToItem, which gives null for multi-item values, and command then throws.
  if (v->kind == Kind::Cons && pointOf(v, p)) {
    resbuf* rb = detail::newItem(listLength(v) == 2 ? RTPOINT : RT3DPOINT);
    for (int k = 0; k < 3; ++k) rb->resval.rpoint[k] = p[k];
    return rb;
  }
  return detail::valueToItem(v);
}

const bool g_defined = [] {
  defineBuiltin(L"ssget", ssget);
  defineBuiltin(L"ssadd", [](const std::vector<V>& a) {
    argCount(a, 0, 2);
    ads_name result;
    // With no arguments the host makes a new empty set; with only an entity it makes a new set
    // holding it. Both go through ownedSet.
    if (a.empty()) return acedSSAdd(nullptr, nullptr, result) == RTNORM ? ownedSet(result) : V();
    const V& e = kindArg(a, 0, Kind::Ename, L"lentityp");
    if (a.size() == 1 || !a[1]) return acedSSAdd(e->name, nullptr, result) == RTNORM ? ownedSet(result) : V();
    const V& s = kindArg(a, 1, Kind::Pickset, L"lselsetp");
    // Adding to an existing set changes it in place and answers the same set value, with no copy.
    return acedSSAdd(e->name, s->name, result) == RTNORM ? s : V();
  });
  defineBuiltin(L"sslength", [](const std::vector<V>& a) {
    argCount(a, 1, 1);
    int32_t n = 0;
    return acedSSLength(kindArg(a, 0, Kind::Pickset, L"lselsetp")->name, &n) == RTNORM ? mkInt(n) : V();
  });
  defineBuiltin(L"ssname", [](const std::vector<V>& a) {
    argCount(a, 2, 2);
    const V& s = kindArg(a, 0, Kind::Pickset, L"lselsetp");
    if (!a[1] || a[1]->kind != Kind::Int) throw LispError(L"bad argument type: fixnump " + show(a[1]));
    ads_name e;
    // The index is passed to the host as given; an out-of-range index gives nil through the host's
    // result.
    return acedSSName(s->name, a[1]->i, e) == RTNORM ? mkName(Kind::Ename, e) : V();
  });
  defineBuiltin(L"entnext", [](const std::vector<V>& a) {
    argCount(a, 0, 1);
    ads_name e;
    const int rc =
        a.empty() || !a[0] ? acdbEntNext(nullptr, e) : acdbEntNext(kindArg(a, 0, Kind::Ename, L"lentityp")->name, e);
    return rc == RTNORM ? mkName(Kind::Ename, e) : V();
  });
  defineBuiltin(L"entdel", [](const std::vector<V>& a) {
    argCount(a, 1, 1);
    const V& e = kindArg(a, 0, Kind::Ename, L"lentityp");
    return acdbEntDel(e->name) == RTNORM ? e : V();
  });
  defineBuiltin(L"entsel", [](const std::vector<V>& a) {
    argCount(a, 0, 1);
    const std::wstring prompt = a.empty() || !a[0] ? std::wstring(L"\nSelect object: ") : stringArg(a, 0);
    ads_name e;
    ads_point p;
    if (acedEntSel(prompt.c_str(), e, p) != RTNORM) return V();
    // Answers (entity (x y z)), with the picked point always given three reals.
    return listOf({mkName(Kind::Ename, e), pointValue(p)});
  });
  defineBuiltin(L"entmod", [](const std::vector<V>& a) {
    argCount(a, 1, 1);
    // nil is answered without calling the host; on success the given list itself is returned.
    if (!a[0]) return V();
    const detail::OwnedChain list(detail::entityListToChain(a[0]));
    return acdbEntMod(list.get()) == RTNORM ? a[0] : V();
  });
  defineBuiltin(L"command", [](const std::vector<V>& a) {
    detail::OwnedChain list;
    for (const V& v : a) {
      resbuf* item = commandItem(v);
      if (!item) throw LispError(L"bad argument type: command " + show(v));
      list.append(item);
    }
    // All arguments go to the host as one chain in a single acedCmd call. A refusal throws, naming
    // the first argument, and success always answers nil.
    const int rc = acedCmd(list.get());
    if (rc != RTNORM) throw LispError(L"command refused: " + show(a.empty() ? V() : a[0]));
    return V();
  });
  return true;
}();

} // namespace
} // namespace simhost::lisp
