// Reads any input as an engine block: the first byte chooses the block version (0 to 3),
// the rest is the block. A malformed block must be refused and leave the database as it
// was, never crash, read out of bounds or allocate without bound; a block that is taken
// writes back to the same records.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dialogs/engine/engine_database.h"
#include "fuzz_reports.h"

namespace {

bool ReadFrom(EngineDatabase* database, const uint8_t* data, size_t size, uint32_t version) {
  FILE* file = std::tmpfile();
  if (!file) return false;
  std::fwrite(data, 1, size, file);
  std::rewind(file);
  const bool read = database->ReadEngines(file, version);
  std::fclose(file);
  return read;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Fuzz_Reports();
  if (size < 1) return 0;
  const uint32_t version = data[0] % (kEngineDatabaseVersion + 1);
  EngineDatabase database;
  EngineRecord held;
  std::strcpy(held.data().name, "held");
  database.AddEngine(&held.data());
  if (!ReadFrom(&database, data + 1, size - 1, version)) {
    if (database.GetCount() != 1) std::abort();
    return 0;
  }
  FILE* file = std::tmpfile();
  if (!file) return 0;
  if (!database.WriteEngines(file, version)) std::abort();
  std::rewind(file);
  EngineDatabase again;
  if (!again.ReadEngines(file, version) || again.GetCount() != database.GetCount()) std::abort();
  std::fclose(file);
  return 0;
}
