#pragma once
// Starts each registry test from an empty registry with reports captured.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "analysis/analysis_types.h"
#include "tests/support/log_capture.h"

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { Free_Analysis_Types(); }
  void TearDown() override {
    while (Is_Analysis_Running()) End_Analysis_Run();
    Free_Analysis_Types();
  }

  bool Reported(int level, const std::string& text) const { return capture_.Has(level, text); }

  LogCapture capture_;
  std::vector<std::pair<int, std::string>>& entries_ = capture_.reports;
};
