// Slabs of blocks, by size class, over regions taken from the system (pool.h).
#include "pool.h"
#include <cstdint>
#include <memory>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define POOL_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define POOL_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define POOL_POISON(p, n) ((void)(p), (void)(n))
#define POOL_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace simhost::detail {

namespace {

constexpr size_t kSlab = 64 * 1024; // a slab begins at a multiple of its size
constexpr size_t kSlabsPerRegion = 16;
constexpr size_t kRegion = kSlab * kSlabsPerRegion;
constexpr size_t kClasses = kSizedBlockLimit / 16 + 1;

struct Free {
  Free* next;
};

struct Region {
  char* memory = nullptr;
  size_t used = 0; // slabs holding blocks
};

// The head of a slab; its blocks follow.
struct Slab {
  Slab* prev = nullptr; // in its class's list of slabs with room, or in the stock
  Slab* next = nullptr;
  bool listed = false;
  Region* region = nullptr;
  Free* free = nullptr;  // blocks given back
  char* fresh = nullptr; // the first block never handed out
  uint32_t size = 0;     // of its blocks (0 in the stock)
  uint32_t live = 0;     // blocks handed out
};
constexpr size_t kHead = (sizeof(Slab) + 15) / 16 * 16;

char* bodyOf(Slab* s) { return reinterpret_cast<char*>(s) + kHead; }
char* endOf(Slab* s) { return reinterpret_cast<char*>(s) + kSlab; }
Slab* slabOf(void* p) { return reinterpret_cast<Slab*>(reinterpret_cast<uintptr_t>(p) & ~uintptr_t(kSlab - 1)); }
bool hasRoom(Slab* s) { return s->free || s->fresh + s->size <= endOf(s); }

// A list of slabs linked through their heads.
struct SlabList {
  Slab* head = nullptr;
  void push(Slab* s) {
    s->prev = nullptr;
    s->next = head;
    if (head) head->prev = s;
    head = s;
    s->listed = true;
  }
  void remove(Slab* s) {
    if (s->prev) s->prev->next = s->next;
    else head = s->next;
    if (s->next) s->next->prev = s->prev;
    s->prev = s->next = nullptr;
    s->listed = false;
  }
};

struct Pools {
  SlabList open[kClasses]; // slabs of each class with room for a block
  SlabList stock;          // slabs holding no block
  Region* spare = nullptr; // a region none of whose slabs is in use, kept
  PoolFigures figures;
};

// Never destroyed: blocks held by static objects come back after it would have gone.
Pools& pools() {
  static Pools* p = new Pools;
  return *p;
}

// Puts the slabs of a new region into the stock; throws std::bad_alloc with
// nothing changed.
void addRegion(Pools& P) {
  auto region = std::make_unique<Region>();
  region->memory = static_cast<char*>(::operator new(kRegion, std::align_val_t(kSlab)));
  for (size_t k = 0; k < kSlabsPerRegion; ++k) {
    Slab* s = new (region->memory + k * kSlab) Slab;
    s->region = region.get();
    POOL_POISON(bodyOf(s), kSlab - kHead);
    P.stock.push(s);
  }
  ++P.figures.regions;
  region.release();
}

// A region whose last slab in use has come back: kept as the spare, or given
// back to the system when there is one already.
void regionEmptied(Pools& P, Region* r) {
  if (!P.spare) {
    P.spare = r;
    return;
  }
  for (size_t k = 0; k < kSlabsPerRegion; ++k) P.stock.remove(reinterpret_cast<Slab*>(r->memory + k * kSlab));
  POOL_UNPOISON(r->memory, kRegion);
  ::operator delete(r->memory, std::align_val_t(kSlab));
  delete r;
  --P.figures.regions;
}

// A slab of the stock for blocks of `size`, listed as having room.
Slab* openSlab(Pools& P, SlabList& open, uint32_t size) {
  if (!P.stock.head) addRegion(P);
  Slab* s = P.stock.head;
  P.stock.remove(s);
  if (s->region == P.spare) P.spare = nullptr;
  ++s->region->used;
  ++P.figures.slabsInUse;
  s->size = size;
  s->free = nullptr;
  s->fresh = bodyOf(s);
  s->live = 0;
  open.push(s);
  return s;
}

} // namespace

void* takeSized(size_t size) {
  if (size > kSizedBlockLimit) return ::operator new(size);
  const size_t cls = size ? (size + 15) / 16 : 1;
  Pools& P = pools();
  SlabList& open = P.open[cls];
  Slab* s = open.head ? open.head : openSlab(P, open, static_cast<uint32_t>(cls * 16));
  void* p;
  if (s->free) {
    POOL_UNPOISON(s->free, sizeof(Free));
    p = s->free;
    s->free = s->free->next;
  } else {
    p = s->fresh;
    s->fresh += s->size;
  }
  ++s->live;
  ++P.figures.blocks;
  if (!hasRoom(s)) open.remove(s);
  POOL_POISON(p, s->size);
  POOL_UNPOISON(p, size);
  return p;
}

void giveSized(void* p, size_t size) noexcept {
  if (!p) return;
  if (size > kSizedBlockLimit) {
    ::operator delete(p);
    return;
  }
  Pools& P = pools();
  Slab* s = slabOf(p);
  SlabList& open = P.open[s->size / 16];
  const bool wasFull = !s->listed;
  POOL_UNPOISON(p, sizeof(Free));
  Free* f = static_cast<Free*>(p);
  f->next = s->free;
  s->free = f;
  POOL_POISON(p, s->size);
  --s->live;
  --P.figures.blocks;
  if (s->live == 0) {
    if (s->listed) open.remove(s);
    s->size = 0;
    s->free = nullptr;
    POOL_POISON(bodyOf(s), kSlab - kHead);
    P.stock.push(s);
    --P.figures.slabsInUse;
    if (--s->region->used == 0) regionEmptied(P, s->region);
  } else if (wasFull) {
    open.push(s);
  }
}

void returnFreePages() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

PoolFigures poolFigures() { return pools().figures; }

} // namespace simhost::detail
