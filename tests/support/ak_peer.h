#pragma once
// The Python far end of an AK link (tests/support/ak_peer.py) on loopback TCP: Start binds
// 127.0.0.1 on a port the system chooses, starts the peer with its steps and accepts its
// connection; the test then works on socket(); Finish closes the program's end, waits for
// the peer and returns what it printed.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "comms/socket.h"
#include "tests/support/build_paths.h"

extern char** environ;

class AkPeer {
 public:
  AkPeer() = default;
  AkPeer(const AkPeer&) = delete;
  AkPeer& operator=(const AkPeer&) = delete;
  ~AkPeer() {
    if (pid_ > 0) Finish();
  }

  // False (with a test failure) when the listener, the peer or the connection fails.
  bool Start(const std::vector<std::string>& steps) {
    std::string error;
    listener_ = kordal::comms::TcpListener::Bind("127.0.0.1", 0, &error);
    if (!listener_) {
      ADD_FAILURE() << "no listener: " << error;
      return false;
    }
    std::vector<std::string> words = {"python3", std::string(KORDAL_SOURCE_DIR) + "/tests/support/ak_peer.py",
                                      std::to_string(listener_->Port())};
    words.insert(words.end(), steps.begin(), steps.end());
    if (!Spawn(words)) return false;
    socket_ = listener_->Accept(30000);
    if (!socket_) ADD_FAILURE() << "the peer did not connect";
    return socket_ != nullptr;
  }
  kordal::comms::TcpSocket* socket() { return socket_.get(); }

  // Closes the program's end, then returns the peer's output; `status` its exit status.
  std::string Finish(int* status = nullptr) {
    socket_.reset();
    if (pid_ <= 0) return "";
    std::string output;
    char buffer[4096];
    ssize_t got;
    while ((got = read(output_, buffer, sizeof buffer)) > 0) output.append(buffer, std::size_t(got));
    close(output_);
    int wait_status = 0;
    waitpid(pid_, &wait_status, 0);
    pid_ = -1;
    if (status) *status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
    return output;
  }

 private:
  bool Spawn(const std::vector<std::string>& words) {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) {
      ADD_FAILURE() << "no pipe";
      return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
    std::vector<char*> argv;
    for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    const int failed = posix_spawnp(&pid_, "python3", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_ends[1]);
    output_ = pipe_ends[0];
    if (failed != 0) {
      ADD_FAILURE() << "python3 could not be started";
      pid_ = -1;
      return false;
    }
    return true;
  }

  std::unique_ptr<kordal::comms::TcpListener> listener_;
  std::unique_ptr<kordal::comms::TcpSocket> socket_;
  pid_t pid_ = -1;
  int output_ = -1;
};
