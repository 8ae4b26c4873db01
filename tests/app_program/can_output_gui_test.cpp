// The running program's CAN output thread on the simulated engine: two runs, each sending the
// engine parameter "STATUS" and one cylinder's per-cycle result on a simulated Kvaser channel,
// of the program's own Kvaser layer, which a handle of the test reads on the layer's hub; the thread ends each run done, and
// the status bar's "CANbus Delay" item shows the delay it measured.
#include <gtest/gtest.h>
#include <wx/statusbr.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "analysis/analysis_types.h"
#include "app/shared/app_options.h"
#include "app/main_frame.h"
#include "can/can_drivers.h"
#include "can/can_handle.h"
#include "daq/can_binding.h"
#include "daq/records.h"
#include "diagram/data_source.h"
#include "platform/can/sim/cansim_control.h"
#include "tests/app/gui/gui_support.h"
#include "tests/app_program/program_fixture.h"
#include "tests/support/build_paths.h"
#include "tests/support/driver_bindings.h"

namespace {

using namespace kordal::test;

constexpr int32_t kStatusId = 0x100, kResultId = 0x101;
constexpr int kInformationField = 3;
constexpr int32_t kCANbusDelay = 6;

class CANOutputProgramTest : public SimulatedProgramTest {
 protected:
  void SetUp() override {
    StartupGuiTest::SetUp();
    // The program binds its own Kvaser layer (no Kvaser library is installed), described here.
    kvaser_ = kordal::cansim::LoadControl(kordal::daq::OwnCANLayer(kordal::daq::CANLibrary::kKvaser).c_str());
    ASSERT_NE(kvaser_, nullptr);
    kvaser_->Clear();
    std::filesystem::create_directories(home_ / "net");
    kvaser_->net_class_folder = (home_ / "net").string();  // the host's own interfaces stay out
    kvaser_->kvaser = {{"Leaf", "", 0, 0, 0}};
    ASSERT_NO_FATAL_FAILURE(StartSimulatedRun());
  }
  void TearDown() override {
    can_close(&reader_);
    FinishProgram();
    if (kvaser_) {
      kvaser_->Clear();
      kvaser_->net_class_folder = "/sys/class/net";
    }
    SimulatedProgramTest::TearDown();
  }

  CANSignal* AddMessage(int32_t id) {
    auto* message = kordal::daq::NewRecord<CANOutputMessage>();
    message->identifier = static_cast<uint32_t>(id);
    kordal::daq::AppendRecord(&daq_->can_output_messages, message);
    auto* signal = kordal::daq::NewRecord<CANSignal>();
    signal->statistic = -1;
    signal->factor = 1.0f;
    signal->length = 32;
    signal->data_type = CAN_DATA_UINT32;
    kordal::daq::AppendRecord(&message->signals, signal);
    return signal;
  }
  // "STATUS" and the first analysed channel's first calculated result, on the Kvaser channel.
  void ConfigureOutput() {
    daq_->can_output = {2, 0, ""};
    daq_->can_output_bit_rate = 500000;
    CANSignal* status = AddMessage(kStatusId);
    status->source_kind = CAN_SOURCE_ENGINE_PARAMETER;
    std::snprintf(status->source_channel_name, sizeof status->source_channel_name, "PAR");
    std::snprintf(status->type_name, sizeof status->type_name, "STATUS");
    const AnalysisCollection* collection = daq_->daq_source->analysis;
    ASSERT_TRUE(collection && collection->number_of_configs > 0);
    const AnalysisConfig& config = collection->configs[0];
    uint32_t type = 0;
    while (type < config.number_of_types && !(config.requested[type] >= 3 && config.results[type].data)) ++type;
    ASSERT_LT(type, config.number_of_types);
    CANSignal* result = AddMessage(kResultId);
    result->source_kind = CAN_SOURCE_ANALYSIS_RESULT;
    result->data_type = CAN_DATA_FLOAT;
    std::snprintf(result->source_channel_name, sizeof result->source_channel_name, "%s",
                  daq_->daq_source->file->channels[config.channel].name);
    std::snprintf(result->type_name, sizeof result->type_name, "%s", Get_Analysis_Type_Name(type));
  }
  void OpenReader() {
    ASSERT_EQ(kordal::daq::BoundCANLibrary(kordal::daq::CANLibrary::kKvaser),
              kordal::daq::OwnCANLayer(kordal::daq::CANLibrary::kKvaser))
        << "a Kvaser library is installed here: the program bound it instead of its own layer";
    CANHardwareChannel hardware;
    ASSERT_TRUE(kordal::can::CopyCANHardware(daq_, daq_->can_output, &hardware));
    can_initialise(&hardware, &reader_, 500000, true, nullptr, nullptr);
    ASSERT_TRUE(reader_.isOpen);
  }
  // Reads every frame waiting; counts them by identifier and keeps the last STATUS value.
  void Drain() {
    bool pending = true;
    for (;;) {
      int32_t id = 0, status = 0;
      uint32_t length = 0;
      uint8_t data[kCANFrameBufferSize] = {};
      if (!can_receive(&reader_, 0, false, &id, data, &length, &pending, &status)) return;
      EXPECT_EQ(length, 8u);
      if (id == kStatusId) ++status_frames_, last_status_ = data[0];
      if (id == kResultId) ++result_frames_;
    }
  }
  void Run(uint32_t cycles) {
    status_frames_ = result_frames_ = 0;
    frame_->Runs().ToggleOnline();
    ASSERT_TRUE(RunEventLoopUntil(
        [&] {
          Drain();
          return daq_->daq_sub_state.load() == ACQUIRING && daq_->run_cycle_count.load() >= cycles;
        },
        60000))
        << "status " << daq_->daq_status.load();
    information_ = frame_->GetStatusBar()->GetStatusText(kInformationField).utf8_string();
    delay_max_ = daq_->can_delay_max.load();
    // The stop waits for the thread to read THREAD_DONE, then makes it idle for the next run:
    // a watcher sees the state in between.
    ended_done_ = false;
    std::atomic<bool> stopped{false};
    std::thread watcher([&] {
      while (!stopped.load()) {
        if (daq_->state_can_output.load() == THREAD_DONE) ended_done_ = true;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
      }
    });
    frame_->Runs().ToggleOnline();
    const bool offline = RunEventLoopUntil([&] { return daq_->daq_status.load() == DAQ_OFFLINE; }, 30000);
    stopped.store(true);
    watcher.join();
    ASSERT_TRUE(offline);
    EXPECT_EQ(daq_->state_can_output.load(), THREAD_IDLE);
    Drain();
  }

  DriverBindingScope bindings_;  // each start binds again, from no library setting of the test
  kordal::cansim::Control* kvaser_ = nullptr;
  CANHandle reader_;
  uint32_t status_frames_ = 0, result_frames_ = 0, last_status_ = 0;
  std::string information_;
  double delay_max_ = 0;
  std::atomic<bool> ended_done_{false};
};

TEST_F(CANOutputProgramTest, EachRunSendsItsMessagesAndEndsTheThreadDone) {
  ConfigureOutput();
  OpenReader();
  app_->options->acquisitionInformation.store(kCANbusDelay);
  for (int run = 0; run < 2; ++run) {
    Run(100);
    EXPECT_TRUE(ended_done_) << "run " << run;
    EXPECT_GE(result_frames_, 50u) << "about one per analysed cycle, run " << run;
    EXPECT_GT(status_frames_, 2 * result_frames_) << "every millisecond besides, run " << run;
    EXPECT_EQ(last_status_, static_cast<uint32_t>(ACQUIRING)) << "the run's sub-state, run " << run;
    EXPECT_GT(delay_max_, 0.0) << "run " << run;
    EXPECT_EQ(information_.rfind("CAN Delay Max: ", 0), 0u) << information_;
    EXPECT_EQ(information_.find("-ms"), std::string::npos) << information_;
    // "STATUS" keeps its data for the next run.
    EXPECT_NE(daq_->can_output_messages->signals->source_data, nullptr);
  }
}

}  // namespace
