// The program's colour maps reach the trace drawing of util/gui once installed.
#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include <limits>

#include "app/colour_maps.h"
#include "util/gui/drawing.h"

namespace {

struct Pixel {
  int r, g, b;
  bool operator==(const Pixel&) const = default;
};

// Draws one thick segment from the value's colour and reads its middle pixel back.
Pixel SegmentColour(int kind, float value) {
  wxBitmap bitmap(40, 20, 24);
  {
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    const wxPoint points[] = {{5, 10}, {35, 10}};
    const float values[] = {value, value};
    DrawColourMappedTrace(dc, points, 2, values, kind, 5, false);
  }
  const wxImage image = bitmap.ConvertToImage();
  return {image.GetRed(20, 10), image.GetGreen(20, 10), image.GetBlue(20, 10)};
}

class InstalledColourMaps : public ::testing::Test {
 protected:
  void SetUp() override { kordal::app::InstallColourMaps(); }
  void TearDown() override { kordal::gui::SetColourMapLookup(nullptr); }
};

TEST_F(InstalledColourMaps, TracesTakeTheProgramsMaps) {
  EXPECT_EQ(SegmentColour(9, 0.0f), (Pixel{68, 1, 84}));       // viridis, a table
  EXPECT_EQ(SegmentColour(5, 1.0f), (Pixel{255, 255, 170}));   // Hot ends short of white
  EXPECT_EQ(SegmentColour(2, 0.999f), (Pixel{255, 1, 0}));     // Jet in single precision
  EXPECT_EQ(SegmentColour(17, 0.0f), (Pixel{0, 0, 144}));      // unknown kinds draw as Jet
  EXPECT_EQ(SegmentColour(15, 0.0f), (Pixel{229, 240, 248}));  // Sky
}

TEST_F(InstalledColourMaps, NotANumberDrawsInTheColourOfZero) {
  EXPECT_EQ(SegmentColour(12, std::numeric_limits<float>::quiet_NaN()), SegmentColour(12, 0.0f));
}

}  // namespace
