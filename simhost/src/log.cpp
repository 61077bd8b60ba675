#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include "internal.h"
#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace simhost {
namespace {
// The log keeps its texts side by side in large blocks instead of one string
// each, one byte a character where the text is plain ASCII: a long run logs a
// progress line per point.
class EventStore {
public:
  // Adds an event; an allocation that fails leaves the log as it was.
  void add(EventKind kind, const std::wstring& text) {
    bool narrow = true;
    for (wchar_t c : text)
      if (static_cast<unsigned long>(c) >= 0x80) narrow = false;
    const size_t bytes = text.size() * (narrow ? 1 : sizeof(wchar_t));
    reserve(1, bytes);
    char* at = take(bytes);
    if (narrow) {
      for (size_t i = 0; i < text.size(); ++i) at[i] = static_cast<char>(text[i]);
    } else if (bytes) {
      std::memcpy(at, text.data(), bytes);
    }
    reinterpret_cast<Entry*>(chunks_[count_ / kChunk].get())[count_ & (kChunk - 1)] = {
        at, static_cast<uint32_t>(text.size()), static_cast<uint8_t>(kind), narrow};
    ++count_;
  }
  // Room for `events` more events of `bytes` text bytes in all, so that adding
  // them allocates nothing.
  void reserve(size_t events, size_t bytes) {
    const size_t align = alignof(wchar_t);
    const size_t need = bytes + events * (align - 1);
    if (blocks_.empty() || aligned() > capacity_ || capacity_ - aligned() < need) {
      const size_t capacity = need > kBlock ? need : kBlock;
      if (blocks_.size() == blocks_.capacity()) blocks_.reserve(2 * blocks_.size() + 1);
      blocks_.push_back(largeBlock(capacity)); // the room made above: no allocation, nothing thrown
      capacity_ = capacity;
      used_ = 0;
    }
    while (chunks_.size() * kChunk < count_ + events) {
      if (chunks_.size() == chunks_.capacity()) chunks_.reserve(2 * chunks_.size() + 1);
      chunks_.push_back(largeBlock(kChunk * sizeof(Entry)));
    }
  }
  size_t size() const { return count_; }
  EventKind kind(size_t i) const { return static_cast<EventKind>(entry(i).kind); }
  size_t length(size_t i) const { return entry(i).length; }
  void appendText(size_t i, std::wstring& out) const {
    const Entry& e = entry(i);
    if (e.narrow) {
      const size_t at = out.size();
      out.resize(at + e.length);
      for (size_t k = 0; k < e.length; ++k) out[at + k] = static_cast<unsigned char>(e.text[k]);
    } else {
      const size_t at = out.size();
      out.resize(at + e.length);
      if (e.length) std::memcpy(&out[at], e.text, e.length * sizeof(wchar_t));
    }
  }
  void clear() {
    chunks_.clear();
    count_ = 0;
    blocks_.clear();
    used_ = capacity_ = 0;
  }

private:
  // Where the next text goes: the end of the last block's text, aligned for wide characters.
  size_t aligned() const {
    const size_t align = alignof(wchar_t);
    return (used_ + align - 1) / align * align;
  }
  // `bytes` bytes of the room reserved.
  char* take(size_t bytes) {
    used_ = aligned();
    char* at = blocks_.back().get() + used_;
    used_ += bytes;
    return at;
  }

  // Entries go in chunks of a fixed size, so that none is ever copied.
  struct Entry {
    const char* text;
    uint32_t length; // characters
    uint8_t kind;    // an EventKind
    bool narrow;
  };
  const Entry& entry(size_t i) const {
    return reinterpret_cast<const Entry*>(chunks_[i / kChunk].get())[i & (kChunk - 1)];
  }

  // Blocks aligned to the large page size.
  static constexpr size_t kAlign = size_t(1) << 21;
  struct Release {
    void operator()(char* p) const { ::operator delete[](p, std::align_val_t(kAlign)); }
  };
  using Block = std::unique_ptr<char, Release>;
  static Block largeBlock(size_t bytes) {
    Block block(static_cast<char*>(::operator new[](bytes, std::align_val_t(kAlign))));
    askForLargePages(block.get(), bytes);
    return block;
  }

  // Large blocks are filled page by page; on Linux large pages make that far
  // cheaper where the system grants them (a hint; nothing depends on it).
  static void askForLargePages(const void* data, size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    const uintptr_t huge = uintptr_t(1) << 21;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + huge - 1) & ~(huge - 1);
    const uintptr_t end = reinterpret_cast<uintptr_t>(data) + bytes;
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
  }

  static constexpr size_t kBlock = size_t(4) << 20; // text bytes
  static constexpr size_t kChunk = size_t(1) << 18;
  std::vector<Block> chunks_;
  size_t count_ = 0;
  std::vector<Block> blocks_;
  size_t used_ = 0, capacity_ = 0; // bytes of the last block
};

EventStore& eventStore() {
  static EventStore store;
  return store;
}

// The test hook failLogFrom.
struct LogFault {
  long from = 0;
  long lines = 0;
  long failed = 0;
  size_t reserved = 0; // lines whose room a call made: spared
};
LogFault& logFault() {
  static LogFault f;
  return f;
}
// Throws when the hook says this line runs out.
void lineFault() {
  LogFault& f = logFault();
  if (f.from <= 0 || ++f.lines < f.from) return;
  ++f.failed;
  throw std::bad_alloc();
}
} // namespace

void failLogFrom(long n) { logFault() = {n, 0, 0, 0}; }
long failedLogLines() { return logFault().failed; }

const wchar_t* eventKindName(EventKind kind) {
  switch (kind) {
  case EventKind::Print: return L"print";
  case EventKind::Prompt: return L"prompt";
  case EventKind::Alert: return L"alert";
  case EventKind::Fail: return L"fail";
  case EventKind::Command: return L"command";
  case EventKind::GrDraw: return L"grdraw";
  case EventKind::Redraw: return L"redraw";
  case EventKind::View: return L"view";
  case EventKind::Progress: return L"progress";
  case EventKind::MsgBox: return L"msgbox";
  case EventKind::Dialog: return L"dialog";
  case EventKind::Cfg: return L"cfg";
  case EventKind::Registry: return L"registry";
  case EventKind::Leftover: return L"leftover";
  case EventKind::Load: return L"load";
  case EventKind::Message: return L"message";
  case EventKind::Call: return L"call";
  case EventKind::Other: return L"other";
  }
  return L"other";
}

void logEvent(EventKind kind, const std::wstring& text) {
  if (logFault().reserved > 0) --logFault().reserved;
  else lineFault();
  eventStore().add(kind, text);
}

namespace detail {
void reserveEvents(size_t events, size_t characters) {
  lineFault();
  eventStore().reserve(events, characters * sizeof(wchar_t));
  if (logFault().from > 0) logFault().reserved += events;
}
} // namespace detail

std::vector<Event> events(size_t from) {
  const EventStore& all = eventStore();
  std::vector<Event> out;
  if (from >= all.size()) return out;
  out.reserve(all.size() - from);
  for (size_t i = from; i < all.size(); ++i) {
    out.push_back({all.kind(i), {}});
    all.appendText(i, out.back().text);
  }
  return out;
}

size_t eventCount() { return eventStore().size(); }

std::wstring printedText(size_t from) {
  std::wstring out;
  const EventStore& all = eventStore();
  size_t length = 0;
  for (size_t i = from; i < all.size(); ++i)
    if (all.kind(i) == EventKind::Print) length += all.length(i);
  out.reserve(length);
  for (size_t i = from; i < all.size(); ++i)
    if (all.kind(i) == EventKind::Print) all.appendText(i, out);
  return out;
}

void clearEvents() { eventStore().clear(); }

Counters counters() { return detail::liveCounters(); }

std::wstring describeDelta(const Counters& a, const Counters& b) {
  std::wstring out;
  auto add = [&](const wchar_t* name, long x, long y) {
    if (x == y) return;
    if (!out.empty()) out += L", ";
    out += name;
    out += L" ";
    out += (y > x ? L"+" : L"") + std::to_wstring(y - x);
  };
  add(L"result buffers", a.resbufs, b.resbufs);
  add(L"strings", a.strings, b.strings);
  add(L"selection sets", a.selectionSets, b.selectionSets);
  add(L"open objects", a.openObjects, b.openObjects);
  add(L"pending complex entity", a.pendingComplex, b.pendingComplex);
  add(L"progress meters", a.progressMeters, b.progressMeters);
  add(L"resource balance", a.resourceBalance, b.resourceBalance);
  add(L"editor hand-overs", a.editorHandovers, b.editorHandovers);
  return out;
}

namespace detail {
Counters& liveCounters() {
  static Counters c;
  return c;
}

namespace {
uint64_t g_placeSteps = 0;
}
uint64_t placeSteps() { return g_placeSteps; }
void countPlaceSteps(uint64_t steps) { g_placeSteps += steps; }

Counters countersDelta(const Counters& before, const Counters& after) {
  Counters d;
  d.resbufs = after.resbufs - before.resbufs;
  d.strings = after.strings - before.strings;
  d.selectionSets = after.selectionSets - before.selectionSets;
  d.openObjects = after.openObjects - before.openObjects;
  d.pendingComplex = after.pendingComplex - before.pendingComplex;
  d.progressMeters = after.progressMeters - before.progressMeters;
  d.resourceBalance = after.resourceBalance - before.resourceBalance;
  d.editorHandovers = after.editorHandovers - before.editorHandovers;
  return d;
}
} // namespace detail
} // namespace simhost
