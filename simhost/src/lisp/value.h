#pragma once
// Values of simhost's LISP: nil is the null pointer; lists are cons cells.
#include <bit>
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
struct Packed;

enum class Kind { T, Int, Real, Str, Sym, Cons, Ename, Pickset };

// A cons is a pair of values, or a packed list: the items from `at` on of a long
// list of numbers or points held as plain numbers (Packed, shared by all its
// tails), which first and rest answer as if it were made of cons cells. Read the
// two halves of a cons through first and rest only.
struct SIMHOST_API Value {
  Kind kind;
  int32_t i = 0;
  double r = 0.0;
  std::wstring s; // string text, or a symbol's upper-case name
  V car_, cdr_;   // a cons that is not packed
  int64_t name[2] = {0, 0};
  std::shared_ptr<const Packed> packed; // a packed list
  size_t at = 0;
  explicit Value(Kind k) : kind(k) {}
  ~Value(); // releases long lists without deep recursion
};

// The numbers of a long list whose items are all reals, all integers, all 2D
// points or all 3D points (each number of a point a real), in order; the list a
// call result's chain of such items becomes. Built front to back in blocks, so
// that a list of millions is never copied as it grows: the first block holds 16
// numbers and each next one twice as many as the one before, up to 32,768 (a
// list takes at most twice the room of its numbers while it grows); closed, its
// last block keeps only the numbers it holds.
struct Packed {
  enum class Shape { Reals, Ints, Points2, Points3 };
  Shape shape = Shape::Reals;
  size_t count = 0; // items

  explicit Packed(Shape s) : shape(s) {}
  // Numbers per item.
  int width() const { return shape == Shape::Points3 ? 3 : shape == Shape::Points2 ? 2 : 1; }
  double number(size_t item, int k) const {
    const size_t n = item * static_cast<size_t>(width()) + static_cast<size_t>(k);
    const size_t b = blockOf(n);
    return blocks_[b][n - start(b)];
  }
  void add(const double* numbers);
  // Gives back the room after the last number; nothing is added afterwards.
  void close();
  // The item as a LISP value: a real, an integer, or a list of two or three reals.
  V item(size_t k) const;

private:
  static constexpr size_t kFirst = 16;                                         // numbers of the first block
  static constexpr size_t kDoublings = 12;                                     // blocks that double
  static constexpr size_t kBlock = kFirst << (kDoublings - 1);                 // numbers of every later block
  static constexpr size_t kGrowing = kFirst * ((size_t(1) << kDoublings) - 1); // numbers of the doubling blocks
  static size_t blockSize(size_t b) { return b < kDoublings ? kFirst << b : kBlock; }
  // The first number of block `b`, and the block of number `n`.
  static size_t start(size_t b) {
    return b < kDoublings ? kFirst * ((size_t(1) << b) - 1) : kGrowing + (b - kDoublings) * kBlock;
  }
  static size_t blockOf(size_t n) {
    return n >= kGrowing ? kDoublings + (n - kGrowing) / kBlock
                         : static_cast<size_t>(std::bit_width(n / kFirst + 1)) - 1;
  }
  std::vector<std::unique_ptr<double[]>> blocks_;
  size_t used_ = 0;     // numbers
  size_t lastRoom_ = 0; // numbers the last block has room for
};

// The halves of a cons (nil for nil); `v` must be nil or a cons.
SIMHOST_API V first(const V& v);
SIMHOST_API V rest(const V& v);
// The packed list of `packed` from item `at` on (nil past its end).
V packedList(std::shared_ptr<const Packed> packed, size_t at);

// A LISP error: the text follows "; error: ".
struct LispError : std::runtime_error {
  explicit LispError(const std::wstring& text);
  std::wstring text;
};

V mkT();
SIMHOST_API V mkInt(int32_t i);
SIMHOST_API V mkReal(double r);
SIMHOST_API V mkStr(const std::wstring& s);
V mkSym(const std::wstring& name); // stored upper-case
V mkName(Kind kind, const int64_t name[2]);
SIMHOST_API V cons(V car, V cdr);
SIMHOST_API V listOf(const std::vector<V>& items);

bool isNumber(const V& v);
double numberValue(const V& v);
bool isList(const V& v); // nil or a cons
SIMHOST_API bool isProperList(const V& v);
SIMHOST_API size_t listLength(const V& v); // of a proper list
std::vector<V> listItems(const V& v);
bool isSym(const V& v, const wchar_t* upperName);

// LISP notation. `forPrinc` writes strings without quotes and escapes.
SIMHOST_API std::wstring show(const V& v, bool forPrinc = false);
// Shortest text that reads back to exactly the same double, always with a point.
std::wstring showReal(double r);

std::wstring upper(const std::wstring& s);

} // namespace simhost::lisp
