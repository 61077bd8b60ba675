// Keeps the editor's windows out of a run that dispatches the thread's messages while it waits
// (a text filter, a print): the main window and every modeless window, such as the Find or Replace
// dialog, are disabled for the run and enabled again after it, so that no command changes the text
// or the selection under the run.
#pragma once

#include <windows.h>

#include <vector>

class RunWindowGuard {
public:
  // Disables every enabled top-level window of the thread. Windows created afterwards (the run's
  // own box) are not touched.
  RunWindowGuard();
  ~RunWindowGuard() { Release(); }
  RunWindowGuard(const RunWindowGuard&) = delete;
  RunWindowGuard& operator=(const RunWindowGuard&) = delete;

  // Enables again the windows it disabled that still exist; once.
  void Release();
  // Whether a message taken from the queue during the run is input or a command for one of the
  // disabled windows (or their children): such a message, queued before the run or posted to the
  // window, is not dispatched, as a disabled window takes no input.
  bool Holds(const MSG& message) const;

private:
  std::vector<HWND> disabled_;
};
