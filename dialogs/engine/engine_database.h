#pragma once
// EngineDatabase: the user's named engine definitions (geometry, pin offsets, firing order,
// valve events, volume method and custom volume table), chosen by name in the engine dialog.
//
// The application options hold the one database of the program; config.app stores it as
// its engine block (WriteEngines / ReadEngines with the block version of that file), and
// the older separate file "engines.db" (magic "KDED", a version word, the block) is still
// read at start-up. Block layout, little-endian: a record count, the records, and the end
// marker; a record is the name (length word and bytes, at most 18), bore, stroke, conrod,
// cylinders c, c pin offsets, firing order, compression ratio, strokes, type, IVC, EVO,
// IVO and EVC (version 3 on), volume method, TDC error, piston factor, and from version 2
// on the custom table (length L, L angles, L volumes).
//
// A block is read into a scratch list, bounded at every count and length by the bytes the
// file has left, and taken only when its end marker matches: a refused block leaves the
// database as it was. The database never holds more records than a block may carry, so
// everything it holds can be written and read back.
//
// Positions are 0-based in list order. GUI thread only; no lock.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/filedata.h"

class wxPGChoices;

inline constexpr uint32_t kEngineDatabaseVersion = 3;  // the block version this program writes
inline constexpr uint32_t kEngineDatabaseMaxEngines = 10000;
inline constexpr uint32_t kEngineBlockEndMarker = 0x44454E45u;  // "ENED" in file order
inline constexpr char kEngineDatabaseMagic[4] = {'K', 'D', 'E', 'D'};

// An EngineData that owns its custom volume table.
class EngineRecord {
 public:
  EngineRecord();  // the EngineData defaults
  explicit EngineRecord(const EngineData& source);
  EngineRecord(EngineRecord&& other) noexcept;
  EngineRecord& operator=(EngineRecord&& other) noexcept;
  EngineRecord(const EngineRecord&) = delete;
  EngineRecord& operator=(const EngineRecord&) = delete;
  ~EngineRecord();

  EngineData& data() { return data_; }
  const EngineData& data() const { return data_; }

 private:
  EngineData data_;
};

class EngineDatabase {
 public:
  EngineDatabase() = default;
  EngineDatabase(const EngineDatabase&) = delete;
  EngineDatabase& operator=(const EngineDatabase&) = delete;

  // The block in the layout of `version` (0 to 3; 0 and 1 are alike). WriteEngines is false without a file, for
  // an unknown version or when a write fails. ReadEngines replaces the records with the
  // block's; false without a file, for an unknown version, a count above 10000, a count or
  // length the rest of the file cannot hold, a short block or a wrong end marker, and then
  // the records are unchanged and the stream stands where the block began.
  bool WriteEngines(FILE* file, uint32_t version) const;
  bool ReadEngines(FILE* file, uint32_t version);

  // Stores the name, then reads a separate engines file. False for an empty name, a file that
  // cannot be opened, a magic other than "KDED", a version above `highest_version`, or a
  // block ReadEngines refuses; the records are then unchanged.
  bool Load(const std::string& name, uint32_t highest_version);

  // Copies of a record: false for a null engine or a position not below the count.
  bool GetEngine(EngineData* destination, uint32_t position) const;
  bool ReplaceEngine(const EngineData* source, uint32_t position);
  // Appends a copy; its position, or -1 for a null source or a database already full.
  int32_t AddEngine(const EngineData* source);
  bool DeleteEngine(uint32_t position);
  uint32_t GetCount() const { return static_cast<uint32_t>(records_.size()); }

  // Appends each record's name with its position as value, in list order.
  void FillChoices(wxPGChoices* choices) const;

  // Appends the records of `other` whose names this database does not hold yet, in their
  // order, while there is room; `other` is left empty.
  void AppendNewNames(EngineDatabase* other);

  std::string file_name;  // of the separately loaded engines file; empty without one
  bool modified = false;

 private:
  std::vector<EngineRecord> records_;
};
