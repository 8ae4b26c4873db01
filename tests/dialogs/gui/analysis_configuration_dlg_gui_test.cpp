// The Configure Analysis Channels and Configure Real-Time Analysis dialogs on a real
// display: the tree as the control shows it, clicks on check boxes with their propagation and
// memory column, the spin controls, and what OK, Cancel and a close request leave in the
// DAQStructure.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/spinctrl.h>
#include <wx/timer.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "analysis/analysis_settings.h"
#include "analysis/analysis_types.h"
#include "analysis/filedata.h"
#include "daq/daq_structure.h"
#include "diagram/data_source.h"
#include "dialogs/configure_analysis_channels_dlg.h"
#include "dialogs/configure_realtime_analysis_dlg.h"
#include "tests/daq/daq_fixture.h"

namespace {

using kordal::dialogs::CheckState;

constexpr uint32_t kMfb = 187;
constexpr uint32_t kGrossImep = 56;

void RunLoopFor(int ms) {
  wxGUIEventLoop loop;
  wxTimer timer;
  timer.Bind(wxEVT_TIMER, [&loop](wxTimerEvent&) { loop.Exit(); });
  timer.StartOnce(ms);
  loop.Run();
}

// Runs `act` inside the modal loop of `dialog`, which must end it; the modal result.
int RunModal(wxDialog* dialog, const std::function<void()>& act) {
  wxTimer timer;
  timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (!dialog->IsModal()) return;
    timer.Stop();
    act();
  });
  timer.Start(20);
  return dialog->ShowModal();
}

enum Ending { kOk, kCancel, kClose };

// Runs `dialog` modally and ends it with its OK or Cancel button or a close request.
int EndModalBy(wxDialog* dialog, Ending ending) {
  return RunModal(dialog, [&] {
    if (ending == kClose) {
      dialog->Close();
      return;
    }
    wxCommandEvent button(wxEVT_BUTTON, ending == kOk ? wxID_OK : wxID_CANCEL);
    dialog->ProcessWindowEvent(button);
  });
}

class AnalysisConfigurationDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    Initialise_Analysis_Types();
    const uint32_t count = Number_Of_Analysis_Types();
    daq_.analysis_selection = static_cast<uint8_t*>(std::calloc(count, 1));
    daq_.analysis_selection_count = count;
    daq_.standard_channels = static_cast<uint8_t*>(std::calloc(kStandardChannelCount, 1));
    daq_test::Append(&daq_.daq_channels)->type = 2;  // one cylinder-pressure channel
    channel_.samples_per_cycle = 7200;
    std::memset(&file_, 0, sizeof file_);
    file_.channels = &channel_;
    file_.number_of_channels = 1;
    collection_.configs = &config_;
    source_.file = &file_;
    source_.analysis = &collection_;
    daq_.daq_source = &source_;
    daq_.cycles = 1000;
    daq_.buffer_cycles = 10;
    daq_.stats_cycles = 1000;
    daq_.realtime_stats = 15;
    parent_ = new wxFrame(nullptr, wxID_ANY, "KordalRT", wxDefaultPosition, wxSize(800, 600));
    parent_->Show();
  }
  void TearDown() override {
    parent_->Destroy();
    RunLoopFor(20);
    daq_.daq_source = nullptr;
    FreeDAQConfig(&daq_);
  }

  // A click on the check box of `row`: the control toggles, then the dialog hears of it.
  template <class Dialog>
  void Click(Dialog& dialog, const wxTreeListItem& row) {
    const bool checked = dialog.Tree()->GetCheckedState(row) == wxCHK_CHECKED;
    dialog.Tree()->CheckItem(row, checked ? wxCHK_UNCHECKED : wxCHK_CHECKED);
    dialog.ItemChecked(row);
  }

  DAQStructure daq_;
  ChannelData channel_{};
  FileData file_;
  AnalysisConfig config_{};
  AnalysisCollection collection_{};
  DataSource source_;
  wxFrame* parent_ = nullptr;
};

TEST_F(AnalysisConfigurationDialogs, ChannelsTreeShowsTheStoredStatesAndTheirMemory) {
  daq_.analysis_selection[kMfb] = 3;
  daq_.analysis_selection[kGrossImep] = 7;
  daq_.standard_channels[0] = 1;
  ConfigureAnalysisChannels dialog(parent_, &daq_);
  EXPECT_EQ(dialog.GetTitle(), "Configure Analysis Channels");
  EXPECT_EQ(dialog.Tree()->GetId(), 1000);
  const auto& model = dialog.Model();
  const wxTreeListItem mfb = dialog.Row(model.Find(2, kMfb));
  EXPECT_EQ(dialog.Tree()->GetCheckedState(mfb), wxCHK_CHECKED);
  EXPECT_EQ(dialog.Tree()->GetItemText(mfb, 2), "27.7 MB");
  EXPECT_EQ(dialog.Tree()->GetCheckedState(dialog.Row(model.Find(2, kGrossImep))), wxCHK_UNDETERMINED);
  EXPECT_EQ(dialog.Tree()->GetItemText(dialog.Row(model.Find(2, kGrossImep)), 2), "4 Bytes");
  EXPECT_EQ(dialog.Tree()->GetCheckedState(dialog.Row(model.StandardItem(0))), wxCHK_UNDETERMINED);
  EXPECT_EQ(dialog.Tree()->GetCheckedState(dialog.Row(model.Root())), wxCHK_UNDETERMINED);
  EXPECT_EQ(dialog.Tree()->GetItemText(dialog.Row(model.Root()), 2), "27.7 MB");
  EXPECT_EQ(dialog.Tree()->GetItemText(dialog.Row(model.Root()), 0), "Analysis");
}

TEST_F(AnalysisConfigurationDialogs, AClickPropagatesAndTheMemoryColumnFollows) {
  ConfigureAnalysisChannels dialog(parent_, &daq_);
  const auto& model = dialog.Model();
  const int mfb = model.Find(2, kMfb);
  const int burn_rates = model.Checks().Parent(mfb);
  Click(dialog, dialog.Row(burn_rates));
  for (int child : model.Checks().Children(burn_rates))
    EXPECT_EQ(dialog.Tree()->GetCheckedState(dialog.Row(child)), wxCHK_CHECKED);
  EXPECT_EQ(dialog.Tree()->GetCheckedState(dialog.Row(model.Root())), wxCHK_UNDETERMINED);
  RunLoopFor(50);  // the column is rewritten after the click
  EXPECT_EQ(dialog.Tree()->GetItemText(dialog.Row(mfb), 2), "27.7 MB");
  EndModalBy(&dialog, kOk);
  EXPECT_EQ(daq_.analysis_selection[kMfb], 3);
  EXPECT_EQ(daq_.analysis_selection[7], 3);  // BURN_ANGLE_50, beneath "Burn Rates"
}

TEST_F(AnalysisConfigurationDialogs, CancelAndCloseLeaveTheRequestBytes) {
  daq_.analysis_selection[kGrossImep] = 4;
  daq_.analysis_selection[32] = 3;  // a type without an item
  daq_.standard_channels[2] = 2;
  const std::vector<uint8_t> before(daq_.analysis_selection, daq_.analysis_selection + daq_.analysis_selection_count);
  for (bool close : {false, true}) {
    ConfigureAnalysisChannels dialog(parent_, &daq_);
    Click(dialog, dialog.Row(dialog.Model().Root()));
    const int result = EndModalBy(&dialog, close ? kClose : kCancel);
    EXPECT_EQ(result, close ? 0 : wxID_CANCEL);
    EXPECT_EQ(std::vector<uint8_t>(daq_.analysis_selection, daq_.analysis_selection + daq_.analysis_selection_count),
              before);
    EXPECT_EQ(daq_.standard_channels[2], 2);
  }
}

TEST_F(AnalysisConfigurationDialogs, RealtimeTreeAndSpinsShowTheConfiguration) {
  daq_.stats_cycles = 2000;
  ConfigureRealtimeAnalysis dialog(parent_, &daq_, 50000);
  EXPECT_EQ(dialog.GetTitle(), "Configure Real-Time Analysis");
  const auto& model = dialog.Model();
  for (uint32_t kind = 0; kind < 4; ++kind)
    EXPECT_EQ(dialog.Tree()->GetCheckedState(dialog.Row(model.Item(kind))), wxCHK_CHECKED);
  EXPECT_EQ(dialog.Tree()->GetCheckedState(dialog.Row(model.Item(4))), wxCHK_UNCHECKED);
  EXPECT_EQ(dialog.Tree()->GetCheckedState(dialog.Row(model.Root())), wxCHK_UNDETERMINED);
  EXPECT_EQ(dialog.Tree()->GetItemText(dialog.Row(model.Item(2)), 1),
            "Mean, Min, Max, Range, Std Dev, CoV, LNV, Kurtosis, Skewness (Engine Mean)");
  EXPECT_EQ(dialog.CycleBuffer()->GetValue(), 1000);
  EXPECT_EQ(dialog.StatisticCycles()->GetValue(), 1000);
  EXPECT_EQ(dialog.StatisticCycles()->GetMin(), 10);
  EXPECT_EQ(dialog.StatisticCycles()->GetMax(), 1000);
}

TEST_F(AnalysisConfigurationDialogs, LoweringTheBufferNarrowsTheStatisticCycles) {
  daq_.stats_cycles = 800;
  ConfigureRealtimeAnalysis dialog(parent_, &daq_, 50000);
  dialog.CycleBuffer()->SetValue(500);
  dialog.CycleBufferChanged();
  EXPECT_EQ(dialog.StatisticCycles()->GetValue(), 500);
  EXPECT_EQ(dialog.StatisticCycles()->GetMax(), 500);
  EXPECT_EQ(dialog.StatisticCycles()->GetMin(), 10);
}

TEST_F(AnalysisConfigurationDialogs, RealtimeOKStoresTheLimitedChoice) {
  ConfigureRealtimeAnalysis dialog(parent_, &daq_, 50000);
  Click(dialog, dialog.Row(dialog.Model().Root()));
  EXPECT_EQ(dialog.Tree()->GetCheckedState(dialog.Row(dialog.Model().Item(4))), wxCHK_CHECKED);
  dialog.CycleBuffer()->SetValue(100000);
  dialog.CycleBufferChanged();
  EXPECT_EQ(dialog.StatisticCycles()->GetMax(), 1000) << "a buffer above the limit leaves the range";
  const int result = EndModalBy(&dialog, kOk);
  EXPECT_EQ(result, wxID_OK);
  EXPECT_EQ(daq_.cycles, 50000u);
  EXPECT_EQ(daq_.stats_cycles, 1000u);
  EXPECT_EQ(daq_.realtime_stats, 31u);
}

TEST_F(AnalysisConfigurationDialogs, RealtimeCancelAndCloseChangeNothing) {
  for (bool close : {false, true}) {
    ConfigureRealtimeAnalysis dialog(parent_, &daq_, 50000);
    Click(dialog, dialog.Row(dialog.Model().Item(0)));
    dialog.CycleBuffer()->SetValue(500);
    dialog.CycleBufferChanged();
    const int result = EndModalBy(&dialog, close ? kClose : kCancel);
    EXPECT_EQ(result, close ? 0 : wxID_CANCEL);
    EXPECT_EQ(daq_.cycles, 1000u);
    EXPECT_EQ(daq_.stats_cycles, 1000u);
    EXPECT_EQ(daq_.realtime_stats, 15u);
  }
}

}  // namespace
