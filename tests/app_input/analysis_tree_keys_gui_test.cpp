// The Configure Analysis Channels tree under the real keyboard: the space key toggles the
// selected row's check box, and the dialog hears of it through the control's own event and
// gives the new state to the row's subtree.
#include <gtest/gtest.h>
#include <wx/dataview.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <cstdlib>

#include "analysis/analysis_types.h"
#include "daq/daq_structure.h"
#include "dialogs/configure_analysis_channels_dlg.h"
#include "tests/support/user_input.h"

namespace {

using kordal::dialogs::CheckState;

void RunLoopFor(int ms) {
  wxGUIEventLoop loop;
  wxTimer timer;
  timer.Bind(wxEVT_TIMER, [&loop](wxTimerEvent&) { loop.Exit(); });
  timer.StartOnce(ms);
  loop.Run();
}

TEST(AnalysisTreeKeys, SpaceOnARowChecksItAndItsSubtree) {
  Initialise_Analysis_Types();
  DAQStructure daq;
  daq.analysis_selection_count = Number_Of_Analysis_Types();
  daq.analysis_selection = static_cast<uint8_t*>(std::calloc(daq.analysis_selection_count, 1));
  daq.standard_channels = static_cast<uint8_t*>(std::calloc(kStandardChannelCount, 1));
  auto* parent = new wxFrame(nullptr, wxID_ANY, "KordalRT");
  parent->Show();
  {
    ConfigureAnalysisChannels dialog(parent, &daq);
    dialog.Show();
    const auto& model = dialog.Model();
    const int rates = model.Checks().Parent(model.Find(2, Find_Analysis_Type("MFB")));
    const int angle = model.Find(2, Find_Analysis_Type("BURN_ANGLE_50"));
    dialog.Tree()->Expand(dialog.Row(model.Checks().Parent(rates)));
    dialog.Tree()->Select(dialog.Row(rates));
    ASSERT_TRUE(kordal::user_input::Focus(dialog.Tree()->GetDataView()->GetMainWindow()));
    wxUIActionSimulator().Char(WXK_SPACE);
    for (int waited = 0; waited < 3000 && model.Checks().State(rates) != CheckState::kChecked; waited += 50)
      RunLoopFor(50);
    EXPECT_EQ(model.Checks().State(rates), CheckState::kChecked);
    EXPECT_EQ(model.Checks().State(angle), CheckState::kChecked) << "beneath it";
    EXPECT_EQ(dialog.Tree()->GetCheckedState(dialog.Row(angle)), wxCHK_CHECKED);
  }
  parent->Destroy();
  RunLoopFor(20);
  FreeDAQConfig(&daq);
}

}  // namespace
