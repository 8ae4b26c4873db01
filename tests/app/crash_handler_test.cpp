// The crash-dump level from the registry as a table, and what InstallCrashHandler installs
// for it: nothing at level 0 or under a debugger (a handler set before is withdrawn).
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/fileconf.h>

#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "app/shared/crash_handler.h"
#include "app/shared/startup_settings.h"
#include "platform/crash/crash_signals.h"

namespace {

namespace fs = std::filesystem;

class CrashHandlerLevel : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = fs::temp_directory_path() / ("kordal_crash_level_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(home_);
    fs::create_directories(home_);
    kordal::app::SetRegistryFile((home_ / "KordalRT.conf").string());
  }
  void TearDown() override {
    remove_crash_handler();
    kordal::app::SetRegistryFile("");
    fs::remove_all(home_);
  }
  // Replaces the registry's values with these.
  void Registry(const std::map<std::string, std::string>& values) {
    auto registry = kordal::app::OpenRegistry();
    registry->DeleteAll();
    for (const auto& [key, value] : values) registry->Write(wxString(key), wxString(value));
    registry->Flush();
  }
  fs::path home_;
};

TEST_F(CrashHandlerLevel, FollowsCrashDumpsThenExtendedMiniDumpsThenActiveDebugging) {
  const std::string code = std::to_string(kordal::app::kActiveDebuggingCode);
  const std::string other = std::to_string(kordal::app::kActiveDebuggingCode + 1);
  struct Case {
    std::map<std::string, std::string> values;
    int level;
  } cases[] = {
      {{}, 1},
      {{{"CrashDumps", "0"}}, 0},
      {{{"CrashDumps", "1"}}, 1},
      {{{"CrashDumps", "2"}}, 2},
      {{{"CrashDumps", "7"}}, 1},
      {{{"CrashDumps", "-1"}}, 1},
      {{{"CrashDumps", "0"}, {"ExtendedMiniDumps", "1"}, {"ActiveDebugging", code}}, 0},
      {{{"ExtendedMiniDumps", "1"}}, 2},
      {{{"ExtendedMiniDumps", "1"}, {"ActiveDebugging", other}}, 2},
      {{{"ExtendedMiniDumps", "0"}, {"ActiveDebugging", code}}, 1},
      {{{"ExtendedMiniDumps", "0"}}, 1},
      {{{"ActiveDebugging", code}}, 2},
      {{{"ActiveDebugging", other}}, 1},
      {{{"ActiveDebugging", "0"}}, 1},
  };
  for (const Case& c : cases) {
    Registry(c.values);
    std::string label;
    for (const auto& [key, value] : c.values) label += key + "=" + value + " ";
    EXPECT_EQ(ReadCrashDumpLevel(), c.level) << label;
    InstallCrashHandler();
    EXPECT_EQ(kordal::crash::InstalledLevel(), c.level) << label;
  }
}

TEST_F(CrashHandlerLevel, RemoveWithdrawsAndInstallingAgainTakesTheNewLevel) {
  Registry({{"CrashDumps", "1"}});
  InstallCrashHandler();
  EXPECT_EQ(kordal::crash::InstalledLevel(), 1);
  remove_crash_handler();
  EXPECT_EQ(kordal::crash::InstalledLevel(), 0);
  Registry({{"CrashDumps", "2"}});
  InstallCrashHandler();
  EXPECT_EQ(kordal::crash::InstalledLevel(), 2);
}

TEST_F(CrashHandlerLevel, UnderADebuggerNothingIsInstalledAndAnEarlierHandlerGoes) {
  Registry({{"CrashDumps", "2"}});
  const pid_t child = ::fork();
  if (child == 0) {
    InstallCrashHandler();
    if (kordal::crash::InstalledLevel() != 2) ::_exit(3);
    if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(2);
    InstallCrashHandler();
    ::_exit(kordal::crash::InstalledLevel());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "ptrace is not allowed here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A real fault: the undefined-behaviour sanitizer, which would stop at the null store and end
// the child with its own exit status, is left out of this one function.
__attribute__((no_sanitize("undefined"), noinline)) void WriteThroughNull() {
  volatile int* volatile target = nullptr;
  *target = 1;
}

TEST_F(CrashHandlerLevel, CrashLeavesAPrivateMiniReportInTheApplicationDataFolder) {
  Registry({{"CrashDumps", "1"}});
  const fs::path data = home_ / "data";
  const fs::path folder = data / "Meridel" / "KordalRT";
  fs::create_directories(folder);
  const pid_t child = ::fork();
  if (child == 0) {
    ::prctl(PR_SET_DUMPABLE, 0);
    // Without an application object the handler takes this user's folders.
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    InstallCrashHandler();
    WriteThroughNull();
    ::_exit(4);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
  std::vector<fs::path> reports;
  for (const auto& entry : fs::directory_iterator(folder)) reports.push_back(entry.path());
  ASSERT_EQ(reports.size(), 1u);
  const std::string name = reports[0].filename().string();
  EXPECT_TRUE(std::regex_match(name, std::regex(R"(KordalRT64_MiniDump_\d{8}_\d{6}_26-9-0-133\.dmp)"))) << name;
  EXPECT_EQ(fs::status(reports[0]).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

}  // namespace
