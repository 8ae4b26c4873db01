#include "dialogs/engine/custom_volume_file.h"

#include <charconv>
#include <cstdio>

#include "analysis/engine_geometry.h"
#include "analysis/filedata.h"
#include "util/file_helpers.h"

namespace kordal::dialogs {

namespace {

// "%f" of the value, independent of the process's locale.
void AppendFixed(std::string* out, double value) {
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
  if (error == std::errc()) out->append(buffer, end);
}

}  // namespace

std::string CustomVolumeText(const CustomVolume& table) {
  std::string text;
  if (!table.angle || !table.volume) return text;
  for (uint32_t i = 0; i < table.number_of_points; ++i) {
    AppendFixed(&text, table.angle[i]);
    text += ',';
    AppendFixed(&text, table.volume[i] / 1000.0f);
    text += "\r\n";
  }
  return text;
}

bool WriteCustomVolumeFile(const std::string& path, const CustomVolume& table) {
  const std::string text = CustomVolumeText(table);
  return SaveThroughTemporaryFile(path, DefaultFileMode(), true, [&](std::FILE* stream) {
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
  });
}

bool ImportCustomVolumeFile(const std::string& path, uint32_t strokes, EngineData* engine, std::string* problem) {
  if (!engine) return false;
  EngineData scratch;
  Initialise_EngineData(&scratch);
  scratch.number_of_strokes = strokes;
  const bool read = Read_Custom_Volume(&scratch, path.c_str(), kMaximumCustomVolumePoints, problem);
  if (read) {
    Copy_Custom_Volume(&scratch, engine);
    engine->volume_calculation = VOLUME_USER_DEFINED;
  }
  Release_EngineData(&scratch);
  return read;
}

}  // namespace kordal::dialogs
