// The Import and Export chooser as the user runs it: its size and remembered choice, Cancel,
// and the jobs that only pick a file: the TDMS and Vobix imports and the configuration script.
#include <gtest/gtest.h>
#include <wx/choicdlg.h>

#include <fstream>

#include "data_source_fixture.h"
#include "tests/dialogs/gui/modal_helpers.h"
#include "tests/support/tdms_fixtures.h"
#include "util/log.h"

namespace kordal::test {
namespace {

class ImportExportChooser : public DataSourceFixture {
 protected:
  ImportExportChooser() : DataSourceFixture("import_export") {}

  // Opens the chooser through its menu command; `act` answers it once shown.
  void RunChooser(std::function<void(wxSingleChoiceDialog*)> act) {
    dialogs_test::WhenShown<wxSingleChoiceDialog>(std::move(act));
    wxCommandEvent command(wxEVT_MENU, 114);
    frame_->GetEventHandler()->ProcessEvent(command);
  }
  // Chooses `index` and presses OK, noting the index that was preselected.
  void Choose(int index, int* preselected = nullptr) {
    RunChooser([index, preselected](wxSingleChoiceDialog* chooser) {
      if (preselected) *preselected = chooser->GetSelection();
      chooser->SetSelection(index);
      chooser->EndModal(wxID_OK);
    });
  }
  static long StoredChoice() { return kordal::app::OpenRegistry()->ReadLong("ImportExport", -1); }
  size_t NonAcquisitionSources() const {
    size_t count = 0;
    for (const DataSource* s : Sources()) count += s->acquisition ? 0 : 1;
    return count;
  }
};

TEST_F(ImportExportChooser, RemembersTheChoiceAndCancelLeavesIt) {
  wxSize size;
  wxPoint offset;
  int preselected = -1;
  RunChooser([&](wxSingleChoiceDialog* chooser) {
    size = chooser->GetSize();
    offset = chooser->GetScreenPosition() - frame_->GetScreenPosition();
    preselected = chooser->GetSelection();
    chooser->SetSelection(9);
    chooser->EndModal(wxID_OK);
  });
  EXPECT_EQ(size, wxSize(600, 400));
  EXPECT_NEAR(offset.x + size.x / 2, frame_->GetSize().x / 2, 40) << "centred over the main window";
  EXPECT_EQ(preselected, 0) << "nothing stored: the first job";
  EXPECT_EQ(StoredChoice(), 9);
  // The TDMS job ran: its file dialog, cancelled, stored no folder and loaded nothing.
  ASSERT_EQ(ui_->requests.size(), 1u);
  EXPECT_EQ(ui_->requests[0].title, "Import TDMS Data");
  EXPECT_FALSE(ui_->requests[0].save);
  EXPECT_EQ(ui_->requests[0].folder, Documents() + "/KordalRT/Recordings");
  EXPECT_TRUE(Setting("Pathnames/ImportData").empty());
  // The next chooser starts on that job; Cancel runs nothing and keeps the value.
  RunChooser([&](wxSingleChoiceDialog* chooser) {
    preselected = chooser->GetSelection();
    chooser->SetSelection(3);
    chooser->EndModal(wxID_CANCEL);
  });
  EXPECT_EQ(preselected, 9);
  EXPECT_EQ(StoredChoice(), 9);
  EXPECT_EQ(ui_->requests.size(), 1u);
}

TEST_F(ImportExportChooser, ImportedFilesJoinTheListAndFailuresStillRenumber) {
  TdmsFixtures tdms("import_export_tdms");
  ASSERT_TRUE(tdms.made());
  ui_->choices = {Choice(tdms.Path("indicating.tdms"))};
  Choose(9);
  ASSERT_EQ(NonAcquisitionSources(), 1u);
  const DataSource* loaded = Sources().back();
  EXPECT_EQ(loaded->display_name, "indicating.tdms");
  EXPECT_EQ(loaded->format, 5);
  EXPECT_EQ(Setting("Pathnames/ImportData"), wxString::FromUTF8(tdms.Path("")).BeforeLast('/'));
  EXPECT_TRUE(frame_->Projects().IsModified());

  // A Vobix file that does not load, under either filter: its box names the file and says why,
  // nothing is added, the project is marked all the same.
  const fs::path broken = home_ / "broken.open";
  std::ofstream(broken) << "not an archive";
  const fs::path measured = home_ / "measured.mf4";
  std::ofstream(measured) << "MDF     4.10    ";
  const struct {
    fs::path file;
    int filter;
    std::string box;
  } refused[] = {
      {broken, 0,
       "Vobix archive '" + broken.string() +
           "' could not be read: it is no TAR archive holding the description ArchiveContent1.xml"},
      {measured, 1,
       "Tamsen MF4 file '" + measured.string() +
           "' could not be read: KordalRT does not read the .mf4 files of the Tamsen family, only their Vobix .open "
           "archives"},
  };
  dialogs_test::MessageBoxAnswerer answerer;
  for (const auto& r : refused) {
    SCOPED_TRACE(r.file.string());
    frame_->Projects().ClearModified();
    ui_->boxes.clear();
    ui_->choices = {Choice(r.file, r.filter)};
    int preselected = -1;
    Choose(10, &preselected);
    EXPECT_EQ(preselected, r.filter == 0 ? 9 : 10);
    EXPECT_EQ(ui_->requests.back().title, "Import open Data");
    EXPECT_EQ(ui_->requests.back().wildcard, "Tamsen Data file (*.open)|*.open|Tamsen Data file (*.mf4)|*.mf4");
    ASSERT_EQ(ui_->boxes.size(), 1u);
    EXPECT_EQ(ui_->boxes[0].message.utf8_string(), r.box);
    EXPECT_EQ(ui_->boxes[0].caption.utf8_string(), r.file.string());
    EXPECT_EQ(NonAcquisitionSources(), 1u);
    EXPECT_TRUE(frame_->Projects().IsModified());
    EXPECT_EQ(Setting("Pathnames/ImportData"), wxString::FromUTF8(home_.string()));
    int index = 0;
    for (const DataSource* s : Sources()) EXPECT_EQ(s->index, index++);
  }
  EXPECT_EQ(answerer.texts(), std::vector<std::string>{}) << "one box each, the loader's";
}

TEST_F(ImportExportChooser, ScriptJobLocksTheDebugLevelAndAlwaysReportsCompletion) {
  const fs::path script = home_ / "scripts/setup.kcf";
  fs::create_directories(script.parent_path());
  std::ofstream(script) << "debug-level DEBUG\nno-such-command 1\n";
  const int level = debug_level;
  ui_->choices = {Choice(script)};
  kordal::gui::SetHeadless(false);
  dialogs_test::MessageBoxAnswerer answerer;
  Choose(8);
  kordal::gui::SetHeadless(true);
  EXPECT_EQ(debug_level, level);
  ASSERT_EQ(ui_->requests.size(), 1u);
  EXPECT_EQ(ui_->requests[0].wildcard, "Kordal Configuration File  (*.kcf)|*.kcf");
  EXPECT_EQ(ui_->requests[0].folder, Documents() + "/KordalRT");
  EXPECT_EQ(Setting("Pathnames/Script"), wxString::FromUTF8(script.parent_path().string()));
  ASSERT_FALSE(answerer.texts().empty());
  EXPECT_EQ(answerer.texts().back(), "Script processing complete");
}

}  // namespace
}  // namespace kordal::test
