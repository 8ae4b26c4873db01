// DrawTrace reducing a dense trace to one span per pixel column.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "util/gui/drawing.h"

namespace {

// Counts what would be drawn so the reduction is measured without a display.
class CountingCanvas : public kordal::gui::TraceCanvas {
 public:
  void Polyline(const wxPoint*, int count) override { points += count; }
  void Line(int, int, int, int) override { ++lines; }
  long long points = 0;
  long long lines = 0;
};

std::vector<wxPoint> Trace(int n, int columns) {
  std::vector<wxPoint> points(n);
  for (int i = 0; i < n; ++i)
    points[i] = {static_cast<int>(static_cast<long long>(i) * columns / n),
                 static_cast<int>(300 + 200 * std::sin(i * 0.0007) + (i * 7919) % 23)};
  return points;
}

void BM_DrawTraceDense(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int columns = static_cast<int>(state.range(1));
  const auto points = Trace(n, columns);
  CountingCanvas canvas;
  for (auto _ : state) {
    kordal::gui::DrawTrace(canvas, points.data(), n, false, {0, columns, 0, 600}, {});
    benchmark::DoNotOptimize(canvas.lines);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long long>(n));
}
BENCHMARK(BM_DrawTraceDense)->Args({1000000, 1000})->Args({100000, 500})->Unit(benchmark::kMicrosecond);

void BM_DrawTraceSparse(benchmark::State& state) {
  const auto points = Trace(1000, 1000 * 4);
  CountingCanvas canvas;
  for (auto _ : state) {
    kordal::gui::DrawTrace(canvas, points.data(), 1000, true, {0, 4000, 0, 600}, {});
    benchmark::DoNotOptimize(canvas.points);
  }
}
BENCHMARK(BM_DrawTraceSparse)->Unit(benchmark::kMicrosecond);

}  // namespace
