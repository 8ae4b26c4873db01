#include "project/cas_import.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>

#include "analysis/abscissa.h"
#include "analysis/filedata.h"
#include "analysis/lookups.h"
#include "analysis/utils.h"
#include "util/log.h"
#include "util/text_numbers.h"

namespace kordal::project {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kHeaderSize = 1024;
constexpr char kHeaderEnd = 0x1A;
constexpr std::size_t kLongestKeyword = 19;
constexpr std::size_t kLongestValue = 126;
constexpr uint32_t kCycleThetaSteps = 14400;  // 720 degrees at 20 steps per degree
constexpr std::size_t kLongestReference = 64;

bool Is(const std::string& text, const char* word) {
  return Case_Insensitive_Match(text.c_str(), word, int(std::max(text.size(), std::strlen(word))) + 1) == 1;
}

// The number a keyword's value holds: the whole value, blanks around it and a leading plus
// sign allowed; `fallback` when it holds none, and the keyword and value noted in the header
// as unreadable.
template <typename T>
T KeywordNumber(CasHeader& h, const std::string& keyword, const std::string& value, T fallback) {
  std::string_view token = util::TrimmedToken(value);
  if (token.size() > 1 && token[0] == '+' && token[1] != '-' && token[1] != '+') token.remove_prefix(1);
  std::optional<T> number;
  if constexpr (std::is_floating_point_v<T>)
    number = util::DecimalTokenNumber<T>(token);
  else
    number = util::WholeTokenNumber<T>(token);
  if (number) return *number;
  h.unreadable.push_back(keyword + "=" + value);
  return fallback;
}

int32_t DataTypeCode(const std::string& word) {
  if (Is(word, "FLOAT")) return 1;
  if (Is(word, "SHORT")) return 2;
  if (Is(word, "USHORT")) return 3;
  logtext(LOG_WARNING, "Unsupported CAS datatype " + word + "\n");
  return 0;
}

bool Accepted(const std::string& keyword) {
  for (const char* known :
       {"HORZUNITS", "BLOCKUNITS", "HORZSCALE", "HORZOFFSET", "BLOCKORIGIN", "BLOCKOFFSET", "PROCESSED", "TESTLABEL",
        "INDEXFILE2", "INDEXFILE4", "INDEXOFFSET", "CYL1OFFSET2", "VERTLABEL", "HORZLABEL"})
    if (Is(keyword, known)) return true;
  return false;
}

// Sets the header field a keyword names; false for an unknown keyword.
bool Assign(CasHeader& h, const std::string& keyword, const std::string& value) {
  if (keyword.size() > kLongestKeyword) return false;
  const std::map<std::string, std::string*> texts = {{"SIGNAL", &h.signal},
                                                     {"VERTUNITS", &h.vert_units},
                                                     {"USERUNITS", &h.user_units},
                                                     {"TESTCOMMENT", &h.test_comment},
                                                     {"TIMESTAMP", &h.time_stamp},
                                                     {"INDEXFILE1", &h.references.index_file},
                                                     {"BLOCKFILE2", &h.references.block_file2},
                                                     {"BLOCKFILE3", &h.references.block_file3}};
  for (const auto& [name, field] : texts)
    if (Is(keyword, name.c_str())) {
      *field = value;
      return true;
    }
  const std::map<std::string, float*> reals = {{"VERTSCALE", &h.vert_scale},
                                               {"VERTOFFSET", &h.vert_offset},
                                               {"USERSCALE", &h.user_scale},
                                               {"USEROFFSET", &h.user_offset}};
  for (const auto& [name, field] : reals)
    if (Is(keyword, name.c_str())) {
      *field = KeywordNumber<float>(h, keyword, value, name.find("SCALE") != std::string::npos ? 1.0f : 0.0f);
      return true;
    }
  if (Is(keyword, "RECLEN")) {
    h.reclen = KeywordNumber<uint32_t>(h, keyword, value, 0);
  } else if (Is(keyword, "BLOCKSIZE")) {
    h.blocksize = KeywordNumber<int32_t>(h, keyword, value, 0);
  } else if (Is(keyword, "DATATYPE")) {
    h.datatype = DataTypeCode(value);
  } else {
    return Accepted(keyword);
  }
  return true;
}

void ParseLine(CasHeader& header, const std::string& line) {
  const std::size_t equals = line.find('=');
  if (equals == std::string::npos) return;
  const std::string keyword = line.substr(0, equals);
  const std::string value = line.substr(equals + 1, kLongestValue);
  if (!Assign(header, keyword, value)) logtext(LOG_WARNING, "Unknown CAS keyword " + keyword + "\n");
}

std::string Bounded(const std::string& text, std::size_t characters) { return text.substr(0, characters); }

// The cylinder a channel name gives: ".Cyl" followed by a number of a cylinder the engine has.
uint32_t CylinderOf(const std::string& name, uint32_t cylinders) {
  const std::size_t at = name.find(".Cyl");
  if (at == std::string::npos) return 0;
  const std::string digits = name.substr(at + 4);
  uint32_t number = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (error != std::errc() || end == digits.data()) return 0;
  return number <= cylinders ? number : 0;
}

// Pressure units the samples are converted from, to bar.
float UnitFactor(const std::string& units) {
  if (Is(units, "kPa")) return 0.01f;
  if (Is(units, "Pa")) return 0.00001f;
  if (Is(units, "psi")) return 0.06894757f;
  return 1.0f;
}

// Why the header gives this file no channel; empty when it gives one. A header that lacks a
// value, or holds one the file or the reader cannot follow, is refused: a file of the recording
// left out is a loss the conversion names.
std::string HeaderRefusal(const CasHeader& h) {
  if (!h.unreadable.empty()) return "its header line " + h.unreadable.front() + " holds no number";
  if (h.signal.empty()) return "its header lacks SIGNAL";
  if (h.reclen == 0) return "its header lacks RECLEN, or states 0 samples";
  if (h.datatype == 0) return "its header's DATATYPE is none of FLOAT, SHORT and USHORT";
  if (h.datatype != 1) return "its samples are SHORT or USHORT, which are not converted";
  if (h.blocksize <= 0) return "its header lacks BLOCKSIZE, or states no samples per cycle";
  // A crank-angle block finer than the theta table has no step.
  if (h.blocksize > 1 && uint32_t(h.blocksize) > kCycleThetaSteps)
    return "its BLOCKSIZE of " + std::to_string(h.blocksize) + " samples per cycle is finer than the crank-angle table";
  if (h.reclen % uint32_t(h.blocksize) != 0)
    return "its RECLEN of " + std::to_string(h.reclen) + " samples is no whole number of cycles of BLOCKSIZE " +
           std::to_string(h.blocksize);
  return {};
}

// Why the file's samples disagree with RECLEN, and the warning that says so.
struct LengthDisagreement {
  std::string why, warning;
};

std::optional<LengthDisagreement> LengthRefusal(const CasHeader& h, int64_t length, const std::string& path) {
  const uint64_t bytes = length < int64_t(kHeaderSize) ? 0 : uint64_t(length) - kHeaderSize;
  const uint64_t stated = uint64_t(h.reclen) * sizeof(float);
  if (bytes < stated) {
    const std::string held = std::to_string(bytes / sizeof(float)) + " of the " + std::to_string(h.reclen) +
                             " samples its header states (RECLEN)";
    return LengthDisagreement{"it holds " + held, "Could not read all CAS channel data: " + path + " holds " + held};
  }
  if (bytes > stated) {
    const std::string why = "it holds " + std::to_string(bytes) + " bytes of samples where its RECLEN of " +
                            std::to_string(h.reclen) + " samples states " + std::to_string(stated);
    return LengthDisagreement{why, "CAS file " + path + " is not converted: " + why};
  }
  return std::nullopt;
}

void UpdateCycleCount(FileData* file, uint32_t cycles) {
  const uint32_t n = file->number_of_cycles;
  if (n == 0 || (cycles < n && cycles > 1) || (cycles > n && n <= 1)) file->number_of_cycles = cycles;
}

struct FileCloser {
  void operator()(FILE* f) const { fclose(f); }
};

// Fills the new channel's settings and abscissa (steps 7 to 11).
bool SetUpChannel(FileData* file, ChannelData& c, const CasHeader& h, const std::string& name, uint32_t cycles) {
  Copy_Bounded_Text(c.description, sizeof c.description, Bounded(h.signal, 63).c_str());
  Copy_Bounded_Text(c.units, sizeof c.units, (h.user_units.empty() ? h.vert_units : h.user_units).c_str());
  const bool per_cycle = h.blocksize == 1;
  const uint32_t samples = per_cycle ? h.reclen : uint32_t(h.blocksize);
  const uint32_t step = per_cycle ? 1 : kCycleThetaSteps / uint32_t(h.blocksize);
  const std::string units = c.units;
  if (!Set_Single_Abscissa_Block(&c.abscissa, 0, step, samples, per_cycle ? "Cycles" : "Deg")) return false;
  Copy_Bounded_Text(c.units, sizeof c.units, units.c_str());
  c.abscissa.type = per_cycle ? ABSCISSA_CYCLE : ABSCISSA_CRANKANGLE;
  // A per-cycle channel holds one value per cycle, and its sample count is its cycles.
  c.samples_per_cycle = samples;
  UpdateCycleCount(file, cycles);
  const uint32_t cylinder = CylinderOf(name, file->engine.number_of_cylinders);
  if (cylinder >= 1 && cylinder <= kMaxCylinders) c.tdc_offset = file->engine.cylinder_tdc_offset[cylinder - 1];
  c.cylinder = cylinder;
  c.selected = 1;
  return true;
}

// Reads and scales the float samples (step 14) into the channel's buffer.
bool ReadSamples(FILE* stream, ChannelData& c, const CasHeader& h, std::size_t capacity) {
  const std::size_t count = std::min<std::size_t>(h.reclen, capacity);
  if (fseek(stream, long(kHeaderSize), SEEK_SET) != 0 || fread(c.data, sizeof(float), count, stream) != count) {
    logmessage(LOG_WARNING, "Could not read all CAS channel data\n");
    return false;
  }
  logmessage(LOG_NOTICE, "Loaded %u samples\n", h.reclen);
  const float factor = UnitFactor(h.user_units);
  if (factor != 1.0f) Copy_Bounded_Text(c.units, sizeof c.units, "bar");
  for (std::size_t i = 0; i < count; ++i)
    c.data[i] = (c.data[i] * h.vert_scale + h.vert_offset) * (h.user_scale * factor) + h.user_offset;
  c.loaded = 1;
  return true;
}

// Warns (unless `warning` is empty: reported already) and adds to the conversion's problems that
// the file is not converted whole and why; false, for a file refused so.
bool Report(CasProblems* problems, const std::string& path, const std::string& why, const std::string& warning) {
  if (!warning.empty()) logtext(LOG_WARNING, warning + "\n");
  if (problems != nullptr) problems->push_back(CasShownName(path) + ": " + why);
  return false;
}

// The header block of an open file; none, refused, when the file holds no whole header.
std::optional<CasHeader> ReadHeader(FILE* stream, const std::string& path, CasProblems* problems) {
  char block[kHeaderSize];
  if (fread(block, 1, kHeaderSize, stream) != kHeaderSize) {
    Report(problems, path, "its header is cut short", "Could not read CAS file header");
    return std::nullopt;
  }
  if (std::find(block, block + kHeaderSize, kHeaderEnd) == block + kHeaderSize) {
    Report(problems, path, "its header has no end", "Could not find end of CAS file header");
    return std::nullopt;
  }
  return ParseCasHeader(block, kHeaderSize);
}

// The file's date and comment, from the first file of the recording that gives them; a
// TIMESTAMP that cannot be read leaves the date Parse_Time_Stamp falls back to, and is named.
void TakeDateAndComment(FileData* file, const CasHeader& h, const std::string& path, CasProblems* problems) {
  if (file->date == 0 && !h.time_stamp.empty()) {
    const TimeStampReading stamp = Read_Time_Stamp(h.time_stamp.c_str());
    file->date = stamp.time;
    if (!stamp.read) {
      const std::string why = "its TIMESTAMP \"" + h.time_stamp + "\" could not be read: the recording is dated " +
                              Readable_Date(stamp.time) + " instead";
      Report(problems, path, why, "CAS file " + path + ": " + why);
    }
  }
  if (file->comment[0] == '\0' && !h.test_comment.empty())
    Copy_Bounded_Text(file->comment, sizeof file->comment, h.test_comment.c_str());
}

// Appends the channel of the file; its index, or none with a warning and a problem.
std::optional<uint32_t> AddCasChannel(FileData* file, const CasHeader& h, const std::string& path,
                                      const std::string& channel_name, CasProblems* problems) {
  uint32_t index = 0;
  if (Find_Channel_By_Name(file, channel_name.c_str(), 0, &index) == 1) {
    Report(problems, path, "its channel name " + channel_name + " is taken by another file of the recording",
           "Can't add CAS channel " + h.signal + " as a channel with that name already exists");
    return std::nullopt;
  }
  logtext(LOG_NOTICE, "Adding channel " + channel_name + "\n");
  if (!Add_Channel(file, nullptr, channel_name.c_str(), false) ||
      Find_Channel_By_Name(file, channel_name.c_str(), 0, &index) != 1) {
    Report(problems, path, "no channel could be added for it",
           "Could not determine new channel " + h.signal + " number");
    return std::nullopt;
  }
  return index;
}

// Sets up the channel and its zeroed buffer for the recording's cycles; the samples the buffer
// holds, 0 when memory fails (reported).
std::size_t PrepareChannel(FileData* file, ChannelData& c, const CasHeader& h, const std::string& channel_name) {
  const uint32_t cycles = h.reclen / uint32_t(h.blocksize);
  if (!SetUpChannel(file, c, h, channel_name, cycles)) return 0;
  const std::size_t capacity = std::size_t(h.blocksize) * std::max(cycles, file->number_of_cycles);
  c.data = static_cast<float*>(calloc(std::max<std::size_t>(capacity, 1), sizeof(float)));
  if (c.data == nullptr) log::ReportAllocationFailure(LOG_WARNING);
  return c.data != nullptr ? capacity : 0;
}

void KeepReferences(CasReferenceTable* references, uint32_t index, const CasHeader& h) {
  if (references == nullptr) return;
  if (references->size() <= index) references->resize(index + 1);
  (*references)[index] = {CasReferenceName(h.references.index_file), CasReferenceName(h.references.block_file2),
                          CasReferenceName(h.references.block_file3), h.reclen / uint32_t(h.blocksize)};
}

}  // namespace

CasHeader ParseCasHeader(const char* block, std::size_t size) {
  CasHeader header;
  const std::size_t end = std::min(size, std::size_t(std::find(block, block + size, kHeaderEnd) - block));
  std::string line;
  for (std::size_t i = 0; i <= end; ++i) {
    const char c = i < end ? block[i] : '\0';
    if (c == '\0' || c == '\r' || c == '\n') {
      if (!line.empty()) ParseLine(header, line);
      line.clear();
    } else {
      line += c;
    }
  }
  return header;
}

std::string CasReferenceName(const std::string& path) {
  std::string name = path.substr(path.find_last_of("\\/") == std::string::npos ? 0 : path.find_last_of("\\/") + 1);
  const std::size_t dot = name.find_last_of('.');
  if (dot != std::string::npos) name.erase(dot);
  return Bounded(name, kLongestReference);
}

std::string CasShownName(const std::string& path) {
  const fs::path p(path);
  return (p.parent_path().filename() / p.filename()).string();
}

bool LoadCASFile(FileData* file, const std::string& path, const std::string& channel_name,
                 CasReferenceTable* references, CasProblems* problems) {
  if (file == nullptr || path.empty()) return false;
  std::unique_ptr<FILE, FileCloser> stream(fopen(path.c_str(), "rb"));
  if (!stream) return Report(problems, path, "it could not be opened", "Could not open CAS file " + path);
  const std::optional<CasHeader> h = ReadHeader(stream.get(), path, problems);
  if (!h) return false;
  if (const std::string why = HeaderRefusal(*h); !why.empty())
    return Report(problems, path, why, "CAS file " + path + " is not converted: " + why);
  // RECLEN is held to the samples the file holds before anything is allocated.
  if (const auto length = LengthRefusal(*h, File_Length(stream.get()), path))
    return Report(problems, path, length->why, length->warning);
  TakeDateAndComment(file, *h, path, problems);
  const std::optional<uint32_t> index = AddCasChannel(file, *h, path, channel_name, problems);
  if (!index) return false;
  ChannelData& c = file->channels[*index];
  const std::size_t capacity = PrepareChannel(file, c, *h, channel_name);
  if (capacity == 0) return Report(problems, path, "memory for its samples could not be allocated", "");
  KeepReferences(references, *index, *h);
  if (!ReadSamples(stream.get(), c, *h, capacity)) return Report(problems, path, "its samples could not be read", "");
  return true;
}

}  // namespace kordal::project
