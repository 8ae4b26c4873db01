// Crank-angle acquisition, second phase: each synchronisation attempt.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "acquisition/crank_angle_run.h"
#include "acquisition/hand_over.h"
#include "acquisition/pacing.h"
#include "analysis/lookups.h"
#include "daq/log_entry.h"
#include "daq/nidaqmx/driver_binding.h"
#include "util/utilities.h"

using kordal::daq::LogEntry;

namespace kordal::acquisition {

namespace {

// Read problems after which the run resynchronises instead of ending.
bool IsReadProblem(int32_t status) {
  return status == DAQmxErrorInputFIFOOverflow || status == DAQmxErrorSamplesNotYetAvailable ||
         status == DAQmxErrorSamplesNoLongerAvailable;
}

// Counter codes that only mean fewer samples.
bool IsCounterShortfall(int32_t status) {
  // Unlike a read problem, DAQmxErrorSamplesNoLongerAvailable is absent here, so callers return it
  // as an error. A shortfall alone raises nothing: callers that need an exact number must compare
  // the count themselves.
  return status == DAQmxErrorInputFIFOOverflow || status == DAQmxErrorSamplesNotYetAvailable ||
         status == DAQmxErrorCounterOverflow;
}

}  // namespace

// A return of 0 does not mean success. Recoverable trouble only clears in_sync_, and later steps
// test that flag. Order matters: the positions are reset first, then the tasks restarted, the
// trigger offset dropped, the phase decided, and only then is a cycle delivered.
int32_t CrankAngleRun::SynchronisationAttempt(bool first) {
  // 1. Every channel resumes at the current ring cycle.
  const uint32_t ring_cycle = daq_.current_ring_cycle;
  for (ChannelStream& s : streams_) {
    s.buffer_pos = s.initial_pos;
    // The cast widens before the multiplication. With 3600 samples per cycle, ring cycle 1,200,000
    // gives 4,320,000,000, which no longer fits in 32 bits.
    s.write_pos = uint64_t{ring_cycle} * s.samples_per_cycle;
  }
  segment_ = 0;
  daq_.segment = 0;
  in_sync_ = true;
  // Consumers are woken only after the positions, the segment and in_sync_ have been reset.
  thread_.WakeAllConsumers();

  if (nidaqmx()) {
    // 2, 3. Restart the tasks so that the hardware re-arms its start trigger.
    if (!first)
      if (int32_t status = StopTasks(); status < 0) return status;
    // A read problem during the restart still gives 0 here. The attempt goes on with in_sync_
    // false, and the phase check below is skipped.
    if (int32_t status = StartTasks(); status < 0) return status;
  } else {
    // 4. The simulated engine starts in either phase.
    if (RandomNumber() & 1u) {
      read_offset_ = 0;
    } else {
      read_offset_ = ppr_;
      LogEntry("Forcing daq to be out of sync");
    }
    // Only the part within one revolution counts, so 450 degrees becomes 90. The next line keeps
    // whole revolutions from vanishing: 720 would become 0 and is set to 360, while a true 0 stays
    // 0.
    float offset = std::fmod(trigger_offset_, 360.0f);
    if (trigger_offset_ >= 360.0f && offset == 0.0f) offset = 360.0f;
    const int64_t drop = Degrees_To_Samples(&file_, offset) / samples_per_pulse_;
    // Signed arithmetic is needed because the drop can exceed the start offset. With 720 samples
    // per cycle, an offset of 0 and a drop of 10, the position is -10 and wraps to 710.
    int64_t position = int64_t{read_offset_} - drop;
    while (position < 0) position += samples_per_cycle_;
    read_offset_ = static_cast<uint32_t>(position % samples_per_cycle_);
    LogEntry("Using simulated DAQ, daq_read_offset = %u", read_offset_);
    last_segment_us_ = NowMicroseconds();
    next_due_us_ = 0;
  }

  // 5. The samples between the trigger and the start of the cycle.
  if (dropped_samples_ > 0)
    if (int32_t status = DropTriggerOffset(); status < 0) return status;

  // in_sync_ is already false here if starting the tasks or dropping the offset met a problem.
  // With sync_enabled_ off it stays true, so acquisition starts in whichever revolution the
  // trigger gave, and no first cycle is delivered here.
  if (!in_sync_) {
    LogEntry("Skipping 720 degree sync");
  } else if (sync_enabled_) {
    // 6 to 9. One cycle, its phase, and the cycle itself as the attempt's first.
    if (int32_t status = ReadSyncCycle(); status < 0) return status;
    // The phase is judged only on a completely read cycle. Being one revolution out is repaired by
    // shifting the data, without restarting the tasks.
    if (in_sync_ && !DecidePhase())
      if (int32_t status = MoveOneRevolution(); status < 0) return status;
    // A cycle read short holds samples of an earlier read: it is never delivered.
    if (in_sync_) DeliverFirstCycle();
  } else {
    LogEntry("Skipping 720 degree sync");
  }

  // 11.
  if (Finishing()) return 0;
  // The exchange reads and clears the request in one atomic step, so a request set at the same
  // moment is either seen now or kept for later.
  if (daq_.resync_request.exchange(0) != 0) {
    in_sync_ = false;
    LogEntry("Received resync request (1)");
  }
  if (in_sync_) {
    LogEntry("Offset and sync finished, starting DAQ...");
    daq_.daq_sub_state = READY_TO_ACQUIRE;
  }
  return 0;
}

// A read problem reported while stopping clears in_sync_ but counts as stopped, so the remaining
// tasks are still stopped. Any other negative status returns at once. Positive DAQmx codes are
// warnings and become 0.
int32_t CrankAngleRun::StopTasks() {
  auto stop = [this](TaskHandle task) -> int32_t {
    if (task == nullptr) return 0;
    const int32_t status = DAQmxStopTask(task);
    if (IsReadProblem(status)) {
      in_sync_ = false;
      return 0;
    }
    return status < 0 ? status : 0;
  };
  for (uint32_t k = 0; k < tasks_.task_count; ++k) {
    LogEntry("Stopping DAQ task %u...", k);
    if (int32_t status = stop(tasks_.tasks[k]); status < 0) return status;
  }
  const struct {
    TaskHandle task;
    const char* text;
  } others[] = {{speed_task_, "Stopping N task..."},
                {cdm_task_, "Stopping CDM check task..."},
                {filter_task_, "Stopping clock input filter task..."},
                {digital_task_, "Stopping digital input task..."}};
  for (const auto& other : others) {
    if (other.task == nullptr) continue;
    LogEntry("%s", other.text);
    if (int32_t status = stop(other.task); status < 0) return status;
  }
  return 0;
}

int32_t CrankAngleRun::StartTasks() {
  // A null handle means the task is not in use and counts as started, so callers need not check
  // which tasks exist.
  auto start = [this](TaskHandle task, const char* text) -> int32_t {
    if (task == nullptr) return 0;
    LogEntry("%s", text);
    const int32_t status = DAQmxStartTask(task);
    last_status_ = status;
    if (IsReadProblem(status)) {
      in_sync_ = false;
      return 0;
    }
    return status < 0 ? status : 0;
  };
  const int32_t source = daq_.speed_calculation;
  int32_t status = 0;
  // Source 1 is read as one count per analogue sample, so its counter must be running before the
  // analogue tasks. Started after them, it could miss the first samples and no longer line up.
  if (source == 1) {
    if ((status = start(speed_task_, "Starting N task...")) < 0) return status;
    if ((status = start(cdm_task_, "Starting CDM check task...")) < 0) return status;
  }
  if ((status = start(filter_task_, "Starting clock input filter task...")) < 0) return status;
  if ((status = start(digital_task_, "Starting digital input task...")) < 0) return status;
  for (uint32_t k = 0; k < tasks_.task_count; ++k) {
    // The longest text, with a ten-digit task number, takes 32 bytes including the terminator.
    char text[40];
    std::snprintf(text, sizeof text, "Starting DAQ task %u...", k);
    if ((status = start(tasks_.tasks[k], text)) < 0) return status;
  }
  // Counting triggers only from here on keeps the first count after the analogue start.
  if (source == 2) {
    if ((status = start(speed_task_, "Starting N task...")) < 0) return status;
    if ((status = start(cdm_task_, "Starting CDM check task...")) < 0) return status;
  }
  return 0;
}

// After this, the next sample read is the first of a cycle. That holds only if the streams read
// sample by sample all discard the same number, so the analogue and source 1 totals are checked
// against dropped_samples_.
int32_t CrankAngleRun::DropTriggerOffset() {
  daq_.daq_sub_state = WAITING_FOR_TRIGGER;
  LogEntry("Acquiring %u samples for TDC offset", dropped_samples_);
  const uint32_t wanted = dropped_samples_;
  if (!nidaqmx()) {
    for (uint32_t done = 0; done < wanted;) {
      // Each chunk is written from row 0 over the previous one, so it may not exceed one cycle.
      // Dropping 1000 samples with 720 per cycle takes chunks of 720 and 280.
      const uint32_t chunk = std::min(wanted - done, samples_per_cycle_);
      GenerateSimulated(chunk, 0);
      done += chunk;
    }
    std::fill(digital_.begin(), digital_.end(), 0u);
    return 0;
  }

  // Analogue: read and discarded.
  uint32_t analogue_total = 0;
  for (uint32_t done = 0; done < wanted;) {
    const uint32_t chunk = std::min(wanted - done, samples_per_cycle_);
    uint32_t read = 0, stamp = 0, short_task = 0;
    const int32_t status = ReadAnalogue(chunk, 0, &read, &stamp, &short_task);
    if (IsReadProblem(status)) {
      in_sync_ = false;
      error_flags_ |= kCycleReadProblem;
      break;
    }
    if (status < 0) return status;
    analogue_total += read;
    done += chunk;
    // A short read ends the loop. The total then stays below the wanted number, and the comparison
    // below clears in_sync_.
    if (read < chunk) break;
  }
  if (analogue_total == wanted) {
    LogEntry("Acquired %d analogue samples for TDC offset", static_cast<int32_t>(analogue_total));
  } else {
    LogEntry("Did not acquire correct number of TDC offset analogue samples (%u versus expected %u) #1", analogue_total,
             wanted);
    in_sync_ = false;
  }

  // The engine-speed counter, only while still in sync.
  if (in_sync_ && speed_task_ != nullptr && (daq_.speed_calculation == 1 || daq_.speed_calculation == 2)) {
    uint32_t total = 0;
    // Source 1 must drop exactly as many counts as there were analogue samples. A tolerated
    // shortfall code therefore still ends in kLostSync when the total does not match.
    if (daq_.speed_calculation == 1) {
      for (uint32_t done = 0; done < wanted;) {
        const uint32_t chunk = std::min(wanted - done, samples_per_cycle_);
        uint32_t read = 0;
        const int32_t status = ReadCounter(speed_task_, static_cast<int32_t>(chunk), counter_.data(), chunk, &read);
        if (status < 0 && !IsCounterShortfall(status)) return status;
        total += read;
        done += chunk;
        if (read < chunk) break;
      }
      if (total != wanted) {
        LogEntry("Did not acquire correct number of TDC offset counter samples (%u verses expected %u) #2", total,
                 wanted);
        return kLostSync;
      }
    } else {
      uint32_t read = 0;
      // Source 2 has no fixed number of counts per cycle, so -1 asks for what is available. Only
      // the last count is kept, in trigger_previous_; if none arrived, the earlier value stays.
      const int32_t status = ReadCounter(speed_task_, -1, counter_.data(), samples_per_cycle_, &read);
      if (status < 0 && !IsCounterShortfall(status)) return status;
      if (read > 0) trigger_previous_ = counter_[read - 1];
    }
  }

  // Digital inputs.
  if (digital_task_ != nullptr) {
    uint32_t digital_total = 0;
    for (uint32_t done = 0; done < wanted;) {
      const uint32_t chunk = std::min(wanted - done, samples_per_cycle_);
      uint32_t read = 0;
      const int32_t status = ReadDigital(chunk, 0, &read);
      if (IsReadProblem(status)) {
        in_sync_ = false;
        error_flags_ |= kCycleReadProblem;
        break;
      }
      if (status < 0) return status;
      digital_total += read;
      done += chunk;
      if (read < chunk) break;
    }
    // A wrong digital count is only logged. Unlike an analogue shortfall it does not clear
    // in_sync_; only a read problem does.
    if (digital_total == wanted)
      LogEntry("Acquired %d digital samples for TDC offset", static_cast<int32_t>(digital_total));
    else
      LogEntry("Did not acquire correct number of digital samples (%u verses expected %u) #0", digital_total, wanted);
    if (digital_total != analogue_total)
      LogEntry("Did not read same number of analogue and digital samples (%u analogue versus %u digital)",
               analogue_total, digital_total);
  }
  return 0;
}

// Fills rows 0 to S - 1 with one cycle, which serves twice: DecidePhase judges it, and if the
// phase is right the same rows are delivered. A short analogue read returns 0 with in_sync_ false.
int32_t CrankAngleRun::ReadSyncCycle() {
  daq_.daq_sub_state = DETERMINING_720_SYNC;
  LogEntry("Checking for 720 degree sync");
  const uint32_t S = samples_per_cycle_;
  if (!nidaqmx()) {
    // Taken before the samples are generated, so that the synthetic counter starts from the same
    // position as they do.
    const uint32_t first = read_offset_;
    GenerateSimulated(S, 0);
    std::fill(digital_.begin(), digital_.end(), 0u);
    FillSyntheticCounter(0, S, first, SimulatedSpeed(true));
    stamp_ = get_microseconds();
    last_segment_us_ = NowMicroseconds();
    next_due_us_ = 0;
    return 0;
  }

  const bool several = tasks_.task_count > 1;
  uint32_t read = 0, short_task = 0;
  int32_t status = ReadAnalogue(S, 0, &read, &stamp_, &short_task);
  if (IsReadProblem(status)) {
    in_sync_ = false;
    error_flags_ |= kCycleReadProblem;
  } else if (status < 0) {
    return status;
  } else if (read == S) {
    LogEntry("Acquired %d samples for TDC sync check", static_cast<int32_t>(read));
  } else {
    LogEntry(several ? "Did not acquire correct number of TDC sync analogue samples (%u verses expected %u) #5"
                     : "Did not acquire correct number of TDC sync analogue samples (%u verses expected %u) #3",
             read, S);
    in_sync_ = false;
  }

  // Cleared first, so that a skipped counter read leaves 0 and not the count of an earlier
  // attempt.
  counter_samples_ = 0;
  if (in_sync_ && speed_task_ != nullptr && (daq_.speed_calculation == 1 || daq_.speed_calculation == 2)) {
    uint32_t got = 0;
    const int32_t wanted = daq_.speed_calculation == 1 ? static_cast<int32_t>(S) : -1;
    status = ReadCounter(speed_task_, wanted, counter_.data(), S, &got);
    if (status < 0 && !IsCounterShortfall(status)) return status;
    // Source 1 needs all S counts because DeliverFirstCycle indexes the counter across the whole
    // cycle. Source 2 may return any number, including none.
    if (daq_.speed_calculation == 1 && got != S) {
      LogEntry(several ? "Did not acquire correct number of TDC sync counter samples (%u verses expected %u) #6"
                       : "Did not acquire correct number of TDC sync counter samples (%u verses expected %u) #4",
               got, S);
      return kLostSync;
    }
    counter_samples_ = got;
  }

  if (digital_task_ != nullptr) {
    uint32_t got = 0;
    status = ReadDigital(S, 0, &got);
    if (IsReadProblem(status)) {
      in_sync_ = false;
      error_flags_ |= kCycleReadProblem;
    } else if (status < 0) {
      return status;
    } else if (got != S) {
      LogEntry("Did not acquire correct number of digital samples (%u verses expected %u) #1", got, S);
    }
  }
  // The hardware reads above still set the timing and in_sync_. The simulated samples are
  // generated after them and before DecidePhase looks at the buffer.
  if (daq_.simulate_real_daq) GenerateSimulated(S, 0);
  return 0;
}

// The encoder position repeats every revolution, but a cycle takes two. Pressure at the
// compression point should exceed that at the exhaust point; if the data starts one revolution
// out, the two are swapped and pc falls below pe.
bool CrankAngleRun::DecidePhase() {
  std::vector<TdcPressures> pressures;
  pressures.reserve(pressure_channels_.size());
  for (std::size_t k = 0; k < pressure_channels_.size(); ++k) {
    const uint32_t i = pressure_channels_[k];
    const DAQChannel& n = *channels_[i];
    const uint32_t column = streams_[i].position;
    // Rows are samples and columns are channels: position 900 with stride 8 and column 3 is
    // element 7203. Only the slope is applied, since a constant offset would cancel in the
    // difference below.
    const float pc =
        n.slope * static_cast<float>(analogue_[std::size_t{compression_positions_[k]} * analogue_stride_ + column]);
    const float pe =
        n.slope * static_cast<float>(analogue_[std::size_t{exhaust_positions_[k]} * analogue_stride_ + column]);
    pressures.push_back({pc, pe});
    LogEntry("%u: %s Compression: %f @ %u Exhaust: %f @ %u", static_cast<uint32_t>(k), n.name, pc,
             compression_positions_[k], pe, exhaust_positions_[k]);
    const float difference = std::fabs(pc - pe);
    // With a threshold of 0.5, pressures of 1.2 and 1.0 decide nothing, while 1.0 against 12.0 is
    // logged as out of sync. These lines only log; the result comes from DecideSync on the same
    // pairs.
    if (difference > daq_.tdc_delta_p) {
      if (pc < pe)
        LogEntry("OUT-OF-SYNC: %f > %f", difference, daq_.tdc_delta_p);
      else
        LogEntry("SYNC OK: %f > %f", difference, daq_.tdc_delta_p);
    } else {
      LogEntry("%u: %s delta pressure too low to determine sync", static_cast<uint32_t>(k), n.name);
    }
  }
  const SyncVerdict verdict = DecideSync(pressures, daq_.tdc_delta_p);
  // The logged threshold is an integer division, so 5 valid cylinders show 2.
  LogEntry("%u out of %u cylinders are out of sync (%u threshold)", verdict.out, verdict.valid, verdict.valid / 2);
  if (verdict.in_sync) LogEntry("Acquisition is in 720 degree sync");
  return verdict.in_sync;
}

// Turns the cycle just read into one that starts a revolution later. With P = 360, rows 360 to 719
// move to 0 to 359, and a fresh revolution fills 360 to 719. Analogue, digital and counter data
// must move together to stay aligned.
int32_t CrankAngleRun::MoveOneRevolution() {
  LogEntry("Acquisition is 360 degrees out-of-sync");
  LogEntry("Moving last 360 degrees of data back");
  const uint32_t P = ppr_;
  std::memmove(analogue_.data(), analogue_.data() + std::size_t{P} * analogue_stride_,
               std::size_t{P} * analogue_stride_ * sizeof(double));
  if (digital_stride_ != 0)
    std::memmove(digital_.data(), digital_.data() + std::size_t{P} * digital_stride_,
                 std::size_t{P} * digital_stride_ * sizeof(uint32_t));
  std::memmove(counter_.data(), counter_.data() + P, std::size_t{P} * sizeof(uint32_t));
  LogEntry("Acquiring another 360 degrees of data");

  if (!nidaqmx()) {
    // The counter runs on from the revolution just moved.
    const uint32_t first = read_offset_ + 2 * P;
    // With read_offset_ 0 and P = 360, the revolution kept covers 360 to 719, so the new counter
    // values start at 720.
    GenerateSimulated(P, P);
    std::fill(digital_.begin(), digital_.end(), 0u);
    FillSyntheticCounter(P, P, first, SimulatedSpeed(true));
    stamp_ = get_microseconds();
    last_segment_us_ = NowMicroseconds();
    return 0;
  }

  const bool several = tasks_.task_count > 1;
  uint32_t read = 0, short_task = 0;
  int32_t status = ReadAnalogue(P, P, &read, &stamp_, &short_task);
  if (IsReadProblem(status)) {
    in_sync_ = false;
    error_flags_ |= kCycleReadProblem;
  } else if (status < 0) {
    return status;
  } else if (read != P) {
    LogEntry(several ? "Did not acquire correct number of TDC sync analogue samples (%u verses expected %u) #9"
                     : "Did not acquire correct number of TDC sync analogue samples (%u verses expected %u) #7",
             read, P);
    in_sync_ = false;
  }
  if (in_sync_ && speed_task_ != nullptr) {
    uint32_t got = 0;
    if (daq_.speed_calculation == 1) {
      status = ReadCounter(speed_task_, static_cast<int32_t>(P), counter_.data() + P, P, &got);
      if (status < 0 && !IsCounterShortfall(status)) return status;
      if (got != P) {
        LogEntry("Did not acquire correct number of TDC sync counter samples (%u verses expected %u) #8", got, P);
        return kLostSync;
      }
      // P counts were moved and P were read, so the buffer again holds a full cycle.
      counter_samples_ = samples_per_cycle_;
    } else if (daq_.speed_calculation == 2) {
      // Source 2 refills the counter from element 0, not behind the moved half, and
      // counter_samples_ is just the number read now.
      status = ReadCounter(speed_task_, -1, counter_.data(), samples_per_cycle_, &got);
      if (status == DAQmxErrorSamplesNotYetAvailable)
        LogEntry("DAQmxReadCounterU32 returned DAQmxErrorSamplesNotYetAvailable.  samples_read = %u", got);
      else if (status == DAQmxErrorCounterOverflow)
        LogEntry("DAQmxReadCounterU32 returned DAQmxErrorCounterOverflow.  samples_read = %u", got);
      else if (status < 0)
        return status;
      counter_samples_ = got;
    }
  }
  if (digital_task_ != nullptr) {
    uint32_t got = 0;
    status = ReadDigital(P, P, &got);
    if (IsReadProblem(status)) {
      in_sync_ = false;
      error_flags_ |= kCycleReadProblem;
    } else if (status < 0) {
      return status;
    } else if (got != P) {
      LogEntry("Did not acquire correct number of digital samples (%u verses expected %u) #2", got, P);
    }
  }
  // Only the second revolution is generated, because the first already holds the rows moved above.
  if (daq_.simulate_real_daq) GenerateSimulated(P, P);
  return 0;
}

// Requires a full cycle in the buffers, in the right phase. Speeds are worked out and published
// before the samples are distributed.
void CrankAngleRun::DeliverFirstCycle() {
  const uint32_t S = samples_per_cycle_, G = segments_, n = segment_samples_;
  if (daq_.speed_calculation == 1) {
    // The window is the cycle's own segments.
    cycle_ticks_ = 0;
    for (uint32_t j = 0; j < G; ++j) {
      // Each segment is measured from its own first count to its last. With n = 180, segment 1
      // uses elements 180 and 359, which span 179 steps, so four segments add up to 716 steps and
      // not 719.
      window_[j] = SegmentTicks(counter_[j * n], counter_[(j + 1) * n - 1], counter_max_);
      cycle_ticks_ += window_[j];
    }
    // No ticks at all would mean dividing by zero, so the configured simulation speed and a fixed
    // tick count stand in.
    if (cycle_ticks_ > 0) {
      speed_ = static_cast<float>(constants_.k / static_cast<double>(cycle_ticks_));
    } else {
      speed_ = daq_.sim_speed;
      cycle_ticks_ = constants_.fixed_ticks;
    }
    // The cycle's raw counts are put at the start of the tick ring before the speeds are
    // published.
    std::copy(counter_.begin(), counter_.begin() + S, tick_ring_.begin());
    PublishSpeeds(S);
  } else {
    MeasureSpeed(counter_samples_);
    PublishSpeeds(counter_samples_);
  }
  daq_.sync_teeth = 0;
  daq_.buffer_load = 0.0f;
  Distribute(S, stamp_);
  CloseCycle(stamp_);
  segment_ = 0;
  daq_.segment = 0;
  daq_.segment_count.fetch_add(1);
  // The broadcast comes last, so that woken consumers find the cycle closed and the segment
  // counters already updated.
  BroadcastConsumers(&daq_);
}

}  // namespace kordal::acquisition
