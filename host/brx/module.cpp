// BRX form: the plug-in's one module object. Its initialisation hands the
// plug-in's own file path to the host (onLoadArxApp), its uninitialisation the
// same path (onUnloadArxApp); the host drives acrxEntryPoint itself afterwards.
#include <new>
#include "simhost/rx.h"
#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <link.h>
#endif

// The longest path the module reports, terminator included.
static const int MAIN_MODULE_PATH = 260;

// The process-wide module object; cleared when the object is deleted.
static OdRxModule* MAIN_Module = nullptr;

// The full file path of the module `handle` into `path` (MAIN_MODULE_PATH
// characters), always terminated; a longer path is cut.
static void MAIN_ModulePath(void* handle, ACHAR* path) {
  path[0] = 0;
#if defined(_WIN32)
  GetModuleFileNameW(static_cast<HMODULE>(handle), path, MAIN_MODULE_PATH);
#else
  struct link_map* map = nullptr;
  if (handle && dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name) {
    // The file name is UTF-8.
    const unsigned char* s = reinterpret_cast<const unsigned char*>(map->l_name);
    int n = 0;
    while (*s && n < MAIN_MODULE_PATH - 1) {
      unsigned long c = *s++;
      int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
      if (more) c &= 0x3F >> more;
      for (; more > 0 && (*s & 0xC0) == 0x80; --more) c = (c << 6) | (*s++ & 0x3F);
      path[n++] = static_cast<ACHAR>(c);
    }
    path[n] = 0;
  }
#endif
  path[MAIN_MODULE_PATH - 1] = 0;
}

class CDrxModule : public OdRxModule {
public:
  void initApp() override {
    ACHAR path[MAIN_MODULE_PATH];
    MAIN_ModulePath(module(), path);
    onLoadArxApp(path);
  }
  void uninitApp() override {
    ACHAR path[MAIN_MODULE_PATH];
    MAIN_ModulePath(module(), path);
    onUnloadArxApp(path);
  }

protected:
  ~CDrxModule() override { MAIN_Module = nullptr; }
};

// Creates the module object on the first call (through the host's allocator)
// and clears the caller's handle variable; later calls answer the same object.
PLUGIN_EXPORT OdRxModule* odrxCreateModuleObject(void*& hModule) {
  if (!MAIN_Module) {
    void* memory = nullptr;
    while (!(memory = odrxAlloc(sizeof(OdRxWin32Module<CDrxModule>)))) {
      std::new_handler handler = std::get_new_handler();
      if (!handler) throw std::bad_alloc();
      handler();
    }
    MAIN_Module = new (memory) OdRxWin32Module<CDrxModule>(hModule);
    hModule = nullptr;
  }
  return MAIN_Module;
}
