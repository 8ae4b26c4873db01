// The views of an acquisition whose ring holds no cycle show none, whatever its buffers keep:
// the plots of every kind count no cycle (the diagrams' loops draw only plots that count one)
// and a data list shows "-" in its value and statistics columns. Once the ring shows a run's
// cycles, the same plots count them and the list shows their numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "analysis/analysis_type_ids.h"
#include "analysis/filedata.h"
#include "daq/live_file.h"
#include "diagram/plot_list.h"
#include "plot/cursor_readout.h"
#include "plot/data_list_model.h"
#include "plot/plot_rebuild.h"
#include "plot/plot_state.h"
#include "realtime/source_data.h"
#include "tests/support/live_structures.h"
#include "tests/support/simulated_daq_config.h"

namespace {

using kordal::plot::DataListView;

struct ViewCase {
  const char* name;
  uint32_t kind;
  uint32_t abscissa;
  uint32_t type;
  int32_t statistic;
  uint32_t cycles_shown;  // what the plot counts once the ring shows the run's cycles
  bool value;             // a data list of it shows a value in its Value column
};

constexpr uint32_t kRunCycles = 7;

// Every per-cycle value of the live file's channels and results, its reserve too, and every
// statistic: what a run left in the buffers.
void FillRing(DataSource& source, float value) {
  FileData& file = *source.file;
  const uint32_t ring = Held_Cycles(&file);
  for (uint32_t i = 0; i < file.number_of_channels; ++i) {
    ChannelData& c = file.channels[i];
    if (!c.loaded || !c.data || c.abscissa.type != ABSCISSA_CRANKANGLE) continue;
    std::fill(c.data, c.data + size_t{c.samples_per_cycle} * ring, value);
  }
  for (uint32_t n = 0; n < source.analysis->number_of_configs; ++n) {
    AnalysisConfig& config = source.analysis->configs[n];
    config.channel_statistics.mean = value;
    for (uint32_t k = 0; k < config.number_of_types; ++k) {
      if (config.requested[k] == ANALYSIS_OFF) continue;
      if (config.results[k].abscissa.type == ABSCISSA_CYCLE && config.results[k].data)
        std::fill(config.results[k].data, config.results[k].data + ring, value);
      if (config.cycle_statistics) config.cycle_statistics[k].mean = value;
    }
  }
}

void AppendItem(PlotData** head, DataSource* source, const ViewCase& c, uint32_t channel) {
  PlotData* plot = AppendPlot(head);
  plot->data_source = source;
  plot->status = STATUS_OK;
  plot->statistic = c.statistic;
  for (PlotAxis** slot : {&plot->x_axis, &plot->y_axis}) {
    PlotAxis* axis = NewPlotAxis();
    axis->channel = channel;
    axis->abscissa_kind = c.abscissa;
    axis->data_source_type = slot == &plot->x_axis ? PLOT_ABSCISSA : c.kind;
    axis->analysis_type = slot == &plot->x_axis ? 0 : c.type;
    *slot = axis;
  }
  plot->y_axis->magnitude = 1;
  kordal::diagram::SetDataListColumns(plot, {{kColumnChannel, 150}, {kColumnValue, 75}, {kColumnMean, 75}});
}

// Each item's Value and Mean cells.
std::vector<std::vector<std::string>> Cells(PlotData** head, DAQStructure* daq) {
  kordal::plot::PointItemsAtSources(*head, daq);
  DataListView view(head);
  view.RebuildRows();
  view.UpdateValues(0);
  std::vector<std::vector<std::string>> cells;
  for (const auto& row : view.Rows()) cells.push_back({row.cells[1], row.cells[2]});
  return cells;
}

// A live set-up of 25 ring cycles whose ring was emptied after a run left 5.0 in every buffer.
class EmptyRingViews : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(live.Build());
    ASSERT_TRUE(kordal::daq::BuildEmptyLiveFile(daq));
    ASSERT_EQ(source.file->number_of_cycles, 0u);
    ASSERT_EQ(Held_Cycles(source.file), 25u);
    ASSERT_EQ(Find_Channel_By_Name(source.file, "CYLPR1", 0, &cylpr1), 1);
    FillRing(source, 5.0f);
  }

  kordal::testing::LiveStructures live{0, [](DAQStructure& d) {
                                         kordal::testing::BuildSimulatedSixteenCylinders(d);
                                         kordal::testing::RequestLiveAnalyses(
                                             d, std::array<uint32_t, 1>{AnalysisType::MAX_PRESSURE});
                                         d.cycles = 20;
                                         d.buffer_cycles = 5;
                                       }};
  DAQStructure* daq = live.daq.get();
  DataSource& source = live.source;
  uint32_t cylpr1 = 0;
};

TEST_F(EmptyRingViews, EveryKindOfViewShowsNoCycleOfAnEmptyRing) {
  const uint32_t pmax = AnalysisType::MAX_PRESSURE;
  const ViewCase cases[] = {
      {"crank-angle trace", PLOT_DATA, ABSCISSA_CRANKANGLE, 0, -1, kRunCycles, false},
      {"mean trace over the cycles", PLOT_DATA, ABSCISSA_CRANKANGLE, 0, 82, 1, false},
      {"cycle-based result", PLOT_ANALYSIS, ABSCISSA_CYCLE, pmax, -1, kRunCycles, true},
      {"statistic of a result", PLOT_ANALYSIS, ABSCISSA_CYCLE, pmax, 2, 1, true},
      {"calculated crank angle", PLOT_ABSCISSA, ABSCISSA_CRANKANGLE, 0, -1, kRunCycles, false},
  };
  PlotData* head = nullptr;
  for (const ViewCase& c : cases) AppendItem(&head, &source, c, cylpr1);

  BuildPlotData(head);
  std::vector<std::vector<std::string>> cells = Cells(&head, daq);
  ASSERT_EQ(cells.size(), std::size(cases));
  size_t i = 0;
  for (const PlotData* plot = head; plot; plot = plot->next, ++i) {
    EXPECT_EQ(plot->status, STATUS_OK) << cases[i].name;
    EXPECT_EQ(plot->cycle_count, 0u) << cases[i].name << ": a diagram of it would draw the ring's stale values";
    EXPECT_EQ(cells[i], (std::vector<std::string>{"-", "-"})) << cases[i].name;
  }

  // The run's cycles shown, the same views show them.
  kordal::daq::ShowRingCycles(source.file, source.analysis, Held_Cycles(source.file), kRunCycles);
  BuildPlotData(head);
  cells = Cells(&head, daq);
  i = 0;
  for (const PlotData* plot = head; plot; plot = plot->next, ++i) {
    EXPECT_EQ(plot->cycle_count, cases[i].cycles_shown) << cases[i].name;
    if (cases[i].value) {
      EXPECT_EQ(cells[i][0], "5.0") << cases[i].name;
    }
  }
  FreePlotList(&head);
}

// A diagram's read-out at single and twin cursors (twin with the difference column) of each
// plot of the list, one line per plot and statistic line.
std::vector<std::string> CursorTexts(const PlotData* head, DAQStructure* daq, int cursor_mode) {
  kordal::plot::PlotState state(nullptr, daq, head);
  for (PlotData* p = state.GetPlotList(); p; p = p->next) {
    p->cursor1_sample = 2;
    p->cursor2_sample = 3;
    p->y_axis->mean_mode = 2;  // the difference to the mean: the cycle's samples less the mean
    p->y_axis->plot_sum = 1;
  }
  kordal::plot::PlotLayout layout;
  layout.x_axis.resize(1);
  layout.y_axis.resize(2);
  layout.legend_label = 1;
  layout.cursor_mode = cursor_mode;
  const bool difference_column = cursor_mode == 2;
  layout.legend_style = difference_column ? 0x5 : 0x1;
  const kordal::plot::ReadoutFormats f = kordal::plot::MakeReadoutFormats({2, false}, cursor_mode, difference_column);
  for (auto& side : layout.y_axis)
    for (int i = 0; i < 3; ++i) side.readout_format[i] = f.format[i];
  std::vector<std::string> texts;
  for (const auto& line : kordal::plot::ReadoutBoxLines(state, layout, kordal::plot::ReadoutRing{}))
    texts.push_back(line.text);
  return texts;
}

// What the data list shows, a cursor shows: a plot of a ring that holds no cycle reads "-" at
// every cursor, on its own line, its difference and its sum, whatever the ring's buffers keep;
// once the ring shows the run's cycles the same cursors read the run's numbers.
TEST_F(EmptyRingViews, EveryCursorOfAPlotOfAnEmptyRingReadsADash) {
  const ViewCase cases[] = {
      {"crank-angle trace", PLOT_DATA, ABSCISSA_CRANKANGLE, 0, -1, kRunCycles, false},
      {"cycle-based result", PLOT_ANALYSIS, ABSCISSA_CYCLE, AnalysisType::MAX_PRESSURE, -1, kRunCycles, true},
  };
  for (const ViewCase& c : cases) {
    PlotData* head = nullptr;
    AppendItem(&head, &source, c, cylpr1);
    for (const int mode : {1, 2}) {
      const std::vector<std::string> texts = CursorTexts(head, daq, mode);
      ASSERT_FALSE(texts.empty()) << c.name;
      for (const std::string& text : texts) {
        EXPECT_EQ(text.find('5'), std::string::npos)
            << c.name << ", cursor mode " << mode << ": " << text << " reads the ring's stale value";
        EXPECT_NE(text.find(": - "), std::string::npos) << c.name << ", cursor mode " << mode << ": " << text;
      }
    }
    FreePlotList(&head);
  }

  kordal::daq::ShowRingCycles(source.file, source.analysis, Held_Cycles(source.file), kRunCycles);
  PlotData* head = nullptr;
  AppendItem(&head, &source, cases[0], cylpr1);
  EXPECT_EQ(CursorTexts(head, daq, 1).front(), "CYLPR1: 5.00 bar") << "the run's cycles shown, the cursor reads them";
  FreePlotList(&head);
}

}  // namespace
