#pragma once
// The Python far end of an AK link (tests/support/ak_peer.py) on loopback TCP: Start binds
// 127.0.0.1 on a port the system chooses, starts the peer with its steps and accepts its
// connection; the test then works on socket(); Finish closes the program's end, waits for
// the peer and returns what it printed. Connect starts the peer against a server of the
// program's own instead (the AK server), and Finish then only collects the output.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "comms/ak_frames.h"
#include "comms/socket.h"
#include "tests/support/build_paths.h"

extern char** environ;

// A loopback port that nothing listens on just now.
inline uint16_t FreeLoopbackPort() {
  std::string error;
  auto listener = kordal::comms::TcpListener::Bind("127.0.0.1", 0, &error);
  return listener ? listener->Port() : 0;
}

// Sends one AK request and returns its reply: code, blank and the rest ("<none>" without one).
inline std::string AskOverAK(kordal::comms::StreamSocket* socket, const std::string& command) {
  if (!kordal::comms::ak_send(socket, command)) return "<none>";
  std::string code, rest;
  if (!kordal::comms::ak_read(socket, &code, &rest, 20000)) return "<none>";
  return rest.empty() ? code : code + " " + rest;
}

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
  // Starts the peer against a listening port of the program's; false (with a failure) when it
  // cannot be started.
  bool Connect(uint16_t port, const std::vector<std::string>& steps) {
    std::vector<std::string> words = {"python3", std::string(KORDAL_SOURCE_DIR) + "/tests/support/ak_peer.py",
                                      std::to_string(port)};
    words.insert(words.end(), steps.begin(), steps.end());
    return Spawn(words);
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
