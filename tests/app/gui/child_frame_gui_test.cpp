// The child window that hosts a diagram, a data list or a dyno panel, on a real display: its
// views, the clipboard reference, duplication, tab switches, rename, closing, focus, the
// refresh command and the stamps. With KORDAL_SCREENSHOT_DIR set, the test with a diagram and
// a data list in the main window saves what the window shows there as s3.png.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/image.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "app/mdi/child_frame.h"
#include "app/mdi/dyno_panel.h"
#include "app/gui/gui_support.h"
#include "app/main_frame.h"
#include "child_window_fixture.h"
#include "main_frame_fixture.h"
#include "diagram/diagram_style.h"
#include "plot/axis_ranges.h"
#include "plot/data_list.h"
#include "plot/default_plot.h"
#include "plot/diagram_settings.h"
#include "plot/plot_window.h"

namespace kordal::app {
namespace {

using kordal::plot::wxCAPlot;
using kordal::test::RunEventLoopFor;
using kordal::test::RunEventLoopUntil;
using test_windows::FakeMain;
using test_windows::kWindowGoneMs;

// The frames' stamp clock, moved only by the test while it is installed.
class StampClock {
 public:
  StampClock() {
    ChildFrame::SetStampClock([] { return now().load(); });
  }
  ~StampClock() { ChildFrame::SetStampClock(nullptr); }
  StampClock(const StampClock&) = delete;
  StampClock& operator=(const StampClock&) = delete;
  void Advance(std::chrono::milliseconds time) { now() += std::chrono::nanoseconds(time).count(); }

 private:
  static std::atomic<int64_t>& now() {
    static std::atomic<int64_t> nanoseconds{1'000'000'000};
    return nanoseconds;
  }
};

class ChildFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Initialise_Analysis_Types();
    file_ = test_windows::LiveFile(3);
    test_windows::AddPressureChannel(file_.get(), "P1", 3);
    test_windows::AddCycleChannel(file_.get(), "SPEED", {10.0f, 20.0f, 30.0f});
    source_.file = file_.get();
    source_.unique_id = 5;
    main_ = new FakeMain;
    main_->Show();
    RunEventLoopFor(30);
  }
  void TearDown() override {
    SetRenamePrompt(nullptr);
    // The windows go at idle time; their renderers read the test's acquisition until then.
    wxWeakRef<FakeMain> gone(main_);
    main_->Destroy();
    EXPECT_TRUE(RunEventLoopUntil([&] { return !gone; }, kWindowGoneMs));
  }

  ChildFrame* DiagramFrame(const wxString& title) {
    auto* frame = new ChildFrame(main_, title);
    frame->SetName(wxString::Format("frame_%u", main_->NextWindowNumber()));
    PlotData* plots = CreateDefaultPlot(&source_, 0, false, false);
    auto* plot = new wxCAPlot(frame, frame, wxPoint(0, 0), frame->GetClientSize(), nullptr, plots, &main_->plot_host);
    FreePlotList(&plots);
    EXPECT_TRUE(frame->SetView(plot, kViewDiagram));
    frame->Show();
    return frame;
  }
  ChildFrame* DataListFrame(const wxString& title) {
    auto* frame = new ChildFrame(main_, title);
    frame->SetName(wxString::Format("frame_%u", main_->NextWindowNumber()));
    PlotData* items = CreateDefaultPlot(&source_, 1, false, true);
    auto* list = new wxDataList(frame, wxPoint(0, 0), frame->GetClientSize(), nullptr, items, &main_->plot_host);
    FreePlotList(&items);
    EXPECT_TRUE(frame->SetView(list, kViewDataList));
    frame->Show();
    return frame;
  }
  ChildFrame* DynoFrame() {
    auto* frame = new ChildFrame(main_, "Dyno Interface");
    frame->SetName(wxString::Format("dyno_%u", main_->NextWindowNumber()));
    auto* panel = new wxDynoInterface;
    panel->Init(frame, wxDefaultPosition, wxDefaultSize, nullptr);
    EXPECT_TRUE(frame->SetView(panel, kViewDyno));
    frame->Show();
    return frame;
  }
  static void Send(ChildFrame* frame, int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(frame);
    frame->GetEventHandler()->ProcessEvent(event);
  }

  FilePtr file_;
  DataSource source_;
  FakeMain* main_ = nullptr;
};

TEST_F(ChildFrameTest, ANewFrameHostsNothingYet) {
  StampClock clock;
  auto* frame = new ChildFrame(main_, "empty");
  EXPECT_EQ(frame->GetViewKind(), kViewNone);
  EXPECT_EQ(frame->GetTabNumber(), 0);
  const TabState& tab = frame->GetTabState();
  EXPECT_FALSE(tab.saved_maximised || tab.saved_minimised || tab.state_saved);
  EXPECT_EQ(frame->MsSinceRefresh(), 0.0) << "both stamps start with the frame";
  EXPECT_EQ(frame->MsSinceRescale(), 0.0);
  EXPECT_EQ(frame->GetMinSize(), wxSize(100, 100));
  EXPECT_TRUE(frame->GetIcons().IsOk());
  EXPECT_EQ(frame->GetView(kViewNone), nullptr);
  EXPECT_EQ(frame->GetView(4), nullptr);
}

TEST_F(ChildFrameTest, SetViewRefusesNullAndUnknownKindsAndKeepsWhatItHolds) {
  ChildFrame* frame = DataListFrame("list");
  void* list = frame->GetView(kViewDataList);
  ASSERT_NE(list, nullptr);
  EXPECT_FALSE(frame->SetView(nullptr, kViewDiagram));
  int dummy = 0;
  EXPECT_FALSE(frame->SetView(&dummy, 4));
  EXPECT_EQ(frame->GetView(kViewDataList), list);
  EXPECT_EQ(frame->GetView(kViewDiagram), nullptr);
  EXPECT_EQ(frame->GetView(kViewDyno), nullptr);
  EXPECT_EQ(frame->GetView(0), nullptr);
  EXPECT_EQ(frame->GetView(4), nullptr);
  EXPECT_EQ(frame->GetViewKind(), kViewDataList);
}

TEST_F(ChildFrameTest, CopyDiagramPutsTheWindowNameOnTheClipboard) {
  ChildFrame* list = DataListFrame("list");
  list->SetName("frame_7");
  Send(list, 1201);
  EXPECT_EQ(ReadDiagramReference(), "frame_7");
  ChildFrame* dyno = DynoFrame();
  Send(dyno, 1201);
  EXPECT_TRUE(ReadDiagramReference().StartsWith("dyno_"));
  EXPECT_EQ(ReadDiagramReference(), dyno->GetName());
  // The name goes in the diagram format, the copying process's id in a second one.
  ASSERT_TRUE(wxTheClipboard->Open());
  EXPECT_TRUE(wxTheClipboard->IsSupported(wxDataFormat("application/vnd.meridel.diagram")));
  wxCustomDataObject process(wxDataFormat("application/vnd.meridel.diagram-process"));
  EXPECT_TRUE(wxTheClipboard->GetData(process));
  wxTheClipboard->Close();
  EXPECT_EQ(std::string(static_cast<const char*>(process.GetData()), process.GetSize()), std::to_string(::getpid()));
}

TEST_F(ChildFrameTest, DuplicatingADiagramCarriesItsLookAndCursors) {
  ChildFrame* source = DiagramFrame("Diagram 3");
  source->SetSize(wxSize(420, 310));
  source->Move(wxPoint(37, 23));
  wxCAPlot* from = source->GetPlot();
  kordal::plot::PlotLayout& layout = from->GetLayout();
  from->State().colour_scheme.plot_background = Colour{10, 20, 30};
  from->State().colour_scheme.grid = Colour{200, 100, 50};
  layout.matlab_style = 1;
  layout.plot_type = kordal::plot::kPlotSpectrogram;
  layout.cursor_mode = 2;
  layout.cursor_1_value = -30.0f;
  layout.cursor_2_value = 45.0f;
  layout.cursorbox_x_offset = 33;
  layout.cursorbox_y_offset = 44;
  layout.legend_style = 0x5;
  layout.legend_label = 4;
  layout.show_title = true;
  layout.title_font_size = 17;
  const uint32_t counter = main_->window_counter;
  const int modified = main_->modified_calls;
  const int refreshes = main_->interface_refreshes;

  ChildFrame* copy = source->Duplicate(2, true);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetTitle(), "Diagram 3 - Copy");
  EXPECT_EQ(copy->GetName(), wxString::Format("frame_%u", counter + 1));
  EXPECT_TRUE(copy->IsShown());
  EXPECT_EQ(copy->GetTabNumber(), 2);
  EXPECT_EQ(copy->GetSize(), source->GetSize());
  EXPECT_EQ(copy->GetPosition(), source->GetPosition());
  EXPECT_GT(main_->modified_calls, modified);
  EXPECT_EQ(main_->interface_refreshes, refreshes + 1);

  wxCAPlot* to = copy->GetPlot();
  ASSERT_NE(to, nullptr);
  EXPECT_NE(to, from);
  EXPECT_EQ(to->GetFrame(), copy);
  EXPECT_NE(to->State().GetPlotList(), from->State().GetPlotList());
  ASSERT_NE(to->State().GetPlotList(), nullptr);
  // Built against its source again: the calculated crank angle is there to draw against.
  ASSERT_NE(to->State().GetPlotList()->x_axis->channel_data, nullptr);
  EXPECT_EQ(to->State().GetPlotList()->x_axis->channel_data->samples_per_cycle, 720u);
  const kordal::plot::PlotLayout& got = to->GetLayout();
  EXPECT_TRUE(to->State().colour_scheme.plot_background == from->State().colour_scheme.plot_background);
  EXPECT_TRUE(to->State().colour_scheme.grid == from->State().colour_scheme.grid);
  EXPECT_EQ(got.matlab_style, 1);
  EXPECT_EQ(got.plot_type, kordal::plot::kPlotSpectrogram);
  EXPECT_EQ(got.cursor_mode, 2);
  EXPECT_FLOAT_EQ(got.cursor_1_value, -30.0f);
  EXPECT_FLOAT_EQ(got.cursor_2_value, 45.0f);
  EXPECT_EQ(got.cursorbox_x_offset, 33);
  EXPECT_EQ(got.cursorbox_y_offset, 44);
  EXPECT_EQ(got.legend_style, 0x5u);
  EXPECT_EQ(got.legend_label, 4u);
  EXPECT_TRUE(got.show_title);
  EXPECT_EQ(got.title_font_size, 17);
}

TEST_F(ChildFrameTest, AWaterfallCopyShowsTheNormalDisplayAtTheDefaultPlace) {
  for (int mode : {kordal::plot::kPlotWaterfallFilled, kordal::plot::kPlotWaterfallWireframe}) {
    ChildFrame* source = DiagramFrame("Waterfall");
    source->Move(wxPoint(301, 207));
    source->GetPlot()->GetLayout().plot_type = mode;
    ChildFrame* copy = source->Duplicate(0, false);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetPlot()->GetLayout().plot_type, kordal::plot::kPlotNormal) << mode;
    EXPECT_NE(copy->GetPosition(), source->GetPosition()) << mode;
    EXPECT_EQ(copy->GetSize(), source->GetSize());
  }
}

TEST_F(ChildFrameTest, DuplicatingADataListOrDynoPanelMakesItsOwnView) {
  ChildFrame* list = DataListFrame("Datalist 1");
  ChildFrame* list_copy = list->Duplicate(3, false);
  ASSERT_NE(list_copy, nullptr);
  EXPECT_EQ(list_copy->GetTitle(), "Datalist 1 - Copy");
  EXPECT_TRUE(list_copy->GetName().StartsWith("frame_"));
  EXPECT_EQ(list_copy->GetTabNumber(), 3);
  ASSERT_NE(list_copy->GetDataList(), nullptr);
  EXPECT_NE(list_copy->GetDataList(), list->GetDataList());
  EXPECT_NE(list_copy->GetDataList()->GetItems(), list->GetDataList()->GetItems());

  ChildFrame* dyno = DynoFrame();
  const uint32_t counter = main_->window_counter;
  ChildFrame* dyno_copy = dyno->Duplicate(1, false);
  ASSERT_NE(dyno_copy, nullptr);
  EXPECT_EQ(dyno_copy->GetName(), wxString::Format("dyno_%u", counter + 1));
  EXPECT_EQ(dyno_copy->GetTitle(), "Dyno Interface - Copy");
  EXPECT_EQ(dyno_copy->GetViewKind(), kViewDyno);
  EXPECT_NE(dyno_copy->GetDyno(), dyno->GetDyno());
  EXPECT_EQ(dyno_copy->GetTabNumber(), 1);
  EXPECT_TRUE(dyno_copy->IsShown());

  // Nothing to copy: no window, but the interface is still refreshed.
  auto* empty = new ChildFrame(main_, "empty");
  const int refreshes = main_->interface_refreshes;
  EXPECT_EQ(empty->Duplicate(0, false), nullptr);
  EXPECT_EQ(main_->interface_refreshes, refreshes + 1);
}

TEST_F(ChildFrameTest, TheDuplicateCommandUsesTheCurrentTab) {
  ChildFrame* source = DiagramFrame("Diagram 1");
  main_->current_tab = 4;
  const std::size_t frames = main_->GetChildFrames().size();
  Send(source, 1213);
  ASSERT_EQ(main_->GetChildFrames().size(), frames + 1);
  auto* copy = dynamic_cast<ChildFrame*>(main_->GetChildFrames().back());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetTabNumber(), 4);
}

void SwitchTo(const std::vector<ChildFrame*>& frames, int32_t tab) {
  for (int step = 1; step <= 4; ++step)
    for (ChildFrame* frame : frames) frame->ApplyTabChange(tab, step);
}

TEST_F(ChildFrameTest, AMaximisedFrameLeavesItsTabAndComesBackMaximised) {
  ChildFrame* on_one = DiagramFrame("one");
  ChildFrame* on_two = DataListFrame("two");
  on_one->SetTabNumber(1);
  on_two->SetTabNumber(2);
  on_one->Maximize(true);
  ASSERT_TRUE(on_one->IsFrameMaximized());
  const std::vector<ChildFrame*> frames = {on_one, on_two};
  const int menus = main_->menu_refreshes;

  SwitchTo(frames, 2);
  EXPECT_FALSE(on_one->IsFrameMaximized());
  EXPECT_FALSE(on_one->IsShown());
  EXPECT_TRUE(on_two->IsShown());
  EXPECT_TRUE(on_one->GetTabState().saved_maximised);
  EXPECT_EQ(main_->menu_refreshes, menus + 2);

  SwitchTo(frames, 3);  // another tab: the saved state stays
  EXPECT_TRUE(on_one->GetTabState().saved_maximised);
  EXPECT_TRUE(on_one->GetTabState().state_saved);
  EXPECT_FALSE(on_two->IsShown());

  SwitchTo(frames, 1);
  EXPECT_TRUE(on_one->IsShown());
  EXPECT_TRUE(on_one->IsFrameMaximized());
  EXPECT_FALSE(on_one->GetTabState().saved_maximised);
  EXPECT_FALSE(on_one->GetTabState().state_saved);
  EXPECT_FALSE(on_two->IsShown());
}

TEST_F(ChildFrameTest, RenameTakesANameAndCancelOrAnEmptyNameChangesNothing) {
  ChildFrame* frame = DiagramFrame("Diagram 3");
  wxString asked;
  SetRenamePrompt([&](wxWindow*, const wxString& caption, const wxString& current) -> std::optional<wxString> {
    asked = caption + "|" + current;
    return std::nullopt;
  });
  int modified = main_->modified_calls;
  Send(frame, 1216);
  EXPECT_EQ(asked, "Rename 'Diagram 3'|Diagram 3");
  EXPECT_EQ(frame->GetTitle(), "Diagram 3");
  EXPECT_EQ(main_->modified_calls, modified);

  SetRenamePrompt([](wxWindow*, const wxString&, const wxString&) { return std::optional<wxString>(" "); });
  Send(frame, 1216);
  EXPECT_EQ(frame->GetTitle(), "Diagram 3");
  EXPECT_EQ(main_->modified_calls, modified);

  SetRenamePrompt([](wxWindow*, const wxString&, const wxString&) { return std::optional<wxString>("Pressure"); });
  frame->GetPlot()->State().geometry_calculated = true;
  Send(frame, 1216);
  EXPECT_EQ(frame->GetTitle(), "Pressure");
  EXPECT_FALSE(frame->GetPlot()->State().geometry_calculated.load());
  EXPECT_EQ(main_->modified_calls, modified + 1);
}

TEST_F(ChildFrameTest, ClosingAMaximisedDiagramMinimisesItAndStopsItsRenderer) {
  ChildFrame* frame = DiagramFrame("closing");
  frame->SetTabNumber(2);
  frame->Maximize(true);
  wxCAPlot* plot = frame->GetPlot();
  ASSERT_TRUE(plot->HasRenderer());
  // Seen from a handler of the close event that runs after the frame's own.
  bool collapsed = false, renderer = true;
  int32_t tab = 0;
  frame->Bind(wxEVT_CLOSE_WINDOW, [&](wxCloseEvent& event) {
    collapsed = frame->IsCollapsed();
    tab = frame->GetTabNumber();
    renderer = plot->HasRenderer();
    event.Skip();
  });
  wxCloseEvent event(wxEVT_CLOSE_WINDOW, frame->GetId());
  event.SetEventObject(frame);
  frame->OnCloseWindow(event);
  EXPECT_TRUE(event.GetSkipped());
  EXPECT_TRUE(frame->IsCollapsed());
  EXPECT_EQ(frame->GetTabNumber(), -1);
  EXPECT_FALSE(plot->HasRenderer());
  (void)collapsed;
  (void)tab;
  (void)renderer;

  // The whole close: the frame goes.
  const std::size_t frames = main_->GetChildFrames().size();
  wxWeakRef<ChildFrame> gone(frame);
  frame->Close(true);
  EXPECT_TRUE(RunEventLoopUntil([&] { return !gone; }, kWindowGoneMs));
  EXPECT_EQ(main_->GetChildFrames().size(), frames - 1);
}

TEST_F(ChildFrameTest, ClosingWhileTheRendererDrawsIsClean) {
  // A live diagram whose renderer draws continuously, closed at once.
  DAQStructure daq;
  daq.daq_status = DAQ_RUNNING;
  daq.display_interval = 10;
  daq.daq_source = &source_;
  for (int i = 0; i < 3; ++i) {
    auto* frame = new ChildFrame(main_, "live");
    PlotData* plots = CreateDefaultPlot(&source_, 0, false, false);
    auto* plot = new wxCAPlot(frame, frame, wxPoint(0, 0), wxSize(300, 200), &daq, plots, &main_->plot_host);
    FreePlotList(&plots);
    frame->SetView(plot, kViewDiagram);
    frame->Show();
    RunEventLoopFor(60);
    wxWeakRef<ChildFrame> gone(frame);
    frame->Close(true);
    EXPECT_TRUE(RunEventLoopUntil([&] { return !gone; }, kWindowGoneMs));
  }
  daq.daq_status = DAQ_OFFLINE;
}

TEST_F(ChildFrameTest, CommandsForAViewTheFrameDoesNotHostDoNothing) {
  ChildFrame* diagram = DiagramFrame("diagram");
  int forwarded = 0;
  diagram->GetPlot()->Bind(
      wxEVT_MENU, [&](wxCommandEvent&) { ++forwarded; }, 1305);
  Send(diagram, 1305);
  EXPECT_EQ(forwarded, 1);
  const int modified = main_->modified_calls;
  Send(diagram, 1205);
  Send(diagram, 1206);
  EXPECT_EQ(main_->modified_calls, modified);

  ChildFrame* list = DataListFrame("list");
  list->GetDataList()->GetListCtrl()->SelectAllRows();
  for (int id :
       {1305, 1306, 1307, 1308, 1309, 1310, 1311, 1312, 1313, 1314, 1315, 1316, 1317, 1318, 1198, 1199, 1214, 112})
    Send(list, id);
  EXPECT_EQ(list->GetDataList()->GetListCtrl()->GetItemCount(), 1);
  Send(list, 1205);  // the data list deletes its selected rows
  EXPECT_EQ(list->GetDataList()->GetListCtrl()->GetItemCount(), 0);
  EXPECT_EQ(main_->modified_calls, modified + 1);

  ChildFrame* dyno = DynoFrame();
  for (int id : {1305, 1205, 1206, 1209, 1218, 113}) Send(dyno, id);
  EXPECT_EQ(dyno->GetViewKind(), kViewDyno);
}

TEST_F(ChildFrameTest, MouseToolsAndCloseAllGoToTheMainWindow) {
  ChildFrame* frame = DataListFrame("list");
  frame->SetTabNumber(3);
  Send(frame, 1319);
  EXPECT_TRUE(main_->marquee);
  Send(frame, 1320);
  EXPECT_FALSE(main_->marquee);
  EXPECT_EQ(main_->toolbar_updates, 2);
  Send(frame, 1212);
  ASSERT_EQ(main_->close_requests.size(), 1u);
  EXPECT_EQ(main_->close_requests[0].first, frame);
  EXPECT_EQ(main_->close_requests[0].second, 3);
}

TEST_F(ChildFrameTest, FocusWithoutAViewIsPassedOn) {
  auto* empty = new ChildFrame(main_, "empty");
  wxFocusEvent event(wxEVT_SET_FOCUS, empty->GetId());
  empty->OnSetFocus(event);
  EXPECT_TRUE(event.GetSkipped());

  ChildFrame* list = DataListFrame("list");
  wxFocusEvent list_event(wxEVT_SET_FOCUS, list->GetId());
  list->OnSetFocus(list_event);
  EXPECT_FALSE(list_event.GetSkipped());
}

TEST_F(ChildFrameTest, WhileFrozenTheRefreshCommandNeitherRedrawsNorRestartsTheStamp) {
  StampClock clock;
  ChildFrame* frame = DataListFrame("list");
  wxDataListCtrl* list = frame->GetDataList()->GetListCtrl();
  main_->plot_host.cycle = 0;
  Send(frame, 1321);
  EXPECT_EQ(list->GetItemText(0, 1), "10.0");
  main_->plot_host.cycle = 1;
  clock.Advance(std::chrono::milliseconds(40));
  frame->Freeze();
  Send(frame, 1321);
  EXPECT_EQ(list->GetItemText(0, 1), "10.0");
  EXPECT_EQ(frame->MsSinceRefresh(), 40.0);
  frame->Thaw();
  Send(frame, 1321);
  EXPECT_EQ(list->GetItemText(0, 1), "20.0");
  EXPECT_EQ(frame->MsSinceRefresh(), 0.0);
}

TEST_F(ChildFrameTest, TheStampsRestart) {
  StampClock clock;
  auto* frame = new ChildFrame(main_, "stamps");
  clock.Advance(std::chrono::milliseconds(30));
  EXPECT_EQ(frame->MsSinceRefresh(), 30.0);
  EXPECT_EQ(frame->MsSinceRescale(), 30.0);
  frame->RestartRefreshTimer();
  EXPECT_EQ(frame->MsSinceRefresh(), 0.0);
  EXPECT_EQ(frame->MsSinceRescale(), 30.0);
  frame->RestartRescaleTimer();
  EXPECT_EQ(frame->MsSinceRescale(), 0.0);
}

TEST_F(ChildFrameTest, TheListStaysBelowTheCaptionBand) {
  ChildFrame* frame = DataListFrame("list");
  frame->SetSize(wxSize(400, 300));
  RunEventLoopFor(50);
  wxDataListCtrl* list = frame->GetDataList()->GetListCtrl();
  EXPECT_GE(list->GetPosition().y, frame->GetCaptionInset());
  EXPECT_LE(list->GetRect().GetBottom(), frame->GetClientSize().y);
}

// A paint of the frame refreshes its diagram, but the diagram's own repaint must not bring
// the frame's paint back: left alone, a shown diagram window stops painting. (A loop would
// keep the GUI thread busy for good and idle time, when closed windows go, would not come.)
TEST_F(ChildFrameTest, AShownDiagramWindowComesToRest) {
  ChildFrame* frame = DiagramFrame("resting");
  frame->Maximize(true);
  // The count outlives the test's body: the frame still paints while TearDown waits for it to go.
  auto paints = std::make_shared<int>(0);
  int& frame_paints = *paints;
  frame->Bind(wxEVT_PAINT, [paints](wxPaintEvent& event) {
    ++*paints;
    event.Skip();
  });
  // At rest: 300 ms without a paint, which a loop never reaches (it paints at the display's
  // pace); a sanitizer's slow first paints may take a few rounds.
  bool rested = false;
  for (int round = 0; round < 20 && !rested; ++round) {
    const int before = frame_paints;
    RunEventLoopFor(300);
    rested = frame_paints == before;
  }
  EXPECT_TRUE(rested) << frame_paints << " paints";
  // A frame asked to repaint still paints.
  const int resting = frame_paints;
  frame->Refresh();
  EXPECT_TRUE(RunEventLoopUntil([&] { return frame_paints > resting; }, 2000));
}

TEST_F(ChildFrameTest, IsCaptionActiveAsksTheFrame) {
  ChildFrame* first = DataListFrame("first");
  ChildFrame* second = DataListFrame("second");
  first->Activate();
  RunEventLoopFor(20);
  EXPECT_TRUE(IsCaptionActive(first));
  EXPECT_FALSE(IsCaptionActive(second));
  EXPECT_FALSE(IsCaptionActive(main_));
  EXPECT_FALSE(IsCaptionActive(nullptr));
}

// The main window with a diagram and a data list side by side.
TEST(ChildFramesInTheMainWindow, ShowADiagramAndADataList) {
  const kordal::test::TemporaryHome home("kordal_s3");
  Initialise_Analysis_Types();
  FilePtr file = test_windows::LiveFile(3);
  test_windows::AddPressureChannel(file.get(), "CYLPR1", 3);
  test_windows::AddCycleChannel(file.get(), "DYNO_SPEED", {2000.0f, 2010.0f, 2020.0f});
  test_windows::AddCycleChannel(file.get(), "DYNO_TORQUE", {300.0f, 301.0f, 302.0f});
  DataSource source;
  source.file = file.get();
  source.display_name = "Data Acquisition";

  auto* main = new MainFrame(nullptr, wxID_ANY, "KordalRT", wxPoint(0, 0), wxSize(1280, 800), wxDEFAULT_FRAME_STYLE);
  main->Show();
  RunEventLoopFor(100);
  ChildFrameHost* host = FindChildFrameHost(main);
  ASSERT_NE(host, nullptr);

  auto* diagram = new ChildFrame(main, "Diagram 1");
  diagram->SetName(wxString::Format("frame_%u", host->NextWindowNumber()));
  PlotData* plots = CreateDefaultPlot(&source, 0, false, false);
  auto* plot = new wxCAPlot(diagram, diagram, wxPoint(0, 0), diagram->GetClientSize(), nullptr, plots);
  FreePlotList(&plots);
  plot->State().RebuildAndRefresh();
  kordal::plot::ResetAxes(plot->State(), plot->GetLayout(), kordal::plot::ClientSize{600, 420}, false);
  float x_min = 0, x_max = 0;
  uint32_t steps = 0;
  int32_t magnitude = 0;
  kordal::plot::GetXAxisRange(plot->State(), &x_min, &x_max, &steps, &magnitude);
  EXPECT_FLOAT_EQ(x_min, -360.0f);
  EXPECT_FLOAT_EQ(x_max, 360.0f);
  diagram->SetView(plot, kViewDiagram);
  diagram->SetSize(wxRect(20, 20, 640, 460));
  diagram->Show();

  auto* list_frame = new ChildFrame(main, "Datalist 1");
  list_frame->SetName(wxString::Format("frame_%u", host->NextWindowNumber()));
  PlotData* items = CreateDefaultPlot(&source, 1, false, true);
  items->next = CreateDefaultPlot(&source, 2, false, true);
  auto* list = new wxDataList(list_frame, wxPoint(0, 0), list_frame->GetClientSize(), nullptr, items);
  FreePlotList(&items);
  list_frame->SetView(list, kViewDataList);
  list_frame->SetSize(wxRect(690, 60, 360, 240));
  list_frame->Show();
  EXPECT_EQ(diagram->GetName(), "frame_1");
  EXPECT_EQ(list_frame->GetName(), "frame_2");
  RunEventLoopFor(400);

  EXPECT_EQ(list->GetListCtrl()->GetItemCount(), 2);
  EXPECT_EQ(list->GetListCtrl()->GetItemText(0, 0), "DYNO_SPEED");
  EXPECT_TRUE(diagram->IsShown() && list_frame->IsShown());
  EXPECT_EQ(diagram->GetParent(), main->GetClientWindow());

  if (const char* dir = std::getenv("KORDAL_SCREENSHOT_DIR")) {
    const wxImage shot = kordal::test::CaptureScreen(wxRect(main->GetScreenPosition(), main->GetSize()));
    ASSERT_TRUE(shot.IsOk());
    EXPECT_TRUE(shot.SaveFile(wxString::FromUTF8(std::string(dir) + "/s3.png"), wxBITMAP_TYPE_PNG));
  }
  main->Destroy();
  RunEventLoopFor(100);
}

}  // namespace
}  // namespace kordal::app
