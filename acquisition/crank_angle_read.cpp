// Crank-angle acquisition, third phase: the read loop, the cycles' close and the ending.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "acquisition/crank_angle_run.h"
#include "acquisition/hand_over.h"
#include "acquisition/pacing.h"
#include "daq/log_entry.h"
#include "daq/nidaqmx/driver_binding.h"
#include "daq/simulated/simulated_backend.h"
#include "util/log.h"
#include "util/utilities.h"

using kordal::daq::LogEntry;

namespace kordal::acquisition {

namespace {

constexpr float kMaximumSimulatedSpeed = 50000.0f;
constexpr float kSimulatedStartSpeed = 1000.0f;
constexpr int64_t kBroadcastStepUs = 100000;  // a slow engine's consumers hear from us this often
// A simulated engine further behind than this was stopped (a debugger, a suspended
// machine), not slowed: it starts again from the present instead of racing through it.
constexpr int64_t kMaximumBacklogUs = 1000000;
constexpr uint32_t kErrorTextSize = 2048;

// These statuses mean that samples were lost or late, not that the device failed. ReadSegment
// answers them with a loss of sync, while other negative statuses end the read loop.
bool IsReadProblem(int32_t status) {
  return status == DAQmxErrorInputFIFOOverflow || status == DAQmxErrorSamplesNotYetAvailable ||
         status == DAQmxErrorSamplesNoLongerAvailable;
}

// The counterpart for the per-sample speed counter: a counter overflow is tolerated here, but
// samples no longer available end the run. ReadSegment then judges by the number of samples
// delivered.
bool IsCounterShortfall(int32_t status) {
  return status == DAQmxErrorInputFIFOOverflow || status == DAQmxErrorSamplesNotYetAvailable ||
         status == DAQmxErrorCounterOverflow;
}

// The standard channels in the order the cycle's close fills them.
enum StandardChannel : uint32_t { kSpeed, kCdmCount, kCycleTime, kCycleDuration, kCycleErrors, kToothPeriods };

}  // namespace

// ---- Read loop ------------------------------------------------------------------------

int32_t CrankAngleRun::ReadLoop() {
  // Leaves with a negative driver status on failure, or with 0 once sync is gone; `finishing_`
  // then tells an end of the run from a loss of sync. EndOfSegment runs after a bad segment too,
  // so a resync or stop request is still seen before the loop is left.
  for (;;) {
    const int32_t status = ReadSegment();
    if (status < 0) return status;
    if (in_sync_)
      AfterSegment();
    else
      SegmentOutOfSync();
    EndOfSegment();
    if (!in_sync_) return 0;
  }
}

// Reads the analogue tasks first, then digital, speed counter and `cdm_task_`, and returns at the
// first problem. A loss of sync returns 0 with `in_sync_` cleared, so ReadLoop takes the
// SegmentOutOfSync path and the partly filled buffers are not distributed.
int32_t CrankAngleRun::ReadSegment() {
  if (!nidaqmx()) return ReadSimulatedSegment();
  const uint32_t n = segment_samples_;

  uint32_t read = 0, short_task = 0;
  int32_t status = ReadAnalogue(n, 0, &read, &stamp_, &short_task);
  if (IsReadProblem(status)) {
    LoseSync(kCycleReadProblem);
    return 0;
  }
  if (status < 0) return status;
  if (read < n) {
    LogEntry("Task %u: read %u samples (Cycle %u)", short_task, read, daq_.current_ring_cycle.load());
    LoseSync(kCycleReadProblem);
    return 0;
  }
  // The backlog still in the driver as a percentage of one segment, for the task furthest behind:
  // 90 samples waiting with 360 per segment gives 25.
  buffer_usage_ = 0.0f;
  for (uint32_t k = 0; k < tasks_.task_count; ++k)
    buffer_usage_ = std::max(buffer_usage_, static_cast<float>(tasks_.available_samples[k]) / n * 100.0f);

  if (digital_task_ != nullptr) {
    uint32_t got = 0;
    status = ReadDigital(n, 0, &got);
    if (IsReadProblem(status)) {
      LoseSync(kCycleReadProblem);
      return 0;
    }
    if (status < 0) return status;
    if (got < n) LogEntry("Did not acquire correct number of digital samples (%u verses expected %u) #3", got, n);
    if (got != read)
      LogEntry("Did not read same number of analogue and digital samples (%u analogue versus %u digital)", read, got);
  }
  // The hardware still clocks the run here, but its analogue samples are overwritten with those of
  // the virtual engine.
  if (daq_.simulate_real_daq) GenerateSimulated(n, 0);

  counter_samples_ = 0;
  // Calculation 1 needs one tick count for each sample of the segment, so it asks for exactly n.
  // Calculation 2 takes the trigger time stamps that happen to have arrived, possibly none.
  if (speed_task_ != nullptr && daq_.speed_calculation == 1) {
    uint32_t got = 0;
    status = ReadCounter(speed_task_, static_cast<int32_t>(n), counter_.data(), n, &got);
    if (status < 0 && !IsCounterShortfall(status)) return status;
    counter_samples_ = got;
    if (got != n) {
      LogEntry("Did not acquire correct number of counter samples (%u verses expected %u) #11", got, n);
      // Flag 0 drops sync without adding to `daq_errors`; SegmentOutOfSync still marks the cycle
      // as having lost sync.
      LoseSync(0);
      return 0;
    }
  } else if (speed_task_ != nullptr && daq_.speed_calculation == 2) {
    uint32_t got = 0;
    status = ReadCounter(speed_task_, -1, counter_.data(), samples_per_cycle_, &got);
    if (status == DAQmxErrorSamplesNotYetAvailable)
      LogEntry("DAQmxReadCounterU32 returned DAQmxErrorSamplesNotYetAvailable.  samples_read = %u", got);
    else if (status == DAQmxErrorCounterOverflow)
      LogEntry("DAQmxReadCounterU32 returned DAQmxErrorCounterOverflow.  samples_read = %u", got);
    else if (status < 0)
      return status;
    counter_samples_ = got;
  }

  if (cdm_task_ != nullptr) {
    uint32_t m = 0;
    status = ReadCounter(cdm_task_, -1, cdm_samples_.data(), static_cast<uint32_t>(cdm_samples_.size()), &m);
    if (status == DAQmxErrorSamplesNotYetAvailable || status == DAQmxErrorCounterOverflow) {
      LogEntry(status == DAQmxErrorSamplesNotYetAvailable
                   ? "DAQmxReadCounterU32 returned DAQmxErrorSamplesNotYetAvailable.  cdm_samples_read = %u"
                   : "DAQmxReadCounterU32 returned DAQmxErrorCounterOverflow.  cdm_samples_read = %u",
               m);
      cdm_count_ = 0;
    } else if (status < 0) {
      return status;
    } else if (m > 0) {
      if (cdm_previous_) {
        // The count is the step from the last value of the previous read to the first of this one.
        // With 1000 kept and 1058, 1116 read, the count is 58 and 1116 is kept. Unsigned
        // subtraction stays right when the counter passes 2^32.
        cdm_count_ = cdm_samples_[0] - last_cdm_value_;
        // The check below may drop sync only after more than `segments_` such differences, so
        // early readings cannot trigger it. With 4 segments the counter has to reach 5.
        if (!cdm_armed_ && ++cdm_arming_count_ > segments_) cdm_armed_ = true;
      } else {
        cdm_count_ = m > 1 ? cdm_samples_[m - 1] - cdm_samples_[m - 2] : 0;
        cdm_previous_ = true;
      }
      last_cdm_value_ = cdm_samples_[m - 1];
      // A segment without a new value keeps the previous count. Only after more than `segments_`
      // quiet segments in a row, over a whole cycle, does the count fall to 0.
      cdm_quiet_segments_ = 0;
    } else if (!cdm_previous_ || ++cdm_quiet_segments_ > segments_) {
      cdm_count_ = 0;
    }
    if (daq_.resync_if_cdm_incorrect == 1 && cdm_check_) {
      const bool passes = cdm_count_ >= cdm_.minimum && cdm_count_ <= cdm_.maximum;
      // Zero, or ten times the expected count and more, is taken as a bad reading and not as lost
      // teeth. With 58 expected, 580 is ignored while 57 drops sync if it is outside the limits.
      // The 64-bit product keeps a large `expected` from overflowing.
      const bool implausible = cdm_count_ == 0 || uint64_t{cdm_count_} >= uint64_t{10} * cdm_.expected;
      if (!passes && !implausible && cdm_armed_) {
        daq_.search_teeth = cdm_count_;
        LoseSync(kCycleCDMError);
      }
    }
  }
  return 0;
}

int32_t CrankAngleRun::ReadSimulatedSegment() {
  const uint32_t n = segment_samples_;
  // Taken before GenerateSimulated, which hands `read_offset_` to the virtual engine by address.
  // The synthetic counter needs the position at which this segment began.
  const uint32_t first = read_offset_;
  GenerateSimulated(n, 0);
  std::fill(digital_.begin(), digital_.end(), 0u);
  stamp_ = get_microseconds();
  // Samples per revolution: 180 samples in each of 4 segments of a four-stroke cycle give 720 / 4
  // * 2 = 360.
  cdm_count_ = n * segments_ / strokes_ * 2;
  buffer_usage_ = 0.0f;
  const int64_t segment_us = PaceSimulated(SimulatedSpeed(false));
  const double elapsed_ms = static_cast<double>(segment_us - last_segment_us_) / 1000.0;
  last_segment_us_ = segment_us;
  // The rate counts a cycle as two revolutions, 120000 ms at 1 rpm, as FillSyntheticCounter does.
  // Four segments of 30 ms give 1000. A two-stroke engine at 3000 rpm gives 6000, which is why the
  // fallback below scales by 4 / `strokes_`.
  double rate = elapsed_ms > 0.0 ? 120000.0 / elapsed_ms / segments_ : 0.0;
  if (!(rate > 0.0) || !std::isfinite(rate)) {
    const float speed = SimulatedSpeed(false);
    rate = speed > 0.0f ? speed * 4.0 / strokes_ : kSimulatedStartSpeed;
  }
  FillSyntheticCounter(0, n, first, rate);
  return 0;
}

// The order matters. MeasureSpeed uses `segment_` as the index of the segment just read, so the
// increment follows it. PublishSpeeds sets the tooth speed that UpdateCDMReadouts needs, and that
// sets the tooth count that CloseCycle records. Consumers are woken last, when the samples have
// been distributed.
void CrankAngleRun::AfterSegment() {
  daq_.daq_sub_state = ACQUIRING;
  MeasureSpeed(counter_samples_);
  PublishSpeeds(counter_samples_);
  UpdateCDMReadouts();
  daq_.buffer_load = buffer_usage_;
  ++segment_;
  if (segment_ == segments_) CloseCycle(stamp_);
  daq_.segment = segment_;
  daq_.segment_count.fetch_add(1);
  Distribute(segment_samples_, stamp_);
  BroadcastConsumers(&daq_);
}

void CrankAngleRun::SegmentOutOfSync() {
  daq_.resync_count.fetch_add(1);
  // The flag stays in `error_flags_` until CloseCycle writes it to the cycle errors channel and
  // clears it. The readouts are zeroed so that the display does not go on showing the last good
  // speed.
  error_flags_ |= kCycleLostSync;
  daq_.sync_teeth = 0;
  daq_.sync_gaps = 0;
  daq_.engine_speed = 0.0f;
  daq_.tooth_speed = 0.0f;
  daq_.segment_speed = 0.0f;
  daq_.buffer_load = 0.0f;
  daq_.single_gap_seen = 0;
  daq_.double_gap_seen = 0;
}

void CrankAngleRun::EndOfSegment() {
  // The exchange takes the request once, even if another thread sets it again meanwhile. A
  // requested resync also restarts the error and resync counts from 0, unlike one caused by a read
  // problem.
  if (daq_.resync_request.exchange(0) != 0) {
    in_sync_ = false;
    error_flags_ |= kCycleLostSync;
    daq_.resync_count = 0;
    daq_.daq_errors = 0;
    LogEntry("Received resync request (2)");
  }
  Finishing();
}

// A destroy request ends the run at once. In the finishing state an engine in sync goes on until
// `stop_at_cycle_end_` agrees, and one out of sync stops immediately. `stop_request` is consulted
// only when the state is not finishing. Clearing `in_sync_` is what makes ReadLoop return.
bool CrankAngleRun::Finishing() {
  const char* why = nullptr;
  if (thread_.TestDestroy())
    why = "TestDestroy() true";
  else if (daq_.daq_status.load() == DAQ_FINISHING) {
    if (in_sync_ && !stop_at_cycle_end_.MayStop(streams_.data(), streams_.size(), daq_.current_ring_cycle))
      return false;
    why = "Finishing DAQ";
  } else if (daq_.stop_request.load() != 0)
    why = "Aborting DAQ";
  if (why == nullptr) return false;
  LogEntry("%s", why);
  finishing_ = true;
  in_sync_ = false;
  return true;
}

// Passing 0 drops sync without counting an acquisition error.
void CrankAngleRun::LoseSync(uint32_t flags) {
  in_sync_ = false;
  error_flags_ |= flags;
  if (flags != 0) daq_.daq_errors.fetch_add(1);
}

// ---- Speed and the cycle's close ------------------------------------------------------------

void CrankAngleRun::MeasureSpeed(uint32_t m) {
  const double fixed = daq_.sim_speed;
  switch (daq_.speed_calculation) {
    case 1: {
      // `window_` holds the ticks of the latest segments, so its sum spans a moving cycle and the
      // speed is renewed at each segment. The rotation brings the oldest entry to the back, where
      // it is overwritten. If the new segment yields no ticks, the oldest value is put back and
      // the sum does not change.
      const uint32_t oldest = window_.front();
      std::rotate(window_.begin(), window_.begin() + 1, window_.end());
      uint32_t ticks = m > 0 ? SegmentTicks(counter_[0], counter_[m - 1], counter_max_) : oldest;
      if (ticks == 0) ticks = oldest;
      window_.back() = ticks;
      cycle_ticks_ = 0;
      for (uint32_t t : window_) cycle_ticks_ += t;
      if (cycle_ticks_ > 0) {
        speed_ = static_cast<float>(constants_.k / static_cast<double>(cycle_ticks_));
      } else {
        speed_ = static_cast<float>(fixed);
        cycle_ticks_ = constants_.fixed_ticks;
      }
      // Raw ticks are kept by their position in the cycle for the tooth periods that CloseCycle
      // works out. Segment 2 with 180 samples per segment starts at 360, and the bound stops
      // writes past the ring.
      const uint32_t base = segment_ * segment_samples_;
      for (uint32_t k = 0; k < m && base + k < tick_ring_.size(); ++k) tick_ring_[base + k] = counter_[k];
      return;
    }
    case 2: {
      float speed = trigger_speed_;
      if (m > 0) {
        const uint32_t last = counter_[m - 1];
        const uint32_t before = m > 1 ? counter_[m - 2] : trigger_previous_;
        // Consecutive time stamps are one revolution apart: a 20 MHz timebase and a difference of
        // 400000 ticks give 50 revolutions a second, 3000 rpm. A lone stamp is compared with the
        // last one of the earlier read. Differences of a second or more are rejected and the
        // previous speed stands.
        const uint32_t difference = last - before;
        if (difference > 0 && difference < constants_.timebase)
          speed = static_cast<float>(constants_.timebase / difference * 60.0);
        trigger_previous_ = last;
      }
      if (m == 0 || !(speed > 0.0f) || !std::isfinite(speed)) {
        speed_ = static_cast<float>(fixed);
        cycle_ticks_ = constants_.fixed_ticks;
        trigger_speed_ = speed_;
      } else {
        speed_ = speed;
        trigger_speed_ = speed;
        const double ticks = constants_.k / speed;
        // The range test comes before the cast because converting an out-of-range double to an
        // integer is undefined. A cycle too long for 32 bits is recorded as 0 ticks.
        cycle_ticks_ = ticks > 0.0 && ticks < 4294967295.0 ? static_cast<uint64_t>(ticks) : 0;
      }
      return;
    }
    default:
      speed_ = static_cast<float>(fixed);
      cycle_ticks_ = constants_.fixed_ticks;
      return;
  }
}

// With calculation 1 the three speeds cover different spans: the engine speed the whole window,
// the segment speed its newest entry, and the tooth speed the last two samples. The other
// calculations have a single speed and publish it three times. A span without ticks reads 0, which
// also avoids a division by zero.
void CrankAngleRun::PublishSpeeds(uint32_t m) {
  daq_.engine_speed = speed_;
  if (daq_.speed_calculation == 1) {
    const uint32_t period = m >= 2 ? counter_[m - 1] - counter_[m - 2] : 0;
    daq_.tooth_speed = period > 0 ? static_cast<float>(constants_.pulse_constant / period) : 0.0f;
    const uint32_t newest = window_.back();
    daq_.segment_speed = newest > 0 ? static_cast<float>(constants_.k_segment / newest) : 0.0f;
  } else {
    daq_.tooth_speed = speed_;
    daq_.segment_speed = speed_;
  }
}

void CrankAngleRun::UpdateCDMReadouts() {
  if (simulated() && daq_.clock_interpolate == 1) {
    daq_.sync_teeth = daq_.encoder_resolution;
    daq_.sync_gaps = missing_teeth_;
    daq_.search_teeth = daq_.encoder_resolution;
    daq_.wheel_speed = speed_;
    return;
  }
  const uint32_t trigger = daq_.trigger_type;
  // A cam trigger comes once in two revolutions, so its count is halved: 116 becomes 58 per
  // revolution.
  const uint32_t per_revolution = trigger == TRIGGER_1_PULSE_CAM_FIRST_REV || trigger == TRIGGER_1_PULSE_CAM_SECOND_REV
                                      ? cdm_count_ / 2
                                      : cdm_count_;
  daq_.search_teeth = per_revolution;
  // Until the count is armed the configured resolution is shown in its place, so early counts are
  // not recorded as tooth errors.
  daq_.sync_teeth = cdm_armed_ ? per_revolution : daq_.encoder_resolution;
  const float tooth = daq_.tooth_speed;
  // Rescales the tooth speed to the pulses really counted: a resolution of 360 with 180 counted
  // doubles it. With no count the tooth speed is passed on as it is.
  daq_.wheel_speed = per_revolution != 0 ? static_cast<float>(daq_.encoder_resolution) * tooth / per_revolution : tooth;
}

// Runs when the last segment of a cycle has been read, and fills ring slot r of the standard
// channels that are switched on. The slot index advances only at the end, so that all channels
// written here use the same r.
void CrankAngleRun::CloseCycle(uint32_t stamp) {
  const uint32_t r = daq_.current_ring_cycle;
  cumulative_ticks_ += cycle_ticks_;
  // Durations from the ticks the window actually spans (S - G pulse periods per cycle).
  const double duration = static_cast<double>(cycle_ticks_) * constants_.cycle_factor;
  const double cycle_time = static_cast<double>(cumulative_ticks_) * constants_.cycle_factor;
  const float values[kToothPeriods] = {speed_, static_cast<float>(daq_.sync_teeth.load()),
                                       static_cast<float>(cycle_time), static_cast<float>(duration),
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
      // Without a tick count for each sample the cycle is spread evenly, in microseconds: 120 ms
      // over 720 samples gives about 166.7 each. The same branch catches q below 2, which the
      // difference loop could not fill, and q beyond the stored ticks.
      if (simulated() || daq_.speed_calculation != 1 || q < 2 || q > tick_ring_.size()) {
        std::fill(out, out + q, q > 0 ? static_cast<float>(duration * 1000.0 / q) : 0.0f);
      } else {
        for (uint32_t j = 1; j < q; ++j)
          out[j] = static_cast<float>(static_cast<double>(tick_ring_[j] - tick_ring_[j - 1]) * constants_.tooth_factor);
        // The first sample has no predecessor within the cycle, so it repeats the second period.
        out[0] = out[1];
      }
    } else {
      channel.data[r] = values[k];
    }
    // The stamp is stored before SetChannelSegment reports the cycle, so a consumer told of the
    // cycle does not find the stamp of the one it replaced.
    if (daq_.slot_cycle_times != nullptr && index < daq_.slot_count && daq_.slot_cycle_times[index] != nullptr)
      daq_.slot_cycle_times[index][r].store(stamp, std::memory_order_relaxed);
    thread_.SetChannelSegment(index, r + 1, true);
  }
  if (daq_.time_block_present == 1 && daq_.time_channel_count > 0) {
    // The time channels sit just ahead of the standard channels at the end of the file's slots.
    // With 20 file channels, 6 standard and 2 time channels they are slots 12 and 13.
    const uint32_t first = daq_.file_channel_count - daq_.standard_channel_count - daq_.time_channel_count;
    for (uint32_t slot = first; slot < first + daq_.time_channel_count; ++slot)
      thread_.SetChannelSegment(slot, r + 1, true);
  }
  // Both belong to the cycle just closed. They are cleared after `values` has taken the flags, and
  // AfterSegment then publishes segment 0.
  segment_ = 0;
  error_flags_ = 0;
  // Every slot wraps at the ring's length, so that a ring cycle holds the same engine cycle
  // in every channel.
  daq_.current_ring_cycle = r + 1 >= ring_length_ ? 0 : r + 1;
  daq_.run_cycle_count.fetch_add(1);
  daq_.activity_count.fetch_add(1);
}

void CrankAngleRun::Distribute(uint32_t scans, uint32_t stamp) {
  ReadBlock block;
  block.analogue = analogue_.data();
  block.analogue_stride = analogue_stride_;
  block.digital = digital_.data();
  block.digital_stride = digital_stride_;
  block.scans = scans;
  block.time_stamp = stamp;
  const double duration = static_cast<double>(cycle_ticks_) * constants_.cycle_factor;
  block.cycle_duration_ms = static_cast<float>(duration);
  // Samples per second over the latest cycle: 720 samples in 120 ms give 6000 Hz. A duration of 0
  // gives a rate of 0 in place of a division by zero.
  block.filter_sample_rate = duration > 0.0 ? static_cast<float>(samples_per_cycle_ / (duration / 1000.0)) : 0.0f;
  DistributeSamples(daq_, streams_.data(), static_cast<uint32_t>(streams_.size()), samples_per_cycle_, block,
                    filter_ready_ ? &filter_ : nullptr);
}

// ---- Simulated back-end -------------------------------------------------------------------

void CrankAngleRun::GenerateSimulated(uint32_t scans, uint32_t at) {
  // The virtual engine writes `analogue_count` values per scan; a scan of another width (NI
  // tasks that share inputs) cannot take its samples.
  if (analogue_stride_ != daq_.analogue_count || analogue_stride_ == 0) return;
  Generate_Virtual_Engine_Samples(&daq_, &read_offset_, &simulated_cycle_, scans,
                                  static_cast<int32_t>(samples_per_cycle_), &reported_speed_,
                                  analogue_.data() + std::size_t{at} * analogue_stride_);
}

// The sources rank differently by phase. While syncing, a fixed speed wins over the speed channel,
// and a result of 0 becomes 1000 rpm. While running, the speed channel comes first and 0 is let
// through, which switches pacing off in PaceSimulated.
float CrankAngleRun::SimulatedSpeed(bool sync_phase) const {
  float speed = 0.0f;
  auto channel_speed = [this]() {
    const uint32_t acquired = daq_.acquired_counts != nullptr && speed_channel_ < daq_.slot_count
                                  ? daq_.acquired_counts[speed_channel_].load()
                                  : 0;
    const ChannelData& c = file_.channels[speed_channel_];
    if (acquired == 0 || c.data == nullptr) return kSimulatedStartSpeed;
    // The latest acquired cycle is at count - 1. For count 5 that is index 4 in a once-per-cycle
    // channel, and in one with 720 samples per cycle it is 2880, the first sample of that cycle.
    const std::size_t index =
        c.abscissa.type == ABSCISSA_CYCLE ? acquired - 1 : std::size_t{acquired - 1} * c.samples_per_cycle;
    return c.data[index];
  };
  if (sync_phase) {
    if (daq_.sim_use_file_speed == 0)
      speed = static_cast<float>(daq_.sim_fixed_speed);
    else if (speed_channel_found_)
      speed = channel_speed();
    else
      speed = reported_speed_;
    if (!(speed > 0.0f)) speed = kSimulatedStartSpeed;
  } else {
    if (speed_channel_found_)
      speed = channel_speed();
    else if (daq_.sim_use_file_speed == 0)
      speed = static_cast<float>(daq_.sim_fixed_speed);
    else
      speed = reported_speed_;
  }
  // NaN would pass through std::min, so non-finite and negative speeds are turned into 0 before
  // the upper limit is applied.
  if (!std::isfinite(speed) || speed < 0.0f) speed = 0.0f;
  return std::min(speed, kMaximumSimulatedSpeed);
}

void CrankAngleRun::FillSyntheticCounter(uint32_t at, uint32_t count, uint32_t first_position, double rpm) {
  if (!(rpm > 0.0)) rpm = kSimulatedStartSpeed;
  if (daq_.speed_calculation == 2) {
    // One trigger time stamp per block, one revolution on from the last.
    synthetic_trigger_ += static_cast<uint32_t>(timebase_ * 60.0 / rpm);
    counter_[at] = synthetic_trigger_;
    counter_samples_ = 1;
    return;
  }
  // With a 20 MHz timebase, 720 samples per cycle and 1000 rpm this is about 3333.3 ticks per
  // pulse. Each value is computed from its position and not by adding to the last, so rounding
  // does not build up.
  const double ticks_per_pulse = 2.0 * 60.0 * timebase_ / samples_per_cycle_ / rpm;
  // The cast goes through 64 bits so that a large product wraps at 2^32, as a 32-bit counter does;
  // a direct cast of such a double would be undefined.
  for (uint32_t k = 0; k < count && at + k < counter_.size(); ++k)
    counter_[at + k] =
        static_cast<uint32_t>(static_cast<uint64_t>((k + static_cast<double>(first_position)) * ticks_per_pulse));
  counter_samples_ = count;
}

// Returns the time the segment was due, not the time the sleep ended. ReadSimulatedSegment takes
// its speed from the distance between due times, so sleep jitter does not show up in it.
int64_t CrankAngleRun::PaceSimulated(float speed) {
  const int64_t now = NowMicroseconds();
  if (!(speed > 0.0f)) {  // a speed of 0 switches pacing off
    // Clears the schedule, so the next segment with a speed is timed from `last_segment_us_` and
    // not from an old due time.
    next_due_us_ = 0;
    return now;
  }
  // Four strokes in 4 segments at 1000 rpm give 30 ms a segment. The 1 ms floor below caps how
  // fast segments can be produced.
  double period_ms = strokes_ * 30000.0 / segments_ / speed;
  if (period_ms < 1.0) period_ms = 1.0;
  const auto period = static_cast<int64_t>(std::llround(period_ms * 1000.0));
  // Each segment is due a period after the last one was, so the engine keeps its speed
  // whatever the work between: a late read returns at once with the samples engine time
  // has already produced, and the reads after it catch up.
  int64_t due = (next_due_us_ != 0 ? next_due_us_ : last_segment_us_) + period;
  if (due < now - kMaximumBacklogUs) due = now;
  next_due_us_ = due;
  int64_t wait = due - now;
  // Long waits are cut into 100 ms steps with a broadcast after each: 250 ms becomes two steps and
  // a last sleep of 50 ms.
  if (wait > kBroadcastStepUs) {
    for (int64_t steps = wait / kBroadcastStepUs; steps > 0; --steps) {
      SleepMicroseconds(kBroadcastStepUs);
      BroadcastConsumers(&daq_);
      wait -= kBroadcastStepUs;
    }
  }
  if (wait > 0) SleepMicroseconds(static_cast<uint64_t>(wait));
  return due;
}

// ---- NI-DAQmx reads ---------------------------------------------------------------------

int32_t CrankAngleRun::ReadAnalogue(uint32_t scans, uint32_t at, uint32_t* read, uint32_t* stamp,
                                    uint32_t* short_task) {
  *read = scans;
  *short_task = 0;
  const double timeout = daq_.timeout;
  int32_t status = 0;
  for (uint32_t k = 0; k < tasks_.task_count; ++k) {
    // A single task reads straight into the shared scan buffer. Several tasks read into their own
    // buffers and are merged column by column below.
    const bool direct = tasks_.task_count == 1;
    const uint32_t width = direct ? analogue_stride_ : task_widths_[k];
    double* into = direct ? analogue_.data() + std::size_t{at} * analogue_stride_ : tasks_.read_buffers[k];
    int32 got = 0;
    status = DAQmxReadAnalogF64(tasks_.tasks[k], static_cast<int32>(scans), timeout, DAQmx_Val_GroupByScanNumber, into,
                                scans * width, &got, nullptr);
    // The block is stamped when the first task's read returns, so waiting for the other tasks does
    // not delay the stamp.
    if (k == 0) *stamp = get_microseconds();
    uInt32 available = 0;
    if (DAQmxGetReadAvailSampPerChan(tasks_.tasks[k], &available) >= 0) tasks_.available_samples[k] = available;
    last_status_ = status;
    // The first failing task ends the read, and the tasks after it are not read for this segment.
    // That leaves them out of step, which is tolerable because a negative status costs either sync
    // or the run.
    if (status < 0) {
      *read = got > 0 ? static_cast<uint32_t>(got) : 0;
      return status;
    }
    const uint32_t delivered = got > 0 ? static_cast<uint32_t>(got) : 0;
    // Reports the smallest number of scans delivered and which task fell short, since a scan is
    // complete only when each task has contributed.
    if (delivered < *read) {
      *read = delivered;
      *short_task = k;
    }
    if (!direct) {
      // Task by task into the one interleaved scan.
      const double* from = tasks_.read_buffers[k];
      // With tasks 8 and 4 channels wide the second starts at column 8 of a 12-wide scan, so its
      // scan 2 lands at index 2 * 12 + 8 = 32.
      const uint32_t column = task_offsets_[k];
      for (uint32_t s = 0; s < delivered; ++s)
        std::memcpy(&analogue_[(std::size_t{at} + s) * analogue_stride_ + column], from + std::size_t{s} * width,
                    width * sizeof(double));
    }
  }
  return status;
}

int32_t CrankAngleRun::ReadDigital(uint32_t scans, uint32_t at, uint32_t* read) {
  int32 got = 0;
  const int32_t status =
      DAQmxReadDigitalU32(digital_task_, static_cast<int32>(scans), daq_.timeout, DAQmx_Val_GroupByScanNumber,
                          digital_.data() + std::size_t{at} * digital_stride_, scans * digital_stride_, &got, nullptr);
  *read = got > 0 ? static_cast<uint32_t>(got) : 0;
  return status;
}

int32_t CrankAngleRun::ReadCounter(TaskHandle task, int32_t scans, uint32_t* buffer, uint32_t capacity,
                                   uint32_t* read) {
  *read = 0;
  if (scans < 0) {
    // Whatever is there, as much as the buffer holds.
    uInt32 available = 0;
    const int32_t status = DAQmxGetReadAvailSampPerChan(task, &available);
    if (status < 0) return status;
    // Asking for nothing would be pointless, so an empty buffer returns success with 0 read and no
    // wait for the time-out. Anything beyond `capacity` stays in the driver for the next call.
    if (available == 0) return 0;
    scans = static_cast<int32_t>(std::min<uint32_t>(available, capacity));
  }
  int32 got = 0;
  const int32_t status = DAQmxReadCounterU32(task, scans, daq_.timeout, buffer, capacity, &got, nullptr);
  *read = got > 0 ? static_cast<uint32_t>(got) : 0;
  return status;
}

int32_t CrankAngleRun::ClearTasks() {
  int32_t status = 0;
  // Keeps only the first failure, while the clean-up carries on through the remaining tasks. End
  // shows that code to the user.
  const auto note = [&status](int32_t s) {
    if (status == 0 && s < 0) status = s;
  };
  for (uint32_t k = 0; k < tasks_.task_count; ++k) {
    if (tasks_.tasks == nullptr || tasks_.tasks[k] == nullptr) continue;
    // A task that fails to stop (its device gone) is cleared all the same.
    const int32_t stopped = DAQmxStopTask(tasks_.tasks[k]);
    if (stopped < 0) LogEntry("DAQmxStopTask failed with %d", static_cast<int>(stopped));
  }
  note(ReleaseTasks(&tasks_));
  for (TaskHandle* task : {&speed_task_, &cdm_task_, &filter_task_, &digital_task_}) note(StopAndClearTask(task));
  return status;
}

// ---- Ending ---------------------------------------------------------------------------------

void CrankAngleRun::End(int32_t result, bool normal) {
  if (normal) {
    daq_.daq_sub_state = FINISHING_DAQ;
    LogEntry("wxDAQThread: Finishing normally");
    if (channels_.empty()) {
      file_.modified = 1;
      for (uint32_t i = 0; i < file_.number_of_channels; ++i) file_.channels[i].loaded = 1;
    }
  }
  daq_.daq_status.exchange(DAQ_FINISHING);
  if (!normal) daq_.daq_sub_state = ERROR_DURING_DAQ;

  if (filter_ready_) {
    Free_Filter(&filter_);
    filter_ready_ = false;
  }
  // The streams let go of their ring addresses before the memory behind them is released.
  for (ChannelStream& s : streams_) s.ring = nullptr;
  // Swapping with an empty vector frees the memory here; clear() would keep the capacity until the
  // object is destroyed.
  std::vector<float>().swap(rings_);
  std::vector<double>().swap(analogue_);
  std::vector<uint32_t>().swap(digital_);

  // The analogue tasks first, then the counter and digital tasks.
  const int32_t cleared = nidaqmx() ? ClearTasks() : 0;
  ReportResult(result, normal);
  if (cleared < 0) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "NI-DAQmx could not clear every task of the run (DAQmx Error Code %d). The tasks left in "
                  "the driver are cleared again before the next run.",
                  static_cast<int>(cleared));
    events_.PostMessageBox(text, kIconError);
  }
  LogEntry("wxDAQThread finished with %u cycles acquired (%u resyncs)", daq_.run_cycle_count.load(),
           daq_.resync_count.load());
  // Posted last, when tasks and buffers are released and the messages are queued, because the main
  // window begins its post-run sequence on it.
  events_.PostEvent(normal ? RunEvent::kFinishedThenClose : RunEvent::kFinished);
}

void CrankAngleRun::ReportResult(int32_t result, bool normal) {
  auto post = [this](const char* text) { events_.PostMessageBox(text, kIconError); };
  if (result == kInsufficientMemory) {
    // The run ends for want of memory, on any back-end; the process goes on.
    post("Memory could not be allocated");
    return;
  }
  // The remaining results are explained with driver texts, so a simulated run ends without a box.
  if (!nidaqmx()) return;

  char info[kErrorTextSize] = {};
  // A nonzero return means that no text could be fetched, and the message then shows the bare
  // error code.
  const bool have_info = DAQmxGetExtendedErrorInfo(info, kErrorTextSize) == 0;
  const float speed = daq_.tooth_speed;
  const uint32_t cycles = daq_.run_cycle_count;
  auto driver_text = [&]() {
    char text[kErrorTextSize + 128];
    if (have_info)
      std::snprintf(text, sizeof text, "%s\nEngine speed: %0.0f RPM\nTotal cycles: %u", info, speed, cycles);
    else
      std::snprintf(text, sizeof text, "DAQmx Error Code %d\nEngine speed: %0.0f RPM\nTotal cycles: %u", result, speed,
                    cycles);
    post(text);
  };
  switch (result) {
    case DAQmxErrorDevAbsentOrUnavailable:
      post(
          "Cannot find sufficient DAQ devices to begin data acquisition.  Ensure devices are plugged in and "
          "configured correctly for use with KordalRT.");
      // Makes the next acquisition start list the devices again, so one plugged in after this
      // failure is found.
      daq_rebuild_needed.exchange(1);
      break;
    case kConfigurationError:
      post("Encoder resolution and abscissa resolution are incompatible.  Check clock configuration.");
      break;
    case kLostSync: post("Encoder clock and trigger lost sync."); break;
    case DAQmxErrorDeviceCannotBeAccessed:
    case DAQmxErrorInvalidAttributeValue:
      driver_text();
      daq_rebuild_needed.exchange(1);
      break;
    case DAQmxErrorDeviceRemovedOrReset:
    case DAQmxErrorDeviceRemoved:
    case DAQmxErrorDeviceUnreachable:
    case DAQmxErrorResourceUnavailable:
      post("The acquisition finished because one or more of the DAQ devices were disconnected.");
      daq_rebuild_needed.exchange(1);
      break;
    default:
      // The codes listed above are reported even after a normal end; other codes are passed over
      // then. After an error end, negative codes open a box, while zero and positive ones are only
      // logged as warnings.
      if (normal) break;
      if (result < 0)
        driver_text();
      else
        LogEntry(
            "Warning from wxDAQThread: %d: %s (engine speed = %0.0f RPM, total cycles = %u, loss of sync counter = %u)",
            result, have_info ? info : "", speed, cycles, daq_.resync_count.load());
      break;
  }
}

}  // namespace kordal::acquisition
