#pragma once
// EngineDatabase: the named engine definitions that the application options keep.
//
// This is the database's storage side only, as the application configuration file needs it:
// its block (WriteEngines / ReadEngines with the block version of that file) and the older
// separate file "engines.db" (magic "KDED", a version word, the block). Engine records and
// their editors are not here yet, so a database holds no records: its block is a count of 0
// followed by the block's end marker. A block with any other count is refused with a
// message and nothing of it is taken, so that a file written by a program that knows engine
// records is never half read.
#include <cstdint>
#include <cstdio>
#include <string>

inline constexpr uint32_t kEngineDatabaseVersion = 3;  // the block version this program writes
inline constexpr uint32_t kEngineDatabaseMaxEngines = 10000;
inline constexpr uint32_t kEngineBlockEndMarker = 0x44454E45u;  // "ENED" in file order
inline constexpr char kEngineDatabaseMagic[4] = {'K', 'D', 'E', 'D'};

class EngineDatabase {
 public:
  EngineDatabase() = default;
  EngineDatabase(const EngineDatabase&) = delete;
  EngineDatabase& operator=(const EngineDatabase&) = delete;

  // The block in the layout of `version` (1 to 3). WriteEngines is false without a file, for
  // an unknown version or when a write fails. ReadEngines is false without a file, for an
  // unknown version, a short block, a count above 0 (reported as not supported) or a wrong
  // end marker; the database is then unchanged.
  bool WriteEngines(FILE* file, uint32_t version) const;
  bool ReadEngines(FILE* file, uint32_t version);

  // Stores the name, then reads a separate engines file. False for an empty name, a file that
  // cannot be opened, a magic other than "KDED", a version above `highest_version`, or a
  // block ReadEngines refuses; the records are then unchanged.
  bool Load(const std::string& name, uint32_t highest_version);

  uint32_t Count() const { return 0; }

  std::string file_name;  // of the separately loaded engines file; empty without one
  bool modified = false;
};
