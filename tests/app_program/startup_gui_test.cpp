// The program starts with the application object as the widget library's application: a
// first start opens "Default.kpj* - KordalRT 26.9" (the default project not on disk yet) with the acquisition ready on
// the simulated back-end, closing the window ends the main loop with code 0, and a headless start never shows it. Each
// test starts and ends the widget library itself (ctest runs each in its own process).
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/fileconf.h>
#include <wx/init.h>
#include <wx/statusbr.h>
#include <wx/timer.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/kordal_rt.h"
#include "app/main_frame.h"
#include "diagram/data_source.h"
#include "program_fixture.h"
#include "tests/app/gui/gui_support.h"
#include "tests/support/log_capture.h"
#include "util/gui/messages.h"

namespace {

namespace fs = std::filesystem;
using kordal::test::StartupGuiTest;
using kordal::test::TestApp;

TEST_F(StartupGuiTest, FirstStartShowsTheWindowAndClosingEndsWithCodeZero) {
  auto* app = new TestApp;
  ASSERT_TRUE(Start(app));
  MainFrame* frame = app->mainFrame;
  ASSERT_NE(frame, nullptr);
  // The default project is named but not on disk yet, so the title marks it unsaved.
  EXPECT_EQ(frame->GetTitle(), "Default.kpj* - KordalRT 26.9");
  EXPECT_TRUE(frame->IsShown());
  EXPECT_EQ(wxTheApp->GetTopWindow(), frame);
  ASSERT_NE(frame->GetMenuBar(), nullptr);
  EXPECT_EQ(frame->GetMenuBar()->GetMenuCount(), 8u);
  EXPECT_NE(frame->GetToolBar(), nullptr);
  ASSERT_NE(frame->GetStatusBar(), nullptr);
  EXPECT_EQ(frame->GetStatusBar()->GetFieldsCount(), 5);
  EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0), "");

  DAQStructure* daq = frame->GetDAQ();
  ASSERT_NE(daq, nullptr);
  EXPECT_EQ(daq->vendor, static_cast<uint32_t>(VENDOR_SIMULATED));
  EXPECT_EQ(daq->startup_complete.load(), 1);
  EXPECT_EQ(daq->config_busy.load(), 0);
  EXPECT_EQ(frame->GetGuiRunState(), kRunOffline);
  EXPECT_TRUE(frame->GetResidentThreads().displayThread->IsRunning());
  ASSERT_NE(frame->GetDataSources(), nullptr);
  EXPECT_EQ(frame->GetDataSources(), daq->daq_source) << "the acquisition's source heads the list";
  EXPECT_NE(daq->virtual_engine.file, nullptr);

  EXPECT_EQ(Value("GUI"), "0 0 640 480 1");
  EXPECT_EQ(Value("NewGUI"), "1");
  EXPECT_EQ(Value("Interface"), "<missing>");
  EXPECT_EQ(Value("LaunchDAQFailed"), "0");
  EXPECT_EQ(Value("LaunchFailed"), "0");
  EXPECT_EQ(Value("Start"), "1");

  app->CallAfter([frame] { frame->Close(); });
  const int code = app->OnRun();
  EXPECT_EQ(code, 0);
  EXPECT_EQ(wxTheApp->GetTopWindow(), nullptr);
  // The close kept the options for the next start.
  EXPECT_TRUE(app->LoadAppConfig(app->appConfigPath, 3));
  EXPECT_TRUE(fs::exists(app->appConfigPath.utf8_string()));
  app->OnExit();
  wxEntryCleanup();
  EXPECT_EQ(Value("Stop"), "1");
  EXPECT_EQ(Value("PrinterSetup/MarginTopLeft"), "10 10");
}

TEST_F(StartupGuiTest, HeadlessStartNeverShowsTheWindow) {
  auto* app = new TestApp;
  app->headless = true;
  ASSERT_TRUE(Start(app));
  ASSERT_NE(app->mainFrame, nullptr);
  EXPECT_FALSE(app->mainFrame->IsShown());
  EXPECT_TRUE(kordal::gui::IsHeadless());
  MainFrame* frame = app->mainFrame;
  app->CallAfter([frame] { frame->Close(); });
  EXPECT_EQ(app->OnRun(), 0);
  app->OnExit();
  wxEntryCleanup();
}

TEST_F(StartupGuiTest, ShowingTheInterfaceAgainClearsTheHeadlessOption) {
  auto* app = new TestApp;
  app->headless = true;
  ASSERT_TRUE(Start(app));
  MainFrame* frame = app->mainFrame;
  ASSERT_NE(frame, nullptr);
  frame->SetInterfaceHidden(false);
  EXPECT_FALSE(app->options->headless);
  EXPECT_FALSE(kordal::gui::IsHeadless());
  EXPECT_TRUE(frame->IsShown());
  frame->SetInterfaceHidden(true);
  EXPECT_TRUE(app->options->headless);
  EXPECT_TRUE(kordal::gui::IsHeadless());
  EXPECT_FALSE(frame->IsShown());
  app->CallAfter([frame] { frame->Close(); });
  EXPECT_EQ(app->OnRun(), 0);
  app->OnExit();
  wxEntryCleanup();
}

// What a window shows goes to /work/notes/screens when that folder exists.
void SaveScreenshot(wxWindow* window, const char* name) {
  const fs::path folder = "/work/notes/screens";
  if (!fs::is_directory(folder)) return;
  kordal::test::RunEventLoopFor(300);
  wxImage image = kordal::test::CaptureScreen(window->GetScreenRect());
  if (image.IsOk()) image.SaveFile((folder / name).string(), wxBITMAP_TYPE_PNG);
}

TEST_F(StartupGuiTest, AFirstStartOffersTheTemplatesAndASimulatedEngineGoesOnline) {
  templates_.position = 5;  // "Simulated: 4-Cylinder Engine"
  auto* app = new TestApp;
  std::unique_ptr<LogCapture> capture;
  app->afterLogHooks = [&] { capture = std::make_unique<LogCapture>(LOG_SILENT); };
  ASSERT_TRUE(Start(app));
  MainFrame* frame = app->mainFrame;
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(templates_.asked, 1) << "no configuration: the templates are offered once";
  EXPECT_EQ(templates_.initial, 2u) << "no NI-DAQmx: the chooser opens on the first simulated engine";
  ASSERT_EQ(templates_.labels.size(), 18u);
  EXPECT_EQ(templates_.labels[5], "Simulated: 4-Cylinder Engine");

  DAQStructure* daq = frame->GetDAQ();
  ASSERT_NE(daq, nullptr);
  EXPECT_EQ(daq->engine.number_of_cylinders, 4u);
  EXPECT_EQ(daq->vendor, static_cast<uint32_t>(VENDOR_SIMULATED));
  EXPECT_NE(daq->virtual_engine.file, nullptr);
  ASSERT_NE(daq->daq_source, nullptr);
  EXPECT_GT(daq->daq_source->file->number_of_channels, 0u) << "the live file was built from the template";
  EXPECT_EQ(frame->GetGuiRunState(), kRunOffline);

  wxCommandEvent online(wxEVT_TOOL, 1248);
  frame->GetEventHandler()->ProcessEvent(online);
  ASSERT_TRUE(kordal::test::RunEventLoopUntil([&] { return daq->daq_sub_state.load() == ACQUIRING; }, 30000))
      << "status " << daq->daq_status.load() << " run state " << frame->GetGuiRunState();
  EXPECT_EQ(frame->GetGuiRunState(), kRunOnline);
  EXPECT_TRUE(kordal::test::RunEventLoopUntil([&] { return daq->run_cycle_count.load() >= 5; }, 20000));
  frame->GetEventHandler()->ProcessEvent(online);
  ASSERT_TRUE(kordal::test::RunEventLoopUntil([&] { return daq->daq_status.load() == DAQ_OFFLINE; }, 30000));
  Finish(app);
}

TEST_F(StartupGuiTest, ConfigureDAQShowsTheSetUpOfTheRunningProgram) {
  templates_.position = 3;  // "Simulated: 2-Cylinder Engine"
  auto* app = new TestApp;
  ASSERT_TRUE(Start(app));
  MainFrame* frame = app->mainFrame;
  ASSERT_NE(frame, nullptr);
  DAQStructure* daq = frame->GetDAQ();
  ASSERT_NE(daq, nullptr);
  std::vector<std::string> channels;
  bool shown = false;
  wxTimer timer;
  timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    for (wxWindow* window : wxTopLevelWindows) {
      auto* dialog = dynamic_cast<wxConfigureDAQDlg*>(window);
      if (!dialog || !dialog->IsModal()) continue;
      timer.Stop();
      shown = true;
      EXPECT_EQ(daq->config_busy.load(), 1) << "busy while the dialog is open";
      for (const kordal::dialogs::ChannelRow& row : dialog->Rows()) channels.push_back(row.channel);
      SaveScreenshot(dialog, "configure-daq.png");
      dialog->EndModal(wxID_OK);
    }
  });
  timer.Start(20);
  wxCommandEvent command(wxEVT_MENU, 1252);
  frame->GetEventHandler()->ProcessEvent(command);
  EXPECT_TRUE(shown);
  ASSERT_GE(channels.size(), 6u);
  EXPECT_EQ(channels[0], "CYLPR1");
  EXPECT_EQ(channels[4], "Clock");
  EXPECT_EQ(channels[5], "Trigger");
  EXPECT_EQ(daq->config_busy.load(), 0);
  EXPECT_NE(daq->capture_source, nullptr);
  Finish(app);
}

}  // namespace
