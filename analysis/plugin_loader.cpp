#include "analysis/plugin_loader.h"

#include <dlfcn.h>

#include <algorithm>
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

PluginFunction find_export(void* library, const char* name) {
  return reinterpret_cast<PluginFunction>(dlsym(library, name));
}

EntryPointTable entry_point_table(void* library, const char* initialise_export) {
  const std::array<const char*, kPluginExports> exports = {
      initialise_export,  "CompletePluginChannels", "ReturnPluginAnalysis",    "SavePluginConfig",
      "LoadPluginConfig", "CalculateVolume",        "ValidateAnalysisRequests"};
  EntryPointTable table{};
  for (std::size_t slot = 0; slot < exports.size(); ++slot) table[slot] = find_export(library, exports[slot]);
  table[kPluginLogSlot] = reinterpret_cast<PluginFunction>(&logmessage);
  return table;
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
  if (!fs::is_regular_file(path, kind_error)) {
    logmessage(LOG_WARNING, "Failed to load plugin DLL (%s)\n", path.c_str());
    logmessage(LOG_NOTICE, "%s is not a regular file\n", path.c_str());
    return PluginLoadResult::NotLoaded;
  }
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
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    std::error_code kind_error;
    if (entry->path().extension() == ".so" && entry->is_regular_file(kind_error)) libraries.push_back(entry->path());
  }
  std::sort(libraries.begin(), libraries.end());
  uint32_t registered = 0;
  for (const fs::path& library : libraries)
    if (Load_Analysis_Plugin(library.string()) == PluginLoadResult::Registered) ++registered;
  return registered;
}

std::string Default_Plugin_Folder() {
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error || program.empty()) return {};
  return (program.parent_path() / "Plugins").string();
}
