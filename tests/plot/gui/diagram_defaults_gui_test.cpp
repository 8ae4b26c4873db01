#include "plot/diagram_defaults_dlg.h"

#include <gtest/gtest.h>
#include <wx/propgrid/propgrid.h>

#include "util/gui/window_helpers.h"

namespace {

using kordal::plot::DiagramDefaultsLink;

class DiagramDefaultsDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kordal::plot::InstallDiagramDefaultsLink(DiagramDefaultsLink{&defaults_, [this] { ++redraws_; }});
  }
  void TearDown() override { kordal::plot::InstallDiagramDefaultsLink({}); }

  // Shows the dialog modally, changes the plot background in its grid and presses `button`.
  int RunWith(int button) {
    wxDiagramDefaults dialog(nullptr, nullptr);
    dialog.CallAfter([&dialog, button] {
      wxVariant colour;
      colour << wxColour(10, 20, 30);
      dialog.GetGrid()->SetPropertyValue("Plot Background", colour);
      dialog.GetGrid()->SetPropertyValue("Border Size", 40L);
      wxCommandEvent press(wxEVT_BUTTON, button);
      press.SetEventObject(dialog.FindWindow(button));
      dialog.FindWindow(button)->GetEventHandler()->ProcessEvent(press);
    });
    return dialog.ShowModal();
  }

  DiagramDefaults defaults_{nullptr};
  int redraws_ = 0;
};

TEST_F(DiagramDefaultsDialogTest, OkStoresFlagsAndRedraws) {
  EXPECT_EQ(RunWith(wxID_OK), 5100);
  EXPECT_EQ(defaults_.style.GetPlotBackgroundColour(), (Colour{10, 20, 30}));
  EXPECT_EQ(defaults_.style.GetBorderSize(), 40);
  EXPECT_TRUE(defaults_.save_on_exit);
  EXPECT_EQ(redraws_, 1);
}

TEST_F(DiagramDefaultsDialogTest, CancelChangesNothing) {
  const DiagramStyle before = defaults_.style;
  EXPECT_EQ(RunWith(wxID_CANCEL), 5101);
  EXPECT_EQ(defaults_.style, before);
  EXPECT_FALSE(defaults_.save_on_exit);
  EXPECT_EQ(redraws_, 0);
}

TEST_F(DiagramDefaultsDialogTest, GridShowsTheInstalledStyle) {
  defaults_.style.SetAxisColour({200, 100, 50});
  wxDiagramDefaults dialog(nullptr, nullptr);
  EXPECT_EQ(GetPropertyColour(dialog.GetGrid(), "Axis Colour"), wxColour(200, 100, 50));
  EXPECT_EQ(dialog.GetGrid()->GetPropertyValueAsInt("Grid Style"), defaults_.style.GetGridStyle());
}

}  // namespace
