#include <mutex>
#include "internal.h"

namespace simhost {
namespace {
std::vector<Event>& eventStore() {
  static std::vector<Event> store;
  return store;
}
} // namespace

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

void logEvent(EventKind kind, const std::wstring& text) { eventStore().push_back({kind, text}); }

std::vector<Event> events(size_t from) {
  const auto& all = eventStore();
  if (from >= all.size()) return {};
  return std::vector<Event>(all.begin() + static_cast<std::ptrdiff_t>(from), all.end());
}

size_t eventCount() { return eventStore().size(); }

std::wstring printedText(size_t from) {
  std::wstring out;
  const auto& all = eventStore();
  for (size_t i = from; i < all.size(); ++i)
    if (all[i].kind == EventKind::Print) out += all[i].text;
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
} // namespace detail
} // namespace simhost
