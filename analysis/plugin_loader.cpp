/*
 * Loads plug-in libraries, gives each a table of function pointers and a registration callback,
 * and reports whether it registered. Load_Analysis_Plugins takes a folder in sorted order through
 * Load_Analysis_Plugin, while Load_Startup_Plugins follows the listing order, checks ownership and
 * permissions before opening, and logs the exports it finds. Both routes build the table with
 * entry_point_table and pass control to the library's own registration function. Problems end in a
 * log line or a result value, and one failed library does not stop the rest of a folder.
 */
#include "analysis/plugin_loader.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <array>
#include <filesystem>
#include <system_error>
#include <vector>

#include "analysis/analysis_types.h"
#include "util/log.h"

namespace {

namespace fs = std::filesystem;

using RegisterAnalysisChannelsFunction = int (*)(RegisterPluginCallback callback, const char* file_name,
                                                 PluginFunction* entry_points, uint32_t interface_number);

using EntryPointTable = std::array<PluginFunction, kPluginEntryPoints>;

// Null when the library has no such export, so a null table slot means that the entry point is
// absent.
PluginFunction find_export(void* library, const char* name) {
  return reinterpret_cast<PluginFunction>(dlsym(library, name));
}

// The exports of slots 0 to 6; slot 0's name is the caller's.
std::array<const char*, kPluginExports> export_names(const char* initialise_export) {
  // The position in this list is the slot number in the entry-point table, so reordering the names
  // would hand plug-ins the wrong functions.
  return {initialise_export,  "CompletePluginChannels", "ReturnPluginAnalysis",    "SavePluginConfig",
          "LoadPluginConfig", "CalculateVolume",        "ValidateAnalysisRequests"};
}

EntryPointTable entry_point_table(void* library, const char* initialise_export) {
  const std::array<const char*, kPluginExports> exports = export_names(initialise_export);
  EntryPointTable table{};
  for (std::size_t slot = 0; slot < exports.size(); ++slot) table[slot] = find_export(library, exports[slot]);
  // The one slot filled by the program itself: it lets a plug-in write to the program's log.
  table[kPluginLogSlot] = reinterpret_cast<PluginFunction>(&logmessage);
  return table;
}

// Only the program's user or root may be able to change what gets loaded.
bool Is_Trusted_Path(const std::string& path) {
  struct stat info {};
  // stat follows symbolic links, so the owner and mode tested below are those of the target. A
  // path that cannot be examined is refused without a log line.
  if (stat(path.c_str(), &info) != 0) return false;
  if (info.st_uid != geteuid() && info.st_uid != 0) {
    logmessage(LOG_WARNING, "Plugin path %s is owned by another user and is not loaded\n", path.c_str());
    return false;
  }
  // Mode 0775 has the group write bit set and is refused; 0755 passes.
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    logmessage(LOG_WARNING, "Plugin path %s may be written by other users and is not loaded\n", path.c_str());
    return false;
  }
  return true;
}

bool Has_Library_Extension(const std::string& name) {
  if (name.size() < 3) return false;
  std::string extension = name.substr(name.size() - 3);
  // The cast matters because tolower is undefined for negative char values, which non-ASCII bytes
  // can give.
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension == ".so";
}

// One library of the Plugins folder; true when it registered.
bool Load_Startup_Plugin(const fs::path& path) {
  const std::string file_name = path.filename().string();
  logmessage(LOG_NOTICE, "Found DLL in plugin directory: %s\n", file_name.c_str());
  // Must come before dlopen, which already runs the library's initialisers.
  if (!Is_Trusted_Path(path.string())) return false;
  // RTLD_NOW makes an unresolved function fail here and not at its first call; RTLD_LOCAL keeps
  // the library's symbols from resolving those of libraries opened later.
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* reason = dlerror();
    logmessage(LOG_WARNING, "Failed to load plugin DLL\n");
    if (reason) logmessage(LOG_NOTICE, "%s\n", reason);
    return false;
  }
  // Never closed: the registry keeps pointers into it, and a plug-in may have registered
  // types before it failed.
  EntryPointTable table = entry_point_table(library, kInitialisePluginChannelsExport);
  const std::array<const char*, kPluginExports> exports = export_names(kInitialisePluginChannelsExport);
  // For the log only: a missing export leaves its slot null and does not stop registration.
  for (std::size_t slot = 0; slot < exports.size(); ++slot)
    logmessage(LOG_NOTICE, "%s: %s\n", exports[slot], table[slot] ? "OK" : "Failed");
  logmessage(LOG_NOTICE, "logmessage: OK\n");
  auto register_channels =
      reinterpret_cast<RegisterAnalysisChannelsFunction>(find_export(library, kRegisterAnalysisChannelsExport));
  if (!register_channels) {
    logmessage(LOG_WARNING, "RegisterAnalysisChannels: Failed\n");
    return false;
  }
  logmessage(LOG_NOTICE, "RegisterAnalysisChannels: OK\n");
  EntryPointTable copy = table;
  const int result =
      register_channels(&Register_Plugin_Analysis_Types, file_name.c_str(), copy.data(), kPluginInterfaceNumber);
  // A result of 0x100 has a zero low byte and counts as failure, while 0x101 counts as success.
  if ((result & 0xFF) == 0) {
    logmessage(LOG_WARNING, "Failed to successfully call register plugin DLL\n");
    return false;
  }
  logmessage(LOG_NOTICE, "Registered plugin OK - there are now (%u vs %u analysis channels)\n",
             Number_Of_Analysis_Types(), kNumberOfBuiltinAnalysisTypes);
  return true;
}

}  // namespace

PluginLoadResult Load_Analysis_Plugin(const std::string& path, const char* initialise_export) {
  if (path.empty() || !fs::path(path).is_absolute()) {
    logmessage(LOG_WARNING, "Plugin path is not absolute (%s)\n", path.c_str());
    return PluginLoadResult::PathNotAbsolute;
  }
  // Only a regular file can be a library; opening anything else (a FIFO waits for a
  // writer) could stop the caller for good.
  std::error_code kind_error;
  // The error_code overload returns false for a missing path where the other one could throw.
  if (!fs::is_regular_file(path, kind_error)) {
    logmessage(LOG_WARNING, "Failed to load plugin DLL (%s)\n", path.c_str());
    logmessage(LOG_NOTICE, "%s is not a regular file\n", path.c_str());
    return PluginLoadResult::NotLoaded;
  }
  // A library that is already open yields the same handle, and its registration function is then
  // called again.
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* reason = dlerror();
    logmessage(LOG_WARNING, "Failed to load plugin DLL (%s)\n", path.c_str());
    if (reason) logmessage(LOG_NOTICE, "%s\n", reason);
    return PluginLoadResult::NotLoaded;
  }
  auto register_channels =
      reinterpret_cast<RegisterAnalysisChannelsFunction>(find_export(library, kRegisterAnalysisChannelsExport));
  if (!register_channels) {
    dlclose(library);  // nothing of it was called or kept
    logmessage(LOG_WARNING, "Failed to register plugin DLL (%s)\n", path.c_str());
    return PluginLoadResult::NotRegistered;
  }
  EntryPointTable table = entry_point_table(library, initialise_export);
  // The name and the table last only until this function returns, so a plug-in has to copy
  // whatever it needs later.
  const std::string file_name = fs::path(path).filename().string();
  // Only the low byte of the result is the plug-in's answer. The library stays loaded
  // even on failure: it may have registered types before it failed.
  const int result =
      register_channels(&Register_Plugin_Analysis_Types, file_name.c_str(), table.data(), kPluginInterfaceNumber);
  if ((result & 0xFF) == 0) {
    logmessage(LOG_WARNING, "Failed to register plugin DLL (%s)\n", path.c_str());
    return PluginLoadResult::NotRegistered;
  }
  logmessage(LOG_NOTICE, "Registered %s as plugin DLL\n", path.c_str());
  return PluginLoadResult::Registered;
}

uint32_t Load_Analysis_Plugins(const std::string& folder) {
  if (folder.empty() || !fs::path(folder).is_absolute()) {
    logmessage(LOG_WARNING, "Plugin folder is not absolute (%s)\n", folder.c_str());
    return 0;
  }
  std::vector<fs::path> libraries;
  std::error_code error;
  // An error while opening or advancing ends the scan; libraries collected up to then are still
  // loaded.
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    std::error_code kind_error;
    // The match is case-sensitive, so "a.SO" is skipped here although Load_Startup_Plugins accepts
    // it.
    if (entry->path().extension() == ".so" && entry->is_regular_file(kind_error)) libraries.push_back(entry->path());
  }
  std::sort(libraries.begin(), libraries.end());
  uint32_t registered = 0;
  for (const fs::path& library : libraries)
    if (Load_Analysis_Plugin(library.string()) == PluginLoadResult::Registered) ++registered;
  return registered;
}

uint32_t Load_Startup_Plugins(const std::string& folder) {
  if (folder.empty() || !fs::path(folder).is_absolute()) {
    logmessage(LOG_WARNING, "Plugin folder is not absolute (%s)\n", folder.c_str());
    return 0;
  }
  std::error_code error;
  fs::directory_iterator entry(folder, error), end;
  if (error) return 0;  // no Plugins folder: nothing to load
  // The folder is checked as well as each library, since write access to a folder is enough to
  // replace its files.
  if (!Is_Trusted_Path(folder)) return 0;
  uint32_t registered = 0;
  for (; !error && entry != end; entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    std::error_code kind_error;
    // Has_Library_Extension accepts the bare name ".so", which the leading-dot test rejects.
    if (name.empty() || name[0] == '.' || !Has_Library_Extension(name) || !entry->is_regular_file(kind_error)) continue;
    if (Load_Startup_Plugin(entry->path())) ++registered;
  }
  return registered;
}

std::string Default_Plugin_Folder() {
  std::error_code error;
  // The link names the running executable whatever the working folder is: /opt/app/prog gives
  // /opt/app/Plugins. The empty string returned on failure makes Load_Startup_Plugins load
  // nothing.
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error || program.empty()) return {};
  return (program.parent_path() / "Plugins").string();
}
