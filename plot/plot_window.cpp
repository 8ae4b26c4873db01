/*
 * Shows a PlotState in a scrolled window and paints it from pictures. When the geometry is dirty,
 * a paint on the GUI thread lays the diagram out, draws it into the front picture and copies that
 * to the window. During an acquisition the renderer thread draws into the back picture, raises
 * back_ready_ and queues an event, and the next paint that gets the plot mutex swaps the two
 * pictures. While `ready` is cleared, the paint shows a snapshot instead. The plot mutex covers
 * the layout, the plot list and the exchange of pictures between the threads.
 */
#include "plot/plot_window.h"

#include <wx/dcbuffer.h>
#include <wx/dcgraph.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "daq/daq_structure.h"
#include "plot/graphics_canvas.h"
#include "plot/layout_pass.h"
#include "plot/plot_axes.h"
#include "plot/plot_canvas.h"
#include "plot/plot_host.h"
#include "plot/plot_style.h"
#include "util/gui/messages.h"
#include "util/log.h"

namespace kordal::plot {

wxDEFINE_EVENT(wxEVT_PLOT_UPDATED, wxCommandEvent);

// The event table is in plot_window_menu.cpp with the handlers it binds.

bool wxCAPlot::fail_next_start_ = false;

namespace {

// A canvas on a picture through a cairo image surface, usable on any thread. The pixels
// reach the picture when the canvas goes out of scope.
class PictureCanvas {
 public:
  // The picture must outlive this object, because its pixels are written when the context is
  // destroyed. Code that reads the picture has to wait until the enclosing scope has ended.
  PictureCanvas(wxImage& picture, double dpi_scale)
      : gc_(wxGraphicsRenderer::GetDefaultRenderer()->CreateContextFromImage(picture)),
        canvas_(gc_.get(), picture.GetWidth(), picture.GetHeight(), dpi_scale) {}
  PlotCanvas& Canvas() { return canvas_; }

 private:
  // Declared before canvas_, which draws through a raw pointer to it: it is created first and
  // destroyed last.
  std::unique_ptr<wxGraphicsContext> gc_;
  GraphicsCanvas canvas_;
};

}  // namespace

// The order settles which band shows when several flags are set: x zoom, left y, right y, then the
// marquee.
BandKind BandToDraw(const RubberBand& band) {
  if (band.zooming_x) return BandKind::kX;
  if (band.zooming_y[0]) return BandKind::kYLeft;
  if (band.zooming_y[1]) return BandKind::kYRight;
  if (band.marquee) return BandKind::kMarquee;
  return BandKind::kNone;
}

BandRect BandRectangle(const RubberBand& band, BandKind kind, const PlotLayout& layout) {
  // The drag may run in any direction, so the rectangle uses the smaller coordinate and the
  // absolute distance. A marquee from (80, 60) to (30, 90) starts at (30, 60) and is 50 wide and
  // 30 high.
  const double ax = band.anchor.x, ay = band.anchor.y, dx = band.point.x, dy = band.point.y;
  switch (kind) {
    case BandKind::kX: return {std::min(ax, dx), double(layout.y0), std::abs(dx - ax), double(layout.y1 - layout.y0)};
    case BandKind::kYLeft:
      return {double(layout.x0), std::min(ay, dy), double(layout.x1 - layout.x0), std::abs(dy - ay)};
    case BandKind::kYRight:
      // The band of the right axis is shifted by the waterfall offset and keeps the width of the
      // plot area.
      return {double(layout.x0 + layout.waterfall_x_offset), std::min(ay, dy), double(layout.x1 - layout.x0),
              std::abs(dy - ay)};
    case BandKind::kMarquee: return {std::min(ax, dx), std::min(ay, dy), std::abs(dx - ax), std::abs(dy - ay)};
    case BandKind::kNone: break;
  }
  return {};
}

wxCAPlot::wxCAPlot(wxWindow* parent, wxWindow* frame, const wxPoint& pos, const wxSize& size, DAQStructure* daq,
                   const PlotData* plots, PlotHost* host)
    : wxScrolledWindow(parent, wxID_ANY, pos, size, wxFULL_REPAINT_ON_RESIZE | wxWANTS_CHARS),
      frame_(frame),
      state_(host, daq, plots),
      painter_(state_, layout_) {
  // The buffered paint covers every pixel; letting GTK clear first only flickers.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  DoInit();
}

// The renderer thread calls back into this object through RendererClient, so it has to end before
// any member is destroyed.
wxCAPlot::~wxCAPlot() { StopRenderer(); }

void wxCAPlot::DoInit() {
  main_window_ = ::GetMainWindow();
  band_brush_ = wxBrush(wxColour(0, 0, 255, 75));
  band_pen_ = wxPen(wxColour(0, 0, 255, 150), 2);
  band_pen_.SetJoin(wxJOIN_BEVEL);
  static constexpr const char* kPointerNames[] = {"WXCURSOR_GRAB",   "WXCURSOR_OPENHAND", "WXCURSOR_LEFTRIGHT",
                                                  "WXCURSOR_UPDOWN", "WXCURSOR_ZOOM",     "WXCURSOR_SLIDE"};
  for (int i = 0; i < static_cast<int>(PointerImage::kCount); ++i) pointers_[i] = LoadPointerImage(kPointerNames[i]);
  mouse_enabled_ = true;
  dpi_scale_ = GetDPIScaleFactor();
  painter_.SetSnapshot([this](PlotCanvas& canvas) { return CopySnapshot(canvas); });
  painter_.SetAxesPicture([this](PlotCanvas& canvas) { return CopyAxes(canvas); });
  painter_.SetRefresh([this] { Refresh(true, nullptr); });

  // The owner of the list chose its trace styles (a project's saved colours, a dialog's
  // preview): the default style gives the diagram its scheme and only colours the plots
  // that have none.
  {
    // Held from saving the styles to putting them back. ApplyDiagramStyle locks the same mutex
    // again, which works because it is recursive.
    std::lock_guard lock(state_.Mutex());
    std::vector<std::pair<PlotData*, TraceStyle>> chosen;
    for (PlotData* p = state_.GetPlotList(); p; p = p->next)
      if (p->trace_style.line_colour.is_set || p->trace_style.marker_colour.is_set)
        chosen.emplace_back(p, p->trace_style);
    ApplyDiagramStyle();
    // Only the trace style is put back; the mean, deviation, sum and polytropic styles keep what
    // the default style gave them. The saved pointers stay valid because styling does not change
    // the list.
    for (auto& [plot, style] : chosen) plot->trace_style = style;
  }
  // Which y axes and colour key the copied list shows, before the first layout.
  state_.UpdateAxisUsage();

  // Created after the callbacks and styles are in place, since from Start on the thread may call
  // the client functions at any time. Until the first layout has made a back picture, RenderFrame
  // draws nothing.
  renderer_ = std::make_unique<wxCAPlotRenderer>(static_cast<RendererClient*>(this));
  const bool refused = fail_next_start_;
  // The request to fail serves one start and is cleared before it is acted on, so the next diagram
  // starts normally. A refused start is logged and the window goes on painting through OnDraw.
  fail_next_start_ = false;
  // A std::thread is created and run in one step, so its failure is the creation's.
  if (refused || !renderer_->Start()) logmessage(LOG_ERROR, "Could not create wxCAPlotRenderer thread!");
  BuildMenus();
  MarkDirty();
}

void wxCAPlot::StopRenderer() {
  // A second call finds no renderer and does nothing, so the destructor may follow an earlier
  // stop. Do not call this with the plot mutex held: the thread may be waiting for that mutex in
  // RenderFrame, and the join would then never return.
  if (!renderer_) return;
  renderer_->Stop();
  renderer_.reset();
}

void wxCAPlot::MarkDirty() {
  // Cleared before the repaint is requested, so the paint that follows finds the geometry dirty
  // and lays out again.
  state_.geometry_calculated.exchange(false);
  Refresh(true, nullptr);
}

// Go by the flag: `on` false draws the diagram into a snapshot and clears `ready`, so that paints
// show the snapshot; `on` true drops the snapshot and sets `ready`, so that normal painting
// resumes.
void wxCAPlot::SuspendUpdates(bool on) {
  // Without a current geometry no snapshot is taken. The window then shows an earlier snapshot if
  // there is one, otherwise the empty picture.
  if (!on && state_.geometry_calculated.load()) {
    int w = 0, h = 0;
    GetClientSize(&w, &h);
    // A window without area would ask for a bitmap of size 0, so each side is at least one pixel.
    wxBitmap picture(std::max(w, 1), std::max(h, 1), 24);
    {
      wxMemoryDC dc(picture);
      std::lock_guard lock(state_.Mutex());
      bool laid_out = false;
      {
        // Text is measured as the anti-aliased drawing will draw it.
        wxGCDC measure(dc);
        DcCanvas canvas(measure, dpi_scale_);
        laid_out = Calculate(state_, layout_, canvas, picture.GetWidth(), picture.GetHeight());
      }
      if (laid_out) DrawDiagram(dc, kDrawBitmap);
      // A bitmap may be selected into one memory context at a time. OnDraw selects the snapshot
      // into its own, so it is released here first.
      dc.SelectObject(wxNullBitmap);
      snapshot_ = picture;
      // The bitmap serves OnDraw; the image holds the same picture as plain RGB bytes, which
      // CopySnapshot hands to a canvas.
      snapshot_image_ = picture.ConvertToImage();
    }
  }
  {
    std::lock_guard lock(state_.Mutex());
    if (on) {
      snapshot_ = wxNullBitmap;
      snapshot_image_ = wxImage();
    }
  }
  // Cleared in both directions. With `ready` off OnDraw does no layout, so the flag stays clear
  // and RenderFrame draws no frames; with it on, the next paint lays out anew.
  state_.geometry_calculated.exchange(false);
  state_.ready = on;
  Refresh(true, nullptr);
}

void wxCAPlot::DrawDiagram(wxDC& dc, int mode) {
  if (!dc.IsOk()) return;
  std::lock_guard lock(state_.Mutex());
  if (mode == kDrawScreen || mode == kDrawMemory || mode == kDrawBitmap) {
    // wxBufferedDC and wxPaintDC are memory and window contexts.
    std::unique_ptr<wxGCDC> gc;
    // wxGCDC is constructed from a concrete type of context, so the type is found out first. A
    // context that is neither leaves gc null.
    if (auto* memory = dynamic_cast<wxMemoryDC*>(&dc))
      gc = std::make_unique<wxGCDC>(*memory);
    else if (auto* window = dynamic_cast<wxWindowDC*>(&dc))
      gc = std::make_unique<wxGCDC>(*window);
    if (gc && gc->IsOk() && gc->GetGraphicsContext()) {
      gc->GetGraphicsContext()->SetAntialiasMode(wxANTIALIAS_DEFAULT);
      DcCanvas canvas(*gc, dpi_scale_);
      painter_.DoDrawPlot(canvas, mode);
      return;
    }
  }
  // Reached in the other modes, with other kinds of context, or when no graphics context could be
  // made: the diagram is then drawn on the given context directly.
  DcCanvas canvas(dc, dpi_scale_);
  painter_.DoDrawPlot(canvas, mode);
}

bool wxCAPlot::CopySnapshot(PlotCanvas& canvas) {
  if (!snapshot_image_.IsOk()) return false;
  const TextSize size = canvas.Size();
  // Copies the common part without scaling: a snapshot of 800 x 600 on a canvas of 640 x 700 gives
  // the top left 640 x 600 pixels.
  const int w = std::min(size.width, snapshot_image_.GetWidth());
  const int h = std::min(size.height, snapshot_image_.GetHeight());
  if (w < 1 || h < 1) return false;
  // The image bytes are packed row after row at the snapshot's full width, so they can be passed
  // on directly only when nothing is cut off. Otherwise GetSubImage packs the part again.
  if (w == snapshot_image_.GetWidth() && h == snapshot_image_.GetHeight()) {
    canvas.DrawRgbImage(snapshot_image_.GetData(), w, h, 0, 0);
  } else {
    const wxImage part = snapshot_image_.GetSubImage(wxRect(0, 0, w, h));
    canvas.DrawRgbImage(part.GetData(), w, h, 0, 0);
  }
  return true;
}

bool wxCAPlot::CopyAxes(PlotCanvas& canvas) {
  // RenderFrame raises copy_axes_ while it draws a live frame. The drawing in LayoutAndDraw gets
  // false here.
  if (!copy_axes_ || !axes_.IsOk()) return false;
  const TextSize size = canvas.Size();
  // A picture of another size belongs to another layout, and its axes would not fit this canvas.
  if (size.width != axes_.GetWidth() || size.height != axes_.GetHeight()) return false;
  canvas.DrawRgbImage(axes_.GetData(), axes_.GetWidth(), axes_.GetHeight(), 0, 0);
  return true;
}

void wxCAPlot::LayoutAndDraw(int width, int height) {
  std::lock_guard lock(state_.Mutex());
  // Read again at each layout, as the window may have moved to a screen with another scale.
  dpi_scale_ = GetDPIScaleFactor();
  // Both pictures are renewed together, so the swap in OnDraw exchanges pictures of equal size.
  // This is also where the renderer first gets a back picture to draw into.
  if (!front_.IsOk() || !back_.IsOk() || front_.GetWidth() != width || front_.GetHeight() != height) {
    front_ = wxImage(width, height);
    back_ = wxImage(width, height);
  }
  // A frame still waiting in the back picture was drawn with the old layout; without this the next
  // paint would swap it in over the new one.
  back_ready_ = false;
  {
    PictureCanvas canvas(front_, dpi_scale_);
    // Leaves the front picture without a diagram. OnDraw tests the geometry flag again after this
    // call and shows the empty picture while it is still clear.
    if (!Calculate(state_, layout_, canvas.Canvas(), width, height)) return;
  }
  // The axes change only with the layout: live frames copy this picture instead of
  // measuring and drawing every label again.
  if (!axes_.IsOk() || axes_.GetWidth() != width || axes_.GetHeight() != height) axes_ = wxImage(width, height);
  {
    PictureCanvas canvas(axes_, dpi_scale_);
    DrawAxes(state_, layout_, canvas.Canvas());
  }
  PictureCanvas canvas(front_, dpi_scale_);
  painter_.DoDrawPlot(canvas.Canvas(), kDrawScreen);
}

void wxCAPlot::OnDraw(wxDC& dc) {
  // A paint that arrives inside another returns at once, since both would use the same buffer and
  // pictures. Each way out below has to lower the flag again, or the window would stop painting.
  if (painting_) return;
  painting_ = true;
  int w = 0, h = 0;
  GetClientSize(&w, &h);
  if (w <= 0 || h <= 0) {
    painting_ = false;
    return;
  }
  {
    wxBufferedDC buffer(&dc, wxSize(w, h));
    // Only tries the lock, so that fetching a frame does not hold up the GUI thread while the
    // renderer draws. If it fails, the present front picture is shown, and the event that follows
    // the frame brings another paint.
    std::unique_lock lock(state_.Mutex(), std::try_to_lock);
    if (lock.owns_lock()) {
      if (back_ready_ && back_.IsOk()) {
        // The finished frame becomes the front picture, and the old front picture becomes the
        // renderer's next target.
        std::swap(front_, back_);
        back_ready_ = false;
      }
      lock.unlock();
    }
    const bool empty_list = state_.GetPlotList() == nullptr;
    if (state_.ready.load()) {
      if (empty_list) {
        DrawEmpty(buffer, w, h);
      } else {
        if (!state_.geometry_calculated.load()) LayoutAndDraw(w, h);
        // Tested a second time because the layout just tried may have failed.
        if (!state_.geometry_calculated.load()) {
          DrawEmpty(buffer, w, h);
        } else if (front_.IsOk()) {
          buffer.DrawBitmap(wxBitmap(front_), 0, 0, false);
        } else {
          DrawDiagram(buffer, kDrawScreen);
        }
      }
    } else if (!empty_list && snapshot_.IsOk()) {
      // The whole window, not the plot area and a margin: the buffer is the toolkit's one shared buffer, and what
      // is left of it shows the picture another window painted there last. A window grown since the snapshot shows
      // its background beyond it.
      const Colour& background = state_.colour_scheme.window_background;
      buffer.SetBackground(wxBrush(wxColour(background.red, background.green, background.blue)));
      buffer.Clear();
      wxMemoryDC source(snapshot_);
      buffer.Blit(0, 0, std::min(w, snapshot_.GetWidth()), std::min(h, snapshot_.GetHeight()), &source, 0, 0, wxCOPY);
    } else {
      DrawEmpty(buffer, w, h);
    }
    // The band is drawn on the buffer and not into the front picture, so moving it needs a repaint
    // but no new drawing of the traces. The buffer reaches the window when this block ends.
    DrawBand(buffer);
  }
  painting_ = false;
}

void wxCAPlot::DrawBand(wxDC& dc) {
  const BandKind kind = BandToDraw(band_);
  if (kind == BandKind::kNone) return;
  // The band's colours are translucent, which needs a graphics context. OnDraw passes its buffer,
  // which is a memory context; on any other kind no band is drawn.
  auto* memory = dynamic_cast<wxMemoryDC*>(&dc);
  std::unique_ptr<wxGraphicsContext> gc(memory ? wxGraphicsContext::Create(*memory) : nullptr);
  if (!gc) return;
  const BandRect r = BandRectangle(band_, kind, layout_);
  gc->SetBrush(band_brush_);
  // Filled without an outline first and outlined without a fill afterwards, so an x or y band can
  // show just the two edges that move across its axis.
  gc->SetPen(*wxTRANSPARENT_PEN);
  gc->DrawRectangle(r.x, r.y, r.width, r.height);
  gc->SetBrush(*wxTRANSPARENT_BRUSH);
  gc->SetPen(band_pen_);
  switch (kind) {
    case BandKind::kX:
      gc->StrokeLine(r.x, r.y, r.x, r.y + r.height);
      gc->StrokeLine(r.x + r.width, r.y, r.x + r.width, r.y + r.height);
      break;
    case BandKind::kYLeft:
    case BandKind::kYRight:
      gc->StrokeLine(r.x, r.y, r.x + r.width, r.y);
      gc->StrokeLine(r.x, r.y + r.height, r.x + r.width, r.y + r.height);
      break;
    default: gc->DrawRectangle(r.x, r.y, r.width, r.height); break;
  }
}

void wxCAPlot::DrawEmpty(wxDC& dc, int width, int height) {
  {
    // A renderer may still be finishing a frame with the last layout.
    std::lock_guard lock(state_.Mutex());
    // The plot area becomes the whole window without margins: 640 x 480 gives x1 and x2 of 640 and
    // y1 of 480.
    layout_.x0 = 0;
    layout_.y0 = 0;
    layout_.x1 = width;
    layout_.y1 = height;
    layout_.x2 = width;
  }
  wxPen pen(*wxBLACK, 1);
  pen.SetJoin(wxJOIN_BEVEL);
  dc.SetPen(pen);
  dc.SetBackground(*wxWHITE_BRUSH);
  // A clipping region left on the context would keep Clear from covering the whole window.
  dc.DestroyClippingRegion();
  dc.Clear();
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  dc.DrawLine(0, 0, width, height);
  dc.DrawLine(width, 0, 0, height);
}

// Receives the event of RenderFrame on the GUI thread, where Refresh may be called. The pictures
// are swapped later, in the paint.
void wxCAPlot::OnPlotUpdated(wxCommandEvent&) { Refresh(true, nullptr); }

// The layout is computed in pixels of the window, so a new size makes it invalid.
void wxCAPlot::OnSize(wxSizeEvent&) { MarkDirty(); }

void wxCAPlot::OnEraseBackground(wxEraseEvent&) {}

bool wxCAPlot::HasAcquisition() const { return state_.GetDAQ() != nullptr; }

bool wxCAPlot::IsLive() const {
  const DAQStructure* daq = state_.GetDAQ();
  if (!daq) return false;
  // Read once, so both comparisons see the same status even if the acquisition changes it in
  // between.
  const uint32_t status = daq->daq_status.load();
  return status == DAQ_STARTING || status == DAQ_RUNNING;
}

double wxCAPlot::DisplayIntervalMs() const {
  const DAQStructure* daq = state_.GetDAQ();
  return daq ? static_cast<double>(daq->display_interval.load()) : kRendererDefaultPeriodMs;
}

bool wxCAPlot::RenderFrame() {
  std::lock_guard lock(state_.Mutex());
  // The renderer does not lay out by itself: a dirty diagram waits for the next paint on the GUI
  // thread, and this frame is left out.
  if (!state_.geometry_calculated.load() || !back_.IsOk()) return false;
  {
    PictureCanvas canvas(back_, dpi_scale_);
    // Raised and lowered with the mutex held, so drawing on the GUI thread that takes the mutex
    // does not see it set.
    copy_axes_ = true;
    painter_.DoDrawPlot(canvas.Canvas(), kDrawScreen);
    copy_axes_ = false;
  }
  // Set after the canvas has gone out of scope, when the back picture holds all its pixels. A
  // frame that no paint has fetched yet is drawn over by the next one.
  back_ready_ = true;
  // wxQueueEvent may be called from a thread other than the GUI thread and takes ownership of the
  // event, so it is not deleted here.
  wxQueueEvent(this, new wxCommandEvent(wxEVT_PLOT_UPDATED, 0));
  return true;
}

wxCursor LoadPointerImage(std::string_view name) {
  struct Named {
    std::string_view name;
    wxStockCursor pointer;
  };
  static constexpr Named kPointers[] = {
      {"WXCURSOR_GRAB", wxCURSOR_HAND},        {"WXCURSOR_OPENHAND", wxCURSOR_HAND},
      {"WXCURSOR_LEFTRIGHT", wxCURSOR_SIZEWE}, {"WXCURSOR_UPDOWN", wxCURSOR_SIZENS},
      {"WXCURSOR_ZOOM", wxCURSOR_MAGNIFIER},   {"WXCURSOR_SLIDE", wxCURSOR_SIZING},
  };
  for (const Named& p : kPointers)
    if (p.name == name) return wxCursor(p.pointer);
  // A name outside the table gives the plain arrow, so the caller gets a usable pointer in any
  // case.
  return wxCursor(wxCURSOR_ARROW);
}

ClientSize wxCAPlot::Client() const {
  int w = 0, h = 0;
  GetClientSize(&w, &h);
  return {w, h};
}

void wxCAPlot::Rescale(const RescaleAxis& x, const RescaleAxis& y, int y_axis) {
  // The qualified name is needed: inside the class a plain Rescale would find this member and not
  // the free function that does the work. The same holds for the setters below that share a name
  // with theirs.
  Change([&] { kordal::plot::Rescale(state_, layout_, Client(), x, y, y_axis); });
}

void wxCAPlot::SetXAxisLog(bool on) {
  Change([&] { kordal::plot::SetXAxisLog(state_, layout_, Client(), on); });
}

void wxCAPlot::SetYAxisLog(bool on) {
  Change([&] { kordal::plot::SetYAxisLog(state_, layout_, Client(), on); });
}

void wxCAPlot::SetSpectrogram(bool on) {
  Change([&] { kordal::plot::SetSpectrogram(state_, layout_, on); });
}

void wxCAPlot::SetCursorMode(int mode) {
  Change([&] { kordal::plot::SetCursorMode(state_, layout_, mode); });
}

void wxCAPlot::SetCursors(int mode, float cursor_1_value, float cursor_2_value, int cursor_1_x, int cursor_2_x,
                          int box_x_offset, int box_y_offset) {
  Change([&] {
    kordal::plot::SetCursors(state_, layout_, mode, cursor_1_value, cursor_2_value, cursor_1_x, cursor_2_x,
                             box_x_offset, box_y_offset);
  });
}

void wxCAPlot::SetMode(uint32_t legend_style, uint32_t legend_label) {
  Change([&] { kordal::plot::SetMode(state_, layout_, legend_style, legend_label); });
}

void wxCAPlot::SetDefaultSteps(bool reset_steps, bool apply_styles) {
  Change([&] { kordal::plot::SetDefaultSteps(state_, layout_, Client(), reset_steps, apply_styles); });
}

void wxCAPlot::SetXAxisRange(float minimum, float maximum, uint32_t steps, int32_t magnitude) {
  Change([&] { kordal::plot::SetXAxisRange(state_, minimum, maximum, steps, magnitude); });
}

void wxCAPlot::SetYAxisRange(float minimum, float maximum, uint32_t steps, int32_t magnitude, int axis_index) {
  Change([&] { kordal::plot::SetYAxisRange(state_, minimum, maximum, steps, magnitude, axis_index); });
}

void wxCAPlot::RebuildAndRefresh() {
  Change([&] { state_.RebuildAndRefresh(); });
}

void wxCAPlot::ReplaceDataSource(uint32_t old_id, uint32_t new_id, DataSource* source) {
  Change([&] { state_.ReplaceDataSource(old_id, new_id, source); });
}

void wxCAPlot::ApplyDiagramStyle() {
  static const DiagramStyle kBuiltInStyle;
  // Without a host the built-in style applies, the same fallback as in
  // PlotState::AssignDefaultTraceStyles. The two choices must agree, because this one colours the
  // scheme and that one the traces.
  const PlotHost* host = state_.GetHost();
  Change(
      [&] { kordal::plot::ApplyDiagramStyle(state_, layout_, host ? host->GetDefaultDiagramStyle() : kBuiltInStyle); });
}

}  // namespace kordal::plot
