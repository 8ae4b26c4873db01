// Writes the seed files of reader_fuzz into the folder given.
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "reader_seed_files.h"

namespace {

void Write(const std::string& folder, const std::string& name, const std::vector<uint8_t>& bytes) {
  std::ofstream(folder + "/" + name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: reader_seeds <folder>\n";
    return 2;
  }
  const std::string folder = argv[1];
  Write(folder, "mdf3_intel.mdf", tvxtest::Mdf3File(0, 0));
  Write(folder, "mdf3_motorola_ids.mdf", tvxtest::Mdf3File(1, 1));
  Write(folder, "mdf3_two_ids.mdf", tvxtest::Mdf3File(0, 2));
  Write(folder, "mdf4_conversions.mf4", tvxtest::Mdf4File());
  Write(folder, "mdf4_virtual_master.mf4", tvxtest::Mdf4VirtualMaster());
  return 0;
}
