#pragma once
// Helpers of the analysis library's tests.
#include <memory>
#include <string>
#include <vector>

#include "analysis/filedata.h"
#include "util/log.h"

// A FileData that is released and freed with its owner.
struct FileDataDeleter {
  void operator()(FileData* file) const {
    Release_FileData(file);
    Free_Buffer(&file);
  }
};
using FilePtr = std::unique_ptr<FileData, FileDataDeleter>;

// Captures the analysis library's reports for a test and restores the defaults afterwards.
class LogCapture {
 public:
  explicit LogCapture(int level = 60) : saved_level_(debug_level.load()) {
    debug_level = level;
    kordal::log::SetBoxHook([this](const std::string& text, const std::string&) { messages.push_back(text); });
    kordal::log::SetEntryHook([this](int, const std::string& text) { messages.push_back(text); });
  }
  ~LogCapture() {
    kordal::log::SetBoxHook(nullptr);
    kordal::log::SetEntryHook(nullptr);
    debug_level = saved_level_;
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  bool Contains(const std::string& part) const {
    for (const auto& m : messages) {
      if (m.find(part) != std::string::npos) return true;
    }
    return false;
  }

  std::vector<std::string> messages;

 private:
  int saved_level_;
};
