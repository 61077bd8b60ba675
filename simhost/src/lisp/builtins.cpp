// Built-in LISP functions: lists, output and host variables.
#include <climits>
#include "lisp/eval.h"
#include "session.h"

namespace simhost::lisp {
namespace {

// Returns the argument unchanged when isList accepts it; otherwise it throws the consp error that
// shows the offending value.
V listArg(const std::vector<V>& args, size_t i) {
  if (!isList(args[i])) throw LispError(L"bad argument type: consp " + show(args[i]));
  return args[i];
}

// Structural equality, checked in this order: identical pointers; any two numbers by numeric value
// (so Int 2 equals Real 2.0); then same kind only. Strings and symbols compare by text, entity and
// set names by both name words, and conses element by element.
bool equalValues(const V& a, const V& b) {
  if (a == b) return true;
  if (!a || !b) return false;
  if (isNumber(a) && isNumber(b)) return numberValue(a) == numberValue(b);
  if (a->kind != b->kind) return false;
  switch (a->kind) {
  case Kind::T: return true;
  case Kind::Str:
  case Kind::Sym: return a->s == b->s;
  case Kind::Ename:
  case Kind::Pickset: return a->name[0] == b->name[0] && a->name[1] == b->name[1];
  case Kind::Cons: {
    V x = a, y = b;
    // Walks both spines side by side in a loop, so only the elements recurse and the cells do not.
    // Once either side stops being a cons, the remaining tails are compared by the last call. For
    // example, (1 2) against (1 2 3) ends comparing nil with (3) and fails, and dotted tails are
    // compared as values.
    while (x && y && x->kind == Kind::Cons && y->kind == Kind::Cons) {
      if (!equalValues(first(x), first(y))) return false;
      x = rest(x);
      y = rest(y);
    }
    return equalValues(x, y);
  }
  default: return false;
  }
}

// Shared by car, cadr and caddr, so each step of a nested access reports the exact value that was
// not a list.
V car(const V& v) {
  if (!isList(v)) throw LispError(L"bad argument type: consp " + show(v));
  return first(v);
}
V cdr(const V& v) {
  if (!isList(v)) throw LispError(L"bad argument type: consp " + show(v));
  return rest(v);
}

// Printed text goes to the session's event log as a Print event instead of to a stream.
void printText(const std::wstring& text) { logEvent(EventKind::Print, text); }

// Converts a host reply item and then releases the string the host put in it. The release comes
// only after itemToValue has built the value from that string.
V variableValue(const resbuf& rb) {
  V v = detail::itemToValue(&rb);
  if (rb.restype == RTSTR) {
    ACHAR* s = rb.resval.rstring;
    acutDelString(s);
  }
  return v;
}

// Registration runs once during static initialization through this immediately invoked lambda. The
// bool exists only to give the lambda a place to run.
const bool g_defined = [] {
  defineBuiltin(L"list", [](const std::vector<V>& a) { return listOf(a); });
  defineBuiltin(L"cons", [](const std::vector<V>& a) {
    argCount(a, 2, 2);
    return cons(a[0], a[1]);
  });
  defineBuiltin(L"car", [](const std::vector<V>& a) {
    argCount(a, 1, 1);
    return car(a[0]);
  });
  defineBuiltin(L"cdr", [](const std::vector<V>& a) {
    argCount(a, 1, 1);
    return cdr(a[0]);
  });
  defineBuiltin(L"cadr", [](const std::vector<V>& a) {
    argCount(a, 1, 1);
    return car(cdr(a[0]));
  });
  defineBuiltin(L"caddr", [](const std::vector<V>& a) {
    argCount(a, 1, 1);
    return car(cdr(cdr(a[0])));
  });
  defineBuiltin(L"nth", [](const std::vector<V>& a) {
    argCount(a, 2, 2);
    // The index must be an Int; a Real index is rejected here. A negative index gives nil, but
    // only after the list check below, so a non-list still raises the consp error.
    if (!a[0] || a[0]->kind != Kind::Int) throw LispError(L"bad argument type: fixnump " + show(a[0]));
    V p = listArg(a, 1);
    if (a[0]->i < 0) return V();
    // Steps one cell per index. On meeting a packed cell it jumps directly: the wanted slot is the
    // cell's own index plus the steps still left. For example, (nth 5 l) on a list packed from 0
    // reads slot 5, or gives nil when the pack holds only 3 items.
    for (int32_t k = 0; k < a[0]->i && p && p->kind == Kind::Cons; ++k) {
      if (p->packed) { // straight to the item
        const size_t at = p->at + static_cast<size_t>(a[0]->i - k);
        return at < p->packed->count ? p->packed->item(at) : V();
      }
      p = rest(p);
    }
    // Reached when the walk used up the index or ran off the end; nil when no cell remains.
    return p && p->kind == Kind::Cons ? first(p) : V();
  });
  defineBuiltin(L"length", [](const std::vector<V>& a) {
    argCount(a, 1, 1);
    V p = listArg(a, 0);
    // Dotted lists are rejected. The count is clamped to INT32_MAX because integers are 32-bit.
    if (!isProperList(p)) throw LispError(L"bad list: " + show(p));
    const size_t n = listLength(p);
    return mkInt(n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n));
  });
  defineBuiltin(L"assoc", [](const std::vector<V>& a) {
    argCount(a, 2, 2);
    // Entries that are not conses are skipped, and the walk stops quietly at a dotted tail. Keys
    // match by equalValues, so a key of 1 finds (1.0 . x). The first match wins and later
    // duplicates are never seen.
    for (V p = listArg(a, 1); p && p->kind == Kind::Cons; p = rest(p)) {
      const V item = first(p);
      if (item && item->kind == Kind::Cons && equalValues(first(item), a[0])) return item;
    }
    return V();
  });
  defineBuiltin(L"princ", [](const std::vector<V>& a) {
    argCount(a, 0, 1);
    if (a.empty()) return mkSym(L""); // prints nothing at the command line
    printText(show(a[0], true));
    // Returns its argument so a call can sit inside another expression.
    return a[0];
  });
  defineBuiltin(L"print", [](const std::vector<V>& a) {
    argCount(a, 0, 1);
    const V v = a.empty() ? V() : a[0];
    // Unlike princ, print writes a newline before the value and a space after it, and with no
    // argument it prints and returns nil.
    printText(L"\n" + show(v) + L" ");
    return v;
  });
  // (rtos number [mode [precision]]): the host's real to string; mode and
  // precision default to decimal (2) and 4 places.
  defineBuiltin(L"rtos", [](const std::vector<V>& a) {
    argCount(a, 1, 3);
    for (const V& v : a)
      if (!isNumber(v)) throw LispError(L"bad argument type: numberp " + show(v));
    // Mode and precision may be any number and are truncated, so 2.9 acts as mode 2.
    const int mode = a.size() > 1 ? static_cast<int>(numberValue(a[1])) : 2;
    const int precision = a.size() > 2 ? static_cast<int>(numberValue(a[2])) : 4;
    ACHAR text[100];
    // The buffer length is passed in ACHAR units, not bytes. A host refusal becomes a LispError
    // naming the mode.
    if (acdbRToS(numberValue(a[0]), mode, precision, text, sizeof text / sizeof text[0]) != RTNORM)
      throw LispError(L"rtos: the number cannot be written in mode " + std::to_wstring(mode));
    return mkStr(text);
  });
  defineBuiltin(L"getvar", [](const std::vector<V>& a) {
    argCount(a, 1, 1);
    resbuf rb{};
    // rb starts zeroed. An unknown or refused variable name answers nil rather than raising an
    // error.
    if (acedGetVar(stringArg(a, 0).c_str(), &rb) != RTNORM) return V();
    return variableValue(rb);
  });
  defineBuiltin(L"setvar", [](const std::vector<V>& a) {
    argCount(a, 2, 2);
    const std::wstring& name = stringArg(a, 0);
    // valueToItem returns null for values that need more than one item, such as lists other than
    // points. Those are sent as RTERROR without calling the host, so they end in the rejection
    // error; OwnedChain frees the item on every path.
    const detail::OwnedChain item(detail::valueToItem(a[1]));
    const int answer = item.get() ? acedSetVar(name.c_str(), item.get()) : RTERROR;
    if (answer != RTNORM) throw LispError(L"variable setting rejected: " + show(a[0]) + L" " + show(a[1]));
    return a[1];
  });
  return true;
}();

} // namespace
} // namespace simhost::lisp
