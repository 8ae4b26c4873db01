#pragma once
// The application configuration file config.app: the AppOptions with the batch templates, the
// engine database and the default diagram style, little-endian after the magic "KDCF".
//
// A format selector of 1 writes (and reads only) the legacy layout, whose version word is 1
// and whose content is that of configuration version 216 with engine block version 2 and
// diagram-defaults block version 6; any other selector the current layout (295, 3, 9).
//
// Saving goes through a temporary file in the target's folder that is read back to its end
// marker before it takes the file's name, so a failed save leaves the old file as it was.
// Only then are the older separate files engines.db and plot_defaults.db of the configuration
// folder deleted, since their content now lives in config.app. A file that this program
// cannot read (a config.app, engines.db or plot_defaults.db holding engine records, say) is
// never overwritten or deleted by a save: it is moved aside as "<name>.unreadable" (or
// "<name>.unreadable.001" on) with a notice at LOG_WARNING, and when it cannot be moved the
// save of config.app fails and a separate file stays.
//
// Loading first reads those separate files where present, then the named file into scratch
// records; the options, the engine database and the diagram defaults take the scratch
// content only when the file was read to its end marker and the marker matched, so a
// corrupt or truncated file changes nothing. Every report goes to the program's log with
// the calling method's name.
#include <cstdint>
#include <string>

struct AppOptions;

namespace kordal::app {

inline constexpr uint32_t kAppConfigVersion = 295;
inline constexpr uint32_t kAppConfigEngineVersion = 3;
inline constexpr uint32_t kAppConfigDefaultsVersion = 9;
inline constexpr uint32_t kAppConfigLegacyWord = 1;
inline constexpr uint32_t kAppConfigLegacyVersion = 216;
inline constexpr uint32_t kAppConfigLegacyEngineVersion = 2;
inline constexpr uint32_t kAppConfigLegacyDefaultsVersion = 6;
inline constexpr uint32_t kAppConfigEndMarker = 0x21444E45u;  // "END!" in file order
inline constexpr char kAppConfigMagic[4] = {'K', 'D', 'C', 'F'};

inline constexpr const char* kAppConfigFileName = "config.app";
inline constexpr const char* kEnginesFileName = "engines.db";
inline constexpr const char* kPlotDefaultsFileName = "plot_defaults.db";

// Writes `options` to `path`. False for no options, an empty path, or when any write, the
// read-back, the setting aside of an unreadable old file or the rename fails (the old file is
// then untouched and the separate files stay).
bool SaveAppConfigFile(const AppOptions* options, const std::string& path, uint32_t selector,
                       const std::string& config_folder);

// Reads `path` into `options` as the header says. True only when the file was read to its end
// marker and the marker matched; false (options unchanged) for no options, an empty path, a
// file that cannot be opened, a wrong magic, a version above those known, a refused block
// that leaves the marker out of place, or a file that ends early.
bool LoadAppConfigFile(AppOptions* options, const std::string& path, uint32_t selector,
                       const std::string& config_folder);

// Start-up: loads config.app of `config_folder` with selector 3 and gives every option its
// default when that fails (the engine database and diagram defaults keep what loading gave).
// Returns, for a config.app that is there but could not be read, the text that tells the user
// so; empty otherwise.
std::string InitialiseAppConfigFile(AppOptions* options, const std::string& config_folder);

}  // namespace kordal::app
