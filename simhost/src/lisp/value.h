#pragma once
// Values of simhost's LISP: nil is the null pointer; lists are cons cells.
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>
#include "simhost/host.h"

namespace simhost::lisp {

struct Value;
using V = std::shared_ptr<Value>;

enum class Kind { T, Int, Real, Str, Sym, Cons, Ename, Pickset };

struct Value {
  Kind kind;
  int32_t i = 0;
  double r = 0.0;
  std::wstring s; // string text, or a symbol's upper-case name
  V car, cdr;
  int64_t name[2] = {0, 0};
  explicit Value(Kind k) : kind(k) {}
  ~Value(); // releases long lists without deep recursion
};

// A LISP error: the text follows "; error: ".
struct LispError : std::runtime_error {
  explicit LispError(const std::wstring& text);
  std::wstring text;
};

V mkT();
V mkInt(int32_t i);
V mkReal(double r);
V mkStr(const std::wstring& s);
V mkSym(const std::wstring& name); // stored upper-case
V mkName(Kind kind, const int64_t name[2]);
V cons(V car, V cdr);
V listOf(const std::vector<V>& items);

bool isNumber(const V& v);
double numberValue(const V& v);
bool isList(const V& v); // nil or a cons
bool isProperList(const V& v);
size_t listLength(const V& v); // of a proper list
std::vector<V> listItems(const V& v);
bool isSym(const V& v, const wchar_t* upperName);

// LISP notation. `forPrinc` writes strings without quotes and escapes.
std::wstring show(const V& v, bool forPrinc = false);
// Shortest text that reads back to exactly the same double, always with a point.
std::wstring showReal(double r);

std::wstring upper(const std::wstring& s);

} // namespace simhost::lisp
