// The VISION recorder's set-up and release (see comms/vision_recorder.h).
#include "comms/vision_recorder.h"

#include <cstring>

#include "analysis/filedata.h"
#include "daq/log_entry.h"
#include "diagram/data_source.h"

namespace kordal::comms {

using kordal::automation::Arguments;
using kordal::automation::AsInteger;
using kordal::automation::AsObject;
using kordal::automation::AsText;
using kordal::automation::IsNull;
using kordal::automation::ObjectPtr;
using kordal::automation::Result;
using kordal::daq::LogEntry;

namespace {

constexpr int64_t kRecorderControl = 2;

// The member name that finds an item of `kind` (the VISION channel types) on a device; null
// for another kind, whose signal then has no data item.
const char* FindMember(uint32_t kind) {
  switch (kind) {
    case CHANNEL_SCALAR: return "FindScalar";
    case CHANNEL_STATEVAR: return "FindStateVariable";
    case CHANNEL_VIRTUAL: return "FindVirtualScalar";
    default: return nullptr;
  }
}

uint32_t CountDAQChannels(const DAQStructure& daq) {
  uint32_t count = 0;
  for (const DAQChannel* channel = daq.daq_channels; channel; channel = channel->next) ++count;
  return count;
}

// A boolean answer: nullopt when VISION gave none.
std::optional<bool> AsFlag(const Result& result) {
  const std::optional<int64_t> value = AsInteger(result);
  if (IsNull(result) || !value) return std::nullopt;
  return *value != 0;
}

}  // namespace

VisionRecorder::VisionRecorder(DAQStructure* daq) : daq_(daq) {}

std::string VisionRecorder::FullName(const VisionChannel& channel) {
  return std::string(channel.device, strnlen(channel.device, sizeof channel.device)) + "." +
         std::string(channel.data_item, strnlen(channel.data_item, sizeof channel.data_item));
}

bool VisionRecorder::Configure() {
  PrepareSignals();
  failed_ = !Attach();
  if (!failed_) FindItems();
  if (!failed_) failed_ = !OpenRecorder();
  if (!failed_) {
    const uint32_t added = AddSignals();
    if (added == 0) {
      LogEntry("wxVisionThread: Didn't successfully add any channels to recorder");
      failed_ = true;
    } else {
      SetSamplePeriods(added);
      failed_ = !Arm();
    }
  }
  if (failed_) {
    CloseScreenAfterFailure();
    LogEntry("wxVisionThread: Running without attempting to acquire data via VISION interface");
  } else {
    LogEntry("wxVisionThread: Thread running ready to DAQ");
  }
  return failed_;
}

void VisionRecorder::PrepareSignals() {
  signals_.clear();
  FileData* file = daq_->daq_source ? daq_->daq_source->file : nullptr;
  uint32_t slot = CountDAQChannels(*daq_);
  for (VisionChannel* channel = daq_->vision_channels; channel; channel = channel->next, ++slot) {
    ChannelData* live = file && slot < file->number_of_channels ? &file->channels[slot] : nullptr;
    channel->links[0] = live;
    channel->links[1] = channel->links[2] = nullptr;
    if (daq_->acquired_counts && slot < daq_->slot_count) daq_->acquired_counts[slot].store(0);
    LogEntry("wxVisionThread: VISION Signal %s at %p", channel->name, live ? static_cast<void*>(live->data) : nullptr);
    if (channel->segment >= daq_->segments_per_cycle) {
      channel->segment = 0;
      LogEntry("wxVisionThread: VISION Signal %s modified segment to zero as only %u segments per cycle",
               channel->name, daq_->segments_per_cycle);
    }
    signals_.push_back({channel, slot, nullptr, nullptr});
  }
}

bool VisionRecorder::Attach() {
  LogEntry("wxVisionThread: Attempting to initiate VISION interface");
  project_ = kordal::automation::GetInstance("Vision.ProjectInterface", true);
  if (!project_) {
    LogEntry("wxVisionThread: Could not find ATI VISION interface");
    return false;
  }
  LogEntry("wxVisionThread: ATI VISION interface created");
  const std::optional<bool> online = AsFlag(project_->GetProperty("Online"));
  if (!online) {
    LogEntry("wxVisionThread: Could not determine if VISION is online");
    return false;
  }
  LogEntry(*online ? "wxVisionThread: VISION is online" : "wxVisionThread: VISION is offline");
  return *online;
}

void VisionRecorder::FindItems() {
  ObjectPtr device;
  for (VisionSignal& signal : signals_) {
    const VisionChannel& channel = *signal.channel;
    ObjectPtr found = AsObject(project_->CallMethod("FindDevice", {std::string(channel.device)}));
    if (!found) {
      LogEntry("wxVisionThread: Could not find device %s", channel.device);
      continue;
    }
    device = std::move(found);
    const char* member = FindMember(channel.variable_type);
    signal.item = member ? AsObject(device->CallMethod(member, {std::string(channel.data_item)})) : nullptr;
    if (!signal.item) LogEntry("wxVisionThread: Could not find paramter %s", channel.data_item);
  }
}

bool VisionRecorder::OpenRecorder() {
  screen_ = AsObject(project_->CallMethod("ScreenNew", {}));
  if (!screen_) {
    LogEntry("wxVisionThread: Could not create new screen");
    return false;
  }
  recorder_ = AsObject(screen_->CallMethod("AddControl", {kRecorderControl}));
  if (!recorder_) {
    LogEntry("wxVisionThread: Could not create recorder object");
    return false;
  }
  if (!recorder_->PutProperty("AutoSave", int64_t{0}))
    LogEntry("wxVisionThread: Could not clear recorder AutoSave property");
  if (!recorder_->PutProperty("Name", std::string("KordalRT")))
    LogEntry("wxVisionThread: Could not change recorder Name property");
  return true;
}

uint32_t VisionRecorder::AddSignals() {
  uint32_t added = 0;
  for (VisionSignal& signal : signals_) {
    const std::string full_name = FullName(*signal.channel);
    signal.recorder_item = AsObject(recorder_->CallMethod("AddItem2", {full_name}));
    if (!signal.recorder_item) {
      LogEntry("wxVisionThread: Could not add signal '%s' to recorder", full_name.c_str());
    } else {
      ++added;
    }
  }
  return added;
}

void VisionRecorder::SetSamplePeriods(uint32_t added) {
  const ObjectPtr channels = AsObject(recorder_->GetProperty("Channels"));
  if (!channels) {
    LogEntry("wxVisionThread: Couldn't find any channels to configure");
    return;
  }
  const Result count_result = channels->GetProperty("Count");
  const std::optional<int64_t> counted = IsNull(count_result) ? std::nullopt : AsInteger(count_result);
  if (!counted) LogEntry("Failed to get channel count");
  const uint32_t count = counted ? uint32_t(*counted) : 0;
  if (count != added) LogEntry("Failed to find same number of recorder channels as was added (%u vs %u)", added, count);
  for (uint32_t i = 1; i <= count; ++i) {
    const ObjectPtr recorder_channel = AsObject(channels->GetProperty("Item", Arguments{int64_t(i)}));
    if (!recorder_channel) continue;
    const Result name_result = recorder_channel->GetProperty("FullName");
    if (IsNull(name_result)) LogEntry("Failed to get FullName");
    const std::string name = AsText(name_result);
    // The last signal of that name counts.
    const VisionChannel* match = nullptr;
    for (const VisionSignal& signal : signals_)
      if (FullName(*signal.channel) == name) match = signal.channel;
    if (!match) {
      LogEntry("wxVisionThread: Failed to find DAQ rate for recorder channel");
    } else if (!recorder_channel->PutProperty("SamplePeriod", int64_t(match->rate_code))) {
      LogEntry("wxVisionThread: Failed to set SamplePeriod property for recorder item");
    }
  }
}

bool VisionRecorder::Arm() {
  const std::optional<bool> armed = AsFlag(recorder_->CallMethod("Arm", {}));
  if (!armed) LogEntry("wxVisionThread: Could not arm recorder");
  if (armed && !*armed) LogEntry("wxVisionThread: Failed to arm recorder");
  return armed.value_or(false);
}

void VisionRecorder::CloseScreenAfterFailure() {
  if (!screen_) return;
  const std::optional<bool> closed = AsFlag(project_->CallMethod("ScreenClose", {screen_}));
  if (!closed) LogEntry("Could not close screen");
  if (closed && !*closed) LogEntry("Failed to close screen");
  screen_.reset();
}

void VisionRecorder::Finish() {
  LogEntry("wxVisionThread: Releasing handles");
  for (VisionSignal& signal : signals_) {
    signal.item.reset();
    signal.recorder_item.reset();
  }
  if (recorder_) {
    const std::optional<bool> stopped = AsFlag(recorder_->CallMethod("Stop", {}));
    LogEntry(!stopped ? "wxVisionThread: Could not stop recorder"
             : *stopped ? "wxVisionThread: Recorder stopped"
                        : "wxVisionThread: Failed to stop recorder");
  }
  if (!screen_) return;
  if (!project_->PutProperty("FullyAutomatedMode", int64_t{1})) LogEntry("Failed to set FullyAutomatedMode to TRUE");
  const std::optional<bool> closed = AsFlag(project_->CallMethod("ScreenClose", {screen_}));
  if (!project_->PutProperty("FullyAutomatedMode", int64_t{0})) LogEntry("Failed to set FullyAutomatedMode to FALSE");
  LogEntry(!closed ? "wxVisionThread: Could not close screen"
           : *closed ? "wxVisionThread: Screen closed"
                     : "wxVisionThread: Failed to close screen");
  screen_.reset();
}

void VisionRecorder::Release() {
  recorder_.reset();
  project_.reset();
}

float VisionRecorder::Value(const VisionSignal& signal) const {
  if (failed_ || !signal.item) return 0.0f;
  const Result value = signal.item->GetProperty("ActualValue");
  if (IsNull(value)) return 0.0f;
  if (const double* real = std::get_if<double>(&*value)) return static_cast<float>(*real);
  const std::optional<int64_t> whole = AsInteger(value);
  return whole ? static_cast<float>(*whole) : 0.0f;
}

}  // namespace kordal::comms
