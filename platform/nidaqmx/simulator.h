#pragma once
// The simulator behind the simulated NI-DAQmx and System Configuration drivers.
//
// One process-wide object holds the inventory, the engine and its wired signals, the tasks,
// the System Configuration handles, faults, the call log and the output history, all under
// one mutex. It serves three interfaces: the driver protocol of the entry-point libraries,
// the System Configuration protocol, and the Control of tests and scenarios.
//
// Samples are never stored: a task's k-th sample has an instant (time and crank angle) given
// by its sample clock after its acquisition start, and its values are computed from the
// signals when it is read. A blocking read waits on the condition (real time) or moves the
// virtual clock to its last sample (virtual time, auto-advance); it never holds the mutex
// while it waits. Waveform callbacks run under the mutex and must not call back.
#include <condition_variable>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/nidaqmx/driver_protocol.h"
#include "platform/nidaqmx/engine_model.h"
#include "platform/nidaqmx/nisim_control.h"

namespace kordal::nisim {

// A wired signal. Running tasks keep the signal they started with.
struct Signal {
  bool analog = false;
  DigitalPattern pattern;  // digital signals, and analogue kDigital
  bool time_based = false;
  AnalogSignalSpec setup;  // analogue signals
  // The built-in pressure tabulated over the cycle (reads interpolate; grid angles are exact).
  std::vector<double> table;
};

// Where a task's samples lie, resolved once per read down to the clock that makes them:
// sample i of the plan is the (base + i)-th edge of a pattern, or lies at t0 + (base + i + 1) / rate.
struct ClockPlan {
  enum Kind { kNever, kRate, kAngle, kTime } kind = kNever;
  double t0 = 0, rate = 0;
  const DigitalPattern* pattern = nullptr;
  bool rising = true;
  uint64_t base = 0;
};

struct Instant {
  double time = kNever;
  double angle = 0;  // engine angle at the instant (exact for clocks on engine edges)
};

class Simulator final : public DriverProtocol, public SysCfgProtocol, public Control {
 public:
  static Simulator& Instance();

  // DriverProtocol
  Ticket BeginCall(const char* function, const void* task, const char* device, std::string args) override;
  void EndCall(const Ticket& ticket, int32_t status) override;
  std::string LastErrorText() override;
  int32_t CreateTask(const char* name, void** task) override;
  int32_t ClearTask(void* task) override;
  int32_t StartTask(void* task) override;
  int32_t StopTask(void* task) override;
  int32_t TaskControl(void* task, int32_t action) override;
  int32_t CreateChannel(void* task, const ChannelRequest& request) override;
  int32_t CfgSampClkTiming(void* task, const char* source, double rate, int32_t edge, int32_t mode,
                           uint64_t samples) override;
  int32_t CfgDigEdgeStartTrig(void* task, const char* source, int32_t edge) override;
  int32_t CfgBuffer(void* task, bool input, uint32_t samples) override;
  int32_t Read(void* task, const ReadRequest& request, int32_t* read) override;
  int32_t ReadCounterScalar(void* task, double timeout, double* frequency, uint32_t* count) override;
  int32_t Write(void* task, const WriteRequest& request, int32_t* written) override;
  int32_t Get(Prop prop, void* task, const char* name, Value* out) override;
  int32_t Set(Prop prop, void* task, const char* name, const Value& value) override;
  int32_t GetNthTaskItem(void* task, bool device, uint32_t index, std::string* out) override;
  int32_t ResetDevice(const char* device) override;
  int32_t SelfTestDevice(const char* device) override;

  // SysCfgProtocol
  int32_t InitializeSession(const char* target, uint32_t timeout_ms, void** expert_enum, void** session) override;
  int32_t FindHardware(void* session, int32_t filter_mode, const char* experts, void** resources) override;
  int32_t NextResource(void* session, void* resources, void** resource) override;
  Value::Type PropertyType(int32_t property) override;
  int32_t GetResourceProperty(void* resource, int32_t property, Value* out) override;
  int32_t GetResourceIndexedProperty(void* resource, int32_t property, uint32_t index, Value* out) override;
  int32_t SetResourceProperty(void* resource, int32_t property, const Value& value) override;
  int32_t SaveResourceChanges(void* resource, bool* restart) override;
  int32_t CloseHandle(void* handle) override;
  std::string HandleName(void* handle) override;

  // Control
  void Reset() override;
  int LoadScenario(const std::string& path, std::string* error) override;
  int LoadScenarioText(const std::string& text, std::string* error) override;
  void SetTimeMode(TimeMode mode, double scale) override;
  double Now() override;
  void AdvanceTime(double seconds) override;
  void SetAutoAdvance(bool on) override;
  void SetDriverVersion(uint32_t major, uint32_t minor, uint32_t update) override;
  int32_t AddDevice(const DeviceSpec& device) override;
  int32_t RemoveDevice(const std::string& name) override;
  int32_t Unplug(const std::string& name, bool keep_listed) override;
  int32_t Replug(const std::string& name) override;
  void SetEngineAngle(double degrees) override;
  void SetEngineSpeed(double rpm) override;
  void RampEngineSpeed(double rpm, double seconds) override;
  void SetSpeedProfile(const std::vector<SpeedKnot>& knots) override;
  double EngineAngleAt(double time) override;
  double EngineSpeedAt(double time) override;
  double TimeAtEngineAngle(double degrees) override;
  int32_t WireDigital(const std::string& terminal, const DigitalSignalSpec& signal) override;
  int32_t WireAnalog(const std::string& channel, const AnalogSignalSpec& signal) override;
  void Unwire(const std::string& terminal) override;
  void SetWaveformLoader(WaveformLoader loader) override;
  bool SignalValue(const std::string& channel, double angle, double time, double* value) override;
  int AddFault(const FaultSpec& fault) override;
  void RemoveFault(int id) override;
  void ClearFaults() override;
  std::vector<CallRecord> CallLog() override;
  void ClearCallLog() override;
  void SetCallLogCapacity(size_t entries) override;
  std::vector<TaskInfo> Tasks() override;
  bool TaskProperty(const std::string& task, const std::string& channel, const std::string& property,
                    std::string* value) override;
  std::vector<TimedValue> OutputHistory(const std::string& channel) override;
  bool OutputValue(const std::string& channel, double* value) override;
  int32_t SetSwitch(const std::string& chassis, uint32_t index, bool pressed) override;
  int32_t PressSwitch(const std::string& chassis, uint32_t index, double seconds) override;
  std::vector<TimedValue> LedHistory(const std::string& chassis, uint32_t index) override;
  int32_t LedState(const std::string& chassis, uint32_t index) override;

 private:
  Simulator();

  struct DeviceRec {
    DeviceSpec setup;
    std::vector<int32_t> leds;
    std::vector<std::vector<TimedValue>> led_history;
    std::vector<bool> switches;
    std::vector<std::vector<std::pair<double, double>>> presses;
    std::map<int32_t, Value> syscfg;
    std::map<int32_t, Value> pending;
  };

  struct LineRef {
    std::string key;  // "dev1/port0/line3"
    std::string device;
    uint32_t bit = 0;  // position in the channel's word
  };

  // A clock, trigger or counted terminal after resolution.
  struct Source {
    enum Kind { kNone, kOnboard, kPattern, kTimebase, kTaskClock, kTaskStart } kind = kNone;
    double rate = 0;
    std::shared_ptr<const Signal> signal;
    bool rising = true;
    std::string device_key;  // task references: the device or chassis ("dev1", "cdaq1")
    int engine = -1;         // task references: -1 "ai", else the timing engine
  };

  struct ChannelRec {
    ChanKind kind = ChanKind::kAIVoltage;
    std::string name;      // virtual channel name
    std::string physical;  // as given, without a leading slash
    std::string key;       // NameKey of the physical channel
    std::string device;    // inventory spelling
    double minimum = 0, maximum = 0;
    int32_t terminal_config = 0, units = 0, thermocouple_type = 0, cjc_source = 0, grouping = 0;
    double cjc_value = 0;
    std::vector<LineRef> lines;
    int32_t edge = 0, direction = 0, method = 0;
    uint32_t initial_count = 0, divisor = 0;
    double measure_time = 0;
    std::map<Prop, Value> props;
    // While running
    std::shared_ptr<const Signal> signal;
    std::vector<std::shared_ptr<const Signal>> line_signals;
    Source counted;
    uint32_t counter_bits = 32;
  };

  struct TaskRec {
    uint64_t id = 0;
    std::string name;
    std::vector<ChannelRec> channels;
    bool timed = false;  // hardware sample clock
    std::string clock_source;
    double rate = 0;
    int32_t clock_edge = DAQmx_Val_Rising, sample_mode = DAQmx_Val_ContSamps;
    uint64_t samples = 0;
    bool trigger = false;
    std::string trigger_source;
    int32_t trigger_edge = DAQmx_Val_Rising;
    uint32_t input_buffer = 0, output_buffer = 0;
    bool input_buffer_set = false, output_buffer_set = false;
    int32_t state = 0;  // DAQmx_Val_Task_* of the last explicit transition: 0, 2, 3, 4
    bool running = false;
    std::map<Prop, Value> props;
    int timing_engine = -1;
    // Run state
    uint64_t run = 0;
    double start_time = kNever;
    double stop_time = kNever;
    double start_angle = 0;
    Source clock, trig;
    bool acq_known = false;
    Instant acq;
    uint64_t read_pos = 0;
    int32_t lost = 0;  // status of a task that lost its device
  };

  struct HandleRec {
    enum Kind { kSession, kExperts, kResources, kResource } kind = kSession;
    std::vector<std::string> devices;  // kResources: found devices; kResource: its device
    size_t next = 0;
  };

  struct FaultRec {
    int id = 0;
    FaultSpec setup;
    uint32_t matched = 0, fired = 0;
  };

  using Lock = std::unique_lock<std::mutex>;

  // Time and engine (mutex held)
  double NowLocked() const;
  std::chrono::steady_clock::time_point RealDeadline(double sim_time) const;
  // Waits (releasing the lock) until sim time reaches 'until' or 'give_up'; answers the
  // current time. In virtual mode with auto-advance the clock moves to min(until, give_up).
  double WaitUntil(Lock& lock, double until, double give_up);

  // Inventory
  DeviceRec* FindDevice(const std::string& name);
  const DeviceRec* FindDevice(const std::string& name) const;
  // The device a terminal or channel name belongs to (its chassis for a module's timebases).
  DeviceRec* DeviceOfName(const std::string& name);
  bool DeviceHasChannel(const DeviceRec& dev, ChanKind kind, const std::string& rest, uint32_t* bit) const;
  std::vector<std::string> DevicePhysicalChannels(const DeviceRec& dev, int which) const;
  int32_t DeviceStatus(const DeviceRec* dev) const;  // 0, or why the device cannot be used

  // Tasks
  TaskRec* FindTask(const void* handle);
  TaskRec* FindTaskByName(const std::string& name);
  std::vector<std::string> TaskDevices(const TaskRec& task) const;  // channel devices, then chassis
  bool TaskUsesDevice(const TaskRec& task, const std::string& device_key) const;
  int32_t ResolveSource(const TaskRec& task, const std::string& text, bool clock, int32_t edge, Source* out);
  TaskRec* SourceTask(const Source& source, bool want_clock);
  int32_t StartLocked(TaskRec& task);
  void StopLocked(TaskRec& task);
  int32_t CheckUsable(const TaskRec& task) const;  // lost devices
  uint32_t InputBufferSize(const TaskRec& task) const;
  ChannelRec* FindChannel(TaskRec& task, const char* name, int32_t* status);
  void AssignTimingEngine(TaskRec& task);
  // Steps of CreateChannel (mutex held); 0 or the status that refuses the request.
  int32_t ExpandPhysicalChannels(const ChannelRequest& req, bool lines, std::vector<std::string>* expanded) const;
  int32_t MakeChannel(const ChannelRequest& req, const std::string& item, const std::string& name,
                      ChannelRec* ch) const;
  static ChannelRec ChannelForAllLines(const std::vector<ChannelRec>& made, const ChannelRequest& req,
                                       const std::string& assigned);

  // Clocks and samples (mutex held)
  bool AcqStart(TaskRec& task, Instant* out, int depth);
  uint64_t Available(TaskRec& task, double now, int depth);
  Instant SampleInstant(TaskRec& task, uint64_t index, int depth);
  bool PlanClock(TaskRec& task, uint64_t first, ClockPlan* plan, int depth);
  Instant PlannedInstant(const ClockPlan& plan, uint64_t i, bool need_time) const;
  bool NeedsTime(const ChannelRec& ch) const;
  double EngineAngleAtInstant(double time) const { return engine_.AngleAt(time); }
  double EdgeInstantTime(const Source& s, double position) const;
  double SignalValueLocked(const Signal& signal, const Instant& at) const;
  bool DigitalLevel(const Signal* signal, const Instant& at) const;
  uint64_t CountedEdges(const ChannelRec& ch, const TaskRec& task, const Instant& at) const;
  void FillSamples(TaskRec& task, const ReadRequest& request, uint64_t first, uint64_t count);

  // Properties
  int32_t GetTaskProp(Prop prop, TaskRec& task, Value* out);
  int32_t GetChannelProp(Prop prop, TaskRec& task, const char* name, Value* out);
  int32_t GetDeviceProp(Prop prop, const char* name, Value* out);
  int32_t GetPhysChanProp(Prop prop, const char* name, Value* out);
  int32_t GetSystemProp(Prop prop, Value* out);

  // Outputs
  void RecordOutput(const std::string& key, double value, double time);

  // Log, errors, faults
  std::string DescribeError(int32_t status, const std::string& function, const std::string& task,
                            const std::string& device) const;
  uint32_t ThreadOrdinal();

  // System Configuration
  HandleRec* FindHandle(void* handle, HandleRec::Kind kind);
  DeviceRec* ResourceDevice(void* resource, int32_t* status);
  bool SwitchPressed(const DeviceRec& dev, uint32_t index, double now) const;

  void ResetLocked();
  void LoadEnvironmentScenario();

  mutable std::mutex mutex_;
  std::condition_variable changed_;

  // Time
  TimeMode mode_ = TimeMode::kVirtual;
  double scale_ = 1.0;
  double virtual_now_ = 0;
  double real_offset_ = 0;
  std::chrono::steady_clock::time_point real_origin_;
  bool auto_advance_ = true;

  // Inventory and signals
  uint32_t version_[3] = {21, 3, 0};
  std::vector<std::unique_ptr<DeviceRec>> devices_;  // in order of addition
  std::map<std::string, std::shared_ptr<const Signal>> wires_;
  WaveformLoader loader_;
  SpeedProfile engine_;

  // Tasks
  std::map<uint64_t, std::unique_ptr<TaskRec>> tasks_;
  uint64_t next_task_ = 0x1000;
  uint64_t unnamed_ = 0;

  // Outputs
  std::map<std::string, std::vector<TimedValue>> output_history_;
  std::map<std::string, double> outputs_;

  // System Configuration
  std::map<uint64_t, HandleRec> handles_;
  uint64_t next_handle_ = 0x50000000;

  // Faults and log
  std::vector<FaultRec> faults_;
  int next_fault_ = 1;
  std::deque<CallRecord> log_;
  uint64_t next_sequence_ = 1;
  size_t log_capacity_ = 1u << 18;
  std::map<std::thread::id, uint32_t> threads_;
};

}  // namespace kordal::nisim
