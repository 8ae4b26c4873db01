// Sample clocks, reads and writes.
//
// A running task's acquisition starts at its start time, or at the first active edge of its
// start trigger after that (another task's start trigger fires with that task's start). Its
// k-th sample (from 0) is taken at the (k+1)-th active edge of its sample clock after the
// acquisition start: for the on-board clock at start + (k+1)/rate, for an engine signal at
// the exact crank angle of the edge, for another task's sample clock at that task's sample.
// Edges that coincide with the acquisition start belong to the time before it.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/nidaqmx/names.h"
#include "platform/nidaqmx/simulator.h"

namespace kordal::nisim {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kMaxDepth = 8;  // task clock chains

bool IsAnalogueInput(ChanKind k) { return k == ChanKind::kAIVoltage || k == ChanKind::kAIThermocouple; }

double FromCelsius(double c, int32_t units) {
  switch (units) {
    case DAQmx_Val_DegF: return c * 9.0 / 5.0 + 32.0;
    case DAQmx_Val_Kelvins: return c + 273.15;
    case DAQmx_Val_DegR: return (c + 273.15) * 9.0 / 5.0;
    default: return c;
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Clocks

bool Simulator::AcqStart(TaskRec& task, Instant* out, int depth) {
  if (task.acq_known) {
    *out = task.acq;
    return true;
  }
  if (!(task.start_time < kNever) || depth > kMaxDepth) return false;
  Instant acq;
  if (!task.trigger) {
    acq = {task.start_time, task.start_angle};
  } else {
    const Source& trig = task.trig;
    switch (trig.kind) {
      case Source::kPattern: {
        const Signal& s = *trig.signal;
        if (s.time_based) {
          double t = s.pattern.EdgePosition(trig.rising, s.pattern.Count(trig.rising, task.start_time));
          acq = {t, engine_.AngleAt(t)};
        } else {
          double a = s.pattern.EdgePosition(trig.rising, s.pattern.Count(trig.rising, task.start_angle));
          acq = {engine_.TimeAtAngle(a), a};
        }
        break;
      }
      case Source::kTaskStart: {
        TaskRec* master = SourceTask(trig, false);
        if (!master || master == &task || !(master->start_time < kNever) || master->start_time < task.start_time)
          return false;
        if (!AcqStart(*master, &acq, depth + 1)) return false;
        break;
      }
      default: return false;  // a trigger terminal with nothing on it never fires
    }
  }
  if (!(acq.time < kNever) || acq.time > task.stop_time) return false;
  *out = acq;
  if (acq.time <= NowLocked()) {  // later speed changes can no longer move it
    task.acq_known = true;
    task.acq = acq;
  }
  return true;
}

uint64_t Simulator::Available(TaskRec& task, double now, int depth) {
  if (!task.timed || !(task.start_time < kNever) || depth > kMaxDepth) return 0;
  double t = std::min(now, task.stop_time);
  Instant acq;
  if (!AcqStart(task, &acq, depth) || t < acq.time) return 0;
  uint64_t n = 0;
  const Source& c = task.clock;
  switch (c.kind) {
    case Source::kOnboard:
    case Source::kTimebase: {
      double x = std::floor((t - acq.time) * c.rate + 1e-7);
      n = x > 0 ? static_cast<uint64_t>(x) : 0;
      break;
    }
    case Source::kPattern: {
      const DigitalPattern& p = c.signal->pattern;
      if (c.signal->time_based) {
        n = p.Count(c.rising, t) - p.Count(c.rising, acq.time);
      } else {
        uint64_t upto = p.Count(c.rising, engine_.AngleAt(t)), from = p.Count(c.rising, acq.angle);
        n = upto > from ? upto - from : 0;
      }
      break;
    }
    case Source::kTaskClock: {
      TaskRec* master = SourceTask(c, true);
      if (!master || master == &task) return 0;
      uint64_t total = Available(*master, t, depth + 1);
      uint64_t before = Available(*master, acq.time, depth + 1);
      n = total > before ? total - before : 0;
      break;
    }
    default: break;
  }
  if (task.sample_mode == DAQmx_Val_FiniteSamps) n = std::min(n, task.samples);
  return n;
}

bool Simulator::PlanClock(TaskRec& task, uint64_t first, ClockPlan* plan, int depth) {
  *plan = ClockPlan{};
  Instant acq;
  if (depth > kMaxDepth || !AcqStart(task, &acq, depth)) return false;
  const Source& c = task.clock;
  switch (c.kind) {
    case Source::kOnboard:
    case Source::kTimebase:
      plan->kind = ClockPlan::kRate;
      plan->t0 = acq.time;
      plan->rate = c.rate;
      plan->base = first;
      return true;
    case Source::kPattern: {
      const DigitalPattern& p = c.signal->pattern;
      plan->pattern = &p;
      plan->rising = c.rising;
      if (c.signal->time_based) {
        plan->kind = ClockPlan::kTime;
        plan->base = p.Count(c.rising, acq.time) + first;
      } else {
        plan->kind = ClockPlan::kAngle;
        plan->base = p.Count(c.rising, acq.angle) + first;
      }
      return true;
    }
    case Source::kTaskClock: {
      TaskRec* master = SourceTask(c, true);
      if (!master || master == &task) return false;
      return PlanClock(*master, Available(*master, acq.time, depth + 1) + first, plan, depth + 1);
    }
    default: return false;
  }
}

Instant Simulator::PlannedInstant(const ClockPlan& plan, uint64_t i, bool need_time) const {
  Instant at;
  switch (plan.kind) {
    case ClockPlan::kNever: break;
    case ClockPlan::kRate:
      at.time = plan.t0 + static_cast<double>(plan.base + i + 1) / plan.rate;
      at.angle = engine_.AngleAt(at.time);
      break;
    case ClockPlan::kAngle:
      at.angle = plan.pattern->EdgePosition(plan.rising, plan.base + i);
      at.time = need_time ? engine_.TimeAtAngle(at.angle) : 0.0;
      break;
    case ClockPlan::kTime:
      at.time = plan.pattern->EdgePosition(plan.rising, plan.base + i);
      at.angle = engine_.AngleAt(at.time);
      break;
  }
  return at;
}

Instant Simulator::SampleInstant(TaskRec& task, uint64_t index, int depth) {
  Instant never;
  if (task.sample_mode == DAQmx_Val_FiniteSamps && index >= task.samples) return never;
  ClockPlan plan;
  if (!PlanClock(task, index, &plan, depth)) return never;
  Instant at = PlannedInstant(plan, 0, true);
  if (at.time > task.stop_time) return never;
  return at;
}

// ---------------------------------------------------------------------------------------
// Values

double Simulator::SignalValueLocked(const Signal& signal, const Instant& at) const {
  const AnalogSignalSpec& s = signal.setup;
  double v = 0;
  uint32_t cycle = 0;
  double local = 0;
  switch (s.kind) {
    case AnalogKind::kConstant: v = s.value; break;
    case AnalogKind::kPressure: {
      if (signal.table.empty()) {
        v = PressureAt(s.pressure, at.angle);
        break;
      }
      // The table holds the pressure at i * step after TDC; grid angles read their entry.
      const double n = static_cast<double>(signal.table.size());
      double u = at.angle - s.pressure.tdc;
      u -= 720.0 * std::floor(u / 720.0);
      double pos = u * (n / 720.0);
      double nearest = std::nearbyint(pos);
      size_t i0 = static_cast<size_t>(nearest) % signal.table.size();
      if (std::fabs(pos - nearest) < 1e-6) {
        v = signal.table[i0];
      } else {
        i0 = static_cast<size_t>(pos) % signal.table.size();
        double frac = pos - std::floor(pos);
        v = signal.table[i0] + (signal.table[(i0 + 1) % signal.table.size()] - signal.table[i0]) * frac;
      }
      break;
    }
    case AnalogKind::kWheelVr: v = WheelVrAt(s.wheel, at.angle); break;
    case AnalogKind::kSineTime:
      v = s.amplitude * std::sin(2.0 * kPi * s.frequency * at.time + s.phase) + s.level;
      break;
    case AnalogKind::kSineAngle:
      v = s.amplitude * std::sin(s.order * at.angle * kPi / 180.0 + s.phase) + s.level;
      break;
    case AnalogKind::kTable:
      CycleAngle(at.angle, s.angle_shift, &cycle, &local);
      v = TableAt(s.table, local);
      break;
    case AnalogKind::kCallback:
      CycleAngle(at.angle, s.angle_shift, &cycle, &local);
      v = s.callback ? s.callback(s.user, s.source, cycle, local) : 0.0;
      break;
    case AnalogKind::kDigital: return signal.pattern.LevelAt(signal.time_based ? at.time : at.angle) ? s.high : s.low;
  }
  return (v - s.offset) / s.slope;
}

bool Simulator::DigitalLevel(const Signal* signal, const Instant& at) const {
  if (!signal || signal->analog) return false;
  return signal->pattern.LevelAt(signal->time_based ? at.time : at.angle);
}

uint64_t Simulator::CountedEdges(const ChannelRec& ch, const TaskRec& task, const Instant& at) const {
  const Source& c = ch.counted;
  uint64_t ticks = 0;
  switch (c.kind) {
    case Source::kTimebase: {
      double x = std::floor((at.time - task.start_time) * c.rate + 1e-6);
      ticks = x > 0 ? static_cast<uint64_t>(x) : 0;
      break;
    }
    case Source::kPattern: {
      const DigitalPattern& p = c.signal->pattern;
      uint64_t upto = c.signal->time_based ? p.Count(c.rising, at.time) : p.Count(c.rising, at.angle);
      uint64_t from = c.signal->time_based ? p.Count(c.rising, task.start_time) : p.Count(c.rising, task.start_angle);
      ticks = upto > from ? upto - from : 0;
      break;
    }
    default: break;
  }
  uint64_t mask = ch.counter_bits >= 64 ? ~uint64_t{0} : (uint64_t{1} << ch.counter_bits) - 1;
  uint64_t value = ch.direction == DAQmx_Val_CountDown ? ch.initial_count - ticks : ch.initial_count + ticks;
  return value & mask;
}

bool Simulator::NeedsTime(const ChannelRec& ch) const {
  auto timed = [](const Signal* s) {
    return s && (s->time_based || (s->analog && s->setup.kind == AnalogKind::kSineTime));
  };
  if (timed(ch.signal.get())) return true;
  for (const auto& line : ch.line_signals)
    if (timed(line.get())) return true;
  return ch.counted.kind == Source::kTimebase ||
         (ch.counted.kind == Source::kPattern && timed(ch.counted.signal.get()));
}

void Simulator::FillSamples(TaskRec& task, const ReadRequest& request, uint64_t first, uint64_t count) {
  const size_t nch = task.channels.size();
  const bool by_scan = request.fill_mode == DAQmx_Val_GroupByScanNumber && request.kind != ReadKind::kCounterU32;
  double now = NowLocked();
  Instant on_demand{now, engine_.AngleAt(now)};
  ClockPlan plan;
  if (task.timed) PlanClock(task, first, &plan, 0);
  bool need_time = false;
  for (const ChannelRec& ch : task.channels) need_time = need_time || NeedsTime(ch);
  for (uint64_t i = 0; i < count; ++i) {
    Instant at = task.timed ? PlannedInstant(plan, i, need_time) : on_demand;
    for (size_t c = 0; c < nch; ++c) {
      const ChannelRec& ch = task.channels[c];
      size_t index = by_scan ? static_cast<size_t>(i) * nch + c : c * static_cast<size_t>(count) + i;
      switch (request.kind) {
        case ReadKind::kAnalogF64: {
          double v;
          if (ch.kind == ChanKind::kAIThermocouple) {
            v = FromCelsius(ch.signal ? SignalValueLocked(*ch.signal, at) : 25.0, ch.units);
          } else {
            v = ch.signal ? SignalValueLocked(*ch.signal, at) : 0.0;
            v = std::clamp(v, ch.minimum, ch.maximum);
          }
          static_cast<double*>(request.array)[index] = v;
          break;
        }
        case ReadKind::kDigitalU32: {
          uint32_t word = 0;
          for (size_t l = 0; l < ch.lines.size(); ++l) {
            if (l < ch.line_signals.size() && DigitalLevel(ch.line_signals[l].get(), at)) word |= 1u << ch.lines[l].bit;
          }
          static_cast<uint32_t*>(request.array)[index] = word;
          break;
        }
        case ReadKind::kCounterU32:
          static_cast<uint32_t*>(request.array)[index] = static_cast<uint32_t>(CountedEdges(ch, task, at));
          break;
      }
    }
  }
}

// ---------------------------------------------------------------------------------------
// Reads

int32_t Simulator::Read(void* handle, const ReadRequest& request, int32_t* read) {
  if (read) *read = 0;
  if (!request.array) return DAQmxErrorNullPtr;
  Lock lock(mutex_);
  TaskRec* task = FindTask(handle);
  if (!task) return DAQmxErrorInvalidTask;
  if (task->lost) return task->lost;
  if (task->channels.empty()) return DAQmxErrorTaskHasNoChannels;
  for (const ChannelRec& ch : task->channels) {
    bool fits = request.kind == ReadKind::kAnalogF64    ? IsAnalogueInput(ch.kind)
                : request.kind == ReadKind::kDigitalU32 ? ch.kind == ChanKind::kDI
                                                        : ch.kind == ChanKind::kCICountEdges;
    if (!fits) return DAQmxErrorChanTypeMismatch;
  }
  if (!task->running) {  // a read starts a task that is not running, as the driver does
    if (int32_t s = StartLocked(*task)) return s;
  }
  const uint64_t nch = task->channels.size();
  if (!task->timed) {
    uint64_t n = request.samples < 0 ? 1 : static_cast<uint64_t>(request.samples);
    if (n * nch > request.array_size) return DAQmxErrorReadBufferTooSmall;
    FillSamples(*task, request, 0, n);
    if (read) *read = static_cast<int32_t>(n);
    return 0;
  }

  const uint64_t id = task->id, run = task->run;
  const bool finite = task->sample_mode == DAQmx_Val_FiniteSamps;
  const bool all_available = request.samples < 0 && !finite;
  double deadline = request.timeout < 0 ? kNever : NowLocked() + request.timeout;
  uint64_t want = 0;
  if (request.samples >= 0)
    want = static_cast<uint64_t>(request.samples);
  else if (finite)
    want = task->samples > task->read_pos ? task->samples - task->read_pos : 0;
  if (finite && task->read_pos + want > task->samples) return DAQmxErrorReadBeyondFinalSample;
  if (!all_available && want * nch > request.array_size) return DAQmxErrorReadBufferTooSmall;

  for (;;) {
    task = FindTask(handle);
    if (!task || task->run != run || task->id != id) return DAQmxErrorInvalidTask;
    if (task->lost) return task->lost;
    double now = NowLocked();
    uint64_t avail = Available(*task, now, 0);
    uint32_t buffer = InputBufferSize(*task);
    if (buffer > 0 && avail > task->read_pos + buffer) {
      auto ow = task->props.find(Prop::kReadOverWrite);
      if (ow != task->props.end() && ow->second.i == DAQmx_Val_OverwriteUnreadSamps) {
        task->read_pos = avail - buffer;
      } else {
        return DAQmxErrorSamplesNoLongerAvailable;
      }
    }
    uint64_t unread = avail - task->read_pos;
    if (all_available) {
      want = unread;
      if (want * nch > request.array_size) return DAQmxErrorReadBufferTooSmall;
      break;
    }
    if (unread >= want) break;
    Instant last = SampleInstant(*task, task->read_pos + want - 1, 0);
    bool reachable = last.time <= deadline;
    bool can_wait = std::isfinite(std::min(last.time, deadline)) || !(mode_ == TimeMode::kVirtual && auto_advance_);
    if (now >= deadline || !can_wait) {
      FillSamples(*task, request, task->read_pos, unread);
      task->read_pos += unread;
      if (read) *read = static_cast<int32_t>(unread);
      return DAQmxErrorSamplesNotYetAvailable;
    }
    WaitUntil(lock, reachable ? last.time : deadline, deadline);
  }
  FillSamples(*task, request, task->read_pos, want);
  task->read_pos += want;
  if (read) *read = static_cast<int32_t>(want);
  return 0;
}

double Simulator::EdgeInstantTime(const Source& s, double position) const {
  return s.signal->time_based ? position : engine_.TimeAtAngle(position);
}

int32_t Simulator::ReadCounterScalar(void* handle, double timeout, double* frequency, uint32_t* count) {
  if (!frequency && !count) return DAQmxErrorNullPtr;
  Lock lock(mutex_);
  TaskRec* task = FindTask(handle);
  if (!task) return DAQmxErrorInvalidTask;
  if (task->lost) return task->lost;
  if (task->channels.size() != 1 ||
      (task->channels[0].kind != ChanKind::kCICountEdges && task->channels[0].kind != ChanKind::kCIFreq))
    return DAQmxErrorChanTypeMismatch;
  if (!task->running) {
    if (int32_t s = StartLocked(*task)) return s;
  }
  const uint64_t id = task->id, run = task->run;
  const double begin = NowLocked();
  const double deadline = timeout < 0 ? kNever : begin + timeout;
  if (task->channels[0].kind == ChanKind::kCICountEdges) {
    uint64_t value = CountedEdges(task->channels[0], *task, Instant{begin, engine_.AngleAt(begin)});
    if (frequency) *frequency = static_cast<double>(value);
    if (count) *count = static_cast<uint32_t>(value);
    return 0;
  }
  // One period of the input: from the first active edge after the call to the next one.
  for (;;) {
    task = FindTask(handle);
    if (!task || task->run != run || task->id != id) return DAQmxErrorInvalidTask;
    if (task->lost) return task->lost;
    const ChannelRec& ch = task->channels[0];
    double t1 = kNever, t2 = kNever;
    if (ch.counted.kind == Source::kPattern) {
      const DigitalPattern& p = ch.counted.signal->pattern;
      double from = ch.counted.signal->time_based ? begin : engine_.AngleAt(begin);
      uint64_t i = p.Count(ch.counted.rising, from);
      t1 = EdgeInstantTime(ch.counted, p.EdgePosition(ch.counted.rising, i));
      t2 = EdgeInstantTime(ch.counted, p.EdgePosition(ch.counted.rising, i + 1));
    }
    double now = NowLocked();
    if (t2 <= now && t2 <= deadline) {
      double f = 1.0 / (t2 - t1);
      if (frequency) *frequency = f;
      if (count) *count = static_cast<uint32_t>(f);
      return 0;
    }
    if (now >= deadline) return DAQmxErrorTimeoutExceeded;
    if (!std::isfinite(std::min(t2, deadline)) && mode_ == TimeMode::kVirtual && auto_advance_)
      return DAQmxErrorTimeoutExceeded;
    WaitUntil(lock, std::min(t2, deadline), deadline);
  }
}

// ---------------------------------------------------------------------------------------
// Writes

int32_t Simulator::Write(void* handle, const WriteRequest& request, int32_t* written) {
  if (written) *written = 0;
  if (!request.array) return DAQmxErrorNullPtr;
  Lock lock(mutex_);
  TaskRec* task = FindTask(handle);
  if (!task) return DAQmxErrorInvalidTask;
  if (task->lost) return task->lost;
  if (task->channels.empty()) return DAQmxErrorTaskHasNoChannels;
  for (const ChannelRec& ch : task->channels) {
    bool fits = request.kind == WriteKind::kAnalogF64 ? ch.kind == ChanKind::kAOVoltage : ch.kind == ChanKind::kDO;
    if (!fits) return DAQmxErrorChanTypeMismatch;
  }
  if (request.samples < 0) return DAQmxErrorInvalidAttributeValue;
  // Writes to on-demand outputs take effect at once; a task that is not running is started,
  // with or without auto-start, because on-demand generation needs no start.
  if (!task->running) {
    if (int32_t s = StartLocked(*task)) return s;
  }
  const double now = NowLocked();
  const size_t n = static_cast<size_t>(request.samples);
  const size_t nch = task->channels.size();
  const bool by_channel = request.layout == DAQmx_Val_GroupByChannel;
  switch (request.kind) {
    case WriteKind::kAnalogF64: {
      const double* data = static_cast<const double*>(request.array);
      for (size_t s = 0; s < n; ++s)
        for (size_t c = 0; c < nch; ++c) {
          const ChannelRec& ch = task->channels[c];
          double v = data[by_channel ? c * n + s : s * nch + c];
          RecordOutput(ch.key, std::clamp(v, ch.minimum, ch.maximum), now);
        }
      break;
    }
    case WriteKind::kDigitalLines: {
      const uint8_t* data = static_cast<const uint8_t*>(request.array);
      size_t scan = 0;
      for (const ChannelRec& ch : task->channels) scan += ch.lines.size();
      for (size_t s = 0; s < n; ++s) {
        size_t before = 0;
        for (const ChannelRec& ch : task->channels) {
          for (size_t l = 0; l < ch.lines.size(); ++l) {
            size_t index = by_channel ? before * n + s * ch.lines.size() + l : s * scan + before + l;
            RecordOutput(ch.lines[l].key, data[index] ? 1.0 : 0.0, now);
          }
          before += ch.lines.size();
        }
      }
      break;
    }
    case WriteKind::kDigitalU32: {
      const uint32_t* data = static_cast<const uint32_t*>(request.array);
      for (size_t s = 0; s < n; ++s)
        for (size_t c = 0; c < nch; ++c) {
          const ChannelRec& ch = task->channels[c];
          uint32_t word = data[by_channel ? c * n + s : s * nch + c];
          for (const LineRef& line : ch.lines) RecordOutput(line.key, (word >> line.bit) & 1u ? 1.0 : 0.0, now);
        }
      break;
    }
  }
  if (written) *written = static_cast<int32_t>(n);
  return 0;
}

}  // namespace kordal::nisim
