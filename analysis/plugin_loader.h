#pragma once
// Loads analysis plug-in libraries and lets them register their analysis types.
//
// A library is opened by absolute path only, so that no search path or working folder
// decides which code runs. Libraries stay loaded for the life of the process, because
// the registry keeps pointers into them.
#include <cstdint>
#include <string>

enum class PluginLoadResult {
  Registered,
  PathNotAbsolute,
  NotLoaded,      // the library could not be opened
  NotRegistered,  // no RegisterAnalysisChannels, or it reported failure
};

inline constexpr const char* kRegisterAnalysisChannelsExport = "RegisterAnalysisChannels";
// Slot 0's export; the configuration script looks it up as "InitialisePluginChannelsFunction".
inline constexpr const char* kInitialisePluginChannelsExport = "InitialisePluginChannels";

// Opens the library at `path` (a regular file: anything else is NotLoaded), builds its
// entry-point table and calls its RegisterAnalysisChannels with Register_Plugin_Analysis_Types.
PluginLoadResult Load_Analysis_Plugin(const std::string& path,
                                      const char* initialise_export = kInitialisePluginChannelsExport);

// Loads every "*.so" in an absolute folder, in name order so that plug-in type ids do
// not depend on directory order. Returns how many registered; a missing folder is none.
uint32_t Load_Analysis_Plugins(const std::string& folder);

// Start-up loading of the Plugins folder: every plain, visible file whose name ends in ".so"
// (any case), in the order the folder listing returns them, each logged as it is found, its
// seven entry points looked up by name (each logged ": OK" or ": Failed"), then registered
// through RegisterAnalysisChannels. A library stays loaded whatever happens to it. A folder
// that cannot be opened loads nothing. A folder or library that is group- or world-writable,
// or owned by neither the program's user nor root, is refused with a log line, since anyone
// who may replace it could run code in this process. Returns how many registered.
uint32_t Load_Startup_Plugins(const std::string& folder);

// The folder "Plugins" beside the program's executable; empty when that is unknown.
std::string Default_Plugin_Folder();
