// The run controls driven by the X server's real pointer: a click on Go Online starts a run of
// the simulated engine, a second click stops it, and that again and again; the Record tool
// records cycles that the recording's save dialog writes to a file. Screenshots of the
// running window go to /work/notes/screens when that folder exists.
#include <dirent.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/filedlg.h>
#include <wx/modalhook.h>
#include <wx/toolbar.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/main_frame.h"
#include "daq/live_file.h"
#include "diagram/data_source.h"
#include "formats/ifile_reader.h"
#include "tests/app/gui/gui_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_support.h"
#include "tests/app_program/program_fixture.h"

namespace {

using namespace kordal::test;

constexpr int kGoOnline = 1248;
constexpr int kRecord = 1249;
constexpr int32_t kSixteenCylinders = 11;

// The GtkToolbar inside the widget library's tool bar (it may wrap it in other widgets).
GtkWidget* FindGtkToolbar(GtkWidget* widget) {
  if (!widget || GTK_IS_TOOLBAR(widget)) return widget;
  if (!GTK_IS_CONTAINER(widget)) return nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
  GtkWidget* found = nullptr;
  for (GList* child = children; child && !found; child = child->next) found = FindGtkToolbar(GTK_WIDGET(child->data));
  g_list_free(children);
  return found;
}

// The centre of a tool on the screen, from the GTK tool item that shows it.
wxPoint ToolCentre(wxToolBar* bar, int id) {
  const int position = bar->GetToolPos(id);
  GtkWidget* toolbar = FindGtkToolbar(bar->GetHandle());
  if (position < 0 || !toolbar) return wxDefaultPosition;
  GtkToolItem* item = gtk_toolbar_get_nth_item(GTK_TOOLBAR(toolbar), position);
  if (!item) return wxDefaultPosition;
  int x = 0, y = 0;
  GtkAllocation area;
  gtk_widget_get_allocation(GTK_WIDGET(item), &area);
  // A tool that does not fit is in the overflow menu and has no place on the screen.
  if (!gtk_widget_get_child_visible(GTK_WIDGET(item))) return wxDefaultPosition;
  GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(item));
  if (!window) return wxDefaultPosition;
  gdk_window_get_origin(window, &x, &y);
  return wxPoint(x + area.x + area.width / 2, y + area.y + area.height / 2);
}

void SaveScreenshot(wxWindow* window, const char* name) {
  const std::filesystem::path folder = "/work/notes/screens";
  if (!std::filesystem::is_directory(folder)) return;
  wxImage image = CaptureScreen(window->GetScreenRect());
  if (image.IsOk()) image.SaveFile((folder / name).string(), wxBITMAP_TYPE_PNG);
}

TEST_F(StartupGuiTest, AClickOnGoOnlineStartsASimulatedRunAndASecondClickStopsIt) {
  auto* app = new TestApp;
  // Reports are kept rather than shown: an error box would stop the pointer's clicks.
  std::unique_ptr<LogCapture> capture;
  app->afterLogHooks = [&] { capture = std::make_unique<LogCapture>(LOG_SILENT); };
  MainFrame* frame = StartWithDAQ(app);
  ASSERT_NE(frame, nullptr);
  DAQStructure* daq = frame->GetDAQ();
  ASSERT_TRUE(PrepareSimulatedRun(daq));
  wxToolBar* bar = frame->GetToolBar();
  ASSERT_NE(bar, nullptr);
  // The run buttons follow the run state elsewhere; here the tool is offered as offline does.
  bar->EnableTool(kGoOnline, true);
  frame->SetSize(50, 50, 1800, 1000);
  frame->Raise();
  RunEventLoopFor(500);

  const wxPoint centre = ToolCentre(bar, kGoOnline);
  ASSERT_NE(centre, wxDefaultPosition);
  wxUIActionSimulator user;
  user.MouseMove(centre);
  RunEventLoopFor(100);
  user.MouseClick();
  ASSERT_TRUE(RunEventLoopUntil([&] { return daq->daq_sub_state.load() == ACQUIRING; }, 30000))
      << "status " << daq->daq_status.load() << " run state " << frame->Runs().GetGuiRunState();
  EXPECT_EQ(frame->Runs().GetGuiRunState(), kRunOnline);
  EXPECT_EQ(kordal::daq::DAQSubStateText(*daq), "Acquiring Simulated Data");
  RunEventLoopUntil([&] { return daq->run_cycle_count.load() >= 20; }, 10000);
  RunEventLoopFor(500);
  SaveScreenshot(frame, "c7.png");

  user.MouseMove(centre);
  RunEventLoopFor(100);
  user.MouseClick();
  ASSERT_TRUE(RunEventLoopUntil([&] { return daq->daq_status.load() == DAQ_OFFLINE; }, 30000))
      << "status " << daq->daq_status.load();
  EXPECT_EQ(frame->Runs().GetGuiRunState(), kRunOffline);
  EXPECT_FALSE(frame->Runs().IsRunRequested());
  SaveScreenshot(frame, "c7-stopped.png");

  app->CallAfter([frame] { frame->Close(); });
  EXPECT_EQ(app->OnRun(), 0);
  app->OnExit();
  wxEntryCleanup();
}

// Threads of this process, as the kernel lists them.
size_t ProcessThreads() {
  size_t n = 0;
  if (DIR* d = opendir("/proc/self/task")) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') ++n;
    closedir(d);
  }
  return n;
}

// The program started with the simulated sixteen-cylinder engine, its VISION channel
// included, on a short ring; its run controls clicked with the real pointer.
class PointerRunTest : public StartupGuiTest {
 protected:
  void Launch() {
    app_ = new TestApp;
    ASSERT_TRUE(Start(app_));
    frame_ = app_->mainFrame;
    ASSERT_NE(frame_, nullptr);
    daq_ = frame_->GetDAQ();
    ASSERT_NE(daq_, nullptr);
    ResetDAQConfig(daq_, kSixteenCylinders, "");
    daq_->vendor = VENDOR_SIMULATED;
    daq_->cycles = 20;
    daq_->buffer_cycles = 5;
    ASSERT_NE(daq_->vision_channels, nullptr);
    ASSERT_TRUE(InitialiseDAQStructures(daq_->daq_source->file, daq_->daq_source->analysis, daq_, daq_->clock_type,
                                        daq_->cycles + daq_->buffer_cycles, daq_->cycles));
    bar_ = frame_->GetToolBar();
    ASSERT_NE(bar_, nullptr);
    frame_->Runs().SetRunButtons(kRunOffline);
    frame_->SetSize(50, 50, 1800, 1000);
    frame_->Raise();
    RunEventLoopFor(500);
  }
  // Closes the window as its close box would and runs the program to its end.
  int Exit() {
    MainFrame* frame = frame_;
    app_->CallAfter([frame] { frame->Close(); });
    const int code = app_->OnRun();
    app_->OnExit();
    wxEntryCleanup();
    return code;
  }
  void Click(int tool) {
    const wxPoint centre = ToolCentre(bar_, tool);
    ASSERT_NE(centre, wxDefaultPosition) << tool;
    user_.MouseMove(centre);
    RunEventLoopFor(100);
    user_.MouseClick();
  }
  bool Acquiring(uint64_t cycles) {
    return RunEventLoopUntil(
        [&] { return daq_->daq_sub_state.load() == ACQUIRING && daq_->run_cycle_count.load() >= cycles; }, 30000);
  }
  // The window answers a call queued behind whatever the click started.
  bool Responsive() {
    bool answered = false;
    app_->CallAfter([&answered] { answered = true; });
    return RunEventLoopUntil([&] { return answered; }, 10000);
  }

  TestApp* app_ = nullptr;
  MainFrame* frame_ = nullptr;
  DAQStructure* daq_ = nullptr;
  wxToolBar* bar_ = nullptr;
  wxUIActionSimulator user_;
};

// Each stop goes through the window's own end of the run; every next start replaced the
// previous run's wait objects while that run's thread objects still existed.
TEST_F(PointerRunTest, GoOnlineAndOfflineFiveTimesThenTheProgramEnds) {
  Launch();
  const size_t idle_threads = ProcessThreads();
  for (int run = 1; run <= 5; ++run) {
    SCOPED_TRACE(run);
    Click(kGoOnline);
    ASSERT_TRUE(Acquiring(10)) << "status " << daq_->daq_status.load() << " run state "
                               << frame_->Runs().GetGuiRunState();
    EXPECT_EQ(frame_->Runs().GetGuiRunState(), kRunOnline);
    EXPECT_TRUE(Responsive());
    Click(kGoOnline);
    ASSERT_TRUE(RunEventLoopUntil([&] { return frame_->Runs().GetGuiRunState() == kRunOffline; }, 30000))
        << "status " << daq_->daq_status.load();
    EXPECT_EQ(daq_->daq_status.load(), uint32_t{DAQ_OFFLINE});
    EXPECT_FALSE(frame_->Runs().IsRunRequested());
    EXPECT_TRUE(Responsive());
    EXPECT_LE(ProcessThreads(), idle_threads) << "no thread of the run outlives it";
  }
  EXPECT_EQ(Exit(), 0);
}

// Stands in for the user at the recording's save dialogs (Save Recording, and a file dialog
// where one opens): lets each show, then presses OK or Save
// from inside its modal loop; any other dialog is answered OK and remembered.
class SaveDialogUser : public wxModalDialogHook {
 public:
  SaveDialogUser() { Register(); }
  ~SaveDialogUser() override { Unregister(); }
  int saves = 0;
  int shown_when_answered = 0;
  std::vector<std::string> others;

 protected:
  int Enter(wxDialog* dialog) override {
    const bool file = dynamic_cast<wxFileDialog*>(dialog) != nullptr;
    const bool save_recording = dialog->GetTitle() == "Save Recording";
    if (!file && !save_recording) {
      others.push_back(dialog->GetTitle().utf8_string());
      return wxID_OK;
    }
    // The file dialog's ShowModal passes through the plain dialog's, which asks again.
    if (open_ == dialog) return wxID_NONE;
    ++saves;
    open_ = dialog;
    wxTheApp->CallAfter([this, dialog, file] {
      if (open_ != dialog) return;  // it ended by itself before the user could answer
      if (dialog->IsShown()) ++shown_when_answered;
      if (file)
        gtk_dialog_response(GTK_DIALOG(dialog->GetHandle()), GTK_RESPONSE_ACCEPT);
      else
        dialog->EndModal(wxID_OK);
    });
    return wxID_NONE;
  }
  void Exit(wxDialog* dialog) override {
    if (open_ == dialog) open_ = nullptr;
  }

 private:
  wxDialog* open_ = nullptr;
};

TEST_F(PointerRunTest, ARecordingOfAHundredCyclesIsSavedWhereTheDialogSaysAndReadsBack) {
  Launch();
  daq_->recording_cycles = 100;
  daq_->recording_file_type = 1;  // AVL I-File
  daq_->recording_overwrite = 0;
  daq_->recording_auto_increment = 0;
  daq_->recording_auto_rearm = 0;
  const std::string path = kordal::daq::RecordingsPath("data.001");
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  daq_->recording_file = path;
  SaveDialogUser user;

  Click(kGoOnline);
  ASSERT_TRUE(Acquiring(5)) << "status " << daq_->daq_status.load();
  RunEventLoopFor(200);
  Click(kRecord);
  ASSERT_TRUE(RunEventLoopUntil([&] { return daq_->recording_active.load() == 1; }, 5000));
  ASSERT_TRUE(RunEventLoopUntil([&] { return user.saves >= 1 && std::filesystem::exists(path); }, 60000))
      << "save dialogs " << user.saves << ", answered while shown " << user.shown_when_answered;
  EXPECT_EQ(user.shown_when_answered, 1) << "the dialog stayed open until answered";
  EXPECT_TRUE(user.others.empty()) << user.others.front();
  Click(kGoOnline);
  ASSERT_TRUE(RunEventLoopUntil([&] { return frame_->Runs().GetGuiRunState() == kRunOffline; }, 30000));
  EXPECT_EQ(Exit(), 0);

  FilePtr file(Create_FileData());
  file->file_type = FILE_TYPE_IFILE;
  ASSERT_TRUE(kordal::ifile::Load_IFile_Header(file.get(), path.c_str(), kordal::ifile::kInputAll));
  EXPECT_EQ(file->number_of_cycles, 100u);
  uint32_t channel = 0;
  ASSERT_EQ(Find_Channel_By_Name(file.get(), "CYLPR1", 0, &channel), 1);
  ASSERT_TRUE(kordal::ifile::Load_IFile_Channel(file.get(), channel));
  const ChannelData& pressure = file->channels[channel];
  ASSERT_NE(pressure.data, nullptr);
  float peak = 0.0f;
  for (size_t i = 0; i < size_t{pressure.samples_per_cycle} * file->number_of_cycles; ++i) {
    ASSERT_TRUE(std::isfinite(pressure.data[i])) << i;
    peak = std::max(peak, pressure.data[i]);
  }
  EXPECT_GT(peak, 10.0f) << "a fired engine's pressure trace";
}

}  // namespace
