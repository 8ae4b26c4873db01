// The Acquisition commands in the running program on the simulated engine: Record during a
// recording the test bed started ends it as the user's, so the save dialog is asked; the user's
// recording ends in the recording-file dialog's save mode and the file holds the cycles kept;
// going offline during a recording ends it as a stop does, asked about and saved; with a window
// that takes longer to paint than the render tick, the progress still shows and the end, by
// Record or at the count, still asks; Clear after a run empties the acquisition's data and
// releases its cycle counts, and the next Online allocates them again and acquires.
#include <gtest/gtest.h>

#include <wx/spinctrl.h>
#include <wx/timer.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "analysis/filedata.h"
#include "app/main_frame.h"
#include "app/mdi/child_frame.h"
#include "app/run/run_control.h"
#include "daq/live_file.h"
#include "daq/recording_paths.h"
#include "diagram/data_source.h"
#include "dialogs/configure_files_dlg.h"
#include "formats/ifile_reader.h"
#include "plot/plot_window.h"
#include "tests/app/gui/crank_angle_diagram.h"
#include "tests/app/gui/gui_support.h"
#include "tests/app_program/program_fixture.h"

namespace {

using namespace kordal::test;
namespace fs = std::filesystem;

constexpr int kRecord = 1249;
constexpr int kClear = 1250;

class AcquisitionCommandsTest : public SimulatedProgramTest {
 protected:
  void SetUp() override {
    StartupGuiTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(StartSimulatedRun());
    frame_->Runs().SetRunSleeper([](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); });
  }
  void Command(int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(frame_);
    frame_->ProcessWindowEvent(event);
  }
  void GoOnline() {
    frame_->Runs().ToggleOnline();
    ASSERT_TRUE(RunEventLoopUntil(
        [&] { return daq_->daq_sub_state.load() == ACQUIRING && daq_->run_cycle_count.load() >= 10; }, 30000))
        << "status " << daq_->daq_status.load();
  }
  void GoOffline() {
    frame_->Runs().ToggleOnline();
    ASSERT_TRUE(RunEventLoopUntil([&] { return frame_->Runs().GetGuiRunState() == kRunOffline; }, 30000))
        << "status " << daq_->daq_status.load();
  }

};

TEST_F(AcquisitionCommandsTest, RecordDuringATestBedRecordingEndsItAsTheUsersAndAsksWhereToSave) {
  daq_->recording_cycles = 200;  // more than the test waits for: only Record ends it
  ASSERT_TRUE(InitialiseDAQStructures(daq_->capture_source->file, daq_->capture_source->analysis, daq_,
                                      daq_->clock_type, daq_->recording_cycles, daq_->recording_cycles));
  int asked = 0;
  frame_->Runs().SetRecordingDialog([&asked](uint32_t, const std::string&) {
    ++asked;
    return kordal::app::RecordingDialogAnswer{};  // declined: nothing is written
  });
  GoOnline();
  // As the test bed starts one.
  daq_->recording_started_by_host.store(1);
  std::thread([this] { kordal::app::RunController::GoStartRecording(frame_); }).join();
  ASSERT_TRUE(RunEventLoopUntil([&] { return daq_->recorded_cycles.load() >= 5; }, 30000));
  Command(kRecord);
  ASSERT_TRUE(RunEventLoopUntil([&] { return asked == 1; }, 30000)) << "the recording's end asks";
  EXPECT_EQ(daq_->recording_active.load(), 0);
  EXPECT_EQ(daq_->recording_stopped_by_user.load(), 0) << "the mark served this recording only";
  GoOffline();
}

TEST_F(AcquisitionCommandsTest, ClearAfterARunAndTheNextRunAllocatesItsCountsAgain) {
  GoOnline();
  GoOffline();
  ASSERT_NE(daq_->acquired_counts, nullptr);
  daq_->daq_source->display_name = "Last run";
  Command(kClear);
  EXPECT_EQ(daq_->acquired_counts, nullptr);
  EXPECT_EQ(daq_->analysed_counts, nullptr);
  EXPECT_EQ(daq_->display_cycle.load(), 0u);
  EXPECT_EQ(daq_->refreshed_display_cycle.load(), 0u);
  EXPECT_EQ(daq_->daq_source->display_name, "Data Acquisition");
  RunEventLoopFor(300);  // render ticks over the cleared acquisition
  GoOnline();
  EXPECT_NE(daq_->acquired_counts, nullptr);
  EXPECT_NE(daq_->analysed_counts, nullptr);
  GoOffline();
}

TEST_F(AcquisitionCommandsTest, ARecordingEndsInTheSaveDialogAndTheFileHoldsTheCyclesKept) {
  const fs::path file = fs::path(kordal::daq::RecordingsFolder()) / "saved_run.001";
  fs::remove(file);
  daq_->recording_cycles = 30;
  daq_->recording_file = file.string();
  daq_->recording_file_type = 1;
  daq_->recording_auto_increment = 0;
  daq_->recording_overwrite = 0;
  daq_->recording_auto_rearm = 0;
  daq_->recording_content = 0x89;
  ASSERT_TRUE(InitialiseDAQStructures(daq_->capture_source->file, daq_->capture_source->analysis, daq_,
                                      daq_->clock_type, daq_->recording_cycles, daq_->recording_cycles));
  int offered_min = -1, offered_max = -1;
  std::string title;
  wxTimer answer;
  answer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    for (wxWindow* window : wxTopLevelWindows) {
      auto* dialog = dynamic_cast<wxConfigureFilesDlg*>(window);
      if (dialog == nullptr || !dialog->IsModal()) continue;
      answer.Stop();
      title = dialog->GetTitle().utf8_string();
      offered_min = dialog->cycles_spin->GetMin();
      offered_max = dialog->cycles_spin->GetMax();
      dialog->cycles_spin->SetValue(12);
      wxCommandEvent save(wxEVT_BUTTON, wxID_OK);
      dialog->ProcessWindowEvent(save);
      return;
    }
  });
  answer.Start(20);
  frame_->Runs().ToggleOnline();
  ASSERT_TRUE(RunEventLoopUntil(
      [&] { return daq_->daq_sub_state.load() == ACQUIRING && daq_->run_cycle_count.load() >= 5; }, 30000));
  Command(kRecord);  // the user's recording: its end asks where to save
  ASSERT_TRUE(RunEventLoopUntil([&] { return fs::exists(file); }, 60000)) << "the recording was saved";
  EXPECT_EQ(title, "Save Recording");
  EXPECT_EQ(offered_min, 10);
  EXPECT_EQ(offered_max, 30);
  frame_->Runs().ToggleOnline();
  ASSERT_TRUE(RunEventLoopUntil([&] { return frame_->Runs().GetGuiRunState() == kRunOffline; }, 30000));

  FileData* saved = Create_FileData();
  ASSERT_NE(saved, nullptr);
  saved->file_type = 1;
  ASSERT_TRUE(kordal::ifile::Load_IFile_Header(saved, file.string().c_str(), kordal::ifile::kInputAll));
  EXPECT_EQ(saved->number_of_cycles, 12u) << "only the cycles the user kept";
  Release_FileData(saved);
  Free_Buffer(&saved);
  EXPECT_EQ(daq_->recording_cycles, 30u) << "cycles to record stay as they were";
}

TEST_F(AcquisitionCommandsTest, GoingOfflineDuringARecordingAsksWhereToSaveIt) {
  const fs::path file = fs::path(kordal::daq::RecordingsFolder()) / "offline_run.001";
  fs::remove(file);
  daq_->recording_cycles = 1000;  // more than the run lasts
  daq_->recording_file = file.string();
  daq_->recording_file_type = 1;
  daq_->recording_auto_increment = 0;
  daq_->recording_auto_rearm = 0;
  ASSERT_TRUE(InitialiseDAQStructures(daq_->capture_source->file, daq_->capture_source->analysis, daq_,
                                      daq_->clock_type, daq_->recording_cycles, daq_->recording_cycles));
  uint32_t offered = 0;
  frame_->Runs().SetRecordingDialog([&](uint32_t recorded, const std::string&) {
    offered = recorded;
    return kordal::app::RecordingDialogAnswer{true, recorded, ""};
  });
  frame_->Runs().ToggleOnline();
  ASSERT_TRUE(RunEventLoopUntil([&] { return daq_->daq_sub_state.load() == ACQUIRING; }, 30000));
  Command(kRecord);
  ASSERT_TRUE(RunEventLoopUntil([&] { return daq_->recorded_cycles.load() >= 5; }, 30000));
  frame_->Runs().ToggleOnline();
  ASSERT_TRUE(RunEventLoopUntil([&] { return frame_->Runs().GetGuiRunState() == kRunOffline; }, 30000));
  EXPECT_GE(offered, 5u);
  ASSERT_TRUE(fs::exists(file)) << "the run's end saved the recording";
  FileData* saved = Create_FileData();
  ASSERT_NE(saved, nullptr);
  saved->file_type = 1;
  ASSERT_TRUE(kordal::ifile::Load_IFile_Header(saved, file.string().c_str(), kordal::ifile::kInputAll));
  EXPECT_EQ(saved->number_of_cycles, offered);
  Release_FileData(saved);
  Free_Buffer(&saved);
}

// With windows that take longer to paint than the render tick, the recording's progress still
// reaches the status bar and its end, by Record or at its count of cycles, still asks.
struct CostlyWindowsCase {
  const char* name;
  uint32_t cycles_to_record;
  bool stopped_with_record;
};
void PrintTo(const CostlyWindowsCase& c, std::ostream* out) { *out << c.name; }

class RecordingWithCostlyWindows : public AcquisitionCommandsTest,
                                   public ::testing::WithParamInterface<CostlyWindowsCase> {
 protected:
  // The program's close comes as a queued event too: the paints are made cheap first, and a run
  // that a failed step left going ends before the close (which would ask about it).
  void TearDown() override {
    costly_ = false;
    if (daq_ && daq_->daq_status.load() == DAQ_RUNNING) GoOffline();
    AcquisitionCommandsTest::TearDown();
  }
  // A crank-angle diagram whose every paint takes longer than the render tick, as a waterfall
  // and six other windows take on a slow machine.
  void OpenCostlyDiagram() {
    ChildFrame* child = NewCrankAngleDiagram(frame_);
    ASSERT_NE(child, nullptr);
    child->GetPlot()->Bind(wxEVT_PAINT, [this](wxPaintEvent& event) {
      if (costly_) std::this_thread::sleep_for(std::chrono::milliseconds(150));
      event.Skip();
    });
  }
  // Runs the event loop until `done` holds or 20 s have passed by the clock: a turn of the loop
  // lasts a paint or more here, so RunEventLoopUntil's count of turns would wait far longer.
  static bool LoopUntil(const std::function<bool()>& done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
      if (std::chrono::steady_clock::now() >= limit) return false;
      RunEventLoopFor(20);
    }
    return true;
  }

  bool costly_ = true;
};

TEST_P(RecordingWithCostlyWindows, ShowsItsProgressAndItsEndAsks) {
  const CostlyWindowsCase& c = GetParam();
  daq_->recording_cycles = c.cycles_to_record;
  ASSERT_TRUE(InitialiseDAQStructures(daq_->capture_source->file, daq_->capture_source->analysis, daq_,
                                      daq_->clock_type, daq_->recording_cycles, daq_->recording_cycles));
  uint32_t offered = 0;
  frame_->Runs().SetRecordingDialog([&](uint32_t recorded, const std::string&) {
    offered = recorded;
    return kordal::app::RecordingDialogAnswer{};  // declined: nothing is written
  });
  ASSERT_NO_FATAL_FAILURE(OpenCostlyDiagram());
  ASSERT_NO_FATAL_FAILURE(GoOnline());
  Command(kRecord);
  EXPECT_TRUE(LoopUntil([&] { return frame_->Status().GetRecordingProgress() > 0; }))
      << "the progress gauge never showed; " << daq_->recorded_cycles.load() << " cycles recorded";
  if (c.stopped_with_record) Command(kRecord);
  ASSERT_TRUE(LoopUntil([&] { return offered != 0; }))
      << "the recording's end never asked; " << daq_->recorded_cycles.load() << " cycles recorded";
  if (!c.stopped_with_record) {
    EXPECT_EQ(offered, c.cycles_to_record);
  }
  EXPECT_EQ(daq_->recording_active.load(), 0);
  GoOffline();
}

INSTANTIATE_TEST_SUITE_P(Ends, RecordingWithCostlyWindows,
                         ::testing::Values(CostlyWindowsCase{"StoppedWithRecord", 1000, true},
                                           CostlyWindowsCase{"AtItsCount", 30, false}),
                         [](const ::testing::TestParamInfo<CostlyWindowsCase>& info) { return info.param.name; });

}  // namespace
