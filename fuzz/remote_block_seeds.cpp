// Writes the seeds of remote_block_fuzzer into the folder named on the command line: AK
// frames good and bad, a unit's hardware block, a configuration block of the blank
// configuration with settings of its own, and each block cut inside its header, its records
// and its lists, with a wrong marker and with size 0.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "analysis/analysis_types.h"
#include "comms/remote_blocks.h"
#include "daq/daq_file.h"
#include "daq/daq_file_io.h"
#include "daq/daq_structure.h"
#include "daq/records.h"
#include "util/little_endian.h"

namespace {

namespace fs = std::filesystem;

void WriteSeed(const fs::path& folder, const std::string& name, uint8_t mode, const std::vector<uint8_t>& bytes) {
  std::ofstream out(folder / name, std::ios::binary);
  out.put(char(mode));
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Every seed of one block: whole, and cut at each of `cuts`.
void WriteCuts(const fs::path& folder, const std::string& stem, uint8_t mode, const std::vector<uint8_t>& block,
               const std::vector<std::size_t>& cuts) {
  WriteSeed(folder, stem, mode, block);
  for (std::size_t cut : cuts) {
    if (cut < block.size())
      WriteSeed(folder, stem + "_cut" + std::to_string(cut), mode,
                std::vector<uint8_t>(block.begin(), block.begin() + std::ptrdiff_t(cut)));
  }
}

std::vector<uint8_t> HardwareBlock() {
  DAQStructure unit;
  auto* can = kordal::daq::NewRecord<CANHardwareChannel>();
  can->vendor = 6;
  can->name = "ETAS ES581.4 CAN1";
  std::snprintf(can->location, sizeof can->location, "ETAS://ES581.4/1234/CAN1");
  can->fdCapable = true;
  unit.can_hardware = can;
  auto* device = kordal::daq::NewRecord<DAQDeviceInfo>();
  device->vendor = DEVICE_NIDAQMX;
  std::snprintf(device->name, sizeof device->name, "Dev1");
  kordal::daq::AppendChannelInfo(&device->ai_channels, "Dev1/ai0", 5);
  kordal::daq::AppendChannelInfo(&device->timebases, "/Dev1/100MHzTimebase", 100000);
  unit.devices = device;
  std::vector<uint8_t> block = kordal::comms::BuildHardwareBlock(&unit);
  FreeDAQConfig(&unit);
  return block;
}

std::vector<uint8_t> ConfigBlock(const fs::path& folder, uint32_t marker) {
  DAQStructure sent;
  sent.cycles = 321;
  sent.ak_protocol = 2;
  sent.ak_port = 22221;
  const std::string path = (folder / "sent.daq.tmp").string();
  SaveDAQConfig(&sent, path, kordal::daq::kDAQFileVersion);
  FreeDAQConfig(&sent);
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  fs::remove(path);
  std::vector<uint8_t> block(8 + file.size());
  kordal::PutU32LE(block.data(), marker);
  kordal::PutU32LE(block.data() + 4, uint32_t(file.size()));
  std::copy(file.begin(), file.end(), block.begin() + 8);
  return block;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: remote_block_seeds FOLDER\n");
    return 2;
  }
  const fs::path folder = argv[1];
  fs::create_directories(folder);
  Initialise_Analysis_Types();
  const std::string frames =
      "\x02_SREM\x03\x02_ECMD one two three\x03\x02SREM\x03x\x02_ESPC 100\x03\x02_" + std::string(99, 'x') + "\x03";
  WriteSeed(folder, "frames", 0, std::vector<uint8_t>(frames.begin(), frames.end()));
  // Cuts in the marker, the CAN count, a CAN record, the device count, the device, its lists.
  WriteCuts(folder, "hardware", 1, HardwareBlock(), {2, 6, 600, 1106, 1110, 1800, 1752, 1760, 2100});
  const std::vector<uint8_t> config = ConfigBlock(folder, kordal::comms::kBlockMarker);
  WriteCuts(folder, "config", 2, config, {3, 6, 8, 100, config.size() - 1});
  WriteSeed(folder, "config_download_marker", 2, ConfigBlock(folder, kordal::comms::kDownloadMarker));
  std::vector<uint8_t> empty(8);
  kordal::PutU32LE(empty.data(), kordal::comms::kBlockMarker);
  WriteSeed(folder, "config_empty", 2, empty);
  return 0;
}
