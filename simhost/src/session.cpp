// Session control for tests and the simhost program.
#include "session.h"
#include "variables.h"

namespace simhost {

void resetSession(bool withDrawing) {
  detail::resetLoader();
  detail::resetDocuments(withDrawing);
  detail::resetLispTables();
  detail::resetSymbols();
  detail::resetVariables();
  setLinkerMode(LinkerMode::Normal);
  failModuleAllocation(false);
  clearEvents();
}

int newDrawing(const std::wstring& name) { return detail::newDocument(name); }
bool closeDrawing(int drawing) { return detail::closeDocument(drawing); }
int currentDrawing() { return detail::currentDocument(); }
bool setCurrentDrawing(int drawing) { return detail::setCurrentDocument(drawing); }
std::vector<int> openDrawings() { return detail::openDocuments(); }

} // namespace simhost
