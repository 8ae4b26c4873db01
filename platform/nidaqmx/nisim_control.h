#pragma once
// Control of the simulated NI-DAQmx and NI System Configuration drivers.
//
// The simulated drivers (libnidaqmx_sim.so, libnisyscfg_sim.so) share one simulator that
// lives in libnisim_core.so. Tests and scenario files set it up through this interface:
// the device inventory, an engine on a virtual clock whose signals are wired to terminals
// and physical channels, faults, unplugging, the chassis switch; and they read back what
// the program did: the call log, the tasks with every property set on them, output writes
// and LED changes with their time stamps.
//
// Get the one Control with LoadControl (which dlopens the core by its absolute path; the
// drivers loaded by the binding then share the same simulator) or, inside a process that
// links the core, with NisimGetControl. Every method is thread-safe; a reader blocked in a
// driver call never blocks the control thread for longer than one bookkeeping step.
//
// Time: in virtual mode (the default) time moves only when AdvanceTime is called or, with
// auto-advance on (the default), when a blocking read needs samples that lie in the future
// and they arrive within its time-out: the read then moves time to the instant of its last
// sample, so tests are deterministic. In real mode time follows the steady clock times a
// scale factor and reads wait as the hardware would.
//
// Signals are functions of the engine's crank angle (encoder, trigger, crank wheel,
// camshaft, pressure) or of time (square waves, sines). The engine's angle is the integral
// of its speed profile; angle 0 is the firing TDC of cylinder 1 at the start of a cycle.
// Failures are reported by the results stated per method, never by exceptions.
#include <dlfcn.h>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/nidaqmx/nidaqmx_api.h"

namespace kordal::nisim {

// ---------------------------------------------------------------------------------------
// Inventory

struct PortSpec {
  uint32_t lines = 8;
  bool sample_clock = true;   // DAQmxGetPhysicalChanDISampClkSupported of its lines
  bool change_detect = true;  // DAQmxGetPhysicalChanDIChangeDetectSupported of its lines
};

// One device as the driver reports it. Queries for a capability the device lacks (no
// analogue inputs, no counters, no digital rate, not a C Series module) answer
// DAQmxErrorAttrNotSupported, as the driver does.
struct DeviceSpec {
  std::string name;          // "Dev1", "cDAQ1Mod1"
  std::string product_type;  // "PCIe-6351", "NI 9215"
  int32_t category = DAQmx_Val_XSeriesDAQ;
  uint32_t product_number = 0;
  uint32_t serial = 0;
  bool simulated = false;
  int32_t bus_type = DAQmx_Val_PCIe;
  uint32_t ai_count = 0;  // ai0 .. ai{n-1}
  double ai_max_rate = 0;
  bool simultaneous = false;
  std::vector<std::pair<double, double>> ai_ranges;  // (minimum, maximum) in volts
  int32_t ai_term_cfgs = DAQmx_Val_Bit_TermCfg_RSE | DAQmx_Val_Bit_TermCfg_NRSE | DAQmx_Val_Bit_TermCfg_Diff;
  uint32_t ao_count = 0;
  std::vector<PortSpec> ports;     // port0, port1, ...
  double di_max_rate = 0;          // 0: not applicable
  uint32_t ci_count = 0;           // ctr0 .. (listed)
  uint32_t internal_ci_count = 0;  // _ctr0 .. (a chassis' counters: usable, not listed)
  uint32_t ci_max_size = 32;
  double ci_max_timebase = 100e6;
  double master_timebase = 20e6;  // default MasterTimebase.Rate of its tasks
  uint32_t pfi_count = 16;
  std::string chassis;  // the CompactDAQ chassis of a module
  uint32_t dma_channels = 0;
  double cal_temperature = 25.0;
  int32_t self_test_status = 0;  // what DAQmxSelfTestDevice answers
  uint32_t user_leds = 0;        // System Configuration: chassis front panel
  uint32_t user_switches = 0;
  std::string syscfg_experts = "nipie";  // experts that find it in a hardware search
  bool listed = true;                    // appears in DAQmxGetSysDevNames
  bool present = true;                   // plugged in
};

// ---------------------------------------------------------------------------------------
// Signals

enum class DigitalKind {
  kConstant,  // level
  kEncoder,   // pulses per revolution, duty: each period starts low, falling edges at k*360/pulses
  kTrigger,   // a 'width' degree pulse ending (falling edge) at 360 - angle; mode 1 every revolution,
              // 3 first revolution of the cycle only, 2 second only
  kWheel,     // n-m crank wheel: pulses teeth, missing teeth, active edges on 360 - angle + k*360/n,
              // the gap as the program's own wheel generator draws it for the active edge
  kCamshaft,  // the four camshaft windows the program's simulator draws for angle
  kWindows,   // high on the windows (start, width) in a period of 'period' degrees
  kSquare,    // time based: frequency Hz, high for duty of each period starting at time 0
};

struct DigitalSignalSpec {
  DigitalKind kind = DigitalKind::kConstant;
  bool level = false;
  uint32_t pulses = 360;
  uint32_t missing = 0;
  double angle = 0;  // degrees before TDC
  double duty = 0.5;
  int32_t active_edge = DAQmx_Val_Falling;
  int32_t mode = 1;
  double width = 2.0;
  double period = 720.0;
  std::vector<std::pair<double, double>> windows;
  double frequency = 0;
};

enum class AnalogKind {
  kConstant,   // value
  kPressure,   // built-in cylinder pressure (bar)
  kWheelVr,    // variable-reluctance crank sensor of an n-m wheel
  kSineTime,   // amplitude * sin(2 pi frequency t + phase) + level
  kSineAngle,  // amplitude * sin(order * angle + phase) + level, angle in radians of crank angle
  kTable,      // values spread evenly over -360 .. 360 degrees of the cycle, interpolated
  kCallback,   // a recorded waveform: callback(user, source, cycle, angle in -360 .. 360)
  kDigital,    // a digital signal read as low / high volts
};

// Motored or firing pressure of one cylinder: polytropic compression and expansion of the
// slider-crank volume, a Wiebe burn raising the expansion by firing_ratio, blow-down from
// evo to 180 degrees after TDC, intake and exhaust pressures during gas exchange.
struct PressureParams {
  double tdc = 0;  // crank angle of the cylinder's firing TDC (degrees of the 720 cycle)
  double compression_ratio = 10.0;
  double polytropic = 1.32;
  double intake = 1.0;     // bar
  double exhaust = 1.0;    // bar
  double rod_ratio = 3.5;  // conrod length / crank radius
  bool firing = true;
  double firing_ratio = 2.5;  // pressure ratio fired / motored after complete burn
  double soc = -10.0;         // start of combustion, degrees after TDC
  double duration = 50.0;     // burn duration, degrees
  double wiebe_a = 5.0;
  double wiebe_m = 2.0;
  double evo = 140.0;  // exhaust valve opening, degrees after TDC
};

struct WheelVrParams {
  uint32_t teeth = 60;
  uint32_t missing = 2;
  double angle = 0;  // degrees before TDC
  double amplitude = 1.75;
  double level = 0.25;
  double clamp = 9.5;
};

using WaveformFn = double (*)(void* user, int32_t source, uint32_t cycle, double angle);

struct AnalogSignalSpec {
  AnalogKind kind = AnalogKind::kConstant;
  double value = 0;
  double amplitude = 1.0;
  double level = 0;
  double frequency = 0;
  double phase = 0;
  double order = 1.0;
  PressureParams pressure;
  WheelVrParams wheel;
  std::vector<double> table;
  double angle_shift = 0;  // table and callback: the cycle's -360 .. 360 starts at angle_shift - 360
  WaveformFn callback = nullptr;
  void* user = nullptr;
  int32_t source = 0;
  DigitalSignalSpec digital;
  double low = 0.0, high = 5.0;
  // Engine units to volts: volts = (value - offset) / slope. For thermocouple inputs the
  // value is the temperature in degrees Celsius.
  double slope = 1.0;
  double offset = 0.0;
};

// The scenario command "wire <channel> ifile path=... channel=..." asks this loader for the
// signal; the program or a test installs it (the simulator reads no data files itself).
using WaveformLoader =
    std::function<bool(const std::string& path, int32_t channel, AnalogSignalSpec* setup, std::string* error)>;

struct SpeedKnot {
  double time;  // seconds
  double rpm;
};

// ---------------------------------------------------------------------------------------
// Faults, log, inspection

// A fault fires on matching calls from the nth on (1-based), count times (0: for ever).
// A negative status is answered instead of doing the call; a positive one is a warning
// answered after the call did its work (when the call itself succeeded).
struct FaultSpec {
  std::string function = "*";  // exact entry point name or "*"
  std::string device;          // "" any; else the call must concern this device
  std::string task;            // "" any; else the call's task name
  uint32_t nth = 1;
  uint32_t count = 1;
  int32_t status = 0;
};

struct CallRecord {
  uint64_t sequence = 0;
  double time = 0;      // simulated seconds
  uint32_t thread = 0;  // 1, 2, ... in order of the threads' first calls
  std::string function;
  std::string task;    // the task's name, when the call has a task
  std::string device;  // the device the call names, when it names one
  std::string args;    // the input arguments, comma separated; strings quoted, null as null
  int32_t status = 0;
};

struct TimedValue {
  double time;
  double value;
};

struct ChannelInfo {
  std::string name;      // virtual channel name
  std::string physical;  // as given
  std::string kind;      // "AIVoltage", "AIThermocouple", "AOVoltage", "DI", "DO", "CICountEdges", "CIFreq"
  double minimum = 0, maximum = 0;
  int32_t terminal_config = 0, units = 0, edge = 0, grouping = 0;
};

struct TaskInfo {
  std::string name;
  bool running = false;
  int32_t state = 0;  // 0 unverified, 2 verified, 4 reserved, 3 committed (task control actions)
  std::vector<ChannelInfo> channels;
  bool sample_clock = false;
  std::string clock_source;
  double rate = 0;
  int32_t clock_edge = 0, sample_mode = 0;
  uint64_t samples_per_channel = 0;
  std::string trigger_source;  // empty without a start trigger
  int32_t trigger_edge = 0;
  uint32_t input_buffer = 0, output_buffer = 0;  // 0: not configured
  uint64_t samples_read = 0;
  uint64_t samples_available = 0;  // acquired since the start (unread and read)
};

enum class TimeMode { kVirtual, kReal };

// ---------------------------------------------------------------------------------------

class Control {
 public:
  virtual ~Control() = default;

  // Everything back to the initial state: no devices, no tasks, no wires, no faults, empty
  // log, virtual time 0 with auto-advance, engine stopped at angle 0, driver version 21.3.0.
  virtual void Reset() = 0;
  // Runs a scenario (see scenario.h for the commands); 0, or -1 with a message naming the
  // line. Lines before the bad one stay applied.
  virtual int LoadScenario(const std::string& path, std::string* error) = 0;
  virtual int LoadScenarioText(const std::string& text, std::string* error) = 0;

  // Time
  virtual void SetTimeMode(TimeMode mode, double scale) = 0;
  virtual double Now() = 0;
  virtual void AdvanceTime(double seconds) = 0;  // virtual mode; ignored in real mode
  virtual void SetAutoAdvance(bool on) = 0;

  // Inventory; 0 or a DAQmx error code (duplicate or unknown name).
  virtual void SetDriverVersion(uint32_t major, uint32_t minor, uint32_t update) = 0;
  virtual int32_t AddDevice(const DeviceSpec& device) = 0;
  virtual int32_t RemoveDevice(const std::string& name) = 0;
  // Unplugging makes every query of the device answer DAQmxErrorDevAbsentOrUnavailable and
  // every running task on it DAQmxErrorDeviceRemoved; after replugging, tasks that lost the
  // device answer DAQmxErrorDeviceRemovedOrReset until cleared.
  virtual int32_t Unplug(const std::string& name, bool keep_listed) = 0;
  virtual int32_t Replug(const std::string& name) = 0;

  // Engine
  virtual void SetEngineAngle(double degrees) = 0;                        // angle at time 0; before any task starts
  virtual void SetEngineSpeed(double rpm) = 0;                            // a step now
  virtual void RampEngineSpeed(double rpm, double seconds) = 0;           // linear from now
  virtual void SetSpeedProfile(const std::vector<SpeedKnot>& knots) = 0;  // knots from now on replace the rest
  virtual double EngineAngleAt(double time) = 0;
  virtual double EngineSpeedAt(double time) = 0;
  virtual double TimeAtEngineAngle(double degrees) = 0;  // +inf when never reached

  // Wiring; the key is a terminal or physical channel ("/Dev1/PFI0", "Dev1/port0/line0",
  // "Dev1/ai0"), compared without a leading slash and case. 0 or a DAQmx error code.
  virtual int32_t WireDigital(const std::string& terminal, const DigitalSignalSpec& signal) = 0;
  virtual int32_t WireAnalog(const std::string& channel, const AnalogSignalSpec& signal) = 0;
  virtual void Unwire(const std::string& terminal) = 0;
  virtual void SetWaveformLoader(WaveformLoader loader) = 0;
  // The engine value (bar, degrees C, ...) of an analogue signal at an angle and time,
  // before scaling to volts: for checking a scenario.
  virtual bool SignalValue(const std::string& channel, double angle, double time, double* value) = 0;

  // Faults
  virtual int AddFault(const FaultSpec& fault) = 0;  // its id
  virtual void RemoveFault(int id) = 0;
  virtual void ClearFaults() = 0;

  // Call log (oldest first; the log keeps the newest capacity entries)
  virtual std::vector<CallRecord> CallLog() = 0;
  virtual void ClearCallLog() = 0;
  virtual void SetCallLogCapacity(size_t entries) = 0;

  // Tasks
  virtual std::vector<TaskInfo> Tasks() = 0;
  // A stored property by its name ("Read.OverWrite", "CI.Freq.Term", ...; channel "" for task
  // properties) as text; false when it was never set.
  virtual bool TaskProperty(const std::string& task, const std::string& channel, const std::string& property,
                            std::string* value) = 0;

  // Outputs: a digital line ("Dev1/port0/line0") or analogue output ("Dev1/ao0").
  virtual std::vector<TimedValue> OutputHistory(const std::string& channel) = 0;
  virtual bool OutputValue(const std::string& channel, double* value) = 0;

  // CompactDAQ chassis front panel
  virtual int32_t SetSwitch(const std::string& chassis, uint32_t index, bool pressed) = 0;
  virtual int32_t PressSwitch(const std::string& chassis, uint32_t index, double seconds) = 0;
  virtual std::vector<TimedValue> LedHistory(const std::string& chassis, uint32_t index) = 0;
  virtual int32_t LedState(const std::string& chassis, uint32_t index) = 0;  // -1 for no such LED
};

}  // namespace kordal::nisim

#include "platform/nidaqmx/nisim_presets.h"

extern "C" kordal::nisim::Control* NisimGetControl(void);

namespace kordal::nisim {

// Opens the simulator core at its absolute path (never by a search) and answers its Control;
// null with a message when it cannot be loaded. The library stays loaded.
inline Control* LoadControl(const std::string& core_path, std::string* error) {
  if (core_path.empty() || core_path[0] != '/') {
    if (error) *error = "the simulator core must be named by an absolute path";
    return nullptr;
  }
  void* handle = dlopen(core_path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    if (error) *error = dlerror();
    return nullptr;
  }
  auto get = reinterpret_cast<Control* (*)()>(dlsym(handle, "NisimGetControl"));
  if (!get) {
    if (error) *error = "NisimGetControl not found";
    return nullptr;
  }
  return get();
}

}  // namespace kordal::nisim
