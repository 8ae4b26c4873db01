#pragma once
// Starts each registry test from an empty registry with reports captured.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "analysis/analysis_types.h"
#include "util/log.h"

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_level_ = debug_level.load();
    debug_level = 60;
    kordal::log::SetEntryHook([this](int level, const std::string& text) { entries_.emplace_back(level, text); });
    kordal::log::SetBoxHook([this](const std::string& text, const std::string&) { entries_.emplace_back(30, text); });
    kordal::log::SetExitHook([](int code) { throw code; });
    Free_Analysis_Types();
  }
  void TearDown() override {
    while (Is_Analysis_Running()) End_Analysis_Run();
    Free_Analysis_Types();
    kordal::log::SetEntryHook(nullptr);
    kordal::log::SetBoxHook(nullptr);
    kordal::log::SetExitHook(nullptr);
    debug_level = saved_level_;
  }

  bool Reported(int level, const std::string& text) const {
    for (const auto& [got_level, got_text] : entries_)
      if (got_level == level && got_text == text) return true;
    return false;
  }

  std::vector<std::pair<int, std::string>> entries_;
  int saved_level_ = 60;
};
