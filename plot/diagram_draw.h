#pragma once
// Drawing one whole diagram: the frame, every trace of the plot list over its abscissa
// (crank angle, cycle, time and event, frequency as spectra or spectrogram, histogram), the
// statistics overlays, polytropic lines, waterfall, markers, the highlighted data point,
// the cursors and read-out box, the classification warning tint and the frame-rate
// read-out. The layout pass (Calculate) has fixed the geometry; this turns data into
// pixels with it.
//
// A DiagramPainter belongs to one diagram (its PlotState and PlotLayout, which outlive it).
// DrawDiagram takes the plot mutex for the whole call and may run on the GUI thread or on
// the diagram's renderer thread: it draws only through the PlotCanvas, so the renderer can
// hand it a canvas on an image or cairo surface. The painter keeps its scratch arrays from
// frame to frame, so a frame of the same diagram allocates nothing once they have grown.
//
// Failures: nothing is reported to the user. A diagram whose geometry is not calculated
// draws nothing; an empty plot list draws only the frame; plots that are not valid, hidden,
// or without cycles or points are skipped; every read of data is bounded by what the axis
// holds, and what lies outside it is not drawn. Two refused cycle plots are logged at
// LOG_NOTICE: "Trying to plot cycle graph with non-cycle y axis" and "Y-Axis with
// calculated cycle is not currently supported".
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "plot/plot_canvas.h"
#include "plot/plot_layout.h"
#include "plot/plot_state.h"
#include "plot/waterfall.h"
#include "util/gui/drawing.h"

struct DAQStructure;

namespace kordal::plot {

// What the device context behind the canvas is. Only the screen differs: the snapshot, the
// anti-aliasing switches and the frame-rate read-out.
enum DrawMode : int {
  kDrawScreen = 1,
  kDrawMemory = 2,
  kDrawMetafile = 3,
  kDrawPrinter = 4,
  kDrawBitmap = 5,
};

// The acquisition as one frame sees it, read once at the start of the frame. Without an
// acquisition every count is 0, the ring holds 1000 cycles and the status is offline.
struct AcquisitionView {
  bool present = false;
  uint32_t status = 1;  // DAQStatus
  bool ring_wrapped = false;
  bool time_ring_wrapped = false;
  uint32_t previous_display_count = 0;
  uint32_t display_count = 0;  // ring position + 1 of the newest analysed cycle
  uint32_t buffer_cycles = 0;
  uint32_t ring_size = 1000;
  uint32_t time_samples = 0;
  uint32_t statistics_flags = 0;
  float engine_speed = 0.0f;
  uint32_t strokes = 4;
  float compression_start = 0.0f;
  float compression_end = 0.0f;
  float expansion_start = 0.0f;
  float expansion_end = 0.0f;
  float spectrum_range = 100.0f;
  float spectrum_step = 0.25f;
  bool Offline() const { return status == 1; }
};
AcquisitionView ReadAcquisition(const DAQStructure* daq);

// The application options that change what a frame shows.
struct DrawOptions {
  bool show_frame_rate = false;     // "Show Frame Rate"
  bool enable_antialiasing = true;  // "Enable Anti-Aliasing"
};

// The pixel of a value on an axis (log10 on a log axis), truncated; NaN and values beyond
// the drawable range are clamped first, so the conversion never overflows.
int MapX(const PlotLayout& layout, const PlotAxis& axis, float v);
int MapY(const PlotLayout& layout, const PlotAxis& axis, float v);

// The frame-rate read-out: with three numbers while the acquisition runs, else two.
std::string FrameRateText(const AcquisitionView& acq, double draw_ms, double update_ms);

class DiagramPainter {
 public:
  DiagramPainter(PlotState& state, PlotLayout& layout);
  DiagramPainter(const DiagramPainter&) = delete;
  DiagramPainter& operator=(const DiagramPainter&) = delete;

  void SetOptions(const DrawOptions& options) { options_ = options; }
  // In screen mode a frozen picture of the diagram replaces the frame: `copy` draws it
  // over the whole canvas and answers true, or false when there is none.
  void SetSnapshot(std::function<bool(PlotCanvas&)> copy) { snapshot_ = std::move(copy); }
  // The axes as the layout pass rendered them: when set and `copy` answers true, every frame
  // copies them instead of drawing them again.
  void SetAxesPicture(std::function<bool(PlotCanvas&)> copy) { axes_picture_ = std::move(copy); }
  // The high-resolution counter and its ticks per second (a steady clock in ns by default).
  void SetCounter(std::function<int64_t()> counter, double frequency);
  // Called by DrawForPrint to have the window redrawn (erase background, whole area).
  void SetRefresh(std::function<void()> refresh) { refresh_ = std::move(refresh); }

  // Takes the plot mutex and draws the diagram in `mode`.
  void DrawDiagram(PlotCanvas& canvas, int mode);
  // Draws with the plot mutex held by the caller, after the layout pass for this canvas.
  void DoDrawPlot(PlotCanvas& canvas, int mode);
  // Lays out and draws the diagram over width x height without cursors, in print colours,
  // and restores the screen state; the diagram is left dirty. Nothing for a null canvas or
  // one that is not ok.
  void DrawForPrint(PlotCanvas* canvas, int width, int height);

  // Milliseconds between the starts of the last two frames, and the last frame's drawing.
  double UpdateInterval() const { return update_interval_.load(); }
  double DrawTime() const { return draw_time_.load(); }

 private:
  struct Frame;
  void PlotLoop(Frame& f);
  void WaterfallLoop(Frame& f);
  struct WaterfallPlot;
  void WaterfallCycle(Frame& f, const WaterfallPlot& w, int64_t k, int offset, WaterfallPass pass);
  void PreparePlot(Frame& f, PlotData& plot);
  void CrankAngle(Frame& f, PlotData& plot);
  void CaseA(Frame& f, PlotData& plot);
  void CaseB(Frame& f, PlotData& plot);
  void CasesCD(Frame& f, PlotData& plot, bool y_per_cycle);
  void CycleDiagram(Frame& f, PlotData& plot);
  void CycleLine(Frame& f, PlotData& plot);
  struct CycleWalk;
  void CycleLineTools(Frame& f, const TraceStyle& style);
  CycleWalk CycleOrder(Frame& f, PlotData& plot);
  uint32_t CyclePoints(Frame& f, PlotData& plot, const CycleWalk& walk);
  void CycleTrace(Frame& f, const PlotData& plot, uint32_t count);
  void CycleLevel(Frame& f, const PlotData& plot, const TraceStyle& style, float v);
  void CycleMeanLines(Frame& f, const PlotData& plot, const CycleWalk& walk);
  void CycleStdDevLines(Frame& f, const PlotData& plot);
  void CycleEnvelope(Frame& f, const PlotData& plot);
  void CycleScatter(Frame& f, PlotData& plot);
  void TimeDiagram(Frame& f, PlotData& plot);
  void Histogram(Frame& f, PlotData& plot);
  void Spectrogram(Frame& f, PlotData& plot);
  void Spectra(Frame& f, PlotData& plot);
  void Highlight(Frame& f);
  bool WarningTint(Frame& f);

  // Helpers of the crank-angle kinds.
  void DrawOneTrace(Frame& f, PlotData& plot, const wxPoint* pts, int count, bool all_points);
  void TraceMarkers(Frame& f, PlotData& plot, const wxPoint* pts, uint32_t n, uint32_t cycle, bool visible_only);
  void CrankOverlays(Frame& f, PlotData& plot, uint32_t n, int64_t read_cycle);
  void PolytropicLines(Frame& f, PlotData& plot, uint32_t n);
  void OverlayTrace(Frame& f, const PlotData& plot, const TraceStyle& style, const wxPoint* pts, int count);
  void Envelope(Frame& f, const wxPoint* pts, int count, Colour colour);
  void SetTracePen(Frame& f, const TraceStyle& style, Colour colour);
  void MarkerTools(Frame& f, const TraceStyle& style);

  PlotState& state_;
  PlotLayout& layout_;
  DrawOptions options_;
  std::function<bool(PlotCanvas&)> snapshot_;
  std::function<bool(PlotCanvas&)> axes_picture_;
  std::function<int64_t()> counter_;
  double counter_frequency_ = 1e9;
  std::function<void()> refresh_;
  int64_t previous_start_ = 0;
  std::atomic<double> update_interval_{0.0};
  std::atomic<double> draw_time_{0.0};

  // Scratch arrays kept between frames.
  std::vector<wxPoint> points_;
  std::vector<wxPoint> overlay_;
  std::vector<wxPoint> polygon_;
  std::vector<float> colours_;
  std::vector<uint8_t> image_;
  kordal::gui::TraceScratch trace_scratch_;
  static constexpr std::size_t kColourTableSize = 1024;
  Colour colour_table_[kColourTableSize];
};

}  // namespace kordal::plot
