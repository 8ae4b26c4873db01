// Section 2 of the .daq file: the channels taken from ATI VISION.
#include "daq/daq_file_sections.h"
#include "daq/daq_structure.h"
#include "daq/records.h"

namespace kordal::daq {

namespace {

constexpr const char* kLoad = "LoadDAQConfig";
constexpr uint32_t kFirstSegmentVersion = 43;
constexpr uint32_t kLastSpareWordVersion = 51;  // a word before the variable type, unused
constexpr std::size_t kChannelBytes = 28;       // five counted texts and two words at the least

}  // namespace

bool ReadVisionSection(DAQFileReader& in, DAQStructure& daq) {
  const uint32_t v = in.version();
  FreeVisionChannelList(&daq.vision_channels);
  if (!in.Count(&daq.vision_count, kVisionChannelCount, kChannelBytes, kLoad)) return false;
  LogDAQFile(kLoad, "Loading %u VISION channels", daq.vision_count);
  for (uint32_t i = 0; i < daq.vision_count; ++i) {
    VisionChannel* channel = NewRecord<VisionChannel>();
    if (channel == nullptr) return false;
    AppendRecord(&daq.vision_channels, channel);
    in.Text(channel->name, sizeof channel->name);
    in.Text(channel->description, sizeof channel->description);
    in.Text(channel->units, sizeof channel->units);
    in.Text(channel->device, sizeof channel->device);
    in.Text(channel->data_item, sizeof channel->data_item);
    if (v <= kLastSpareWordVersion) in.Skip(4);
    in.U32(&channel->variable_type);
    in.U32(&channel->rate_code);
    if (v >= kFirstSegmentVersion) in.U32(&channel->segment);
    if (in.failed()) return false;
  }
  return true;
}

void WriteVisionSection(DAQFileWriter& out, DAQStructure& daq) {
  const uint32_t v = out.version();
  // The nodes themselves are counted: a count that disagreed with the list would make a file
  // no release can read.
  uint32_t count = 0;
  for (const VisionChannel* c = daq.vision_channels; c != nullptr; c = c->next) ++count;
  out.Count(count, kVisionChannelCount);
  for (const VisionChannel* c = daq.vision_channels; c != nullptr; c = c->next) {
    out.Text(c->name, sizeof c->name);
    out.Text(c->description, sizeof c->description);
    out.Text(c->units, sizeof c->units);
    out.Text(c->device, sizeof c->device);
    out.Text(c->data_item, sizeof c->data_item);
    if (v <= kLastSpareWordVersion) out.U32(0);
    out.U32(c->variable_type);
    out.U32(c->rate_code);
    if (v >= kFirstSegmentVersion) out.U32(c->segment);
  }
}

}  // namespace kordal::daq
