#pragma once
// Captures the analysis library's reports during a test and restores the debug level.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "util/log.h"

class LogCaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = debug_level.load();
    debug_level = LOG_DEBUG;
    kordal::log::SetEntryHook([this](int, const std::string& t) { entries_.push_back(t); });
    kordal::log::SetBoxHook([this](const std::string& t, const std::string&) { boxes_.push_back(t); });
  }
  void TearDown() override {
    kordal::log::SetEntryHook(nullptr);
    kordal::log::SetBoxHook(nullptr);
    debug_level = saved_;
  }
  // True when some report (entry or box) begins with `text`.
  bool reported(const std::string& text) const {
    auto starts = [&](const std::string& s) { return s.compare(0, text.size(), text) == 0; };
    return std::any_of(entries_.begin(), entries_.end(), starts) || std::any_of(boxes_.begin(), boxes_.end(), starts);
  }
  std::vector<std::string> entries_, boxes_;
  int saved_ = LOG_DEBUG;
};
