// The time-based mode of the acquisition thread (DoTimeDAQ): every analogue channel sampled
// on the device's own clock in blocks of a tenth of a second, written circularly into the
// time buffer that each DAQ channel of the live data file holds (the storage of its one
// cycle). No cycles are formed and no consumer is woken: readers follow
// `time_data_position` and `time_data_wrapped`, which are stored after the samples they pass.
//
// Without NI-DAQmx the mode plays the same sine block over and over, a quarter period
// between neighbouring columns.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <vector>

#include "acquisition/daq_thread.h"
#include "acquisition/pacing.h"
#include "daq/log_entry.h"
#include "daq/nidaqmx/driver_binding.h"
#include "daq/nidaqmx/ni_tasks.h"
#include "util/log.h"

using kordal::daq::LogEntry;

namespace kordal::acquisition {

namespace {

constexpr uint64_t kBlockMicroseconds = 100000;
constexpr uint32_t kErrorTextSize = 2048;

// One column of a scan, and where it goes.
struct TimeColumn {
  uint32_t column = 0;
  float* data = nullptr;  // the channel's time buffer in the live data file
  uint32_t capacity = 0;  // floats of that buffer
};

class TimeBasedRun {
 public:
  explicit TimeBasedRun(DAQThread& thread)
      : thread_(thread), daq_(*thread.daq()), file_(*thread.file()), events_(thread.events()) {}
  ~TimeBasedRun() { ReleaseTasks(&tasks_); }
  TimeBasedRun(const TimeBasedRun&) = delete;
  TimeBasedRun& operator=(const TimeBasedRun&) = delete;

  void Run() {
    int32_t result = SetUp();
    bool normal = false;
    if (result >= 0) {
      result = ReadLoop();
      normal = result >= 0;
    }
    End(result, normal);
  }

 private:
  bool nidaqmx() const { return daq_.vendor == VENDOR_NIDAQMX; }

  int32_t SetUp() {
    rate_ = daq_.time_sample_rate;
    block_ = rate_ / 10;
    length_ = static_cast<uint32_t>(uint64_t{daq_.cold_start_time_buffer} * rate_);
    width_ = daq_.analogue_count;
    if (block_ == 0 || length_ == 0) {
      LogEntry("Invalid DAQ acquisition rate or time buffer size");
      return kConfigurationError;
    }
    try {
      block_buffer_.assign(std::size_t{block_} * width_, 0.0);
    } catch (const std::bad_alloc&) {
      // A lack of memory ends this run, not the program.
      kordal::log::ReportAllocationFailure(LOG_WARNING);
      return kInsufficientMemory;
    }
    if (nidaqmx()) {
      if (int32_t status = SetUpNIDAQmx(); status < 0) return status;
    } else {
      // The simulated columns are the analogue channels in list order.
      uint32_t column = 0;
      for (DAQChannel* n = daq_.daq_channels; n != nullptr; n = n->next)
        if (n->input_type == INPUT_ANALOGUE) n->daq_position = column++;
    }
    MapColumns();
    daq_.time_data_position = 0;
    daq_.time_samples_saved = 0;
    daq_.time_data_wrapped = 0;
    daq_.daq_status.exchange(DAQ_RUNNING);
    return 0;
  }

  int32_t SetUpNIDAQmx() {
    daq_.samples_per_cycle = length_;
    int32_t status = ConfigureTasks(daq_, &tasks_);
    if (status < 0) return status;
    width_ = tasks_.total_channels;
    block_buffer_.assign(std::size_t{block_} * width_, 0.0);
    for (uint32_t k = 0; k < tasks_.task_count; ++k) {
      char name[30];
      std::snprintf(name, sizeof name, "KordalRT_daq_%u", k);
      LogEntry("Configuring task %u: %s", k, name);
      LogEntry("Configuring analogue sample clock rate to %u Hz", rate_);
      status = DAQmxCfgSampClkTiming(tasks_.tasks[k], "", rate_, static_cast<int32>(daq_.clock_edge),
                                     DAQmx_Val_ContSamps, uint64_t{length_} * tasks_.channels_per_task[k]);
      if (status < 0) return status;
    }
    for (uint32_t k = 0; k < tasks_.task_count; ++k) {
      LogEntry("Starting task %u", k);
      if ((status = DAQmxStartTask(tasks_.tasks[k])) < 0) return status;
    }
    return 0;
  }

  // Only analogue channels have a column of the scan; a channel whose column lies outside the
  // scan, or that has no time buffer in the live data file, is not stored.
  void MapColumns() {
    uint32_t c = 0;
    for (DAQChannel* n = daq_.daq_channels; n != nullptr; n = n->next, ++c) {
      if (n->input_type != INPUT_ANALOGUE || n->daq_position >= width_) continue;
      if (c >= file_.number_of_channels || file_.channels[c].data == nullptr) continue;
      columns_.push_back({n->daq_position, file_.channels[c].data, file_.channels[c].samples_per_cycle});
    }
  }

  int32_t ReadLoop() {
    bool stop = false;
    uint32_t position = 0;
    bool wrapped = false;
    while (!stop) {
      if (int32_t status = FillBlock(); status < 0) return status;
      Store(position);
      position += block_;
      if (position >= length_) {
        position = 0;
        wrapped = true;
      }
      daq_.time_data_wrapped.store(wrapped ? 1 : 0, std::memory_order_release);
      daq_.time_data_position.store(position, std::memory_order_release);
      const uint32_t status = daq_.daq_status.load();
      stop = thread_.TestDestroy() || status == DAQ_FINISHING || status == DAQ_ENDED || status == DAQ_OFFLINE;
    }
    return 0;
  }

  int32_t FillBlock() {
    if (!nidaqmx()) {
      SleepMicroseconds(kBlockMicroseconds);
      const float step = 2.0f * static_cast<float>(M_PI) / static_cast<float>(rate_);
      for (uint32_t i = 0; i < width_; ++i) {
        const float phase = static_cast<float>(M_PI) / 2.0f * static_cast<float>(i);
        for (uint32_t j = 0; j < block_; ++j) {
          const uint32_t t = static_cast<uint32_t>(1.5f * static_cast<float>(j)) % rate_;
          block_buffer_[std::size_t{j} * width_ + i] = 10.0f * std::sin(step * static_cast<float>(t) + phase);
        }
      }
      return 0;
    }
    if (tasks_.task_count == 1) {
      int32 read = 0;
      return DAQmxReadAnalogF64(tasks_.tasks[0], static_cast<int32>(block_), daq_.timeout, DAQmx_Val_GroupByScanNumber,
                                block_buffer_.data(), block_ * tasks_.channels_per_task[0], &read, nullptr);
    }
    int32 read = 0;
    for (uint32_t k = 0; k < tasks_.task_count; ++k) {
      const int32_t status =
          DAQmxReadAnalogF64(tasks_.tasks[k], static_cast<int32>(block_), daq_.timeout, DAQmx_Val_GroupByScanNumber,
                             tasks_.read_buffers[k], block_ * tasks_.channels_per_task[k], &read, nullptr);
      if (status < 0) return status;
    }
    const uint32_t scans = std::min<uint32_t>(read > 0 ? static_cast<uint32_t>(read) : 0, block_);
    for (uint32_t j = 0; j < scans; ++j) {
      double* row = block_buffer_.data() + std::size_t{j} * width_;
      for (uint32_t k = 0; k < tasks_.task_count; ++k) {
        const uint32_t w = tasks_.channels_per_task[k];
        std::copy_n(tasks_.read_buffers[k] + std::size_t{j} * w, w, row);
        row += w;
      }
    }
    return 0;
  }

  // A time buffer that is not a whole number of blocks takes only the part of the last block
  // that fits before its end.
  void Store(uint32_t position) {
    const uint32_t count = std::min(block_, length_ - position);
    for (const TimeColumn& c : columns_) {
      const uint32_t n = position < c.capacity ? std::min(count, c.capacity - position) : 0;
      const double* in = block_buffer_.data() + c.column;
      float* out = c.data + position;
      for (uint32_t j = 0; j < n; ++j, in += width_) out[j] = static_cast<float>(*in);
    }
  }

  void End(int32_t result, bool normal) {
    daq_.daq_status.exchange(DAQ_FINISHING);
    if (result == kInsufficientMemory) {
      events_.PostMessageBox("Insufficient memory to start DAQ acquisition.", kIconError);
    } else if (result == kConfigurationError) {
      events_.PostMessageBox("Invalid DAQ acquisition rate or time buffer size", kIconError);
    } else if (nidaqmx()) {
      char text[kErrorTextSize] = {};
      if (result < 0) DAQmxGetExtendedErrorInfo(text, kErrorTextSize);
      text[kErrorTextSize - 1] = '\0';
      int32_t cleared = 0;
      for (uint32_t k = 0; tasks_.tasks != nullptr && k < tasks_.task_count; ++k) {
        const int32_t status = StopAndClearTask(&tasks_.tasks[k]);
        if (cleared == 0) cleared = status;
      }
      if (cleared < 0) {
        char box[256];
        std::snprintf(box, sizeof box,
                      "NI-DAQmx could not clear every task of the run (DAQmx Error Code %d). The tasks left "
                      "in the driver are cleared again before the next run.",
                      static_cast<int>(cleared));
        events_.PostMessageBox(box, kIconError);
      }
      if (result < 0) {
        LogEntry("Error from wxTimeDAQThread: %s", text);
        char box[kErrorTextSize + 16];
        std::snprintf(box, sizeof box, "%d: %s", result, text);
        events_.PostMessageBox(box, kIconError);
      }
    }
    ReleaseTasks(&tasks_);
    events_.PostEvent(normal ? RunEvent::kFinishedThenClose : RunEvent::kFinished);
  }

  DAQThread& thread_;
  DAQStructure& daq_;
  FileData& file_;
  EventSink& events_;
  uint32_t rate_ = 0;
  uint32_t block_ = 0;   // samples per read
  uint32_t length_ = 0;  // samples of the time buffer
  uint32_t width_ = 0;   // columns of one scan
  std::vector<double> block_buffer_;
  std::vector<TimeColumn> columns_;
  NITaskSet tasks_;
};

}  // namespace

int32_t DAQThread::DoTimeDAQ() {
  TimeBasedRun run(*this);
  run.Run();
  return 0;
}

}  // namespace kordal::acquisition
