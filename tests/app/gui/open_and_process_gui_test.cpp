// Opening several data files and the batch run through the main window, with real I-Files and
// the program's loader and writers: Add Files (102) loads each chosen file into the list and
// remembers the folder, a built-in template writes a CSV beside each input and loads nothing
// into the list, and "Resample Timebase" leaves a file it did not load as an I-File untouched.
#include <gtest/gtest.h>
#include <wx/event.h>

#include <string>
#include <vector>

#include <fstream>

#include "data_source_fixture.h"

namespace {

namespace fs = std::filesystem;

class OpenAndProcessWindow : public kordal::test::DataSourceFixture {
 protected:
  OpenAndProcessWindow() : DataSourceFixture("kordal_open") {}
  void Batch(const std::vector<fs::path>& files, const std::string& name, int output) {
    kordal::app::MainCommands::BatchRequest request;
    for (const fs::path& file : files) request.files.Add(wxString::FromUTF8(file.string()));
    request.templateText = wxString::FromUTF8(name);
    request.outputFormat = output;
    frame_->Commands().RunBatch(request);
  }
};

TEST_F(OpenAndProcessWindow, AddFilesLoadsEveryChosenFileIntoTheListAndKeepsTheFolder) {
  const fs::path a = WriteFile("a.dat", 10);
  const fs::path b = WriteFile("b.dat", 20);
  wxString opened_in;
  frame_->Commands().SetOpenFilesChooser([&](const wxString& folder) {
    opened_in = folder;
    return std::optional<kordal::app::MainCommands::OpenChoice>(
        kordal::app::MainCommands::OpenChoice{{a.string(), b.string()}, wxString::FromUTF8(home_.string()), 1});
  });
  wxCommandEvent command(wxEVT_MENU, 102);
  frame_->ProcessWindowEvent(command);
  ASSERT_EQ(Sources().size(), 2u);
  EXPECT_EQ(Sources()[0]->display_name, "a.dat");
  EXPECT_EQ(Sources()[1]->format, 1);
  EXPECT_FLOAT_EQ(FirstValue(Sources()[1]), 20.0f);
  EXPECT_EQ(Setting("Pathnames/Open").utf8_string(), home_.string());
  frame_->Commands().SetOpenFilesChooser([](const wxString&) { return std::optional<kordal::app::MainCommands::OpenChoice>(); });
  frame_->ProcessWindowEvent(command);
  EXPECT_EQ(Sources().size(), 2u) << "a cancel loads nothing";
}

TEST_F(OpenAndProcessWindow, ABuiltInTemplateWritesACSVBesideEachInputAndNothingJoinsTheList) {
  const fs::path a = WriteFile("a.dat", 10);
  std::vector<std::string> clipboard;
  frame_->Commands().SetClipboardTextSink([&](const std::string& text) {
    clipboard.push_back(text);
    return true;
  });
  Batch({a, home_ / "missing.dat"}, "Cycle Results & Stats", 1);
  EXPECT_TRUE(fs::exists(home_ / "a_dat.csv"));
  EXPECT_TRUE(Sources().empty());
  EXPECT_TRUE(clipboard.empty());
}

TEST_F(OpenAndProcessWindow, ResamplingLeavesAFileItDidNotLoadAsAnIFileUntouched) {
  const fs::path csv = home_ / "run.csv";
  std::ofstream(csv) << "Time,Speed\r\n0,1\r\n0.01,2\r\n";
  const std::string before = kordal::test::ReadAll(csv);
  Batch({csv}, "Resample Timebase", 2);
  EXPECT_EQ(kordal::test::ReadAll(csv), before);
  EXPECT_FALSE(fs::exists(home_ / "run.csv.bak")) << "no backup of a file that is not rewritten";
}


TEST_F(OpenAndProcessWindow, ResamplingAnIFileBacksItUpFirstAndRewritesItAsAnIFile) {
  const fs::path run = WriteFile("run.dat", 10);
  Batch({run}, "Resample Timebase", 2);
  ASSERT_TRUE(fs::exists(home_ / "run.dat.bak"));
  EXPECT_EQ(kordal::test::ReadAll(home_ / "run.dat.bak").substr(0, 16), kordal::test::ReadAll(run).substr(0, 16));
  Batch({run}, "Resample Timebase", 2);
  EXPECT_TRUE(fs::exists(home_ / "run.dat.bak.001")) << "an earlier backup is kept";
  DataSource* reloaded = frame_->Projects().LoadDataFile(wxString::FromUTF8(run.string()), "run.dat", 0, false, true, true, false);
  ASSERT_NE(reloaded, nullptr) << "the rewritten file still loads";
  EXPECT_FLOAT_EQ(FirstValue(reloaded), 10.0f);
  EXPECT_TRUE(Sources().size() == 1u);
}

}  // namespace
