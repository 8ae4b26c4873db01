#pragma once
// Serialises simulated keyboard and mouse input between test processes: ctest runs GUI
// tests in parallel on one X server, whose key state and pointer all of them share. The lock
// is per display, so test runs on other X servers never wait for each other.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace kordal::test {

class InputLock {
 public:
  InputLock() : fd_(::open(Path().c_str(), O_CREAT | O_RDWR, 0666)) {
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~InputLock() {
    if (fd_ >= 0) {
      ::flock(fd_, LOCK_UN);
      ::close(fd_);
    }
  }
  InputLock(const InputLock&) = delete;
  InputLock& operator=(const InputLock&) = delete;

 private:
  static std::string Path() {
    const char* display = std::getenv("DISPLAY");
    std::string name = display ? display : "";
    for (char& c : name)
      if (c == '/' || c == ':') c = '_';
    return "/tmp/kordal_gui_input" + name + ".lock";
  }

  int fd_;
};

}  // namespace kordal::test
