// The Edit Channel dialog on the display: its title, the grid built from the channel, what a
// change in the grid shows, the size without a preview, and what Cancel and a close request
// leave of the channel.
#include "dialogs/edit_channel_dlg.h"

#include <gtest/gtest.h>
#include <wx/gdicmn.h>
#include <wx/frame.h>
#include <wx/propgrid/propgrid.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/analysis_types.h"
#include "analysis/filedata.h"
#include "tests/dialogs/gui/modal_run.h"
#include "tests/support/test_support.h"

namespace {

using dialogs_test::Press;
using dialogs_test::RunLoopFor;
using dialogs_test::RunModal;

class EditChannelDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    Free_Analysis_Types();
    Initialise_Analysis_Types();
    file_.reset(Create_FileData());
    file_->engine.number_of_cylinders = 4;
    file_->engine.number_of_strokes = 4;
    for (const char* name : {"CYLPR1", "CYLPR2", "NEEDLE1"}) {
      ASSERT_TRUE(Add_Channel(file_.get(), nullptr, name, true));
      ChannelData& c = file_->channels[file_->number_of_channels - 1];
      c.abscissa.type = ABSCISSA_CRANKANGLE;
      c.type = CHANNEL_CYLPR;
      c.cylinder = 1;
      std::memcpy(c.units, "bar", 4);
    }
    file_->channels[2].type = CHANNEL_NEEDLELIFT;
    parent_ = new wxFrame(nullptr, wxID_ANY, "KordalRT", wxDefaultPosition, wxSize(800, 600));
    parent_->Show();
  }
  void TearDown() override {
    parent_->Destroy();
    RunLoopFor(20);
    file_.reset();
    Free_Analysis_Types();
  }
  ChannelData& Channel(uint32_t n) { return file_->channels[n]; }

  FilePtr file_;
  wxFrame* parent_ = nullptr;
};

bool Visible(wxPropertyGrid* grid, const char* name) {
  wxPGProperty* property = grid->GetPropertyByName(name);
  return property && property->IsVisible();
}

TEST_F(EditChannelDialog, TheGridShowsTheChannelAndFollowsATypeChange) {
  Channel(0).offset_config.type = 1;
  Channel(0).offset_config.fixed_value = 2.5f;
  EditChannelDlg dialog(parent_, file_.get(), &Channel(0), false, false, false);
  wxPropertyGrid* grid = dialog.Grid();
  EXPECT_EQ(dialog.GetTitle(), "CYLPR1 Properties");
  EXPECT_EQ(grid->GetId(), kordal::dialogs::kChannelGridId);
  EXPECT_EQ(grid->GetPropertyByName("Channel Name")->GetValueAsString(), "CYLPR1");
  EXPECT_EQ(grid->GetPropertyByName("OC Type")->GetValueAsString(), "Fixed Value");
  EXPECT_EQ(grid->GetPropertyByName("OC Value")->GetValue().GetDouble(), 2.5);
  EXPECT_EQ(grid->GetPropertyByName("OC Value")->GetAttribute("Units").GetString(), "bar");
  EXPECT_EQ(grid->GetPropertyByName("TDC Offset")->GetAttribute("Max").GetDouble(), 720.0);
  EXPECT_TRUE(Visible(grid, "OC Value"));
  EXPECT_FALSE(Visible(grid, "OC Window Start"));
  EXPECT_FALSE(Visible(grid, "Camshaft"));
  EXPECT_EQ(grid->GetPropertyByName("OC Type")->GetChoices().GetCount(), 8u);

  // The user picks "Mean": its three rows appear; then "Needle Lift" as the type.
  grid->ChangePropertyValue("OC Type", 4L);
  EXPECT_TRUE(Visible(grid, "OC Window Start"));
  EXPECT_TRUE(Visible(grid, "OC Value"));
  EXPECT_TRUE(grid->GetPropertyByName("OC Type")->HasFlag(wxPG_PROP_MODIFIED));
  grid->ChangePropertyValue("Channel Type", static_cast<long>(CHANNEL_NEEDLELIFT));
  EXPECT_FALSE(Visible(grid, "Offset Correction"));
  EXPECT_TRUE(Visible(grid, "Digital Conversion"));
  EXPECT_EQ(grid->GetPropertyByName("OC Type")->GetChoices().GetCount(), 6u);
  grid->ChangePropertyValue("Channel Units", "kPa");
  EXPECT_EQ(grid->GetPropertyByName("Digitise Latch High")->GetAttribute("Units").GetString(), "kPa");
}

TEST_F(EditChannelDialog, ValuesOutsideTheirListsShowNoSelection) {
  Channel(0).cylinder = 9;
  Channel(0).filter.type = 13;
  Channel(0).type = 99;
  EditChannelDlg dialog(parent_, file_.get(), &Channel(0), false, false, false);
  wxPropertyGrid* grid = dialog.Grid();
  for (const char* name : {"Cylinder", "Filter Type", "Channel Type"})
    EXPECT_TRUE(grid->GetPropertyByName(name)->IsValueUnspecified()) << name;
  EXPECT_TRUE(Visible(grid, "Filter Upper Frequency"));
  EXPECT_FALSE(Visible(grid, "Filter Lower Frequency"));
}

TEST_F(EditChannelDialog, FlagsOfTheChannelEditorHideIdentityAndSignalPages) {
  struct Case {
    bool hideProcessing;
  };
  for (const Case& c : {Case{false}, Case{true}}) {
    EditChannelDlg dialog(parent_, file_.get(), &Channel(2), true, true, c.hideProcessing);
    wxPropertyGrid* grid = dialog.Grid();
    for (const char* name :
         {"Channel Name", "Channel Description", "Channel Units", "Cylinder", "TDC Offset", "Channel Type"})
      EXPECT_FALSE(Visible(grid, name)) << name;
    EXPECT_FALSE(grid->GetPropertyByName("Cylinder")->IsEnabled());
    EXPECT_EQ(Visible(grid, "Filtering"), !c.hideProcessing);
    EXPECT_EQ(Visible(grid, "Digital Conversion"), !c.hideProcessing);
    EXPECT_TRUE(Visible(grid, "Start of Combustion"));
  }
}

TEST_F(EditChannelDialog, AFullLengthNameShowsWholeInTheTitle) {
  std::memset(Channel(0).name, 'A', sizeof Channel(0).name);  // no terminating zero
  EditChannelDlg dialog(parent_, file_.get(), &Channel(0), false, false, false);
  EXPECT_EQ(dialog.GetTitle(), std::string(64, 'A') + " Properties");
}

TEST_F(EditChannelDialog, CloseAndCancelEndWithoutWriting) {
  const ChannelData before = Channel(0);
  struct Case {
    bool close;
    int result;
  };
  for (const Case& c : {Case{true, 0}, Case{false, wxID_CANCEL}}) {
    EditChannelDlg dialog(parent_, file_.get(), &Channel(0), false, false, false);
    const int result = RunModal(&dialog, [&] {
      dialog.Grid()->ChangePropertyValue("Channel Name", "RENAMED");
      dialog.Grid()->ChangePropertyValue("OC Type", 4L);
      if (c.close)
        dialog.Close();
      else
        Press(dialog, wxID_CANCEL);
    });
    EXPECT_EQ(result, c.result);
    EXPECT_FALSE(dialog.changed);
    EXPECT_EQ(std::memcmp(&before, &Channel(0), sizeof before), 0) << "the channel is byte for byte as before";
  }
}

// Without data the grid fills a dialog of half the display. With KORDAL_CHANNEL_SCREENSHOT set
// to a file name, the dialog is saved there as a picture.
TEST_F(EditChannelDialog, WithoutDataTheGridAloneFillsHalfTheDisplay) {
  Channel(0).offset_config.type = 2;
  EditChannelDlg dialog(parent_, file_.get(), &Channel(0), false, false, false);
  dialog.Show();
  RunLoopFor(300);
  const wxSize display = wxGetDisplaySize();
  const wxSize size = dialog.GetSize();
  EXPECT_NEAR(size.x, std::max(647, display.x / 2), 2);
  EXPECT_NEAR(size.y, std::max(444, display.y / 2), 2);
  const wxRect grid = dialog.Grid()->GetScreenRect();
  EXPECT_GT(grid.width, size.x - 60) << "the grid pane fills the splitter alone";
  if (const char* out = std::getenv("KORDAL_CHANNEL_SCREENSHOT")) {
    const std::string command = std::string("import -silent -window root png:") + out;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
  }
  dialog.Hide();
}

}  // namespace
