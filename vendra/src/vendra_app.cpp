// The plug-in frame: module start-up, the application object with its tables
// of commands and LISP functions, helloworld, FindPt and the folder browser
// with its callback shared by the imports.
#include "vendra.h"
#include "FindPtDlg.h"
#include "GuardedDialog.h"

namespace vendra {
namespace {

// Holds the handle that processAttach records and processDetach clears. While it is non-null, a
// second processAttach returns true at once and does nothing else.
void* g_module = nullptr;
AFX_EXTENSION_MODULE g_extension;

// Each entry puts one command in the "SARVIK_VADIZE" group under two names. ACRX_CMD_TRANSPARENT
// lets the command start while another command is active.
const AcRxCommandEntry kCommands[] = {
    {L"SARVIK_VADIZE", L"_FindPt", L"FindPt", ACRX_CMD_TRANSPARENT, FindPt, nullptr, -1},
    {L"SARVIK_VADIZE", L"_ImpDVD2011", L"ImpDVD2011", ACRX_CMD_TRANSPARENT, ImpDVD2011, nullptr, -1},
};

const AcRxLispEntry kLispFunctions[] = {
    {L"helloworld", helloworld, true, -1},
};

class CVendraApp : public AcRxArxApp {
public:
  CVendraApp() {
    // The counts 2 and 1 are the lengths of kCommands and kLispFunctions. Change them whenever an
    // entry is added or removed from either table.
    setTables(kCommands, 2, kLispFunctions, 1);
    m_unlock = true;
    m_mdiAware = true;
  }
  AcRx::AppRetCode On_kInitAppMsg(void* appId) override {
    // The instance handle is set before the base class handles the message, so that handling
    // already uses this module's handle.
    setInstanceHandle(moduleHandle());
    return AcRxArxApp::On_kInitAppMsg(appId);
  }
  AcRx::AppRetCode On_kUnloadAppMsg(void* appId) override { return AcRxArxApp::On_kUnloadAppMsg(appId); }
  void RegisterServerComponents() override {}
};

CVendraApp g_app;

} // namespace

void* moduleHandle() { return g_module; }

bool processAttach(void* module) {
  // g_module is set before the barrier runs, so moduleHandle already answers inside it. The
  // function returns the barrier's result, and DllMain turns false into FALSE.
  if (g_module) return true;
  g_module = module;
  return MAIN_Barrier(L"Vendra", [&] {
    AfxInitExtensionModule(g_extension, module);
    registerResources(module);
    InitAcUiDLL();
  });
}

void processDetach() {
  // g_module is cleared only after the barrier, because the unregister calls inside it still read
  // it.
  MAIN_Barrier(L"Vendra", [] {
    simUnregisterDialogTemplates(g_module);
    simUnregisterBitmaps(g_module);
    AfxTermExtensionModule(g_extension);
  });
  g_module = nullptr;
}

int helloworld() {
  // answer stays RSERR unless the body reaches its last step. The second callable given to the
  // barrier returns nil to LISP.
  int answer = RSERR;
  MAIN_Barrier(
      L"helloworld",
      [&] {
        // The arguments are not used; the list handed over is released here.
        resbuf* args = acedGetArgs();
        if (args) acutRelRb(args);
        acutPrintf(L"Hello world!");
        acedRetVoid();
        answer = RSRSLT;
      },
      [] { acedRetNil(); });
  return answer;
}

void FindPt() {
  MAIN_Barrier(L"FindPt", [] {
    // The resource guard points resource lookups at this module while the dialog runs. The tests
    // check that the host's resource handle is back in place afterwards.
    CResourceSourceGuard resources(moduleHandle());
    GuardedDialog<CFindPtDlg> dialog(L"FindPt", acedGetAcadFrame());
    dialog.DoModal();
  });
}

// On BFFM_INITIALIZED it preselects the folder whose path text is passed in data; wParam 1 marks
// lParam as a path string. On BFFM_SELCHANGED it shows the selected item's path as the status
// text. It always returns 0.
int BrowseFolderCallback(void* browser, unsigned msg, intptr_t lParam, intptr_t data) {
  MAIN_Barrier(L"Vendra", [&] {
    if (msg == BFFM_INITIALIZED) {
      simSendMessage(browser, BFFM_SETSELECTIONW, 1, data);
    } else if (msg == BFFM_SELCHANGED) {
      ACHAR path[260];
      if (simGetPathFromItem(reinterpret_cast<const void*>(lParam), path))
        simSendMessage(browser, BFFM_SETSTATUSTEXTW, 0, reinterpret_cast<intptr_t>(path));
    }
  });
  return 0;
}

bool browseForFolder(CWnd* owner, const ACHAR* title, const ACHAR* cfgKey, CString& folder) {
  ACHAR stored[260] = {0};
  // If the stored value can't be read, the buffer is emptied, so the callback receives an empty
  // path.
  if (acedGetCfg(cfgKey, stored, 260) != RTNORM) stored[0] = 0;
  SimBrowseInfo browse{owner,
                       nullptr,
                       title,
                       BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT,
                       BrowseFolderCallback,
                       reinterpret_cast<intptr_t>(stored)};
  // The destructor frees the browser's item on every return below, including the early ones.
  struct Item {
    void* p;
    ~Item() { simFreeItem(p); }
  } item{simBrowseForFolder(&browse)};
  if (!item.p) return false;
  ACHAR chosen[260];
  if (!simGetPathFromItem(item.p, chosen)) return false;
  folder = chosen;
  // The chosen folder is saved under cfgKey, and the next browse preselects it.
  acedSetCfg(cfgKey, folder);
  return true;
}

CString sideFileFolder() {
  const CString path = acedGetAppName();
  // The result is the application path up to and including its last separator. For example,
  // "C:\p\Vendra.arx" gives "C:\p\". With no separator, cut is -1, so Left(0) gives an empty
  // string.
  int cut = path.ReverseFind(kPathSeparator);
#if defined(_WIN32)
  cut = std::max(cut, path.ReverseFind(L'/'));
#endif
  return path.Left(cut + 1);
}

AcRx::AppRetCode dispatch(int msg, void* appId) { return g_app.entryPoint(msg, appId); }

} // namespace vendra

// The host calls it through this exact type.
PLUGIN_EXPORT int acrxEntryPoint(AcRx::AppMsgCode msg, void* appId) {
  // The message is kept as an int, so codes outside the enumeration reach the dispatch unchanged.
  const int code = msg; // the host sends codes beyond the enumeration too
  // The answer stays kRetError when the barrier's body does not finish.
  int answer = AcRx::kRetError;
  MAIN_Barrier(L"Vendra", [&] { answer = vendra::dispatch(code, appId); });
  return answer;
}

// ---- process attach and detach ------------------------------------------------------------------
#if defined(_WIN32)
#include <windows.h>
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) return vendra::processAttach(instance) ? TRUE : FALSE;
  if (reason == DLL_PROCESS_DETACH) vendra::processDetach();
  return TRUE;
}
#else
namespace {
// Only the address of this variable is used, as the module's identity.
char g_moduleToken; // the module handle on Linux: an address inside the plug-in
__attribute__((constructor)) void attach() { vendra::processAttach(&g_moduleToken); }
__attribute__((destructor)) void detach() { vendra::processDetach(); }
} // namespace
#endif
