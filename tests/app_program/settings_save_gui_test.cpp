// Save All and the save at exit in the running program: the menu command writes the last
// acquisition, the project and the registry values, and the next start reloads the recording
// into the acquisition's own source and reopens the project.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/notebook.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "analysis/filedata.h"
#include "app/startup/kordal_rt.h"
#include "app/main_frame.h"
#include "diagram/data_source.h"
#include "program_fixture.h"
#include "tests/support/build_paths.h"
#include "tests/app/gui/text_answering_ui.h"
#include "tests/support/synthetic_ifile.h"

namespace {

namespace fs = std::filesystem;
using kordal::test::StartupGuiTest;
using kordal::test::TestApp;

// Puts a recording and a project on disk before the program starts, drives Save All through the
// main window's event handling, and checks what the files and registry then hold. The fixture's
// helpers share the paths under the test's home folder, so both writers must run before Start for
// the program to find their files. One test starts the program twice, so that what the second
// start shows has to come from what the first one saved. The other starts without reloading and
// checks that saving leaves the recording already on disk alone.
class SettingsSaveGuiTest : public StartupGuiTest {
 protected:
  void SetUp() override {
    StartupGuiTest::SetUp();
    templates_.position = 5;  // "Simulated: 4-Cylinder Engine"
  }
  std::string LastDataPath() const { return (home_ / "data" / "Meridel" / "KordalRT" / "last_data.dat").string(); }
  std::string ProjectPath() const { return (home_ / "kpj" / "v132.kpj").string(); }

  // A recording of CYLPR1 whose cycle c holds 10 + c throughout, as the last acquisition.
  void WriteRecording() const {
    synthetic::Engine layout;
    layout.samples_per_revolution = 360;
    std::vector<ifile_test::Channel> channels(1);
    channels[0].name = "CYLPR1";
    channels[0].kind_code = 1;
    // 720 samples are one cycle of two revolutions at 360 each, so the channel ends up with 1440
    // values: 10.0 in the first 720 and 11.0 in the rest.
    for (uint32_t c = 0; c < 2; ++c) channels[0].values.insert(channels[0].values.end(), 720, 10.0 + c);
    fs::create_directories(fs::path(LastDataPath()).parent_path());
    synthetic::Write_IFile(LastDataPath(), layout, 2, channels);
  }
  // The two-page project of the reader's tests as the registry's project.
  void WriteProject() const {
    const std::string command = "python3 '" + std::string(KORDAL_SOURCE_DIR) + "/tests/support/make_project.py' '" +
                                (home_ / "kpj").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    fs::create_directories(fs::path(registry_).parent_path());
    // The temporary stream closes at the end of this statement, so the entry is on disk before
    // Start reads it.
    std::ofstream(registry_) << "Project=" << ProjectPath() << "\n";
  }
  // Through the menu command, with the window's boxes answered by a fake (a headless program
  // would go online by itself).
  static void SaveAll(MainFrame* frame) {
    frame->Projects().SetProjectUi(std::make_unique<kordal::test::TextAnsweringUi>());
    wxCommandEvent command(wxEVT_MENU, 110);
    command.SetEventObject(frame);
    frame->ProcessWindowEvent(command);
  }
  // The ASSERT macros return from the function on failure, which is why this helper is void.
  static void ExpectRecordingLevels(MainFrame* frame) {
    const DataSource* own = frame->GetDAQ()->daq_source;
    ASSERT_NE(own->file, nullptr);
    uint32_t index = 0;
    ASSERT_EQ(Find_Channel_By_Name(own->file, "CYLPR1", 0, &index), 1);
    const ChannelData& p1 = own->file->channels[index];
    // Probes one sample a third into each cycle: with 720 samples per cycle, index 240 must read
    // 10 and index 960 must read 11, so swapped or shifted cycles show up.
    for (uint32_t c = 0; c < 2; ++c)
      EXPECT_FLOAT_EQ(p1.data[c * p1.samples_per_cycle + p1.samples_per_cycle / 3], 10.0f + c) << c;
  }
};

TEST_F(SettingsSaveGuiTest, SaveAllAndExitComeBackAtTheNextStart) {
  WriteRecording();
  WriteProject();
  auto* app = new TestApp;
  app->reloadDataAtStart = true;
  ASSERT_TRUE(Start(app));
  MainFrame* frame = app->mainFrame;
  ASSERT_NE(frame->Projects().GetTabBar(), nullptr);
  ASSERT_EQ(frame->Projects().GetTabBar()->GetPageCount(), 2u);
  // The new name exists only in the running window here, so finding it after the second start
  // proves that the project was saved and read back.
  frame->Projects().GetTabBar()->SetPageText(1, "Valves");
  // The first start has already loaded the recording, so with the file gone its return can only
  // come from a save.
  fs::remove(LastDataPath());

  SaveAll(frame);
  EXPECT_TRUE(fs::exists(LastDataPath())) << "Save All writes the last acquisition";
  EXPECT_EQ(frame->GetDAQ()->daq_source->output_mask, 0u) << "the source's own mask comes back";
  EXPECT_EQ(Value("Project"), wxString::FromUTF8(ProjectPath()));
  EXPECT_EQ(Value("/Project History/File1"), wxString::FromUTF8(ProjectPath()));
  // An empty string differs from the "<missing>" that Value gives for an absent key: the unused
  // history entry is written, but blank.
  EXPECT_EQ(Value("/Project History/File30"), "");
  EXPECT_EQ(Value("Config"), app->daqConfigPath);
  EXPECT_EQ(Value("AppConfig"), app->appConfigPath);
  EXPECT_TRUE(fs::exists(app->appConfigPath.utf8_string()));
  // The pattern ends in a space after the height, so the value that follows it is not compared.
  const wxRect rect = frame->GetPlacement().normal;
  EXPECT_TRUE(Value("GUI").StartsWith(wxString::Format("%d %d %d %d ", rect.x, rect.y, rect.width, rect.height)))
      << Value("GUI");
  Finish(app);

  auto* again = new TestApp;
  again->reloadDataAtStart = true;
  ASSERT_TRUE(Start(again));
  // The earlier pointer belongs to the first application's window, so it is replaced before any
  // further check.
  frame = again->mainFrame;
  ExpectRecordingLevels(frame);
  EXPECT_EQ(frame->Projects().GetDataSources(), frame->GetDAQ()->daq_source) << "reloaded quietly into the acquisition's source";
  EXPECT_EQ(again->projectPath, wxString::FromUTF8(ProjectPath()));
  ASSERT_EQ(frame->Projects().GetTabBar()->GetPageCount(), 2u);
  EXPECT_EQ(frame->Projects().GetTabBar()->GetPageText(1), "Valves");
  Finish(again);
}

TEST_F(SettingsSaveGuiTest, WithoutReloadAtStartAnOlderRecordingStays) {
  WriteRecording();
  // Time and size are taken before the start and compared after Finish, so the check covers both
  // Save All and the save at exit.
  const auto before = fs::last_write_time(LastDataPath());
  const auto size = fs::file_size(LastDataPath());
  auto* app = new TestApp;
  ASSERT_TRUE(Start(app));
  SaveAll(app->mainFrame);
  EXPECT_TRUE(fs::exists(app->projectPath.utf8_string())) << "a named project is saved, even unchanged";
  Finish(app);
  EXPECT_EQ(fs::last_write_time(LastDataPath()), before);
  EXPECT_EQ(fs::file_size(LastDataPath()), size);
}

}  // namespace
