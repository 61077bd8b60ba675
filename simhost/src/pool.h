#pragma once
// Blocks of one size for objects that come by the million (LISP values, result
// buffer items): a free list over large slabs instead of one heap allocation each.
// Blocks are reused and never handed back to the system. Under the address
// sanitizer takeBlock and giveBlock use the heap instead, so that misuse is still caught.
#include <cstddef>
#include <memory>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define SIMHOST_POOLED 0
#else
#define SIMHOST_POOLED 1
#endif

namespace simhost::detail {

class BlockPool {
public:
  explicit BlockPool(size_t size)
      : size_((size + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) * alignof(std::max_align_t)) {}
  void* take() {
    if (free_) {
      Free* f = free_;
      free_ = f->next;
      return f;
    }
    if (left_ < size_) {
      slabs_.push_back(std::make_unique<std::max_align_t[]>(kSlab / sizeof(std::max_align_t)));
      next_ = reinterpret_cast<char*>(slabs_.back().get());
      left_ = kSlab;
    }
    void* p = next_;
    next_ += size_;
    left_ -= size_;
    return p;
  }
  void give(void* p) {
    Free* f = static_cast<Free*>(p);
    f->next = free_;
    free_ = f;
  }

private:
  struct Free {
    Free* next;
  };
  static constexpr size_t kSlab = 1 << 20;
  size_t size_;
  Free* free_ = nullptr;
  char* next_ = nullptr;
  size_t left_ = 0;
  std::vector<std::unique_ptr<std::max_align_t[]>> slabs_;
};

// The pool of blocks of `Size` bytes. Never destroyed: objects held by other
// static objects are released after it would have been.
template <size_t Size>
BlockPool& blockPool() {
  static BlockPool* pool = new BlockPool(Size);
  return *pool;
}

// A block of `Size` bytes from its pool, or from the heap under the address sanitizer.
template <size_t Size>
void* takeBlock() {
#if SIMHOST_POOLED
  return blockPool<Size>().take();
#else
  return ::operator new(Size);
#endif
}

// Gives back a block of takeBlock<Size>; null is ignored.
template <size_t Size>
void giveBlock(void* p) {
  if (!p) return;
#if SIMHOST_POOLED
  blockPool<Size>().give(p);
#else
  ::operator delete(p);
#endif
}

// A block of `size` bytes for packed storage, from the pool of its size rounded up
// to 16 (up to 1 KB; larger ones from the heap); given back with the same size.
inline constexpr size_t kSizedBlockLimit = 1024;
inline size_t sizedClass(size_t size) { return (size + 15) / 16; }
inline BlockPool& sizedPool(size_t size) {
  static BlockPool* pools[kSizedBlockLimit / 16 + 1] = {};
  BlockPool*& pool = pools[sizedClass(size)];
  if (!pool) pool = new BlockPool(sizedClass(size) * 16);
  return *pool;
}
inline void* takeSized(size_t size) {
#if SIMHOST_POOLED
  if (size <= kSizedBlockLimit) return sizedPool(size).take();
#endif
  return ::operator new(size);
}
inline void giveSized(void* p, size_t size) {
  (void)size;
  if (!p) return;
#if SIMHOST_POOLED
  if (size <= kSizedBlockLimit) {
    sizedPool(size).give(p);
    return;
  }
#endif
  ::operator delete(p);
}

} // namespace simhost::detail
