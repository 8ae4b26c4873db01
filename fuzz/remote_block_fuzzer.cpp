// The frames and binary blocks of the remote-unit link read from any bytes. The first byte
// chooses the reader; the rest is the stream:
//  0: AK frames read one after another until the stream ends: an accepted code has four
//     characters and, with its rest, fits a frame; each is answered with ak_write, whose frame
//     is never longer than 100 bytes;
//  1: a hardware block read by the controller: a refused block leaves the lists it was given
//     as they were; an accepted one, sent again, reads back to the same block;
//  2: a configuration block sent to a unit: a refused block leaves the unit's record (it saves
//     the same bytes) and its config.daq as they were; a taken one keeps the unit's AK
//     protocol, port and CAN identifier, its vendor and its remote logging channels.
// A broken rule aborts the run (a finding), saying which.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "analysis/analysis_types.h"
#include "comms/ak_frames.h"
#include "comms/remote_blocks.h"
#include "daq/daq_file.h"
#include "daq/daq_file_io.h"
#include "daq/daq_structure.h"
#include "daq/records.h"
#include "fuzz_folder.h"
#include "fuzz_reports.h"
#include "tests/support/memory_stream.h"

namespace {

using namespace kordal::comms;

std::string Path(const char* name) { return (Fuzz_Folder("kordal_remote_block_fuzz") / name).string(); }

[[noreturn]] void Finding(const char* rule) {
  std::fprintf(stderr, "remote_block_fuzzer: %s\n", rule);
  std::abort();
}

void ReadFrames(MemoryStream* stream) {
  std::string code, rest;
  while (stream->Unread() > 0) {
    if (!ak_read(stream, &code, &rest, 1000, stream->Clock())) continue;
    if (code.size() != 4 || code.size() + rest.size() + 4 > kAKFrameBytes)
      Finding("a frame beyond its bounds was read");
    MemoryStream reply;
    if (!ak_write(&reply, code, 0, 0, rest) || reply.written.size() > kAKFrameBytes)
      Finding("a reply beyond 100 bytes was written");
  }
}

// The block of the lists, through a record that lends them for the build.
std::vector<uint8_t> BlockOf(const RemoteHardware& hardware) {
  DAQStructure lender;
  lender.can_hardware = hardware.can;
  lender.devices = hardware.devices;
  std::vector<uint8_t> block = BuildHardwareBlock(&lender);
  lender.can_hardware = nullptr;
  lender.devices = nullptr;
  return block;
}

void ReadHardware(MemoryStream* stream) {
  RemoteHardware hardware;
  hardware.can = kordal::daq::NewRecord<CANHardwareChannel>();
  hardware.can->name = "before";
  const CANHardwareChannel* before = hardware.can;
  if (!ReadHardwareBlock(stream, &hardware)) {
    if (hardware.can != before || hardware.can->name != "before" || hardware.devices != nullptr)
      Finding("a refused hardware block changed the lists");
  } else {
    const std::vector<uint8_t> first = BlockOf(hardware);
    MemoryStream again(first);
    RemoteHardware second;
    if (!ReadHardwareBlock(&again, &second) || BlockOf(second) != first)
      Finding("an accepted hardware block does not read back the same");
    FreeRemoteHardware(&second);
  }
  FreeRemoteHardware(&hardware);
}

// The unit every configuration block is sent to.
struct Unit {
  Unit() {
    daq.vendor = VENDOR_NIDAQMX;
    daq.cycles = 50;
    daq.ak_protocol = 3;
    daq.ak_port = 2001;
    daq.ak_can_id = 0x123;
    auto* channel = kordal::daq::NewRecord<LSLogChannel>();
    channel->name = "UNIT_OWN";
    daq.remote_channels = channel;
  }
  ~Unit() { FreeDAQConfig(&daq); }
  std::vector<uint8_t> Image() {
    const std::string path = Path("image.daq");
    if (!SaveDAQConfig(&daq, path, kordal::daq::kDAQFileVersion)) Finding("the unit could not be saved");
    std::vector<uint8_t> bytes = Fuzz_Read(path);
    std::remove(path.c_str());
    std::remove((path + ".bak").c_str());
    return bytes;
  }
  DAQStructure daq;
};

void SendConfiguration(MemoryStream* stream) {
  static const std::vector<uint8_t> before = Unit().Image();
  const std::string config = Path("config.daq");
  Fuzz_Write(config, "previous", 8);
  Unit unit;
  if (ak_config_response(stream, &unit.daq, config) != 0) {
    if (unit.Image() != before || Fuzz_Read(config) != std::vector<uint8_t>{'p', 'r', 'e', 'v', 'i', 'o', 'u', 's'})
      Finding("a refused configuration block changed the unit");
    return;
  }
  if (unit.daq.ak_protocol != 3 || unit.daq.ak_port != 2001 || unit.daq.ak_can_id != 0x123 ||
      unit.daq.vendor != VENDOR_NIDAQMX || unit.daq.remote_channels == nullptr ||
      unit.daq.remote_channels->name != "UNIT_OWN" || unit.daq.remote_channels->next != nullptr)
    Finding("a taken configuration changed the unit's own link settings");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Fuzz_Reports();
  Initialise_Analysis_Types();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  MemoryStream stream(std::vector<uint8_t>(data + 1, data + size));
  switch (data[0] % 3) {
    case 0: ReadFrames(&stream); break;
    case 1: ReadHardware(&stream); break;
    default: SendConfiguration(&stream); break;
  }
  return 0;
}
