#pragma once
// simhost's test interface to documents and input points: fire an input-point
// event at the monitors of a drawing and read what each handed back.
// Not part of the host interface that plug-ins use.
#include <string>
#include <vector>
#include "simhost/classes/documents.h"
#include "simhost/testapi.h"

namespace simhost {

// What one monitor answered to one input-point event; the outputs are read
// after the call returned.
struct MonitorAnswer {
  int app = 0;                // the application that registered the monitor
  int status = 0;             // monitorInputPoint's answer
  bool appendTouched = false; // the append flag was written
  bool append = false;        // its value when written
  bool textTouched = false;   // the text pointer was written
  bool textNull = false;      // ... with null
  std::wstring text;          // a copy of the text it points to
  Counters delta;             // live counters after the call minus before
};

// Fires an input-point event in `drawing`: every monitor registered there, in
// registration order, is called with the computed flag and the aperture's
// entities. An unknown drawing calls nothing.
SIMHOST_API std::vector<MonitorAnswer> fireInputPoint(int drawing, bool computed,
                                                      const std::vector<AcDbObjectId>& aperture);
// The monitors registered with a drawing's input-point manager now.
SIMHOST_API int pointMonitorCount(int drawing);

} // namespace simhost
