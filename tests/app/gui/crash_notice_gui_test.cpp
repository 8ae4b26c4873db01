// The crash notice program on a real display: started as the crash handler starts it, it shows
// a box captioned "KordalRT Crash Reporter" with the text it was given. The box is found among
// the X server's windows by its title (other test programs share the server), and the program
// is ended by its process id.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "app/shared/crash_handler.h"
#include "tests/support/build_paths.h"

namespace {

namespace fs = std::filesystem;

// The output of a shell command.
std::string RunCommand(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    std::array<char, 4096> buffer;
    size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
    ::pclose(pipe);
  }
  return out;
}

// The id of the mapped window with this exact title, or empty.
std::string FindWindow(const std::string& title) {
  const std::string tree = RunCommand("xwininfo -root -tree 2>/dev/null");
  const std::string needle = "\"" + title + "\"";
  for (size_t at = tree.find(needle); at != std::string::npos; at = tree.find(needle, at + 1)) {
    const size_t line = tree.rfind('\n', at) + 1;
    const size_t id_start = tree.find("0x", line);
    if (id_start == std::string::npos || id_start > at) continue;
    const std::string id = tree.substr(id_start, tree.find(' ', id_start) - id_start);
    if (RunCommand("xwininfo -id " + id + " 2>/dev/null").find("IsViewable") != std::string::npos) return id;
  }
  return std::string();
}

TEST(CrashNotice, ShowsTheBoxWithTheCaptionItWasGiven) {
  const std::string program = std::string(KORDAL_BINARY_DIR) + "/app/" + kordal::app::kCrashNoticeProgram;
  ASSERT_TRUE(fs::exists(program)) << program;
  // A caption of this run alone, so that no other program's box is taken for it.
  const std::string caption = std::string(kordal::app::kCrashNoticeCaption) + " " + std::to_string(::getpid());
  const pid_t notice = ::fork();
  if (notice == 0) {
    ::execl(program.c_str(), program.c_str(), caption.c_str(), kordal::app::kCrashNoticeText, nullptr);
    ::_exit(127);
  }
  ASSERT_GT(notice, 0);
  std::string window;
  for (int i = 0; i < 100 && window.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    window = FindWindow(caption);
  }
  EXPECT_FALSE(window.empty()) << "no window titled " << caption;
  int status = 0;
  EXPECT_EQ(::waitpid(notice, &status, WNOHANG), 0) << "the notice ended before its box was closed";
  ::kill(notice, SIGTERM);
  ::waitpid(notice, &status, 0);
}

}  // namespace
