#pragma once
// Serialises simulated keyboard and mouse input between test processes: ctest runs GUI
// tests in parallel on one X server, whose key state and pointer all of them share.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace kordal::test {

class InputLock {
 public:
  InputLock() : fd_(::open("/tmp/kordal_gui_input.lock", O_CREAT | O_RDWR, 0666)) {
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
  int fd_;
};

}  // namespace kordal::test
