#pragma once
// Blocks for objects that come by the million: LISP values, result buffer items,
// entity records and the packed groups of entities. A block's size is rounded up
// to a multiple of 16 bytes, its class. Blocks of up to 1 KB are cut from slabs
// of 64 KB, each slab serving one class while it holds blocks, so that a block
// costs its size and no more. A slab whose blocks have all come back goes to a
// stock from which every class takes its next slab, so that storage freed in
// one class serves any other. Slabs come in regions of 1 MB; a region none of
// whose slabs is in use waits for what comes next as long as such regions are
// no more than the regions in use at the most of late (pool.cpp), and when a
// drawing has closed all but one go back to the system (returnFreeMemory).
// Larger blocks come from the heap.
//
// Under the address sanitizer the objects of one size (takeBlock) come from the
// heap instead, so that misuse of a value or a result buffer is caught at once;
// the packed groups (takeSized) still come from slabs, their free blocks and
// unused room poisoned, and a block given back that is not out (given back
// twice) is reported as the sanitizer reports a double free.
#include <cstddef>
#include <cstdint>
#include <new>
#include "simhost/export.h"

#if defined(__SANITIZE_ADDRESS__)
#define SIMHOST_POOLED 0
#else
#define SIMHOST_POOLED 1
#endif

namespace simhost::detail {

inline constexpr size_t kSizedBlockLimit = 1024;

// What the slabs hold now (for tests and benchmarks).
struct PoolFigures {
  size_t regions = 0;    // taken from the system and not given back
  size_t slabsInUse = 0; // holding blocks
  size_t blocks = 0;     // handed out and not given back
};
SIMHOST_API PoolFigures poolFigures();

// Gives back to the system the regions none of whose slabs is in use (but one,
// kept for what comes next) and, where the C library can (glibc), the pages of
// the heap that hold nothing: called when a drawing has closed, so that its
// memory is not held by the process.
SIMHOST_API void returnFreeMemory();

// The slabs (pool.cpp); takeSized and giveSized below handle the common cases
// in place and leave the others to take and give.
namespace slabs {

inline constexpr size_t kSlab = 64 * 1024; // a slab begins at a multiple of its size
inline constexpr size_t kClasses = kSizedBlockLimit / 16 + 1;

struct Free {
  Free* next;
};
struct Region;

// The head of a slab; its blocks follow.
struct Slab {
  Slab* prev = nullptr; // in its class's list of slabs with room, or in the stock
  Slab* next = nullptr;
  Region* region = nullptr;
  Free* free = nullptr;  // blocks given back
  char* fresh = nullptr; // the first block never handed out
  uint32_t size = 0;     // of its blocks (0 in the stock)
  uint32_t live = 0;     // blocks handed out
  bool listed = false;
};

struct Pools {
  Slab* open[kClasses] = {}; // slabs of each class with room for a block, linked
  Slab* stock = nullptr;     // slabs holding no block, linked
  Region* regions = nullptr;
  PoolFigures figures;
};
// Constant-initialized, never destroyed: usable from the start of the process to its end.
SIMHOST_API extern Pools pools;

inline Slab* slabOf(void* p) { return reinterpret_cast<Slab*>(reinterpret_cast<uintptr_t>(p) & ~uintptr_t(kSlab - 1)); }
inline bool hasRoom(const Slab* s) { return s->free || s->fresh + s->size <= reinterpret_cast<const char*>(s) + kSlab; }

// Hands out the next block of `s`, a slab with room; a slab it fills goes off
// its class's list (filled).
SIMHOST_API void filled(Slab* s);
inline void* cut(Slab* s) {
  void* p;
  if (s->free) {
    p = s->free;
    s->free = s->free->next;
  } else {
    p = s->fresh;
    s->fresh += s->size;
  }
  ++s->live;
  ++pools.figures.blocks;
  if (!hasRoom(s)) filled(s);
  return p;
}

// What takeSized and giveSized do not do in place: opening a slab for a class,
// putting a full slab back on its class's list, sending an empty one to the
// stock, blocks above the limit, and every block under the sanitizer.
SIMHOST_API void* take(size_t size);
SIMHOST_API void give(void* p, size_t size) noexcept;

} // namespace slabs

// A block of `size` bytes (size > 0), aligned for any object; throws
// std::bad_alloc when memory runs out, and then nothing has changed.
inline void* takeSized(size_t size) {
#if SIMHOST_POOLED
  if (size <= kSizedBlockLimit) {
    if (slabs::Slab* s = slabs::pools.open[(size + 15) / 16]) return slabs::cut(s);
  }
#endif
  return slabs::take(size);
}

// Gives back a block of takeSized with the size it was taken with; null is ignored.
inline void giveSized(void* p, size_t size) noexcept {
#if SIMHOST_POOLED
  if (p && size <= kSizedBlockLimit) {
    slabs::Slab* s = slabs::slabOf(p);
    if (s->live > 1 && s->listed) { // neither its last block nor a slab to list again
      auto* f = static_cast<slabs::Free*>(p);
      f->next = s->free;
      s->free = f;
      --s->live;
      --slabs::pools.figures.blocks;
      return;
    }
  }
#endif
  slabs::give(p, size);
}

// A block of `Size` bytes for an object of that size.
template <size_t Size>
void* takeBlock() {
#if SIMHOST_POOLED
  return takeSized(Size);
#else
  return ::operator new(Size);
#endif
}

// Gives back a block of takeBlock<Size>; null is ignored.
template <size_t Size>
void giveBlock(void* p) {
#if SIMHOST_POOLED
  giveSized(p, Size);
#else
  ::operator delete(p);
#endif
}

} // namespace simhost::detail
