// Application messages, registration of the LISP table and dispatch of LISP calls.
#include "entry/barrier.h"
#include "entry/host_binding.h"
#include "entry/lisp_function.h"
#include "simhost/rx.h"

int MAIN_LoadFunctions() {
  for (int i = 0; i < MAIN_LispFunctionCount; ++i)
    if (HOST_Defun(MAIN_LispFunctions[i].name, i) == 0) return RTERROR;
  return RTNORM;
}

int MAIN_DispatchFunction() {
  const int code = acedGetFunCode();
  if (code < 0 || code >= MAIN_LispFunctionCount) {
    acdbFail(L"Received nonexistent function code.");
    return RTERROR;
  }
  struct resbuf* args = acedGetArgs();
  const LISP_FUNCTION& function = MAIN_LispFunctions[code];
  int status = RTERROR;
  // A handler that throws has released what it held; LISP gets nil.
  MAIN_Barrier(
      function.name, [&] { status = function.handler(args); },
      [&] {
        status = RTERROR;
        acedRetNil();
      });
  acutRelRb(args);
  return status;
}

// The host's dynamic linker, or null when the registry answers nothing or
// something of another class.
static AcRxDynamicLinker* MAIN_DynamicLinker() {
  AcRxObject* service = acrxSysRegistry()->at(L"DynamicLinker");
  if (!service || !service->isKindOf(AcRxDynamicLinker::desc())) return nullptr;
  return static_cast<AcRxDynamicLinker*>(service);
}

int MAIN_EntryPoint(int msg, void* appId) {
  MAIN_Barrier(L"main", [&] {
    switch (msg) {
    case AcRx::kInitAppMsg:
      if (AcRxDynamicLinker* linker = MAIN_DynamicLinker()) linker->unlockApplication(appId);
      if (AcRxDynamicLinker* linker = MAIN_DynamicLinker()) linker->registerAppMDIAware(appId);
      break;
    case AcRx::kLoadDwgMsg: MAIN_LoadFunctions(); break;
    case AcRx::kInvkSubrMsg: MAIN_DispatchFunction(); break;
    default: break;
    }
  });
  return AcRx::kRetOK;
}
