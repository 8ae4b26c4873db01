#include "dialogs/engine/engine_database.h"

#include <wx/propgrid/property.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "analysis/engine_geometry.h"
#include "analysis/utils.h"
#include "util/binary_records.h"

namespace {

constexpr std::size_t kNameField = sizeof(EngineData{}.name);

// A record's bytes besides its name, pin offsets and table: the name's length word, bore,
// stroke, conrod, cylinders, six words from firing order to EVO, IVO and EVC (version 3),
// volume method, TDC error, piston factor and the table length (version 2).
uint64_t SmallestRecord(uint32_t version) {
  uint64_t words = 1 + 3 + 1 + 6 + 3;
  if (version >= 3) words += 2;
  if (version >= 2) words += 1;
  return 4 * words;
}

// Reads a block from a stream that has `left` bytes to its end; every count and length is
// checked against what is left before anything is allocated or skipped.
class BlockReader {
 public:
  BlockReader(FILE* file, uint64_t left) : file_(file), left_(left) {}

  bool Take(uint64_t bytes) {
    if (bytes > left_) return false;
    left_ -= bytes;
    return true;
  }
  bool Word(uint32_t* value) { return Take(4) && ReadUInt32(value, file_) == 1; }
  bool Float(float* value) { return Take(4) && ReadFloat32(value, file_) == 1; }
  bool Floats(float* values, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i)
      if (!Float(&values[i])) return false;
    return true;
  }
  bool Name(char (&name)[kNameField]) {
    const long start = std::ftell(file_);
    uint32_t length = 0;
    if (start < 0 || !Word(&length) || !Take(length) || std::fseek(file_, start, SEEK_SET) != 0) return false;
    return Read_Length_Prefixed_String(name, file_, kNameField) == 1;
  }
  uint64_t left() const { return left_; }

 private:
  FILE* file_;
  uint64_t left_;
};

bool ReadTable(BlockReader& in, CustomVolume* table) {
  uint32_t points = 0;
  if (!in.Word(&points) || uint64_t{points} * 8 > in.left()) return false;
  if (points == 0) return true;
  const std::size_t bytes = sizeof(float) * points;
  table->angle = static_cast<float*>(std::malloc(bytes));
  table->volume = static_cast<float*>(std::malloc(bytes));
  if (!table->angle || !table->volume) {
    logmessage(LOG_FATAL, "Out of memory\n");
    return false;
  }
  table->number_of_points = points;
  return in.Floats(table->angle, points) && in.Floats(table->volume, points);
}

bool ReadRecord(BlockReader& in, uint32_t version, EngineData* engine) {
  if (!in.Name(engine->name) || !in.Float(&engine->bore) || !in.Float(&engine->stroke) ||
      !in.Float(&engine->conrod_length))
    return false;
  std::fill(std::begin(engine->pin_offset), std::end(engine->pin_offset), 0.0f);
  if (!in.Word(&engine->number_of_cylinders)) return false;
  engine->number_of_cylinders = std::min(engine->number_of_cylinders, kMaxCylinders);
  if (!in.Floats(engine->pin_offset, engine->number_of_cylinders)) return false;
  if (!in.Word(&engine->firing_order) || !in.Float(&engine->compression_ratio) ||
      !in.Word(&engine->number_of_strokes) || !in.Word(&engine->type) || !in.Float(&engine->ivc_ca) ||
      !in.Float(&engine->evo_ca))
    return false;
  if (version >= 3) {
    if (!in.Float(&engine->ivo_ca) || !in.Float(&engine->evc_ca)) return false;
  } else {
    const bool two_stroke = engine->number_of_strokes == 2;
    engine->ivo_ca = two_stroke ? 135.0f : 350.0f;
    engine->evc_ca = two_stroke ? -120.0f : -355.0f;
  }
  if (!in.Word(&engine->volume_calculation) || !in.Float(&engine->tdc_error) || !in.Float(&engine->piston_factor))
    return false;
  return version < 2 || ReadTable(in, &engine->custom_volume);
}

bool WriteRecord(const EngineData& engine, uint32_t version, FILE* file) {
  bool ok = Write_Length_Prefixed_String(engine.name, file, kNameField) > 0 && WriteFloat32(engine.bore, file) &&
            WriteFloat32(engine.stroke, file) && WriteFloat32(engine.conrod_length, file) &&
            WriteUInt32(engine.number_of_cylinders, file);
  const uint32_t cylinders = std::min(engine.number_of_cylinders, kMaxCylinders);
  for (uint32_t i = 0; ok && i < cylinders; ++i) ok = WriteFloat32(engine.pin_offset[i], file);
  ok = ok && WriteUInt32(engine.firing_order, file) && WriteFloat32(engine.compression_ratio, file) &&
       WriteUInt32(engine.number_of_strokes, file) && WriteUInt32(engine.type, file) &&
       WriteFloat32(engine.ivc_ca, file) && WriteFloat32(engine.evo_ca, file);
  if (ok && version >= 3) ok = WriteFloat32(engine.ivo_ca, file) && WriteFloat32(engine.evc_ca, file);
  ok = ok && WriteUInt32(engine.volume_calculation, file) && WriteFloat32(engine.tdc_error, file) &&
       WriteFloat32(engine.piston_factor, file);
  if (!ok || version < 2) return ok;
  const CustomVolume& table = engine.custom_volume;
  const uint32_t points = table.angle && table.volume ? table.number_of_points : 0;
  ok = WriteUInt32(points, file);
  for (uint32_t i = 0; ok && i < points; ++i) ok = WriteFloat32(table.angle[i], file);
  for (uint32_t i = 0; ok && i < points; ++i) ok = WriteFloat32(table.volume[i], file);
  return ok;
}

bool KnownVersion(uint32_t version) { return version <= kEngineDatabaseVersion; }

// The bytes from the stream's position to its end; false when they cannot be told.
bool BytesLeft(FILE* file, uint64_t* left) {
  const long position = std::ftell(file);
  const int64_t length = File_Length(file);
  if (position < 0 || length < position) return false;
  *left = static_cast<uint64_t>(length - position);
  return true;
}

bool ReadBlock(FILE* file, uint64_t left, uint32_t version, std::vector<EngineRecord>* records) {
  BlockReader in(file, left);
  uint32_t count = 0;
  if (!in.Word(&count) || count > kEngineDatabaseMaxEngines || count * SmallestRecord(version) > in.left())
    return false;
  records->resize(count);
  for (EngineRecord& record : *records)
    if (!ReadRecord(in, version, &record.data())) return false;
  uint32_t marker = 0;
  return in.Word(&marker) && marker == kEngineBlockEndMarker;
}

}  // namespace

EngineRecord::EngineRecord() { Initialise_EngineData(&data_); }

EngineRecord::EngineRecord(const EngineData& source) : EngineRecord() { Copy_EngineData(&source, &data_); }

EngineRecord::EngineRecord(EngineRecord&& other) noexcept : data_(other.data_) {
  other.data_.custom_volume = CustomVolume{};
}

EngineRecord& EngineRecord::operator=(EngineRecord&& other) noexcept {
  std::swap(data_, other.data_);
  return *this;
}

EngineRecord::~EngineRecord() { Release_EngineData(&data_); }

bool EngineDatabase::WriteEngines(FILE* file, uint32_t version) const {
  if (!file || !KnownVersion(version)) return false;
  bool ok = WriteUInt32(GetCount(), file) == 1;
  for (const EngineRecord& record : records_)
    if (ok) ok = WriteRecord(record.data(), version, file);
  return ok && WriteUInt32(kEngineBlockEndMarker, file) == 1;
}

bool EngineDatabase::ReadEngines(FILE* file, uint32_t version) {
  uint64_t left = 0;
  if (!file || !KnownVersion(version) || !BytesLeft(file, &left)) return false;
  const long start = std::ftell(file);
  std::vector<EngineRecord> scratch;
  if (!ReadBlock(file, left, version, &scratch)) {
    std::fseek(file, start, SEEK_SET);  // what follows cannot be found: the caller's reads fail there
    return false;
  }
  records_ = std::move(scratch);
  return true;
}

bool EngineDatabase::Load(const std::string& name, uint32_t highest_version) {
  file_name = name;
  if (name.empty()) return false;
  FILE* file = std::fopen(name.c_str(), "rb");
  if (!file) return false;
  char magic[4] = {};
  uint32_t version = 0;
  const bool ok = std::fread(magic, 1, sizeof magic, file) == sizeof magic &&
                  std::memcmp(magic, kEngineDatabaseMagic, sizeof magic) == 0 && ReadUInt32(&version, file) == 1 &&
                  version <= highest_version && ReadEngines(file, version);
  std::fclose(file);
  return ok;
}

bool EngineDatabase::GetEngine(EngineData* destination, uint32_t position) const {
  if (!destination || position >= GetCount()) return false;
  Copy_EngineData(&records_[position].data(), destination);
  return true;
}

bool EngineDatabase::ReplaceEngine(const EngineData* source, uint32_t position) {
  if (!source || position >= GetCount()) return false;
  Copy_EngineData(source, &records_[position].data());
  return true;
}

int32_t EngineDatabase::AddEngine(const EngineData* source) {
  if (!source || GetCount() >= kEngineDatabaseMaxEngines) return -1;
  records_.emplace_back(*source);
  return static_cast<int32_t>(records_.size() - 1);
}

bool EngineDatabase::DeleteEngine(uint32_t position) {
  if (position >= GetCount()) return false;
  records_.erase(records_.begin() + position);
  return true;
}

void EngineDatabase::FillChoices(wxPGChoices* choices) const {
  if (!choices) return;
  for (uint32_t i = 0; i < GetCount(); ++i)
    choices->Add(wxString::From8BitData(records_[i].data().name), static_cast<int>(i));
}

void EngineDatabase::AppendNewNames(EngineDatabase* other) {
  if (!other || other == this) return;
  for (EngineRecord& record : other->records_) {
    if (GetCount() >= kEngineDatabaseMaxEngines) break;
    const auto same_name = [&](const EngineRecord& held) {
      return std::strncmp(held.data().name, record.data().name, kNameField) == 0;
    };
    if (std::none_of(records_.begin(), records_.end(), same_name)) records_.push_back(std::move(record));
  }
  other->records_.clear();
}
