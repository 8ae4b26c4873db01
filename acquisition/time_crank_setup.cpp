// Set-up of the time-to-crank-angle mode: from the checks to the started tasks.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "acquisition/pacing.h"
#include "acquisition/time_crank_run.h"
#include "daq/log_entry.h"
#include "daq/nidaqmx/driver_binding.h"
#include "daq/nidaqmx/ni_naming.h"
#include "util/log.h"

using kordal::daq::LogEntry;

namespace kordal::acquisition {

namespace {

// The step is in microseconds and the limit in milliseconds; the wait loop converts, so one step
// counts as 10 ms towards 10 s.
constexpr uint32_t kLowSpeedWaitStepUs = 10000;
constexpr uint32_t kLowSpeedWaitLimitMs = 10000;
// Samples per line, whatever the rate: at 100000 Hz the buffer holds 10 s.
constexpr uint32_t kDigitalInputBuffer = 1000000;
constexpr int32_t kTaskReserve = 4;  // DAQmx_Val_Task_Reserve

std::atomic<DAQLogPathSource> log_path_source{nullptr};

// True when the driver knows `channel` (without its leading slash) as an analogue input.
bool IsAnalogueInput(const char* channel) {
  // Has to come first, as the driver call below skips one character and would otherwise read past
  // the end of an empty name.
  if (channel == nullptr || channel[0] == '\0') return false;
  int32 configurations = 0;
  const int32_t status = DAQmxGetPhysicalChanAITermCfgs(channel + 1, &configurations);
  // A negative status is a driver error and counts as "not analogue", so an unknown name is later
  // treated as a digital line. Positive statuses are warnings and are accepted.
  return status >= 0 && configurations >= 1;
}

bool SameName(const char* a, const char* b) { return std::strncmp(a, b, 256) == 0; }

}  // namespace

void SetDAQLogPathSource(DAQLogPathSource source) { log_path_source.store(source); }

std::string DefaultDAQLogPath() {
  // The user's data folder, where the support upload looks for this file.
  std::string folder;
  // A variable that is set but empty counts as missing; otherwise the path would start at the root
  // folder. With neither variable the log goes under the working directory.
  if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && data[0] != '\0')
    folder = data;
  else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0')
    folder = std::string(home) + "/.local/share";
  else
    folder = ".";
  return folder + "/Meridel/KordalRT/Time_DAQ_Log.txt";
}

// The run keeps references into the thread's structures, so these must exist now and outlive it.
// The tracker gets a default setup only until BuildTables replaces it.
TimeCrankRun::TimeCrankRun(DAQThread& thread)
    : thread_(thread), daq_(*thread.daq()), file_(*thread.file()), events_(thread.events()), tracker_(TrackerSetup{}) {}

TimeCrankRun::~TimeCrankRun() {
  if (log_ != nullptr) std::fclose(log_);
  ReleaseTasks(&tasks_);
}

bool TimeCrankRun::triggered() const {
  // Only these types start the analogue tasks on a hardware edge. The 4+2 and 4-1 camshaft types
  // also use a camshaft signal, but their tasks start at once.
  const uint32_t t = daq_.trigger_type;
  return t == TRIGGER_DIGITAL || t == TRIGGER_1_PULSE_CAM_FIRST_REV || t == TRIGGER_1_PULSE_CAM_SECOND_REV;
}

void TimeCrankRun::OpenDebugLog() {
  if (daq_.create_daq_log_file != 1) return;
  const DAQLogPathSource source = log_path_source.load();
  const std::string path = source != nullptr ? source() : DefaultDAQLogPath();
  // Appending keeps the logs of earlier runs. An empty path or a failed open leaves log_ null, and
  // the run goes on without the debug log.
  log_ = path.empty() ? nullptr : std::fopen(path.c_str(), "a");
  if (log_ == nullptr) LogEntry("Failed to open DAQ debug log");
}

// The order of the stages matters: the checked constants feed the tables, the wheel geometry sets
// the channels' start positions, the analogue stage settles the rate, the sensors decide which
// digital lines are needed, and the time buffers need the rate and both column counts. The first
// negative status ends the set-up and is returned.
int32_t TimeCrankRun::SetUp() {
  daq_.daq_sub_state = CONFIGURING_CALCULATIONS;
  daq_.run_cycle_count = 0;
  daq_.resync_count = 0;
  daq_.daq_errors = 0;
  daq_.stop_count = 0;
  daq_.tooth_speed = 0.0f;
  daq_.sync_error = 0;
  daq_.wait_timeout = ConsumerWaitTimeout(std::max(daq_.timeout, static_cast<float>(daq_.time_buffer_size)));
  // Zero selects 3600 output samples per revolution, one every 0.1 degree.
  if (daq_.interpolated_resolution == 0) daq_.interpolated_resolution = 3600;
  OpenDebugLog();
  if (daq_.vendor != VENDOR_NIDAQMX) return kNotNIDAQmxHardware;
  if (int32_t status = CheckConfiguration(); status < 0) return status;
  if (int32_t status = BuildTables(); status < 0) return status;
  if (int32_t status = AllocateChannels(); status < 0) return status;
  if (int32_t status = ConfigureAnalogue(); status < 0) return status;
  FindSensors();
  if (int32_t status = ConfigureDigital(); status < 0) return status;
  // Listed only now because ConfigureDigital assigns the digital channels' daq_position. Digital
  // columns follow all the analogue ones in the time rings, hence the added total_channels.
  uint32_t c = 0;
  for (const DAQChannel* n : channels_) {
    if (n->input_type == INPUT_ANALOGUE)
      LogEntry("%15s (A): channel: %u daq_position: %u time_buffer[%u]", n->name, c, n->daq_position, n->daq_position);
    else
      LogEntry("%15s (D): channel: %u daq_position: %u time_buffer[%u]", n->name, c, n->daq_position,
               n->daq_position + tasks_.total_channels);
    ++c;
  }
  // Raised once both kinds of task are configured and before this thread waits for
  // ls_tasks_configured, its counterpart from the low-speed side.
  daq_.daq_tasks_configured = 1;
  daq_.daq_sub_state = FINAL_CONFIGURATION;
  if (int32_t status = AllocateTimeBuffers(); status < 0) return status;
  // At 100000 Hz the limits are 20000 and 1000 samples. They bound the reads sized by
  // NextReadSamples, and the first read takes the larger one.
  samples_200ms_ = static_cast<uint32_t>(rate_ / 1000.0 * 200.0);
  samples_10ms_ = static_cast<uint32_t>(rate_ / 1000.0 * 10.0);
  read_block_ = std::max(samples_200ms_, samples_10ms_);
  // A cycle has strokes / 2 revolutions of 60 s at 1 rpm. Four strokes, 100000 Hz and 4 segments
  // give 3,000,000 samples; dividing by the engine speed gives the samples of a segment at that
  // speed.
  segment_samples_1rpm_ =
      static_cast<float>(strokes_) * static_cast<float>(rate_) * 60.0f * 0.5f / static_cast<float>(segments_);
  WaitForLowSpeedTasks();
  return StartTasks();
}

int32_t TimeCrankRun::CheckConfiguration() {
  gap_ = MakeGapWindow(daq_.trigger_type);
  resolution_ = daq_.encoder_resolution;
  strokes_ = daq_.engine.number_of_strokes;
  segments_ = daq_.segments_per_cycle;
  ring_length_ = daq_.cycles + daq_.buffer_cycles;
  // The last condition guarantees at least one tooth position per segment: 60 positions and four
  // strokes allow up to 120 segments. The zero checks protect the divisions by segments_ and
  // resolution_ further on.
  if (resolution_ == 0 || segments_ == 0 || (strokes_ != 2 && strokes_ != 4) || daq_.time_buffer_size == 0 ||
      ring_length_ == 0 || segments_ > resolution_ * strokes_ / 2) {
    LogEntry("Invalid DAQ configuration: resolution, segments, strokes, buffer size, and cycle count are inconsistent");
    return kConfigurationError;
  }
  revolutions_ = strokes_ / 2;
  positions_per_cycle_ = resolution_ * revolutions_;
  // The minimum stops the unsigned subtraction from wrapping when the wheel has fewer positions
  // than the gap has missing teeth. A 60 - 2 wheel on a four-stroke engine has 58 * 2 = 116
  // physical teeth per cycle.
  physical_teeth_ = (resolution_ - std::min(gap_.missing_teeth, resolution_)) * revolutions_;
  ppr_ = daq_.interpolated_resolution;
  cycle_samples_ = ppr_ * revolutions_;
  // Integer division, so a remainder is dropped. 120 positions in 4 segments give 30 each, and the
  // maximum adds the missing teeth of every revolution in the cycle: 30 + 2 * 4 / 2 = 34.
  teeth_per_segment_ = positions_per_cycle_ / segments_;
  max_segment_teeth_ = teeth_per_segment_ + gap_.missing_teeth * strokes_ / 2;
  // Milliseconds at 1 rpm, to be divided by a speed or a duration: four strokes are two
  // revolutions, 120000 ms, and each of 4 segments takes 30000 ms.
  cycle_period_1rpm_ = strokes_ * 30000.0;
  segment_period_1rpm_ = strokes_ * 1000.0 * 30.0 / segments_;
  // The correction angle expressed in segments: with 4 segments on four strokes there are 2 per
  // revolution, so 180 degrees makes 1.0.
  correction_segments_ = daq_.xcp_correction_angle * (static_cast<double>(segments_) / strokes_ * 2.0) / 360.0;

  // Added in 64 bits so that two large counts can't wrap round to a total that happens to match
  // the list.
  const uint64_t counted = uint64_t{daq_.digital_count} + daq_.analogue_count;
  if (counted > UINT32_MAX) {
    LogEntry("Invalid DAQ channel counts");
    return kConfigurationError;
  }
  uint32_t c = 0;
  for (DAQChannel* n = daq_.daq_channels; n != nullptr; n = n->next, ++c) {
    if (n->samples_per_cycle == 0) {
      LogEntry("DAQ channel %u has zero samples per cycle", c);
      return kConfigurationError;
    }
  }
  // The list itself decides: it must hold exactly the digital and analogue channels counted, or
  // the run ends before anything is allocated per channel.
  if (c != counted) {
    LogEntry("Mismatch between DAQ channel counts and channel list");
    return kConfigurationError;
  }
  return 0;
}

int32_t TimeCrankRun::BuildTables() {
  wheel_ = MakeWheelGeometry(resolution_, daq_.trigger_tdc_offset, gap_.missing_teeth, ppr_, strokes_);
  try {
    segment_size_.assign(segments_, teeth_per_segment_);
    segment_tooth_.resize(segments_);
    teeth_ = MakeToothTable(resolution_, ppr_);
    // At least one entry, so that the period ring isn't empty even when the gap takes up the whole
    // wheel.
    periods_.assign(std::max(physical_teeth_, 1u), 0.0);
    segment_durations_.assign(segments_, 0.0);
  } catch (const std::bad_alloc&) {
    kordal::log::ReportAllocationFailure(LOG_WARNING);
    return kInsufficientMemory;
  }
  for (uint32_t s = 0; s < segments_; ++s) {
    // The tooth that closes segment s, numbered within one revolution. With 60 positions, 30 per
    // segment and 4 segments the list is 30, 0, 30, 0, so a tooth number alone doesn't tell the
    // two revolutions apart.
    segment_tooth_[s] = ((s + 1) * teeth_per_segment_) % resolution_;
    LogEntry("Segment Tooth %u: %u", s, segment_tooth_[s]);
  }
  if (!teeth_.adjusted) {
    LogEntry("No adjustment required for %u teeth", ppr_);
  } else {
    // A wrong total is only logged; the run continues with the table as it is.
    if (teeth_.sum != ppr_) LogEntry("Error in tooth adjustment calculation");
    LogEntry("Adjusted tooth start and size for %u teeth", teeth_.sum);
  }
  LogEntry("Maximum segment size: %u teeth", max_segment_teeth_);

  TrackerSetup setup;
  setup.resolution = resolution_;
  setup.trigger_type = daq_.trigger_type;
  const uint32_t t = daq_.trigger_type;
  setup.camshaft = t == TRIGGER_4_MINUS_1_CAM || t == TRIGGER_4_PLUS_2_CAM || t == TRIGGER_1_PULSE_CAM_FIRST_REV ||
                   t == TRIGGER_1_PULSE_CAM_SECOND_REV;
  setup.extra_single_gap = daq_.triple_gap_sync != 0;
  setup.extra_double_gaps = daq_.double_gap_sync != 0;
  setup.gap = gap_;
  setup.wheel = wheel_;
  // The tracker takes its gap windows and geometry here, so gap_ and wheel_ must be final by now.
  tracker_ = ToothTracker(setup);
  // Not tracking yet: the first block starts with the resync reset.
  tracker_.Resync(0);
  camshaft_ = setup.camshaft;
  return 0;
}

int32_t TimeCrankRun::AllocateChannels() {
  // Fixes the channel order for the run: index c means the same channel in channels_, rings_,
  // streams_, weights_, start_positions_ and the file's channel list.
  for (DAQChannel* n = daq_.daq_channels; n != nullptr; n = n->next) channels_.push_back(n);
  const auto count = static_cast<uint32_t>(channels_.size());
  try {
    ring_sizes_.assign(count, 0);
    rings_.resize(count);
    for (auto& ring : rings_) ring.assign(std::size_t{2} * cycle_samples_, 0.0f);
    streams_.resize(count);
    start_positions_.resize(count);
    // Room for a whole revolution of output samples plus one for every channel, more than a single
    // tooth position can hold.
    interpolated_.resize(std::size_t{ppr_ + 1} * std::max(count, 1u));
  } catch (const std::bad_alloc&) {
    kordal::log::ReportAllocationFailure(LOG_WARNING);
    return kInsufficientMemory;
  }
  for (uint32_t c = 0; c < count; ++c) {
    // Zero or below for offsets that aren't negative: with P 3600, a TDC sample offset of 30 and a
    // channel offset of 120 degrees the stream starts at -30 - 1200 = -1230, so its first samples
    // lie before the start of the cycle.
    const int64_t position = -static_cast<int64_t>(wheel_.tdc_sample_offset) -
                             static_cast<int64_t>(static_cast<float>(ppr_) * channels_[c]->tdc_offset / 360.0f);
    start_positions_[c] = position;
    LogEntry("Channel %u: buffer_pos = %d", c, static_cast<int32_t>(position));
  }
  daq_.daq_sub_state = CONFIGURING_ABSCISSA;
  bool out_of_memory = false;
  // Must precede the loop below, which copies the ring sizes, the templates and the weights into
  // the streams.
  if (!thread_.BuildReferenceTemplates(ring_sizes_.data(), ppr_, &out_of_memory, &weights_))
    return out_of_memory ? kInsufficientMemory : kConfigurationError;
  for (uint32_t c = 0; c < count; ++c) {
    DAQChannel& n = *channels_[c];
    ChannelStream& s = streams_[c];
    s.slot = c;
    s.position = c;
    s.reference = n.reference_template;
    // Points into weights_, as s.ring does into rings_, so neither may be resized while the
    // streams are in use. Null marks a channel whose samples fall on the pulses.
    s.weight = c < weights_.size() && !weights_[c].empty() ? weights_[c].data() : nullptr;
    s.filter = n.filter;
    s.slope = n.slope;
    s.offset = n.offset;
    s.samples_per_cycle = n.samples_per_cycle;
    s.ring = rings_[c].data();
    s.buffer_pos = s.initial_pos = start_positions_[c];
    s.ring_size = ring_sizes_[c];
    // The file may have fewer channels than the acquisition; the surplus streams keep their
    // default data pointers.
    if (c < file_.number_of_channels) {
      s.data = file_.channels[c].data;
      s.cycle_duration = file_.channels[c].cycle_duration;
    }
    if (n.type == CHANNEL_CYLPR) ++pressure_count_;
  }
  // Only a warning: the run goes on without a pressure channel. One trigger type is exempt from
  // it.
  if (pressure_count_ == 0 && daq_.trigger_type != TRIGGER_BOSCH_QUICK_START)
    events_.PostPopupMessage("Could not find any cylinder pressure channels to determine 720 degree sync",
                             kIconWarning);
  return 0;
}

int32_t TimeCrankRun::ConfigureAnalogue() {
  daq_.daq_sub_state = CONFIGURING_DAQ;
  daq_.samples_per_cycle = 1;
  // Set before the call, so the flag also holds when the configuration fails part of the way.
  tasks_made_ = true;
  int32_t status = ConfigureTasks(daq_, &tasks_);
  if (status < 0) return status;
  // The lower of the rate the tasks allow and the user's maximum, cut to whole hertz. All tasks,
  // ring lengths and times below use this one value.
  const float proposed = std::min(tasks_.sample_rate, static_cast<float>(daq_.max_sample_rate));
  rate_ = proposed > 0.0f ? static_cast<uint32_t>(proposed) : 0;
  // time_length_ has 32 bits, so the product is tested in 64: at 1 MHz a buffer of 4294 s still
  // fits and 4295 s doesn't.
  if (rate_ == 0 || uint64_t{rate_} * daq_.time_buffer_size > UINT32_MAX) {
    LogEntry("Invalid DAQ acquisition rate or time buffer size");
    return kConfigurationError;
  }
  ms_per_sample_ = 1000.0 / rate_;
  time_length_ = rate_ * daq_.time_buffer_size;
  filter_ready_ = Initialise_Filter(&filter_);
  // The filter setting is in microseconds and the result is rounded down: 55 at 100000 Hz gives 5
  // samples.
  glitch_samples_ = static_cast<uint32_t>(std::floor(static_cast<float>(rate_) * daq_.crank_glitch_filter * 0.000001f));
  time_enabled_ = daq_.cold_start_recording == 1;
  time_recording_ = time_enabled_;
  time_channel_length_ = time_enabled_ ? rate_ * daq_.cold_start_time_buffer : 0;
  // The samples a gap lasts at 5 rpm: 60 positions then pass at 5 per second, 20000 samples each
  // at 100000 Hz, and two missing teeth make it 60000.
  longest_gap_ = static_cast<uint32_t>(rate_ / (resolution_ * 5.0 / 60.0) * (gap_.missing_teeth + 1));
  uint32_t smallest = 0;
  for (const DAQChannel* n : channels_)
    for (uint32_t b = 0; b < n->abscissa.number_of_blocks; ++b)
      if (n->abscissa.resolution != nullptr && n->abscissa.resolution[b] > 0 &&
          (smallest == 0 || n->abscissa.resolution[b] < smallest))
        smallest = n->abscissa.resolution[b];
  // The speed at which one time sample spans the finest channel step. A smallest step of 1 with
  // minimum_resolution 3600 is 0.1 degree; at 100000 Hz that is 10000 degrees per second, and
  // dividing by 6 gives 1666 rpm.
  const uint32_t max_speed =
      daq_.minimum_resolution == 0
          ? 0
          : static_cast<uint32_t>(static_cast<double>(smallest) * 360.0 / daq_.minimum_resolution * rate_ / 6.0);
  daq_.max_engine_speed = max_speed;
  LogEntry("Maximum engine speed: %u RPM", max_speed);

  try {
    task_reads_.resize(tasks_.task_count);
    task_offsets_.resize(tasks_.task_count);
    uint32_t offset = 0;
    for (uint32_t k = 0; k < tasks_.task_count; ++k) {
      // One second of scans per task. The offset is the task's first column in the combined scan,
      // so tasks of 8 and 4 channels begin at columns 0 and 8.
      task_reads_[k].assign(std::size_t{rate_} * tasks_.channels_per_task[k], 0.0);
      task_offsets_[k] = offset;
      offset += tasks_.channels_per_task[k];
    }
  } catch (const std::bad_alloc&) {
    kordal::log::ReportAllocationFailure(LOG_WARNING);
    return kInsufficientMemory;
  }
  if (tasks_.task_count > 0) {
    status = ni_find_device_in_task(tasks_.tasks[0], "ai/StartTrigger", start_trigger_, sizeof start_trigger_);
    if (status < 0) return status;
  }
  for (uint32_t k = 0; k < tasks_.task_count; ++k) {
    char name[30];
    std::snprintf(name, sizeof name, "KordalRT_daq_%u", k);
    LogEntry("Configuring task %u: %s", k, name);
    const uint32_t width = tasks_.channels_per_task[k];
    LogEntry("Configuring analogue sample clock rate to %u Hz with %u samples", rate_, rate_ * width);
    TaskHandle task = tasks_.tasks[k];
    status = DAQmxCfgSampClkTiming(task, "", rate_, static_cast<int32>(daq_.clock_edge), DAQmx_Val_ContSamps,
                                   uint64_t{rate_} * width);
    if (status < 0) return status;
    if (triggered()) {
      // Only the first task waits for the external trigger; the others start on the rising edge of
      // its start trigger, which keeps them together.
      const char* source = k == 0 ? daq_.trigger_channel : start_trigger_;
      const int32 edge = k == 0 ? static_cast<int32>(daq_.trigger_edge) : DAQmx_Val_Rising;
      LogEntry("Trigger: %s", source);
      if ((status = DAQmxCfgDigEdgeStartTrig(task, source, edge)) < 0) return status;
    } else {
      LogEntry("Trigger: None");
    }
    LogEntry("Buffer size: %u", static_cast<uint32_t>(tasks_.buffer_sizes[k]));
    // Comes after the sample clock timing, as it replaces the buffer size the driver derives from
    // that call.
    if ((status = DAQmxCfgInputBuffer(task, static_cast<uInt32>(tasks_.buffer_sizes[k]))) < 0) return status;
  }
  for (uint32_t k = 0; k < tasks_.task_count; ++k) {
    LogEntry("Committing DAQ task %u...", k);
    // Reserving claims the hardware now, so a conflict with another task shows up in the set-up
    // and not at the start.
    if ((status = DAQmxTaskControl(tasks_.tasks[k], kTaskReserve)) < 0) return status;
  }
  return 0;
}

void TimeCrankRun::FindSensors() {
  daq_.daq_sub_state = CONFIGURING_CRANK_SENSOR;
  // Fallback switching levels; a matching analogue channel found below replaces them with its own.
  cps_.SetDefaults(0.1, -0.1);
  cid_.SetDefaults(0.66, 0.33);
  cps_.adaptive = daq_.adaptive_crank_thresholds != 0;
  cid_.adaptive = daq_.adaptive_cam_thresholds != 0;
  cps_digital_ = !IsAnalogueInput(daq_.clock_channel);
  cid_digital_ = !IsAnalogueInput(daq_.trigger_channel);
  // The sensors' names carry a leading slash; a channel's physical name may or may not.
  auto matches = [](const DAQChannel& n, const char* sensor) {
    // Accepts "/Dev1/ai0" for a channel named with or without the slash. The empty-name test keeps
    // unnamed sensors from matching unnamed channels.
    return sensor[0] != '\0' && (SameName(n.physical_channel, sensor) || SameName(n.physical_channel, sensor + 1));
  };
  for (DAQChannel* n : channels_) {
    if (n->input_type != INPUT_ANALOGUE) continue;
    // The first match wins, since the column is no longer negative afterwards. A channel taken as
    // the crank sensor isn't considered for the camshaft.
    if (cps_column_ < 0 && matches(*n, daq_.clock_channel)) {
      cps_column_ = static_cast<int32_t>(n->daq_position);
      cps_.SetDefaults(n->digital.set_high, n->digital.clear_low);
      LogEntry("CPS: %s (channel %u)", n->physical_channel, n->daq_position);
    } else if (cid_column_ < 0 && matches(*n, daq_.trigger_channel)) {
      cid_column_ = static_cast<int32_t>(n->daq_position);
      cid_.SetDefaults(n->digital.set_high, n->digital.clear_low);
      LogEntry("CID: %s (channel %u)", n->physical_channel, n->daq_position);
    }
  }
  // cam_status becomes 0 without a camshaft, 1 for an analogue channel, 2 for a digital line and 3
  // when the analogue channel is missing; ConfigureDigital adds a camshaft line only for 2.
  if (camshaft_) {
    if (cid_column_ >= 0) {
      if (cid_digital_) LogEntry("Something is not right: Found analogue cam channel but trigger channel is digital");
      LogEntry("Camshaft: Analogue channel %u", static_cast<uint32_t>(cid_column_));
      daq_.cam_status = 1;
      cid_digital_ = false;
    } else if (cid_digital_) {
      LogEntry("Camshaft: %s", daq_.trigger_channel);
      daq_.cam_status = 2;
    } else {
      LogEntry("Camshaft: Failed to find analogue channel");
      daq_.cam_status = 3;
    }
  } else {
    LogEntry("Camshaft: None");
    daq_.cam_status = 0;
  }
  // A channel found in the list outweighs the driver's answer, so the crank is then read from its
  // scan column and gets no digital line.
  if (cps_column_ >= 0) {
    if (cps_digital_) LogEntry("Something is not right: Found analogue crank channel but clock channel is digital");
    LogEntry("Clock: Analogue channel %u", static_cast<uint32_t>(cps_column_));
    cps_digital_ = false;
  } else if (cps_digital_) {
    LogEntry("Clock: %s", daq_.clock_channel);
  } else {
    LogEntry("Clock: Failed to find analogue channel");
  }
}

int32_t TimeCrankRun::ConfigureDigital() {
  const bool cid_line = camshaft_ && cid_digital_ && daq_.cam_status == 2;
  auto is_clock = [&](const DAQChannel& n) {
    return cps_digital_ && SameName(n.physical_channel, daq_.clock_channel + 1);
  };
  auto is_cam = [&](const DAQChannel& n) { return cid_line && SameName(n.physical_channel, daq_.trigger_channel + 1); };
  // A listed channel that is also the crank or camshaft sensor shares that sensor's line and isn't
  // counted again: both sensors digital plus three channels, one of them the clock, need 4 lines.
  digital_lines_ = (cps_digital_ ? 1 : 0) + (cid_line ? 1 : 0);
  for (const DAQChannel* n : channels_)
    if (n->input_type != INPUT_ANALOGUE && !is_clock(*n) && !is_cam(*n)) ++digital_lines_;
  daq_.daq_sub_state = CONFIGURING_TASKS;
  // digital_task_ stays null here, and StartTasks then skips it.
  if (digital_lines_ == 0) {
    LogEntry("No digital task required");
    return 0;
  }
  LogEntry("Configuring task: KordalRT_digital");
  char source[256] = "OnboardClock";
  if (tasks_.task_count > 0) {
    char engine[16] = {};
    ni_get_timing_engine(tasks_.tasks[0], engine);
    LogEntry("Timing engine: %s", engine);
    // With analogue tasks present the digital task takes its clock from the first one's timing
    // engine, so that both sample in step. Without them it runs on the onboard clock.
    kordal::daq::FillClockPattern(daq_.sample_clock_pattern, engine, source, sizeof source);
  }
  LogEntry("Counter Source: %s", source);
  int32_t status = DAQmxCreateTask("KordalRT_digital", &digital_task_);
  if (status < 0) return status;
  uint32_t line = 0;
  if (cps_digital_) {
    LogEntry("Digital Clock: %s", daq_.clock_channel);
    if ((status = DAQmxCreateDIChan(digital_task_, daq_.clock_channel, "", DAQmx_Val_ChanPerLine)) < 0) return status;
    ++line;
  }
  // Lines are numbered in the order they are created: the crank first if digital, then the
  // camshaft, then the remaining channels. This value must follow that order.
  cid_line_ = cps_digital_ ? 1 : 0;
  if (cid_line) {
    LogEntry("Digital Camshaft: %s", daq_.trigger_channel);
    if ((status = DAQmxCreateDIChan(digital_task_, daq_.trigger_channel, "", DAQmx_Val_ChanPerLine)) < 0) return status;
    ++line;
  }
  for (DAQChannel* n : channels_) {
    if (n->input_type == INPUT_ANALOGUE) continue;
    if (is_clock(*n)) {
      LogEntry("Digital Channel: %s ignored as same as clock channel (%s)", n->physical_channel, daq_.clock_channel);
      n->daq_position = 0;
    } else if (is_cam(*n)) {
      LogEntry("Digital Channel: %s ignored as same as cam channel (%s)", n->physical_channel, daq_.trigger_channel);
      n->daq_position = cid_line_;
    } else {
      LogEntry("Digital Channel: %s", n->physical_channel);
      if ((status = DAQmxCreateDIChan(digital_task_, n->physical_channel, "", DAQmx_Val_ChanPerLine)) < 0)
        return status;
      // Counted up only after the line has been created, so daq_position is the channel's column
      // in the digital scan.
      n->daq_position = line++;
    }
  }
  const bool onboard = std::strcmp(source, "OnboardClock") == 0;
  status = DAQmxCfgSampClkTiming(digital_task_, onboard ? nullptr : source, rate_, DAQmx_Val_Rising,
                                 DAQmx_Val_ContSamps, rate_);
  if (status < 0) return status;
  LogEntry("DAQmxCfgInputBuffer: %u samples", kDigitalInputBuffer);
  if ((status = DAQmxCfgInputBuffer(digital_task_, kDigitalInputBuffer)) < 0) return status;
  LogEntry("Committing Digital task...");
  return DAQmxTaskControl(digital_task_, kTaskReserve);
}

int32_t TimeCrankRun::AllocateTimeBuffers() {
  const uint32_t analogue = tasks_.total_channels;
  try {
    time_rings_.resize(std::size_t{analogue} + digital_lines_);
    for (auto& ring : time_rings_) ring.assign(time_length_, 0.0f);
    crank_state_ring_.assign(time_length_, 0);
    if (camshaft_) cam_state_ring_.assign(time_length_, 0);
    // One second of scans. With no analogue channels one column is still allocated, so the pointer
    // published below refers to real memory.
    scan_.assign(std::size_t{rate_} * std::max(analogue, 1u), 0.0);
    crank_levels_.assign(rate_, 0);
    cam_levels_.assign(rate_, 0);
    level_trace_.assign(rate_, 0);
    digital_.assign(std::size_t{rate_} * std::max(digital_lines_, 1u), 0);
  } catch (const std::bad_alloc&) {
    kordal::log::ReportAllocationFailure(LOG_WARNING);
    return kInsufficientMemory;
  }
  // Other users see the scans through this pointer, so scan_ must not be reallocated while they
  // do.
  daq_.ai_scan_buffer.store(scan_.data());
  time_index_.resize(channels_.size());
  for (std::size_t c = 0; c < channels_.size(); ++c) {
    const DAQChannel& n = *channels_[c];
    time_index_[c] = n.input_type == INPUT_ANALOGUE ? n.daq_position : n.daq_position + analogue;
    // Keeps a position outside the rings from being used as an index; UINT32_MAX marks the channel
    // as having no data.
    if (time_index_[c] >= time_rings_.size()) time_index_[c] = UINT32_MAX;  // no column: not sampled
  }
  return 0;
}

void TimeCrankRun::WaitForLowSpeedTasks() {
  uint32_t waited = 0;
  while (daq_.ls_tasks_configured == 0) {
    // Running out of time isn't an error: the tasks are started all the same. The time is the sum
    // of the steps asked for, not a clock reading.
    if (waited > kLowSpeedWaitLimitMs) {
      LogEntry("Timed out waiting for LS DAQ tasks to be configured, starting synchronization loop");
      return;
    }
    SleepMicroseconds(kLowSpeedWaitStepUs);
    waited += kLowSpeedWaitStepUs / 1000;
  }
  LogEntry("LS DAQ tasks configured, starting synchronization loop (%u ms)", waited);
}

int32_t TimeCrankRun::StartTasks() {
  daq_.daq_sub_state = STARTING_TASKS;
  // Drops a request left from before the start, so the read loop doesn't resync because of it.
  daq_.resync_request = 0;
  cycle_counter_ = 0;
  SleepMicroseconds(100000);
  int32_t status = 0;
  // The digital task goes first: when it is clocked by the analogue tasks it must be waiting
  // before their first sample, or its scans would lag behind theirs.
  if (digital_task_ != nullptr && (status = DAQmxStartTask(digital_task_)) < 0) return status;
  SleepMicroseconds(100000);
  for (uint32_t k = 0; k < tasks_.task_count; ++k)
    if ((status = DAQmxStartTask(tasks_.tasks[k])) < 0) return status;
  SleepMicroseconds(100000);
  daq_.daq_sub_state = SEARCHING_FOR_FIRST_EDGE;
  // Reported only after every task has started; a failure above returns with the status unchanged.
  daq_.daq_status.exchange(DAQ_RUNNING);
  return 0;
}

}  // namespace kordal::acquisition
