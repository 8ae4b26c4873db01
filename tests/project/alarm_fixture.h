#pragma once
// A small live data file for the alarm tests and benchmark: a DAQStructure whose ring of
// `ring` cycles (ring - 2 shown, 2 buffered) holds a cylinder-pressure channel CYL1 with its
// gross IMEP, net IMEP and compression polytropic index kept per cycle, a per-cycle channel
// SPEED and a pressure channel P2 whose gross IMEP is computed but not kept; one run slot
// per channel. Alarms and triggers are added with the configuration's own records.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "analysis/abscissa.h"
#include "analysis/analysis_type_ids.h"
#include "analysis/analysis_types.h"
#include "daq/alarm_records.h"
#include "daq/daq_structure.h"
#include "daq/records.h"
#include "diagram/data_source.h"
#include "project/alarm_evaluation.h"
#include "tests/support/alarm_triggers.h"

namespace alarm_test {

inline constexpr uint32_t kImep = AnalysisType::GROSS_IMEP;
inline constexpr uint32_t kNetImep = AnalysisType::NET_IMEP;
inline constexpr uint32_t kPoly = AnalysisType::POLY_COMP;
inline constexpr uint32_t kCyl1 = 0, kSpeed = 1, kP2 = 2;

class LiveRing {
 public:
  explicit LiveRing(uint32_t ring = 10) : ring_(ring) {
    Initialise_Analysis_Types();
    daq.cycles = ring - 2;
    daq.buffer_cycles = 2;
    file_ = Create_FileData();
    // As the live file holds its ring: the cycles shown, then the buffered ones.
    file_->number_of_cycles = ring - 2;
    file_->buffer_cycles = 2;
    for (const char* name : {"CYL1", "SPEED", "P2"}) Add_Channel(file_, nullptr, name, false);
    file_->channels[kCyl1].type = CHANNEL_CYLPR;
    file_->channels[kP2].type = CHANNEL_CYLPR;
    ChannelData& speed = file_->channels[kSpeed];
    speed.abscissa.type = ABSCISSA_CYCLE;
    speed.samples_per_cycle = ring - 2;
    speed.data = static_cast<float*>(std::calloc(ring, sizeof(float)));  // the file frees it
    const uint32_t types = Number_Of_Analysis_Types();
    for (int c = 0; c < 2; ++c) {
      results_[c].assign(types, ChannelData{});
      requested_[c].assign(types, ANALYSIS_OFF);
      values_[c].assign(types, std::vector<float>());
      configs_[c].channel = c == 0 ? kCyl1 : kP2;
      configs_[c].cycles = ring - 2;
      configs_[c].results = results_[c].data();
      configs_[c].requested = requested_[c].data();
      configs_[c].number_of_types = types;
    }
    for (uint32_t type : {kImep, kNetImep, kPoly}) Keep(0, type, ANALYSIS_REQUESTED);
    Keep(1, kImep, ANALYSIS_DEFAULT);
    analysis_.configs = configs_;
    analysis_.number_of_configs = 2;
    source_.file = file_;
    source_.analysis = &analysis_;
    daq.daq_source = &source_;
    kordal::daq::CreateRunWaitObjects(&daq, 3);
  }
  ~LiveRing() {
    daq.daq_source = nullptr;
    FreeDAQConfig(&daq);
    Release_FileData(file_);
    std::free(file_);
  }
  LiveRing(const LiveRing&) = delete;
  LiveRing& operator=(const LiveRing&) = delete;

  // The per-cycle values of a result of CYL1 (config 0) or P2 (config 1).
  float* Result(int config, uint32_t type) { return values_[config][type].data(); }
  float* Imep() { return Result(0, kImep); }
  float* Speed() { return file_->channels[kSpeed].data; }
  void Keep(int config, uint32_t type, uint8_t state) {
    requested_[config][type] = state;
    values_[config][type].assign(ring_, 0.0f);
    results_[config][type].abscissa.type = ABSCISSA_CYCLE;
    results_[config][type].data = values_[config][type].data();
  }

  AlarmDefinition* Alarm(int32_t number, uint32_t flags, uint32_t required = 1, uint32_t window = 1,
                         const std::string& message = "") {
    AlarmDefinition* alarm = AddAlarm(&daq, number, flags);
    alarm->required_cycles = required;
    alarm->window_cycles = window;
    alarm->message = message;
    alarm->armed = 1;
    return alarm;
  }
  // A trigger of `alarm` on a result of CYL1, resolved as the alarm thread resolves it.
  AlarmTrigger* Trigger(uint32_t alarm, uint32_t test, float value, float band = 0.0f, uint32_t source = 2,
                        const char* channel = "CYL1", const char* result = "GROSS_IMEP") {
    AlarmTrigger* trigger = AppendTrigger(daq, alarm, source, channel, result, test, value);
    trigger->band = band;
    trigger->channel_index = source == 1 ? kSpeed : kCyl1;
    trigger->result_index = kImep;
    return trigger;
  }

  DAQStructure daq;

 private:
  uint32_t ring_;
  FileData* file_ = nullptr;
  std::vector<ChannelData> results_[2];
  std::vector<uint8_t> requested_[2];
  std::vector<std::vector<float>> values_[2];
  AnalysisConfig configs_[2]{};
  AnalysisCollection analysis_{};
  DataSource source_;
};

// What the alarms said, in order: "show <icon> <text>" and "remove <count> <text>".
class RecordedMessages : public kordal::project::AlarmMessages {
 public:
  void Show(const std::string& text, int icon) override { Add("show " + std::to_string(icon) + " " + text); }
  void Remove(const std::string& text, int count) override { Add("remove " + std::to_string(count) + " " + text); }
  std::vector<std::string> Said() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return said_;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    said_.clear();
  }
  // Waits (at most 30 s) until `count` things have been said.
  bool WaitFor(size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return said_.size() >= count; });
  }
  std::function<void(const std::string&)> also;  // sees each as it is said

 private:
  void Add(const std::string& text) {
    if (also) also(text);
    std::lock_guard<std::mutex> lock(mutex_);
    said_.push_back(text);
    changed_.notify_all();
  }
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> said_;
};

}  // namespace alarm_test
