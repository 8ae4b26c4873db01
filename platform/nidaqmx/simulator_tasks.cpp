// Tasks: creation, channels, timing and triggers, starting and stopping; the inventory
// helpers they use.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/nidaqmx/names.h"
#include "platform/nidaqmx/simulator.h"

namespace kordal::nisim {

namespace {

// "ai12" with prefix "ai" -> 12; false for anything else.
bool Indexed(const std::string& text, const char* prefix, uint32_t* index) {
  size_t n = std::char_traits<char>::length(prefix);
  if (text.size() <= n || text.compare(0, n, prefix) != 0) return false;
  uint32_t value = 0;
  for (size_t i = n; i < text.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i])) || value > 100000) return false;
    value = value * 10 + static_cast<uint32_t>(text[i] - '0');
  }
  *index = value;
  return true;
}

// "port0/line3" -> port 0, line 3.
bool PortLine(const std::string& rest, uint32_t* port, uint32_t* line) {
  size_t slash = rest.find('/');
  if (slash == std::string::npos) return false;
  return Indexed(rest.substr(0, slash), "port", port) && Indexed(rest.substr(slash + 1), "line", line);
}

bool IsAnalogueInput(ChanKind k) { return k == ChanKind::kAIVoltage || k == ChanKind::kAIThermocouple; }
bool IsCounter(ChanKind k) { return k == ChanKind::kCICountEdges || k == ChanKind::kCIFreq; }

// Channels of one class may share a task.
int ChannelClass(ChanKind k) {
  switch (k) {
    case ChanKind::kAIVoltage:
    case ChanKind::kAIThermocouple: return 0;
    case ChanKind::kAOVoltage: return 1;
    case ChanKind::kDI: return 2;
    case ChanKind::kDO: return 3;
    case ChanKind::kCICountEdges:
    case ChanKind::kCIFreq: return 4;
  }
  return 5;
}

bool ValidEdge(int32_t edge) { return edge == DAQmx_Val_Rising || edge == DAQmx_Val_Falling; }

std::string WithoutSlash(const std::string& text) {
  std::string t = Trim(text);
  if (!t.empty() && t.front() == '/') t.erase(0, 1);
  return t;
}

// The terminal configuration and range must be ones the device offers.
int32_t CheckAIVoltage(const ChannelRequest& req, const DeviceSpec& setup) {
  if (!(req.minimum < req.maximum)) return DAQmxErrorInvalidRange;
  if (req.units != DAQmx_Val_Volts && req.units != DAQmx_Val_FromCustomScale) return DAQmxErrorInvalidAttributeValue;
  int32_t bits = 0;
  switch (req.terminal_config) {
    case DAQmx_Val_Cfg_Default: bits = setup.ai_term_cfgs; break;
    case DAQmx_Val_RSE: bits = DAQmx_Val_Bit_TermCfg_RSE; break;
    case DAQmx_Val_NRSE: bits = DAQmx_Val_Bit_TermCfg_NRSE; break;
    case DAQmx_Val_Diff: bits = DAQmx_Val_Bit_TermCfg_Diff; break;
    case DAQmx_Val_PseudoDiff: bits = DAQmx_Val_Bit_TermCfg_PseudoDIFF; break;
    default: return DAQmxErrorInvalidAttributeValue;
  }
  if ((bits & setup.ai_term_cfgs) == 0) return DAQmxErrorInvalidAttributeValue;
  if (!setup.ai_ranges.empty()) {
    bool fits = false;
    for (const auto& [lo, hi] : setup.ai_ranges) fits = fits || (lo <= req.minimum && hi >= req.maximum);
    if (!fits) return DAQmxErrorInvalidAttributeValue;
  }
  return 0;
}

// 0, or the status that refuses the request's settings for its kind of channel.
int32_t CheckChannelRequest(const ChannelRequest& req, const DeviceSpec& setup) {
  switch (req.kind) {
    case ChanKind::kAIVoltage: return CheckAIVoltage(req, setup);
    case ChanKind::kAIThermocouple:
      if (!(req.minimum < req.maximum)) return DAQmxErrorInvalidRange;
      if (req.units != DAQmx_Val_DegC && req.units != DAQmx_Val_DegF && req.units != DAQmx_Val_Kelvins &&
          req.units != DAQmx_Val_DegR)
        return DAQmxErrorInvalidAttributeValue;
      break;
    case ChanKind::kAOVoltage:
      if (!(req.minimum < req.maximum)) return DAQmxErrorInvalidRange;
      break;
    case ChanKind::kDI:
    case ChanKind::kDO:
      if (req.line_grouping != DAQmx_Val_ChanPerLine && req.line_grouping != DAQmx_Val_ChanForAllLines)
        return DAQmxErrorInvalidAttributeValue;
      break;
    case ChanKind::kCICountEdges:
      if (!ValidEdge(req.edge)) return DAQmxErrorInvalidAttributeValue;
      if (req.direction != DAQmx_Val_CountUp && req.direction != DAQmx_Val_CountDown &&
          req.direction != DAQmx_Val_ExtControlled)
        return DAQmxErrorInvalidAttributeValue;
      break;
    case ChanKind::kCIFreq:
      if (!(req.minimum < req.maximum) || req.minimum <= 0) return DAQmxErrorInvalidRange;
      if (!ValidEdge(req.edge)) return DAQmxErrorInvalidAttributeValue;
      if (req.measure_method != DAQmx_Val_LowFreq1Ctr && req.measure_method != DAQmx_Val_HighFreq2Ctr &&
          req.measure_method != DAQmx_Val_LargeRng2Ctr)
        return DAQmxErrorInvalidAttributeValue;
      break;
  }
  return 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Inventory

Simulator::DeviceRec* Simulator::FindDevice(const std::string& name) {
  std::string key = NameKey(name);
  for (auto& d : devices_)
    if (NameKey(d->setup.name) == key) return d.get();
  return nullptr;
}

const Simulator::DeviceRec* Simulator::FindDevice(const std::string& name) const {
  return const_cast<Simulator*>(this)->FindDevice(name);
}

Simulator::DeviceRec* Simulator::DeviceOfName(const std::string& name) {
  std::string device, rest;
  if (SplitDevice(name, &device, &rest)) return FindDevice(device);
  return FindDevice(name);
}

int32_t Simulator::DeviceStatus(const DeviceRec* dev) const {
  if (!dev) return DAQmxErrorInvalidDeviceID;
  if (!dev->setup.present) return DAQmxErrorDevAbsentOrUnavailable;
  return 0;
}

bool Simulator::DeviceHasChannel(const DeviceRec& dev, ChanKind kind, const std::string& rest, uint32_t* bit) const {
  const DeviceSpec& s = dev.setup;
  std::string r = Lower(rest);
  uint32_t index = 0, port = 0, line = 0;
  switch (kind) {
    case ChanKind::kAIVoltage:
    case ChanKind::kAIThermocouple: return Indexed(r, "ai", &index) && index < s.ai_count;
    case ChanKind::kAOVoltage: return Indexed(r, "ao", &index) && index < s.ao_count;
    case ChanKind::kCICountEdges:
    case ChanKind::kCIFreq:
      return (Indexed(r, "ctr", &index) && index < s.ci_count) ||
             (Indexed(r, "_ctr", &index) && index < s.internal_ci_count);
    case ChanKind::kDI:
    case ChanKind::kDO:
      if (!PortLine(r, &port, &line) || port >= s.ports.size() || line >= s.ports[port].lines) return false;
      if (bit) *bit = line;
      return true;
  }
  return false;
}

std::vector<std::string> Simulator::DevicePhysicalChannels(const DeviceRec& dev, int which) const {
  std::vector<std::string> out;
  const DeviceSpec& s = dev.setup;
  if (which == 0) {
    for (uint32_t i = 0; i < s.ai_count; ++i) out.push_back(s.name + "/ai" + std::to_string(i));
  } else if (which == 1) {
    for (uint32_t i = 0; i < s.ci_count; ++i) out.push_back(s.name + "/ctr" + std::to_string(i));
  } else {
    for (size_t p = 0; p < s.ports.size(); ++p)
      for (uint32_t l = 0; l < s.ports[p].lines; ++l)
        out.push_back(s.name + "/port" + std::to_string(p) + "/line" + std::to_string(l));
  }
  return out;
}

// ---------------------------------------------------------------------------------------
// Task lookups

Simulator::TaskRec* Simulator::FindTask(const void* handle) {
  auto it = tasks_.find(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(handle)));
  return it == tasks_.end() ? nullptr : it->second.get();
}

Simulator::TaskRec* Simulator::FindTaskByName(const std::string& name) {
  std::string key = Lower(name);
  for (auto& [id, task] : tasks_)
    if (Lower(task->name) == key) return task.get();
  return nullptr;
}

std::vector<std::string> Simulator::TaskDevices(const TaskRec& task) const {
  std::vector<std::string> out;
  auto add = [&out](const std::string& d) {
    if (std::find(out.begin(), out.end(), d) == out.end()) out.push_back(d);
  };
  for (const ChannelRec& ch : task.channels) add(ch.device);
  size_t modules = out.size();
  for (size_t i = 0; i < modules; ++i) {
    const DeviceRec* dev = FindDevice(out[i]);
    if (dev && !dev->setup.chassis.empty()) {
      const DeviceRec* chassis = FindDevice(dev->setup.chassis);
      add(chassis ? chassis->setup.name : dev->setup.chassis);
    }
  }
  return out;
}

bool Simulator::TaskUsesDevice(const TaskRec& task, const std::string& device_key) const {
  for (const std::string& d : TaskDevices(task))
    if (NameKey(d) == device_key) return true;
  return false;
}

Simulator::ChannelRec* Simulator::FindChannel(TaskRec& task, const char* name, int32_t* status) {
  if (task.channels.empty()) {
    *status = DAQmxErrorTaskHasNoChannels;
    return nullptr;
  }
  if (!name || !*name) return &task.channels.front();
  std::string key = NameKey(name);
  for (ChannelRec& ch : task.channels)
    if (NameKey(ch.name) == key || ch.key == key) return &ch;
  *status = DAQmxErrorChanNotInTask;
  return nullptr;
}

int32_t Simulator::CheckUsable(const TaskRec& task) const {
  if (task.lost) return task.lost;
  for (const ChannelRec& ch : task.channels) {
    if (int32_t s = DeviceStatus(FindDevice(ch.device)))
      return s == DAQmxErrorInvalidDeviceID ? DAQmxErrorDeviceRemoved : s;
  }
  return 0;
}

uint32_t Simulator::InputBufferSize(const TaskRec& task) const {
  if (task.input_buffer_set) return task.input_buffer;
  if (task.sample_mode == DAQmx_Val_FiniteSamps)
    return static_cast<uint32_t>(std::min<uint64_t>(task.samples, UINT32_MAX));
  uint32_t by_rate = task.rate <= 100 ? 1000 : task.rate <= 10000 ? 10000 : task.rate <= 1e6 ? 100000 : 1000000;
  return static_cast<uint32_t>(std::max<uint64_t>(by_rate, std::min<uint64_t>(task.samples, UINT32_MAX)));
}

void Simulator::AssignTimingEngine(TaskRec& task) {
  if (task.timing_engine >= 0 || task.channels.empty()) return;
  std::string chassis;
  for (const ChannelRec& ch : task.channels) {
    const DeviceRec* dev = FindDevice(ch.device);
    if (!dev || dev->setup.chassis.empty()) return;  // only CompactDAQ tasks run on numbered engines
    if (chassis.empty())
      chassis = NameKey(dev->setup.chassis);
    else if (chassis != NameKey(dev->setup.chassis))
      return;
  }
  bool used[3] = {false, false, false};
  for (auto& [id, other] : tasks_) {
    if (other.get() == &task || other->timing_engine < 0 || other->timing_engine > 2) continue;
    if (TaskUsesDevice(*other, chassis)) used[other->timing_engine] = true;
  }
  for (int e = 0; e < 3; ++e) {
    if (!used[e]) {
      task.timing_engine = e;
      return;
    }
  }
  task.timing_engine = 0;
}

// ---------------------------------------------------------------------------------------
// Creating and clearing

int32_t Simulator::CreateTask(const char* name, void** handle) {
  if (!handle) return DAQmxErrorNullPtr;
  Lock lock(mutex_);
  std::string n = name ? Trim(name) : "";
  if (n.empty()) n = "_unnamedTask<" + std::to_string(unnamed_++) + ">";
  if (FindTaskByName(n)) return DAQmxErrorDuplicateTask;
  auto task = std::make_unique<TaskRec>();
  task->id = next_task_++;
  task->name = n;
  *handle = reinterpret_cast<void*>(static_cast<uintptr_t>(task->id));
  tasks_[task->id] = std::move(task);
  return 0;
}

int32_t Simulator::ClearTask(void* handle) {
  Lock lock(mutex_);
  auto it = tasks_.find(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(handle)));
  if (it == tasks_.end()) return DAQmxErrorInvalidTask;
  tasks_.erase(it);
  changed_.notify_all();
  return 0;
}

int32_t Simulator::CreateChannel(void* handle, const ChannelRequest& req) {
  Lock lock(mutex_);
  TaskRec* task = FindTask(handle);
  if (!task) return DAQmxErrorInvalidTask;
  if (!req.physical) return DAQmxErrorNullPtr;
  if (task->lost) return task->lost;
  for (const ChannelRec& ch : task->channels) {
    if (ChannelClass(ch.kind) != ChannelClass(req.kind)) return DAQmxErrorChanTypeMismatch;
  }
  const bool lines = req.kind == ChanKind::kDI || req.kind == ChanKind::kDO;
  std::vector<std::string> expanded;
  if (int32_t s = ExpandPhysicalChannels(req, lines, &expanded)) return s;

  std::string assigned = req.name ? Trim(req.name) : "";
  std::vector<ChannelRec> made;
  for (size_t i = 0; i < expanded.size(); ++i) {
    const std::string& item = expanded[i];
    const std::string name = assigned.empty() ? item : (expanded.size() == 1 ? assigned : assigned + std::to_string(i));
    ChannelRec ch;
    if (int32_t s = MakeChannel(req, item, name, &ch)) return s;
    made.push_back(std::move(ch));
  }
  if (lines && req.line_grouping == DAQmx_Val_ChanForAllLines && made.size() > 1)
    made.assign(1, ChannelForAllLines(made, req, assigned));
  for (ChannelRec& ch : made) task->channels.push_back(std::move(ch));
  task->state = 0;
  return 0;
}

// Whole ports become their lines.
int32_t Simulator::ExpandPhysicalChannels(const ChannelRequest& req, bool lines,
                                          std::vector<std::string>* expanded) const {
  std::vector<std::string> items;
  if (!ExpandList(req.physical, &items) || items.empty()) return DAQmxErrorPhysicalChanDoesNotExist;
  for (const std::string& item : items) {
    std::string device, rest;
    if (!SplitDevice(item, &device, &rest)) return DAQmxErrorPhysicalChanDoesNotExist;
    const DeviceRec* dev = FindDevice(device);
    if (int32_t s = DeviceStatus(dev)) return s;
    uint32_t port = 0;
    if (lines && Indexed(Lower(rest), "port", &port) && rest.find('/') == std::string::npos) {
      if (port >= dev->setup.ports.size()) return DAQmxErrorPhysicalChanDoesNotExist;
      for (uint32_t l = 0; l < dev->setup.ports[port].lines; ++l)
        expanded->push_back(WithoutSlash(item) + "/line" + std::to_string(l));
    } else {
      expanded->push_back(WithoutSlash(item));
    }
  }
  return 0;
}

// One virtual channel for one physical channel (or line) of an expanded request.
int32_t Simulator::MakeChannel(const ChannelRequest& req, const std::string& item, const std::string& name,
                               ChannelRec* ch) const {
  std::string device, rest;
  SplitDevice(item, &device, &rest);
  const DeviceRec* dev = FindDevice(device);
  uint32_t bit = 0;
  if (!DeviceHasChannel(*dev, req.kind, rest, &bit)) return DAQmxErrorPhysicalChanDoesNotExist;
  ch->kind = req.kind;
  ch->physical = item;
  ch->key = NameKey(item);
  ch->device = dev->setup.name;
  ch->minimum = req.minimum;
  ch->maximum = req.maximum;
  ch->terminal_config = req.terminal_config;
  ch->units = req.units;
  ch->thermocouple_type = req.thermocouple_type;
  ch->cjc_source = req.cjc_source;
  ch->cjc_value = req.cjc_value;
  ch->grouping = req.line_grouping;
  ch->edge = req.edge;
  ch->initial_count = req.initial_count;
  ch->direction = req.direction;
  ch->method = req.measure_method;
  ch->measure_time = req.measure_time;
  ch->divisor = req.divisor;
  ch->name = name;
  if (int32_t s = CheckChannelRequest(req, dev->setup)) return s;
  if (req.kind == ChanKind::kDI || req.kind == ChanKind::kDO) ch->lines.push_back({ch->key, dev->setup.name, bit});
  if (IsCounter(req.kind)) {
    const DeviceRec* owner = dev->setup.chassis.empty() ? dev : FindDevice(dev->setup.chassis);
    ch->counter_bits = std::clamp<uint32_t>((owner ? owner : dev)->setup.ci_max_size, 1, 64);
  }
  return 0;
}

// One channel for all lines: bits by line number when they share a port, else in order.
Simulator::ChannelRec Simulator::ChannelForAllLines(const std::vector<ChannelRec>& made, const ChannelRequest& req,
                                                    const std::string& assigned) {
  ChannelRec all = made.front();
  all.lines.clear();
  std::string port0 = made.front().key.substr(0, made.front().key.rfind('/'));
  bool one_port = true;
  for (const ChannelRec& m : made) one_port = one_port && m.key.substr(0, m.key.rfind('/')) == port0;
  for (size_t i = 0; i < made.size(); ++i) {
    LineRef line = made[i].lines.front();
    if (!one_port) line.bit = static_cast<uint32_t>(i);
    all.lines.push_back(line);
  }
  all.physical = WithoutSlash(req.physical);
  all.key = NameKey(req.physical);
  all.name = assigned.empty() ? all.physical : assigned;
  return all;
}

// ---------------------------------------------------------------------------------------
// Timing and triggers

int32_t Simulator::CfgSampClkTiming(void* handle, const char* source, double rate, int32_t edge, int32_t mode,
                                    uint64_t samples) {
  Lock lock(mutex_);
  TaskRec* task = FindTask(handle);
  if (!task) return DAQmxErrorInvalidTask;
  if (task->lost) return task->lost;
  if (!(rate > 0) || !ValidEdge(edge)) return DAQmxErrorInvalidAttributeValue;
  if (mode != DAQmx_Val_ContSamps && mode != DAQmx_Val_FiniteSamps && mode != DAQmx_Val_HWTimedSinglePoint)
    return DAQmxErrorInvalidAttributeValue;
  if (mode == DAQmx_Val_FiniteSamps && samples == 0) return DAQmxErrorInvalidAttributeValue;
  task->timed = true;
  task->clock_source = source ? WithoutSlash(source).empty() ? "" : Trim(source) : "";
  task->rate = rate;
  task->clock_edge = edge;
  task->sample_mode = mode;
  task->samples = samples;
  task->state = 0;
  return 0;
}

int32_t Simulator::CfgDigEdgeStartTrig(void* handle, const char* source, int32_t edge) {
  Lock lock(mutex_);
  TaskRec* task = FindTask(handle);
  if (!task) return DAQmxErrorInvalidTask;
  if (task->lost) return task->lost;
  if (!source || Trim(source).empty()) return DAQmxErrorInvalidTerminalName;
  if (!ValidEdge(edge)) return DAQmxErrorInvalidAttributeValue;
  task->trigger = true;
  task->trigger_source = Trim(source);
  task->trigger_edge = edge;
  task->state = 0;
  return 0;
}

int32_t Simulator::CfgBuffer(void* handle, bool input, uint32_t samples) {
  Lock lock(mutex_);
  TaskRec* task = FindTask(handle);
  if (!task) return DAQmxErrorInvalidTask;
  if (task->lost) return task->lost;
  if (input) {
    task->input_buffer = samples;
    task->input_buffer_set = true;
  } else {
    task->output_buffer = samples;
    task->output_buffer_set = true;
  }
  return 0;
}

int32_t Simulator::ResolveSource(const TaskRec& task, const std::string& text, bool clock, int32_t edge, Source* out) {
  *out = Source{};
  out->rising = edge != DAQmx_Val_Falling;
  std::string key = NameKey(text);
  if (key.empty() || key == "onboardclock") {
    if (!clock) return DAQmxErrorInvalidTerminalName;
    out->kind = Source::kOnboard;
    out->rate = task.rate;
    return 0;
  }
  auto wire = wires_.find(key);
  if (wire != wires_.end()) {
    if (wire->second->analog) return DAQmxErrorInvalidTerminalName;
    out->kind = Source::kPattern;
    out->signal = wire->second;
    return 0;
  }
  std::string device, rest;
  if (!SplitDevice(key, &device, &rest)) return DAQmxErrorInvalidTerminalName;
  const DeviceRec* dev = FindDevice(device);
  if (!dev) return DAQmxErrorInvalidTerminalName;
  static const struct {
    const char* name;
    double rate;
  } kTimebases[] = {{"20mhztimebase", 20e6},
                    {"80mhztimebase", 80e6},
                    {"100mhztimebase", 100e6},
                    {"100khztimebase", 100e3},
                    {"10mhzrefclock", 10e6}};
  for (const auto& tb : kTimebases) {
    if (rest == tb.name) {
      out->kind = Source::kTimebase;
      out->rate = tb.rate;
      return 0;
    }
  }
  size_t slash = rest.find('/');
  if (slash != std::string::npos) {
    std::string engine = rest.substr(0, slash), what = rest.substr(slash + 1);
    uint32_t te = 0;
    bool is_engine = engine == "ai" || (Indexed(engine, "te", &te) && te < 3);
    if (is_engine && (what == "sampleclock" || what == "starttrigger")) {
      bool sample_clock = what == "sampleclock";
      if (sample_clock != clock) return DAQmxErrorInvalidTerminalName;
      out->kind = sample_clock ? Source::kTaskClock : Source::kTaskStart;
      out->device_key = NameKey(dev->setup.name);
      out->engine = engine == "ai" ? -1 : static_cast<int>(te);
      return 0;
    }
  }
  out->kind = Source::kNone;  // a terminal of the device with nothing wired to it
  return 0;
}

Simulator::TaskRec* Simulator::SourceTask(const Source& source, bool want_clock) {
  TaskRec* best = nullptr;
  for (auto& [id, task] : tasks_) {
    TaskRec& t = *task;
    if (t.channels.empty() || !IsAnalogueInput(t.channels.front().kind)) continue;
    if (want_clock && !t.timed) continue;
    if (source.engine >= 0 && t.timing_engine != source.engine) continue;
    if (!TaskUsesDevice(t, source.device_key)) continue;
    if (!best || (t.running && !best->running)) best = &t;
  }
  return best;
}

// ---------------------------------------------------------------------------------------
// Running

int32_t Simulator::StartLocked(TaskRec& task) {
  if (task.running) return 0;
  if (int32_t s = CheckUsable(task)) return s;
  if (task.channels.empty()) return DAQmxErrorTaskHasNoChannels;
  Source clock, trig;
  if (task.timed) {
    if (int32_t s = ResolveSource(task, task.clock_source, true, task.clock_edge, &clock)) return s;
  }
  if (task.trigger) {
    if (int32_t s = ResolveSource(task, task.trigger_source, false, task.trigger_edge, &trig)) return s;
  }
  for (ChannelRec& ch : task.channels) {
    ch.signal.reset();
    ch.line_signals.clear();
    ch.counted = Source{};
    auto wire = wires_.find(ch.key);
    if (wire != wires_.end() && wire->second->analog) ch.signal = wire->second;
    for (const LineRef& line : ch.lines) {
      auto w = wires_.find(line.key);
      ch.line_signals.push_back(w != wires_.end() && !w->second->analog ? w->second : nullptr);
    }
    Prop term = ch.kind == ChanKind::kCICountEdges ? Prop::kCICountEdgesTerm
                : ch.kind == ChanKind::kCIFreq     ? Prop::kCIFreqTerm
                                                   : Prop::kReadOverWrite;
    if (term != Prop::kReadOverWrite) {
      auto p = ch.props.find(term);
      if (p != ch.props.end() && !Trim(p->second.s).empty()) {
        if (int32_t s = ResolveSource(task, p->second.s, true, ch.edge, &ch.counted)) return s;
        if (ch.counted.kind == Source::kOnboard || ch.counted.kind == Source::kTaskClock) ch.counted = Source{};
      }
    }
  }
  double now = NowLocked();
  task.clock = clock;
  task.trig = trig;
  ++task.run;
  task.start_time = now;
  task.stop_time = kNever;
  task.start_angle = engine_.AngleAt(now);
  task.acq_known = false;
  task.read_pos = 0;
  task.running = true;
  AssignTimingEngine(task);
  changed_.notify_all();
  return 0;
}

void Simulator::StopLocked(TaskRec& task) {
  if (!task.running) return;
  task.running = false;
  task.stop_time = NowLocked();
  changed_.notify_all();
}

int32_t Simulator::StartTask(void* handle) {
  Lock lock(mutex_);
  TaskRec* task = FindTask(handle);
  if (!task) return DAQmxErrorInvalidTask;
  return StartLocked(*task);
}

int32_t Simulator::StopTask(void* handle) {
  Lock lock(mutex_);
  TaskRec* task = FindTask(handle);
  if (!task) return DAQmxErrorInvalidTask;
  int32_t lost = task->lost;
  StopLocked(*task);
  return lost;
}

int32_t Simulator::TaskControl(void* handle, int32_t action) {
  Lock lock(mutex_);
  TaskRec* task = FindTask(handle);
  if (!task) return DAQmxErrorInvalidTask;
  switch (action) {
    case DAQmx_Val_Task_Start: return StartLocked(*task);
    case DAQmx_Val_Task_Stop: StopLocked(*task); return task->lost;
    case DAQmx_Val_Task_Abort:
      StopLocked(*task);
      task->state = 0;
      return 0;
    case DAQmx_Val_Task_Unreserve:
      if (!task->running) task->state = 0;
      return task->lost;
    case DAQmx_Val_Task_Verify:
    case DAQmx_Val_Task_Commit:
    case DAQmx_Val_Task_Reserve: {
      if (int32_t s = CheckUsable(*task)) return s;
      if (task->channels.empty()) return DAQmxErrorTaskHasNoChannels;
      Source probe;
      if (task->timed) {
        if (int32_t s = ResolveSource(*task, task->clock_source, true, task->clock_edge, &probe)) return s;
      }
      if (task->trigger) {
        if (int32_t s = ResolveSource(*task, task->trigger_source, false, task->trigger_edge, &probe)) return s;
      }
      if (!task->running) task->state = action;
      if (task->timed) AssignTimingEngine(*task);
      return 0;
    }
    default: return DAQmxErrorInvalidActionInControlTask;
  }
}

}  // namespace kordal::nisim
