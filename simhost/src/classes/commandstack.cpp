// The command stack: commands registered by group with their flags and
// functions, reached by name from the command line and from LISP.
#include <vector>
#include "classes/classes.h"
#include "db/db.h"
#include "session.h"
#include "simhost/classes/scripting.h"

using namespace simhost;
using namespace simhost::detail;

namespace {

// Keeps one process-wide list of registered commands, each a record (application, group, global
// and local names, flags, function code) with the function to call. addCommand refuses a second
// command with the same global or local name in a group and tags the entry with the running
// application's id. removeCmd and removeGroup take entries out. runStackCommand finds a command by
// typed name and runs it as its application, catching exceptions and comparing live counters
// before and after. dropCommandsOf forgets an unloaded application's entries, and resetCommands
// clears the whole state.
struct Command {
  CommandRecord record;
  AcRxFunctionPtr function = nullptr;
};

// transparentContext is set from outside through setTransparentContext; lastDelta holds the
// counter difference of the most recent command that actually ran.
struct StackState {
  std::vector<Command> commands;
  bool transparentContext = false;
  Counters lastDelta;
};
StackState& stack() {
  static StackState s;
  return s;
}

// One-line text for logs, e.g. group G, names LINE2/L2, flags 0, code 5, application 2 give "G
// LINE2 L2 flags 0 code 0 application 2" with code 5.
std::wstring describe(const CommandRecord& r) {
  return r.group + L" " + r.globalName + L" " + r.localName + L" flags " + std::to_wstring(r.flags) + L" code " +
         std::to_wstring(r.functionCode) + L" application " + std::to_wstring(r.app);
}

class CommandStack : public AcEdCommandStack {};

} // namespace

AcRxClass* AcEdCommandStack::desc() {
  static AcRxClass cls(L"AcEdCommandStack", AcRxObject::desc());
  return &cls;
}
AcRxClass* AcEdCommandStack::isA() const { return desc(); }
AcEdCommandStack* AcEdCommandStack::cast(const AcRxObject* p) {
  return p && p->isKindOf(desc()) ? static_cast<AcEdCommandStack*>(const_cast<AcRxObject*>(p)) : nullptr;
}

Acad::ErrorStatus AcEdCommandStack::addCommand(const ACHAR* group, const ACHAR* global, const ACHAR* local, int flags,
                                               AcRxFunctionPtr function, AcEdUIContext*, int functionCode, void*,
                                               void** commandOut) {
  if (commandOut) *commandOut = nullptr;
  // commandOut is cleared first, so it is null on every refusal as well as on success.
  if (!group || !global || !local || !*global || !*local || !function) return Acad::eInvalidInput;
  // Names are compared only within one group, so the same global name may be registered in two
  // groups.
  for (const Command& c : stack().commands)
    if (db::sameName(c.record.group, group) &&
        (db::sameName(c.record.globalName, global) || db::sameName(c.record.localName, local))) {
      logEvent(EventKind::Fail, std::wstring(L"addCommand refused: ") + group + L" " + global + L" exists");
      return Acad::eDuplicateRecordName;
    }
  // With no running application the command is recorded under application id 0.
  Application* app = runningApplication();
  Command c;
  c.record = {app ? app->id : 0, group, global, local, flags, functionCode};
  c.function = function;
  stack().commands.push_back(c);
  logEvent(EventKind::Other, L"addCommand " + describe(c.record));
  return Acad::eOk;
}

Acad::ErrorStatus AcEdCommandStack::removeCmd(const ACHAR* group, const ACHAR* global) {
  auto& cs = stack().commands;
  for (auto it = cs.begin(); it != cs.end(); ++it)
    if (group && global && db::sameName(it->record.group, group) && db::sameName(it->record.globalName, global)) {
      detail::logIfPossible(EventKind::Other,
                            [&] { return L"removeCmd " + it->record.group + L" " + it->record.globalName; });
      cs.erase(it);
      return Acad::eOk;
    }
  return Acad::eKeyNotFound;
}

Acad::ErrorStatus AcEdCommandStack::removeGroup(const ACHAR* group) {
  auto& cs = stack().commands;
  const size_t before = cs.size();
  // A null group matches nothing, so the call then answers eKeyNotFound; the removal is logged
  // only when something went.
  std::erase_if(cs, [&](const Command& c) { return group && db::sameName(c.record.group, group); });
  if (cs.size() == before) return Acad::eKeyNotFound;
  detail::logIfPossible(EventKind::Other, [group] { return std::wstring(L"removeGroup ") + group; });
  return Acad::eOk;
}

namespace simhost::detail {

AcEdCommandStack* commandStack() {
  // A single static object, so every call hands out the same pointer.
  static CommandStack s;
  return &s;
}

// The first registered command wins; "_LINE" matches a command whose global name is "LINE".
bool runStackCommand(const std::wstring& typed) {
  const Command* found = nullptr;
  for (const Command& c : stack().commands)
    if (db::sameName(c.record.globalName, typed) || db::sameName(L"_" + c.record.globalName, typed) ||
        db::sameName(c.record.localName, typed)) {
      found = &c;
      break;
    }
  if (!found) return false;
  // A copy, because the command may add or remove commands while it runs, which can move the
  // vector's elements and leave found dangling.
  const Command c = *found;
  // A refused non-transparent command still answers true: the name existed, and only the refusal
  // is logged.
  if (stack().transparentContext && !(c.record.flags & ACRX_CMD_TRANSPARENT)) {
    logEvent(EventKind::Command, typed + L" refused: not transparent while another command waits for input");
    return true;
  }
  Application* app = findApplication(c.record.app);
  logEvent(EventKind::Command, typed + L" (" + c.record.group + L" " + c.record.globalName + L")");
  const Counters before = counters();
  {
    RunningScope scope(app);
    const db::TakeBackWindow takeBacks; // what the command changes can be taken back without memory
    // Exceptions are recorded as escaped and not passed on, so the counters are still compared
    // afterwards.
    try {
      c.function();
    } catch (const std::exception& e) {
      noteEscapedException(L"command " + c.record.globalName, exceptionText(e));
    } catch (...) {
      noteEscapedException(L"command " + c.record.globalName, L"unknown exception");
    }
  }
  const Counters after = counters();
  Counters& d = stack().lastDelta;
  // Stored even when zero; a leftover line is logged only when some counter changed.
  d = countersDelta(before, after);
  if (!(d == Counters{})) logEvent(EventKind::Leftover, L"command " + typed + L" left " + describeDelta(before, after));
  return true;
}

void dropCommandsOf(int app, AllSteps& steps) {
  auto& cs = stack().commands;
  for (auto it = cs.begin(); it != cs.end();) {
    if (it->record.app == app) {
      steps.run([&] { logEvent(EventKind::Leftover, L"command left registered: " + describe(it->record)); });
      // erase hands back the next element, so the loop only advances on entries it keeps.
      it = cs.erase(it);
    } else {
      ++it;
    }
  }
}

// Also clears the transparent flag and the last delta.
void resetCommands() { stack() = StackState(); }

} // namespace simhost::detail

namespace simhost {
std::vector<CommandRecord> registeredCommands() {
  std::vector<CommandRecord> out;
  // Records come out in registration order.
  for (const Command& c : stack().commands) out.push_back(c.record);
  return out;
}
void setTransparentContext(bool waiting) { stack().transparentContext = waiting; }
Counters lastCommandDelta() { return stack().lastDelta; }
} // namespace simhost
