#pragma once
// A private D-Bus with a stand-in for logind's Inhibit call, for the keep-awake tests: a
// dbus-daemon of its own (started here, ended with the object) and a thread that owns the
// name org.freedesktop.login1 on it and answers Inhibit with one end of a pipe. The other end
// stays here, so the test sees whether the caller still holds the inhibitor: the pipe reports
// its end only once every copy of the handed-out descriptor has been closed.
//
// Usable() is false where dbus-daemon cannot be started; the tests then skip.
// dbus-daemon comes from the package of that name, which scripts/setup installs.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class FakeLogind {
 public:
  // `answering` false: the bus alone, with nobody on logind's name.
  explicit FakeLogind(bool answering = true) {
    if (!StartDaemon() || (answering && !Serve())) Stop();
    if (!answering && daemon_ > 0) serving_ = true;
  }
  ~FakeLogind() { Stop(); }
  FakeLogind(const FakeLogind&) = delete;
  FakeLogind& operator=(const FakeLogind&) = delete;

  bool Usable() const { return serving_; }
  const std::string& Address() const { return address_; }

  // The Inhibit calls answered so far, each as "what|who|why|mode".
  std::vector<std::string> Calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  // Whether the last inhibitor handed out is still held by the caller.
  bool Held() { return !Released(0); }
  // Waits at most `ms` for the last inhibitor to be released: the bus daemon and the
  // libraries drop their passing copies of the descriptor a moment after the reply.
  bool Released(int ms) {
    std::lock_guard lock(mutex_);
    if (kept_ < 0) return true;
    pollfd ends{kept_, POLLIN, 0};
    // A held pipe has neither data nor its end.
    return ::poll(&ends, 1, ms) == 1;
  }

 private:
  bool StartDaemon() {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return false;
    daemon_ = ::fork();
    if (daemon_ == 0) {
      ::dup2(out[1], 1);
      ::execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1",
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    char buffer[512];
    std::string line;
    for (ssize_t n; line.find('\n') == std::string::npos && (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
      line.append(buffer, static_cast<size_t>(n));
    ::close(out[0]);
    if (daemon_ < 0 || line.find('\n') == std::string::npos) return false;
    address_ = line.substr(0, line.find('\n'));
    return true;
  }

  static int OnInhibit(sd_bus_message* call, void* self, sd_bus_error*) {
    auto* fake = static_cast<FakeLogind*>(self);
    const char *what = nullptr, *who = nullptr, *why = nullptr, *mode = nullptr;
    if (sd_bus_message_read(call, "ssss", &what, &who, &why, &mode) < 0) return -EINVAL;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return -errno;
    {
      std::lock_guard lock(fake->mutex_);
      fake->calls_.push_back(std::string(what) + "|" + who + "|" + why + "|" + mode);
      if (fake->kept_ >= 0) ::close(fake->kept_);
      fake->kept_ = ends[0];
    }
    // The reply carries its own copy; this one goes with the call.
    const int sent = sd_bus_reply_method_return(call, "h", ends[1]);
    ::close(ends[1]);
    return sent;
  }

  bool Serve() {
    if (sd_bus_new(&bus_) < 0 || sd_bus_set_address(bus_, address_.c_str()) < 0 || sd_bus_set_bus_client(bus_, 1) < 0 ||
        sd_bus_negotiate_fds(bus_, 1) < 0 || sd_bus_start(bus_) < 0)
      return false;
    static const sd_bus_vtable kManager[] = {
        SD_BUS_VTABLE_START(0), SD_BUS_METHOD("Inhibit", "ssss", "h", OnInhibit, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_VTABLE_END};
    if (sd_bus_add_object_vtable(bus_, nullptr, "/org/freedesktop/login1", "org.freedesktop.login1.Manager", kManager,
                                 this) < 0 ||
        sd_bus_request_name(bus_, "org.freedesktop.login1", 0) < 0)
      return false;
    wake_ = ::eventfd(0, EFD_CLOEXEC);
    if (wake_ < 0) return false;
    serving_ = true;
    thread_ = std::thread([this] { Loop(); });
    return true;
  }

  // Answers calls until woken to stop; it sleeps in poll on the bus and the wake-up.
  void Loop() {
    while (!stop_.load()) {
      while (sd_bus_process(bus_, nullptr) > 0) {
      }
      pollfd fds[2] = {{sd_bus_get_fd(bus_), static_cast<short>(sd_bus_get_events(bus_)), 0}, {wake_, POLLIN, 0}};
      ::poll(fds, 2, -1);
    }
  }

  void Stop() {
    if (thread_.joinable()) {
      stop_.store(true);
      const uint64_t one = 1;
      (void)!::write(wake_, &one, sizeof one);
      thread_.join();
    }
    if (bus_) bus_ = sd_bus_flush_close_unref(bus_);
    if (wake_ >= 0) ::close(wake_);
    wake_ = -1;
    if (kept_ >= 0) ::close(kept_);
    kept_ = -1;
    if (daemon_ > 0) {
      ::kill(daemon_, SIGTERM);
      ::waitpid(daemon_, nullptr, 0);
    }
    daemon_ = -1;
    serving_ = false;
  }

  pid_t daemon_ = -1;
  std::string address_;
  sd_bus* bus_ = nullptr;
  int wake_ = -1;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  bool serving_ = false;
  std::mutex mutex_;
  std::vector<std::string> calls_;
  int kept_ = -1;
};
