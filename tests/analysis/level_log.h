#pragma once
// Captures the analysis library's reports with their levels for a test; a fatal report
// throws FatalReport instead of ending the process. Restores the defaults afterwards.
#include <string>
#include <utility>
#include <vector>

#include "util/log.h"

struct FatalReport {
  int code;
};

class LevelLog {
 public:
  explicit LevelLog(int level = 60) : saved_level_(debug_level.load()) {
    debug_level = level;
    kordal::log::SetEntryHook([this](int at, const std::string& text) { reports.emplace_back(at, text); });
    kordal::log::SetBoxHook([this](const std::string& text, const std::string& caption) {
      reports.emplace_back(caption == kordal::log::kFatalCaption ? 20 : 30, text);
    });
    kordal::log::SetExitHook([](int code) { throw FatalReport{code}; });
  }
  ~LevelLog() {
    kordal::log::SetEntryHook(nullptr);
    kordal::log::SetBoxHook(nullptr);
    kordal::log::SetExitHook(nullptr);
    debug_level = saved_level_;
  }
  LevelLog(const LevelLog&) = delete;
  LevelLog& operator=(const LevelLog&) = delete;

  // Level of the first report that contains `part`, or 0.
  int LevelOf(const std::string& part) const {
    for (const auto& [level, text] : reports) {
      if (text.find(part) != std::string::npos) return level;
    }
    return 0;
  }
  bool Has(int level, const std::string& text) const {
    for (const auto& report : reports) {
      if (report.first == level && report.second == text) return true;
    }
    return false;
  }

  std::vector<std::pair<int, std::string>> reports;

 private:
  int saved_level_;
};
