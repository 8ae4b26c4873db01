// The diagram window on a real display: the paint protocol between the GUI thread and the
// renderer thread, checked on the pictures the window paints (drawn through OnDraw into a
// memory bitmap) and on the renderer's frames.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/window.h>
#include <wx/image.h>
#include <wx/imagpng.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "daq/daq_structure.h"
#include "plot/plot_window.h"
#include "tests/plot/layout_fixtures.h"
#include "tests/support/log_capture.h"

namespace kordal::plot {
namespace {

using testing::Diagram;

constexpr int kSize = 300;
const Colour kTrace{255, 0, 0};

// One crank-angle trace: a half sine from 0 to 100 over -180..180 degrees.
void AddSine(Diagram& d, DataSource* source, Colour colour, float phase) {
  PlotAxis* x = Diagram::Axis(ABSCISSA_CRANKANGLE, -180, 180, 8, 2);
  x->data_source_type = PLOT_ABSCISSA;
  x->analysis_type = CALC_CRANKANGLE;
  x->name = "Crank Angle";
  PlotAxis* y = Diagram::Axis(ABSCISSA_CRANKANGLE, 0, 100, 5, 1);
  y->name = "Pressure";
  std::vector<float> angles(361), values(361);
  for (int i = 0; i <= 360; ++i) {
    angles[i] = static_cast<float>(i - 180);
    values[i] = static_cast<float>(50.0 + 45.0 * std::sin((i + phase) * M_PI / 180.0));
  }
  d.Hold(x, angles);
  d.Hold(y, values);
  PlotData* p = d.Add(y, x);
  p->cycle_count = 1;
  p->point_count = 361;
  p->data_source = source;
  p->trace_style.line_colour = colour;
  p->trace_style.line_width = 3;
}

bool WaitFor(const std::function<bool()>& done, int ms = 3000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

bool IsColour(const wxImage& image, int x, int y, Colour c, int tolerance = 40) {
  return std::abs(image.GetRed(x, y) - c.red) <= tolerance && std::abs(image.GetGreen(x, y) - c.green) <= tolerance &&
         std::abs(image.GetBlue(x, y) - c.blue) <= tolerance;
}

int CountColour(const wxImage& image, Colour c) {
  int n = 0;
  for (int y = 0; y < image.GetHeight(); ++y)
    for (int x = 0; x < image.GetWidth(); ++x) n += IsColour(image, x, y, c);
  return n;
}

class PlotWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wxSetAssertHandler(
        [](const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg) {
          ADD_FAILURE() << "wx assertion " << cond << " " << msg << " in " << func << " " << file << ":" << line;
        });
    daq_ = std::make_unique<DAQStructure>();
    daq_->display_interval = 20;
    frame_ = new wxFrame(nullptr, wxID_ANY, "diagram", wxDefaultPosition, wxSize(kSize + 40, kSize + 80));
    panel_ = new wxWindow(frame_, wxID_ANY);
  }
  void TearDown() override {
    frame_->Destroy();
    wxTheApp->ProcessPendingEvents();
  }
  wxCAPlot* Make(DAQStructure* daq, bool with_plots = true) {
    if (with_plots) AddSine(diagram_, &source_, kTrace, 0);
    auto* plot = new wxCAPlot(panel_, nullptr, wxPoint(0, 0), wxSize(kSize, kSize), daq, diagram_.head);
    plot->SetClientSize(kSize, kSize);
    plot->State().SetFollowHostCycle(false);
    frame_->Show();
    return plot;
  }
  // What one paint puts on the window, at the window's client size.
  static wxImage Paint(wxCAPlot* plot) {
    const wxSize size = plot->GetClientSize();
    wxBitmap bitmap(size.x, size.y, 24);
    {
      wxMemoryDC dc(bitmap);
      plot->OnDraw(dc);
    }
    return bitmap.ConvertToImage();
  }

  Diagram diagram_;
  DataSource source_;
  std::unique_ptr<DAQStructure> daq_;
  wxFrame* frame_ = nullptr;
  wxWindow* panel_ = nullptr;
};

TEST_F(PlotWindowTest, OfflineTheRendererDrawsNothingAndThePaintLaysOut) {
  wxCAPlot* plot = Make(daq_.get());
  ASSERT_TRUE(plot->RendererRunning());
  const wxImage shown = Paint(plot);
  EXPECT_TRUE(plot->State().geometry_calculated.load());
  EXPECT_GT(CountColour(shown, kTrace), 100);
  std::this_thread::sleep_for(std::chrono::milliseconds(120));
  EXPECT_EQ(plot->RendererFrames(), 0u);
  EXPECT_FALSE(plot->BackReady());
}

TEST_F(PlotWindowTest, LiveFramesStopWhileDirtyAndResumeAfterThePaint) {
  wxCAPlot* plot = Make(daq_.get());
  daq_->daq_status = DAQ_RUNNING;
  // Dirty before the first paint: nothing to draw into.
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_EQ(plot->RendererFrames(), 0u);
  Paint(plot);
  ASSERT_TRUE(WaitFor([&] { return plot->RendererFrames() >= 2; }));
  plot->MarkDirty();                                           // as a setter does
  std::this_thread::sleep_for(std::chrono::milliseconds(40));  // a frame in progress ends
  const unsigned stopped = plot->RendererFrames();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(plot->RendererFrames(), stopped);
  Paint(plot);
  EXPECT_TRUE(WaitFor([&] { return plot->RendererFrames() >= stopped + 2; }));
  daq_->daq_status = DAQ_OFFLINE;
}

TEST_F(PlotWindowTest, TwoFramesBeforeOnePaintLeaveOnlyTheNewest) {
  wxCAPlot* plot = Make(daq_.get());
  plot->StopRenderer();
  Paint(plot);
  ASSERT_TRUE(plot->DrawFrameForTesting());
  // The second frame draws the trace in another colour without dirtying the diagram.
  const Colour newest{0, 160, 0};
  plot->State().GetPlotList()->trace_style.line_colour = newest;
  ASSERT_TRUE(plot->DrawFrameForTesting());
  EXPECT_TRUE(plot->BackReady());
  const wxImage shown = Paint(plot);
  EXPECT_FALSE(plot->BackReady());
  EXPECT_GT(CountColour(shown, newest), 100);
  EXPECT_EQ(CountColour(shown, kTrace), 0);
}

TEST_F(PlotWindowTest, ADirtyDiagramIsNotDrawnByTheRenderer) {
  wxCAPlot* plot = Make(daq_.get());
  plot->StopRenderer();
  EXPECT_FALSE(plot->DrawFrameForTesting());  // no layout, no back picture
  Paint(plot);
  plot->MarkDirty();
  EXPECT_FALSE(plot->DrawFrameForTesting());
}

TEST_F(PlotWindowTest, AResizeLaysOutAgainAtTheNewSize) {
  wxCAPlot* plot = Make(daq_.get());
  Paint(plot);
  ASSERT_EQ(plot->FrontPicture().GetWidth(), kSize);
  plot->SetClientSize(200, 150);
  wxSizeEvent resize(plot->GetSize(), plot->GetId());
  resize.SetEventObject(plot);
  plot->GetEventHandler()->ProcessEvent(resize);
  EXPECT_FALSE(plot->State().geometry_calculated.load());
  const wxImage shown = Paint(plot);
  EXPECT_EQ(plot->FrontPicture().GetSize(), wxSize(200, 150));
  EXPECT_EQ(shown.GetSize(), wxSize(200, 150));
  EXPECT_LE(plot->GetLayout().x1, 200);
  EXPECT_LE(plot->GetLayout().y1, 150);
  plot->StopRenderer();
  Paint(plot);
  EXPECT_TRUE(plot->DrawFrameForTesting());  // the back picture was remade too
}

TEST_F(PlotWindowTest, ASuspendedDiagramShowsItsSnapshot) {
  wxCAPlot* plot = Make(daq_.get());
  const wxImage live = Paint(plot);
  plot->SuspendUpdates(false);
  EXPECT_FALSE(plot->State().ready.load());
  // The data change after the snapshot must not show.
  plot->State().GetPlotList()->trace_style.line_colour = Colour{0, 160, 0};
  const wxImage shown = Paint(plot);
  EXPECT_GT(CountColour(shown, kTrace), 100);
  EXPECT_EQ(CountColour(shown, Colour{0, 160, 0}), 0);
  plot->SuspendUpdates(true);
  EXPECT_GT(CountColour(Paint(plot), Colour{0, 160, 0}), 100);
}

TEST_F(PlotWindowTest, SuspendedWithoutSnapshotOrWithoutPlotsIsCrossedOut) {
  for (const bool with_plots : {true, false}) {
    Diagram fresh;
    std::swap(diagram_.head, fresh.head);
    wxCAPlot* plot = Make(daq_.get(), with_plots);
    if (with_plots) plot->SuspendUpdates(false);  // dirty: no snapshot is taken
    const wxImage shown = Paint(plot);
    const int w = shown.GetWidth(), h = shown.GetHeight();
    // On the two diagonals, and between them.
    EXPECT_TRUE(IsColour(shown, w / 4, h / 4, Colour{0, 0, 0}, 60)) << with_plots;
    EXPECT_TRUE(IsColour(shown, w - w / 4, h / 4, Colour{0, 0, 0}, 60)) << with_plots;
    EXPECT_TRUE(IsColour(shown, w / 2, h / 8, Colour{255, 255, 255}, 10)) << with_plots;
    EXPECT_TRUE(IsColour(shown, w / 8, h / 2, Colour{255, 255, 255}, 10)) << with_plots;
    plot->Destroy();
  }
}

TEST_F(PlotWindowTest, OnlyTheFirstFlaggedBandIsDrawn) {
  wxCAPlot* plot = Make(daq_.get());
  Paint(plot);
  const PlotLayout& l = plot->GetLayout();
  RubberBand& band = plot->Band();
  band.anchor = wxPoint(l.x0 + 20, l.y0 + 20);
  band.point = wxPoint(l.x0 + 60, l.y0 + 60);
  band.zooming_x = true;
  band.marquee = true;
  const wxImage shown = Paint(plot);
  // Inside the x band but above the marquee: tinted blue over the diagram's background.
  const int x = l.x0 + 40, y = l.y1 - 5;
  EXPECT_GT(shown.GetBlue(x, y), shown.GetRed(x, y) + 40);
  band = RubberBand{};
  const wxImage plain = Paint(plot);
  EXPECT_LT(plain.GetBlue(x, y), plain.GetRed(x, y) + 40);
}

TEST_F(PlotWindowTest, ARefusedThreadIsLoggedAndTheDiagramStillPaints) {
  LogCapture log;
  wxCAPlot::FailNextRendererStartForTesting();
  wxCAPlot* plot = Make(daq_.get());
  EXPECT_EQ(log.LevelOf("Could not create wxCAPlotRenderer thread!"), LOG_ERROR);
  EXPECT_TRUE(plot->HasRenderer());
  EXPECT_FALSE(plot->RendererRunning());
  EXPECT_GT(CountColour(Paint(plot), kTrace), 100);
}

TEST_F(PlotWindowTest, WithoutAcquisitionTheRendererNeverDraws) {
  wxCAPlot* plot = Make(nullptr);
  Paint(plot);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_EQ(plot->RendererFrames(), 0u);
}

}  // namespace
}  // namespace kordal::plot

namespace kordal::plot {
namespace {

// Four live diagrams painted, resized, changed and closed while their renderers draw (the
// ThreadSanitizer build runs this too).
TEST_F(PlotWindowTest, FourLiveDiagramsSurviveResizesSettersAndCloses) {
  daq_->display_interval = 10;
  daq_->daq_status = DAQ_RUNNING;
  std::vector<wxCAPlot*> plots;
  for (int i = 0; i < 4; ++i) {
    plots.push_back(Make(daq_.get()));
    plots.back()->SetPosition(wxPoint(0, 0));
  }
  for (int round = 0; round < 40; ++round) {
    for (std::size_t i = 0; i < plots.size(); ++i) {
      wxCAPlot* plot = plots[i];
      if (round % 7 == 3) {
        plot->SetClientSize(200 + round, 150 + round);
        wxSizeEvent resize(plot->GetSize(), plot->GetId());
        plot->GetEventHandler()->ProcessEvent(resize);
      }
      if (round % 5 == 2) plot->MarkDirty();
      Paint(plot);
    }
    wxTheApp->ProcessPendingEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (round == 20 || round == 30) {
      wxCAPlot* closing = plots.back();
      plots.pop_back();
      closing->StopRenderer();
      EXPECT_FALSE(closing->HasRenderer());
      closing->Destroy();
    }
  }
  for (wxCAPlot* plot : plots) EXPECT_GT(plot->RendererFrames(), 0u);
  // KORDAL_PLOT_SCREENSHOT=<file.png> keeps what a live diagram showed last.
  if (const char* file = std::getenv("KORDAL_PLOT_SCREENSHOT")) {
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    plots.front()->SetClientSize(640, 400);
    plots.front()->MarkDirty();
    Paint(plots.front());
    ASSERT_TRUE(WaitFor([&] { return plots.front()->BackReady(); }));
    EXPECT_TRUE(Paint(plots.front()).SaveFile(file, wxBITMAP_TYPE_PNG));
  }
  daq_->daq_status = DAQ_OFFLINE;
  wxTheApp->ProcessPendingEvents();
}

}  // namespace
}  // namespace kordal::plot
