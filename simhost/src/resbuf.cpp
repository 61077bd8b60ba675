// Result-buffer items and host-owned strings, with live counts.
#include <cstdarg>
#include <cstring>
#include <cwchar>
#include <new>
#include "internal.h"
#include "pool.h"

namespace simhost::detail {

// Picks the union member that carries a code's value. The named RT codes are matched first, and
// any other code is read as a group code by range. For example, 10 falls in 10..18 and is a Point,
// 1071 is a Long, and 1050 matches no range and is Unknown, which acutBuildList refuses.
ValueKind valueKind(int code) {
  switch (code) {
  case RTREAL:
  case RTANG: return ValueKind::Real;
  case RTPOINT:
  case RT3DPOINT: return ValueKind::Point;
  case RTSHORT: return ValueKind::Short;
  case RTLONG: return ValueKind::Long;
  case RTSTR:
  case RTDXF0: return ValueKind::String;
  case RTENAME:
  case RTPICKS: return ValueKind::Name;
  case RTNONE:
  case RTVOID:
  case RTLB:
  case RTLE:
  case RTDOTE:
  case RTNIL:
  case RTT: return ValueKind::None;
  default: break;
  }
  // Codes -4, -3, -2 and -1 are matched one by one: -4 carries a string, -3 carries no value, and
  // -2 and -1 carry an entity name.
  if (code == -4) return ValueKind::String;
  if (code == -3) return ValueKind::None;
  if (code == -2 || code == -1) return ValueKind::Name;
  if ((code >= 0 && code <= 9) || code == 100 || code == 102 || (code >= 300 && code <= 309) ||
      (code >= 1000 && code <= 1009))
    return ValueKind::String;
  if ((code >= 10 && code <= 18) || (code >= 210 && code <= 219) || (code >= 1010 && code <= 1019))
    return ValueKind::Point;
  if ((code >= 38 && code <= 59) || (code >= 1040 && code <= 1042)) return ValueKind::Real;
  if ((code >= 60 && code <= 79) || (code >= 270 && code <= 289) || (code >= 1060 && code <= 1070))
    return ValueKind::Short;
  if ((code >= 90 && code <= 99) || code == 1071) return ValueKind::Long;
  return ValueKind::Unknown;
}

// Items come by the million in large results: they are taken from a pool.
static resbuf* takeItem() { return static_cast<resbuf*>(takeBlock<sizeof(resbuf)>()); }

// The block goes back to the same size class of pool it came from in takeItem.
static void giveItem(resbuf* rb) { giveBlock<sizeof(resbuf)>(rb); }

// The whole item is zeroed, so rbnext is null and any string pointer is null until set. Each item
// adds one to the live resbuf count, and acutRelRb takes it off again.
resbuf* newItem(int code) {
  resbuf* rb = takeItem();
  std::memset(rb, 0, sizeof *rb);
  rb->restype = static_cast<short>(code);
  ++liveCounters().resbufs;
  return rb;
}

// Copies the terminating null as well, hence size + 1. The count rises only after new has
// succeeded, so a throw leaves it balanced; delete[] in acutRelRb or acutDelString takes it back
// off.
ACHAR* newString(const std::wstring& text) {
  ACHAR* s = new ACHAR[text.size() + 1];
  std::wmemcpy(s, text.c_str(), text.size() + 1);
  ++liveCounters().strings;
  return s;
}

// If the string cannot be allocated, rstring is still null from newItem's memset, so acutRelRb
// frees only the item and keeps both counts right.
resbuf* newStringItem(int code, const std::wstring& text) {
  resbuf* rb = newItem(code);
  try {
    rb->resval.rstring = newString(text);
  } catch (...) {
    acutRelRb(rb);
    throw;
  }
  return rb;
}

// Makes a deep copy: each string-kind item gets its own copy of the text, so freeing either chain
// never frees the other's strings. Other values are copied bit for bit, and the links come from
// the tail pointer, not from the source.
resbuf* copyChain(const resbuf* rb) {
  resbuf* head = nullptr;
  resbuf** tail = &head;
  try {
    for (; rb; rb = rb->rbnext) {
      resbuf* item = newItem(rb->restype);
      *tail = item; // linked at once: an exception below releases it with the rest
      tail = &item->rbnext;
      item->resval = rb->resval;
      if (valueKind(rb->restype) == ValueKind::String) {
        // Cleared before newString runs, so a throw there never makes acutRelRb delete the source
        // chain's string.
        item->resval.rstring = nullptr;
        if (rb->resval.rstring) item->resval.rstring = newString(rb->resval.rstring);
      }
    }
  } catch (...) {
    acutRelRb(head);
    throw;
  }
  return head;
}

} // namespace simhost::detail

using namespace simhost;
using namespace simhost::detail;

namespace {

// Test fault for the plug-ins' allocation calls. from is the call number at which refusals begin;
// 0 or less turns the fault off. calls counts the calls made while the fault is on, and refused
// counts the calls it refused.
struct AllocationFault {
  long from = 0;
  long calls = 0;
  long refused = 0;
  bool thrown = false; // a refused call throws instead of answering null
};
AllocationFault& allocationFault() {
  static AllocationFault f;
  return f;
}

// Whether this call of the plug-ins' allocation calls is to answer null; throws
// instead when the fault is set to throw.
bool refuseAllocation(const wchar_t* call) {
  AllocationFault& f = allocationFault();
  // Calls are counted only while from > 0. With from = 3, calls 1 and 2 pass, and call 3 and every
  // later call is refused.
  if (f.from <= 0 || ++f.calls < f.from) return false;
  ++f.refused;
  if (f.thrown) {
    logEvent(EventKind::Other, std::wstring(call) + L" threw (allocation fault)");
    throw std::bad_alloc();
  }
  logEvent(EventKind::Other, std::wstring(call) + L" answered null (allocation fault)");
  return true;
}

} // namespace

// Each setter restarts both counters, so from counts from the next call.
void simhost::refuseAllocationsFrom(long n) { allocationFault() = {n, 0, 0, false}; }
void simhost::throwFromAllocationsFrom(long n) { allocationFault() = {n, 0, 0, true}; }
long simhost::allocationCalls() { return allocationFault().calls; }
long simhost::refusedAllocations() { return allocationFault().refused; }

// The host's allocation calls answer null when memory runs out; they never throw
// (but for the test hook throwFromAllocationsFrom).
resbuf* acutNewRb(int v) {
  // The fault is checked before any allocation. A pool or heap bad_alloc becomes null, so this
  // call never throws unless throwFromAllocationsFrom has set the throwing fault.
  if (refuseAllocation(L"acutNewRb")) return nullptr;
  try {
    return newItem(v);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// Frees the whole chain from rb onward, including the text owned by string-kind items. A null rb
// simply answers RTNORM.
int acutRelRb(resbuf* rb) {
  while (rb) {
    resbuf* next = rb->rbnext;
    if (valueKind(rb->restype) == ValueKind::String && rb->resval.rstring) {
      delete[] rb->resval.rstring;
      --liveCounters().strings;
    }
    giveItem(rb);
    --liveCounters().resbufs;
    rb = next;
  }
  return RTNORM;
}

ACHAR* acutNewString(const ACHAR* text) {
  // A null text answers null without reaching refuseAllocation, so it is not counted as a call.
  if (!text || refuseAllocation(L"acutNewString")) return nullptr;
  try {
    return newString(text);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// Takes the pointer by reference and nulls it, so a second call on the same pointer does nothing.
void acutDelString(ACHAR*& text) {
  if (!text) return;
  delete[] text;
  --liveCounters().strings;
  text = nullptr;
}

// The arguments come in pairs of a type code and a value, ended by the code 0. Points are passed
// as a pointer to doubles, names as a pointer to two int64 values, and shorts and longs as int
// because of default argument promotion.
resbuf* acutBuildList(int rtype, ...) {
  if (refuseAllocation(L"acutBuildList")) return nullptr;
  va_list ap;
  va_start(ap, rtype);
  resbuf* head = nullptr;
  resbuf** tail = &head;
  try {
    for (int code = rtype; code != 0; code = va_arg(ap, int)) {
      // Group code 0 cannot be passed directly because 0 ends the list, so RTDXF0 stands in for it
      // and the item stores 0.
      const int stored = code == RTDXF0 ? 0 : code;
      const ValueKind kind = valueKind(code);
      // With an unknown code the size of the next argument cannot be known, so the build stops
      // there. The part already built is released and null is answered.
      if (kind == ValueKind::Unknown) {
        logEvent(EventKind::Fail, L"acutBuildList: unknown type code " + std::to_wstring(code));
        acutRelRb(head);
        va_end(ap);
        return nullptr;
      }
      resbuf* item = newItem(stored);
      *tail = item; // linked at once: an exception below releases it with the rest
      tail = &item->rbnext;
      switch (kind) {
      case ValueKind::Real: item->resval.rreal = va_arg(ap, double); break;
      case ValueKind::Point: {
        const double* p = va_arg(ap, const double*);
        if (p) {
          item->resval.rpoint[0] = p[0];
          item->resval.rpoint[1] = p[1];
          // An RTPOINT item reads only two doubles, and its third coordinate is set to 0. A null
          // pointer leaves the item's zeros in place.
          item->resval.rpoint[2] = code == RTPOINT ? 0.0 : p[2];
        }
        break;
      }
      case ValueKind::Short: item->resval.rint = static_cast<short>(va_arg(ap, int)); break;
      case ValueKind::Long: item->resval.rlong = static_cast<int32_t>(va_arg(ap, int)); break;
      case ValueKind::String: {
        const ACHAR* s = va_arg(ap, const ACHAR*);
        item->resval.rstring = s ? newString(s) : nullptr;
        break;
      }
      case ValueKind::Name: {
        const int64_t* n = va_arg(ap, const int64_t*);
        if (n) {
          item->resval.rlname[0] = n[0];
          item->resval.rlname[1] = n[1];
        }
        break;
      }
      case ValueKind::None:
      case ValueKind::Unknown: break;
      }
    }
  } catch (const std::bad_alloc&) {
    // Only bad_alloc is caught here. The partial chain is released, and va_end is still reached.
    acutRelRb(head);
    head = nullptr;
  }
  va_end(ap);
  return head;
}
