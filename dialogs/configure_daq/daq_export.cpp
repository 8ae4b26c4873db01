#include "dialogs/configure_daq/daq_export.h"

#include <filesystem>
#include <iterator>

#include "daq/daq_file.h"
#include "daq/daq_file_io.h"
#include "dialogs/configure_daq/hardware_template_choice.h"

namespace kordal::dialogs {

namespace {

// The version each release from 12.3 reads, one a quarter (.3, .6, .9, .12).
constexpr uint32_t kReleaseVersions[] = {
    29,  33,  34,  36,  36,  36,  46,  46,  57,  57,  65,  71,  75,  81,  87,  93,  96,  101, 117, 126,
    136, 146, 149, 167, 175, 179, 190, 193, 193, 193, 202, 216, 221, 229, 231, 236, 240, 254, 256, 258,
    259, 260, 261, 262, 263, 264, 265, 266, 267, 269, 274, 283, 289, 291, 292, 293, 294, 295,
};
static_assert(std::size(kReleaseVersions) == kDAQExportTypeCount - 1);

constexpr int kFirstReleaseYear = 12;

}  // namespace

std::string DAQExportRelease(int index) {
  if (index < 1 || index >= static_cast<int>(kDAQExportTypeCount)) return {};
  const int quarter = index - 1;
  return std::to_string(kFirstReleaseYear + quarter / 4) + "." + std::to_string(3 * (quarter % 4 + 1));
}

uint32_t DAQExportVersion(int index) {
  if (index < 1 || index >= static_cast<int>(kDAQExportTypeCount)) return kordal::daq::kDAQFileVersion;
  return kReleaseVersions[index - 1];
}

std::vector<std::string> DAQExportTypeLabels() {
  std::vector<std::string> labels{"KordalRT DAQ Configuration (*.daq)"};
  for (int index = 1; index < static_cast<int>(kDAQExportTypeCount); ++index)
    labels.push_back(std::string(index == 1 ? 11 : 10, '\t') + "KordalRT DAQ Configuration " + DAQExportRelease(index) +
                     " (*.daq)");
  return labels;
}

std::string DAQExportWildcard() {
  std::string wildcard;
  for (const std::string& label : DAQExportTypeLabels()) {
    if (!wildcard.empty()) wildcard += '|';
    wildcard += label + "|*.daq";
  }
  return wildcard;
}

bool ExportDAQConfiguration(DAQStructure* daq, const DAQSetupEnvironment& environment, DAQExportUi& ui) {
  if (daq == nullptr) return false;
  const std::optional<DAQExportChoice> choice = ui.ChooseExportFile(ImportFolder(environment), DAQExportWildcard());
  if (!choice) return false;
  if (environment.write_setting)
    environment.write_setting(kDAQConfigFolderKey, std::filesystem::path(choice->path).parent_path().string());
  if (SaveDAQConfig(daq, choice->path, DAQExportVersion(choice->type_index))) return true;
  ui.ReportFailedExport(choice->path);
  return false;
}

}  // namespace kordal::dialogs
