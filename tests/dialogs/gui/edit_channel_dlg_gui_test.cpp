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
#include <memory>
#include <string>
#include <vector>

#include <wx/slider.h>
#include <wx/stattext.h>

#include <cmath>

#include "analysis/analysis_types.h"
#include "analysis/filedata.h"
#include "analysis/filters.h"
#include "plot/plot_window.h"
#include "tests/dialogs/gui/modal_helpers.h"
#include "tests/dialogs/gui/modal_run.h"
#include "tests/dialogs/channel_file_fixture.h"
#include "tests/support/channel_fixtures.h"
#include "tests/dialogs/gui/typed_rows.h"

namespace {

using dialogs_test::MessageBoxAnswerer;
using dialogs_test::Press;
using dialogs_test::RunLoopFor;
using dialogs_test::RunModal;

// The file of the channel fixture and a shown frame the dialogs open over.
class ChannelDialogTest : public channel_dialog_test::ChannelFileTest {
 protected:
  void SetUp() override {
    ChannelFileTest::SetUp();
    parent_ = new wxFrame(nullptr, wxID_ANY, "KordalRT", wxDefaultPosition, wxSize(800, 600));
    parent_->Show();
  }
  void TearDown() override {
    parent_->Destroy();
    RunLoopFor(20);
    ChannelFileTest::TearDown();
  }
  wxFrame* parent_ = nullptr;
};

class EditChannelDialog : public ChannelDialogTest {
 protected:
  void SetUp() override {
    ChannelDialogTest::SetUp();
    Add({{"CYLPR1", ABSCISSA_CRANKANGLE, CHANNEL_CYLPR},
         {"CYLPR2", ABSCISSA_CRANKANGLE, CHANNEL_CYLPR},
         {"NEEDLE1", ABSCISSA_CRANKANGLE, CHANNEL_NEEDLELIFT}});
  }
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
// A channel's name emptied in the grid is refused at OK with a box saying so, the grid on the
// name and the channel as it was: it once went without a name in every list and diagram.
TEST_F(EditChannelDialog, AnEmptiedNameIsRefusedAndTheChannelKeepsItsName) {
  EditChannelDlg dialog(parent_, file_.get(), &Channel(0), false, false, false);
  MessageBoxAnswerer boxes;
  wxString selected;
  const int result = RunModal(&dialog, [&] {
    dialog.Grid()->ChangePropertyValue("Channel Name", " ");
    Press(dialog, wxID_OK);
    RunLoopFor(60);
    if (dialog.Grid()->GetSelection()) selected = dialog.Grid()->GetSelection()->GetName();
    if (dialog.IsModal()) dialog.EndModal(wxID_CANCEL);
  });
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"The name is empty: type a name."});
  EXPECT_EQ(result, wxID_CANCEL) << "it stayed open until cancelled";
  EXPECT_EQ(selected, "Channel Name");
  EXPECT_STREQ(Channel(0).name, "CYLPR1");
}

// A window or band typed upside down is refused at OK naming both rows, the grid on its first
// row and the channel as it was. The polytropic window is put in order by OK itself.
TEST_F(EditChannelDialog, AnUpsideDownWindowOrBandIsRefusedNamingBothRows) {
  const struct {
    const char* first;
    const char* second;
    double low, high;
    const char* box;
  } cases[] = {
      {"OC Window Start", "OC Window Finish", 20, 10,
       "Offset Correction Window Start: \"20\" is above Offset Correction Window Finish: \"10\"."},
      {"SOC Window Start", "SOC Window Finish", 20, 10,
       "Start of Combustion Window Start: \"20\" is above Start of Combustion Window Finish: \"10\"."},
      {"Filter Lower Frequency", "Filter Upper Frequency", 2000, 1000,
       "Filtering Lower Frequency: \"2000\" is above Filtering Upper Frequency: \"1000\"."},
  };
  Channel(0).offset_config.type = 4;
  Channel(0).soc_config.type = 2;
  Channel(0).filter.type = 7;
  const ChannelData before = Channel(0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    EditChannelDlg dialog(parent_, file_.get(), &Channel(0), false, false, false);
    MessageBoxAnswerer boxes;
    wxString selected;
    const int result = RunModal(&dialog, [&] {
      dialog.Grid()->ChangePropertyValue(c.second, c.high);
      dialog.Grid()->ChangePropertyValue(c.first, c.low);
      Press(dialog, wxID_OK);
      RunLoopFor(60);
      if (dialog.Grid()->GetSelection()) selected = dialog.Grid()->GetSelection()->GetName();
      if (dialog.IsModal()) dialog.EndModal(wxID_CANCEL);
    });
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{c.box});
    EXPECT_EQ(result, wxID_CANCEL) << "it stayed open until cancelled";
    EXPECT_EQ(selected, c.first);
    EXPECT_EQ(std::memcmp(&before, &Channel(0), sizeof before), 0) << "nothing stored";
  }
}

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

TEST_F(EditChannelDialog, OkStoresTheEditedPropertiesAndSetsChanged) {
  Channel(0).offset_config.type = 2;
  EditChannelDlg dialog(parent_, file_.get(), &Channel(0), false, false, false);
  const int result = RunModal(&dialog, [&] {
    dialog.Grid()->ChangePropertyValue("Channel Name", "P1");
    dialog.Grid()->ChangePropertyValue("OC Type", 4L);
    dialog.Grid()->ChangePropertyValue("OC Value", 400.0);
    dialog.Grid()->ChangePropertyValue("Filter Type", 6L);
    dialog.Grid()->ChangePropertyValue("Filter Upper Frequency", 750.0);
    Press(dialog, wxID_OK);
  });
  EXPECT_EQ(result, wxID_OK);
  EXPECT_TRUE(dialog.changed);
  EXPECT_STREQ(Channel(0).name, "P1");
  EXPECT_EQ(Channel(0).offset_config.type, 4u);
  EXPECT_FLOAT_EQ(Channel(0).offset_config.fixed_value, 400);
  EXPECT_EQ(Channel(0).filter.type, 6);
  EXPECT_FLOAT_EQ(Channel(0).filter.upper_frequency, 750);

  // OK with nothing edited stores nothing and reports no change.
  const ChannelData before = Channel(0);
  EditChannelDlg untouched(parent_, file_.get(), &Channel(0), false, false, false);
  EXPECT_EQ(RunModal(&untouched, [&] { Press(untouched, wxID_OK); }), wxID_OK);
  EXPECT_FALSE(untouched.changed);
  EXPECT_EQ(std::memcmp(&before, &Channel(0), sizeof before), 0);
}

// A data file whose channels hold a pressure-like trace over 720 degrees: a baseline, a peak
// at TDC and a ripple a low-pass filter takes away.
class EditChannelPreview : public ChannelDialogTest {
 protected:
  void Make(uint32_t cycles) {
    file_ = CrankFile(cycles, 1);
    file_->engine.number_of_cylinders = 4;
    ChannelData& c = file_->channels[0];
    std::strcpy(c.name, "CYLPR1");
    std::strcpy(c.units, "bar");
    c.type = CHANNEL_CYLPR;
    c.cylinder = 1;
    c.offset_config.type = 0;
    c.soc_config.type = 0;
    c.filter.type = 0;
    for (uint32_t cycle = 0; cycle < cycles; ++cycle)
      for (uint32_t j = 0; j < c.samples_per_cycle; ++j) {
        const double theta = -360.0 + j;
        c.data[cycle * c.samples_per_cycle + j] =
            static_cast<float>(5 + 40 * std::exp(-theta * theta / 1600) + 2 * std::sin(theta * 0.9) + 0.05 * cycle);
      }
  }
  ChannelData& Channel0() { return file_->channels[0]; }
};

TEST_F(EditChannelPreview, TheSliderChoosesTheCycleOfTheDiagram) {
  struct Case {
    uint32_t cycles;
    bool slider;
  };
  for (const Case& c : {Case{100, true}, Case{1, false}}) {
    Make(c.cycles);
    EditChannelDlg dialog(parent_, file_.get(), &Channel0(), false, false, false);
    ASSERT_NE(dialog.Plot(), nullptr);
    EXPECT_TRUE(dialog.Plot()->IsShown());
    EXPECT_EQ(dialog.CycleSlider() != nullptr, c.slider) << c.cycles;
    EXPECT_EQ(dialog.CycleLabel() != nullptr, c.slider) << c.cycles;
    if (!c.slider) continue;
    EXPECT_EQ(dialog.CycleSlider()->GetMin(), 1);
    EXPECT_EQ(dialog.CycleSlider()->GetMax(), 100);
    EXPECT_EQ(dialog.CycleSlider()->GetValue(), 1);
    EXPECT_EQ(dialog.CycleLabel()->GetLabel(), "1");
    dialog.CycleSlider()->SetValue(37);
    wxCommandEvent moved(wxEVT_SLIDER, kordal::dialogs::kChannelCycleSliderId);
    dialog.ProcessWindowEvent(moved);
    EXPECT_EQ(dialog.Plot()->State().GetCurrentCycle(), 36u);
    EXPECT_EQ(dialog.CycleLabel()->GetLabel(), "37");
  }
}

TEST_F(EditChannelPreview, RefreshesFilterTheStoredDataOnceAndLeaveTheChannel) {
  Make(10);
  const ChannelData before = Channel0();
  const std::vector<float> samples(before.data, before.data + before.samples_per_cycle * 10);
  EditChannelDlg dialog(parent_, file_.get(), &Channel0(), false, false, false);
  wxPropertyGrid* grid = dialog.Grid();
  grid->ChangePropertyValue("Filter Type", 5L);
  grid->ChangePropertyValue("Filter Lower Frequency", 3000.0);
  grid->ChangePropertyValue("Filter Type", 12L);
  grid->ChangePropertyValue("Filter Type", 5L);
  // The copy holds the stored data filtered once with the grid's settings.
  FilePtr once = CrankFile(10, 1);
  std::memcpy(once->channels[0].data, samples.data(), sizeof(float) * samples.size());
  once->channels[0].filter = FilterConfig{5, 3000, before.filter.upper_frequency, 0};
  ASSERT_TRUE(Filter_Channel(once.get(), 0, 1000));
  const ChannelData* working = dialog.Preview().Working();
  ASSERT_NE(working, nullptr);
  EXPECT_EQ(std::memcmp(working->data, once->channels[0].data, sizeof(float) * samples.size()), 0);
  EXPECT_FALSE(dialog.changed) << "the preview's read-backs are not the channel's changes";
  EXPECT_EQ(std::memcmp(&before, &Channel0(), sizeof before), 0);
  EXPECT_EQ(std::memcmp(samples.data(), Channel0().data, sizeof(float) * samples.size()), 0);
}

// With a preview the dialog takes three quarters of the display. With
// KORDAL_CHANNEL_PREVIEW_SCREENSHOT set to a file name, the dialog is saved there as a picture.
TEST_F(EditChannelPreview, ThePreviewShowsBothTraces) {
  Make(20);
  EditChannelDlg dialog(parent_, file_.get(), &Channel0(), false, false, false);
  dialog.Show();
  RunLoopFor(300);
  dialog.Grid()->ChangePropertyValue("Filter Type", 12L);
  dialog.Grid()->ChangePropertyValue("Filter Lower Frequency", 1500.0);
  dialog.Grid()->ChangePropertyValue("OC Type", 1L);
  dialog.Grid()->ChangePropertyValue("OC Value", 10.0);
  RunLoopFor(500);
  const wxSize display = wxGetDisplaySize();
  EXPECT_NEAR(dialog.GetSize().x, display.x * 3 / 4, 2);
  EXPECT_NEAR(dialog.GetSize().y, display.y * 3 / 4, 2);
  EXPECT_EQ(dialog.Plot()->State().GetPlotList() != nullptr, true);
  if (const char* out = std::getenv("KORDAL_CHANNEL_PREVIEW_SCREENSHOT")) {
    const std::string command = std::string("import -silent -window root png:") + out;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
  }
  dialog.Hide();
}

// No number typed into a row can close the dialog or crash it: each refused, naming the row.
TEST_F(EditChannelDialog, EveryNumberRowRefusesAValueOutsideItsLimitsNamingItAndStaysOpen) {
  dialogs_test::ExpectEveryRowRefused(dialogs_test::TypeOutOfRangeIntoEveryNumberRow(
      [&] { return std::make_unique<EditChannelDlg>(parent_, file_.get(), &Channel(0), false, false, false); }));
}

// After a refusal the grid follows the selection to another row, which takes the next number.
TEST_F(EditChannelDialog, AfterARefusalTheGridFollowsTheSelectionToAnotherRow) {
  dialogs_test::ExpectTheGridToFollowAfterARefusal(
      [&] { return std::make_unique<EditChannelDlg>(parent_, file_.get(), &Channel(0), false, false, false); });
}

// Every row holds a float: a number beyond one (1e39) was once taken by the rows without limits
// of their own and stored as infinity.
TEST_F(EditChannelDialog, EveryNumberRowRefusesANumberAFloatCannotHoldNamingIt) {
  dialogs_test::ExpectEveryRowRefused(dialogs_test::TypeIntoEveryNumberRow(
      [&] { return std::make_unique<EditChannelDlg>(parent_, file_.get(), &Channel(0), false, false, false); },
      [](const kordal::util::NumberField&) { return std::string("1e39"); }));
}

}  // namespace
