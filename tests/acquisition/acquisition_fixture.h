#pragma once
// Set-up shared by the acquisition tests: a DAQStructure with its live data file built from
// a crank-angle configuration, the run's wait objects and the resident threads' conditions,
// a sink that records what the acquisition posts, and a virtual clock that the simulated
// back-end paces itself by.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "acquisition/acquisition_events.h"
#include "acquisition/pacing.h"
#include "analysis/analysis_collection.h"
#include "analysis/analysis_types.h"
#include "daq/daq_structure.h"
#include "daq/live_file.h"
#include "daq/simulated/simulated_backend.h"
#include "diagram/data_source.h"
#include "tests/support/ifile_generator.h"
#include "tests/support/log_capture.h"
#include "tests/support/simulated_daq_config.h"
#include "util/utilities.h"

namespace acquisition_test {

// What the acquisition posted to the main window.
class RecordingSink : public kordal::acquisition::EventSink {
 public:
  void PostMessageBox(const std::string& text, int style) override {
    std::lock_guard lock(mutex_);
    boxes_.emplace_back(text, style);
  }
  void PostPopupMessage(const std::string& text, int style) override {
    std::lock_guard lock(mutex_);
    popups_.emplace_back(text, style);
  }
  void PostEvent(kordal::acquisition::RunEvent event) override {
    std::lock_guard lock(mutex_);
    events_.push_back(event);
  }
  std::vector<std::pair<std::string, int>> boxes() const {
    std::lock_guard lock(mutex_);
    return boxes_;
  }
  std::vector<std::pair<std::string, int>> popups() const {
    std::lock_guard lock(mutex_);
    return popups_;
  }
  std::vector<kordal::acquisition::RunEvent> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const auto& box : boxes()) texts.push_back(box.first);
    return texts;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, int>> boxes_;
  std::vector<std::pair<std::string, int>> popups_;
  std::vector<kordal::acquisition::RunEvent> events_;
};

// A microsecond counter that moves only when the acquisition sleeps: a sleep of d moves it
// on by exactly d, so every duration the simulated back-end measures is the one it paced.
class VirtualClock {
 public:
  VirtualClock() {
    now() = 1'000'000;
    SetCounterSource(&kSource);
    initialise_timer();
    kordal::acquisition::SetSleepHook(&Sleep);
  }
  ~VirtualClock() {
    step() = nullptr;
    kordal::acquisition::SetSleepHook(nullptr);
    SetCounterSource(nullptr);
    initialise_timer();
  }
  VirtualClock(const VirtualClock&) = delete;
  VirtualClock& operator=(const VirtualClock&) = delete;

  static uint64_t Now() { return now().load(); }
  // Time that passes while the acquisition does not run (another process had the core).
  static void Pass(uint64_t microseconds) { now().fetch_add(microseconds); }
  // The sleep hook it installs: moves the counter on by the time asked, then runs the test's
  // step (on the sleeping thread), if it has set one before starting the thread.
  static void Sleep(uint64_t microseconds) {
    now().fetch_add(microseconds);
    if (step()) step()(microseconds);
    std::this_thread::yield();
  }
  static std::function<void(uint64_t)>& step() {
    static std::function<void(uint64_t)> function;
    return function;
  }

 private:
  static std::atomic<uint64_t>& now() {
    static std::atomic<uint64_t> counter{0};
    return counter;
  }
  static bool Frequency(uint64_t* counts) {
    *counts = 1'000'000;
    return true;
  }
  static uint64_t Read() { return now().load(); }
  static constexpr CounterSource kSource{&Frequency, &Read};
};

// The phase the simulated engine starts in: odd numbers start in phase, even ones a
// revolution out.
inline std::atomic<uint32_t>& PhaseChoice() {
  static std::atomic<uint32_t> choice{1};
  return choice;
}
inline uint32_t ChosenPhase() { return PhaseChoice().load(); }

struct CylinderChannel {
  const char* name;
  uint32_t cylinder;
  float tdc_offset;
};

// A crank-angle configuration on the simulated back-end and its live data file; the run's
// wait objects exist and the low-speed hand-shake is done, as the acquisition start leaves
// them.
class AcquisitionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Free_Analysis_Types();
    Initialise_Analysis_Types();
    source_.file = Create_FileData();
    source_.analysis = static_cast<AnalysisCollection*>(std::calloc(1, sizeof(AnalysisCollection)));
    daq().daq_source = &source_;
    ResetDAQConfig(&daq(), 0, "");
    daq().vendor = VENDOR_SIMULATED;
    daq().clock_type = CLOCK_CRANK_ANGLE;
    daq().clock_interpolate = 0;
    daq().engine.number_of_strokes = 4;
    daq().engine.number_of_cylinders = 4;
    daq().encoder_resolution = 720;
    daq().minimum_resolution = 7200;
    daq().cycles = 20;
    daq().buffer_cycles = 5;
    daq().segments_per_cycle = 4;
    daq().timeout = 1.0f;
    daq().trigger_type = TRIGGER_DIGITAL;
    daq().trigger_tdc_offset = 90.0f;
    daq().speed_calculation = 1;
    daq().counter_size = 32;
    daq().sim_use_file_speed = 0;
    daq().sim_use_speed_channel = 0;
    daq().sim_fixed_speed = 3000;
    daq().sim_speed = 1000.0f;
    daq().tdc_delta_p = 2.0f;
    daq().cold_start_recording = 0;
    for (uint32_t k = 0; k < kStandardChannelCount; ++k) daq().standard_channels[k] = 3;
    kordal::acquisition::SetRandomSource(&ChosenPhase);
  }
  void TearDown() override {
    kordal::acquisition::SetRandomSource(nullptr);
    FreeDAQConfig(daq_.get());
    daq_.reset();
    Release_AnalysisCollection(source_.analysis);
    std::free(source_.analysis);
    Release_FileData(source_.file);
    std::free(source_.file);
    Free_Analysis_Types();
  }

  // The four cylinders of a 1-3-4-2 engine, each a cylinder pressure over the whole cycle at
  // one degree.
  void AddFourCylinders(float resolution = 1.0f) {
    for (const CylinderChannel& c : {CylinderChannel{"CYLPR1", 1, 0.0f}, CylinderChannel{"CYLPR2", 2, 540.0f},
                                     CylinderChannel{"CYLPR3", 3, 180.0f}, CylinderChannel{"CYLPR4", 4, 360.0f}})
      AddPressure(c.name, c.cylinder, c.tdc_offset, resolution);
  }
  DAQChannel* AddPressure(const char* name, uint32_t cylinder, float tdc_offset, float resolution = 1.0f) {
    DAQChannel* channel = kordal::testing::AddDAQChannel(daq(), name, CHANNEL_CYLPR, cylinder);
    channel->tdc_offset = tdc_offset;
    channel->slope = 1.0f;
    channel->offset = 0.0f;
    channel->filter.type = FILTER_NONE;
    kordal::testing::SetChannelBlocks(daq(), *channel, {{-360.0f, 360.0f, resolution}});
    return channel;
  }

  // Builds the live data file and the run's wait objects; false when the build refused.
  bool Build() {
    if (!InitialiseDAQStructures(file(), source_.analysis, &daq(), daq().clock_type, daq().cycles + daq().buffer_cycles,
                                 daq().cycles))
      return false;
    if (!kordal::daq::CreateRunWaitObjects(&daq(), daq().file_channel_count)) return false;
    daq().display_condition = &display_;
    daq().watchdog_condition = &watchdog_;
    daq().ls_output_condition = &ls_output_;
    daq().alarm_condition = &alarm_;
    daq().ls_tasks_configured = 1;
    daq().daq_status = DAQ_STARTING;
    return true;
  }

  // Loads `recording` as the virtual engine the simulated back-end plays; false when the
  // loader refused it.
  bool PlayRecording(const ifile_test::File& recording) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("kordal_virtual_engine_" + std::to_string(::getpid()) + ".dat");
    {
      const std::string bytes = ifile_test::Build(recording);
      std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    daq().virtual_engine.file = Create_FileData();
    const bool loaded = Load_Virtual_Engine_From_IFile(path.c_str(), daq().virtual_engine.file, &daq());
    std::filesystem::remove(path);
    return loaded;
  }

  // Waits (in real time) until `done` holds or the acquisition thread ends.
  template <class Done>
  bool WaitFor(Done done, int seconds = 60) {
    for (int i = 0; i < seconds * 1000; ++i) {
      if (done()) return true;
      if (daq().daq_status.load() == DAQ_ENDED) return done();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }

  DAQStructure& daq() { return *daq_; }
  FileData* file() { return source_.file; }
  uint32_t SpeedSlot() { return daq().standard_channel_index[0]; }

  std::unique_ptr<DAQStructure> daq_ = std::make_unique<DAQStructure>();
  DataSource source_;
  std::condition_variable display_, watchdog_, ls_output_, alarm_;
  LogCapture log_{LOG_SILENT};
  RecordingSink sink_;
};

}  // namespace acquisition_test
