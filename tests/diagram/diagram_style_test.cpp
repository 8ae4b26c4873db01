/*
 * Checks the drawing style of a diagram: its built-in defaults, the way a trace picks its pen, and
 * the style body written to and read from a stream at versions 1 to 9. Unusual() builds a style
 * far from the defaults, and the two body tests write it to temporary files and read it back, so a
 * field lost on the way shows up as a difference. Each test builds its own styles and shares no
 * state with the others. The last test resolves font faces against made-up sets of installed
 * fonts.
 */
#include "diagram/diagram_style.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>

namespace {

// Closes the stream when the owning pointer goes, also when an ASSERT leaves a test early.
// unique_ptr calls its deleter only for a non-null pointer, so a tmpfile that could not be made
// never reaches fclose.
struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Built-in scheme 2 is what a diagram block without the fields gives.
TEST(DiagramStyle, SchemeTwoHoldsTheAbsentFieldDefaults) {
  DiagramStyle style;
  EXPECT_TRUE(ApplyBuiltInStyleScheme(&style, 2));
  EXPECT_EQ(style.GetMatlabStyle(), 0);
  EXPECT_EQ(style.GetShowTitle(), 0);
  EXPECT_EQ(style.GetTitleFontSize(), 0);
  EXPECT_EQ(style.GetBorderSize(), 25);
  EXPECT_EQ(style.GetLegendFlags(), 0u);
  EXPECT_EQ(style.GetLegendLabel(), 1u);
  // The parentheses around the braced colour are needed: the preprocessor splits macro arguments
  // at commas inside braces, but not inside parentheses.
  EXPECT_EQ(style.GetPlotBackgroundColour(), (Colour{255, 255, 255}));
  EXPECT_EQ(style.GetWindowBackgroundColour(), style.GetPlotBackgroundColour());
  EXPECT_EQ(style.GetLegendColour(), (Colour{255, 255, 0}));
  EXPECT_EQ(style.GetCursorColour(), (Colour{255, 255, 0}));
  EXPECT_EQ(style.GetLegendBackgroundColour(), style.GetPlotBackgroundColour());
  EXPECT_EQ(style.GetAxisColour(), (Colour{0, 0, 0}));
  EXPECT_EQ(style.GetGridColour(), (Colour{192, 192, 192}));
  EXPECT_EQ(style.GetGridStyle(), 100);
  EXPECT_EQ(style.GetFont(), (FontDescription{"Arial", 400, 90, -1}));
  EXPECT_EQ(style.GetFontColour(), (Colour{0, 0, 0}));
  EXPECT_EQ(style.GetHighlighterColour(), (Colour{0, 0, 255}));
  EXPECT_EQ(style.GetHighlighterLineWidth(), 2);
  EXPECT_EQ(style.GetHighlighterSize(), 5);
  EXPECT_EQ(style.GetHighlighterStyle(), 3);
  EXPECT_EQ(style.GetColourScheme().highlight_flags, 1);
  // A default-built colour scheme must equal what scheme 2 sets, so both sets of defaults have to
  // change together.
  EXPECT_EQ(style.GetColourScheme(), PlotColourScheme());
  // A scheme number that is not built in and a null style are both reported through the return
  // value.
  EXPECT_FALSE(ApplyBuiltInStyleScheme(&style, 7));
  EXPECT_FALSE(ApplyBuiltInStyleScheme(nullptr, 2));
}

TEST(DiagramStyle, SchemeTwoTracesDifferFromEachOther) {
  // No scheme is applied here, so the constructor alone has to supply the pens.
  const DiagramStyle style;
  ASSERT_GE(style.GetTraceStyleCount(), 15u);
  std::set<std::tuple<int, int, int>> colours;
  for (std::size_t i = 0; i < style.GetTraceStyleCount(); ++i) {
    const TraceStyle& trace = style.GetTraceStyle(i);
    colours.insert({trace.line_colour.red, trace.line_colour.green, trace.line_colour.blue});
    EXPECT_TRUE(trace.line_colour.is_set);
    EXPECT_EQ(trace.marker_colour, trace.line_colour);
    EXPECT_GE(trace.marker_style, 1);
    EXPECT_LE(trace.marker_style, 9);
  }
  // The set drops duplicates, so two pens with the same line colour would make it smaller than the
  // pen count.
  EXPECT_EQ(colours.size(), style.GetTraceStyleCount());
}

TEST(DiagramStyle, TraceStylesVaryByCurveFileOrCylinder) {
  DiagramStyle style;
  std::vector<TraceStyle> traces(4);
  for (int i = 0; i < 4; ++i) {
    // Each entry's values are derived from its index, so any single value in the result tells
    // which entry it was taken from: red 20, line style 102 and marker 3 all mean entry 2.
    traces[i].line_colour = traces[i].marker_colour = Colour{uint8_t(10 * i), 0, 0};
    traces[i].line_style = 100 + i;
    traces[i].marker_style = 1 + i;
    traces[i].line_width = 1 + i;
  }
  ASSERT_TRUE(style.SetTraceStyles(traces));
  struct Case {
    TraceVariation colour, line, marker;
    uint32_t position, cylinder, file;
    int colour_entry, line_entry, marker_entry;
  };
  // Entries wrap at the four pens. Position 6 gives 6 % 4 = 2 and file 5 gives 5 % 4 = 1.
  // Cylinders count from 1, so cylinder 3 gives entry 2 and cylinder 1 gives entry 0. 0xFFFFFFFF,
  // the cylinder a new plot starts with, gives entry 0 and not the 2 that subtracting one and
  // wrapping would give.
  const Case cases[] = {
      {TraceVariation::kByCurve, TraceVariation::kByCurve, TraceVariation::kByCurve, 6, 3, 1, 2, 2, 2},
      {TraceVariation::kByFile, TraceVariation::kByCurve, TraceVariation::kByCylinder, 1, 3, 3, 3, 1, 2},
      {TraceVariation::kByCylinder, TraceVariation::kByFile, TraceVariation::kByCurve, 0, 0xFFFFFFFFu, 5, 0, 1, 0},
      {TraceVariation::kByCylinder, TraceVariation::kByCylinder, TraceVariation::kByFile, 3, 1, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    style.SetColourVariation(c.colour);
    style.SetLineStyleVariation(c.line);
    style.SetMarkerVariation(c.marker);
    TraceStyle out;
    style.GetTraceLineStyle(&out, c.position, c.cylinder, c.file);
    EXPECT_EQ(out.line_width, traces[c.position % 4].line_width);  // the rest follows the position
    EXPECT_EQ(out.line_colour, traces[c.colour_entry].line_colour);
    EXPECT_EQ(out.line_style, traces[c.line_entry].line_style);
    EXPECT_EQ(out.marker_style, traces[c.marker_entry].marker_style);
  }
  style.GetTraceLineStyle(nullptr, 0, 0, 0);  // ignored
}

TEST(DiagramStyle, SetLineColourWrapsAndSetsBothColours) {
  DiagramStyle style;
  const std::size_t count = style.GetTraceStyleCount();
  // The index is taken modulo the pen count, so count + 2 changes entry 2.
  style.SetLineColour(count + 2, Colour{1, 2, 3});
  EXPECT_EQ(style.GetTraceStyle(2).line_colour, (Colour{1, 2, 3}));
  EXPECT_EQ(style.GetTraceStyle(2).marker_colour, (Colour{1, 2, 3}));
  // An empty list and one above the maximum are refused, and the pens already held stay.
  EXPECT_FALSE(style.SetTraceStyles({}));
  EXPECT_FALSE(style.SetTraceStyles(std::vector<TraceStyle>(kMaximumTraceStyles + 1)));
  EXPECT_EQ(style.GetTraceStyleCount(), count);
}

TEST(CopyRecords, CopyEveryFieldAndIgnoreNulls) {
  PlotColourScheme source;
  source.font_face = "Courier New";
  source.highlight_flags = 3;
  source.legend_background = Colour{7, 7, 7};
  PlotColourScheme destination;
  CopyPlotColourScheme(&source, &destination);
  EXPECT_EQ(destination, source);
  CopyPlotColourScheme(nullptr, &destination);
  CopyPlotColourScheme(&source, nullptr);

  TraceStyle pen;
  pen.line_colour = Colour{1, 1, 1};
  // The marker colour differs from the line colour here, so a copy that used one for both would be
  // noticed.
  pen.marker_colour = kNullColour;
  pen.stepped = 1;
  TraceStyle copy;
  CopyTraceStyle(&pen, &copy);
  EXPECT_EQ(copy, pen);
  CopyTraceStyle(nullptr, &copy);
  CopyTraceStyle(&pen, nullptr);
}

DiagramStyle Unusual() {
  DiagramStyle style;
  style.SetWindowBackgroundColour(Colour{1, 2, 3});
  style.SetPlotBackgroundColour(Colour{4, 5, 6});
  style.SetLegendBackgroundColour(Colour{7, 8, 9});
  style.SetGridStyle(122);
  // The face name ends in a three-byte UTF-8 character, so its length in bytes is not its length
  // in characters.
  style.SetFont(FontDescription{"Liberation Serif \xe2\x82\xac", 700, 93, 11});
  PlotColourScheme scheme = style.GetColourScheme();
  scheme.highlight_flags = 3;
  style.SetColourScheme(scheme);
  style.SetMatlabStyle(1);
  style.SetShowTitle(1);
  style.SetTitleFontSize(14);
  style.SetBorderSize(40);
  style.SetLegendFlags(6);
  style.SetLegendLabel(5);
  style.SetMeanLine(3, 101);
  style.SetStdDevLine(2, 104);
  style.SetSumLine(4, 105);
  style.SetPolytropicLine(5, 130);
  style.SetColourVariation(TraceVariation::kByFile);
  style.SetMarkerVariation(TraceVariation::kByCylinder);
  TraceStyle trace = style.GetTraceStyle(3);
  trace.stepped = 1;
  trace.marker_rate = 5;
  trace.marker_type = kMarkerFilled;
  // Pen 3 has to be changed before the list is cut to five entries below; it lies within the five
  // and so is stored with them.
  style.SetTraceStyle(3, trace);
  // The pens are gathered in a separate vector first because SetTraceStyles replaces the list they
  // are read from. Five differs from the default count of at least 15, so the stored count matters
  // when reading.
  std::vector<TraceStyle> traces;
  for (std::size_t i = 0; i < 5; ++i) traces.push_back(style.GetTraceStyle(i));
  style.SetTraceStyles(traces);
  return style;
}

TEST(DiagramStyleBody, RoundTripsAtEveryVersion) {
  const DiagramStyle written = Unusual();
  for (int version = 1; version <= 9; ++version) {
    SCOPED_TRACE(version);
    File file(std::tmpfile());
    ASSERT_TRUE(WriteDiagramStyle(written, file.get(), version));
    const long size = std::ftell(file.get());
    std::rewind(file.get());
    DiagramStyle read;
    ASSERT_TRUE(ReadDiagramStyle(&read, file.get(), version));
    // Reading must stop exactly where writing stopped, or whatever follows the style in a larger
    // stream would be read from the wrong place.
    EXPECT_EQ(std::ftell(file.get()), size);
    EXPECT_EQ(read.GetFont(), written.GetFont());
    EXPECT_EQ(read.GetSumLineStyle(), 105);
    EXPECT_EQ(read.GetTraceStyleCount(), 5u);
    // Below version 7 the legend background is not stored and takes the plot background, here {4,
    // 5, 6}. The checks after it follow the same pattern: a field newer than the version reads as
    // its default.
    EXPECT_EQ(read.GetLegendBackgroundColour(), (version >= 7 ? Colour{7, 8, 9} : Colour{4, 5, 6}));
    EXPECT_EQ(read.GetColourScheme().highlight_flags, version >= 7 ? 3 : 1);
    EXPECT_EQ(read.GetPolytropicLineWidth(), version >= 8 ? 5 : 1);
    EXPECT_EQ(read.GetColourVariation(), version >= 9 ? TraceVariation::kByFile : TraceVariation::kByCurve);
    EXPECT_EQ(read.GetTraceStyle(3).marker_rate, version >= 9 ? 5 : 1);
    // Only version 9 holds every field that Unusual() changes, so only there can the whole styles
    // be compared.
    if (version == 9) {
      EXPECT_EQ(read, written);
    }
  }
}

TEST(DiagramStyleBody, ShortOrCorruptBodyLeavesTheStyleAlone) {
  File file(std::tmpfile());
  ASSERT_TRUE(WriteDiagramStyle(Unusual(), file.get(), 9));
  const long size = std::ftell(file.get());
  // Every proper prefix is tried, from no bytes to all but the last, so the body may end inside
  // any field.
  for (long cut = 0; cut < size; ++cut) {
    File part(std::tmpfile());
    std::rewind(file.get());
    std::string bytes(static_cast<std::size_t>(cut), '\0');
    ASSERT_EQ(std::fread(bytes.data(), 1, bytes.size(), file.get()), bytes.size());
    std::fwrite(bytes.data(), 1, bytes.size(), part.get());
    std::rewind(part.get());
    DiagramStyle style;
    EXPECT_FALSE(ReadDiagramStyle(&style, part.get(), 9)) << cut;
    // A failed read must leave the style as it was, so fields may reach the caller's style only
    // once the whole body has been read.
    EXPECT_EQ(style, DiagramStyle()) << cut;
  }
  DiagramStyle style;
  std::rewind(file.get());
  // The file holds a complete body and stands at its start, so the version alone causes this
  // refusal.
  EXPECT_FALSE(ReadDiagramStyle(&style, file.get(), 10));
  EXPECT_FALSE(ReadDiagramStyle(&style, file.get(), 0));
  EXPECT_FALSE(WriteDiagramStyle(style, file.get(), 10));
  EXPECT_FALSE(WriteDiagramStyle(style, nullptr, 9));
}

TEST(ResolveFaceName, KeepsAvailableFacesAndFallsBackByMetrics) {
  const std::set<std::string> installed = {"DejaVu Sans", "Liberation Sans", "Liberation Mono", "Cantarell"};
  // The lookup is passed in as a function, so the result does not depend on the fonts of the
  // machine running the test.
  const auto available = [&](const std::string& face) { return installed.count(face) != 0; };
  struct Case {
    const char* face;
    const char* drawn;
  };
  const Case cases[] = {
      {"Cantarell", "Cantarell"},         {"Arial", "Liberation Sans"}, {"arial", "Liberation Sans"},
      {"Courier New", "Liberation Mono"}, {"Times New Roman", ""},      {"Wingdings", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(kordal::diagram::ResolveFaceName(c.face, available), c.drawn) << c.face;
  // With both sans faces installed Arial went to Liberation Sans above; DejaVu Sans is taken when
  // that one is absent, so the order of the substitutes counts.
  const auto only_dejavu = [](const std::string& face) { return face == "DejaVu Sans"; };
  EXPECT_EQ(kordal::diagram::ResolveFaceName("Arial", only_dejavu), "DejaVu Sans");
}

}  // namespace
