#pragma once
// simhost's test interface to the class layer: the command stack, the scripted
// user of dialogs and of the folder browser, recorded message boxes.
// Not part of the host interface that plug-ins use.
#include <functional>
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
SIMHOST_API std::vector<CommandRecord> registeredCommands(); // in registration order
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
SIMHOST_API void scriptSelectTree(int control, const std::wstring& path); // texts joined by '\\' from the top
SIMHOST_API void scriptHover();                          // the cursor over the drawing: the keep-focus query, logged
SIMHOST_API void scriptSnapshot();                       // logs "state ..." with every control of the dialog
SIMHOST_API void scriptCall(std::function<void()> call); // runs while the dialog is open

// Named dialog data (dialog name, key) -> text, kept for the session.
SIMHOST_API bool dialogData(const std::wstring& dialog, const std::wstring& key, std::wstring* value);
SIMHOST_API void setDialogData(const std::wstring& dialog, const std::wstring& key, const std::wstring& value);
SIMHOST_API bool saveDialogData(const std::wstring& path); // "dialog<TAB>key<TAB>value" lines
SIMHOST_API bool loadDialogData(const std::wstring& path);

// ---- folder browser -------------------------------------------------------------------------
SIMHOST_API void scriptBrowse(const std::wstring& path); // the user picks this folder
SIMHOST_API void scriptBrowseCancel();
SIMHOST_API void scriptBrowseVirtual(); // an item without a file system path

// ---- message boxes ----------------------------------------------------------------------------
struct MessageBoxRecord {
  int owner = 0;   // SimOwnerKind
  int caption = 0; // SimCaptionKind
  std::wstring captionText;
  std::wstring text;
  unsigned type = 0;
};
SIMHOST_API std::vector<MessageBoxRecord> messageBoxes(); // since the session began
SIMHOST_API void scriptMessageBoxAnswer(int answer);      // the next box answers this

SIMHOST_API void* hostResourceInstance();

// ---- calls into a plug-in outside its commands ----------------------------------------------
SIMHOST_API void* applicationSymbol(int app, const char* name); // an exported symbol, or null
// Runs `call` with the plug-in as the running application; false when there is no such plug-in.
SIMHOST_API bool runAsApplication(int app, const std::function<void()>& call);

} // namespace simhost
