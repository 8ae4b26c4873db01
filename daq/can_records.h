#pragma once
// The CAN records that the acquisition configuration keeps and stores: channel selections
// with their bus values, output messages with their signals, and the detected CAN
// hardware channels. The CAN bus layer drives the hardware with them; it sits above the
// configuration, so the records live here.
//
// Lists are singly linked and owned by the DAQStructure; nodes come from NewRecord
// (daq/records.h). The free routines accept null heads and leave every head empty.
#include <cstddef>
#include <cstdint>
#include <string>

struct FileData;

inline constexpr uint32_t kCANExtendedIdentifier = 0x80000000u;  // bit 31: 29-bit identifier

// Codes of a signal's data type and source data type.
enum CANDataType : uint32_t {
  CAN_DATA_FLOAT = 2,
  CAN_DATA_UINT32 = 3,
  CAN_DATA_INT32 = 4,
  CAN_DATA_DOUBLE = 5,
};

// Where a signal's value comes from.
enum CANSourceKind : uint32_t {
  CAN_SOURCE_RAW_CHANNEL = 1,
  CAN_SOURCE_ANALYSIS_RESULT = 2,
  CAN_SOURCE_PARAMETER = 3,
  CAN_SOURCE_ENGINE_PARAMETER = 4,
};

// A configured CAN channel: vendor code, channel number and display name.
struct CANChannelSelection {
  uint32_t vendor = 0;
  uint32_t channel = 0;
  std::string name;  // UTF-8
};

struct CANSignal {
  char name[64];
  char unit[10];
  char comment[256];
  uint32_t source_kind;  // CANSourceKind
  uint32_t source_channel_index;
  char source_channel_name[64];
  uint32_t type_index;
  char type_name[64];   // analysis-type identifier
  uint32_t value_form;  // 2 single value, 3 array element by source channel index
  uint32_t start_bit;
  uint32_t length;            // bits; 0 for the multiplexer signal of a frame without one
  uint32_t data_type;         // CANDataType sent
  uint32_t source_data_type;  // CANDataType of the source
  int32_t multiplex_value;    // -1 none
  uint8_t byte_order;         // 1 Motorola, 0 Intel
  float factor;
  float offset;
  int32_t statistic;  // -1 none; modulo 20 picks a CycleStatistics field
  // Run time: the resolved source, its latest value and whether that is new. The source
  // resolution fills `source_data` with f32, u32 or i32 data as `source_data_type` says and
  // `value_form` with its layout; null while the source is unresolved.
  FileData* source_file;
  const void* source_data;
  double last_value;
  uint8_t updated;
  // One-shot marker of the output message list: the row of a signal marked 1 is selected at
  // the list's next refill, which clears the marker.
  uint8_t selected;
  CANSignal* next;
};

struct CANOutputMessage {
  uint32_t identifier;  // kCANExtendedIdentifier set for a 29-bit identifier
  char name[64];
  CANSignal* signals;
  double max_interval;  // ms between sends at most
  // Run time: microsecond clock of the last send (output thread) and of the last receive
  // (input thread).
  uint64_t last_send;
  uint64_t last_receive;
  CANSignal multiplexer;  // of a CAN input frame; length 0: no multiplexer
  CANOutputMessage* next;
};

inline constexpr size_t kCANLocationSize = 1024;

// One detected CAN channel.
struct CANHardwareChannel {
  uint32_t vendor = 0;                   // the vendor codes of can/can_drivers.h
  uint32_t channel = 0;                  // the channel number within its vendor, which opening the channel uses
  std::string name;                      // display name, matched by can_find_hardware
  char location[kCANLocationSize] = {};  // the ETAS controller's URI; empty for every other vendor
  bool fdCapable = false;
  CANHardwareChannel* next = nullptr;
};

// Frees every message with its signal list and empties the head. Nothing for a null
// reference; a second call on the emptied head does nothing.
void can_free_message_list(CANOutputMessage** head);
// Makes `to` a copy of `from` with a signal list of its own; `to->next` becomes null. `to`'s
// earlier signal list is not freed: pass a fresh or emptied record. Nothing when either
// pointer is null or both are the same.
void can_copy_message(const CANOutputMessage* from, CANOutputMessage* to);
// Sets `*to` to a new list with a copy of every message of `from`, in order, each with a
// signal list of its own (null for an empty source). `*to`'s earlier list is not freed.
// Nothing for a null reference.
void can_copy_message_list(const CANOutputMessage* from, CANOutputMessage** to);
// Copies every field of a signal, the texts bounded by their arrays and terminated, and sets
// `to->next` to null. Nothing when either pointer is null or both are the same.
void can_copy_signal(const CANSignal* from, CANSignal* to);

namespace kordal::daq {

// Frees a signal list and empties the head.
void FreeCANSignalList(CANSignal** head);
// A new list with a copy of every signal of `from`, in order (null for an empty list).
CANSignal* CopyCANSignalList(const CANSignal* from);
// Frees the CAN hardware list and empties the head.
void FreeCANHardwareList(CANHardwareChannel** head);

}  // namespace kordal::daq
