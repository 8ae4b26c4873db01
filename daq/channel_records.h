#pragma once
// The channel records of the acquisition configuration: the DAQChannel of `daq_channels`
// with its defaults and code tables, the low-speed LSChannel (inputs, outputs and an
// alarm's digital output), the VISION and CAN input channels, and the low-speed log and
// remote logging LSLogChannel.
//
// DAQChannel, LSChannel, VisionChannel and CANInputChannel are plain, trivially copyable
// records with fixed text fields (NUL-terminated, UTF-8); LSLogChannel holds three
// strings. Every list is singly linked and owned by its DAQStructure; nodes come from
// NewRecord (daq/records.h) and go back through the list free routines below, which take
// null heads and leave every head empty. Nothing here reports a message.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <type_traits>

#include "analysis/abscissa.h"
#include "analysis/analysis_settings.h"
#include "analysis/filters.h"
#include "daq/can_records.h"

struct DAQStructure;

// ---- Code tables ---------------------------------------------------------------------

enum DAQInputType : int32_t {
  INPUT_ANALOGUE = 1,
  INPUT_DIGITAL = 2,
  INPUT_THERMOCOUPLE = 3,
  INPUT_FREQUENCY = 4,
  INPUT_PWM = 5,
};

// NI-DAQmx terminal configurations as bits (as in a device's channel list).
enum TerminalConfig : int32_t {
  TERMINAL_RSE = 1,
  TERMINAL_NRSE = 2,
  TERMINAL_DIFFERENTIAL = 4,
  TERMINAL_PSEUDO_DIFFERENTIAL = 8,
};

// How `slope` and `offset` were obtained.
enum GainType : int32_t {
  GAIN_SLOPE_OFFSET = 1,
  GAIN_CHARGE_AMP = 2,
  GAIN_VOLTAGE_OFFSET = 3,
};

inline constexpr int32_t kFirstInputRange = 1;  // "+/- 10V"
inline constexpr int32_t kLastInputRange = 22;  // "+/- 1.25V"
inline constexpr std::size_t kInputRangeNameSize = 256;

// Trigger pattern codes of `trigger_type`. The channel editor shows the extra-gap variants
// as these bits above the code; the configuration keeps them in `triple_gap_sync` and
// `double_gap_sync`.
enum TriggerPattern : uint32_t {
  TRIGGER_NONE = 1,
  TRIGGER_DIGITAL = 2,
  TRIGGER_1_MISSING_TOOTH = 3,
  TRIGGER_2_MISSING_TEETH = 4,
  TRIGGER_4_MINUS_1_CAM = 5,
  TRIGGER_4_PLUS_2_CAM = 6,
  TRIGGER_1_PULSE_CAM_FIRST_REV = 7,
  TRIGGER_BOSCH_QUICK_START = 8,
  TRIGGER_1_PULSE_CAM_SECOND_REV = 9,
  TRIGGER_3_MISSING_TEETH = 10,
  TRIGGER_1_CLOCK_TOOTH = 11,
  TRIGGER_ANALOGUE = 12,
};
inline constexpr uint32_t kTriggerTripleGapVariant = 0x10000;
inline constexpr uint32_t kTriggerDoubleGapVariant = 0x20000;

// NI-DAQmx edge values of `clock_edge`, `trigger_edge` and `sim_tooth_edge`.
enum DAQEdge : uint32_t { EDGE_FALLING = 10171, EDGE_RISING = 10280 };

// `clock_type` (the abscissa codes).
enum ClockType : uint32_t { CLOCK_CRANK_ANGLE = 1, CLOCK_TIME = 3 };

// ---- DAQChannel ----------------------------------------------------------------------

struct DAQChannel {
  char name[64];
  char units[10];
  char description[256];
  uint32_t cylinder;  // 1..16; 0 = not a cylinder channel
  uint32_t device_serial;
  uint32_t channel_number;
  uint32_t daq_position;  // run time: place in the combined NI-DAQmx scan
  char physical_channel[256];
  int32_t terminal_config;  // TerminalConfig
  float slope;              // value = raw x slope + offset
  float offset;
  float transducer_gain;  // sensor sensitivity behind `slope`
  float charge_amp_gain;  // charge amplifier gain behind `slope`
  float tdc_offset;       // degrees
  uint32_t type;          // ChannelType
  int32_t gain_type;      // GainType
  int32_t range;          // input-range code, InputRangeName
  FilterConfig filter;
  DigitalConfig digital;
  int32_t input_type;  // DAQInputType
  Abscissa abscissa;
  OffsetConfig offset_config;
  SOCConfig soc_config;
  CamConfig cam_config;
  uint32_t samples_per_cycle;      // the sum of the abscissa's block sample counts
  uint32_t* reference_template;    // run time, malloc'ed, owned by the node
  uint32_t task_index;             // run time: NI-DAQmx task of the channel
  FilterState acquisition_filter;  // run time: the acquisition's filter of the channel
  DAQChannel* next;
};
static_assert(std::is_trivially_copyable_v<DAQChannel>);

// Zeroes the whole node and sets the defaults of a new channel (its start-of-combustion
// fixed value from the configuration's analysis settings). False, doing nothing, when
// either pointer is null. The node's earlier contents are not freed: it may be garbage.
bool InitialiseDAQChannel(DAQStructure* daq, DAQChannel* channel);

// Copies the text of an input-range code (at most kInputRangeNameSize bytes with the
// terminator): "+/- 10V" for 1 to "+/- 1.25V" for 22, "Unknown" for any other code.
// Nothing for a null text.
void InputRangeName(int32_t code, char* text);

// Sets *value to `substitute` when it lies below `minimum` or above `maximum`; nothing
// for a null pointer.
void ReplaceOutOfRange(uint32_t* value, uint32_t minimum, uint32_t maximum, uint32_t substitute);

// ---- LSChannel -----------------------------------------------------------------------

inline constexpr uint32_t kLSCoefficients = 10;

enum LSInputKind : uint32_t {
  LS_ANALOGUE = 1,
  LS_DIGITAL = 2,
  LS_THERMOCOUPLE = 3,
  LS_FREQUENCY = 4,
};

struct LSChannel {
  char name[64];
  char units[10];
  char description[256];
  uint32_t device_serial;
  uint32_t task_position;    // position within its NI-DAQmx task (an output: its line)
  uint32_t terminal_config;  // analogue: TerminalConfig; thermocouple: thermocouple type
  uint32_t range;            // analogue: input-range code; thermocouple: temperature units
  uint32_t coefficient_count;
  float coefficients[kLSCoefficients];  // value = c0 + c1 x + c2 x^2 ...
  uint32_t type;                        // ChannelType
  FilterConfig filter;
  DigitalConfig digital;
  char physical_channel[256];
  char physical_channel2[256];
  uint32_t segment;
  uint32_t input_kind;  // LSInputKind
  // The value an output channel sends (the codes of a CAN signal's source).
  uint32_t source_kind;
  char source_channel_name[64];
  char type_name[64];
  int32_t statistic;
  // Run time: the resolved source and value, their indices and the low-speed threads'
  // wait objects.
  FileData* source_file;
  const float* value;
  uint32_t source_channel_index;
  uint32_t type_index;
  std::mutex* mutex;
  std::condition_variable* condition;
  LSChannel* next;
};
static_assert(std::is_trivially_copyable_v<LSChannel>);

// Copies every member except the output source (source kind, channel and type names,
// statistic selector); the run-time pointers and the link are copied as they stand.
// Nothing when either pointer is null.
void CopyLSChannel(const LSChannel* from, LSChannel* to);

// ---- VISION and CAN input channels ---------------------------------------------------

struct VisionChannel {
  char name[64];
  char description[256];  // the VISION data item's comment
  char units[10];
  char device[1024];
  char data_item[1024];
  uint32_t variable_type;  // 20, 21 or 30
  uint32_t rate_code;      // position in the recorder rate list + 2
  uint32_t segment;
  void* links[3];  // run time: the VISION thread's links
  VisionChannel* next;
};
static_assert(std::is_trivially_copyable_v<VisionChannel>);

struct CANInputChannel {
  char name[64];
  char units[10];
  char description[256];
  float factor;
  float offset;
  uint32_t data_type;  // CANDataType of the raw value
  uint32_t segment;
  CANSignal signal;          // the decoding signal
  CANOutputMessage message;  // the frame; its multiplexer signal, no signal list
  CANInputChannel* next;
};
static_assert(std::is_trivially_copyable_v<CANInputChannel>);

namespace kordal::daq {

// The recorder rates the channel editor offers for a VISION channel, in its order; a
// channel's `rate_code` is the position in this list plus kFirstVisionRateCode.
inline constexpr const char* kVisionRateNames[] = {
    "1 ms",  "2 ms",   "5 ms",    "10 ms",   "20 ms",   "50 ms",   "100 ms",  "200 ms",  "500 ms",  "1 sec",  "2 sec",
    "5 sec", "10 sec", "Event 1", "Event 2", "Event 3", "Event 4", "Event 5", "Event 6", "Event 7", "Event 8",
    "Event 9"};
inline constexpr uint32_t kFirstVisionRateCode = 2;

// The `variable_type` stored for a VISION data item of VISION's item type: 20, 21 and 30
// for item types 3, 4 and 7, 20 for any other.
uint32_t VisionVariableType(uint32_t item_type);

}  // namespace kordal::daq

// ---- LSLogChannel --------------------------------------------------------------------

// A low-speed log or remote logging item.
struct LSLogChannel {
  std::string name;  // UTF-8
  std::string units;
  std::string description;
  uint32_t data_type = 0;  // CANDataType in which the value is written
  uint32_t source_kind = 0;
  uint32_t source_channel_index = 0;
  char source_channel_name[64] = {};
  uint32_t type_index = 0;
  char type_name[64] = {};
  int32_t statistic = 0;  // -1 none
  uint32_t value_form = 0;
  uint32_t icon = 0;  // image index in the log list
  uint8_t selected = 0;
  // Run time: the live value (element type `data_type`, layout `value_form`) and the
  // resolved source.
  const void* value = nullptr;
  FileData* source_file = nullptr;
  LSLogChannel* next = nullptr;
};

namespace kordal::daq {

// Input kinds other than analogue (frequency and PWM included) count as digital.
inline bool IsAnalogueChannel(const DAQChannel& channel) { return channel.input_type == INPUT_ANALOGUE; }
// Counts the analogue and the other channels of a list (either output may be null).
void CountDAQChannels(const DAQChannel* list, uint32_t* analogue, uint32_t* digital);

// Text of a code of the tables above; "" for a code outside its table.
const char* InputTypeName(int32_t code);
const char* TerminalConfigName(int32_t code);
const char* GainTypeName(int32_t code);
const char* TriggerPatternName(uint32_t code);
const char* EdgeName(uint32_t code);
const char* ClockTypeName(uint32_t code);

// Release what a node owns (the abscissa tables, the reference template and the
// acquisition filter's buffers), then the node, for every node of the list.
void FreeDAQChannelList(DAQChannel** head);
void FreeLSChannelList(LSChannel** head);
void FreeVisionChannelList(VisionChannel** head);
// A CAN input channel's frame owns no signal list; one found there is freed too.
void FreeCANInputChannelList(CANInputChannel** head);
void FreeLSLogChannelList(LSLogChannel** head);

}  // namespace kordal::daq
