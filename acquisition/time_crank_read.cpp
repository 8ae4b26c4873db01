// Read loop and ending of the time-to-crank-angle mode.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>

#include "acquisition/crank_angle_rules.h"
#include "acquisition/hand_over.h"
#include "acquisition/pacing.h"
#include "acquisition/time_crank_run.h"
#include "analysis/statistics.h"
#include "daq/log_entry.h"
#include "daq/nidaqmx/driver_binding.h"
#include "platform/threads/thread_locale.h"
#include "util/version.h"

using kordal::daq::LogEntry;

namespace kordal::acquisition {

namespace {

constexpr uint32_t kErrorTextSize = 2048;
// The three driver statuses that ReadPass treats as a lost stretch of samples. They cost a resync,
// while any other negative status ends the run.
constexpr int32_t kSamplesNoLongerAvailable = -200279;
constexpr int32_t kReadTimeout = -200284;
constexpr int32_t kBufferOverflow = -200361;
// Bits gathered in error_flags_ until CloseCycle writes them out as the cycle's error value and
// clears them. That value is stored as a float, which holds the sum of these three, 0x14200 or
// 82432, exactly.
constexpr uint32_t kCycleToothError = 0x200;
constexpr uint32_t kCycleReadError = 0x4000;
constexpr uint32_t kCycleTeethLost = 0x10000;

// The order is fixed twice over: CloseCycle uses these numbers to index standard_channels, and the
// first five also index its values array. kToothPeriods doubles as the length of that array, so a
// new single-value channel has to go before it.
enum StandardChannel : uint32_t { kSpeed, kCdmCount, kCycleTime, kCycleDuration, kCycleErrors, kToothPeriods };

}  // namespace

void TimeCrankRun::DebugLine(const char* format, ...) {
  if (log_ == nullptr) return;
  // Held until after the print, so that the numbers of the log are formatted in the C locale
  // whatever locale the thread has.
  kordal::threads::ScopedCLocale c_numbers;
  va_list args;
  va_start(args, format);
  std::vfprintf(log_, format, args);
  va_end(args);
}

// End runs on every path, also after a failed SetUp, because it is what releases the tasks, closes
// the log and posts the final event. stopped_ is set by ReadLoop when it leaves on a request,
// which is how End tells a wanted stop from a failure.
void TimeCrankRun::Run() {
  int32_t result = SetUp();
  if (result >= 0) result = ReadLoop();
  End(result, stopped_);
}

// A destroyed thread or a stop request of 1 ends the run at once, in the middle of a cycle if need
// be. DAQ_FINISHING is the gentle way: a run in sync may first complete the cycles that some
// channels have and others lack.
bool TimeCrankRun::StopAsked() {
  const uint32_t status = daq_.daq_status.load();
  if (thread_.TestDestroy() || daq_.stop_request.load() == 1) return true;
  if (status != DAQ_FINISHING) return false;
  // MayStop counts the cycle closes since its first call, so it must be asked only once finishing
  // has begun; the tests before it see to that. With cycle_counter_ at 8, a stream that has
  // written only up to ring position 7 holds the stop back. Out of sync no cycle would ever
  // complete, so there is nothing to wait for.
  return !tracker_.in_sync() || stop_at_cycle_end_.MayStop(streams_.data(), streams_.size(), cycle_counter_);
}

// ---- Reads ----------------------------------------------------------------------------------

void TimeCrankRun::ReadFailure(uint32_t reason, uint32_t kind, int32_t status) {
  LogEntry("Cycle %u Resync: %u %u %d", daq_.run_cycle_count.load(), reason, kind, status);
  DebugLine("Cycle %u Resync: %u %u\n", daq_.run_cycle_count.load(), reason, kind);
  // The bit outlives the resync that follows, since ResyncReset leaves error_flags_ alone. It
  // shows up in the first cycle that closes after sync is found again.
  error_flags_ |= kCycleReadError;
}

// Reads one block from the digital task and from each analogue task, and leaves the analogue
// samples in scan_ as rows of total_channels values. A negative return ends the run. A recoverable
// fault returns 0 with *failed set, and the caller must then drop the block. *failed is only ever
// set to true here, so the caller has to clear it first.
int32_t TimeCrankRun::ReadPass(bool* failed, uint32_t* count) {
  // Returns true when the status is one of the recoverable ones and has been logged. The kind in
  // the log line tells the reads apart: 1 for a single analogue task, 2 for one of several, 3 for
  // the digital task.
  auto read_error = [&](int32_t status, uint32_t kind) {
    if (status == kSamplesNoLongerAvailable)
      ReadFailure(14, kind, status);
    else if (status == kReadTimeout)
      ReadFailure(15, kind, status);
    else if (status == kBufferOverflow)
      ReadFailure(17, kind, status);
    else
      return false;
    *failed = true;
    return true;
  };
  // Both counts start at the wanted size so that a kind of input without a task agrees with the
  // other one in the comparison and the minimum at the end.
  uint32_t digital_count = read_block_, analogue_count = read_block_;
  if (digital_task_ != nullptr) {
    int32 got = 0;
    const int32_t status =
        DAQmxReadDigitalU32(digital_task_, static_cast<int32>(read_block_), daq_.timeout, DAQmx_Val_GroupByScanNumber,
                            digital_.data(), digital_lines_ * rate_, &got, nullptr);
    if (status < 0 && !read_error(status, 3)) return status;
    digital_count = got > 0 ? static_cast<uint32_t>(got) : 0;
    if (status >= 0 && digital_count != read_block_) {
      LogEntry("Did not acquire correct number of digital samples (%d verses expected %d)",
               static_cast<int32_t>(digital_count), static_cast<int32_t>(read_block_));
      DebugLine("Cycle %u Resync: 03 - %ld %ld\n", daq_.run_cycle_count.load(), static_cast<long>(digital_count),
                static_cast<long>(read_block_));
      *failed = true;
    }
  }
  // Becomes the largest number of samples per channel still waiting in the driver over all tasks.
  // ChooseNextReadBlock uses it to size the next read.
  backlog_ = 0;
  float usage = 0.0f;
  const uint32_t width = tasks_.total_channels;
  for (uint32_t k = 0; k < tasks_.task_count; ++k) {
    const bool single = tasks_.task_count == 1;
    double* into = single ? scan_.data() : task_reads_[k].data();
    const uint32_t task_width = tasks_.channels_per_task[k];
    int32 got = 0;
    const int32_t status = DAQmxReadAnalogF64(tasks_.tasks[k], static_cast<int32>(read_block_), daq_.timeout,
                                              DAQmx_Val_GroupByScanNumber, into, rate_ * task_width, &got, nullptr);
    // Taken right after the first task's read, before the other tasks add their own delay, because
    // Interpolate counts the time stamps of the teeth back from it. The microseconds are cut to 32
    // bits and so wrap about every 71.6 minutes.
    if (k == 0) read_time_ = static_cast<uint32_t>(NowMicroseconds());
    if (status < 0 && !read_error(status, single ? 1 : 2)) return status;
    const uint32_t n = got > 0 ? static_cast<uint32_t>(got) : 0;
    if (status >= 0) {
      uInt32 available = 0;
      if (const int32_t s = DAQmxGetReadAvailSampPerChan(tasks_.tasks[k], &available); s < 0) return s;
      backlog_ = std::max<uint32_t>(backlog_, available);
      // The fullest buffer counts, in percent: 2500 samples waiting in a buffer of 10000 give 25.
      // A size of 0 is left out, as it would be divided by.
      if (tasks_.buffer_sizes[k] > 0)
        usage = std::max(usage, static_cast<float>(available) / static_cast<float>(tasks_.buffer_sizes[k]) * 100.0f);
      if (n != read_block_) {
        if (single) {
          LogEntry("Did not acquire correct number of analogue samples (%u verses expected %u)", n, read_block_);
          DebugLine("Cycle %u Resync: 01 - %ld %ld\n", daq_.run_cycle_count.load(), static_cast<long>(n),
                    static_cast<long>(read_block_));
        } else {
          LogEntry("Did not acquire correct number of analogue samples (%d verses expected %d)",
                   static_cast<int32_t>(n), static_cast<int32_t>(read_block_));
          DebugLine("Cycle %u Resync: 02 - %u %ld %ld\n", daq_.run_cycle_count.load(), k, static_cast<long>(n),
                    static_cast<long>(read_block_));
        }
        error_flags_ |= kCycleReadError;
        *failed = true;
      }
    }
    // The shortest read decides, so that every row put together below has values from all tasks.
    analogue_count = k == 0 ? n : std::min(analogue_count, n);
  }
  // Several tasks are read into buffers of their own and are merged here, scan by scan. With tasks
  // of 8 and 4 channels at offsets 0 and 8, scan 2 of the second task goes from its element 8 to
  // element 2 * 12 + 8 = 32 of scan_. A single task has been read straight into scan_.
  if (tasks_.task_count > 1) {
    for (uint32_t s = 0; s < analogue_count; ++s)
      for (uint32_t k = 0; k < tasks_.task_count; ++k) {
        const uint32_t w = tasks_.channels_per_task[k];
        std::memcpy(&scan_[std::size_t{s} * width + task_offsets_[k]], &task_reads_[k][std::size_t{s} * w],
                    w * sizeof(double));
      }
  }
  // Asked only when nothing has failed yet, since a failed or short read has already been logged
  // and would nearly always show up here a second time.
  if (!*failed && analogue_count != digital_count) {
    LogEntry("Did not read same number of analogue and digital samples (%d analogue versus %d digital)",
             static_cast<int32_t>(analogue_count), static_cast<int32_t>(digital_count));
    DebugLine("Cycle %u Resync: 04 - %ld %ld\n", daq_.run_cycle_count.load(), static_cast<long>(digital_count),
              static_cast<long>(analogue_count));
    *failed = true;
  }
  daq_.buffer_load = usage;
  *count = std::min(analogue_count, digital_count);
  return 0;
}

// Stops all tasks before it starts any, because digital sample i and analogue scan i are taken to
// be the same moment and so the tasks must begin again as one set. The results of the stops are
// ignored; a start that fails ends the run.
int32_t TimeCrankRun::RestartTasks() {
  if (digital_task_ != nullptr) DAQmxStopTask(digital_task_);
  for (uint32_t k = 0; k < tasks_.task_count; ++k) DAQmxStopTask(tasks_.tasks[k]);
  int32_t status = 0;
  if (digital_task_ != nullptr && (status = DAQmxStartTask(digital_task_)) < 0) return status;
  for (uint32_t k = 0; k < tasks_.task_count; ++k)
    if ((status = DAQmxStartTask(tasks_.tasks[k])) < 0) return status;
  return 0;
}

int32_t TimeCrankRun::ReadLoop() {
  daq_.daq_sub_state = SEARCHING_FOR_FIRST_EDGE;
  for (;;) {
    // The flag may be raised deep inside the handling of a block, by Resync or CheckForLostTeeth.
    // Acting on it here, between two reads, keeps the tasks untouched until that block is
    // finished.
    if (restart_tasks_) {
      restart_tasks_ = false;
      if (int32_t status = RestartTasks(); status < 0) return status;
    }
    bool failed = false;
    uint32_t count = 0;
    if (int32_t status = ReadPass(&failed, &count); status < 0) return status;
    // A failed block is dropped whole: sample_, the rings and the time channels do not move on, so
    // the samples after it no longer join up with those before. That is why the tracker has to
    // start over.
    if (failed) {
      daq_.daq_errors.fetch_add(1);
      tracker_.Resync(tracker_.last_reason());
      if (triggered()) restart_tasks_ = true;
    } else if (count > 0) {
      ProcessBlock(count);
    }
    if (daq_.resync_request.load() == 1) {
      daq_.resync_request = 0;
      tracker_.Resync(tracker_.last_reason());
      error_flags_ |= kCycleTeethLost;
      // The counters are moved into the totals and set to 0 in one step, and End adds what has
      // gathered since. Three resyncs before the request and two after it make a total of 5.
      summary_.total_resyncs += daq_.resync_count.exchange(0);
      total_stops_ += daq_.stop_count.exchange(0);
      daq_.daq_errors = 0;
      ++summary_.resync_requests;
      LogEntry("Received resync request (3) during cycle %u current_segment %u", cycle_counter_, current_segment_);
      DebugLine("Cycle %u Resync: 13 - %u %u\n", daq_.run_cycle_count.load(), cycle_counter_, current_segment_);
      if (triggered()) restart_tasks_ = true;
    }
    // Asked after the block has been handled, so that a cycle completed by this very block counts
    // towards the stop.
    if (StopAsked()) {
      stopped_ = true;
      daq_.daq_sub_state = FINISHING_DAQ;
      return 0;
    }
  }
}

// ---- One block ------------------------------------------------------------------------------

void TimeCrankRun::ResyncReset() {
  // Takes the run back to the search for its first tooth. ProcessBlock calls it after ReadLevels
  // and before FollowEdges, since it needs the levels of the new block and must not disturb edges
  // already followed.
  daq_.engine_speed = 0.0f;
  daq_.segment_speed = 0.0f;
  daq_.buffer_load = 0.0f;
  daq_.cam_teeth = 0;
  daq_.single_gap_seen = 0;
  daq_.double_gap_seen = 0;
  daq_.daq_sub_state = SEARCHING_FOR_FIRST_EDGE;
  tracker_.Reset();
  waiting_first_tooth_ = true;
  // A four-stroke cycle takes two crank revolutions, so it is still open which of them the streams
  // begin with, and DecidePhase has to judge it. A two-stroke cycle is one revolution and needs no
  // such decision.
  phase_open_ = strokes_ == 4;
  phase_ready_ = strokes_ == 2;
  // The edge followers start from the level of the block's first sample, where 3 and above counts
  // as high. Started from a fixed level, a sensor that happens to rest high would show an edge
  // that never took place.
  edges_.Reset(crank_levels_[0] >= 3);
  cam_high_ = cam_levels_[0] >= 3;
  have_cam_ = false;
  // Periods from before the loss must not be summed into the duration of a cycle after it.
  period_head_ = period_count_ = 0;
  cycle_tooth_count_ = 0;
  for (ChannelStream& s : streams_) {
    // A negative initial position makes the stream drop its samples up to its own TDC again. The
    // write position goes back to the start of the current ring cycle, so a cycle that was cut
    // short is written anew: with cycle_counter_ 5 and 7200 samples per cycle that is 36000.
    s.buffer_pos = s.initial_pos;
    s.write_pos = uint64_t{cycle_counter_} * s.samples_per_cycle;
  }
  current_segment_ = 0;
  segment_teeth_ = 0;
  segment_time_ = 0.0;
}

void TimeCrankRun::Mark(uint64_t at, int32_t marker) {
  // A place before this block has no entry in the trace, and the unsigned difference below would
  // wrap to a huge index.
  if (marker == 0 || at < block_start_) return;
  auto i = static_cast<uint32_t>(at - block_start_);
  while (i < level_trace_.size() && level_trace_[i] >= 6) ++i;
  if (i < level_trace_.size()) level_trace_[i] = marker;
}

void TimeCrankRun::ProcessBlock(uint32_t count) {
  // The order of the steps matters. ReadLevels fills the levels and rings that ResyncReset and
  // FollowEdges read; FollowEdges sets edge_in_block_, on which the checks after it depend, and
  // moves sample_ on, which SamplesSinceTooth needs. StoreTimeChannels comes last because it
  // copies the level trace with the marks that the teeth have left in it.
  block_start_ = sample_;
  block_count_ = count;
  ReadLevels(count);
  if (!tracker_.tracking()) ResyncReset();
  FollowEdges(count);
  // Consumers are otherwise woken by finished segments and cycles. When the crank stands still, or
  // more than a cycle's teeth have passed without acquiring, none of those come, so the waiting
  // threads are woken here.
  if (!edge_in_block_ || teeth_outside_sync_ > physical_teeth_) {
    thread_.WakeAllConsumers();
    teeth_outside_sync_ = 0;
  }
  CheckForLostTeeth(count);
  if (!edge_in_block_) AdaptThresholds(count);
  ChooseNextReadBlock(SamplesSinceTooth());
  if (time_enabled_) StoreTimeChannels(count);
}

// The sensors' levels of the block, and every sample into the time rings.
void TimeCrankRun::ReadLevels(uint32_t count) {
  const uint32_t width = tasks_.total_channels;
  // At least 1, so that the step through digital_ is valid without digital lines too. The sensor
  // tests then look at digital_task_ before they read a bit.
  const uint32_t lines = std::max(digital_lines_, 1u);
  cps_.BeginBlock();
  cid_.BeginBlock();
  // A local copy: FollowEdges walks the same stretch of the rings afterwards and is the one to
  // move write_pos_ on. The whole block is stored before any tooth is handled, because Interpolate
  // reads the samples between teeth from these rings.
  uint32_t w = write_pos_;
  for (uint32_t i = 0; i < count; ++i) {
    const double* scan = scan_.data() + std::size_t{i} * width;
    const uint32_t* bits = digital_.data() + std::size_t{i} * lines;
    if (cps_digital_)
      crank_levels_[i] = digital_task_ != nullptr && bits[0] != 0 ? kLevelHigh : kLevelLow;
    else
      crank_levels_[i] = cps_column_ >= 0 ? cps_.Feed(scan[cps_column_]) : kLevelLow;
    if (camshaft_) {
      if (cid_digital_)
        cam_levels_[i] = digital_task_ != nullptr && bits[cid_line_] != 0 ? kLevelHigh : kLevelLow;
      else
        cam_levels_[i] = cid_column_ >= 0 ? cid_.Feed(scan[cid_column_]) : kLevelLow;
    }
    for (uint32_t j = 0; j < width; ++j) time_rings_[j][w] = static_cast<float>(scan[j]);
    for (uint32_t l = 0; l < digital_lines_; ++l) time_rings_[width + l][w] = bits[l] != 0 ? 1.0f : 0.0f;
    if (++w == time_length_) w = 0;
  }
}

// The crank edges (teeth) and cam edges of the block, sample by sample in time order.
void TimeCrankRun::FollowEdges(uint32_t count) {
  edges_.BeginBlock();
  edge_in_block_ = false;
  tooth_in_block_ = false;
  uint32_t w = write_pos_;
  const bool rising_teeth = daq_.clock_edge == EDGE_RISING;
  const bool rising_cam = daq_.trigger_edge == EDGE_RISING;
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t at = block_start_ + i;
    level_trace_[i] = crank_levels_[i];
    const EdgeResult edge = edges_.Feed(crank_levels_[i], at);
    // The trace shows the raw level, except where the edge filter turned an edge down; there the
    // rejection takes its place.
    if (edge == EdgeResult::kRejectedRising) level_trace_[i] = kLevelRejectedRising;
    if (edge == EdgeResult::kRejectedFalling) level_trace_[i] = kLevelRejectedFalling;
    // The filtered state goes here, not the raw level, so a rejected glitch does not appear in
    // this ring.
    crank_state_ring_[w] = edges_.high() ? 1 : 0;
    // The cam comes before the crank, so a cam edge on the same sample as a tooth is known to the
    // tracker when that tooth is handled.
    if (camshaft_) FollowCam(cam_levels_[i] >= 3, rising_cam, at, w);
    if (edge == EdgeResult::kRising || edge == EdgeResult::kFalling) {
      // Either direction proves that the sensor is alive, which is what the search for lost teeth
      // asks. Only the direction given by clock_edge is a tooth.
      edge_in_block_ = true;
      if ((edge == EdgeResult::kRising) == rising_teeth) OnTooth(at);
    }
    if (++glitch_stretch_ >= time_length_) PublishFilterRates();
    if (++w == time_length_) w = 0;
  }
  // write_pos_ and sample_ must move on by the same count. Interpolate finds the last tooth in the
  // rings as last_tooth_at_ % time_length_, which is its place only while write_pos_ equals
  // sample_ % time_length_.
  write_pos_ = w;
  sample_ += count;
}

void TimeCrankRun::FollowCam(bool high, bool rising_cam, uint64_t at, uint32_t w) {
  // Reports the change and not the level: with rising_cam set, the levels low, low, high, high
  // give one cam edge, at the third sample.
  if (high != cam_high_) {
    cam_high_ = high;
    if (high == rising_cam) OnCamEdge(at);
  }
  cam_state_ring_[w] = high ? 1 : 0;
}

// The share of rejected edges over the last time ring's length.
void TimeCrankRun::PublishFilterRates() {
  // The unit is rejected edges per 10000 samples: 30 of them in a ring of 100000 samples give 3.0.
  daq_.crank_filter_rate = static_cast<float>(edges_.rejected_rising()) * 10000.0f / time_length_;
  daq_.cam_filter_rate = static_cast<float>(edges_.rejected_falling()) * 10000.0f / time_length_;
  edges_.ClearRejected();
  glitch_stretch_ = 0;
}

// A gap longer than any the wheel has means the engine stopped or the sensor failed: the run
// loses sync and the speeds drop to zero.
void TimeCrankRun::CheckForLostTeeth(uint32_t count) {
  if (edge_in_block_) {
    quiet_samples_ = 0;
    return;
  }
  // Before the first tooth there is nothing to lose, and a standing engine would otherwise be
  // reported as a stop over and over.
  if (waiting_first_tooth_) return;
  // Silence is counted in whole blocks, and one edge anywhere in a block sets it back to 0. With
  // longest_gap_ 5000 and blocks of 2000 samples, the third silent block brings 6000 and ends the
  // sync.
  quiet_samples_ += count;
  if (quiet_samples_ <= longest_gap_) return;
  LogEntry("Stopped finding teeth at cycle %u!", write_pos_);
  DebugLine("Cycle %u Resync: 05 - %u %d %d\n", daq_.run_cycle_count.load(),
            static_cast<uint32_t>(block_start_ % time_length_), static_cast<int32_t>(edges_.window(true)),
            static_cast<int32_t>(edges_.window(false)));
  // Has to be asked before the tracker is told to resync. A loss while it was not tracking is
  // counted as a stop but not as one more resync.
  if (tracker_.tracking()) daq_.resync_count.fetch_add(1);
  tracker_.Resync(tracker_.last_reason());
  error_flags_ |= kCycleTeethLost;
  daq_.stop_count.fetch_add(1);
  daq_.engine_speed = 0.0f;
  daq_.tooth_speed = 0.0f;
  daq_.segment_speed = 0.0f;
  quiet_samples_ = 0;
  if (triggered()) restart_tasks_ = true;
}

// A block without edges shows the sensors' whole swing, to which adaptive thresholds recentre.
void TimeCrankRun::AdaptThresholds(uint32_t count) {
  const uint32_t width = tasks_.total_channels;
  double minimum = 0, maximum = 0;
  // An analogue sensor with a column in the scan is the only kind with thresholds to move. Its
  // column is picked out of the interleaved scans by stepping over width values at a time.
  if (!cps_digital_ && cps_column_ >= 0 && cps_.adaptive) {
    Min_Max_Strided(scan_.data(), count, &minimum, &maximum, static_cast<uint32_t>(cps_column_), width);
    if (cps_.Recentre(minimum, maximum)) LogEntry("Adapted CPS thresholds to %f and %f", cps_.upper, cps_.lower);
  }
  if (camshaft_ && !cid_digital_ && cid_column_ >= 0 && cid_.adaptive) {
    Min_Max_Strided(scan_.data(), count, &minimum, &maximum, static_cast<uint32_t>(cid_column_), width);
    if (cid_.Recentre(minimum, maximum)) LogEntry("Adapted CID thresholds to %f and %f", cid_.upper, cid_.lower);
  }
}

// The samples read since the last tooth, published with the buffer load they make of a tooth
// period; 0 before the first tooth.
uint32_t TimeCrankRun::SamplesSinceTooth() {
  if (!have_tooth_) return 0;
  // FollowEdges has already moved sample_ past the block, so this includes the samples after the
  // block's last tooth.
  const auto since_tooth = static_cast<uint32_t>(sample_ - last_tooth_at_);
  daq_.buffer_samples = since_tooth;
  // The head is the next place to write, so the newest period lies one before it. Adding the size
  // first keeps the unsigned index from going below 0: head 0 in a ring of 60 gives 59.
  const double last_period = period_count_ > 0 ? periods_[(period_head_ + periods_.size() - 1) % periods_.size()] : 0;
  // In percent of the last tooth period. With 0.001 ms per sample, a period of 0.5 ms is 500
  // samples, and 300 samples since the tooth give 60.
  daq_.sample_buffer_load =
      last_period > 0 ? static_cast<float>(since_tooth / (last_period / ms_per_sample_) * 100.0) : 0.0f;
  return since_tooth;
}

void TimeCrankRun::ChooseNextReadBlock(uint32_t since_tooth) {
  // Until a full cycle has been seen the speed is not to be relied on, so a read covers at least
  // 10 ms: at 1000000 samples per second, 10000 samples. After that the speed and the backlog
  // choose the size.
  if (!full_cycle_seen_)
    read_block_ = std::max(read_block_, rate_ / 100);
  else
    read_block_ =
        NextReadSamples(daq_.engine_speed, segment_samples_1rpm_, backlog_, since_tooth, samples_10ms_, samples_200ms_);
  // No more than one second's samples, because ReadPass tells the driver that its arrays hold
  // rate_ samples per channel.
  read_block_ = std::min(read_block_, rate_);
}

void TimeCrankRun::OnCamEdge(uint64_t at) {
  if (!tracker_.tracking()) return;
  // Kept from before the tracker sees the edge, so that the step from not found to found is acted
  // on once.
  const bool was_found = tracker_.cam_found();
  tracker_.CamEdge();
  // A cam period needs two edges; the first after a reset only sets the starting point.
  if (have_cam_) last_cam_ms_ = static_cast<double>(at - last_cam_at_) * ms_per_sample_;
  last_cam_at_ = at;
  have_cam_ = true;
  uint32_t status = daq_.cam_status;
  // The status only climbs in this method: 4 for the first edge, 5 for later ones, 6 once the
  // pattern is found. The maximum keeps a 6 from falling back to 5 at the next edge.
  status = std::max(status, tracker_.cam_edges() == 1 ? 4u : 5u);
  if (tracker_.cam_edges() >= 2) daq_.cam_teeth = tracker_.cam_teeth();
  if (!was_found && tracker_.cam_found()) {
    status = 6;
    // With teeth still to discard, the change to ACQUIRING is left to OnTooth, which makes it when
    // the last of them has passed.
    if (tracker_.teeth_to_discard() == 0) daq_.daq_sub_state = ACQUIRING;
  }
  daq_.cam_status = status;
}

void TimeCrankRun::OnTooth(uint64_t at) {
  // The first tooth has no tooth before it and gets a period of 0, which the code below takes as
  // no period.
  const double period_ms = have_tooth_ ? static_cast<double>(at - last_tooth_at_) * ms_per_sample_ : 0.0;
  profile_.Tooth(period_ms);
  if (profile_.gap() != 0 || profile_.teeth() != 0) {
    daq_.search_teeth = profile_.teeth();
    daq_.search_gaps = profile_.gap();
    daq_.wheel_speed = profile_.speed();
  }
  tooth_in_block_ = true;
  if (tracker_.tracking()) {
    // The tracker may lose sync on this very tooth, so its state is noted first. Resync needs to
    // know whether a running acquisition was lost or just a search.
    const bool was_in_sync = tracker_.in_sync();
    // The period is stored before the tracker judges the tooth, because Interpolate, called
    // further down, sums the cycle's duration including it. Periods seen while searching are left
    // out.
    if (was_in_sync && period_ms > 0) {
      periods_[period_head_] = period_ms;
      period_head_ = (period_head_ + 1) % periods_.size();
      period_count_ = std::min<uint32_t>(period_count_ + 1, static_cast<uint32_t>(periods_.size()));
      segment_time_ += period_ms;
    }
    if (camshaft_ && tracker_.cam_teeth() + tracker_.teeth_since_cam() > positions_per_cycle_)
      daq_.cam_teeth = tracker_.teeth_since_cam();
    const ToothEvent e = tracker_.Tooth(period_ms);
    daq_.tooth_speed = tracker_.tooth_speed();
    Mark(at, e.marker);
    // Both the references and the teeth to discard must be settled; either may be the last to
    // come, so several outcomes ask this.
    auto maybe_acquiring = [&] {
      if (tracker_.references_found() && tracker_.teeth_to_discard() == 0) daq_.daq_sub_state = ACQUIRING;
    };
    switch (e.outcome) {
      case ToothOutcome::kFirst:
        waiting_first_tooth_ = false;
        daq_.daq_sub_state = SEARCHING_FOR_MISSING_TOOTH;
        if (time_recording_ && !first_tooth_logged_) {
          first_tooth_logged_ = true;
          LogEntry("Found first tooth at %u (%f ms)", time_position_,
                   static_cast<double>(time_position_) / rate_ * 1000.0);
        }
        maybe_acquiring();
        break;
      case ToothOutcome::kGapFound:
        DebugLine("Found missing tooth after %u teeth.  Discarding %u teeth to get to TDC\n", tracker_.teeth_searched(),
                  tracker_.teeth_to_discard());
        maybe_acquiring();
        break;
      case ToothOutcome::kCamSearch: daq_.daq_sub_state = SEARCHING_FOR_CAMSHAFT_PATTERN; break;
      case ToothOutcome::kDiscarding:
        daq_.daq_sub_state = DISCARDING_TEETH_FOR_SYNC;
        maybe_acquiring();
        break;
      case ToothOutcome::kResync: Resync(e.reason, at, was_in_sync); break;
      case ToothOutcome::kInSync:
        if (e.marker == kMarkExtraGapLearnt)
          DebugLine("1st extra missing tooth: %u, %u\n", e.index, tracker_.teeth_since_gap());
        // The streams must hold the samples up to this tooth before the phase is judged or a
        // segment is closed, and the duration worked out here is what CloseCycle later stores. The
        // two calls therefore cannot change places.
        Interpolate(e, at);
        AfterInterpolation(e, at);
        break;
      default: break;
    }
    if (tracker_.single_extra_gap_found()) daq_.single_gap_seen = 1;
    if (tracker_.double_extra_gap_found()) daq_.double_gap_seen = 1;
    if (e.outcome == ToothOutcome::kInSync) {
      daq_.sync_teeth = tracker_.measured_teeth_per_rev();
      daq_.sync_gaps = tracker_.measured_gap_teeth();
      if (gap_.missing_teeth == 0 &&
          (daq_.trigger_type == TRIGGER_1_PULSE_CAM_FIRST_REV || daq_.trigger_type == TRIGGER_1_PULSE_CAM_SECOND_REV) &&
          tracker_.cam_edges() >= 2) {
        // A wheel without a gap gives the tracker no revolution to measure, so the teeth between
        // two cam edges are used: 240 over 2 revolutions give 120 per revolution.
        daq_.search_teeth = tracker_.cam_teeth() / revolutions_;
        daq_.search_gaps = 0;
        // One cam period is one engine cycle here, and half the strokes are its revolutions: four
        // strokes in 120 ms give 4 * 30000 / 120 = 1000 RPM.
        if (last_cam_ms_ > 0) daq_.wheel_speed = static_cast<float>(strokes_ * 30000.0 / last_cam_ms_);
        if (tracker_.cam_teeth() == positions_per_cycle_) daq_.sync_teeth = daq_.search_teeth.load();
      }
    }
  }
  if (daq_.daq_sub_state == ACQUIRING)
    teeth_outside_sync_ = 0;
  else
    ++teeth_outside_sync_;
  // Moved on only at the end, since the period and the interpolation above both run from the
  // previous tooth to this one.
  last_tooth_at_ = at;
  have_tooth_ = true;
}

void TimeCrankRun::Interpolate(const ToothEvent& e, uint64_t at) {
  // Spreads evenly spaced crank pulses over the time from the last tooth to this one, picks each
  // channel's value at every pulse out of the time rings, and hands the result to
  // DistributeSamples as if a crank encoder had clocked it.
  const auto count = static_cast<uint32_t>(streams_.size());
  const float t = static_cast<float>(at - last_tooth_at_);
  uint32_t n = 0;
  // Adds up the pulses of all wheel positions that this tooth completes, going back from its
  // index. After a gap of two missing teeth these are three: index 0 on a wheel of 60 takes 0, 59
  // and 58, and at 12 pulses each n is 36. Adding twice the resolution keeps the unsigned
  // difference above 0.
  for (uint32_t k = 0; k < e.positions; ++k) n += teeth_.size[(e.index + resolution_ * 2 - k) % resolution_];
  n = std::min(n, ppr_);
  if (n == 0 || count == 0 || t <= 0.0f) return;
  // Ring positions are fractional. With the last tooth at ring place 500, a start fraction of 0,
  // 1000 samples to this tooth and n 10, the pulses lie at 500, 600 and so on up to 1400.
  const double start = static_cast<double>(last_tooth_at_ % time_length_) + teeth_.start[e.index] * t;
  const double step = t / static_cast<double>(n);
  // The tooth's time stamp: the read's clock, less the time from the tooth to the end of the
  // block, less the correction angle as time.
  const double to_end_ms = static_cast<double>(block_start_ + block_count_ - at) * ms_per_sample_;
  const double correction = (to_end_ms + segment_time_ * correction_segments_) * 1000.0 + daq_.xcp_correction;
  // Unsigned arithmetic on 32 bits gives the right stamp even where the clock has wrapped between
  // the tooth and the read, or where the correction is negative.
  tooth_stamp_ = read_time_ - static_cast<uint32_t>(static_cast<int64_t>(correction));
  for (uint32_t c = 0; c < count; ++c) {
    const uint32_t ring = time_index_[c];
    double* out = interpolated_.data() + c;
    // This channel has no ring to read. Its column is filled with zeros and not left out, because
    // each stream finds its values by its column in rows of count.
    if (ring == UINT32_MAX) {
      for (uint32_t i = 0; i < n; ++i) out[std::size_t{i} * count] = 0.0;
      continue;
    }
    const float* y = time_rings_[ring].data();
    // Digital levels are never blended: a value between 0 and 1 would turn into 1 when Append
    // reads it back.
    const bool linear = channels_[c]->input_type == INPUT_ANALOGUE && daq_.interpolation_type == 2;
    for (uint32_t i = 0; i < n; ++i) {
      double pos = start + i * step;
      // One subtraction suffices only for positions below twice the ring length, so the time
      // between teeth has to stay well short of a ring.
      if (pos >= time_length_) pos -= time_length_;
      const auto k = static_cast<uint32_t>(pos);
      double value = y[k];
      if (linear) {
        // The neighbour of the ring's last sample is its first. Between 2 at place 10 and 4 at
        // place 11, position 10.25 reads 2.5.
        const uint32_t k1 = k + 1 == time_length_ ? 0 : k + 1;
        value += (static_cast<double>(y[k1]) - y[k]) * (pos - k);
      }
      out[std::size_t{i} * count] = value;
    }
  }
  // The duration of the cycle that ends here: its teeth's periods (fewer teeth where the wheel
  // lacks extra ones).
  uint32_t teeth = physical_teeth_;
  // The minimum keeps the unsigned count from wrapping. With 2 revolutions per cycle, a single
  // extra gap turns 116 teeth into 114, and a double one with 2 missing teeth takes 2 * 2 * 2 = 8
  // away.
  if (tracker_.single_extra_gap_found()) teeth -= std::min(teeth, revolutions_);
  if (tracker_.double_extra_gap_found()) teeth -= std::min(teeth, 2 * gap_.missing_teeth * revolutions_);
  // Soon after sync fewer periods are held than a cycle has teeth, and the duration then covers
  // just those.
  teeth = std::min(teeth, period_count_);
  double duration = 0.0;
  for (uint32_t k = 0; k < teeth; ++k) duration += periods_[(period_head_ + periods_.size() - 1 - k) % periods_.size()];
  last_cycle_duration_ = duration;

  // The best speed known is used for the filter: that of the last closed cycle, else of the last
  // segment, else of the last tooth, else 1000 RPM, so that the sample rate is not 0. The negated
  // comparison also sends a NaN on to the next choice.
  float speed = daq_.engine_speed;
  if (!(speed > 0.0f)) speed = daq_.segment_speed;
  if (!(speed > 0.0f)) speed = daq_.tooth_speed;
  if (!(speed > 0.0f)) speed = 1000.0f;
  kordal::acquisition::ReadBlock block;
  block.analogue = interpolated_.data();
  block.analogue_stride = count;
  block.scans = n;
  block.time_stamp = tooth_stamp_;
  block.cycle_duration_ms = static_cast<float>(duration);
  // Pulses per second: 720 pulses per revolution at 1000 RPM make 12000.
  block.filter_sample_rate = static_cast<float>(ppr_) * speed / 60.0f;
  // Until the phase is ready the waiting consumers are not woken, as ShiftOneRevolution may still
  // take the cycle back.
  block.broadcast = phase_ready_;
  DistributeSamples(daq_, streams_.data(), count, cycle_samples_, block, filter_ready_ ? &filter_ : nullptr);
}

void TimeCrankRun::AfterInterpolation(const ToothEvent& e, uint64_t at) {
  // ResyncReset starts the tooth count again but leaves this flag set, so a later resync does not
  // bring back the long first reads.
  if (!full_cycle_seen_ && ++cycle_tooth_count_ >= physical_teeth_) full_cycle_seen_ = true;
  if (full_cycle_seen_) {
    summary_.min_speed = std::min(summary_.min_speed, daq_.engine_speed.load());
    summary_.max_speed = std::max(summary_.max_speed, daq_.engine_speed.load());
  }
  daq_.sync_error = 0;
  // One channel with a full cycle in its ring is enough to go on; DecidePhase checks for itself
  // how much each of the others has. Valve lift serves only when there is no cylinder pressure at
  // all.
  if (!phase_ready_) {
    for (uint32_t c = 0; c < streams_.size(); ++c) {
      const uint32_t type = channels_[c]->type;
      const bool phase_channel = type == CHANNEL_CYLPR || (pressure_count_ == 0 && type == CHANNEL_VALVELIFT);
      if (phase_channel && streams_[c].buffer_pos >= cycle_samples_) phase_ready_ = true;
    }
  }
  if (phase_open_ && phase_ready_) DecidePhase();

  segment_teeth_ += e.advance;
  // Keeps the index inside segment_size_ and segment_tooth_, which are read with it below.
  if (current_segment_ >= segments_) {
    LogEntry("Invalid segment index %u; restarting segment tracking", current_segment_);
    current_segment_ = 0;
  }
  // A gap can carry the count past the segment's size, so the test is not for equality. Beyond
  // max_segment_teeth_ no gap explains the count, and the run has to find its place again.
  if (segment_teeth_ >= segment_size_[current_segment_]) {
    if (segment_teeth_ > max_segment_teeth_) {
      LogEntry("Too many teeth in current segment: %u/%u (%u,%u,%u)", segment_teeth_, max_segment_teeth_,
               current_segment_, e.index, segment_tooth_[current_segment_]);
      DebugLine("Cycle %u Resync: 16 - %u %u %u %u %u %u\n", cycle_counter_, daq_.run_cycle_count.load(),
                current_segment_, e.index, segment_size_[current_segment_], segment_teeth_, resolution_);
      // The tracker did not find this error itself, so it is told first; the other Resync then
      // does the counting, marking and logging. Returning here leaves the segment uncompleted.
      tracker_.Resync(kReasonTooManyTeethInSegment);
      Resync(kReasonTooManyTeethInSegment, at, true);
      return;
    }
    CompleteSegment();
  }
}

// ---- Phase, segments, cycles ----------------------------------------------------------------

void TimeCrankRun::DecidePhase() {
  // Closed at once, so the question is decided one time per sync, whatever the answer; ResyncReset
  // opens it again.
  phase_open_ = false;
  std::vector<TdcPressures> tested;
  float delta = daq_.tdc_delta_p;
  for (uint32_t c = 0; c < streams_.size(); ++c) {
    const DAQChannel& n = *channels_[c];
    const ChannelStream& s = streams_[c];
    const float* ring = s.ring;
    if (n.type == CHANNEL_CYLPR) {
      if (s.buffer_pos < ppr_) {
        LogEntry("%s:  Not enough acquired to determine sync (buffer_pos[%u] total_pulses_per_rev %u)", n.name, c,
                 ppr_);
        DebugLine("%s:  Not enough acquired to determine sync (buffer_pos[%d] total_pulses_per_rev %u)\n", n.name,
                  static_cast<int32_t>(c), ppr_);
        continue;
      }
      // The pressure near the start of the ring is set against the one a revolution later, one TDC
      // to the next.
      const int64_t first = s.initial_pos < 1 ? 0 : s.initial_pos;
      // In the right phase the second point is the compression TDC and has the higher pressure;
      // the other way round, the streams began a revolution out. The channel's offset is left out
      // because it cancels in the difference.
      const float exhaust = n.slope * ring[first];
      const float compression = n.slope * ring[ppr_ - 1];
      LogEntry("%s: exhaust: %f compression: %f", n.name, exhaust, compression);
      DebugLine("%s: exhaust: %f compression: %f\n", n.name, exhaust, compression);
      const float d = std::fabs(compression - exhaust);
      // A difference of tdc_delta_p or less, or of 10000 and more, is not counted: such a cylinder
      // has no vote.
      if (d > daq_.tdc_delta_p && d < 10000.0f) {
        tested.push_back({compression, exhaust});
        const int32_t pos = static_cast<int32_t>(s.buffer_pos);
        if (compression < exhaust) {
          LogEntry("Determined re-sync at cycle %u (buffer_pos[%u] = %u)", cycle_counter_, c,
                   static_cast<uint32_t>(pos));
          DebugLine("Determined resync at cycle %u (buffer_pos[%u] = %d)\n", cycle_counter_, c, pos);
        } else {
          LogEntry("Determined in-sync at cycle %u (buffer_pos[%u] = %u)", cycle_counter_, c,
                   static_cast<uint32_t>(pos));
          DebugLine("Determined in-sync at cycle %u (buffer_pos[%u] = %d)\n", cycle_counter_, c, pos);
        }
      } else {
        LogEntry("%u: Delta p (%f) out-of-range to determine TDC sync on cycle %u", c, d, cycle_counter_);
        DebugLine("%u: Delta p (%f) too low to determine TDC sync on cycle %u\n", c, d, cycle_counter_);
      }
    } else if (n.type == CHANNEL_VALVELIFT && pressure_count_ == 0) {
      // The four points lie half a revolution apart, and the last is 7/4 of a revolution into the
      // cycle: with 720 pulses they are samples 180, 540, 900 and 1260. A stream that has not come
      // that far is passed over.
      if (s.buffer_pos < 7 * static_cast<int64_t>(ppr_) / 4 || s.initial_pos >= 1) continue;
      const float intake_low = n.slope * ring[ppr_ / 4], exhaust_high = n.slope * ring[3 * ppr_ / 4];
      const float intake_high = n.slope * ring[5 * ppr_ / 4], exhaust_low = n.slope * ring[7 * ppr_ / 4];
      LogEntry("%s: exhaust: hi %f/low %f intake: hi %f/low %f", n.name, exhaust_high, exhaust_low, intake_high,
               intake_low);
      DebugLine("%s: exhaust: hi %f/low %f intake: hi %f/low %f", n.name, exhaust_high, exhaust_low, intake_high,
                intake_low);
      // A lift read as pressures: the wrong revolution shows the higher lift where the other
      // should be.
      delta = 2.0f;
      // The intake points decide if they differ by more than 2, otherwise the exhaust points do. A
      // channel where neither pair differs enough has no vote.
      if (std::fabs(intake_high - intake_low) > 2.0f)
        tested.push_back({intake_high, intake_low});
      else if (std::fabs(exhaust_high - exhaust_low) > 2.0f)
        tested.push_back({exhaust_high, exhaust_low});
      else
        DebugLine("%u: Delta lift (intake %f exhaust %f) too low to determine TDC sync on cycle %u\n", c,
                  std::fabs(intake_high - intake_low), std::fabs(exhaust_high - exhaust_low), cycle_counter_);
    }
  }
  // The revolution moves only when most of the cylinders that could be judged say so; with
  // none judged there is nothing to correct.
  const SyncVerdict verdict = DecideSync(tested, delta);
  // For the log lines only; the decision itself is made by DecideSync.
  const uint32_t threshold = verdict.valid / 2;
  bool shift = !verdict.in_sync && verdict.valid > 0;
  if (shift) {
    LogEntry("RESYNC - %u out of %u cylinders are out of sync (%u threshold)", verdict.out, verdict.valid, threshold);
    DebugLine("RESYNC - %u out of %u cylinders are out of sync (%u threshold)\n", verdict.out, verdict.valid,
              threshold);
  } else {
    LogEntry("NO RESYNC - %u out of %u cylinders are out of sync (%u threshold)", verdict.out, verdict.valid,
             threshold);
    DebugLine("NO RESYNC - %u out of %u cylinders are out of sync (%u threshold)\n", verdict.out, verdict.valid,
              threshold);
  }
  // Turns the answer round whatever it was, so with no cylinder judged the revolution moves as
  // well.
  if (daq_.force_tdc_out_of_sync != 0) shift = !shift;
  if (shift) {
    LogEntry("Acquisition is out-of-sync.  Cycle = %u", cycle_counter_);
    DebugLine("Acquisition is out-of-sync.  Cycle = %u\n", cycle_counter_);
    ShiftOneRevolution();
  }
}

void TimeCrankRun::ShiftOneRevolution() {
  // Goes back one ring position so that the cycle begun in the wrong revolution is overwritten. At
  // 0 the unsigned counter would wrap, so it stays.
  if (cycle_counter_ > 0) --cycle_counter_;
  for (uint32_t c = 0; c < streams_.size(); ++c) {
    ChannelStream& s = streams_[c];
    // Drops the first revolution and makes the second the start of the cycle: with 720 pulses and
    // a position of 1450, 730 samples move to the front and the position becomes 730. Source and
    // target can overlap, which memmove allows.
    if (s.buffer_pos > ppr_)
      std::memmove(s.ring, s.ring + ppr_, static_cast<std::size_t>(s.buffer_pos - ppr_) * sizeof(float));
    DebugLine("%u: %u %u %f %f %0.0f\n", c, static_cast<uint32_t>(std::max<int64_t>(s.buffer_pos, 0)), ppr_,
              last_cycle_duration_, last_cycle_duration_,
              last_cycle_duration_ > 0 ? cycle_period_1rpm_ / last_cycle_duration_ : 0.0);
    // May turn negative, and that is wanted: from 300 with 720 pulses it becomes -420, and the
    // stream then drops its next 420 samples before it begins its cycle.
    s.buffer_pos -= ppr_;
    s.write_pos = uint64_t{cycle_counter_} * s.samples_per_cycle;
  }
  // The revolution that was kept is the first half of the new cycle, so of four segments two count
  // as done.
  current_segment_ = segments_ / 2;
}

void TimeCrankRun::CompleteSegment() {
  // Shifts the history up by one so that index 0 is the newest segment. The ranges overlap towards
  // the end, hence the copy from the back.
  std::copy_backward(segment_durations_.begin(), segment_durations_.end() - 1, segment_durations_.end());
  segment_durations_[0] = segment_time_;
  const uint32_t size = segment_size_[current_segment_];
  // The factor of teeth over size corrects for a gap that overshot the segment. If the segment
  // period at 1 RPM is 30000 ms, 30 ms give 1000 RPM, and 33 positions counted on a size of 30
  // make it 1100.
  daq_.segment_speed =
      segment_time_ > 0 ? static_cast<float>(segment_period_1rpm_ / segment_time_ * segment_teeth_ / size) : 0.0f;
  ++current_segment_;
  // Positions that a gap carried past the segment's end belong to the next segment, so that
  // segments stay on their teeth.
  segment_teeth_ -= std::min(segment_teeth_, size);
  segment_time_ = 0.0;
  if (current_segment_ >= segments_) CloseCycle();
  // Published after CloseCycle, which sets the segment back to 0, so consumers see 0 and not
  // segments_ at the end of a cycle. They are woken last, when counter and segment are both in
  // place.
  daq_.segment_count.fetch_add(1);
  daq_.segment = current_segment_;
  BroadcastConsumers(&daq_);
}

void TimeCrankRun::CloseCycle() {
  // The duration that Interpolate worked out for this same tooth.
  const double duration = last_cycle_duration_;
  const float speed = duration > 0 ? static_cast<float>(cycle_period_1rpm_ / duration) : 0.0f;
  daq_.engine_speed = speed;
  // Kept as a whole number of 1/80 microseconds, so the sum over a long run does not lose its
  // small steps as a float would. A cycle of 120 ms adds 9600000, and dividing by 80000 gives the
  // 120 ms back.
  cumulative_time_ += static_cast<uint64_t>(duration * 1000.0 * 80.0);
  // The ring position of the cycle being closed. It is used for every store below, while
  // cycle_counter_ moves on only after them.
  const uint32_t r = cycle_counter_;
  const float values[kToothPeriods] = {speed, static_cast<float>(daq_.sync_teeth.load()),
                                       static_cast<float>(cumulative_time_ / 80000.0), static_cast<float>(duration),
                                       static_cast<float>(error_flags_)};
  for (uint32_t k = 0; k < kStandardChannelCount; ++k) {
    if (daq_.standard_channels == nullptr || daq_.standard_channels[k] == 0) continue;
    const uint32_t index = daq_.standard_channel_index[k];
    if (index >= file_.number_of_channels || file_.channels[index].data == nullptr) continue;
    ChannelData& channel = file_.channels[index];
    // Consumers may still be reading the cycle this one replaces; one that holds it too long
    // is being lapped, and the cycle is left out for this slot rather than waited for.
    ProducerWriteClaim claim(daq_, index, r);
    if (!claim.held()) {
      // counted and logged as lost; published all the same
    } else if (k == kToothPeriods) {
      const uint32_t q = channel.samples_per_cycle;
      float* out = channel.data + std::size_t{r} * q;
      // Oldest period first; a gap's period fills its missing positions too.
      uint32_t position = 1;
      const auto held = static_cast<uint32_t>(periods_.size());
      double previous = 0;
      for (uint32_t k2 = period_count_; k2 > 0 && position < q; --k2) {
        // Counts back from the head, so the largest k2 is the oldest period: with head 5, 60
        // places and k2 58 it is place 7.
        const double p = periods_[(period_head_ + held - k2) % held];
        const float ratio = previous > 0 ? static_cast<float>(p / previous) : 0.0f;
        // A period that is longer than the one before by a ratio within the gap limits spans the
        // missing teeth too. With 2 missing teeth it fills 3 positions, each with the full gap
        // period in microseconds, and the periods after it stay on their positions.
        const uint32_t fill =
            previous > 0 && gap_.gap_low < ratio && ratio < gap_.gap_high ? gap_.missing_teeth + 1 : 1;
        for (uint32_t f = 0; f < fill && position < q; ++f) out[position++] = static_cast<float>(p * 1000.0);
        previous = p;
      }
      // The filling began at position 1, so position 0 repeats its neighbour.
      if (q >= 2) out[0] = out[1];
      if (channel.cycle_duration != nullptr) channel.cycle_duration[r] = static_cast<float>(duration);
    } else {
      channel.data[r] = values[k];
    }
    if (daq_.slot_cycle_times != nullptr && index < daq_.slot_count && daq_.slot_cycle_times[index] != nullptr)
      daq_.slot_cycle_times[index][r].store(tooth_stamp_, std::memory_order_relaxed);
    thread_.SetChannelSegment(index, r + 1, true);
  }
  if (time_enabled_ && daq_.time_block_present == 1) {
    // The time channels lie just before the standard channels, which end the file. Of 20 channels
    // with 5 standard and 3 time channels, they are slots 12 to 14.
    const uint32_t first = daq_.file_channel_count - daq_.standard_channel_count - daq_.time_channel_count;
    for (uint32_t slot = first; slot < daq_.file_channel_count - daq_.standard_channel_count; ++slot)
      thread_.SetChannelSegment(slot, r + 1, true);
  }
  current_segment_ = 0;
  // Cleared only after the values have been written. What is flagged from here on belongs to the
  // next cycle that closes.
  error_flags_ = 0;
  // The counter is a place in the ring and starts again at 0 after ring_length_ cycles;
  // run_cycle_count is the one that goes on counting.
  cycle_counter_ = r + 1 >= ring_length_ ? 0 : r + 1;
  daq_.current_ring_cycle = cycle_counter_;
  daq_.run_cycle_count.fetch_add(1);
  daq_.activity_count.fetch_add(1);
  // The recording of the time channels covers the start of the run and ends once this many cycles
  // are in the ring.
  if (time_recording_ && daq_.cold_start_cycles > 0 && cycle_counter_ == daq_.cold_start_cycles) {
    LogEntry("%u cycles acquired at %u (%f ms)", daq_.cold_start_cycles, time_position_,
             static_cast<double>(time_position_) / rate_ * 1000.0);
    time_recording_ = false;
  }
}

void TimeCrankRun::Resync(uint32_t reason, uint64_t at, bool was_in_sync) {
  // The books of a lost sync: the tracker already knows, and here the loss is counted, marked in
  // the trace and logged. The streams and segments are not touched; ResyncReset puts them back at
  // the start of a later block, once the tracker has stopped tracking.
  daq_.resync_count.fetch_add(1);
  daq_.sync_error = reason;
  Mark(at, static_cast<int32_t>(reason));
  const uint32_t cycle = daq_.run_cycle_count;
  switch (reason) {
    case kReasonNoGapWhileSearching: DebugLine("Cycle %u Resync: 07 - %u\n", cycle, tracker_.teeth_searched()); break;
    case kReasonNoCamPattern: DebugLine("Cycle %u Resync: 08 - %u\n", cycle, tracker_.teeth_searched()); break;
    case kReasonWrongToothCount:
      DebugLine("Cycle %u Resync: 10 - %u %d %u %u %f %f %u\n", cycle, tracker_.tooth_index(),
                static_cast<int32_t>(tracker_.teeth_since_gap()), resolution_, gap_.missing_teeth, tracker_.rp(),
                tracker_.rq(), tracker_.measured_teeth_per_rev());
      break;
    case kReasonGapMisplaced:
      DebugLine("Cycle %u Resync: 11 - %u %u\n", cycle, tracker_.tooth_index(), wheel_.reference_tooth);
      break;
    case kReasonGapMissingAtReference:
      DebugLine("Cycle %u Resync: 12 - %u %u %f %f\n", cycle, tracker_.tooth_index(), wheel_.reference_tooth,
                tracker_.rp(), tracker_.rq());
      break;
    case kReasonNoGapInSync:
      DebugLine("Cycle %u Resync: 18 - %u %u=\n", cycle, tracker_.teeth_since_gap(), resolution_);
      break;
    case kReasonFirstExtraGapMisplaced:
      DebugLine("Cycle %u Resync: 19 - 1st extra missing tooth in wrong location: %u\n", cycle, tracker_.tooth_index());
      break;
    case kReasonSecondExtraGapWithoutFirst:
      DebugLine("Cycle %u Resync: 20 - 2nd extra missing tooth without 1st\n", cycle);
      break;
    case kReasonSecondExtraGapMisplaced:
      LogEntry("Cycle %u Resync: 21 - Found second missing tooth in wrong location", cycle);
      break;
    case kReasonExtraGapMisplaced:
      LogEntry("Cycle %u Resync: 22 - Found extra missing tooth in wrong location", cycle);
      break;
    default: break;
  }
  // The reasons about extra gaps are not among these, so they do not set the tooth error bit.
  if (reason == kReasonNoGapWhileSearching || reason == kReasonNoCamPattern || reason == kReasonWrongToothCount ||
      reason == kReasonGapMisplaced || reason == kReasonGapMissingAtReference || reason == kReasonNoGapInSync)
    error_flags_ |= kCycleToothError;
  if (triggered()) restart_tasks_ = true;
  // A search that failed had no cycle to spoil, so the published values and the lost-teeth bit are
  // left as they were.
  if (was_in_sync) {
    daq_.engine_speed = 0.0f;
    daq_.segment_speed = 0.0f;
    daq_.sync_teeth = 0;
    daq_.sync_gaps = 0;
    daq_.buffer_load = 0.0f;
    daq_.single_gap_seen = 0;
    daq_.double_gap_seen = 0;
    error_flags_ |= kCycleTeethLost;
  }
}

// ---- Time channels --------------------------------------------------------------------------

void TimeCrankRun::StoreTimeChannels(uint32_t count) {
  if (daq_.time_data_position.load() != 0 && daq_.time_data_position.load() == daq_.time_samples_saved.load()) {
    // A recording has saved the whole stretch: record the next one from the next reset.
    time_position_ = 0;
    time_wrapped_ = false;
    daq_.time_data_position = 0;
    daq_.time_samples_saved = 0;
    first_tooth_logged_ = false;
    time_recording_ = false;
    restart_recording_ = true;
  }
  // A new recording waits until the tracker has lost its track, so that it takes in the search for
  // the first tooth and the cycles after it, like the first one.
  if (restart_recording_ && !tracker_.tracking()) {
    restart_recording_ = false;
    time_recording_ = true;
  }
  if (!time_recording_ || daq_.time_block_present != 1 || time_channel_length_ == 0) return;
  const uint32_t first = daq_.file_channel_count - daq_.standard_channel_count - daq_.time_channel_count;
  const uint32_t width = tasks_.total_channels;
  const uint32_t lines = std::max(digital_lines_, 1u);
  const auto channels = static_cast<uint32_t>(channels_.size());
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t p = time_position_;
    // Runs one past the DAQ channels: with 10 of them, the time channel at index 10 takes the
    // level trace. Fewer time channels in the file cut the list short.
    for (uint32_t c = 0; c <= channels && c < daq_.time_channel_count; ++c) {
      const uint32_t index = first + c;
      if (index >= file_.number_of_channels) break;
      ChannelData& out = file_.channels[index];
      if (out.data == nullptr || p >= out.samples_per_cycle) continue;
      float value = 0.0f;
      if (c == channels) {
        value = static_cast<float>(level_trace_[i]);
      } else {
        const DAQChannel& n = *channels_[c];
        if (n.input_type == INPUT_ANALOGUE)
          value = n.daq_position < width ? static_cast<float>(scan_[std::size_t{i} * width + n.daq_position]) : 0.0f;
        else
          value =
              n.daq_position < digital_lines_ && digital_[std::size_t{i} * lines + n.daq_position] != 0 ? 1.0f : 0.0f;
        // Scaled like the channel's crank-angle data. The level trace above is stored as it is,
        // since its values are codes.
        value = n.slope * value + n.offset;
      }
      out.data[p] = value;
    }
    if (++time_position_ >= time_channel_length_) {
      time_position_ = 0;
      time_wrapped_ = true;
    }
  }
  // Published once per block, after the samples are stored, with the flag before the position.
  daq_.time_data_wrapped = time_wrapped_ ? 1 : 0;
  daq_.time_data_position = time_position_;
}

// ---- Ending ---------------------------------------------------------------------------------

void TimeCrankRun::End(int32_t result, bool stopped) {
  daq_.daq_status.exchange(DAQ_FINISHING);
  // ReadLoop moved the earlier counts into the total at each resync request, so this adds the
  // rest.
  summary_.total_resyncs += daq_.resync_count.load();
  if (filter_ready_) {
    Free_Filter(&filter_);
    filter_ready_ = false;
  }
  if (!stopped) daq_.daq_sub_state = ERROR_DURING_DAQ;

  // What the driver would not clear is reported, and cleared again before the next run.
  int32_t cleared = StopAndClearTask(&digital_task_);
  for (uint32_t k = 0; tasks_.tasks != nullptr && k < tasks_.task_count; ++k) {
    if (tasks_.tasks[k] == nullptr) continue;
    // A task that fails to stop (its device gone) is cleared all the same.
    const int32_t stopped = DAQmxStopTask(tasks_.tasks[k]);
    // Logged and no more; what counts for the message below is whether the tasks could be cleared.
    if (stopped < 0) LogEntry("DAQmxStopTask failed with %d", static_cast<int>(stopped));
  }
  const int32_t released = ReleaseTasks(&tasks_);
  // The first failure is the one reported; a later one does not replace it.
  if (cleared == 0) cleared = released;
  if (cleared < 0) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "NI-DAQmx could not clear every task of the run (DAQmx Error Code %d). The tasks left in "
                  "the driver are cleared again before the next run.",
                  static_cast<int>(cleared));
    events_.PostMessageBox(text, kIconError);
  }
  // Withdrawn before scan_ is freed below, so that no other thread picks up the pointer
  // afterwards.
  daq_.ai_scan_buffer.store(nullptr);
  // The streams point into buffers that are about to go. DistributeSamples passes over a stream
  // whose ring is null.
  for (ChannelStream& s : streams_) s.ring = nullptr;
  // Swapping with an empty vector gives the memory back, where clear would keep the capacity.
  std::vector<std::vector<float>>().swap(rings_);
  std::vector<std::vector<float>>().swap(time_rings_);
  std::vector<double>().swap(scan_);

  if (log_ != nullptr) {
    summary_.version_major = GetVersionMajor();
    summary_.version_minor = GetVersionMinor();
    summary_.version_build = GetVersionBuild();
    summary_.version_hotfix = GetVersionHotfix();
    summary_.resolution = resolution_;
    summary_.missing_teeth = gap_.missing_teeth;
    summary_.max_engine_speed = daq_.max_engine_speed;
    summary_.gaps = tracker_.gap_statistics();
    summary_.normal = tracker_.normal_statistics();
    summary_.resync_count = daq_.resync_count;
    summary_.total_cycles = daq_.run_cycle_count;
    summary_.result = result;
    summary_.stopped_on_request = stopped;
    summary_.total_stops = total_stops_ + daq_.stop_count.load();
    const std::string line = SummaryLine(summary_);
    std::fputs(line.c_str(), log_);
    std::fclose(log_);
    // With the pointer null, a later DebugLine does nothing.
    log_ = nullptr;
  }
  ReportResult(result, stopped);
  LogEntry("TimeToCA finished with %u cycles acquired (%u resyncs)", daq_.run_cycle_count.load(),
           daq_.resync_count.load());
  // Posted last, when the tasks, buffers and log of the run have been let go, because the receiver
  // may begin to close or start again.
  events_.PostEvent(stopped ? RunEvent::kFinishedThenClose : RunEvent::kFinished);
}

void TimeCrankRun::ReportResult(int32_t result, bool stopped) {
  // Turns the result into at most one message box. The results with a text of their own come first
  // and return, then the other negative ones with the driver's text. A run that ended without an
  // error and without a request is only logged.
  auto post = [this](const char* text) { events_.PostMessageBox(text, kIconError); };
  const float speed = daq_.engine_speed;
  const uint32_t cycles = daq_.run_cycle_count;
  if (result == kNotNIDAQmxHardware) {
    post(
        "Clock interpolation cannot be performed with simulated hardware.  Configure real hardware then set "
        "\"Acquisition\" -> \"Hardware Type\" to \"National Instruments\"");
    return;
  }
  if (result == kInsufficientMemory) {
    post("Insufficient memory to start DAQ acquisition.");
    return;
  }
  if (result == DAQmxErrorDevAbsentOrUnavailable) {
    post(
        "Cannot find sufficient DAQ devices to begin data acquisition.  Ensure devices are plugged in and configured "
        "correctly for use with KordalRT.");
    // Also set for the lost-device codes further down.
    daq_rebuild_needed.exchange(1);
    return;
  }
  if (result < 0) {
    char info[kErrorTextSize] = {};
    const bool have_info = DAQmxGetExtendedErrorInfo(info, kErrorTextSize) == 0;
    info[kErrorTextSize - 1] = '\0';
    char text[kErrorTextSize + 128];
    if (have_info)
      std::snprintf(text, sizeof text, "%s\nEngine speed: %0.0f RPM\nTotal cycles: %u", info, speed, cycles);
    else
      std::snprintf(text, sizeof text, "DAQmx Error Code %d\nEngine speed: %0.0f RPM\nTotal cycles: %u", result, speed,
                    cycles);
    // An error is shown unless the run was asked to stop. The device codes below are shown in
    // either case.
    bool show = !stopped;
    switch (result) {
      case DAQmxErrorDeviceRemovedOrReset:
      case DAQmxErrorDeviceRemoved:
      case DAQmxErrorDeviceUnreachable:
      case DAQmxErrorResourceUnavailable:
        // Replaces the whole text, driver message, speed and cycle count included. The two numeric
        // codes that share the rest of the branch keep the text built above.
        std::snprintf(text, sizeof text, "%s",
                      "The acquisition finished because one or more of the DAQ devices were disconnected.");
        [[fallthrough]];
      case -201003:
      case -200077:
        show = true;
        daq_rebuild_needed.exchange(1);
        break;
      default: break;
    }
    if (show) post(text);
    return;
  }
  if (!stopped) {
    LogEntry("Warning from TimeToCA: %d: %s (engine speed = %0.0f RPM, total cycles = %u, loss of sync counter = %u)",
             result, "", speed, cycles, daq_.resync_count.load());
    daq_rebuild_needed.exchange(1);
  }
}

}  // namespace kordal::acquisition
