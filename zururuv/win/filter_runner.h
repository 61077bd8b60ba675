// Runs a text filter: a detached child process that gets the text on its standard input and
// whose standard output comes back; three worker threads move the text through anonymous pipes
// while the window thread polls them every 100 ms behind a small abort box.
#pragma once

#include <string>

#include "editor.h"

struct FilterRunResult {
  // ResultSuccess with the child's output; a message to show ("Out of Memory!", "Could not
  // launch new process!", "Executable file not found!"); or ResultReported after the error
  // report was shown or the user cancelled.
  CommandResult message = ResultSuccess;
  std::u16string output;
};

FilterRunResult RunFilter(const std::u16string& command, const std::u16string& input);

INT_PTR CALLBACK AbortFilterDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// How long the runner waits for a worker still blocked in a read or write once the run is over,
// before it cancels that call, and again after.
inline constexpr DWORD kFilterWorkerWaitMs = 2000;
