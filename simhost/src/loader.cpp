// Loading plug-ins in both host forms and driving them with application messages.
#include <exception>
#include <filesystem>
#include <sstream>
#include "classes/classes.h"
#include "session.h"
#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

using namespace simhost;
using namespace simhost::detail;

namespace {

// apps owns every loaded application in load order. running is the stack that RunningScope
// maintains. Ids come from nextId and are not reused, and escaped counts the exceptions noted as
// escaped.
struct Loader {
  std::vector<std::unique_ptr<Application>> apps;
  std::vector<Application*> running;
  int nextId = 1;
  int escaped = 0;
};

Loader& loader() {
  static Loader l;
  return l;
}

std::wstring widen(const char* s) {
  std::wstring w;
  // Each byte becomes the code point of the same value, so a null pointer gives an empty text and
  // multi-byte text is not decoded.
  for (; s && *s; ++s) w += static_cast<wchar_t>(static_cast<unsigned char>(*s));
  return w;
}

std::wstring pointerText(const void* p) {
  std::wostringstream s;
  s << p;
  return s.str();
}

#if defined(_WIN32)
void* openLibrary(const std::wstring& path, std::wstring& error) {
  HMODULE h = LoadLibraryW(path.c_str());
  if (!h) {
    wchar_t* text = nullptr;
    const DWORD code = GetLastError();
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    // Without a system text the error reads "error" and the code; the trailing line break and
    // spaces are trimmed below.
    error = text ? text : L"error " + std::to_wstring(code);
    if (text) LocalFree(text);
    while (!error.empty() && (error.back() == L'\n' || error.back() == L'\r' || error.back() == L' ')) error.pop_back();
  }
  return h;
}
void* symbol(void* handle, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}
void closeLibrary(void* handle) { FreeLibrary(static_cast<HMODULE>(handle)); }
#else
void* openLibrary(const std::wstring& path, std::wstring& error) {
  // RTLD_NOW makes unresolved symbols fail the load itself, and RTLD_LOCAL keeps the plug-in's
  // symbols out of the global scope.
  void* h = dlopen(std::filesystem::path(path).string().c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) error = widen(dlerror());
  return h;
}
void* symbol(void* handle, const char* name) { return dlsym(handle, name); }
void closeLibrary(void* handle) { dlclose(handle); }
#endif

using VersionFn = int (*)(int*, int*, int*, int*);
using CreateModuleFn = OdRxModule* (*)(void*& handle);

void logVersion(void* handle, const char* name, int out[4], bool& found) {
  found = false;
  auto fn = reinterpret_cast<VersionFn>(symbol(handle, name));
  if (!fn) return;
  found = true;
  // Slots the version function leaves unset show as -1 in the log. found stays false when the
  // symbol is not exported.
  out[0] = out[1] = out[2] = out[3] = -1;
  fn(&out[0], &out[1], &out[2], &out[3]);
  std::wstring text = widen(name);
  for (int i = 0; i < 4; ++i) text += L" " + std::to_wstring(out[i]);
  logEvent(EventKind::Load, text);
}

} // namespace

namespace simhost::detail {

std::wstring exceptionText(const std::exception& e) { return widen(e.what()); }

Application* findApplication(int id) {
  for (auto& a : loader().apps)
    if (a->id == id) return a.get();
  return nullptr;
}

// Matches the pointer that plug-ins are given with each entry message.
Application* applicationByPointer(void* appId) {
  for (auto& a : loader().apps)
    if (a->appPointer() == appId) return a.get();
  return nullptr;
}

std::vector<Application*> applications() {
  std::vector<Application*> out;
  for (auto& a : loader().apps) out.push_back(a.get());
  return out;
}

Application* runningApplication() {
  auto& r = loader().running;
  return r.empty() ? nullptr : r.back();
}

// Scopes nest; runningApplication answers the innermost one until its scope ends.
RunningScope::RunningScope(Application* app) { loader().running.push_back(app); }
RunningScope::~RunningScope() { loader().running.pop_back(); }

void noteEscapedException(const std::wstring& where, const std::wstring& what) {
  ++loader().escaped;
  logEvent(EventKind::Fail, L"exception escaped from " + where + L": " + what);
}

int sendEntryMessage(Application& app, int msg) {
  RunningScope scope(&app);
  int answer = AcRx::kRetError;
  try {
    // An escaping exception is noted and the answer stays kRetError; either way the answer is
    // logged.
    answer = app.entry(static_cast<AcRx::AppMsgCode>(msg), app.appPointer());
  } catch (const std::exception& e) {
    noteEscapedException(L"acrxEntryPoint", exceptionText(e));
  } catch (...) {
    noteEscapedException(L"acrxEntryPoint", L"unknown exception");
  }
  logEvent(EventKind::Message, L"application " + std::to_wstring(app.id) + L" message " + std::to_wstring(msg) +
                                   L" answered " + std::to_wstring(answer));
  return answer;
}

} // namespace simhost::detail

namespace {
// Message 3 for every drawing opened while applications are loaded, message 4 before one closes.
const int g_documentHooks = addDocumentHooks({
    nullptr,
    [](DocId) {
      for (Application* app : applications()) sendEntryMessage(*app, AcRx::kLoadDwgMsg);
    },
    [](DocId) {
      for (Application* app : applications()) sendEntryMessage(*app, AcRx::kUnloadDwgMsg);
    },
    nullptr,
});
} // namespace

namespace simhost {

// Answers the new id, or 0 with the reason logged and copied to errorOut. A path that cannot be
// made absolute is used as given.
int loadApplication(const std::wstring& given, Form form, std::wstring* errorOut) {
  std::wstring error;
  auto fail = [&](const std::wstring& text) {
    logEvent(EventKind::Load, L"load failed: " + given + L": " + text);
    if (errorOut) *errorOut = text;
    return 0;
  };
  std::error_code ec;
  std::wstring path = std::filesystem::absolute(std::filesystem::path(given), ec).wstring();
  if (ec) path = given;
  void* handle = openLibrary(path, error);
  if (!handle) return fail(error);
  auto entry = reinterpret_cast<EntryPointFn>(symbol(handle, "acrxEntryPoint"));
  if (!entry) {
    closeLibrary(handle);
    return fail(L"the library exports no acrxEntryPoint");
  }
  void* create = symbol(handle, "odrxCreateModuleObject");
  // Form::Brx requires the export and Form::Arx forces the ObjectARX form. Any other form follows
  // whether odrxCreateModuleObject is exported.
  bool brx = create != nullptr;
  if (form == Form::Brx && !create) {
    closeLibrary(handle);
    return fail(L"the library exports no odrxCreateModuleObject (BRX form)");
  }
  if (form == Form::Arx) brx = false;

  auto app = std::make_unique<Application>();
  app->id = loader().nextId++;
  app->path = path;
  app->handle = handle;
  app->brx = brx;
  app->entry = entry;
  app->createModule = create;
  logEvent(EventKind::Load, L"load " + path + (brx ? L" (BRX form)" : L" (ObjectARX form)") + L" as application " +
                                std::to_wstring(app->id));

  int acrxVersion[4], odrxVersion[4];
  bool hasAcrx = false, hasOdrx = false;
  logVersion(handle, "acrxGetApiVersion", acrxVersion, hasAcrx);
  if (brx) {
    logVersion(handle, "odrxGetAPIVersion", odrxVersion, hasOdrx);
    // Differing versions are logged as a failure but do not stop the load.
    if (hasAcrx && hasOdrx && !std::equal(acrxVersion, acrxVersion + 4, odrxVersion))
      logEvent(EventKind::Fail, L"odrxGetAPIVersion differs from acrxGetApiVersion");
  }

  // The application is listed before the module object is made, so lookups made by the plug-in
  // during creation find it. drop removes it again.
  Application* raw = app.get();
  loader().apps.push_back(std::move(app));
  auto drop = [&](const std::wstring& text) {
    auto& apps = loader().apps;
    for (auto it = apps.begin(); it != apps.end(); ++it)
      if (it->get() == raw) {
        apps.erase(it);
        break;
      }
    closeLibrary(handle);
    return fail(text);
  };

  if (brx) {
    // The library is unloaded only after the catch block: the exception object
    // belongs to the plug-in and is destroyed when the block ends.
    std::wstring failure;
    {
      RunningScope scope(raw);
      auto createFn = reinterpret_cast<CreateModuleFn>(create);
      try {
        // The function gets a copy of the handle by reference; leaving that copy set is logged as
        // a failure.
        void* handleVar = handle;
        OdRxModule* module = createFn(handleVar);
        logEvent(EventKind::Load, L"odrxCreateModuleObject answered " + pointerText(module));
        if (handleVar != nullptr)
          logEvent(EventKind::Fail, L"odrxCreateModuleObject left the module handle variable set");
        if (!module) {
          failure = L"odrxCreateModuleObject answered no module object";
        } else {
          void* again = handle;
          // A second call is expected to answer the same object; a different one is only logged.
          OdRxModule* second = createFn(again);
          if (second != module) logEvent(EventKind::Fail, L"a second odrxCreateModuleObject answered another object");
          // module is set before initApp, so a throwing initApp still leads to release below.
          raw->module = module;
          module->initApp();
        }
      } catch (const std::exception& e) {
        failure = L"the module object could not be made: " + exceptionText(e);
        noteEscapedException(L"the module object", exceptionText(e));
      } catch (...) {
        failure = L"the module object could not be made";
        noteEscapedException(L"the module object", L"unknown exception");
      }
    }
    if (!failure.empty()) {
      if (raw->module) {
        try {
          raw->module->release();
        } catch (...) {
          noteEscapedException(L"the module object", L"exception at release");
        }
      }
      return drop(failure);
    }
  }

  // Message 1 comes first, then message 3 once for each open drawing, with that drawing current.
  // Neither answer stops the load.
  sendEntryMessage(*raw, AcRx::kInitAppMsg);
  for (DocId doc : openDocuments()) withCurrentDocument(doc, [&] { sendEntryMessage(*raw, AcRx::kLoadDwgMsg); });
  return raw->id;
}

bool unloadApplication(int id) {
  Application* app = findApplication(id);
  if (!app) return false;
  // The application goes whatever a step meets (memory for a log line, say);
  // the first failure is passed on after.
  AllSteps steps;
  // Each step runs even if an earlier one threw: unload message, module shutdown, table cleanup,
  // and the log line. The first failure is rethrown at the end.
  steps.run([&] { sendEntryMessage(*app, AcRx::kUnloadAppMsg); });
  if (app->module) {
    steps.run([&] {
      RunningScope scope(app);
      try {
        app->module->uninitApp();
        app->module->release();
      } catch (...) {
        noteEscapedException(L"the module object", L"exception at unload");
      }
    });
    // Cleared even when uninitApp or release threw, so no later step touches the object.
    app->module = nullptr;
  }
  dropFunctionsOf(id, steps);
  dropCommandsOf(id, steps);
  // The handle is saved because erasing the list entry destroys the Application, after which app
  // must not be used.
  void* handle = app->handle;
  auto& apps = loader().apps;
  for (auto it = apps.begin(); it != apps.end(); ++it)
    if (it->get() == app) {
      apps.erase(it);
      break;
    }
  closeLibrary(handle);
  // After the library is gone: its static destructors may still remove monitors.
  dropMonitorsOf(id, steps);
  steps.run([&] { logEvent(EventKind::Load, L"unloaded application " + std::to_wstring(id)); });
  steps.rethrow();
  return true;
}

std::vector<int> loadedApplications() {
  std::vector<int> ids;
  for (auto& a : loader().apps) ids.push_back(a->id);
  return ids;
}

std::wstring applicationPath(int id) {
  Application* app = findApplication(id);
  return app ? app->path : std::wstring();
}

bool applicationIsBrx(int id) {
  Application* app = findApplication(id);
  return app && app->brx;
}

void* applicationPointer(int id) {
  Application* app = findApplication(id);
  return app ? app->appPointer() : nullptr;
}

void* moduleObject(int id) {
  Application* app = findApplication(id);
  return app ? app->module : nullptr;
}

void* createModuleObjectAgain(int id) {
  Application* app = findApplication(id);
  if (!app || !app->createModule) return nullptr;
  RunningScope scope(app);
  void* handleVar = app->handle;
  try {
    // Answers whatever the plug-in returns, or null when it throws.
    return reinterpret_cast<CreateModuleFn>(app->createModule)(handleVar);
  } catch (...) {
    noteEscapedException(L"odrxCreateModuleObject", L"exception");
    return nullptr;
  }
}

int sendMessage(int id, int code) {
  Application* app = findApplication(id);
  return app ? sendEntryMessage(*app, code) : AcRx::kRetError;
}

int escapedExceptions() { return loader().escaped; }

} // namespace simhost

void simhost::detail::resetLoader() {
  while (!loader().apps.empty()) unloadApplication(loader().apps.back()->id);
  loader().escaped = 0;
}

const ACHAR* acedGetAppName() {
  Application* app = runningApplication();
  // Empty outside any application; the pointer refers into the application's path and lives as
  // long as the application stays loaded.
  return app ? app->path.c_str() : L"";
}

bool onLoadArxApp(const ACHAR* path) {
  logEvent(EventKind::Load, std::wstring(L"onLoadArxApp ") + (path ? path : L"(null)"));
  // Only logs; answers false just for a null path.
  return path != nullptr;
}

bool onUnloadArxApp(const ACHAR* path) {
  logEvent(EventKind::Load, std::wstring(L"onUnloadArxApp ") + (path ? path : L"(null)"));
  return path != nullptr;
}
