#pragma once
// The custom cylinder-volume file of the engine dialog's Import and Export buttons: one
// "angle,volume" line per point (degrees, cm3; the table holds mm3), six decimals, the "C"
// locale whatever the user's, CR LF line ends. The reader is the analysis library's
// (Load_Custom_Volume's format); the export goes through a temporary file renamed over the
// target. No windows; any thread.
#include <cstdint>
#include <string>

struct CustomVolume;
struct EngineData;

namespace kordal::dialogs {

// The most points an import reads; further lines are ignored.
inline constexpr uint32_t kMaximumCustomVolumePoints = 28800;

// The file's text for a table: "%f,%f" of the angle and the volume / 1000 (a single-precision
// division), CR LF after each line.
std::string CustomVolumeText(const CustomVolume& table);

// Writes the table to `path` (an existing file is replaced only once the new one is whole).
// False, with errno set and `path` as it was, when the file could not be written.
bool WriteCustomVolumeFile(const std::string& path, const CustomVolume& table);

// Reads `path` for an engine of `strokes` strokes into a scratch engine. On success the points
// replace `engine`'s table and its method becomes user defined; on failure `engine` is left as
// it was and `problem` holds the reader's reason.
bool ImportCustomVolumeFile(const std::string& path, uint32_t strokes, EngineData* engine, std::string* problem);

}  // namespace kordal::dialogs
