// Runtime classes, the system registry with its dynamic linker, and the
// allocator of BRX module objects.
#include <cstdlib>
#include <cwchar>
#include <sstream>
#include "classes/classes.h"
#include "session.h"

using namespace simhost;
using namespace simhost::detail;

// Walks up the parent chain starting at this class, so a class counts as derived from itself. A
// null other is never matched, because the loop stops at the first null.
bool AcRxClass::isDerivedFrom(const AcRxClass* other) const {
  for (const AcRxClass* c = this; c; c = c->m_parent)
    if (c == other) return true;
  return false;
}

AcRxObject::~AcRxObject() = default;
AcRxClass* AcRxObject::desc() {
  static AcRxClass cls(L"AcRxObject", nullptr);
  return &cls;
}
AcRxClass* AcRxObject::isA() const { return desc(); }
// A null class answers false.
bool AcRxObject::isKindOf(const AcRxClass* cls) const { return cls && isA()->isDerivedFrom(cls); }

AcRxClass* AcRxDictionary::desc() {
  static AcRxClass cls(L"AcRxDictionary", AcRxObject::desc());
  return &cls;
}
AcRxClass* AcRxDictionary::isA() const { return desc(); }

AcRxClass* AcRxDynamicLinker::desc() {
  static AcRxClass cls(L"AcRxDynamicLinker", AcRxObject::desc());
  return &cls;
}
AcRxClass* AcRxDynamicLinker::isA() const { return desc(); }

static std::wstring pointerText(const void* p) {
  std::wostringstream s;
  s << p;
  return s.str();
}

// Log text naming the loaded application's id, or the raw pointer when no application owns it.
static std::wstring appText(void* appId) {
  Application* app = applicationByPointer(appId);
  return app ? L"application " + std::to_wstring(app->id) : L"unknown application " + pointerText(appId);
}

bool AcRxDynamicLinker::unlockApplication(void* appId) const {
  // The message is built inside a lambda, so its text is made only when logIfPossible calls it.
  detail::logIfPossible(EventKind::Other, [appId] { return L"DynamicLinker unlockApplication " + appText(appId); });
  return applicationByPointer(appId) != nullptr;
}

bool AcRxDynamicLinker::registerAppMDIAware(void* appId) const {
  logEvent(EventKind::Other, L"DynamicLinker registerAppMDIAware " + appText(appId));
  return applicationByPointer(appId) != nullptr;
}

namespace {
LinkerMode g_linkerMode = LinkerMode::Normal;
bool g_failModuleAllocation = false;

// An object of an unrelated class, for the linker test mode.
class OtherService : public AcRxObject {};

class SystemRegistry : public AcRxDictionary {
public:
  // The statics give the same objects on every lookup. Keys are compared with wcscmp, so case
  // matters. In Null mode the lookup answers null, and in OtherClass mode it answers an object
  // that is not an AcRxDynamicLinker, which lets tests see how a plug-in copes with each.
  AcRxObject* at(const ACHAR* key) const override {
    static AcRxDynamicLinker linker;
    static OtherService other;
    if (!key) return nullptr;
    if (std::wcscmp(key, L"DynamicLinker") == 0) {
      logEvent(EventKind::Other, L"system registry lookup DynamicLinker");
      switch (g_linkerMode) {
      case LinkerMode::Normal: return &linker;
      case LinkerMode::Null: return nullptr;
      case LinkerMode::OtherClass: return &other;
      }
    }
    if (std::wcscmp(key, L"ACAD_REGISTERED_COMMANDS") == 0) return commandStack();
    return nullptr;
  }
};
} // namespace

AcRxObject* AcRxDictionary::at(const ACHAR*) const { return nullptr; }

AcRxDictionary* acrxSysRegistry() {
  static SystemRegistry registry;
  return &registry;
}

// A size of 0 is raised to 1, so a successful allocation still gives a distinct pointer that
// odrxFree can take. While failModuleAllocation is set, every request is logged and answered with
// null.
void* odrxAlloc(size_t size) {
  if (g_failModuleAllocation) {
    logEvent(EventKind::Other, L"odrxAlloc refused " + std::to_wstring(size) + L" bytes");
    return nullptr;
  }
  return std::malloc(size ? size : 1);
}

void odrxFree(void* p) { std::free(p); }

namespace simhost {
void setLinkerMode(LinkerMode mode) { g_linkerMode = mode; }
void failModuleAllocation(bool fail) { g_failModuleAllocation = fail; }
} // namespace simhost
