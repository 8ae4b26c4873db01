// Export Database: when the save dialog is offered, with which folder, name and filter, what
// the registry keeps, and which writer the chosen filter calls with the full path.
#include "app/commands/database_export.h"

#include <gtest/gtest.h>
#include <wx/memconf.h>

#include <filesystem>

#include "daq/records.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_path.h"
#include "tests/support/text_files.h"
#include "util/gui/messages.h"

namespace {

using kordal::app::CANDatabaseExportUi;
using kordal::app::CANDatabaseWriters;
using kordal::app::FileChoice;
using kordal::app::FileDialogRequest;

class DatabaseExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(folder_);
    saved_documents_ = kordal::daq::DocumentsFolder();
    kordal::daq::SetDocumentsFolder(folder_.string());
    kordal::gui::SetHeadless(true);
    kordal::gui::SetHeadlessAnswerDelay(std::chrono::milliseconds(0));
    ui_.choose = [this](const FileDialogRequest& request) -> std::optional<FileChoice> {
      requests_.push_back(request);
      return answer_;
    };
    ui_.box = [this](const wxString& text) { boxes_.push_back(text.utf8_string()); };
    for (auto* writer : {&writers_.dbc, &writers_.nican, &writers_.a2l})
      *writer = [this, writer](DAQStructure*, const std::string& path) {
        calls_.push_back((writer == &writers_.dbc ? "dbc " : writer == &writers_.nican ? "nican " : "a2l ") + path);
        return write_ok_;
      };
    writers_.vst = [this](DAQStructure*, const std::string& path) { calls_.push_back("vst " + path); };
  }
  void TearDown() override {
    kordal::gui::SetHeadless(false);
    kordal::gui::SetHeadlessAnswerDelay(std::chrono::milliseconds(1000));
    kordal::daq::SetDocumentsFolder(saved_documents_);
    can_free_message_list(&daq_.can_output_messages);
    std::filesystem::remove_all(folder_);
  }
  void AddMessage() {
    auto* message = kordal::daq::NewRecord<CANOutputMessage>();
    message->identifier = 0x100;
    std::snprintf(message->name, sizeof message->name, "Msg100");
    kordal::daq::AppendRecord(&daq_.can_output_messages, message);
  }
  // The user confirms `name` in the export folder with `filter`.
  void Choose(const std::string& name, int filter) {
    answer_ = FileChoice{wxString::FromUTF8((folder_ / name).string()), wxString::FromUTF8(folder_.string()), filter};
  }
  void Export() { kordal::app::ExportCANDatabase(&daq_, registry_, ui_, writers_); }
  wxString Stored(const char* key) { return registry_.Read(key, "(none)"); }

  LogCapture log_;
  DAQStructure daq_;
  wxMemoryConfig registry_;
  CANDatabaseExportUi ui_;
  CANDatabaseWriters writers_;
  std::optional<FileChoice> answer_;
  bool write_ok_ = true;
  std::vector<FileDialogRequest> requests_;
  std::vector<std::string> boxes_, calls_;
  std::filesystem::path folder_ = kordal::test::UniqueTempPath("db_export");
  std::string saved_documents_;
};

TEST_F(DatabaseExportTest, WithoutMessagesOrXcpNothingIsOffered) {
  Choose("x.dbc", 0);
  Export();
  EXPECT_TRUE(requests_.empty());
  EXPECT_TRUE(calls_.empty());
}

TEST_F(DatabaseExportTest, AFirstExportOffersKordalRTDbcInTheDocumentsFolder) {
  AddMessage();
  Export();
  ASSERT_EQ(requests_.size(), 1u);
  EXPECT_EQ(requests_[0].title, "Export Database");
  EXPECT_EQ(requests_[0].folder.utf8_string(), (folder_ / "KordalRT").string());
  EXPECT_EQ(requests_[0].name, "KordalRT.dbc");
  EXPECT_EQ(requests_[0].filter, kordal::app::kFilterDbc);
  EXPECT_TRUE(requests_[0].save);
  EXPECT_EQ(requests_[0].wildcard,
            "CANdb Database (*.dbc)|*.dbc|NI-CAN Database (*.ncd)|*.ncd|ASAP2 File (*.a2l)|*.a2l|VISION Strategy "
            "(*.vst)|*.vst");
  EXPECT_TRUE(calls_.empty()) << "cancelled";
  EXPECT_EQ(Stored("Filenames/CANDatabase"), "(none)");
}

TEST_F(DatabaseExportTest, TheLastNamePreselectsItsFilter) {
  const struct {
    const char* name;
    int filter;
  } cases[] = {{"x.a2l", 2}, {"X.NCD", 1}, {"engine.vst", 3}, {"out.txt", 0}, {"A.DBC", 0}, {"dbc", 0}};
  for (const auto& c : cases) EXPECT_EQ(kordal::app::CANDatabaseFilterFor(c.name), c.filter) << c.name;
  daq_.xcp_transport = 3;
  Choose("x.a2l", 2);
  Export();
  Export();
  ASSERT_EQ(requests_.size(), 2u);
  EXPECT_EQ(requests_[1].filter, kordal::app::kFilterA2L);
  EXPECT_EQ(requests_[1].name, "x.a2l");
  EXPECT_EQ(requests_[1].folder.utf8_string(), folder_.string());
}

TEST_F(DatabaseExportTest, TheChosenFilterPicksTheWriterWhateverTheExtension) {
  AddMessage();
  const struct {
    const char* name;
    int filter;
    const char* writer;
  } cases[] = {{"out.txt", 1, "nican"}, {"engine.a2l", 2, "a2l"}, {"engine.vst", 3, "vst"}, {"x.ncd", 0, "dbc"}};
  for (const auto& c : cases) {
    calls_.clear();
    Choose(c.name, c.filter);
    Export();
    EXPECT_EQ(calls_, (std::vector<std::string>{std::string(c.writer) + " " + (folder_ / c.name).string()}));
  }
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(DatabaseExportTest, TheFolderAndNameAreStoredEvenWhenWritingFails) {
  AddMessage();
  write_ok_ = false;
  Choose("engine.dbc", 0);
  Export();
  EXPECT_EQ(Stored("Pathnames/CANDatabase").utf8_string(), folder_.string());
  EXPECT_EQ(Stored("Filenames/CANDatabase"), "engine.dbc");
  EXPECT_EQ(boxes_, (std::vector<std::string>{"Could not open '" + (folder_ / "engine.dbc").string() + "' for output"}));
}

// The program's writers, on real files.
TEST_F(DatabaseExportTest, TheProgramsWritersWriteEachFormat) {
  writers_ = kordal::app::ProgramCANDatabaseWriters();
  daq_.xcp_transport = 3;
  const struct {
    const char* name;
    int filter;
    const char* begins;
  } cases[] = {{"only_xcp.dbc", 0, "VERSION \"HIPBNY"}, {"out.txt", 1, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"},
               {"engine.a2l", 2, "/* @@@@ File written by KordalRT"}};
  for (const auto& c : cases) {
    Choose(c.name, c.filter);
    Export();
    const std::string text = kordal::test::ReadWholeFile((folder_ / c.name).string());
    EXPECT_EQ(text.rfind(c.begins, 0), 0u) << c.name;
  }
  const std::string dbc = kordal::test::ReadWholeFile((folder_ / "only_xcp.dbc").string());
  EXPECT_NE(dbc.find("\r\nBU_: DAQ\r\n"), std::string::npos);
  EXPECT_EQ(dbc.find("BO_ "), std::string::npos) << "no message";
  Choose("engine.vst", 3);
  Export();
  EXPECT_TRUE(log_.Contains("Could not create VISION strategy interface")) << "no VISION on this host";
  EXPECT_FALSE(std::filesystem::exists(folder_ / "engine.vst"));
  Choose("missing/engine.dbc", 0);
  Export();
  EXPECT_EQ(boxes_.size(), 1u);
}

}  // namespace
