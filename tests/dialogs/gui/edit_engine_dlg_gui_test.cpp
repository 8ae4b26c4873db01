// The Configure Engine dialog on the display: how it opens for a list or one source, the grid's
// rows, the buttons, Escape and close, and what the grid's changes and the buttons do.
#include "dialogs/engine/edit_engine_dlg.h"

#include <gtest/gtest.h>

#include <map>

#include <clocale>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/fileconf.h>
#include <wx/propgrid/propgrid.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/engine_geometry.h"
#include "daq/setup_rules.h"
#include "diagram/data_source.h"
#include "dialogs/engine/engine_database.h"
#include "tests/dialogs/gui/modal_helpers.h"
#include "tests/dialogs/gui/modal_run.h"
#include "tests/support/channel_fixtures.h"
#include "tests/support/temp_path.h"
#include "tests/dialogs/gui/typed_rows.h"

namespace {

using dialogs_test::MessageBoxAnswerer;
using dialogs_test::Press;
using dialogs_test::RunLoopFor;
using dialogs_test::RunModal;
using namespace kordal::dialogs;

class EditEngineDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    for (FilePtr* file : {&live_, &first_, &second_}) {
      *file = CrankFile(1, 1);
      EngineData& e = (*file)->engine;
      e.number_of_cylinders = 4;
      e.number_of_strokes = 4;
      e.type = 1;
      e.piston_factor = 1;
      e.volume_calculation = VOLUME_KORDAL;
      e.firing_order = static_cast<uint32_t>(-1);
      (*file)->channels[0].cylinder = 1;
      Calculate_Engine_Geometry(&e);
    }
    acquisition_ = {live_.get(), "DAQ", "Data Acquisition", true};
    first_source_ = {first_.get(), "run1.ifl", "Run 1", false};
    second_source_ = {second_.get(), "run2.ifl", "Run 2", false};
    acquisition_.source.next = &first_source_.source;
    first_source_.source.next = &second_source_.source;
    parent_ = new wxFrame(nullptr, wxID_ANY, "KordalRT", wxDefaultPosition, wxSize(800, 600));
    parent_->Show();
  }
  void TearDown() override {
    parent_->Destroy();
    RunLoopFor(20);
  }

  struct Source {
    Source() = default;
    Source(FileData* file, const char* file_name, const char* display, bool live) {
      source.file = file;
      source.file_name = file_name;
      source.display_name = display;
      source.acquisition = live ? 1 : 0;
      source.saved = 1;
    }
    DataSource source;
  };

  DataSource* list() { return &acquisition_.source; }
  wxButton* Button(EditEngineDlg& dialog, int id) { return dynamic_cast<wxButton*>(dialog.FindWindow(id)); }
  wxPGProperty* Property(EditEngineDlg& dialog, const char* name) { return dialog.Grid()->GetPropertyByName(name); }
  void Change(EditEngineDlg& dialog, const char* name, wxVariant value) {
    ASSERT_TRUE(dialog.Grid()->ChangePropertyValue(name, value)) << name;
  }

  FilePtr live_, first_, second_;
  Source acquisition_, first_source_, second_source_;
  EngineDatabase database_;
  wxFrame* parent_ = nullptr;
};

TEST_F(EditEngineDialog, AListWithoutASourceEditsTheFirstOpenDataFile) {
  EditEngineDlg dialog(parent_, list(), nullptr, &database_);
  EXPECT_EQ(dialog.GetTitle(), "Configure Engine");
  EXPECT_EQ(dialog.EditedSource(), &first_source_.source) << "the acquisition's own source is not offered";
  EXPECT_TRUE(dialog.SourceChoice()->IsShown());
  ASSERT_EQ(dialog.SourceChoice()->GetCount(), 2u);
  EXPECT_EQ(dialog.SourceChoice()->GetString(0), "Run 1");
  EXPECT_EQ(dialog.SourceChoice()->GetSelection(), 0);
  EXPECT_FALSE(Button(dialog, kImportVolumeId)->IsShown());
  EXPECT_FALSE(Button(dialog, kExportVolumeId)->IsShown());
  EXPECT_TRUE(Button(dialog, kEngineSaveId)->IsEnabled()) << "an empty database";
  EXPECT_FALSE(Button(dialog, kEngineDeleteId)->IsEnabled());

  second_->engine.bore = 77;
  dialog.SourceChoice()->SetSelection(1);
  wxCommandEvent choice(wxEVT_CHOICE, kEngineSourceChoiceId);
  dialog.OnChangeSource(choice);
  EXPECT_EQ(dialog.EditedSource(), &second_source_.source);
  EXPECT_DOUBLE_EQ(Property(dialog, "Bore")->GetValue().GetDouble(), 77.0);
}

// Every number the grid shows is written as the user's locale writes numbers: under de_DE
// with a decimal comma, the piston factor as the bore.
TEST_F(EditEngineDialog, EveryNumberIsShownWithTheLocalesDecimalSeparator) {
  first_->engine.bore = 87.5f;
  first_->engine.piston_factor = 1.2f;
  first_->engine.compression_ratio = 10.5f;
  first_->engine.ivc_ca = -140.25f;
  Calculate_Engine_Geometry(&first_->engine);
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr) << "no de_DE.UTF-8 locale: scripts/setup builds it";
  std::map<std::string, std::string> shown;
  {
    EditEngineDlg dialog(parent_, list(), nullptr, &database_);
    for (const char* name : {"Bore", "Piston Factor", "Compression Ratio", "IVC"})
      shown[name] = Property(dialog, name)->GetValueAsString().utf8_string();
  }
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_EQ(shown["Bore"], "87,5");
  EXPECT_EQ(shown["Piston Factor"], "1,2");
  EXPECT_EQ(shown["Compression Ratio"], "10,5");
  EXPECT_EQ(shown["IVC"], "-140,25");
}

TEST_F(EditEngineDialog, AListedSourceNamesItselfAndShowsTheVolumeButtons) {
  {
    EditEngineDlg dialog(parent_, list(), &second_source_.source, &database_);
    EXPECT_EQ(dialog.GetTitle(), "Configure Engine [Run 2]");
    EXPECT_FALSE(dialog.SourceChoice()->IsShown());
    EXPECT_TRUE(Button(dialog, kImportVolumeId)->IsShown());
    EXPECT_TRUE(Button(dialog, kExportVolumeId)->IsShown());
    EXPECT_FALSE(Button(dialog, kExportVolumeId)->IsEnabled()) << "no custom table";
  }
  float angles[] = {-360, 0, 360}, volumes[] = {10, 1, 10};
  EngineRecord table;
  table.data().custom_volume = {3, angles, volumes};
  Copy_Custom_Volume(&table.data(), &second_->engine);
  table.data().custom_volume = {0, nullptr, nullptr};
  EditEngineDlg dialog(parent_, list(), &second_source_.source, &database_);
  EXPECT_TRUE(Button(dialog, kExportVolumeId)->IsEnabled());
}

TEST_F(EditEngineDialog, SixCylindersGiveSixPinOffsetRowsAndTheirFiringOrders) {
  first_->engine.number_of_cylinders = 6;
  EditEngineDlg dialog(parent_, list(), nullptr, &database_);
  for (uint32_t n = 1; n <= 6; ++n)
    EXPECT_NE(Property(dialog, ("Pin Offset.Cylinder " + std::to_string(n)).c_str()), nullptr) << n;
  EXPECT_EQ(Property(dialog, "Pin Offset.Cylinder 7"), nullptr);
  const wxPGChoices& choices = Property(dialog, "Firing Order")->GetChoices();
  std::vector<int> values;
  for (unsigned i = 0; i < choices.GetCount(); ++i) values.push_back(choices.GetValue(i));
  EXPECT_EQ(values, (std::vector<int>{0, 11, 12, 13, 14, 15, 16, 17, 18, 19, 45}));
  EXPECT_EQ(choices.GetLabel(0), "Custom");
}

TEST_F(EditEngineDialog, EscapeEndsWithCancelAndACloseRequestWithZero) {
  EditEngineDlg dialog(parent_, list(), nullptr, &database_);
  EXPECT_EQ(RunModal(&dialog,
                     [&] {
                       wxKeyEvent escape(wxEVT_CHAR_HOOK);
                       escape.m_keyCode = WXK_ESCAPE;
                       dialog.ProcessWindowEvent(escape);
                     }),
            wxID_CANCEL);
  EXPECT_EQ(RunModal(&dialog, [&] { dialog.Close(); }), 0);
  EXPECT_EQ(first_source_.source.saved, 1);
}

TEST_F(EditEngineDialog, FewerCylindersAndBackShowTheOldPinOffsetsAgain) {
  EditEngineDlg dialog(parent_, list(), nullptr, &database_);
  Change(dialog, "Pin Offset.Cylinder 3", 2.5);
  Change(dialog, "Number Of Cylinders", 2L);
  EXPECT_EQ(Property(dialog, "Pin Offset.Cylinder 3"), nullptr);
  Change(dialog, "Number Of Cylinders", 4L);
  ASSERT_NE(Property(dialog, "Pin Offset.Cylinder 3"), nullptr);
  EXPECT_DOUBLE_EQ(Property(dialog, "Pin Offset.Cylinder 3")->GetValue().GetDouble(), 2.5);
}

TEST_F(EditEngineDialog, AnExcessivePinOffsetKeepsTheDialogOpenWithItsBox) {
  EditEngineDlg dialog(parent_, list(), nullptr, &database_);
  Change(dialog, "Pin Offset.Cylinder 3", 21.001);
  std::vector<std::string> boxes;
  const int result = RunModal(&dialog, [&] {
    {
      MessageBoxAnswerer answerer;
      Press(dialog, wxID_OK);
      boxes = answerer.texts();
    }
    EXPECT_TRUE(dialog.IsModal()) << "an invalid engine keeps the dialog open";
    Press(dialog, wxID_CANCEL);
  });
  EXPECT_EQ(result, wxID_CANCEL);
  EXPECT_EQ(boxes, std::vector<std::string>{"Pin offset for cylinder 3 is excessive"});
  EXPECT_FLOAT_EQ(first_->engine.pin_offset[2], 0.0f);
  EXPECT_EQ(first_source_.source.saved, 1);
}

TEST_F(EditEngineDialog, SaveOfATypedNameAddsItAndOkWritesTheSource) {
  EditEngineDlg dialog(parent_, list(), nullptr, &database_);
  Change(dialog, "Engine Name", wxString("Bench Engine"));
  Change(dialog, "Stroke", 90.0);
  EXPECT_TRUE(Property(dialog, "Swept Volume")->HasFlag(wxPG_PROP_MODIFIED)) << "the volumes follow, marked";
  Press(dialog, kEngineSaveId);
  ASSERT_EQ(database_.GetCount(), 1u);
  EXPECT_TRUE(Button(dialog, kEngineDeleteId)->IsEnabled());
  auto* name = dynamic_cast<wxEnumProperty*>(Property(dialog, "Engine Name"));
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->GetChoices().GetCount(), 1u);
  EXPECT_EQ(name->GetChoiceSelection(), 0) << "the new engine is the name's choice";
  Press(dialog, kEngineSaveId);
  EXPECT_EQ(database_.GetCount(), 1u) << "a second Save replaces";

  EXPECT_EQ(RunModal(&dialog, [&] { Press(dialog, wxID_OK); }), wxID_OK);
  EXPECT_FLOAT_EQ(first_->engine.stroke, 90.0f);
  EXPECT_STREQ(first_->engine.name, "Bench Engine");
  EXPECT_NEAR(first_->engine.swept_volume, 3.14159265 / 4 * 86 * 86 * 90, 1.0);
  EXPECT_EQ(first_source_.source.saved, 0);
  EXPECT_FLOAT_EQ(live_->engine.stroke, 86.0f) << "the live file is untouched";
}

TEST_F(EditEngineDialog, ChoosingAStoredEngineLoadsIt) {
  EngineRecord stored;
  Copy_EngineData(&first_->engine, &stored.data());
  Copy_Bounded_Text(stored.data().name, sizeof stored.data().name, "Six");
  stored.data().number_of_cylinders = 6;
  stored.data().bore = 95;
  ASSERT_EQ(database_.AddEngine(&stored.data()), 0);
  EditEngineDlg dialog(parent_, list(), nullptr, &database_);
  EXPECT_TRUE(Button(dialog, kEngineDeleteId)->IsEnabled());
  Change(dialog, "Engine Name", 0L);
  EXPECT_DOUBLE_EQ(Property(dialog, "Bore")->GetValue().GetDouble(), 95.0);
  EXPECT_TRUE(Property(dialog, "Bore")->HasFlag(wxPG_PROP_MODIFIED));
  EXPECT_NE(Property(dialog, "Pin Offset.Cylinder 6"), nullptr);
  EXPECT_EQ(Property(dialog, "Engine Name")->GetValueAsString(), "Six");
  Press(dialog, kEngineDeleteId);
  EXPECT_EQ(database_.GetCount(), 0u);
  EXPECT_FALSE(Button(dialog, kEngineDeleteId)->IsEnabled());
}

// With KORDAL_ENGINE_SHOW_MS set, the dialog stays on the screen that long, for a screenshot
// taken from outside.
// A tool, not part of the suite: shows the dialog for KORDAL_ENGINE_SHOW_MS milliseconds (3000 by
// default) to look at or photograph; run it with --gtest_also_run_disabled_tests.
TEST_F(EditEngineDialog, DISABLED_ShowsTheDialogForAScreenshot) {
  const char* hold = std::getenv("KORDAL_ENGINE_SHOW_MS");
  if (!hold) hold = "3000";
  first_->engine.number_of_cylinders = 6;
  Copy_Bounded_Text(first_->engine.name, sizeof first_->engine.name, "Bench Engine");
  ASSERT_EQ(database_.AddEngine(&first_->engine), 0);
  EditEngineDlg dialog(parent_, list(), nullptr, &database_);
  Change(dialog, "Bore", 90.0);
  EXPECT_EQ(RunModal(&dialog,
                     [&] {
                       RunLoopFor(std::atoi(hold));
                       Press(dialog, wxID_CANCEL);
                     }),
            wxID_CANCEL);
}

// The volume buttons on a dialog bound to "Run 2", with a file dialog that answers what the
// test says and a registry of its own.
class EngineVolumeFiles : public EditEngineDialog {
 protected:
  void SetUp() override {
    EditEngineDialog::SetUp();
    registry_path_ = kordal::test::UniqueTempPath("volume_registry", ".conf");
    registry_ = std::make_shared<wxFileConfig>("KordalRT", "Meridel", registry_path_.string(), wxEmptyString,
                                               wxCONFIG_USE_LOCAL_FILE);
    SetVolumeFolderRegistry([this] { return registry_; });
    SetVolumeFileDialog([this](wxWindow*, const VolumeFileRequest& request) {
      requests_.push_back(request);
      // The remembered folder is written when the user confirms, before the file is touched.
      folder_at_answer_ = Folder();
      return answer_;
    });
  }
  void TearDown() override {
    SetVolumeFileDialog(nullptr);
    SetVolumeFolderRegistry(nullptr);
    registry_.reset();
    std::filesystem::remove(registry_path_);
    for (const auto& path : files_) std::filesystem::remove(path);
    EditEngineDialog::TearDown();
  }
  wxString Folder() {
    wxString folder;
    return registry_->Read("Pathnames/CustomVolume", &folder) ? folder : wxString("<none>");
  }
  std::filesystem::path File(const std::string& text) {
    files_.push_back(kordal::test::UniqueTempPath("volume", ".csv"));
    std::ofstream(files_.back(), std::ios::binary) << text;
    return files_.back();
  }
  static std::string Ramp(int from, int to) {
    std::string text;
    for (int a = from; a <= to; a += 10) text += std::to_string(a) + "," + std::to_string(40 + a / 100.0) + "\n";
    return text;
  }
  void Choose(const std::filesystem::path& path) {
    answer_ = VolumeFileChoice{wxString::FromUTF8(path.string()), wxString::FromUTF8(path.parent_path().string())};
  }

  std::filesystem::path registry_path_;
  std::shared_ptr<wxConfigBase> registry_;
  std::vector<VolumeFileRequest> requests_;
  std::optional<VolumeFileChoice> answer_;
  wxString folder_at_answer_;
  std::vector<std::filesystem::path> files_;
};

TEST_F(EngineVolumeFiles, ImportFillsTheTableAndShowsUserDefined) {
  struct Case {
    uint32_t sourceMethod;
    bool marked;
  };
  for (const Case& c : {Case{VOLUME_KORDAL, true}, Case{VOLUME_USER_DEFINED, false}}) {
    second_->engine.volume_calculation = c.sourceMethod;
    EditEngineDlg dialog(parent_, list(), &second_source_.source, &database_);
    EXPECT_FALSE(Button(dialog, kExportVolumeId)->IsEnabled());
    Choose(File(Ramp(-360, 360)));
    MessageBoxAnswerer answerer;
    Press(dialog, kImportVolumeId);
    RunLoopFor(100);
    ASSERT_EQ(requests_.size(), 1u);
    EXPECT_EQ(requests_[0].title, "Open Custom Volume Information");
    EXPECT_EQ(requests_[0].wildcard, "CSV (Comma delimited)(*.csv)|*.csv");
    EXPECT_FALSE(requests_[0].save);
    EXPECT_EQ(answerer.texts(), std::vector<std::string>{"Volume data imported successfully from file"});
    EXPECT_TRUE(Button(dialog, kExportVolumeId)->IsEnabled());
    EXPECT_EQ(Property(dialog, "Volume Calculation")->GetValueAsString(), "User Defined");
    EXPECT_EQ(Property(dialog, "Volume Calculation")->HasFlag(wxPG_PROP_MODIFIED), c.marked);
    EXPECT_EQ(Folder(), answer_->folder);
    EXPECT_EQ(second_->engine.custom_volume.number_of_points, 0u) << "the source gets the table only at OK";
    EXPECT_EQ(RunModal(&dialog, [&] { Press(dialog, wxID_OK); }), wxID_OK);
    EXPECT_EQ(second_->engine.custom_volume.number_of_points, 73u);
    EXPECT_EQ(second_->engine.volume_calculation, static_cast<uint32_t>(VOLUME_USER_DEFINED));
    Release_EngineData(&second_->engine);
    requests_.clear();
  }
}

TEST_F(EngineVolumeFiles, TheGridsStrokeCountDecidesTheRangeAndAFailureKeepsTheTable) {
  EditEngineDlg dialog(parent_, list(), &second_source_.source, &database_);
  const std::filesystem::path half = File(Ramp(-180, 180));
  {
    Choose(half);
    MessageBoxAnswerer answerer;
    Press(dialog, kImportVolumeId);
    RunLoopFor(100);
    EXPECT_EQ(answerer.texts(),
              std::vector<std::string>{"An error occured whilst importing volume data from file - crank angle points "
                                       "do not cover cycle range (-360 to 360 deg)"});
    EXPECT_FALSE(Button(dialog, kExportVolumeId)->IsEnabled());
    EXPECT_FALSE(dialog.Model().HasCustomVolume()) << "no table was there, none is made";
  }
  Change(dialog, "Number Of Strokes", 2L);
  {
    MessageBoxAnswerer answerer;
    Press(dialog, kImportVolumeId);
    RunLoopFor(100);
    EXPECT_EQ(answerer.texts(), std::vector<std::string>{"Volume data imported successfully from file"});
    EXPECT_EQ(dialog.Model().WorkingEngine().custom_volume.number_of_points, 37u);
  }
  {
    // A header line imports nothing: the table read before stays.
    Choose(File("angle,volume\n-180,1\n180,2\n"));
    MessageBoxAnswerer answerer;
    Press(dialog, kImportVolumeId);
    RunLoopFor(100);
    EXPECT_EQ(answerer.texts(), std::vector<std::string>{"An error occured whilst importing volume data from file - no "
                                                         "data points loaded"});
    EXPECT_EQ(dialog.Model().WorkingEngine().custom_volume.number_of_points, 37u);
    EXPECT_TRUE(Button(dialog, kExportVolumeId)->IsEnabled());
  }
}

TEST_F(EngineVolumeFiles, ExportWritesTheTableAndCancelRemembersNothing) {
  registry_->Write("Pathnames/CustomVolume", "/earlier");
  EditEngineDlg dialog(parent_, list(), &second_source_.source, &database_);
  // An empty table: nothing is asked, nothing written.
  Choose(File(""));
  Press(dialog, kExportVolumeId);
  EXPECT_TRUE(requests_.empty());
  // Cancel in the import leaves the folder as it was.
  answer_.reset();
  Press(dialog, kImportVolumeId);
  EXPECT_EQ(requests_.size(), 1u);
  EXPECT_EQ(requests_[0].folder, "/earlier");
  EXPECT_EQ(Folder(), "/earlier");
  Choose(File(Ramp(-360, 360)));
  {
    MessageBoxAnswerer answerer;
    Press(dialog, kImportVolumeId);
    RunLoopFor(100);
  }
  // Cancel in the export: the folder stays.
  registry_->Write("Pathnames/CustomVolume", "/earlier");
  answer_.reset();
  Press(dialog, kExportVolumeId);
  EXPECT_EQ(requests_.back().title, "Save Custom Volume Information");
  EXPECT_TRUE(requests_.back().save);
  EXPECT_EQ(Folder(), "/earlier");
  // A folder that does not exist: the box, the folder remembered all the same.
  const std::filesystem::path missing = std::filesystem::temp_directory_path() / "no_volume_folder_here" / "v.csv";
  Choose(missing);
  {
    MessageBoxAnswerer answerer;
    Press(dialog, kExportVolumeId);
    RunLoopFor(100);
    EXPECT_EQ(answerer.texts(), std::vector<std::string>{"Failed to open file for custom volume information output"});
  }
  EXPECT_EQ(folder_at_answer_, "/earlier");
  EXPECT_EQ(Folder(), answer_->folder);
  EXPECT_FALSE(std::filesystem::exists(missing));
  // A good target: the lines read back as the table.
  files_.push_back(kordal::test::UniqueTempPath("volume_export", ".csv"));
  Choose(files_.back());
  Press(dialog, kExportVolumeId);
  std::ifstream in(files_.back(), std::ios::binary);
  std::string first;
  std::getline(in, first);
  EXPECT_EQ(first, "-360.000000,36.400002\r");
}

// No number typed into a row can close the dialog or crash it: each refused, naming the row.
TEST_F(EditEngineDialog, EveryNumberRowRefusesAValueOutsideItsLimitsNamingItAndStaysOpen) {
  dialogs_test::ExpectEveryRowRefused(dialogs_test::TypeOutOfRangeIntoEveryNumberRow(
      [&] { return std::make_unique<EditEngineDlg>(parent_, list(), nullptr, &database_); }));
}

// After a refusal the grid follows the selection to another row, which takes the next number.
TEST_F(EditEngineDialog, AfterARefusalTheGridFollowsTheSelectionToAnotherRow) {
  dialogs_test::ExpectTheGridToFollowAfterARefusal(
      [&] { return std::make_unique<EditEngineDlg>(parent_, list(), nullptr, &database_); });
}

}  // namespace
