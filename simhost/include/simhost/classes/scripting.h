#pragma once
// simhost's test interface to the class layer: the command stack, the scripted
// user of dialogs and of the folder browser, recorded message boxes.
// Not part of the host interface that plug-ins use.
#include <string>
#include <vector>
#include "simhost/classes/mfc.h"
#include "simhost/testapi.h"

namespace simhost {

// ---- command stack ----------------------------------------------------------------------
struct CommandRecord {
  int app = 0;
  std::wstring group, globalName, localName;
  int flags = 0;
  int functionCode = -1;
};
SIMHOST_API std::vector<CommandRecord> registeredCommands();  // in registration order
// While set, commands run as if another command waited for input: only
// transparent ones (flag 1) run, the others are refused and logged.
SIMHOST_API void setTransparentContext(bool waiting);
// The live counters' change over the last command run from the stack.
SIMHOST_API Counters lastCommandDelta();

// ---- dialogs ------------------------------------------------------------------------------
SIMHOST_API void scriptSelect(int control, int index);
SIMHOST_API void scriptSelectText(int control, const std::wstring& text);
SIMHOST_API void scriptType(int control, const std::wstring& text);
SIMHOST_API void scriptClick(int control);
SIMHOST_API void scriptClose();
SIMHOST_API size_t pendingDialogActions();
SIMHOST_API void clearDialogScript();

// ---- folder browser -------------------------------------------------------------------------
SIMHOST_API void scriptBrowse(const std::wstring& path);  // the user picks this folder
SIMHOST_API void scriptBrowseCancel();
SIMHOST_API void scriptBrowseVirtual();                   // an item without a file system path

// ---- message boxes ----------------------------------------------------------------------------
struct MessageBoxRecord {
  int owner = 0;    // SimOwnerKind
  int caption = 0;  // SimCaptionKind
  std::wstring captionText;
  std::wstring text;
  unsigned type = 0;
};
SIMHOST_API std::vector<MessageBoxRecord> messageBoxes();  // since the session began
SIMHOST_API void scriptMessageBoxAnswer(int answer);       // the next box answers this

SIMHOST_API void* hostResourceInstance();

} // namespace simhost
