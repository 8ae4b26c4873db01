/*
 * Writes and removes the registry entries that make the class findable, and follows them back from
 * a ProgID to a new object. The two Apply functions only change the ClassRegistry they are given,
 * so the caller loads it before and saves it after. CreateObjectByProgId reads the same keys in
 * turn: ProgID to class id, class id to library path, library to class factory, factory to object.
 */
#include "com/registration.h"

#include <dlfcn.h>

#include "com/itarvex.h"

namespace tarvex::com {

namespace {

constexpr char kClassName[] = "Tarvex Class";

std::string ClassKey() { return std::string("CLSID\\") + GuidText(CLSID_Tarvex); }

}  // namespace

void ApplyAppIdScript(ClassRegistry& registry, bool add, const std::string& app_id) {
  const std::string app_key = "AppID\\" + app_id;
  const std::string dll_key = "AppID\\Tarvex.DLL";
  if (!add) {
    registry.DeleteTree(app_key);
    registry.DeleteTree(dll_key);
    return;
  }
  registry.SetValue(app_key, "", "Tarvex");
  registry.SetValue(dll_key, "AppID", app_id);
}

void ApplyClassScript(ClassRegistry& registry, bool add, const std::string& module_path) {
  const std::string class_key = ClassKey();
  // The deletions run for adding too, so that keys from an earlier registration, such as an old
  // library path, do not survive in the new one.
  for (const char* prog_id : {kVersionedProgId, kProgId}) registry.DeleteTree(prog_id);
  registry.DeleteTree(class_key);
  if (!add) return;

  registry.SetValue(kVersionedProgId, "", kClassName);
  registry.SetValue(std::string(kVersionedProgId) + "\\CLSID", "", GuidText(CLSID_Tarvex));
  registry.SetValue(kProgId, "", kClassName);
  // kProgId gets no CLSID key of its own, so ClassIdFromProgId reaches the class id through this
  // value: TarvexLib, then TarvexLib.1, then its CLSID.
  registry.SetValue(std::string(kProgId) + "\\CurVer", "", kVersionedProgId);
  registry.SetValue(class_key, "", kClassName);
  registry.CreateKey(class_key + "\\Programmable");
  registry.SetValue(class_key + "\\InprocServer32", "", module_path);
  registry.SetValue(class_key + "\\InprocServer32", "ThreadingModel", "Apartment");
  registry.SetValue(class_key + "\\TypeLib", "", GuidText(LIBID_Tarvex));
  registry.SetValue(class_key + "\\Version", "", "1.0");
}

bool ClassIdFromProgId(const ClassRegistry& registry, const std::string& prog_id, CLSID& clsid) {
  std::string text;
  // A CLSID value that does not parse ends the lookup here; CurVer is tried only when there is
  // none.
  if (registry.GetValue(prog_id + "\\CLSID", "", text)) return ParseGuid(text, clsid);
  std::string current;
  // One step of CurVer: the versioned ProgID holds the class id itself.
  return registry.GetValue(prog_id + "\\CurVer", "", current) && current != prog_id &&
         registry.GetValue(current + "\\CLSID", "", text) && ParseGuid(text, clsid);
}

HRESULT CreateObjectByProgId(const std::string& prog_id, const IID& iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  ClassRegistry registry(ClassRegistry::DefaultPath());
  CLSID clsid{};
  if (!registry.Load() || !ClassIdFromProgId(registry, prog_id, clsid)) return CO_E_CLASSSTRING;
  std::string module;
  if (!registry.GetValue("CLSID\\" + GuidText(clsid) + "\\InprocServer32", "", module)) return REGDB_E_CLASSNOTREG;
  // A bare name would be searched for along the library path; only the registered file loads.
  if (module.empty() || module.front() != '/') return CO_E_DLLNOTFOUND;
  // Kept loaded for the life of the process, as objects may still be alive.
  void* library = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) return CO_E_DLLNOTFOUND;
  using GetClassObject = HRESULT (*)(const CLSID&, const IID&, void**);
  auto get_class_object = reinterpret_cast<GetClassObject>(dlsym(library, "DllGetClassObject"));
  if (!get_class_object) return CO_E_ERRORINDLL;
  IClassFactory* factory = nullptr;
  HRESULT hr = get_class_object(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (!Succeeded(hr)) return hr;
  hr = factory->CreateInstance(nullptr, iid, object);
  // A new object holds its own reference, so the factory is released whether or not the creation
  // succeeded.
  factory->Release();
  return hr;
}

}  // namespace tarvex::com
