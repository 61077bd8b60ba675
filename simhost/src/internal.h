#pragma once
// Internal helpers shared by the parts of simhost.
#include <cstdarg>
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

// A counted item with every field zeroed.
resbuf* newItem(int code);
// Deep copy of a chain (strings duplicated); null for null.
resbuf* copyChain(const resbuf* rb);
// Host-owned copy of a string (counted).
SIMHOST_API ACHAR* newString(const std::wstring& text);

// The host's wide format convention (acutPrintf): %s is a wide string.
SIMHOST_API std::wstring formatHost(const ACHAR* format, va_list ap);
// The same into `out` (its old text replaced, its room kept).
void formatHostTo(std::wstring& out, const ACHAR* format, va_list ap);
SIMHOST_API std::wstring formatHostText(const ACHAR* format, ...);

} // namespace simhost::detail
