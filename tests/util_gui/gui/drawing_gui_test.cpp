// The drawing helpers on a real device context: pixels of a memory bitmap.
#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/pen.h>

#include <string>
#include <vector>

#include "util/gui/drawing.h"

namespace {

class Canvas {
 public:
  Canvas() : bitmap_(600, 300, 24) {
    dc_.SelectObject(bitmap_);
    dc_.SetBackground(*wxWHITE_BRUSH);
    dc_.Clear();
    dc_.SetPen(wxPen(*wxBLACK, 1));
  }
  wxDC& dc() { return dc_; }
  wxImage Image() {
    dc_.SelectObject(wxNullBitmap);
    return bitmap_.ConvertToImage();
  }

 private:
  wxBitmap bitmap_;
  wxMemoryDC dc_;
};

bool Dark(const wxImage& image, int x, int y) { return image.GetRed(x, y) < 128; }

int DarkPixels(const wxImage& image) {
  int n = 0;
  for (int y = 0; y < image.GetHeight(); ++y)
    for (int x = 0; x < image.GetWidth(); ++x) n += Dark(image, x, y);
  return n;
}

TEST(DrawingPixels, SinglePointAndOneColumnDrawNothing) {
  Canvas canvas;
  const wxPoint one[] = {{50, 50}};
  const wxPoint column[] = {{60, 10}, {60, 200}, {60, 90}};
  DrawTrace(canvas.dc(), one, 1, false, 0, 599, 0, 299);
  DrawTrace(canvas.dc(), column, 3, false, 0, 599, 0, 299);
  EXPECT_EQ(DarkPixels(canvas.Image()), 0);
}

TEST(DrawingPixels, DenseTraceFillsEachColumnFromItsMinToItsMax) {
  Canvas canvas;
  std::vector<wxPoint> points(100000);
  for (int i = 0; i < 100000; ++i) points[i] = {50 + i / 200, 100 + (i * 7919) % 50};
  DrawTrace(canvas.dc(), points.data(), 100000, false, 0, 599, 0, 299);
  const wxImage image = canvas.Image();
  for (int x = 50; x < 550; x += 37) {
    EXPECT_TRUE(Dark(image, x, 100)) << x;
    EXPECT_TRUE(Dark(image, x, 125)) << x;
    EXPECT_TRUE(Dark(image, x, 149)) << x;
    EXPECT_FALSE(Dark(image, x, 97)) << x;
    EXPECT_FALSE(Dark(image, x, 152)) << x;
  }
  EXPECT_FALSE(Dark(image, 30, 125));
  EXPECT_FALSE(Dark(image, 570, 125));
}

TEST(DrawingPixels, RadialLineReachesItsEnd) {
  Canvas canvas;
  DrawRadialLine(canvas.dc(), 100, 100, 10, 90);
  const wxImage image = canvas.Image();
  EXPECT_TRUE(Dark(image, 100, 95));
  EXPECT_TRUE(Dark(image, 100, 91));
  EXPECT_FALSE(Dark(image, 100, 85));
  EXPECT_FALSE(Dark(image, 105, 95));
}

TEST(DrawingPixels, ColourMappedSegmentsTakeTheirValuesColour) {
  Canvas canvas;
  const wxPoint points[] = {{10, 50}, {110, 50}, {210, 50}};
  const float values[] = {0.0f, 1.0f, 0.5f};
  DrawColourMappedTrace(canvas.dc(), points, 3, values, 1, 3, false);
  EXPECT_EQ(canvas.dc().GetPen().GetWidth(), 3);
  const wxImage image = canvas.Image();
  EXPECT_EQ(image.GetBlue(60, 50), 255);
  EXPECT_EQ(image.GetRed(60, 50), 0);
  EXPECT_EQ(image.GetRed(160, 50), 255);
  EXPECT_EQ(image.GetBlue(160, 50), 0);
}

TEST(DrawingPixels, SteppedColourMappedTraceGoesAcrossThenDown) {
  Canvas canvas;
  const wxPoint points[] = {{10, 50}, {110, 150}};
  const float values[] = {1.0f, 1.0f};
  DrawColourMappedTrace(canvas.dc(), points, 2, values, 1, 1, true);
  const wxImage image = canvas.Image();
  EXPECT_EQ(image.GetRed(60, 50), 255);
  EXPECT_EQ(image.GetGreen(60, 50), 0);
  EXPECT_EQ(image.GetRed(110, 100), 255);
  EXPECT_EQ(image.GetGreen(60, 100), 255) << "no diagonal";
}

TEST(PenStyleCode, MapsCodesToPens) {
  wxPen pen(*wxBLACK, 1);
  SetPenStyleFromCode(&pen, 103);
  EXPECT_EQ(pen.GetStyle(), wxPENSTYLE_SOLID);
  SetPenStyleFromCode(&pen, 125);
  EXPECT_EQ(pen.GetStyle(), wxPENSTYLE_USER_DASH);
  wxDash* dashes = nullptr;
  ASSERT_EQ(pen.GetDashes(&dashes), 4);
  EXPECT_EQ((std::vector<int>(dashes, dashes + 4)), (std::vector<int>{16, 3, 8, 3}));
  for (int code : {100, 101, 102, 104, 105, 106, 111, 116}) {
    SetPenStyleFromCode(&pen, code);
    EXPECT_EQ(pen.GetStyle(), code);
  }
  for (int code : {99, 107, 110, 117, 119, 135, -1}) {
    SetPenStyleFromCode(&pen, code);
    EXPECT_EQ(pen.GetStyle(), wxPENSTYLE_SOLID) << code;
  }
  SetPenStyleFromCode(nullptr, 125);
}

TEST(PenStyleCode, UserDashPenGivesItsRhythmToDenseTraces) {
  wxPen pen(*wxBLACK, 1);
  SetPenStyleFromCode(&pen, 125);
  const auto mask = kordal::gui::DashMaskOfPen(pen);
  std::string pattern;
  for (char flag : mask) pattern += flag ? '#' : '.';
  EXPECT_EQ(pattern, "################...########...");
}

TEST(DrawingPixels, InstalledColourMapIsUsed) {
  kordal::gui::SetColourMapLookup(
      [](int kind, double value, double, double, unsigned char& r, unsigned char& g, unsigned char& b) {
        r = static_cast<unsigned char>(kind);
        g = static_cast<unsigned char>(value * 200);
        b = 7;
      });
  Canvas canvas;
  const wxPoint points[] = {{10, 50}, {110, 50}};
  const float values[] = {2.0f, 0.0f};  // clamped to 1
  DrawColourMappedTrace(canvas.dc(), points, 2, values, 9, 1, false);
  kordal::gui::SetColourMapLookup(nullptr);
  const wxImage image = canvas.Image();
  EXPECT_EQ(image.GetRed(60, 50), 9);
  EXPECT_EQ(image.GetGreen(60, 50), 200);
  EXPECT_EQ(image.GetBlue(60, 50), 7);
}

TEST(PenStyleCode, DashedPenDrawsOnABitmap) {
  Canvas canvas;
  wxPen pen(*wxBLACK, 1);
  SetPenStyleFromCode(&pen, 121);  // 8 drawn, 3 gap
  canvas.dc().SetPen(pen);
  canvas.dc().DrawLine(10, 20, 300, 20);
  const wxImage image = canvas.Image();
  int dark = 0;
  for (int x = 10; x < 300; ++x) dark += Dark(image, x, 20);
  EXPECT_GT(dark, 150);
  EXPECT_LT(dark, 270) << "gaps are left";
}

TEST(PixelsToLogical, NinetySixPixelsAreOneInch) {
  Canvas canvas;
  canvas.dc().SetMapMode(wxMM_TWIPS);
  EXPECT_EQ(ConvertPixelsToLogical(96, canvas.dc()), 1440);
  canvas.dc().SetMapMode(wxMM_METRIC);
  EXPECT_EQ(ConvertPixelsToLogical(96, canvas.dc()), 25);
  canvas.dc().SetMapMode(wxMM_TEXT);
  EXPECT_EQ(ConvertPixelsToLogical(96, canvas.dc()), 96);
}

TEST(ColourAlpha, KeepsTheColour) {
  wxColour colour(10, 20, 30);
  SetColourAlpha(colour, 40);
  EXPECT_EQ(colour.GetRGBA(), 40u << 24 | 30u << 16 | 20u << 8 | 10u);
}

}  // namespace
