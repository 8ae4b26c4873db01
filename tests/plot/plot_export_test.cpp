// The parts of copying and exporting a diagram that need no window: the figure size and
// its pixels, the SVG size attributes, the description lines, the file types and the
// temporary file that replaces a target only when complete.
#include "plot/plot_export.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "diagram/data_source.h"
#include "tests/plot/layout_fixtures.h"

namespace kordal::plot {
namespace {

using testing::Diagram;

TEST(FigureSize, StoredValuesWithinTheirRangeElseTheDefaults) {
  struct Case {
    std::optional<double> stored;
    float width;
  } cases[] = {
      {std::nullopt, 79.8f}, {0.0999, 79.8f},     {20000.0, 79.8f}, {0.1, 0.1f},
      {10000.0, 10000.0f},   {10000.0002, 79.8f}, {-5.0, 79.8f},    {120.5, 120.5f},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(FigureSizeFrom(c.stored, std::nullopt).width, c.width);
  EXPECT_FLOAT_EQ(FigureSizeFrom(std::nullopt, 0.0999).height, 56.24f);
  EXPECT_FLOAT_EQ(FigureSizeFrom(std::nullopt, 40.0).height, 40.0f);
}

TEST(FigureSize, PixelsFromTheScreensMillimetres) {
  const FigureSize figure;
  // 79.8 / 527 x 1920 = 290.7, 56.24 / 296 x 1080 = 205.2
  EXPECT_EQ(FigurePixels(figure, {1920, 1080, 527, 296}), wxSize(291, 205));
  // Without a reported size: ten pixels per millimetre.
  EXPECT_EQ(FigurePixels(figure, {1920, 1080, 0, 0}), wxSize(798, 562));
}

TEST(SvgFigureSize, WidthAndHeightOfTheRootElementInMillimetres) {
  std::string svg =
      "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8.12cm\" height=\"5.72cm\" "
      "viewBox=\"0 0 291 205\">\n<g width=\"3\"/></svg>\n";
  ASSERT_TRUE(SetSvgFigureSize(&svg, FigureSize{}));
  EXPECT_NE(svg.find("width=\"79.80mm\" height=\"56.24mm\" viewBox=\"0 0 291 205\""), std::string::npos);
  EXPECT_NE(svg.find("<g width=\"3\"/>"), std::string::npos);
  std::string without = "<svg viewBox=\"0 0 1 1\"></svg>";
  EXPECT_FALSE(SetSvgFigureSize(&without, FigureSize{}));
  EXPECT_EQ(without, "<svg viewBox=\"0 0 1 1\"></svg>");
  EXPECT_FALSE(SetSvgFigureSize(nullptr, FigureSize{}));
}

TEST(PlotDescription, OneLinePerChannelOrResultAxisOfPlotsWithASource) {
  Diagram d;
  DataSource acquisition;
  acquisition.display_name = "Data Acquisition";
  PlotAxis* x = Diagram::Axis(ABSCISSA_CRANKANGLE, 0, 1, 5, 1);
  x->data_source_type = PLOT_ABSCISSA;
  std::snprintf(x->channel_name, sizeof x->channel_name, "P1");
  PlotAxis* y = Diagram::Axis(ABSCISSA_CRANKANGLE, 0, 1, 5, 1);
  std::snprintf(y->channel_name, sizeof y->channel_name, "P1");
  d.Add(y, x)->data_source = &acquisition;
  PlotAxis* result = Diagram::Axis(ABSCISSA_CYCLE, 0, 1, 5, 1);
  result->data_source_type = PLOT_ANALYSIS;
  std::snprintf(result->channel_name, sizeof result->channel_name, "P2");
  result->name = "IMEP";
  d.Add(result, nullptr)->data_source = &acquisition;
  PlotAxis* orphan = Diagram::Axis(ABSCISSA_CYCLE, 0, 1, 5, 1);
  d.Add(orphan, nullptr);  // no data source: nothing
  PlotState state(nullptr, nullptr, d.head);
  std::string text = "old";
  GetPlotDescription(state, &text);
  EXPECT_EQ(text, "Data Acquisition:P1\nData Acquisition:P2:IMEP\n");
}

TEST(SaveDiagramTypes, TheFilterIndicesAndTheirMessages) {
  EXPECT_EQ(SaveDiagramType(0), wxBITMAP_TYPE_BMP);
  EXPECT_EQ(SaveDiagramType(1), wxBITMAP_TYPE_JPEG);
  EXPECT_EQ(SaveDiagramType(kSaveDiagramDefaultFilter), wxBITMAP_TYPE_PNG);
  EXPECT_EQ(SaveDiagramType(3), wxBITMAP_TYPE_TIFF);
  EXPECT_EQ(SaveDiagramType(kSaveDiagramVectorFilter), wxBITMAP_TYPE_INVALID);
  EXPECT_STREQ(SaveDiagramFailure(2), "Failed to save PNG file");
  EXPECT_STREQ(SaveDiagramFailure(1), "Failed to save JPEG file");
  EXPECT_STREQ(SaveDiagramFailure(kSaveDiagramVectorFilter), "Failed to save SVG file");
  // Five filters, the fifth the vector one.
  const std::string wildcard = kSaveDiagramWildcard;
  EXPECT_EQ(std::count(wildcard.begin(), wildcard.end(), '|'), 9);
  EXPECT_NE(wildcard.find("Scalable Vector Graphics (*.svg)|*.svg"), std::string::npos);
}

class ReplacingFile : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("kordal_export_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    target_ = folder_ / "figure.svg";
    std::ofstream(target_) << "old";
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::string Target() const {
    std::ifstream in(target_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  int Entries() const { return static_cast<int>(std::distance(std::filesystem::directory_iterator(folder_), {})); }
  static bool Write(const wxString& path, const char* text) {
    std::ofstream out(path.ToStdString());
    out << text;
    return static_cast<bool>(out);
  }
  std::filesystem::path folder_, target_;
};

TEST_F(ReplacingFile, ACompleteFileReplacesTheTarget) {
  EXPECT_TRUE(WriteFileReplacing(target_.string(), [](const wxString& t) { return Write(t, "new"); }));
  EXPECT_EQ(Target(), "new");
  EXPECT_EQ(Entries(), 1);
}

TEST_F(ReplacingFile, AFailedWriteOrCheckLeavesTheTargetAndNoTemporaryFile) {
  EXPECT_FALSE(WriteFileReplacing(target_.string(), [](const wxString& t) {
    Write(t, "half");
    return false;
  }));
  EXPECT_FALSE(WriteFileReplacing(
      target_.string(), [](const wxString& t) { return Write(t, "bad"); }, [](const wxString&) { return false; }));
  EXPECT_EQ(Target(), "old");
  EXPECT_EQ(Entries(), 1);
  EXPECT_FALSE(
      WriteFileReplacing((folder_ / "missing" / "x.png").string(), [](const wxString& t) { return Write(t, "x"); }));
}

}  // namespace
}  // namespace kordal::plot
