// The program starts with the application object as the widget library's application: a
// first start opens "Default.kpj* - KordalRT 26.9" (the default project not on disk yet) with the acquisition ready on
// the simulated back-end, closing the window ends the main loop with code 0, and a headless start never shows it. Each
// test starts and ends the widget library itself (ctest runs each in its own process).
#include <gtest/gtest.h>
#include <wx/uiaction.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/choicdlg.h>
#include <wx/choice.h>
#include <wx/fileconf.h>
#include <wx/init.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/propgrid/propgrid.h>
#include <wx/spinctrl.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>
#include <wx/timer.h>
#include <wx/treectrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/mdi/child_frame.h"
#include "app/startup/kordal_rt.h"
#include "app/main_frame.h"
#include "daq/records.h"
#include "diagram/data_source.h"
#include "dialogs/configure_daq/abscissa_dlg.h"
#include "dialogs/configure_analysis_channels_dlg.h"
#include "dialogs/configure_analysis_dlg.h"
#include "dialogs/configure_realtime_analysis_dlg.h"
#include "dialogs/edit_channel_dlg.h"
#include "dialogs/daq_channel/edit_daq_channel_dlg.h"
#include "dialogs/engine/edit_engine_dlg.h"
#include "dialogs/select_channels/select_channels_dlg.h"
#include "dialogs/daq_channel/trigger_preview.h"
#include "plot/plot_window.h"
#include "program_fixture.h"
#include "tests/app/gui/gui_support.h"
#include "tests/app/gui/modal_dialog.h"
#include "tests/dialogs/gui/modal_helpers.h"
#include "tests/support/log_capture.h"
#include "tests/support/synthetic_ifile.h"
#include "util/gui/messages.h"

namespace {

namespace fs = std::filesystem;
using kordal::test::StartupGuiTest;
using kordal::test::TestApp;
using kordal::test::WithModalDialog;

TEST_F(StartupGuiTest, FirstStartShowsTheWindowAndClosingEndsWithCodeZero) {
  auto* app = new TestApp;
  ASSERT_TRUE(Start(app));
  MainFrame* frame = app->mainFrame;
  ASSERT_NE(frame, nullptr);
  // The pointer in the screen's corner, as a user's who has not reached for the window: over a
  // tool, the tool's help would fill the first status field.
  wxUIActionSimulator().MouseMove(1919, 1079);
  kordal::test::RunEventLoopFor(100);
  // The default project is named but not on disk yet; the user has changed nothing, so no mark.
  EXPECT_EQ(frame->GetTitle(), "Default.kpj - KordalRT 26.9");
  EXPECT_TRUE(frame->IsShown());
  EXPECT_EQ(wxTheApp->GetTopWindow(), frame);
  ASSERT_NE(frame->GetMenuBar(), nullptr);
  EXPECT_EQ(frame->GetMenuBar()->GetMenuCount(), 8u);
  EXPECT_NE(frame->GetToolBar(), nullptr);
  ASSERT_NE(frame->GetStatusBar(), nullptr);
  EXPECT_EQ(frame->GetStatusBar()->GetFieldsCount(), 5);
  // The first field tells of the start-up's housekeeping while it runs in the background.
  EXPECT_TRUE(kordal::test::RunEventLoopUntil([&] { return frame->GetStatusBar()->GetStatusText(0).empty(); }, 10000))
      << frame->GetStatusBar()->GetStatusText(0);

  DAQStructure* daq = frame->GetDAQ();
  ASSERT_NE(daq, nullptr);
  EXPECT_EQ(daq->vendor, static_cast<uint32_t>(VENDOR_SIMULATED));
  EXPECT_EQ(daq->startup_complete.load(), 1);
  EXPECT_EQ(daq->config_busy.load(), 0);
  EXPECT_EQ(frame->Runs().GetGuiRunState(), kRunOffline);
  EXPECT_TRUE(frame->Runs().GetResidentThreads().displayThread->IsRunning());
  ASSERT_NE(frame->Projects().GetDataSources(), nullptr);
  EXPECT_EQ(frame->Projects().GetDataSources(), daq->daq_source) << "the acquisition's source heads the list";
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

// What a window shows goes to KORDAL_SCREENSHOT_DIR, else to /work/notes/screens, when that
// folder exists.
void SaveScreenshot(wxWindow* window, const char* name) {
  const char* chosen = std::getenv("KORDAL_SCREENSHOT_DIR");
  const fs::path folder = chosen ? chosen : "/work/notes/screens";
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
  EXPECT_EQ(frame->Runs().GetGuiRunState(), kRunOffline);

  wxCommandEvent online(wxEVT_TOOL, 1248);
  frame->GetEventHandler()->ProcessEvent(online);
  ASSERT_TRUE(kordal::test::RunEventLoopUntil([&] { return daq->daq_sub_state.load() == ACQUIRING; }, 30000))
      << "status " << daq->daq_status.load() << " run state " << frame->Runs().GetGuiRunState();
  EXPECT_EQ(frame->Runs().GetGuiRunState(), kRunOnline);
  EXPECT_TRUE(kordal::test::RunEventLoopUntil([&] { return daq->run_cycle_count.load() >= 5; }, 20000));
  frame->GetEventHandler()->ProcessEvent(online);
  ASSERT_TRUE(kordal::test::RunEventLoopUntil([&] { return daq->daq_status.load() == DAQ_OFFLINE; }, 30000));
  Finish(app);
}

// "Add" in the Configure DAQ dialog: the type chooser's entry `kind`, the channel name, then
// `fill` on the channel editor and its OK. Returns the texts of the boxes OK showed.
std::vector<std::string> AddThroughTheEditor(wxConfigureDAQDlg* dialog, int kind, const char* name,
                                             const std::function<void(wxEditDAQChannel*)>& fill) {
  std::vector<std::string> boxes;
  dialogs_test::WhenShown<wxSingleChoiceDialog>([&](wxSingleChoiceDialog* chooser) {
    SaveScreenshot(chooser, "new-channel.png");
    chooser->SetSelection(kind);
    dialogs_test::WhenShown<wxTextEntryDialog>([&](wxTextEntryDialog* entry) {
      entry->SetValue(name);
      SaveScreenshot(entry, "channel-name.png");
      dialogs_test::WhenShown<wxEditDAQChannel>([&](wxEditDAQChannel* editor) {
        fill(editor);
        dialogs_test::MessageBoxAnswerer answer;
        wxCommandEvent ok(wxEVT_BUTTON, wxEditDAQChannel::ID_OK);
        editor->ProcessWindowEvent(ok);
        boxes = answer.texts();
        if (editor->IsModal()) editor->EndModal(wxID_CANCEL);
      });
      wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
      entry->ProcessWindowEvent(ok);
    });
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    chooser->ProcessWindowEvent(ok);
  });
  wxCommandEvent add(wxEVT_BUTTON, wxConfigureDAQDlg::ID_ADD);
  dialog->ProcessWindowEvent(add);
  return boxes;
}

// One program start for both: a second start in the same process paints a list header with
// the toolkit's renderer state of the first.
TEST_F(StartupGuiTest, ConfigureDAQShowsTheSetUpOfTheRunningProgramAndEditsAChannel) {
  templates_.position = 3;  // "Simulated: 2-Cylinder Engine"
  InstallVirtualEngine();
  auto* app = new TestApp;
  MainFrame* frame = StartWithDAQ(app);
  ASSERT_NE(frame, nullptr);
  DAQStructure* daq = frame->GetDAQ();
  std::vector<std::string> channels;
  std::string editor_title, channel_type, clock_title, added_title;
  bool editor_has_devices = false, clock_previews = false, added_row = false, deleted_row = true;
  std::vector<std::string> added_boxes, analogue_boxes, analogue_devices, devices;
  std::string analogue_device;
  std::vector<std::string> clock_and_trigger_boxes;
  bool analogue_deleted = true;
  std::string abscissa_title;
  const uint32_t clock_type_before = daq->clock_type;
  std::vector<std::string> boxes;
  // Delete asks first, naming the channel: answered Yes.
  std::vector<std::string> delete_questions;
  kordal::dialogs::SetDeleteConfirmation([&delete_questions](wxWindow*, const std::string& question) {
    delete_questions.push_back(question);
    return true;
  });
  const bool shown = WithModalDialog<wxConfigureDAQDlg>(frame, 1252, [&](wxConfigureDAQDlg* dialog) {
    EXPECT_EQ(daq->config_busy.load(), 1) << "busy while the dialog is open";
    for (const kordal::dialogs::ChannelRow& row : dialog->Rows()) channels.push_back(row.channel);
    SaveScreenshot(dialog, "configure-daq.png");
    // "Edit" on the first row opens the channel editor on the first DAQ channel.
    dialog->ChannelList()->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    dialogs_test::WhenShown<wxEditDAQChannel>([&](wxEditDAQChannel* editor) {
      editor_title = editor->GetTitle().utf8_string();
      editor_has_devices = editor->device_choice() != nullptr;
      SaveScreenshot(editor, "edit-daq-channel.png");
      editor->EndModal(wxID_CANCEL);
    });
    wxCommandEvent edit(wxEVT_BUTTON, wxConfigureDAQDlg::ID_EDIT);
    dialog->ProcessWindowEvent(edit);
    // Edited again, the analogue page writes its description on OK.
    dialogs_test::WhenShown<wxEditDAQChannel>([&](wxEditDAQChannel* editor) {
      auto* types = dynamic_cast<wxChoice*>(editor->FindWindow(wxEditDAQChannel::ID_CHOICE_1039));
      if (types != nullptr) channel_type = types->GetStringSelection().utf8_string();
      auto* description = dynamic_cast<wxTextCtrl*>(editor->FindWindow(wxEditDAQChannel::ID_TEXT_1005));
      if (description != nullptr) description->SetValue("Edited in the program");
      dialogs_test::MessageBoxAnswerer answer;  // a refusal's box, should OK refuse
      wxCommandEvent ok(wxEVT_BUTTON, wxEditDAQChannel::ID_OK);
      editor->ProcessWindowEvent(ok);
      boxes = answer.texts();
      if (editor->IsModal()) editor->EndModal(wxID_CANCEL);
    });
    dialog->ProcessWindowEvent(edit);
    // The clock row opens the clock page with its previews; Cancel leaves the clock.
    dialog->ChannelList()->SetItemState(0, 0, wxLIST_STATE_SELECTED);
    dialog->ChannelList()->SetItemState(4, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    dialogs_test::WhenShown<wxEditDAQChannel>([&](wxEditDAQChannel* editor) {
      clock_title = editor->GetTitle().utf8_string();
      clock_previews = dynamic_cast<wxTriggerWheel*>(editor->FindWindow(1042)) != nullptr;
      editor->EndModal(wxID_CANCEL);
    });
    dialog->ProcessWindowEvent(edit);
    // The clock and the trigger of the simulated device are not refused as the template set
    // them (the encoder's falling edge is only questioned).
    for (long row : {4L, 5L}) {
      for (long i = 0; i < dialog->ChannelList()->GetItemCount(); ++i)
        dialog->ChannelList()->SetItemState(i, i == row ? wxLIST_STATE_SELECTED : 0, wxLIST_STATE_SELECTED);
      dialogs_test::WhenShown<wxEditDAQChannel>([&](wxEditDAQChannel* editor) {
        dialogs_test::MessageBoxAnswerer answer;
        wxCommandEvent ok(wxEVT_BUTTON, wxEditDAQChannel::ID_OK);
        editor->ProcessWindowEvent(ok);
        for (const std::string& text : answer.texts()) clock_and_trigger_boxes.push_back(text);
        if (editor->IsModal()) editor->EndModal(wxID_CANCEL);
      });
      dialog->ProcessWindowEvent(edit);
    }
    // "Add": a low-speed input through the type chooser, the name dialog and the editor's OK.
    added_boxes = AddThroughTheEditor(dialog, 2, "OILT", [&](wxEditDAQChannel* editor) {
      added_title = editor->GetTitle().utf8_string();
      // The low-speed page on the program's device: its first input.
      if (editor->device_choice()->GetCount() > 0)
        dialogs_test::ChooseAndNotify(*editor, wxEditDAQChannel::ID_DEVICE,
                                      editor->device_choice()->GetString(0).utf8_string());
    });
    for (const kordal::dialogs::ChannelRow& row : dialog->Rows()) added_row = added_row || row.channel == "OILT";
    // An analogue input on the simulated device, which the program lists from its start.
    analogue_boxes = AddThroughTheEditor(dialog, 0, "PRESS9", [&](wxEditDAQChannel* editor) {
      for (unsigned i = 0; i < editor->device_choice()->GetCount(); ++i)
        analogue_devices.push_back(editor->device_choice()->GetString(i).utf8_string());
    });
    for (const kordal::dialogs::ChannelRow& row : dialog->Rows()) {
      if (row.channel == "PRESS9") analogue_device = row.device;
      devices.push_back(row.device);
    }
    for (long i = 0; i < dialog->ChannelList()->GetItemCount(); ++i)
      dialog->ChannelList()->SetItemState(i, dialog->Rows()[i].channel == "PRESS9" ? wxLIST_STATE_SELECTED : 0,
                                          wxLIST_STATE_SELECTED);
    wxCommandEvent remove_analogue(wxEVT_BUTTON, wxConfigureDAQDlg::ID_DELETE);
    dialog->ProcessWindowEvent(remove_analogue);
    for (const kordal::dialogs::ChannelRow& row : dialog->Rows())
      analogue_deleted = analogue_deleted && row.channel != "PRESS9";
    // "Abscissa..." on the first DAQ channel opens the Edit Abscissa dialog; Cancel changes nothing.
    for (long i = 0; i < dialog->ChannelList()->GetItemCount(); ++i)
      dialog->ChannelList()->SetItemState(i, i == 0 ? wxLIST_STATE_SELECTED : 0, wxLIST_STATE_SELECTED);
    dialogs_test::WhenShown<AbscissaDlg>([&](AbscissaDlg* editor) {
      abscissa_title = editor->GetTitle().utf8_string();
      editor->EndModal(wxID_CANCEL);
    });
    wxCommandEvent abscissa(wxEVT_BUTTON, wxConfigureDAQDlg::ID_ABSCISSA);
    dialog->ProcessWindowEvent(abscissa);
    // "Delete" on the added input takes it out again, and the table with it.
    for (long i = 0; i < dialog->ChannelList()->GetItemCount(); ++i)
      dialog->ChannelList()->SetItemState(i, dialog->Rows()[i].channel == "OILT" ? wxLIST_STATE_SELECTED : 0,
                                          wxLIST_STATE_SELECTED);
    wxCommandEvent remove(wxEVT_BUTTON, wxConfigureDAQDlg::ID_DELETE);
    dialog->ProcessWindowEvent(remove);
    for (const kordal::dialogs::ChannelRow& row : dialog->Rows()) deleted_row = deleted_row && row.channel != "OILT";
    dialog->EndModal(wxID_OK);
  });
  kordal::dialogs::SetDeleteConfirmation(nullptr);
  EXPECT_EQ(delete_questions,
            (std::vector<std::string>{"Delete the channel \"PRESS9\"?", "Delete the channel \"OILT\"?"}));
  EXPECT_TRUE(deleted_row) << "the deleted channel left the table";
  // Every row of the simulated template shows the simulated device ("IFile"), and an added
  // analogue input goes on it without a refusal.
  ASSERT_FALSE(devices.empty());
  for (const std::string& device : devices) EXPECT_NE(device, "Unknown");
  EXPECT_EQ(analogue_devices, std::vector<std::string>{"IFile: \"Simulated\""});
  EXPECT_TRUE(analogue_boxes.empty()) << analogue_boxes.front();
  EXPECT_EQ(analogue_device, "IFile");
  EXPECT_TRUE(analogue_deleted);
  for (const std::string& text : clock_and_trigger_boxes) EXPECT_EQ(text.find("You must"), std::string::npos) << text;
  EXPECT_EQ(added_title, "Add Channel: \"OILT\"");
  EXPECT_TRUE(added_boxes.empty()) << added_boxes.front();
  EXPECT_EQ(abscissa_title, "Edit Abscissa (CYLPR1)");
  EXPECT_TRUE(added_row) << "the table shows the added channel";
  EXPECT_EQ(daq->ls_input_channels, nullptr) << "added, then deleted";
  EXPECT_EQ(clock_title, "Edit Clock");
  EXPECT_TRUE(clock_previews);
  EXPECT_EQ(daq->clock_type, clock_type_before);
  EXPECT_TRUE(shown);
  EXPECT_EQ(editor_title, "Edit Channel: \"CYLPR1\"");
  EXPECT_TRUE(editor_has_devices);
  ASSERT_NE(daq->daq_channels, nullptr);
  EXPECT_STREQ(daq->daq_channels->name, "CYLPR1") << "Cancel leaves the channel";
  EXPECT_EQ(channel_type, "Cylinder Pressure - Other");
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  EXPECT_STREQ(daq->daq_channels->description, "Edited in the program");
  ASSERT_GE(channels.size(), 6u);
  EXPECT_EQ(channels[0], "CYLPR1");
  EXPECT_EQ(channels[4], "Clock");
  EXPECT_EQ(channels[5], "Trigger");
  EXPECT_EQ(daq->config_busy.load(), 0);
  EXPECT_NE(daq->capture_source, nullptr);
  Finish(app);
}

// The running program's Configure DAQ opens the CAN signal page for an added CAN channel and
// the ATI VISION page for the template's VISION channel; a channel type chosen on a DAQ
// channel brings its settings into the editor's working copy, which Cancel discards.
TEST_F(StartupGuiTest, ConfigureDAQOpensTheChannelEditorsPages) {
  templates_.position = 3;  // "Simulated: 2-Cylinder Engine", with one VISION channel
  auto* app = new TestApp;
  ASSERT_TRUE(Start(app));
  MainFrame* frame = app->mainFrame;
  DAQStructure* daq = frame->GetDAQ();
  ASSERT_NE(daq, nullptr);
  std::string can_title, can_identifier, can_readout, vision_title, vision_rate, proposed_description;
  ASSERT_NE(daq->daq_channels, nullptr);
  const int32_t filter_before = daq->daq_channels->filter.type;
  const uint32_t offset_type_before = daq->daq_channels->offset_config.type;
  ASSERT_NE(offset_type_before, 0u);
  uint32_t copy_offset_type = offset_type_before;
  ASSERT_NE(filter_before, FILTER_FIR_BAND_PASS);
  std::vector<std::string> can_boxes;
  const bool shown = WithModalDialog<wxConfigureDAQDlg>(frame, 1252, [&](wxConfigureDAQDlg* dialog) {
    // "Add", "CAN Channel", the name, then the CAN page's OK on its defaults.
    can_boxes = AddThroughTheEditor(dialog, 3, "OILP", [&](wxEditDAQChannel* editor) {
      can_title = editor->GetTitle().utf8_string();
      if (auto* text = dynamic_cast<wxTextCtrl*>(editor->FindWindow(wxEditDAQChannel::ID_TEXT_1006)))
        can_identifier = text->GetValue().utf8_string();
      if (wxWindow* readout = editor->FindWindow(1010)) can_readout = readout->GetLabel().utf8_string();
      SaveScreenshot(editor, "can-signal-page.png");
    });
    // "Edit" on the VISION row; Cancel.
    const std::vector<kordal::dialogs::ChannelRow> rows = dialog->Rows();
    for (long i = 0; i < static_cast<long>(rows.size()); ++i)
      dialog->ChannelList()->SetItemState(i, rows[i].channel == "SPK1" ? wxLIST_STATE_SELECTED : 0,
                                          wxLIST_STATE_SELECTED);
    dialogs_test::WhenShown<wxEditDAQChannel>([&](wxEditDAQChannel* editor) {
      vision_title = editor->GetTitle().utf8_string();
      if (auto* rate = dynamic_cast<wxChoice*>(editor->FindWindow(wxEditDAQChannel::ID_CHOICE_1037)))
        vision_rate = rate->GetStringSelection().utf8_string();
      SaveScreenshot(editor, "vision-channel-page.png");
      editor->EndModal(wxID_CANCEL);
    });
    wxCommandEvent edit(wxEVT_BUTTON, wxConfigureDAQDlg::ID_EDIT);
    dialog->ProcessWindowEvent(edit);
    // "Edit" on the first DAQ channel: "Engine Block Acceleration", then Cancel.
    for (long i = 0; i < static_cast<long>(rows.size()); ++i)
      dialog->ChannelList()->SetItemState(i, i == 0 ? wxLIST_STATE_SELECTED : 0, wxLIST_STATE_SELECTED);
    dialogs_test::WhenShown<wxEditDAQChannel>([&](wxEditDAQChannel* editor) {
      // "Properties": the program's Edit Channel dialog; its OK writes into the working copy.
      dialogs_test::WhenShown<EditChannelDlg>([&](EditChannelDlg* properties) {
        properties->Grid()->ChangePropertyValue("OC Type", 0L);
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        properties->OnOK(ok);
        if (properties->IsModal()) properties->EndModal(wxID_CANCEL);
      });
      wxCommandEvent press(wxEVT_BUTTON, wxEditDAQChannel::ID_PROPERTIES);
      editor->ProcessWindowEvent(press);
      copy_offset_type = static_cast<const DAQChannel*>(editor->record())->offset_config.type;
      dialogs_test::ChooseAndNotify(*editor, wxEditDAQChannel::ID_CHOICE_1039, "Engine Block Acceleration");
      if (auto* text = dynamic_cast<wxTextCtrl*>(editor->FindWindow(wxEditDAQChannel::ID_TEXT_1005)))
        proposed_description = text->GetValue().utf8_string();
      editor->EndModal(wxID_CANCEL);
    });
    dialog->ProcessWindowEvent(edit);
    dialog->EndModal(wxID_OK);
  });
  EXPECT_TRUE(shown);
  EXPECT_EQ(proposed_description, "Engine Block Acceleration for Cylinder 1");
  EXPECT_EQ(daq->daq_channels->filter.type, filter_before) << "Cancel discards the working copy";
  EXPECT_EQ(copy_offset_type, 0u) << "the Edit Channel dialog's OK wrote into the working copy";
  EXPECT_EQ(daq->daq_channels->offset_config.type, offset_type_before);
  EXPECT_EQ(can_title, "Add Channel: \"OILP\"");
  EXPECT_EQ(can_identifier, "000");
  EXPECT_EQ(can_readout, "Min: 0 Max: 255 Res: 1");
  EXPECT_TRUE(can_boxes.empty()) << can_boxes.front();
  ASSERT_NE(daq->can_input_channels, nullptr);
  EXPECT_STREQ(daq->can_input_channels->name, "OILP");
  EXPECT_EQ(vision_title, "Edit Channel: \"SPK1\"");
  EXPECT_EQ(vision_rate, "Event 1");
  Finish(app);
}

// Configure Analysis Channels in the running program shows the choice of the simulated
// acquisition with its memory; Cancel leaves it. Configure Real-Time Analysis stores a new
// cycle buffer on OK, and the live ring is rebuilt for it.
TEST_F(StartupGuiTest, AnalysisConfigurationCommandsOpenTheirDialogs) {
  templates_.position = 3;  // "Simulated: 2-Cylinder Engine"
  InstallVirtualEngine();
  auto* app = new TestApp;
  MainFrame* frame = StartWithDAQ(app);
  ASSERT_NE(frame, nullptr);
  DAQStructure* daq = frame->GetDAQ();
  ASSERT_NE(daq->analysis_selection, nullptr);
  const std::vector<uint8_t> choice(daq->analysis_selection, daq->analysis_selection + daq->analysis_selection_count);
  std::string total;
  const bool channels = WithModalDialog<ConfigureAnalysisChannels>(frame, 1243, [&](ConfigureAnalysisChannels* dialog) {
    EXPECT_EQ(daq->config_busy.load(), 1) << "busy while the dialog is open";
    const auto& model = dialog->Model();
    dialog->Tree()->Expand(dialog->Row(model.Checks().Children(model.Root())[0]));
    dialog->Tree()->Expand(dialog->Row(model.Checks().Parent(model.Find(2, 187))));  // "Burn Rates"
    total = dialog->Tree()->GetItemText(dialog->Row(dialog->Model().Root()), 2).utf8_string();
    SaveScreenshot(dialog, "configure-analysis-channels.png");
    dialog->EndModal(wxID_CANCEL);
  });
  EXPECT_TRUE(channels);
  EXPECT_NE(total, "0 Bytes") << "the live ring of the acquisition takes memory";
  EXPECT_EQ(std::vector<uint8_t>(daq->analysis_selection, daq->analysis_selection + daq->analysis_selection_count),
            choice);

  // OK with one more standard channel stores it and rebuilds the live file with it.
  ASSERT_NE(daq->standard_channels, nullptr);
  const uint8_t errors = daq->standard_channels[4];  // "CYCERR"
  const bool confirmed =
      WithModalDialog<ConfigureAnalysisChannels>(frame, 1243, [&](ConfigureAnalysisChannels* dialog) {
        const wxTreeListItem row = dialog->Row(dialog->Model().StandardItem(4));
        dialog->Tree()->CheckItem(row, errors ? wxCHK_UNCHECKED : wxCHK_CHECKED);
        dialog->ItemChecked(row);
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        dialog->ProcessWindowEvent(ok);
      });
  EXPECT_TRUE(confirmed);
  EXPECT_EQ(daq->standard_channels[4], errors ? 0 : 3);
  EXPECT_EQ(daq->standard_channel_index[4] != 0, errors == 0) << "the live file has the channel as chosen";

  const uint32_t cycles = daq->cycles;
  const bool realtime = WithModalDialog<ConfigureRealtimeAnalysis>(frame, 1254, [&](ConfigureRealtimeAnalysis* dialog) {
    EXPECT_EQ(dialog->CycleBuffer()->GetValue(), static_cast<int>(cycles));
    SaveScreenshot(dialog, "configure-realtime-analysis.png");
    dialog->CycleBuffer()->SetValue(static_cast<int>(cycles) / 2);
    dialog->CycleBufferChanged();
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    dialog->ProcessWindowEvent(ok);
  });
  EXPECT_TRUE(realtime);
  EXPECT_EQ(daq->cycles, cycles / 2);
  EXPECT_LE(daq->stats_cycles, cycles / 2);
  ASSERT_NE(daq->daq_source, nullptr);
  ASSERT_NE(daq->daq_source->file, nullptr);
  const FileData* live = daq->daq_source->file;
  EXPECT_EQ(live->number_of_cycles + live->buffer_cycles, cycles / 2 + daq->buffer_cycles)
      << "the live file was rebuilt for the new ring";
  EXPECT_EQ(live->number_of_cycles, 0u) << "the new ring holds no cycle yet";
  EXPECT_EQ(daq->config_busy.load(), 0);
  Finish(app);
}

// Configure Analysis in the running program edits a copy of the acquisition's settings: a
// reset followed by Cancel leaves them and puts the live engine's volume method back; a
// choice confirmed with OK reaches the acquisition and every analysed channel.
TEST_F(StartupGuiTest, ConfigureAnalysisEditsACopyOfTheAcquisitionsSettings) {
  templates_.position = 3;  // "Simulated: 2-Cylinder Engine"
  InstallVirtualEngine();
  auto* app = new TestApp;
  MainFrame* frame = StartWithDAQ(app);
  ASSERT_NE(frame, nullptr);
  DAQStructure* daq = frame->GetDAQ();
  ASSERT_NE(daq->daq_source, nullptr);
  FileData* live = daq->daq_source->file;
  ASSERT_NE(live, nullptr);
  std::vector<std::string> messages;
  frame->Commands().SetConfigMessageHook([&](const wxString& text, int) {
    messages.push_back(text.utf8_string());
    return wxID_OK;
  });
  const AnalysisSettings before = daq->analysis_config;
  const uint32_t volume = live->engine.volume_calculation;
  const wxSize display = wxGetDisplaySize();
  const bool reset = WithModalDialog<wxConfigureAnalysisDlg>(frame, 1242, [&](wxConfigureAnalysisDlg* dialog) {
    EXPECT_EQ(daq->config_busy.load(), 1) << "busy while the dialog is open";
    EXPECT_EQ(dialog->GetTitle(), "Configure Analysis [" + wxString::FromUTF8(daq->daq_source->display_name) + "]")
        << "the title names the data source whose settings it edits";
    EXPECT_FALSE(daq->daq_source->display_name.empty());
    EXPECT_EQ(dialog->GetSize(), wxSize(std::max(display.x / 2, 560), std::max(display.y * 3 / 4, 430)));
    SaveScreenshot(dialog, "configure-analysis.png");
    dialog->SetChoiceRunner([](wxSingleChoiceDialog& choice) {
      choice.SetSelection(3);  // "Tamsen Vobix2"
      return wxID_OK;
    });
    wxCommandEvent resetButton(wxEVT_BUTTON, kordal::dialogs::kResetSettingsId);
    dialog->ProcessWindowEvent(resetButton);
    EXPECT_EQ(live->engine.volume_calculation, static_cast<uint32_t>(VOLUME_VOBIX2)) << "written at once";
    dialog->EndModal(wxID_CANCEL);
  });
  EXPECT_TRUE(reset);
  EXPECT_EQ(std::memcmp(&before, &daq->analysis_config, sizeof before), 0);
  EXPECT_EQ(live->engine.volume_calculation, volume) << "Cancel puts the acquisition's method back";

  const bool confirmed = WithModalDialog<wxConfigureAnalysisDlg>(frame, 1242, [&](wxConfigureAnalysisDlg* dialog) {
    wxPGProperty* model = dialog->Grid()->GetPropertyByName("Heat Transfer Model");
    model->SetChoiceSelection(model->GetChoices().Index("Woschni GT"));
    wxPGProperty* burn = dialog->Grid()->GetPropertyByName("MFB Model");
    burn->SetChoiceSelection(burn->GetChoices().Index("Tamsen Hohenberg"));
    dialog->Grid()->SetPropertyValue("FFT Stats Res", 500.0);
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    dialog->ProcessWindowEvent(ok);
  });
  EXPECT_TRUE(confirmed);
  EXPECT_EQ(daq->analysis_config.heat_transfer_model, HT_WOSCHNI_GT);
  EXPECT_EQ(daq->analysis_config.mfb_model, static_cast<uint32_t>(MFB_TAMSEN_HOHENBERG));
  EXPECT_EQ(daq->analysis_config.fft_stats_resolution, 0.5f) << "500 Hz held in kHz";
  AnalysisCollection* collection = daq->daq_source->analysis;
  ASSERT_NE(collection, nullptr);
  ASSERT_GT(collection->number_of_configs, 0u);
  for (uint32_t i = 0; i < collection->number_of_configs; ++i) {
    EXPECT_EQ(collection->configs[i].settings.heat_transfer_model, HT_WOSCHNI_GT) << "channel " << i;
    EXPECT_EQ(collection->configs[i].settings.mfb_model, static_cast<uint32_t>(MFB_TAMSEN_HOHENBERG)) << i;
  }
  EXPECT_TRUE(messages.empty()) << messages.front();
  EXPECT_EQ(daq->config_busy.load(), 0);
  Finish(app);
}

// Writes an I-File of two cylinder-pressure channels; its path.
std::string WriteEngineFile(const fs::path& folder) {
  synthetic::Engine layout;
  layout.samples_per_revolution = 360;
  std::vector<ifile_test::Channel> channels(2);
  for (size_t n = 0; n < channels.size(); ++n) {
    channels[n].name = "PCYL" + std::to_string(n + 1);
    channels[n].kind_code = 1;
    channels[n].values.assign(2 * 720, 1.0);
  }
  const std::string path = (folder / "engine.ifl").string();
  synthetic::Write_IFile(path, layout, 2, channels);
  return path;
}

// The labels of an item's children, in display order.
std::vector<std::string> ChildLabels(const wxTreeCtrl* tree, const wxTreeItemId& item) {
  std::vector<std::string> labels;
  wxTreeItemIdValue cookie;
  for (wxTreeItemId child = tree->GetFirstChild(item, cookie); child.IsOk(); child = tree->GetNextChild(item, cookie))
    labels.push_back(tree->GetItemText(child).utf8_string());
  return labels;
}

// New Diagram in the running program opens Select Channels on the program's own data sources:
// the simulated acquisition's live channels, and a file beside it.
TEST_F(StartupGuiTest, NewDiagramShowsTheChannelTreeOfTheAcquisitionAndAFile) {
  templates_.position = 5;  // "Simulated: 4-Cylinder Engine"
  auto* app = new TestApp;
  ASSERT_TRUE(Start(app));
  MainFrame* frame = app->mainFrame;
  ASSERT_NE(frame, nullptr);
  DataSource* acquisition = frame->Projects().GetDataSources();
  ASSERT_NE(acquisition, nullptr);
  // The file joins the list through the program's loader, not analysed.
  app->options->analyseLoadedData = false;
  ASSERT_NE(frame->Projects().LoadDataFile(wxString::FromUTF8(WriteEngineFile(home_)), "engine.ifl", 0, false, true, true, false),
            nullptr);

  std::vector<std::string> branches, acquisition_groups, crank_angle, file_groups;
  const bool shown = WithModalDialog<SelectChannelsDlg>(frame, 1207, [&](SelectChannelsDlg* dialog) {
    const wxTreeCtrl* tree = dialog->channel_tree;
    branches = ChildLabels(tree, dialog->tree_root);
    if (!dialog->source_items.empty()) {
      acquisition_groups = ChildLabels(tree, dialog->source_items.front());
      file_groups = ChildLabels(tree, dialog->source_items.back());
    }
    if (!dialog->crank_angle_groups.empty() && dialog->crank_angle_groups.front().IsOk())
      crank_angle = ChildLabels(tree, dialog->crank_angle_groups.front());
    SaveScreenshot(dialog, "select-channels-new-diagram.png");
    if (!dialog->source_items.empty()) dialog->channel_tree->ScrollTo(dialog->source_items.back());
    SaveScreenshot(dialog, "select-channels-new-diagram-file.png");
    dialog->EndModal(wxID_CANCEL);
  });

  EXPECT_TRUE(shown);
  // The simulated engine's VISION scalar has its own branch right after the acquisition.
  EXPECT_EQ(branches, (std::vector<std::string>{"Data Acquisition", "ATI VISION", "engine.ifl"}));
  ASSERT_FALSE(acquisition_groups.empty());
  EXPECT_EQ(acquisition_groups.front(), "CA - Crank Angle Based");
  EXPECT_EQ(acquisition_groups.back(), "PAR - Parameters");
  EXPECT_EQ(crank_angle,
            (std::vector<std::string>{"CYLPR1", "CYLPR2", "CYLPR3", "CYLPR4", "SPARK1", "SPARK2", "SPARK3", "SPARK4"}));
  EXPECT_EQ(file_groups, (std::vector<std::string>{"CA - Crank Angle Based", "PAR - Parameters"}));
  Finish(app);
}

// Configure Engine in the running program edits a loaded file's engine, never the live file's:
// Save stores the engine in the application's database, OK writes it into the file.
TEST_F(StartupGuiTest, ConfigureEngineEditsALoadedFilesEngineAndSavesToTheDatabase) {
  templates_.position = 5;  // "Simulated: 4-Cylinder Engine"
  auto* app = new TestApp;
  MainFrame* frame = StartWithDAQ(app);
  ASSERT_NE(frame, nullptr);
  DAQStructure* daq = frame->GetDAQ();
  app->options->analyseLoadedData = false;
  DataSource* file =
      frame->Projects().LoadDataFile(wxString::FromUTF8(WriteEngineFile(home_)), "engine.ifl", 0, false, true, true, false);
  ASSERT_NE(file, nullptr);
  EngineData& engine = file->file->engine;
  engine.bore = 86;
  engine.stroke = 86;
  engine.conrod_length = 143.5f;
  engine.compression_ratio = 10;
  file->saved = 1;
  const float live_stroke = daq->daq_source->file->engine.stroke;
  const uint32_t stored = app->options->engineDatabase.GetCount();
  dialogs_test::MessageBoxAnswerer boxes;
  DataSource* edited = nullptr;
  unsigned offered = 0;
  const bool shown = WithModalDialog<EditEngineDlg>(frame, 1227, [&](EditEngineDlg* dialog) {
    edited = dialog->EditedSource();
    offered = dialog->SourceChoice()->GetCount();
    dialog->Grid()->ChangePropertyValue("Engine Name", wxString("Program Engine"));
    dialog->Grid()->ChangePropertyValue("Stroke", 90.0);
    SaveScreenshot(dialog, "configure-engine.png");
    wxCommandEvent save(wxEVT_BUTTON, kordal::dialogs::kEngineSaveId);
    dialog->ProcessWindowEvent(save);
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    dialog->ProcessWindowEvent(ok);
  });
  EXPECT_TRUE(shown);
  EXPECT_EQ(edited, file);
  EXPECT_EQ(offered, 1u) << "the acquisition's own source is not offered";
  EXPECT_TRUE(boxes.texts().empty());
  EXPECT_EQ(app->options->engineDatabase.GetCount(), stored + 1);
  EXPECT_FLOAT_EQ(engine.stroke, 90.0f);
  EXPECT_EQ(file->saved, 0);
  EXPECT_FLOAT_EQ(daq->daq_source->file->engine.stroke, live_stroke);
  file->saved = 1;  // the close would ask whether to save the changed file
  Finish(app);
}

// New Diagram on the simulated engine: a live pressure channel chosen in the tree, added from
// the available list, gives a diagram window that draws it.
TEST_F(StartupGuiTest, NewDiagramAddsAChannelAndMakesADiagram) {
  templates_.position = 5;  // "Simulated: 4-Cylinder Engine"
  auto* app = new TestApp;
  ASSERT_TRUE(Start(app));
  MainFrame* frame = app->mainFrame;
  ASSERT_NE(frame, nullptr);
  std::vector<std::string> offered;
  int selected_rows = 0;
  const bool shown = WithModalDialog<SelectChannelsDlg>(frame, 1207, [&](SelectChannelsDlg* dialog) {
    const wxTreeCtrl* tree = dialog->channel_tree;
    wxTreeItemIdValue cookie;
    const wxTreeItemId group = dialog->crank_angle_groups.at(0);
    for (wxTreeItemId item = tree->GetFirstChild(group, cookie); item.IsOk(); item = tree->GetNextChild(group, cookie))
      if (tree->GetItemText(item) == "CYLPR2") dialog->channel_tree->SelectItem(item);
    wxListCtrl* available = dialog->available_list;
    for (long row = 0; row < available->GetItemCount(); ++row)
      offered.push_back(available->GetItemText(row).utf8_string());
    if (available->GetItemCount() > 0) available->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    wxCommandEvent add(wxEVT_BUTTON, dialog->add_button->GetId());
    dialog->add_button->GetEventHandler()->ProcessEvent(add);
    selected_rows = dialog->selected_list->GetItemCount();
    SaveScreenshot(dialog, "select-channels-added.png");
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    dialog->ok_button->GetEventHandler()->ProcessEvent(ok);
  });
  EXPECT_TRUE(shown);
  ASSERT_FALSE(offered.empty());
  EXPECT_EQ(offered.front(), "CYLPR2");
  EXPECT_NE(std::find(offered.begin(), offered.end(), "VOL2"), offered.end());
  EXPECT_EQ(selected_rows, 1);
  const auto children = frame->GetChildFrames();
  ASSERT_EQ(children.size(), 1u);
  auto* child = dynamic_cast<ChildFrame*>(children.front());
  ASSERT_NE(child, nullptr);
  ASSERT_NE(child->GetPlot(), nullptr);
  const PlotData* plots = child->GetPlot()->State().GetPlotList();
  ASSERT_NE(plots, nullptr);
  EXPECT_EQ(plots->next, nullptr);
  ASSERT_NE(plots->y_axis, nullptr);
  EXPECT_EQ(plots->y_axis->name, "CYLPR2");
  EXPECT_EQ(plots->data_source, frame->Projects().GetDataSources());
  SaveScreenshot(frame, "new-diagram-cylpr2.png");
  // Edit Diagram, the diagram's context-menu command, opens the dialog on the diagram's plots.
  int edit_mode = 0;
  int edit_rows = 0;
  EXPECT_TRUE(WithModalDialog<SelectChannelsDlg>(child, 1209, [&](SelectChannelsDlg* dialog) {
    edit_mode = dialog->mode;
    edit_rows = dialog->selected_list->GetItemCount();
    wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
    dialog->cancel_button->GetEventHandler()->ProcessEvent(cancel);
  }));
  EXPECT_EQ(edit_mode, 2);
  EXPECT_EQ(edit_rows, 1);
  EXPECT_EQ(child->GetPlot()->State().GetPlotList(), plots);
  Finish(app);
}

}  // namespace
