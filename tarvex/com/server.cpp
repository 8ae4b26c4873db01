// The in-process server: the class factory of CTarvex, the module counts and the four
// exported entry points, with registration into the class registry.
#include "com/server.h"

#include <dlfcn.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <new>

#include "com/class_registry.h"
#include "com/ctarvex.h"
#include "com/registration.h"
#include "tarvex.h"

namespace tarvex::com {

namespace {

std::atomic<long> live_objects{0};
std::atomic<long> server_locks{0};

class TarvexFactory final : public IClassFactory {
 public:
  HRESULT QueryInterface(const IID& iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
      *object = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // The factory lives as long as the library; its references only hold the server.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }

  // An outer object may aggregate a new object only through its IUnknown: any other
  // interface would delegate to the outer before the outer holds the object.
  HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (outer && !(iid == IID_IUnknown)) return CLASS_E_NOAGGREGATION;
    try {
      auto* tarvex = new (std::nothrow) CTarvex(outer);
      if (!tarvex) return E_OUTOFMEMORY;
      IUnknown* inner = tarvex->Inner();
      inner->AddRef();
      const HRESULT hr = inner->QueryInterface(iid, object);
      inner->Release();
      return hr;
    } catch (...) {
      return E_OUTOFMEMORY;
    }
  }
  HRESULT LockServer(int lock) override {
    if (lock)
      ++server_locks;
    else
      --server_locks;
    return S_OK;
  }
};

TarvexFactory& Factory() {
  static TarvexFactory factory;  // made on first request, thread-safe
  return factory;
}

// The full path of this library, for InprocServer32.
std::string ModulePath() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&ModulePath), &info) || !info.dli_fname) return {};
  char* resolved = realpath(info.dli_fname, nullptr);
  if (!resolved) return info.dli_fname;
  std::string path = resolved;
  std::free(resolved);
  return path;
}

HRESULT Register(bool add) {
  ClassRegistry registry(ClassRegistry::DefaultPath());
  if (!registry.Load()) return E_FAIL;
  const std::string module = add ? ModulePath() : std::string();
  if (add && module.empty()) return E_FAIL;  // a class without its library would be unusable
  ApplyAppIdScript(registry, add, GuidText(APPID_Tarvex));
  ApplyClassScript(registry, add, module);
  // No type library and no factories of a class library to record here.
  return registry.Save() ? S_OK : E_FAIL;
}

}  // namespace

void ObjectCreated() { ++live_objects; }
void ObjectDestroyed() { --live_objects; }

}  // namespace tarvex::com

using namespace tarvex::com;

extern "C" {

TARVEX_API HRESULT DllGetClassObject(const CLSID& clsid, const IID& iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!(clsid == CLSID_Tarvex)) return CLASS_E_CLASSNOTAVAILABLE;
  return Factory().QueryInterface(iid, object);
}

TARVEX_API HRESULT DllCanUnloadNow(void) {
  return live_objects.load() == 0 && server_locks.load() == 0 ? S_OK : S_FALSE;
}

TARVEX_API HRESULT DllRegisterServer(void) {
  try {
    return Register(true);
  } catch (...) {
    return E_FAIL;
  }
}

TARVEX_API HRESULT DllUnregisterServer(void) {
  try {
    return Register(false);
  } catch (...) {
    return E_FAIL;
  }
}

}  // extern "C"
