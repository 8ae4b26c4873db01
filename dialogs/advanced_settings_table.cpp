/*
 * Turns the DAQStructure's advanced settings into grid rows and back. Each row carries a pointer
 * to its DAQPersistent member, so one visitor per direction, picked by the member's type and
 * steered by the row's kind, serves every plain setting: AdvancedShownValue reads and
 * StoreAdvancedValue writes. The acquisition rate and the engine speed have no member in their
 * row. Their lists are computed from the engine data, and a position or entry value is turned back
 * into fields by StoreRate and StoreSpeed. Those two work on the list they are given, so it must
 * be the one the user chose from.
 */
#include "dialogs/advanced_settings_table.h"

#include <strings.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "daq/daq_structure.h"
#include "diagram/data_source.h"
#include "dialogs/analysis_settings_table.h"

namespace kordal::dialogs {

namespace {

using P = DAQPersistent;

// The number is the code kept in the field, not the place in the list: the third entry stores 4
// and the fourth stores 3. Entries can be reordered freely, but changing a code changes the
// meaning of settings already stored.
constexpr SettingChoice kAKProtocols[] = {{"Disabled", 1},
                                          {"AK AVL Puma (Ethernet TCP)", 2},
                                          {"AK Tornado (Ethernet TCP)", 4},
                                          {"AK d2t (Ethernet TCP)", 3},
                                          {"AK KordalRT (CANbus)", 5}};
constexpr SettingChoice kXCPTransports[] = {{"Disabled", 0}, {"Ethernet UDP", 1}, {"Ethernet TCP", 2}, {"CANbus", 3}};
constexpr SettingChoice kXCPVersions[] = {{"XCP 1.0", 0x0100}, {"XCP 1.4 (Supports DAQ_PACKED_MODE)", 0x0104}};
constexpr SettingChoice kTransferMechanisms[] = {{"Let NI-DAQmx decide", 0},
                                                 {"DAQmx_Val_DMA", 1, false},
                                                 {"DAQmx_Val_Interrupts", 2, false},
                                                 {"DAQmx_Val_ProgrammedIO", 3, false},
                                                 {"DAQmx_Val_USBbulk", 4, false}};
// The second label ends in a blank, as the grid has always shown it.
constexpr SettingChoice kSampleModes[] = {{"DAQmx_Val_ContSamps", 0, false},
                                          {"DAQmx_Val_HWTimedSinglePoint ", 1, false}};
constexpr SettingChoice kTimingTypes[] = {{"Let NI-DAQmx decide", 0},
                                          {"DAQmx_Val_SampClk", 1, false},
                                          {"DAQmx_Val_OnDemand", 2, false},
                                          {"DAQmx_Val_PipelinedSampClk", 3, false}};
constexpr SettingChoice kWaitModes[] = {{"Let NI-DAQmx decide", 0},
                                        {"DAQmx_Val_WaitForInterrupt", 1, false},
                                        {"DAQmx_Val_Poll", 2, false},
                                        {"DAQmx_Val_Yield", 3, false},
                                        {"DAQmx_Val_Sleep", 4, false}};
constexpr SettingChoice kConversionDelays[] = {
    {"Let NI-DAQmx decide", 0}, {"Minimise interchannel delay", 1}, {"Maximise interchannel delay (50 kHz Max)", 2}};
constexpr SettingChoice kInterpolationTypes[] = {{"Closest Value", 1}, {"Interpolate Value", 2}};
// Code 1 has to stay with "Set Value to Zero": StoreAdvancedValue writes 1 into a byte-wide choice
// field for the value 1 alone, and 0 for everything else.
constexpr SettingChoice kMissingData[] = {{"Use Last Good Value", 0}, {"Set Value to Zero", 1}};

// The micro sign as its two UTF-8 bytes. The "s" can follow directly because it is no hex digit; a
// letter from a to f would be read as part of the escape. Row recognises this unit by its address,
// so rows must pass this constant and not a literal with the same text.
constexpr const char* kMicroseconds = "\xC2\xB5s";

AdvancedRow Category(const char* title) { return {title, title, AdvancedKind::kCategory, {}}; }

// Builds a row without limits or choices. Units count as translatable unless they are the
// kMicroseconds pointer itself; a row without units keeps true as well.
AdvancedRow Row(const char* name, const char* label, AdvancedKind kind, AdvancedField field,
                const char* units = nullptr) {
  AdvancedRow row{name, label, kind, field, units};
  row.translatedUnits = units != kMicroseconds;
  return row;
}

// Takes the row by value and returns the changed copy, so the helpers can be nested inside the
// table. The limits are in grid units, after scaling: "CDM Tolerance" runs from 0 to 100 in the
// grid while its field runs from 0 to 1. They are only recorded here, and StoreAdvancedValue does
// not apply them.
AdvancedRow Limited(AdvancedRow row, double minimum, double maximum) {
  row.limited = true;
  row.minimum = minimum;
  row.maximum = maximum;
  return row;
}

// The row keeps a span and not a copy, so the choices must outlive it; the constexpr arrays above
// do.
AdvancedRow Choice(const char* name, const char* label, AdvancedField field, std::span<const SettingChoice> choices) {
  AdvancedRow row{name, label, AdvancedKind::kChoice, field};
  row.choices = choices;
  return row;
}

// Only float fields use the scale: it multiplies on reading and divides on writing, so it must not
// be 0. An integer field would ignore it.
AdvancedRow Scaled(AdvancedRow row, double scale) {
  row.scale = scale;
  return row;
}

constexpr auto kFlag = AdvancedKind::kFlag;
constexpr auto kUInt = AdvancedKind::kUInt;
constexpr auto kInt = AdvancedKind::kInt;
constexpr auto kFloat = AdvancedKind::kFloat;

// The order here is the order of the grid. Internal names must stay unique, because
// FindAdvancedRow stops at the first match; labels may repeat, as "Ethernet Port" does for AK and
// XCP. The names "Timeout", "AI Sleep Time", "Minimum Segment Time" and "Maximum Segment Time"
// also appear as text further down, so renaming one of those rows means changing both places.
const AdvancedRow kRows[] = {
    Category("Data Acquisition"),
    Row("Acquisition Rate", "Acquisition Rate", AdvancedKind::kRate, {}),
    Row("Timeout", "Timeout", kUInt, &P::timeout, "s"),
    Row("Buffer Cycles", "Buffer Cycles", kUInt, &P::buffer_cycles),
    Row("Reset Devices Before DAQ", "Reset Devices Before DAQ", kFlag, &P::reset_devices_before_daq),
    Row("Resync If CDM Incorrect", "Resync If CDM Incorrect", kFlag, &P::resync_if_cdm_incorrect),
    Scaled(Limited(Row("CDM Tolerance", "CDM Tolerance", kFloat, &P::cdm_tolerance, "%"), 0, 100), 100),
    Row("Create DAQ Logging File", "Create DAQ Logging File", kFlag, &P::create_daq_log_file),
    Row("Enable DAQ Monitoring", "Enable DAQ Monitoring", kFlag, &P::daq_monitoring),
    Limited(Row("Maximum Sample Rate", "Maximum Sample Rate", kUInt, &P::max_sample_rate, "Hz"), 10000, 10000000),

    Category("Cold Start Recording"),
    Row("Enable Cold Start Recording", "Enable", kFlag, &P::cold_start_recording),
    Limited(Row("Cold Start Cycles", "Cycles", kUInt, &P::cold_start_cycles), 1, 10000),
    Limited(Row("Cold Start Time Buffer", "Time Buffer", kUInt, &P::cold_start_time_buffer, "s"), 1, 60),

    Category("AK Server"),
    Choice("AK Protocol", "Protocol", &P::ak_protocol, kAKProtocols),
    Limited(Row("AK Port", "Ethernet Port", kUInt, &P::ak_port), 0, 65535),

    Category("XCP"),
    Limited(Row("XCP Port", "Ethernet Port", kUInt, &P::xcp_port), 0, 65535),
    Choice("XCP Transport", "Transport Layer", &P::xcp_transport, kXCPTransports),
    Limited(Row("XCP Correction", "Time Correction", kInt, &P::xcp_correction, kMicroseconds), -1000000, 1000000),
    Limited(Row("XCP Correction Angle", "Angular Correction", kFloat, &P::xcp_correction_angle, "deg"), -14400, 14400),
    Limited(Row("XCP Crank Angle Rate", "Crank Angle Rate", kUInt, &P::xcp_crank_angle_rate, kMicroseconds), 1,
            1000000),
    Limited(Row("XCP Cycle Offset", "Cycle Offset", kInt, &P::xcp_cycle_offset, "deg"), -14400, 14400),
    Choice("XCP Version", "Protocol Version", &P::xcp_version, kXCPVersions),

    Category("TDC Determination"),
    Limited(Row("TDC Delta P", "Minimum Delta Pressure", kFloat, &P::tdc_delta_p, "bar"), 0.1, 100),
    Limited(Row("TDC Max Symmetry", "Maximum Symmetry", kFloat, &P::tdc_max_symmetry, "deg"), 0.1, 100),
    Limited(Row("TDC Max Std Dev", "Maximum Std Dev", kFloat, &P::tdc_max_std_dev, "bar"), 0.1, 100),

    Category("National Instruments DAQmx (Analogue Input)"),
    Choice("AI Data Transfer Mechanism", "Data Transfer Mechanism", &P::ai_data_transfer_mechanism,
           kTransferMechanisms),
    Choice("AI Sample Clock Timing", "Sample Clock Timing", &P::ai_sample_clock_timing, kSampleModes),
    Choice("AI Sample Timing", "Sample Timing", &P::ai_sample_timing, kTimingTypes),
    Choice("AI Wait Mode", "Wait Mode", &P::ai_wait_mode, kWaitModes),
    Choice("AI Conversion Delay", "Conversion Delay", &P::ai_convert_rate, kConversionDelays),
    Row("AI Sleep Time", "Sleep Time", kInt, &P::ai_sleep_time, "ms"),

    Category("External Clock Interpolation"),
    Choice("Interpolation Type", "Interpolation Type", &P::interpolation_type, kInterpolationTypes),
    Limited(Row("Time Buffer Size", "Buffer Size", kUInt, &P::time_buffer_size, "s"), 1, 100),
    Limited(Row("Crankshaft Glitch Filter", "Crankshaft Glitch Filter", kFloat, &P::crank_glitch_filter, kMicroseconds),
            0, 1000),
    Limited(
        Row("Crankshaft Plausibility Filter", "Crankshaft Plausibility Filter", kFloat, &P::crank_plausibility_filter),
        0, 1),
    Limited(Row("Camshaft Glitch Filter", "Camshaft Glitch Filter", kFloat, &P::cam_glitch_filter, kMicroseconds), 0,
            1000),
    Limited(Row("Camshaft Plausibility Filter", "Camshaft Plausibility Filter", kFloat, &P::cam_plausibility_filter), 0,
            1),
    Row("Adaptive Crankshaft Thresholds", "Adaptive Crankshaft Thresholds", kFlag, &P::adaptive_crank_thresholds),
    Row("Adaptive Camshaft Thresholds", "Adaptive Camshaft Thresholds", kFlag, &P::adaptive_cam_thresholds),
    Limited(Row("Minimum Segment Time", "Minimum Segment Time", kFloat, &P::min_segment_time, "ms"), 1, 1000),
    Limited(Row("Maximum Segment Time", "Maximum Segment Time", kFloat, &P::max_segment_time, "ms"), 1, 1000),

    Category("Low Speed DAQ"),
    Choice("Missing VISION Data", "Missing VISION Data", &P::missing_vision_data, kMissingData),
    Choice("Missing CANbus Data", "Missing CANbus Data", &P::missing_can_data, kMissingData),
    Choice("Missing DAQ Data", "Missing DAQ Data", &P::missing_daq_data, kMissingData),

    Category("Simulated Data"),
    Row("Engine Speed", "Engine Speed", AdvancedKind::kSpeed, {}),
    Row("Use During Real DAQ", "Use During Real DAQ", kFlag, &P::simulate_real_daq),
};

// The data file behind the current source, or null when there is no source or the source has no
// file.
const FileData* LiveFile(const DAQStructure& daq) { return daq.daq_source ? daq.daq_source->file : nullptr; }

}  // namespace

std::span<const AdvancedRow> AdvancedSettingRows() { return kRows; }

// Compares internal names, not labels, so "Enable" finds nothing while "Enable Cold Start
// Recording" does. Category titles match too. The pointer leads into the static table and stays
// valid; an unknown name gives null.
const AdvancedRow* FindAdvancedRow(const std::string& name) {
  for (const AdvancedRow& row : kRows)
    if (name == row.name) return &row;
  return nullptr;
}

kordal::util::NumberStorage AdvancedRowStorage(const AdvancedRow& row) {
  using kordal::util::NumberStorage;
  using kordal::util::StorageOf;
  // One overload per alternative of AdvancedField. A new member type in the variant does not
  // compile until this visitor, the reader and the writer each handle it.
  struct Storage {
    const AdvancedRow& row;
    NumberStorage operator()(std::monostate) const { return NumberStorage::kDouble; }
    NumberStorage operator()(uint8_t P::*) const { return StorageOf<uint8_t>(); }
    NumberStorage operator()(uint16_t P::*) const { return StorageOf<uint16_t>(); }
    NumberStorage operator()(uint32_t P::*) const {
      return row.kind == AdvancedKind::kInt ? StorageOf<int32_t>() : StorageOf<uint32_t>();
    }
    NumberStorage operator()(int32_t P::*) const { return StorageOf<int32_t>(); }
    // A float member under any kind but kFloat is edited as a whole number, hence the integer
    // storage.
    NumberStorage operator()(float P::*) const {
      return row.kind == AdvancedKind::kFloat ? StorageOf<float>() : StorageOf<int32_t>();
    }
  };
  return std::visit(Storage{row}, row.field);
}

double AdvancedShownValue(const AdvancedRow& row, const DAQStructure& daq) {
  struct Reader {
    const AdvancedRow& row;
    const DAQStructure& daq;
    double operator()(std::monostate) const { return 0; }
    double operator()(uint8_t P::*field) const {
      // A flag byte may hold any nonzero value and still shows as 1. Other byte fields show their
      // code unchanged.
      return row.kind == AdvancedKind::kFlag ? (daq.*field != 0 ? 1 : 0) : daq.*field;
    }
    double operator()(uint16_t P::*field) const { return daq.*field; }
    // For a kInt row the stored word 4294967295 reads as -1.
    double operator()(uint32_t P::*field) const {
      // A signed setting kept in an unsigned word (the sleep time) shows its sign.
      if (row.kind == AdvancedKind::kInt) return static_cast<int32_t>(daq.*field);
      return daq.*field;
    }
    double operator()(int32_t P::*field) const { return daq.*field; }
    double operator()(float P::*field) const {
      // Widened before the multiplication, so the product is formed in double precision. Rows of
      // other kinds then lose the fraction towards zero: 2.7 shows as 2 and -2.7 as -2.
      const double value = static_cast<double>(daq.*field) * row.scale;
      return row.kind == AdvancedKind::kFloat ? value : std::trunc(value);
    }
  };
  return std::visit(Reader{row, daq}, row.field);
}

void StoreAdvancedValue(const AdvancedRow& row, double value, DAQStructure* daq) {
  const std::string name = row.name;
  // Must come before the visitor, which would overwrite the fraction. The comparison is with the
  // truncated value, so with 2.7 stored an entered 2 cannot be told from an untouched field and
  // 2.7 stays; a 3 is stored.
  if (name == "Timeout" && (value <= 0 || value == AdvancedShownValue(row, *daq))) return;
  if (name == "AI Sleep Time" && value < 0) return;
  struct Writer {
    const AdvancedRow& row;
    double value;
    DAQStructure* daq;
    void operator()(std::monostate) const {}
    // A byte field that is no flag can only receive 0 or 1 here, so a choice with further codes
    // needs a wider member.
    void operator()(uint8_t P::*field) const {
      // A missing-data policy is "Set Value to Zero" only for that entry's code.
      daq->*field = row.kind == AdvancedKind::kFlag ? value != 0 : value == 1;
    }
    void operator()(uint16_t P::*field) const { daq->*field = Saturated<uint16_t>(value); }
    void operator()(uint32_t P::*field) const {
      // A signed row is limited to the int32 range first and then reinterpreted, which keeps the
      // sign bits: -5 is stored as 4294967291 and AdvancedShownValue reads it as -5 again.
      daq->*field = row.kind == AdvancedKind::kInt ? static_cast<uint32_t>(Saturated<int32_t>(value))
                                                   : Saturated<uint32_t>(value);
    }
    void operator()(int32_t P::*field) const { daq->*field = Saturated<int32_t>(value); }
    // The inverse of the reading: 5 in a row with scale 100 is stored as 0.05.
    void operator()(float P::*field) const { daq->*field = static_cast<float>(value / row.scale); }
  };
  std::visit(Writer{row, value, daq}, row.field);
}

// ---- Acquisition rates ----------------------------------------------------------------------

std::vector<uint32_t> AcquisitionRates(const DAQStructure& daq) {
  // Multiplies before halving. A resolution of 360 with 4 strokes gives 720; with 4 cylinders the
  // candidates are 1 to 8, and all but 7 divide it. Without cylinders the list is empty.
  const uint32_t samples = daq.encoder_resolution * daq.engine.number_of_strokes / 2;
  std::vector<uint32_t> rates;
  for (uint32_t i = 1; i <= 2 * daq.engine.number_of_cylinders; ++i)
    if (samples % i == 0) rates.push_back(i);
  return rates;
}

// One cycle spans 180 degrees per stroke: 4 strokes at rate 8 give 90 degrees. The rate must not
// be 0, which holds for entries of AcquisitionRates since they start at 1.
float RateAngle(uint32_t rate, uint32_t strokes) {
  return 180.0f * static_cast<float>(strokes) / static_cast<float>(rate);
}

int RateSelection(std::span<const uint32_t> rates, uint32_t segments) {
  for (size_t i = 0; i < rates.size(); ++i)
    if (rates[i] == segments) return static_cast<int>(i);
  return -1;
}

// The -1 that RateSelection gives for an unlisted rate stores nothing, so such a segment count
// survives unless another rate is chosen.
void StoreRate(std::span<const uint32_t> rates, long position, DAQStructure* daq) {
  if (position >= 0 && static_cast<size_t>(position) < rates.size()) daq->segments_per_cycle = rates[position];
}

// ---- Engine Speed ---------------------------------------------------------------------------

std::vector<uint32_t> EngineSpeeds(uint32_t segments, uint32_t strokes) {
  std::vector<uint32_t> speeds;
  // Without segments there is no speed to compute, and the division below would be by zero.
  if (segments == 0) return speeds;
  // Revolutions per cycle, halved as an integer: 2 for four strokes, 1 for two.
  const float half = static_cast<float>(strokes / 2);
  auto speed_for = [&](uint32_t ms) {
    return 1000.0f / static_cast<float>(ms) / static_cast<float>(segments) * half * 60.0f;
  };
  // Each step tests the speed of the step before, so the last entry may be 599 rpm or slower.
  float v = speed_for(1);
  // With 8 segments and 4 strokes the speeds run 15000, 7500, 5000 and so on. The 25th is 600,
  // still above 599, so a 26th of 577 is added and ends the loop. When even 1 ms gives 599 rpm or
  // less, as with 201 segments and 4 strokes, the list stays empty. Entry i - 1 belongs to i ms,
  // which the labels and StoreSpeed rely on.
  for (uint32_t i = 1; v > 599.0f && i < 101 && speeds.size() < 100; ++i) {
    v = speed_for(i) + 0.5f;
    speeds.push_back(static_cast<uint32_t>(v));
  }
  return speeds;
}

// Positions and values differ: the two fixed entries sit at 0 and 1 with values -1 and 0, speed
// number n at position n + 1 with value n, and the channels follow. NearestSpeedPosition,
// InitialSpeedPosition and StoreSpeed depend on this layout.
EngineSpeedList BuildEngineSpeedList(const DAQStructure& daq, uint32_t segments) {
  EngineSpeedList list;
  list.entries.push_back({"From Original Data", -1, true});
  list.entries.push_back({"Max RPM (0 ms)", 0});
  list.speeds = EngineSpeeds(segments, daq.engine.number_of_strokes);
  for (size_t i = 0; i < list.speeds.size(); ++i) {
    const std::string label = std::to_string(list.speeds[i]) + " RPM (" + std::to_string(i + 1) + " ms)";
    list.entries.push_back({label, static_cast<int32_t>(i + 1)});
  }
  const FileData* file = LiveFile(daq);
  // Also keeps the unsigned subtraction below from wrapping when the file has fewer channels than
  // the standard ones.
  if (!file || !file->channels || daq.file_channel_count < daq.standard_channel_count) return list;
  const uint32_t count = daq.file_channel_count - daq.standard_channel_count;
  for (uint32_t j = 0; j < count && j < file->number_of_channels; ++j) {
    const ChannelData& channel = file->channels[j];
    if (channel.abscissa.type != ABSCISSA_CYCLE) continue;
    // The length is bounded by the array, so a name that fills it without a terminator is read
    // correctly.
    const std::string name(channel.name, strnlen(channel.name, sizeof channel.name));
    // The value counts from the channel's index, so skipped channels leave gaps. With 26 speeds, a
    // skipped channel 0 and a listed channel 1, the first channel entry has value 28. It still
    // lies above every speed value.
    list.entries.push_back({name, static_cast<int32_t>(j + list.speeds.size() + 1)});
  }
  return list;
}

int NearestSpeedPosition(const EngineSpeedList& list, uint32_t rpm) {
  if (list.speeds.empty()) return 0;
  size_t best = 0;
  // The subtraction is done in 64 bits, since unsigned values would wrap when a speed lies below
  // rpm. The strict comparison lets the earlier, faster entry win a tie: 11250 between 15000 and
  // 7500 selects 15000.
  for (size_t i = 1; i < list.speeds.size(); ++i)
    if (std::llabs(int64_t{list.speeds[i]} - rpm) < std::llabs(int64_t{list.speeds[best]} - rpm)) best = i;
  // Skips the two fixed entries: for 8 segments and 4 strokes, 1000 rpm is index 14 and so
  // position 16.
  return static_cast<int>(best + 2);
}

// Writes one "_" per character and not per byte, since continuation bytes are dropped: "Größe"
// becomes "Gr__e".
std::string AsciiName(const std::string& utf8) {
  std::string ascii;
  for (unsigned char c : utf8) {
    if (c < 0x80)
      ascii += static_cast<char>(c);
    else if ((c & 0xC0) != 0x80)  // a lead byte: one character outside ASCII
      ascii += '_';
  }
  return ascii;
}

// The flags are tested in a fixed order: file speed first, then channel, then fixed speed.
int InitialSpeedPosition(const EngineSpeedList& list, const DAQStructure& daq) {
  if (daq.sim_use_file_speed) return 0;
  if (daq.sim_use_speed_channel) {
    int chosen = 0;
    // Starts behind the two fixed entries and the speeds, so only channels are compared. Their
    // labels go through AsciiName because StoreSpeed keeps the name in that form.
    for (size_t i = list.speeds.size() + 2; i < list.entries.size(); ++i)
      if (strncasecmp(AsciiName(list.entries[i].label).c_str(), daq.sim_speed_channel, sizeof daq.sim_speed_channel) ==
          0)
        chosen = static_cast<int>(i);
    return chosen;
  }
  if (daq.sim_fixed_speed == 0) return 1;
  return NearestSpeedPosition(list, daq.sim_fixed_speed);
}

void StoreSpeed(const EngineSpeedList& list, long value, DAQStructure* daq) {
  if (value == -1 || value == 0) {
    // Choosing the source data leaves the fixed speed as it was. Choosing the maximum speed sets
    // it to 0, which InitialSpeedPosition recognises as position 1.
    daq->sim_use_file_speed = value == -1;
    daq->sim_use_speed_channel = 0;
    if (value == 0) daq->sim_fixed_speed = 0;
    return;
  }
  if (value > 0 && static_cast<size_t>(value) <= list.speeds.size()) {
    daq->sim_use_file_speed = 0;
    daq->sim_use_speed_channel = 0;
    daq->sim_fixed_speed = list.speeds[value - 1];
    return;
  }
  // Channel values have gaps, so the entry is searched by value and not computed. No field has
  // been written yet when the search fails.
  const SpeedEntry* entry = nullptr;
  for (const SpeedEntry& candidate : list.entries)
    if (candidate.value == value) entry = &candidate;
  if (!entry) return;
  const std::string name = AsciiName(entry->label);
  const bool found = Find_Channel_By_Name(LiveFile(*daq), name.c_str(), 0, nullptr) == 1;
  if (found) {
    // The copy below leaves out the last byte, so this clearing is what terminates a name that
    // fills the array.
    std::memset(daq->sim_speed_channel, 0, sizeof daq->sim_speed_channel);
    std::strncpy(daq->sim_speed_channel, name.c_str(), sizeof daq->sim_speed_channel - 1);
  }
  // Exactly one of the two flags ends up set. When the channel is gone, the earlier channel name
  // and the fixed speed stay untouched.
  daq->sim_use_speed_channel = found;
  daq->sim_use_file_speed = !found;
}

std::span<const kordal::util::RangePair> AdvancedSettingPairs() {
  // Static, because the returned span refers to it after the call. The texts must equal the
  // internal names in kRows.
  static constexpr kordal::util::RangePair kPairs[] = {{"Minimum Segment Time", "Maximum Segment Time"}};
  return kPairs;
}

}  // namespace kordal::dialogs
