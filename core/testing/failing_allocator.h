#pragma once
// Allocation failures on demand, for tests of what a plug-in does when memory
// runs out. Replaces the program's global operator new and delete: include this
// header in exactly one source file of a test program (other source files of
// the program define FAILING_ALLOCATOR_CONTROLS_ONLY first, and get the
// controls alone).
//
// Only allocations made by the code of one module (the plug-in under test, named
// by any address inside it) are counted, so that the host and the test go on
// working; or, with targetEverything(), every allocation of the process. Once armed with failFrom(n), the n-th counted
// allocation and every later one throw std::bad_alloc, as when memory is exhausted, until off(); with failOnly(n), the
// n-th alone.
//
// Linux only: there a plug-in's calls of operator new reach the program's
// replacement. Under Windows every module carries its own allocator (static
// runtime), so nothing can be injected and available() answers false.
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <link.h>
#endif

namespace failing_allocator {

namespace detail {
struct Range {
  const char* begin;
  const char* end;
};
struct State {
  Range code[8] = {};
  int ranges = 0;
  bool everything = false; // every allocation of the process counts
  bool armed = false;
  bool once = false; // only the from-th allocation fails
  long from = 0;
  long counted = 0;
  bool failed = false;
};
inline State& state() {
  static State s;
  return s;
}
inline bool inTarget(const void* address) {
  const char* a = static_cast<const char*>(address);
  const State& s = state();
  if (s.everything) return true;
  for (int i = 0; i < s.ranges; ++i)
    if (a >= s.code[i].begin && a < s.code[i].end) return true;
  return false;
}
// Counts an allocation made from `caller`; throws when it is to fail.
inline void check(const void* caller) {
  State& s = state();
  if (!s.armed || !inTarget(caller)) return;
  ++s.counted;
  if (s.once ? s.counted == s.from : s.counted >= s.from) {
    s.failed = true;
    throw std::bad_alloc();
  }
}
#if defined(__linux__)
inline void* take(std::size_t size, const void* caller) {
  check(caller);
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  return p;
}
inline void* takeAligned(std::size_t size, std::align_val_t align, const void* caller) {
  check(caller);
  const std::size_t a = static_cast<std::size_t>(align);
  void* p = std::aligned_alloc(a, (size + a - 1) / a * a);
  if (!p) throw std::bad_alloc();
  return p;
}
#endif
} // namespace detail

inline bool available() {
#if defined(__linux__)
  return true;
#else
  return false;
#endif
}

// Counts the allocations of the module that holds `address` from now on (its
// executable segments). False when no loaded module holds it.
inline bool target(const void* address) {
  detail::State& s = detail::state();
  s.ranges = 0;
  s.everything = false;
#if defined(__linux__)
  struct Search {
    const char* address;
    detail::State* state;
  } search{static_cast<const char*>(address), &s};
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        Search* find = static_cast<Search*>(data);
        bool holds = false;
        for (int i = 0; i < info->dlpi_phnum; ++i) {
          const ElfW(Phdr)& h = info->dlpi_phdr[i];
          const char* begin = reinterpret_cast<const char*>(info->dlpi_addr + h.p_vaddr);
          if (h.p_type == PT_LOAD && find->address >= begin && find->address < begin + h.p_memsz) holds = true;
        }
        if (!holds) return 0;
        for (int i = 0; i < info->dlpi_phnum && find->state->ranges < 8; ++i) {
          const ElfW(Phdr)& h = info->dlpi_phdr[i];
          if (h.p_type != PT_LOAD || !(h.p_flags & PF_X)) continue;
          const char* begin = reinterpret_cast<const char*>(info->dlpi_addr + h.p_vaddr);
          find->state->code[find->state->ranges++] = {begin, begin + h.p_memsz};
        }
        return 1;
      },
      &search);
#else
  (void)address;
#endif
  return s.ranges > 0;
}

// Counts every allocation of the process from now on, whichever module makes
// it: the host's own work fails too. Linux only, as target().
inline bool targetEverything() {
  detail::state().everything = available();
  return available();
}

// From the n-th counted allocation on (n >= 1), every counted allocation fails.
inline void failFrom(long n) {
  detail::State& s = detail::state();
  s.from = n;
  s.once = false;
  s.counted = 0;
  s.failed = false;
  s.armed = true;
}

// Only the n-th counted allocation fails; the later ones succeed again.
inline void failOnly(long n) {
  failFrom(n);
  detail::state().once = true;
}

// Counts without failing (to learn how many allocations a call makes).
inline void countOnly() { failFrom(LONG_MAX); }

inline void off() { detail::state().armed = false; }

// Allocations counted since the last failFrom or countOnly.
inline long counted() { return detail::state().counted; }

// Whether an allocation failed since the last failFrom.
inline bool failed() { return detail::state().failed; }

} // namespace failing_allocator

#if defined(__linux__) && !defined(FAILING_ALLOCATOR_CONTROLS_ONLY)
#define FAILING_ALLOCATOR_CALLER __builtin_return_address(0)

void* operator new(std::size_t size) { return failing_allocator::detail::take(size, FAILING_ALLOCATOR_CALLER); }
void* operator new[](std::size_t size) { return failing_allocator::detail::take(size, FAILING_ALLOCATOR_CALLER); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return failing_allocator::detail::take(size, FAILING_ALLOCATOR_CALLER);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return failing_allocator::detail::take(size, FAILING_ALLOCATOR_CALLER);
  } catch (...) {
    return nullptr;
  }
}
void* operator new(std::size_t size, std::align_val_t align) {
  return failing_allocator::detail::takeAligned(size, align, FAILING_ALLOCATOR_CALLER);
}
void* operator new[](std::size_t size, std::align_val_t align) {
  return failing_allocator::detail::takeAligned(size, align, FAILING_ALLOCATOR_CALLER);
}
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  try {
    return failing_allocator::detail::takeAligned(size, align, FAILING_ALLOCATOR_CALLER);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  try {
    return failing_allocator::detail::takeAligned(size, align, FAILING_ALLOCATOR_CALLER);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
#undef FAILING_ALLOCATOR_CALLER
#endif
