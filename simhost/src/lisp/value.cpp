/*
 * Builds LISP values from a pool allocator and provides the list operations and printing on top of
 * them. A long numeric list may be a Packed of plain numbers: a cons with `packed` set stands for
 * item `at` onwards. For such a cons, first builds a fresh value for that item on each call, and
 * rest makes a new packed cons for the next item, so code that goes through first and rest sees
 * ordinary cells. The length, properness and printing code walk ordinary cells by their fields and
 * read a packed tail from its numbers directly.
 */
#include "lisp/value.h"
#include "pool.h"
#include <algorithm>
#include <charconv>
#include <cwchar>
#include <cmath>
#include <cstddef>
#include <cwctype>
#include <memory>
#include <new>
#include <vector>

namespace simhost::lisp {

using detail::giveBlock;
using detail::takeBlock;

// Only a tail that this cell owns alone is unlinked; a tail that another value still holds stops
// the loop and is left to that owner. Items held in car_ are still released recursively.
Value::~Value() {
  // Unlink a list's tail iteratively so that a long list does not recurse once per cell.
  V next = std::move(cdr_);
  while (next && next.use_count() == 1 && next->kind == Kind::Cons) {
    V after = std::move(next->cdr_);
    next = std::move(after);
  }
}

// Non-ASCII characters become '?' in the what() text, while `text` keeps the full wide text.
static std::string narrow(const std::wstring& w) {
  std::string s;
  for (wchar_t c : w) s += (c < 128) ? static_cast<char>(c) : '?';
  return s;
}

LispError::LispError(const std::wstring& t) : std::runtime_error(narrow(t)), text(t) {}

namespace {

// Values are many and small (a result of a million faces makes twelve million):
// they come from a pool of blocks of their size (see pool.h).
template <class T>
struct PoolAllocator {
  using value_type = T;
  PoolAllocator() = default;
  template <class U>
  PoolAllocator(const PoolAllocator<U>&) {}
  // A single object comes from the pool block of its size. Under allocate_shared, T is the
  // combined control block and Value, not Value alone. Any other count uses operator new.
  T* allocate(size_t n) {
    if (n != 1) return static_cast<T*>(::operator new(n * sizeof(T)));
    return static_cast<T*>(takeBlock<sizeof(T)>());
  }
  void deallocate(T* p, size_t n) {
    if (n != 1) ::operator delete(p);
    else giveBlock<sizeof(T)>(p);
  }
  // All instances compare equal, since blocks come from free functions and not from the allocator
  // object.
  template <class U>
  bool operator==(const PoolAllocator<U>&) const {
    return true;
  }
};

V make(Kind kind) { return std::allocate_shared<Value>(PoolAllocator<Value>(), kind); }

} // namespace

V mkT() { return make(Kind::T); }
V mkInt(int32_t i) {
  auto v = make(Kind::Int);
  v->i = i;
  return v;
}
V mkReal(double r) {
  auto v = make(Kind::Real);
  v->r = r;
  return v;
}
V mkStr(const std::wstring& s) {
  auto v = make(Kind::Str);
  v->s = s;
  return v;
}
V mkSym(const std::wstring& name) {
  auto v = make(Kind::Sym);
  v->s = upper(name);
  return v;
}
V mkName(Kind kind, const int64_t name[2]) {
  auto v = make(kind);
  v->name[0] = name[0];
  v->name[1] = name[1];
  return v;
}
V cons(V car, V cdr) {
  auto v = make(Kind::Cons);
  v->car_ = std::move(car);
  v->cdr_ = std::move(cdr);
  return v;
}

void Packed::add(const double* numbers) {
  const size_t w = static_cast<size_t>(width());
  // A new block is taken when the item does not fit the last block's room. For 3D points, used_ is
  // 15 after five points; the sixth needs 18 numbers, more than 16, so a block of 32 begins at
  // number 16. The item then spans two blocks, which the per-number indexing below handles.
  if (blocks_.empty() || used_ + w > start(blocks_.size() - 1) + lastRoom_) {
    // An item may begin in one block and end in the next.
    const size_t size = blockSize(blocks_.size());
    std::unique_ptr<double[]> block(new double[size]);
    blocks_.push_back(std::move(block));
    lastRoom_ = size;
  }
  for (size_t k = 0; k < w; ++k) {
    const size_t n = used_ + k, b = blockOf(n);
    blocks_[b][n - start(b)] = numbers[k];
  }
  used_ += w;
  ++count;
}

void Packed::close() {
  if (blocks_.empty()) return;
  // held is the count of numbers in the last block; a full block needs nothing. With 20 numbers,
  // the second block (room 32) holds 4 and is replaced by a 4-number copy.
  const size_t held = used_ - start(blocks_.size() - 1);
  if (held == lastRoom_) return;
  double* fit = new (std::nothrow) double[held];
  if (!fit) return; // keeps its room; it reads the same
  std::copy(blocks_.back().get(), blocks_.back().get() + held, fit);
  blocks_.back().reset(fit);
  lastRoom_ = held;
}

V Packed::item(size_t k) const {
  // Builds new values on each call. Integers are held as doubles and cast back.
  switch (shape) {
  case Shape::Reals: return mkReal(number(k, 0));
  case Shape::Ints: return mkInt(static_cast<int32_t>(number(k, 0)));
  case Shape::Points2: return cons(mkReal(number(k, 0)), cons(mkReal(number(k, 1)), nullptr));
  case Shape::Points3:
    return cons(mkReal(number(k, 0)), cons(mkReal(number(k, 1)), cons(mkReal(number(k, 2)), nullptr)));
  }
  return nullptr;
}

V packedList(std::shared_ptr<const Packed> packed, size_t at) {
  // Gives nil past the last item, so rest of the last packed item ends the list.
  if (!packed || at >= packed->count) return nullptr;
  auto v = make(Kind::Cons);
  v->packed = std::move(packed);
  v->at = at;
  return v;
}

V first(const V& v) {
  if (!v) return nullptr;
  return v->packed ? v->packed->item(v->at) : v->car_;
}

V rest(const V& v) {
  if (!v) return nullptr;
  return v->packed ? packedList(v->packed, v->at + 1) : v->cdr_;
}
V listOf(const std::vector<V>& items) {
  V out;
  for (auto it = items.rbegin(); it != items.rend(); ++it) out = cons(*it, out);
  return out;
}

bool isNumber(const V& v) { return v && (v->kind == Kind::Int || v->kind == Kind::Real); }
double numberValue(const V& v) { return v->kind == Kind::Int ? static_cast<double>(v->i) : v->r; }
bool isList(const V& v) { return !v || v->kind == Kind::Cons; }
bool isProperList(const V& v) {
  const Value* p = v.get();
  while (p && p->kind == Kind::Cons && !p->packed) p = p->cdr_.get();
  return !p || p->packed; // a packed list ends in nil
}
size_t listLength(const V& v) {
  size_t n = 0;
  const Value* p = v.get();
  for (; p && p->kind == Kind::Cons && !p->packed; p = p->cdr_.get()) ++n;
  // A packed tail adds its remaining items without walking them.
  if (p && p->packed) n += p->packed->count - p->at;
  return n;
}
std::vector<V> listItems(const V& v) {
  std::vector<V> out;
  // Stops at a non-cons tail, so a dotted tail is dropped: (1 2 . 3) gives 1 and 2.
  for (V p = v; p && p->kind == Kind::Cons; p = rest(p)) out.push_back(first(p));
  return out;
}
bool isSym(const V& v, const wchar_t* upperName) { return v && v->kind == Kind::Sym && v->s == upperName; }

std::wstring upper(const std::wstring& s) {
  std::wstring u = s;
  // Converts each character with towupper, which follows the current C locale.
  for (auto& c : u) c = static_cast<wchar_t>(std::towupper(c));
  return u;
}

namespace {

// Appends the shortest text that reads back to exactly `r`, always with a point.
void appendReal(std::wstring& out, double r) {
  if (std::isnan(r)) {
    out += L"NaN";
    return;
  }
  if (std::isinf(r)) {
    out += r < 0 ? L"-1.#INF" : L"1.#INF";
    return;
  }
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, r);
  const char* const begin = buf;
  // Splits at the exponent so that a missing point goes before it: 5 becomes 5.0 and 1e+20 becomes
  // 1.0e+20, while 0.1 stays 0.1.
  const char* e = std::find(begin, static_cast<const char*>(res.ptr), 'e');
  const bool point = std::find(begin, e, '.') != e;
  for (const char* c = begin; c != e; ++c) out += static_cast<wchar_t>(*c);
  if (!point) out += L".0";
  for (const char* c = e; c != res.ptr; ++c) out += static_cast<wchar_t>(*c);
}

// Escapes only backslash, quote, newline, return and tab. Other characters, escape included, are
// written as they are, and the reader reads both forms back the same.
void appendQuoted(std::wstring& out, const std::wstring& s) {
  out += L'"';
  for (wchar_t c : s) {
    switch (c) {
    case L'\\': out += L"\\\\"; break;
    case L'"': out += L"\\\""; break;
    case L'\n': out += L"\\n"; break;
    case L'\r': out += L"\\r"; break;
    case L'\t': out += L"\\t"; break;
    default: out += c;
    }
  }
  out += L'"';
}

void appendHex(std::wstring& out, int64_t v) {
  wchar_t buf[32];
  // The id is printed as unsigned, so a negative one shows in two's complement.
  swprintf(buf, 32, L"%llx", static_cast<unsigned long long>(v));
  out += buf;
}

// Appends the LISP notation of `v`; the items of a list are walked in a loop,
// nested lists recurse.
void appendShown(std::wstring& out, const V& v, bool forPrinc) {
  if (!v) {
    out += L"nil";
    return;
  }
  switch (v->kind) {
  case Kind::T: out += L"T"; return;
  case Kind::Int: out += std::to_wstring(v->i); return;
  case Kind::Real: appendReal(out, v->r); return;
  case Kind::Str:
    if (forPrinc) out += v->s;
    else appendQuoted(out, v->s);
    return;
  case Kind::Sym: out += v->s; return;
  case Kind::Ename:
    out += L"<Entity name: ";
    appendHex(out, v->name[0]);
    out += L">";
    return;
  case Kind::Pickset:
    out += L"<Selection set: ";
    appendHex(out, v->name[0]);
    out += L">";
    return;
  case Kind::Cons: {
    out += L"(";
    const V* p = &v;
    bool first = true;
    // Walks by a pointer to each cdr slot, copying no shared pointers; only the items recurse.
    while (*p && (*p)->kind == Kind::Cons && !(*p)->packed) {
      if (!first) out += L" ";
      first = false;
      appendShown(out, (*p)->car_, forPrinc);
      p = &(*p)->cdr_;
    }
    if (*p && (*p)->packed) { // the items as their values would show
      const Packed& packed = *(*p)->packed;
      for (size_t k = (*p)->at; k < packed.count; ++k) {
        if (!first) out += L" ";
        first = false;
        // Uses the same cast as item(), so the text matches the values first would give.
        if (packed.shape == Packed::Shape::Ints) {
          out += std::to_wstring(static_cast<int32_t>(packed.number(k, 0)));
        } else if (packed.shape == Packed::Shape::Reals) {
          appendReal(out, packed.number(k, 0));
        } else {
          out += L"(";
          for (int j = 0; j < packed.width(); ++j) {
            if (j > 0) out += L" ";
            appendReal(out, packed.number(k, j));
          }
          out += L")";
        }
      }
    } else if (*p) {
      out += L" . ";
      appendShown(out, *p, forPrinc);
    }
    out += L")";
    return;
  }
  }
  // Reached only for a kind the switch does not name.
  out += L"?";
}

} // namespace

std::wstring showReal(double r) {
  std::wstring out;
  appendReal(out, r);
  return out;
}

std::wstring show(const V& v, bool forPrinc) {
  std::wstring out;
  appendShown(out, v, forPrinc);
  return out;
}

} // namespace simhost::lisp
