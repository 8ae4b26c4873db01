// The display, theme and DPI services with real windows (Xvfb at 96 DPI).
#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/settings.h>

#include "app/mdi/display_services.h"
#include "app/gui/gui_support.h"

namespace {

struct LightTheme {
  LightTheme() {
    kordal::app::SetAppThemeReader([]() -> std::optional<std::uint32_t> { return 1u; });
  }
  ~LightTheme() { kordal::app::SetAppThemeReader(nullptr); }
};

class Services : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "services", wxPoint(1150, 80), wxSize(300, 200));
    frame->Show();
    kordal::test::RunEventLoopFor(50);
  }
  void TearDown() override {
    frame->Destroy();
    kordal::test::RunEventLoopFor(20);
  }
  wxFrame* frame = nullptr;
};

TEST_F(Services, MetricsAt96Dpi) {
  EXPECT_EQ(GetCaptionButtonSize(frame), wxSize(36, 24));
  EXPECT_EQ(GetCaptionButtonSize(), wxSize(36, 24));
  EXPECT_EQ(GetThinBorderWidth(frame), 2);
  EXPECT_EQ(GetResizeBorderWidth(frame), 5);
  EXPECT_EQ(GetThinBorderWidth(), 2);
  EXPECT_EQ(GetResizeBorderWidth(), 5);
  EXPECT_EQ(GetFrameOutlineWidth(frame), 1);
  const wxFont glyph = GetCaptionGlyphFont(frame);
  ASSERT_TRUE(glyph.IsOk());
  EXPECT_EQ(glyph.GetPixelSize().y, 9);
  EXPECT_EQ(GetCaptionTitleFont(frame), wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
}

TEST_F(Services, LightThemeFollowsTheSystemColours) {
  LightTheme light;
  EXPECT_FALSE(IsDarkAppTheme());
  const wxColour active = wxSystemSettings::GetColour(wxSYS_COLOUR_ACTIVECAPTION);
  ASSERT_TRUE(active.IsOk());
  EXPECT_EQ(GetCaptionBackgroundColour(frame, true), active);
  EXPECT_EQ(GetCaptionTextColour(frame, false), wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
  const wxColour inactive = GetCaptionBackgroundColour(frame, false);
  EXPECT_EQ(GetFrameOutlineColour(frame, false),
            kordal::app::ToColour(kordal::app::OutlineFromCaption(kordal::app::ToRgb(inactive))));
}

TEST_F(Services, BlendColoursIsOpaque) {
  const wxColour from(10, 20, 30, 100), to(200, 100, 0, 50);
  EXPECT_EQ(BlendColours(from, to, -5), wxColour(10, 20, 30, 255));
  EXPECT_EQ(BlendColours(from, to, 300), wxColour(200, 100, 0, 255));
  EXPECT_EQ(BlendColours(wxColour(32, 32, 32), wxColour(78, 78, 82), 36), wxColour(38, 38, 39));
}

TEST_F(Services, ResizeHitTestOnARealWindow) {
  auto* small = new wxWindow(frame, wxID_ANY, wxPoint(0, 0), wxSize(6, 6));
  ASSERT_EQ(small->GetClientSize(), wxSize(6, 6));
  EXPECT_EQ(HitTestResizeBorder(small, wxPoint(3, 3), 5), kordal::app::HTTOPLEFT);
  EXPECT_EQ(HitTestResizeBorder(small, wxPoint(6, 3), 1), kordal::app::HTRIGHT);
  EXPECT_EQ(HitTestResizeBorder(nullptr, wxPoint(0, 0), 5), kordal::app::HTCLIENT);
  EXPECT_EQ(HitTestToSizeCommand(kordal::app::HTBOTTOMRIGHT), 0xF008);
  EXPECT_EQ(HitTestToSizeCommand(kordal::app::HTCAPTION), 0);
}

TEST_F(Services, FitToParentClientAreaOnlyWhenItDiffers) {
  auto* panel = new wxWindow(frame, wxID_ANY, wxPoint(5, 5), wxSize(50, 50));
  auto* other = new wxWindow(frame, wxID_ANY);  // two children: the frame lays out neither
  (void)other;
  int sizes = 0;
  panel->Bind(wxEVT_SIZE, [&](wxSizeEvent& e) {
    ++sizes;
    e.Skip();
  });
  FitToParentClientArea(panel);
  EXPECT_EQ(panel->GetRect(), wxRect(wxPoint(0, 0), frame->GetClientSize()));
  EXPECT_EQ(sizes, 1);
  FitToParentClientArea(panel);
  EXPECT_EQ(sizes, 1) << "a window already in place is not resized again";
  FitToParentClientArea(nullptr);
  FitToParentClientArea(frame);  // no parent: nothing happens
}

TEST_F(Services, GlyphLabelsAndBorders) {
  EXPECT_TRUE(IsModernFrameStyleAvailable());
  EXPECT_EQ(GlyphOfLabel(MakeGlyphLabel(GetCloseGlyph())), 0xE8BB);
  EXPECT_EQ(MakeGlyphLabel(GetMinimizeGlyph()).length(), 1u);
  EXPECT_EQ(GetMaximizeGlyph(), 0xE922);
  EXPECT_EQ(GetRestoreGlyph(), 0xE923);
  EXPECT_EQ(GlyphOfLabel(""), 0);
  EXPECT_FALSE(RemoveStandardFrameBorders(nullptr));
  EXPECT_TRUE(RemoveStandardFrameBorders(frame->GetHandle()));
}

// Draws a glyph on white and reads the pixels back.
wxImage DrawGlyph(std::uint16_t glyph) {
  wxBitmap bitmap(36, 24);
  {
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    DrawCaptionGlyph(dc, wxRect(0, 0, 36, 24), glyph, *wxBLACK, 9);
  }
  return bitmap.ConvertToImage();
}

bool Dark(const wxImage& image, int x, int y) { return image.GetRed(x, y) < 128; }

TEST_F(Services, GlyphsAreDrawnAsShapes) {
  // The 9-pixel glyph box is centred in the 36 x 24 button: columns 13..21, rows 7..15.
  const wxImage minimize = DrawGlyph(GetMinimizeGlyph());
  for (int x = 13; x <= 21; ++x) EXPECT_TRUE(Dark(minimize, x, 11)) << x;
  EXPECT_FALSE(Dark(minimize, 17, 8));
  EXPECT_FALSE(Dark(minimize, 12, 11));
  const wxImage maximize = DrawGlyph(GetMaximizeGlyph());
  EXPECT_TRUE(Dark(maximize, 13, 7) && Dark(maximize, 21, 15) && Dark(maximize, 17, 7) && Dark(maximize, 13, 11));
  EXPECT_FALSE(Dark(maximize, 17, 11)) << "an outline, not a filled square";
  const wxImage close = DrawGlyph(GetCloseGlyph());
  EXPECT_TRUE(Dark(close, 17, 11));  // where the two strokes cross
  EXPECT_FALSE(Dark(close, 17, 7));
  const wxImage nothing = DrawGlyph(0x41);
  for (int x = 0; x < 36; ++x)
    for (int y = 0; y < 24; ++y) ASSERT_FALSE(Dark(nothing, x, y));
}

}  // namespace
