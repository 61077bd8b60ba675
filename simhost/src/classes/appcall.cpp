// Calls into a loaded plug-in outside its commands: an exported symbol, run
// with the plug-in as the running application (its file and folder known).
#include "session.h"
#include "simhost/classes/scripting.h"
#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace simhost {

void* applicationSymbol(int app, const char* name) {
  detail::Application* a = detail::findApplication(app);
  if (!a || !a->handle || !name) return nullptr;
#if defined(_WIN32)
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(a->handle), name));
#else
  return dlsym(a->handle, name);
#endif
}

bool runAsApplication(int app, const std::function<void()>& call) {
  detail::Application* a = detail::findApplication(app);
  if (!a || !call) return false;
  detail::RunningScope running(a);
  call();
  return true;
}

} // namespace simhost
