#pragma once
// A time zone for the length of a test: sets TZ (a POSIX rule such as "UTC" or
// "CET-1CEST,M3.5.0,M10.5.0/3") and puts back what the process had when it ends.
#include <cstdlib>
#include <ctime>
#include <string>

class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* rule) {
    const char* tz = std::getenv("TZ");
    had_tz_ = tz != nullptr;
    saved_tz_ = tz ? tz : "";
    setenv("TZ", rule, 1);
    tzset();
  }
  ~ScopedTimeZone() {
    if (had_tz_)
      setenv("TZ", saved_tz_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  std::string saved_tz_;
  bool had_tz_ = false;
};
