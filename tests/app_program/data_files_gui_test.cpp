// Data files in the running program: the last acquisition reloaded at start-up into the
// acquisition's own source, a file loaded as a new source of the list, a missing file's box, and
// the XCP slave paused while a recording goes into the live data.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "analysis/filedata.h"
#include "app/mdi/child_frame.h"
#include "app/startup/kordal_rt.h"
#include "app/main_frame.h"
#include "app/commands/config_commands.h"
#include "app/projects/project_commands.h"
#include "diagram/data_source.h"
#include "dialogs/configure_data_dlg.h"
#include "program_fixture.h"
#include "tests/support/build_paths.h"
#include "tests/support/log_capture.h"
#include "tests/support/synthetic_ifile.h"

namespace {

namespace fs = std::filesystem;
using kordal::test::StartupGuiTest;
using kordal::test::TestApp;

// Crank-angle channels at one degree, each cycle holding one level: channel k's cycle c is
// 10 x (k + 1) + c throughout, so any abscissa it is resampled to shows the same level.
void WriteLevels(const std::string& path, const std::vector<std::string>& names, uint32_t cycles) {
  // Callers name channels and cycles only; the layout is fixed here, so two files from this helper
  // differ in names, cycle count and path alone.
  synthetic::Engine layout;
  // 360 samples in a revolution put one sample on each degree, and the 720 values appended per
  // cycle below cover the two revolutions of a four-stroke cycle.
  layout.samples_per_revolution = 360;
  std::vector<ifile_test::Channel> channels(names.size());
  for (size_t k = 0; k < names.size(); ++k) {
    channels[k].name = names[k];
    channels[k].kind_code = 1;
    // Cycles are appended one after another, so cycle c starts at sample 720 x c. For the second
    // channel (k = 1) in its second cycle (c = 1) the level is 10 x 2 + 1 = 21.
    for (uint32_t c = 0; c < cycles; ++c) channels[k].values.insert(channels[k].values.end(), 720, 10.0 * (k + 1) + c);
  }
  // The folder is made on demand, so tests may name paths under folders that do not exist yet, as
  // the long path and the recordings folder do.
  fs::create_directories(fs::path(path).parent_path());
  synthetic::Write_IFile(path, layout, cycles, channels);
}

// Records the boxes the loader shows and the file dialogs; the dialogs answer from a queue.
struct BoxRecordingUi : kordal::app::ProjectUi {
  // One entry is added per Ask call and none is removed here, so the size counts the boxes since
  // the last clear by a test.
  std::vector<std::pair<wxString, wxString>> boxes;  // message, caption
  std::deque<kordal::app::FileChoice> choices;       // empty: cancelled
  std::vector<kordal::app::FileDialogRequest> requests;
  // It stays set until a test replaces it, so it runs again at each later dialog.
  std::function<void()> while_open;  // what happens while the dialog is open
  std::optional<kordal::app::FileChoice> ChooseFile(wxWindow*, const kordal::app::FileDialogRequest& request,
                                                    kordal::app::ExportOptions*) override {
    // The request is stored before the hook and the answer, so a cancelled dialog is counted too.
    requests.push_back(request);
    // The hook runs before the answer is taken from the queue, so the program's state can change
    // between the command's start and the moment it receives the chosen file.
    if (while_open) while_open();
    if (choices.empty()) return std::nullopt;
    // The choice is copied out before pop_front destroys the queued element. Each answer serves
    // one dialog; a test that opens a second one has to queue again or gets a cancel.
    kordal::app::FileChoice choice = choices.front();
    choices.pop_front();
    return choice;
  }
  int Ask(wxWindow*, const wxString& message, const wxString& caption, int, bool) override {
    // The box is answered at once with wxOK, so no modal loop waits for a user during the test.
    boxes.emplace_back(message, caption);
    return wxOK;
  }
  std::optional<kordal::app::ChannelSelection> SelectChannels(wxWindow*,
                                                              const kordal::app::ChannelSelectionRequest&) override {
    return std::nullopt;
  }
  std::optional<wxString> AskText(wxWindow*, const wxString&, const wxString&, const wxString&) override {
    return std::nullopt;
  }
};

class DataFilesGuiTest : public StartupGuiTest {
 protected:
  // Starts the program on the simulated four-cylinder engine.
  MainFrame* StartProgram(TestApp* app) {
    // The choice has to stand before Start, because the program's start-up is what uses it.
    templates_.position = 5;  // "Simulated: 4-Cylinder Engine"
    if (!Start(app)) return nullptr;
    return app->mainFrame;
  }
  // The window's dialogs are the recording fake from now on; it lives as long as the window.
  static BoxRecordingUi* RecordDialogs(MainFrame* frame) {
    auto ui = std::make_unique<BoxRecordingUi>();
    // The raw pointer is taken before the move, which leaves the unique_ptr empty. The window owns
    // the object afterwards; the caller must not delete it, nor use it once Finish has ended the
    // program.
    BoxRecordingUi* dialogs = ui.get();
    frame->Projects().SetProjectUi(std::move(ui));
    return dialogs;
  }
  std::string LastDataPath() const { return (home_ / "data" / "Meridel" / "KordalRT" / "last_data.dat").string(); }
};

TEST_F(DataFilesGuiTest, TheLastAcquisitionIsReloadedAtStart) {
  // CYLPR1 gets the levels 10 and 11, OTHER gets 20 and 21. The file has to be in place before the
  // program starts, since the reload is part of the start.
  WriteLevels(LastDataPath(), {"CYLPR1", "OTHER"}, 2);
  auto* app = new TestApp;
  app->reloadDataAtStart = true;
  MainFrame* frame = StartProgram(app);
  ASSERT_NE(frame, nullptr);
  DAQStructure* daq = frame->GetDAQ();
  DataSource* own = daq->daq_source;
  ASSERT_NE(own, nullptr);
  // The head of the list is the acquisition's own node and nothing follows it, which together show
  // that the recording was put into the existing source.
  EXPECT_EQ(frame->Projects().GetDataSources(), own) << "no second source";
  EXPECT_EQ(own->next, nullptr);
  EXPECT_EQ(own->file_name, "DAQ");
  EXPECT_EQ(own->display_name, "Data Acquisition");
  EXPECT_EQ(own->unique_id, kAcquisitionSourceId);
  EXPECT_EQ(own->format, kSourceFormatIFile);
  EXPECT_EQ(own->saved, 1);

  const FileData* live = own->file;
  uint32_t pressure = 0, other = 0;
  ASSERT_EQ(Find_Channel_By_Name(live, "CYLPR1", 0, &pressure), 1);
  // CYLPR2 is a channel of the live data that the recording does not hold; it serves as the
  // counter-check that its samples stay zero.
  ASSERT_EQ(Find_Channel_By_Name(live, "CYLPR2", 0, &other), 1);
  const ChannelData& p1 = live->channels[pressure];
  const ChannelData& p2 = live->channels[other];
  ASSERT_GE(live->number_of_cycles, 2u);
  for (uint32_t c = 0; c < 2; ++c) {
    // The index uses the live channel's own samples_per_cycle, not the file's 720, because the two
    // resolutions may differ. The first and the middle sample of a cycle must both show its level:
    // 10 for c = 0, 11 for c = 1.
    EXPECT_FLOAT_EQ(p1.data[c * p1.samples_per_cycle], 10.0f + c);
    EXPECT_FLOAT_EQ(p1.data[c * p1.samples_per_cycle + p1.samples_per_cycle / 2], 10.0f + c);
  }
  EXPECT_EQ(p1.data[2 * p1.samples_per_cycle], 0.0f) << "cycles the recording lacks stay cleared";
  // ASSERT ends the test at the first sample that is not zero, rather than reporting a failure for
  // each sample of the cycle.
  for (uint32_t i = 0; i < p2.samples_per_cycle; ++i) ASSERT_EQ(p2.data[i], 0.0f) << i;
  Finish(app);
}

TEST_F(DataFilesGuiTest, AFileJoinsTheListAndTheSliderComesBackOntoIt) {
  auto* app = new TestApp;
  MainFrame* frame = StartProgram(app);
  ASSERT_NE(frame, nullptr);
  BoxRecordingUi* boxes = RecordDialogs(frame);

  const std::string missing = (home_ / "missing.ifl").string();
  // A file that is not there gives a null source and one box, with the message as text and the
  // full path as caption.
  EXPECT_EQ(frame->Projects().LoadDataFile(wxString::FromUTF8(missing), "missing.ifl", 0, false, true, false, false), nullptr);
  ASSERT_EQ(boxes->boxes.size(), 1u);
  EXPECT_EQ(boxes->boxes[0].first, "File cannot be found!");
  EXPECT_EQ(boxes->boxes[0].second, wxString::FromUTF8(missing));

  // A path longer than the old 259-character limit is kept whole.
  fs::path folder = home_;
  // Six folders of 50 letters, 'a' to 'f', give 6 x 51 = 306 characters with their separators,
  // before the home folder and the file name are counted. No single name is long, only the whole
  // path.
  for (int i = 0; i < 6; ++i) folder /= std::string(50, static_cast<char>('a' + i));
  const std::string path = (folder / "engine.ifl").string();
  ASSERT_GT(path.size(), 300u);
  WriteLevels(path, {"PCYL1", "PCYL2"}, 2);
  // A longer file first, so that the slider can stand beyond the short one.
  const std::string longer = (home_ / "longer.ifl").string();
  // Ten cycles make position 7 valid for the slider, while the file loaded next has only two.
  WriteLevels(longer, {"PCYL1"}, 10);
  ASSERT_NE(frame->Projects().LoadDataFile(wxString::FromUTF8(longer), "longer.ifl", 0, false, true, false, false), nullptr);
  // The first load may have marked the project as modified; clearing the mark ties the later
  // IsModified check to the second load.
  frame->Projects().ClearModified();
  frame->Windows().SetCurrentCycle(7);
  // Without this check a slider that never reached 7 could already stand at 1, and the check after
  // the load would prove nothing.
  ASSERT_EQ(frame->Windows().GetCurrentCycle(), 7u);
  DataSource* source = frame->Projects().LoadDataFile(wxString::FromUTF8(path), "engine.ifl", 0, false, true, false, false);
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->file_name, path);
  EXPECT_EQ(std::string(source->file->filename), path);
  EXPECT_EQ(source->display_name, "engine.ifl");
  EXPECT_EQ(source->analysis_state, 3) << "analysed: the option is on by default";
  // The order is the acquisition's source, longer.ifl, then engine.ifl: each load appends at the
  // end, and the third node has the zero-based index 2.
  EXPECT_EQ(frame->Projects().GetDataSources()->next->next, source);
  EXPECT_EQ(source->index, 2);
  EXPECT_TRUE(frame->Projects().IsModified());
  // Position 7 lies beyond two cycles; the slider goes back to the first cycle, not to the nearest
  // valid one, which would be 2.
  EXPECT_EQ(frame->Windows().GetCurrentCycle(), 1u) << "the slider stood beyond the file's last cycle";
  EXPECT_EQ(frame->Status().GetProgressValue(), -1) << "the status bar's progress ends with the load";
  // The one box is still that of the missing file: neither successful load has shown another.
  EXPECT_EQ(boxes->boxes.size(), 1u);
  Finish(app);
}

// Configure Data opens on the program's loaded file: a channel deleted there is gone from the
// file at once, and the file is marked unsaved.
TEST_F(DataFilesGuiTest, ConfigureDataDeletesAChannelOfALoadedFile) {
  auto* app = new TestApp;
  MainFrame* frame = StartProgram(app);
  ASSERT_NE(frame, nullptr);
  const std::string path = (home_ / "engine.ifl").string();
  WriteLevels(path, {"PCYL1", "PCYL2"}, 2);
  DataSource* source = frame->Projects().LoadDataFile(wxString::FromUTF8(path), "engine.ifl", 0, false, true, false, false);
  ASSERT_NE(source, nullptr);
  // The count is taken after the load and compared as channels - 1 later, so the test does not
  // depend on how many channels the loaded file ends up with.
  const uint32_t channels = source->file->number_of_channels;
  bool shown = false;
  DataSource* current = nullptr;
  std::vector<std::string> questions;
  // The callback is queued before the command is sent, because the command does not return until
  // the modal dialog closes. It then runs inside the dialog's own event loop, while the locals it
  // captures by reference are still alive.
  app->CallAfter([&] {
    for (wxWindow* window : wxTopLevelWindows) {
      auto* dialog = dynamic_cast<ConfigureDataDlg*>(window);
      if (!dialog || !dialog->IsModal()) continue;
      shown = true;
      current = dialog->Current();
      kordal::dialogs::ConfigureDataUi ui;
      // The confirmation is answered with yes without a box on screen, and its text is kept so
      // that the test can check that exactly one question named the right channel.
      ui.ask = [&questions](const wxString& text, int) {
        questions.push_back(text.utf8_string());
        return static_cast<int>(wxYES);
      };
      dialog->SetUi(ui);
      // The row is found by the name in column 1, not by position. DeleteChannels then works on
      // the selected row, so the selection has to come first.
      for (long row = 0; row < dialog->List()->GetItemCount(); ++row)
        if (dialog->List()->GetItemText(row, 1) == "PCYL2")
          dialog->List()->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
      dialog->DeleteChannels();
      // OK ends the modal loop; without it the command sent below would not return.
      wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
      dialog->GetEventHandler()->ProcessEvent(ok);
    }
  });
  wxCommandEvent command(wxEVT_MENU, kordal::app::kCommandConfigureData);
  frame->GetEventHandler()->ProcessEvent(command);
  EXPECT_TRUE(shown);
  EXPECT_EQ(current, source);
  EXPECT_EQ(questions, std::vector<std::string>{"Are you sure you want to delete channel 'PCYL2'?"});
  EXPECT_EQ(source->file->number_of_channels, channels - 1);
  uint32_t index = 0;
  EXPECT_FALSE(Find_Channel_By_Name(source->file, "PCYL2", 0, &index));
  EXPECT_EQ(source->saved, 0);
  // The deletion left the file marked unsaved, and Finish closes the program with no one there to
  // answer a question.
  source->saved = 1;  // no save question at the exit
  Finish(app);
}

TEST_F(DataFilesGuiTest, TheXCPSlavePausesWhileARecordingGoesIntoTheLiveData) {
  auto* app = new TestApp;
  MainFrame* frame = StartProgram(app);
  ASSERT_NE(frame, nullptr);
  DAQStructure* daq = frame->GetDAQ();
  const std::string path = (home_ / "recorded.ifl").string();
  WriteLevels(path, {"CYLPR1"}, 2);

  // A stand-in XCP slave: it pauses when asked and notes whether the live data were already
  // whole when the resume request came.
  daq->xcp_state.store(1);
  std::atomic<bool> paused{false}, resumed{false}, whole_at_resume{false};
  // Nothing between here and the join may leave the test early: destroying a std::thread that is
  // still joinable terminates the process, so no ASSERT stands in between.
  std::thread slave([&] {
    // Both waits share this one deadline, so the thread ends and the join returns even if a
    // request does not come.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (daq->xcp_pause_request.load() == 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The request is cleared before the paused state is published, so a reader that sees the new
    // state finds the request already taken.
    daq->xcp_pause_request.store(0);
    daq->xcp_state.store(XCP_STATE_PAUSED);
    paused = true;
    while (daq->xcp_resume_request.load() == 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // After a timeout the request still reads 0, which leaves resumed false and fails the test.
    resumed = daq->xcp_resume_request.load() == 1;
    // The state is sampled before the resume request is cleared, so it shows what a slave would
    // find at the very moment it is told to go on. The value 3 is the one an analysed source has
    // in the file test above.
    whole_at_resume = daq->daq_source->analysis_state == 3;
    daq->xcp_resume_request.store(0);
    daq->xcp_state.store(1);
  });
  // The two flags after the zero are the reverse of those in the plain file loads; here the
  // recording fills the acquisition's source and no new node is returned.
  DataSource* own =
      frame->Projects().LoadDataFile(wxString::FromUTF8(path), "Data Acquisition (recorded.ifl)", 0, true, false, false, false);
  slave.join();
  EXPECT_EQ(own, daq->daq_source);
  EXPECT_TRUE(paused);
  EXPECT_TRUE(resumed);
  EXPECT_TRUE(whole_at_resume);
  EXPECT_EQ(own->display_name, "Data Acquisition (recorded.ifl)");
  EXPECT_EQ(own->file_name, "DAQ");
  daq->xcp_state.store(0);
  Finish(app);
}

TEST_F(DataFilesGuiTest, ReloadAcquisitionPutsARecordingIntoTheLiveSource) {
  auto* app = new TestApp;
  MainFrame* frame = StartProgram(app);
  ASSERT_NE(frame, nullptr);
  BoxRecordingUi* dialogs = RecordDialogs(frame);
  DataSource* own = frame->GetDAQ()->daq_source;
  ASSERT_NE(own, nullptr);
  const fs::path recording = home_ / "recordings" / "run 9.dat";
  WriteLevels(recording.string(), {"CYLPR1", "OTHER"}, 2);
  // The command travels through the window's event handling as a menu click would, and it is
  // handled synchronously: the checks can follow the call directly.
  auto reload = [frame] {
    wxCommandEvent command(wxEVT_MENU, 1262);
    command.SetEventObject(frame);
    frame->ProcessWindowEvent(command);
  };

  dialogs->choices = {{wxString::FromUTF8(recording.string()), wxString::FromUTF8(recording.parent_path().string()), 1}};
  reload();
  ASSERT_EQ(dialogs->requests.size(), 1u);
  EXPECT_EQ(dialogs->requests[0].title, "Reload Acquisition");
  EXPECT_EQ(dialogs->requests[0].folder, wxString::FromUTF8((home_ / "docs").string()) + "/KordalRT/Recordings");
  EXPECT_TRUE(dialogs->requests[0].name.empty());
  EXPECT_EQ(dialogs->requests[0].wildcard, kordal::app::kDataFileWildcard);
  EXPECT_FALSE(dialogs->requests[0].save);
  // The pointer taken before the reload stays valid, and the checks below go on using it.
  EXPECT_EQ(frame->GetDAQ()->daq_source, own) << "the same node";
  EXPECT_EQ(own->display_name, "Data Acquisition (run 9.dat)");
  EXPECT_EQ(own->unique_id, kAcquisitionSourceId);
  uint32_t pressure = 0;
  ASSERT_EQ(Find_Channel_By_Name(own->file, "CYLPR1", 0, &pressure), 1);
  // The index samples_per_cycle is the first sample of the second cycle, whose level is 10 x 1 + 1
  // = 11.
  EXPECT_FLOAT_EQ(own->file->channels[pressure].data[own->file->channels[pressure].samples_per_cycle], 11.0f);
  wxString remembered;
  // The value is read back from the stored settings, so the folder is known to be written there;
  // the next dialog must open in it.
  kordal::app::OpenRegistry()->Read(kordal::app::kReloadAcquisitionFolderKey, &remembered);
  EXPECT_EQ(remembered, wxString::FromUTF8(recording.parent_path().string()));
  EXPECT_TRUE(dialogs->boxes.empty());

  // A recording that does not load: the loader's own box, then only a log line.
  LogCapture log;
  const fs::path missing = home_ / "recordings" / "gone.dat";
  dialogs->choices = {{wxString::FromUTF8(missing.string()), wxString::FromUTF8(missing.parent_path().string()), 0}};
  reload();
  ASSERT_EQ(dialogs->requests.size(), 2u);
  EXPECT_EQ(dialogs->requests[1].folder, remembered);
  // The successful reload added no box, so this one belongs to the missing file.
  EXPECT_EQ(dialogs->boxes.size(), 1u);
  EXPECT_TRUE(log.Contains("Failed to reload previous acquisition"));
  EXPECT_EQ(own->display_name, "Data Acquisition (run 9.dat)");
  // Cancelled: nothing.
  reload();
  // The queue is empty by now, so the dialog opens, is counted and returns a cancel.
  EXPECT_EQ(dialogs->requests.size(), 3u);

  // The reloaded source, saved under another name too, keeps its fixed id through a project's
  // load, so the live diagrams saved with it bind again.
  const wxString project = wxString::FromUTF8((home_ / "live.kpj").string());
  // The path is set first so that the save has a file to write to; the same file is loaded again
  // twice below.
  frame->Projects().SetProjectPath(project);
  ASSERT_TRUE(frame->Projects().SaveCurrentProject());
  ASSERT_TRUE(frame->Projects().LoadProject(project, true));
  EXPECT_EQ(own->unique_id, kAcquisitionSourceId);
  const fs::path copy = home_ / "recordings" / "copy.dat";
  dialogs->choices = {{wxString::FromUTF8(copy.string()), wxString::FromUTF8(copy.parent_path().string()), 0}};
  wxCommandEvent save_as(wxEVT_MENU, 108);
  save_as.SetEventObject(frame);
  frame->ProcessWindowEvent(save_as);
  // The file must really exist, otherwise the unchanged id after the command would say nothing
  // about saving.
  ASSERT_TRUE(fs::exists(copy));
  EXPECT_EQ(own->unique_id, kAcquisitionSourceId);
  ASSERT_TRUE(frame->Projects().LoadProject(project, true));
  EXPECT_EQ(own->unique_id, kAcquisitionSourceId);
  Finish(app);
}

// The live ring is the acquisition's while it runs: Reload Acquisition refuses, whatever the
// menu showed when it last opened, and also when the run started while its dialog was open.
class ReloadWhileOnline : public kordal::test::SimulatedProgramTest {};

TEST_F(ReloadWhileOnline, ReloadAcquisitionRefusesWhileTheAcquisitionRuns) {
  StartSimulatedRun();
  // The fake is installed by hand because this fixture does not derive from the one that has
  // RecordDialogs.
  auto ui = std::make_unique<BoxRecordingUi>();
  BoxRecordingUi* dialogs = ui.get();
  frame_->Projects().SetProjectUi(std::move(ui));
  const fs::path recording = home_ / "recordings" / "run 3.dat";
  WriteLevels(recording.string(), {"CYLPR1"}, 2);
  const kordal::app::FileChoice choice{wxString::FromUTF8(recording.string()),
                                       wxString::FromUTF8(recording.parent_path().string()), 1};
  const auto reload = [this] {
    wxCommandEvent command(wxEVT_MENU, 1262);
    command.SetEventObject(frame_);
    frame_->ProcessWindowEvent(command);
  };
  // This only waits for the acquisition to run and does not start it; the toggle comes from the
  // dialog hook. The event loop has to turn meanwhile so the program can make progress.
  const auto online = [this] {
    return kordal::test::RunEventLoopUntil([this] { return daq_->daq_sub_state.load() == ACQUIRING; }, 30000);
  };
  // ToggleOnline switches in both directions, so this may be called only while online; called
  // offline it would start a run.
  const auto offline = [this] {
    frame_->Runs().ToggleOnline();
    return kordal::test::RunEventLoopUntil([this] { return frame_->Runs().GetGuiRunState() == kRunOffline; }, 30000);
  };
  // A copy of the name, so the comparisons after each refused reload are made against the value
  // from before.
  const std::string name = daq_->daq_source->display_name;
  const std::string refusal = "The acquisition is online: go offline before reloading an acquisition";

  // Online from the tool bar while the dialog is open.
  dialogs->choices = {choice};
  dialogs->while_open = [this] { frame_->Runs().ToggleOnline(); };
  reload();
  // The dialog did open once and returned a valid file, so the refusal comes from the check made
  // after it closed.
  EXPECT_EQ(dialogs->requests.size(), 1u);
  ASSERT_EQ(dialogs->boxes.size(), 1u);
  EXPECT_EQ(dialogs->boxes[0].first, refusal);
  EXPECT_EQ(daq_->daq_source->display_name, name);
  ASSERT_TRUE(online());

  // Online before the command: no dialog either.
  dialogs->boxes.clear();
  // A valid answer is queued again, so that a dialog opened by mistake would not pass unnoticed as
  // a cancel. The hook is still set too and would toggle the run.
  dialogs->choices = {choice};
  reload();
  // The requests were not cleared with the boxes, so a count still at 1 means that no dialog
  // opened this time.
  EXPECT_EQ(dialogs->requests.size(), 1u) << "no second dialog";
  ASSERT_EQ(dialogs->boxes.size(), 1u);
  EXPECT_EQ(dialogs->boxes[0].first, refusal);
  EXPECT_EQ(daq_->daq_source->display_name, name);
  ASSERT_TRUE(offline());
}

TEST_F(DataFilesGuiTest, StartUpOpensTheDefaultProjectWithItsPagesAndWindows) {
  const fs::path folder = home_ / "kpj";
  // The single quotes keep paths with spaces whole in the shell.
  const std::string command = "python3 '" + std::string(KORDAL_SOURCE_DIR) + "/tests/support/make_project.py' '" +
                              folder.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  fs::create_directories(fs::path(registry_).parent_path());
  // The temporary stream is closed at the end of this statement, so the setting is on disk before
  // the program starts and reads it.
  std::ofstream(registry_) << "Project=" << (folder / "v132.kpj").string() << "\n";
  auto* app = new TestApp;
  MainFrame* frame = StartProgram(app);
  ASSERT_NE(frame, nullptr);
  ASSERT_NE(frame->Projects().GetTabBar(), nullptr);
  EXPECT_EQ(frame->Projects().GetTabBar()->GetPageCount(), 2u);
  EXPECT_EQ(frame->Projects().GetTabBar()->GetPageText(1), "Cylinders");
  size_t lists = 0, dynos = 0;
  // The frame's children can be of other kinds; those give null in the cast and are not counted.
  for (kordal::app::MdiChildFrame* child : frame->GetChildFrames())
    if (auto* c = dynamic_cast<ChildFrame*>(child)) {
      lists += c->GetDataList() ? 1 : 0;
      dynos += c->GetDyno() ? 1 : 0;
    }
  // The counts are exact, so a window restored twice fails as well as a missing one.
  EXPECT_EQ(lists, 1u);
  EXPECT_EQ(dynos, 1u);
  Finish(app);
}

}  // namespace
