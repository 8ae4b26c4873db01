// The recording-file dialog on a real display: its two modes, the questions of OK answered one
// by one, the format warning with its registry setting and "Don't remind me again", the cycles
// of each mode, browsing, and a close request.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/fileconf.h>
#include <wx/radiobut.h>
#include <wx/richmsgdlg.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "daq/recording_paths.h"
#include "dialogs/configure_files_dlg.h"
#include "tests/daq/daq_fixture.h"
#include "tests/dialogs/gui/modal_helpers.h"

namespace {

namespace fs = std::filesystem;
using dialogs_test::RunLoopUntil;

// Answers the message boxes in turn by the script (wxID_YES, wxID_NO, wxID_CANCEL), ticking
// "Don't remind me again" first where asked; every box past the script gets Cancel.
class ScriptedBoxes {
 public:
  // The id is handed to EndModal as the box's result; tick is false unless the script asks for it.
  struct Answer {
    int id;
    bool tick = false;
  };
  // With an empty script boxes are still recorded before they get Cancel, so a test can show that
  // none appeared by finding no texts.
  ScriptedBoxes() : ScriptedBoxes(std::vector<Answer>{}) {}
  explicit ScriptedBoxes(std::vector<Answer> script) : script_(std::move(script)) {
    // A message box blocks its caller in a loop of its own, but timer events are delivered there
    // too, so the callback can answer a box from inside. It keeps a pointer to this object, which
    // must stay in place and live through the whole modal run.
    timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
      auto* box = dialogs_test::ShownWindow<wxGenericMessageDialog>();
      // A box can be visible before its modal loop has begun, and EndModal is valid only within
      // that loop. Such a tick does nothing and the next one, 20 ms later, tries again.
      if (box == nullptr || !box->IsModal()) return;
      texts_.push_back(box->GetMessage().utf8_string());
      const Answer answer = next_ < script_.size() ? script_[next_++] : Answer{wxID_CANCEL};
      if (answer.tick) Tick(box);
      box->EndModal(answer.id);
    });
    timer_.Start(20);
  }
  const std::vector<std::string>& texts() const { return texts_; }

 private:
  static void Tick(wxWindow* window) {
    // Searches all levels, since the check box may sit inside a panel of the message box. Every
    // check box found is ticked.
    for (wxWindow* child : window->GetChildren()) {
      if (auto* box = dynamic_cast<wxCheckBox*>(child)) box->SetValue(true);
      Tick(child);
    }
  }
  std::vector<Answer> script_;
  std::size_t next_ = 0;
  wxTimer timer_;
  std::vector<std::string> texts_;
};

// Gives each test recording settings whose file lies in a temporary folder, and a settings store
// that is a file in the same folder, so nothing touches the user's own configuration.
class ConfigureFilesDialog : public daq_test::DaqTest {
 protected:
  void SetUp() override {
    DaqTest::SetUp();
    folder_ = fs::temp_directory_path() / ("files_dialog_" + std::to_string(::getpid()));
    fs::create_directories(folder_);
    registry_ = std::make_unique<wxFileConfig>("KordalRT", "Meridel", wxString((folder_ / "registry.conf").string()),
                                               wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
    daq().recording_file = (folder_ / "run.001").string();
    daq().recording_comment = "baseline";
    daq().recording_file_type = 1;
    daq().recording_content = 0x89;
    daq().recording_cycles = 500;
    // On by default here; the overwrite test turns it off to get its question.
    daq().recording_auto_increment = 1;
  }
  void TearDown() override {
    // The chooser is static and so shared by all dialogs. One left behind would keep references to
    // the locals of a finished test.
    wxConfigureFilesDlg::SetFolderChooser(nullptr);
    // A wxFileConfig writes its pending changes when destroyed, so it has to go before its folder
    // is removed.
    registry_.reset();
    fs::remove_all(folder_);
    DaqTest::TearDown();
  }
  // Runs the dialog, presses OK once inside its modal run (the boxes the caller's ScriptedBoxes
  // answer), then, when it is still open, lets `then` act and cancels.
  int PressOK(wxConfigureFilesDlg& dialog, std::function<void()> then = nullptr) {
    wxTimer press;
    // The callback uses locals by reference, which is sound because ShowModal below does not
    // return until the run is over.
    press.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
      if (!dialog.IsModal()) return;
      // Stopped before OK is sent: the handler may open message boxes, whose loops would let this
      // timer fire again and press OK a second time.
      press.Stop();
      wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
      dialog.ProcessWindowEvent(ok);
      // The handler has returned, so its boxes are answered, and a dialog that is still modal has
      // refused OK. `then` may press OK again and end the run itself, which is why the state is
      // tested once more before cancelling.
      if (dialog.IsModal() && then) then();
      if (dialog.IsModal()) dialog.EndModal(wxID_CANCEL);
    });
    press.Start(20);
    // wxID_OK means the press was accepted; wxID_CANCEL means the dialog stayed open and was
    // cancelled by the callback.
    return dialog.ShowModal();
  }
  void Touch(const fs::path& file) { std::ofstream(file) << "x"; }

  fs::path folder_;
  std::unique_ptr<wxFileConfig> registry_;
};

const std::string kOverwrite = "The specified file already exists!  Are you sure you want to overwrite?";
// Only the beginning of the warning, so it is compared as a prefix, unlike the overwrite question
// above.
const std::string kFormatStart = "This format of file cannot be reloaded into KordalRT.";

TEST_F(ConfigureFilesDialog, TheSettingsFillTheControlsInEitherMode) {
  wxConfigureFilesDlg configure(nullptr, &daq(), 0, registry_.get());
  EXPECT_EQ(configure.GetTitle(), "Configure File");
  EXPECT_EQ(configure.file_text->GetValue().utf8_string(), daq().recording_file);
  EXPECT_EQ(configure.comment_text->GetValue(), "baseline");
  EXPECT_TRUE(configure.ifile_radio->GetValue());
  EXPECT_TRUE(configure.raw_check->GetValue());
  EXPECT_FALSE(configure.cycle_check->GetValue());
  EXPECT_TRUE(configure.increment_check->GetValue());
  EXPECT_EQ(configure.cycles_spin->GetValue(), 500);
  EXPECT_EQ(configure.cycles_spin->GetMax(), 100000);
  EXPECT_EQ(configure.ok_button->GetLabel(), "OK");
  EXPECT_GE(configure.GetSize().x, 590);
  EXPECT_TRUE(dialogs_test::Screenshot(configure, "configure_file"));

  wxConfigureFilesDlg save(nullptr, &daq(), 1, registry_.get());
  // The number of recorded cycles becomes both the upper limit and the value of the spin control,
  // so all 500 are offered. In the other mode the limit is 100000.
  save.SetCyclesToRecord(500);
  EXPECT_EQ(save.GetTitle(), "Save Recording");
  EXPECT_EQ(save.ok_button->GetLabel(), "Save");
  EXPECT_EQ(save.cycles_label->GetLabel(), "Cycles to Save");
  EXPECT_EQ(save.cycles_spin->GetMin(), 10);
  EXPECT_EQ(save.cycles_spin->GetMax(), 500);
  EXPECT_EQ(save.cycles_spin->GetValue(), 500);
  EXPECT_TRUE(dialogs_test::Screenshot(save, "save_recording"));
}

TEST_F(ConfigureFilesDialog, ANoToOverwriteKeepsTheDialogAndTheFormatWarningStillComes) {
  Touch(folder_ / "run_001.mat");  // what the MATLAB recording of "run.001" is written to
  daq().recording_auto_increment = 0;
  wxConfigureFilesDlg dialog(nullptr, &daq(), 0, registry_.get());
  dialog.matlab_radio->SetValue(true);
  dialog.comment_text->SetValue("changed");
  // The first answer already keeps the dialog open, yet the second question is still asked. That
  // is why two texts are expected and the second must be the warning.
  ScriptedBoxes boxes(std::vector<ScriptedBoxes::Answer>{{wxID_NO}, {wxID_YES}});
  bool stayed = false;
  // wxID_CANCEL alone could also come from the dialog; the flag proves that OK was refused, since
  // `then` runs only in a dialog still open after the press.
  EXPECT_EQ(PressOK(dialog, [&] { stayed = true; }), wxID_CANCEL);
  EXPECT_TRUE(stayed);
  ASSERT_EQ(boxes.texts().size(), 2u);
  EXPECT_EQ(boxes.texts()[0], kOverwrite);
  EXPECT_EQ(boxes.texts()[1].rfind(kFormatStart, 0), 0u);
  EXPECT_EQ(daq().recording_comment, "baseline") << "nothing stored";
  EXPECT_TRUE(dialog.matlab_radio->GetValue()) << "a Yes to the warning keeps MATLAB";
}

TEST_F(ConfigureFilesDialog, MATLABAnsweredNoSelectsAVLIFileAndTheNextOKSwitchesTheWarningOn) {
  {
    wxConfigureFilesDlg dialog(nullptr, &daq(), 0, registry_.get());
    dialog.matlab_radio->SetValue(true);
    ScriptedBoxes boxes(std::vector<ScriptedBoxes::Answer>{{wxID_NO}});
    bool ifile_after_no = false;
    // Read leaves the variable alone when the entry is missing, so -7 would show that nothing had
    // been written.
    long setting = -7;
    const int result = PressOK(dialog, [&] {
      ifile_after_no = dialog.ifile_radio->GetValue();
      registry_->Read("WarnAboutNonAVLFiles", &setting);
      // The No has selected the I-File format, so this second press meets no warning and ends the
      // run with OK. The script is used up by now, and a further box would get Cancel.
      wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
      dialog.ProcessWindowEvent(ok);  // the AVL I-File choice is stored
    });
    EXPECT_EQ(result, wxID_OK);
    EXPECT_TRUE(ifile_after_no);
    EXPECT_EQ(setting, 1) << "a missing setting is written as 1";
    EXPECT_EQ(daq().recording_file_type, 1u);
    EXPECT_EQ(registry_->ReadLong("WarnAboutNonAVLFiles", -1), 1);
  }

  // "Don't remind me again" with Yes switches it off; no warning comes then.
  {
    // Follows on from the block above: the store now holds 1, so the warning is due again for
    // MATLAB.
    wxConfigureFilesDlg matlab(nullptr, &daq(), 0, registry_.get());
    matlab.matlab_radio->SetValue(true);
    ScriptedBoxes remind(std::vector<ScriptedBoxes::Answer>{{wxID_YES, true}});
    EXPECT_EQ(PressOK(matlab), wxID_OK);
    EXPECT_EQ(remind.texts().size(), 1u);
    EXPECT_EQ(registry_->ReadLong("WarnAboutNonAVLFiles", -1), 0);
    EXPECT_EQ(daq().recording_file_type, 4u);
  }
  // The store now holds 0. The format is chosen once more and OK must go through without a box.
  wxConfigureFilesDlg quiet(nullptr, &daq(), 0, registry_.get());
  quiet.matlab_radio->SetValue(true);
  ScriptedBoxes none;
  EXPECT_EQ(PressOK(quiet), wxID_OK);
  EXPECT_TRUE(none.texts().empty());
}

// The CSV import reads a CSV recording back: no warning that it cannot, and the name shows and
// keeps the CSV extension as the format is chosen.
TEST_F(ConfigureFilesDialog, ACsvRecordingIsNamedAsCsvWithoutTheReloadWarning) {
  daq().recording_file = (folder_ / "data.002").string();
  wxConfigureFilesDlg dialog(nullptr, &daq(), 0, registry_.get());
  dialog.csv_radio->SetValue(true);
  // Setting a radio button from code sends no event, so the choice a user would make is sent by
  // hand. Without it the dialog would not hear of the new format and the name would not change.
  wxCommandEvent chosen(wxEVT_RADIOBUTTON, dialog.csv_radio->GetId());
  chosen.SetEventObject(dialog.csv_radio);
  dialog.csv_radio->GetEventHandler()->ProcessEvent(chosen);
  // The number after the dot moves into the name: data.002 becomes data_002 and then gets the CSV
  // extension.
  EXPECT_EQ(dialog.file_text->GetValue().utf8_string(), (folder_ / "data_002.csv").string());
  ScriptedBoxes none;
  EXPECT_EQ(PressOK(dialog), wxID_OK);
  // front() is evaluated only when the check fails, and then the vector is not empty.
  EXPECT_TRUE(none.texts().empty()) << none.texts().front();
  EXPECT_EQ(daq().recording_file_type, 2u);
  EXPECT_EQ(daq().recording_file, (folder_ / "data_002.csv").string());
}

TEST_F(ConfigureFilesDialog, CyclesAndTheChosenFile) {
  wxConfigureFilesDlg configure(nullptr, &daq(), 0, registry_.get());
  // Below the smallest count of 10, which is what OK must store.
  configure.cycles_spin->SetValue(5);
  configure.file_text->SetValue((folder_ / "new" / "sub" / "a.001").string());
  ScriptedBoxes boxes;
  EXPECT_EQ(PressOK(configure), wxID_OK);
  EXPECT_TRUE(boxes.texts().empty());
  EXPECT_EQ(daq().recording_cycles, 10u) << "5 is stored as 10";
  EXPECT_EQ(configure.chosen_cycles(), 10);
  EXPECT_TRUE(fs::is_directory(folder_ / "new" / "sub")) << "OK makes the file's folder";
  EXPECT_TRUE(kordal::daq::IsChosenRecordingPath((folder_ / "new" / "sub" / "a.001").string()));

  wxConfigureFilesDlg save(nullptr, &daq(), 1, registry_.get());
  save.SetCyclesToRecord(500);
  save.cycles_spin->SetValue(200);
  ScriptedBoxes more;
  EXPECT_EQ(PressOK(save), wxID_OK);
  EXPECT_EQ(save.chosen_cycles(), 200);
  // The 10 comes from the first dialog. Save mode hands its 200 out through chosen_cycles alone.
  EXPECT_EQ(daq().recording_cycles, 10u) << "save mode leaves cycles to record alone";

  // A recording of 4 cycles offers and keeps at most those 4.
  wxConfigureFilesDlg short_run(nullptr, &daq(), 1, registry_.get());
  // Fewer than the usual minimum of 10, so the lower limit has to come down as well, or it would
  // lie above the upper one.
  short_run.SetCyclesToRecord(4);
  EXPECT_EQ(short_run.cycles_spin->GetMin(), 4);
  EXPECT_EQ(short_run.cycles_spin->GetMax(), 4);
  ScriptedBoxes again;
  EXPECT_EQ(PressOK(short_run), wxID_OK);
  EXPECT_EQ(short_run.chosen_cycles(), 4);
}

TEST_F(ConfigureFilesDialog, BrowsingIntoAMissingFolderGivesTheFormatsDefaultName) {
  std::string started;
  // Replaces the folder dialog for every instance, records where browsing would begin and returns
  // a fixed folder. TearDown removes it again.
  wxConfigureFilesDlg::SetFolderChooser([&](wxWindow*, const std::string& start) {
    started = start;
    return std::optional<std::string>("/data/chosen");
  });
  wxConfigureFilesDlg dialog(nullptr, &daq(), 0, registry_.get());
  struct Case {
    std::string text;
    wxRadioButton* format;
    std::string browsed;
  };
  // The first three texts name a folder that does not exist, so the file name is dropped for the
  // default of the chosen format. The last one lies in the existing test folder and keeps its
  // name, kept.001, in the chosen folder.
  for (const Case& c : {Case{"/no/such/folder/run.001", dialog.ifile_radio, "/data/chosen/0001.001"},
                        Case{"/no/such/folder/run.001", dialog.matlab_radio, "/data/chosen/0001_001.mat"},
                        Case{"/no/such/folder/run.001", dialog.csv_radio, "/data/chosen/0001_001.csv"},
                        Case{(folder_ / "kept.001").string(), dialog.ifile_radio, "/data/chosen/kept.001"}}) {
    dialog.file_text->SetValue(c.text);
    c.format->SetValue(true);
    wxCommandEvent browse(wxEVT_BUTTON, 1011);
    dialog.ProcessWindowEvent(browse);
    // The chooser receives the whole text of the field, not just its folder.
    EXPECT_EQ(started, c.text);
    EXPECT_EQ(dialog.file_text->GetValue().utf8_string(), c.browsed) << c.text;
  }
}

TEST_F(ConfigureFilesDialog, ACloseRequestEndsWithZeroAndStoresNothing) {
  wxConfigureFilesDlg dialog(nullptr, &daq(), 0, registry_.get());
  dialog.comment_text->SetValue("changed");
  // Set up beforehand, since ShowModal blocks until the dialog has been closed.
  dialogs_test::WhenShown<wxConfigureFilesDlg>([](wxConfigureFilesDlg* shown) { shown->Close(); });
  EXPECT_EQ(dialog.ShowModal(), 0);
  EXPECT_EQ(daq().recording_comment, "baseline");
  // The dialog is a local variable, so closing may end its modal run but must not queue the object
  // for deletion as well.
  EXPECT_FALSE(dialog.IsBeingDeleted());
}

}  // namespace
