// Properties of tasks, channels, devices, physical channels and the system; device reset
// and self-test.
//
// Every property a caller sets is stored as given (and readable by its name through the
// Control); a property never set answers the driver's default for the task, channel or
// device. Device capabilities come from the inventory; a capability the device lacks
// answers DAQmxErrorAttrNotSupported, an unplugged device DAQmxErrorDevAbsentOrUnavailable.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/nidaqmx/names.h"
#include "platform/nidaqmx/simulator.h"

namespace kordal::nisim {

namespace {

bool IsAnalogueInput(ChanKind k) { return k == ChanKind::kAIVoltage || k == ChanKind::kAIThermocouple; }
bool IsCounter(ChanKind k) { return k == ChanKind::kCICountEdges || k == ChanKind::kCIFreq; }

// Which channels a channel property applies to.
bool Applies(Prop prop, ChanKind kind) {
  switch (prop) {
    case Prop::kAIDataXferMech: return IsAnalogueInput(kind);
    case Prop::kCIMax:
    case Prop::kCIDataXferMech: return IsCounter(kind);
    case Prop::kCICountEdgesTerm:
    case Prop::kCICountEdgesDigFltrEnable:
    case Prop::kCICountEdgesDigFltrMinPulseWidth: return kind == ChanKind::kCICountEdges;
    case Prop::kCIFreqTerm:
    case Prop::kCIFreqDigFltrEnable:
    case Prop::kCIFreqDigFltrMinPulseWidth: return kind == ChanKind::kCIFreq;
    case Prop::kDOOutputDriveType: return kind == ChanKind::kDO;
    default: return false;
  }
}

bool OneOf(int64_t v, std::initializer_list<int64_t> values) {
  return std::find(values.begin(), values.end(), v) != values.end();
}

std::string TimebaseName(double rate) {
  char buffer[32];
  if (rate >= 1e6)
    std::snprintf(buffer, sizeof buffer, "%.0fMHzTimebase", rate / 1e6);
  else
    std::snprintf(buffer, sizeof buffer, "%.0fkHzTimebase", rate / 1e3);
  return buffer;
}

}  // namespace

int32_t Simulator::Get(Prop prop, void* handle, const char* name, Value* out) {
  if (!out) return DAQmxErrorNullPtr;
  Lock lock(mutex_);
  switch (PropScopeOf(prop)) {
    case PropScope::kTask:
    case PropScope::kChannel: {
      TaskRec* task = FindTask(handle);
      if (!task) return DAQmxErrorInvalidTask;
      return PropScopeOf(prop) == PropScope::kTask ? GetTaskProp(prop, *task, out)
                                                   : GetChannelProp(prop, *task, name, out);
    }
    case PropScope::kDevice: return GetDeviceProp(prop, name, out);
    case PropScope::kPhysicalChannel: return GetPhysChanProp(prop, name, out);
    case PropScope::kSystem: return GetSystemProp(prop, out);
  }
  return DAQmxErrorAttributeNotSupportedInTaskContext;
}

int32_t Simulator::GetTaskProp(Prop prop, TaskRec& task, Value* out) {
  switch (prop) {
    case Prop::kReadAvailSampPerChan: {
      uint64_t avail = task.running ? Available(task, NowLocked(), 0) : 0;
      uint64_t unread = avail > task.read_pos ? avail - task.read_pos : 0;
      uint32_t buffer = InputBufferSize(task);
      if (buffer > 0) unread = std::min<uint64_t>(unread, buffer);
      *out = Value::Int(static_cast<int64_t>(unread));
      return 0;
    }
    case Prop::kSampTimingEngine:
      AssignTimingEngine(task);
      if (task.timing_engine < 0) return DAQmxErrorAttributeNotSupportedInTaskContext;
      *out = Value::Int(task.timing_engine);
      return 0;
    case Prop::kTaskNumChans: *out = Value::Int(static_cast<int64_t>(task.channels.size())); return 0;
    case Prop::kTaskNumDevices: *out = Value::Int(static_cast<int64_t>(TaskDevices(task).size())); return 0;
    default: break;
  }
  auto stored = task.props.find(prop);
  if (stored != task.props.end()) {
    *out = stored->second;
    return 0;
  }
  // The device whose timebases the task's timing uses: the chassis of CompactDAQ modules.
  const DeviceRec* dev = nullptr;
  if (!task.channels.empty()) {
    dev = FindDevice(task.channels.front().device);
    if (dev && !dev->setup.chassis.empty() && FindDevice(dev->setup.chassis)) dev = FindDevice(dev->setup.chassis);
  }
  switch (prop) {
    case Prop::kReadOverWrite: *out = Value::Int(DAQmx_Val_DoNotOverwriteUnreadSamps); return 0;
    case Prop::kReadWaitMode: *out = Value::Int(DAQmx_Val_Yield); return 0;
    case Prop::kReadSleepTime: *out = Value::Double(0.001); return 0;
    case Prop::kWriteRegenMode: *out = Value::Int(DAQmx_Val_AllowRegen); return 0;
    case Prop::kSampTimingType: *out = Value::Int(task.timed ? DAQmx_Val_SampClk : DAQmx_Val_OnDemand); return 0;
    case Prop::kSampClkTimebaseSrc: *out = Value::String("MasterTimebase"); return 0;
    case Prop::kSampClkDigFltrEnable: *out = Value::Int(0); return 0;
    case Prop::kSampClkDigFltrMinPulseWidth: *out = Value::Double(0.0); return 0;
    case Prop::kMasterTimebaseSrc:
      if (!dev) return DAQmxErrorTaskHasNoChannels;
      *out = Value::String("/" + dev->setup.name + "/" + TimebaseName(dev->setup.master_timebase));
      return 0;
    case Prop::kMasterTimebaseRate:
      if (!dev) return DAQmxErrorTaskHasNoChannels;
      *out = Value::Double(dev->setup.master_timebase);
      return 0;
    case Prop::kRefClkSrc: *out = Value::String("None"); return 0;
    case Prop::kRefClkRate: *out = Value::Double(10e6); return 0;
    case Prop::kSyncPulseSrc: *out = Value::String(""); return 0;
    case Prop::kAIConvRate: {
      const DeviceRec* first = task.channels.empty() ? nullptr : FindDevice(task.channels.front().device);
      if (!first || task.channels.empty() || !IsAnalogueInput(task.channels.front().kind))
        return DAQmxErrorAttributeNotSupportedInTaskContext;
      *out = Value::Double(first->setup.ai_max_rate);
      return 0;
    }
    default: return DAQmxErrorAttributeNotSupportedInTaskContext;
  }
}

int32_t Simulator::GetChannelProp(Prop prop, TaskRec& task, const char* name, Value* out) {
  int32_t status = 0;
  ChannelRec* ch = FindChannel(task, name, &status);
  if (!ch) return status;
  if (!Applies(prop, ch->kind)) return DAQmxErrorAttributeNotSupportedInTaskContext;
  auto stored = ch->props.find(prop);
  if (stored != ch->props.end()) {
    *out = stored->second;
    return 0;
  }
  const DeviceRec* dev = FindDevice(ch->device);
  switch (prop) {
    case Prop::kAIDataXferMech:
    case Prop::kCIDataXferMech:
      *out = Value::Int(dev && dev->setup.bus_type == DAQmx_Val_USB ? DAQmx_Val_USBbulk : DAQmx_Val_DMA);
      return 0;
    case Prop::kCIMax:
      if (ch->kind == ChanKind::kCIFreq)
        *out = Value::Double(ch->maximum);
      else
        *out = Value::Double(std::ldexp(1.0, static_cast<int>(ch->counter_bits)) - 1.0);
      return 0;
    case Prop::kCICountEdgesTerm:
    case Prop::kCIFreqTerm: *out = Value::String(""); return 0;
    case Prop::kCICountEdgesDigFltrEnable:
    case Prop::kCIFreqDigFltrEnable: *out = Value::Int(0); return 0;
    case Prop::kCICountEdgesDigFltrMinPulseWidth:
    case Prop::kCIFreqDigFltrMinPulseWidth: *out = Value::Double(0.0); return 0;
    case Prop::kDOOutputDriveType: *out = Value::Int(DAQmx_Val_ActiveDrive); return 0;
    default: return DAQmxErrorAttributeNotSupportedInTaskContext;
  }
}

int32_t Simulator::GetDeviceProp(Prop prop, const char* name, Value* out) {
  const DeviceRec* dev = name ? FindDevice(name) : nullptr;
  if (int32_t s = DeviceStatus(dev)) return s;
  const DeviceSpec& d = dev->setup;
  const bool counters = d.ci_count + d.internal_ci_count > 0;
  switch (prop) {
    case Prop::kDevProductType: *out = Value::String(d.product_type); return 0;
    case Prop::kDevProductCategory: *out = Value::Int(d.category); return 0;
    case Prop::kDevProductNum: *out = Value::Int(d.product_number); return 0;
    case Prop::kDevSerialNum: *out = Value::Int(d.serial); return 0;
    case Prop::kDevIsSimulated: *out = Value::Int(d.simulated ? 1 : 0); return 0;
    case Prop::kDevAISimultaneousSamplingSupported:
      if (d.ai_count == 0) return DAQmxErrorAttrNotSupported;
      *out = Value::Int(d.simultaneous ? 1 : 0);
      return 0;
    case Prop::kDevAIMaxMultiChanRate:
      if (d.ai_count == 0) return DAQmxErrorAttrNotSupported;
      *out = Value::Double(d.ai_max_rate);
      return 0;
    case Prop::kDevDIMaxRate:
      if (!(d.di_max_rate > 0)) return DAQmxErrorAttrNotSupported;
      *out = Value::Double(d.di_max_rate);
      return 0;
    case Prop::kDevCIMaxSize:
      if (!counters) return DAQmxErrorAttrNotSupported;
      *out = Value::Int(d.ci_max_size);
      return 0;
    case Prop::kDevCIMaxTimebase:
      if (!counters) return DAQmxErrorAttrNotSupported;
      *out = Value::Double(d.ci_max_timebase);
      return 0;
    case Prop::kDevAIVoltageRngs: {
      if (d.ai_count == 0) return DAQmxErrorAttrNotSupported;
      Value v;
      v.type = Value::kDoubleArray;
      for (const auto& [lo, hi] : d.ai_ranges) {
        v.a.push_back(lo);
        v.a.push_back(hi);
      }
      *out = std::move(v);
      return 0;
    }
    case Prop::kDevAIPhysicalChans: *out = Value::String(JoinList(DevicePhysicalChannels(*dev, 0))); return 0;
    case Prop::kDevCIPhysicalChans: *out = Value::String(JoinList(DevicePhysicalChannels(*dev, 1))); return 0;
    case Prop::kDevDILines: *out = Value::String(JoinList(DevicePhysicalChannels(*dev, 2))); return 0;
    case Prop::kDevBusType: *out = Value::Int(d.bus_type); return 0;
    case Prop::kDevCompactDAQChassisDevName:
      if (d.chassis.empty()) return DAQmxErrorAttrNotSupported;
      *out = Value::String(d.chassis);
      return 0;
    case Prop::kDevNumDMAChans: *out = Value::Int(d.dma_channels); return 0;
    case Prop::kCalDevTemp: *out = Value::Double(d.cal_temperature); return 0;
    default: return DAQmxErrorAttributeNotSupportedInTaskContext;
  }
}

int32_t Simulator::GetPhysChanProp(Prop prop, const char* name, Value* out) {
  std::string device, rest;
  if (!name || !SplitDevice(name, &device, &rest)) return DAQmxErrorPhysicalChanDoesNotExist;
  const DeviceRec* dev = FindDevice(device);
  if (int32_t s = DeviceStatus(dev)) return s;
  uint32_t bit = 0;
  if (prop == Prop::kPhysChanAITermCfgs) {
    if (DeviceHasChannel(*dev, ChanKind::kAIVoltage, rest, nullptr)) {
      *out = Value::Int(dev->setup.ai_term_cfgs);
      return 0;
    }
    if (DeviceHasChannel(*dev, ChanKind::kDI, rest, &bit) ||
        DeviceHasChannel(*dev, ChanKind::kAOVoltage, rest, nullptr) ||
        DeviceHasChannel(*dev, ChanKind::kCIFreq, rest, nullptr))
      return DAQmxErrorAttrNotSupported;
    return DAQmxErrorPhysicalChanDoesNotExist;
  }
  if (!DeviceHasChannel(*dev, ChanKind::kDI, rest, &bit)) {
    if (DeviceHasChannel(*dev, ChanKind::kAIVoltage, rest, nullptr)) return DAQmxErrorAttrNotSupported;
    return DAQmxErrorPhysicalChanDoesNotExist;
  }
  std::string port_text = Lower(rest).substr(4, Lower(rest).find('/') - 4);
  const PortSpec& port = dev->setup.ports[static_cast<size_t>(std::stoul(port_text))];
  *out = Value::Int(prop == Prop::kPhysChanDISampClkSupported ? port.sample_clock : port.change_detect);
  return 0;
}

int32_t Simulator::GetSystemProp(Prop prop, Value* out) {
  switch (prop) {
    case Prop::kSysDevNames: {
      std::vector<std::string> names;
      for (const auto& d : devices_)
        if (d->setup.listed) names.push_back(d->setup.name);
      *out = Value::String(JoinList(names));
      return 0;
    }
    case Prop::kSysNIDAQMajorVersion: *out = Value::Int(version_[0]); return 0;
    case Prop::kSysNIDAQMinorVersion: *out = Value::Int(version_[1]); return 0;
    case Prop::kSysNIDAQUpdateVersion: *out = Value::Int(version_[2]); return 0;
    default: return DAQmxErrorAttributeNotSupportedInTaskContext;
  }
}

int32_t Simulator::Set(Prop prop, void* handle, const char* name, const Value& value) {
  Lock lock(mutex_);
  PropScope scope = PropScopeOf(prop);
  if (scope != PropScope::kTask && scope != PropScope::kChannel) return DAQmxErrorAttributeNotSupportedInTaskContext;
  TaskRec* task = FindTask(handle);
  if (!task) return DAQmxErrorInvalidTask;
  if (task->lost) return task->lost;
  if (scope == PropScope::kTask) {
    switch (prop) {
      case Prop::kReadOverWrite:
        if (!OneOf(value.i, {DAQmx_Val_OverwriteUnreadSamps, DAQmx_Val_DoNotOverwriteUnreadSamps}))
          return DAQmxErrorInvalidAttributeValue;
        break;
      case Prop::kReadWaitMode:
        if (!OneOf(value.i, {DAQmx_Val_WaitForInterrupt, DAQmx_Val_Poll, DAQmx_Val_Yield, DAQmx_Val_Sleep}))
          return DAQmxErrorInvalidAttributeValue;
        break;
      case Prop::kReadSleepTime:
      case Prop::kSampClkDigFltrMinPulseWidth:
        if (!(value.d >= 0)) return DAQmxErrorInvalidAttributeValue;
        break;
      case Prop::kMasterTimebaseRate:
      case Prop::kRefClkRate:
      case Prop::kAIConvRate:
        if (!(value.d > 0)) return DAQmxErrorInvalidAttributeValue;
        break;
      case Prop::kWriteRegenMode:
        if (!OneOf(value.i, {DAQmx_Val_AllowRegen, DAQmx_Val_DoNotAllowRegen})) return DAQmxErrorInvalidAttributeValue;
        break;
      case Prop::kSampTimingType:
        if (!OneOf(value.i, {DAQmx_Val_SampClk, DAQmx_Val_OnDemand, DAQmx_Val_PipelinedSampClk, DAQmx_Val_Implicit}))
          return DAQmxErrorInvalidAttributeValue;
        if (value.i == DAQmx_Val_OnDemand)
          task->timed = false;
        else if (task->rate > 0)
          task->timed = true;
        break;
      case Prop::kReadAvailSampPerChan:
      case Prop::kSampTimingEngine:
      case Prop::kTaskNumChans:
      case Prop::kTaskNumDevices: return DAQmxErrorAttributeNotSupportedInTaskContext;
      default: break;
    }
    task->props[prop] = value;
    return 0;
  }
  switch (prop) {
    case Prop::kAIDataXferMech:
    case Prop::kCIDataXferMech:
      if (!OneOf(value.i, {DAQmx_Val_DMA, DAQmx_Val_Interrupts, DAQmx_Val_ProgrammedIO, DAQmx_Val_USBbulk}))
        return DAQmxErrorInvalidAttributeValue;
      break;
    case Prop::kDOOutputDriveType:
      if (!OneOf(value.i, {DAQmx_Val_ActiveDrive, DAQmx_Val_OpenCollector})) return DAQmxErrorInvalidAttributeValue;
      break;
    case Prop::kCICountEdgesDigFltrMinPulseWidth:
    case Prop::kCIFreqDigFltrMinPulseWidth:
      if (!(value.d >= 0)) return DAQmxErrorInvalidAttributeValue;
      break;
    case Prop::kCIMax: return DAQmxErrorAttributeNotSupportedInTaskContext;
    default: break;
  }
  std::vector<ChannelRec*> targets;
  if (!name || !*name) {
    for (ChannelRec& ch : task->channels) targets.push_back(&ch);
    if (targets.empty()) return DAQmxErrorTaskHasNoChannels;
  } else {
    int32_t status = 0;
    ChannelRec* ch = FindChannel(*task, name, &status);
    if (!ch) return status;
    targets.push_back(ch);
  }
  for (ChannelRec* ch : targets)
    if (!Applies(prop, ch->kind)) return DAQmxErrorAttributeNotSupportedInTaskContext;
  for (ChannelRec* ch : targets) ch->props[prop] = value;
  return 0;
}

int32_t Simulator::GetNthTaskItem(void* handle, bool device, uint32_t index, std::string* out) {
  Lock lock(mutex_);
  TaskRec* task = FindTask(handle);
  if (!task) return DAQmxErrorInvalidTask;
  std::vector<std::string> items;
  if (device)
    items = TaskDevices(*task);
  else
    for (const ChannelRec& ch : task->channels) items.push_back(ch.name);
  if (index == 0 || index > items.size()) return DAQmxErrorInvalidAttributeValue;
  *out = items[index - 1];
  return 0;
}

int32_t Simulator::ResetDevice(const char* name) {
  Lock lock(mutex_);
  DeviceRec* dev = name ? FindDevice(name) : nullptr;
  if (int32_t s = DeviceStatus(dev)) return s;
  std::string key = NameKey(dev->setup.name);
  for (auto& [id, task] : tasks_) {
    if (TaskUsesDevice(*task, key)) StopLocked(*task);
  }
  double now = NowLocked();
  std::string prefix = key + "/";
  for (auto& [out, value] : outputs_) {
    if (out.compare(0, prefix.size(), prefix) == 0 && value != 0.0) {
      value = 0.0;
      output_history_[out].push_back({now, 0.0});
    }
  }
  changed_.notify_all();
  return 0;
}

int32_t Simulator::SelfTestDevice(const char* name) {
  Lock lock(mutex_);
  const DeviceRec* dev = name ? FindDevice(name) : nullptr;
  if (int32_t s = DeviceStatus(dev)) return s;
  return dev->setup.self_test_status;
}

}  // namespace kordal::nisim
