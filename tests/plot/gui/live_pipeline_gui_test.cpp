// Diagrams on a running acquisition: the simulated back-end acquires four cylinder pressures,
// one analysis thread per slot and the statistics thread analyse them, the display thread
// paces the display, and four diagram windows draw the newest cycle from their renderer
// threads while the GUI thread paints, resizes, changes and closes them. The
// ThreadSanitizer build runs this too (scripts/tsan): it must find no race and no deadlock.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/imagpng.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "acquisition/daq_thread.h"
#include "acquisition/display_thread.h"
#include "acquisition/hand_over.h"
#include "analysis/analysis_types.h"
#include "plot/default_plot.h"
#include "plot/plot_window.h"
#include "realtime/analysis_thread.h"
#include "realtime/stats_thread.h"
#include "tests/acquisition/acquisition_fixture.h"

namespace {

using kordal::plot::wxCAPlot;
using Clock = std::chrono::steady_clock;

// What one paint puts on the window.
wxImage Paint(wxCAPlot* plot) {
  const wxSize size = plot->GetClientSize();
  wxBitmap bitmap(std::max(size.x, 1), std::max(size.y, 1), 24);
  {
    wxMemoryDC dc(bitmap);
    plot->OnDraw(dc);
  }
  return bitmap.ConvertToImage();
}

class LiveDiagramsTest : public acquisition_test::AcquisitionTest {
 protected:
  void SetUp() override {
    AcquisitionTest::SetUp();
    frame_ = new wxFrame(nullptr, wxID_ANY, "live diagrams", wxDefaultPosition, wxSize(1300, 900));
    frame_->Show();
  }
  void TearDown() override {
    // The frame goes at the next idle time, after the acquisition structure: its diagrams'
    // renderers, and a failed check's run, must end now.
    for (wxWindow* child : frame_->GetChildren())
      if (auto* plot = dynamic_cast<wxCAPlot*>(child)) plot->StopRenderer();
    EndRun();
    frame_->Destroy();
    wxTheApp->ProcessPendingEvents();
    AcquisitionTest::TearDown();
  }

  // Starts the display, analysis, statistics and acquisition threads of a run.
  void StartRun() {
    display_thread_ = std::make_unique<kordal::acquisition::DisplayThread>(&daq(), &display_, &display_mutex_);
    ASSERT_TRUE(display_thread_->Create());
    ASSERT_TRUE(display_thread_->Run());
    for (uint32_t slot = 0; slot < daq().slot_count; ++slot) {
      analysis_.push_back(
          std::make_unique<kordal::realtime::AnalysisThread>(&sink_, &daq(), slot, daq().slot_conditions[slot]));
      ASSERT_TRUE(analysis_.back()->Run(daq().priority_analysis));
    }
    stats_ = std::make_unique<kordal::realtime::StatsThread>(&sink_, &daq(), daq().stats_condition);
    ASSERT_TRUE(stats_->Run(daq().priority_stats));
    acquisition_ = std::make_unique<kordal::acquisition::DAQThread>(&sink_, &daq());
    ASSERT_TRUE(acquisition_->Run(daq().priority_daq));
  }
  void EndRun() {
    if (!acquisition_ && analysis_.empty() && !stats_ && !display_thread_) return;
    daq().daq_status.exchange(DAQ_FINISHING);
    if (acquisition_) acquisition_->Wait();
    kordal::acquisition::WakeAllConsumers(&daq());
    for (auto& thread : analysis_) thread->Wait();
    if (stats_) stats_->Wait();
    if (display_thread_) {
      display_thread_->Delete();
      EXPECT_TRUE(display_thread_->WaitForEnd(std::chrono::seconds(5)));
    }
    acquisition_.reset();
    analysis_.clear();
    stats_.reset();
    display_thread_.reset();
    daq().daq_status.exchange(DAQ_OFFLINE);
  }

  wxFrame* frame_ = nullptr;
  std::mutex display_mutex_;
  std::unique_ptr<kordal::acquisition::DisplayThread> display_thread_;
  std::vector<std::unique_ptr<kordal::realtime::AnalysisThread>> analysis_;
  std::unique_ptr<kordal::realtime::StatsThread> stats_;
  std::unique_ptr<kordal::acquisition::DAQThread> acquisition_;
};

TEST_F(LiveDiagramsTest, FourDiagramsDrawTheRunningEngineThroughResizesSettersAndCloses) {
  AddFourCylinders();
  // A slow engine keeps the analysis ahead of the ring under the sanitizer's slowdown too.
  daq().sim_fixed_speed = 600;
  // Raw pressures only: what the diagrams draw. (The engine-wide results read the other
  // cylinders' rings, which is the analysis's own concern, not the display's.)
  std::free(daq().analysis_selection);
  daq().analysis_selection_count = Number_Of_Analysis_Types();
  daq().analysis_selection = static_cast<uint8_t*>(std::calloc(daq().analysis_selection_count, 1));
  daq().realtime_stats = 0;
  ASSERT_TRUE(Build());
  std::vector<wxCAPlot*> plots;
  for (uint32_t n = 0; n < 4; ++n) {
    PlotData* list = CreateDefaultPlot(&source_, n, false, false);
    ASSERT_NE(list, nullptr);
    auto* plot = new wxCAPlot(frame_, nullptr, wxPoint(320 * (n % 2), 420 * (n / 2)), wxSize(320, 420), &daq(), list);
    FreePlotList(&list);
    plot->State().SetFollowHostCycle(false);
    plot->RebuildAndRefresh();
    plot->SetXAxisRange(-360.0f, 360.0f, 8, 2);
    plots.push_back(plot);
  }
  ASSERT_NO_FATAL_FAILURE(StartRun());
  ASSERT_TRUE(WaitFor([&] { return daq().display_cycle.load() >= 2; }, 30));

  std::vector<unsigned> frames_at_close;
  const auto start = Clock::now();
  const auto end = start + std::chrono::milliseconds(3000);
  const Clock::time_point closes[] = {start + std::chrono::milliseconds(1000), start + std::chrono::milliseconds(2000)};
  const auto give_up = end + std::chrono::seconds(30);
  for (int round = 0; (Clock::now() < end || frames_at_close.size() < 2) && Clock::now() < give_up; ++round) {
    for (std::size_t i = 0; i < plots.size(); ++i) {
      wxCAPlot* plot = plots[i];
      if (round % 9 == 4) plot->SetClientSize(300 + 3 * (round % 20), 380 + 2 * (round % 30));
      if (round % 11 == 6) plot->Rescale({}, kordal::plot::FromData(), -1);
      if (round % 13 == 8) plot->SetCursorMode(round % 3);
      if (round % 17 == 10) plot->SuspendUpdates(false);
      if (round % 17 == 12) plot->SuspendUpdates(true);
      Paint(plot);
      plot->Refresh();
      plot->Update();  // the window's own paint, through the toolkit
    }
    wxTheApp->ProcessPendingEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Closing tabs: two diagrams go while their renderers draw, each without waiting out a
    // renderer period.
    // A diagram closes once its time has come and it has drawn live (the sanitizer's
    // slowdown can keep a diagram that is resized and changed dirty for long).
    if (frames_at_close.size() < 2 && Clock::now() > closes[frames_at_close.size()] &&
        plots.back()->RendererFrames() > 0) {
      wxCAPlot* closing = plots.back();
      plots.pop_back();
      frames_at_close.push_back(closing->RendererFrames());
      const auto asked = Clock::now();
      delete closing;
      EXPECT_LT(Clock::now() - asked, std::chrono::milliseconds(500));
    }
  }
  EXPECT_EQ(frames_at_close.size(), 2u);
  for (wxCAPlot* plot : plots) EXPECT_GT(plot->RendererFrames(), 0u);
  for (unsigned frames : frames_at_close) EXPECT_GT(frames, 0u);
  // What the windows show is the engine's pressure: the default plot's blue trace.
  for (wxCAPlot* plot : plots) {
    const wxImage shown = Paint(plot);
    int blue = 0;
    for (int y = 0; y < shown.GetHeight(); ++y)
      for (int x = 0; x < shown.GetWidth(); ++x)
        blue += shown.GetBlue(x, y) > 200 && shown.GetRed(x, y) < 60 && shown.GetGreen(x, y) < 60;
    EXPECT_GT(blue, 100);
  }

  // KORDAL_PLOT_SCREENSHOT=<file.png> keeps what a live diagram showed last.
  if (const char* file = std::getenv("KORDAL_PLOT_SCREENSHOT")) {
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    wxCAPlot* shown = plots.front();
    shown->SuspendUpdates(true);
    shown->SetClientSize(800, 500);
    shown->SetCursorMode(0);
    shown->Rescale({}, kordal::plot::FromData(), -1);
    Paint(shown);
    const unsigned frames = shown->RendererFrames();
    EXPECT_TRUE(WaitFor([&] { return shown->RendererFrames() > frames + 1 && shown->BackReady(); }, 10));
    EXPECT_TRUE(Paint(shown).SaveFile(file, wxBITMAP_TYPE_PNG));
  }
  EndRun();
  for (wxCAPlot* plot : plots) plot->StopRenderer();
  wxTheApp->ProcessPendingEvents();
  EXPECT_TRUE(sink_.boxes().empty());
}

}  // namespace
