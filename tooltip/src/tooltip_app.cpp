// The plug-in frame: module start-up, the application object with the command
// group SARVIK, and the commands TTON and TTOFF.
#include "entry/barrier.h"
#include "simhost/classes/mfc.h"
#include "tooltip.h"

namespace {

void* g_module = nullptr;
AFX_EXTENSION_MODULE g_extension;

// The group name must match the one in each command entry, so that removeGroup at unload takes
// away both TTON and TTOFF.
const ACHAR* const kGroup = L"SARVIK";

const AcRxCommandEntry kCommands[] = {
    {L"SARVIK", L"TTON", L"TTON", ACRX_CMD_MODAL, TTON, nullptr, -1},
    {L"SARVIK", L"TTOFF", L"TTOFF", ACRX_CMD_MODAL, TTOFF, nullptr, -1},
};

// Sets the LISP symbol #tooltip# (T or nil) and ROLLOVERTIPS.
void setSwitches(bool on) {
  resbuf symbol;
  symbol.rbnext = nullptr;
  // The two switches run opposite: on gives T and ROLLOVERTIPS 0, off gives nil and 1.
  symbol.restype = on ? RTT : RTNIL;
  acedPutSym(L"#tooltip#", &symbol);
  resbuf tips;
  tips.rbnext = nullptr;
  tips.restype = RTSHORT;
  tips.resval.rint = on ? 0 : 1;
  acedSetVar(L"ROLLOVERTIPS", &tips);
}

class CMy2010_MAIN_TOOLTIPApp : public AcRxArxApp {
public:
  CMy2010_MAIN_TOOLTIPApp() {
    // The 2 is the number of entries in kCommands, so adding a command means raising it.
    setTables(kCommands, 2, nullptr, 0);
    m_unlock = true;
    m_mdiAware = true;
  }
  AcRx::AppRetCode On_kInitAppMsg(void* appId) override {
    setInstanceHandle(g_module);
    const AcRx::AppRetCode result = AcRxArxApp::On_kInitAppMsg(appId);
    // Loaded with no drawing open, the first drawing loaded switches it on.
    if (acDocManager->curDocument()) TTON();
    return result;
  }
  AcRx::AppRetCode On_kLoadDwgMsg(void* appId) override {
    const AcRx::AppRetCode result = AcRxArxApp::On_kLoadDwgMsg(appId);
    // TTON runs for every drawing loaded, but it makes a monitor only when the record has none, so
    // running it at init and again for the same drawing leaves one monitor.
    TTON();
    return result;
  }
  AcRx::AppRetCode On_kUnloadAppMsg(void*) override {
    if (AcEdCommandStack* stack = acedRegCmds()) stack->removeGroup(kGroup);
    return AcRx::kRetOK;
  }
  void RegisterServerComponents() override {}
};

CMy2010_MAIN_TOOLTIPApp g_app;

} // namespace

AcApDataManager<CDocData>& TOOLTIP_DocData() {
  // The static is built on the first call, and each record it holds deletes its monitor when it
  // goes.
  static AcApDataManager<CDocData> records;
  return records;
}

void TTON() {
  MAIN_Barrier(L"TTON", [] {
    AcApDocument* document = acDocManager->curDocument();
    CDocData* record = TOOLTIP_DocData().docData(document);
    // The new monitor stores itself in the record, which owns it from then on. Without a record,
    // no monitor is made, though the message and switches still follow.
    if (record && !record->m_pIPM) new My_IPM(true, document);
    acutPrintf(L"\nSarvik TOOLTIP is ON");
    setSwitches(true);
  });
}

void TTOFF() {
  MAIN_Barrier(L"TTOFF", [] {
    CDocData* record = TOOLTIP_DocData().docData();
    // The record is cleared before the delete, so a second TTOFF finds nothing to delete.
    if (record) TOOLTIP_DeleteMonitor(*record);
    acutPrintf(L"\nSarvik TOOLTIP is OFF");
    setSwitches(false);
  });
}

PLUGIN_EXPORT int acrxEntryPoint(int msg, void* appId) {
  // If the barrier catches a failure before entryPoint answers, kRetError is returned.
  int answer = AcRx::kRetError;
  MAIN_Barrier(L"tooltip", [&] { answer = g_app.entryPoint(msg, appId); });
  return answer;
}

// ---- process attach and detach ------------------------------------------------------------------
namespace {
void processAttach(void* module) {
  // A second attach is ignored, so the extension module is set up only once.
  if (g_module) return;
  g_module = module;
  MAIN_Barrier(L"tooltip", [&] { AfxInitExtensionModule(g_extension, module); });
}
void processDetach() {
  MAIN_Barrier(L"tooltip", [] { AfxTermExtensionModule(g_extension); });
  g_module = nullptr;
}
} // namespace

#if defined(_WIN32)
#include <windows.h>
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) processAttach(instance);
  else if (reason == DLL_PROCESS_DETACH) processDetach();
  return TRUE;
}
#else
namespace {
// Only the variable's address is used, never its value.
char g_moduleToken; // the module handle on Linux: an address inside the plug-in
__attribute__((constructor)) void attach() { processAttach(&g_moduleToken); }
__attribute__((destructor)) void detach() { processDetach(); }
} // namespace
#endif
