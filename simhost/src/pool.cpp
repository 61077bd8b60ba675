// Slabs of blocks, by size class, over regions taken from the system (pool.h).
#include "pool.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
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

namespace slabs {

constinit Pools pools;

struct Region {
  char* memory = nullptr;
  size_t used = 0;        // slabs holding blocks
  Region* prev = nullptr; // every region, newest first
  Region* next = nullptr;
};

namespace {

constexpr size_t kSlabsPerRegion = 16;
constexpr size_t kRegion = kSlab * kSlabsPerRegion;
constexpr size_t kHead = (sizeof(Slab) + 15) / 16 * 16;

size_t emptyRegions = 0; // regions none of whose slabs is in use

// Empty regions wait for what comes next as long as they are no more than the
// regions in use at the most of late: work that makes and frees much storage in
// turn finds its regions again, while what stayed empty across a while goes
// back. "Of late" is the current window and the one before it, a window
// lasting as many changes of regions (one comes into use, one empties) as twice
// the regions held, and no fewer than kShortestWindow.
constexpr size_t kShortestWindow = 64;
size_t peakNow = 0, peakBefore = 0; // regions in use at the most in those windows
size_t changes = 0;                 // in the current window

size_t regionsInUse() { return pools.figures.regions - emptyRegions; }

void regionChanged() {
  peakNow = std::max(peakNow, regionsInUse());
  if (++changes < std::max(kShortestWindow, 2 * pools.figures.regions)) return;
  peakBefore = peakNow;
  peakNow = regionsInUse();
  changes = 0;
}

char* bodyOf(Slab* s) { return reinterpret_cast<char*>(s) + kHead; }

// Lists of slabs linked through their heads.
void push(Slab*& head, Slab* s) {
  s->prev = nullptr;
  s->next = head;
  if (head) head->prev = s;
  head = s;
  s->listed = true;
}
void remove(Slab*& head, Slab* s) {
  if (s->prev) s->prev->next = s->next;
  else head = s->next;
  if (s->next) s->next->prev = s->prev;
  s->prev = s->next = nullptr;
  s->listed = false;
}

// Puts the slabs of a new region into the stock; throws std::bad_alloc with
// nothing changed.
void addRegion() {
  auto region = std::make_unique<Region>();
  region->memory = static_cast<char*>(::operator new(kRegion, std::align_val_t(kSlab)));
  for (size_t k = 0; k < kSlabsPerRegion; ++k) {
    Slab* s = new (region->memory + k * kSlab) Slab;
    s->region = region.get();
    POOL_POISON(bodyOf(s), kSlab - kHead);
    push(pools.stock, s);
  }
  region->next = pools.regions;
  if (pools.regions) pools.regions->prev = region.get();
  pools.regions = region.release();
  ++pools.figures.regions;
  ++emptyRegions;
}

// Gives an empty region back to the system.
void dropRegion(Region* r) {
  for (size_t k = 0; k < kSlabsPerRegion; ++k) remove(pools.stock, reinterpret_cast<Slab*>(r->memory + k * kSlab));
  (r->prev ? r->prev->next : pools.regions) = r->next;
  if (r->next) r->next->prev = r->prev;
  POOL_UNPOISON(r->memory, kRegion);
  ::operator delete(r->memory, std::align_val_t(kSlab));
  delete r;
  --pools.figures.regions;
  --emptyRegions;
}

// A slab of the stock for blocks of `size`, listed as having room.
Slab* openSlab(uint32_t size) {
  if (!pools.stock) addRegion();
  Slab* s = pools.stock;
  remove(pools.stock, s);
  if (s->region->used++ == 0) {
    --emptyRegions;
    regionChanged();
  }
  ++pools.figures.slabsInUse;
  s->size = size;
  s->free = nullptr;
  s->fresh = bodyOf(s);
  s->live = 0;
  push(pools.open[size / 16], s);
  return s;
}

#if defined(__SANITIZE_ADDRESS__)
// Reports a block given back that is not out, as the sanitizer reports a heap
// block freed twice, and ends the process.
[[noreturn]] void givenBackTwice(void* p) {
  std::fprintf(stderr, "simhost pool: block %p given back twice (or never handed out)\n", p);
  __asan_report_error(__builtin_return_address(0), __builtin_frame_address(0), __builtin_frame_address(0), p, 1, 1);
  std::abort();
}
#endif

} // namespace

void filled(Slab* s) { remove(pools.open[s->size / 16], s); }

void* take(size_t size) {
  if (size > kSizedBlockLimit) return ::operator new(size);
  const size_t cls = size ? (size + 15) / 16 : 1;
  Slab* s = pools.open[cls] ? pools.open[cls] : openSlab(static_cast<uint32_t>(cls * 16));
  if (s->free) POOL_UNPOISON(s->free, sizeof(Free));
  void* p = cut(s);
  POOL_POISON(p, s->size);
  POOL_UNPOISON(p, size);
  return p;
}

void give(void* p, size_t size) noexcept {
  if (!p) return;
  if (size > kSizedBlockLimit) {
    ::operator delete(p);
    return;
  }
  Slab* s = slabOf(p);
#if defined(__SANITIZE_ADDRESS__)
  // A block out is addressable, one given back (or never handed out) poisoned.
  if (__asan_address_is_poisoned(p)) givenBackTwice(p);
#endif
  const bool wasFull = !s->listed;
  POOL_UNPOISON(p, sizeof(Free));
  Free* f = static_cast<Free*>(p);
  f->next = s->free;
  s->free = f;
  POOL_POISON(p, s->size);
  --s->live;
  --pools.figures.blocks;
  if (s->live == 0) {
    if (s->listed) remove(pools.open[s->size / 16], s);
    s->size = 0;
    s->free = nullptr;
    POOL_POISON(bodyOf(s), kSlab - kHead);
    push(pools.stock, s);
    --pools.figures.slabsInUse;
    if (--s->region->used == 0) {
      ++emptyRegions;
      regionChanged();
      if (emptyRegions > 1 && emptyRegions > std::max(peakNow, peakBefore)) dropRegion(s->region);
    }
  } else if (wasFull) {
    push(pools.open[s->size / 16], s);
  }
}

} // namespace slabs

void returnFreeMemory() {
  using namespace slabs;
  Region* kept = nullptr;
  for (Region* r = pools.regions; r;) {
    Region* next = r->next;
    if (r->used == 0) {
      if (kept) dropRegion(r);
      else kept = r;
    }
    r = next;
  }
  // What closed went back: what is in use now is the measure from here on.
  peakNow = peakBefore = regionsInUse();
  changes = 0;
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

PoolFigures poolFigures() { return slabs::pools.figures; }

} // namespace simhost::detail
