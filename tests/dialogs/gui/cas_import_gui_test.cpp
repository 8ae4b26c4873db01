// The CAS Import dialog as the user drives it: Import over the listed directories with the
// progress in the main window's status bar and one summary box, an empty list, Cancel, and
// the start folder stored only by a close request. Real conversions run over make_cas.py's
// files, the box naming each file or recording not converted whole and why.
#include <gtest/gtest.h>
#include <wx/fileconf.h>
#include <wx/frame.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/cas_import_dlg.h"
#include "tests/dialogs/gui/modal_helpers.h"
#include "tests/dialogs/gui/modal_run.h"
#include "tests/support/cas_fixtures.h"
#include "tests/support/temp_path.h"
#include "util/gui/file_list.h"
#include "util/gui/messages.h"
#include "util/gui/progress.h"
#include "util/gui/window_helpers.h"

namespace {

namespace fs = std::filesystem;
using dialogs_test::MessageBoxAnswerer;
using dialogs_test::Press;
using dialogs_test::RunModal;
using kordal::project::CasConversion;

// First line of the summary box when anything went wrong; the tests append each problem after it
// on a line of its own.
const char kFailed[] = "One or more CAS recordings failed to convert correctly";

// The main window's status bar as the progress reports reach it.
class StatusFrame : public wxFrame, public kordal::gui::StatusSink {
 public:
  StatusFrame() : wxFrame(nullptr, wxID_ANY, "main") {}
  // Keeps every report in arrival order, negative codes included, and turns the texts into UTF-8
  // so that they compare with plain string literals.
  void ShowProgress(int code, const wxString& title, const wxString& message) override {
    reports.push_back({code, title.utf8_string(), message.utf8_string()});
  }
  struct Report {
    int code;
    std::string title, message;
  };
  std::vector<Report> reports;
};

// Gives each test an empty settings file in its own temporary folder and a status frame registered
// as the main window. The dialogs receive the raw registry pointer, so they are locals of the test
// body and are gone before TearDown resets the registry.
class CasImportDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fixed display size makes the layout predictable: the 960 by 540 expected of the dialog is
    // half of 1920 by 1080 in each direction.
    kordal::gui::SetDisplaySizeSource([] { return wxSize(1920, 1080); });
    fs::create_directories(folder_);
    // The settings go to a file inside the temporary folder, so a test neither reads nor changes
    // the settings of the user running it.
    registry_ = std::make_unique<wxFileConfig>("KordalRT", "Meridel", wxString((folder_ / "registry.conf").string()),
                                               wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
    frame_ = new StatusFrame;
    kordal::gui::SetMainWindow(frame_);
  }
  void TearDown() override {
    // Unregistered before it is destroyed, so that no progress report can reach a dead frame.
    kordal::gui::SetMainWindow(nullptr);
    frame_->Destroy();
    kordal::gui::SetDisplaySizeSource(nullptr);
    // wxFileConfig writes unsaved entries in its destructor, so it has to go while its folder
    // still exists.
    registry_.reset();
    fs::remove_all(folder_);
  }
  // Puts the folders straight into the list, without a folder picker. An empty vector gives the
  // dialog an empty list.
  std::unique_ptr<CASImport> Open(const std::vector<std::string>& folders) {
    auto dialog = std::make_unique<CASImport>(nullptr, registry_.get(), "/home/user/Documents");
    wxArrayString items;
    for (const std::string& f : folders) items.Add(wxString::FromUTF8(f));
    dialog->GetFileBox()->SetItems(items);
    return dialog;
  }

  fs::path folder_ = kordal::test::UniqueTempPath("cas_import_dialog");
  std::unique_ptr<wxFileConfig> registry_;
  StatusFrame* frame_ = nullptr;
};

TEST_F(CasImportDialog, ImportConvertsEveryDirectoryWithProgress) {
  struct Case {
    std::vector<std::string> folders;
    std::vector<std::string> failing;
    std::vector<int> progress;
    std::vector<std::string> boxes;
  };
  // Progress is reported before each folder as 100 * index / count rounded down, so three folders
  // give 0, 33 and 66, and 100 is not reported. The last case has no folders: no progress and no
  // box, yet the dialog still ends with wxID_OK.
  const Case cases[] = {
      {{"/a", "/b", "/c", "/d"}, {}, {0, 25, 50, 75}, {"CAS conversion complete"}},
      {{"/a", "/b", "/c"}, {"/b"}, {0, 33, 66}, {std::string(kFailed) + "\nb/P.001: why it failed"}},
      {{"/a", "/b", "/c"},
       {"/a", "/c"},
       {0, 33, 66},
       {std::string(kFailed) + "\na/P.001: why it failed\nc/P.001: why it failed"}},
      {{}, {}, {}, {}},
  };
  for (const Case& c : cases) {
    frame_->reports.clear();
    auto dialog = Open(c.folders);
    std::vector<std::string> converted;
    // Stands in for the real conversion, so the folders need not exist. It notes the order of the
    // calls and returns one problem for each folder the case lists as failing: "/b" gives
    // "b/P.001: why it failed".
    dialog->SetConverter([&](const std::string& folder) {
      converted.push_back(folder);
      CasConversion result;
      if (std::find(c.failing.begin(), c.failing.end(), folder) != c.failing.end())
        result.problems.push_back(folder.substr(1) + "/P.001: why it failed");
      return result;
    });
    // Has to exist before the run, because the summary box opens while RunModal is still waiting
    // for the dialog to end.
    MessageBoxAnswerer boxes;
    const int code = RunModal(dialog.get(), [&] { Press(*dialog, wxID_OK); });
    EXPECT_EQ(code, wxID_OK);
    EXPECT_EQ(converted, c.folders) << "every directory, whatever the others gave";
    std::vector<int> shown;
    // Only codes from 0 up count as percentages; reports with a negative code are left out of the
    // comparison.
    for (const auto& r : frame_->reports)
      if (r.code >= 0) {
        shown.push_back(r.code);
        EXPECT_EQ(r.title, "CAS Import");
        // The code was pushed just above, so size() - 1 is the index of this report, and the n-th
        // report must name the n-th folder.
        EXPECT_EQ(r.message, "Converting " + c.folders[shown.size() - 1]);
      }
    EXPECT_EQ(shown, c.progress);
    EXPECT_EQ(boxes.texts(), c.boxes);
    EXPECT_FALSE(registry_->HasEntry("Pathnames/ImportData")) << "Import stores no folder";
  }
}

TEST_F(CasImportDialog, CancelAndCloseEndTheRun) {
  auto cancelled = Open({"/a"});
  bool ran = false;
  // The folder list is not empty here, so a Cancel that started the conversion would set the flag.
  cancelled->SetConverter([&](const std::string&) {
    ran = true;
    return CasConversion{};
  });
  EXPECT_EQ(RunModal(cancelled.get(), [&] { Press(*cancelled, wxID_CANCEL); }), wxID_CANCEL);
  EXPECT_FALSE(ran);
  EXPECT_FALSE(registry_->HasEntry("Pathnames/ImportData"));

  // Nothing has been stored so far, as the check above shows, so this dialog has to fall back to
  // the KordalRT folder under the documents folder it was given.
  auto closed = Open({});
  EXPECT_EQ(closed->GetFileBox()->default_folder, "/home/user/Documents/KordalRT");
  EXPECT_TRUE(closed->GetFileBox()->GetEditableStyle() & wxEFB_DIRECTORIES);
  EXPECT_EQ(closed->GetTitle(), "CAS Import");
  EXPECT_EQ(closed->GetSize(), wxSize(960, 540));
  // A close request ends the dialog with 0, which tells it apart from both wxID_OK and
  // wxID_CANCEL.
  EXPECT_EQ(RunModal(closed.get(), [&] { closed->Close(); }), 0);
  // The stored value is the start folder the dialog opened with, since the test picked no other.
  EXPECT_EQ(registry_->Read("Pathnames/ImportData", ""), "/home/user/Documents/KordalRT");
}

TEST_F(CasImportDialog, RealConversionWritesTheRecording) {
  const fs::path run = folder_ / "Run7";
  // One whole cycle of 1440 samples: the recording has channel data, and a missing folder has
  // no recordings.
  std::string samples;
  // The values run from 1.0 to 7.0 and repeat, and the comma goes before every sample but the
  // first, which keeps the JSON array valid.
  for (int n = 0; n < 1440; ++n) samples += (n ? "," : "") + std::to_string(1.0 + n % 7);
  const std::string files = R"([{"name":"Run7/P.Cyl1.001","lines":["SIGNAL=P","RECLEN=1440","DATATYPE=FLOAT",)"
                            R"("BLOCKSIZE=720"],"samples":[)" +
                            samples + "]}]";
  kordal::test::MakeCasFiles(folder_, files);
  // The second folder is not created. It must add no problem, so the box still reports a complete
  // conversion.
  auto dialog = Open({run.string(), (folder_ / "empty").string()});
  MessageBoxAnswerer boxes;
  RunModal(dialog.get(), [&] { Press(*dialog, wxID_OK); });
  // The recording is written beside its source folder, not in it: the folder name Run7 plus the
  // extension .001 of the channel file.
  EXPECT_TRUE(fs::exists(folder_ / "Run7.001"));
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"CAS conversion complete"});
}

// A recording whose only channel cannot be read gives no channel data: nothing is written
// and the run says it failed.
TEST_F(CasImportDialog, ARecordingWithoutChannelDataIsNotWritten) {
  const fs::path run = folder_ / "Run8";
  const std::string files = R"([{"name":"Run8/P.Cyl1.001","lines":["SIGNAL=P","RECLEN=1440","DATATYPE=FLOAT",)"
                            R"("BLOCKSIZE=720"],"samples":[1.0,2.0]}])";
  kordal::test::MakeCasFiles(folder_, files);
  auto dialog = Open({run.string()});
  MessageBoxAnswerer boxes;
  RunModal(dialog.get(), [&] { Press(*dialog, wxID_OK); });
  EXPECT_FALSE(fs::exists(folder_ / "Run8.001"));
  // One fault gives two lines: the first names the file with its folder and tells what is wrong
  // with it, the second names the recording that is missing as a result.
  EXPECT_EQ(boxes.texts(),
            std::vector<std::string>{std::string(kFailed) +
                                     "\nRun8/P.Cyl1.001: it holds 2 of the 1440 samples its header states (RECLEN)"
                                     "\nRun8.001: none of its files gave channel data, so it is not written"});
}

// Problems past the tenth are counted, not listed, so the box stays on the screen.
TEST_F(CasImportDialog, TheBoxListsTenProblemsAndCountsTheRest) {
  // 10 is the largest count listed in full; 13 goes past it and leaves 13 - 10 = 3 for the closing
  // line.
  for (const int count : {10, 13}) {
    SCOPED_TRACE(count);
    std::vector<std::string> problems;
    for (int n = 1; n <= count; ++n) problems.push_back("R/P" + std::to_string(n) + ".001: why");
    auto dialog = Open({"/R"});
    // A single folder returns all the problems at once, so the limit is tested on the problems and
    // not on the number of folders.
    dialog->SetConverter([&](const std::string&) { return CasConversion{problems}; });
    MessageBoxAnswerer boxes;
    RunModal(dialog.get(), [&] { Press(*dialog, wxID_OK); });
    std::string expected = kFailed;
    for (int n = 0; n < std::min(count, 10); ++n) expected += "\n" + problems[n];
    // The 3 is fixed text that fits the count of 13 only; another count above ten in the loop
    // needs it changed.
    if (count > 10) expected += "\nand 3 more";
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{expected});
  }
}

// Each of four damaged header values (RECLEN below the file's samples, a damaged DATATYPE, a
// BLOCKSIZE larger than the cycle, a TIMESTAMP in words) in a recording of its
// own: the run is not reported complete, and the box names the file or recording and why.
TEST_F(CasImportDialog, ADamagedHeaderValueIsNotReportedComplete) {
  std::string samples;
  for (int n = 0; n < 2160; ++n) samples += (n ? "," : "") + std::to_string(1.0 + n % 7);
  // Builds one JSON object for the fixture maker. Every file gets the same 2160 samples, so the
  // header alone decides what goes wrong.
  const auto file = [&](const std::string& name, const std::string& header) {
    return R"({"name":")" + name + R"(","lines":[)" + header + R"(],"samples":[)" + samples + "]}";
  };
  const std::string whole = R"("SIGNAL=P","RECLEN=2160","DATATYPE=FLOAT","BLOCKSIZE=720")";
  // Short: 2160 floats of 4 bytes are 8640 bytes, while a RECLEN of 720 states 2880. Block: Q has
  // 2160 / 1080 = 2 cycles and P has 2160 / 720 = 3, so the last cycle of P is cut, and the
  // message names the recording instead of a file.
  const struct {
    std::string run, header, named;
  } damaged[] = {
      {"Short", R"("SIGNAL=Q","RECLEN=720","DATATYPE=FLOAT","BLOCKSIZE=720")",
       "Short/Q.001: it holds 8640 bytes of samples where its RECLEN of 720 samples states 2880"},
      {"Type", R"("SIGNAL=Q","RECLEN=2160","DATATYPE=FLO@T","BLOCKSIZE=720")",
       "Type/Q.001: its header's DATATYPE is none of FLOAT, SHORT and USHORT"},
      {"Block", R"("SIGNAL=Q","RECLEN=2160","DATATYPE=FLOAT","BLOCKSIZE=1080")",
       "Block.001: channel P holds 3 cycles where the recording holds 2: its last 1 are cut"},
      {"Stamp", R"("SIGNAL=Q","RECLEN=2160","DATATYPE=FLOAT","BLOCKSIZE=720","TIMESTAMP=May 13th 2019")",
       "Stamp/Q.001: its TIMESTAMP \"May 13th 2019\" could not be read: the recording is dated 2009-01-01 00:00:00 "
       "instead"}};
  for (const auto& [run, header, named] : damaged) {
    SCOPED_TRACE(run);
    // P and Q share the extension .001 and so belong to one recording. P is sound in every case,
    // which leaves a channel to write when Q cannot be read.
    kordal::test::MakeCasFiles(folder_, "[" + file(run + "/P.001", whole) + "," + file(run + "/Q.001", header) + "]");
    auto dialog = Open({(folder_ / run).string()});
    MessageBoxAnswerer boxes;
    RunModal(dialog.get(), [&] { Press(*dialog, wxID_OK); });
    EXPECT_TRUE(fs::exists(folder_ / (run + ".001"))) << "written with the channel it could read";
    // Comparing the whole list also proves that one damaged value gives exactly one problem line
    // and one box.
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{std::string(kFailed) + "\n" + named});
  }
}

}  // namespace
