#pragma once
// simhost's own interface for tests and for the simhost program: the event log,
// live counters and session control. Not part of the host interface that plug-ins use.

#include <string>
#include <vector>
#include "simhost/host.h"

namespace simhost {

enum class EventKind {
  Print, Prompt, Alert, Fail, Command, GrDraw, Redraw, View, Progress, MsgBox, Dialog,
  Cfg, Registry, Leftover, Load, Message, Call, Other
};

struct Event {
  EventKind kind;
  std::wstring text;
};

SIMHOST_API const wchar_t* eventKindName(EventKind kind);

// The ordered session event log.
SIMHOST_API void logEvent(EventKind kind, const std::wstring& text);
SIMHOST_API std::vector<Event> events(size_t from = 0);
SIMHOST_API size_t eventCount();
// Concatenated text of the print events from index `from` on ("printed text").
SIMHOST_API std::wstring printedText(size_t from = 0);
SIMHOST_API void clearEvents();

// Live counters of what plug-ins hold (leak accounting).
struct Counters {
  long resbufs = 0;          // result-buffer items allocated by simhost and not released
  long strings = 0;          // host-owned strings
  long selectionSets = 0;    // sets opened by plug-ins and not freed
  long openObjects = 0;      // database objects open through the class interface
  long pendingComplex = 0;   // a complex entity under construction
  long progressMeters = 0;   // an open progress meter
  long resourceBalance = 0;  // resource-source switches not restored
  long editorHandovers = 0;  // editor hand-overs not completed
  bool operator==(const Counters&) const = default;
};
SIMHOST_API Counters counters();
SIMHOST_API std::wstring describeDelta(const Counters& before, const Counters& after);

} // namespace simhost
