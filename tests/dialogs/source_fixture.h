#pragma once
// Data sources for the Select Channels tests: a list of DataSource nodes, each with a data
// file of named channels of chosen abscissa kinds, channel types and loaded flags, or closed
// (no data file). The list frees everything it made.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "analysis/abscissa.h"
#include "analysis/filedata.h"
#include "diagram/data_source.h"
#include "tests/support/test_support.h"

namespace select_channels_test {

struct ChannelSpec {
  const char* name;
  uint32_t abscissa;
  uint32_t type = CHANNEL_UNKNOWN;
  uint8_t loaded = 1;
  uint32_t cylinder = 0;
};

class SourceList {
 public:
  SourceList() = default;
  SourceList(const SourceList&) = delete;
  SourceList& operator=(const SourceList&) = delete;
  ~SourceList() {
    for (auto& source : sources_) {
      if (source->file) FileDataDeleter()(source->file);
    }
  }

  // Appends a source; `open` false leaves it without a data file.
  DataSource* Add(const std::string& display_name, int32_t format, const std::vector<ChannelSpec>& channels,
                  bool open = true) {
    auto source = std::make_unique<DataSource>();
    source->display_name = display_name;
    source->file_name = display_name;
    source->format = format;
    if (open) {
      source->file = Create_FileData();
      for (const ChannelSpec& spec : channels) AddChannel(source->file, spec);
    }
    source->index = static_cast<int32_t>(sources_.size());
    if (!sources_.empty()) sources_.back()->next = source.get();
    sources_.push_back(std::move(source));
    return sources_.back().get();
  }

  DataSource* head() const { return sources_.empty() ? nullptr : sources_.front().get(); }
  DataSource* at(size_t n) const { return sources_[n].get(); }

  static void AddChannel(FileData* file, const ChannelSpec& spec) {
    if (!Add_Channel(file, nullptr, spec.name, true)) return;
    ChannelData& channel = file->channels[file->number_of_channels - 1];
    channel.abscissa.type = spec.abscissa;
    channel.type = spec.type;
    channel.loaded = spec.loaded;
    channel.cylinder = spec.cylinder;
  }

 private:
  std::vector<std::unique_ptr<DataSource>> sources_;
};

}  // namespace select_channels_test
