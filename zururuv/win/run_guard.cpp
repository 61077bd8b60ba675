/*
 * Lists the thread's enabled top-level windows on construction and disables them; Release, also
 * called by the destructor, enables again those that still exist and empties the list. During the
 * run, Holds reports input and commands whose root window is in the list, so that the caller can
 * drop them.
 */
#include "run_guard.h"

#include <algorithm>
#include <new>

namespace {

// Windows that are already disabled are skipped, so Release never enables a window that was
// disabled before the guard.
BOOL CALLBACK CollectEnabled(HWND window, LPARAM param) {
  auto* windows = reinterpret_cast<std::vector<HWND>*>(param);
  if (!IsWindowEnabled(window)) return TRUE;
  try {
    windows->push_back(window);
  } catch (const std::bad_alloc&) {
    return FALSE; // the windows listed so far are still disabled and enabled again
  }
  return TRUE;
}

bool IsInputOrCommand(UINT message) {
  return (message >= WM_KEYFIRST && message <= WM_KEYLAST) || (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
         (message >= WM_NCMOUSEMOVE && message <= WM_NCXBUTTONDBLCLK) || message == WM_COMMAND ||
         message == WM_SYSCOMMAND;
}

} // namespace

RunWindowGuard::RunWindowGuard() {
  EnumThreadWindows(GetCurrentThreadId(), CollectEnabled, reinterpret_cast<LPARAM>(&disabled_));
  for (HWND window : disabled_) EnableWindow(window, FALSE);
}

void RunWindowGuard::Release() {
  for (HWND window : disabled_)
    if (IsWindow(window)) EnableWindow(window, TRUE);
  disabled_.clear();
}

bool RunWindowGuard::Holds(const MSG& message) const {
  // Thread messages, which have no window, are never held.
  if (!message.hwnd || !IsInputOrCommand(message.message)) return false;
  // GA_ROOT maps a child control to its top-level window, the form stored in disabled_.
  HWND root = GetAncestor(message.hwnd, GA_ROOT);
  return std::find(disabled_.begin(), disabled_.end(), root) != disabled_.end();
}
