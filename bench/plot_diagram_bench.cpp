// One live frame of a diagram: four crank-angle traces of 7200 samples with envelope and
// mean over a 1200 x 700 drawing, and a 1200 x 700 spectrogram. The canvas only counts what
// it is given, so the drawing code is measured without a display; the allocations of the
// timed loop are counted to show that a frame allocates nothing.
#include <benchmark/benchmark.h>

#include <cmath>
#include <deque>
#include <memory>
#include <vector>

#include "analysis/abscissa.h"
#include "analysis/filedata.h"
#include "bench/allocation_counter.h"
#include "plot/diagram_draw.h"
#include "plot/layout_pass.h"
#include "plot/plot_state.h"
#include "plot/recording_canvas.h"

namespace {

using namespace kordal::plot;

class CountingCanvas : public PlotCanvas {
 public:
  void Polyline(const wxPoint*, int count) override { points += count; }
  void Line(int, int, int, int) override { ++lines; }
  void SetPen(const CanvasPen&) override {}
  void SetBrush(const CanvasBrush&) override {}
  void SetFont(const FontDescription&) override {}
  void SetTextForeground(Colour) override {}
  void SetTextBackground(Colour) override {}
  void SetBackground(Colour) override {}
  void SetTransparentText(bool) override {}
  void SetClippingRegion(int, int, int, int) override {}
  void DestroyClippingRegion() override {}
  void Clear() override {}
  void DeselectTools() override {}
  void Rectangle(int, int, int, int) override {}
  void Polygon(const wxPoint*, int count) override { points += count; }
  void Circle(int, int, int) override {}
  void Text(const std::string&, int, int) override {}
  void RotatedText(const std::string&, int, int, double) override {}
  TextSize TextExtent(const std::string& text) override { return {static_cast<int>(text.size()) * 7, 14}; }
  double DpiScale() const override { return 1.0; }
  TextSize Size() const override { return {1200, 700}; }
  void DrawRgbImage(const uint8_t* rgb, int width, int height, int, int) override {
    points += static_cast<long long>(width) * height;
    benchmark::DoNotOptimize(rgb);
  }
  long long points = 0;
  long long lines = 0;
};

struct Fixture {
  std::deque<std::vector<float>> values;
  std::deque<ChannelData> channels;
  std::unique_ptr<PlotState> state;
  PlotLayout layout;

  ChannelData* Hold(std::vector<float> v, uint32_t per_cycle) {
    std::vector<float>& stored = values.emplace_back(std::move(v));
    ChannelData& c = channels.emplace_back();
    c.data = stored.data();
    c.samples_per_cycle = per_cycle;
    return &c;
  }

  void Finish(PlotData* head) {
    state = std::make_unique<PlotState>(nullptr, nullptr, head);
    FreePlotList(&head);
    state->SetFollowHostCycle(false);
    kordal::plot::RecordingCanvas measure(7, 14);
    Calculate(*state, layout, measure, 1200, 700);
  }
};

std::unique_ptr<Fixture> CrankDiagram() {
  auto f = std::make_unique<Fixture>();
  constexpr uint32_t n = 7200, cycles = 10;
  std::vector<float> angles(n);
  for (uint32_t i = 0; i < n; ++i) angles[i] = -360.0f + 0.1f * i;
  PlotData* head = nullptr;
  for (int t = 0; t < 4; ++t) {
    std::vector<float> y(n * cycles), lo(n), hi(n), mean(n);
    for (uint32_t c = 0; c < cycles; ++c)
      for (uint32_t i = 0; i < n; ++i)
        y[c * n + i] = 20.0f + 15.0f * std::sin(i * 0.0009f + t) + 0.3f * std::sin(i * 0.7f + c);
    for (uint32_t i = 0; i < n; ++i) {
      lo[i] = y[i] - 2.0f;
      hi[i] = y[i] + 2.0f;
      mean[i] = y[i];
    }
    PlotData* p = AppendPlot(&head);
    p->x_axis = NewPlotAxis();
    p->x_axis->abscissa_kind = ABSCISSA_CRANKANGLE;
    p->x_axis->data_source_type = PLOT_ABSCISSA;
    p->x_axis->analysis_type = CALC_CRANKANGLE;
    p->x_axis->min = -360.0f;
    p->x_axis->max = 360.0f;
    p->x_axis->steps = 8;
    p->x_axis->magnitude = 2;
    p->x_axis->channel_data = f->Hold(angles, n);
    p->y_axis = NewPlotAxis();
    p->y_axis->abscissa_kind = ABSCISSA_CRANKANGLE;
    p->y_axis->data_source_type = PLOT_DATA;
    p->y_axis->min = 0.0f;
    p->y_axis->max = 40.0f;
    p->y_axis->steps = 4;
    p->y_axis->magnitude = 1;
    p->y_axis->channel_data = f->Hold(y, n);
    p->y_axis->mean_mode = 1;
    p->y_axis->stat_min = f->Hold(lo, n)->data;
    p->y_axis->stat_max = f->Hold(hi, n)->data;
    p->y_axis->stat_mean = f->Hold(mean, n)->data;
    p->status = STATUS_OK;
    p->cycle_count = cycles;
    p->point_count = n;
    p->envelope = 1;
    p->envelope_colour = Colour{0, 0, 255};
    p->trace_style.line_colour = Colour{255, 0, 0};
  }
  f->Finish(head);
  return f;
}

std::unique_ptr<Fixture> SpectrogramDiagram() {
  auto f = std::make_unique<Fixture>();
  constexpr uint32_t bins = 512, cycles = 200;
  std::vector<float> x(bins * cycles), y(bins * cycles);
  for (uint32_t c = 0; c < cycles; ++c)
    for (uint32_t b = 0; b < bins; ++b) {
      x[c * bins + b] = 50.0f * b;
      y[c * bins + b] = 0.5f + 0.5f * std::sin(b * 0.05f + c * 0.1f);
    }
  PlotData* head = nullptr;
  PlotData* p = AppendPlot(&head);
  p->x_axis = NewPlotAxis();
  p->x_axis->abscissa_kind = ABSCISSA_FREQUENCY;
  p->x_axis->data_source_type = PLOT_DATA;
  p->x_axis->min = 0.0f;
  p->x_axis->max = 25000.0f;
  p->x_axis->channel_data = f->Hold(x, bins);
  p->y_axis = NewPlotAxis();
  p->y_axis->abscissa_kind = ABSCISSA_FREQUENCY;
  p->y_axis->data_source_type = PLOT_DATA;
  p->y_axis->min = 0.0f;
  p->y_axis->max = static_cast<float>(cycles);
  p->y_axis->channel_data = f->Hold(y, bins);
  p->status = STATUS_OK;
  p->cycle_count = cycles;
  p->point_count = bins;
  p->colour_map = 2;
  f->layout.plot_type = kPlotSpectrogram;
  f->Finish(head);
  return f;
}

void RunFrames(benchmark::State& bench, Fixture& f) {
  DiagramPainter painter(*f.state, f.layout);
  // The renderer copies the axes the layout pass rendered once.
  painter.SetAxesPicture([](PlotCanvas&) { return true; });
  CountingCanvas canvas;
  painter.DrawDiagram(canvas, kDrawMemory);  // the scratch arrays grow once
  canvas.points = 0;
  const uint64_t before = kordal::bench::allocations.load();
  for (auto _ : bench) {
    painter.DrawDiagram(canvas, kDrawMemory);
    benchmark::DoNotOptimize(canvas.points);
  }
  bench.counters["allocations_per_frame"] =
      static_cast<double>(kordal::bench::allocations.load() - before) / static_cast<double>(bench.iterations());
  bench.counters["points_per_frame"] = static_cast<double>(canvas.points) / static_cast<double>(bench.iterations());
}

void BM_CrankAngleFrame(benchmark::State& bench) {
  auto f = CrankDiagram();
  RunFrames(bench, *f);
}
BENCHMARK(BM_CrankAngleFrame)->Unit(benchmark::kMillisecond);

void BM_SpectrogramFrame(benchmark::State& bench) {
  auto f = SpectrogramDiagram();
  RunFrames(bench, *f);
}
BENCHMARK(BM_SpectrogramFrame)->Unit(benchmark::kMillisecond);

}  // namespace
