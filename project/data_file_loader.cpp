#include "project/data_file_loader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "analysis/analysis_collection.h"
#include "analysis/analysis_settings.h"
#include "analysis/channel_copy.h"
#include "analysis/engine_geometry.h"
#include "analysis/engine_speed.h"
#include "analysis/filedata.h"
#include "analysis/offset_correction.h"
#include "analysis/utils.h"
#include "daq/daq_structure.h"
#include "daq/live_file.h"
#include "diagram/data_source.h"
#include "formats/ifile_reader.h"
#include "project/data_sources.h"
#include "project/open_archive.h"
#include "project/tdms_file.h"
#include "project/unique_id.h"
#include "util/file_helpers.h"
#include "util/log.h"

namespace kordal::project {
namespace {

constexpr float kEpsilon = 1.1920929e-7f;  // single precision
constexpr float kDefaultBore = 80.0f;      // mm
constexpr float kConrodPerStroke = 1.6f;

using FileDataPtr = OwnedFileData;

// An archive's I-File unpacked for reading: created exclusively, readable by the user only, and
// removed whichever way the load ends.
class UnpackedFile {
 public:
  UnpackedFile() = default;
  ~UnpackedFile() { Remove(); }
  UnpackedFile(const UnpackedFile&) = delete;
  UnpackedFile& operator=(const UnpackedFile&) = delete;

  bool Create(const std::string& folder) {
    std::string name = folder + "/XXXXXX";
    const int fd = mkstemp(name.data());
    if (fd < 0) return false;
    close(fd);
    path_ = name;
    return true;
  }
  void Remove() {
    if (!path_.empty()) unlink(path_.c_str());
    path_.clear();
  }
  bool made() const { return !path_.empty(); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

std::string TemporaryFolder(const DataFileLoadContext& context) {
  if (!context.temporaryFolder.empty()) return context.temporaryFolder;
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
  return error ? std::string("/tmp") : folder.string();
}

bool FileExists(const std::string& path) {
  struct stat status {};
  return !path.empty() && stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

bool ReadHeader(FileData* file, int32_t format, const std::string& read_path) {
  switch (format) {
    case kSourceFormatIFile: return kordal::ifile::Load_IFile_Header(file, read_path.c_str(), kordal::ifile::kInputAll);
    case kSourceFormatTDMS: return LoadTDMSFile(file, read_path.c_str(), nullptr);
    case kOpenArchiveKind:
    case kOpenMf4Kind: return LoadTamsenFile(file, read_path.c_str(), nullptr, format);
    default: return true;  // CSV and MAT files give an empty data file
  }
}

// Why Open_IFile refused `read_path` (the file `path`, or what was unpacked from it): the
// layout an I-File needs at its start.
std::string NotAnIFile(const std::string& path, const std::string& read_path) {
  std::error_code error;
  const uintmax_t size = std::filesystem::file_size(read_path, error);
  if (error) return path + " could not be read: " + error.message();
  if (size < 1024)
    return path + " holds " + std::to_string(size) + " bytes: an AVL I-File begins with a 1024-byte header";
  unsigned char start[2] = {0, 0};
  if (std::FILE* in = std::fopen(read_path.c_str(), "rb")) {
    if (std::fread(start, 1, sizeof start, in) != sizeof start) start[0] = start[1] = 0;
    std::fclose(in);
  }
  return path + " begins with the bytes " + std::to_string(start[0]) + ", " + std::to_string(start[1]) +
         ": an AVL I-File begins with the header length 1024 as a 16-bit number (bytes 0, 4 or 4, 0)";
}

// Unpacks the archive's first entry into a private temporary file; false, with the reason
// reported at LOG_WARNING, when it cannot.
bool Unpack(const std::string& path, const std::string& folder, UnpackedFile& unpacked) {
  if (!unpacked.Create(folder)) {
    logtext(LOG_WARNING, "No temporary file for unpacking '" + path + "' could be made in " + folder + ": " +
                             std::strerror(errno) + "\n");
    return false;
  }
  return ExtractZipEntry(path, unpacked.path(), S_IRUSR | S_IWUSR);
}

bool IsCrankAngle(const ChannelData& channel) { return channel.abscissa.type == ABSCISSA_CRANKANGLE; }

// What one channel weighs in the progress: its samples over all cycles.
uint64_t ChannelSize(const FileData& file, const ChannelData& channel) {
  return IsCrankAngle(channel) ? uint64_t{channel.samples_per_cycle} * file.number_of_cycles
                               : channel.samples_per_cycle;
}

int ChannelProgress(uint64_t loaded, uint64_t total) {
  if (total == 0) return 0;
  return static_cast<int>(static_cast<float>(loaded) / static_cast<float>(total) * 90.0f + 10.0f);
}

void CompleteEngine(EngineData* engine, const DAQStructure* daq) {
  engine->volume_calculation = daq ? daq->engine.volume_calculation : VOLUME_KORDAL;
  CompleteEngineGeometry(engine);
}

void FindCycleSpeeds(FileData* file, int32_t format, const DAQStructure* daq) {
  AnalysisSettings settings{};
  if (daq)
    settings = daq->analysis_config;
  else
    Initialise_AnalysisConfig(&settings);
  int32_t mode = settings.engine_speed_type;
  const char* speed_channel = "SPEED";
  if (format == kSourceFormatTDMS) {
    mode = ENGINE_SPEED_AVL_RZT;
    speed_channel = "RPM";
  } else if (format == kOpenArchiveKind || format == kOpenMf4Kind) {
    mode = ENGINE_SPEED_AVL_RZT;
    speed_channel = "SPEED_CY";
  }
  for (uint32_t n = 0; n < file->number_of_channels; ++n) {
    const ChannelData& channel = file->channels[n];
    if (channel.loaded && IsCrankAngle(channel))
      Find_Speed_Channel(file, n, mode, speed_channel, settings.engine_speed);
  }
}

// Reads the channels of a file whose header was read; false when the user cancelled.
class ChannelLoad {
 public:
  ChannelLoad(FileData* file, int32_t format, const OfflineAnalysisContext& context)
      : file_(file), format_(format), context_(context) {}

  bool Run() {
    uint64_t total = 0;
    for (uint32_t n = 0; n < file_->number_of_channels; ++n) {
      ChannelData& channel = file_->channels[n];
      channel.selected = 1;
      total += ChannelSize(*file_, channel);
      crankAngle_ = crankAngle_ || IsCrankAngle(channel);
    }
    const std::string message = TranslatedText(context_, "Loading Channel %s");
    uint64_t loaded = 0;
    for (uint32_t n = 0; n < file_->number_of_channels; ++n) {
      progress_ = ChannelProgress(loaded, total);
      if (!ReportProgress(context_, progress_, WithName(message, file_->channels[n].name))) return false;
      // A channel that does not load is left out; the others still come.
      if (format_ == kSourceFormatIFile)
        LoadIFileChannel(n);
      else
        IsResultChannelAvailable(file_, n);
      if (file_->channels[n].loaded) loaded += ChannelSize(*file_, file_->channels[n]);
    }
    return true;
  }
  int progress() const { return progress_; }
  bool crankAngle() const { return crankAngle_; }
  // The reader's report of each channel it refused, in channel order.
  const std::vector<std::string>& failures() const { return failures_; }

 private:
  // A channel that holds no samples has nothing to lose: the reader's refusal of it is no damage.
  void LoadIFileChannel(uint32_t n) {
    kordal::log::ReasonCapture reason;
    if (!kordal::ifile::Load_IFile_Channel(file_, n) && file_->channels[n].samples_per_cycle > 0)
      failures_.push_back(reason.reason());
  }

  FileData* file_;
  int32_t format_;
  const OfflineAnalysisContext& context_;
  int progress_ = 0;
  bool crankAngle_ = false;
  std::vector<std::string> failures_;
};

// A translated format filled in; the file's and channels' names only ever go in as arguments.
template <typename... Values>
std::string Formatted(const std::string& format, Values... values) {
  char line[1024];
  std::snprintf(line, sizeof line, format.c_str(), values...);
  return line;
}

// The channels a load left empty, named; a long list ends with how many more there are.
std::string NotReadList(const FileData& file) {
  constexpr uint32_t kNamed = 12;
  std::string list;
  uint32_t named = 0, more = 0;
  for (uint32_t n = 0; n < file.number_of_channels; ++n) {
    if (file.channels[n].loaded) continue;
    if (named == kNamed) {
      ++more;
      continue;
    }
    list += (named++ ? ", " : "") + std::string(file.channels[n].name);
  }
  if (more) list += Formatted(" and %u more", more);
  return list;
}

uint32_t ChannelsLoaded(const FileData& file) {
  uint32_t loaded = 0;
  for (uint32_t n = 0; n < file.number_of_channels; ++n) loaded += file.channels[n].loaded ? 1 : 0;
  return loaded;
}

// An I-File that lost channels or its extension block, or reaches beyond its end.
bool IFileDamaged(const FileData& file, const ChannelLoad& channels) {
  const kordal::ifile::IFileDamage* damage = kordal::ifile::IFile_Damage(&file);
  return !channels.failures().empty() ||
         (damage && (damage->extensions_incomplete || damage->stated_end > damage->file_size));
}

// The line naming an I-File's date that could not be read, and the date it holds instead;
// empty when its date was read.
std::string UnreadDateNote(const FileData& file, const std::string& path, const OfflineAnalysisContext& analysis) {
  const kordal::ifile::IFileDamage* damage = kordal::ifile::IFile_Damage(&file);
  if (!damage || !damage->unread_date) return {};
  const std::string name = std::filesystem::path(path).filename().string();
  const std::string dated = Readable_Date(file.date);
  return Formatted(TranslatedText(analysis, "%s: its date \"%s\" could not be read: it is dated %s instead."),
                   name.c_str(), damage->unread_date->c_str(), dated.c_str());
}

constexpr const char* kExtensionsLost =
    "Its extension block could not be read whole: long channel names, descriptions and file parameters may be "
    "missing.";

// What a damaged I-File lost, per file: its name, how many of its channels could be read
// (which not), and why, as the reader and the file's size tell it.
std::string IFileDamageMessage(const FileData& file, const ChannelLoad& channels, const std::string& path,
                               const OfflineAnalysisContext& analysis) {
  const auto text = [&](const char* message) { return TranslatedText(analysis, message); };
  const kordal::ifile::IFileDamage* damage = kordal::ifile::IFile_Damage(&file);
  const bool cut = damage && damage->stated_end > damage->file_size;
  const std::string name = std::filesystem::path(path).filename().string();
  const uint32_t total = file.number_of_channels, loaded = ChannelsLoaded(file);
  const char* file_name = name.c_str();
  std::string message;
  if (loaded == 0)
    message = Formatted(text(cut ? "%s is cut short: none of its %u channels could be read."
                                 : "%s is damaged: none of its %u channels could be read."),
                        file_name, total);
  else if (loaded == total)
    message = Formatted(
        text(cut ? "%s is cut short: all %u channels could be read." : "%s is damaged: all %u channels could be read."),
        file_name, total);
  else
    message = Formatted(text(cut ? "%s is cut short: %u of %u channels could be read."
                                 : "%s is damaged: %u of %u channels could be read."),
                        file_name, loaded, total);
  if (loaded < total) message += "\n" + Formatted(text("Not read: %s."), NotReadList(file).c_str());
  if (!cut && !channels.failures().empty() && !channels.failures().front().empty())
    message += "\n" + channels.failures().front();
  if (damage && damage->extensions_incomplete) message += "\n" + text(kExtensionsLost);
  if (cut)
    message += "\n" + Formatted(text("The file holds %llu bytes; its header places data up to byte %llu."),
                                static_cast<unsigned long long>(damage->file_size),
                                static_cast<unsigned long long>(damage->stated_end));
  return message;
}

// The per-file warning of a damaged I-File or one whose date could not be read, also logged;
// empty for a whole file or another kind.
std::string DamageWarning(const FileData& file, int32_t format, const ChannelLoad& channels, const std::string& path,
                          const OfflineAnalysisContext& analysis) {
  if (format != kSourceFormatIFile) return {};
  std::string warning = IFileDamaged(file, channels) ? IFileDamageMessage(file, channels, path, analysis) : "";
  if (const std::string date = UnreadDateNote(file, path, analysis); !date.empty())
    warning += (warning.empty() ? "" : "\n") + date;
  if (!warning.empty()) logtext(LOG_WARNING, warning + "\n");
  return warning;
}

void CopyIntoAcquisition(FileDataPtr file, int32_t format, const DataFileLoadRequest& request,
                         const DataFileLoadContext& context, DataSource* own) {
  FileData* live = own->file;
  // The whole ring is cleared, its reserve cycles too; only the cycles shown are filled.
  const uint32_t ring = Held_Cycles(live);
  const DAQStructure* daq = context.analysis.daq;
  const uint32_t buffer = daq != nullptr ? std::min(daq->cycles, ring) : live->number_of_cycles;
  // The acquisition shows the cycles the file brings, no empty slots after them.
  kordal::daq::ClearRing(live, own->analysis, ring, std::min(file->number_of_cycles, buffer));

  for (uint32_t n = 0; n < live->number_of_channels; ++n) {
    ChannelData& target = live->channels[n];
    uint32_t found = 0;
    if (Find_Channel_By_Name(file.get(), target.name, 0, &found) == 1 &&
        file->channels[found].abscissa.type == target.abscissa.type)
      Copy_Channel_Data(file.get(), live, found, n);
    target.filter.filtered = 1;
  }
  file.reset();

  own->saved = 1;
  own->analysis_state = 1;
  own->format = format;
  own->output_mask = 0;
  own->display_name = request.displayName;
  own->unique_id = kAcquisitionSourceId;

  // A recorded acquisition was offset-corrected when it was acquired.
  std::vector<uint32_t> methods(live->number_of_channels);
  for (uint32_t n = 0; n < live->number_of_channels; ++n) {
    methods[n] = live->channels[n].offset_config.type;
    live->channels[n].offset_config.type = OFFSET_NONE;
  }
  AnalyseDataSource(own, context.analysis, false);
  for (uint32_t n = 0; n < live->number_of_channels && n < methods.size(); ++n)
    live->channels[n].offset_config.type = methods[n];
  if (context.refreshViews) context.refreshViews();
}

DataSource* NewSource(FileDataPtr file, int32_t format, const DataFileLoadRequest& request,
                      const DataFileLoadContext& context) {
  auto* source = new (std::nothrow) DataSource;
  if (!source) {
    kordal::log::ReportAllocationFailure(LOG_ERROR);
    return nullptr;
  }
  source->file = file.release();
  source->file_name = request.path;
  source->display_name = request.displayName;
  source->saved = 1;
  source->analysis_state = 1;
  source->format = format;
  CalcUniqueID(source);
  if (context.analyseLoadedData) {
    AnalyseDataSource(source, context.analysis, request.configureOnly);
  } else {
    FileData* data = source->file;
    // The analysis may correct again later: it then takes these offsets off first.
    for (uint32_t n = 0; n < data->number_of_channels; ++n)
      if (data->channels[n].loaded && IsCrankAngle(data->channels[n])) Offset_Correction_Once(data, nullptr, n);
  }
  if (request.append && context.list) {
    AppendDataSource(context.list, source);
    RenumberDataSources(*context.list);
    if (context.setModified) context.setModified();
  }
  return source;
}

// The file read goes into the acquisition's own source when asked and there is one, else into
// a new source.
void PlaceLoadedFile(FileDataPtr file, int32_t format, const DataFileLoadRequest& request,
                     const DataFileLoadContext& context, DataFileLoadResult& result) {
  DAQStructure* daq = context.analysis.daq;
  DataSource* own = daq ? daq->daq_source : nullptr;
  if (request.intoAcquisition && own && own->file) {
    const bool paused = context.pauseXCP && context.pauseXCP();
    const auto copy = [&] { CopyIntoAcquisition(std::move(file), format, request, context, own); };
    if (context.withDisplayHeld)
      context.withDisplayHeld(copy);
    else
      copy();
    // Resumed only once the live data are whole again.
    if (paused) daq->xcp_resume_request.store(1);
    result.source = own;
    result.placed = true;
    return;
  }
  result.source = NewSource(std::move(file), format, request, context);
  result.placed = result.source && request.append && context.list;
}

}  // namespace

void FileDataRelease::operator()(FileData* file) const {
  Release_FileData(file);
  Free_Buffer(&file);
}

void CompleteEngineGeometry(EngineData* engine) {
  if (engine->bore < kEpsilon) engine->bore = kDefaultBore;
  if (engine->stroke < kEpsilon) engine->stroke = engine->bore;
  if (engine->conrod_length < kEpsilon || engine->conrod_length / engine->stroke <= 0.5f)
    engine->conrod_length = kConrodPerStroke * engine->stroke;
  Calculate_Engine_Geometry(engine);
}

int32_t FormatOfExtension(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == ".tdms") return kSourceFormatTDMS;
  if (extension == ".csv") return kSourceFormatCSV;
  if (extension == ".mat") return kSourceFormatMAT;
  if (extension == ".open") return kOpenArchiveKind;
  if (extension == ".mf4") return kOpenMf4Kind;
  return kSourceFormatIFile;
}

DataFileLoadResult LoadDataFile(const DataFileLoadRequest& request, const DataFileLoadContext& context) {
  const OfflineAnalysisContext& analysis = context.analysis;
  const auto report = [&](int percent, const char* message) {
    return ReportProgress(analysis, percent, TranslatedText(analysis, message));
  };
  // The reader's own reason for a refusal, which its reports (usually below the program's
  // debug level) would not show.
  kordal::log::ReasonCapture reason;
  const auto warn = [&](const char* message) {
    if (request.quiet || !context.warn) return;
    const std::string text = message != nullptr ? TranslatedText(analysis, message) : std::string();
    if (text.empty() && reason.reason().empty()) return;
    context.warn(reason.reason().empty() ? text : text.empty() ? reason.reason() : text + "\n\n" + reason.reason(),
                 request.path);
  };
  DataFileLoadResult result;
  if (!FileExists(request.path)) {
    warn("File cannot be found!");
    return result;
  }
  const int32_t format = request.format == 0 ? FormatOfExtension(request.path) : request.format;

  UnpackedFile unpacked;
  std::string read_path = request.path;
  if (format == kSourceFormatIFile && IsZipFile(request.path)) {
    if (!report(0, "Decompressing File")) return result;
    reason.Clear();
    if (!Unpack(request.path, TemporaryFolder(context), unpacked)) {
      kordal::log::Entry("Failed to decompress Zipped IFile!");
      warn("Failed to decompress Zipped IFile!");
      return result;
    }
    read_path = unpacked.path();
  }
  if (!report(5, "Loading Header")) return result;
  reason.Clear();
  if (format == kSourceFormatIFile && !kordal::ifile::Open_IFile(read_path.c_str())) {
    logtext(LOG_WARNING, NotAnIFile(request.path, read_path));
    warn("IFile is not valid!");
    return result;
  }

  FileDataPtr file(Create_FileData());
  if (!file) return result;
  file->file_type = format;
  file->number_of_threads = 0;
  reason.Clear();
  if (!ReadHeader(file.get(), format, read_path)) {
    warn(nullptr);  // the reader's reason alone: the file's kind has no message of its own
    return result;
  }
  // What a reader of another kind could not read of a file it read, as it reported it.
  const std::string header_damage = format == kSourceFormatIFile ? std::string() : reason.reason();
  if (!report(10, "Preparing Channels")) return result;

  ChannelLoad channels(file.get(), format, analysis);
  bool complete = channels.Run();
  CompleteEngine(&file->engine, analysis.daq);
  complete = complete && report(channels.progress(), "Processing Channels");
  if (unpacked.made()) {
    unpacked.Remove();
    Copy_Bounded_Text(file->filename, sizeof file->filename, request.path.c_str());
  }
  if (!complete) return result;
  // A damaged file is refused when nothing of it could be read, else loaded with what could and
  // told whatever the request's quiet, which spares only missing and invalid files.
  const std::string damage =
      header_damage.empty() ? DamageWarning(*file, format, channels, request.path, analysis) : header_damage;
  if (!damage.empty() && ChannelsLoaded(*file) == 0) {
    if (!request.quiet && context.warn) context.warn(damage, request.path);
    return result;
  }

  FindCycleSpeeds(file.get(), format, analysis.daq);
  result.crankAngle = channels.crankAngle();
  result.cycles = file->number_of_cycles;
  PlaceLoadedFile(std::move(file), format, request, context, result);
  if (result.source && !damage.empty() && context.warn) context.warn(damage, request.path);
  return result;
}

}  // namespace kordal::project
