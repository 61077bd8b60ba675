#pragma once
// Internals of the document manager shared with the loader.

namespace simhost::detail {
// Forgets the input-point monitors an application left registered after it was
// unloaded (logged as leftovers; they are never called again).
void dropMonitorsOf(int app);
} // namespace simhost::detail
