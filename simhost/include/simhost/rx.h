#pragma once
// The few runtime classes of the host that plug-ins use at load time: class
// descriptors and is-kind-of tests, the system registry of services with its
// dynamic linker, the application messages, and the module object of the BRX
// form with its allocator.
#include <atomic>
#include <cstddef>
#include "simhost/export.h"
#include "simhost/host.h"

namespace AcRx {
// Application messages sent to a plug-in's acrxEntryPoint.
enum AppMsgCode {
  kNullMsg = 0,
  kInitAppMsg = 1,
  kUnloadAppMsg = 2,
  kLoadDwgMsg = 3,
  kUnloadDwgMsg = 4,
  kInvkSubrMsg = 5,
  kCfgMsg = 6,
  kEndMsg = 7,
  kQuitMsg = 8,
  kSaveMsg = 9,
  kDependencyMsg = 10,
  kNoDependencyMsg = 11,
  kOleUnloadAppMsg = 12,
  kPreQuitMsg = 13,
  kInitDialogMsg = 14,
  kEndDialogMsg = 15,
  kSuspendMsg = 16
};
enum AppRetCode { kRetOK = 0, kRetError = 3 };
} // namespace AcRx

// Class descriptor: a name and the parent class.
class SIMHOST_API AcRxClass {
public:
  AcRxClass(const ACHAR* name, const AcRxClass* parent) : m_name(name), m_parent(parent) {}
  const ACHAR* name() const { return m_name; }
  const AcRxClass* myParent() const { return m_parent; }
  bool isDerivedFrom(const AcRxClass* other) const;

private:
  const ACHAR* m_name;
  const AcRxClass* m_parent;
};

class SIMHOST_API AcRxObject {
public:
  virtual ~AcRxObject();
  static AcRxClass* desc();
  virtual AcRxClass* isA() const;
  bool isKindOf(const AcRxClass* cls) const;
};

// A dictionary of services by name (the system registry).
class SIMHOST_API AcRxDictionary : public AcRxObject {
public:
  static AcRxClass* desc();
  AcRxClass* isA() const override;
  virtual AcRxObject* at(const ACHAR* key) const;
};

// The host's dynamic linker, found in the system registry as "DynamicLinker".
class SIMHOST_API AcRxDynamicLinker : public AcRxObject {
public:
  static AcRxClass* desc();
  AcRxClass* isA() const override;
  virtual bool unlockApplication(void* appId) const;
  virtual bool registerAppMDIAware(void* appId) const;
};

SIMHOST_API AcRxDictionary* acrxSysRegistry();

// ---- module object of the BRX form ----------------------------------------
// The allocator of module objects. odrxAlloc answers null when it cannot allocate.
SIMHOST_API void* odrxAlloc(size_t size);
SIMHOST_API void odrxFree(void* p);

// The plug-in's module: the host initialises it after odrxCreateModuleObject and
// uninitialises it before unloading; release() at zero references deletes it.
class OdRxModule {
public:
  virtual void addRef() = 0;
  virtual void release() = 0;
  virtual long numRefs() const = 0;
  virtual void* module() const = 0; // the module handle of the plug-in
  virtual void initApp() = 0;
  virtual void uninitApp() = 0;

protected:
  virtual ~OdRxModule() = default;
};

// Module template: holds the module handle and an atomic reference count (one
// reference, the host's, at creation) and frees itself through odrxFree.
template <class T>
class OdRxWin32Module : public T {
public:
  explicit OdRxWin32Module(void* handle) : m_hModule(handle), m_nRefs(1) {}
  void addRef() override { ++m_nRefs; }
  void release() override {
    if (--m_nRefs == 0) {
      this->~OdRxWin32Module();
      odrxFree(this);
    }
  }
  long numRefs() const override { return m_nRefs.load(); }
  void* module() const override { return m_hModule; }

private:
  void* m_hModule;
  std::atomic<long> m_nRefs;
};

// Called by a BRX module with the plug-in's own full path.
SIMHOST_API bool onLoadArxApp(const ACHAR* path);
SIMHOST_API bool onUnloadArxApp(const ACHAR* path);
