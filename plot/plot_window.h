#pragma once
// The diagram window. It hosts one diagram (its PlotState, layout and painter), owns the
// diagram's renderer thread and paints it without ever waiting for that thread:
//
// - The renderer draws each live frame into the back picture under the plot mutex and
//   posts wxEVT_PLOT_UPDATED. The pictures are wxImages drawn through a cairo image
//   surface, because GTK allows no wxBitmap or memory device context off the GUI thread.
// - A paint tries the plot mutex without waiting; when it gets it and a frame is ready it
//   swaps the two pictures. A dirty diagram is laid out again first (which draws the front
//   picture whole), then the front picture is converted and shown.
// - While updates are suspended the window shows the snapshot taken when they were
//   suspended, or a white area crossed out in black.
//
// Anything that changes what the diagram shows calls MarkDirty: the renderer then draws
// nothing until the next paint has laid the diagram out again.
//
// Threads: every member function runs on the GUI thread; the renderer only calls the
// RendererClient functions. Failures: a renderer thread that cannot be created or started
// is logged ("Could not create wxCAPlotRenderer thread!") and the diagram still paints,
// without live frames; a layout that cannot be made shows the crossed-out picture.
#include <wx/bitmap.h>
#include <wx/brush.h>
#include <wx/pen.h>
#include <wx/event.h>
#include <wx/image.h>
#include <wx/scrolwin.h>

#include <memory>

#include "plot/diagram_draw.h"
#include "plot/plot_layout.h"
#include "plot/plot_renderer.h"
#include "plot/plot_state.h"

struct DAQStructure;

namespace kordal::plot {

class PlotHost;

// Posted by a renderer (id 0) when its back picture holds a finished frame.
wxDECLARE_EVENT(wxEVT_PLOT_UPDATED, wxCommandEvent);

// The drag state the mouse tools leave for the paint to show as a translucent band.
struct RubberBand {
  wxPoint anchor;
  wxPoint point;
  bool zooming_x = false;
  bool zooming_y[2] = {false, false};
  bool marquee = false;
};

enum class BandKind { kNone, kX, kYLeft, kYRight, kMarquee };

// The one band a paint draws: the first flagged of x, left y, right y and marquee.
BandKind BandToDraw(const RubberBand& band);

// The band's rectangle in window coordinates (left, top, width, height) for `kind`.
struct BandRect {
  double x = 0, y = 0, width = 0, height = 0;
};
BandRect BandRectangle(const RubberBand& band, BandKind kind, const PlotLayout& layout);

class wxCAPlot : public wxScrolledWindow, private RendererClient {
 public:
  // `frame` is the child frame hosting the diagram (null in a dialog or panel); `daq` and
  // `host` may be null. The plot list is deep-copied. Starts the renderer (DoInit).
  wxCAPlot(wxWindow* parent, wxWindow* frame, const wxPoint& pos, const wxSize& size, DAQStructure* daq,
           const PlotData* plots, PlotHost* host = nullptr);
  ~wxCAPlot() override;

  // Stops the renderer thread and waits for it; nothing when there is none.
  void StopRenderer();
  bool HasRenderer() const { return renderer_ != nullptr; }
  bool RendererRunning() const { return renderer_ && renderer_->IsRunning(); }
  unsigned RendererFrames() const { return renderer_ ? renderer_->Frames() : 0; }

  // false: takes a snapshot of the diagram (when its geometry is current) that paints show
  // instead of live frames; true: live again. Both mark the diagram dirty.
  void SuspendUpdates(bool on);

  // Clears the geometry-calculated flag and repaints.
  void MarkDirty();

  PlotState& State() { return state_; }
  PlotLayout& GetLayout() { return layout_; }
  DiagramPainter& Painter() { return painter_; }
  wxWindow* GetFrame() const { return frame_; }
  RubberBand& Band() { return band_; }

  // The picture of a diagram that has nothing to show: white, crossed out in black.
  void DrawEmpty(wxDC& dc, int width, int height);

  // The scrolled window's drawing hook: the paint protocol.
  void OnDraw(wxDC& dc) override;

  // Copying, exporting and printing (plot_window_export.cpp), through the export
  // environment of plot/plot_export.h. Commands: 1198 vector copy, 1199 bitmap copy, 1200
  // Copy Data, 1201 Copy Diagram, 1214 Save Diagram As, 113 Print, 112 Print Preview.
  void OnCopyFigureVector(wxCommandEvent& event);
  void OnCopyFigureBitmap(wxCommandEvent& event);
  void OnCopyData(wxCommandEvent& event);
  void OnCopyDiagram(wxCommandEvent& event);
  void OnSaveDiagramAs(wxCommandEvent& event);
  void OnPrint(wxCommandEvent& event);
  void OnPrintPreview(wxCommandEvent& event);
  // The diagram as an SVG file at the clipboard figure size, in its own colours with its
  // cursors; false when the file was not written (the path is then untouched).
  bool SaveEnhancedMetafile(wxString path);
  // The lines naming what the diagram shows (see plot/plot_export.h).
  void GetPlotDescription(wxString& out);
  // The title of prints and previews: the frame's caption, else "KordalRT".
  wxString PrintTitle() const;

  // Test seams: the picture the next paint shows and whether a frame waits for the swap.
  const wxImage& FrontPicture() const { return front_; }
  bool BackReady() const { return back_ready_; }
  // Draws one renderer frame on the calling thread (as the renderer does).
  bool DrawFrameForTesting() { return RenderFrame(); }
  // Makes the next renderer start fail, as a refused thread creation would.
  static void FailNextRendererStartForTesting() { fail_next_start_ = true; }

 private:
  void DoInit();
  // Remakes the pictures at width x height, lays the diagram out and draws the front
  // picture whole. Plot mutex held inside.
  void LayoutAndDraw(int width, int height);
  void DrawBand(wxDC& dc);

  void OnPlotUpdated(wxCommandEvent& event);
  void OnSize(wxSizeEvent& event);
  void OnEraseBackground(wxEraseEvent& event);

  // RendererClient, on the renderer thread.
  bool HasAcquisition() const override;
  bool IsLive() const override;
  double DisplayIntervalMs() const override;
  bool RenderFrame() override;
  double DrawTimeMs() const override { return painter_.DrawTime(); }

  wxWindow* frame_;
  PlotState state_;
  PlotLayout layout_;
  DiagramPainter painter_;
  std::unique_ptr<wxCAPlotRenderer> renderer_;

  // Guarded by the plot mutex.
  wxImage front_;
  wxImage back_;
  bool back_ready_ = false;
  wxBitmap snapshot_;
  double dpi_scale_ = 1.0;

  bool painting_ = false;
  RubberBand band_;
  wxBrush band_brush_;
  wxPen band_pen_;

  static bool fail_next_start_;

  wxDECLARE_EVENT_TABLE();
};

}  // namespace kordal::plot
