/*
 * Builds the run in memory and answers automation calls from maps and lists that the tests can
 * change while a recorder is in use. The order of calls matters: SetUp makes the DAQ channels,
 * AddSignal adds the signals behind them, and CreateRun then sizes the wait objects by the number
 * of channels in the file. InstallVision has to come before the code under test looks for the
 * server; leaving it out gives a machine without VISION. Signal n lives at index
 * kVisionDAQChannels + n in both the file's channels and the acquired counts.
 */
#pragma once
// A run's DAQStructure with two DAQ channels and VISION signals behind them in the live data
// file (a ring of kVisionRing cycles, four segments per cycle, the run's wait objects), and
// a scriptable ATI VISION on the automation facade's fake: the project interface, devices
// whose items answer "ActualValue", a screen and a recorder whose channels list what was
// added.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "analysis/filedata.h"
#include "daq/daq_structure.h"
#include "daq/records.h"
#include "diagram/data_source.h"
#include "platform/automation/fake_automation.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_support.h"

namespace kordal::test {

// Used for the run's cycles, the file's cycles and the size of each channel's data, which have to
// agree.
inline constexpr uint32_t kVisionRing = 8;
inline constexpr uint32_t kVisionDAQChannels = 2;

using kordal::automation::FakeObject;
using kordal::automation::ObjectPtr;
using kordal::automation::Variant;

class VisionTestBase : public ::testing::Test {
 protected:
  void SetUp() override {
    kordal::automation::SetServerRegistry(&fake_);
    daq_.cycles = kVisionRing;
    daq_.buffer_cycles = 0;
    daq_.segments_per_cycle = 4;
    file_.reset(Create_FileData());
    file_->number_of_cycles = kVisionRing;
    // One DAQ record and one live channel are added together, so both have the same index.
    for (uint32_t c = 0; c < kVisionDAQChannels; ++c) {
      kordal::daq::AppendRecord(&daq_.daq_channels, kordal::daq::NewRecord<DAQChannel>());
      AddLiveChannel(("P" + std::to_string(c + 1)).c_str());
    }
    source_.file = file_.get();
    daq_.daq_source = &source_;
  }
  void TearDown() override {
    // The registry holds a pointer to fake_, so it is taken back before the fixture is destroyed.
    kordal::automation::SetServerRegistry(nullptr);
    // The source is a member of this fixture, so the structure lets go of it before its
    // configuration is freed.
    daq_.daq_source = nullptr;
    ::FreeDAQConfig(&daq_);
  }

  // A VISION signal `device`.`item` of `kind` at `rate` in `segment`, with its live channel.
  VisionChannel* AddSignal(const char* name, const char* device, const char* item, uint32_t segment = 0,
                           uint32_t kind = 20, uint32_t rate = 5) {
    auto* channel = kordal::daq::NewRecord<VisionChannel>();
    // A name longer than its field is cut short and still ends with a zero.
    std::snprintf(channel->name, sizeof channel->name, "%s", name);
    std::snprintf(channel->device, sizeof channel->device, "%s", device);
    std::snprintf(channel->data_item, sizeof channel->data_item, "%s", item);
    channel->variable_type = kind;
    channel->rate_code = rate;
    channel->segment = segment;
    kordal::daq::AppendRecord(&daq_.vision_channels, channel);
    ++daq_.vision_count;
    // The live channel is added in the same step as the record, which keeps the two lists in the
    // same order: the first signal becomes file channel 2.
    AddLiveChannel(name);
    return channel;
  }
  // The run's wait objects and counts for every live channel.
  void CreateRun() { ASSERT_TRUE(kordal::daq::CreateRunWaitObjects(&daq_, file_->number_of_channels)); }

  // VISION online with the devices of `items` ("device.item" -> value); the recorder lists the
  // items added.
  void InstallVision(const std::map<std::string, double>& items) {
    project_ = fake_.AddServer("Vision.ProjectInterface");
    project_->SetProperty("Online", true);
    for (const auto& [full_name, value] : items) {
      // The name is split at its first dot: "ECU.speed" gives "ECU" and "speed". A name without a
      // dot makes the second substr throw std::out_of_range.
      const std::string device = full_name.substr(0, full_name.find('.'));
      const std::string item = full_name.substr(device.size() + 1);
      if (!devices_.count(device)) devices_[device] = fake_.NewObject(device);
      auto data_item = fake_.NewObject(full_name);
      data_item->SetProperty("ActualValue", value);
      items_[full_name] = data_item;
      // The three searches give the same answer, whatever the kind of the signal. The item is
      // looked up when the call is made, and an unknown one gives an empty Variant. The device
      // name is captured by value because the loop's copy is gone by then.
      for (const char* find : {"FindScalar", "FindStateVariable", "FindVirtualScalar"})
        devices_[device]->SetMethodAnswer(find, [this, device](const kordal::automation::Arguments& a) {
          const auto found = items_.find(device + "." + std::get<std::string>(a.at(0)));
          return kordal::automation::Result(found == items_.end() ? Variant{} : Variant(ObjectPtr(found->second)));
        });
    }
    project_->SetMethodAnswer("FindDevice", [this](const kordal::automation::Arguments& a) {
      const auto found = devices_.find(std::get<std::string>(a.at(0)));
      return kordal::automation::Result(found == devices_.end() ? Variant{} : Variant(ObjectPtr(found->second)));
    });
    screen_ = fake_.NewObject("screen");
    recorder_ = fake_.NewObject("recorder");
    channels_ = fake_.NewObject("channels");
    project_->SetMethod("ScreenNew", ObjectPtr(screen_));
    project_->SetMethod("ScreenClose", true);
    screen_->SetMethod("AddControl", ObjectPtr(recorder_));
    // The returned item and the channel are separate objects. The channel goes into the recorder's
    // list, where the code under test finds it again by its FullName.
    recorder_->SetMethodAnswer("AddItem2", [this](const kordal::automation::Arguments& a) {
      const std::string name = std::get<std::string>(a.at(0));
      auto item = fake_.NewObject("added " + name);
      auto channel = fake_.NewObject("channel " + name);
      channel->SetProperty("FullName", name);
      recorder_channels_.push_back(channel);
      return kordal::automation::Result(Variant(ObjectPtr(item)));
    });
    recorder_->SetProperty("Channels", ObjectPtr(channels_));
    recorder_->SetMethod("Arm", true);
    recorder_->SetMethod("Stop", true);
    // Answered by a function and not a fixed value, so that it follows the items added since.
    channels_->SetPropertyAnswer("Count", [this](const kordal::automation::Arguments&) {
      return kordal::automation::Result(Variant(int64_t(recorder_channels_.size())));
    });
    channels_->SetPropertyAnswer("Item", [this](const kordal::automation::Arguments& a) {
      const int64_t i = std::get<int64_t>(a.at(0));
      // The collection counts from 1: item 1 is the first entry of the vector, and 0 or a number
      // past the end gives an empty Variant.
      if (i < 1 || i > int64_t(recorder_channels_.size())) return kordal::automation::Result(Variant{});
      return kordal::automation::Result(Variant(ObjectPtr(recorder_channels_[size_t(i - 1)])));
    });
  }

  // Data(0) is the ring of the first VISION signal, file channel 2.
  float* Data(uint32_t vision_index) { return file_->channels[kVisionDAQChannels + vision_index].data; }
  uint32_t Count(uint32_t vision_index) { return daq_.acquired_counts[kVisionDAQChannels + vision_index].load(); }

  LogCapture log_;
  kordal::automation::FakeAutomation fake_;
  DAQStructure daq_;
  FilePtr file_;
  DataSource source_;
  std::shared_ptr<FakeObject> project_, screen_, recorder_, channels_;
  std::map<std::string, std::shared_ptr<FakeObject>> devices_, items_;
  std::vector<std::shared_ptr<FakeObject>> recorder_channels_;

 private:
  void AddLiveChannel(const char* name) {
    // A failed assertion returns from this function alone; the caller goes on.
    ASSERT_TRUE(Add_Channel(file_.get(), nullptr, name, false));
    ChannelData& channel = file_->channels[file_->number_of_channels - 1];
    channel.abscissa.type = ABSCISSA_CYCLE;
    channel.samples_per_cycle = 1;
    // The zeroed memory lets a test tell slots that were not stored yet, as long as its values are
    // not 0.
    channel.data = static_cast<float*>(calloc(kVisionRing, sizeof(float)));  // the file frees it
  }
};

}  // namespace kordal::test
