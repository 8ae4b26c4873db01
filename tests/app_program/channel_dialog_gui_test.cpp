// The engine and channel dialogs through the running program: the DAQ channel editor's
// Properties opens the program's own Edit Channel dialog on a temporary channel of the
// acquisition's channel, with the identity rows hidden; OK brings the edited offset correction
// back into the channel record, a cancelled dialog leaves it as it was. The engine dialog's
// volume import remembers its folder in the program's settings; Correct TDC opens its dialog.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/choice.h>
#include <wx/propgrid/propgrid.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "app/main_frame.h"
#include "daq/daq_structure.h"
#include "diagram/data_source.h"
#include "app/commands/config_commands.h"
#include "dialogs/correct_tdc_dlg.h"
#include "dialogs/edit_channel_dlg.h"
#include "dialogs/engine/edit_engine_dlg.h"
#include "dialogs/daq_channel/edit_daq_channel_dlg.h"
#include "tests/app/gui/gui_support.h"
#include "tests/app_program/program_fixture.h"
#include "tests/support/channel_fixtures.h"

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
  MainFrame* frame = StartWithDAQ(app);
  ASSERT_NE(frame, nullptr);
  DAQStructure* daq = frame->GetDAQ();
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

// The engine dialog's volume buttons remember their folder in the program's settings.
TEST_F(ProgramChannelDialog, TheVolumeImportRemembersItsFolderInTheProgramsSettings) {
  auto* app = new TestApp;
  ASSERT_TRUE(Start(app));
  const std::filesystem::path folder = home_ / "volumes";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "v.csv") << "-360,40\n0,4\n360,40\n";
  kordal::dialogs::SetVolumeFileDialog([&](wxWindow*, const kordal::dialogs::VolumeFileRequest&) {
    return std::optional<kordal::dialogs::VolumeFileChoice>(
        {wxString::FromUTF8((folder / "v.csv").string()), wxString::FromUTF8(folder.string())});
  });
  {
    FilePtr file = CrankFile(1, 1);
    DataSource source;
    source.file = file.get();
    source.display_name = "Run";
    EditEngineDlg dialog(app->mainFrame, nullptr, &source, nullptr);
    // The success box is answered at once.
    app->CallAfter([] {
      for (wxWindow* window : wxTopLevelWindows)
        if (auto* box = dynamic_cast<wxDialog*>(window); box && box->IsModal()) box->EndModal(wxID_OK);
    });
    wxCommandEvent import(wxEVT_BUTTON, kordal::dialogs::kImportVolumeId);
    dialog.ProcessWindowEvent(import);
    EXPECT_EQ(dialog.Model().WorkingEngine().custom_volume.number_of_points, 3u);
  }
  kordal::dialogs::SetVolumeFileDialog(nullptr);
  EXPECT_EQ(Value("Pathnames/CustomVolume").utf8_string(), folder.string());
  Finish(app);
}

// The Correct TDC command opens the dialog, which the main window holds while it is shown.
TEST_F(ProgramChannelDialog, CorrectTDCOpensTheDialogOverTheProgramsSources) {
  auto* app = new TestApp;
  ASSERT_TRUE(Start(app));
  MainFrame* frame = app->mainFrame;
  bool found = false, held = false;
  unsigned sources = 0;
  app->CallAfter([&] {
    for (wxWindow* window : wxTopLevelWindows) {
      auto* dialog = dynamic_cast<CorrectTDC*>(window);
      if (!dialog || !dialog->IsModal()) continue;
      found = true;
      held = frame->Windows().GetCorrectTDCDialog() != nullptr;
      sources = dialog->SourceChoice()->GetCount();
      wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
      dialog->GetEventHandler()->ProcessEvent(cancel);
    }
  });
  wxCommandEvent command(wxEVT_MENU, kordal::app::kCommandCorrectTDC);
  frame->GetEventHandler()->ProcessEvent(command);
  EXPECT_TRUE(found);
  EXPECT_TRUE(held);
  EXPECT_GE(sources, 1u) << "the acquisition's own source at least";
  EXPECT_EQ(frame->Windows().GetCorrectTDCDialog(), nullptr);
  Finish(app);
}

}  // namespace
