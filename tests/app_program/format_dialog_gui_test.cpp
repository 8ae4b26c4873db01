// The "Format" dialog through the running program: Ctrl+F (command 1218) on a diagram's frame
// opens it in diagram mode over the diagram and on a data list's frame in data-list mode; the
// diagram does its after-OK work only after OK, not after a close request. The dialog shows
// its tree: the frame's label at the root, the diagram's left axis with its channel, a data
// list's channel under the root; the diagram page shows the diagram's own layout settings and
// the channel page its plot's style and classification, a data list's its cell format; the diagram
// page's debug information lists the geometry of the diagram's last layout. Apply writes the
// dialog's settings into the live diagram, which shows them while the dialog is still open,
// and OK keeps them through the diagram's after-OK work.
#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/propgrid/propgrid.h>
#include <wx/treectrl.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/mdi/child_frame.h"
#include "app/main_frame.h"
#include "dialogs/format/format_plot_dlg.h"
#include "plot/plot_window.h"
#include "tests/app/gui/gui_support.h"
#include "tests/app_program/program_fixture.h"
#include "tests/plot/layout_fixtures.h"

namespace {

using namespace kordal::test;
using kordal::plot::testing::Diagram;

struct SeenDialog {
  bool found = false;
  bool diagram_mode = false;
  std::string title;
  int code = -1;
  std::string root_label;
  bool left_axis_node = false;
  size_t root_children = 0;
  long waterfall_cycles = -1;                   // the diagram page's row; -1 none
  std::vector<std::string> channel_categories;  // of the first channel page
  bool laid_out_blocks = false;                 // the diagram page lists the last layout's axes
};

class ProgramFormatDialog : public StartupGuiTest {
 protected:
  bool StartProgram() {
    app_ = new TestApp;
    if (!Start(app_)) return false;
    frame_ = app_->mainFrame;
    return frame_ != nullptr;
  }
  // Ctrl+F on `child`; the dialog that opens is read and ended by a close request or OK.
  SeenDialog FormatThrough(ChildFrame* child, bool press_ok) {
    SeenDialog seen;
    app_->CallAfter([&seen, press_ok] {
      for (wxWindow* window : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<FormatPlot*>(window);
        if (!dialog || !dialog->IsModal()) continue;
        seen.found = true;
        seen.diagram_mode = dialog->IsDiagramMode();
        seen.title = dialog->GetTitle().utf8_string();
        seen.root_label = dialog->GetTree()->GetItemText(dialog->GetRootItem()).utf8_string();
        seen.left_axis_node = dialog->GetAxisItem(0).IsOk();
        seen.root_children = dialog->GetTree()->GetChildrenCount(dialog->GetRootItem(), false);
        if (dialog->GetPage(0)->GetPropertyByName("Waterfall Cycles"))
          seen.waterfall_cycles = dialog->GetPage(0)->GetPropertyValueAsLong("Waterfall Cycles");
        seen.laid_out_blocks = dialog->GetPage(0)->GetPropertyByName("x_axis[0].scaler") &&
                               dialog->GetPage(0)->GetPropertyByName("y_axis[1].scaler");
        if (wxPropertyGrid* page = dialog->GetPage(3))
          for (unsigned n = 0; n < page->GetRoot()->GetChildCount(); ++n)
            if (wxPGProperty* child = page->GetRoot()->Item(n); child->IsCategory())
              seen.channel_categories.push_back(child->GetName().utf8_string());
        if (press_ok) {
          wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
          dialog->GetEventHandler()->ProcessEvent(ok);
        } else {
          dialog->Close();
        }
      }
    });
    wxCommandEvent command(wxEVT_MENU, 1218);
    child->GetEventHandler()->ProcessEvent(command);
    return seen;
  }
  void TearDown() override {
    if (app_) {
      Finish(app_);
      app_ = nullptr;
    }
    StartupGuiTest::TearDown();
  }

  TestApp* app_ = nullptr;
  MainFrame* frame_ = nullptr;
};

// A pixel of what the diagram's paint puts on its window, drawn into a bitmap: other test
// programs' windows on the same display cannot cover it.
wxColour PaintedPixel(kordal::plot::wxCAPlot* plot, const wxPoint& client) {
  const wxSize size = plot->GetClientSize();
  wxBitmap bitmap(size.x, size.y, 24);
  {
    wxMemoryDC dc(bitmap);
    plot->OnDraw(dc);
  }
  const wxImage image = bitmap.ConvertToImage();
  return wxColour(image.GetRed(client.x, client.y), image.GetGreen(client.x, client.y), image.GetBlue(client.x, client.y));
}

TEST_F(ProgramFormatDialog, CtrlFOpensItOverADiagramWhichOnlyOkDirtiesAndInDataListModeOverADataList) {
  ASSERT_TRUE(StartProgram());
  Diagram d;
  d.Add(Diagram::Axis(ABSCISSA_CRANKANGLE, 0, 100, 5, 1), Diagram::Axis(ABSCISSA_CRANKANGLE, -180, 180, 8, 2));
  auto* child = dynamic_cast<ChildFrame*>(frame_->Windows().NewDiagramFrame(d.head));
  ASSERT_TRUE(child && child->GetPlot());
  kordal::plot::PlotState& state = child->GetPlot()->State();
  ASSERT_TRUE(RunEventLoopUntil([&] { return state.geometry_calculated.load(); }, 5000));
  child->GetPlot()->GetLayout().waterfall_cycles = 27;
  const std::string title = "Diagram Settings [" + child->GetLabel().utf8_string() + "]";

  // A close request: the dialog ends with 0 and the diagram stays as laid out.
  const SeenDialog closed = FormatThrough(child, false);
  EXPECT_TRUE(closed.found);
  EXPECT_TRUE(closed.diagram_mode);
  EXPECT_EQ(closed.title, title);
  EXPECT_EQ(closed.root_label, child->GetLabel().utf8_string());
  EXPECT_TRUE(closed.left_axis_node);
  EXPECT_EQ(closed.root_children, 1u);
  // The pages show the diagram's own settings and its plot's trace.
  EXPECT_EQ(closed.waterfall_cycles, 27);
  EXPECT_TRUE(closed.laid_out_blocks);
  EXPECT_EQ(closed.channel_categories, (std::vector<std::string>{"Channel", "Style", "Classification", "Debug Info"}));
  EXPECT_TRUE(state.geometry_calculated.load());

  // OK: the diagram asks for its analyses and is laid out again.
  const SeenDialog confirmed = FormatThrough(child, true);
  EXPECT_TRUE(confirmed.found);
  EXPECT_FALSE(state.geometry_calculated.load());

  // A data list's frame opens it in data-list mode. (In the same start: the toolkit's header
  // renderer does not survive a second start of the widget library in one process.)
  Diagram items;
  items.Add(Diagram::Axis(ABSCISSA_CYCLE, 0, 100, 5, 1), nullptr);
  ChildFrame* list_frame = frame_->Windows().NewDataListFrame(items.head);
  ASSERT_TRUE(list_frame && list_frame->GetDataList());
  RunEventLoopFor(100);
  const SeenDialog listed = FormatThrough(list_frame, true);
  EXPECT_TRUE(listed.found);
  EXPECT_FALSE(listed.diagram_mode);
  EXPECT_FALSE(listed.left_axis_node);
  EXPECT_EQ(listed.root_children, 1u);
  EXPECT_EQ(listed.waterfall_cycles, -1);
  EXPECT_FALSE(listed.laid_out_blocks);
  EXPECT_EQ(listed.channel_categories,
            (std::vector<std::string>{"Format", "High Warning", "Low Warning", "Debug Info"}));
  EXPECT_EQ(listed.title, "Datalist Settings [" + list_frame->GetLabel().utf8_string() + "]");
}

// Colours on the screen, compared channel by channel with room for the toolkit's blending.
bool Near(const wxColour& seen, const wxColour& wanted) {
  return std::abs(seen.Red() - wanted.Red()) < 8 && std::abs(seen.Green() - wanted.Green()) < 8 &&
         std::abs(seen.Blue() - wanted.Blue()) < 8;
}

TEST_F(ProgramFormatDialog, ApplyShowsTheNewSettingsInTheLiveDiagramAndOkKeepsThem) {
  ASSERT_TRUE(StartProgram());
  // Room for the diagram beside the dialog.
  frame_->SetSize(wxRect(0, 0, 1900, 1000));
  Diagram d;
  d.Add(Diagram::Axis(ABSCISSA_CRANKANGLE, 0, 100, 5, 1), Diagram::Axis(ABSCISSA_CRANKANGLE, -180, 180, 8, 2));
  auto* child = dynamic_cast<ChildFrame*>(frame_->Windows().NewDiagramFrame(d.head));
  ASSERT_TRUE(child && child->GetPlot());
  RunEventLoopFor(200);
  kordal::plot::wxCAPlot* plot = child->GetPlot();
  kordal::plot::PlotState& state = plot->State();
  ASSERT_TRUE(RunEventLoopUntil([&] { return state.geometry_calculated.load(); }, 5000));
  // The window background around the plot area (the corner left of the axis labels), as the
  // paint draws it.
  const wxColour background(200, 40, 40);
  const wxPoint corner(3, 3);
  bool applied_on_screen = false;
  bool applied_before_ok = false;
  app_->CallAfter([&] {
    for (wxWindow* window : wxTopLevelWindows) {
      auto* dialog = dynamic_cast<FormatPlot*>(window);
      if (!dialog || !dialog->IsModal()) continue;
      // Beside the diagram, so the screen shows both.
      dialog->Move(frame_->GetScreenRect().GetRight() - dialog->GetSize().x, frame_->GetScreenRect().GetTop());
      wxVariant colour;
      colour << background;
      dialog->GetPage(0)->SetPropertyValue("Window Background Colour", colour);
      dialog->GetPage(0)->SetPropertyValue("Show Legend", true);
      dialog->GetPage(1)->SetPropertyValue("Y_Maximum", 50.0);
      dialog->GetPage(1)->SetPropertyValue("Y_Label", "Applied label");
      wxCommandEvent apply(wxEVT_BUTTON, FormatPlot::kApplyButtonId);
      dialog->GetEventHandler()->ProcessEvent(apply);
      applied_before_ok = state.colour_scheme.window_background == Colour{200, 40, 40};
      applied_on_screen = RunEventLoopUntil(
          [&] { return state.geometry_calculated.load() && Near(PaintedPixel(plot, corner), background); }, 5000);
      SaveScreenshot("format_applied.png", frame_);
      SaveScreenshot("format_applied_dialog.png", dialog);
      wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
      dialog->GetEventHandler()->ProcessEvent(ok);
    }
  });
  wxCommandEvent command(wxEVT_MENU, 1218);
  child->GetEventHandler()->ProcessEvent(command);
  EXPECT_TRUE(applied_before_ok);
  EXPECT_TRUE(applied_on_screen);
  // After OK the diagram is laid out again and still shows what Apply wrote.
  ASSERT_TRUE(RunEventLoopUntil([&] { return state.geometry_calculated.load(); }, 5000));
  EXPECT_TRUE(RunEventLoopUntil([&] { return Near(PaintedPixel(plot, corner), background); }, 5000));
  EXPECT_FLOAT_EQ(state.GetPlotList()->y_axis->max, 50.0f);
  EXPECT_EQ(state.GetPlotList()->y_axis->title, "Applied label");
  EXPECT_EQ(plot->GetLayout().legend_style & 1u, 1u);
  SaveScreenshot("format_ok.png", frame_);
}

}  // namespace
