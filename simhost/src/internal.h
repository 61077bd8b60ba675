#pragma once
// Internal helpers shared by the parts of simhost.
#include <cstdarg>
#include <cstdint>
#include <exception>
#include <string>
#include "simhost/testapi.h"

namespace simhost::detail {

// Counter adjustments.
Counters& liveCounters();
// Each counter of `after` less the same counter of `before`.
Counters countersDelta(const Counters& before, const Counters& after);

// Kind of value an item carries, by result type or DXF group code.
enum class ValueKind { None, Real, Point, Short, Long, String, Name, Unknown };
ValueKind valueKind(int code);

// Links of chains and entities of lists passed over to find a place: the end of
// a chain to append to, the entity after another in a walk. Tests read it to
// show that such work takes steps in proportion to what it goes through.
SIMHOST_API uint64_t placeSteps();
void countPlaceSteps(uint64_t steps);

// A counted item with every field zeroed.
resbuf* newItem(int code);
// A counted item holding a host-owned copy of `text`; nothing is left counted
// when the copy cannot be made.
resbuf* newStringItem(int code, const std::wstring& text);
// A counted chain owned by a scope: released when the scope is left, by an
// exception too.
class OwnedChain {
public:
  explicit OwnedChain(resbuf* head = nullptr) : head_(head) {}
  ~OwnedChain() { acutRelRb(head_); }
  OwnedChain(const OwnedChain&) = delete;
  OwnedChain& operator=(const OwnedChain&) = delete;
  resbuf* get() const { return head_; }
  // Puts `item` (a chain of one item or more) after the last item. The last
  // one is kept, so that a chain built an item at a time takes steps in
  // proportion to its length: only the chain the scope took at its start and
  // the items of a chain appended are walked, once.
  void append(resbuf* item) {
    resbuf** at = last_ ? &last_->rbnext : &head_;
    uint64_t walked = 0;
    for (; *at; at = &(*at)->rbnext) ++walked;
    *at = item;
    for (last_ = item; last_->rbnext; last_ = last_->rbnext) ++walked;
    if (walked) countPlaceSteps(walked);
  }

private:
  resbuf* head_;
  resbuf* last_ = nullptr;
};
// Deep copy of a chain (strings duplicated); null for null.
resbuf* copyChain(const resbuf* rb);
// Host-owned copy of a string (counted).
SIMHOST_API ACHAR* newString(const std::wstring& text);

// Steps that must all run, whatever one of them meets (memory for a log line,
// say): a step's exception is kept, the first one, and the next step runs all
// the same; rethrow() passes the first one on once they have.
class AllSteps {
public:
  template <class Step>
  void run(const Step& step) noexcept {
    try {
      step();
    } catch (...) {
      if (!first_) first_ = std::current_exception();
    }
  }
  void rethrow() const {
    if (first_) std::rethrow_exception(first_);
  }

private:
  std::exception_ptr first_;
};

// Logs the line `line()` makes, or leaves it out when it cannot be made (no
// memory for it). For the calls that give back, release, close or only update
// the display: they complete and never throw.
template <class Line>
void logIfPossible(EventKind kind, const Line& line) noexcept {
  try {
    logEvent(kind, line());
  } catch (...) {
    // The line is left out; the call itself is done.
  }
}

// Room in the event log for `events` more events of `characters` characters in
// all: logging them then allocates nothing, so a change can be made knowing
// that the line reporting it will follow.
void reserveEvents(size_t events, size_t characters);

// The host's wide format convention (acutPrintf): %s is a wide string.
SIMHOST_API std::wstring formatHost(const ACHAR* format, va_list ap);
// The same into `out` (its old text replaced, its room kept).
void formatHostTo(std::wstring& out, const ACHAR* format, va_list ap);
SIMHOST_API std::wstring formatHostText(const ACHAR* format, ...);

} // namespace simhost::detail
