/*
 * Opens an MDF 4 file by checking its identification bytes and loading its HD block, then turns
 * file offsets into block objects on demand. A link runs through LoadLinkedBlock to LoadBlock,
 * which reads the header, picks the class by its id and lets the new object read itself. Link
 * patches gather in a map until WriteLinkPatches writes them, which must come before Close, since
 * Close drops them. The time functions at the end use only the HD record.
 */
#include "mdf4/mdf4_file.h"

#include <cstring>
#include <new>

namespace tarvex {

namespace {

constexpr uint16_t kFirstMdf4Version = 400;

std::unique_ptr<m4Block> NewBlockFor(uint16_t id) {
  using namespace m4id;
  switch (id) {
    case DT:
    case DV:
    case DI:
    case RD:
    case RV:
    case RI:
    // These seven kinds share one class, so the object is told its id.
    case SD: return std::make_unique<M4DataBlock>(id, 0);
    case TX: return std::make_unique<M4TXBlock>();
    case MD: return std::make_unique<M4MDBlock>();
    case DZ: return std::make_unique<M4DZBlock>();
    case DL: return std::make_unique<M4DLBlock>();
    case LD: return std::make_unique<M4LDBlock>();
    case HL: return std::make_unique<M4HLBlock>();
    case SR: return std::make_unique<M4SRBlock>();
    case SI: return std::make_unique<M4SIBlock>();
    case CH: return std::make_unique<M4CHBlock>();
    case FH: return std::make_unique<M4FHBlock>();
    case CA: return std::make_unique<M4CABlock>();
    case CC: return std::make_unique<M4CCBlock>();
    case CN: return std::make_unique<M4CNBlock>();
    case AT: return std::make_unique<M4ATBlock>();
    case DG: return std::make_unique<M4DGBlock>(0);
    case EV: return std::make_unique<M4EVBlock>(0);
    case CG: return std::make_unique<M4CGBlock>(0, false, 410);
    default: return nullptr;
  }
}

}  // namespace

// An unfinalized file ("UnFinMF ") or an MDF 3 file is refused.
bool MDF4File::Open(const std::filesystem::path& path, bool read_write, bool mapped) {
  bool opened = read_write ? OpenReadWrite(path) : OpenRead(path, mapped);
  if (!opened) return false;
  bool valid = Read(0, kIdentificationSize, identification_) && std::memcmp(identification_, "MDF     ", 8) == 0;
  if (valid) {
    // The version is a 16-bit number at byte 28, for example 410 for 4.10.
    std::memcpy(&version_, identification_ + 28, sizeof version_);
    valid = version_ >= kFirstMdf4Version;
  }
  try {
    // Runs only once the identification has passed; running out of memory counts as a failed open.
    valid = valid && hd_.Load(this);
  } catch (const std::bad_alloc&) {
    valid = false;
  }
  if (!valid) Close();
  return valid;
}

// The HD block and the patches belong to this file only: neither may reach the next one
// opened, even when writing them back failed.
void MDF4File::Close() {
  // Flush comes before the base class closes the file, while it can still be written.
  if (IsOpen()) hd_.Flush();
  hd_.SetModified(false);
  link_patches_.clear();
  mDirectFile::Close();
}

bool MDF4File::WriteLinkPatches() {
  // Patches go out in file order, and the first failed write ends the loop with the earlier ones
  // already written. The map is kept, so another call writes them all again.
  for (const auto& [position, value] : link_patches_)
    if (value != 0 && !Write(position, sizeof value, &value)) return false;
  return true;
}

bool MDF4File::ReadBlockHeader(uint64_t offset, m4BlockHeader& header) {
  return offset != 0 && Read(offset, sizeof header, &header) && header.HasMarker();
}

// The HD block is read only by Open, so an HD id gives null here.
std::unique_ptr<m4Block> MDF4File::LoadBlock(uint64_t offset) {
  m4BlockHeader header;
  if (!ReadBlockHeader(offset, header)) return nullptr;
  try {
    std::unique_ptr<m4Block> block = NewBlockFor(header.id);
    if (!block || !block->Read(this, offset, header)) return nullptr;
    return block;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

std::unique_ptr<m4Block> MDF4File::LoadLinkedBlock(const m4Block& parent, uint32_t index, uint16_t expected_id) {
  std::unique_ptr<m4Block> block = LoadBlock(parent.GetLink(index));
  // The block has been read in full by now; one of the wrong kind is freed here.
  if (block && expected_id != 0 && block->GetId() != expected_id) return nullptr;
  return block;
}

const char* MDF4File::WhyUnreadable(uint64_t offset) {
  if (offset >= GetSize()) return "points past the end of the file";
  m4BlockHeader header;
  if (!ReadBlockHeader(offset, header)) return "names no block of its kind";
  if (!BlockFitsFile(header, offset, GetSize())) return "names a block that runs past the end of the file";
  return "names no block of its kind";
}

void HDTimeToFileTime(const m4HDRecord& record, uint64_t& file_time) {
  constexpr int64_t kNsPerMinute = 60'000'000'000;
  constexpr uint8_t kOffsetsValid = 0x02;
  uint64_t t = record.start_time_ns;
  if (record.time_flags & kOffsetsValid) {
    int64_t shift = (int64_t{record.tz_offset_min} + record.dst_offset_min) * kNsPerMinute;
    // Negating as unsigned keeps the subtraction below in unsigned arithmetic.
    uint64_t magnitude = shift < 0 ? 0 - static_cast<uint64_t>(shift) : static_cast<uint64_t>(shift);
    // With a shift of -60 minutes, a start 30 minutes after 1970 gives 0 rather than wrapping
    // round.
    t = shift >= 0 ? t + magnitude : (magnitude > t ? 0 : t - magnitude);
  }
  // Whole 100 ns units only: 250 ns becomes 2 before the epoch difference is added.
  file_time = t / 100 + platform::kFileTimeUnixEpoch;
}

bool HDTimeToSystemTime(const m4HDRecord& record, platform::SystemTime& system_time) {
  uint64_t file_time = 0;
  HDTimeToFileTime(record, file_time);
  return platform::FileTimeToSystemTime(file_time, system_time);
}

}  // namespace tarvex
