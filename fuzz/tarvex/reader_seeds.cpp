// Writes the seed files of reader_fuzz into the folder given.
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "reader_seed_files.h"

namespace {

void Write(const std::string& folder, const std::string& name, const std::vector<uint8_t>& bytes) {
  // The stream is a temporary, so the file is flushed and closed by the time the call returns.
  std::ofstream(folder + "/" + name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The first block of the id ("##CC", "CN") at or after from.
size_t Find(const std::vector<uint8_t>& bytes, const char* id, size_t from = 0) {
  const size_t n = std::strlen(id);
  for (size_t at = from; at + n <= bytes.size(); ++at)
    if (std::memcmp(bytes.data() + at, id, n) == 0) return at;
  // An absent id gives 0 as well, just like a match at the very start, so the id sought has to be
  // in the bytes.
  return 0;
}

// Patches a copy, so one source file serves several damages. T sets how many bytes are
// overwritten, in the host's byte order, and all of them must lie inside the file.
template <class T>
std::vector<uint8_t> With(std::vector<uint8_t> bytes, size_t at, T value) {
  std::memcpy(bytes.data() + at, &value, sizeof value);
  return bytes;
}

// The damage of files that once opened with values missing or raw and no warning.
void WriteDamaged(const std::string& folder) {
  const std::vector<uint8_t> mdf4 = tvxtest::Mdf4File();
  // Offset 3 is the last letter of the id: "##CC" becomes "##CX".
  Write(folder, "mdf4_conversion_id_changed.mf4", With<char>(mdf4, Find(mdf4, "##CC") + 3, 'X'));
  // The cycle count lies behind the 24-byte block header, six links of 8 bytes and the 8-byte
  // record id: 80 bytes into the block.
  Write(folder, "mdf4_cycles_2e62.mf4", With<uint64_t>(mdf4, Find(mdf4, "##CG") + 24 + 6 * 8 + 8, 1ULL << 62));
  const std::vector<uint8_t> listed = tvxtest::Mdf4Listed();
  const size_t dl = Find(listed, "##DL");
  // The first link, right behind the header, names the next list block; pointing it at its own
  // block makes an endless chain.
  Write(folder, "mdf4_dl_next_to_itself.mf4", With<uint64_t>(listed, dl + 24, dl));
  // Link 0 is the next list, so link 2 is the second data block; 1 << 40 is far beyond the end.
  Write(folder, "mdf4_dl_data_past_the_end.mf4", With<uint64_t>(listed, dl + 24 + 8 * 2, 1ULL << 40));
  Write(folder, "mdf4_dt_behind_the_dl_cut.mf4",
        std::vector<uint8_t>(listed.begin(), listed.begin() + static_cast<std::ptrdiff_t>(listed.size() - 30)));
  const std::vector<uint8_t> mdf3 = tvxtest::Mdf3File(0, 0);
  // The inner search finds the first CN; starting 4 bytes later skips it and yields the second.
  const size_t linear = Find(mdf3, "CN", Find(mdf3, "CN") + 4);
  // A CN block keeps its conversion link at byte 8, after id, size and next link.
  Write(folder, "mdf3_conversion_outside.mdf", With<uint32_t>(mdf3, linear + 8, 0x7FFFFF00u));
  Write(folder, "mdf3_cut_at_half.mdf",
        std::vector<uint8_t>(mdf3.begin(), mdf3.begin() + static_cast<std::ptrdiff_t>(mdf3.size() / 2)));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: reader_seeds <folder>\n";
    return 2;
  }
  // The folder must already exist, as opening a stream creates files but no folders.
  const std::string folder = argv[1];
  Write(folder, "mdf3_intel.mdf", tvxtest::Mdf3File(0, 0));
  Write(folder, "mdf3_motorola_ids.mdf", tvxtest::Mdf3File(1, 1));
  Write(folder, "mdf3_two_ids.mdf", tvxtest::Mdf3File(0, 2));
  Write(folder, "mdf4_conversions.mf4", tvxtest::Mdf4File());
  Write(folder, "mdf4_virtual_master.mf4", tvxtest::Mdf4VirtualMaster());
  Write(folder, "mdf4_listed.mf4", tvxtest::Mdf4Listed());
  WriteDamaged(folder);
  return 0;
}
