#pragma once
// The Python loopback web peer (tests/support/web_peer.py): HTTPS servers with a throwaway
// certificate authority and a CONNECT proxy on 127.0.0.1, steered over its standard input.
// Start makes the peer's work folder and waits for its ports; the object ends the peer.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>

#include "tests/support/build_paths.h"
#include "tests/support/temp_path.h"

extern char** environ;

class WebPeer {
 public:
  WebPeer() = default;
  WebPeer(const WebPeer&) = delete;
  WebPeer& operator=(const WebPeer&) = delete;
  ~WebPeer() {
    if (pid_ > 0) {
      Command("quit", false);
      fclose(to_);
      fclose(from_);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
    std::error_code error;
    std::filesystem::remove_all(work_, error);
  }

  // False (with a test failure) when the peer cannot be started.
  bool Start() {
    work_ = kordal::test::UniqueTempPath("web_peer");
    std::filesystem::create_directories(work_);
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string script = std::string(KORDAL_SOURCE_DIR) + "/tests/support/web_peer.py";
    const std::string work = work_.string();
    char* argv[] = {const_cast<char*>("python3"), const_cast<char*>(script.c_str()), const_cast<char*>(work.c_str()),
                    nullptr};
    const int spawned = posix_spawnp(&pid_, "python3", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    if (spawned != 0) {
      pid_ = -1;
      ADD_FAILURE() << "python3 could not be started";
      return false;
    }
    to_ = fdopen(in[1], "w");
    from_ = fdopen(out[0], "r");
    const std::string ports = ReadLine();
    good_ = Port(ports, "good");
    wrong_host_ = Port(ports, "wronghost");
    unknown_ = Port(ports, "unknown");
    proxy_ = Port(ports, "proxy");
    if (!good_ || !proxy_) ADD_FAILURE() << "the web peer did not start: " << ports;
    return good_ && proxy_;
  }

  // Sends one command line and returns the peer's one-line answer.
  std::string Command(const std::string& line, bool answered = true) {
    std::fprintf(to_, "%s\n", line.c_str());
    std::fflush(to_);
    return answered ? ReadLine() : "";
  }
  // Every request seen since the last call, as the peer's JSON list.
  std::string Log() { return Command("log"); }

  std::string AuthorityFile() const { return (work_ / "ca.pem").string(); }
  long good() const { return good_; }
  long wrongHost() const { return wrong_host_; }
  long unknown() const { return unknown_; }
  std::string ProxyName() const { return "http://127.0.0.1:" + std::to_string(proxy_); }
  std::string Url(long port, const std::string& path) const {
    return "https://localhost:" + std::to_string(port) + path;
  }

 private:
  std::string ReadLine() {
    std::string line;
    char buffer[65536];
    while (std::fgets(buffer, sizeof buffer, from_)) {
      line += buffer;
      if (!line.empty() && line.back() == '\n') break;
    }
    return line;
  }
  static long Port(const std::string& json, const std::string& name) {
    std::smatch m;
    return std::regex_search(json, m, std::regex("\"" + name + "\": (\\d+)")) ? std::stol(m[1]) : 0;
  }

  std::filesystem::path work_;
  pid_t pid_ = -1;
  FILE* to_ = nullptr;
  FILE* from_ = nullptr;
  long good_ = 0, wrong_host_ = 0, unknown_ = 0, proxy_ = 0;
};
