// The directory side of the CAS import (project/cas_import.h): the engine description, the
// recordings of a directory, the SPEED channel from the time index, the crank-angle
// references, and the I-File of each recording.
#include <wx/log.h>
#include <wx/xml/xml.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>

#include "analysis/abscissa.h"
#include "analysis/config_checks.h"
#include "analysis/engine_geometry.h"
#include "analysis/filedata.h"
#include "analysis/lookups.h"
#include "formats/ifile_writer.h"
#include "formats/output_flags.h"
#include "project/cas_import.h"
#include "project/csv_import.h"
#include "project/data_file_loader.h"
#include "util/gui/window_helpers.h"
#include "util/log.h"
#include "util/text_encoding.h"
#include "util/text_numbers.h"

namespace kordal::project {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kLastRecording = 999;
constexpr uint32_t kCycleValuesAsFloats = 0x80;
const char kEngineFile[] = "cas.CASConfiguration.xml";

// An attribute as a number; false (the field left as it was) when missing or not a number.
bool Attribute(const wxXmlNode* node, const char* name, double* value) {
  wxString text;
  return node->GetAttribute(name, &text) && text.ToCDouble(value);
}

void ReadFloat(const wxXmlNode* node, const char* name, float* field, double scale = 1.0) {
  double value = 0.0;
  if (Attribute(node, name, &value)) *field = static_cast<float>(value * scale);
}

void ReadEngineAttributes(const wxXmlNode* node, EngineData* engine) {
  wxString text;
  if (node->GetAttribute("EngineName", &text) && !text.empty())
    Copy_Bounded_Text(engine->name, sizeof engine->name,
                      text::Utf8ToWindows1252(text.utf8_string()).substr(0, 17).c_str());
  if (node->GetAttribute("Strokes", &text)) {
    const std::optional<uint32_t> strokes = util::WholeTokenNumber<uint32_t>(text.utf8_string());
    if (strokes == 2u || strokes == 4u) engine->number_of_strokes = *strokes;
  }
  if (node->GetAttribute("Ignition", &text)) {
    if (text == "Spark") engine->type = ENGINE_SPARK_IGNITION;
    if (text == "Diesel") engine->type = ENGINE_DIRECT_INJECTION_DIESEL;
  }
}

// The number a "Cylinder" element names (a leading "Cylinder" dropped), at most 16; 0 for none.
uint32_t CylinderNumber(const wxXmlNode* node) {
  wxString name;
  if (!node->GetAttribute("Name", &name)) return 0;
  name.StartsWith("Cylinder", &name);
  const std::optional<uint64_t> number = util::WholeTokenNumber<uint64_t>(name.utf8_string());
  if (!number) return 0;
  return uint32_t(std::min<uint64_t>(*number, kMaxCylinders));
}

void ReadCylinder(const wxXmlNode* node, EngineData* engine) {
  const uint32_t n = CylinderNumber(node);
  engine->number_of_cylinders = std::max(engine->number_of_cylinders, n);
  ReadFloat(node, "Bore", &engine->bore, 1000.0);
  ReadFloat(node, "ConnectingRodLength", &engine->conrod_length, 1000.0);
  ReadFloat(node, "CrankRadius", &engine->stroke, 2000.0);
  if (n > 0) {
    double value = 0.0;
    engine->pin_offset[n - 1] = 0.0f;
    for (const char* name : {"WristPinOffset", "CrankOffset"})
      if (Attribute(node, name, &value)) engine->pin_offset[n - 1] += static_cast<float>(value * 1000.0);
    ReadFloat(node, "BDCOffset", &engine->cylinder_tdc_offset[n - 1]);
  }
  ReadFloat(node, "CompressionRatio", &engine->compression_ratio);
  ReadFloat(node, "IntakeValveOpen", &engine->ivo_ca);
  ReadFloat(node, "IntakeValveClose", &engine->ivc_ca);
  ReadFloat(node, "ExhaustValveOpen", &engine->evo_ca);
  ReadFloat(node, "ExhaustValveClose", &engine->evc_ca);
}

// The recordings of a folder: its files by three-digit extension, in name order.
std::map<uint32_t, std::vector<std::string>> Recordings(const std::string& folder) {
  std::map<uint32_t, std::vector<std::string>> recordings;
  for (const std::string& file : FolderFiles(folder)) {
    const std::string extension = fs::path(file).extension().string();
    if (extension.size() != 4) continue;
    const std::optional<uint32_t> n = util::WholeTokenNumber<uint32_t>(extension.substr(1));
    if (n && *n >= 1 && *n <= kLastRecording) recordings[*n].push_back(file);
  }
  return recordings;
}

void Remove(ChannelData& c) {
  c.selected = 0;
  c.loaded = 0;
}

int32_t Find(const FileData* file, const std::string& name, uint32_t kind) {
  uint32_t index = 0;
  if (name.empty() || Find_Channel_By_Name(file, name.c_str(), kind, &index) != 1) return -1;
  return int32_t(index);
}

// rpm of one cycle from its duration in seconds; 0 without a positive duration.
float Speed(const FileData* file, float interval) {
  if (!(interval > 0.0f)) return 0.0f;
  return (static_cast<float>(file->engine.number_of_strokes) / 2.0f) / (interval / 60.0f);
}

// The speeds from a time index; true when they are final (a crank-angle index).
bool SpeedsFromIndex(FileData* file, uint32_t speed, uint32_t index) {
  const ChannelData& k = file->channels[index];
  const uint32_t n = file->number_of_cycles;
  float* out = file->channels[speed].data;
  if (k.abscissa.type == ABSCISSA_CYCLE) {
    const uint32_t held = std::min(n, k.samples_per_cycle);
    for (uint32_t c = 0; c + 1 < held; ++c) out[c] = Speed(file, k.data[c + 1] - k.data[c]);
    if (held >= 2) std::fill(out + held - 1, out + n, out[held - 2]);
    return false;
  }
  if (k.abscissa.type != ABSCISSA_CRANKANGLE) return false;
  for (uint32_t c = 0; c + 1 < n; ++c)
    out[c] = Speed(file, Get_Channel_Sample(file, c + 1, 0, index) - Get_Channel_Sample(file, c, 0, index));
  // The cycle after the last is not held: the last repeats the interval before it.
  if (n >= 2) out[n - 1] = out[n - 2];
  return true;
}

enum class SpeedChannel { kAdded, kNotAdded, kNoMemory };

SpeedChannel AddSpeedChannel(FileData* file, uint32_t* speed) {
  if (!Add_Channel(file, nullptr, "SPEED", false)) {
    logmessage(LOG_NOTICE, "Unable to add SPEED channel\n");
    return SpeedChannel::kNotAdded;
  }
  const int32_t found = Find(file, "SPEED", 0);
  if (found < 0) {
    logmessage(LOG_NOTICE, "Unable to determine SPEED channel\n");
    return SpeedChannel::kNotAdded;
  }
  ChannelData& c = file->channels[found];
  Copy_Bounded_Text(c.description, sizeof c.description, "Engine Speed");
  c.type = CHANNEL_ENG_SPEED;
  const uint32_t cycles = std::max(file->number_of_cycles, 1u);
  // 0 rpm until a time index gives the speeds.
  c.data = static_cast<float*>(calloc(cycles, sizeof(float)));
  if (c.data == nullptr || !Set_Single_Abscissa_Block(&c.abscissa, 0, 1, cycles, "cycle")) {
    log::ReportAllocationFailure(LOG_WARNING);
    return SpeedChannel::kNoMemory;
  }
  Copy_Bounded_Text(c.units, sizeof c.units, "RPM");
  c.abscissa.type = ABSCISSA_CYCLE;
  c.samples_per_cycle = cycles;
  c.selected = 1;
  c.loaded = 1;
  *speed = uint32_t(found);
  return SpeedChannel::kAdded;
}

void ResolveIndexFiles(FileData* file, CasReferenceTable& references, uint32_t speed) {
  bool done = false;
  for (uint32_t j = 0; j < references.size(); ++j) {
    if (references[j].index_file.empty()) continue;
    const int32_t k = Find(file, references[j].index_file, 0);
    if (k >= 0) {
      if (!done) done = SpeedsFromIndex(file, speed, uint32_t(k));
      logmessage(LOG_NOTICE, "Removing time channel %s\n", file->channels[k].name);
      Remove(file->channels[k]);
    }
    references[j].index_file.clear();
  }
}

void AlignToBlockFile(FileData* file, uint32_t j, uint32_t k) {
  ChannelData& channel = file->channels[j];
  const ChannelData& angles = file->channels[k];
  if (channel.samples_per_cycle != angles.samples_per_cycle || angles.samples_per_cycle < 2) {
    logmessage(LOG_NOTICE, "Samples per cycle for %s and %s do not match\n", channel.name, angles.name);
    return;
  }
  const int64_t first = Theta_To_Sample(file, angles.data[0] - channel.tdc_offset);
  const uint32_t step_samples = Degrees_To_Samples(file, angles.data[1] - angles.data[0]);
  // A damaged block file's angles may lie anywhere: the channel keeps its own axis unless the
  // block's whole cycle falls within the crank-angle table.
  const uint64_t last = uint64_t(first) + uint64_t(step_samples) * (angles.samples_per_cycle - 1);
  if (!std::isfinite(angles.data[0]) || !std::isfinite(angles.data[1]) || step_samples == 0 ||
      last >= Get_Theta_Table_Span(file)) {
    logmessage(LOG_NOTICE, "Crank angles of %s lie outside the crank-angle table: %s keeps its axis\n", angles.name,
               channel.name);
    return;
  }
  const auto start = uint32_t(first);
  if (start != channel.abscissa.start[0]) {
    channel.abscissa.start[0] = start;
    logmessage(LOG_NOTICE, "Adjusted channel %s start to %f\n", channel.name, double(Get_Theta_Value(file, start)));
  }
  const uint32_t step = step_samples;
  if (step != channel.abscissa.resolution[0]) {
    channel.abscissa.resolution[0] = step;
    logmessage(LOG_NOTICE, "Adjusted channel %s resolution to %f\n", channel.name,
               double(Samples_To_Degrees(file, step)));
  }
}

void ResolveBlockFiles(FileData* file, CasReferenceTable& references) {
  for (uint32_t j = 0; j < references.size(); ++j) {
    if (references[j].block_file2.empty()) continue;
    const int32_t k = Find(file, references[j].block_file2, ABSCISSA_CRANKANGLE);
    if (k >= 0) {
      AlignToBlockFile(file, j, uint32_t(k));
      Remove(file->channels[k]);
    }
    references[j].block_file2.clear();
  }
  for (uint32_t j = 0; j < references.size(); ++j) {
    const int32_t k = Find(file, references[j].block_file3, ABSCISSA_CRANKANGLE);
    if (k < 0) continue;
    references[j].block_file3.clear();
    Remove(file->channels[k]);
  }
}

void RemoveTimeChannels(FileData* file) {
  for (uint32_t n = 0; n < file->number_of_channels; ++n) {
    ChannelData& c = file->channels[n];
    if (c.selected && std::strncmp(c.name, "trtime", 6) == 0) {
      logmessage(LOG_NOTICE, "Removing time channel %s\n", c.name);
      Remove(c);
    }
  }
}

// A problem of the recording written as `output`, named by the I-File's name, and warned of.
void NoteRecording(CasProblems& problems, const std::string& output, const std::string& why) {
  logtext(LOG_WARNING, "CAS recording " + output + ": " + why + "\n");
  problems.push_back(fs::path(output).filename().string() + ": " + why);
}

// Names each channel to be written whose file holds other than the recording's cycles (the
// fewest of its files above one): one short of them is left out, as its missing cycles would be
// written as 0; one with more has its last cycles cut.
void CheckCycles(FileData* file, const CasReferenceTable& references, const std::string& output,
                 CasProblems& problems) {
  const uint32_t n = file->number_of_cycles;
  for (uint32_t j = 0; j < references.size() && j < file->number_of_channels; ++j) {
    ChannelData& c = file->channels[j];
    const uint32_t held = references[j].cycles;
    if (!c.loaded || !c.selected || held == n) continue;
    const std::string shown = fs::path(output).filename().string() + ": channel " + c.name + " holds ";
    if (held < n) {
      logmessage(LOG_WARNING, "CAS channel %s holds %u of the recording's %u cycles: it is left out\n", c.name, held,
                 n);
      problems.push_back(shown + std::to_string(held) + " of the recording's " + std::to_string(n) +
                         " cycles and is left out");
      Remove(c);
    } else {
      logmessage(LOG_WARNING, "CAS channel %s holds %u cycles where the recording holds %u: its last %u are cut\n",
                 c.name, held, n, held - n);
      problems.push_back(shown + std::to_string(held) + " cycles where the recording holds " + std::to_string(n) +
                         ": its last " + std::to_string(held - n) + " are cut");
    }
  }
}

// Whether any channel of the recording holds samples: an empty or corrupt recording gives an
// I-File without channels, which the I-File reader refuses.
bool HasChannelData(const FileData* file) {
  if (file->number_of_cycles == 0) return false;
  for (uint32_t n = 0; n < file->number_of_channels; ++n) {
    const ChannelData& c = file->channels[n];
    if (c.loaded && c.selected && c.data != nullptr && c.samples_per_cycle > 0) return true;
  }
  return false;
}

// Reads, completes and writes one recording, adding to `problems` what it was not converted
// whole for: no channel data (nothing written), an I-File that could not be written, a file of
// it that could not be read (cut short, damaged or its header refused: the I-File is written
// with the others' channels), a TIMESTAMP not read, or channels that disagree on the cycles.
void ConvertRecording(const std::vector<std::string>& files, const EngineData& engine, const std::string& output,
                      CasProblems& problems) {
  OwnedFileData file(Create_FileData());
  if (!file) return NoteRecording(problems, output, "memory for it could not be allocated, so it is not written");
  Copy_EngineData(&engine, &file->engine);
  CasReferenceTable references;
  for (const std::string& path : files) {
    logtext(LOG_NOTICE, path);
    LoadCASFile(file.get(), path, fs::path(path).stem().string(), &references, &problems);
  }
  if (!HasChannelData(file.get()))
    return NoteRecording(problems, output, "none of its files gave channel data, so it is not written");
  uint32_t speed = 0;
  const SpeedChannel added = AddSpeedChannel(file.get(), &speed);
  if (added == SpeedChannel::kNoMemory)
    NoteRecording(problems, output, "memory for its SPEED channel could not be allocated");
  if (added == SpeedChannel::kAdded) ResolveIndexFiles(file.get(), references, speed);
  ResolveBlockFiles(file.get(), references);
  RemoveTimeChannels(file.get());
  CheckCycles(file.get(), references, output, problems);
  if (!ifile::Save_IFile(file.get(), output.c_str(), nullptr, OUTPUT_CA_RAW | OUTPUT_RESULTS_RAW, kCycleValuesAsFloats,
                         false))
    NoteRecording(problems, output, "it could not be written");
}

}  // namespace

void LoadCasEngine(const std::string& folder, EngineData* engine) {
  Initialise_EngineData(engine);
  const fs::path path = fs::path(folder) / kEngineFile;
  std::error_code error;
  if (!fs::is_regular_file(path, error)) return;
  wxLogNull quiet;  // a malformed description leaves the defaults, without a box
  wxXmlDocument document;
  if (!document.Load(wxString::FromUTF8(path.string()), "UTF-8")) return;
  wxXmlNode* configuration = FindXmlNode(document.GetRoot(), "EngineConfiguration");
  if (configuration != nullptr) {
    ReadEngineAttributes(configuration, engine);
    if (wxXmlNode* cylinders = FindXmlNode(configuration, "Cylinders"))
      for (wxXmlNode* node = cylinders->GetChildren(); node != nullptr; node = node->GetNext())
        if (node->GetType() == wxXML_ELEMENT_NODE && node->GetName() == "Cylinder") ReadCylinder(node, engine);
  }
  Normalise_Valve_Events(engine);
  Calculate_Engine_Geometry(engine);
}

CasConversion ConvertCasDirectory(const std::string& folder) {
  EngineData engine{};
  LoadCasEngine(folder, &engine);
  fs::path base = fs::path(folder).lexically_normal();
  if (base.filename().empty()) base = base.parent_path();
  CasConversion result;
  for (const auto& [n, files] : Recordings(folder)) {
    char extension[8];
    snprintf(extension, sizeof extension, ".%03u", n);
    ConvertRecording(files, engine, base.string() + extension, result.problems);
  }
  Release_EngineData(&engine);
  return result;
}

}  // namespace kordal::project
