#pragma once
// The diagram window. It hosts one diagram (its PlotState, layout and painter), owns the
// diagram's renderer thread and paints it without ever waiting for that thread:
//
// - The renderer draws each live frame into the back picture under the plot mutex and
//   posts wxEVT_PLOT_UPDATED. The pictures are wxImages drawn through a cairo image
//   surface, because GTK allows no wxBitmap or memory device context off the GUI thread.
// - A paint tries the plot mutex without waiting; when it gets it and a frame is ready it
//   swaps the two pictures. A dirty diagram is laid out again first (which draws the front
//   picture whole and renders the axes picture that live frames copy), then the front
//   picture is converted and shown.
// - While updates are suspended the window shows the snapshot taken when they were
//   suspended, or a white area crossed out in black. The snapshot is dropped when updates
//   resume.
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
#include <wx/cursor.h>
#include <wx/pen.h>
#include <wx/event.h>
#include <wx/image.h>
#include <wx/scrolwin.h>
#include <wx/menu.h>
#include <wx/toolbar.h>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>
#include <string_view>

#include "plot/diagram_draw.h"
#include "plot/diagram_settings.h"
#include "plot/plot_layout.h"
#include "plot/plot_renderer.h"
#include "plot/plot_state.h"
#include "plot/cursor_keys.h"
#include "plot/mouse_tools.h"
#include "plot/context_menu.h"

struct DAQStructure;
struct DataSource;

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

// The pointer images the mouse tools show, loaded once per diagram.
enum class PointerImage { kGrab, kOpenHand, kLeftRight, kUpDown, kZoom, kSlide, kCount };

// The pointer image of that resource name ("WXCURSOR_GRAB", "WXCURSOR_OPENHAND",
// "WXCURSOR_LEFTRIGHT", "WXCURSOR_UPDOWN", "WXCURSOR_ZOOM", "WXCURSOR_SLIDE"): the toolkit's
// own pointer of the same purpose. Any other name gives the arrow. GUI thread.
wxCursor LoadPointerImage(std::string_view name);

class wxCAPlot : public wxScrolledWindow, private RendererClient, private MouseToolsWindow {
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

  // Draws the diagram on `dc` in `mode` (kDrawScreen ... kDrawBitmap) under the plot mutex,
  // after a layout pass for a device of that size. Modes 1, 2 and 5 draw anti-aliased
  // through a graphics context of the default renderer when `dc` is a memory, buffered or
  // window context; the metafile and printer modes, and any other context, draw on `dc`
  // itself. Nothing for a context that is not ok.
  void DrawDiagram(wxDC& dc, int mode);

  // The diagram's own view settings, forwarded to the plain plot state. Each marks the
  // diagram dirty and repaints; values out of range are ignored as the state's setters say.
  uint32_t GetCurrentCycle() const { return state_.GetCurrentCycle(); }
  bool SetModified() { return state_.SetModified(); }
  // The client size the rescales derive their step counts from.
  ClientSize Client() const;
  void Rescale(const RescaleAxis& x, const RescaleAxis& y, int y_axis);
  void SetXAxisLog(bool on);
  void SetYAxisLog(bool on);
  bool IsXAxisLog() const { return kordal::plot::IsXAxisLog(state_); }
  bool IsYAxisLog() const { return kordal::plot::IsYAxisLog(state_); }
  void SetSpectrogram(bool on);
  void SetCursorMode(int mode);
  void SetCursors(int mode, float cursor_1_value, float cursor_2_value, int cursor_1_x, int cursor_2_x,
                  int box_x_offset, int box_y_offset);
  void SetMode(uint32_t legend_style, uint32_t legend_label);
  void SetDefaultSteps(bool reset_steps, bool apply_styles);
  void SetXAxisRange(float minimum, float maximum, uint32_t steps, int32_t magnitude);
  void SetYAxisRange(float minimum, float maximum, uint32_t steps, int32_t magnitude, int axis_index);
  void RebuildAndRefresh();
  void ReplaceDataSource(uint32_t old_id, uint32_t new_id, DataSource* source);
  void MarkAnalysesForPlots() { kordal::plot::MarkAnalysesForPlots(state_); }
  // Copies the application's default diagram style (the host's, or the built-in one) into
  // the diagram, trace colours included.
  void ApplyDiagramStyle();

  // The main window when the diagram was made (null before there is one).
  wxWindow* GetMainWindow() const { return main_window_; }
  const wxCursor& Pointer(PointerImage which) const { return pointers_[static_cast<int>(which)]; }
  bool MouseEnabled() const { return mouse_enabled_; }
  void EnableMouse(bool on) { mouse_enabled_ = on; }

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
  // The diagram as a PNG file at the clipboard figure size's pixels, written into `path` (a
  // file the caller made); false when it could not be drawn or written.
  bool SaveFigurePicture(const wxString& path);
  // The lines naming what the diagram shows (see plot/plot_export.h).
  void GetPlotDescription(wxString& out);
  // The title of prints and previews: the frame's caption, else "KordalRT".
  wxString PrintTitle() const;

  // Context menus, view commands, mouse and keys (plot_window_menu.cpp, plot_window_mouse.cpp).
  // Whether a command applies to what the diagram shows (the codes of plot/context_menu.h).
  bool IsApplicable(int code) const;
  // Makes the five context menus afresh: x axis, y axis, plot, outside and colour map.
  void BuildMenus();
  // Appends the command items to `menu` and sets their states.
  void FillContextMenu(wxMenu* menu);
  // Sets the check and enable states of the diagram's items in `menu`.
  void UpdateMenu(wxMenu* menu);
  // The diagram tools of the main tool bar; nothing for null.
  void UpdateCommandStates(wxToolBarBase* tool_bar);
  // The main window's tool bar, or null.
  wxToolBar* MainToolBar() const;
  // The owning child frame's icon for the first plot's abscissa.
  void UpdateFrameIcon();
  // The formatting dialog over the diagram (only with plots and a current layout); on OK
  // repaints the diagram and the linked ones.
  void OnDiagramSettings();
  // A diagram shown by a dialog: no editing, no settings, no renaming.
  void SetEmbedded(bool on) { embedded_ = on; }
  bool IsEmbedded() const { return embedded_; }
  wxMenu* ContextMenu(MenuKind kind) const { return menus_[static_cast<int>(kind)].get(); }
  CursorKeyState& CursorKeys() { return cursor_keys_; }
  const MouseTools& Mouse() const { return mouse_; }

  void OnMouseEvent(wxMouseEvent& event);
  void OnKey(wxKeyEvent& event);
  void OnKeyUp(wxKeyEvent& event);
  void OnToggleXLog(wxCommandEvent& event);
  void OnToggleYLog(wxCommandEvent& event);
  void OnToggleXOverlapping(wxCommandEvent& event);
  void OnToggleWaterfall(wxCommandEvent& event);
  void OnToggleSpectrogram(wxCommandEvent& event);
  void OnSingleCursor(wxCommandEvent& event);
  void OnTwinCursor(wxCommandEvent& event);
  void OnEditDiagram(wxCommandEvent& event);
  void OnDiagramSettingsCommand(wxCommandEvent& event);
  void OnResetAxes(wxCommandEvent& event);
  void OnRescaleX(wxCommandEvent& event);
  void OnRescaleY(wxCommandEvent& event);
  void OnRescaleXIncZero(wxCommandEvent& event);
  void OnRescaleYIncZero(wxCommandEvent& event);
  void OnZoomXStandard(wxCommandEvent& event);
  void OnZoomBetweenCursors(wxCommandEvent& event);
  void OnMarqueeZoomTool(wxCommandEvent& event);
  void OnHandTool(wxCommandEvent& event);
  void OnColourMap(wxCommandEvent& event);

  // Test seams: popups go to `hook` instead of the modal menu loop; the event table's rows.
  void SetPopupHookForTesting(std::function<void(wxMenu*)> hook) { popup_hook_ = std::move(hook); }
  struct EventRow {
    int event_type;
    int id;
    int last_id;
  };
  static std::vector<EventRow> EventTableForTesting();

  // Test seams: the picture the next paint shows and whether a frame waits for the swap.
  const wxImage& FrontPicture() const { return front_; }
  const wxImage& AxesPicture() const { return axes_; }
  bool HasSnapshot() const { return snapshot_.IsOk(); }
  bool BackReady() const { return back_ready_; }
  // Draws one renderer frame on the calling thread (as the renderer does).
  bool DrawFrameForTesting() { return RenderFrame(); }
  // Makes the next renderer start fail, as a refused thread creation would.
  static void FailNextRendererStartForTesting() { fail_next_start_ = true; }
  // Is a paint running (the re-entry guard)?
  bool PaintingForTesting() const { return painting_; }

 private:
  void DoInit();
  // Remakes the pictures at width x height, lays the diagram out and draws the front
  // picture whole. Plot mutex held inside.
  void LayoutAndDraw(int width, int height);
  void DrawBand(wxDC& dc);
  // The painter's hooks: the snapshot over the whole canvas on screen, and the axes picture
  // in the renderer's frames. Each answers false when it has nothing of the canvas's size.
  bool CopySnapshot(PlotCanvas& canvas);
  // Runs a change of the plot state under the plot mutex and marks the diagram dirty before
  // releasing it: a renderer frame never sees half a change, and the next frame waits for
  // the layout pass.
  template <class F>
  void Change(F change) {
    {
      std::lock_guard lock(state_.Mutex());
      change();
      state_.geometry_calculated.exchange(false);
    }
    Refresh(true, nullptr);
  }
  bool CopyAxes(PlotCanvas& canvas);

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
  wxWindow* main_window_ = nullptr;
  PlotState state_;
  PlotLayout layout_;
  DiagramPainter painter_;
  std::unique_ptr<wxCAPlotRenderer> renderer_;

  // Guarded by the plot mutex.
  wxImage front_;
  wxImage back_;
  bool back_ready_ = false;
  wxBitmap snapshot_;       // what the paint shows while suspended (GUI thread)
  wxImage snapshot_image_;  // the same picture for the painter, on any thread
  wxImage axes_;            // the axes as the last layout pass rendered them
  bool copy_axes_ = false;  // set while the renderer draws a frame
  double dpi_scale_ = 1.0;

  bool painting_ = false;
  RubberBand band_;
  wxBrush band_brush_;
  wxPen band_pen_;
  wxCursor pointers_[static_cast<int>(PointerImage::kCount)];
  bool mouse_enabled_ = true;

  // Context menus, mouse and keys.
  bool HasFreeFrame() const override;
  int BorderWidth() const override;
  void StartFrameResize(FrameEdge edge) override;
  void ActivateFrame() override;
  void TakeFocus() override;
  void ShowContextMenu(MenuKind kind) override;
  void Repaint() override { Refresh(true, nullptr); }
  MenuContext CurrentMenuContext() const;
  std::unique_ptr<wxMenu> menus_[5];
  bool embedded_ = false;
  CursorKeyState cursor_keys_;
  MouseTools mouse_{state_, layout_, cursor_keys_, *this};
  std::function<void(wxMenu*)> popup_hook_;

  static bool fail_next_start_;

  wxDECLARE_EVENT_TABLE();
};

}  // namespace kordal::plot
