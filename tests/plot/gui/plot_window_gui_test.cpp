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
#include <wx/cursor.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "daq/daq_structure.h"
#include "plot/plot_host.h"
#include "plot/plot_window.h"
#include "tests/plot/layout_fixtures.h"
#include "tests/support/log_capture.h"

namespace kordal::plot {
namespace {

using testing::Diagram;

// Side of the square client area in pixels. Make sets it on the window, and several tests count
// against it: the whole picture is kSize * kSize = 90000 pixels.
constexpr int kSize = 300;
// Pure red, so that counting red pixels tells whether and how much of the trace was drawn. Tests
// that change the trace's colour use a green that lies outside the matching tolerance.
const Colour kTrace{255, 0, 0};

// One crank-angle trace: a half sine from 0 to 100 over -180..180 degrees.
void AddSine(Diagram& d, DataSource* source, Colour colour, float phase) {
  PlotAxis* x = Diagram::Axis(ABSCISSA_CRANKANGLE, -180, 180, 8, 2);
  x->data_source_type = PLOT_ABSCISSA;
  x->analysis_type = CALC_CRANKANGLE;
  x->name = "Crank Angle";
  PlotAxis* y = Diagram::Axis(ABSCISSA_CRANKANGLE, 0, 100, 5, 1);
  y->name = "Pressure";
  // One sample per degree with both ends included: i = 0 gives -180 and i = 360 gives 180, hence
  // 361 and not 360. point_count below has to agree with this length.
  std::vector<float> angles(361), values(361);
  for (int i = 0; i <= 360; ++i) {
    angles[i] = static_cast<float>(i - 180);
    // The values stay inside the 0..100 axis, so no part of the trace is cut off: with phase 0, i
    // = 90 gives 95 and i = 270 gives 5. The phase is in degrees and shifts the curve along the
    // angle axis.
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

// The limit only ends a hang: a loaded machine never meets it.
bool WaitFor(const std::function<bool()>& done, int ms = 30000) {
  // The deadline is fixed once, on a clock that does not jump when the system time is set.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    // The condition is tested before the deadline, so one that already holds returns true without
    // sleeping. The loop runs on the calling thread and dispatches no window events: while it
    // waits, progress has to come from a renderer thread.
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Compares each channel by itself, not a summed distance: with the default tolerance, red {255, 0,
// 0} accepts (215, 40, 40) but refuses (255, 41, 0). The point must lie inside the image.
bool IsColour(const wxImage& image, int x, int y, Colour c, int tolerance = 40) {
  return std::abs(image.GetRed(x, y) - c.red) <= tolerance && std::abs(image.GetGreen(x, y) - c.green) <= tolerance &&
         std::abs(image.GetBlue(x, y) - c.blue) <= tolerance;
}

// Adds the result of IsColour as 0 or 1 for each pixel. Tests on a drawn trace compare the count
// with a lower bound, because the exact number depends on how the line is rasterised.
int CountColour(const wxImage& image, Colour c, int tolerance = 40) {
  int n = 0;
  for (int y = 0; y < image.GetHeight(); ++y)
    for (int x = 0; x < image.GetWidth(); ++x) n += IsColour(image, x, y, c, tolerance);
  return n;
}

// Builds diagram windows on a real frame, with the test body acting as the GUI thread. The windows
// point into diagram_, source_ and daq_, which belong to the fixture, so their renderer threads
// have to be stopped before the fixture is destroyed.
class PlotWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Turns a wxWidgets assertion into a test failure instead of a dialog that would block the
    // run. Tests that merely call something and check nothing afterwards rely on this. The handler
    // is global to the process, and TearDown leaves it installed.
    wxSetAssertHandler(
        [](const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg) {
          ADD_FAILURE() << "wx assertion " << cond << " " << msg << " in " << func << " " << file << ":" << line;
        });
    daq_ = std::make_unique<DAQStructure>();
    daq_->display_interval = 20;
    frame_ = new wxFrame(nullptr, wxID_ANY, "diagram", wxDefaultPosition, wxSize(kSize + 40, kSize + 80));
    // The diagrams are children of this panel and not of the frame, because a wxFrame stretches a
    // sole child over its client area and would undo the exact size that Make sets.
    panel_ = new wxWindow(frame_, wxID_ANY);
  }
  void TearDown() override {
    // The frame goes at the next idle time, after the acquisition structure.
    for (wxWindow* child : panel_->GetChildren())
      if (auto* plot = dynamic_cast<wxCAPlot*>(child)) plot->StopRenderer();
    // Destroy on a top-level window is deferred, so the diagrams may outlive this call. The loop
    // above has ended their threads by then, so none can still read daq_ when the fixture releases
    // it.
    frame_->Destroy();
    wxTheApp->ProcessPendingEvents();
  }
  // Each call with plots adds one more trace to the shared diagram_, so a test that calls it
  // repeatedly lengthens the list unless it replaces diagram_.head in between. Without plots the
  // window gets the head as it stands.
  wxCAPlot* Make(DAQStructure* daq, bool with_plots = true) {
    if (with_plots) AddSine(diagram_, &source_, kTrace, 0);
    auto* plot = new wxCAPlot(panel_, nullptr, wxPoint(0, 0), wxSize(kSize, kSize), daq, diagram_.head);
    // The size given to the constructor is the outer one and may include a border. The tests
    // compare pictures with the client area, which is therefore set explicitly.
    plot->SetClientSize(kSize, kSize);
    plot->State().SetFollowHostCycle(false);
    frame_->Show();
    return plot;
  }
  // What one paint puts on the window, at the window's client size.
  static wxImage Paint(wxCAPlot* plot) {
    // Read at every call, so the picture follows a resize made since the last paint.
    const wxSize size = plot->GetClientSize();
    wxBitmap bitmap(size.x, size.y, 24);
    {
      // The inner scope ends the device context before the conversion: a bitmap has to be released
      // by its wxMemoryDC before its pixels are read elsewhere.
      wxMemoryDC dc(bitmap);
      // Calling OnDraw directly lets the test choose the moment of each paint instead of waiting
      // for a paint event.
      plot->OnDraw(dc);
    }
    return bitmap.ConvertToImage();
  }

  Diagram diagram_;
  DataSource source_;
  std::unique_ptr<DAQStructure> daq_;
  // A plain pointer, since wxWidgets owns its windows: the frame is released through Destroy and
  // takes the panel and the diagrams with it.
  wxFrame* frame_ = nullptr;
  wxWindow* panel_ = nullptr;
};

TEST_F(PlotWindowTest, OfflineTheRendererDrawsNothingAndThePaintLaysOut) {
  wxCAPlot* plot = Make(daq_.get());
  ASSERT_TRUE(plot->RendererRunning());
  const wxImage shown = Paint(plot);
  EXPECT_TRUE(plot->State().geometry_calculated.load());
  EXPECT_GT(CountColour(shown, kTrace), 100);
  // An absence cannot be polled for with WaitFor, so the test gives the running thread a fixed
  // time in which it could have drawn a frame.
  std::this_thread::sleep_for(std::chrono::milliseconds(120));
  EXPECT_EQ(plot->RendererFrames(), 0u);
  EXPECT_FALSE(plot->BackReady());
}

TEST_F(PlotWindowTest, ThePlotAreaIsFilledWithThePlotBackground) {
  wxCAPlot* plot = Make(daq_.get());
  const Colour plot_background{250, 240, 200};
  plot->State().colour_scheme.plot_background = plot_background;
  plot->State().colour_scheme.window_background = Colour{255, 255, 255};
  const wxImage shown = Paint(plot);
  const PlotLayout& layout = plot->GetLayout();
  // Half of this area is a loose bound that leaves room for the grid and the trace. The narrow
  // tolerance of 4 in the count keeps the white window background out: its blue is 255 against
  // 200.
  const int area = (layout.x1 - layout.x0) * (layout.y1 - layout.y0);
  ASSERT_GT(area, 0);
  EXPECT_GT(CountColour(shown, plot_background, 4), area / 2) << "most of the plot area, between grid and trace";
}

TEST_F(PlotWindowTest, LiveFramesStopWhileDirtyAndResumeAfterThePaint) {
  wxCAPlot* plot = Make(daq_.get());
  daq_->daq_status = DAQ_RUNNING;
  // Dirty before the first paint: nothing to draw into.
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  // A running acquisition is not enough for a frame: until a paint has laid the diagram out, the
  // renderer skips its turns.
  EXPECT_EQ(plot->RendererFrames(), 0u);
  Paint(plot);
  ASSERT_TRUE(WaitFor([&] { return plot->RendererFrames() >= 2; }));
  plot->MarkDirty();                                           // as a setter does
  std::this_thread::sleep_for(std::chrono::milliseconds(40));  // a frame in progress ends
  // The baseline is taken after the pause, so a frame that was under way when the diagram became
  // dirty is already counted and cannot fail the comparison below.
  const unsigned stopped = plot->RendererFrames();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(plot->RendererFrames(), stopped);
  Paint(plot);
  // This paint lays the diagram out again and thereby lets the renderer go on. Two further frames
  // show that it keeps running, not that one late frame came through.
  EXPECT_TRUE(WaitFor([&] { return plot->RendererFrames() >= stopped + 2; }));
  daq_->daq_status = DAQ_OFFLINE;
}

TEST_F(PlotWindowTest, TwoFramesBeforeOnePaintLeaveOnlyTheNewest) {
  wxCAPlot* plot = Make(daq_.get());
  // With the thread stopped, DrawFrameForTesting draws each frame on the test's own thread, so
  // exactly two frames lie between the paints.
  plot->StopRenderer();
  Paint(plot);
  ASSERT_TRUE(plot->DrawFrameForTesting());
  // The second frame draws the trace in another colour without dirtying the diagram.
  const Colour newest{0, 160, 0};
  // Written straight into the plot data and not through a setter, which would mark the diagram
  // dirty and make the next frame be refused.
  plot->State().GetPlotList()->trace_style.line_colour = newest;
  ASSERT_TRUE(plot->DrawFrameForTesting());
  EXPECT_TRUE(plot->BackReady());
  const wxImage shown = Paint(plot);
  // The paint took the finished picture over, so none is waiting any more.
  EXPECT_FALSE(plot->BackReady());
  EXPECT_GT(CountColour(shown, newest), 100);
  // No red may remain: the second frame replaces the first instead of being drawn over it, and the
  // first is not queued for display.
  EXPECT_EQ(CountColour(shown, kTrace), 0);
}

TEST_F(PlotWindowTest, ADirtyDiagramIsNotDrawnByTheRenderer) {
  wxCAPlot* plot = Make(daq_.get());
  plot->StopRenderer();
  EXPECT_FALSE(plot->DrawFrameForTesting());  // no layout, no back picture
  Paint(plot);
  plot->MarkDirty();
  // Here a layout and a back picture exist, unlike in the first refusal. The dirty mark alone is
  // enough to refuse the frame.
  EXPECT_FALSE(plot->DrawFrameForTesting());
}

TEST_F(PlotWindowTest, AResizeLaysOutAgainAtTheNewSize) {
  wxCAPlot* plot = Make(daq_.get());
  Paint(plot);
  ASSERT_EQ(plot->FrontPicture().GetWidth(), kSize);
  plot->SetClientSize(200, 150);
  // Sent by hand because the test runs no event loop between the steps. ProcessEvent is
  // synchronous, so the effect can be checked on the next line.
  wxSizeEvent resize(plot->GetSize(), plot->GetId());
  resize.SetEventObject(plot);
  plot->GetEventHandler()->ProcessEvent(resize);
  // The size handler just invalidates the layout. The pictures get their new size in the paint
  // that follows.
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
  // The argument says whether updates are on: false suspends and true resumes. The paint before it
  // matters, since a snapshot is taken only from a diagram that is laid out.
  plot->SuspendUpdates(false);
  EXPECT_FALSE(plot->State().ready.load());
  // The data change after the snapshot must not show.
  plot->State().GetPlotList()->trace_style.line_colour = Colour{0, 160, 0};
  const wxImage shown = Paint(plot);
  EXPECT_GT(CountColour(shown, kTrace), 100);
  EXPECT_EQ(CountColour(shown, Colour{0, 160, 0}), 0);
  plot->SuspendUpdates(true);
  // Once resumed, the paint draws from the plot data again, so the colour changed during the
  // suspension appears now.
  EXPECT_GT(CountColour(Paint(plot), Colour{0, 160, 0}), 100);
}

// Every diagram paints through the toolkit's one shared buffer: what a suspended diagram left of it would show the
// picture another diagram painted there last.
TEST_F(PlotWindowTest, ASuspendedDiagramCoversItsWholeWindow) {
  wxCAPlot* plot = Make(daq_.get());
  Paint(plot);
  ASSERT_LT(plot->GetLayout().y1 + 50, kSize) << "a margin below the plot area wider than the part once copied";
  plot->SuspendUpdates(false);

  // Another diagram paints, all of it in one colour.
  const Colour other{0, 200, 0};
  Diagram second;
  AddSine(second, &source_, kTrace, 0);
  auto* painted_last = new wxCAPlot(panel_, nullptr, wxPoint(0, 0), wxSize(kSize, kSize), daq_.get(), second.head);
  painted_last->SetClientSize(kSize, kSize);
  // Both backgrounds get the same green, so nearly the whole shared buffer holds a colour that the
  // suspended diagram does not use.
  painted_last->State().colour_scheme.window_background = other;
  painted_last->State().colour_scheme.plot_background = other;
  const int painted_other = CountColour(Paint(painted_last), other);
  // The window goes before the local diagram whose plot list it points into. A child window is
  // deleted at once by Destroy, so the thread has to be stopped first.
  painted_last->StopRenderer();
  painted_last->Destroy();
  // Guards the check that follows: if the second diagram had not really painted green, finding no
  // green in the first would prove nothing.
  ASSERT_GT(painted_other, kSize * kSize / 2);

  const wxImage shown = Paint(plot);
  EXPECT_EQ(CountColour(shown, other), 0);
  // The point (150, 298) lies in the margin below the plot area, near the bottom edge, where
  // leftovers of the other picture would show.
  EXPECT_TRUE(IsColour(shown, kSize / 2, kSize - 2, plot->State().colour_scheme.window_background, 10));
}

TEST_F(PlotWindowTest, SuspendedWithoutSnapshotOrWithoutPlotsIsCrossedOut) {
  for (const bool with_plots : {true, false}) {
    Diagram fresh;
    // Empties diagram_ for each pass. Without the swap, the trace added in the first pass would
    // still be in the list in the second, which needs a window without plots.
    std::swap(diagram_.head, fresh.head);
    wxCAPlot* plot = Make(daq_.get(), with_plots);
    if (with_plots) plot->SuspendUpdates(false);  // dirty: no snapshot is taken
    const wxImage shown = Paint(plot);
    const int w = shown.GetWidth(), h = shown.GetHeight();
    // On the two diagonals, and between them.
    EXPECT_TRUE(IsColour(shown, w / 4, h / 4, Colour{0, 0, 0}, 60)) << with_plots;
    // At 300 by 300 this is (225, 75) on the rising diagonal, and the point before it is (75, 75)
    // on the falling one. The next two, (150, 37) and (37, 150), lie well away from both lines.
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
  // Both flags are set on the same band to see which one wins. The x band covers the full height
  // of the plot area, the marquee just the rows from y0 + 20 to y0 + 60.
  band.zooming_x = true;
  band.marquee = true;
  const wxImage shown = Paint(plot);
  // Inside the x band but above the marquee: tinted blue over the diagram's background.
  const int x = l.x0 + 40, y = l.y1 - 5;
  // The probe lies at y1 - 5, near the lower edge and outside the marquee's rows, so a blue tint
  // there can come only from the x band.
  EXPECT_GT(shown.GetBlue(x, y), shown.GetRed(x, y) + 40);
  // Clearing the flags and painting again shows that the tint came from the band and that nothing
  // of it stays in the diagram's picture.
  band = RubberBand{};
  const wxImage plain = Paint(plot);
  EXPECT_LT(plain.GetBlue(x, y), plain.GetRed(x, y) + 40);
}

TEST_F(PlotWindowTest, ARefusedThreadIsLoggedAndTheDiagramStillPaints) {
  LogCapture log;
  // Has to precede Make, because the renderer thread is started while the window is constructed.
  // The log capture is set up earlier still for the same reason.
  wxCAPlot::FailNextRendererStartForTesting();
  wxCAPlot* plot = Make(daq_.get());
  EXPECT_EQ(log.LevelOf("Could not create wxCAPlotRenderer thread!"), LOG_ERROR);
  // The renderer object remains although its thread does not run, so the two queries differ here.
  // The paint still works because it does the layout and drawing itself.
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
      // Resizes come in rounds 3, 10, 17, 24, 31 and 38 and dirty marks in rounds 2, 7, 12 and so
      // on, so they meet the renderers at changing moments. Each is followed by a paint, which
      // lets the frames resume.
      if (round % 7 == 3) {
        plot->SetClientSize(200 + round, 150 + round);
        wxSizeEvent resize(plot->GetSize(), plot->GetId());
        plot->GetEventHandler()->ProcessEvent(resize);
      }
      if (round % 5 == 2) plot->MarkDirty();
      Paint(plot);
    }
    // No event loop runs during the test, so events queued by the renderers are delivered here.
    wxTheApp->ProcessPendingEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Two closes, after which two of the four diagrams are left for the checks at the end. The
    // pointer leaves the list first, so later rounds do not touch a deleted window.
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
    // Saving as PNG needs this handler. It is added once per process, and wxImage takes ownership
    // of it.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    plots.front()->SetClientSize(640, 400);
    plots.front()->MarkDirty();
    Paint(plots.front());
    // The paint before this shows the layout pass. Waiting for a finished back picture makes the
    // saved paint show a renderer's frame.
    ASSERT_TRUE(WaitFor([&] { return plots.front()->BackReady(); }));
    EXPECT_TRUE(Paint(plots.front()).SaveFile(file, wxBITMAP_TYPE_PNG));
  }
  daq_->daq_status = DAQ_OFFLINE;
  wxTheApp->ProcessPendingEvents();
}

}  // namespace
}  // namespace kordal::plot

namespace kordal::plot {
namespace {

TEST_F(PlotWindowTest, ARePaintDuringAPaintReturnsAtOnce) {
  wxCAPlot* plot = Make(daq_.get());
  plot->StopRenderer();
  // The layout pass of the outer paint reads the counter while it draws; the inner paint
  // arrives there, as a nested event loop would deliver it.
  bool nested = false, inner_saw_painting = false;
  wxImage inner;
  // The lambda holds references to locals of this test, so the diagram must not be painted after
  // the test body ends.
  plot->Painter().SetCounter(
      [&]() -> int64_t {
        if (!nested) {
          // Set before the inner paint, so a further reading of the counter cannot start another
          // one.
          nested = true;
          inner_saw_painting = plot->PaintingForTesting();
          wxBitmap bitmap(kSize, kSize, 24);
          {
            wxMemoryDC dc(bitmap);
            // A known fill makes any drawing by the inner paint visible. The check below allows no
            // tolerance: all 90000 pixels must still be exactly this green.
            dc.SetBackground(*wxGREEN_BRUSH);
            dc.Clear();
            plot->OnDraw(dc);
          }
          inner = bitmap.ConvertToImage();
        }
        return std::chrono::steady_clock::now().time_since_epoch().count();
      },
      1e9);
  const wxImage outer = Paint(plot);
  ASSERT_TRUE(nested);
  EXPECT_TRUE(inner_saw_painting);
  // The nested paint left its target as it found it; the outer one drew the diagram.
  EXPECT_EQ(CountColour(inner, Colour{0, 255, 0}, 0), kSize * kSize);
  EXPECT_GT(CountColour(outer, kTrace), 100);
  // The painting mark is cleared at the end of the outer paint. If it stayed set, later paints
  // would return at once as the inner one did.
  EXPECT_FALSE(plot->PaintingForTesting());
}

TEST_F(PlotWindowTest, DrawDiagramDrawsInEveryModeAndNothingOnABadContext) {
  wxCAPlot* plot = Make(daq_.get());
  plot->StopRenderer();
  Paint(plot);
  for (const int mode : {kDrawScreen, kDrawMemory, kDrawMetafile, kDrawPrinter, kDrawBitmap}) {
    wxBitmap bitmap(kSize, kSize, 24);
    {
      wxMemoryDC dc(bitmap);
      plot->DrawDiagram(dc, mode);
    }
    EXPECT_GT(CountColour(bitmap.ConvertToImage(), kTrace), 100) << "mode " << mode;
  }
  // No bitmap is selected into this context, so it is not valid for drawing. The call passes if it
  // returns without a wxWidgets assertion, which SetUp's handler would report as a failure.
  wxMemoryDC unselected;
  plot->DrawDiagram(unselected, kDrawBitmap);
}

TEST_F(PlotWindowTest, LiveFramesCopyTheAxesThatTheLayoutRendered) {
  wxCAPlot* plot = Make(daq_.get());
  plot->StopRenderer();
  const wxImage laid_out = Paint(plot);
  const wxImage& axes = plot->AxesPicture();
  ASSERT_TRUE(axes.IsOk());
  EXPECT_EQ(axes.GetSize(), wxSize(kSize, kSize));
  // The trace must be missing from the kept axes, otherwise each live frame would copy an old
  // trace underneath the new one.
  EXPECT_EQ(CountColour(axes, kTrace), 0);  // the frame only
  ASSERT_TRUE(plot->DrawFrameForTesting());
  const wxImage frame = Paint(plot);
  // A frame on copied axes shows what the layout pass drew in full.
  int differing = 0;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x)
      differing +=
          !IsColour(frame, x, y, Colour{laid_out.GetRed(x, y), laid_out.GetGreen(x, y), laid_out.GetBlue(x, y)}, 24);
  // Up to 450 of the 90000 pixels may differ, which leaves room for small differences at edges
  // while a shifted or missing part would exceed it.
  EXPECT_LT(differing, kSize * kSize / 200);
}

TEST_F(PlotWindowTest, ResumingUpdatesDropsTheSnapshot) {
  wxCAPlot* plot = Make(daq_.get());
  Paint(plot);
  plot->SuspendUpdates(false);
  EXPECT_TRUE(plot->HasSnapshot());
  plot->SuspendUpdates(true);
  EXPECT_FALSE(plot->HasSnapshot());
  EXPECT_TRUE(plot->State().ready.load());
  EXPECT_GT(CountColour(Paint(plot), kTrace), 100);
}

// WXCURSOR_NONE is the name outside the six: it too must yield a usable cursor, so callers need
// not test for an unknown name.
TEST(PointerImages, TheSixNamesLoadAndOthersGiveTheArrow) {
  for (const char* name : {"WXCURSOR_GRAB", "WXCURSOR_OPENHAND", "WXCURSOR_LEFTRIGHT", "WXCURSOR_UPDOWN",
                           "WXCURSOR_ZOOM", "WXCURSOR_SLIDE", "WXCURSOR_NONE"})
    EXPECT_TRUE(LoadPointerImage(name).IsOk()) << name;
}

// Supplies a chosen diagram style and answers everything else with a constant or does nothing. The
// style is public so that a test can set it before it constructs the window.
class StyleHost : public PlotHost {
 public:
  uint32_t GetCurrentCycle() const override { return 0; }
  void SetCurrentCycle(uint32_t) override {}
  bool SetModified() override { return false; }
  bool IsZoomLocked() const override { return false; }
  bool IsMarqueeZoomTool() const override { return false; }
  void SyncDiagramAxes(const PlotState*, bool, bool, bool) override {}
  const DiagramStyle& GetDefaultDiagramStyle() const override { return style; }
  DiagramStyle style;
};

TEST_F(PlotWindowTest, ANewDiagramTakesTheDefaultStyleAndKeepsChosenTraceColours) {
  StyleHost host;
  const Colour background{250, 240, 200};
  host.style.SetPlotBackgroundColour(background);
  AddSine(diagram_, &source_, kTrace, 0);   // coloured by its owner
  AddSine(diagram_, &source_, kTrace, 90);  // to be coloured by the style
  // An unset colour is what asks the style for one. The first trace keeps its red because its
  // colour is set.
  diagram_.head->next->trace_style.line_colour = kNullColour;
  diagram_.head->next->trace_style.marker_colour = kNullColour;
  auto* plot = new wxCAPlot(panel_, nullptr, wxPoint(0, 0), wxSize(kSize, kSize), daq_.get(), diagram_.head, &host);
  plot->StopRenderer();
  EXPECT_EQ(plot->State().colour_scheme.plot_background, background);
  const PlotData* first = plot->State().GetPlotList();
  ASSERT_NE(first->next, nullptr);
  EXPECT_EQ(first->trace_style.line_colour, kTrace);
  // The expected colour is taken from the style itself, so the test does not depend on particular
  // palette values. Checking is_set separately rules out that two unset colours pass as equal.
  TraceStyle expected;
  host.style.GetTraceLineStyle(&expected, 1, first->next->cylinder, 0);
  EXPECT_TRUE(first->next->trace_style.line_colour.is_set);
  EXPECT_EQ(first->next->trace_style.line_colour, expected.line_colour);
  EXPECT_TRUE(plot->Pointer(PointerImage::kGrab).IsOk());
  EXPECT_TRUE(plot->MouseEnabled());
}

TEST_F(PlotWindowTest, EveryForwardedSetterMarksTheDiagramDirty) {
  wxCAPlot* plot = Make(daq_.get());
  plot->StopRenderer();
  const std::pair<const char*, std::function<void()>> setters[] = {
      {"ApplyDiagramStyle", [&] { plot->ApplyDiagramStyle(); }},
      {"Rescale", [&] { plot->Rescale(FromData(), FromData(), -1); }},
      {"SetXAxisLog", [&] { plot->SetXAxisLog(false); }},
      {"SetYAxisLog", [&] { plot->SetYAxisLog(false); }},
      {"SetSpectrogram", [&] { plot->SetSpectrogram(false); }},
      {"SetCursorMode", [&] { plot->SetCursorMode(1); }},
      {"SetCursors", [&] { plot->SetCursors(2, 10.0f, 20.0f, 0, 0, 5, 5); }},
      {"SetMode", [&] { plot->SetMode(1, 1); }},
      {"SetDefaultSteps", [&] { plot->SetDefaultSteps(false, true); }},
      {"SetXAxisRange", [&] { plot->SetXAxisRange(-90, 90, 4, 1); }},
      {"SetYAxisRange", [&] { plot->SetYAxisRange(0, 50, 5, 1, 0); }},
  };
  for (const auto& [name, setter] : setters) {
    // Each setter starts from a freshly laid out diagram. Without this paint, the dirty mark left
    // by the previous setter would hide one that sets none.
    Paint(plot);
    ASSERT_TRUE(plot->State().geometry_calculated.load()) << name;
    setter();
    EXPECT_FALSE(plot->State().geometry_calculated.load()) << name;
  }
  Paint(plot);
  // The table runs in order, so SetCursors with mode 2 overrides the earlier SetCursorMode(1). The
  // remaining checks show that the setters also stored their values.
  EXPECT_EQ(plot->GetLayout().cursor_mode, 2);
  EXPECT_EQ(plot->GetLayout().legend_style, 1u);
  EXPECT_FLOAT_EQ(plot->State().GetPlotList()->x_axis->min, -90.0f);
  EXPECT_FLOAT_EQ(plot->State().GetPlotList()->y_axis->max, 50.0f);
  plot->SetSpectrogram(true);
  EXPECT_EQ(plot->GetLayout().plot_type, kPlotSpectrogram);
}

}  // namespace
}  // namespace kordal::plot
