// The main window's display side under Xvfb with real child frames and diagrams: the render
// timer, the cycle shown, which windows a refresh redraws, linked axes, new diagram windows,
// the tab operations and a tab switch. With KORDAL_SCREENSHOT_DIR set, the two tabs are saved
// there side by side as c1.png.
#include <gtest/gtest.h>
#include <wx/notebook.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/timer.h>
#include <wx/toolbar.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "analysis/abscissa.h"
#include "app/mdi/child_frame.h"
#include "app/main_frame.h"
#include "diagram/plot_list.h"
#include "gui_support.h"
#include "main_frame_fixture.h"
#include "plot/axis_ranges.h"
#include "plot/plot_host.h"
#include "plot/plot_rebuild.h"
#include "plot/plot_window.h"
#include "tests/dialogs/gui/modal_helpers.h"
#include "tests/support/channel_fixtures.h"
#include "tests/support/log_capture.h"
#include "util/log.h"
#include "util/utilities.h"

namespace {

using kordal::plot::wxCAPlot;

// A plot list of one crank-angle plot; freed with the holder.
struct Plots {
  explicit Plots(uint32_t abscissa = ABSCISSA_CRANKANGLE) {
    PlotData* plot = AppendPlot(&head);
    plot->x_axis = NewPlotAxis();
    plot->x_axis->abscissa_kind = abscissa;
    plot->x_axis->data_source_type = PLOT_ABSCISSA;
    plot->y_axis = NewPlotAxis();
    plot->y_axis->abscissa_kind = abscissa;
  }
  ~Plots() { FreePlotList(&head); }
  PlotData* head = nullptr;
};

// What the toolkit does when nothing else is due: the queued events first, then the idle
// events.
void ServeIdleWork() {
  wxTheApp->ProcessPendingEvents();
  wxTheApp->ProcessIdle();
}

class MainFrameDisplay : public kordal::test::MainFrameTest {
 protected:
  MainFrameDisplay() : MainFrameTest("kordal_display", 100) {}

  void SetUp() override {
    MainFrameTest::SetUp();
    ASSERT_TRUE(initialise_timer());
    MakeFrame(wxSize(1400, 800));
    frame_->CreateStatusBar(1);
    frame_->Status().CreateCycleControls();
    frame_->Show();
    kordal::test::RunEventLoopFor(200);
    daq_ = frame_->GetDAQ();
    ASSERT_NE(daq_, nullptr);
  }

  ChildFrame* NewDiagram(int32_t tab) {
    Plots plots;
    frame_->Windows().SetTab(tab);
    auto* child = dynamic_cast<ChildFrame*>(frame_->Windows().NewDiagramFrame(plots.head));
    EXPECT_NE(child, nullptr);
    return child;
  }
  static wxCAPlot* PlotOf(ChildFrame* child) { return child->GetPlot(); }
  void AddTabPages(int n) {
    for (int i = 0; i < n; ++i) frame_->Projects().GetTabBar()->AddPage(new wxWindow(frame_->Projects().GetTabBar(), wxID_ANY), "Page");
  }
  wxSlider* Slider() const {
    for (wxWindow* child : frame_->GetStatusBar()->GetChildren())
      if (auto* s = dynamic_cast<wxSlider*>(child)) return s;
    return nullptr;
  }
  wxTextCtrl* Entry() const {
    for (wxWindow* child : frame_->GetStatusBar()->GetChildren())
      if (auto* t = dynamic_cast<wxTextCtrl*>(child)) return t;
    return nullptr;
  }

  // The acquisition's own source, listed, with `n` cycles released for display and, as the
  // end of a run leaves it offline, kept in its file.
  void AcquireCycles(uint32_t n) {
    if (!daq_->daq_source) daq_->daq_source = frame_->Projects().CreateDAQDataSource();
    daq_->cycles = n;
    daq_->display_cycle = n;
    if (FileData* file = daq_->daq_source->file) file->number_of_cycles = n;
  }

  DAQStructure* daq_ = nullptr;
};

TEST_F(MainFrameDisplay, StartTimerRunsARepeatingHundredMillisecondTimer) {
  EXPECT_EQ(frame_->Windows().GetRenderTimer(), nullptr);
  frame_->Windows().StartTimer();
  kordal::app::RenderTimer* timer = frame_->Windows().GetRenderTimer();
  ASSERT_NE(timer, nullptr);
  EXPECT_TRUE(timer->IsRunning());
  EXPECT_EQ(timer->GetInterval(), 100);
  EXPECT_FALSE(timer->IsOneShot());
  frame_->Windows().StartTimer();  // a second start replaces the timer
  EXPECT_TRUE(frame_->Windows().GetRenderTimer()->IsRunning());
}

TEST_F(MainFrameDisplay, TheFirstDiagramIsDiagramOneNamedFrameOne) {
  AddTabPages(2);
  ChildFrame* child = NewDiagram(1);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->GetTitle(), "Diagram 1");
  EXPECT_EQ(child->GetName(), "frame_1");
  EXPECT_EQ(child->GetSize(), wxSize(800, 500));
  EXPECT_EQ(child->GetTabNumber(), 1);
  EXPECT_TRUE(child->IsShown());
  EXPECT_NE(child->GetPlot(), nullptr);
  EXPECT_EQ(frame_->Windows().NewDiagramFrame(nullptr), nullptr);
  ChildFrame* second = NewDiagram(1);
  EXPECT_EQ(second->GetTitle(), "Diagram 2");
  EXPECT_EQ(second->GetName(), "frame_2");
}

// The diagrams the main window makes are hosted by it: the mouse tool chosen in one diagram
// presses the tool bar's tool and holds for every diagram and their menus, the cycle they
// draw is the main window's, and a change in one marks the project modified.
TEST_F(MainFrameDisplay, DiagramsShareTheMainWindowsToolCycleAndModifiedFlag) {
  ChildFrame* first = NewDiagram(0);
  ChildFrame* second = NewDiagram(0);
  ASSERT_TRUE(first && second);
  wxCAPlot* a = PlotOf(first);
  wxCAPlot* b = PlotOf(second);
  kordal::plot::PlotHost* host = frame_->Windows().GetPlotHost();
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(a->State().GetHost(), host);
  EXPECT_EQ(b->State().GetHost(), host);
  EXPECT_EQ(kordal::app::FindChildFrameHost(frame_)->GetPlotHost(), host);

  wxToolBar* bar = frame_->GetToolBar();
  ASSERT_NE(bar, nullptr);
  struct Case {
    int command;
    bool marquee;
  };
  for (const Case& c : {Case{1319, true}, Case{1320, false}, Case{1319, true}}) {
    wxCommandEvent event(wxEVT_MENU, c.command);
    a->ProcessWindowEvent(event);
    EXPECT_EQ(frame_->Windows().IsMarqueeZoomTool(), c.marquee) << c.command;
    EXPECT_EQ(bar->GetToolState(1319), c.marquee) << c.command;
    EXPECT_EQ(bar->GetToolState(1320), !c.marquee) << c.command;
    // A fresh menu each time: the toolkit does not check a disabled radio item a second time.
    wxMenu menu;
    menu.AppendRadioItem(1320, "Hand Tool");
    menu.AppendRadioItem(1319, "Marquee Zoom");
    b->UpdateMenu(&menu);
    EXPECT_EQ(menu.IsChecked(1319), c.marquee) << "the other diagram's menu, " << c.command;
    EXPECT_EQ(menu.IsChecked(1320), !c.marquee) << c.command;
  }

  AcquireCycles(100);
  frame_->Windows().UpdateMaxCycles();
  frame_->Windows().SetCurrentCycle(41);
  EXPECT_EQ(a->State().GetCurrentCycle(), 41u);
  EXPECT_EQ(b->State().GetCurrentCycle(), 41u);

  frame_->Projects().ClearModified();
  wxCommandEvent single_cursor(wxEVT_MENU, 1313);
  b->ProcessWindowEvent(single_cursor);
  EXPECT_TRUE(frame_->Projects().IsModified());
}

// A new diagram of a file's crank-angle channel over the calculated crank angle: the first
// layout spreads the trace over the plot area along the x axis that the crank-angle rule
// gives the file's -360..359 degrees (steps of 180: -360 to 360), not over -10..10 with
// every point at pixel 0.
TEST_F(MainFrameDisplay, ANewDiagramOfAFileIsLaidOutOverItsDataAtOnce) {
  FilePtr file = CrankFile(3);
  DataSource source;
  source.file = file.get();
  Plots plots;
  PlotData* plot = plots.head;
  plot->data_source = &source;
  plot->status = STATUS_OK;
  plot->x_axis->analysis_type = CALC_CRANKANGLE;
  plot->y_axis->data_source_type = PLOT_DATA;
  RebuildPlotData(&plots.head);
  ASSERT_NE(plots.head->x_axis->channel_data, nullptr) << "the chosen list is built";

  auto* child = dynamic_cast<ChildFrame*>(frame_->Windows().NewDiagramFrame(plots.head));
  ASSERT_NE(child, nullptr);
  wxCAPlot* diagram = PlotOf(child);
  const PlotData* shown = diagram->State().GetPlotList();
  ASSERT_NE(shown, nullptr);
  EXPECT_FLOAT_EQ(shown->x_axis->min, -360.0f);
  EXPECT_FLOAT_EQ(shown->x_axis->max, 360.0f);
  ASSERT_TRUE(kordal::test::RunEventLoopUntil([&] { return diagram->State().geometry_calculated.load(); }, 10000));
  const kordal::plot::PlotLayout& layout = diagram->GetLayout();
  ASSERT_GE(shown->points.size(), 720u);
  // Sample j lies at -360 + j degrees: a pixel per degree of the plot area's width / 720.
  const double per_degree = static_cast<double>(layout.x1 - layout.x0) / 720.0;
  for (uint32_t j : {0u, 360u, 719u})
    EXPECT_NEAR(shown->points[j].x, layout.x0 + per_degree * j, 1.5) << j;
  // The window goes before the file it draws.
  child->Close(true);
  ASSERT_TRUE(kordal::test::RunEventLoopUntil([&] { return frame_->GetChildFrames().empty(); }, 10000));
}

// Offline the cycle field spans what the current page's views show: every source's cycles
// on a page without views, a diagram's file alone beside the longer acquisition, and again
// every source's once that diagram is closed.
TEST_F(MainFrameDisplay, TheCycleFieldSpansTheSourcesOfThePagesViews) {
  AcquireCycles(100);
  FilePtr file = CrankFile(5);
  DataSource source;
  source.file = file.get();
  DataSource* last = frame_->Projects().GetDataSources();
  ASSERT_NE(last, nullptr);
  while (last->next) last = last->next;
  last->next = &source;
  frame_->Windows().UpdateMaxCycles();
  EXPECT_EQ(Slider()->GetMax(), 99);

  Plots plots;
  plots.head->data_source = &source;
  plots.head->status = STATUS_OK;
  plots.head->x_axis->analysis_type = CALC_CRANKANGLE;
  plots.head->y_axis->data_source_type = PLOT_DATA;
  RebuildPlotData(&plots.head);
  auto* child = dynamic_cast<ChildFrame*>(frame_->Windows().NewDiagramFrame(plots.head));
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(Slider()->GetMax(), 4);
  // A cycle past the diagram's last is refused naming the field and the text; the field then
  // shows the cycle shown again.
  const auto enter = [this](const char* text) {
    Entry()->SetValue(text);
    dialogs_test::MessageBoxAnswerer answers;
    wxCommandEvent entered(wxEVT_TEXT_ENTER, Entry()->GetId());
    Entry()->GetEventHandler()->ProcessEvent(entered);
    return answers.texts();
  };
  const wxString shown = Entry()->GetValue();
  EXPECT_EQ(enter("1000"), std::vector<std::string>{"Cycle: \"1000\" is not between 1 and 5."});
  EXPECT_EQ(Entry()->GetValue().utf8_string(), shown.utf8_string());
  EXPECT_TRUE(enter("5").empty()) << "the diagram's last cycle";
  EXPECT_EQ(Entry()->GetValue(), "5");

  child->Close(true);
  ASSERT_TRUE(kordal::test::RunEventLoopUntil([&] { return frame_->GetChildFrames().empty(); }, 10000));
  EXPECT_EQ(Slider()->GetMax(), 99);
  last->next = nullptr;
}

// The tool bar's diagram tools serve the active window from its first showing on, and follow
// when another window becomes active: "Rescale X-Axis" (1305) is on for every diagram,
// "Rescale X-Axis inc Zero" (1308) only where the x axis is not the calculated crank angle.
TEST_F(MainFrameDisplay, TheToolBarFollowsTheActiveDiagram) {
  wxToolBar* bar = frame_->GetToolBar();
  ASSERT_NE(bar, nullptr);
  frame_->Commands().UpdateToolStates();
  ASSERT_FALSE(bar->GetToolEnabled(1305));
  Plots crank;
  crank.head->x_axis->analysis_type = CALC_CRANKANGLE;
  auto* over_angle = dynamic_cast<ChildFrame*>(frame_->Windows().NewDiagramFrame(crank.head));
  ASSERT_NE(over_angle, nullptr);
  EXPECT_TRUE(bar->GetToolEnabled(1305)) << "a new diagram";
  EXPECT_FALSE(bar->GetToolEnabled(1308));
  Plots cycles(ABSCISSA_CYCLE);
  auto* over_cycle = dynamic_cast<ChildFrame*>(frame_->Windows().NewDiagramFrame(cycles.head));
  ASSERT_NE(over_cycle, nullptr);
  EXPECT_TRUE(bar->GetToolEnabled(1305));
  EXPECT_TRUE(bar->GetToolEnabled(1308)) << "the diagram over cycles";
  over_angle->Activate();
  EXPECT_TRUE(bar->GetToolEnabled(1305));
  EXPECT_FALSE(bar->GetToolEnabled(1308)) << "the crank-angle diagram again";
}

// Online every display tick marks the diagrams dirty before they paint again; the Diagram
// menu, built between a tick and the paint, still offers the diagram's layout commands.
TEST_F(MainFrameDisplay, ADisplayTickLeavesTheDiagramMenuEnabled) {
  ChildFrame* child = NewDiagram(0);
  ASSERT_NE(child, nullptr);
  kordal::plot::PlotState& state = PlotOf(child)->State();
  ASSERT_TRUE(kordal::test::RunEventLoopUntil([&] { return state.geometry_calculated.load(); }, 10000));
  frame_->Windows().RefreshDiagrams(true);
  ASSERT_FALSE(state.geometry_calculated.load()) << "the tick marked it dirty";
  wxMenu menu;
  for (int id : {1307, 1305, 1218}) menu.Append(id, "item");
  menu.AppendCheckItem(1312, "Waterfall");
  child->UpdateCommandStates(&menu);
  for (int id : {1307, 1305, 1218, 1312}) EXPECT_TRUE(menu.IsEnabled(id)) << id;
}

TEST_F(MainFrameDisplay, SetCurrentCycleClampsToTheLastCycle) {
  AcquireCycles(100);
  frame_->Windows().UpdateMaxCycles();
  frame_->Windows().SetCurrentCycle(250);
  EXPECT_EQ(frame_->Windows().GetCurrentCycle(), 99u);
  EXPECT_EQ(Slider()->GetValue(), 99);
  EXPECT_EQ(Entry()->GetValue(), "100");
  frame_->Windows().SetCurrentCycle(41);
  EXPECT_EQ(Entry()->GetValue(), "42");
  // Without cycles the slider shows cycle 0, never the last of none.
  AcquireCycles(0);
  frame_->Windows().UpdateMaxCycles();
  frame_->Windows().SetCurrentCycle(5);
  EXPECT_EQ(frame_->Windows().GetCurrentCycle(), 0u);
  EXPECT_EQ(Entry()->GetValue(), "1");
}

// A cycle typed into the field and left by the focus without Return is read as Return reads
// it, once the focus change has been handled: a cycle held is gone to, any other text refused
// by one box, after which the field shows the cycle shown again. Escape drops the text.
TEST_F(MainFrameDisplay, ACycleLeftWithoutReturnIsReadAsReturnReadsIt) {
  AcquireCycles(100);
  frame_->Windows().UpdateMaxCycles();
  struct Case {
    const char* typed;
    bool escaped;
    uint32_t cycle;  // shown afterwards, 0-based
    std::vector<std::string> boxes;
  };
  const Case cases[] = {
      {"7", false, 6, {}},
      {"100", false, 99, {}},
      {"1000", false, 41, {"Cycle: \"1000\" is not between 1 and 100."}},
      {"abc", false, 41, {"Cycle: \"abc\" is not a number."}},
      {"7", true, 41, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + (c.escaped ? " and Escape" : " and the focus left"));
    frame_->Windows().SetCurrentCycle(41);
    Entry()->ChangeValue(c.typed);
    dialogs_test::MessageBoxAnswerer answers;
    if (c.escaped) {
      wxKeyEvent escape(wxEVT_KEY_DOWN);
      escape.m_keyCode = WXK_ESCAPE;
      escape.SetEventObject(Entry());
      Entry()->GetEventHandler()->ProcessEvent(escape);
    }
    // The focus leaves twice before the reading is due (the window, then the program).
    for (int left = 0; left < 2; ++left) {
      wxFocusEvent leaving(wxEVT_KILL_FOCUS, Entry()->GetId());
      leaving.SetEventObject(Entry());
      Entry()->GetEventHandler()->ProcessEvent(leaving);
    }
    EXPECT_TRUE(answers.texts().empty()) << "a box while the focus change is handled";
    ServeIdleWork();
    EXPECT_EQ(answers.texts(), c.boxes);
    EXPECT_EQ(frame_->Windows().GetCurrentCycle(), c.cycle);
    EXPECT_EQ(Entry()->GetValue().utf8_string(), std::to_string(c.cycle + 1));
  }
}

// The box that refuses a cycle typed with Return takes the focus from the field: that is no
// second reading of the text refused.
TEST_F(MainFrameDisplay, TheBoxThatRefusesACycleTakesTheFocusWithoutASecondBox) {
  AcquireCycles(100);
  frame_->Windows().SetCurrentCycle(41);
  // Answers each box as a user does, the focus having left the field for it first.
  std::vector<std::string> boxes, shown_under_the_box;
  wxTimer user;
  user.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    auto* box = dialogs_test::ShownWindow<wxGenericMessageDialog>();
    if (box == nullptr || !box->IsModal()) return;
    boxes.push_back(box->GetMessage().utf8_string());
    shown_under_the_box.push_back(Entry()->GetValue().utf8_string());
    wxFocusEvent leaving(wxEVT_KILL_FOCUS, Entry()->GetId());
    leaving.SetEventObject(Entry());
    Entry()->GetEventHandler()->ProcessEvent(leaving);
    box->EndModal(wxID_OK);
  });
  user.Start(20);
  Entry()->ChangeValue("0");
  wxCommandEvent entered(wxEVT_TEXT_ENTER, Entry()->GetId());
  entered.SetEventObject(Entry());
  Entry()->GetEventHandler()->ProcessEvent(entered);
  ServeIdleWork();
  EXPECT_EQ(boxes, std::vector<std::string>{"Cycle: \"0\" is not between 1 and 100."});
  EXPECT_EQ(shown_under_the_box, std::vector<std::string>{"42"});
  EXPECT_EQ(frame_->Windows().GetCurrentCycle(), 41u);
}

TEST_F(MainFrameDisplay, TheSliderAndTheBoxRelayTheirCycle) {
  AcquireCycles(100);
  frame_->Windows().UpdateMaxCycles();
  Slider()->SetValue(30);
  wxCommandEvent slid(wxEVT_SLIDER, Slider()->GetId());
  slid.SetEventObject(Slider());
  Slider()->GetEventHandler()->ProcessEvent(slid);
  EXPECT_EQ(frame_->Windows().GetCurrentCycle(), 30u);
  EXPECT_EQ(Entry()->GetValue().utf8_string(), "31");
  EXPECT_EQ(daq_->cycle_number.load(), 31u) << "engine parameter CYCLE is the entry's number";
  const auto enter = [this](const char* text) {
    Entry()->ChangeValue(text);
    dialogs_test::MessageBoxAnswerer answers;
    wxCommandEvent entered(wxEVT_TEXT_ENTER, Entry()->GetId());
    entered.SetEventObject(Entry());
    Entry()->GetEventHandler()->ProcessEvent(entered);
    return answers.texts();
  };
  // Cycle 0 is no cycle: refused naming the field and the text, the cycle kept and shown again.
  EXPECT_EQ(enter("0"), std::vector<std::string>{"Cycle: \"0\" is not between 1 and 100."});
  EXPECT_EQ(frame_->Windows().GetCurrentCycle(), 30u);
  EXPECT_EQ(Entry()->GetValue().utf8_string(), "31");
  EXPECT_TRUE(enter("1").empty());
  EXPECT_EQ(frame_->Windows().GetCurrentCycle(), 0u);
  // While acquiring both follow the display cycle.
  daq_->daq_status = DAQ_RUNNING;
  daq_->display_cycle = 64;
  Slider()->GetEventHandler()->ProcessEvent(slid);
  EXPECT_EQ(frame_->Windows().GetCurrentCycle(), 64u);
  EXPECT_EQ(daq_->cycle_number.load(), 65u);
  daq_->daq_status = DAQ_OFFLINE;
  // Without any cycle the slider shows cycle 0.
  AcquireCycles(0);
  frame_->Windows().UpdateMaxCycles();
  Slider()->GetEventHandler()->ProcessEvent(slid);
  EXPECT_EQ(frame_->Windows().GetCurrentCycle(), 0u);
  EXPECT_EQ(Entry()->GetValue(), "1");
}

TEST_F(MainFrameDisplay, ATickShowsTheCycleBeforeTheNewDisplayCycle) {
  AcquireCycles(100);
  frame_->Windows().UpdateMaxCycles();
  ChildFrame* child = NewDiagram(0);
  kordal::test::RunEventLoopFor(100);
  daq_->display_cycle = 12;
  PlotOf(child)->State().geometry_calculated = true;
  frame_->Windows().OnRenderTimer();
  EXPECT_EQ(frame_->Windows().GetCurrentCycle(), 11u);
  EXPECT_EQ(daq_->refreshed_display_cycle.load(), 12u);
  EXPECT_FALSE(PlotOf(child)->State().geometry_calculated) << "a new cycle redraws at once";
  EXPECT_EQ(frame_->Windows().GetRefreshedWindowCount(), 1u);
  // Nothing new: the slider stays.
  ServeIdleWork();
  frame_->Windows().SetCurrentCycle(3);
  frame_->Windows().OnRenderTimer();
  EXPECT_EQ(frame_->Windows().GetCurrentCycle(), 3u);
  daq_->display_ring_wrapped = 1;
  daq_->display_cycle = 5;
  frame_->Windows().OnRenderTimer();
  EXPECT_EQ(frame_->Windows().GetCurrentCycle(), 99u);
}

// Online a new cycle is due at every tick. The toolkit paints a tick's redraw after the tick;
// windows whose paint outlasts the tick period (a waterfall, many diagrams) have the next
// tick due as soon as the paint ends, and the toolkit serves its idle work, where the events
// the worker threads queue are handled, only when nothing else is due: after a tick that
// asked for no redraw.
TEST_F(MainFrameDisplay, TheWorkersEventsAreHandledWhileEveryTickBringsANewCycle) {
  AcquireCycles(100);
  frame_->Windows().UpdateMaxCycles();
  ChildFrame* child = NewDiagram(0);
  kordal::test::RunEventLoopFor(100);
  frame_->Runs().GetRunEventSink()->PostRecordingProgress(40);
  uint32_t redraws = 0;
  for (uint32_t tick = 0; tick < 10 && frame_->Status().GetRecordingProgress() != 40; ++tick) {
    daq_->display_cycle = 20 + tick;
    PlotOf(child)->State().geometry_calculated = true;
    frame_->Windows().OnRenderTimer();
    if (PlotOf(child)->State().geometry_calculated)
      ServeIdleWork();
    else
      ++redraws;
  }
  EXPECT_EQ(frame_->Status().GetRecordingProgress(), 40) << "the recording's progress waited through every tick";
  EXPECT_EQ(redraws, 1u);
  // Once the toolkit was idle the newest cycle is shown at the next tick.
  PlotOf(child)->State().geometry_calculated = true;
  frame_->Windows().OnRenderTimer();
  EXPECT_FALSE(PlotOf(child)->State().geometry_calculated);
  EXPECT_EQ(frame_->Windows().GetCurrentCycle(), daq_->display_cycle.load() - 1);
}

TEST_F(MainFrameDisplay, OnlyAMaximisedWindowIsRedrawn) {
  std::vector<ChildFrame*> children = {NewDiagram(0), NewDiagram(0), NewDiagram(0)};
  children[2]->Maximize();
  kordal::test::RunEventLoopFor(200);
  for (ChildFrame* c : children) PlotOf(c)->State().geometry_calculated = true;
  frame_->Windows().RefreshDiagrams(true);
  EXPECT_EQ(frame_->Windows().GetRefreshedWindowCount(), 1u);
  EXPECT_TRUE(PlotOf(children[0])->State().geometry_calculated);
  EXPECT_TRUE(PlotOf(children[1])->State().geometry_calculated);
  EXPECT_FALSE(PlotOf(children[2])->State().geometry_calculated);
}

TEST_F(MainFrameDisplay, MinimisedAndFrozenWindowsAreLeftAlone) {
  std::vector<ChildFrame*> children = {NewDiagram(0), NewDiagram(0), NewDiagram(0)};
  children[0]->Iconize();
  children[1]->Freeze();
  kordal::test::RunEventLoopFor(200);
  for (ChildFrame* c : children) PlotOf(c)->State().geometry_calculated = true;
  frame_->Windows().RefreshDiagrams(true);
  EXPECT_EQ(frame_->Windows().GetRefreshedWindowCount(), 1u);
  EXPECT_TRUE(PlotOf(children[0])->State().geometry_calculated);
  EXPECT_TRUE(PlotOf(children[1])->State().geometry_calculated);
  EXPECT_FALSE(PlotOf(children[2])->State().geometry_calculated);
  children[1]->Thaw();
}

TEST_F(MainFrameDisplay, SyncDiagramAxesCopiesToTheSameAbscissaOnTheTab) {
  AddTabPages(2);
  ChildFrame* source = NewDiagram(0);
  ChildFrame* same = NewDiagram(0);
  ChildFrame* other_tab = NewDiagram(1);
  frame_->Windows().SetTab(0);
  Plots cycles(ABSCISSA_CYCLE);
  auto* other_kind = dynamic_cast<ChildFrame*>(frame_->Windows().NewDiagramFrame(cycles.head));
  ASSERT_NE(other_kind, nullptr);
  kordal::plot::SetXAxisRange(PlotOf(source)->State(), -20.0f, 60.0f, 8, 0);
  auto x_min = [](ChildFrame* c) {
    float lo = 0, hi = 0;
    uint32_t steps = 0;
    int32_t magnitude = 0;
    kordal::plot::GetXAxisRange(PlotOf(c)->State(), &lo, &hi, &steps, &magnitude);
    return lo;
  };
  const float other_before = x_min(other_kind);
  frame_->Windows().SyncDiagramAxes(&PlotOf(source)->State(), true, false, false);
  EXPECT_FLOAT_EQ(x_min(same), -20.0f);
  EXPECT_NE(x_min(other_tab), -20.0f);
  EXPECT_FLOAT_EQ(x_min(other_kind), other_before);
  frame_->Windows().SyncDiagramAxes(&PlotOf(source)->State(), true, false, true);
  EXPECT_FLOAT_EQ(x_min(other_tab), -20.0f);
  frame_->Windows().SyncDiagramAxes(nullptr, true, true, true);  // nothing
}

TEST_F(MainFrameDisplay, TabOperationsRenumberTheWindows) {
  AddTabPages(3);
  std::vector<ChildFrame*> c = {NewDiagram(0), NewDiagram(1), NewDiagram(2)};
  frame_->Windows().MoveTab(0, 2);
  EXPECT_EQ(c[0]->GetTabNumber(), 2);
  EXPECT_EQ(c[1]->GetTabNumber(), 0);
  EXPECT_EQ(c[2]->GetTabNumber(), 1);
  frame_->Windows().SwapTabWindows(-1, 3);
  for (ChildFrame* f : c) EXPECT_EQ(f->GetTabNumber(), 3);
  c[0]->SetName("frame1");  // not one of ours any more
  frame_->Windows().MoveTabWindows(3, 0);
  EXPECT_EQ(c[0]->GetTabNumber(), 3);
  EXPECT_EQ(c[1]->GetTabNumber(), 0);
}

TEST_F(MainFrameDisplay, UpdateTabLogsATabPastThePages) {
  {
    LogCapture capture;
    frame_->Windows().SetTab(0);
    EXPECT_TRUE(capture.Entries().empty()) << "no pages and tab 0 is the empty desktop";
  }
  AddTabPages(2);
  LogCapture capture;
  frame_->Windows().SetTab(3);
  EXPECT_EQ(capture.LevelOf("Invalid tab requested! (3/2)"), LOG_NOTICE);
  EXPECT_EQ(frame_->Projects().GetTabBar()->GetSelection(), 0) << "the selection stays";
}

TEST_F(MainFrameDisplay, SwitchingTabsShowsOnlyTheCurrentTabsWindows) {
  AddTabPages(2);
  frame_->Projects().GetTabBar()->Show();
  frame_->Layout();
  ChildFrame* a = NewDiagram(0);
  ChildFrame* b = NewDiagram(0);
  b->Move(300, 200);
  Plots cycles(ABSCISSA_CYCLE);
  frame_->Windows().SetTab(1);
  auto* c = dynamic_cast<ChildFrame*>(frame_->Windows().NewDiagramFrame(cycles.head));
  ASSERT_NE(c, nullptr);
  c->Move(150, 80);

  frame_->Windows().SetTab(0);
  kordal::test::RunEventLoopFor(400);
  EXPECT_TRUE(a->IsShown());
  EXPECT_TRUE(b->IsShown());
  EXPECT_FALSE(c->IsShown());
  EXPECT_EQ(frame_->Projects().GetTabBar()->GetSelection(), 0);
  const wxImage tab0 = kordal::test::CaptureScreen(wxRect(frame_->GetScreenPosition(), frame_->GetSize()));

  frame_->Windows().SetTab(1);
  kordal::test::RunEventLoopFor(400);
  EXPECT_FALSE(a->IsShown());
  EXPECT_FALSE(b->IsShown());
  EXPECT_TRUE(c->IsShown());
  EXPECT_EQ(frame_->Projects().GetTabBar()->GetSelection(), 1);
  const wxImage tab1 = kordal::test::CaptureScreen(wxRect(frame_->GetScreenPosition(), frame_->GetSize()));

  if (const char* folder = std::getenv("KORDAL_SCREENSHOT_DIR")) {
    wxImage both(tab0.GetWidth() + tab1.GetWidth() + 10, std::max(tab0.GetHeight(), tab1.GetHeight()));
    both.SetRGB(wxRect(0, 0, both.GetWidth(), both.GetHeight()), 90, 90, 90);
    both.Paste(tab0, 0, 0);
    both.Paste(tab1, tab0.GetWidth() + 10, 0);
    both.SaveFile(wxString::FromUTF8(folder) + "/c1.png", wxBITMAP_TYPE_PNG);
  }
}

TEST_F(MainFrameDisplay, ResetProjectWindowsClosesEverythingAndHidesTheTabBar) {
  AddTabPages(2);
  frame_->Projects().GetTabBar()->Show();
  NewDiagram(0);
  NewDiagram(1);
  frame_->Windows().StartTimer();
  frame_->Projects().ResetProjectWindows();
  kordal::test::RunEventLoopFor(200);
  size_t ours = 0;
  for (kordal::app::MdiChildFrame* child : frame_->GetChildFrames())
    ours += kordal::app::IsTabWindowName(child->GetName().utf8_string());
  EXPECT_EQ(ours, 0u);
  EXPECT_EQ(frame_->Projects().GetTabBar()->GetPageCount(), 0u);
  EXPECT_FALSE(frame_->Projects().GetTabBar()->IsShown());
  EXPECT_EQ(frame_->Windows().GetRenderTimer()->pauseCounter, 0u);
  // The project's name goes; the diagrams made are still unsaved changes until the close that
  // resets the windows clears the mark.
  EXPECT_EQ(frame_->GetTitle(), "KordalRT 26.9*");
}

}  // namespace
