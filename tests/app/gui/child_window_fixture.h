#pragma once
// What the child-window and dyno-panel tests share: a main window stand-in that hosts child
// frames and counts what they ask of it, and small live data files whose channels carry the
// names the dyno panel looks for.
#include <gtest/gtest.h>
#include <wx/toolbar.h>
#include <wx/weakref.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "analysis/abscissa.h"
#include "analysis/analysis_types.h"
#include "analysis/filedata.h"
#include "app/mdi/child_frame.h"
#include "app/mdi/child_frame_host.h"
#include "app/mdi/mdi.h"
#include "daq/daq_structure.h"
#include "diagram/data_source.h"
#include "tests/plot/plot_fixtures.h"
#include "tests/support/test_support.h"

namespace kordal::app::test_windows {

// How long a closed window may take to go: idle time comes late under a sanitizer.
inline constexpr int kWindowGoneMs = 15000;

// An MDI parent frame that is its own child-frame host.
class FakeMain : public MdiParentFrame, public ChildFrameHost {
 public:
  FakeMain() : MdiParentFrame(nullptr, wxID_ANY, "main", wxPoint(0, 0), wxSize(1000, 760)) {}
  // The child frames go with the base window, after plot_host: their diagrams' renderers,
  // which draw through it, end first, as the program's main window ends them.
  ~FakeMain() override {
    for (MdiChildFrame* child : GetChildFrames())
      if (auto* frame = dynamic_cast<ChildFrame*>(child)) frame->StopRenderers();
  }

  int32_t GetCurrentTab() const override { return current_tab; }
  uint32_t NextWindowNumber() override { return ++window_counter; }
  bool RoomForWindows(size_t) override { return true; }
  bool SetModified() override {
    const bool was = modified_calls > 0;
    ++modified_calls;
    return was;
  }
  void RefreshInterface() override { ++interface_refreshes; }
  void UpdateToolbarState() override { ++toolbar_updates; }
  void CloseTabWindows(wxWindow* keep, int32_t tab) override { close_requests.emplace_back(keep, tab); }
  void SetMarqueeZoomTool(bool on) override { marquee = on; }
  void RefreshWindowMenu() override { ++menu_refreshes; }
  wxToolBar* GetHostToolBar() const override { return tool_bar; }
  DAQStructure* GetHostDAQ() const override { return daq; }
  kordal::plot::PlotHost* GetPlotHost() override { return &plot_host; }

  int32_t current_tab = 0;
  uint32_t window_counter = 0;
  int modified_calls = 0;
  int interface_refreshes = 0;
  int toolbar_updates = 0;
  int menu_refreshes = 0;
  bool marquee = false;
  std::vector<std::pair<wxWindow*, int32_t>> close_requests;
  wxToolBar* tool_bar = nullptr;
  DAQStructure* daq = nullptr;
  kordal::test::FakePlotHost plot_host;
};

// Adds a per-cycle channel whose cycle c holds values[c].
inline uint32_t AddCycleChannel(FileData* file, const char* name, const std::vector<float>& values) {
  EXPECT_TRUE(Add_Channel(file, nullptr, name, false));
  const uint32_t index = file->number_of_channels - 1;
  const uint32_t start = 0, resolution = 1, samples = static_cast<uint32_t>(values.size());
  Set_Channel_Measurement_Tables(file, index, 1, &start, &resolution, &samples);
  ChannelData& channel = file->channels[index];
  channel.abscissa.type = ABSCISSA_CYCLE;
  channel.samples_per_cycle = samples;
  channel.loaded = 1;
  channel.data = static_cast<float*>(std::malloc(sizeof(float) * (samples ? samples : 1)));
  for (uint32_t i = 0; i < samples; ++i) channel.data[i] = values[i];
  return index;
}

// Adds a crank-angle channel over one four-stroke cycle (-360 to 360 degrees, one sample a
// degree) shaped like a motored cylinder pressure with a combustion hump, in bar.
inline uint32_t AddPressureChannel(FileData* file, const char* name, uint32_t cycles) {
  EXPECT_TRUE(Add_Channel(file, nullptr, name, false));
  const uint32_t index = file->number_of_channels - 1;
  const uint32_t start = 7200, resolution = 20, samples = 720;
  Set_Channel_Measurement_Tables(file, index, 1, &start, &resolution, &samples);
  ChannelData& channel = file->channels[index];
  channel.abscissa.type = ABSCISSA_CRANKANGLE;
  EXPECT_TRUE(Calculate_Abscissa_Lookups(file, index));
  channel.loaded = 1;
  channel.data = static_cast<float*>(std::malloc(sizeof(float) * samples * cycles));
  channel.cycle_duration = static_cast<float*>(std::malloc(sizeof(float) * cycles));
  for (uint32_t cycle = 0; cycle < cycles; ++cycle) {
    channel.cycle_duration[cycle] = 60.0f;
    for (uint32_t j = 0; j < samples; ++j) {
      const double angle = static_cast<double>(j) - 360.0;
      const double motored = 1.0 + 40.0 * std::exp(-angle * angle / (2.0 * 45.0 * 45.0));
      const double burn = 35.0 * std::exp(-(angle - 12.0) * (angle - 12.0) / (2.0 * 15.0 * 15.0));
      channel.data[cycle * samples + j] = static_cast<float>(motored + burn + 0.5 * cycle);
    }
  }
  return index;
}

// A live data file of `cycles` cycles with the geometry of a small four-cylinder engine.
inline FilePtr LiveFile(uint32_t cycles) {
  FilePtr file(Create_FileData());
  file->number_of_cycles = cycles;
  file->engine.bore = 86.0f;
  file->engine.stroke = 86.0f;
  file->engine.conrod_length = 143.5f;
  file->engine.compression_ratio = 16.0f;
  file->engine.number_of_strokes = 4;
  file->engine.number_of_cylinders = 4;
  // 20 samples a degree: the pressure channels' theta indices.
  Set_Crank_Resolution(file.get(), 7200);
  return file;
}

// A data source over a live file of three cycles with the pressure channel "P1" and the cycle
// channel "SPEED", for the diagrams and data lists of the main window's tests.
struct LiveSource {
  LiveSource() : file(LiveFile(3)) {
    AddPressureChannel(file.get(), "P1", 3);
    AddCycleChannel(file.get(), "SPEED", {10.0f, 20.0f, 30.0f});
    source.file = file.get();
    source.unique_id = 5;
  }
  FilePtr file;
  DataSource source;
};

}  // namespace kordal::app::test_windows
