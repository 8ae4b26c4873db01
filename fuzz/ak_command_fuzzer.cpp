// The AK command server answering any bytes as a test bed's requests: `ak_process` over a
// stream of them until it is used up. The first byte sets the server's state: bits 0-1 the
// dialect (base, d2t, Tornado), bit 2 remote control, bit 3 a recording running, bit 4 the
// run (running or offline), bit 5 the low-speed log open, bit 6 remote logging channels. No
// main window takes the run requests, so they are refused. The recording file lives in a
// scratch folder of its own. Rules (a broken one aborts, saying which): the recording file
// never leaves its folder, the error status stays within 0 to 9, the comment within 80
// characters.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "analysis/analysis_types.h"
#include "comms/ak_server.h"
#include "daq/daq_structure.h"
#include "daq/records.h"
#include "fuzz_folder.h"
#include "fuzz_reports.h"
#include "tests/support/memory_stream.h"

namespace {

constexpr int32_t kDialects[] = {2, 3, 4, 2};

[[noreturn]] void Finding(const char* rule) {
  std::fprintf(stderr, "ak_command_fuzzer: %s\n", rule);
  std::abort();
}

std::filesystem::path Folder() { return Fuzz_Folder("kordal_ak_command_fuzz"); }

void SetUp(DAQStructure* daq, uint8_t state) {
  daq->ak_protocol = kDialects[state & 3];
  daq->ak_control = state & 4 ? 1 : 0;
  daq->recording_active = state & 8 ? 1 : 0;
  daq->daq_status = state & 16 ? DAQ_RUNNING : DAQ_OFFLINE;
  daq->ls_log_state = state & 32 ? LS_LOG_LOGGING : LS_LOG_STOPPED;
  daq->cycles = 50;
  daq->config_busy = 0;
  daq->recording_file = (Folder() / "data.001").string();
  if (state & 64) {
    for (const char* name : {"PMAX", "IMEP"}) {
      auto* channel = kordal::daq::NewRecord<LSLogChannel>();
      channel->name = name;
      channel->units = "bar";
      channel->statistic = 22;
      kordal::daq::AppendRecord(&daq->remote_channels, channel);
    }
  }
}

void CheckRules(const DAQStructure& daq) {
  if (std::filesystem::path(daq.recording_file).parent_path() != Folder())
    Finding("the recording file left its folder");
  if (daq.ak_error_status.load() > 9) Finding("the error status went past 9");
  if (daq.recording_comment.size() > 80 * 4) Finding("the comment is longer than 80 characters");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Fuzz_Reports();
  Initialise_Analysis_Types();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  DAQStructure daq;
  SetUp(&daq, data[0]);
  MemoryStream stream(std::vector<uint8_t>(data + 1, data + size));
  kordal::comms::AKServerContext context;
  context.settings.config_path = (Folder() / "config.daq").string();
  context.settings.remote_path = (Folder() / "remote.daq").string();
  context.sleep = [](uint32_t) {};
  // Each request reads at least a byte of the stream; the bound only guards against a reader
  // that stops taking any.
  for (size_t pass = 0; pass <= size && stream.Unread() > 0 && stream.IsConnected(); ++pass) {
    kordal::comms::ak_process(&daq, &stream, context);
    CheckRules(daq);
  }
  FreeDAQConfig(&daq);
  return 0;
}
