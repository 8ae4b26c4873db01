// The server's two registration scripts, applied to the class registry, and creation of an
// object through that registry.
#pragma once

#include <string>

#include "com/class_registry.h"
#include "com/com_base.h"

namespace tarvex::com {

inline constexpr char kProgId[] = "TarvexLib";
inline constexpr char kVersionedProgId[] = "TarvexLib.1";

// The application id keys; "AppID" itself stays on removal.
void ApplyAppIdScript(ClassRegistry& registry, bool add, const std::string& app_id);
// The ProgIDs and the class key with its subkeys; "CLSID" itself stays on removal.
void ApplyClassScript(ClassRegistry& registry, bool add, const std::string& module_path);

// The class id a ProgID names (following CurVer); false when it is not registered.
bool ClassIdFromProgId(const ClassRegistry& registry, const std::string& prog_id, CLSID& clsid);

// Looks the ProgID up in the class registry at ClassRegistry::DefaultPath(), loads the library
// its class names (an absolute path only) and asks its class factory for the object.
HRESULT CreateObjectByProgId(const std::string& prog_id, const IID& iid, void** object);

}  // namespace tarvex::com
