// A run of the simulated engine started through the program with diagrams on two pages: the
// run's start asks for the results the shown page's diagram plots, and not for those of the
// hidden page's. The TDC Determination dialog measures the running engine from the render tick.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <memory>
#include <string>
#include <vector>

#include "analysis/analysis_settings.h"
#include "app/mdi/child_frame.h"
#include "app/commands/config_commands.h"
#include "dialogs/tdc_determination_dlg.h"
#include "util/gui/enum_choice.h"
#include "app/main_frame.h"
#include "daq/live_file.h"
#include "plot/plot_window.h"
#include "diagram/data_source.h"
#include "diagram/plot_list.h"
#include "tests/app/gui/gui_support.h"
#include "tests/app_program/program_fixture.h"
#include "tests/support/cycle_plots.h"
#include "tests/support/live_structures.h"
#include "tests/support/log_capture.h"

namespace {

using namespace kordal::test;

// A diagram of one per-cycle result of the acquisition's first analysed channel.
ChildFrame* ResultDiagram(MainFrame* frame, DataSource* source, uint32_t channel, uint32_t type) {
  PlotData* plots = nullptr;
  PlotData* plot = kordal::test::AppendCyclePlot(&plots, source, PLOT_ANALYSIS, channel, type);
  plot->status = STATUS_OK;  // as the channel selection hands its plots over
  auto* child = dynamic_cast<ChildFrame*>(frame->Windows().NewDiagramFrame(plots));
  FreePlotList(&plots);
  return child;
}

TEST_F(StartupGuiTest, ARunStartMarksTheResultsOfTheShownPageOnly) {
  auto* app = new TestApp;
  std::unique_ptr<LogCapture> capture;
  app->afterLogHooks = [&] { capture = std::make_unique<LogCapture>(LOG_SILENT); };
  ASSERT_TRUE(Start(app));
  MainFrame* frame = app->mainFrame;
  DAQStructure* daq = frame->GetDAQ();
  ASSERT_NE(daq, nullptr);
  ASSERT_TRUE(PrepareSimulatedRun(daq));
  AnalysisCollection* collection = daq->daq_source->analysis;
  ASSERT_TRUE(collection && collection->number_of_configs > 0);
  const AnalysisConfig& config = collection->configs[0];
  // Two results the set-up calculates: one for each page's diagram.
  std::vector<uint32_t> types;
  for (uint32_t t = 0; config.requested && t < config.number_of_types && types.size() < 2; ++t)
    if (config.requested[t] >= 3 && config.results && config.results[t].data) types.push_back(t);
  ASSERT_EQ(types.size(), 2u);
  frame->Projects().InsertPage(-1);
  frame->Projects().InsertPage(-1);
  frame->Windows().SetTab(0);
  ChildFrame* hidden = ResultDiagram(frame, daq->daq_source, config.channel, types[0]);
  frame->Windows().SetTab(1);
  ChildFrame* shown = ResultDiagram(frame, daq->daq_source, config.channel, types[1]);
  ASSERT_TRUE(hidden && shown);
  RunEventLoopFor(300);
  ASSERT_TRUE(shown->IsShownOnScreen());
  ASSERT_FALSE(hidden->IsShownOnScreen());
  ASSERT_EQ(shown->GetPlot()->State().GetPlotList()->status, STATUS_OK);

  frame->Runs().ToggleOnline();
  ASSERT_TRUE(RunEventLoopUntil([&] { return daq->daq_sub_state.load() == ACQUIRING; }, 30000))
      << "status " << daq->daq_status.load();
  // The run's start built the live analysis again: its requests are the ones to read.
  const AnalysisConfig& live = daq->daq_source->analysis->configs[0];
  EXPECT_EQ(live.requested[types[1]], 4) << "the shown page's result is marked";
  EXPECT_EQ(live.requested[types[0]], 3) << "the hidden page's is not";

  frame->Runs().ToggleOnline();
  ASSERT_TRUE(RunEventLoopUntil([&] { return daq->daq_status.load() == DAQ_OFFLINE; }, 30000));
  Finish(app);
}

// The command opens the dialog while the simulated engine runs; the window holds it while it
// is shown, and its render tick runs the measurement started with Start.
TEST_F(StartupGuiTest, TheTDCDeterminationMeasuresTheRunningEngine) {
  auto* app = new TestApp;
  std::unique_ptr<LogCapture> capture;
  MainFrame* frame = StartForASimulatedRun(&app, &capture);
  ASSERT_NE(frame, nullptr);
  DAQStructure* daq = frame->GetDAQ();
  // The analyses the measurement reads, as Configure Channels switches them on.
  kordal::testing::RequestLiveAnalyses(*daq, kordal::dialogs::kTDCResultTypes);
  frame->Runs().ToggleOnline();
  ASSERT_TRUE(RunEventLoopUntil([&] { return daq->daq_sub_state.load() == ACQUIRING; }, 30000))
      << "status " << daq->daq_status.load();

  TDCDeterminationDlg* shown = nullptr;
  bool held = false, measuring = false;
  unsigned channels = 0;
  std::string status, error;
  wxTimer later;
  later.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    status = shown->StatusText()->GetLabel().utf8_string();
    error = shown->ErrorEntry()->GetValue().utf8_string();  // empty until a measurement ends
    SaveScreenshot("tdc_determination.png", shown);
    wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
    shown->GetEventHandler()->ProcessEvent(cancel);
  });
  app->CallAfter([&] {
    for (wxWindow* window : wxTopLevelWindows) {
      auto* dialog = dynamic_cast<TDCDeterminationDlg*>(window);
      if (!dialog || !dialog->IsModal()) continue;
      shown = dialog;
      held = frame->Windows().GetTDCDeterminationDialog() != nullptr;
      channels = dialog->ChannelChoice()->GetCount();
      wxCommandEvent start(wxEVT_BUTTON, kordal::dialogs::kTDCStartId);
      dialog->GetEventHandler()->ProcessEvent(start);
      measuring = dialog->Measuring();
      later.StartOnce(3000);
    }
  });
  wxCommandEvent command(wxEVT_MENU, kordal::app::kCommandTDCDetermination);
  frame->GetEventHandler()->ProcessEvent(command);
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(held);
  EXPECT_EQ(channels, 16u) << "one entry per cylinder-pressure channel";
  EXPECT_TRUE(measuring);
  // The passes ran: counts on show, or the measurement ended with its error.
  EXPECT_TRUE(status.rfind("Cycles: ", 0) == 0 || !error.empty()) << status;
  EXPECT_EQ(frame->Windows().GetTDCDeterminationDialog(), nullptr);

  frame->Runs().ToggleOnline();
  ASSERT_TRUE(RunEventLoopUntil([&] { return daq->daq_status.load() == DAQ_OFFLINE; }, 30000));
  Finish(app);
}

}  // namespace
