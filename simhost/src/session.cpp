// Session control for tests and the simhost program.
#include "classes/classes.h"
#include "session.h"
#include "variables.h"
#include <filesystem>
#if defined(_WIN32)
#include <windows.h>
#endif

namespace simhost {

// Each step runs inside AllSteps, so one that throws does not stop the rest. The three fault
// switches are plain assignments and are always reset. clearEvents comes after every step, so
// lines logged while resetting are dropped too.
void resetSession(bool withDrawing) {
  // Every step runs, whatever an earlier one met; the first failure is passed on after.
  detail::AllSteps steps;
  steps.run(detail::resetLoader);
  steps.run([withDrawing] { detail::resetDocuments(withDrawing); });
  steps.run(detail::resetLispTables);
  steps.run(detail::resetSymbols);
  steps.run(detail::resetVariables);
  setLinkerMode(LinkerMode::Normal);
  failModuleAllocation(false);
  refuseAllocationsFrom(0);
  steps.run(detail::resetDrawingSide);
  steps.run(detail::resetCommands);
  steps.run(detail::resetClassObjects);
  steps.run(detail::resetUserInterface);
  clearEvents();
  steps.rethrow();
}

int newDrawing(const std::wstring& name) { return detail::newDocument(name); }
bool closeDrawing(int drawing) { return detail::closeDocument(drawing); }
int currentDrawing() { return detail::currentDocument(); }
bool setCurrentDrawing(int drawing) { return detail::setCurrentDocument(drawing); }
std::vector<int> openDrawings() { return detail::openDocuments(); }

// On Windows a failed GetModuleFileNameW gives n = 0 and an empty path; elsewhere a failed
// read_symlink also leaves exe empty. In both cases the answer is empty. Otherwise it ends with a
// separator, ready for a file name to be appended.
std::wstring executableDirectory() {
#if defined(_WIN32)
  std::wstring buf(32768, L'\0');
  const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
  buf.resize(n);
  const std::filesystem::path exe(buf);
#else
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
#endif
  std::wstring dir = exe.parent_path().wstring();
  if (!dir.empty()) dir += static_cast<wchar_t>(std::filesystem::path::preferred_separator);
  return dir;
}

// Only the extension depends on the platform; the stem is joined to the executable's folder as
// given.
std::wstring pluginBesideExecutable(const std::wstring& stem) {
#if defined(_WIN32)
  return executableDirectory() + stem + L".dll";
#else
  return executableDirectory() + stem + L".so";
#endif
}

} // namespace simhost
