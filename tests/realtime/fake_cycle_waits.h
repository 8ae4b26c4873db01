#pragma once
// Other channels' values as a test sets them, for the live analysis's cross-channel waits;
// every call is counted.
#include <cstdint>

#include "analysis/analysis_type_ids.h"
#include "realtime/cycle_sequence.h"

class FakeWaits : public kordal::realtime::CycleWaits {
 public:
  float ReturnOtherChannelResult(uint32_t, uint32_t, uint32_t type) override {
    ++result_calls;
    return type == AnalysisType::START_OF_COMBUSTION ? result : 0.0f;
  }
  float Return_Other_Channel_Data(uint32_t, uint32_t) override {
    ++data_calls;
    return data;
  }
  void WaitForCylinderGroup(int32_t, uint32_t, uint32_t) override { ++group_calls; }
  bool WaitForChannelAnalysed(uint32_t, uint32_t) override {
    ++channel_calls;
    return other_present;
  }
  bool WaitForChannelAcquired(uint32_t, uint32_t) override {
    ++acquired_calls;
    return other_present;
  }
  bool HoldOtherCycles(uint32_t, uint32_t, uint32_t) override {
    ++hold_calls;
    return other_present;
  }
  void ReleaseOtherCycles() override {}
  float result = 0.0f, data = 0.0f;
  bool other_present = true;
  int result_calls = 0, data_calls = 0, group_calls = 0, channel_calls = 0, acquired_calls = 0, hold_calls = 0;
};
