#include "platform/nidaqmx/simulator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/nidaqmx/names.h"
#include "platform/nidaqmx/nisyscfg_api.h"

namespace kordal::nisim {

namespace {

// The text of the calling thread's last error, as DAQmxGetExtendedErrorInfo answers it: each
// acquisition thread asks about its own failures.
thread_local std::string t_last_error;

struct PropInfo {
  Prop prop;
  const char* name;
  PropScope scope;
};

constexpr PropInfo kProps[] = {
    {Prop::kReadOverWrite, "Read.OverWrite", PropScope::kTask},
    {Prop::kReadWaitMode, "Read.WaitMode", PropScope::kTask},
    {Prop::kReadSleepTime, "Read.SleepTime", PropScope::kTask},
    {Prop::kReadAvailSampPerChan, "Read.AvailSampPerChan", PropScope::kTask},
    {Prop::kWriteRegenMode, "Write.RegenMode", PropScope::kTask},
    {Prop::kSampTimingType, "SampTimingType", PropScope::kTask},
    {Prop::kSampTimingEngine, "SampTimingEngine", PropScope::kTask},
    {Prop::kSampClkTimebaseSrc, "SampClk.Timebase.Src", PropScope::kTask},
    {Prop::kSampClkDigFltrEnable, "SampClk.DigFltr.Enable", PropScope::kTask},
    {Prop::kSampClkDigFltrMinPulseWidth, "SampClk.DigFltr.MinPulseWidth", PropScope::kTask},
    {Prop::kMasterTimebaseSrc, "MasterTimebase.Src", PropScope::kTask},
    {Prop::kMasterTimebaseRate, "MasterTimebase.Rate", PropScope::kTask},
    {Prop::kRefClkSrc, "RefClk.Src", PropScope::kTask},
    {Prop::kRefClkRate, "RefClk.Rate", PropScope::kTask},
    {Prop::kSyncPulseSrc, "SyncPulse.Src", PropScope::kTask},
    {Prop::kAIConvRate, "AIConv.Rate", PropScope::kTask},
    {Prop::kTaskNumChans, "Task.NumChans", PropScope::kTask},
    {Prop::kTaskNumDevices, "Task.NumDevices", PropScope::kTask},
    {Prop::kAIDataXferMech, "AI.DataXferMech", PropScope::kChannel},
    {Prop::kCIMax, "CI.Max", PropScope::kChannel},
    {Prop::kCICountEdgesTerm, "CI.CountEdges.Term", PropScope::kChannel},
    {Prop::kCICountEdgesDigFltrEnable, "CI.CountEdges.DigFltr.Enable", PropScope::kChannel},
    {Prop::kCICountEdgesDigFltrMinPulseWidth, "CI.CountEdges.DigFltr.MinPulseWidth", PropScope::kChannel},
    {Prop::kCIFreqTerm, "CI.Freq.Term", PropScope::kChannel},
    {Prop::kCIFreqDigFltrEnable, "CI.Freq.DigFltr.Enable", PropScope::kChannel},
    {Prop::kCIFreqDigFltrMinPulseWidth, "CI.Freq.DigFltr.MinPulseWidth", PropScope::kChannel},
    {Prop::kCIDataXferMech, "CI.DataXferMech", PropScope::kChannel},
    {Prop::kDOOutputDriveType, "DO.OutputDriveType", PropScope::kChannel},
    {Prop::kDevProductType, "Dev.ProductType", PropScope::kDevice},
    {Prop::kDevProductCategory, "Dev.ProductCategory", PropScope::kDevice},
    {Prop::kDevProductNum, "Dev.ProductNum", PropScope::kDevice},
    {Prop::kDevSerialNum, "Dev.SerialNum", PropScope::kDevice},
    {Prop::kDevIsSimulated, "Dev.IsSimulated", PropScope::kDevice},
    {Prop::kDevAISimultaneousSamplingSupported, "Dev.AI.SimultaneousSamplingSupported", PropScope::kDevice},
    {Prop::kDevAIMaxMultiChanRate, "Dev.AI.MaxMultiChanRate", PropScope::kDevice},
    {Prop::kDevDIMaxRate, "Dev.DI.MaxRate", PropScope::kDevice},
    {Prop::kDevCIMaxSize, "Dev.CI.MaxSize", PropScope::kDevice},
    {Prop::kDevCIMaxTimebase, "Dev.CI.MaxTimebase", PropScope::kDevice},
    {Prop::kDevAIVoltageRngs, "Dev.AI.VoltageRngs", PropScope::kDevice},
    {Prop::kDevAIPhysicalChans, "Dev.AI.PhysicalChans", PropScope::kDevice},
    {Prop::kDevCIPhysicalChans, "Dev.CI.PhysicalChans", PropScope::kDevice},
    {Prop::kDevDILines, "Dev.DI.Lines", PropScope::kDevice},
    {Prop::kDevBusType, "Dev.BusType", PropScope::kDevice},
    {Prop::kDevCompactDAQChassisDevName, "Dev.CompactDAQ.ChassisDevName", PropScope::kDevice},
    {Prop::kDevNumDMAChans, "Dev.NumDMAChans", PropScope::kDevice},
    {Prop::kCalDevTemp, "Cal.DevTemp", PropScope::kDevice},
    {Prop::kPhysChanAITermCfgs, "PhysicalChan.AI.TermCfgs", PropScope::kPhysicalChannel},
    {Prop::kPhysChanDISampClkSupported, "PhysicalChan.DI.SampClkSupported", PropScope::kPhysicalChannel},
    {Prop::kPhysChanDIChangeDetectSupported, "PhysicalChan.DI.ChangeDetectSupported", PropScope::kPhysicalChannel},
    {Prop::kSysDevNames, "Sys.DevNames", PropScope::kSystem},
    {Prop::kSysNIDAQMajorVersion, "Sys.NIDAQMajorVersion", PropScope::kSystem},
    {Prop::kSysNIDAQMinorVersion, "Sys.NIDAQMinorVersion", PropScope::kSystem},
    {Prop::kSysNIDAQUpdateVersion, "Sys.NIDAQUpdateVersion", PropScope::kSystem},
};

const PropInfo* Info(Prop prop) {
  for (const PropInfo& p : kProps)
    if (p.prop == prop) return &p;
  return nullptr;
}

const char* ErrorMessage(int32_t status) {
  switch (status) {
    case DAQmxErrorDevAbsentOrUnavailable: return "The device is not present or not available in the system.";
    case DAQmxErrorDeviceRemoved: return "The device has been removed while in use.";
    case DAQmxErrorDeviceRemovedOrReset:
      return "The task lost its device (it was removed or reset); clear the task and create it again.";
    case DAQmxErrorDeviceUnreachable: return "The device cannot be reached.";
    case DAQmxErrorResourceUnavailable: return "The resource is not available.";
    case DAQmxErrorResourceReserved: return "The resource is reserved by another task.";
    case DAQmxErrorAttrNotSupported: return "The property does not apply to this device.";
    case DAQmxErrorSamplesNoLongerAvailable:
      return "The samples asked for are no longer available: the buffer was overwritten before they were read.";
    case DAQmxErrorSamplesNotYetAvailable: return "The read timed out before the requested samples became available.";
    case DAQmxErrorInputFIFOOverflow: return "The device's input buffer overflowed.";
    case DAQmxErrorCounterOverflow: return "The counter overflowed.";
    case DAQmxErrorADCOverrun: return "A conversion was attempted before the previous one completed.";
    case DAQmxErrorTimeoutExceeded: return "The measurement did not complete within the time-out.";
    case DAQmxErrorDeviceCannotBeAccessed: return "The device cannot be accessed.";
    case DAQmxErrorInvalidAttributeValue: return "The value is not supported for this property.";
    case DAQmxErrorAttributeNotSupportedInTaskContext: return "The property is not supported in this task.";
    case DAQmxErrorInvalidTask: return "The task does not exist or has been cleared.";
    case DAQmxErrorDuplicateTask: return "A task of this name exists already.";
    case DAQmxErrorPhysicalChanDoesNotExist: return "The physical channel does not exist on this device.";
    case DAQmxErrorInvalidDeviceID: return "The device name is not known.";
    case DAQmxErrorBufferTooSmallForString: return "The buffer is too small for the text.";
    case DAQmxErrorReadBufferTooSmall: return "The read array is too small for the samples asked for.";
    case DAQmxErrorNullPtr: return "A required pointer is null.";
    case DAQmxErrorTaskHasNoChannels: return "The task has no channels.";
    case DAQmxErrorChanNotInTask: return "The channel is not in the task.";
    case DAQmxErrorChanTypeMismatch: return "The channel type does not suit the task or the operation.";
    case DAQmxErrorInvalidTerminalName: return "The terminal name is not valid.";
    case DAQmxErrorInvalidRange: return "The minimum must be below the maximum.";
    case DAQmxErrorInvalidActionInControlTask: return "The task control action is not valid.";
    case DAQmxErrorReadBeyondFinalSample: return "The read asked for samples beyond the last of a finite task.";
    default: return "The simulated driver reported an error.";
  }
}

}  // namespace

const char* PropName(Prop prop) {
  const PropInfo* p = Info(prop);
  return p ? p->name : "?";
}

PropScope PropScopeOf(Prop prop) {
  const PropInfo* p = Info(prop);
  return p ? p->scope : PropScope::kTask;
}

std::string Value::Text() const {
  char buffer[64];
  switch (type) {
    case kNone: return "";
    case kInt: std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(i)); return buffer;
    case kDouble: std::snprintf(buffer, sizeof buffer, "%.9g", d); return buffer;
    case kString: return s;
    case kDoubleArray: {
      std::string out;
      for (size_t k = 0; k < a.size(); ++k) {
        std::snprintf(buffer, sizeof buffer, k ? ", %.9g" : "%.9g", a[k]);
        out += buffer;
      }
      return out;
    }
  }
  return "";
}

// ---------------------------------------------------------------------------------------

Simulator& Simulator::Instance() {
  static Simulator* instance = [] {
    auto* s = new Simulator();  // never destroyed: driver calls may come from threads at exit
    s->LoadEnvironmentScenario();
    return s;
  }();
  return *instance;
}

Simulator::Simulator() {
  Lock lock(mutex_);
  ResetLocked();
}

void Simulator::LoadEnvironmentScenario() {
  const char* path = std::getenv("KORDAL_NISIM_SCENARIO");
  if (!path || !*path) return;
  std::string error;
  if (LoadScenario(path, &error) != 0) std::fprintf(stderr, "simulated NI-DAQmx: %s\n", error.c_str());
}

void Simulator::ResetLocked() {
  mode_ = TimeMode::kVirtual;
  scale_ = 1.0;
  virtual_now_ = 0;
  real_offset_ = 0;
  real_origin_ = std::chrono::steady_clock::now();
  auto_advance_ = true;
  version_[0] = 21;
  version_[1] = 3;
  version_[2] = 0;
  devices_.clear();
  wires_.clear();
  engine_.Reset(0.0);
  tasks_.clear();
  output_history_.clear();
  outputs_.clear();
  handles_.clear();
  faults_.clear();
  log_.clear();
  changed_.notify_all();
}

void Simulator::Reset() {
  Lock lock(mutex_);
  ResetLocked();
}

// ---------------------------------------------------------------------------------------
// Time

double Simulator::NowLocked() const {
  if (mode_ == TimeMode::kVirtual) return virtual_now_;
  std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - real_origin_;
  return real_offset_ + scale_ * elapsed.count();
}

std::chrono::steady_clock::time_point Simulator::RealDeadline(double sim_time) const {
  double seconds = (sim_time - real_offset_) / scale_;
  if (!(seconds < 1e7)) seconds = 1e7;  // far enough: the waiter wakes on every change anyway
  return real_origin_ +
         std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
}

double Simulator::WaitUntil(Lock& lock, double until, double give_up) {
  double target = std::min(until, give_up);
  if (mode_ == TimeMode::kVirtual && auto_advance_) {
    if (std::isfinite(target) && target > virtual_now_) {
      virtual_now_ = target;
      changed_.notify_all();
    }
    return virtual_now_;
  }
  // Wait for the clock (real mode) or for another thread to move it (virtual mode); every
  // change of the simulation wakes the waiter, which then answers so the caller recomputes.
  if (NowLocked() >= target) return NowLocked();
  if (mode_ == TimeMode::kReal && std::isfinite(target)) {
    changed_.wait_until(lock, RealDeadline(target));
  } else {
    changed_.wait(lock);
  }
  return NowLocked();
}

void Simulator::SetTimeMode(TimeMode mode, double scale) {
  Lock lock(mutex_);
  double now = NowLocked();
  mode_ = mode;
  scale_ = scale > 0 ? scale : 1.0;
  virtual_now_ = now;
  real_offset_ = now;
  real_origin_ = std::chrono::steady_clock::now();
  changed_.notify_all();
}

double Simulator::Now() {
  Lock lock(mutex_);
  return NowLocked();
}

void Simulator::AdvanceTime(double seconds) {
  Lock lock(mutex_);
  if (mode_ != TimeMode::kVirtual || !(seconds > 0)) return;
  virtual_now_ += seconds;
  changed_.notify_all();
}

void Simulator::SetAutoAdvance(bool on) {
  Lock lock(mutex_);
  auto_advance_ = on;
  changed_.notify_all();
}

// ---------------------------------------------------------------------------------------
// Engine

void Simulator::SetEngineAngle(double degrees) {
  Lock lock(mutex_);
  engine_.SetInitialAngle(degrees);
  changed_.notify_all();
}

void Simulator::SetEngineSpeed(double rpm) {
  Lock lock(mutex_);
  engine_.StepAt(NowLocked(), rpm);
  changed_.notify_all();
}

void Simulator::RampEngineSpeed(double rpm, double seconds) {
  Lock lock(mutex_);
  engine_.RampAt(NowLocked(), rpm, seconds);
  changed_.notify_all();
}

void Simulator::SetSpeedProfile(const std::vector<SpeedKnot>& knots) {
  Lock lock(mutex_);
  engine_.ReplaceFrom(NowLocked(), knots);
  changed_.notify_all();
}

double Simulator::EngineAngleAt(double time) {
  Lock lock(mutex_);
  return engine_.AngleAt(time);
}

double Simulator::EngineSpeedAt(double time) {
  Lock lock(mutex_);
  return engine_.RpmAt(time);
}

double Simulator::TimeAtEngineAngle(double degrees) {
  Lock lock(mutex_);
  return engine_.TimeAtAngle(degrees);
}

// ---------------------------------------------------------------------------------------
// Wiring

int32_t Simulator::WireDigital(const std::string& terminal, const DigitalSignalSpec& setup) {
  auto signal = std::make_shared<Signal>();
  std::string error;
  if (!BuildPattern(setup, &signal->pattern, &signal->time_based, &error)) return DAQmxErrorInvalidAttributeValue;
  Lock lock(mutex_);
  wires_[NameKey(terminal)] = std::move(signal);
  changed_.notify_all();
  return 0;
}

int32_t Simulator::WireAnalog(const std::string& channel, const AnalogSignalSpec& setup) {
  auto signal = std::make_shared<Signal>();
  signal->analog = true;
  signal->setup = setup;
  if (setup.kind == AnalogKind::kDigital) {
    std::string error;
    if (!BuildPattern(setup.digital, &signal->pattern, &signal->time_based, &error))
      return DAQmxErrorInvalidAttributeValue;
  }
  if (setup.kind == AnalogKind::kCallback && !setup.callback) return DAQmxErrorNullPtr;
  if (setup.slope == 0) return DAQmxErrorInvalidAttributeValue;
  if (setup.kind == AnalogKind::kPressure) {
    // 0.01 degree steps: every angle of an encoder up to 36000 pulses per revolution is a grid point.
    PressureParams at_zero = setup.pressure;
    at_zero.tdc = 0;
    signal->table.resize(72000);
    for (size_t i = 0; i < signal->table.size(); ++i) signal->table[i] = PressureAt(at_zero, i * 0.01);
  }
  Lock lock(mutex_);
  wires_[NameKey(channel)] = std::move(signal);
  changed_.notify_all();
  return 0;
}

void Simulator::Unwire(const std::string& terminal) {
  Lock lock(mutex_);
  wires_.erase(NameKey(terminal));
}

void Simulator::SetWaveformLoader(WaveformLoader loader) {
  Lock lock(mutex_);
  loader_ = std::move(loader);
}

bool Simulator::SignalValue(const std::string& channel, double angle, double time, double* value) {
  Lock lock(mutex_);
  auto it = wires_.find(NameKey(channel));
  if (it == wires_.end() || !it->second->analog || !value) return false;
  Signal engine_units = *it->second;
  engine_units.table.clear();  // the exact value, not the tabulated one
  engine_units.setup.slope = 1.0;
  engine_units.setup.offset = 0.0;
  *value = SignalValueLocked(engine_units, Instant{time, angle});
  return true;
}

// ---------------------------------------------------------------------------------------
// Framing, faults, log

uint32_t Simulator::ThreadOrdinal() {
  auto [it, added] = threads_.emplace(std::this_thread::get_id(), static_cast<uint32_t>(threads_.size() + 1));
  return it->second;
}

DriverProtocol::Ticket Simulator::BeginCall(const char* function, const void* task, const char* device,
                                            std::string args) {
  Lock lock(mutex_);
  CallRecord rec;
  rec.sequence = next_sequence_++;
  rec.time = NowLocked();
  rec.thread = ThreadOrdinal();
  rec.function = function ? function : "";
  rec.args = std::move(args);
  std::vector<std::string> device_keys;
  if (device && *device) {
    rec.device = device;
    for (const std::string& item : SplitList(device)) {
      std::string dev, rest;
      device_keys.push_back(SplitDevice(item, &dev, &rest) ? NameKey(dev) : NameKey(item));
    }
  }
  if (const TaskRec* t = task ? FindTask(task) : nullptr) {
    rec.task = t->name;
    for (const std::string& d : TaskDevices(*t)) device_keys.push_back(NameKey(d));
  }
  Ticket ticket;
  ticket.sequence = rec.sequence;
  for (FaultRec& f : faults_) {
    if (f.setup.function != "*" && f.setup.function != rec.function) continue;
    if (!f.setup.task.empty() && f.setup.task != rec.task) continue;
    if (!f.setup.device.empty() &&
        std::find(device_keys.begin(), device_keys.end(), NameKey(f.setup.device)) == device_keys.end())
      continue;
    ++f.matched;
    if (ticket.fault == 0 && f.matched >= f.setup.nth && (f.setup.count == 0 || f.fired < f.setup.count)) {
      ++f.fired;
      ticket.fault = f.setup.status;
    }
  }
  log_.push_back(std::move(rec));
  while (log_.size() > log_capacity_) log_.pop_front();
  return ticket;
}

void Simulator::EndCall(const Ticket& ticket, int32_t status) {
  Lock lock(mutex_);
  CallRecord* rec = nullptr;
  if (!log_.empty() && ticket.sequence >= log_.front().sequence) {
    uint64_t index = ticket.sequence - log_.front().sequence;
    if (index < log_.size()) rec = &log_[index];
  }
  if (rec) rec->status = status;
  if (status < 0) {
    t_last_error =
        rec ? DescribeError(status, rec->function, rec->task, rec->device) : DescribeError(status, "", "", "");
  }
}

std::string Simulator::LastErrorText() { return t_last_error; }

std::string Simulator::DescribeError(int32_t status, const std::string& function, const std::string& task,
                                     const std::string& device) const {
  std::string text = ErrorMessage(status);
  text += "\n";
  if (!function.empty()) text += "\nFunction: " + function;
  if (!task.empty()) text += "\nTask Name: " + task;
  if (!device.empty()) text += "\nDevice: " + device;
  text += "\n\nStatus Code: " + std::to_string(status);
  return text;
}

int Simulator::AddFault(const FaultSpec& fault) {
  Lock lock(mutex_);
  FaultRec rec;
  rec.id = next_fault_++;
  rec.setup = fault;
  if (rec.setup.nth == 0) rec.setup.nth = 1;
  faults_.push_back(rec);
  return rec.id;
}

void Simulator::RemoveFault(int id) {
  Lock lock(mutex_);
  faults_.erase(std::remove_if(faults_.begin(), faults_.end(), [id](const FaultRec& f) { return f.id == id; }),
                faults_.end());
}

void Simulator::ClearFaults() {
  Lock lock(mutex_);
  faults_.clear();
}

std::vector<CallRecord> Simulator::CallLog() {
  Lock lock(mutex_);
  return std::vector<CallRecord>(log_.begin(), log_.end());
}

void Simulator::ClearCallLog() {
  Lock lock(mutex_);
  log_.clear();
}

void Simulator::SetCallLogCapacity(size_t entries) {
  Lock lock(mutex_);
  log_capacity_ = std::max<size_t>(1, entries);
  while (log_.size() > log_capacity_) log_.pop_front();
}

// ---------------------------------------------------------------------------------------
// Inventory control

void Simulator::SetDriverVersion(uint32_t major, uint32_t minor, uint32_t update) {
  Lock lock(mutex_);
  version_[0] = major;
  version_[1] = minor;
  version_[2] = update;
}

int32_t Simulator::AddDevice(const DeviceSpec& device) {
  if (device.name.empty() || device.name.find_first_of("/, \t") != std::string::npos) return DAQmxErrorInvalidDeviceID;
  Lock lock(mutex_);
  if (FindDevice(device.name)) return DAQmxErrorInvalidDeviceID;
  auto rec = std::make_unique<DeviceRec>();
  rec->setup = device;
  rec->leds.assign(device.user_leds, NISysCfgLedStateOff);
  rec->led_history.resize(device.user_leds);
  rec->switches.assign(device.user_switches, false);
  rec->presses.resize(device.user_switches);
  devices_.push_back(std::move(rec));
  changed_.notify_all();
  return 0;
}

int32_t Simulator::RemoveDevice(const std::string& name) {
  Lock lock(mutex_);
  std::string key = NameKey(name);
  for (auto it = devices_.begin(); it != devices_.end(); ++it) {
    if (NameKey((*it)->setup.name) != key) continue;
    for (auto& [id, task] : tasks_) {
      if (TaskUsesDevice(*task, key)) task->lost = DAQmxErrorDeviceRemoved;
    }
    devices_.erase(it);
    changed_.notify_all();
    return 0;
  }
  return DAQmxErrorInvalidDeviceID;
}

int32_t Simulator::Unplug(const std::string& name, bool keep_listed) {
  Lock lock(mutex_);
  DeviceRec* dev = FindDevice(name);
  if (!dev) return DAQmxErrorInvalidDeviceID;
  dev->setup.present = false;
  dev->setup.listed = keep_listed;
  std::string key = NameKey(dev->setup.name);
  for (auto& [id, task] : tasks_) {
    if (TaskUsesDevice(*task, key)) task->lost = DAQmxErrorDeviceRemoved;
  }
  changed_.notify_all();
  return 0;
}

int32_t Simulator::Replug(const std::string& name) {
  Lock lock(mutex_);
  DeviceRec* dev = FindDevice(name);
  if (!dev) return DAQmxErrorInvalidDeviceID;
  dev->setup.present = true;
  dev->setup.listed = true;
  std::string key = NameKey(dev->setup.name);
  for (auto& [id, task] : tasks_) {
    if (task->lost != 0 && TaskUsesDevice(*task, key)) task->lost = DAQmxErrorDeviceRemovedOrReset;
  }
  changed_.notify_all();
  return 0;
}

// ---------------------------------------------------------------------------------------
// Inspection

std::vector<TaskInfo> Simulator::Tasks() {
  Lock lock(mutex_);
  double now = NowLocked();
  std::vector<TaskInfo> out;
  for (auto& [id, task] : tasks_) {
    TaskInfo info;
    info.name = task->name;
    info.running = task->running;
    info.state = task->state;
    for (const ChannelRec& ch : task->channels) {
      ChannelInfo c;
      c.name = ch.name;
      c.physical = ch.physical;
      static const char* kKinds[] = {"AIVoltage", "AIThermocouple", "AOVoltage", "DI", "DO", "CICountEdges", "CIFreq"};
      c.kind = kKinds[static_cast<int>(ch.kind)];
      c.minimum = ch.minimum;
      c.maximum = ch.maximum;
      c.terminal_config = ch.terminal_config;
      c.units = ch.units;
      c.edge = ch.edge;
      c.grouping = ch.grouping;
      info.channels.push_back(c);
    }
    info.sample_clock = task->timed;
    info.clock_source = task->clock_source;
    info.rate = task->rate;
    info.clock_edge = task->clock_edge;
    info.sample_mode = task->sample_mode;
    info.samples_per_channel = task->samples;
    if (task->trigger) {
      info.trigger_source = task->trigger_source;
      info.trigger_edge = task->trigger_edge;
    }
    info.input_buffer = task->input_buffer;
    info.output_buffer = task->output_buffer;
    info.samples_read = task->read_pos;
    info.samples_available = task->timed && task->start_time < kNever ? Available(*task, now, 0) : 0;
    out.push_back(std::move(info));
  }
  return out;
}

bool Simulator::TaskProperty(const std::string& task_name, const std::string& channel, const std::string& property,
                             std::string* value) {
  Lock lock(mutex_);
  TaskRec* task = FindTaskByName(task_name);
  if (!task) return false;
  const std::map<Prop, Value>* props = &task->props;
  if (!channel.empty()) {
    props = nullptr;
    for (const ChannelRec& ch : task->channels) {
      if (NameKey(ch.name) == NameKey(channel)) props = &ch.props;
    }
    if (!props) return false;
  }
  for (const auto& [prop, v] : *props) {
    if (property == PropName(prop)) {
      if (value) *value = v.Text();
      return true;
    }
  }
  return false;
}

std::vector<TimedValue> Simulator::OutputHistory(const std::string& channel) {
  Lock lock(mutex_);
  auto it = output_history_.find(NameKey(channel));
  return it == output_history_.end() ? std::vector<TimedValue>{} : it->second;
}

bool Simulator::OutputValue(const std::string& channel, double* value) {
  Lock lock(mutex_);
  auto it = outputs_.find(NameKey(channel));
  if (it == outputs_.end()) return false;
  if (value) *value = it->second;
  return true;
}

void Simulator::RecordOutput(const std::string& key, double value, double time) {
  outputs_[key] = value;
  output_history_[key].push_back({time, value});
}

// ---------------------------------------------------------------------------------------
// Chassis front panel

int32_t Simulator::SetSwitch(const std::string& chassis, uint32_t index, bool pressed) {
  Lock lock(mutex_);
  DeviceRec* dev = FindDevice(chassis);
  if (!dev) return DAQmxErrorInvalidDeviceID;
  if (index >= dev->switches.size()) return DAQmxErrorPhysicalChanDoesNotExist;
  dev->switches[index] = pressed;
  changed_.notify_all();
  return 0;
}

int32_t Simulator::PressSwitch(const std::string& chassis, uint32_t index, double seconds) {
  Lock lock(mutex_);
  DeviceRec* dev = FindDevice(chassis);
  if (!dev) return DAQmxErrorInvalidDeviceID;
  if (index >= dev->presses.size()) return DAQmxErrorPhysicalChanDoesNotExist;
  double now = NowLocked();
  dev->presses[index].push_back({now, now + std::max(0.0, seconds)});
  changed_.notify_all();
  return 0;
}

bool Simulator::SwitchPressed(const DeviceRec& dev, uint32_t index, double now) const {
  if (index >= dev.switches.size()) return false;
  if (dev.switches[index]) return true;
  for (const auto& [from, to] : dev.presses[index]) {
    if (now >= from && now < to) return true;
  }
  return false;
}

std::vector<TimedValue> Simulator::LedHistory(const std::string& chassis, uint32_t index) {
  Lock lock(mutex_);
  const DeviceRec* dev = FindDevice(chassis);
  if (!dev || index >= dev->led_history.size()) return {};
  return dev->led_history[index];
}

int32_t Simulator::LedState(const std::string& chassis, uint32_t index) {
  Lock lock(mutex_);
  const DeviceRec* dev = FindDevice(chassis);
  if (!dev || index >= dev->leds.size()) return -1;
  return dev->leds[index];
}

}  // namespace kordal::nisim
