// Long result lists of numbers and points are held packed: every way of reading
// them answers what the same list made of cons cells answers.
#include <gtest/gtest.h>
#include <climits>
#include <cmath>
#include <string>
#include <vector>
#include "drawing_fixture.h"
#include "lisp/value.h"
#include "session.h"

namespace {

using simhost::testing::render;
using namespace simhost::lisp;

// The literal conversion of a chain into cons cells, for comparison.
V cellsOf(const resbuf*& rb);
V cellOf(const resbuf*& rb) {
  const resbuf* item = rb;
  rb = rb->rbnext;
  switch (item->restype) {
  case RTLB: return cellsOf(rb);
  case RTREAL:
  case RTANG: return mkReal(item->resval.rreal);
  case RTSHORT: return mkInt(item->resval.rint);
  case RTLONG: return mkInt(item->resval.rlong);
  case RTSTR: return mkStr(item->resval.rstring);
  case RTPOINT: return listOf({mkReal(item->resval.rpoint[0]), mkReal(item->resval.rpoint[1])});
  case RT3DPOINT:
    return listOf({mkReal(item->resval.rpoint[0]), mkReal(item->resval.rpoint[1]), mkReal(item->resval.rpoint[2])});
  default: ADD_FAILURE() << "type " << item->restype; return nullptr;
  }
}
// The items up to the end of a list (RTLE, which it passes) or of the chain.
V cellsOf(const resbuf*& rb) {
  std::vector<V> items;
  V tail;
  while (rb && rb->restype != RTLE) {
    if (rb->restype == RTDOTE) {
      rb = rb->rbnext;
      tail = cellOf(rb);
      continue;
    }
    items.push_back(cellOf(rb));
  }
  if (rb) rb = rb->rbnext;
  for (auto it = items.rbegin(); it != items.rend(); ++it) tail = cons(*it, tail);
  return tail;
}

// A chain as it comes: items appended one by one.
struct Chain {
  resbuf* head = nullptr;
  resbuf** tail = &head;
  resbuf* add(int type) {
    resbuf* rb = acutNewRb(type);
    *tail = rb;
    tail = &rb->rbnext;
    return rb;
  }
  void real(double r, int type = RTREAL) { add(type)->resval.rreal = r; }
  void integer(int32_t i) {
    if (i >= SHRT_MIN && i <= SHRT_MAX) add(RTSHORT)->resval.rint = static_cast<short>(i);
    else add(RTLONG)->resval.rlong = i;
  }
  void point(double x, double y, double z, bool twoD = false) {
    resbuf* rb = add(twoD ? RTPOINT : RT3DPOINT);
    rb->resval.rpoint[0] = x;
    rb->resval.rpoint[1] = y;
    rb->resval.rpoint[2] = twoD ? 0.0 : z;
  }
  ~Chain() { acutRelRb(head); }
};

// What the host hands a plug-in for `v` as an argument.
std::wstring asArgument(const V& v) {
  resbuf* chain = simhost::detail::argumentsToChain(listOf({v}));
  std::wstring out = render(chain, true);
  acutRelRb(chain);
  return out;
}

void expectSameList(const V& packed, const V& cells, const std::string& what) {
  SCOPED_TRACE(what);
  ASSERT_EQ(show(packed), show(cells));
  simhost::detail::setSymbolValue(L"PACKED", packed);
  simhost::detail::setSymbolValue(L"CELLS", cells);
  for (const wchar_t* probe : {L"(length ~)", L"(nth 0 ~)", L"(nth 5 ~)", L"(nth 15 ~)", L"(nth 16 ~)", L"(nth 40 ~)",
                               L"(nth -1 ~)", L"(cadr ~)", L"(caddr ~)", L"(assoc (car ~) (list (list (car CELLS))))",
                               L"(assoc ~ (list (cons CELLS 'same)))", L"(assoc CELLS (list (cons ~ 'same)))"}) {
    std::wstring onPacked = probe, onCells = probe;
    onPacked.replace(onPacked.find(L'~'), 1, L"PACKED");
    onCells.replace(onCells.find(L'~'), 1, L"CELLS");
    EXPECT_EQ(simhost::evalLisp(onPacked), simhost::evalLisp(onCells)) << std::wstring(probe);
  }
  // Every tail, down to the short ones that pass as points.
  V p = packed, c = cells;
  for (size_t k = 0; c && c->kind == Kind::Cons; ++k) {
    ASSERT_TRUE(p && p->kind == Kind::Cons) << "tail " << k;
    EXPECT_EQ(show(p), show(c)) << "tail " << k;
    EXPECT_EQ(show(first(p)), show(first(c))) << "item " << k;
    EXPECT_EQ(listLength(p), listLength(c)) << "tail " << k;
    EXPECT_EQ(isProperList(p), isProperList(c)) << "tail " << k;
    EXPECT_EQ(asArgument(p), asArgument(c)) << "tail " << k;
    p = rest(p);
    c = rest(c);
  }
  EXPECT_EQ(show(p), show(c)) << "the end";
}

struct PackedLists : simhost::testing::DrawingTest {};

TEST_F(PackedLists, EveryReadingAnswersAsCellsDo) {
  const double odd[] = {-0.0, 1e-300, 1e300, 0.1, -2.5, 123456789.125, 1.0 / 3, 7};
  struct Case {
    const char* what;
    void (*fill)(Chain&, const double*);
    bool packed;
  };
  const Case cases[] = {
      {"3D points",
       [](Chain& c, const double* v) {
         for (int k = 0; k < 20; ++k) c.point(v[k % 8], k, -v[(k + 3) % 8]);
       },
       true},
      {"2D points",
       [](Chain& c, const double* v) {
         for (int k = 0; k < 30; ++k) c.point(v[k % 8], v[(k + 1) % 8], 0, true);
       },
       true},
      {"reals and angles",
       [](Chain& c, const double* v) {
         for (int k = 0; k < 24; ++k) c.real(v[k % 8] * k, k % 2 ? RTANG : RTREAL);
       },
       true},
      {"short and long integers",
       [](Chain& c, const double*) {
         for (int k = 0; k < 40; ++k) c.integer(k % 3 ? k - 20 : (k % 2 ? INT_MIN + k : 70000 * k));
       },
       true},
      {"sixteen reals",
       [](Chain& c, const double* v) {
         for (int k = 0; k < 16; ++k) c.real(v[k % 8]);
       },
       true},
      {"fifteen reals",
       [](Chain& c, const double* v) {
         for (int k = 0; k < 15; ++k) c.real(v[k % 8]);
       },
       false},
      {"points, then a real",
       [](Chain& c, const double* v) {
         for (int k = 0; k < 20; ++k) c.point(k, v[k % 8], 1);
         c.real(2.5);
       },
       false},
      {"reals, then an integer",
       [](Chain& c, const double* v) {
         for (int k = 0; k < 20; ++k) c.real(v[k % 8]);
         c.integer(3);
       },
       false},
      {"a list of points inside a list",
       [](Chain& c, const double* v) {
         c.add(RTLB);
         for (int k = 0; k < 18; ++k) c.point(k, k, v[k % 8]);
         c.add(RTLE);
         c.add(RTSTR)->resval.rstring = simhost::detail::newString(L"after");
         c.add(RTLB);
         for (int k = 0; k < 17; ++k) c.integer(k);
         c.add(RTDOTE);
         c.real(0.5);
         c.add(RTLE);
       },
       false},
  };
  for (const Case& tc : cases) {
    Chain chain;
    tc.fill(chain, odd);
    const V packed = simhost::detail::chainToList(chain.head);
    const resbuf* walk = chain.head;
    const V cells = cellsOf(walk);
    EXPECT_EQ(packed && packed->packed != nullptr, tc.packed) << tc.what << ": held packed";
    expectSameList(packed, cells, tc.what);
    if (std::string(tc.what) == "a list of points inside a list") {
      EXPECT_NE(first(packed)->packed, nullptr) << tc.what << ": the inner list of points is packed";
      expectSameList(first(packed), first(cells), std::string(tc.what) + ", inner list");
    }
  }
}

// A result of a hundred thousand points: held packed, read to its end and
// released without a result buffer left behind.
TEST_F(PackedLists, LongResultIsReadToItsEnd) {
  constexpr int n = 100000;
  {
    Chain chain;
    for (int k = 0; k < n; ++k) chain.point(k, 2.0 * k, 0.5);
    simhost::detail::setSymbolValue(L"R", simhost::detail::chainToList(chain.head));
  }
  EXPECT_EQ(simhost::evalLisp(L"(length R)"), std::to_wstring(n));
  EXPECT_EQ(simhost::evalLisp(L"(nth 99999 R)"), L"(99999.0 199998.0 0.5)");
  EXPECT_EQ(simhost::evalLisp(L"(car (cdr (cdr R)))"), L"(2.0 4.0 0.5)");
  const std::wstring all = simhost::evalLisp(L"R");
  EXPECT_EQ(all.substr(0, 32), L"((0.0 0.0 0.5) (1.0 2.0 0.5) (2.");
  EXPECT_EQ(all.substr(all.size() - 23), L"(99999.0 199998.0 0.5))");
  simhost::detail::setSymbolValue(L"R", nullptr);
}

// Heap bytes live now as the address sanitizer counts them (every allocation of
// the process), or -1 without it.
#if defined(__SANITIZE_ADDRESS__)
extern "C" size_t __sanitizer_get_current_allocated_bytes();
long liveHeapBytes() { return static_cast<long>(__sanitizer_get_current_allocated_bytes()); }
#else
long liveHeapBytes() { return -1; }
#endif

// What the list made from a chain of `n` reals (or 3D points) holds: the bytes
// left allocated once it is made.
long bytesHeld(int n, bool points, V& list) {
  Chain chain;
  for (int k = 0; k < n; ++k)
    if (points) chain.point(k, 0.5 * k, -k);
    else chain.real(0.25 * k);
  const long before = liveHeapBytes();
  list = simhost::detail::chainToList(chain.head);
  return liveHeapBytes() - before;
}

// A packed list holds the room of its numbers and little more, whatever its
// length: short ones less than the same list of cons cells, long ones no block
// left half empty.
TEST_F(PackedLists, HoldTheRoomOfTheirNumbers) {
  if (liveHeapBytes() < 0) GTEST_SKIP() << "heap bytes are counted under the address sanitizer only";
  V cells;
  const long fifteen = bytesHeld(15, false, cells);
  ASSERT_EQ(cells->packed, nullptr);
  constexpr long kList = 1024; // the list's cell, its counted holder and its table of blocks
  struct Case {
    int items;
    bool points;
  };
  for (const Case tc : {Case{16, false}, Case{17, false}, Case{16, true}, Case{100000, false}, Case{40000, true}}) {
    V list;
    const long held = bytesHeld(tc.items, tc.points, list);
    const long numbers = tc.items * (tc.points ? 3 : 1);
    ASSERT_NE(list->packed, nullptr) << tc.items;
    EXPECT_LE(held, 8 * numbers + kList) << tc.items << (tc.points ? " points" : " reals");
    if (tc.items == 16 && !tc.points) {
      EXPECT_LT(held, fifteen) << "16 reals packed against 15 as cells";
    }
  }
}

// Every number of a packed list reads back, on either side of every block's end,
// for items that fit a block and points that straddle two.
TEST_F(PackedLists, EveryNumberReadsBackAcrossBlocks) {
  // Blocks start at number 16, 48, 112 ... 65520 (doubling), then every 32768.
  struct Case {
    bool points;
    std::vector<int> lengths;
  };
  for (const Case& tc : {Case{false, {16, 17, 48, 49, 65520, 65521, 98289, 100003}},
                         Case{true, {16, 17, 5462, 21840, 21841, 32768, 33000}}}) {
    const bool points = tc.points;
    for (const int items : tc.lengths) {
      V list;
      bytesHeld(items, points, list);
      ASSERT_NE(list->packed, nullptr);
      const Packed& packed = *list->packed;
      ASSERT_EQ(packed.count, static_cast<size_t>(items));
      for (int k = 0; k < items; ++k) {
        const bool same = points
                              ? packed.number(k, 0) == k && packed.number(k, 1) == 0.5 * k && packed.number(k, 2) == -k
                              : packed.number(k, 0) == 0.25 * k;
        if (!same) {
          ADD_FAILURE() << items << (points ? " points" : " reals") << ": item " << k << " reads "
                        << packed.number(k, 0);
          break;
        }
      }
    }
  }
}

} // namespace
