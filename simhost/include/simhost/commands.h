#pragma once
// simhost's own settings for host commands. Not part of the host interface.
#include <string>
#include "simhost/export.h"

namespace simhost {

// Folders searched for NAME.dxf when _INSERT needs a block the drawing lacks.
SIMHOST_API void addSupportFolder(const std::wstring& folder);
SIMHOST_API void clearSupportFolders();

} // namespace simhost
