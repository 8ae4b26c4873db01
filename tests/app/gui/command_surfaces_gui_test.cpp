// The main window's command surfaces under Xvfb: the classic tool bar for every "Interface"
// value but 2, the ribbon for 2, each with its tools or pages, buttons, states and pictures.
// With KORDAL_SCREENSHOT_DIR set, each surface is also saved there as a picture.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/mstream.h>
#include <wx/ribbon/bar.h>
#include <wx/ribbon/buttonbar.h>
#include <wx/ribbon/page.h>
#include <wx/ribbon/panel.h>
#include <wx/toolbar.h>
#include <wx/uiaction.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/commands/command_surfaces.h"
#include "app/main_frame.h"
#include "gui_support.h"
#include "main_frame_fixture.h"
#include "platform/resources/resources.h"
#include "util/gui/resource_bundle.h"
#include "util_gui/gui/input_lock.h"

namespace {

using kordal::test::SaveScreenshot;

struct Rgb {
  int r, g, b;
};
Rgb At(const wxImage& image, int x, int y) { return {image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)}; }
int Saturation(const Rgb& p) { return std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b}); }

// The most coloured pixel of a picture: grey pictures stay low, coloured ones go high.
int MostSaturated(const wxImage& image) {
  int most = 0;
  for (int y = 0; y < image.GetHeight(); ++y)
    for (int x = 0; x < image.GetWidth(); ++x) most = std::max(most, Saturation(At(image, x, y)));
  return most;
}

// The mean of all channels of a picture.
double Brightness(const wxImage& image) {
  double sum = 0;
  for (int y = 0; y < image.GetHeight(); ++y)
    for (int x = 0; x < image.GetWidth(); ++x) {
      const Rgb p = At(image, x, y);
      sum += p.r + p.g + p.b;
    }
  return sum / (3.0 * image.GetWidth() * image.GetHeight());
}

class CommandSurfaces : public kordal::test::MainFrameTest {
 protected:
  CommandSurfaces() : MainFrameTest("kordal_surfaces") {}

  // Builds the main window with "Interface" set to `value` (none for nullopt), as start-up
  // does up to the menu bar, and shows it.
  MainFrame* Build(std::optional<wxString> value) { return MakeFrameWithMenus(value, wxSize(1500, 700), 300); }
};

// The screen rectangle of the tool at `pos` (counting separators), from the tool bar's own
// GTK items.
wxRect ToolRect(wxToolBar* bar, int pos) {
  GtkToolbar* toolbar = bar->GTKGetToolbar();
  if (!toolbar) return wxRect();
  GtkToolItem* item = gtk_toolbar_get_nth_item(toolbar, pos);
  if (!item) return wxRect();
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(item));
  int x = 0, y = 0;
  gtk_widget_translate_coordinates(GTK_WIDGET(item), top, 0, 0, &x, &y);
  int origin_x = 0, origin_y = 0;
  gdk_window_get_origin(gtk_widget_get_window(top), &origin_x, &origin_y);
  GtkAllocation allocation;
  gtk_widget_get_allocation(GTK_WIDGET(item), &allocation);
  return wxRect(origin_x + x, origin_y + y, allocation.width, allocation.height);
}

class ToolBarChoice : public CommandSurfaces, public ::testing::WithParamInterface<std::optional<const char*>> {};

TEST_P(ToolBarChoice, BuildsTheClassicToolBar) {
  const auto param = GetParam();
  MainFrame* frame = Build(param ? std::optional<wxString>(*param) : std::nullopt);
  wxToolBar* bar = frame->GetToolBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(frame->Commands().GetRibbon(), nullptr);
  EXPECT_EQ(frame->Commands().GetRunButtonBar(), nullptr);
  EXPECT_NE(frame->GetMenuBar(), nullptr);
  EXPECT_EQ(bar->GetToolBitmapSize(), wxSize(32, 32));

  const auto tools = kordal::app::ToolBarTools();
  ASSERT_EQ(bar->GetToolsCount(), tools.size() + 8);
  size_t pos = 0;
  for (const auto& entry : tools) {
    const wxToolBarToolBase* tool = bar->GetToolByPos(static_cast<int>(pos++));
    ASSERT_NE(tool, nullptr);
    ASSERT_FALSE(tool->IsSeparator()) << entry.text;
    EXPECT_EQ(tool->GetId(), entry.id);
    EXPECT_EQ(tool->GetLabel(), entry.text);
    EXPECT_EQ(tool->GetShortHelp(), entry.text);
    EXPECT_EQ(tool->GetLongHelp(), "");
    const wxItemKind kind = entry.kind == kordal::app::ToolKind::kCheck   ? wxITEM_CHECK
                            : entry.kind == kordal::app::ToolKind::kRadio ? wxITEM_RADIO
                                                                          : wxITEM_NORMAL;
    EXPECT_EQ(tool->GetKind(), kind) << entry.text;
    EXPECT_TRUE(tool->GetNormalBitmapBundle().IsOk()) << entry.text;
    // Right after the build: everything enabled but the run tools, nothing pressed but the
    // first of the radio pair.
    EXPECT_EQ(tool->IsEnabled(), entry.id != 1248 && entry.id != 1249) << entry.text;
    EXPECT_EQ(tool->IsToggled(), entry.id == 1320) << entry.text;
    if (entry.separatorAfter) {
      const wxToolBarToolBase* separator = bar->GetToolByPos(static_cast<int>(pos++));
      ASSERT_NE(separator, nullptr);
      EXPECT_TRUE(separator->IsSeparator()) << "after " << entry.text;
    }
  }
  EXPECT_FALSE(bar->GetToolByPos(0)->IsSeparator());
  EXPECT_FALSE(bar->GetToolByPos(static_cast<int>(bar->GetToolsCount()) - 1)->IsSeparator());
}

INSTANTIATE_TEST_SUITE_P(InterfaceValues, ToolBarChoice,
                         ::testing::Values(std::nullopt, std::optional<const char*>("0"),
                                           std::optional<const char*>("1"), std::optional<const char*>("3"),
                                           std::optional<const char*>("-1"), std::optional<const char*>("two")));

TEST_F(CommandSurfaces, NullToolBarIsLeftAlone) {
  kordal::app::MainCommands::BuildToolBar(nullptr, nullptr);
  MainFrame* frame = Build(std::nullopt);
  kordal::app::MainCommands::BuildToolBar(frame, nullptr);
  EXPECT_EQ(frame->GetToolBar()->GetToolsCount(), 36u);
}

TEST_F(CommandSurfaces, MissingGreyedPicturesAreLeftToTheToolBar) {
  wxToolBar* bar = Build(std::nullopt)->GetToolBar();
  ASSERT_NE(bar, nullptr);
  for (const auto& entry : kordal::app::ToolBarTools()) {
    const std::string image = entry.image;
    const bool derived = image == "SAVE_ALL" || image == "DIAGRAM_SETTINGS" || image == "FULLSCREEN";
    EXPECT_EQ(bar->FindById(entry.id)->GetDisabledBitmapBundle().IsOk(), !derived) << image;
  }
}

TEST_F(CommandSurfaces, ToolBarPixelsOfEnabledAndDisabledTools) {
  MainFrame* frame = Build(std::nullopt);
  wxToolBar* bar = frame->GetToolBar();
  ASSERT_NE(bar, nullptr);
  frame->Raise();
  kordal::test::RunEventLoopFor(300);
  SaveScreenshot("m1-toolbar.png", frame);

  // Position 0 is Open Project (enabled, a yellow folder); position 14 is Go Online after
  // four separators (disabled, its greyed picture).
  const wxImage open = kordal::test::CaptureScreen(ToolRect(bar, 0));
  const wxImage play = kordal::test::CaptureScreen(ToolRect(bar, 17));
  ASSERT_TRUE(open.IsOk());
  ASSERT_TRUE(play.IsOk());
  ASSERT_EQ(bar->GetToolByPos(17)->GetId(), 1248);
  EXPECT_GT(MostSaturated(open), 120);
  EXPECT_LT(MostSaturated(play), 40);

  // Save All has no greyed picture of its own: disabled, the tool bar fades its blue disks
  // towards the background itself.
  const wxImage save_all_enabled = kordal::test::CaptureScreen(ToolRect(bar, 2));
  EXPECT_GT(MostSaturated(save_all_enabled), 120);
  bar->EnableTool(110, false);
  kordal::test::RunEventLoopFor(300);
  const wxImage save_all_disabled = kordal::test::CaptureScreen(ToolRect(bar, 2));
  EXPECT_LT(MostSaturated(save_all_disabled) * 4, MostSaturated(save_all_enabled) * 3);
  EXPECT_GT(Brightness(save_all_disabled), Brightness(save_all_enabled));
  SaveScreenshot("m1-toolbar-save-all-disabled.png", frame);
}

TEST_F(CommandSurfaces, InterfaceTwoBuildsTheRibbon) {
  MainFrame* frame = Build(wxString("2"));
  EXPECT_EQ(frame->GetToolBar(), nullptr);
  EXPECT_EQ(frame->GetMenuBar(), nullptr);
  wxRibbonBar* ribbon = frame->Commands().GetRibbon();
  ASSERT_NE(ribbon, nullptr);
  EXPECT_EQ(ribbon->GetWindowStyleFlag() & 0xff, 0x49);
  ASSERT_EQ(ribbon->GetPageCount(), 9u);
  EXPECT_EQ(ribbon->GetActivePage(), kordal::app::kRibbonActivePage);

  // The buttons as the widgets hold them: page, panel and id.
  std::vector<kordal::app::RibbonButtonSpec> seen;
  const auto labels = kordal::app::RibbonPageLabels();
  for (size_t p = 0; p < ribbon->GetPageCount(); ++p) {
    wxRibbonPage* page = ribbon->GetPage(static_cast<int>(p));
    EXPECT_EQ(page->GetLabel(), labels[p]);
    int panel_number = 0;
    for (wxWindow* child : page->GetChildren()) {
      auto* panel = dynamic_cast<wxRibbonPanel*>(child);
      if (!panel) continue;
      ++panel_number;
      EXPECT_EQ(panel->GetLabel(), "");
      ASSERT_EQ(panel->GetChildren().size(), 1u);
      auto* buttons = dynamic_cast<wxRibbonButtonBar*>(panel->GetChildren().front());
      ASSERT_NE(buttons, nullptr);
      if (p == 1 && panel_number == kordal::app::kRunButtonPanel) {
        EXPECT_EQ(frame->Commands().GetRunButtonBar(), buttons);
      }
      for (size_t b = 0; b < buttons->GetButtonCount(); ++b)
        seen.push_back({static_cast<int>(p), panel_number, buttons->GetItemId(buttons->GetItem(b)), "", false});
    }
  }
  const auto expected = kordal::app::RibbonButtons();
  ASSERT_EQ(seen.size(), expected.size());
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].page, expected[i].page) << i;
    EXPECT_EQ(seen[i].panel, expected[i].panel) << i;
    EXPECT_EQ(seen[i].id, expected[i].id) << i;
  }
  ASSERT_NE(frame->Commands().GetRunButtonBar(), nullptr);
  EXPECT_NE(frame->Commands().GetRunButtonBar()->GetItemById(1248), nullptr);
  EXPECT_NE(frame->Commands().GetRunButtonBar()->GetItemById(1249), nullptr);
  SaveScreenshot("m1-ribbon-home.png", frame);
}

TEST_F(CommandSurfaces, RibbonPicturesAndTheCopyDropDown) {
  MainFrame* frame = Build(wxString("2"));
  wxRibbonBar* ribbon = frame->Commands().GetRibbon();
  ASSERT_NE(ribbon, nullptr);
  frame->Raise();
  kordal::test::RunEventLoopFor(300);

  // A button shows its picture and no label: Online's green triangle fills its rectangle's
  // middle, and the rectangle is about as wide as the picture.
  wxRibbonButtonBar* run = frame->Commands().GetRunButtonBar();
  ASSERT_NE(run, nullptr);
  const wxRect play_rect = run->GetItemRect(1248);
  EXPECT_LT(play_rect.width, 32 + 24);
  const wxImage play =
      kordal::test::CaptureScreen(wxRect(run->ClientToScreen(play_rect.GetPosition()), play_rect.GetSize()));
  ASSERT_TRUE(play.IsOk());
  EXPECT_GT(MostSaturated(play), 100);

  // Any click on the copy button opens its menu and sends no click of its own.
  int clicks = 0, drop_downs = 0;
  frame->Bind(wxEVT_RIBBONBUTTONBAR_CLICKED, [&](wxRibbonButtonBarEvent&) { ++clicks; });
  frame->Bind(wxEVT_RIBBONBUTTONBAR_DROPDOWN_CLICKED, [&](wxRibbonButtonBarEvent& event) {
    if (event.GetId() == 1198) ++drop_downs;
  });
  wxRibbonButtonBar* copy = nullptr;
  for (wxWindow* w = run->GetParent()->GetParent(); w && !copy;) {
    for (wxWindow* child : w->GetChildren())
      if (auto* panel = dynamic_cast<wxRibbonPanel*>(child))
        if (auto* bar = dynamic_cast<wxRibbonButtonBar*>(panel->GetChildren().front()); bar->GetItemById(1198))
          copy = bar;
    break;
  }
  ASSERT_NE(copy, nullptr);
  const wxRect copy_rect = copy->GetItemRect(1198);
  {
    kordal::test::InputLock lock;
    wxUIActionSimulator mouse;
    for (const wxPoint& at : {copy_rect.GetTopLeft() + wxPoint(4, 4), copy_rect.GetBottomRight() - wxPoint(4, 4)}) {
      mouse.MouseMove(copy->ClientToScreen(at));
      kordal::test::RunEventLoopFor(100);
      mouse.MouseClick();
      kordal::test::RunEventLoopFor(200);
    }
  }
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(drop_downs, 2);

  // The other pages can be chosen and are empty.
  for (int p = 2; p < 9; ++p) {
    EXPECT_TRUE(ribbon->SetActivePage(p));
    EXPECT_EQ(ribbon->GetPage(p)->GetChildren().size(), 0u);
  }
  ribbon->SetActivePage(static_cast<size_t>(0));
  kordal::test::RunEventLoopFor(300);
  SaveScreenshot("m1-ribbon-file.png", frame);
}

TEST_F(CommandSurfaces, DoubleSizePicturesServeTwiceTheSize) {
  const wxBitmapBundle bundle = kordal::gui::BundleFromResources("NEW");
  ASSERT_TRUE(bundle.IsOk());
  const auto* raw = kordal::resources::FindResource("NEW_2X");
  ASSERT_NE(raw, nullptr);
  wxMemoryInputStream stream(raw->data, raw->size);
  const wxImage doubled(stream, wxBITMAP_TYPE_PNG);
  const wxImage at64 = bundle.GetBitmap(wxSize(64, 64)).ConvertToImage();
  ASSERT_EQ(at64.GetSize(), wxSize(64, 64));
  int differing = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const Rgb a = At(at64, x, y), b = At(doubled, x, y);
      differing += a.r != b.r || a.g != b.g || a.b != b.b;
    }
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(bundle.GetBitmap(wxSize(32, 32)).GetSize(), wxSize(32, 32));
  EXPECT_FALSE(kordal::gui::BundleFromResources("SAVE_ALL_D").IsOk());
  EXPECT_FALSE(kordal::gui::BundleFromResources("NO_SUCH_PICTURE").IsOk());
}

}  // namespace
