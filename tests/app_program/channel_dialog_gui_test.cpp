// The Edit Channel dialog through the running program: the DAQ channel editor's Properties
// opens the program's own dialog on a temporary channel of the acquisition's channel, with the
// identity rows hidden; OK brings the edited offset correction back into the channel record, a
// cancelled dialog leaves it as it was.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/propgrid/propgrid.h>

#include <cstring>
#include <string>

#include "app/main_frame.h"
#include "daq/daq_structure.h"
#include "dialogs/edit_channel_dlg.h"
#include "dialogs/edit_daq_channel_dlg.h"
#include "tests/app/gui/gui_support.h"
#include "tests/app_program/program_fixture.h"

namespace {

using namespace kordal::test;

struct SeenDialog {
  bool found = false;
  std::string title;
  bool nameHidden = false;
  bool offsetShown = false;
};

class ProgramChannelDialog : public StartupGuiTest {};

TEST_F(ProgramChannelDialog, PropertiesOfTheChannelEditorOpensTheEditChannelDialog) {
  auto* app = new TestApp;
  ASSERT_TRUE(Start(app));
  MainFrame* frame = app->mainFrame;
  ASSERT_NE(frame, nullptr);
  DAQStructure* daq = frame->GetDAQ();
  ASSERT_NE(daq, nullptr);
  DAQChannel record{};
  std::strcpy(record.name, "CYLPR1");
  record.input_type = INPUT_ANALOGUE;
  record.type = CHANNEL_CYLPR;
  record.cylinder = 1;
  record.abscissa.type = ABSCISSA_CRANKANGLE;
  const DAQChannel before = record;
  struct Case {
    int button;
    uint32_t ocType;
  };
  for (const Case& c : {Case{wxID_CANCEL, before.offset_config.type}, Case{wxID_OK, 1}}) {
    wxEditDAQChannel editor(frame, daq, 2, &record);
    SeenDialog seen;
    app->CallAfter([&seen, &c] {
      for (wxWindow* window : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<EditChannelDlg*>(window);
        if (!dialog || !dialog->IsModal()) continue;
        wxPropertyGrid* grid = dialog->Grid();
        seen.found = grid->GetPropertyByName("Channel Name") && grid->GetPropertyByName("OC Type");
        seen.title = dialog->GetTitle().utf8_string();
        if (seen.found) {
          seen.nameHidden = !grid->GetPropertyByName("Channel Name")->IsVisible();
          seen.offsetShown = grid->GetPropertyByName("OC Type")->IsVisible();
          grid->ChangePropertyValue("OC Type", 1L);
          grid->ChangePropertyValue("OC Value", 2.5);
        }
        wxCommandEvent button(wxEVT_BUTTON, c.button);
        dialog->GetEventHandler()->ProcessEvent(button);
      }
    });
    wxCommandEvent properties(wxEVT_BUTTON, wxEditDAQChannel::ID_PROPERTIES);
    editor.ProcessWindowEvent(properties);
    EXPECT_TRUE(seen.found);
    EXPECT_EQ(seen.title, std::string(record.name) + " Properties");
    EXPECT_TRUE(seen.nameHidden);
    EXPECT_TRUE(seen.offsetShown);
    // The editor copies the settings back only after OK.
    EXPECT_EQ(record.offset_config.type, c.ocType) << c.button;
    EXPECT_FLOAT_EQ(record.offset_config.fixed_value, c.button == wxID_OK ? 2.5f : before.offset_config.fixed_value);
  }
  Finish(app);
}

}  // namespace
