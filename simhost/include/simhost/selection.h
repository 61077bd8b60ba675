#pragma once
// simhost's own interface to selection sets: session switches, sets held by
// LISP, fault hooks. Not part of the host interface that plug-ins use.
#include <cstddef>
#include <cstdint>
#include <vector>
#include "simhost/host.h"

namespace simhost {

struct Drawing;

// What acedSSGet answers when nothing matches: an empty set (default) or RTERROR.
SIMHOST_API void setNoMatchError(bool error);
SIMHOST_API bool noMatchError();
// At most this many plug-in sets may be open at once (default 128).
SIMHOST_API void setOpenSetLimit(int limit);
// Window and fence selections test only the entities that the drawing's index
// of entity boxes places near them (default), or every entity of the drawing
// (the reference of the tests and benchmarks). Both give the same sets.
SIMHOST_API void setSpatialIndex(bool use);
// The bytes a drawing's index holds, and the entities with a box in it. The
// index is built at a drawing's first window or fence selection.
SIMHOST_API size_t spatialIndexBytes(const Drawing* dwg);
SIMHOST_API size_t spatialIndexBoxes(const Drawing* dwg);

// Sets owned by LISP values: not counted as plug-in sets.
// ssGet with forLisp makes such a set; lispCopyOfSet copies a set (a result
// handed to LISP) so that the plug-in's later acedSSFree leaves it alone.
SIMHOST_API int ssGet(const ACHAR* mode, const void* pt1, const void* pt2, const resbuf* filter, ads_name ss,
                      bool forLisp);
SIMHOST_API bool lispCopyOfSet(const ads_name in, ads_name out);
SIMHOST_API void releaseLispSet(const ads_name ss); // a LISP value died
SIMHOST_API bool isSetName(const ads_name name);
SIMHOST_API bool setAlive(const ads_name ss);
SIMHOST_API int64_t setNumber(const ads_name ss); // shown as <Selection set: n>

// Fault hooks.
// acedSSName answers RTERROR at this index (-1: off), once `skip` calls at that index went through.
SIMHOST_API void failSSNameAt(int index, int skip = 0);
SIMHOST_API void failNextSSGet(int answer);         // RTERROR or RTCAN once (0: off)
SIMHOST_API void failSSLengthOf(const ads_name ss); // this set's length cannot be read
SIMHOST_API void clearSelectionFaults();

} // namespace simhost
