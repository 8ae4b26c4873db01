// The diagram window's event table, context menus, tool-bar states and view commands on a
// real window (commands sent as events; the real pointer is driven in tests/plot_input).
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/toolbar.h>

#include <string>
#include <vector>

#include "analysis/abscissa.h"
#include "plot/context_menu.h"
#include "plot/plot_window.h"
#include "plot/view_commands.h"
#include "tests/plot/layout_fixtures.h"
#include "tests/plot/plot_fixtures.h"
#include "tests/plot/plot_window_support.h"

namespace kordal::plot {
namespace {

using testing::Diagram;
using testing::RecordingFrame;
using testing::ScriptedDiagramDialogs;

// Builds diagram windows without an acquisition structure, so tests change state through events
// and paint on their own thread. The frame and the dialogs are recording doubles whose counters
// show what a command asked for.
class PlotWindowMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_ = new RecordingFrame(wxSize(440, 380));
    // Commands that would open a modal dialog get a scripted answer instead and return without
    // waiting for a user.
    SetDiagramDialogs(&dialogs_);
  }
  void TearDown() override {
    // The registration is global, while dialogs_ ends with the fixture, so the pointer is
    // withdrawn here.
    SetDiagramDialogs(nullptr);
    frame_->Destroy();
    wxTheApp->ProcessPendingEvents();
  }
  // A crank-angle diagram over the calculated crank angle.
  wxCAPlot* Make(bool with_plots = true) {
    if (with_plots) testing::AddCrankLine(diagram_, &source_, -180, 180, 100, 361);
    auto* plot = new wxCAPlot(frame_, frame_, wxPoint(0, 0), wxSize(400, 300), nullptr, diagram_.head, &host_);
    plot->SetClientSize(400, 300);
    frame_->Show();
    return plot;
  }
  static void LayOut(wxCAPlot* plot) {
    // The picture is thrown away: what counts is that a paint calculates the geometry. The bitmap
    // has the client size set in Make.
    wxBitmap bitmap(400, 300, 24);
    wxMemoryDC dc(bitmap);
    plot->OnDraw(dc);
  }
  static void Command(wxCAPlot* plot, int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(plot);
    // Goes through the event table as a real menu choice would, and synchronously, so a test can
    // check the result on the next line.
    plot->GetEventHandler()->ProcessEvent(event);
  }
  // The menu a right click at (x, y) pops up, with its enabled item ids.
  static std::string RightClickEnabled(wxCAPlot* plot, int x, int y) {
    std::string enabled;
    // The hook receives the menu chosen for the click. It collects the enabled ids in menu order,
    // each followed by a space, so that a search for "131 " would not match 1316. It refers to a
    // local string and is therefore removed before returning.
    plot->SetPopupHookForTesting([&](wxMenu* menu) {
      for (const wxMenuItem* item : menu->GetMenuItems())
        if (!item->IsSeparator() && item->IsEnabled()) enabled += std::to_string(item->GetId()) + " ";
    });
    wxMouseEvent up(wxEVT_RIGHT_UP);
    up.SetPosition(wxPoint(x, y));
    up.SetEventObject(plot);
    plot->GetEventHandler()->ProcessEvent(up);
    plot->SetPopupHookForTesting(nullptr);
    return enabled;
  }

  Diagram diagram_;
  DataSource source_;
  test::FakePlotHost host_;
  ScriptedDiagramDialogs dialogs_;
  RecordingFrame* frame_ = nullptr;
};

TEST(PlotWindowEventTable, FiftySevenRowsInOrder) {
  const auto rows = wxCAPlot::EventTableForTesting();
  // The rows add up as 2 + 20 mouse + 4 size and key + 31 commands = 57. The order matters because
  // wxWidgets searches a table from the top, so of two rows for the same event and id the earlier
  // one is tried first.
  ASSERT_EQ(rows.size(), 57u);
  const wxEventType mouse[] = {wxEVT_LEFT_DOWN,    wxEVT_LEFT_UP,       wxEVT_LEFT_DCLICK, wxEVT_MIDDLE_DOWN,
                               wxEVT_MIDDLE_UP,    wxEVT_MIDDLE_DCLICK, wxEVT_RIGHT_DOWN,  wxEVT_RIGHT_UP,
                               wxEVT_RIGHT_DCLICK, wxEVT_AUX1_DOWN,     wxEVT_AUX1_UP,     wxEVT_AUX1_DCLICK,
                               wxEVT_AUX2_DOWN,    wxEVT_AUX2_UP,       wxEVT_AUX2_DCLICK, wxEVT_MOTION,
                               wxEVT_LEAVE_WINDOW, wxEVT_ENTER_WINDOW,  wxEVT_MOUSEWHEEL,  wxEVT_MAGNIFY};
  EXPECT_EQ(rows[0].event_type, wxEVT_PLOT_UPDATED);
  EXPECT_EQ(rows[0].id, wxID_ANY);
  EXPECT_EQ(rows[1].event_type, wxEVT_ERASE_BACKGROUND);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(rows[2 + i].event_type, mouse[i]) << i;
  EXPECT_EQ(rows[22].event_type, wxEVT_SIZE);
  EXPECT_EQ(rows[23].event_type, wxEVT_CHAR);
  EXPECT_EQ(rows[24].event_type, wxEVT_KEY_DOWN);
  EXPECT_EQ(rows[25].event_type, wxEVT_KEY_UP);
  // Some ids occur twice, such as 1306 in adjacent rows and 1198 to 1201 again near the end. They
  // are part of the expected order and must not be merged.
  const int commands[] = {1316, 1317, 1318, 1315, 1313, 1314, 1218, 1198, 1199, 1200, 1201, 1214, 1312, 113,  112, 1209,
                          1305, 1306, 1306, 1307, 1308, 1309, 1310, 1311, 1378, 1319, 1320, 1200, 1199, 1198, 1201};
  for (int i = 0; i < 31; ++i) {
    EXPECT_EQ(rows[26 + i].event_type, wxEVT_MENU) << i;
    EXPECT_EQ(rows[26 + i].id, commands[i]) << i;
  }
  // Row 50 is commands[24], as 26 + 24 = 50. It covers the whole id range from 1378 to 1395, so
  // one handler serves 18 commands.
  EXPECT_EQ(rows[50].last_id, 1395);
}

TEST_F(PlotWindowMenuTest, BeforeTheFirstLayoutOnlyThreeItemsAreEnabled) {
  wxCAPlot* plot = Make();
  ASSERT_FALSE(plot->State().geometry_calculated.load());
  // Compares the full string, so an additional enabled item or a changed order fails as well.
  EXPECT_EQ(RightClickEnabled(plot, 200, 150), "1209 1201 1216 ");
}

TEST_F(PlotWindowMenuTest, LaidOutCrankAngleDiagramMenu) {
  wxCAPlot* plot = Make();
  LayOut(plot);
  ASSERT_TRUE(plot->State().geometry_calculated.load());
  const PlotLayout& l = plot->GetLayout();
  // The centre of the plot area selects the menu for the plot itself, and not one for an axis or
  // the outside.
  const std::string enabled = RightClickEnabled(plot, (l.x0 + l.x1) / 2, (l.y0 + l.y1) / 2);
  EXPECT_EQ(enabled.find("1316 "), std::string::npos);  // X-Axis Log
  EXPECT_EQ(enabled.find("1308 "), std::string::npos);  // Rescale X-Axis inc Zero
  EXPECT_EQ(enabled.find("1315 "), std::string::npos);  // Spectrogram
  for (const char* id : {"1318 ", "1310 ", "1313 ", "1314 ", "1312 ", "1209 "})
    EXPECT_NE(enabled.find(id), std::string::npos) << id;
  // The five menus exist and the four command menus carry the same items.
  for (MenuKind kind : {MenuKind::kXAxis, MenuKind::kYAxis, MenuKind::kPlot, MenuKind::kOutside})
    EXPECT_EQ(plot->ContextMenu(kind)->GetMenuItemCount(), ContextMenuItems().size());
  EXPECT_EQ(plot->ContextMenu(MenuKind::kColourMap)->GetMenuItemCount(), 16u);
}

TEST_F(PlotWindowMenuTest, CommandsReachTheirHandlers) {
  wxCAPlot* plot = Make();
  LayOut(plot);
  // A reference to the window's own layout, so every check below sees the state after the latest
  // command without fetching it again.
  PlotLayout& l = plot->GetLayout();
  Command(plot, kCmdWaterfall);
  EXPECT_EQ(l.plot_type, kPlotWaterfallFilled);
  EXPECT_FALSE(plot->State().geometry_calculated.load());
  // The same command switches back, so the waterfall is a toggle.
  Command(plot, kCmdWaterfall);
  EXPECT_EQ(l.plot_type, kPlotNormal);
  Command(plot, kCmdSingleCursor);
  EXPECT_EQ(l.cursor_mode, 1);
  Command(plot, kCmdTwinCursor);
  EXPECT_EQ(l.cursor_mode, 2);
  Command(plot, kCmdHandTool);
  EXPECT_FALSE(host_.marquee);
  Command(plot, kCmdMarqueeZoom);
  EXPECT_TRUE(host_.marquee);
  // The colour map's number is the id's distance from the base: base + 9 selects map 9.
  Command(plot, kCmdColourMapBase + 9);
  EXPECT_EQ(plot->State().GetPlotList()->colour_map, 9);
  Command(plot, kCmdYAxisLog);
  EXPECT_TRUE(plot->IsYAxisLog());
  Command(plot, kCmdZoomXStandard);
  // The axis started at -180, so this value shows that the standard zoom has replaced the range.
  EXPECT_FLOAT_EQ(plot->State().GetPlotList()->x_axis->min, -20.0f);
}

TEST_F(PlotWindowMenuTest, ToolBarFollowsTheDiagram) {
  wxToolBar* tools = frame_->CreateToolBar();
  const wxBitmap icon(16, 16);
  // These have to be check tools, because their pressed state is read back below. The others are
  // tested just for being enabled.
  for (int id : {kCmdXAxisLog, kCmdYAxisLog, kCmdSingleCursor, kCmdTwinCursor}) tools->AddCheckTool(id, "", icon);
  for (int id : {kCmdZoomBetweenCursors, kCmdRescaleXIncZero, kCmdPrint}) tools->AddTool(id, "", icon);
  tools->Realize();
  wxCAPlot* plot = Make();
  // Twin cursors are what makes zooming between cursors available. The diagram is not painted
  // here, so the tool states do not wait for a layout.
  plot->SetCursorMode(2);
  plot->UpdateCommandStates(tools);
  EXPECT_FALSE(tools->GetToolEnabled(kCmdXAxisLog));
  EXPECT_TRUE(tools->GetToolEnabled(kCmdYAxisLog));
  EXPECT_TRUE(tools->GetToolState(kCmdTwinCursor));
  EXPECT_FALSE(tools->GetToolState(kCmdSingleCursor));
  EXPECT_TRUE(tools->GetToolEnabled(kCmdZoomBetweenCursors));
  EXPECT_FALSE(tools->GetToolEnabled(kCmdRescaleXIncZero));
  EXPECT_TRUE(tools->GetToolEnabled(kCmdPrint));
  plot->UpdateCommandStates(nullptr);  // nothing without a tool bar
}

TEST_F(PlotWindowMenuTest, CancelOnANewEmptyDiagramClosesItsWindow) {
  wxCAPlot* plot = Make(false);
  // Answers the selection dialog with Cancel. With no plots to fall back on, the command goes on
  // to close the frame, whereas the next test accepts and expects no close.
  dialogs_.select_ok = false;
  Command(plot, kCmdEditDiagram);
  EXPECT_EQ(dialogs_.selections, 1);
  EXPECT_EQ(frame_->closes, 1);
}

TEST_F(PlotWindowMenuTest, EditDiagramRenewsTheFrameIcon) {
  wxCAPlot* plot = Make();
  dialogs_.select_ok = true;
  Command(plot, kCmdEditDiagram);
  ASSERT_EQ(frame_->icons.size(), 1u);
  // The icon is chosen by the diagram's abscissa, here the crank angle.
  EXPECT_EQ(frame_->icons[0], static_cast<uint32_t>(ABSCISSA_CRANKANGLE));
  EXPECT_EQ(frame_->closes, 0);
}

TEST_F(PlotWindowMenuTest, DiagramSettingsRepaintTheLinkedDiagrams) {
  wxCAPlot* plot = Make();
  dialogs_.format.ok = true;
  Command(plot, kCmdDiagramSettings);
  // The dialog was not opened at all, although the script would have accepted it: the command is
  // ignored until a paint has calculated the geometry.
  EXPECT_EQ(dialogs_.formats, 0);  // not laid out yet
  LayOut(plot);
  Command(plot, kCmdDiagramSettings);
  EXPECT_EQ(dialogs_.formats, 1);
  EXPECT_EQ(frame_->linked_refreshes, 1);
  // Accepting the settings leaves this diagram dirty, so its next paint lays it out anew.
  EXPECT_FALSE(plot->State().geometry_calculated.load());
}

TEST_F(PlotWindowMenuTest, EmbeddedDiagramOffersNoEditing) {
  wxCAPlot* plot = Make();
  plot->SetEmbedded(true);
  LayOut(plot);
  const PlotLayout& l = plot->GetLayout();
  const std::string enabled = RightClickEnabled(plot, (l.x0 + l.x1) / 2, (l.y0 + l.y1) / 2);
  // Item 1209 is enabled at the same spot in a diagram that is not embedded, so its absence here
  // comes from SetEmbedded and not from the position or a missing layout.
  for (const char* id : {"1209 ", "1218 ", "1216 "}) EXPECT_EQ(enabled.find(id), std::string::npos) << id;
}

}  // namespace
}  // namespace kordal::plot
