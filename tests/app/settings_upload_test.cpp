// The settings archive of "All Settings": its name, its entries in order (read back by
// python3's zipfile, not by our own reader), what a failing producer or a missing log costs,
// and that nothing is left behind.
#include "app/projects/settings_upload.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tests/support/log_capture.h"
#include "tests/support/python_zip.h"
#include "tests/support/temp_path.h"

namespace {

namespace fs = std::filesystem;
using kordal::app::SettingsUploadHost;

// Contents long enough for deflate to pay, as real configuration files are.
std::string Long(const std::string& text) {
  std::string content;
  for (int i = 0; i < 200; ++i) content += text + " " + std::to_string(i) + "\r\n";
  return content;
}

class FakeHost : public SettingsUploadHost {
 public:
  explicit FakeHost(fs::path keep) : keep_(std::move(keep)) {}

  bool SaveDAQConfig(const wxString& path) override { return Write(path, Long("daq \xc3\xa9"), daq_ok); }
  bool SaveAppConfig(const wxString& path) override { return Write(path, Long("app"), true); }
  bool SaveProject(const wxString& path) override { return Write(path, Long("project"), project_ok); }
  bool SaveDAQHardwareLog(const wxString& path) override { return Write(path, Long("hardware"), true); }
  wxString AcquisitionLogPath() const override { return wxString::FromUTF8(acquisition_log.string()); }
  bool UploadFile(const wxString& path) override {
    const fs::path archive = path.utf8_string();
    uploaded.push_back(archive);
    struct stat folder {};
    if (::stat(archive.parent_path().c_str(), &folder) == 0) folder_modes.push_back(folder.st_mode & 0777);
    fs::copy_file(archive, keep_ / ("upload" + std::to_string(uploaded.size()) + ".zip"));
    return accept;
  }

  bool daq_ok = true;
  bool project_ok = true;
  bool accept = true;
  fs::path acquisition_log;
  std::vector<fs::path> uploaded;
  std::vector<unsigned> folder_modes;
  std::vector<fs::path> intermediates;

 private:
  bool Write(const wxString& path, const std::string& text, bool ok) {
    intermediates.push_back(path.utf8_string());
    if (!ok) return false;
    std::ofstream(path.utf8_string(), std::ios::binary) << text;
    return true;
  }
  fs::path keep_;
};

// name|flag bits|method|content (hex) per entry, as python3's zipfile reads the archive.
std::vector<std::string> ReadZip(const fs::path& archive) {
  return kordal::test::PythonZipRows(archive, "\"%s|%d|%d|%s\" % (i.filename, i.flag_bits & 0x6, i.compress_type, "
                                              "z.read(i).hex())");
}

std::string Hex(const std::string& text) {
  std::string hex;
  char digits[3];
  for (unsigned char c : text) {
    std::snprintf(digits, sizeof digits, "%02x", c);
    hex += digits;
  }
  return hex;
}

// Deflated (8) at the best level (flag bits 0x2).
std::string Row(const std::string& name, const std::string& content) { return name + "|2|8|" + Hex(content); }


class SettingsUpload : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root_);
    fs::create_directories(keep_);
    host_.acquisition_log = kordal::test::UniqueTempPath("kordal_settings_log", ".txt");
    std::ofstream(host_.acquisition_log, std::ios::binary) << Long("line");
  }
  void TearDown() override {
    fs::remove_all(root_);
    fs::remove_all(keep_);
    fs::remove(host_.acquisition_log);
  }
  void Upload() { kordal::app::UploadAllSettings(host_, wxString::FromUTF8(root_.string()), "bench-7"); }
  std::vector<std::string> Uploaded(std::size_t n) const { return ReadZip(keep_ / ("upload" + std::to_string(n) + ".zip")); }
  bool Logged(const std::string& text) const { return log_.Contains("MainFrame::OnUploadAllSettings: " + text); }

  fs::path root_ = kordal::test::UniqueTempPath("kordal_settings_root");
  fs::path keep_ = kordal::test::UniqueTempPath("kordal_settings_keep");
  FakeHost host_{keep_};
  LogCapture log_{LOG_SILENT};
};

TEST(SettingsArchiveName, HostNameCutToLettersDigitsAndDashes) {
  struct Case {
    const char* host;
    const char* name;
  };
  for (const Case& c : {Case{"bench-7", "KordalRT64_Settings_bench-7_26-9-0-133.zip"},
                        Case{"cell 3.lab_a/../x", "KordalRT64_Settings_cell3labax_26-9-0-133.zip"},
                        Case{"", "KordalRT64_Settings__26-9-0-133.zip"}}) {
    EXPECT_EQ(kordal::app::SettingsArchiveName(kordal::app::InstallationIdentifier(c.host)).utf8_string(), c.name)
        << c.host;
  }
}

TEST_F(SettingsUpload, FiveEntriesInOrderInAPrivateFolder) {
  Upload();
  ASSERT_EQ(host_.uploaded.size(), 1u);
  EXPECT_EQ(host_.uploaded[0].filename(), "KordalRT64_Settings_bench-7_26-9-0-133.zip");
  EXPECT_EQ(host_.folder_modes, std::vector<unsigned>{0700u});
  EXPECT_EQ(Uploaded(1), (std::vector<std::string>{Row("config.daq", Long("daq \xc3\xa9")), Row("config.app", Long("app")),
                                                   Row("project.kpj", Long("project")), Row("KordalRT-DAQ.txt", Long("hardware")),
                                                   Row("Time_DAQ_Log.txt", Long("line"))}));
  EXPECT_FALSE(Logged("Failed"));
  EXPECT_TRUE(fs::is_empty(root_));
}

TEST_F(SettingsUpload, AFailingProducerOrAMissingLogCostsOnlyItsEntry) {
  host_.project_ok = false;
  Upload();
  EXPECT_TRUE(Logged("Failed to create Project"));
  EXPECT_EQ(Uploaded(1), (std::vector<std::string>{Row("config.daq", Long("daq \xc3\xa9")), Row("config.app", Long("app")),
                                                   Row("KordalRT-DAQ.txt", Long("hardware")),
                                                   Row("Time_DAQ_Log.txt", Long("line"))}));
  host_.project_ok = true;
  host_.daq_ok = false;
  fs::remove(host_.acquisition_log);
  Upload();
  EXPECT_TRUE(Logged("Failed to create DAQ Config"));
  EXPECT_TRUE(Logged("DAQ log does not exist"));
  EXPECT_EQ(Uploaded(2), (std::vector<std::string>{Row("config.app", Long("app")), Row("project.kpj", Long("project")),
                                                   Row("KordalRT-DAQ.txt", Long("hardware"))}));
  EXPECT_TRUE(fs::is_empty(root_));
}

TEST_F(SettingsUpload, TwoUploadsUseTwoFoldersAndLeaveNothingBehind) {
  host_.accept = false;
  Upload();
  EXPECT_TRUE(Logged("Failed to upload ZIP file"));
  host_.accept = true;
  Upload();
  ASSERT_EQ(host_.uploaded.size(), 2u);
  EXPECT_NE(host_.uploaded[0].parent_path(), host_.uploaded[1].parent_path());
  for (const fs::path& path : host_.intermediates) {
    EXPECT_EQ(path.parent_path().parent_path(), root_) << "inside the run's folder";
    EXPECT_FALSE(fs::exists(path));
  }
  EXPECT_TRUE(fs::is_empty(root_));
  EXPECT_FALSE(Logged("Failed to delete"));
}

TEST_F(SettingsUpload, NoFolderNoUpload) {
  kordal::app::UploadAllSettings(host_, wxString::FromUTF8((root_ / "missing").string()), "bench-7");
  EXPECT_TRUE(Logged("Failed to create temporary directory"));
  EXPECT_TRUE(host_.uploaded.empty());
  EXPECT_TRUE(host_.intermediates.empty());
}

}  // namespace
