// The crash handler: report names from the clock (dates checked against Python's calendar),
// the cut at 259 characters, installing and removing, the debugger test, and real crashes in
// forked children: the report file with its mode and contents, the notice helper's start, and
// the default action that ends the child.
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/crash/crash_signals.h"

namespace {

namespace fs = std::filesystem;
using kordal::crash::CrashSettings;

constexpr uint32_t kVersion[4] = {26, 9, 0, 133};
// 2026-12-31 23:59:59 UTC.
constexpr time_t kNewYearsEve = 1798761599;

time_t NewYearsEve() { return kNewYearsEve; }

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class CrashSignals : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("kordal_crash_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    // The notice helper stands in for the message box: it writes its two arguments down.
    notice_ = folder_ / "notice.sh";
    std::ofstream script(notice_);
    script << "#!/bin/sh\nprintf '%s\\n%s\\n' \"$1\" \"$2\" > \"$(dirname \"$0\")/notice.tmp\"\n"
           << "mv \"$(dirname \"$0\")/notice.tmp\" \"$(dirname \"$0\")/notice.txt\"\n";
    script.close();
    fs::permissions(notice_, fs::perms::owner_all);
  }
  void TearDown() override {
    kordal::crash::Remove();
    fs::remove_all(folder_);
  }

  CrashSettings Settings(int level) const {
    CrashSettings settings;
    settings.level = level;
    settings.folder = folder_.string();
    for (int i = 0; i < 4; ++i) settings.version[i] = kVersion[i];
    settings.notice_program = notice_.string();
    settings.notice_caption = "KordalRT Crash Reporter";
    settings.notice_text = "KordalRT has exited due to an internal error.";
    settings.clock = NewYearsEve;
    return settings;
  }

  // Runs `crash` in a child with the handler installed; the child's wait status.
  static int CrashInChild(const CrashSettings& settings, const std::function<void()>& crash) {
    const pid_t child = ::fork();
    if (child == 0) {
      // No core files from the tests' own crashes.
      ::prctl(PR_SET_DUMPABLE, 0);
      if (!kordal::crash::Install(settings)) ::_exit(3);
      crash();
      ::_exit(4);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
  }

  // The helper runs on after the crashed child has gone: wait for its file.
  std::string WaitForNotice() const {
    const fs::path done = folder_ / "notice.txt";
    for (int i = 0; i < 500 && !fs::exists(done); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return fs::exists(done) ? ReadFile(done) : std::string("<no notice>");
  }

  fs::path folder_;
  fs::path notice_;
};

// Thrown from below a noexcept frame, so that std::terminate runs rather than a test's catch.
[[gnu::noinline]] void ThrowLost() { throw std::runtime_error("lost"); }

// A real fault: the undefined-behaviour sanitizer, which would stop at the null store and end
// the child with its own exit status, is left out of this one function.
__attribute__((no_sanitize("undefined"), noinline)) void WriteThroughNull() {
  volatile int* volatile target = nullptr;
  *target = 1;
}

TEST(ReportName, FollowsTheClockInUtcAndTheVersion) {
  struct Case {
    time_t when;
    int level;
    const char* name;
  } cases[] = {
      {1798761599, 1, "/d/KordalRT64_MiniDump_20261231_235959_26-9-0-133.dmp"},
      {1798761599, 2, "/d/KordalRT64_FullDump_20261231_235959_26-9-0-133.dmp"},
      {951825600, 1, "/d/KordalRT64_MiniDump_20000229_120000_26-9-0-133.dmp"},
      {946684799, 1, "/d/KordalRT64_MiniDump_19991231_235959_26-9-0-133.dmp"},
      {0, 1, "/d/KordalRT64_MiniDump_19700101_000000_26-9-0-133.dmp"},
      {2147483648, 7, "/d/KordalRT64_MiniDump_20380119_031408_26-9-0-133.dmp"},
  };
  for (const Case& c : cases) {
    char name[kordal::crash::kMaxReportName + 1];
    const size_t length = kordal::crash::FormatReportName(name, "/d", c.level, c.when, kVersion);
    EXPECT_STREQ(name, c.name) << c.when;
    EXPECT_EQ(length, std::string(c.name).size());
  }
}

TEST(ReportName, LongerThan259CharactersIsCut) {
  const std::string folder = "/" + std::string(300, 'f');
  char name[kordal::crash::kMaxReportName + 1];
  const size_t length = kordal::crash::FormatReportName(name, folder.c_str(), 1, kNewYearsEve, kVersion);
  EXPECT_EQ(length, 259u);
  EXPECT_EQ(std::string(name), folder.substr(0, 259));
  // One short of the limit still ends with the extension.
  const std::string fits = "/" + std::string(259 - 1 - 55, 'g');
  kordal::crash::FormatReportName(name, fits.c_str(), 1, kNewYearsEve, kVersion);
  EXPECT_EQ(std::string(name), fits + "/KordalRT64_MiniDump_20261231_235959_26-9-0-133.dmp");
}

TEST_F(CrashSignals, InstallSetsTheHandlersAndRemoveGivesTheOldOnesBack) {
  struct sigaction before {};
  sigaction(SIGSEGV, nullptr, &before);
  EXPECT_FALSE(kordal::crash::Install(Settings(0)));
  EXPECT_FALSE(kordal::crash::Install(Settings(3)));
  EXPECT_EQ(kordal::crash::InstalledLevel(), 0);
  ASSERT_TRUE(kordal::crash::Install(Settings(1)));
  EXPECT_EQ(kordal::crash::InstalledLevel(), 1);
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
    struct sigaction now {};
    sigaction(sig, nullptr, &now);
    EXPECT_TRUE(now.sa_flags & SA_SIGINFO) << sig;
    EXPECT_TRUE(now.sa_flags & SA_ONSTACK) << sig;
  }
  stack_t stack{};
  sigaltstack(nullptr, &stack);
  EXPECT_FALSE(stack.ss_flags & SS_DISABLE);
  // Installing again changes the level, and Remove still restores the first state.
  ASSERT_TRUE(kordal::crash::Install(Settings(2)));
  EXPECT_EQ(kordal::crash::InstalledLevel(), 2);
  kordal::crash::Remove();
  EXPECT_EQ(kordal::crash::InstalledLevel(), 0);
  struct sigaction after {};
  sigaction(SIGSEGV, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

TEST_F(CrashSignals, DebuggerIsSeenThroughTheTracerPid) {
  EXPECT_FALSE(kordal::crash::IsDebuggerPresent());
  const pid_t child = ::fork();
  if (child == 0) {
    // The parent becomes the tracer; nothing here stops the child, so it is never waited on.
    if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(2);
    ::_exit(kordal::crash::IsDebuggerPresent() ? 1 : 0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "ptrace is not allowed here";
  EXPECT_EQ(WEXITSTATUS(status), 1);
}

TEST_F(CrashSignals, SegmentationFaultLeavesAMiniReportAndStartsTheNotice) {
  const int status = CrashInChild(Settings(1), WriteThroughNull);
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
  const fs::path report = folder_ / "KordalRT64_MiniDump_20261231_235959_26-9-0-133.dmp";
  ASSERT_TRUE(fs::exists(report));
  struct stat info {};
  ASSERT_EQ(::stat(report.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  const std::string text = ReadFile(report);
  EXPECT_NE(text.find("Version: 26.9.0.133"), std::string::npos);
  EXPECT_NE(text.find("Time: 2026-12-31 23:59:59 UTC"), std::string::npos);
  EXPECT_NE(text.find("Signal: 11 (SIGSEGV) code 1 address 0x0000000000000000"), std::string::npos) << text;
  EXPECT_NE(text.find("Registers:"), std::string::npos);
  EXPECT_NE(text.find("Call stack:"), std::string::npos);
  EXPECT_NE(text.find("Stack memory:"), std::string::npos);
  EXPECT_NE(text.find("Memory map:"), std::string::npos);
  EXPECT_NE(text.find("[stack]"), std::string::npos);  // a line of /proc/self/maps
  EXPECT_EQ(WaitForNotice(), "KordalRT Crash Reporter\nKordalRT has exited due to an internal error.\n");
  EXPECT_FALSE(fs::exists(folder_ / "KordalRT64_FullDump_20261231_235959_26-9-0-133.dmp"));
}

// Recursion deeper than any thread's stack, which the compiler cannot turn into a loop.
volatile int depth_limit = 1 << 30;
[[gnu::noinline]] int Recurse(int depth) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  return depth < depth_limit ? Recurse(depth + 1) + frame[0] : frame[0];
}

TEST_F(CrashSignals, AWorkersStackOverflowLeavesAReportOnItsOwnSignalStack) {
  const int status = CrashInChild(Settings(1), [] {
    std::thread([] {
      if (!kordal::crash::PrepareThread()) ::_exit(5);
      Recurse(0);
    }).join();
  });
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
  const std::string text = ReadFile(folder_ / "KordalRT64_MiniDump_20261231_235959_26-9-0-133.dmp");
  EXPECT_NE(text.find("(SIGSEGV)"), std::string::npos) << text.substr(0, 200);
  EXPECT_NE(WaitForNotice(), "<no notice>");
}

TEST_F(CrashSignals, UncaughtExceptionAtLevelTwoLeavesAFullReportNamingIt) {
  const int status = CrashInChild(Settings(2), []() noexcept { ThrowLost(); });
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGABRT);
  const std::string text = ReadFile(folder_ / "KordalRT64_FullDump_20261231_235959_26-9-0-133.dmp");
  EXPECT_NE(text.find("(SIGABRT)"), std::string::npos) << text;
  EXPECT_NE(text.find("Reason: std::terminate, uncaught exception of type std::runtime_error"), std::string::npos);
  EXPECT_NE(WaitForNotice(), "<no notice>");
}

TEST_F(CrashSignals, ReportOfTheSameSecondReplacesTheEarlierAndIsPrivate) {
  const fs::path report = folder_ / "KordalRT64_MiniDump_20261231_235959_26-9-0-133.dmp";
  {
    std::ofstream old(report);
    old << std::string(100000, 'x');
  }
  fs::permissions(report,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  CrashSettings settings = Settings(1);
  settings.notice_program.clear();
  const int status = CrashInChild(settings, [] { std::raise(SIGFPE); });
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGFPE);
  const std::string text = ReadFile(report);
  EXPECT_EQ(text.find('x' + std::string(99, 'x')), std::string::npos);
  EXPECT_NE(text.find("(SIGFPE)"), std::string::npos);
  struct stat info {};
  ASSERT_EQ(::stat(report.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(CrashSignals, MissingFolderLeavesNoReportButTheNoticeStillShows) {
  CrashSettings settings = Settings(1);
  settings.folder = (folder_ / "absent").string();
  const int status = CrashInChild(settings, [] { std::raise(SIGBUS); });
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGBUS);
  EXPECT_FALSE(fs::exists(folder_ / "absent"));
  EXPECT_NE(WaitForNotice(), "<no notice>");
}

TEST_F(CrashSignals, RemovedHandlerTakesTheDefaultPath) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::prctl(PR_SET_DUMPABLE, 0);
    // The removal gives back what was there before, which under a sanitizer is the
    // sanitizer's own handler: the child starts from the default, as a plain program does.
    std::signal(SIGSEGV, SIG_DFL);
    if (!kordal::crash::Install(Settings(1))) ::_exit(3);
    kordal::crash::Remove();
    WriteThroughNull();
    ::_exit(4);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
  EXPECT_FALSE(fs::exists(folder_ / "KordalRT64_MiniDump_20261231_235959_26-9-0-133.dmp"));
  EXPECT_FALSE(fs::exists(folder_ / "notice.txt"));
}

}  // namespace
