// Opens any input as a DBC file and walks all that the DBC class offers: every label found
// again, every signal filled and its range asked, every message decoded from a fixed frame.
// A malformed file must fail to open or load with defaults, never crash, read out of bounds
// or allocate without bound.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "can/can_signal_codec.h"
#include "can/dbc.h"
#include "fuzz_folder.h"
#include "fuzz_reports.h"

namespace {

std::string InputPath() { return (Fuzz_Folder("kordal_dbc_fuzz") / "input.dbc").string(); }

void WalkMessage(const DBC& dbc, DBCMessage message) {
  static const uint8_t kFrame[8] = {0xA5, 0x5A, 0xFF, 0x00, 0x81, 0x7E, 0x01, 0x80};
  for (const std::string& name : dbc.GetSignalNames(message)) {
    CANSignal record{};
    if (!dbc.GetSignalInfo(dbc.FindSignal(message, name), &record)) std::abort();  // a listed name is found
    double minimum = 0, maximum = 0;
    can_signal_range(&record, &minimum, &maximum);
    can_decode_signal(kFrame, &record);
    uint8_t frame[8] = {};
    const uint64_t raw = ~uint64_t{0};
    can_encode_signal(frame, &raw, record.start_bit, record.length, record.byte_order == 1);
  }
  CANSignal multiplexer{};
  dbc.GetMultiplexer(message, &multiplexer);
  dbc.DecodeMessage(message, 3, kFrame);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Fuzz_Reports();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = InputPath();
  Fuzz_Write(path, data, size);
  DBC dbc;
  if (!dbc.Open(path)) return 0;
  for (const std::string& label : dbc.GetMessageList()) {
    const DBCMessage message = dbc.FindMessage(label);
    if (message == nullptr) std::abort();  // every listed label is found
    WalkMessage(dbc, message);
  }
  return 0;
}
