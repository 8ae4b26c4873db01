#include "plot/plot_window.h"

#include <wx/dcbuffer.h>
#include <wx/dcgraph.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "daq/daq_structure.h"
#include "plot/layout_pass.h"
#include "plot/plot_canvas.h"
#include "util/log.h"

namespace kordal::plot {

wxDEFINE_EVENT(wxEVT_PLOT_UPDATED, wxCommandEvent);

// clang-format off
wxBEGIN_EVENT_TABLE(wxCAPlot, wxScrolledWindow)
  EVT_COMMAND(wxID_ANY, wxEVT_PLOT_UPDATED, wxCAPlot::OnPlotUpdated)
  EVT_ERASE_BACKGROUND(wxCAPlot::OnEraseBackground)
  EVT_SIZE(wxCAPlot::OnSize)
wxEND_EVENT_TABLE()
    // clang-format on

    bool wxCAPlot::fail_next_start_ = false;

namespace {

// A canvas on a picture through a cairo image surface, usable on any thread. The pixels
// reach the picture when the canvas goes out of scope.
class PictureCanvas {
 public:
  PictureCanvas(wxImage& picture, double dpi_scale)
      : dc_(wxGraphicsRenderer::GetDefaultRenderer()->CreateContextFromImage(picture)), canvas_(dc_, dpi_scale) {}
  PlotCanvas& Canvas() { return canvas_; }

 private:
  wxGCDC dc_;
  DcCanvas canvas_;
};

}  // namespace

BandKind BandToDraw(const RubberBand& band) {
  if (band.zooming_x) return BandKind::kX;
  if (band.zooming_y[0]) return BandKind::kYLeft;
  if (band.zooming_y[1]) return BandKind::kYRight;
  if (band.marquee) return BandKind::kMarquee;
  return BandKind::kNone;
}

BandRect BandRectangle(const RubberBand& band, BandKind kind, const PlotLayout& layout) {
  const double ax = band.anchor.x, ay = band.anchor.y, dx = band.point.x, dy = band.point.y;
  switch (kind) {
    case BandKind::kX: return {std::min(ax, dx), double(layout.y0), std::abs(dx - ax), double(layout.y1 - layout.y0)};
    case BandKind::kYLeft:
      return {double(layout.x0), std::min(ay, dy), double(layout.x1 - layout.x0), std::abs(dy - ay)};
    case BandKind::kYRight:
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

wxCAPlot::~wxCAPlot() { StopRenderer(); }

void wxCAPlot::DoInit() {
  band_brush_ = wxBrush(wxColour(0, 0, 255, 75));
  band_pen_ = wxPen(wxColour(0, 0, 255, 150), 2);
  band_pen_.SetJoin(wxJOIN_BEVEL);
  dpi_scale_ = GetDPIScaleFactor();
  // Which y axes and colour key the copied list shows, before the first layout.
  state_.UpdateAxisUsage();

  renderer_ = std::make_unique<wxCAPlotRenderer>(static_cast<RendererClient*>(this));
  const bool refused = fail_next_start_;
  fail_next_start_ = false;
  if (refused || !renderer_->Start()) logmessage(LOG_ERROR, "Could not create wxCAPlotRenderer thread!");
  MarkDirty();
}

void wxCAPlot::StopRenderer() {
  if (!renderer_) return;
  renderer_->Stop();
  renderer_.reset();
}

void wxCAPlot::MarkDirty() {
  state_.geometry_calculated.exchange(false);
  Refresh(true, nullptr);
}

void wxCAPlot::SuspendUpdates(bool on) {
  if (!on && state_.geometry_calculated.load()) {
    int w = 0, h = 0;
    GetClientSize(&w, &h);
    w = std::max(w, 1);
    h = std::max(h, 1);
    wxImage picture(w, h);
    {
      std::lock_guard lock(state_.Mutex());
      PictureCanvas canvas(picture, dpi_scale_);
      if (Calculate(state_, layout_, canvas.Canvas(), w, h)) painter_.DrawDiagram(canvas.Canvas(), kDrawBitmap);
    }
    std::lock_guard lock(state_.Mutex());
    snapshot_ = wxBitmap(picture);
  }
  state_.geometry_calculated.exchange(false);
  state_.ready = on;
  Refresh(true, nullptr);
}

void wxCAPlot::LayoutAndDraw(int width, int height) {
  std::lock_guard lock(state_.Mutex());
  dpi_scale_ = GetDPIScaleFactor();
  if (!front_.IsOk() || !back_.IsOk() || front_.GetWidth() != width || front_.GetHeight() != height) {
    front_ = wxImage(width, height);
    back_ = wxImage(width, height);
  }
  back_ready_ = false;
  PictureCanvas canvas(front_, dpi_scale_);
  if (Calculate(state_, layout_, canvas.Canvas(), width, height)) painter_.DoDrawPlot(canvas.Canvas(), kDrawScreen);
}

void wxCAPlot::OnDraw(wxDC& dc) {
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
    std::unique_lock lock(state_.Mutex(), std::try_to_lock);
    if (lock.owns_lock()) {
      if (back_ready_ && back_.IsOk()) {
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
        if (!state_.geometry_calculated.load()) {
          DrawEmpty(buffer, w, h);
        } else if (front_.IsOk()) {
          buffer.DrawBitmap(wxBitmap(front_), 0, 0, false);
        } else {
          DcCanvas canvas(buffer, dpi_scale_);
          painter_.DrawDiagram(canvas, kDrawScreen);
        }
      }
    } else if (!empty_list && snapshot_.IsOk()) {
      wxMemoryDC source(snapshot_);
      const int cw = std::min(layout_.x1 + 50, snapshot_.GetWidth());
      const int ch = std::min(layout_.y1 + 50, snapshot_.GetHeight());
      buffer.Blit(0, 0, cw, ch, &source, 0, 0, wxCOPY);
    } else {
      DrawEmpty(buffer, w, h);
    }
    DrawBand(buffer);
  }
  painting_ = false;
}

void wxCAPlot::DrawBand(wxDC& dc) {
  const BandKind kind = BandToDraw(band_);
  if (kind == BandKind::kNone) return;
  auto* memory = dynamic_cast<wxMemoryDC*>(&dc);
  std::unique_ptr<wxGraphicsContext> gc(memory ? wxGraphicsContext::Create(*memory) : nullptr);
  if (!gc) return;
  const BandRect r = BandRectangle(band_, kind, layout_);
  gc->SetBrush(band_brush_);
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
  layout_.x0 = 0;
  layout_.y0 = 0;
  layout_.x1 = width;
  layout_.y1 = height;
  layout_.x2 = width;
  wxPen pen(*wxBLACK, 1);
  pen.SetJoin(wxJOIN_BEVEL);
  dc.SetPen(pen);
  dc.SetBackground(*wxWHITE_BRUSH);
  dc.DestroyClippingRegion();
  dc.Clear();
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  dc.DrawLine(0, 0, width, height);
  dc.DrawLine(width, 0, 0, height);
}

void wxCAPlot::OnPlotUpdated(wxCommandEvent&) { Refresh(true, nullptr); }

void wxCAPlot::OnSize(wxSizeEvent&) { MarkDirty(); }

void wxCAPlot::OnEraseBackground(wxEraseEvent&) {}

bool wxCAPlot::HasAcquisition() const { return state_.GetDAQ() != nullptr; }

bool wxCAPlot::IsLive() const {
  const DAQStructure* daq = state_.GetDAQ();
  if (!daq) return false;
  const uint32_t status = daq->daq_status.load();
  return status == DAQ_STARTING || status == DAQ_RUNNING;
}

double wxCAPlot::DisplayIntervalMs() const {
  const DAQStructure* daq = state_.GetDAQ();
  return daq ? static_cast<double>(daq->display_interval.load()) : kRendererDefaultPeriodMs;
}

bool wxCAPlot::RenderFrame() {
  std::lock_guard lock(state_.Mutex());
  if (!state_.geometry_calculated.load() || !back_.IsOk()) return false;
  {
    PictureCanvas canvas(back_, dpi_scale_);
    painter_.DoDrawPlot(canvas.Canvas(), kDrawScreen);
  }
  back_ready_ = true;
  wxQueueEvent(this, new wxCommandEvent(wxEVT_PLOT_UPDATED, 0));
  return true;
}

}  // namespace kordal::plot
