#pragma once
// Blocks for objects that come by the million: LISP values, result buffer items,
// entity records and the packed groups of entities. A block's size is rounded up
// to a multiple of 16 bytes, its class. Blocks of up to 1 KB are cut from slabs
// of 64 KB, each slab serving one class while it holds blocks, so that a block
// costs its size and no more. A slab whose blocks have all come back goes to a
// stock from which every class takes its next slab; slabs come in regions of
// 1 MB, and a region none of whose slabs is in use goes back to the system (one
// such region is kept for what comes next). So storage freed in one class serves
// any other, and the storage of a closed drawing what comes after it. Larger
// blocks come from the heap.
//
// Under the address sanitizer the objects of one size (takeBlock) come from the
// heap instead, so that misuse of a value or a result buffer is caught at once;
// the packed groups (takeSized) still come from slabs, their free blocks and
// unused room poisoned.
#include <cstddef>
#include <new>
#include "simhost/export.h"

#if defined(__SANITIZE_ADDRESS__)
#define SIMHOST_POOLED 0
#else
#define SIMHOST_POOLED 1
#endif

namespace simhost::detail {

inline constexpr size_t kSizedBlockLimit = 1024;

// A block of `size` bytes, aligned for any object; throws std::bad_alloc when
// memory runs out, and then nothing has changed.
SIMHOST_API void* takeSized(size_t size);
// Gives back a block of takeSized with the size it was taken with; null is ignored.
SIMHOST_API void giveSized(void* p, size_t size) noexcept;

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

// Gives the pages of the process's heap that hold nothing back to the system,
// where the C library can (glibc), so that the memory of a drawing just closed
// is not held by the process.
SIMHOST_API void returnFreePages();

// What the slabs hold now (for tests and benchmarks).
struct PoolFigures {
  size_t regions = 0;    // taken from the system and not given back
  size_t slabsInUse = 0; // holding blocks
  size_t blocks = 0;     // handed out and not given back
};
SIMHOST_API PoolFigures poolFigures();

} // namespace simhost::detail
