#include "dialogs/channel_preview.h"

#include <cstring>

#include "analysis/channel_copy.h"
#include "analysis/filedata.h"
#include "analysis/filters.h"
#include "analysis/offset_correction.h"

namespace kordal::dialogs {

namespace {

// The preview source's output flags and format, as a loaded data file has them.
constexpr uint32_t kPreviewOutputFlags = 137;
constexpr int32_t kPreviewFormat = 1;

bool CycleLayout(uint32_t abscissa) { return abscissa == ABSCISSA_CRANKANGLE || abscissa == ABSCISSA_FREQUENCY; }

}  // namespace

std::unique_ptr<DataSource> MakePreviewSource(const char* name) {
  auto source = std::make_unique<DataSource>();
  source->file_name = source->display_name = name;
  source->format = kPreviewFormat;
  source->output_mask = kPreviewOutputFlags;
  source->unique_id = kNoSourceId;
  return source;
}

void ReleasePreviewSource(std::unique_ptr<DataSource>* source) {
  if (*source && (*source)->file) {
    Release_FileData((*source)->file);
    Free_Buffer(&(*source)->file);
  }
  source->reset();
}

ChannelPreview::~ChannelPreview() { Release(); }

void ChannelPreview::Release() {
  ReleasePreviewSource(&source_);
  cycleCount_ = -1;
}

bool ChannelPreview::Build(const FileData* file, const ChannelData* channel) {
  Release();
  source_ = MakePreviewSource("Edit Channel");
  if (!file || !channel || !channel->data) return false;
  const int32_t index = Get_Channel_Index(file, channel);
  if (index < 0 || file->number_of_cycles == 0) return false;
  FileData* copy = Extract_Channel(file, static_cast<uint32_t>(index), 0, 1);
  if (!copy || copy->number_of_channels < 2 || !copy->channels[0].data || !copy->channels[1].data) {
    if (copy) {
      Release_FileData(copy);
      Free_Buffer(&copy);
    }
    return false;
  }
  source_->file = copy;
  source_->analysis_state = 1;
  if (CycleLayout(copy->channels[0].abscissa.type)) cycleCount_ = static_cast<int32_t>(copy->number_of_cycles);
  return true;
}

ChannelData* ChannelPreview::Working() { return HasCopy() ? &source_->file->channels[0] : nullptr; }

void ChannelPreview::RestoreWorkingSamples() {
  FileData* copy = source_->file;
  ChannelData& working = copy->channels[0];
  const ChannelData& original = copy->channels[1];
  const size_t cycles = CycleLayout(working.abscissa.type) ? copy->number_of_cycles : 1;
  // Both copies were made from one channel of one file: the same layout and length.
  std::memcpy(working.data, original.data, sizeof(float) * working.samples_per_cycle * cycles);
  working.filter.filtered = 0;
}

void ChannelPreview::Process(float default_speed) {
  if (!HasCopy()) return;
  RestoreWorkingSamples();
  Offset_Correction(source_->file, nullptr, 0);
  Filter_Channel(source_->file, 0, default_speed);
}

}  // namespace kordal::dialogs
