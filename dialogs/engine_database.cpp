#include "dialogs/engine_database.h"

#include <cstring>

#include "util/binary_records.h"
#include "util/log.h"

bool EngineDatabase::WriteEngines(FILE* file, uint32_t version) const {
  if (!file || version < 1 || version > kEngineDatabaseVersion) return false;
  return WriteUInt32(0, file) == 1 && WriteUInt32(kEngineBlockEndMarker, file) == 1;
}

bool EngineDatabase::ReadEngines(FILE* file, uint32_t version) {
  if (!file || version < 1 || version > kEngineDatabaseVersion) return false;
  uint32_t count = 0;
  if (ReadUInt32(&count, file) != 1) return false;
  if (count != 0) {
    logmessage(LOG_WARNING, "Engine database holds %u engine records, which this version cannot read\n", count);
    return false;
  }
  uint32_t marker = 0;
  return ReadUInt32(&marker, file) == 1 && marker == kEngineBlockEndMarker;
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
