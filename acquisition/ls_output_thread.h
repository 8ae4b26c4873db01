#pragma once
// The low-speed output thread (`wxLSOutputThread`): alarm lines, low-speed analogue outputs
// and the CompactDAQ chassis LEDs.
//
// A resident thread (util/resident_thread.h): the acquisition initialisation creates it first
// of the resident threads with its condition (`ls_output_condition`) and that condition's
// mutex, and it runs until the program closes (Delete, WaitForEnd). While a run acquires it wakes at every segment;
// otherwise every 100 ms. Each (re)configuration, at its start and whenever `ls_output_reconfigure` is set, builds one
// NI-DAQmx digital-output task "KordalRT_DO" with a channel per alarm line (alarms that share a line share its channel)
// and one analogue-output task "KordalRT_AO" with the configured low-speed outputs; without the NI-DAQmx driver only
// the LEDs are served and `alarm_outputs_ready` is 1 at once.
//
// An alarm line shows the alarm's normal value, or its alarm value while the alarm is active
// and for at least its hold time; on a shared line the alarm value wins. The alarm list and
// the alarms' output fields are read and written under `config_mutex`, never across a driver
// call. An analogue output carries (value - c0) / c1, limited to +/- 10 V, of the newest
// analysed per-cycle value of its source (a channel's own value per cycle or an analysis
// result per cycle); any other source, one that is not found, or a scaling whose divisor c1 is
// 0 (refused, with a log line) gives 0 V. When a run ends and before every reconfiguration
// and the end, the outputs return to rest: 0 V and each alarm's normal value. At its end the
// thread switches both chassis LEDs off.
//
// Every failed NI-DAQmx call is posted as a message box with the driver's text (or "DAQmx
// Error Code %d") and the thread carries on without that task or channel.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "acquisition/acquisition_events.h"
#include "daq/daq_structure.h"
#include "daq/nidaqmx/chassis_io.h"
#include "daq/nidaqmx/driver_binding.h"
#include "util/resident_thread.h"

namespace kordal::acquisition {

// The chassis user LEDs, as the application's chassis object offers them.
class ChassisLeds {
 public:
  virtual ~ChassisLeds() = default;
  virtual uint32_t LedCount() const = 0;
  // Sets LED `index` to an NI System Configuration LED-state code; false when it failed.
  virtual bool SetLed(uint32_t index, int32_t state) = 0;
};

// The application's chassis LEDs (its CDAQChassisIO opened for LEDs at start-up with the
// "cDAQ" option); a thread built without LEDs of its own serves these. Null: no LEDs. Install
// before the thread starts.
void SetApplicationChassisLeds(ChassisLeds* leds);

// ChassisLeds over a CDAQChassisIO object (not owned).
class ChassisIOLeds final : public ChassisLeds {
 public:
  explicit ChassisIOLeds(CDAQChassisIO* io) : io_(io) {}
  uint32_t LedCount() const override {
    return io_ != nullptr && io_->count > 0 ? static_cast<uint32_t>(io_->count) : 0;
  }
  bool SetLed(uint32_t index, int32_t state) override { return io_ != nullptr && io_->SetLed(index, state); }

 private:
  CDAQChassisIO* io_;
};

// Where an output's value comes from: a per-cycle array over the cycle ring, its element type
// (2 f32, 3 u32, 4 i32) and value form (1 none, 2 one value, 3 one value per cycle, 4 one
// trace per cycle, 5 one crank angle per sample).
struct OutputSource {
  const float* data = nullptr;
  uint32_t element_type = 0;
  uint32_t value_form = 1;
  uint32_t samples_per_cycle = 0;
};

// Resolves an output's source on the live data file's channel `channel` (found by the
// output's source channel name); writes the output's resolved type (`type_index`, 0 when the
// match failed). The realtime analysis installs the full resolution of plot sources; until it
// does, ResolveOutputSource serves. Install before the thread starts.
using OutputSourceResolver = OutputSource (*)(DAQStructure& daq, LSChannel& output, uint32_t channel);
void SetOutputSourceResolver(OutputSourceResolver resolver);
// The least resolution: a raw channel (kind 1) with one value per cycle, or an analysis result
// (kind 2, named by its identifier in `type_name`) with one value per cycle, both f32.
OutputSource ResolveOutputSource(DAQStructure& daq, LSChannel& output, uint32_t channel);

// The volts of an output for `value` with offset c0 and divisor c1, limited to +/- 10 V.
double OutputVolts(float value, float c0, float c1);

class LSOutputThread : public kordal::util::ResidentThread {
 public:
  // The condition is the one the owner broadcasts, on `mutex`; both outlive the thread. A null
  // sink means LoggingEventSink; null LEDs means the application's (SetApplicationChassisLeds).
  LSOutputThread(DAQStructure* daq, std::condition_variable* condition, std::mutex* mutex,
                 EventSink* main_frame = nullptr, ChassisLeds* leds = nullptr);
  // Asks the thread to end and waits for it: its body uses this object to the last.
  ~LSOutputThread() override;

  DAQStructure* daq() const { return daq_; }

  // The thread's life; returns 0 at once without a DAQStructure or a condition.
  int32_t Entry();
  // Sets `state_ls_output` to THREAD_DONE.
  void OnExit();

 protected:
  void Body() override;

 private:
  struct AnalogueOutput {
    LSChannel* channel = nullptr;
    uint32_t index = 0;  // in the task
    float c0 = 0, c1 = 1;
    uint32_t source_slot = 0;
    OutputSource source;
  };

  void Configure();
  void ConfigureDigital();
  void ConfigureAnalogue();
  // One pass; false when the thread is to stop or reconfigure.
  bool Serve();
  void UpdateAlarmLines();
  void UpdateAnalogue(uint32_t status_before);
  void ServeLeds();
  void Normalise();
  void WriteLines(const std::vector<uint8_t>& values);
  void WriteVolts(const std::vector<double>& values);
  void ShowDAQmxError(int32_t code);

  EventSink* events_;
  DAQStructure* daq_;
  FileData* file_ = nullptr;
  std::condition_variable* condition_;
  std::mutex* condition_mutex_;
  ChassisLeds* leds_;
  bool nidaqmx_ = false;
  bool serve_leds_ = false;
  uint32_t led_applied_[2] = {};
  bool stop_ = false;
  uint32_t last_status_ = DAQ_OFFLINE;

  TaskHandle do_task_ = nullptr;
  uint32_t line_count_ = 0;
  std::vector<uint8_t> line_values_, line_rest_;
  bool digital_built_ = false, digital_to_write_ = false;

  TaskHandle ao_task_ = nullptr;
  std::vector<AnalogueOutput> outputs_;
  std::vector<double> volts_, volts_rest_;
  bool analogue_built_ = false, analogue_to_write_ = false;
};

}  // namespace kordal::acquisition
