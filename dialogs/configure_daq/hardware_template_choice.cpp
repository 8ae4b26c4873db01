#include "dialogs/configure_daq/hardware_template_choice.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>

#include "daq/config_copy.h"
#include "daq/daq_file.h"
#include "daq/daq_file_io.h"
#include "daq/device_backup.h"
#include "daq/hardware_templates.h"
#include "daq/nidaqmx/ni_discovery.h"
#include "daq/simulated/simulated_backend.h"

namespace kordal::dialogs {
namespace {

// The function name the template steps' log entries carry.
constexpr const char* kReporter = "wxConfigureDAQDlg::ResetDAQConfig: ";

std::optional<std::string> ReadSetting(const DAQSetupEnvironment& environment, const char* key) {
  if (!environment.read_setting) return std::nullopt;
  std::optional<std::string> value = environment.read_setting(key);
  if (value && value->empty()) return std::nullopt;  // an empty folder is no folder
  return value;
}

// Whether the reader takes the file, tried on a configuration of its own.
bool ImportFileLoads(const std::string& path) {
  auto scratch = std::make_unique<DAQStructure>();
  const bool loaded = LoadDAQConfig(scratch.get(), path, kordal::daq::kDAQFileVersion);
  FreeDAQConfig(scratch.get());
  return loaded;
}

// The configuration half, the device list and the virtual engine; the run area and the
// capture source belong to the program's run-time side and stay.
void ReleaseConfiguration(DAQStructure* daq) {
  std::lock_guard lock(daq->device_mutex);
  FreeDeviceList(&daq->devices);
  kordal::daq::ReleaseDAQConfigLists(daq);
  if (FileData*& engine = daq->virtual_engine.file; engine != nullptr) {
    Release_FileData(engine);
    std::free(engine);
    engine = nullptr;
  }
}

}  // namespace

std::vector<HardwareTemplateEntry> HardwareTemplateList(const Translate& translate) {
  const auto shown = [&translate](const char* label) { return Translated(translate, label); };
  return {
      {shown("Blank Configuration"), kBlankTemplate},
      {shown("Import DAQ Configuration"), kImportTemplate},
      {shown("Simulated: 1-Cylinder Engine"), 2},
      {shown("Simulated: 2-Cylinder Engine"), 3},
      {shown("Simulated: 3-Cylinder Engine"), 4},
      {shown("Simulated: 4-Cylinder Engine"), 5},
      {shown("Simulated: 5-Cylinder Engine"), 6},
      {shown("Simulated: 6-Cylinder Engine"), 7},
      {shown("Simulated: 8-Cylinder Engine"), 8},
      {shown("Simulated: 10-Cylinder Engine"), 9},
      {shown("Simulated: 12-Cylinder Engine"), 10},
      {shown("Simulated: 16-Cylinder Engine"), 11},
      {"Development: Encoder", 12},
      {"Development: 60-2 Digital CPS", 13},
      {"Development: 60-2 Analogue CPS", 15},
      {"Development: 36-1 Digital CPS", 14},
      {"Development: 36-1 Analogue CPS", 16},
      {"Development: 60-2 Digital CPS - 2-Stroke", 17},
  };
}

std::size_t InitialTemplatePosition(const DAQStructure& daq) { return daq.nidaqmx_loaded == 1 ? 1 : 2; }

std::string ImportFolder(const DAQSetupEnvironment& environment) {
  if (std::optional<std::string> folder = ReadSetting(environment, kDAQConfigFolderKey)) return *folder;
  if (std::optional<std::string> config = ReadSetting(environment, kConfigFileKey)) {
    // The setting names the configuration file itself; the dialog opens in its folder.
    std::error_code error;
    if (std::filesystem::is_directory(*config, error)) return *config;
    const std::string folder = std::filesystem::path(*config).parent_path().string();
    if (!folder.empty()) return folder;
  }
  return environment.app_data_folder;
}

std::optional<TemplateChoice> ChooseHardwareTemplate(const DAQStructure& daq, HardwareTemplateUi& ui,
                                                     const DAQSetupEnvironment& environment) {
  const std::vector<HardwareTemplateEntry> entries = HardwareTemplateList(environment.translate);
  std::vector<std::string> labels;
  for (const HardwareTemplateEntry& entry : entries) labels.push_back(entry.label);
  const std::optional<std::size_t> position = ui.ChooseTemplate(labels, InitialTemplatePosition(daq));
  if (!position || *position >= entries.size()) return std::nullopt;

  TemplateChoice choice{entries[*position].id, {}};
  if (choice.id != kImportTemplate) return choice;
  std::optional<std::string> path = ui.ChooseImportFile(ImportFolder(environment));
  if (!path) return std::nullopt;
  choice.path = *path;
  if (environment.write_setting)
    environment.write_setting(kDAQConfigFolderKey, std::filesystem::path(choice.path).parent_path().string());
  return choice;
}

bool ApplyTemplateChoice(DAQStructure* daq, const TemplateChoice& choice, const DAQSetupEnvironment& environment,
                         HardwareTemplateUi& ui) {
  if (daq == nullptr || daq->daq_source == nullptr) return false;
  if (choice.id == kImportTemplate && !ImportFileLoads(choice.path)) {
    ui.ReportRefusedImport(choice.path);
    return false;
  }
  ReleaseConfiguration(daq);
  NIDAQmx_GetInfo(daq, &daq->devices, true);
  ResetDAQConfig(daq, choice.id, choice.path);
  {
    // An imported set-up brings its backup devices: absent hardware stands in as at start-up.
    std::lock_guard lock(daq->device_mutex);
    EnsureDAQDevices(daq);
  }
  UpdateDeviceSerials(daq);
  VerifyCANChannels(daq);
  kordal::daq::LoadVirtualEngine(daq, environment.virtual_engine_path, kReporter);
  return true;
}

}  // namespace kordal::dialogs
