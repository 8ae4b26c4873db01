#pragma once
// Data sources for the Select Channels tests: a list of DataSource nodes, each with a data
// file of named channels of chosen abscissa kinds, channel types and loaded flags, or closed
// (no data file). The list frees everything it made.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "analysis/abscissa.h"
#include "analysis/analysis_settings.h"
#include "analysis/analysis_types.h"
#include "analysis/filedata.h"
#include "diagram/data_source.h"
#include "diagram/plot_list.h"
#include "dialogs/select_channels/select_channels_model.h"
#include "realtime/plot_data.h"
#include "tests/support/channel_fixtures.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_support.h"

namespace select_channels_test {

struct ChannelShape {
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
  DataSource* Add(const std::string& display_name, int32_t format, const std::vector<ChannelShape>& channels,
                  bool open = true) {
    auto source = std::make_unique<DataSource>();
    source->display_name = display_name;
    source->file_name = display_name;
    source->format = format;
    if (open) {
      source->file = Create_FileData();
      for (const ChannelShape& shape : channels) AddChannel(source->file, shape);
    }
    source->index = static_cast<int32_t>(sources_.size());
    if (!sources_.empty()) sources_.back()->next = source.get();
    sources_.push_back(std::move(source));
    return sources_.back().get();
  }

  DataSource* head() const { return sources_.empty() ? nullptr : sources_.front().get(); }
  DataSource* at(size_t n) const { return sources_[n].get(); }

  static void AddChannel(FileData* file, const ChannelShape& shape) {
    if (!Add_Channel(file, nullptr, shape.name, true)) return;
    ChannelData& channel = file->channels[file->number_of_channels - 1];
    channel.abscissa.type = shape.abscissa;
    channel.type = shape.type;
    channel.loaded = shape.loaded;
    channel.cylinder = shape.cylinder;
  }

 private:
  std::vector<std::unique_ptr<DataSource>> sources_;
};

// Appends a plot of `source` in use, sized for its Y axis, and builds that axis.
inline PlotData* AppendBuiltPlot(PlotData** head, DataSource* source, uint32_t kind, uint32_t channel,
                                 uint32_t abscissa, uint32_t analysis_type = 0) {
  PlotData* plot = AppendPlot(head);
  plot->data_source = source;
  plot->status = STATUS_OK;
  InitialisePlotData(plot, kind, channel, analysis_type, 1);
  plot->y_axis = NewPlotAxis();
  plot->y_axis->data_source_type = kind;
  plot->y_axis->channel = channel;
  plot->y_axis->abscissa_kind = abscissa;
  plot->y_axis->analysis_type = analysis_type;
  BuildChannel(plot->y_axis, plot);
  return plot;
}

// An analysed four-cylinder engine file ("engine.ifl"): crank-angle channels CYL1 to CYL4
// (cylinder pressure on cylinders 1 to 4) and LIFT2 (needle lift on cylinder 2), one sample a
// degree from -360, `cycles` cycles; each channel analysed, with a results record for every
// registered analysis type that carries the type's short name, description and units and the
// channel's cylinder. The
// analysis-type registry must be loaded first.
class AnalysedEngine {
 public:
  static constexpr uint32_t kLift2 = 4;

  explicit AnalysedEngine(uint32_t cycles = 4) : file_(CrankFile(cycles, 5)) {
    const struct {
      const char* name;
      uint32_t type, cylinder;
    } channels[] = {{"CYL1", CHANNEL_CYLPR, 1},
                    {"CYL2", CHANNEL_CYLPR, 2},
                    {"CYL3", CHANNEL_CYLPR, 3},
                    {"CYL4", CHANNEL_CYLPR, 4},
                    {"LIFT2", CHANNEL_NEEDLELIFT, 2}};
    const uint32_t types = Number_Of_Analysis_Types();
    results_.resize(std::size(channels));
    requested_.assign(types, ANALYSIS_REQUESTED);
    configs_.resize(std::size(channels));
    for (uint32_t n = 0; n < std::size(channels); ++n) {
      ChannelData& channel = file_->channels[n];
      Copy_Bounded_Text(channel.name, sizeof channel.name, channels[n].name);
      channel.type = channels[n].type;
      channel.cylinder = channels[n].cylinder;
      results_[n].assign(types, ChannelData{});
      for (uint32_t k = 0; k < types; ++k) {
        ChannelData& record = results_[n][k];
        Copy_Bounded_Text(record.name, sizeof record.name, Get_Analysis_Type_Short_Name(k));
        Copy_Bounded_Text(record.description, sizeof record.description, Get_Analysis_Type_Description(k));
        Copy_Bounded_Text(record.units, sizeof record.units, Get_Analysis_Type_Units(k));
        record.cylinder = channel.cylinder;
        record.abscissa.type = static_cast<uint32_t>(Get_Analysis_Type_Data_Type(k));
      }
      AnalysisConfig& config = configs_[n];
      config.channel = n;
      config.cycles = cycles;
      config.requested = requested_.data();
      config.results = results_[n].data();
      config.number_of_types = types;
    }
    collection_.configs = configs_.data();
    collection_.number_of_configs = static_cast<uint32_t>(configs_.size());
    source.display_name = "engine.ifl";
    source.format = kSourceFormatIFile;
    source.file = file_.get();
    source.analysis = &collection_;
  }
  AnalysedEngine(const AnalysedEngine&) = delete;
  AnalysedEngine& operator=(const AnalysedEngine&) = delete;

  FileData* file() const { return file_.get(); }
  const ChannelData* result(uint32_t channel, uint32_t type) const { return &results_[channel][type]; }

  DataSource source;

 private:
  FilePtr file_;
  std::vector<std::vector<ChannelData>> results_;
  std::vector<uint8_t> requested_;
  std::vector<AnalysisConfig> configs_;
  AnalysisCollection collection_{};
};

// An axis of the given kind whose texts derive from `name` ("<name> units", "<name>
// description"), icon 9.
inline PlotAxis* NewAxis(uint32_t kind, uint32_t channel, uint32_t abscissa, uint32_t type, const char* name = "") {
  PlotAxis* axis = NewPlotAxis();
  axis->data_source_type = kind;
  axis->channel = channel;
  axis->abscissa_kind = abscissa;
  axis->analysis_type = type;
  axis->name = name;
  axis->units = std::string(name) + " units";
  axis->description = std::string(name) + " description";
  axis->icon = 9;
  return axis;
}

// A row of the available list, icon 7, described "row description" in "row units".
inline AvailableChannel AvailableRow(uint32_t kind, uint32_t channel, uint32_t abscissa, uint32_t index,
                                     const char* name, DataSource* source = nullptr) {
  AvailableChannel row;
  row.data_source = source;
  row.data_source_type = kind;
  row.channel = channel;
  row.abscissa = abscissa;
  row.index = index;
  row.icon = 7;
  row.name = name;
  row.description = "row description";
  row.units = "row units";
  return row;
}

// Tests over an analysed engine: the built-in analysis types registered, reports captured,
// and a plot list on the engine that is freed before the engine.
class AnalysedEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Free_Analysis_Types();
    Initialise_Analysis_Types();
    engine_ = std::make_unique<AnalysedEngine>();
  }
  void TearDown() override {
    FreePlotList(&plots_);
    engine_.reset();
    Free_Analysis_Types();
  }

  DataSource* source() { return &engine_->source; }
  PlotData* Plot(uint32_t kind, uint32_t channel, uint32_t abscissa, uint32_t type = 0) {
    return AppendBuiltPlot(&plots_, source(), kind, channel, abscissa, type);
  }

  LogCapture log_;
  std::unique_ptr<AnalysedEngine> engine_;
  PlotData* plots_ = nullptr;
};

}  // namespace select_channels_test
