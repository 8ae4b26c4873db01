#pragma once
// The XCP master made of scapy's XCP layer (tests/support/xcp_scapy_master.py) as a process
// beside the test: its output read line by line as it comes, its standard input a pipe the test
// closes to tell it to finish.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/build_paths.h"

extern char** environ;

namespace kordal::test {

// The exit status of a master that finds no scapy module.
inline constexpr int kScapyMissing = 77;

class ScapyMaster {
 public:
  explicit ScapyMaster(const std::vector<std::string>& arguments) {
    std::vector<std::string> words = {"/usr/bin/python3",
                                      std::string(KORDAL_SOURCE_DIR) + "/tests/support/xcp_scapy_master.py"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    int output[2], input[2];
    if (pipe(output) != 0) return;
    if (pipe(input) != 0) {
      close(output[0]);
      close(output[1]);
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    posix_spawn_file_actions_addclose(&actions, input[1]);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(output[1]);
    close(input[0]);
    output_ = fdopen(output[0], "r");
    input_ = input[1];
  }
  ~ScapyMaster() { Finish(); }
  ScapyMaster(const ScapyMaster&) = delete;
  ScapyMaster& operator=(const ScapyMaster&) = delete;

  // The next line it printed, without its line end; "" once it ended.
  std::string Line() {
    char buffer[65536];
    if (!output_ || !std::fgets(buffer, sizeof buffer, output_)) return "";
    std::string line(buffer);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    all_ += line + "\n";
    return line;
  }
  // Its standard input ends: a master that waits for it finishes.
  void CloseInput() {
    if (input_ >= 0) close(input_);
    input_ = -1;
  }
  // Everything it printed (the rest read to its end) and its exit status.
  std::string Finish(int* status = nullptr) {
    CloseInput();
    while (!Line().empty()) {
    }
    if (output_) std::fclose(output_);
    output_ = nullptr;
    int wait_status = 0;
    if (pid_ > 0 && waitpid(pid_, &wait_status, 0) == pid_)
      exit_ = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
    pid_ = -1;
    if (status) *status = exit_;
    return all_;
  }

 private:
  pid_t pid_ = -1;
  std::FILE* output_ = nullptr;
  int input_ = -1;
  std::string all_;
  int exit_ = -1;
};

// Whether /usr/bin/python3 has scapy's XCP layer.
inline bool ScapyInstalled() {
  int status = -1;
  ScapyMaster({"probe"}).Finish(&status);
  return status != kScapyMissing;
}

}  // namespace kordal::test
