// Crank-angle acquisition, first phase: checks, run constants, buffers and tasks.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>
#include <string>
#include <vector>

#include "acquisition/crank_angle_run.h"
#include "acquisition/hand_over.h"
#include "acquisition/pacing.h"
#include "acquisition/reference_templates.h"
#include "analysis/lookups.h"
#include "daq/log_entry.h"
#include "daq/nidaqmx/driver_binding.h"
#include "daq/nidaqmx/ni_naming.h"
#include "util/log.h"

using kordal::daq::LogEntry;

namespace kordal::acquisition {

namespace {

constexpr double kSimulatedTimebase = 20e6;
constexpr uint32_t kSimulatedMaxEngineSpeed = 25000;
constexpr uint32_t kSpeedTaskBuffer = 1000000;
constexpr uint32_t kCDMTaskBuffer = 100000;
constexpr uint32_t kLowSpeedWaitStepUs = 10000;
constexpr uint32_t kLowSpeedWaitSteps = 1000;  // 10 s
constexpr uint32_t kDeviceNameLength = 256;

int32_t ReadWaitMode(uint32_t code) {
  switch (code) {
    case 1: return DAQmx_Val_WaitForInterrupt;
    case 2: return DAQmx_Val_Poll;
    case 3: return DAQmx_Val_Yield;
    case 4: return DAQmx_Val_Sleep;
    default: return 0;
  }
}

int32_t TransferMechanism(int32_t code) {
  switch (code) {
    case 1: return DAQmx_Val_DMA;
    case 2: return DAQmx_Val_Interrupts;
    case 3: return DAQmx_Val_ProgrammedIO;
    case 4: return DAQmx_Val_USBbulk;
    default: return 0;
  }
}

uint32_t DigitalInputCount(const std::vector<DAQChannel*>& channels) {
  uint32_t digital = 0;
  for (const DAQChannel* n : channels)
    if (n->input_type != INPUT_ANALOGUE) ++digital;
  return digital;
}

void FindSampleClock(TaskHandle task, const char* pattern, char* engine, char* sample_clock, std::size_t size) {
  ni_get_timing_engine(task, engine);
  kordal::daq::FillClockPattern(pattern, engine, sample_clock, size);
}

// Where the master timebase goes: the terminal the engine-speed counter counts, and its rate.
struct MasterTimebase {
  const NITaskSet& tasks;
  uint32_t master;
  const char* device;  // the master task's device
  char* source;
  std::size_t size;
  double* rate;
};

void UseTerminal(const MasterTimebase& t, const char* name, double rate) {
  const std::string text = std::string("/") + t.device + "/" + name;
  std::snprintf(t.source, t.size, "%s", text.c_str());
  *t.rate = rate;
}

template <typename Call>
int32_t ForOtherTasks(const MasterTimebase& t, Call&& call) {
  for (uint32_t k = 0; k < t.tasks.task_count; ++k)
    if (k != t.master)
      if (int32_t s = call(t.tasks.tasks[k]); s < 0) return s;
  return 0;
}

// E and S series: the other tasks run on the master task's own timebase.
int32_t ShareMasterTimebase(const MasterTimebase& t) {
  TaskHandle master_task = t.tasks.tasks[t.master];
  float64 rate = 0;
  int32_t status = DAQmxGetMasterTimebaseSrc(master_task, t.source, static_cast<uint32_t>(t.size));
  if (status < 0) return status;
  if ((status = DAQmxGetMasterTimebaseRate(master_task, &rate)) < 0) return status;
  *t.rate = rate;
  return ForOtherTasks(t, [&](TaskHandle task) {
    int32_t s = DAQmxSetMasterTimebaseSrc(task, t.source);
    return s < 0 ? s : DAQmxSetMasterTimebaseRate(task, rate);
  });
}

// M series on PCI: the other tasks lock to the master's onboard reference clock.
int32_t ShareOnboardReferenceClock(const MasterTimebase& t) {
  TaskHandle master_task = t.tasks.tasks[t.master];
  float64 rate = 0;
  int32_t status = DAQmxSetRefClkSrc(master_task, "OnboardClock");
  if (status < 0) return status;
  if ((status = DAQmxGetRefClkSrc(master_task, t.source, static_cast<uint32_t>(t.size))) < 0) return status;
  if ((status = DAQmxGetRefClkRate(master_task, &rate)) < 0) return status;
  *t.rate = rate;
  return ForOtherTasks(t, [&](TaskHandle task) {
    int32_t s = DAQmxSetRefClkSrc(task, t.source);
    return s < 0 ? s : DAQmxSetRefClkRate(task, rate);
  });
}

// M series on PXI: every task locks to the chassis clock.
int32_t UsePXIClock(const MasterTimebase& t) {
  std::snprintf(t.source, t.size, "%s", "PXI_Clk10");
  *t.rate = 10e6;
  int32_t status = 0;
  for (uint32_t k = 0; k < t.tasks.task_count; ++k) {
    if ((status = DAQmxSetRefClkSrc(t.tasks.tasks[k], "PXI_Clk10")) < 0) return status;
    if ((status = DAQmxSetRefClkRate(t.tasks.tasks[k], 10e6)) < 0) return status;
  }
  return status;
}

int32_t ShareXSeriesTimebase(const MasterTimebase& t) {
  TaskHandle master_task = t.tasks.tasks[t.master];
  char reference[kDeviceNameLength] = {};
  float64 rate = 0;
  int32_t status = DAQmxGetRefClkSrc(master_task, reference, sizeof reference);
  if (status < 0) return status;
  if ((status = DAQmxGetRefClkRate(master_task, &rate)) < 0) return status;
  UseTerminal(t, "100MHzTimebase", 100e6);
  return ForOtherTasks(t, [&](TaskHandle task) {
    int32_t s = DAQmxSetRefClkSrc(task, t.source);
    return s < 0 ? s : DAQmxSetRefClkRate(task, 100e6);
  });
}

int32_t ChooseMSeriesTimebase(const MasterTimebase& t, int32_t bus, int32_t status) {
  if (bus == DAQmx_Val_PCI || bus == DAQmx_Val_PCIe) {
    if (t.tasks.task_count != 1) return ShareOnboardReferenceClock(t);
    UseTerminal(t, "80MHzTimebase", 80e6);
  } else if (bus == DAQmx_Val_PXI || bus == DAQmx_Val_PXIe) {
    return UsePXIClock(t);
  } else {
    UseTerminal(t, "80MHzTimebase", 80e6);
  }
  return status;
}

// The timebase the engine-speed counter counts, by the master device's family; the status is
// handed on unchanged where no driver call is needed.
int32_t ChooseMasterTimebase(const MasterTimebase& t, int32_t category, int32_t bus, int32_t status) {
  switch (category) {
    case DAQmx_Val_CompactDAQ:
    case DAQmx_Val_CompactDAQChassis:
    case DAQmx_Val_CSeriesModule: UseTerminal(t, "80MHzTimebase", 80e6); break;
    case DAQmx_Val_ESeriesDAQ:
    case DAQmx_Val_SSeriesDAQ:
      if (t.tasks.task_count != 1) return ShareMasterTimebase(t);
      UseTerminal(t, "20MHzTimebase", 20e6);
      break;
    case DAQmx_Val_MSeriesDAQ: return ChooseMSeriesTimebase(t, bus, status);
    case DAQmx_Val_XSeriesDAQ: return ShareXSeriesTimebase(t);
    case DAQmx_Val_Category16182: UseTerminal(t, "100MHzTimebase", 100e6); break;
    default:
      UseTerminal(t, "80MHzTimebase", 80e6);
      LogEntry("Unable to determine master clock name and rate");
      break;
  }
  return status;
}

}  // namespace

CrankAngleRun::CrankAngleRun(DAQThread& thread)
    : thread_(thread), daq_(*thread.daq()), file_(*thread.file()), events_(thread.events()) {}

CrankAngleRun::~CrankAngleRun() {
  ClearTasks();
  if (filter_ready_) Free_Filter(&filter_);
}

void CrankAngleRun::Run() {
  int32_t result = SetUp();
  bool normal = false;
  if (result >= 0) {
    daq_.current_ring_cycle = 0;
    daq_.daq_sub_state = VENDOR_CONFIG_COMPLETE;
    // A go-offline request that came during the set-up stands.
    uint32_t status = daq_.daq_status.load();
    while (status != DAQ_FINISHING && !daq_.daq_status.compare_exchange_weak(status, DAQ_RUNNING)) {
    }
    bool first = true;
    for (;;) {
      result = SynchronisationAttempt(first);
      first = false;
      if (result < 0) break;
      if (!finishing_ && in_sync_) {
        result = ReadLoop();
        if (result < 0) break;
      }
      if (finishing_) {
        normal = true;
        break;
      }
    }
  }
  End(normal ? last_status_ : result, normal);
}

int32_t CrankAngleRun::CheckConfiguration() {
  daq_.daq_sub_state = DAQ_THREAD_STARTED;
  strokes_ = daq_.engine.number_of_strokes;
  segments_ = daq_.segments_per_cycle;
  ring_length_ = daq_.cycles + daq_.buffer_cycles;
  if (daq_.encoder_resolution == 0 || segments_ == 0 || strokes_ == 0 || ring_length_ == 0) {
    LogEntry("Invalid DAQ configuration: resolution, segments, strokes, and cycle count must be non-zero");
    return kConfigurationError;
  }

  switch (daq_.vendor) {
    case VENDOR_NIDAQMX:
      if (!daq_.nidaqmx_loaded) {
        LogEntry("NIDAQmx DLL is not loaded, changing to simulated");
        daq_.vendor = VENDOR_SIMULATED;
      }
      break;
    case VENDOR_MEASUREMENT_COMPUTING:
      // No Measurement Computing library is ever bound here.
      LogEntry("Measurement Computing DLL is not loaded, changing to simulated");
      daq_.vendor = VENDOR_SIMULATED;
      break;
    case VENDOR_SIMULATED: break;
    default:
      LogEntry("Unsupported DAQ vendor.  Changing to simulated DAQ");
      daq_.vendor = VENDOR_SIMULATED;
      break;
  }

  daq_.wait_timeout = ConsumerWaitTimeout(daq_.timeout);
  filter_ready_ = Initialise_Filter(&filter_);

  file_resolution_ = Get_Crank_Resolution(&file_);
  if (simulated() && daq_.clock_interpolate == 1) {
    ppr_ = file_resolution_ / SimulatedResolutionDivisor(file_resolution_);
    missing_teeth_ = SimulatedMissingTeeth(daq_.trigger_type);
  } else {
    ppr_ = daq_.encoder_resolution;
  }
  if (ppr_ == 0 || file_resolution_ == 0) {
    LogEntry("Invalid DAQ configuration: encoder resolution must be non-zero");
    return kConfigurationError;
  }
  samples_per_cycle_ = ppr_ * strokes_ / 2;
  daq_.samples_per_cycle = samples_per_cycle_;
  if (samples_per_cycle_ == 0 || samples_per_cycle_ < segments_) {
    LogEntry("Invalid DAQ configuration: segments per cycle exceeds the cycle size");
    return kConfigurationError;
  }
  // Segments that do not tile the cycle would close the standard channels' cycles out of step
  // with the channels' own.
  if (samples_per_cycle_ % segments_ != 0) {
    LogEntry("Invalid DAQ configuration: segments per cycle must divide the cycle size (%u samples)",
             samples_per_cycle_);
    return kConfigurationError;
  }
  segment_samples_ = samples_per_cycle_ / segments_;
  if (file_resolution_ < ppr_) {
    LogEntry("Invalid DAQ configuration: the data file resolution (%u) is below the encoder resolution (%u)",
             file_resolution_, ppr_);
    return kConfigurationError;
  }
  samples_per_pulse_ = file_resolution_ / ppr_;

  // The live data file must have a buffer for every DAQ channel's cycles.
  for (DAQChannel* channel = daq_.daq_channels; channel != nullptr; channel = channel->next)
    channels_.push_back(channel);
  for (uint32_t i = 0; i < channels_.size(); ++i) {
    const ChannelData* c = i < file_.number_of_channels ? &file_.channels[i] : nullptr;
    if (c == nullptr || c->data == nullptr || c->samples_per_cycle != channels_[i]->samples_per_cycle) {
      LogEntry("DAQ channel %u (%s) does not match channel %u of the live data file", i, channels_[i]->name, i);
      return kConfigurationError;
    }
  }
  return 0;
}

int32_t CrankAngleRun::SetUp() {
  try {
    if (int32_t status = CheckConfiguration(); status < 0) return status;
    const uint32_t channel_count = static_cast<uint32_t>(channels_.size());
    ring_sizes_.assign(channel_count, 0);

    cdm_check_ = daq_.cdm_counter_enabled != 0;
    cdm_ = MakeCDMWindow(daq_.trigger_type, ppr_, daq_.cdm_tolerance);
    if (cdm_check_ && !cdm_.on) {
      LogEntry("Cannot do CDM check without digital trigger");
      cdm_check_ = false;
    }
    trigger_offset_ = EffectiveTriggerOffset(daq_.trigger_tdc_offset, ppr_, strokes_, cdm_check_, daq_.trigger_type);
    LogEntry("Setting daq->trigger_tdc_offset to %f (was %f)", trigger_offset_, daq_.trigger_tdc_offset);

    bool out_of_memory = false;
    if (!thread_.BuildReferenceTemplates(ring_sizes_.data(), ppr_, &out_of_memory, &weights_)) {
      if (out_of_memory) {
        kordal::log::ReportAllocationFailure(LOG_WARNING);
        return kInsufficientMemory;
      }
      return kConfigurationError;
    }

    SetUpSyncParameters();

    // Each channel's two-cycle ring, its start in the stream and its place in the ring of the
    // live data file.
    const uint32_t c = samples_per_cycle_;
    rings_.assign(std::size_t{2} * c * channel_count, 0.0f);
    streams_.assign(channel_count, ChannelStream{});
    uint32_t analogue = 0, digital = 0;
    for (uint32_t i = 0; i < channel_count; ++i) {
      const DAQChannel& n = *channels_[i];
      ChannelStream& s = streams_[i];
      s.slot = i;
      s.digital = n.input_type != INPUT_ANALOGUE;
      (s.digital ? digital : analogue)++;
      s.reference = n.reference_template;
      s.weight = i < weights_.size() && !weights_[i].empty() ? weights_[i].data() : nullptr;
      s.filter = n.filter;
      s.slope = n.slope;
      s.offset = n.offset;
      s.samples_per_cycle = n.samples_per_cycle;
      s.ring = rings_.data() + std::size_t{2} * c * i;
      s.initial_pos = InitialBufferPosition(ppr_, n.tdc_offset, c);
      s.buffer_pos = s.initial_pos;
      s.ring_size = ring_sizes_[i];
      s.data = file_.channels[i].data;
      s.cycle_duration = file_.channels[i].cycle_duration;
      LogEntry("Channel %u: buffer_pos = %d", i, static_cast<int32_t>(s.initial_pos));
    }
    if (analogue != daq_.analogue_count || digital != daq_.digital_count) {
      LogEntry("Mismatch between daq structure and daq channel list");
      // The read buffers are laid out by the counts: a list that disagrees cannot be read.
      return kConfigurationError;
    }

    window_.assign(segments_, 0);
    tick_ring_.assign(samples_per_cycle_, 0);
    cdm_samples_.assign(segment_samples_, 0);
    counter_.assign(samples_per_cycle_, 0);
    const uint32_t bits =
        daq_.counter_size > 0 && daq_.counter_size < 32 ? static_cast<uint32_t>(daq_.counter_size) : 32;
    counter_max_ = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1u;
    LogEntry("Counter is %u-bit, counter_max = %u", bits, counter_max_);

    if (daq_.sim_use_speed_channel == 1) {
      uint32_t index = 0;
      speed_channel_found_ = Find_Channel_By_Name(&file_, daq_.sim_speed_channel, 0, &index) == 1;
      speed_channel_ = index;
      if (!speed_channel_found_) LogEntry("Couldn't find engine speed channel to use");
    }

    daq_.daq_sub_state = CONFIGURING_DAQ;
    if (nidaqmx()) {
      if (int32_t status = SetUpNIDAQmx(); status < 0) return status;
    } else {
      SetUpSimulated();
    }

    constants_ = MakeSpeedConstants(timebase_, samples_per_cycle_, segments_, strokes_, daq_.sim_speed);
    analogue_.assign(std::size_t{samples_per_cycle_} * analogue_stride_, 0.0);
    digital_.assign(std::size_t{samples_per_cycle_} * digital_stride_, 0u);
  } catch (const std::bad_alloc&) {
    kordal::log::ReportAllocationFailure(LOG_WARNING);
    return kInsufficientMemory;
  }

  LogEntry("DAQ tasks configured, waiting for LS DAQ task to be configured");
  file_.date = static_cast<int64_t>(std::time(nullptr));
  daq_.resync_request = 0;
  WaitForLowSpeedTasks();
  return 0;
}

void CrankAngleRun::SetUpSyncParameters() {
  sync_enabled_ = false;
  if (strokes_ == 4) {
    LogEntry("Calculating 720 sync parameters");
    for (uint32_t i = 0; i < channels_.size(); ++i)
      if (channels_[i]->type == CHANNEL_CYLPR && channels_[i]->input_type == INPUT_ANALOGUE)
        pressure_channels_.push_back(i);
    if (pressure_channels_.empty()) {
      events_.PostPopupMessage("Could not find any cylinder pressure channels to determine 720 degree sync",
                               kIconWarning);
    } else {
      sync_enabled_ = true;
    }
  }
  for (uint32_t i : pressure_channels_) {
    const DAQChannel& n = *channels_[i];
    uint32_t positions[2] = {0, 0};
    const float angles[2] = {CompressionAngle(n.tdc_offset), ExhaustAngle(n.tdc_offset)};
    const Abscissa& a = file_.channels[i].abscissa;
    if (n.reference_template == nullptr || a.theta_sample == nullptr || a.number_of_blocks == 0) {
      LogEntry("reference_daq_template NULL");
    } else {
      for (int k = 0; k < 2; ++k) {
        const uint32_t sample = Theta_To_Channel_Sample(&file_, angles[k], i);
        positions[k] = sample < n.samples_per_cycle ? n.reference_template[sample] : 0;
      }
    }
    if (positions[0] >= file_.samples_per_cycle) LogEntry("Compression TDC Data Pointer too large");
    if (positions[1] >= file_.samples_per_cycle) LogEntry("Exhaust TDC Data Pointer too large");
    LogEntry("Channel %u Compression DP %u Exhaust DP %u", i, positions[0], positions[1]);
    compression_positions_.push_back(positions[0]);
    exhaust_positions_.push_back(positions[1]);
  }
  dropped_samples_ = Degrees_To_Samples(&file_, trigger_offset_) / samples_per_pulse_;
  LogEntry("Trigger delay of %f degrees will use %u dropped samples", trigger_offset_, dropped_samples_);
}

void CrankAngleRun::SetUpSimulated() {
  SeedRandom();
  timebase_ = kSimulatedTimebase;
  daq_.max_engine_speed = kSimulatedMaxEngineSpeed;
  uint32_t analogue = 0, digital = 0;
  for (uint32_t i = 0; i < channels_.size(); ++i) {
    DAQChannel& n = *channels_[i];
    n.daq_position = n.input_type == INPUT_ANALOGUE ? analogue++ : digital++;
    streams_[i].position = n.daq_position;
    LogEntry("Channel %s: Serial: %08X Task: %u daq_channel: %u daq_position: %u", n.name, n.device_serial, 0u, i,
             n.daq_position);
  }
  analogue_stride_ = analogue;
  digital_stride_ = digital;
  daq_.daq_tasks_configured = 1;
}

void CrankAngleRun::WaitForLowSpeedTasks() {
  const int64_t start = NowMicroseconds();
  bool timed_out = false;
  for (uint32_t step = 0; daq_.ls_tasks_configured == 0; ++step) {
    if (daq_.stop_request != 0) break;
    if (step >= kLowSpeedWaitSteps) {
      timed_out = true;
      break;
    }
    SleepMicroseconds(kLowSpeedWaitStepUs);
  }
  if (timed_out)
    LogEntry("Timed out waiting for LS DAQ tasks to be configured, starting synchronization loop");
  else
    LogEntry("LS DAQ tasks configured, starting synchronization loop (%u ms)",
             static_cast<uint32_t>((NowMicroseconds() - start) / 1000));
}

int32_t CrankAngleRun::CreateCounterTask(const char* name, TaskHandle* task, const char* counter, int32_t edge,
                                         const char* clock_source, int32_t clock_edge, const char* counted,
                                         uint32_t input_buffer) {
  int32_t status = DAQmxCreateTask(name, task);
  if (status < 0) return status;
  if ((status = DAQmxCreateCICountEdgesChan(*task, counter, "", edge, 0, DAQmx_Val_CountUp)) < 0) return status;
  if (clock_source != nullptr && (status = DAQmxCfgSampClkTiming(*task, clock_source, tasks_.sample_rate, clock_edge,
                                                                 DAQmx_Val_ContSamps, samples_per_cycle_)) < 0)
    return status;
  if ((status = DAQmxSetCICountEdgesTerm(*task, counter, counted)) < 0) return status;
  if (input_buffer != 0 && (status = DAQmxCfgInputBuffer(*task, input_buffer)) < 0) return status;
  if (const int32_t mechanism = TransferMechanism(daq_.ai_data_transfer_mechanism); mechanism != 0)
    if ((status = DAQmxSetCIDataXferMech(*task, counter, mechanism)) < 0) return status;
  return status;
}

int32_t CrankAngleRun::SetUpNIDAQmx() {
  // Every step hands on the status of its last driver call (or the one it was given when it made
  // none): the run keeps the last call's status, warnings included.
  int32_t status = ConfigureAnalogueTasks();
  if (status < 0) return status;
  SetMaximumEngineSpeed();
  PlaceAnalogueStreams();
  std::vector<std::string> task_devices;
  if ((status = ConfigureStartTriggers(&task_devices)) < 0) return status;
  if ((status = ReserveAnalogueTasks()) < 0) return status;
  uint32_t master = 0;
  int32_t category = 0, bus = 0;
  if ((status = FindMasterTask(task_devices, &master, &category, &bus)) < 0) return status;
  char timebase[kDeviceNameLength] = {};
  if ((status = SetMasterTimebase(master, category, bus, timebase, sizeof timebase, status)) < 0) return status;
  char engine[8] = {};
  char sample_clock[kDeviceNameLength] = {};
  FindSampleClock(tasks_.tasks[0], daq_.sample_clock_pattern, engine, sample_clock, sizeof sample_clock);
  if (daq_.speed_calculation != 0 && (status = ConfigureSpeedTask(engine, sample_clock, timebase)) < 0) return status;
  if (cdm_check_ && (status = ConfigureCDMCheckTask()) < 0) return status;
  if (daq_.clock_filter_enabled == 1 && (status = ConfigureClockFilter(category, status)) < 0) return status;
  digital_stride_ = DigitalInputCount(channels_);
  if (daq_.digital_count != 0 && (status = ConfigureDigitalTask(sample_clock)) < 0) return status;
  if ((status = ReserveOtherTasks(status)) < 0) return status;
  last_status_ = status;
  daq_.daq_tasks_configured = 1;
  return status;
}

int32_t CrankAngleRun::ConfigureAnalogueTasks() {
  int32_t status = ConfigureTasks(daq_, &tasks_);
  last_status_ = status;
  if (status < 0) return status;
  analogue_stride_ = tasks_.total_channels;
  task_widths_.assign(tasks_.task_count, 0);
  task_offsets_.assign(tasks_.task_count, 0);
  for (uint32_t k = 0, offset = 0; k < tasks_.task_count; ++k) {
    uInt32 width = 0;
    if ((status = DAQmxGetTaskNumChans(tasks_.tasks[k], &width)) < 0) return status;
    task_widths_[k] = width;
    task_offsets_[k] = offset;
    offset += width;
  }
  if (tasks_.task_count == 0) {
    LogEntry("No analogue DAQ task could be configured");
    return kConfigurationError;
  }
  return status;
}

void CrankAngleRun::SetMaximumEngineSpeed() {
  const uint32_t divisor = file_resolution_ / samples_per_pulse_;
  daq_.max_engine_speed = static_cast<uint32_t>(tasks_.sample_rate / static_cast<float>(divisor) * 60.0f);
  LogEntry("Maximum engine speed at %u samples/rev: %u RPM", divisor, daq_.max_engine_speed.load());
}

void CrankAngleRun::PlaceAnalogueStreams() {
  for (uint32_t i = 0; i < channels_.size(); ++i)
    LogEntry("DAQ channel: %s daq position: %u daq channel: %u cylinder: %u", channels_[i]->name,
             channels_[i]->daq_position, channels_[i]->channel_number, channels_[i]->cylinder);
  for (uint32_t i = 0; i < channels_.size(); ++i) streams_[i].position = channels_[i]->daq_position;
}

// Task 0 starts on the trigger, the others on task 0's start, so all tasks' first samples share
// one clock edge.
int32_t CrankAngleRun::ConfigureStartTriggers(std::vector<std::string>* task_devices) {
  char start_trigger[kDeviceNameLength] = {};
  int32_t status = ni_find_device_in_task(tasks_.tasks[0], "ai/StartTrigger", start_trigger, sizeof start_trigger);
  if (status < 0) return status;
  LogEntry("StartTrigger: %s", start_trigger);
  task_devices->assign(tasks_.task_count, std::string());
  const uint32_t trigger = daq_.trigger_type;
  const bool digital_trigger = trigger == TRIGGER_DIGITAL || trigger == TRIGGER_1_PULSE_CAM_FIRST_REV ||
                               trigger == TRIGGER_1_PULSE_CAM_SECOND_REV;
  for (uint32_t k = 0; k < tasks_.task_count; ++k) {
    char device[kDeviceNameLength] = {};
    if ((status = DAQmxGetNthTaskDevice(tasks_.tasks[k], 1, device, sizeof device)) < 0) return status;
    int32 category = 0;
    if ((status = DAQmxGetDevProductCategory(device, &category)) < 0) return status;
    (*task_devices)[k] = device;
    if (!digital_trigger) {
      LogEntry("Trigger: None");
      continue;
    }
    if (k == 0) {
      status = DAQmxCfgDigEdgeStartTrig(tasks_.tasks[0], daq_.trigger_channel, static_cast<int32>(daq_.trigger_edge));
      LogEntry("Task 0 Trigger: %s", daq_.trigger_channel);
    } else {
      status = DAQmxCfgDigEdgeStartTrig(tasks_.tasks[k], start_trigger, DAQmx_Val_Rising);
      LogEntry("Task %u Trigger: %s", k, start_trigger);
    }
    if (status < 0) return status;
  }
  return status;
}

int32_t CrankAngleRun::ReserveAnalogueTasks() {
  int32_t status = 0;
  for (uint32_t k = 0; k < tasks_.task_count; ++k) {
    LogEntry("Committing DAQ task %u...", k);
    if ((status = DAQmxTaskControl(tasks_.tasks[k], DAQmx_Val_Task_Reserve)) < 0) return status;
  }
  return status;
}

// The master task is the one on the clock's device; its device decides the timebase.
int32_t CrankAngleRun::FindMasterTask(const std::vector<std::string>& task_devices, uint32_t* master, int32_t* category,
                                      int32_t* bus) {
  char clock_device[kDeviceNameLength] = {};
  if (tasks_.task_count > 1 && ni_device_from_channel(daq_.clock_channel, clock_device)) {
    for (uint32_t k = 0; k < tasks_.task_count; ++k)
      if (std::strncmp(task_devices[k].c_str(), clock_device, 10) == 0) *master = k;
  }
  LogEntry("Master task determined as task %u", *master);
  std::snprintf(master_device_, sizeof master_device_, "%s", task_devices[*master].c_str());
  uInt32 product = 0;
  int32_t status = DAQmxGetDevProductCategory(master_device_, category);
  if (status < 0) return status;
  if ((status = DAQmxGetDevProductNum(master_device_, &product)) < 0) return status;
  return DAQmxGetDevBusType(master_device_, bus);
}

int32_t CrankAngleRun::SetMasterTimebase(uint32_t master, int32_t category, int32_t bus, char* timebase,
                                         std::size_t size, int32_t status) {
  MasterTimebase target{tasks_, master, master_device_, timebase, size, &timebase_};
  if ((status = ChooseMasterTimebase(target, category, bus, status)) < 0) return status;
  LogEntry("Master timebase (%s @ %fMHz)", timebase, timebase_ / 1e6);
  return status;
}

// The engine-speed counter: a time stamp in timebase ticks at every clock (or trigger).
int32_t CrankAngleRun::ConfigureSpeedTask(const char* engine, const char* sample_clock, const char* timebase) {
  LogEntry("Configuring engine speed task");
  const char* clock_source = daq_.trigger_channel;
  if (daq_.speed_calculation == 1) {
    LogEntry("Timing engine: %s", engine);
    clock_source = sample_clock;
  }
  LogEntry("DAQmxSetCICountEdgesTerm: %s counting %s", daq_.rpm_counter, timebase);
  int32_t status =
      CreateCounterTask("KordalRT_N", &speed_task_, daq_.rpm_counter, static_cast<int32_t>(daq_.clock_edge),
                        clock_source, static_cast<int32_t>(daq_.trigger_edge), timebase, kSpeedTaskBuffer);
  if (status < 0) return status;
  if (const int32_t mode = ReadWaitMode(static_cast<uint32_t>(daq_.ai_wait_mode)); mode != 0) {
    if ((status = DAQmxSetReadWaitMode(speed_task_, mode)) < 0) return status;
    if (mode == DAQmx_Val_Sleep &&
        (status = DAQmxSetReadSleepTime(speed_task_, static_cast<float>(daq_.ai_sleep_time) / 1000.0f)) < 0)
      return status;
  }
  return status;
}

// The CDM check: the running count of clock pulses at every trigger.
int32_t CrankAngleRun::ConfigureCDMCheckTask() {
  LogEntry("Configuring CDM check task");
  const int32_t trigger_edge = static_cast<int32_t>(daq_.trigger_edge);
  return CreateCounterTask("KordalRT_CDM_Check", &cdm_task_, daq_.cdm_counter, trigger_edge, daq_.trigger_channel,
                           trigger_edge, daq_.clock_channel, kCDMTaskBuffer);
}

// Debouncing of the clock input: X series filters on the tasks themselves, C and M series
// through a counter that passes only pulses of the minimum width.
int32_t CrankAngleRun::ConfigureClockFilter(int32_t category, int32_t status) {
  double width = 0.0;
  switch (category) {
    case DAQmx_Val_CompactDAQ:
    case DAQmx_Val_CompactDAQChassis:
    case DAQmx_Val_CSeriesModule: width = 6.4e-6; break;
    case DAQmx_Val_MSeriesDAQ: width = 6.425e-6; break;
    case DAQmx_Val_XSeriesDAQ: return SetXSeriesEdgeFilters();
    default: LogEntry("Clock input filter not supported with E or S series hardware"); break;
  }
  if (width > 0.0) return CreateClockFilterTask(width);
  return status;
}

int32_t CrankAngleRun::SetXSeriesEdgeFilters() {
  int32_t status = 0;
  for (uint32_t k = 0; k < tasks_.task_count; ++k) {
    LogEntry("Setting task %u edge filter to 5.12 \xC2\xB5S", k);
    if ((status = DAQmxSetSampClkDigFltrEnable(tasks_.tasks[k], 1)) < 0) return status;
    if ((status = DAQmxSetSampClkDigFltrMinPulseWidth(tasks_.tasks[k], 5.12e-6)) < 0) return status;
  }
  if (cdm_task_ != nullptr) {
    LogEntry("Setting CDM task clock edge filter for %s to 5.12 \xC2\xB5s", daq_.clock_channel);
    if ((status = DAQmxSetCICountEdgesDigFltrEnable(cdm_task_, daq_.cdm_counter, 1)) < 0) return status;
    if ((status = DAQmxSetCICountEdgesDigFltrMinPulseWidth(cdm_task_, daq_.cdm_counter, 5.12e-6)) < 0) return status;
  }
  if (speed_task_ != nullptr) {
    LogEntry("Setting CDM task trigger edge filter for %s to 5.12 \xC2\xB5s", daq_.trigger_channel);
    if ((status = DAQmxSetCICountEdgesDigFltrEnable(speed_task_, daq_.rpm_counter, 1)) < 0) return status;
    if ((status = DAQmxSetCICountEdgesDigFltrMinPulseWidth(speed_task_, daq_.rpm_counter, 5.12e-6)) < 0) return status;
  }
  return status;
}

int32_t CrankAngleRun::CreateClockFilterTask(double width) {
  int32_t status = CreateCounterTask("KordalRT_Clock_Debounce_Filter", &filter_task_, daq_.clock_filter,
                                     static_cast<int32_t>(daq_.clock_edge), nullptr, 0, daq_.clock_channel, 0);
  if (status < 0) return status;
  if ((status = DAQmxSetCICountEdgesDigFltrEnable(filter_task_, daq_.clock_filter, 1)) < 0) return status;
  return DAQmxSetCICountEdgesDigFltrMinPulseWidth(filter_task_, daq_.clock_filter, width);
}

// The digital inputs, on the analogue sample clock.
int32_t CrankAngleRun::ConfigureDigitalTask(const char* sample_clock) {
  LogEntry("Configuring task: KordalRT_digital");
  int32_t status = DAQmxCreateTask("KordalRT_digital", &digital_task_);
  if (status < 0) return status;
  uint32_t position = 0;
  for (uint32_t i = 0; i < channels_.size(); ++i) {
    DAQChannel& n = *channels_[i];
    if (n.input_type == INPUT_ANALOGUE) continue;
    if ((status = DAQmxCreateDIChan(digital_task_, n.physical_channel, "", DAQmx_Val_ChanPerLine)) < 0) return status;
    n.daq_position = position++;
    streams_[i].position = n.daq_position;
  }
  if ((status = DAQmxCfgSampClkTiming(digital_task_, sample_clock, tasks_.sample_rate, DAQmx_Val_Rising,
                                      DAQmx_Val_ContSamps, samples_per_cycle_)) < 0)
    return status;
  if (position != daq_.digital_count) LogEntry("daq->number_of_di_channels is not correct!");
  return status;
}

int32_t CrankAngleRun::ReserveOtherTasks(int32_t status) {
  const struct {
    TaskHandle task;
    const char* text;
  } others[] = {{speed_task_, "Committing N task..."},
                {cdm_task_, "Committing CDM check task..."},
                {filter_task_, "Committing clock filter task..."},
                {digital_task_, "Committing digital task..."}};
  for (const auto& other : others) {
    if (other.task == nullptr) continue;
    LogEntry("%s", other.text);
    if ((status = DAQmxTaskControl(other.task, DAQmx_Val_Task_Reserve)) < 0) return status;
  }
  return status;
}

}  // namespace kordal::acquisition
