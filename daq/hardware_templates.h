#pragma once
// Hardware templates: a freshly reset DAQStructure becomes the set-up of one kind of rig.
//
// The Configure DAQ dialog passes a template number to ResetDAQConfig, which applies the
// configuration defaults and then ApplyHardwareTemplate, holding `config_mutex` throughout:
// 0 blank, 1 import a .daq file, 2 to 11 simulated engines, 12 to 17 the development rig,
// 101 to 106 the QRX models, 400 to 402 the dyno cell, 420 the USB-6356 cell and 500 the
// portable kit (daq/template_families.h); any other number is the blank configuration. Every
// template runs on the GUI thread; the builders append at the end of their lists, so a
// template's channel order is the order in which it adds them.
//
// After every template the recording folder is made (or replaced by the default folder when
// it cannot be written), and the triggers and low-speed log items are checked against the
// configuration: one that names a channel the configuration does not have is reported (a
// warning entry per name and one box), since an alarm on such a channel never arms.
//
// A failed allocation of a list node or an abscissa is fatal ("Memory could not be
// allocated"); should the exit hook return (tests), the builder stops and the list keeps
// what was made.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

struct AlarmTrigger;
struct DAQChannel;
struct DAQStructure;

inline constexpr int32_t kBlankTemplate = 0;
inline constexpr int32_t kImportTemplate = 1;

// Releases the channel, alarm and trigger lists and builds template `number`; `path` is
// the file that template 1 imports (whether that load succeeds is not looked at: the
// device check and the folder check follow either way). Without a DAQStructure it does
// nothing.
void ApplyHardwareTemplate(DAQStructure* daq, int32_t number, std::string path);

// Appends a CAN input channel decoding one signal of an 11-bit frame: `byte_order` 1 is
// Motorola (big-endian), `value_type` 3 UInt32 or 4 Int32. Its source channel index is the
// channel's place in the live data file: after the DAQ, digital, VISION and low-speed input
// channels and the CAN input channels before it. False, adding nothing, without a
// DAQStructure or when memory ran out.
bool AddCANInputSignal(DAQStructure* daq, const char* message_name, uint32_t identifier, const char* name,
                       const char* description, const char* units, uint32_t start_bit, uint32_t length,
                       uint8_t byte_order, uint32_t value_type, float factor, float offset);

// Appends a low-speed log item that records the channel `name` of the live data file, shown
// with image `icon`. While there is a live data source the channel must be one of its
// channels (any kind); false, adding nothing, when it is not or an argument is missing.
// Without a live data source the item is added with channel index 0.
bool AddLSLogChannel(DAQStructure* daq, const char* name, uint32_t icon);

// As AddLSLogChannel, for the result `analysis_type` of the channel: the item is named by
// the type's short name followed by `number` ("PMAX1") and takes the type's units and
// description. Also false for a type that is not registered.
bool AddLSLogResult(DAQStructure* daq, const char* name, uint32_t analysis_type, uint32_t number, uint32_t icon);

// Appends a trigger at the end of the configuration's `triggers`: enabled, test ">", value,
// band and reference cleared, on `channel_name` and the result or parameter `type_name` of
// `source` (1 cycle-based channel, 2 analysis result), naming alarm `alarm_number`. Null,
// adding nothing, without a DAQStructure or, for source 2, when the analysis-type registry
// does not know `type_name`. The caller sets the value, band and reference.
AlarmTrigger* AddAlarmTrigger(DAQStructure* daq, uint32_t alarm_number, uint32_t source, const char* channel_name,
                              const char* type_name);

// Copies the name of the channel at position `index` (from 0) of the list into
// `destination` (64 bytes). Leaves the destination as it is when the list is shorter;
// nothing for a null destination.
void CopyNthChannelName(const DAQChannel* head, uint32_t index, char* destination);

namespace kordal::daq {

// ---- Builders the template families share --------------------------------------------

// printf into a text of any length (terminal paths from device names of up to 255
// characters); the fixed fields it goes into cut it with Copy_Bounded_Text.
std::string TemplateText(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Room for a terminal path formed with a device name of up to 255 characters; the fixed
// fields it goes into cut it with Copy_Bounded_Text.
inline constexpr std::size_t kTerminalTextSize = 320;

// A new channel with the defaults of InitialiseDAQChannel, appended at the end of
// `daq_channels`. Null when memory ran out.
DAQChannel* AppendTemplateChannel(DAQStructure* daq);

struct AngleBlock {
  float start, finish, resolution;  // degrees; the finish is not sampled
};
// Replaces the channel's abscissa by crank-angle blocks ("deg") on the grid of the engine's
// strokes and the configuration's `minimum_resolution`, and sets `samples_per_cycle` to the
// sum of their samples. False when the block arrays cannot be allocated (reported as fatal).
bool SetCrankAngleBlocks(const DAQStructure& daq, DAQChannel* channel, std::initializer_list<AngleBlock> blocks);

// The settings records of a template channel. A filter that has not filtered the data yet.
void SetTemplateFilter(DAQChannel* channel, int32_t type, float lower, float upper);
// Digital conversion with the latch levels 2.0 (high) and 1.0 (low), not inverted.
void SetTemplateDigital(DAQChannel* channel, int32_t type, float filter);
// Offset correction over the window -100 to -65 degrees in windows of 5, fixed value 0, not
// truncated; `reference` the correction's channel ("" none).
void SetTemplateOffset(DAQChannel* channel, uint32_t type, float polytropic, const char* reference);
// Start of combustion searched from -60 to 60 degrees, aligned, with the configuration's
// default as its fixed value; `source` its channel ("" none).
void SetTemplateSOC(const DAQStructure& daq, DAQChannel* channel, uint32_t type, const char* source, uint8_t invert);
// Name, units, description, physical channel and channel number, cylinder, type and TDC
// offset, on the device with `serial`.
void SetTemplateIdentity(DAQChannel* channel, const char* name, const char* units, const char* description,
                         const char* physical_channel, uint32_t channel_number, uint32_t cylinder, uint32_t type,
                         float tdc_offset, uint32_t serial);
// Input kind, gain type, range and terminal configuration, then the scaling.
void SetTemplateInput(DAQChannel* channel, int32_t gain_type, int32_t range, int32_t terminal_config, float slope,
                      float offset, float transducer_gain, float charge_amp_gain);

// A crank-angle clock and its trigger, counted and filtered as every template does: falling
// edges, no CDM tolerance, the engine speed from the RPM counter (`rpm_counter_number` 0),
// the CDM counter enabled, 32-bit counters.
struct CrankClock {
  const char* clock_channel;
  const char* trigger_channel;
  uint32_t serial;  // of the clock's and the trigger's device
  uint32_t encoder_resolution;
  uint8_t interpolate;
  uint32_t trigger_type;
  float trigger_tdc_offset;
  const char* rpm_counter;
  const char* cdm_counter;
  const char* clock_filter;
  uint8_t clock_filter_enabled;
  const char* sample_clock_pattern;  // "/<device>/%s/SampleClock", kept as text
};
void SetTemplateClock(DAQStructure* daq, const CrankClock& clock);

// The PEAK PCAN-USB at 1 Mbit/s for CAN output and input, as the test cells use it.
void SetTestCellCANChannels(DAQStructure* daq);

// The template's own boxes, captioned "KordalRT": an error (OK button, error icon) through
// the program's error box, and the warning and the yes/no question that the program's
// prompts show. Without installed prompts a warning goes to the error box and a question
// is answered No (logged), so nothing waits for a user who is not there.
struct TemplatePrompts {
  std::function<void(const std::string& text)> warning;
  std::function<bool(const std::string& text)> question;  // true for Yes
};
// Installs the prompts (empty ones remove them); any thread.
void SetTemplatePrompts(TemplatePrompts prompts);
void ShowTemplateError(const std::string& text);
void ShowTemplateWarning(const std::string& text);
bool AskTemplateQuestion(const std::string& text);

// The names of the triggers' and low-speed log items' channels that the configuration does
// not have (neither a DAQ, VISION, low-speed input or CAN input channel nor one of the live
// file's standard channels), each once, in list order.
std::vector<std::string> AbsentTemplateChannels(const DAQStructure& daq);

}  // namespace kordal::daq
