#pragma once
// Captures the program's reports for a test: every report with its level, boxes (levels up
// to LOG_ERROR) and log entries alike. A fatal report throws FatalReport instead of ending
// the process. The debug level and the hooks are restored when the capture ends.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "util/log.h"

struct FatalReport {
  int code;
};

class LogCapture {
 public:
  explicit LogCapture(int level = LOG_DEBUG) : saved_level_(debug_level.load()) {
    debug_level = level;
    kordal::log::SetEntryHook([this](int at, const std::string& text) { Record(at, text); });
    kordal::log::SetBoxHook([this](const std::string& text, const std::string& caption) {
      Record(caption == kordal::log::kFatalCaption ? LOG_FATAL : LOG_ERROR, text);
    });
    kordal::log::SetExitHook([](int code) { throw FatalReport{code}; });
  }
  ~LogCapture() {
    kordal::log::SetEntryHook(nullptr);
    kordal::log::SetBoxHook(nullptr);
    kordal::log::SetExitHook(nullptr);
    debug_level = saved_level_;
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // Level of the first report that contains `part`, or 0.
  int LevelOf(const std::string& part) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& [level, text] : reports) {
      if (text.find(part) != std::string::npos) return level;
    }
    return 0;
  }
  bool Contains(const std::string& part) const { return LevelOf(part) != 0; }
  bool Has(int level, const std::string& text) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& report : reports) {
      if (report.first == level && report.second == text) return true;
    }
    return false;
  }
  // True when some report begins with `prefix`.
  bool StartsWith(const std::string& prefix) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& report : reports) {
      if (report.second.compare(0, prefix.size(), prefix) == 0) return true;
    }
    return false;
  }
  // The texts shown as boxes, and those written as log entries.
  std::vector<std::string> Boxes() const { return Texts(true); }
  std::vector<std::string> Entries() const { return Texts(false); }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    reports.clear();
  }

  // Every report in order; read it directly only while no other thread reports.
  std::vector<std::pair<int, std::string>> reports;

 private:
  // Reports may come from worker threads.
  void Record(int level, const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    reports.emplace_back(level, text);
  }
  std::vector<std::string> Texts(bool boxes) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> texts;
    for (const auto& [level, text] : reports) {
      if ((level <= LOG_ERROR) == boxes) texts.push_back(text);
    }
    return texts;
  }

  mutable std::mutex mutex_;
  int saved_level_;
};

// A test whose reports are captured from set-up to tear-down.
class LogCaptureTest : public ::testing::Test {
 protected:
  bool reported(const std::string& prefix) const { return log_.StartsWith(prefix); }

  LogCapture log_;
};
