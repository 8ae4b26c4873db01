// The CSV import wizard as the user drives it: a whole run over a CSV file, the controls each
// step shows, a click that selects a whole row or column, the hint of step 2, a delimiter
// change that reloads the grid, and which registry values finishing and closing store.
// With KORDAL_SCREENSHOT_DIR set, steps 1, 2 and 6 are saved there as PNG files.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/choice.h>
#include <wx/fileconf.h>
#include <wx/grid.h>
#include <wx/textctrl.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "dialogs/csv_import_dlg.h"
#include "tests/dialogs/gui/modal_helpers.h"
#include "tests/dialogs/gui/modal_run.h"
#include "tests/support/temp_path.h"
#include "util/gui/file_list.h"
#include "util/gui/window_helpers.h"

namespace {

namespace fs = std::filesystem;
using dialogs_test::MessageBoxAnswerer;
using dialogs_test::Press;
using dialogs_test::RunLoopFor;
using dialogs_test::RunModal;
using kordal::project::CsvImportModel;

// Control ids, looked up with FindWindow or handed to Press. The Next button carries the wizard
// through its steps and, pressed on step 6, finishes it.
constexpr int kNext = 1011;
constexpr int kBack = 1012;

// Gives each test its own folder, settings file and CSV file, so that no test sees what another
// stored. The dialogs in the tests are locals that hold a plain pointer to registry_, and they are
// gone by the time TearDown resets it.
class CsvImportDialog : public ::testing::Test {
 protected:
  // The display size has to be fixed before a dialog is built, because the dialog takes its
  // opening size from it: 1920 by 1080 here gives the 960 by 540 that SizeTitleAndDefaultFolder
  // expects.
  void SetUp() override {
    kordal::gui::SetDisplaySizeSource([] { return wxSize(1920, 1080); });
    fs::create_directories(folder_);
    // A file config inside the test's folder stands in for the user's settings. It starts empty,
    // so a dialog opens with its defaults unless the test writes an entry first.
    registry_ = std::make_unique<wxFileConfig>("KordalRT", "Meridel", wxString((folder_ / "registry.conf").string()),
                                               wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
    csv_ = (folder_ / "run.csv").string();
    std::ofstream out(csv_);
    // Two heading lines and 40 data lines make the 42 rows by 4 columns that the tests count.
    // Names are in row 0, units in row 1, and the first data in row 2.
    out << "Angle,CYLPR1,CYLPR2,Speed\ndeg,bar,bar,rpm\n";
    for (int i = 0; i < 40; ++i) out << -360.0 + 0.5 * i << "," << 1.0 + i << "," << 2.0 + i << ",2000\n";
  }
  // The config goes before the folder: wxFileConfig writes unsaved changes to its file when
  // destroyed, and that file lies in the folder being removed.
  void TearDown() override {
    kordal::gui::SetDisplaySizeSource(nullptr);
    registry_.reset();
    fs::remove_all(folder_);
  }

  // Puts the CSV file straight into the list of step 1, so a test can press Next at once. Entries
  // the dialog should find in the registry must be written before this call, since the constructor
  // already reads some of them.
  std::unique_ptr<CSVImport> Open(int32_t layout) {
    auto dialog = std::make_unique<CSVImport>(nullptr, layout, registry_.get(), "/home/user/Documents");
    wxArrayString files;
    files.Add(csv_);
    dialog->GetFileBox()->SetItems(files);
    return dialog;
  }
  // Captures the whole root window, hence the raise and the 300 ms for the dialog to be painted on
  // top. Once the folder is set, a capture that fails also fails the test.
  static void Screenshot(CSVImport& dialog, const char* name) {
    const char* folder = std::getenv("KORDAL_SCREENSHOT_DIR");
    if (folder == nullptr) return;
    dialog.Raise();
    RunLoopFor(300);
    const std::string command = std::string("import -window root '") + folder + "/" + name + "' 2>/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
  }
  // Clears first because a step may open with a row already selected, as step 5 does. After that
  // each row is added to the selection instead of replacing the one before.
  static void SelectRows(wxGrid* grid, std::initializer_list<int> rows) {
    grid->ClearSelection();
    for (int row : rows) grid->SelectRow(row, true);
  }
  static void SelectCols(wxGrid* grid, std::initializer_list<int> cols) {
    grid->ClearSelection();
    for (int col : cols) grid->SelectCol(col, true);
  }
  // Asks whether the entry exists at all, which a read with a fallback value can't tell apart from
  // a stored value equal to the fallback.
  bool Stored(const char* key) const { return registry_->HasEntry(key); }

  fs::path folder_ = kordal::test::UniqueTempPath("csv_import_dialog");
  std::unique_ptr<wxFileConfig> registry_;
  std::string csv_;
};

TEST_F(CsvImportDialog, WholeRunOverACsvFile) {
  auto dialog = Open(kordal::project::kCsvAllCycles);
  MessageBoxAnswerer boxes;
  wxGrid* grid = dialog->GetGrid();
  const int code = RunModal(dialog.get(), [&] {
    EXPECT_TRUE(dialog->GetFileBox()->IsShown());
    EXPECT_FALSE(grid->IsShown());
    EXPECT_FALSE(dialog->FindWindow(kBack)->IsEnabled());
    Screenshot(*dialog, "csv_import_step1.png");
    Press(*dialog, kNext);
    ASSERT_EQ(dialog->model().step(), 2);
    EXPECT_TRUE(grid->IsShown());
    EXPECT_FALSE(dialog->GetFileBox()->IsShown());
    EXPECT_EQ(grid->GetNumberRows(), 42);
    EXPECT_EQ(grid->GetNumberCols(), 4);
    EXPECT_EQ(grid->GetCellValue(0, 1), "CYLPR1");
    SelectCols(grid, {0});
    Screenshot(*dialog, "csv_import_step2.png");
    Press(*dialog, kNext);  // abscissa column A
    SelectRows(grid, {0});
    Press(*dialog, kNext);  // names
    SelectRows(grid, {1});
    Press(*dialog, kNext);  // units
    ASSERT_EQ(dialog->model().step(), 5);
    // The array is built from a count and a value: one element, 2. The wizard made this selection
    // itself, and the next press accepts it without the test choosing a row.
    EXPECT_EQ(grid->GetSelectedRows(), wxArrayInt(1, 2)) << "the data row after names and units";
    Press(*dialog, kNext);
    ASSERT_EQ(dialog->model().step(), 6);
    // Leaves out column 3, the speed, so the column list checked below must hold just the two
    // pressures.
    SelectCols(grid, {1, 2});
    Screenshot(*dialog, "csv_import_step6.png");
    EXPECT_FALSE(Stored("Import/DelimiterType")) << "nothing stored before finishing";
    Press(*dialog, kNext);
  });
  EXPECT_EQ(code, wxID_OK);
  EXPECT_TRUE(boxes.texts().empty());
  EXPECT_EQ(dialog->model().abscissa_column(), 0);
  EXPECT_EQ(dialog->model().names_row(), 0);
  EXPECT_EQ(dialog->model().units_row(), 1);
  EXPECT_EQ(dialog->model().data_row(), 2);
  EXPECT_EQ(dialog->model().columns(), (std::vector<int32_t>{1, 2}));
  // Nothing stored yet: type 4 with "," shows "Comma", the split the preview used.
  EXPECT_EQ(registry_->ReadLong("Import/DelimiterType", -1), 0);
  // The fallbacks in these reads differ from the expected values, so an entry that was never
  // written fails the check: a missing Import/FixedPPR would read as true where false is expected.
  EXPECT_EQ(registry_->Read("Import/Delimiter", "?"), ",");
  EXPECT_FALSE(registry_->ReadBool("Import/FixedPPR", true));
  EXPECT_EQ(registry_->ReadLong("Import/PPR", -1), 360);
  EXPECT_FALSE(registry_->ReadBool("Import/LoadAfter", true));
  EXPECT_FALSE(Stored("Pathnames/ImportData")) << "the folder is stored only on closing";
}

// A line longer than the import takes shows as one row whose label marks it, and the box that
// says the import will refuse the file opens as the table does.
TEST_F(CsvImportDialog, ALongLineIsOneMarkedRowAndTheBoxSaysAtOnce) {
  {
    // Overwrites the file from SetUp. The inner block closes the stream, so the whole text is on
    // disk before the dialog reads it.
    std::ofstream out(csv_, std::ios::binary);
    out << "1,2\n" << std::string(70000, '5') << "\n3,4\n";
  }
  auto dialog = Open(kordal::project::kCsvAllCycles);
  MessageBoxAnswerer boxes;
  wxGrid* grid = dialog->GetGrid();
  RunModal(dialog.get(), [&] {
    Press(*dialog, kNext);
    EXPECT_EQ(dialog->model().step(), 2);
    EXPECT_EQ(grid->GetNumberRows(), 3);
    EXPECT_EQ(grid->GetRowLabelValue(0), "1");
    EXPECT_EQ(grid->GetRowLabelValue(1), "2 cut");
    EXPECT_EQ(grid->GetRowLabelValue(2), "3");
    wxClientDC dc(grid);
    dc.SetFont(grid->GetLabelFont());
    EXPECT_GT(grid->GetRowLabelSize(), dc.GetTextExtent("1000 cut").GetWidth()) << "the marked labels fit";
    // The cell holds the first 65535 of the 70000 characters; the last 4465 are not shown.
    EXPECT_EQ(grid->GetCellValue(1, 0), wxString(std::string(65535, '5')));
    Screenshot(*dialog, "csv_import_long_line.png");
    dialog->EndModal(wxID_CANCEL);
  });
  // Stops the test here if no box came up, since the next check indexes the list.
  ASSERT_EQ(boxes.texts().size(), 1u);
  EXPECT_EQ(boxes.texts()[0], "The import will refuse this file: a line is longer than 65535 characters\n\n" + csv_ +
                                  " line 2 holds 70000 characters. The table shows the first part of each such line, "
                                  "marked \"cut\" at its number.");
}

TEST_F(CsvImportDialog, StepOneWithAnEmptyListShowsTheMessage) {
  // Built without Open, which would have put a file in the list.
  auto dialog = std::make_unique<CSVImport>(nullptr, 1, registry_.get(), "/home/user/Documents");
  MessageBoxAnswerer boxes;
  const int code = RunModal(dialog.get(), [&] {
    Press(*dialog, kNext);
    dialogs_test::RunLoopUntil([&] { return !boxes.texts().empty(); });
    EXPECT_EQ(dialog->model().step(), 1);
    Press(*dialog, wxID_CANCEL);
  });
  EXPECT_EQ(code, wxID_CANCEL);
  ASSERT_EQ(boxes.texts().size(), 1u);
  EXPECT_EQ(boxes.texts()[0], "Add at least one file before continuing");
  EXPECT_FALSE(Stored("Import/PPR"));
}

TEST_F(CsvImportDialog, StepTwoHintAndFixedResolution) {
  auto dialog = Open(kordal::project::kCsvAllCycles);
  MessageBoxAnswerer boxes;
  RunModal(dialog.get(), [&] {
    Press(*dialog, kNext);
    // With no column selected, Next keeps step 2 and shows a hint. The hint is not a message box:
    // the list checked at the end holds the resolution message alone.
    dialog->GetGrid()->ClearSelection();
    Press(*dialog, kNext);
    EXPECT_EQ(dialog->model().step(), 2);
    EXPECT_EQ(dialog->HintsShown(), 1);
    auto* fixed = dynamic_cast<wxCheckBox*>(dialog->FindWindow(1002));
    auto* ppr = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(1005));
    EXPECT_FALSE(ppr->IsEnabled());
    fixed->SetValue(true);
    // Setting a check box from code sends no event, so the test sends the one a user's tick would
    // cause; the dialog's handler for it enables the resolution field.
    wxCommandEvent tick(wxEVT_CHECKBOX, 1002);
    tick.SetEventObject(fixed);
    dialog->ProcessWindowEvent(tick);
    EXPECT_TRUE(ppr->IsEnabled());
    // A resolution that does not read keeps the step, on the field, with a box naming both.
    ppr->ChangeValue("");
    Press(*dialog, kNext);
    EXPECT_EQ(dialog->model().step(), 2);
    ppr->ChangeValue("720");
    // The test has selected no column since the hint, yet this press moves on: the missing
    // selection held the step on the first press only.
    Press(*dialog, kNext);
    EXPECT_EQ(dialog->model().step(), 3);
    EXPECT_EQ(dialog->model().resolution(), 720u);
    Press(*dialog, wxID_CANCEL);
  });
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Fixed Resolution: \"\" is not a number."});
}

// On a display whose half is narrower than the options row, the dialog opens wide enough to
// hold it and can be made no narrower: no check box, field or label of the row is cut off at
// the dialog's right edge, and each is as wide as its text needs.
TEST_F(CsvImportDialog, TheOptionsRowShowsWholeOnANarrowDisplay) {
  for (const wxSize display : {wxSize(1024, 768), wxSize(1920, 1080)}) {
    // Replaces the size set in SetUp, and must come before Open for the dialog to be built for
    // this display. The lambda copies the size, so it doesn't depend on the loop variable.
    kordal::gui::SetDisplaySizeSource([display] { return display; });
    auto dialog = Open(kordal::project::kCsvAllCycles);
    MessageBoxAnswerer boxes;
    RunModal(dialog.get(), [&] {
      Press(*dialog, kNext);
      EXPECT_EQ(dialog->model().step(), 2);
      dialog->SetSize(wxSize(635, 500));  // as narrow as the user can drag it
      // Once the window system has given the dialog the width it allows, frame and client.
      EXPECT_TRUE(dialogs_test::RunLoopUntil([&] {
        // Frame and client area may not change at the same moment, so both are awaited; measuring
        // earlier could use a stale client width.
        return dialog->GetSize().GetWidth() == dialog->GetMinSize().GetWidth() &&
               dialog->GetClientSize().GetWidth() > dialog->GetSize().GetWidth() - 10;
      }));
      dialog->Layout();
      if (display.x == 1024) Screenshot(*dialog, "csv_import_narrow_display.png");
      // Keeps a 10 pixel margin: with a client width of 700, a control may reach to 690.
      const int right = dialog->GetClientSize().GetWidth() - 10;
      for (const int id : {1009, 1007, 1008, 1006, 1014, 1015, 1002, 1005, 1001, 1003}) {
        wxWindow* control = dialog->FindWindow(id);
        ASSERT_NE(control, nullptr) << id;
        const wxRect shown = control->GetRect();
        EXPECT_LE(shown.GetRight(), right) << display.x << ": control " << id << " reaches past the dialog's edge";
        // Guards against a row that fits only because its controls were squeezed below the width
        // they need.
        EXPECT_GE(shown.GetWidth(), control->GetEffectiveMinSize().GetWidth()) << display.x << ": control " << id;
      }
      Press(*dialog, wxID_CANCEL);
    });
  }
}

TEST_F(CsvImportDialog, AClickSelectsAWholeRowOrColumn) {
  auto dialog = Open(kordal::project::kCsvAllCycles);
  RunModal(dialog.get(), [&] {
    wxGrid* grid = dialog->GetGrid();
    Press(*dialog, kNext);
    // Moving the grid cursor takes the place of the click. The cell at row 5, column 2 must select
    // column 2 alone, and on step 3 the cell at row 7, column 3 must select row 7 alone.
    grid->SetGridCursor(5, 2);  // step 2 chooses columns
    EXPECT_EQ(grid->GetSelectedCols(), wxArrayInt(1, 2));
    EXPECT_TRUE(grid->GetSelectedRows().empty());
    SelectCols(grid, {0});
    Press(*dialog, kNext);
    grid->SetGridCursor(7, 3);  // step 3 chooses rows
    EXPECT_EQ(grid->GetSelectedRows(), wxArrayInt(1, 7));
    EXPECT_TRUE(grid->GetSelectedCols().empty());
    // The chosen row stands out from the others.
    const auto luma = [](const wxColour& c) { return 0.299 * c.Red() + 0.587 * c.Green() + 0.114 * c.Blue(); };
    // Brightness runs from 0 to 255. Against white cells, at 255, the selection colour must lie
    // below 195, and its text must differ from it by more than 100.
    EXPECT_GT(std::abs(luma(grid->GetSelectionBackground()) - luma(grid->GetDefaultCellBackgroundColour())), 60.0);
    EXPECT_GT(std::abs(luma(grid->GetSelectionBackground()) - luma(grid->GetSelectionForeground())), 100.0);
    Press(*dialog, wxID_CANCEL);
  });
}

TEST_F(CsvImportDialog, DelimiterChangeReloadsTheGrid) {
  auto dialog = Open(kordal::project::kCsvCyclePerColumn);
  RunModal(dialog.get(), [&] {
    Press(*dialog, kNext);
    EXPECT_EQ(dialog->GetGrid()->GetNumberCols(), 4);
    auto* other = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(1006));
    EXPECT_FALSE(other->IsEnabled()) << "nothing stored: the comma";
    ASSERT_TRUE(dialogs_test::ChooseAndNotify(*dialog, 1007, "Comma"));
    EXPECT_FALSE(other->IsEnabled());
    EXPECT_EQ(dialog->GetGrid()->GetNumberCols(), 4);
    ASSERT_TRUE(dialogs_test::ChooseAndNotify(*dialog, 1007, "Tab"));
    // The file holds no tabs, so each line becomes a single cell.
    EXPECT_EQ(dialog->GetGrid()->GetNumberCols(), 1);
    ASSERT_TRUE(dialogs_test::ChooseAndNotify(*dialog, 1007, "Other"));
    EXPECT_TRUE(other->IsEnabled());
    other->SetValue(".");  // the box's own text event reloads
    EXPECT_EQ(dialog->model().other_delimiter(), ".");
    // Row 3 is the second data line, which starts with -359.5; split at the point, its first piece
    // is -359.
    EXPECT_EQ(dialog->GetGrid()->GetCellValue(3, 0), "-359");
    Press(*dialog, wxID_CANCEL);
  });
}

TEST_F(CsvImportDialog, ClosingStoresTheFolderAndCancels) {
  registry_->Write("Pathnames/ImportData", "/data/csv");
  auto dialog = Open(kordal::project::kCsvSingleCylinder);
  EXPECT_EQ(dialog->GetFileBox()->default_folder, "/data/csv");
  EXPECT_TRUE(dialog->GetFileBox()->GetEditableStyle() & wxEFB_DIRECTORIES);
  // Changed after opening, so the value stored on closing must come from the file list and not
  // from what was read at the start.
  dialog->GetFileBox()->default_folder = "/data/other";
  const int code = RunModal(dialog.get(), [&] { dialog->Close(); });
  EXPECT_EQ(code, wxID_CANCEL);
  EXPECT_EQ(registry_->Read("Pathnames/ImportData", ""), "/data/other");
  EXPECT_FALSE(Stored("Import/FixedPPR"));
}

TEST_F(CsvImportDialog, SizeTitleAndDefaultFolder) {
  auto dialog = std::make_unique<CSVImport>(nullptr, 2, registry_.get(), "/home/user/Documents");
  EXPECT_EQ(dialog->GetTitle(), "CSV Import");
  EXPECT_EQ(dialog->GetSize(), wxSize(960, 540));
  // With no folder stored, the list starts in a KordalRT folder below the documents path given to
  // the constructor.
  EXPECT_EQ(dialog->GetFileBox()->default_folder, "/home/user/Documents/KordalRT");
  EXPECT_EQ(dialog->GetFileBox()->wildcard, "ASCII CSV (*.csv;*.txt)|*.csv;*.txt");
  auto* choice = dynamic_cast<wxChoice*>(dialog->FindWindow(1007));
  EXPECT_EQ(choice->GetStringSelection(), "Comma") << "nothing stored splits at the Other character, a comma";
}

}  // namespace
