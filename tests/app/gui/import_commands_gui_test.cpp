// The main window's imports as the user runs them: the CAS Import dialog over a directory of
// recordings; the wizard over a CSV file, the engine
// dialog, the written I-File opened as a new source; the channel dialog of the one-channel
// layouts; the raw-data files chosen at once, each
// converted or reported on its own, with the folder remembered.
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/fileconf.h>
#include <wx/grid.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/main_frame.h"
#include "diagram/data_source.h"
#include "dialogs/cas_import_dlg.h"
#include "dialogs/csv_import_dlg.h"
#include "dialogs/edit_channel_dlg.h"
#include "dialogs/engine/edit_engine_dlg.h"
#include "main_frame_fixture.h"
#include "project/csv_conversion.h"
#include "tests/dialogs/gui/modal_helpers.h"
#include "tests/support/cas_fixtures.h"
#include "tests/support/raw_csv_fixture.h"
#include "util/gui/file_list.h"
#include "util/gui/messages.h"

namespace kordal::test {
namespace {

namespace fs = std::filesystem;
constexpr int kNext = 1011;

class ImportCommands : public MainFrameTest {
 protected:
  ImportCommands() : MainFrameTest("import_commands", 100) {}
  void SetUp() override {
    MainFrameTest::SetUp();
    kordal::gui::SetHeadless(true);
    kordal::gui::SetHeadlessAnswerDelay(std::chrono::milliseconds(1));
    // A fixed resolution of 360 pulses per revolution, comma-separated.
    StoreSetting("Import/FixedPPR", "1");
    StoreSetting("Import/DelimiterType", "0");
    MakeFrame(wxSize(1000, 700));
    // The acquisition's engine, as a configuration gives it.
    ASSERT_NE(frame_->GetDAQ(), nullptr);
    kordal::project::SetDefaultImportEngine(&frame_->GetDAQ()->engine);
    frame_->GetDAQ()->engine.bore = 86.0f;
  }
  void TearDown() override {
    MainFrameTest::TearDown();
    kordal::gui::SetHeadless(false);
  }
  std::string Write(const std::string& name, const std::string& text) {
    const fs::path path = home_ / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }
  // Two cycles of 720 samples of two channels under a names line.
  std::string TwoChannels(const std::string& name) {
    std::string text = "P1,P2\n";
    for (int i = 0; i < 2 * 720; ++i) text += std::to_string(i) + "," + std::to_string(2 * i) + "\n";
    return Write(name, text);
  }
  static void Press(wxWindow* dialog, int id) {
    wxCommandEvent button(wxEVT_BUTTON, id);
    dialog->GetEventHandler()->ProcessEvent(button);
  }
  // Drives the wizard: the files, then Next through every step with the rows and columns
  // given (step 2 passes on the fixed resolution), "Load after import" ticked.
  static void RunWizard(const std::vector<std::string>& files, std::vector<int> rows_then_columns) {
    dialogs_test::WhenShown<CSVImport>([files, rows_then_columns](CSVImport* wizard) {
      wxArrayString items;
      for (const std::string& file : files) items.Add(wxString::FromUTF8(file));
      wizard->GetFileBox()->SetItems(items);
      dynamic_cast<wxCheckBox*>(wizard->FindWindow(1003))->SetValue(true);
      size_t next = 0;
      for (int guard = 0; guard < 10 && wizard->IsModal(); ++guard) {
        wxGrid* grid = wizard->GetGrid();
        if (wizard->model().step() >= 3 && next < rows_then_columns.size()) {
          grid->ClearSelection();
          const int item = rows_then_columns[next++];
          if (wizard->model().step() == 6)
            grid->SelectCol(item);
          else if (item >= 0)
            grid->SelectRow(item);
        }
        Press(wizard, kNext);
      }
    });
  }
  // Answers the engine dialog with `id`; `title`, when given, receives its title.
  static void AnswerEngineDialog(int id, std::string* title = nullptr) {
    dialogs_test::WhenShown<EditEngineDlg>([id, title](EditEngineDlg* dialog) {
      if (title != nullptr) *title = dialog->GetTitle().utf8_string();
      kordal::gui::SetHeadless(false);
      std::vector<std::string> boxes;
      {
        dialogs_test::MessageBoxAnswerer answerer;
        Press(dialog, id);
        boxes = answerer.texts();
      }
      kordal::gui::SetHeadless(true);
      if (!dialog->IsModal()) return;
      ADD_FAILURE() << "the engine dialog stayed open after " << id << ": " << (boxes.empty() ? "" : boxes[0]);
      dialog->EndModal(wxID_CANCEL);
    });
  }
  int SourceCount() const {
    int count = 0;
    for (DataSource* s = frame_->Projects().GetDataSources(); s != nullptr; s = s->next) count += s->acquisition ? 0 : 1;
    return count;
  }
};

TEST_F(ImportCommands, WizardWritesTheIFileAndLoadsIt) {
  const std::string csv = TwoChannels("data/run.csv");
  // Names row 0, no units row, the data row it gives (1), columns A and B.
  RunWizard({csv}, {0, -1, 1, 0});
  std::string engine_title;
  AnswerEngineDialog(wxID_OK, &engine_title);
  frame_->Commands().ImportCSVWizard(1);
  EXPECT_EQ(engine_title, "Configure Engine [CSV Import]") << "the import's engine, not an open source's";
  ASSERT_TRUE(fs::exists(home_ / "data/run.dat"));
  EXPECT_EQ(SourceCount(), 1);
  DataSource* source = frame_->Projects().GetDataSources();
  while (source != nullptr && source->acquisition) source = source->next;
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->display_name, "run.dat");
  ASSERT_NE(source->file, nullptr);
  EXPECT_EQ(source->file->number_of_cycles, 2u);
  EXPECT_FLOAT_EQ(source->file->engine.bore, 86.0f) << "the acquisition's engine";
  auto registry = kordal::app::OpenRegistry();
  EXPECT_TRUE(registry->ReadBool("Import/LoadAfter", false));
  // With a source open, the next import's engine dialog still edits the import's engine.
  RunWizard({TwoChannels("data/second.csv")}, {0, -1, 1, 0});
  AnswerEngineDialog(wxID_OK, &engine_title);
  frame_->Commands().ImportCSVWizard(1);
  EXPECT_EQ(engine_title, "Configure Engine [CSV Import]") << "the import's engine, not the open source's";
  EXPECT_EQ(SourceCount(), 2);
}

TEST_F(ImportCommands, EngineCancelWritesNothing) {
  const std::string csv = TwoChannels("data/run.csv");
  RunWizard({csv}, {0, -1, 1, 0});
  AnswerEngineDialog(wxID_CANCEL);
  frame_->Commands().ImportCSVWizard(1);
  EXPECT_FALSE(fs::exists(home_ / "data/run.dat"));
  EXPECT_EQ(SourceCount(), 0);
}

TEST_F(ImportCommands, OneChannelLayoutsShowTheChannelDialog) {
  std::string cycle;
  for (int s = 0; s < 720; ++s) cycle += std::to_string(s) + "," + std::to_string(1.0 + 0.01 * s) + "\n";
  const std::vector<std::string> files = {Write("Run7/a.csv", cycle), Write("Run7/b.csv", cycle)};
  // The program's Edit Channel dialog: Cancel writes nothing, OK writes the folder's I-File.
  for (const int answer : {wxID_CANCEL, wxID_OK}) {
    int shown = 0;
    dialogs_test::WhenShown<EditChannelDlg>([&shown, answer](EditChannelDlg* dialog) {
      ++shown;
      Press(dialog, answer);
    });
    RunWizard(files, {-1, -1, 0, 1});
    AnswerEngineDialog(wxID_OK);
    frame_->Commands().ImportCSVWizard(2);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(fs::exists(home_ / "Run7.dat"), answer == wxID_OK);
    ASSERT_EQ(SourceCount(), answer == wxID_OK ? 1 : 0);
    if (answer == wxID_OK) {
      DataSource* source = frame_->Projects().GetDataSources();
      while (source->acquisition) source = source->next;
      EXPECT_STREQ(source->file->channels[0].name, "CYLPR1");
      EXPECT_EQ(source->file->number_of_cycles, 2u);
    }
  }
}

TEST_F(ImportCommands, RawFilesConvertOneAfterAnother) {
  const std::string bad = Write("raw/bad.csv", raw_csv::RawFileText(0));
  const std::string good = Write("raw/good.csv", raw_csv::RawFileText(1000));
  frame_->Commands().SetCsvFilesChooser([&](wxWindow*, const wxString& folder, const wxString& wildcard) {
    EXPECT_EQ(folder, wxString::FromUTF8(kordal::app::SystemFolders().documents) + "/KordalRT");
    EXPECT_EQ(wildcard, "ASCII CSV (*.csv;*.txt)|*.csv;*.txt|All Files (*.*)|*.*");
    wxArrayString files;
    files.Add(bad);
    files.Add(good);
    return std::make_optional(std::make_pair(files, wxString((home_ / "raw").string())));
  });
  AnswerEngineDialog(wxID_CANCEL);  // Cancel still writes
  frame_->Commands().ImportRawCSVFiles();
  EXPECT_FALSE(fs::exists(bad + ".avl"));
  EXPECT_TRUE(fs::exists(good + ".avl"));
  EXPECT_EQ(SourceCount(), 0) << "the result is not opened";
  auto registry = kordal::app::OpenRegistry();
  EXPECT_EQ(registry->Read("Pathnames/Open", wxString()), wxString((home_ / "raw").string()));
}

TEST_F(ImportCommands, CasImportConvertsTheListedDirectories) {
  const std::string files = R"([{"name":"Run7/P.Cyl1.001","lines":["SIGNAL=P","RECLEN=2","DATATYPE=FLOAT",)"
                           R"("BLOCKSIZE=1"],"samples":[1.0,2.0]}])";
  MakeCasFiles(home_, files);
  dialogs_test::WhenShown<CASImport>([this](CASImport* dialog) {
    wxArrayString items;
    items.Add((home_ / "Run7").string());
    dialog->GetFileBox()->SetItems(items);
    Press(dialog, wxID_OK);
  });
  frame_->Commands().ImportCAS();
  EXPECT_TRUE(fs::exists(home_ / "Run7.001"));
  EXPECT_EQ(SourceCount(), 0) << "the I-Files are not opened";
}

}  // namespace
}  // namespace kordal::test
