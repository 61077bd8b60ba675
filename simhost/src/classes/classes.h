#pragma once
// Internals of the class interface shared with the rest of simhost.
#include <string>
#include "internal.h"
#include "simhost/classes/mfc.h"

namespace simhost::detail {
// The command stack as the system registry hands it out.
AcEdCommandStack* commandStack();
// Runs a command of the stack by its global name (also with "_" before it) or
// its local name; false when
// no such command exists (nothing is logged then).
bool runStackCommand(const std::wstring& name);
// Drops the commands an application left registered (logged as leftovers; a
// log line that fails goes to `steps`, and the command goes all the same).
void dropCommandsOf(int app, AllSteps& steps);
// Forgets the input-point monitors an application left registered after it was
// unloaded (logged as leftovers, as above; they are never called again).
void dropMonitorsOf(int app, AllSteps& steps);
void resetClassObjects();
void resetCommands();
void resetUserInterface();
// The dialog data store and the editor hand-over.
void resetDialogs();
// Queues an action of the scripted user of dialogs.
void pushDialogAction(const SimDialogAction& action);
// A bitmap that a loaded Windows module holds among its compiled resources, with
// its size; null elsewhere and for a module that holds none.
const void* moduleBitmap(void* module, int id, size_t* size);
} // namespace simhost::detail
