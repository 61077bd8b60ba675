// LISP values across the plug-in boundary: argument chains out, results and
// entity data lists back.
#include <climits>
#include "session.h"

namespace simhost::detail {
using namespace simhost::lisp;

namespace {

// Caps nesting in both directions: appendValue's recursion depth and chainToList's level stack.
constexpr int kMaxDepth = 1000;

// `tail` points at the next link to fill, whether that is the head or some item's rbnext. After
// linking, it moves to the new item's rbnext, so chains grow front to back without being walked
// again.
void append(resbuf**& tail, resbuf* item) {
  *tail = item;
  tail = &item->rbnext;
}

// Checks for a proper list of exactly two or three numbers. n is written before the number check,
// so it can be set even when the answer is false.
bool isPointList(const V& v, size_t& n) {
  if (!v || v->kind != Kind::Cons || !isProperList(v)) return false;
  n = listLength(v);
  if (n != 2 && n != 3) return false;
  for (V p = v; p; p = rest(p))
    if (!isNumber(first(p))) return false;
  return true;
}

resbuf* pointItem(int code, const V& list) {
  resbuf* rb = newItem(code);
  int k = 0;
  // Copies at most three numbers into the point, in list order.
  for (V p = list; p && k < 3; p = rest(p)) rb->resval.rpoint[k++] = numberValue(first(p));
  return rb;
}

// The items of a packed list from `at` on, each as the item its value gives.
void appendPacked(resbuf**& tail, const Packed& packed, size_t at) {
  // Integers use the same rule as appendValue: RTSHORT inside the short range, RTLONG outside it.
  // Points copy only as many coordinates as the shape's width.
  for (size_t k = at; k < packed.count; ++k) {
    resbuf* rb = nullptr;
    switch (packed.shape) {
    case Packed::Shape::Reals:
      rb = newItem(RTREAL);
      rb->resval.rreal = packed.number(k, 0);
      break;
    case Packed::Shape::Ints: {
      const int32_t i = static_cast<int32_t>(packed.number(k, 0));
      rb = newItem(i >= SHRT_MIN && i <= SHRT_MAX ? RTSHORT : RTLONG);
      if (rb->restype == RTSHORT) rb->resval.rint = static_cast<short>(i);
      else rb->resval.rlong = i;
      break;
    }
    case Packed::Shape::Points2:
    case Packed::Shape::Points3:
      rb = newItem(packed.shape == Packed::Shape::Points2 ? RTPOINT : RT3DPOINT);
      for (int j = 0; j < packed.width(); ++j) rb->resval.rpoint[j] = packed.number(k, j);
      break;
    }
    append(tail, rb);
  }
}

// Each value becomes one item, or an RTLB ... RTLE group for a list. depth counts list nesting,
// and past kMaxDepth the conversion throws.
void appendValue(resbuf**& tail, const V& v, int depth) {
  if (depth > kMaxDepth) throw LispError(L"list nested too deeply");
  if (!v) return append(tail, newItem(RTNIL));
  switch (v->kind) {
  case Kind::T: return append(tail, newItem(RTT));
  case Kind::Int: {
    // For example, 100 becomes RTSHORT and 40000 becomes RTLONG.
    if (v->i >= SHRT_MIN && v->i <= SHRT_MAX) {
      resbuf* rb = newItem(RTSHORT);
      rb->resval.rint = static_cast<short>(v->i);
      return append(tail, rb);
    }
    resbuf* rb = newItem(RTLONG);
    rb->resval.rlong = v->i;
    return append(tail, rb);
  }
  case Kind::Real: {
    resbuf* rb = newItem(RTREAL);
    rb->resval.rreal = v->r;
    return append(tail, rb);
  }
  case Kind::Str: return append(tail, newStringItem(RTSTR, v->s));
  // A symbol other than nil or T cannot cross the boundary.
  case Kind::Sym: throw LispError(L"bad argument type: symbol " + v->s);
  case Kind::Ename:
  case Kind::Pickset: {
    resbuf* rb = newItem(v->kind == Kind::Ename ? RTENAME : RTPICKS);
    rb->resval.rlname[0] = v->name[0];
    rb->resval.rlname[1] = v->name[1];
    return append(tail, rb);
  }
  case Kind::Cons: {
    size_t n = 0;
    // A list of two or three numbers is sent as one point item, so (1 2) becomes RTPOINT rather
    // than RTLB 1 2 RTLE.
    if (isPointList(v, n)) return append(tail, pointItem(n == 2 ? RTPOINT : RT3DPOINT, v));
    append(tail, newItem(RTLB));
    V p = v;
    // Plain cells are followed directly through car_/cdr_. At a packed cell, the rest of the list
    // comes flat from its pack, starting at its index. A non-cons tail becomes RTDOTE followed by
    // the value, so (1 . 2) becomes RTLB 1 RTDOTE 2 RTLE.
    for (; p && p->kind == Kind::Cons && !p->packed; p = p->cdr_) appendValue(tail, p->car_, depth + 1);
    if (p && p->packed) {
      appendPacked(tail, *p->packed, p->at);
    } else if (p) {
      append(tail, newItem(RTDOTE));
      appendValue(tail, p, depth + 1);
    }
    return append(tail, newItem(RTLE));
  }
  }
}

V pointValue(const resbuf* rb, int n) {
  V out;
  // Builds from the last coordinate backwards so that each cons puts the coordinates in order.
  for (int k = n - 1; k >= 0; --k) out = cons(mkReal(rb->resval.rpoint[k]), std::move(out));
  return out;
}

} // namespace

// Each element of the argument list becomes one or more items; nil or a non-list gives a null
// chain. On a throw, the partial chain is released before the error propagates.
resbuf* argumentsToChain(const V& args) {
  resbuf* head = nullptr;
  resbuf** tail = &head;
  try {
    for (V p = args; p && p->kind == Kind::Cons; p = rest(p)) appendValue(tail, first(p), 0);
  } catch (...) {
    acutRelRb(head);
    throw;
  }
  return head;
}

// Answers a single item, or null when the value needs several items (any list other than a point).
// nil yields an RTNIL item, not null.
resbuf* valueToItem(const V& v) {
  resbuf* head = nullptr;
  resbuf** tail = &head;
  try {
    appendValue(tail, v, 0);
  } catch (...) {
    acutRelRb(head);
    throw;
  }
  if (head && head->rbnext) {
    acutRelRb(head);
    return nullptr;
  }
  return head;
}

// Angle and orientation items come back as plain reals. RTNIL, RTVOID and RTNONE all become nil,
// and any other type code throws.
V itemToValue(const resbuf* rb) {
  switch (rb->restype) {
  case RTREAL:
  case RTANG:
  case RTORINT: return mkReal(rb->resval.rreal);
  case RTPOINT: return pointValue(rb, 2);
  case RT3DPOINT: return pointValue(rb, 3);
  case RTSHORT: return mkInt(rb->resval.rint);
  case RTLONG: return mkInt(rb->resval.rlong);
  case RTSTR: return mkStr(rb->resval.rstring ? rb->resval.rstring : L"");
  case RTENAME: return mkName(Kind::Ename, rb->resval.rlname);
  case RTPICKS: return mkName(Kind::Pickset, rb->resval.rlname);
  case RTT: return mkT();
  case RTNIL:
  case RTVOID:
  case RTNONE: return nullptr;
  default: throw LispError(L"unknown result item type " + std::to_wstring(rb->restype));
  }
}

namespace {

// How a result item can be packed: its shape and its numbers; false for an item
// that a packed list cannot hold.
bool packable(const resbuf* rb, Packed::Shape& shape, double numbers[3]) {
  // Short and long integers share the Ints shape, and 2D and 3D points take different shapes. All
  // three coordinates are copied in every case.
  switch (rb->restype) {
  case RTREAL:
  case RTANG:
  case RTORINT:
    shape = Packed::Shape::Reals;
    numbers[0] = rb->resval.rreal;
    return true;
  case RTSHORT:
    shape = Packed::Shape::Ints;
    numbers[0] = rb->resval.rint;
    return true;
  case RTLONG:
    shape = Packed::Shape::Ints;
    numbers[0] = rb->resval.rlong;
    return true;
  case RTPOINT:
  case RT3DPOINT:
    shape = rb->restype == RTPOINT ? Packed::Shape::Points2 : Packed::Shape::Points3;
    for (int k = 0; k < 3; ++k) numbers[k] = rb->resval.rpoint[k];
    return true;
  default: return false;
  }
}

// A list of fewer items stays made of cons cells.
constexpr size_t kPackFrom = 16;

} // namespace

V chainToList(const resbuf* chain) {
  // One open list per level, built front to back: `last` is its last cell so far,
  // and `dotted` marks a level whose next item is its cdr. A level whose items
  // are all of one packable shape gathers them packed; the first item of another
  // kind turns those gathered into cells, and so does a level that ends short.
  struct Level {
    V head;
    Value* last = nullptr;
    bool dotted = false;
    bool closed = false;
    std::shared_ptr<Packed> packed; // the items so far, while they pack
    bool packing = true;
  };
  // stack[0] is the implicit outer level that collects the chain's top-level items.
  std::vector<Level> stack(1);
  // Keeps a raw pointer to the last cell so each append is constant time; the head owns the whole
  // chain.
  auto addCell = [](Level& l, V v) {
    V cell = cons(std::move(v), nullptr);
    Value* raw = cell.get();
    if (l.last) l.last->cdr_ = std::move(cell);
    else l.head = std::move(cell);
    l.last = raw;
  };
  // Turns any gathered numbers into ordinary cells, in their order. It also ends packing for that
  // level for good.
  auto unpack = [&](Level& l) {
    l.packing = false;
    if (!l.packed) return;
    const std::shared_ptr<Packed> packed = std::move(l.packed);
    for (size_t k = 0; k < packed->count; ++k) addCell(l, packed->item(k));
  };
  // After a dot, the value becomes the cdr of the last cell and the level is closed, so any
  // further item throws.
  auto add = [&](V v) {
    Level& l = stack.back();
    if (l.closed) throw LispError(L"malformed list: item after the dotted end");
    if (l.dotted) {
      l.last->cdr_ = std::move(v);
      l.closed = true;
      return;
    }
    // Unpacking first keeps order: the gathered numbers become cells ahead of the new item.
    unpack(l);
    addCell(l, std::move(v));
  };
  auto close = [&](Level& l) -> V {
    // Only a pack of at least kPackFrom items stays packed; otherwise it is unpacked into cells.
    if (l.packed && l.packed->count >= kPackFrom) {
      l.packed->close();
      return packedList(std::move(l.packed), 0);
    }
    unpack(l);
    return std::move(l.head);
  };
  for (const resbuf* rb = chain; rb; rb = rb->rbnext) {
    if (rb->restype == RTLB) {
      // Each RTLB opens a new level, up to kMaxDepth.
      if (stack.size() > kMaxDepth) throw LispError(L"list nested too deeply");
      stack.emplace_back();
    } else if (rb->restype == RTLE) {
      if (stack.size() == 1) throw LispError(L"malformed list: unbalanced list end");
      Level l = std::move(stack.back());
      stack.pop_back();
      // A dot followed directly by RTLE has no cdr value.
      if (l.dotted && !l.closed) throw LispError(L"malformed list: dot without a value");
      // The finished sublist becomes one item of the enclosing level. Because a sublist is never
      // packable, that level stops packing.
      add(close(l));
    } else if (rb->restype == RTDOTE) {
      Level& l = stack.back();
      // Unpacking first makes l.last valid. A dot at the top level, before any item, or a second
      // dot in one level throws.
      unpack(l);
      if (stack.size() == 1 || !l.last || l.dotted) throw LispError(L"malformed list: misplaced dot");
      l.dotted = true;
    } else {
      Level& l = stack.back();
      Packed::Shape shape;
      double numbers[3];
      // An item is packed only while the level is still packing and its shape matches the first
      // item's shape. For example, reals followed by a short send the short to add, which unpacks
      // the reals into cells.
      if (l.packing && packable(rb, shape, numbers) && (!l.packed || l.packed->shape == shape)) {
        if (!l.packed) l.packed = std::make_shared<Packed>(shape);
        l.packed->add(numbers);
      } else {
        add(itemToValue(rb));
      }
    }
  }
  // Any level still open at the end of the chain means an RTLB had no matching RTLE.
  if (stack.size() != 1) throw LispError(L"malformed list: unbalanced list begin");
  // A chain of several top-level items answers a list of them.
  return close(stack[0]);
}

// ---- entity data lists -------------------------------------------------------------

static V groupValue(const resbuf* rb) {
  // RTDXF0 is mapped back to group code 0, and valueKind then chooses which union field to read
  // from the code.
  const int code = rb->restype == RTDXF0 ? 0 : rb->restype;
  switch (valueKind(code)) {
  case ValueKind::Real: return mkReal(rb->resval.rreal);
  case ValueKind::Point: return pointValue(rb, 3);
  case ValueKind::Short: return mkInt(rb->resval.rint);
  case ValueKind::Long: return mkInt(rb->resval.rlong);
  case ValueKind::String: return mkStr(rb->resval.rstring ? rb->resval.rstring : L"");
  case ValueKind::Name: return mkName(Kind::Ename, rb->resval.rlname);
  // Codes whose kind is not listed become a nil value in the pair.
  default: return nullptr;
  }
}

static V groupPair(const resbuf* rb) {
  const int code = rb->restype == RTDXF0 ? 0 : rb->restype;
  return cons(mkInt(code), groupValue(rb));
}

// Groups before the -3 marker become (code . value) pairs. After it, each 1001 group starts an
// application sublist headed by its name string. The whole xdata becomes one (-3 (name pair...)
// ...) item at the end.
V entityChainToList(const resbuf* chain) {
  std::vector<V> items;
  const resbuf* rb = chain;
  for (; rb && rb->restype != -3; rb = rb->rbnext) items.push_back(groupPair(rb));
  if (rb) {
    std::vector<V> apps;
    std::vector<V> current;
    auto flush = [&] {
      if (!current.empty()) apps.push_back(listOf(current));
      current.clear();
    };
    for (rb = rb->rbnext; rb; rb = rb->rbnext) {
      // Any further -3 markers after the first are skipped.
      if (rb->restype == -3) continue;
      if (rb->restype == 1001) {
        flush();
        current.push_back(mkStr(rb->resval.rstring ? rb->resval.rstring : L""));
      } else {
        // Groups that appear before any 1001 are gathered into a sublist that has no name string
        // at its head.
        current.push_back(groupPair(rb));
      }
    }
    flush();
    items.push_back(cons(mkInt(-3), listOf(apps)));
  }
  return listOf(items);
}

// Builds one item from a (code . value) pair, checking the value against the kind the code
// requires. Reals accept any number, shorts must fit the short range, and points must be lists of
// two or three numbers.
static resbuf* groupItem(const V& pair) {
  const V head = pair && pair->kind == Kind::Cons ? first(pair) : nullptr;
  if (!head || head->kind != Kind::Int) throw LispError(L"bad entity list item: " + show(pair));
  const int code = head->i;
  const V value = rest(pair);
  const ValueKind kind = valueKind(code);
  resbuf* rb = nullptr;
  switch (kind) {
  case ValueKind::Point: {
    size_t n = 0;
    if (!isPointList(value, n)) throw LispError(L"bad entity list item: " + show(pair));
    rb = pointItem(code, value);
    break;
  }
  case ValueKind::Real:
    if (!isNumber(value)) throw LispError(L"bad entity list item: " + show(pair));
    rb = newItem(code);
    rb->resval.rreal = numberValue(value);
    break;
  case ValueKind::Short:
    if (!value || value->kind != Kind::Int || value->i < SHRT_MIN || value->i > SHRT_MAX)
      throw LispError(L"bad entity list item: " + show(pair));
    rb = newItem(code);
    rb->resval.rint = static_cast<short>(value->i);
    break;
  case ValueKind::Long:
    if (!value || value->kind != Kind::Int) throw LispError(L"bad entity list item: " + show(pair));
    rb = newItem(code);
    rb->resval.rlong = value->i;
    break;
  case ValueKind::String:
    if (!value || value->kind != Kind::Str) throw LispError(L"bad entity list item: " + show(pair));
    rb = newStringItem(code, value->s);
    break;
  case ValueKind::Name:
    if (!value || value->kind != Kind::Ename) throw LispError(L"bad entity list item: " + show(pair));
    rb = newItem(code);
    rb->resval.rlname[0] = value->name[0];
    rb->resval.rlname[1] = value->name[1];
    break;
  default: throw LispError(L"bad entity list item: " + show(pair));
  }
  return rb;
}

// Does the reverse of entityChainToList. Each (-3 (name pair...) ...) item expands to the -3
// marker, then a 1001 name item and that application's groups. If any item fails, the whole chain
// built so far is released before the error propagates.
resbuf* entityListToChain(const V& list) {
  if (!isProperList(list)) throw LispError(L"bad entity list: " + show(list));
  resbuf* head = nullptr;
  resbuf** tail = &head;
  try {
    for (V p = list; p; p = rest(p)) {
      const V item = first(p);
      const V itemHead = item && item->kind == Kind::Cons ? first(item) : nullptr;
      if (itemHead && itemHead->kind == Kind::Int && itemHead->i == -3) {
        append(tail, newItem(-3));
        if (!isProperList(rest(item))) throw LispError(L"bad xdata: " + show(item));
        for (V a = rest(item); a; a = rest(a)) {
          const V app = first(a);
          const V appName = app && app->kind == Kind::Cons ? first(app) : nullptr;
          if (!appName || appName->kind != Kind::Str || !isProperList(app)) throw LispError(L"bad xdata: " + show(app));
          append(tail, newStringItem(1001, appName->s));
          for (V x = rest(app); x; x = rest(x)) append(tail, groupItem(first(x)));
        }
      } else {
        append(tail, groupItem(item));
      }
    }
  } catch (...) {
    acutRelRb(head);
    throw;
  }
  return head;
}

} // namespace simhost::detail
