/*
 * Turns slowly changing inputs and CAN values into one value per engine cycle, running on a thread
 * that follows the state of the acquisition. Entry calls SetUp once to give channels their slots,
 * create the counter threads and configure and start the driver tasks, then loops: ReadTasks fills
 * the sample buffers, StoreValues reduces them to one value per due channel and publishes it, and
 * the thread waits for the next signal. ChannelValue finds a channel's samples by the
 * task_position given in setup, so buffer layout and list order must agree. A failed setup or
 * read, like a normal stop, goes through Ending, which releases tasks and counters in a fixed
 * order.
 */
#include "acquisition/ls_input_thread.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <new>
#include <system_error>

#include "acquisition/hand_over.h"
#include "acquisition/pacing.h"
#include "analysis/channel_copy.h"
#include "daq/log_entry.h"
#include "daq/nidaqmx/ni_tasks.h"
#include "diagram/data_source.h"
#include "platform/threads/thread_name.h"
#include "util/log.h"
#include "util/utilities.h"
#include "util/thread_start.h"

using kordal::daq::LogEntry;

namespace kordal::acquisition {

namespace {

// The wait loops below add these periods to their totals as literal steps of 10 and 50 ms, so a
// changed period needs its step changed too.
constexpr uint64_t kPollMicroseconds = 10'000;
constexpr uint64_t kCompletionPollMicroseconds = 50'000;
constexpr uint32_t kWaitLimitMs = 10'000;
constexpr double kCANValueLifeMs = 1500.0;

// Samples per channel that each task's buffer holds (one second), and its clock.
struct TaskShape {
  uint32_t samples;
  double rate;
  const char* name;
};
constexpr TaskShape kAnalogueShape{1000, 1000.0, "KordalRT_ls_analogue"};
constexpr TaskShape kThermocoupleShape{100, 100.0, "KordalRT_ls_thermocouple"};
constexpr TaskShape kDigitalShape{1000, 1000.0, "KordalRT_ls_digital"};
// Must not exceed the samples of the smallest task shape (100, thermocouple), because the
// simulated read writes this many scans into each buffer without another bounds check.
constexpr uint32_t kSimulatedScans = 100;

const TaskShape& ShapeOf(uint32_t kind) {
  return kind == LS_THERMOCOUPLE ? kThermocoupleShape : kind == LS_DIGITAL ? kDigitalShape : kAnalogueShape;
}

// Negative read statuses that do not end the run: ReadTasks goes on with whatever sample count
// came back, while any other negative status makes it return false.
bool Tolerated(int32_t status) { return status == -200279 || status == -200019 || status == -200284; }

}  // namespace

float CalibratedValue(const LSChannel& channel, float value) {
  // A channel without coefficients has no calibration, so its value stands.
  if (channel.coefficient_count == 0) return value;
  // Value-initialised, so coefficients beyond count stay 0; the count is capped before the copy so
  // that the loop cannot write past the fixed array.
  PolynomialCoefficients polynomial{};
  polynomial.count = std::min(channel.coefficient_count, kMaxPolynomialCoefficients);
  for (uint32_t k = 0; k < polynomial.count; ++k) polynomial.coefficient[k] = channel.coefficients[k];
  return Evaluate_Polynomial(value, &polynomial);
}

// With a ring of 100, acquired 5 and reference 8, cycles 5 to 7 get the fill, the value goes to
// index 8 and the new count is 9. With acquired 98 and reference 3 the gap wraps: 98, 99 and 0 to
// 2 are filled, the value goes to index 3 and 4 is returned.
uint32_t StoreCycleValue(float* data, uint32_t ring, uint32_t acquired, uint32_t reference, float value,
                         bool zero_fill) {
  if (data == nullptr || ring == 0) return acquired;
  // Brings the reference into 1 to ring while keeping a full ring as ring and not 0: for a ring of
  // 100, 205 becomes 5 and 200 becomes 100. A reference of 0 stays 0.
  const uint32_t C = reference > ring ? (reference - 1) % ring + 1 : reference;
  const uint32_t a = std::min(acquired, ring);
  // Read before the loops write anything, since the wrapped fill may overwrite older entries; a ==
  // 0 is tested first because data[a - 1] would lie outside the buffer.
  const float fill = (zero_fill || a == 0) ? 0.0f : data[a - 1];
  if (a == 0) {
    for (uint32_t k = 0; k < C; ++k) data[k] = value;
  } else if (C < a) {
    // The reference has passed the ring's end since the slot's last value, so the gap has two
    // parts: the tail from a, then the start up to C.
    for (uint32_t k = a; k < ring; ++k) data[k] = fill;
    for (uint32_t k = 0; k < C; ++k) data[k] = fill;
  } else {
    for (uint32_t k = a; k < C; ++k) data[k] = fill;
  }
  // A full count lands on index 0: ring 100 and C 100 store at 0 and return 1. Without this the
  // write would be one past the end.
  const uint32_t stored = C >= ring ? C - ring : C;
  data[stored] = value;
  return stored + 1;
}

float CANSlotValue(double latest, uint64_t stamp_us, int64_t now_us) {
  // Both times are in microseconds. An age of 1,499,999 still yields the value, while 1,500,000 is
  // exactly 1500 ms and yields 0.
  const uint64_t age_us = static_cast<uint64_t>(now_us) - stamp_us;
  if (static_cast<double>(age_us) / 1000.0 >= kCANValueLifeMs) return 0.0f;
  // NaN is passed on before the clamp, which needs ordered values; the clamp in turn keeps a large
  // double from being converted outside the float range.
  if (std::isnan(latest)) return static_cast<float>(latest);
  return static_cast<float>(std::clamp(latest, static_cast<double>(-FLT_MAX), static_cast<double>(FLT_MAX)));
}

// events_ is never null after this, so Ending can post without a test. file_ stays null without a
// DAQStructure or data source, and Entry checks for that before any use.
LSInputThread::LSInputThread(EventSink* main_frame, DAQStructure* daq, std::condition_variable* condition)
    : events_(main_frame != nullptr ? main_frame : &LoggingEventSink()), daq_(daq), condition_(condition) {
  if (daq_ != nullptr && daq_->daq_source != nullptr) file_ = daq_->daq_source->file;
}

// This only joins and does not ask the loop to stop, so it blocks until the run ends or an earlier
// Delete has been noticed.
LSInputThread::~LSInputThread() { Wait(); }

bool LSInputThread::Run(uint32_t priority) {
  priority_ = priority;
  // A thread that has finished stays joinable until Wait joins it, so a second Run is refused
  // until then as well.
  if (thread_.joinable()) {
    LogEntry("Could not start LS DAQ Thread!");
    return false;
  }
  // Set before the thread starts: set afterwards, it could overwrite the false that a very short
  // run stores at its end, and IsRunning would stay true.
  running_.store(true, std::memory_order_release);
  try {
    thread_ = kordal::util::StartThread([this] {
      Entry();
      // The exit step comes before the release store, so whoever sees IsRunning return false also
      // sees the state that OnExit wrote.
      OnExit();
      running_.store(false, std::memory_order_release);
    });
  } catch (const std::system_error&) {
    running_.store(false, std::memory_order_release);
    LogEntry("Could not start LS DAQ Thread!");
    return false;
  }
  return true;
}

void LSInputThread::Wait() {
  if (thread_.joinable()) thread_.join();
}

void LSInputThread::OnExit() {
  if (daq_ != nullptr) daq_->state_ls_input = THREAD_DONE;
}

// Frequency channels have no driver task here and give nullptr. Callers dereference the result
// unchecked, so they pass only the three task kinds.
LSInputThread::Task* LSInputThread::TaskOf(uint32_t kind) {
  switch (kind) {
    case LS_ANALOGUE: return &analogue_;
    case LS_THERMOCOUPLE: return &thermocouple_;
    case LS_DIGITAL: return &digital_;
    default: return nullptr;
  }
}

int32_t LSInputThread::Entry() {
  if (daq_ == nullptr || condition_ == nullptr) return 0;
  SetThreadName(kCurrentThread, "LS Input Thread");
  if (file_ == nullptr || file_->channels == nullptr) {
    LogEntry("wxLSInputThread: file is NULL");
    daq_->ls_tasks_configured = 1;
    return 0;
  }
  nidaqmx_ = daq_->nidaqmx_loaded == 1;
  daq_->thread_ids[6] = static_cast<uint32_t>(kordal::threads::CurrentThreadId());
  // The length in cycles of every slot's ring: 100 cycles with 10 buffer cycles give indices 0 to
  // 109. Counts are compared and wrapped against this sum.
  ring_ = daq_->cycles + daq_->buffer_cycles;

  // Setup may fail halfway, with some tasks created and counters already running, so the failure
  // path needs the full Ending and not a plain return.
  if (!SetUp()) {
    Ending(false);
    return 0;
  }
  bool stop = daq_->stop_request.load() == 1;
  daq_->state_ls_input = THREAD_RUNNING;

  for (;;) {
    if (stop) {
      Ending(true);
      return 0;
    }
    // Loaded once per pass so that both branches judge the same status. A status that is neither
    // running nor one of the ending ones just waits for the next signal.
    const uint32_t status = daq_->daq_status.load();
    if (status == DAQ_RUNNING) {
      const int64_t start = NowMicroseconds();
      if (!ReadTasks()) {
        Ending(false);
        return 0;
      }
      StoreValues();
      daq_->time_ls_input = static_cast<float>(NowMicroseconds() - start) / 1000.0f;
    } else if (status == DAQ_FINISHING || status == DAQ_ENDED || status == DAQ_OFFLINE ||
               daq_->stop_request.load() == 1) {
      stop = true;
    }
    if (TestDestroy()) stop = true;
    // Goes straight to the top, where Ending runs, instead of first sitting out a wait for a
    // signal that may no longer come.
    if (stop) continue;
    if (daq_->ls_mutex != nullptr) {
      // There is no predicate, so a spurious wake or a time-out simply causes another pass; that
      // does no harm because StoreValues skips channels already stored for the current cycle.
      std::unique_lock lock(*daq_->ls_mutex);
      if (condition_->wait_for(lock, std::chrono::milliseconds(daq_->wait_timeout.load())) == std::cv_status::timeout)
        LogEntry("LS DAQ thread timed out waiting for segment signal (DAQ Status %u)", daq_->daq_status.load());
    } else {
      SleepMicroseconds(kPollMicroseconds);
    }
    BroadcastCounters(true);
  }
}

// The order matters: slots are counted first because the counts size the counters and tasks,
// ls_tasks_configured is set only after all tasks are configured, and the tasks start last. False
// sends Entry to Ending.
bool LSInputThread::SetUp() {
  DAQStructure& d = *daq_;
  // The same index addresses the file's channels and the slot arrays, so the smaller of the two
  // sizes is the limit.
  const uint32_t slots = std::min(file_->number_of_channels, d.slot_count);
  // Low-speed slots follow the analogue, digital and vision ones, and CAN slots follow them: 4, 2
  // and 1 channels before them make the first low-speed slot 7.
  first_ls_slot_ = d.analogue_count + d.digital_count + d.vision_count;
  uint32_t s = first_ls_slot_;
  uint32_t counts[5] = {};
  for (LSChannel* c = d.ls_input_channels; c != nullptr; c = c->next, ++s) {
    if (s >= slots) {
      LogEntry("wxLSInputThread: LS DAQ Channel %s has no channel slot", c->name);
      break;
    }
    LogEntry("wxLSInputThread: LS DAQ Channel %s at %p (%u)", c->name, static_cast<void*>(file_->channels[s].data),
             c->input_kind);
    // A count of 0 marks the slot as empty, which makes StoreCycleValue backfill the earlier
    // cycles with the first value.
    d.acquired_counts[s] = 0;
    // StoreValues stores a channel only when its segment equals the current one, so a number
    // outside the cycle would leave the slot without values.
    if (c->segment >= d.segments_per_cycle) {
      c->segment = 0;
      LogEntry("wxLSInputThread: LS DAQ Channel %s modified segment to zero as only %u segments per cycle", c->name,
               d.segments_per_cycle);
    }
    // The range test keeps an unexpected kind from indexing outside counts; such a channel still
    // keeps its slot, and ChannelValue gives 0 for it.
    if (c->input_kind >= LS_ANALOGUE && c->input_kind <= LS_FREQUENCY) ++counts[c->input_kind];
    c->mutex = nullptr;
    c->condition = nullptr;
    ++ls_slots_;
  }
  first_can_slot_ = first_ls_slot_ + d.ls_input_count;
  s = first_can_slot_;
  for (CANInputChannel* c = d.can_input_channels; c != nullptr && s < slots; c = c->next, ++s) ++can_slots_;

  uint32_t position = 0;
  bool found = false;
  for (const DAQChannel* c = d.daq_channels; c != nullptr; c = c->next, ++position)
    if (std::fabs(c->tdc_offset) < FLT_EPSILON) {
      found = true;
      break;
    }
  zero_reference_ = found ? position : 0;
  if (found)
    LogEntry("wxLSInputThread: Found zero reference channel as %u", zero_reference_);
  else
    LogEntry("wxLSInputThread: Failed to find a zero reference channel");

  frequency_count_ = counts[LS_FREQUENCY];
  analogue_.channels = counts[LS_ANALOGUE];
  thermocouple_.channels = counts[LS_THERMOCOUPLE];
  digital_.channels = counts[LS_DIGITAL];
  if (!CreateCounters(d.priority_ls_input)) return false;
  for (uint32_t kind : {LS_ANALOGUE, LS_THERMOCOUPLE, LS_DIGITAL})
    if (!ConfigureTask(*TaskOf(kind), kind)) return false;
  WaitForCounterCommit();
  // Set even when the commit wait timed out, so the acquisition side is not held up by a counter
  // that never committed.
  d.ls_tasks_configured = 1;
  WaitForAcquisitionTasks();
  return StartTasks();
}

bool LSInputThread::CreateCounters(uint32_t priority) {
  if (frequency_count_ == 0) return true;
  LogEntry("Creating counter threads");
  try {
    // All storage is sized before the first counter starts, because each thread is handed
    // addresses of its own elements in these arrays.
    frequencies_ = std::make_unique<std::atomic<double>[]>(frequency_count_);
    committed_ = std::make_unique<std::atomic<uint8_t>[]>(frequency_count_);
    finished_ = std::make_unique<std::atomic<uint8_t>[]>(frequency_count_);
    counter_mutexes_.resize(frequency_count_);
    counter_conditions_.resize(frequency_count_);
    counters_.resize(frequency_count_);
  } catch (const std::bad_alloc&) {
    kordal::log::ReportAllocationFailure(LOG_ERROR);
    // With the count at 0, Ending and BroadcastCounters do not index arrays that may not have been
    // allocated.
    frequency_count_ = 0;
    return false;
  }
  uint32_t i = 0;
  // The list can hold more frequency channels than were counted, since those without a slot are
  // left out of the count; the bound on i keeps them out of the arrays.
  for (LSChannel* c = daq_->ls_input_channels; c != nullptr && i < frequency_count_; c = c->next) {
    if (c->input_kind != LS_FREQUENCY) continue;
    c->task_position = i;
    counter_mutexes_[i].reset(new (std::nothrow) std::mutex);
    if (counter_mutexes_[i] == nullptr) LogEntry("Could not create LS analysis mutex");
    counter_conditions_[i].reset(new (std::nothrow) std::condition_variable);
    if (counter_conditions_[i] == nullptr) LogEntry("Could not create LS analysis condition");
    c->mutex = counter_mutexes_[i].get();
    c->condition = counter_conditions_[i].get();
    // Cleared before the counter is created and run, because a clear after Run could erase a flag
    // the thread has already set.
    committed_[i] = 0;
    finished_[i] = 0;
    counters_[i].reset(new (std::nothrow) CounterThread(events_, daq_, &frequencies_[i], i, c->condition, c->mutex,
                                                        &committed_[i], &finished_[i]));
    if (counters_[i] == nullptr) {
      LogEntry("Could not create Counter Thread!");
    } else if (!counters_[i]->Run(priority)) {
      // Its flags stay 0, so the commit and completion waits run to their time-outs.
      counters_[i].reset();
    }
    ++i;
  }
  // A counter that could not be created or started does not fail the setup: the run goes on with
  // the other inputs, and only a failed array allocation returns false.
  return true;
}

// A kind without channels succeeds with its handle left null, which StartTasks, ReadTasks and
// Ending take as nothing to do. Otherwise the buffer holds channels times samples: 3 analogue
// channels need 3000 doubles.
bool LSInputThread::ConfigureTask(Task& task, uint32_t kind) {
  if (task.channels == 0) return true;
  const TaskShape& shape = ShapeOf(kind);
  try {
    if (kind == LS_DIGITAL)
      task.digital.assign(static_cast<size_t>(task.channels) * shape.samples, 0u);
    else
      task.analogue.assign(static_cast<size_t>(task.channels) * shape.samples, 0.0);
  } catch (const std::bad_alloc&) {
    kordal::log::ReportAllocationFailure(LOG_ERROR);
    return false;
  }
  // Positions follow list order, and the loop that adds driver channels walks the same list. The
  // driver returns samples in the order channels were added, so the two loops must stay in step.
  uint32_t position = 0;
  for (LSChannel* c = daq_->ls_input_channels; c != nullptr; c = c->next)
    if (c->input_kind == kind) c->task_position = position++;
  // The simulated read needs only the buffers and positions made above.
  if (!nidaqmx_) return true;

  LogEntry(kind == LS_ANALOGUE       ? "Creating LS Analogue Input task"
           : kind == LS_THERMOCOUPLE ? "Creating LS Thermocouple Input task"
                                     : "Creating LS Digital Input task");
  if ((status_ = DAQmxCreateTask(shape.name, &task.handle)) < 0) return false;
  for (LSChannel* c = daq_->ls_input_channels; c != nullptr; c = c->next) {
    if (c->input_kind != kind) continue;
    if (kind == LS_ANALOGUE) {
      double minimum = -10.0, maximum = 10.0;
      // The limits are set again on failure, so the fallback of -10 to 10 V does not depend on
      // what the call left in them.
      if (!ni_range_limits(c->range, &minimum, &maximum)) {
        minimum = -10.0;
        maximum = 10.0;
      }
      const int32_t terminal = ni_terminal_config(static_cast<int32_t>(c->terminal_config));
      LogEntry("LS Analogue %s: %s (%d)", c->name, c->physical_channel, terminal);
      status_ = DAQmxCreateAIVoltageChan(task.handle, c->physical_channel, "", terminal, minimum, maximum,
                                         DAQmx_Val_Volts, nullptr);
    } else if (kind == LS_THERMOCOUPLE) {
      LogEntry("Thermocouple %u: %s", c->task_position, c->physical_channel);
      // For this kind the channel's range field is passed as the driver's units argument and
      // terminal_config as the thermocouple type, so neither has its analogue meaning here.
      status_ =
          DAQmxCreateAIThrmcplChan(task.handle, c->physical_channel, "", -40.0, 1200.0, static_cast<int32>(c->range),
                                   static_cast<int32>(c->terminal_config), DAQmx_Val_BuiltIn, 25.0, "");
    } else {
      // One driver channel for all lines gives one 32-bit word per scan and channel, which is the
      // layout the digital buffer and its averaging expect.
      status_ = DAQmxCreateDIChan(task.handle, c->physical_channel, "", DAQmx_Val_ChanForAllLines);
    }
    if (status_ < 0) return false;
  }
  if ((status_ = DAQmxCfgSampClkTiming(task.handle, "", shape.rate, DAQmx_Val_Rising, DAQmx_Val_ContSamps,
                                       shape.samples)) < 0)
    return false;
  if ((status_ = DAQmxCfgInputBuffer(task.handle, task.channels * shape.samples)) < 0) return false;
  // Lets the driver replace samples that were not read in time, so a pass delayed by a long engine
  // cycle does not make the next read fail.
  if ((status_ = DAQmxSetReadOverWrite(task.handle, DAQmx_Val_OverwriteUnreadSamps)) < 0) return false;
  // Reserving the hardware here brings out resource conflicts during setup, before
  // ls_tasks_configured tells the other side to go on.
  if ((status_ = DAQmxTaskControl(task.handle, DAQmx_Val_Task_Reserve)) < 0) return false;
  return true;
}

void LSInputThread::WaitForCounterCommit() {
  if (frequency_count_ == 0) return;
  uint32_t waited = 0;
  for (;;) {
    bool all = true;
    for (uint32_t i = 0; i < frequency_count_; ++i) all = all && committed_[i].load() == 1;
    if (all) break;
    SleepMicroseconds(kPollMicroseconds);
    waited += 10;
    // The total adds up sleeps and not clock time. A time-out is only logged, and setup continues
    // without the missing commits.
    if (waited > kWaitLimitMs) {
      LogEntry("wxLSInputThread timed out waiting for counter threads to commit task");
      return;
    }
  }
  LogEntry("wxLSInputThread took %u ms waiting for counter threads to commit", waited);
}

void LSInputThread::WaitForAcquisitionTasks() {
  uint32_t waited = 0;
  bool timed_out = false;
  // A stop request ends this wait as well, so an aborted start does not sit out the full limit;
  // Entry tests the request again before its first pass.
  while (daq_->daq_tasks_configured.load() == 0 && daq_->stop_request.load() == 0) {
    BroadcastCounters(false);
    SleepMicroseconds(kPollMicroseconds);
    waited += 10;
    if (waited > kWaitLimitMs) {
      timed_out = true;
      break;
    }
  }
  if (timed_out)
    LogEntry("Timed out waiting for DAQ tasks to be configured, starting LS DAQ");
  else
    LogEntry("DAQ tasks configured, starting LS DAQ (%u ms)", waited);
}

bool LSInputThread::StartTasks() {
  if (!nidaqmx_) return true;
  LogEntry("Starting Tasks");
  const std::pair<Task*, const char*> order[] = {{&analogue_, "Starting LS AI task"},
                                                 {&digital_, "Starting LS DI task"},
                                                 {&thermocouple_, "Starting LS Thermocouple task"}};
  for (const auto& [task, text] : order) {
    if (task->handle == nullptr) continue;
    LogEntry("%s", text);
    // status_ keeps the failing code, which Ending later uses to decide on the stop request and
    // the message.
    if ((status_ = DAQmxStartTask(task->handle)) < 0) return false;
  }
  return true;
}

bool LSInputThread::ReadTasks() {
  for (uint32_t kind : {LS_ANALOGUE, LS_DIGITAL, LS_THERMOCOUPLE}) {
    Task& task = *TaskOf(kind);
    if (task.channels == 0) continue;
    if (!nidaqmx_) {
      task.read = static_cast<int32_t>(kSimulatedScans);
      const double level = kind == LS_ANALOGUE ? 5.0 : 25.0;
      for (uint32_t k = 0; k < kSimulatedScans * task.channels; ++k) {
        if (kind == LS_DIGITAL)
          task.digital[k] = 1;
        else
          task.analogue[k] = level;
      }
      continue;
    }
    if (task.handle == nullptr) continue;
    int32 read = 0;
    const double timeout = daq_->timeout;
    // A count of -1 on a continuous task takes all samples available now instead of waiting for a
    // fixed number. Grouping by scan puts one sample of every channel side by side, as
    // ChannelValue indexes them.
    if (kind == LS_DIGITAL)
      status_ = DAQmxReadDigitalU32(task.handle, -1, timeout, DAQmx_Val_GroupByScanNumber, task.digital.data(),
                                    static_cast<uInt32>(task.digital.size()), &read, nullptr);
    else
      status_ = DAQmxReadAnalogF64(task.handle, -1, timeout, DAQmx_Val_GroupByScanNumber, task.analogue.data(),
                                   static_cast<uInt32>(task.analogue.size()), &read, nullptr);
    if (status_ < 0 && !Tolerated(status_)) return false;
    // The count answered with a tolerated status still bounds what is averaged.
    task.read = std::clamp<int32_t>(read, 0, static_cast<int32_t>(ShapeOf(kind).samples));
  }
  return true;
}

float LSInputThread::ChannelValue(const LSChannel& c, uint32_t slot, uint32_t acquired) const {
  // Repeats the slot's last stored value when the read brought no new samples, or 0 while the slot
  // is still empty. That value is already calibrated, so it must not go through CalibratedValue
  // again.
  auto hold = [&]() {
    const float* data = file_->channels[slot].data;
    return (acquired > 0 && data != nullptr) ? data[std::min(acquired, ring_) - 1] : 0.0f;
  };
  switch (c.input_kind) {
    case LS_ANALOGUE:
    case LS_THERMOCOUPLE: {
      const Task& task = c.input_kind == LS_ANALOGUE ? analogue_ : thermocouple_;
      const int32_t n = task.read;
      if (n <= 0 || c.task_position >= task.channels) return hold();
      float sum = 0.0f;
      // Samples are interleaved: with 2 channels, position 1 and 3 scans, the indices are 1, 3 and
      // 5. The raw mean is calibrated once, not each sample.
      for (int32_t s = 0; s < n; ++s) sum += static_cast<float>(task.analogue[s * task.channels + c.task_position]);
      return CalibratedValue(c, sum / static_cast<float>(n));
    }
    case LS_DIGITAL: {
      const int32_t n = digital_.read;
      if (n <= 0 || c.task_position >= digital_.channels) return hold();
      float sum = 0.0f;
      for (int32_t s = 0; s < n; ++s)
        sum += static_cast<float>(digital_.digital[s * digital_.channels + c.task_position]);
      // A majority vote over single-line samples: 3 high out of 5 give 0.6 and so 1, while exactly
      // half gives 0. Calibration then maps the 0 or 1.
      return CalibratedValue(c, sum / static_cast<float>(n) > 0.5f ? 1.0f : 0.0f);
    }
    case LS_FREQUENCY:
      if (c.task_position >= frequency_count_) return 0.0f;
      // No averaging here: the latest value in the counter's atomic is taken, so no lock is
      // needed.
      return CalibratedValue(c, static_cast<float>(frequencies_[c.task_position].load()));
    default: return 0.0f;
  }
}

void LSInputThread::StoreValues() {
  DAQStructure& d = *daq_;
  if (ring_ == 0) return;
  uint32_t C = 0;
  // A reference outside the slot arrays is not read, and C stays 0.
  if (zero_reference_ < d.slot_count) {
    std::mutex* mutex = d.slot_mutexes != nullptr ? d.slot_mutexes[zero_reference_] : nullptr;
    if (mutex != nullptr) {
      std::lock_guard lock(*mutex);
      C = d.acquired_counts[zero_reference_].load();
    } else {
      C = d.acquired_counts[zero_reference_].load();
    }
  }
  // A count of a whole ring names ring cycle 0: every channel compares against that.
  const uint32_t count_after = (C >= ring_ ? C - ring_ : C) + 1;
  const uint32_t segment = d.segment.load();

  // The slot index advances with the list, also past skipped channels, in the order SetUp
  // assigned; stored therefore counts channels visited, not values written.
  uint32_t s = first_ls_slot_;
  uint32_t stored = 0;
  for (LSChannel* c = d.ls_input_channels; c != nullptr && stored < ls_slots_; c = c->next, ++s, ++stored) {
    const uint32_t acquired = d.acquired_counts[s].load();
    if (acquired == count_after || c->segment != segment) continue;
    const float value = ChannelValue(*c, s, acquired);
    const uint32_t count = StoreCycleValue(file_->channels[s].data, ring_, acquired, C, value, d.missing_daq_data == 1);
    // Publishing comes after the value and the filled cycles are in the buffer, so the new count
    // does not announce data still to be written.
    SetChannelSegment(&d, s, count, true);
  }
  s = first_can_slot_;
  stored = 0;
  // Read once so that all CAN channels of a pass are aged against the same moment.
  const int64_t now = get_microseconds64();
  for (CANInputChannel* c = d.can_input_channels; c != nullptr && stored < can_slots_; c = c->next, ++s, ++stored) {
    const uint32_t acquired = d.acquired_counts[s].load();
    if (acquired == count_after || c->segment != segment) continue;
    // The CAN input thread writes these two words without a lock.
    const double latest = std::atomic_ref<double>(c->signal.last_value).load(std::memory_order_relaxed);
    const uint64_t stamp = std::atomic_ref<uint64_t>(c->message.last_receive).load(std::memory_order_relaxed);
    const float value = CANSlotValue(latest, stamp, now);
    // CAN slots have their own choice between zero and last value for missed cycles,
    // missing_can_data, separate from the one for the other low-speed inputs.
    const uint32_t count = StoreCycleValue(file_->channels[s].data, ring_, acquired, C, value, d.missing_can_data == 1);
    SetChannelSegment(&d, s, count, true);
  }
}

void LSInputThread::BroadcastCounters(bool unfinished_only) {
  for (uint32_t i = 0; i < frequency_count_; ++i) {
    if (unfinished_only && finished_[i].load() != 0) continue;
    if (counter_conditions_[i] != nullptr) counter_conditions_[i]->notify_all();
  }
}

void LSInputThread::Ending(bool ended_normally) {
  DAQStructure& d = *daq_;
  d.state_ls_input = THREAD_FINISHING;
  // The results of stopping and clearing are not stored, so status_ still holds the failure that
  // led here when it is tested at the end.
  if (nidaqmx_)
    for (Task* task : {&analogue_, &digital_, &thermocouple_})
      if (task->handle != nullptr) {
        DAQmxStopTask(task->handle);
        DAQmxClearTask(task->handle);
        task->handle = nullptr;
      }

  uint32_t waited = 0;
  bool timed_out = false;
  for (;;) {
    bool complete = true;
    for (uint32_t i = 0; i < frequency_count_; ++i) {
      if (counter_conditions_[i] != nullptr) counter_conditions_[i]->notify_all();
      if (finished_[i].load() == 0) {
        LogEntry("wxLSInputThread: Counter thread %u not finished", i);
        complete = false;
      }
    }
    if (complete) break;
    SleepMicroseconds(kCompletionPollMicroseconds);
    waited += 50;
    // This limit only decides which line is logged; the loop after it waits without a limit for
    // every counter that was started.
    if (waited > kWaitLimitMs) {
      timed_out = true;
      break;
    }
  }
  if (timed_out)
    LogEntry("wxLSInputThread: Timed out waiting for counter threads to complete");
  else
    LogEntry("wxLSInputThread: Waited %u ms waiting for counter threads to complete", waited);
  // A counter still running uses its value, flags, condition and mutex: keep waking it until
  // it has ended, and only then free them.
  for (uint32_t i = 0; i < frequency_count_; ++i) {
    // An entry is null when its thread could not be created or started. Its finished flag stays 0,
    // so without this skip the loop below would never end.
    if (counters_[i] == nullptr) continue;
    while (finished_[i].load() == 0) {
      if (counter_conditions_[i] != nullptr) counter_conditions_[i]->notify_all();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The flag alone does not show that the thread has returned; the join does, and only after it
    // may the shared objects go.
    counters_[i]->Wait();
  }
  counters_.clear();
  // The channels belong to the DAQStructure and outlive these objects, so their pointers are
  // cleared before the conditions and mutexes are freed.
  for (LSChannel* c = d.ls_input_channels; c != nullptr; c = c->next) {
    c->condition = nullptr;
    c->mutex = nullptr;
  }
  counter_conditions_.clear();
  counter_mutexes_.clear();
  frequencies_.reset();
  committed_.reset();
  finished_.reset();
  // Keeps later code from indexing the flag and value arrays just released.
  frequency_count_ = 0;
  analogue_ = Task{};
  thermocouple_ = Task{};
  digital_ = Task{};

  // Only a negative driver status gets here. A failed allocation, or a read that succeeded, leaves
  // status_ at 0 or above and brings neither the stop request nor a message.
  if (!ended_normally && nidaqmx_ && status_ < 0) {
    d.stop_request = 1;
    if (!IsDeviceGone(status_)) {
      char text[2048] = {};
      DAQmxGetExtendedErrorInfo(text, sizeof text);
      text[sizeof text - 1] = 0;
      // Room for the longest text: 2047 characters, 16 for the line break and suffix, and the
      // terminator make 2064.
      char message[2100];
      std::snprintf(message, sizeof message, "%s\nLow Speed Input", text);
      events_->PostMessageBox(message, kIconError);
    }
  }
  LogEntry("Finishing wxLSInputThread thread");
}

}  // namespace kordal::acquisition
