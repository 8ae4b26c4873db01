#include "app/startup/app_config.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "app/shared/app_options.h"
#include "daq/batch_templates.h"
#include "daq/daq_file_io.h"
#include "util/binary_records.h"
#include "util/file_helpers.h"
#include "util/log.h"

namespace kordal::app {
namespace {

constexpr const char* kSaveFunction = "KordalRT::SaveAppConfig";
constexpr const char* kLoadFunction = "KordalRT::LoadAppConfig";
constexpr const char* kInitialiseFunction = "KordalRT::InitialiseAppConfig";

void Log(const char* function, const std::string& text) {
  if (function) kordal::log::Entry(std::string(function) + ": " + text);
}

struct Versions {
  uint32_t word = 0;
  uint32_t config = 0;
  uint32_t engines = 0;
  uint32_t defaults = 0;
};

Versions VersionsForSelector(uint32_t selector) {
  if (selector == kAppConfigLegacyWord)
    return {kAppConfigLegacyWord, kAppConfigLegacyVersion, kAppConfigLegacyEngineVersion,
            kAppConfigLegacyDefaultsVersion};
  return {kAppConfigVersion, kAppConfigVersion, kAppConfigEngineVersion, kAppConfigDefaultsVersion};
}

// Whatever a load read, held apart from the options until the end marker has matched.
struct Scratch {
  uint8_t headless = 0;
  uint8_t remoteDAQ = 0;
  std::string remoteAddress;
  uint32_t remotePort = 0;
  uint8_t showFrameRate = 0;
  int32_t acquisitionInformation = 0;
  int32_t minimumDisplayUpdate = 0;
  uint8_t antiAliasing = 0;
  uint8_t renderingEngine = 0;
  uint8_t analyseLoadedData = 0;
  uint8_t reloadDataAtStart = 0;
  BatchTemplateSet batchTemplates;
  EngineDatabase engineDatabase;
  DiagramDefaults diagramDefaults{nullptr};

  Scratch() = default;
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  ~Scratch() { FreePlotListSet(&batchTemplates); }
};

bool WriteBatchBlock(const BatchTemplateSet& set, uint32_t version, FILE* file) {
  kordal::daq::DAQFileWriter out(version);
  kordal::daq::WriteBatchTemplates(&set, out);  // a refusal leaves the block empty, as the reader then expects
  const std::vector<uint8_t>& bytes = out.bytes();
  return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

// The file's content from the magic to the end marker. False at the first write that fails.
bool WriteAppConfig(const AppOptions& options, uint32_t selector, FILE* file) {
  const Versions v = VersionsForSelector(selector);
  if (std::fwrite(kAppConfigMagic, 1, sizeof kAppConfigMagic, file) != sizeof kAppConfigMagic) return false;
  if (WriteUInt32(v.word, file) != 1) return false;
  if (v.word != kAppConfigLegacyWord && (WriteUInt32(v.engines, file) != 1 || WriteUInt32(v.defaults, file) != 1))
    return false;
  bool ok = WriteByte(options.headless ? 1 : 0, file) == 1 && WriteByte(options.remoteDAQ ? 1 : 0, file) == 1 &&
            WriteFileString(options.RemoteAddress(), file) != 0 && WriteUInt32(options.remotePort, file) == 1 &&
            WriteByte(options.showFrameRate ? 1 : 0, file) == 1 &&
            WriteInt32(options.acquisitionInformation, file) == 1 &&
            WriteInt32(options.minimumDisplayUpdate, file) == 1 && WriteByte(options.antiAliasing ? 1 : 0, file) == 1;
  if (!ok) return false;
  if (v.config > 294) {
    ok = WriteByte(options.renderingEngine, file) == 1;
  } else if (v.config >= 288) {
    ok = WriteByte(options.renderingEngine != 0 ? 1 : 0, file) == 1;
  }
  ok = ok && WriteByte(options.analyseLoadedData ? 1 : 0, file) == 1 &&
       WriteByte(options.reloadDataAtStart ? 1 : 0, file) == 1;
  if (!ok || !WriteBatchBlock(options.batchTemplates, v.config, file)) return false;
  if (v.config < 281 && (WriteFileString(options.batchTemplates.text, file) == 0 ||
                         WriteUInt32(options.batchTemplates.option, file) != 1))
    return false;
  if (!options.engineDatabase.WriteEngines(file, v.engines)) {
    Log(kSaveFunction, "Failed to save engine database");
    return false;
  }
  if (!options.diagramDefaults.WriteBody(file, static_cast<int>(v.defaults))) {
    Log(kSaveFunction, "Failed to save plot defaults");
    return false;
  }
  if (WriteUInt32(kAppConfigEndMarker, file) != 1) {
    Log(kSaveFunction, "Failed to save magic");
    return false;
  }
  return true;
}

// Reads the batch block from the stream's position; the stream is left where the block's
// reader stopped.
bool ReadBatchBlock(BatchTemplateSet* set, uint32_t version, FILE* file) {
  const long start = std::ftell(file);
  if (start < 0 || std::fseek(file, 0, SEEK_END) != 0) return false;
  const long end = std::ftell(file);
  if (end < start || std::fseek(file, start, SEEK_SET) != 0) return false;
  std::vector<uint8_t> rest(static_cast<std::size_t>(end - start));
  if (!rest.empty() && std::fread(rest.data(), 1, rest.size(), file) != rest.size()) return false;
  kordal::daq::DAQFileReader in(rest.data(), rest.size(), version);
  const bool ok = kordal::daq::ReadBatchTemplates(set, in);
  std::fseek(file, start + static_cast<long>(in.position()), SEEK_SET);
  return ok;
}

bool ReadFlag(uint8_t* value, FILE* file) { return ReadByte(value, file) == 1; }

// Reads a whole file into `scratch`; true when it was read to a matching end marker. Reports
// go under `function` (none when null).
bool ReadAppConfig(FILE* file, uint32_t selector, Scratch* scratch, const char* function) {
  char magic[4] = {};
  if (std::fread(magic, 1, sizeof magic, file) != sizeof magic ||
      std::memcmp(magic, kAppConfigMagic, sizeof magic) != 0)
    return false;
  uint32_t word = 0;
  if (ReadUInt32(&word, file) != 1) return false;
  Versions v;
  if (selector == kAppConfigLegacyWord || word == kAppConfigLegacyWord) {
    v = VersionsForSelector(kAppConfigLegacyWord);
    if (selector < word) return false;
  } else {
    v.word = word;
    v.config = word;
    if (ReadUInt32(&v.engines, file) != 1 || ReadUInt32(&v.defaults, file) != 1) return false;
    if (v.config > kAppConfigVersion || v.engines > kAppConfigEngineVersion || v.defaults > kAppConfigDefaultsVersion)
      return false;
  }
  bool ok = ReadFlag(&scratch->headless, file) && ReadFlag(&scratch->remoteDAQ, file) &&
            ReadFileString(&scratch->remoteAddress, file) == 1 && ReadUInt32(&scratch->remotePort, file) == 1 &&
            ReadFlag(&scratch->showFrameRate, file) && ReadInt32(&scratch->acquisitionInformation, file) == 1 &&
            ReadInt32(&scratch->minimumDisplayUpdate, file) == 1 && ReadFlag(&scratch->antiAliasing, file);
  if (!ok) return false;
  scratch->renderingEngine = 0;
  if (v.config >= 288 && !ReadFlag(&scratch->renderingEngine, file)) return false;
  if (!ReadFlag(&scratch->analyseLoadedData, file) || !ReadFlag(&scratch->reloadDataAtStart, file)) return false;
  if (!ReadBatchBlock(&scratch->batchTemplates, v.config, file)) Log(function, "Failed to load batch defaults");
  if (v.config < 281) {
    if (ReadFileString(&scratch->batchTemplates.text, file) != 1 ||
        ReadUInt32(&scratch->batchTemplates.option, file) != 1)
      return false;
    if (scratch->batchTemplates.option == 1) scratch->batchTemplates.option = 2;
  }
  if (!scratch->engineDatabase.ReadEngines(file, v.engines)) Log(function, "Failed to load engine database");
  if (!scratch->diagramDefaults.ReadBody(file, static_cast<int>(v.defaults)))
    Log(function, "Failed to load plot defaults");
  uint32_t marker = 0;
  return ReadUInt32(&marker, file) == 1 && marker == kAppConfigEndMarker;
}

void TakeScratch(Scratch* scratch, AppOptions* options) {
  options->headless = scratch->headless != 0;
  options->remoteDAQ = scratch->remoteDAQ != 0;
  options->SetRemoteAddress(scratch->remoteAddress);
  options->remotePort = scratch->remotePort;
  options->showFrameRate = scratch->showFrameRate != 0;
  options->acquisitionInformation = scratch->acquisitionInformation;
  options->minimumDisplayUpdate = scratch->minimumDisplayUpdate;
  options->antiAliasing = scratch->antiAliasing != 0;
  options->renderingEngine = scratch->renderingEngine;
  options->analyseLoadedData = scratch->analyseLoadedData != 0;
  options->reloadDataAtStart = scratch->reloadDataAtStart != 0;
  // The old templates go to the scratch record, which frees them.
  std::swap(options->batchTemplates, scratch->batchTemplates);
  // engines.db, when there was one, was read first: its records keep their names.
  options->engineDatabase.AppendNewNames(&scratch->engineDatabase);
  options->diagramDefaults.style = scratch->diagramDefaults.style;
}

// Whether each file reads whole as this program reads it at start-up: config.app in either
// layout, the separate engines and defaults files up to the versions the program writes.
bool ReadsAsAppConfig(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  Scratch scratch;
  const bool complete = ReadAppConfig(file, 3, &scratch, nullptr);
  std::fclose(file);
  return complete;
}

bool ReadsAsEngines(const std::string& path) {
  EngineDatabase scratch;
  return scratch.Load(path, kAppConfigEngineVersion);
}

bool ReadsAsPlotDefaults(const std::string& path) {
  DiagramDefaults scratch{nullptr};
  return scratch.Load(path, static_cast<int>(kAppConfigDefaultsVersion));
}

// A file in the way of a save that this program could not read (engine records of a release
// that knows them, say) is moved aside, never overwritten or deleted: false when it is still
// in the way. The notice names where it went.
bool ClearOfUnreadable(const std::string& path, bool (*reads)(const std::string&)) {
  return ::ClearOfUnreadable(path, reads, [](const std::string& notice) {
    logmessage(LOG_WARNING, "%s\n", notice.c_str());
  });
}

std::string InFolder(const std::string& folder, const char* name) {
  return (std::filesystem::path(folder) / name).string();
}

bool FileExists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(path, error);
}

}  // namespace

bool SaveAppConfigFile(const AppOptions* options, const std::string& path, uint32_t selector,
                       const std::string& config_folder) {
  if (!options || path.empty()) return false;
  const auto write = [&](FILE* file) { return WriteAppConfig(*options, selector, file); };
  const auto check = [&](const std::string& temporary) {
    FILE* file = std::fopen(temporary.c_str(), "rb");
    if (!file) return false;
    Scratch scratch;
    const bool complete = ReadAppConfig(file, selector, &scratch, nullptr);
    std::fclose(file);
    return complete && ClearOfUnreadable(path, ReadsAsAppConfig);
  };
  if (!SaveThroughTemporaryFile(path, DefaultFileMode(), true, write, check)) {
    Log(kSaveFunction, "Failed to save application defaults to '" + path + "'");
    return false;
  }
  // Their content lives in config.app now, unless this program could not read them.
  const std::pair<const char*, bool (*)(const std::string&)> separate[] = {
      {kEnginesFileName, ReadsAsEngines}, {kPlotDefaultsFileName, ReadsAsPlotDefaults}};
  for (const auto& [name, reads] : separate) {
    const std::string file = InFolder(config_folder, name);
    std::error_code error;
    if (ClearOfUnreadable(file, reads)) std::filesystem::remove(file, error);
  }
  return true;
}

bool LoadAppConfigFile(AppOptions* options, const std::string& path, uint32_t selector,
                       const std::string& config_folder) {
  if (!options) return false;
  const std::string engines = InFolder(config_folder, kEnginesFileName);
  if (FileExists(engines) && !options->engineDatabase.Load(engines, kAppConfigEngineVersion))
    Log(kLoadFunction, "Failed to reload engine database");
  const std::string defaults = InFolder(config_folder, kPlotDefaultsFileName);
  if (FileExists(defaults) && !options->diagramDefaults.Load(defaults, static_cast<int>(kAppConfigDefaultsVersion)))
    Log(kLoadFunction, "Failed to reload plot defaults");
  if (path.empty()) return false;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  Scratch scratch;
  const bool complete = ReadAppConfig(file, selector, &scratch, kLoadFunction);
  std::fclose(file);
  if (complete) TakeScratch(&scratch, options);
  return complete;
}

std::string InitialiseAppConfigFile(AppOptions* options, const std::string& config_folder) {
  const std::string path = InFolder(config_folder, kAppConfigFileName);
  Log(kInitialiseFunction, "Loading Application Defaults from '" + path + "'...");
  const bool existed = FileExists(path);
  std::string refusal;
  if (!LoadAppConfigFile(options, path, 3, config_folder)) {
    Log(kInitialiseFunction, "Failed to reload application defaults");
    if (existed)
      refusal = "The settings file '" + path +
                "' could not be read: it is damaged, cut short or written by a later version of KordalRT. KordalRT "
                "starts with its default settings; the file is kept as '" +
                path + ".unreadable' when the settings are next saved.";
    if (options) {
      FreePlotListSet(&options->batchTemplates);
      options->batchTemplates.text.clear();
    }
    ApplyAppOptionDefaults(options);
  }
  return refusal;
}

}  // namespace kordal::app
