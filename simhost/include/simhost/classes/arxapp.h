#pragma once
// The host's command stack, the wizard application base that plug-ins derive
// their application object from, and the host's UI tokens.
#include "simhost/classes/dbobjects.h"

typedef void (*AcRxFunctionPtr)();
class AcEdUIContext;

// Command flags.
enum { ACRX_CMD_MODAL = 0, ACRX_CMD_TRANSPARENT = 1 };

// The host's command stack, found in the system registry under "ACAD_REGISTERED_COMMANDS".
class SIMHOST_API AcEdCommandStack : public AcRxObject {
public:
  static AcRxClass* desc();
  static AcEdCommandStack* cast(const AcRxObject* p);
  AcRxClass* isA() const override;
  // A global or local name already in the group is refused (eDuplicateRecordName).
  virtual Acad::ErrorStatus addCommand(const ACHAR* groupName, const ACHAR* globalName, const ACHAR* localName,
                                       int flags, AcRxFunctionPtr function, AcEdUIContext* uiContext = nullptr,
                                       int functionCode = -1, void* resourceHandle = nullptr,
                                       void** commandOut = nullptr);
  virtual Acad::ErrorStatus removeCmd(const ACHAR* groupName, const ACHAR* globalName);
  virtual Acad::ErrorStatus removeGroup(const ACHAR* groupName);
};

inline AcEdCommandStack* acedRegCmds() {
  return AcEdCommandStack::cast(acrxSysRegistry()->at(L"ACAD_REGISTERED_COMMANDS"));
}

inline AcRxDynamicLinker* acrxDynamicLinker() {
  AcRxObject* o = acrxSysRegistry()->at(L"DynamicLinker");
  return o && o->isKindOf(AcRxDynamicLinker::desc()) ? static_cast<AcRxDynamicLinker*>(o) : nullptr;
}

// ---- host UI tokens ------------------------------------------------------------------
class CWnd;
SIMHOST_API CWnd* acedGetAcadFrame();            // the host's main frame window
SIMHOST_API CWnd* adsw_acadMainWnd();            // the main window of the host application
SIMHOST_API void* acedGetAcadResourceInstance(); // the host's own resources
SIMHOST_API void InitAcUiDLL();

// ---- the wizard application base ---------------------------------------------------------
// One row of a plug-in's command table.
struct AcRxCommandEntry {
  const ACHAR* group;
  const ACHAR* globalName;
  const ACHAR* localName;
  int flags;
  AcRxFunctionPtr function;
  AcEdUIContext* uiContext;
  int nameResource; // -1: names as written
};

// One row of a plug-in's LISP table; a function's code is its index in the table.
struct AcRxLispEntry {
  const ACHAR* name;
  int (*function)();
  bool registerFunction; // also registered as directly callable (acedRegFunc)
  int nameResource;
};

// Application base whose virtual handlers are chosen by message codes 1 to 15.
// Its own handlers walk the command table (at initialisation and unload) and
// the LISP table (at drawing load and unload, and on invocation).
class AcRxDbxApp {
public:
  AcRxDbxApp() = default;
  virtual ~AcRxDbxApp() = default;

  virtual AcRx::AppRetCode On_kInitAppMsg(void* appId) {
    m_appId = appId;
    if (AcRxDynamicLinker* linker = acrxDynamicLinker()) {
      if (m_unlock) linker->unlockApplication(appId);
      if (m_mdiAware) linker->registerAppMDIAware(appId);
    }
    RegisterServerComponents();
    if (AcEdCommandStack* stack = acedRegCmds())
      for (int i = 0; i < m_commandCount; ++i) {
        const AcRxCommandEntry& c = m_commands[i];
        stack->addCommand(c.group, c.globalName, c.localName, c.flags, c.function, c.uiContext, -1, m_instance);
      }
    return AcRx::kRetOK;
  }
  virtual AcRx::AppRetCode On_kUnloadAppMsg(void*) {
    if (AcEdCommandStack* stack = acedRegCmds())
      for (int i = 0; i < m_commandCount; ++i) stack->removeCmd(m_commands[i].group, m_commands[i].globalName);
    return AcRx::kRetOK;
  }
  virtual AcRx::AppRetCode On_kLoadDwgMsg(void*) {
    for (int i = 0; i < m_lispCount; ++i) {
      acedDefun(m_lisp[i].name, i);
      if (m_lisp[i].registerFunction) acedRegFunc(m_lisp[i].function, i);
    }
    return AcRx::kRetOK;
  }
  virtual AcRx::AppRetCode On_kUnloadDwgMsg(void*) {
    for (int i = 0; i < m_lispCount; ++i) acedUndef(m_lisp[i].name, i);
    return AcRx::kRetOK;
  }
  virtual AcRx::AppRetCode On_kInvkSubrMsg(void*) {
    const int code = acedGetFunCode();
    if (code >= 0 && code < m_lispCount && m_lisp[code].function) m_lisp[code].function();
    return AcRx::kRetOK;
  }
  virtual AcRx::AppRetCode On_kCfgMsg(void*) { return AcRx::kRetOK; }
  virtual AcRx::AppRetCode On_kEndMsg(void*) { return AcRx::kRetOK; }
  virtual AcRx::AppRetCode On_kQuitMsg(void*) { return AcRx::kRetOK; }
  virtual AcRx::AppRetCode On_kSaveMsg(void*) { return AcRx::kRetOK; }
  virtual AcRx::AppRetCode On_kDependencyMsg(void*) { return AcRx::kRetOK; }
  virtual AcRx::AppRetCode On_kNoDependencyMsg(void*) { return AcRx::kRetOK; }
  virtual AcRx::AppRetCode On_kOleUnloadAppMsg(void*) { return AcRx::kRetOK; }
  virtual AcRx::AppRetCode On_kPreQuitMsg(void*) { return AcRx::kRetOK; }
  virtual AcRx::AppRetCode On_kInitDialogMsg(void*) { return AcRx::kRetOK; }
  virtual AcRx::AppRetCode On_kEndDialogMsg(void*) { return AcRx::kRetOK; }
  virtual void RegisterServerComponents() {}

  // Dispatches one message by code; codes without a handler answer success.
  AcRx::AppRetCode entryPoint(int msg, void* appId) {
    switch (msg) {
    case 1: return On_kInitAppMsg(appId);
    case 2: return On_kUnloadAppMsg(appId);
    case 3: return On_kLoadDwgMsg(appId);
    case 4: return On_kUnloadDwgMsg(appId);
    case 5: return On_kInvkSubrMsg(appId);
    case 6: return On_kCfgMsg(appId);
    case 7: return On_kEndMsg(appId);
    case 8: return On_kQuitMsg(appId);
    case 9: return On_kSaveMsg(appId);
    case 10: return On_kDependencyMsg(appId);
    case 11: return On_kNoDependencyMsg(appId);
    case 12: return On_kOleUnloadAppMsg(appId);
    case 13: return On_kPreQuitMsg(appId);
    case 14: return On_kInitDialogMsg(appId);
    case 15: return On_kEndDialogMsg(appId);
    default: return AcRx::kRetOK;
    }
  }

  void* instanceHandle() const { return m_instance; }
  void setInstanceHandle(void* h) { m_instance = h; }

protected:
  void setTables(const AcRxCommandEntry* commands, int commandCount, const AcRxLispEntry* lisp, int lispCount) {
    m_commands = commands;
    m_commandCount = commandCount;
    m_lisp = lisp;
    m_lispCount = lispCount;
  }
  void* m_instance = nullptr;
  bool m_unlock = true;   // may be unloaded while the host runs
  bool m_mdiAware = true; // works with several open drawings
  void* m_appId = nullptr;

private:
  const AcRxCommandEntry* m_commands = nullptr;
  int m_commandCount = 0;
  const AcRxLispEntry* m_lisp = nullptr;
  int m_lispCount = 0;
};

class AcRxArxApp : public AcRxDbxApp {};
