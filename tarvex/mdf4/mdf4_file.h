// One open MDF 4 file: checks the identification block, keeps the HD block and loads any
// other block on demand. Loaded blocks belong to the caller.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>

#include "mdf4/blocks.h"
#include "mdf4/direct_file.h"
#include "platform/time_conversion.h"

namespace tarvex {

class MDF4File : public mDirectFile {
 public:
  static constexpr uint64_t kIdentificationSize = 64;

  MDF4File() = default;
  ~MDF4File() override { MDF4File::Close(); }

  bool Open(const std::filesystem::path& path, bool read_write = false, bool mapped = false);
  // Writes a modified HD block back first.
  void Close() override;

  M4HDBlock& GetHDBlock() { return hd_; }
  uint16_t GetVersion() const { return version_; }

  // True when 24 bytes were read at offset (not 0) and they begin with "##".
  bool ReadBlockHeader(uint64_t offset, m4BlockHeader& header);
  // The block found at offset, read completely, or null.
  std::unique_ptr<m4Block> LoadBlock(uint64_t offset);
  // The block that link index of parent points to; expected_id 0 accepts any kind.
  std::unique_ptr<m4Block> LoadLinkedBlock(const m4Block& parent, uint32_t index, uint16_t expected_id);
  // Why a link to offset names no block that can be read, for a damage report ("points past
  // the end of the file"); for a readable block, that it is of another kind than expected.
  const char* WhyUnreadable(uint64_t offset);

  // Writing: a link at file position that is to name value once the data it names is in
  // the file. Patches of value 0 are not written.
  void AddLinkPatch(uint64_t position, uint64_t value) { link_patches_[position] = value; }
  const std::map<uint64_t, uint64_t>& GetLinkPatches() const { return link_patches_; }
  bool WriteLinkPatches();

 private:
  uint8_t identification_[kIdentificationSize] = {};
  M4HDBlock hd_;
  std::map<uint64_t, uint64_t> link_patches_;
  uint16_t version_ = 0;
};

// The HD start time as a Windows FILETIME count (100 ns since 1601); a time that the
// offsets would move before 1970 is clamped to 1970.
void HDTimeToFileTime(const m4HDRecord& record, uint64_t& file_time);
bool HDTimeToSystemTime(const m4HDRecord& record, platform::SystemTime& system_time);

}  // namespace tarvex
