#pragma once
// The protocol between the simulated drivers' C entry points and the simulator.
//
// The entry-point libraries (libnidaqmx_sim.so, libnisyscfg_sim.so) hold no state: each
// exported function frames its call (BeginCall: the call log, the call's device and task,
// faults and the n-th call counts; EndCall: the status and the calling thread's last error
// text), turns its C arguments into one of the requests below and its outputs back into the
// driver's conventions (string buffers, sizes), and leaves the behaviour to the simulator in
// libnisim_core.so, reached through NisimDriver() and NisimSysCfg(). Property entry points
// share one generic pair, Get and Set, keyed by Prop: the table of which entry point reaches
// which property, with what type, lives in the entry-point source; the defaults and the
// meaning of each property live in the simulator.
//
// Every operation answers a DAQmx (or System Configuration) status; outputs are written only
// on success unless the operation says otherwise.
#include <cstdint>
#include <string>
#include <vector>

namespace kordal::nisim {

enum class Prop : int {
  // Task
  kReadOverWrite,
  kReadWaitMode,
  kReadSleepTime,
  kReadAvailSampPerChan,
  kWriteRegenMode,
  kSampTimingType,
  kSampTimingEngine,
  kSampClkTimebaseSrc,
  kSampClkDigFltrEnable,
  kSampClkDigFltrMinPulseWidth,
  kMasterTimebaseSrc,
  kMasterTimebaseRate,
  kRefClkSrc,
  kRefClkRate,
  kSyncPulseSrc,
  kAIConvRate,
  kTaskNumChans,
  kTaskNumDevices,
  // Channel of a task
  kAIDataXferMech,
  kCIMax,
  kCICountEdgesTerm,
  kCICountEdgesDigFltrEnable,
  kCICountEdgesDigFltrMinPulseWidth,
  kCIFreqTerm,
  kCIFreqDigFltrEnable,
  kCIFreqDigFltrMinPulseWidth,
  kCIDataXferMech,
  kDOOutputDriveType,
  // Device
  kDevProductType,
  kDevProductCategory,
  kDevProductNum,
  kDevSerialNum,
  kDevIsSimulated,
  kDevAISimultaneousSamplingSupported,
  kDevAIMaxMultiChanRate,
  kDevDIMaxRate,
  kDevCIMaxSize,
  kDevCIMaxTimebase,
  kDevAIVoltageRngs,
  kDevAIPhysicalChans,
  kDevCIPhysicalChans,
  kDevDILines,
  kDevBusType,
  kDevCompactDAQChassisDevName,
  kDevNumDMAChans,
  kCalDevTemp,
  // Physical channel
  kPhysChanAITermCfgs,
  kPhysChanDISampClkSupported,
  kPhysChanDIChangeDetectSupported,
  // System
  kSysDevNames,
  kSysNIDAQMajorVersion,
  kSysNIDAQMinorVersion,
  kSysNIDAQUpdateVersion,
};

enum class PropScope { kTask, kChannel, kDevice, kPhysicalChannel, kSystem };

// The property's stored name ("Read.OverWrite") and scope.
const char* PropName(Prop prop);
PropScope PropScopeOf(Prop prop);

struct Value {
  enum Type { kNone, kInt, kDouble, kString, kDoubleArray } type = kNone;
  int64_t i = 0;
  double d = 0;
  std::string s;
  std::vector<double> a;

  static Value Int(int64_t v) {
    Value x;
    x.type = kInt;
    x.i = v;
    return x;
  }
  static Value Double(double v) {
    Value x;
    x.type = kDouble;
    x.d = v;
    return x;
  }
  static Value String(std::string v) {
    Value x;
    x.type = kString;
    x.s = std::move(v);
    return x;
  }
  std::string Text() const;
};

enum class ChanKind { kAIVoltage, kAIThermocouple, kAOVoltage, kDI, kDO, kCICountEdges, kCIFreq };

struct ChannelRequest {
  ChanKind kind = ChanKind::kAIVoltage;
  const char* physical = nullptr;  // one name, a list or a range ("Dev1/ai0:3")
  const char* name = nullptr;      // name to assign; empty for the physical names
  int32_t terminal_config = -1;
  double minimum = 0, maximum = 0;
  int32_t units = 0;
  int32_t thermocouple_type = 0, cjc_source = 0;
  double cjc_value = 0;
  int32_t line_grouping = 0;
  int32_t edge = 0;
  uint32_t initial_count = 0;
  int32_t direction = 0;
  int32_t measure_method = 0;
  double measure_time = 0;
  uint32_t divisor = 0;
};

enum class ReadKind { kAnalogF64, kDigitalU32, kCounterU32 };

struct ReadRequest {
  ReadKind kind = ReadKind::kAnalogF64;
  int32_t samples = 0;  // per channel; -1: all available (continuous) or all (finite)
  double timeout = 0;   // seconds; -1 waits for ever
  int32_t fill_mode = 0;
  void* array = nullptr;
  uint32_t array_size = 0;  // in values
};

enum class WriteKind { kAnalogF64, kDigitalLines, kDigitalU32 };

struct WriteRequest {
  WriteKind kind = WriteKind::kAnalogF64;
  int32_t samples = 0;
  bool auto_start = false;
  double timeout = 0;
  int32_t layout = 0;
  const void* array = nullptr;
};

class DriverProtocol {
 public:
  struct Ticket {
    uint64_t sequence = 0;
    int32_t fault = 0;  // negative: answer it instead of the call; positive: a warning after it
  };

  // Framing of every entry point call (NI-DAQmx and System Configuration alike). task may be
  // null; device names the device (or physical channel, terminal) the call concerns, or null.
  virtual Ticket BeginCall(const char* function, const void* task, const char* device, std::string args) = 0;
  virtual void EndCall(const Ticket& ticket, int32_t status) = 0;
  virtual std::string LastErrorText() = 0;  // of the calling thread

  virtual int32_t CreateTask(const char* name, void** task) = 0;
  virtual int32_t ClearTask(void* task) = 0;
  virtual int32_t StartTask(void* task) = 0;
  virtual int32_t StopTask(void* task) = 0;
  virtual int32_t TaskControl(void* task, int32_t action) = 0;
  virtual int32_t CreateChannel(void* task, const ChannelRequest& request) = 0;
  virtual int32_t CfgSampClkTiming(void* task, const char* source, double rate, int32_t edge, int32_t mode,
                                   uint64_t samples) = 0;
  virtual int32_t CfgDigEdgeStartTrig(void* task, const char* source, int32_t edge) = 0;
  virtual int32_t CfgBuffer(void* task, bool input, uint32_t samples) = 0;
  // Writes *read (samples per channel) also on a time-out and on other read errors.
  virtual int32_t Read(void* task, const ReadRequest& request, int32_t* read) = 0;
  virtual int32_t ReadCounterScalar(void* task, double timeout, double* frequency, uint32_t* count) = 0;
  virtual int32_t Write(void* task, const WriteRequest& request, int32_t* written) = 0;
  // name: the channel (task and channel properties), the device, or the physical channel.
  virtual int32_t Get(Prop prop, void* task, const char* name, Value* out) = 0;
  virtual int32_t Set(Prop prop, void* task, const char* name, const Value& value) = 0;
  // index from 1; device: the task's devices, else its channels.
  virtual int32_t GetNthTaskItem(void* task, bool device, uint32_t index, std::string* out) = 0;
  virtual int32_t ResetDevice(const char* device) = 0;
  virtual int32_t SelfTestDevice(const char* device) = 0;

 protected:
  ~DriverProtocol() = default;
};

class SysCfgProtocol {
 public:
  virtual int32_t InitializeSession(const char* target, uint32_t timeout_ms, void** expert_enum, void** session) = 0;
  virtual int32_t FindHardware(void* session, int32_t filter_mode, const char* experts, void** resources) = 0;
  virtual int32_t NextResource(void* session, void* resources, void** resource) = 0;
  // The property's value type, for the variadic setter: kInt, kDouble, kString; kNone unknown.
  virtual Value::Type PropertyType(int32_t property) = 0;
  virtual int32_t GetResourceProperty(void* resource, int32_t property, Value* out) = 0;
  virtual int32_t GetResourceIndexedProperty(void* resource, int32_t property, uint32_t index, Value* out) = 0;
  virtual int32_t SetResourceProperty(void* resource, int32_t property, const Value& value) = 0;
  virtual int32_t SaveResourceChanges(void* resource, bool* restart) = 0;
  virtual int32_t CloseHandle(void* handle) = 0;
  // The name the call log shows for a handle ("session 1", the resource's device name, ...).
  virtual std::string HandleName(void* handle) = 0;

 protected:
  ~SysCfgProtocol() = default;
};

}  // namespace kordal::nisim

extern "C" kordal::nisim::DriverProtocol* NisimDriver(void);
extern "C" kordal::nisim::SysCfgProtocol* NisimSysCfg(void);
