// Recording paths from configuration files stay inside the recordings folder unless the user
// chose them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "daq/daq_file.h"
#include "daq/recording_paths.h"
#include "daq_file_fixture.h"

namespace {

using daq_test::DaqFileTest;
using kordal::daq::ConfineToRecordings;
using kordal::daq::kDAQFileVersion;

// The documents folder and the list of chosen paths outlive a test, so both are saved and put
// back; otherwise a path chosen in one test would be let through in the next. Starting from an
// empty list means that a path is kept as chosen only if the test itself chose it.
class RecordingPaths : public DaqFileTest {
 protected:
  void SetUp() override {
    DaqFileTest::SetUp();
    saved_documents_ = kordal::daq::DocumentsFolder();
    kordal::daq::SetDocumentsFolder("/home/tester/Documents");
    saved_chosen_ = kordal::daq::ChosenRecordingPaths();
    kordal::daq::SetChosenRecordingPaths({});
  }
  void TearDown() override {
    kordal::daq::SetDocumentsFolder(saved_documents_);
    kordal::daq::SetChosenRecordingPaths(saved_chosen_);
    DaqFileTest::TearDown();
  }

  // Loads a file of `version` naming these two paths.
  bool LoadPaths(uint32_t version, const std::string& recording, const std::string& log) {
    // A failed write returns false as well, so an ASSERT on the result covers both writing and
    // loading.
    const auto files = daq_test::PythonWrite(
        {{{"version", std::to_string(version)}, {"recording_file", recording}, {"ls_log_file", log}}});
    if (files.size() != 1) return false;
    daq_test::WriteBytes(Path("paths.daq"), files[0]);
    return LoadDAQConfig(&daq(), Path("paths.daq"), kDAQFileVersion);
  }

  std::string saved_documents_;
  std::vector<std::string> saved_chosen_;
};

// A path below a KordalRT/Recordings folder keeps its part below it, even from another user's
// Windows folder, so cell3\log_001.csv stays in cell3. Other absolute paths keep just the file
// name: /etc/cron.d/job becomes job. Steps of .. that would climb out are dropped. When no file
// name is left, recording.dat stands in, but an empty path stays empty. RecordingsX shows that
// folder names are compared whole.
TEST_F(RecordingPaths, APathFromAFileIsKeptInsideTheFolder) {
  const std::string folder = "/home/tester/Documents/KordalRT/Recordings";
  EXPECT_EQ(kordal::daq::RecordingsFolder(), folder);
  const struct {
    const char* from;
    std::string to;
  } cases[] = {
      {"", ""},
      {"/home/tester/Documents/KordalRT/Recordings/run.dat", folder + "/run.dat"},
      {"/home/tester/Documents/KordalRT/Recordings/cell 3/run.dat", folder + "/cell 3/run.dat"},
      {"/home/tester/Documents/KordalRT/Recordings/../../../.bashrc", folder + "/.bashrc"},
      {"/home/tester/Documents/KordalRT/Recordings//./a/../run.dat", folder + "/run.dat"},
      {"C:\\Users\\bob\\Documents\\KordalRT\\Recordings\\cell3\\log_001.csv", folder + "/cell3/log_001.csv"},
      {"D:\\Data\\kordalrt\\recordings\\run.dat", folder + "/run.dat"},
      {"/etc/cron.d/job", folder + "/job"},
      {"C:\\Windows\\System32\\drivers\\etc\\hosts", folder + "/hosts"},
      {"../../.ssh/authorized_keys", folder + "/.ssh/authorized_keys"},
      {"runs/run.dat", folder + "/runs/run.dat"},
      {"/", folder + "/recording.dat"},
      {"..", folder + "/recording.dat"},
      {"C:\\Users\\bob\\Documents\\KordalRT\\Recordings\\", folder + "/recording.dat"},
      {"/home/tester/Documents/KordalRT/RecordingsX/run.dat", folder + "/run.dat"},
  };
  for (const auto& c : cases) EXPECT_EQ(ConfineToRecordings(c.from), c.to) << c.from;
}

// A link inside the folder decides where a file goes: a path through one that leads out is
// confined as the place it leads to, whether the link is a folder, a file or dangling.
TEST_F(RecordingPaths, APathThroughALinkIsConfinedWhereTheLinkLeads) {
  namespace fs = std::filesystem;
  // Links need real folders, so this test builds its own tree instead of using /home/tester.
  const fs::path home = Path("home"), outside = Path("outside");
  const fs::path documents = home / "Documents", folder = documents / "KordalRT/Recordings";
  fs::create_directories(folder / "cell 3");
  // This folder ends in the same two names as the real one, so a link to it shows that a target's
  // look does not make it count as inside.
  fs::create_directories(outside / "KordalRT/Recordings");
  kordal::daq::SetDocumentsFolder(documents.string());
  fs::create_directory_symlink(outside, folder / "out");
  // The target is not created. The confined name is still passwd, taken from where the link leads
  // and not from the link's own name.
  fs::create_symlink(outside / "passwd", folder / "dangling.dat");
  fs::create_symlink(outside / "KordalRT/Recordings/run.dat", folder / "elsewhere.dat");
  fs::create_directory_symlink("cell 3", folder / "cell");  // stays inside
  // Two links that point at each other lead to no file, so the result is an empty path.
  fs::create_symlink(folder / "loop2", folder / "loop1");
  fs::create_symlink(folder / "loop1", folder / "loop2");
  const std::string inside = folder.string();
  const struct {
    std::string from, to;
  } cases[] = {
      {inside + "/out/run.dat", inside + "/run.dat"},
      {inside + "/out/../../../etc/x", inside + "/x"},
      {inside + "/dangling.dat", inside + "/passwd"},
      {inside + "/elsewhere.dat", inside + "/run.dat"},
      {inside + "/cell/run.dat", inside + "/cell/run.dat"},
      {"out/log.csv", inside + "/log.csv"},
      {inside + "/loop1", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ConfineToRecordings(c.from), c.to) << c.from;

  // The documents folder itself may be a link: what lies inside it stays as named.
  fs::create_directory_symlink(documents, Path("linked documents"));
  kordal::daq::SetDocumentsFolder(Path("linked documents"));
  const std::string linked = Path("linked documents") + "/KordalRT/Recordings";
  // The result keeps the linked spelling. Comparing a resolved path with the unresolved folder
  // name would treat files in the folder as outside it.
  EXPECT_EQ(ConfineToRecordings(linked + "/cell 3/run.dat"), linked + "/cell 3/run.dat");
  EXPECT_EQ(ConfineToRecordings(linked + "/out/run.dat"), linked + "/run.dat");

  // A loaded file's path that can only lead out is cleared, with a report.
  kordal::daq::SetDocumentsFolder(documents.string());
  // The two paths are judged separately: the loop is cleared, while the log path is moved back
  // inside.
  ASSERT_TRUE(LoadPaths(kDAQFileVersion, inside + "/loop1", inside + "/out/log.csv"));
  EXPECT_EQ(daq().recording_file, "");
  EXPECT_EQ(daq().ls_log_file, inside + "/log.csv");
  EXPECT_TRUE(capture_.Contains("The recording file '" + inside + "/loop1' of '" + Path("paths.daq") +
                                "' leads out of the recordings folder: it is cleared"));
}

// The list runs from oldest to newest. Choosing a.dat again moves it to the end instead of adding
// it twice, and an empty path is ignored.
TEST_F(RecordingPaths, TheUsersChoicesAreRememberedWithoutRepeats) {
  kordal::daq::RememberChosenRecordingPath("/data/a.dat");
  kordal::daq::RememberChosenRecordingPath("/data/b.dat");
  kordal::daq::RememberChosenRecordingPath("/data/a.dat");
  kordal::daq::RememberChosenRecordingPath("");
  EXPECT_EQ(kordal::daq::ChosenRecordingPaths(), (std::vector<std::string>{"/data/b.dat", "/data/a.dat"}));
  EXPECT_TRUE(kordal::daq::IsChosenRecordingPath("/data/a.dat"));
  EXPECT_FALSE(kordal::daq::IsChosenRecordingPath("/data/c.dat"));
  // With b.dat and a.dat before them, 70 more make 72 paths, more than the list holds. The oldest
  // are dropped, so a.dat is lost and /data/69 stays.
  for (int i = 0; i < 70; ++i) kordal::daq::RememberChosenRecordingPath("/data/" + std::to_string(i));
  EXPECT_EQ(kordal::daq::ChosenRecordingPaths().size(), kordal::daq::kChosenRecordingPaths);
  EXPECT_FALSE(kordal::daq::IsChosenRecordingPath("/data/a.dat"));
  EXPECT_TRUE(kordal::daq::IsChosenRecordingPath("/data/69"));
}

// The configuration holds the rewritten paths after the load. The warning names the old and the
// new path, because the recording will not be where the file said.
TEST_F(RecordingPaths, ALoadedConfigurationWritesOnlyInsideTheFolder) {
  ASSERT_TRUE(
      LoadPaths(kDAQFileVersion, "/etc/cron.d/job", "C:\\Users\\bob\\Documents\\KordalRT\\Recordings\\log.csv"));
  EXPECT_EQ(daq().recording_file, "/home/tester/Documents/KordalRT/Recordings/job");
  EXPECT_EQ(daq().ls_log_file, "/home/tester/Documents/KordalRT/Recordings/log.csv");
  EXPECT_TRUE(capture_.Contains("The recording file '/etc/cron.d/job' of '" + Path("paths.daq") +
                                "' is kept inside the recordings folder: "
                                "'/home/tester/Documents/KordalRT/Recordings/job'"));
  EXPECT_TRUE(capture_.Contains("The low-speed log file 'C:\\Users\\bob"));
}

// A choice covers one exact path and not its folder: log.csv lies beside the chosen run.dat and is
// still confined.
TEST_F(RecordingPaths, APathTheUserChoseIsKept) {
  kordal::daq::RememberChosenRecordingPath("/data/cell3/run.dat");
  ASSERT_TRUE(LoadPaths(kDAQFileVersion, "/data/cell3/run.dat", "/data/cell3/log.csv"));
  EXPECT_EQ(daq().recording_file, "/data/cell3/run.dat");
  EXPECT_EQ(daq().ls_log_file, "/home/tester/Documents/KordalRT/Recordings/log.csv");
}

// A missing log path and an empty one differ: the version 72 file gets the default name, while the
// empty path in the version 200 file stays empty.
TEST_F(RecordingPaths, OldFilesAreConfinedToo) {
  ASSERT_TRUE(LoadPaths(72, "C:\\KordalRT\\data.001", ""));
  EXPECT_EQ(daq().recording_file, "/home/tester/Documents/KordalRT/Recordings/data.001");
  // Files before version 103 name no log file: the default one, in the folder.
  EXPECT_EQ(daq().ls_log_file, "/home/tester/Documents/KordalRT/Recordings/log_001.csv");
  ASSERT_TRUE(LoadPaths(200, "run.dat", ""));
  EXPECT_EQ(daq().recording_file, "/home/tester/Documents/KordalRT/Recordings/run.dat");
  EXPECT_EQ(daq().ls_log_file, "");
}

// The file names /etc/x but does not load, and that path must not be left in the configuration.
// The old path lies outside the recordings folder and still stands, because setting the field
// directly does not confine it.
TEST_F(RecordingPaths, AFailedLoadChangesNothing) {
  daq().recording_file = "/data/mine.dat";
  const auto files = daq_test::PythonWrite({{{"version", "295"}, {"recording_file", "/etc/x"}, {"cycles~", "1"}}});
  ASSERT_EQ(files.size(), 1u);
  daq_test::WriteBytes(Path("bad.daq"), files[0]);
  EXPECT_FALSE(LoadDAQConfig(&daq(), Path("bad.daq"), kDAQFileVersion));
  EXPECT_EQ(daq().recording_file, "/data/mine.dat");
}

}  // namespace
