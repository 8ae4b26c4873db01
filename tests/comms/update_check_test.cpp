// The update check against the loopback HTTPS server, which answers replies written by a
// Python writer of the documented layout (tests/support/update_reply.py); the check formulas
// are computed again in Python.
#include "comms/update_check.h"

#include <gtest/gtest.h>
#include <wx/fileconf.h>
#include <wx/sstream.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/temp_path.h"
#include "tests/support/web_peer.h"

namespace {

namespace fs = std::filesystem;
using kordal::comms::CrashDumpCounts;

// Returns what the command prints to standard output, without its trailing newlines. Lines longer
// than the buffer arrive in pieces and are joined again. If popen fails, the pipe is null, the
// loop is skipped and the result is an empty string; the exit status is not looked at, so a
// failing script shows up as a wrong or missing text in the comparison.
std::string RunCommand(const std::string& command) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  char buffer[512];
  while (pipe && std::fgets(buffer, sizeof buffer, pipe.get())) out += buffer;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

std::string Support() { return std::string(KORDAL_SOURCE_DIR) + "/tests/support"; }

// The reply as hexadecimal text, from Python.
std::string Reply(const std::string& words) {
  // The words go into the shell command unquoted, so "8=26 9=9" reaches the script as two
  // arguments.
  return RunCommand("python3 " + Support() + "/update_reply.py 0x4B524E54 " + words);
}

TEST(UpdateQuery, FieldsAndTheChecksumPythonComputes) {
  // Each count has two hexadecimal digits and stops at FE: 300 and 255 both become FE, which
  // leaves FF to mean that the counts are unknown. Negative start and stop numbers are sent as 0,
  // so -4 and 7 give "success=0-7". The numbers for Python are these already limited values, in
  // the order version, counts, platform, start, stop.
  const struct {
    std::optional<CrashDumpCounts> counts;
    long start, stop;
    const char* dumps;
    const char* success;
    const char* numbers;  // for Python's fold
  } kCases[] = {
      {CrashDumpCounts{1, 2, 300, 0}, 3, 2, "dumps=0102FE00", "success=3-2", "26,9,0,133,1,2,254,0,64,3,2"},
      {std::nullopt, -4, 7, "dumps=FFFFFFFF", "success=0-7", "26,9,0,133,255,255,255,255,64,0,7"},
      {CrashDumpCounts{0, 0, 0, 255}, 0, -1, "dumps=000000FE", "success=0-0", "26,9,0,133,0,0,0,254,64,0,0"},
  };
  // rfind with position 0 tests for a prefix without searching the rest of the path.
  for (const auto& c : kCases) {
    const std::string path = kordal::comms::UpdateQueryPath(c.counts, c.start, c.stop, 0x4B524E54u);
    EXPECT_EQ(path.rfind("/cgi-bin/update?version=26.9.0.133&", 0), 0u) << path;
    EXPECT_NE(path.find(std::string("&") + c.dumps + "&platform=64&" + c.success + "&checksum="), std::string::npos)
        << path;
    const std::string expected = RunCommand("python3 -c \"import sys; sys.path.insert(0, '" + Support() +
                                     "'); from update_reply import fold; print('%08X' % fold(0x4B524E54, [" +
                                     c.numbers + "]))\"");
    // The checksum has to be the last field and eight digits wide, since the last eight characters
    // are compared.
    EXPECT_EQ(path.substr(path.size() - 8), expected) << path;
  }
}

TEST(UpdateVersions, LaterPartByPart) {
  using kordal::comms::IsLaterThanProgram;
  EXPECT_FALSE(IsLaterThanProgram({26, 9, 0, 133}));
  EXPECT_TRUE(IsLaterThanProgram({26, 9, 0, 134}));
  EXPECT_TRUE(IsLaterThanProgram({26, 9, 1, 0}));
  EXPECT_TRUE(IsLaterThanProgram({27, 0, 0, 0}));
  EXPECT_FALSE(IsLaterThanProgram({26, 8, 99, 999}));
  EXPECT_FALSE(IsLaterThanProgram({25, 99, 99, 999}));
}

class UpdateCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(peer_.Start());
    folder_ = kordal::test::UniqueTempPath("update_dumps");
    fs::create_directories(folder_);
    context_.access.server = {"localhost", peer_.good(), peer_.AuthorityFile()};
    context_.access.credentials = &credentials_;
    context_.access.proxyFor = [](const std::string&) { return std::string(); };
    // The registry work runs at once on the in-memory configuration, so a test can read the
    // results as soon as the check returns.
    context_.withRegistry = [this](const std::function<void(wxConfigBase&)>& work) {
      work(registry_);
      return true;
    };
    context_.dumpFolder = folder_.string();
    context_.popup = [this](const wxString& text) { shown_.push_back(text); };
    context_.crashSettingsChanged = [this] { ++reinstalled_; };
  }
  void TearDown() override { fs::remove_all(folder_); }
  // The reply has to be in place at the server before the check asks for it. Forgetting the
  // earlier messages first makes shown_ hold just those of this check.
  bool Check(const std::string& words, bool quiet = false) {
    shown_.clear();
    peer_.Command("reply /cgi-bin/update 200 " + Reply(words));
    return kordal::comms::CheckForUpdate(quiet, context_);
  }
  // A missing key reads as -1, the same mark the tables below use for a value that is not there.
  long Number(const char* key) {
    long value = -1;
    return registry_.Read(key, &value) ? value : -1;
  }

  WebPeer peer_;
  fs::path folder_;
  wxStringInputStream empty_{""};
  // Built from empty_, which therefore has to be declared before it.
  wxFileConfig registry_{empty_};
  kordal::comms::ProxyCredentials credentials_;
  kordal::comms::UpdateCheckContext context_;
  std::vector<wxString> shown_;
  int reinstalled_ = 0;
};

TEST_F(UpdateCheck, MessagesOfTheReplies) {
  // In these replies fields 20 to 23 carry the release named in the text: 27, 1, 0, 10 is shown as
  // 27.1, and with 2 in the third place as 27.1 Hotfix 2. Fields 0 to 3 do the same for the beta,
  // 26.9.0.140.
  const struct {
    const char* words;
    const char* message;
  } kCases[] = {
      {"8=26 9=9 10=0 11=133 20=27 21=1", "This is the latest version of KordalRT"},
      {"20=26 21=9 22=1 23=140", "There is a later hotfix available.\n\nLatest release is 26.9 Hotfix 1"},
      {"20=26 21=9 22=0 23=150",
       "This beta version of KordalRT has been replaced by a final release.\n\nLatest release is 26.9.0.150"},
      {"20=27 21=1 22=0 23=10",
       "There is a later version of KordalRT available.\n\nLatest release is 27.1\nCurrent version is 26.9"},
      {"20=27 21=1 22=2 23=10",
       "There is a later version of KordalRT available.\n\nLatest release is 27.1 Hotfix 2\nCurrent version is 26.9.0"},
      {"0=26 1=9 2=0 3=140 12=26 13=9 14=0 15=140",
       "There is a later beta version available.\n\nCurrent version is 26.9.0.133\nLatest version is 26.9.0.140"},
      {"", "This is the latest beta version of KordalRT"},
  };
  for (const auto& c : kCases) {
    ASSERT_TRUE(Check(c.words)) << c.words;
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0], c.message) << c.words;
  }
  EXPECT_NE(peer_.Log().find("KordalRT Update Service/1.3"), std::string::npos);
}

TEST_F(UpdateCheck, TheNIDriverLineNamesOnlyALaterDriver) {
  // Fields 16, 17 and 19 make up the offered driver, and a last part of 0 is left out of the text:
  // 20.7, but 20.7.3. An installed 21.0.0 is newer than 20.7, and without an installed driver
  // there is nothing to compare, so neither adds a line.
  const struct {
    std::optional<kordal::comms::DriverVersion> installed;
    const char* words;
    const char* appended;
  } kCases[] = {
      {kordal::comms::DriverVersion{20, 1, 0}, "8=26 9=9 11=133 16=20 17=7 19=0", "\n\nLater NI drivers are available (20.7)"},
      {kordal::comms::DriverVersion{20, 1, 0}, "8=26 9=9 11=133 16=20 17=7 19=3",
       "\n\nLater NI drivers are available (20.7.3)"},
      {kordal::comms::DriverVersion{21, 0, 0}, "8=26 9=9 11=133 16=20 17=7 19=0", ""},
      {std::nullopt, "8=26 9=9 11=133 16=20 17=7 19=0", ""},
  };
  for (const auto& c : kCases) {
    // The callback refers to the case of this pass, so it is set again before each check.
    context_.installedNIVersion = [&c] { return c.installed; };
    ASSERT_TRUE(Check(c.words));
    EXPECT_EQ(shown_.at(0), wxString("This is the latest version of KordalRT") + c.appended);
  }
}

TEST_F(UpdateCheck, ShortOrUnverifiedRepliesChangeNothing) {
  // Starting at 2 makes an accepted reply visible, because bit 0x02000000 lowers the value to 0,
  // as the last check of this test shows.
  registry_.Write("UploadCrashReports", 2L);
  // 103 bytes is one short of the 104 that are needed.
  for (const char* words : {"size=103 24=0x02000000", "bad 24=0x02000000"}) {
    EXPECT_FALSE(Check(words)) << words;
    EXPECT_TRUE(shown_.empty());
    EXPECT_EQ(Number("UploadCrashReports"), 2);
  }
  EXPECT_TRUE(Check("size=200 24=0x02000000")) << "the first 104 bytes count";
  EXPECT_EQ(Number("UploadCrashReports"), 0);
}

TEST_F(UpdateCheck, TheServiceMayNarrowButNeverWidenWhatIsCollected) {
  // A level is judged against the value held before the reply, not against one the same reply has
  // just written. With uploads at 2, bits 0x03000000 write 0 and then 1; measured against the new
  // 0, the 1 would be refused. The last column counts the calls of crashSettingsChanged: a change
  // of the upload level alone causes none, while writing CrashDumps does, even when it ends at the
  // value it had.
  const struct {
    long crash_dumps, upload, active;  // before (-1: missing)
    uint32_t bits;
    long crash_dumps_after, upload_after, active_after;
    int reinstalled;
  } kCases[] = {
      {2, 2, -1, 0x0C000000u, 2, 2, -1, 1},   // both levels allowed: the later write, 2, wins
      {1, 2, -1, 0x0C000000u, 1, 2, -1, 1},   // full dumps above the level in force: refused
      {0, 2, -1, 0x08000000u, 0, 2, -1, 0},   // no dumps stays no dumps
      {1, 1, -1, 0x00800000u, 1, 1, -1, 0},   // uploads without asking: refused
      {1, 2, -1, 0x03000000u, 1, 1, -1, 0},   // 0 then 1: the later, 1
      {1, 1, 42, 0x00600000u, 1, 1, -1, 1},   // 42 refused, the deletion applies
      {1, 1, -1, 0x00400000u, 1, 1, -1, 0},   // 42 refused
  };
  for (const auto& c : kCases) {
    // Values left by the previous case would otherwise set the limits for this one.
    registry_.DeleteAll();
    if (c.crash_dumps >= 0) registry_.Write("CrashDumps", c.crash_dumps);
    if (c.upload >= 0) registry_.Write("UploadCrashReports", c.upload);
    if (c.active >= 0) registry_.Write("ActiveDebugging", c.active);
    reinstalled_ = 0;
    char bits[32];
    std::snprintf(bits, sizeof bits, "24=0x%08X", c.bits);
    ASSERT_TRUE(Check(bits, true)) << bits;
    EXPECT_TRUE(shown_.empty()) << "quiet";
    EXPECT_EQ(Number("CrashDumps"), c.crash_dumps_after) << bits;
    EXPECT_EQ(Number("UploadCrashReports"), c.upload_after) << bits;
    EXPECT_EQ(Number("ActiveDebugging"), c.active_after) << bits;
    EXPECT_EQ(reinstalled_, c.reinstalled) << bits;
  }
}

TEST_F(UpdateCheck, PruningBitsAndTheDumpCountsOfTheQuery) {
  for (const char* name : {"KordalRT64_MiniDump_a.dmp.gz", "KordalRT64.exe.1.dmp", "KordalRT32_FullDump_b.dmp"})
    std::ofstream(folder_ / name) << "d";
  ASSERT_TRUE(Check("24=0x40000000", true));
  // The query counts the files as they were before the reply had two of them deleted.
  EXPECT_NE(peer_.Log().find("dumps=00010101"), std::string::npos);
  EXPECT_FALSE(fs::exists(folder_ / "KordalRT64_MiniDump_a.dmp.gz"));
  EXPECT_FALSE(fs::exists(folder_ / "KordalRT64.exe.1.dmp"));
  EXPECT_TRUE(fs::exists(folder_ / "KordalRT32_FullDump_b.dmp"));
  // A folder that does not exist gives unknown counts, FFFFFFFF, and not four zeros.
  context_.dumpFolder = (folder_ / "missing").string();
  ASSERT_TRUE(Check("", true));
  EXPECT_NE(peer_.Log().find("dumps=FFFFFFFF"), std::string::npos);
}

}  // namespace
