#include "dialogs/engine/engine_grid_model.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "analysis/engine_geometry.h"
#include "daq/setup_rules.h"
#include "diagram/data_source.h"
#include "dialogs/engine/custom_volume_file.h"
#include "dialogs/engine/firing_order_choices.h"
#include "util/log.h"

namespace kordal::dialogs {

namespace {

constexpr EngineChoice kEngineTypes[] = {{"Spark Ignition", 1},
                                         {"Spark Ignition (DISI)", 2},
                                         {"Compression Ignition - DI", 3},
                                         {"Compression Ignition - IDI", 4},
                                         {"Rotary", 5}};
constexpr EngineChoice kStrokes[] = {{"2-Stroke", 2}, {"4-Stroke", 4}};
constexpr EngineChoice kVolumeMethods[] = {{"Kordal", 1}, {"User Defined", 4},  {"Orvane", 2},
                                           {"zmPeak", 3}, {"Tamsen Vobix1", 5}, {"Tamsen Vobix2", 6}};

using K = EngineRowKind;
const EngineRow kRows[] = {
    {"Engine", "Engine", K::kCategory},
    {"Name", "Engine Name", K::kName},
    {"Number Of Cylinders", "Number Of Cylinders", K::kCylinders, nullptr, true, 1, 16},
    {"Bore", "Bore", K::kFloat, "mm", true, 1, 1000},
    {"Stroke", "Stroke", K::kFloat, "mm", true, 1, 3000},
    {"Conrod Length", "Conrod Length", K::kFloat, "mm", true, 1, 10000},
    {"Pin Offset", "Pin Offset", K::kPinOffsets, "mm", true, -100, 100},
    {"Firing Order", "Firing Order", K::kFiringOrder},
    {"Compression Ratio", "Compression Ratio", K::kFloat, nullptr, true, 1, 100},
    {"Type", "Engine Type", K::kChoice, nullptr, false, 0, 0, kEngineTypes},
    {"Number Of Strokes", "Number Of Strokes", K::kChoice, nullptr, false, 0, 0, kStrokes},
    {"IVO", "IVO", K::kFloat, "deg", true, -360, 360},
    {"IVC", "IVC", K::kFloat, "deg", true, -360, 360},
    {"EVO", "EVO", K::kFloat, "deg", true, -360, 360},
    {"EVC", "EVC", K::kFloat, "deg", true, -360, 360},
    {"TDC Error", "TDC Error", K::kFloat, "deg", true, -360, 360},
    {"Piston Factor", "Piston Factor", K::kFloat, nullptr, true, 1, 2},
    {"Volume Calculation", "Volume Calculation", K::kChoice, nullptr, false, 0, 0, kVolumeMethods, false},
    {"Engine Volume", "Engine Volume", K::kVolume, "cm^3"},
    {"Swept Volume", "Swept Volume", K::kVolume, "cm^3"},
    {"Clearance Volume", "Clearance Volume", K::kVolume, "cm^3"},
};

constexpr float kEpsilon = FLT_EPSILON;  // 1.1920929e-7, 2^-23
constexpr float kPinOffsetLimit = 21.0f;
constexpr size_t kNameLength = sizeof(EngineData{}.name) - 1;  // 17

void Log(const char* handler, const char* text) { logmessage(LOG_NOTICE, "%s: %s", handler, text); }

bool Listed(std::span<const EngineChoice> choices, int value) {
  return std::any_of(choices.begin(), choices.end(), [value](const EngineChoice& c) { return c.value == value; });
}

// ASCII with every other character as "_", at most 17 characters.
void StoreName(const std::string& text, char* name) {
  size_t length = 0;
  for (const unsigned char byte : text) {
    if (length == kNameLength) break;
    if ((byte & 0xC0) == 0x80) continue;  // the rest of a character already replaced
    name[length++] = byte < 0x80 ? static_cast<char>(byte) : '_';
  }
  name[length] = '\0';
}

bool SameNameIgnoringCase(const std::string& a, const char* b) {
  const std::string other(b);
  return a.size() == other.size() && std::equal(a.begin(), a.end(), other.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

bool HasCustomTable(const EngineData& engine) {
  return engine.custom_volume.number_of_points != 0 && engine.custom_volume.angle && engine.custom_volume.volume;
}

void ClearDerived(EngineData* out) {
  out->clearance_volume = 0;
  out->piston_area = 0;
  out->swept_volume = 0;
  out->custom_volume.number_of_points = 0;
  Free_Buffer(&out->custom_volume.angle);
  Free_Buffer(&out->custom_volume.volume);
}

bool OutsideAngles(float angle, float limit) { return angle < -limit || angle > limit; }

// The first of the checks that fails, in their order; null when all pass.
const char* FirstFailedCheck(const EngineData& e) {
  const float limit = 90.0f * static_cast<float>(e.number_of_strokes);
  const int32_t firing = static_cast<int32_t>(e.firing_order);
  if (e.bore < kEpsilon) return "Engine bore must be greater than zero";
  if (e.stroke < kEpsilon) return "Engine stroke must be greater than zero";
  if (e.conrod_length < kEpsilon || e.conrod_length / e.stroke <= 0.5f)
    return "Conrod length cannot be less than half the stroke";
  if (firing < -1 || firing > 49) return "Firing order selection is invalid";
  if (e.compression_ratio < kEpsilon) return "Compression ratio must be greater than zero";
  if (e.type == 0 || e.type > 5) return "Engine type is invalid";
  if (OutsideAngles(e.ivc_ca, limit)) return "IVC angle is invalid";
  if (OutsideAngles(e.evo_ca, limit)) return "EVO angle is invalid";
  if (OutsideAngles(e.ivo_ca, limit)) return "IVO angle is invalid";
  if (OutsideAngles(e.evc_ca, limit)) return "EVC angle is invalid";
  if (OutsideAngles(e.tdc_error, limit)) return "TDC error is invalid";
  if (e.piston_factor < kEpsilon || e.piston_factor > 10.0f) return "Piston factor is invalid";
  return nullptr;
}

}  // namespace

std::span<const EngineRow> EngineGridRows() { return kRows; }

std::string PinOffsetRowName(uint32_t cylinder) { return "Cylinder " + std::to_string(cylinder); }
std::string PinOffsetName(uint32_t cylinder) { return "Pin Offset." + PinOffsetRowName(cylinder); }

std::vector<int> FiringOrderValues(uint32_t cylinders) {
  std::vector<int> values{0};
  for (const uint32_t row : firing_order_rows(cylinders)) values.push_back(static_cast<int>(row + 1));
  return values;
}

std::vector<DataSource*> ChoosableSources(DataSource* sources) {
  std::vector<DataSource*> open;
  for (DataSource* s = sources; s; s = s->next)
    if (s->file && !s->acquisition) open.push_back(s);
  return open;
}

SourcePick PickSource(DataSource* sources, DataSource* given) {
  if (!sources) return {given, true};
  for (DataSource* s = sources; given && s; s = s->next)
    if (s == given) return {given, true};
  const std::vector<DataSource*> open = ChoosableSources(sources);
  return {open.empty() ? nullptr : open.front(), false};
}

EngineGridModel::EngineGridModel(EngineDatabase* database) : database_(database) { Initialise_EngineData(&working_); }

EngineGridModel::~EngineGridModel() { Release_EngineData(&working_); }

void EngineGridModel::Put(const std::string& name, double value, bool shown) {
  Entry& entry = values_[name];
  entry.value = value;
  entry.shown = shown;
}

double EngineGridModel::Value(const std::string& name) const {
  const auto found = values_.find(name);
  return found == values_.end() ? 0.0 : found->second.value;
}

bool EngineGridModel::Shown(const std::string& name) const {
  const auto found = values_.find(name);
  return found != values_.end() && found->second.shown;
}

bool EngineGridModel::Modified(const std::string& name) const {
  const auto found = values_.find(name);
  return found != values_.end() && found->second.modified;
}

void EngineGridModel::SetFromGrid(const std::string& name, double value) {
  if (Has(name)) Put(name, value);
}

int32_t EngineGridModel::NameIndex() const {
  if (!database_ || !Built()) return -1;
  EngineRecord record;
  for (uint32_t i = 0; i < database_->GetCount(); ++i)
    if (database_->GetEngine(&record.data(), i) && SameNameIgnoringCase(name_, record.data().name))
      return static_cast<int32_t>(i);
  return -1;
}

void EngineGridModel::Build(DataSource* source) {
  if (!source || !source->file) return;
  source_ = source;
  const EngineData& e = source->file->engine;
  values_.clear();
  SetEngineName(std::string(e.name, strnlen(e.name, sizeof e.name)));
  Put("Number Of Cylinders", e.number_of_cylinders);
  Put("Bore", e.bore);
  Put("Stroke", e.stroke);
  Put("Conrod Length", e.conrod_length);
  cylinderRows_ = std::min(e.number_of_cylinders, kMaxCylinders);
  for (uint32_t n = 1; n <= cylinderRows_; ++n) Put(PinOffsetName(n), e.pin_offset[n - 1]);
  firingCylinders_ = e.number_of_cylinders;
  const int firing = static_cast<int>(e.firing_order) + 1;
  const std::vector<int> listed = FiringOrderValues(firingCylinders_);
  Put("Firing Order", firing, std::find(listed.begin(), listed.end(), firing) != listed.end());
  Put("Compression Ratio", e.compression_ratio);
  Put("Engine Type", e.type, Listed(kEngineTypes, static_cast<int>(e.type)));
  Put("Number Of Strokes", e.number_of_strokes, Listed(kStrokes, static_cast<int>(e.number_of_strokes)));
  for (const auto& [name, field] : {std::pair{"IVO", e.ivo_ca},
                                    {"IVC", e.ivc_ca},
                                    {"EVO", e.evo_ca},
                                    {"EVC", e.evc_ca},
                                    {"TDC Error", e.tdc_error},
                                    {"Piston Factor", e.piston_factor}})
    Put(name, field);
  Put("Volume Calculation", e.volume_calculation, Listed(kVolumeMethods, static_cast<int>(e.volume_calculation)));
  Put("Engine Volume", e.number_of_cylinders * e.swept_volume * 0.001f);
  Put("Swept Volume", e.swept_volume * 0.001f);
  Put("Clearance Volume", e.clearance_volume * 0.001f, std::isfinite(e.clearance_volume));
  Copy_Custom_Volume(&e, &working_);
  exportEnabled_ = HasCustomTable(working_);
  saveEnabled_ = database_ != nullptr;
  deleteEnabled_ = database_ && database_->GetCount() > 0;
}

void EngineGridModel::Changed(const std::string& name) {
  if (name == "Number Of Cylinders") {
    SetCylinderCount(static_cast<uint32_t>(std::max(0.0, Value(name))));
  } else if (name == "Bore" || name == "Stroke" || name == "Compression Ratio") {
    UpdateVolumes();
  }
}

void EngineGridModel::SetEngineName(const std::string& name) {
  name_ = name;
  ++nameListVersion_;
}

void EngineGridModel::ChangeEngine(int32_t index, EngineMessages* messages) {
  if (!database_) return;
  if (index < 0 || static_cast<uint32_t>(index) >= database_->GetCount()) {
    logmessage(LOG_NOTICE, "EditEngineDlg::ChangeEngine: ChangeEngine() selection out of range (%d)", index);
    return;
  }
  EngineRecord record;
  if (!database_->GetEngine(&record.data(), static_cast<uint32_t>(index))) {
    messages->push_back({"Failed to find selected engine in database", false, 0, true});
    return;
  }
  SetGridFromEngine(record.data());
  deleteEnabled_ = true;
}

bool EngineGridModel::SetProperty(const std::string& name, double value, bool shown, bool differs) {
  if (!Has(name)) return false;
  Put(name, value, shown);
  if (differs) values_[name].modified = true;
  return differs;
}

bool EngineGridModel::SetFloatProperty(const std::string& name, float value, float reference) {
  return SetProperty(name, value, std::isfinite(value), std::fabs(reference - value) > 0.0f);
}

bool EngineGridModel::SetIntProperty(const std::string& name, int32_t value, int32_t reference) {
  return SetProperty(name, value, true, value != reference);
}

void EngineGridModel::SetGridFromEngine(const EngineData& e) {
  if (!Built()) return;
  const EngineData& r = source_->file->engine;
  SetEngineName(e.name);
  SetIntProperty("Number Of Cylinders", static_cast<int32_t>(e.number_of_cylinders),
                 static_cast<int32_t>(r.number_of_cylinders));
  SetFloatProperty("Bore", e.bore, r.bore);
  SetFloatProperty("Stroke", e.stroke, r.stroke);
  SetFloatProperty("Conrod Length", e.conrod_length, r.conrod_length);
  SetFloatProperty("Compression Ratio", e.compression_ratio, r.compression_ratio);
  SetIntProperty("Engine Type", static_cast<int32_t>(e.type), static_cast<int32_t>(r.type));
  SetIntProperty("Number Of Strokes", static_cast<int32_t>(e.number_of_strokes),
                 static_cast<int32_t>(r.number_of_strokes));
  SetFloatProperty("IVC", e.ivc_ca, r.ivc_ca);
  SetFloatProperty("EVO", e.evo_ca, r.evo_ca);
  SetFloatProperty("IVO", e.ivo_ca, r.ivo_ca);
  SetFloatProperty("EVC", e.evc_ca, r.evc_ca);
  SetFloatProperty("TDC Error", e.tdc_error, r.tdc_error);
  SetFloatProperty("Piston Factor", e.piston_factor, r.piston_factor);
  SetIntProperty("Volume Calculation", static_cast<int32_t>(e.volume_calculation),
                 static_cast<int32_t>(r.volume_calculation));
  const uint32_t cylinders = std::min(e.number_of_cylinders, kMaxCylinders);
  SetCylinderCount(cylinders);
  for (uint32_t n = 1; n <= kMaxCylinders; ++n) {
    working_.pin_offset[n - 1] = n <= cylinders ? e.pin_offset[n - 1] : 0.0f;
    if (n <= cylinders) SetFloatProperty(PinOffsetName(n), e.pin_offset[n - 1], r.pin_offset[n - 1]);
  }
  SetIntProperty("Firing Order", static_cast<int32_t>(e.firing_order) + 1, static_cast<int32_t>(r.firing_order) + 1);
  const std::vector<int> listed = FiringOrderValues(firingCylinders_);
  values_["Firing Order"].shown = std::find(listed.begin(), listed.end(), Value("Firing Order")) != listed.end();
  UpdateVolumes();
}

void EngineGridModel::SetFiringOrderChoices(uint32_t cylinders) {
  firingCylinders_ = cylinders;
  const std::vector<int> listed = FiringOrderValues(cylinders);
  Put("Firing Order", listed.size() == 1 ? listed[0] : listed[1]);
}

void EngineGridModel::SetCylinderCount(uint32_t count) {
  const uint32_t n = std::clamp(count, 1u, kMaxCylinders);
  if (!Built()) return;
  for (uint32_t i = 1; i <= cylinderRows_; ++i) {
    working_.pin_offset[i - 1] = static_cast<float>(Value(PinOffsetName(i)));
    values_.erase(PinOffsetName(i));
  }
  for (uint32_t i = 1; i <= n; ++i) Put(PinOffsetName(i), working_.pin_offset[i - 1]);
  cylinderRows_ = n;
  SetFiringOrderChoices(n);
  UpdateVolumes();
}

void EngineGridModel::UpdateVolumes() {
  if (!Built()) return;
  const EngineData& r = source_->file->engine;
  const float b = static_cast<float>(Value("Bore"));
  const float s = static_cast<float>(Value("Stroke"));
  const float ratio = static_cast<float>(Value("Compression Ratio"));
  const int32_t z = static_cast<int32_t>(Value("Number Of Cylinders"));
  const double area = 0.7853981633974483 * b * b;
  const double swept = area * s;
  const double clearance = swept / (ratio - 1.0);
  SetFloatProperty("Engine Volume", static_cast<float>(swept * z * 0.001f),
                   r.number_of_cylinders * r.swept_volume * 0.001f);
  SetFloatProperty("Swept Volume", static_cast<float>(swept * 0.001f), r.swept_volume * 0.001f);
  // A ratio of 1 leaves no clearance to divide by: the row shows no value rather than infinity.
  SetFloatProperty("Clearance Volume", static_cast<float>(clearance * 0.001f), r.clearance_volume * 0.001f);
}

void EngineGridModel::ReadPinOffsets(EngineData* out, bool* valid, EngineMessages* messages) {
  const uint32_t cylinders = out->number_of_cylinders;
  if (cylinders == 0 || cylinders > kMaxCylinders) {
    messages->push_back({"You must select a valid number of cylinders"});
    *valid = false;
    return;
  }
  for (uint32_t n = 1; n <= kMaxCylinders; ++n) {
    const bool row = n <= cylinders;
    const float offset = row ? static_cast<float>(Value(PinOffsetName(n))) : 0.0f;
    working_.pin_offset[n - 1] = out->pin_offset[n - 1] = offset;
    out->cylinder_tdc_offset[n - 1] =
        row ? firing_order_offset(static_cast<int32_t>(out->firing_order), n, out->number_of_strokes) : 0.0f;
    if (row && (offset < -kPinOffsetLimit || offset > kPinOffsetLimit)) {
      messages->push_back({"Pin offset for cylinder %u is excessive", true, n});
      *valid = false;
    }
  }
}

bool EngineGridModel::GetEngineFromGrid(EngineData* out, EngineMessages* messages) {
  ClearDerived(out);
  out->number_of_strokes = static_cast<uint32_t>(Value("Number Of Strokes"));
  if (out->number_of_strokes != 2 && out->number_of_strokes != 4) {
    messages->push_back({"Number of engine strokes must be two or four"});
    return false;
  }
  const auto real = [this](const char* name) { return static_cast<float>(Value(name)); };
  const auto whole = [this](const char* name) { return static_cast<uint32_t>(static_cast<int32_t>(Value(name))); };
  out->bore = real("Bore");
  out->stroke = real("Stroke");
  out->conrod_length = real("Conrod Length");
  out->compression_ratio = real("Compression Ratio");
  out->number_of_cylinders = whole("Number Of Cylinders");
  out->type = whole("Engine Type");
  out->ivc_ca = real("IVC");
  out->evo_ca = real("EVO");
  out->ivo_ca = real("IVO");
  out->evc_ca = real("EVC");
  out->tdc_error = real("TDC Error");
  out->piston_factor = real("Piston Factor");
  out->firing_order = static_cast<uint32_t>(static_cast<int32_t>(Value("Firing Order")) - 1);
  out->volume_calculation = whole("Volume Calculation");
  bool valid = true;
  ReadPinOffsets(out, &valid, messages);
  StoreName(name_, out->name);
  if (!valid) return false;
  if (const char* failed = FirstFailedCheck(*out)) {
    messages->push_back({failed});
    return false;
  }
  return true;
}

bool EngineGridModel::ReadsValidEngine(EngineData* out, EngineMessages* messages) {
  if (!GetEngineFromGrid(out, messages)) return false;
  if (HasCustomTable(working_)) Copy_Custom_Volume(&working_, out);
  return true;
}

void EngineGridModel::Save(EngineMessages* messages) {
  if (!database_) return;
  const int32_t index = NameIndex();
  EngineRecord record;
  if (index >= 0) {
    if (!ReadsValidEngine(&record.data(), messages))
      Log("EditEngineDlg::OnSave", "Failed to get valid engine data from GUI");
    else if (!database_->ReplaceEngine(&record.data(), static_cast<uint32_t>(index)))
      Log("EditEngineDlg::OnSave", "Failed to change engine data in database");
    return;
  }
  if (!ReadsValidEngine(&record.data(), messages)) {
    Log("EditEngineDlg::OnSave", "Could not retrieve engine data from GUI!");
  } else if (database_->AddEngine(&record.data()) < 0) {
    Log("EditEngineDlg::OnSave", "Failed to add engine data to database");
  } else {
    SetEngineName(record.data().name);
    deleteEnabled_ = true;
  }
}

void EngineGridModel::Delete(EngineMessages* messages) {
  if (!database_) return;
  const int32_t index = NameIndex();
  if (index >= 0) {
    EngineRecord record;
    if (!GetEngineFromGrid(&record.data(), messages))
      Log("EditEngineDlg::OnDelete", "Failed to get valid engine data from GUI");
    else if (!database_->DeleteEngine(static_cast<uint32_t>(index)))
      Log("EditEngineDlg::OnDelete", "Failed to delete engine from database");
    else
      SetEngineName(record.data().name);
  }
  deleteEnabled_ = false;
}

bool EngineGridModel::StoreEngine(EngineData* engine) {
  if (!source_ || !source_->file) return false;
  FileData* file = source_->file;
  Copy_EngineData(engine, &file->engine);
  Calculate_Engine_Geometry(&file->engine);
  Calculate_Cylinder_Volumes(file);
  source_->saved = 0;
  return true;
}

bool EngineGridModel::Ok(EngineMessages* messages) {
  EngineRecord record;
  if (!ReadsValidEngine(&record.data(), messages)) return false;
  StoreEngine(&record.data());
  return true;
}

bool EngineGridModel::HasCustomVolume() const { return HasCustomTable(working_); }

bool EngineGridModel::ImportCustomVolume(const std::string& path, EngineMessages* messages) {
  std::string problem;
  const uint32_t strokes = static_cast<uint32_t>(std::max(0.0, Value("Number Of Strokes")));
  if (!ImportCustomVolumeFile(path, strokes, &working_, &problem)) {
    // The reader's texts end with a line end of their own, which a box does not need.
    while (!problem.empty() && (problem.back() == '\n' || problem.back() == '\r')) problem.pop_back();
    messages->push_back({problem, false, 0, true});
    return false;
  }
  messages->push_back({"Volume data imported successfully from file", false, 0, false, true});
  exportEnabled_ = true;
  if (Built())
    SetIntProperty("Volume Calculation", VOLUME_USER_DEFINED,
                   static_cast<int32_t>(source_->file->engine.volume_calculation));
  return true;
}

bool EngineGridModel::ExportCustomVolume(const std::string& path, EngineMessages* messages) {
  if (!HasCustomVolume()) return false;
  if (WriteCustomVolumeFile(path, working_.custom_volume)) return true;
  messages->push_back({"Failed to open file for custom volume information output", false, 0, true});
  return false;
}

}  // namespace kordal::dialogs
