// The main window's helpers over all its views under Xvfb, with real diagrams, data lists and
// dyno panels on three pages: the display guard (nesting, the resumed mark, a direct call),
// data sources replaced on every page, the views a run's start prepares, and the cycle
// slider's range.
#include <gtest/gtest.h>
#include <wx/slider.h>
#include <wx/statusbr.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/mdi/child_frame.h"
#include "app/shared/display_update_guard.h"
#include "app/mdi/dyno_panel.h"
#include "app/main_frame.h"
#include "analysis/analysis_settings.h"
#include "analysis/filedata.h"
#include "diagram/data_source.h"
#include "diagram/plot_list.h"
#include "gui_support.h"
#include "main_frame_fixture.h"
#include "plot/data_list.h"
#include "plot/plot_window.h"
#include "tests/support/cycle_plots.h"
#include "tests/support/log_capture.h"
#include "util/gui/messages.h"

namespace {

constexpr uint32_t kOldId = 0x0000ABCD;
constexpr uint32_t kKeptId = 0x00001234;
constexpr int kNewDyno = 1208;

// Two plots (or items): one on the source that goes, one on a source that stays.
struct Plots {
  Plots(DataSource* going, DataSource* staying) {
    for (DataSource* source : {going, staying}) kordal::test::AppendCyclePlot(&head, source, PLOT_DATA, 0);
  }
  ~Plots() { FreePlotList(&head); }
  PlotData* head = nullptr;
};

std::vector<uint32_t> SourceIds(const PlotData* list) {
  std::vector<uint32_t> ids;
  for (const PlotData* p = list; p; p = p->next) ids.push_back(p->data_source ? p->data_source->unique_id : 0);
  return ids;
}

class MainFrameViews : public kordal::test::MainFrameTest {
 protected:
  MainFrameViews() : MainFrameTest("kordal_views", 100) {}

  void SetUp() override {
    MainFrameTest::SetUp();
    MakeFrame(wxSize(1400, 800));
    frame_->CreateStatusBar(1);
    frame_->Status().CreateCycleControls();
    frame_->Show();
    kordal::gui::SetMainWindow(frame_);
    kordal::test::RunEventLoopFor(200);
    going_.unique_id = kOldId;
    staying_.unique_id = kKeptId;
    // One channel analysed in each source, so that a diagram can ask for its statistics.
    for (DataSource* source : {&going_, &staying_}) {
      Analysis& a = analysis_[source == &staying_];
      a.config.channel = 0;
      a.collection.configs = &a.config;
      a.collection.number_of_configs = 1;
      source->analysis = &a.collection;
    }
  }
  void TearDown() override {
    kordal::gui::SetMainWindow(nullptr);
    MainFrameTest::TearDown();
  }

  // Three pages, each with a diagram, a data list and a dyno panel; page 0 is shown.
  void MakeThreePages() {
    for (int i = 0; i < 3; ++i) frame_->Projects().InsertPage(-1);
    for (int tab = 0; tab < 3; ++tab) {
      frame_->Windows().SetTab(tab);
      Plots plots(&going_, &staying_);
      diagrams_.push_back(dynamic_cast<ChildFrame*>(frame_->Windows().NewDiagramFrame(plots.head)));
      lists_.push_back(frame_->Windows().NewDataListFrame(plots.head));
      wxCommandEvent dyno(wxEVT_MENU, kNewDyno);
      frame_->ProcessWindowEvent(dyno);
      for (kordal::app::MdiChildFrame* child : frame_->GetChildFrames())
        if (auto* c = dynamic_cast<ChildFrame*>(child); c && c->GetDyno() && !Contains(dynos_, c)) dynos_.push_back(c);
    }
    frame_->Windows().SetTab(0);
    kordal::test::RunEventLoopFor(100);
    ASSERT_EQ(diagrams_.size(), 3u);
    ASSERT_EQ(dynos_.size(), 3u);
    for (ChildFrame* c : diagrams_) ASSERT_NE(c->GetPlot(), nullptr);
    for (ChildFrame* c : lists_) ASSERT_NE(c->GetDataList(), nullptr);
  }
  static bool Contains(const std::vector<ChildFrame*>& v, ChildFrame* c) {
    return std::find(v.begin(), v.end(), c) != v.end();
  }

  // Whether every view on every page shows live data (true) or every one is held (false);
  // a mixture fails the test.
  bool AllLive() const {
    std::vector<bool> states;
    for (ChildFrame* c : diagrams_) states.push_back(c->GetPlot()->State().ready);
    for (ChildFrame* c : lists_) states.push_back(c->GetDataList()->GetListCtrl()->View().GetDisplayState());
    for (ChildFrame* c : dynos_) states.push_back(c->GetDyno()->GetDisplayState());
    for (bool s : states) EXPECT_EQ(s, states.front());
    return states.front();
  }

  wxSlider* Slider() const {
    for (wxWindow* child : frame_->GetStatusBar()->GetChildren())
      if (auto* s = dynamic_cast<wxSlider*>(child)) return s;
    return nullptr;
  }

  struct Analysis {
    AnalysisConfig config{};
    AnalysisCollection collection{};
  };
  Analysis analysis_[2];
  DataSource going_;
  DataSource staying_;
  std::vector<ChildFrame*> diagrams_, lists_, dynos_;
};

TEST_F(MainFrameViews, GuardsNestAndTheLastOneResumesEveryPage) {
  MakeThreePages();
  frame_->SetViewsSuspended(false);
  ASSERT_TRUE(AllLive());
  {
    DisplayUpdateGuard outer;
    EXPECT_FALSE(AllLive());  // the hidden pages' windows too
    {
      DisplayUpdateGuard inner;
      EXPECT_FALSE(AllLive());
    }
    EXPECT_FALSE(AllLive()) << "the outer command is still changing the data";
  }
  EXPECT_TRUE(AllLive());
}

TEST_F(MainFrameViews, AResumedMarkLeavesTheViewsSuspended) {
  MakeThreePages();
  frame_->SetViewsSuspended(false);
  {
    DisplayUpdateGuard guard;
    guard.SetResumed(true);
  }
  EXPECT_FALSE(AllLive());
  // A direct call acts at once, whatever guard is alive.
  DisplayUpdateGuard guard;
  guard.SetSuspended(false);
  EXPECT_TRUE(AllLive());
  guard.SetSuspended(true);
  EXPECT_FALSE(AllLive());
}

TEST_F(MainFrameViews, WithoutAMainWindowAGuardDoesNothing) {
  MakeThreePages();
  frame_->SetViewsSuspended(false);
  kordal::gui::SetMainWindow(nullptr);
  {
    DisplayUpdateGuard guard;
    EXPECT_TRUE(AllLive());
  }
  EXPECT_TRUE(AllLive());
}

TEST_F(MainFrameViews, ARemovedSourceLeavesEveryPageAndIsLoggedPerWindow) {
  MakeThreePages();
  LogCapture log;
  frame_->Windows().ReplaceDataSources(kOldId, 0xFFFFFFFFu, nullptr, -1);
  for (ChildFrame* c : diagrams_)
    EXPECT_EQ(SourceIds(c->GetPlot()->State().GetPlotList()), std::vector<uint32_t>{kKeptId}) << c->GetName();
  // The items left are on the source that stays (a dropped item may linger, sourceless,
  // marked for deletion).
  for (ChildFrame* c : lists_) {
    std::vector<uint32_t> kept;
    for (const PlotData* p = c->GetDataList()->GetItems(); p; p = p->next)
      if (p->data_source) kept.push_back(p->data_source->unique_id);
    EXPECT_EQ(kept, std::vector<uint32_t>{kKeptId}) << c->GetName();
  }
  int lines = 0;
  for (const auto& [level, text] : log.reports)
    if (text.find("Changing unique ID from 0000ABCD to FFFFFFFF") != std::string::npos) ++lines;
  EXPECT_EQ(lines, 9) << "one per frame_ and dyno_ window, dyno panels included";
  EXPECT_TRUE(log.Contains("MainFrame::ReplaceDataSources: " + diagrams_[2]->GetName().utf8_string() +
                           ": Changing unique ID from 0000ABCD to FFFFFFFF"));
  EXPECT_TRUE(log.Contains(dynos_[1]->GetName().utf8_string() + ": Changing unique ID"));
}

TEST_F(MainFrameViews, ChangeSourcesMovesOnlyTheCurrentPage) {
  MakeThreePages();
  frame_->Windows().SetTab(1);
  frame_->Windows().ReplaceDataSources(kOldId, kKeptId, &staying_, 1);
  EXPECT_EQ(SourceIds(diagrams_[1]->GetPlot()->State().GetPlotList()), (std::vector<uint32_t>{kKeptId, kKeptId}));
  EXPECT_EQ(SourceIds(diagrams_[0]->GetPlot()->State().GetPlotList()), (std::vector<uint32_t>{kOldId, kKeptId}));
  EXPECT_EQ(SourceIds(diagrams_[2]->GetPlot()->State().GetPlotList()), (std::vector<uint32_t>{kOldId, kKeptId}));
}

TEST_F(MainFrameViews, OnlyTheShownPageIsPreparedForARun) {
  MakeThreePages();
  frame_->Windows().SetTab(1);
  kordal::test::RunEventLoopFor(100);
  // Page 1's diagram asks for both sources' statistics; the hidden pages' ask for nothing.
  // Every page holds the same plots, so any other page marking would show here too.
  for (ChildFrame* c : diagrams_) ASSERT_EQ(c->IsShownOnScreen(), c == diagrams_[1]);
  // The sources hold no data file, so the diagrams left their plots unresolved: they are
  // taken as resolved here, as a loaded file would have them.
  for (ChildFrame* c : diagrams_)
    for (PlotData* p = c->GetPlot()->State().GetPlotList(); p; p = p->next) p->status = STATUS_OK;
  frame_->Windows().PrepareViewsForRun();
  EXPECT_FLOAT_EQ(analysis_[0].config.channel_statistics.mean, 1.0f);
  EXPECT_FLOAT_EQ(analysis_[1].config.channel_statistics.mean, 1.0f);
  analysis_[0].config.channel_statistics.mean = 0.0f;
  analysis_[1].config.channel_statistics.mean = 0.0f;
  // With the diagram of the shown page closed, nothing shown plots them.
  diagrams_[1]->Hide();
  frame_->Windows().PrepareViewsForRun();
  EXPECT_FLOAT_EQ(analysis_[0].config.channel_statistics.mean, 0.0f);
  EXPECT_FLOAT_EQ(analysis_[1].config.channel_statistics.mean, 0.0f);
}

// The slider spans what the sources hold while a run goes: the acquisition's ring once full,
// else its display cycle; a longer data file wins; nothing gives the one cycle 0, and the
// current cycle follows.
TEST_F(MainFrameViews, TheSliderSpansTheLongestSource) {
  DAQStructure* daq = frame_->GetDAQ();
  ASSERT_NE(daq, nullptr);
  daq->daq_status = DAQ_RUNNING;
  daq->daq_source = frame_->Projects().CreateDAQDataSource();
  ASSERT_NE(daq->daq_source, nullptr);
  daq->cycles = 500;
  daq->display_ring_wrapped = 1;
  daq->display_cycle = 12;
  FileData file{};
  file.number_of_cycles = 1200;
  DataSource loaded;
  loaded.file = &file;
  daq->daq_source->next = &loaded;
  frame_->Windows().UpdateMaxCycles();
  EXPECT_EQ(Slider()->GetMin(), 0);
  EXPECT_EQ(Slider()->GetMax(), 1199);
  frame_->Windows().SetCurrentCycle(800);
  daq->daq_source->next = nullptr;  // the file is closed and removed

  daq->display_ring_wrapped = 0;
  daq->display_cycle = 37;
  frame_->Windows().UpdateMaxCycles();
  EXPECT_EQ(Slider()->GetMax(), 36);
  EXPECT_EQ(frame_->Windows().GetCurrentCycle(), 36u) << "clamped to the new range";
  EXPECT_EQ(Slider()->GetValue(), 36);

  daq->display_cycle = 0;
  frame_->Windows().UpdateMaxCycles();
  // GTK's slider widens the one-cycle range 0 .. 0 to 0 .. 1; the cycle shown stays 0.
  EXPECT_EQ(Slider()->GetMin(), 0);
  EXPECT_LE(Slider()->GetMax(), 1);
  EXPECT_EQ(frame_->Windows().GetCurrentCycle(), 0u);
  EXPECT_EQ(Slider()->GetValue(), 0);
  daq->daq_status = DAQ_OFFLINE;
}

}  // namespace
