#include "project/csv_conversion.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <utility>

#include "analysis/abscissa.h"
#include "analysis/analysis_settings.h"
#include "analysis/engine_geometry.h"
#include "analysis/engine_speed.h"
#include "analysis/filedata.h"
#include "analysis/offset_correction.h"
#include "daq/daq_structure.h"
#include "diagram/data_source.h"
#include "formats/csv_reader.h"
#include "formats/ifile_writer.h"
#include "project/csv_import.h"
#include "project/data_file_loader.h"
#include "project/unique_id.h"
#include "util/log.h"

namespace kordal::project {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kRawDataOutput = 137;  // the export dialog's "Raw Data"
constexpr uint32_t kFloatWidths = 1;      // data-format option 1
constexpr uint32_t kWholeFileCycles = 1000;
constexpr uint32_t kWizardResolution = 20;
constexpr int32_t kSpeedFromChannelAverage = 1;
const char kSpeedName[] = "SPEED";
const char kFirstFileError[] = "Error loading first CSV file";
const char kFilesError[] = "Error loading one or more CSV files";
const char kSaveError[] = "Error saving AVL I-File";
const char kPartWarning[] = "Part of the CSV data was not imported";

using FileDataPtr = OwnedFileData;

// The source that carries the data through the engine dialog and the writer; it never joins
// the data-source list.
DataSource CarryingSource(FileData* file, const std::string& file_name, const std::string& display_name,
                          int32_t analysis_state) {
  DataSource source;
  source.file = file;
  source.file_name = file_name;
  source.display_name = display_name;
  source.format = kSourceFormatIFile;
  source.analysis_state = analysis_state;
  source.output_mask = kRawDataOutput;
  CalcUniqueID(&source);
  return source;
}

AnalysisSettings SpeedSettings(const DAQStructure* daq) {
  AnalysisSettings settings{};
  if (daq != nullptr)
    settings = daq->analysis_config;
  else
    Initialise_AnalysisConfig(&settings);
  return settings;
}

void FindSpeeds(FileData* file, int32_t method, float default_speed) {
  for (uint32_t n = 0; n < file->number_of_channels; ++n) {
    const ChannelData& c = file->channels[n];
    if (c.loaded && c.abscissa.type == ABSCISSA_CRANKANGLE)
      Find_Speed_Channel(file, n, method, kSpeedName, default_speed);
  }
}

void CompleteSpeedAndOffset(FileData* file, const DAQStructure* daq) {
  FindSpeeds(file, kSpeedFromChannelAverage, SpeedSettings(daq).engine_speed);
  for (uint32_t n = 0; n < file->number_of_channels; ++n) {
    const ChannelData& c = file->channels[n];
    if (c.loaded && c.abscissa.type == ABSCISSA_CRANKANGLE) Offset_Correction(file, nullptr, n);
  }
}

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  if (fs::equivalent(a, b, error)) return true;
  return fs::weakly_canonical(a, error) == fs::weakly_canonical(b, error);
}

// Writes the I-File; refuses to write over any input of the import (one not read yet would be
// lost before it was read), and over any other file unless the user lets it.
bool WriteIFile(FileData* file, const std::string& path, const std::vector<std::string>& inputs,
                CsvConversionHost& host) {
  for (const std::string& input : inputs) {
    if (SameFile(input, path)) {
      logmessage(LOG_WARNING, "%s would replace a CSV file of the import\n", path.c_str());
      host.ShowError(kSaveError, path + " would replace a CSV file of the import");
      return false;
    }
  }
  // A link counts by itself, dangling or not: the save would replace it with the I-File.
  std::error_code error;
  if (fs::exists(fs::symlink_status(path, error)) && !host.ConfirmReplace(path)) {
    logmessage(LOG_NOTICE, "%s is kept: the import does not write over it\n", path.c_str());
    return false;
  }
  if (!ifile::Save_IFile(file, path.c_str(), nullptr, kRawDataOutput, kFloatWidths, false)) {
    const int error = errno;
    host.ShowError(kSaveError, path + (error != 0 ? std::string(": ") + std::strerror(error) : std::string()));
    return false;
  }
  return true;
}

}  // namespace

void SetDefaultImportEngine(EngineData* engine) {
  Initialise_EngineData(engine);
  snprintf(engine->name, sizeof engine->name, "%s", "Engine");
  engine->bore = 94.0f;
  engine->stroke = 71.1f;
  engine->conrod_length = 160.0f;
  std::fill(std::begin(engine->pin_offset), std::end(engine->pin_offset), 0.0f);
  engine->compression_ratio = 9.4f;
  engine->piston_factor = 1.2f;
  engine->number_of_strokes = 4;
  engine->type = ENGINE_DIRECT_INJECTION_DIESEL;
  engine->number_of_cylinders = 1;
  engine->volume_calculation = VOLUME_KORDAL;
  engine->firing_order = 0;
  engine->ivc_ca = -140.0f;
  engine->evo_ca = 140.0f;
  engine->ivo_ca = 350.0f;
  engine->evc_ca = -355.0f;
  engine->tdc_error = 0.0f;
}

std::string IFileNameOf(const std::string& csv_path) { return fs::path(csv_path).replace_extension("dat").string(); }

std::string FolderIFileName(const std::string& folder) {
  fs::path path = fs::path(folder).lexically_normal();
  if (path.filename().empty()) path = path.parent_path();
  return (path.parent_path() / path.filename()).replace_extension("dat").string();
}

// ---- The wizard's layouts ----------------------------------------------------------------

namespace {

// The reader's reason for refusing `path`, or, when it stored lines it found nothing wrong
// with, the count it gave.
std::string Refusal(const std::string& path) {
  const std::string reason = Csv_Refusal();
  return reason.empty() ? "CSV file '" + path + "' gave no whole cycle of data" : reason;
}

class WizardImport {
 public:
  WizardImport(const CsvWizardChoice& choice, CsvConversionHost& host)
      : choice_(choice), host_(host), daq_(host.Daq()), mask_(kMaxCsvColumns, 1), format_(choice.format) {}
  ~WizardImport() {
    if (progress_) host_.ProgressDone();
  }
  WizardImport(const WizardImport&) = delete;
  WizardImport& operator=(const WizardImport&) = delete;

  CsvImportResult Run() {
    if (!Prepare()) return result_;
    // The file the user previewed is read with the engine as it stands before the engine is
    // asked for: a file that cannot be imported is reported before the user fills that in.
    std::string refusal;
    if (const char* error = FirstFileRefusal(&refusal)) {
      host_.ShowError(error, refusal);
      return result_;
    }
    if (!host_.EditEngine(&source_)) return result_;
    if (!LoadHeader()) {
      host_.ShowError(kFirstFileError, refusal_);
      return result_;
    }
    MarkChannelsLoaded();
    if (SingleChannelLayout() && !SetUpPressureChannel()) return result_;
    CompleteEngineGeometry(&file_->engine);
    progress_ = true;
    host_.Progress("Import CSV", "", 0);
    const std::vector<std::vector<std::string>> passes = Passes();
    for (const std::vector<std::string>& pass : passes) inputs_.insert(inputs_.end(), pass.begin(), pass.end());
    for (const std::vector<std::string>& pass : passes)
      if (!RunPass(pass)) break;
    // What no pass reached was not written either.
    for (const std::string& input : inputs_)
      if (!Reported(input)) result_.not_written.push_back(input);
    return result_;
  }

 private:
  bool PerColumn() const { return choice_.mode == kCsvCyclePerColumn; }
  bool OneCyclePerFile() const { return choice_.mode == kCsvCyclePerFile || choice_.mode == kCsvSingleCylinder; }
  bool SingleChannelLayout() const { return choice_.mode != kCsvAllCycles; }

  bool Prepare();
  const char* FirstFileRefusal(std::string* refusal) const;
  bool LoadHeader();
  void MarkChannelsLoaded();
  bool SetUpPressureChannel();
  std::vector<std::vector<std::string>> Passes() const;
  // The cycles a pass of `files` files is read into.
  uint32_t CyclesFor(uint32_t files) const;
  bool RunPass(const std::vector<std::string>& files);
  uint32_t LoadFile(const std::string& path, uint32_t number, uint32_t count, uint32_t allocated);
  void WriteOutput(const std::string& path, const std::vector<std::string>& inputs);
  void EndWithError();
  bool Reported(const std::string& input) const {
    const auto has = [&input](const std::vector<std::string>& list) {
      return std::find(list.begin(), list.end(), input) != list.end();
    };
    return has(result_.written) || has(result_.not_written);
  }

  const CsvWizardChoice& choice_;
  CsvConversionHost& host_;
  const DAQStructure* daq_;
  std::vector<uint8_t> mask_;  // 1 skips a column
  CsvFormat format_;           // the wizard's, with the fields of the first file's data lines once it is read
  std::vector<int32_t> columns_;
  FileDataPtr file_;
  DataSource source_;
  std::string refusal_;   // why the file that ended the import was refused
  std::string left_out_;  // what the files of the output being built held beyond its whole cycles
  bool folders_ = false;
  bool progress_ = false;
  std::vector<std::string> inputs_;  // every file of every pass
  CsvImportResult result_;
};

bool WizardImport::Prepare() {
  for (int32_t column : choice_.columns) {
    if (column >= 0 && column < int32_t(kMaxCsvColumns)) {
      mask_[column] = 0;
      columns_.push_back(column);
    } else {
      logmessage(LOG_WARNING, "Column %d lies beyond the %u columns the CSV reader reads; it is left out\n", column,
                 kMaxCsvColumns);
    }
  }
  if (columns_.empty()) return false;
  file_.reset(Create_FileData());
  if (!file_) return false;
  file_->file_type = FILE_TYPE_CSV;
  file_->number_of_channels = PerColumn() ? 1 : static_cast<uint32_t>(columns_.size());
  file_->number_of_cycles = PerColumn() ? static_cast<uint32_t>(columns_.size()) : 1;
  if (daq_ != nullptr)
    Copy_EngineData(&daq_->engine, &file_->engine);
  else
    SetDefaultImportEngine(&file_->engine);
  source_ = CarryingSource(file_.get(), "", "CSV Import", 0);
  return true;
}

// Asks nothing and shows nothing: the trial's progress is no import's.
class QuietHost : public CsvConversionHost {
 public:
  explicit QuietHost(const DAQStructure* daq) : daq_(daq) {}
  const DAQStructure* Daq() override { return daq_; }
  bool EditEngine(DataSource*) override { return true; }
  bool EditChannel(FileData*, uint32_t) override { return true; }
  void ShowError(const std::string&, const std::string&) override {}
  void ShowWarning(const std::string&, const std::string&) override {}
  void Progress(const std::string&, const std::string&, int) override {}
  void ProgressDone() override {}
  void LoadWritten(const std::string&) override {}
  bool ConfirmReplace(const std::string&) override { return false; }

 private:
  const DAQStructure* daq_;
};

// The first file of the first pass read as the import reads it, into a file of its own that
// is thrown away. The box's text when it could not be (its header: the first file's; its
// data: the files'), *refusal saying why; null when it reads.
const char* WizardImport::FirstFileRefusal(std::string* refusal) const {
  QuietHost quiet(daq_);
  WizardImport trial(choice_, quiet);
  if (!trial.Prepare()) return nullptr;  // nothing to import: the import itself ends quietly
  if (!trial.LoadHeader()) {
    *refusal = trial.refusal_;
    return kFirstFileError;
  }
  trial.MarkChannelsLoaded();
  const std::vector<std::vector<std::string>> passes = trial.Passes();
  if (passes.empty() || passes.front().empty()) return nullptr;
  const std::vector<std::string>& first = passes.front();
  const uint32_t allocated = trial.CyclesFor(static_cast<uint32_t>(first.size()));
  if (!Set_Number_Of_Cycles(trial.file_.get(), nullptr, allocated)) return nullptr;
  trial.LoadFile(first.front(), 0, static_cast<uint32_t>(first.size()), allocated);
  if (trial.refusal_.empty()) return nullptr;
  *refusal = trial.refusal_;
  return kFilesError;
}

uint32_t WizardImport::CyclesFor(uint32_t files) const {
  return choice_.mode == kCsvAllCycles ? kWholeFileCycles
         : OneCyclePerFile()           ? files
                                       : static_cast<uint32_t>(columns_.size());
}

bool WizardImport::LoadHeader() {
  Abscissa abscissa{};
  Initialise_Abscissa(&abscissa);
  uint32_t crank_resolution = 0;
  std::string why;
  bool ok = choice_.abscissa && choice_.abscissa(&abscissa, file_->engine.number_of_strokes, &crank_resolution, &why) &&
            abscissa.resolution != nullptr;
  if (ok) Set_Crank_Resolution(file_.get(), crank_resolution);
  std::string header = choice_.items.front();
  if (!ok) {
    refusal_ = "The crank-angle abscissa for " + header + " could not be set up from the wizard's settings";
    if (!why.empty()) refusal_ += ": " + why;
  }
  std::error_code error;
  folders_ = !PerColumn() && fs::is_directory(header, error);
  if (ok && folders_) {
    const std::vector<std::string> files = FolderFiles(header);
    ok = !files.empty();
    if (ok)
      header = files.front();
    else
      refusal_ = "The folder " + header + " holds no CSV file";
  }
  if (ok) {
    uint32_t resolution = abscissa.resolution[0], header_lines = 0;
    float length = 0.0f;
    ok = load_csv_file_header(file_.get(), header.c_str(), &abscissa, &resolution, ABSCISSA_CRANKANGLE, &length,
                              &header_lines, mask_.data()) != 0;
    if (!ok) refusal_ = Refusal(header);
  }
  Free_Abscissa(&abscissa);
  if (ok) source_.analysis_state = 1;
  return ok;
}

void WizardImport::MarkChannelsLoaded() {
  for (uint32_t n = 0; n < file_->number_of_channels; ++n) {
    file_->channels[n].selected = 1;
    file_->channels[n].loaded = 1;
  }
}

bool WizardImport::SetUpPressureChannel() {
  ChannelData& c = file_->channels[0];
  snprintf(c.name, sizeof c.name, "%s", "CYLPR1");
  snprintf(c.description, sizeof c.description, "%s", "Cylinder 1 Pressure");
  snprintf(c.units, sizeof c.units, "%s", "bar");
  c.type = CHANNEL_CYLPR;
  c.scale_factor = 1.0f;
  c.offset = 0.0;
  c.tdc_offset = 0.0f;
  c.cylinder = 1;
  c.soc_config.type = SOC_FIXED;
  c.soc_config.fixed_value = daq_ != nullptr ? daq_->analysis_config.soc_default : -20.0f;
  c.soc_config.invert = 0;
  c.offset_config.type = OFFSET_POLYTROPIC_2PT;
  c.offset_config.start_window = -100.0f;
  c.offset_config.finish_window = -65.0f;
  c.offset_config.polytropic_value = 1.35f;
  c.offset_config.window_size = 5;
  c.offset_config.truncate = 0;
  c.selected = 1;
  // The dialog edits the settings only: the data buffer stays out of its reach.
  float* data = c.data;
  c.data = nullptr;
  const bool confirmed = host_.EditChannel(file_.get(), 0);
  file_->channels[0].data = data;
  return confirmed;
}

std::vector<std::vector<std::string>> WizardImport::Passes() const {
  std::vector<std::vector<std::string>> passes;
  if (folders_) {
    for (const std::string& folder : choice_.items) passes.push_back(FolderFiles(folder));
  } else if (choice_.mode == kCsvAllCycles) {
    for (const std::string& item : choice_.items) passes.push_back({item});
  } else {
    passes.push_back(choice_.items);
  }
  return passes;
}

uint32_t WizardImport::LoadFile(const std::string& path, uint32_t number, uint32_t count, uint32_t allocated) {
  Copy_Bounded_Text(file_->filename, sizeof file_->filename, path.c_str());
  char message[128];
  snprintf(message, sizeof message, "Importing file %u of %u", number + 1, count);
  host_.Progress({}, message, static_cast<int>(static_cast<uint64_t>(number + 1) * 100 / count));
  // The reader crops the cycle count to what one file held; each file is read against the
  // count the buffers were made for.
  file_->number_of_cycles = allocated;
  const uint32_t names = choice_.names_row >= 0 ? uint32_t(choice_.names_row) + 1 : 0;
  const uint32_t units = choice_.units_row >= 0 ? uint32_t(choice_.units_row) + 1 : 0;
  const uint32_t cycles =
      Load_CSV_File(file_.get(), kWizardResolution, static_cast<uint32_t>(std::max(choice_.data_row, 0)), names, units,
                    mask_.data(), number, PerColumn() ? 2 : 1, choice_.mode == kCsvAllCycles ? 1 : 0, format_);
  logtext(LOG_NOTICE, fs::path(path).filename().string() + ": " + std::to_string(cycles));
  // Every file is read with the columns the wizard showed of the first.
  if (cycles > 0 && format_.fields == 0) format_.fields = Csv_Fields();
  if (const std::string left_out = Csv_Left_Out(); cycles > 0 && !left_out.empty())
    left_out_ += (left_out_.empty() ? "" : "\n") + left_out;
  // A one-cycle file must give its cycle; the other layouts fail only on a file that gave none.
  if (refusal_.empty() && (OneCyclePerFile() ? cycles != 1 : cycles == 0)) refusal_ = Refusal(path);
  return cycles;
}

bool WizardImport::RunPass(const std::vector<std::string>& files) {
  if (files.empty()) return true;
  const uint32_t count = static_cast<uint32_t>(files.size());
  const uint32_t allocated = CyclesFor(count);
  if (!Set_Number_Of_Cycles(file_.get(), nullptr, allocated)) return false;
  const std::string output =
      OneCyclePerFile() ? FolderIFileName(fs::path(files.front()).parent_path().string()) : IFileNameOf(files.front());
  host_.Progress("Import CSV (" + fs::path(output).stem().string() + ")", {}, 0);
  uint32_t total = 0;
  bool every_file_gave = true;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t cycles = LoadFile(files[i], i, count, allocated);
    total += cycles;
    every_file_gave = every_file_gave && cycles > 0;
    if (!PerColumn()) continue;
    // The buffers still hold the previous file's cycles: a file that gave none has no output.
    if (cycles == 0) {
      result_.not_written.push_back(files[i]);
      continue;
    }
    // The file's whole cycles only: the reader leaves out those at the end that are not.
    file_->number_of_cycles = cycles;
    CompleteSpeedAndOffset(file_.get(), daq_);
    WriteOutput(IFileNameOf(files[i]), {files[i]});
  }
  const bool loaded = OneCyclePerFile() ? total == count && every_file_gave : total > 0;
  if (!loaded || !every_file_gave) {
    EndWithError();
    if (!loaded) return false;
  }
  logmessage(LOG_NOTICE, "Loaded %u out of %u cycles\n", total, allocated);
  if (!PerColumn()) {
    file_->number_of_cycles = allocated;
    if (!Set_Number_Of_Cycles(file_.get(), nullptr, std::min(total, allocated))) return false;
    CompleteSpeedAndOffset(file_.get(), daq_);
    WriteOutput(output, files);
  }
  return true;
}

void WizardImport::WriteOutput(const std::string& path, const std::vector<std::string>& files) {
  const bool written = WriteIFile(file_.get(), path, inputs_, host_);
  std::vector<std::string>& list = written ? result_.written : result_.not_written;
  list.insert(list.end(), files.begin(), files.end());
  const std::string left_out = std::exchange(left_out_, {});
  if (!written) return;
  if (!left_out.empty()) host_.ShowWarning(kPartWarning, left_out + "\nWritten: " + path);
  result_.outputs.push_back(path);
  if (choice_.load_after) host_.LoadWritten(path);
}

void WizardImport::EndWithError() {
  host_.ProgressDone();
  progress_ = false;
  host_.ShowError(kFilesError, refusal_);
}

}  // namespace

CsvImportResult ImportCsvWizardFiles(const CsvWizardChoice& choice, CsvConversionHost& host) {
  if (choice.items.empty()) return {};
  return WizardImport(choice, host).Run();
}

// ---- The raw-data layout -----------------------------------------------------------------

namespace {

constexpr uint32_t kRawCycles = 1000;
constexpr uint32_t kRawSamples = 7200;
constexpr uint32_t kRawSpeedColumn = 24;
constexpr uint32_t kRawChannels = 4;

struct RawChannel {
  const char* name;
  const char* description;
  const char* units;
  uint32_t type;
  uint32_t abscissa;
};
constexpr RawChannel kRawLayout[kRawChannels] = {
    {"CYLPR1", "Cylinder Pressure for Cylinder 1", "bar", CHANNEL_CYLPR, ABSCISSA_CRANKANGLE},
    {"CRK", "Crank Position Sensor for Cylinder 1", "V", 14, ABSCISSA_CRANKANGLE},
    {"Inj1", "Injector Voltage for Cylinder 1", "V", 16, ABSCISSA_CRANKANGLE},
    {"SPEED", "Engine Speed", "RPM", 24, ABSCISSA_CYCLE},
};

// The passes over the file: each reads one channel, from its first data row.
struct RawPass {
  uint32_t first_row;
  uint32_t layout;  // 2 one cycle per column, 1 channels in columns
};
constexpr RawPass kRawPasses[kRawChannels] = {{3, 2}, {7207, 2}, {14411, 2}, {22617, 1}};

bool ReallocateChannelBuffers(FileData* file) {
  if (file == nullptr || file->channels == nullptr) return true;
  for (uint32_t n = 0; n < file->number_of_channels; ++n) {
    ChannelData& c = file->channels[n];
    if (c.samples_per_cycle == 0) continue;
    const bool per_cycle = c.abscissa.type == ABSCISSA_CRANKANGLE || c.abscissa.type == ABSCISSA_FREQUENCY;
    // The CSV reader keeps two cycles of room past the last cycle of a crank-angle channel
    // (its header loader makes them), and reads and writes them.
    const size_t values =
        per_cycle ? size_t{c.samples_per_cycle} * (size_t{file->number_of_cycles} + 2) : c.samples_per_cycle;
    free(c.data);
    c.data = static_cast<float*>(calloc(values, sizeof(float)));
    if (c.data == nullptr) {
      logmessage(LOG_FATAL, "Out of memory\n");
      return false;
    }
  }
  return true;
}

FileDataPtr BuildRawFile(const std::string& path, const DAQStructure* daq) {
  FileDataPtr file(Create_FileData());
  if (!file) return file;
  file->file_type = FILE_TYPE_CSV;
  file->number_of_channels = kRawChannels;
  file->number_of_cycles = kRawCycles;
  SetDefaultImportEngine(&file->engine);
  file->engine.volume_calculation = daq != nullptr ? daq->engine.volume_calculation : VOLUME_KORDAL;
  if (!Reallocate_Channels(file.get())) return nullptr;
  for (uint32_t n = 0; n < kRawChannels; ++n) {
    ChannelData& c = file->channels[n];
    const RawChannel& r = kRawLayout[n];
    snprintf(c.name, sizeof c.name, "%s", r.name);
    snprintf(c.description, sizeof c.description, "%s", r.description);
    snprintf(c.units, sizeof c.units, "%s", r.units);
    c.type = r.type;
    c.abscissa.type = r.abscissa;
    const bool crank = r.abscissa == ABSCISSA_CRANKANGLE;
    const uint32_t start = 0, step = crank ? 2 : 1, samples = crank ? kRawSamples : kRawCycles;
    Set_Channel_Measurement_Tables(file.get(), n, 1, &start, &step, &samples);
  }
  if (!ReallocateChannelBuffers(file.get())) return nullptr;
  file->header_loaded = 1;
  Copy_Bounded_Text(file->filename, sizeof file->filename, path.c_str());
  return file;
}

// What the layout needs of the file for one channel's pass.
std::string RawLayoutNeeded(uint32_t channel) {
  const RawPass& pass = kRawPasses[channel];
  const RawChannel& r = kRawLayout[channel];
  char text[256];
  if (pass.layout == 2) {
    std::snprintf(text, sizeof text,
                  "The raw-data layout needs %s from line %u on: %u lines, one a sample, each with one column a cycle",
                  r.name, pass.first_row + 1, kRawSamples);
  } else {
    std::snprintf(text, sizeof text, "The raw-data layout needs %s from line %u on: one line a cycle, in column %u",
                  r.name, pass.first_row + 1, kRawSpeedColumn + 1);
  }
  return text;
}

// One pass fills one channel: the reader fills the first channel (one cycle per column) or
// the channels marked for loading, so the pass's channel is put first and marked alone. The
// file keeps its cycle count: a crank-angle pass may crop it to the cycles it found whole.
uint32_t RawPassLoad(FileData* file, uint32_t channel, const std::vector<uint8_t>& mask) {
  std::swap(file->channels[0], file->channels[channel]);
  for (uint32_t n = 0; n < file->number_of_channels; ++n) file->channels[n].selected = n == 0 ? 1 : 0;
  const RawPass& pass = kRawPasses[channel];
  const uint32_t cycles_before = file->number_of_cycles;
  const uint32_t cycles = Load_CSV_File(file, 1, pass.first_row, 0, 0, mask.data(), channel, pass.layout, 0);
  file->number_of_cycles = cycles_before;
  std::swap(file->channels[0], file->channels[channel]);
  return cycles;
}

// The crank-angle passes, then the speed of the cycles every one of them holds whole; what a
// pass left out in `left_out`. False (the box shown) when a pass gave no cycle.
bool RawPasses(FileData* file, const std::string& path, CsvConversionHost& host, std::string& left_out) {
  std::vector<uint8_t> all_but_first(kMaxCsvColumns, 0), speed_only(kMaxCsvColumns, 1);
  all_but_first[0] = 1;
  speed_only[kRawSpeedColumn] = 0;
  uint32_t whole = kRawCycles;
  for (uint32_t channel = 0; channel < kRawChannels; ++channel) {
    const bool speed = channel + 1 == kRawChannels;
    // Every channel keeps the same cycles: the speed is read for those only.
    if (speed && !Set_Number_Of_Cycles(file, nullptr, whole)) return false;
    const uint32_t cycles = RawPassLoad(file, channel, speed ? speed_only : all_but_first);
    if (cycles == 0) {
      host.ShowError("Error loading CSV files", Refusal(path) + ".\n" + RawLayoutNeeded(channel));
      return false;
    }
    if (const std::string text = Csv_Left_Out(); !text.empty())
      left_out += std::string(kRawLayout[channel].name) + ": " + text + "\n";
    whole = std::min(whole, cycles);
  }
  return true;
}

}  // namespace

bool ImportRawCsvFile(const std::string& path, CsvConversionHost& host) {
  const DAQStructure* daq = host.Daq();
  FileDataPtr file = BuildRawFile(path, daq);
  if (!file) return false;
  std::string left_out;
  if (!RawPasses(file.get(), path, host, left_out)) return false;
  for (uint32_t n = 0; n < kRawChannels; ++n) file->channels[n].selected = 1;
  const AnalysisSettings settings = SpeedSettings(daq);
  FindSpeeds(file.get(), settings.engine_speed_type, settings.engine_speed);
  DataSource source = CarryingSource(file.get(), path, fs::path(path).stem().string(), 1);
  host.EditEngine(&source);  // the conversion goes on however the dialog ends
  CompleteEngineGeometry(&file->engine);
  const std::string output = path + ".avl";
  if (!WriteIFile(file.get(), output, {path}, host)) return false;
  if (!left_out.empty()) host.ShowWarning(kPartWarning, left_out + "Written: " + output);
  return true;
}

}  // namespace kordal::project
