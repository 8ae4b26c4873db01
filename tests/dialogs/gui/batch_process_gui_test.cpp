// The Batch Process dialog as the user drives it: where the file list starts, which template
// and output format it shows for the stored choices, what OK stores and what Cancel and a
// close request leave alone.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/fileconf.h>
#include <wx/filename.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "daq/records.h"
#include "dialogs/batch_process_dlg.h"
#include "util/gui/enum_choice.h"
#include "util/gui/file_list.h"
#include "util/gui/window_helpers.h"
#include "tests/support/user_input.h"

namespace {

namespace fs = std::filesystem;

// A failed widget-library assertion fails the test instead of opening a dialog.
void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg) {
  ADD_FAILURE_AT(file.utf8_str(), line) << func << ": " << cond << " " << msg;
}

class BatchProcessDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    kordal::gui::SetDisplaySizeSource([] { return wxSize(1920, 1080); });
    folder_ = fs::temp_directory_path() / ("batch_dialog_" + std::to_string(::getpid()));
    fs::create_directories(folder_);
    registry_ = std::make_unique<wxFileConfig>("KordalRT", "Meridel", wxString((folder_ / "registry.conf").string()),
                                               wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
  }
  void TearDown() override {
    kordal::gui::SetDisplaySizeSource(nullptr);
    FreePlotListSet(&settings_);
    registry_.reset();
    fs::remove_all(folder_);
  }

  std::unique_ptr<BatchProcess> Open() {
    return std::make_unique<BatchProcess>(nullptr, &settings_, registry_.get(), "/home/user/Documents");
  }
  void AddTemplate(const char* name) {
    BatchTemplate** tail = &settings_.templates;
    while (*tail != nullptr) tail = &(*tail)->next;
    *tail = kordal::daq::NewRecord<BatchTemplate>();
    (*tail)->name = name;
  }
  // Shows the dialog modally, runs `act` inside its loop and returns the end code.
  static int RunModal(BatchProcess& dialog, std::function<void()> act) {
    wxTheApp->CallAfter([act] { act(); });
    return dialog.ShowModal();
  }
  static void Click(BatchProcess& dialog, int id) {
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(dialog.FindWindow(id));
    dialog.GetEventHandler()->ProcessEvent(click);
  }
  static void ChooseTemplate(BatchProcess& dialog, const wxString& label) {
    wxChoice* choice = dialog.GetTemplateChoice();
    choice->SetStringSelection(label);
    wxCommandEvent chosen(wxEVT_CHOICE, choice->GetId());
    chosen.SetEventObject(choice);
    chosen.SetString(label);
    choice->GetEventHandler()->ProcessEvent(chosen);
  }

  fs::path folder_;
  std::unique_ptr<wxFileConfig> registry_;
  BatchTemplateSet settings_;
};

TEST_F(BatchProcessDialog, TheFileListStartsInTheStoredFolderOrInTheDocuments) {
  EXPECT_EQ(Open()->GetFileBox()->default_folder, "/home/user/Documents/KordalRT");
  registry_->Write("Pathnames/Batch", "/data/runs");
  EXPECT_EQ(Open()->GetFileBox()->default_folder, "/data/runs");
}

TEST_F(BatchProcessDialog, ItShowsTheStoredTemplateAndOutputFormat) {
  AddTemplate("Mine");
  struct Case {
    const char* stored;
    uint32_t format;
    const char* shown;  // "" for no selection
    int code;
  };
  const Case cases[] = {
      {"", 2, "Cycle Results & Stats", 2},
      {"Mine", 4, "Mine", 4},
      {"Cycle Stats", 5, "Cycle Stats", 5},
      {"Renamed", 3, "", 3},
      {"mine", 0, "", -1},
      {"Mine", 6, "Mine", -1},
  };
  for (const Case& c : cases) {
    settings_.text = c.stored;
    settings_.option = c.format;
    auto dialog = Open();
    EXPECT_EQ(dialog->GetTemplateChoice()->GetCount(), 4u);
    EXPECT_EQ(dialog->GetChoiceText(), c.shown) << c.stored;
    EXPECT_EQ(dialog->GetChoiceSelection(), c.code) << c.format;
  }
}

TEST_F(BatchProcessDialog, OkStoresTheChoicesAndTheFolder) {
  settings_.text = "Unknown";
  settings_.option = 6;
  auto dialog = Open();
  dialog->GetFileBox()->default_folder = "/data";
  const int code = RunModal(*dialog, [&] { Click(*dialog, wxID_OK); });
  EXPECT_EQ(code, wxID_OK);
  EXPECT_EQ(settings_.text, "");
  EXPECT_EQ(settings_.option, 0xFFFFFFFFu);
  EXPECT_EQ(registry_->Read("Pathnames/Batch", ""), "/data");
}

// The output format picked from the keyboard, as a user does: "MATLAB" is the fourth item and
// carries the code 5.
TEST_F(BatchProcessDialog, ResampleTimebaseSwitchesToTheIFileOnce) {
  settings_.option = 2;
  auto dialog = Open();
  ChooseTemplate(*dialog, "Resample Timebase");
  EXPECT_EQ(dialog->GetChoiceSelection(), 4);
  int events = 0;
  dialog->GetOutputChoice()->Bind(wxEVT_CHOICE, [&](wxCommandEvent& event) {
    ++events;
    event.Skip();
  });
  const wxAssertHandler_t previous = wxSetAssertHandler(FailOnAssert);
  dialog->Show();
  ASSERT_TRUE(kordal::user_input::PickChoiceItem(dialog->GetOutputChoice(), "MATLAB"));
  wxSetAssertHandler(previous);
  EXPECT_GT(events, 0);
  EXPECT_EQ(dialog->GetChoiceSelection(), 5);
  ChooseTemplate(*dialog, "Cycle Stats");
  EXPECT_EQ(dialog->GetChoiceSelection(), 5);
  dialog->Hide();
  RunModal(*dialog, [&] { Click(*dialog, wxID_OK); });
  EXPECT_EQ(settings_.text, "Cycle Stats");
  EXPECT_EQ(settings_.option, 5u);
}

TEST_F(BatchProcessDialog, CancelAndCloseStoreNothing) {
  struct Case {
    const char* what;
    std::function<void(BatchProcess&)> end;
    int code;
  };
  const Case cases[] = {
      {"cancel", [](BatchProcess& d) { Click(d, wxID_CANCEL); }, wxID_CANCEL},
      {"close", [](BatchProcess& d) { d.Close(); }, 0},
  };
  for (const Case& c : cases) {
    settings_.text = "Cycle Stats";
    settings_.option = 3;
    auto dialog = Open();
    dialog->GetFileBox()->SetItems(wxArrayString(1, "/data/run1.dat"));
    dialog->GetFileBox()->default_folder = "/data";
    ChooseTemplate(*dialog, "Resample Timebase");
    const int code = RunModal(*dialog, [&] { c.end(*dialog); });
    EXPECT_EQ(code, c.code) << c.what;
    EXPECT_EQ(settings_.text, "Cycle Stats") << c.what;
    EXPECT_EQ(settings_.option, 3u) << c.what;
    EXPECT_FALSE(registry_->HasEntry("Pathnames/Batch")) << c.what;
  }
}

TEST_F(BatchProcessDialog, TheFileListGivesPathsAndNames) {
  auto dialog = Open();
  wxArrayString rows;
  rows.Add("/data/run1.dat");
  rows.Add("/data/sub/run2.open");
  dialog->GetFileBox()->SetItems(rows);
  wxArrayString files, names;
  files.Add("stale");
  names.Add("stale");
  dialog->GetInputFiles(files);
  dialog->GetInputFileNames(names);
  EXPECT_EQ(files, rows);
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0], "run1.dat");
  EXPECT_EQ(names[1], "run2.open");
}

TEST_F(BatchProcessDialog, TheManagerButtonRefillsTheTemplatesAfterOk) {
  int runs = 0;
  BatchProcess dialog(nullptr, &settings_, registry_.get(), "/tmp", [&](wxWindow*, BatchTemplateSet* settings) {
    ++runs;
    AddTemplate("Added");
    settings->text = "Added";
    return runs == 1 ? wxID_OK : wxID_CANCEL;
  });
  EXPECT_TRUE(dialog.FindWindow(1005)->IsEnabled());
  Click(dialog, 1005);
  EXPECT_EQ(dialog.GetChoiceText(), "Added");
  Click(dialog, 1005);  // a cancelled manager leaves the choice as it was
  EXPECT_EQ(dialog.GetTemplateChoice()->GetCount(), 4u);
  EXPECT_EQ(runs, 2);
}

}  // namespace
