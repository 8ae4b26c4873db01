#include "plot/readout_format.h"

#include <gtest/gtest.h>

#include <cstring>

#include "analysis/abscissa.h"
#include "diagram/plot_list.h"

namespace kordal::plot {
namespace {

TEST(ReadoutDigits, MagnitudeRules) {
  struct Case {
    int32_t m;
    ReadoutDigits digits;
  } cases[] = {{-9, {1, true}}, {-7, {1, true}}, {-6, {6, false}}, {-1, {1, false}},
               {0, {4, false}}, {2, {2, false}}, {4, {0, false}},  {5, {0, false}}};
  for (const Case& c : cases) EXPECT_EQ(ReadoutDigitsForMagnitude(c.m), c.digits) << c.m;
  EXPECT_EQ(NumberConversion({1, true}), "%-0.1f");
  EXPECT_EQ(NumberConversion({3, false}), "%0.3f");
}

TEST(ReadoutDigits, AxisRules) {
  PlotAxis x;
  x.magnitude = 1;
  x.abscissa_kind = ABSCISSA_CYCLE;
  EXPECT_EQ(XReadoutDigits(&x).decimals, 0);
  x.abscissa_kind = ABSCISSA_CRANKANGLE;
  x.data_source_type = PLOT_ABSCISSA;
  x.analysis_type = CALC_CRANKANGLE;
  EXPECT_EQ(XReadoutDigits(&x).decimals, 3);
  x.analysis_type = CALC_VOLUME;
  EXPECT_EQ(XReadoutDigits(&x).decimals, 3);  // 4 - 1

  PlotAxis y;
  y.magnitude = 1;  // linear: applied to m + 1
  EXPECT_EQ(YReadoutDigits(&y).decimals, 2);
  y.magnitude = -2;  // linear: applied to m - 1
  EXPECT_EQ(YReadoutDigits(&y).decimals, 3);
  y.logarithmic = 1;  // log: m itself
  EXPECT_EQ(YReadoutDigits(&y).decimals, 2);
  EXPECT_EQ(YReadoutDigits(nullptr).decimals, 0);
}

TEST(ReadoutFormats, TemplatesPerMode) {
  const ReadoutDigits two{2, false};
  EXPECT_EQ(MakeReadoutFormats(two, 0, true).format[0], "%s");
  EXPECT_EQ(MakeReadoutFormats(two, 1, false).format[0], "%s: %0.2f %s");
  const ReadoutFormats twin = MakeReadoutFormats(two, 2, false);
  EXPECT_EQ(twin.format[0], "%s: %0.2f / %0.2f %s");
  EXPECT_EQ(twin.format[1], "%s: - / %0.2f %s");
  EXPECT_EQ(twin.format[2], "%s: %0.2f / - %s");
  const ReadoutFormats diff = MakeReadoutFormats({1, true}, 2, true);
  EXPECT_EQ(diff.format[0], "%s: %-0.1f / %-0.1f / %-0.1f %s");
  EXPECT_EQ(diff.format[1], "%s: - / %-0.1f / - %s");
  EXPECT_EQ(diff.format[2], "%s: %-0.1f / - / - %s");
}

TEST(ReadoutValueText, SingleCursor) {
  const ReadoutFormats f = MakeReadoutFormats({2, false}, 1, false);
  ReadoutValues v{true, 7, -1, 12.5, 0.0};
  EXPECT_EQ(ReadoutValueText(f, 1, false, "name", v, "bar"), "name: 12.50 bar");
  v.index1 = -1;
  EXPECT_EQ(ReadoutValueText(f, 1, false, "name", v, "bar"), "name: - bar");
  EXPECT_EQ(ReadoutValueText(f, 0, false, "name", v, "bar"), "name");
}

TEST(ReadoutValueText, TwinCursorsWithDashes) {
  struct Case {
    bool diff;
    bool has_data;
    int32_t i1, i2;
    const char* text;
  } cases[] = {
      {true, true, 3, 4, "p: 1.00 / 4.00 / 3.00 bar"},
      {true, true, -1, 4, "p: - / 4.00 / - bar"},
      {true, true, 3, -1, "p: 1.00 / - / - bar"},
      {true, true, -1, -1, "p: - / - / - bar"},
      {true, false, 3, 4, "p: - / - / - bar"},
      {false, true, 3, 4, "p: 1.00 / 4.00 bar"},
      {false, true, -1, 4, "p: - / 4.00 bar"},
      {false, true, 3, -1, "p: 1.00 / - bar"},
      {false, false, 3, 4, "p: - / - bar"},
  };
  for (const Case& c : cases) {
    const ReadoutFormats f = MakeReadoutFormats({2, false}, 2, c.diff);
    ReadoutValues v{c.has_data, c.i1, c.i2, 1.0, 4.0};
    EXPECT_EQ(ReadoutValueText(f, 2, c.diff, "p", v, "bar"), c.text) << c.text;
  }
}

TEST(ReadoutValueText, FormatsOfAnotherModeNeverReachThePrinter) {
  // A layout made for the single cursor, read in twin mode: dashes, not a read of missing
  // arguments.
  const ReadoutFormats single = MakeReadoutFormats({2, false}, 1, false);
  ReadoutValues v{true, 3, 4, 1.0, 4.0};
  EXPECT_EQ(ReadoutValueText(single, 2, true, "p", v, "bar"), "p: - / - / - bar");
  ReadoutFormats hostile;
  hostile.format = {"%s %s %s %n", "%s", "%s"};
  EXPECT_EQ(ReadoutValueText(hostile, 1, false, "p", v, "bar"), "p: - bar");
  // Labels and units with conversions are printed as they are.
  EXPECT_EQ(ReadoutValueText(single, 1, false, "%s%n", v, "%"), "%s%n: 1.00 %");
}

TEST(ReadoutHeaderText, ByMode) {
  const ReadoutDigits three{3, false};
  EXPECT_EQ(ReadoutHeaderText(MakeReadoutFormats(three, 1, false), 1, false, "CA", 12.5, 0, "deg"), "CA: 12.500 deg");
  EXPECT_EQ(ReadoutHeaderText(MakeReadoutFormats(three, 2, true), 2, true, "CA", -10, 20, "deg"),
            "CA: -10.000 / 20.000 / 30.000 deg");
  EXPECT_EQ(ReadoutHeaderText(MakeReadoutFormats(three, 2, false), 2, false, "CA", -10, 20, "deg"),
            "CA: -10.000 / 20.000 deg");
  EXPECT_EQ(ReadoutHeaderText(MakeReadoutFormats(three, 0, false), 0, false, "CA", 1, 2, "deg"), "");
}

TEST(ReadoutSuffix, TableOrFixedWords) {
  EXPECT_EQ(ReadoutSuffix(nullptr, ReadoutLine::kOwn), "");
  EXPECT_EQ(ReadoutSuffix(nullptr, ReadoutLine::kSum), "SUM");
  EXPECT_EQ(ReadoutSuffix(nullptr, ReadoutLine::kMean), "AVG");
  EXPECT_EQ(ReadoutSuffix(nullptr, ReadoutLine::kMinimum), "MIN");
  EXPECT_EQ(ReadoutSuffix(nullptr, ReadoutLine::kMaximum), "MAX");
  EXPECT_EQ(ReadoutSuffix(nullptr, ReadoutLine::kStdDev), "SD");
  EXPECT_EQ(ReadoutSuffix(nullptr, ReadoutLine::kDifference), "DIFF");
  StatisticSuffixTable table{};
  for (int i = 0; i < kSuffixCount; ++i) std::strcpy(table[i], DefaultStatisticSuffix(i));
  std::strcpy(table[kSuffixDifference], "_d");
  std::memcpy(table[kSuffixMean], "ABCDEF", 6);  // no terminator: six bytes at most
  EXPECT_EQ(ReadoutSuffix(&table, ReadoutLine::kDifference), "_d");
  EXPECT_EQ(ReadoutSuffix(&table, ReadoutLine::kMean), "ABCDEF");
}

TEST(ReadoutLabel, ByChoice) {
  ReadoutLabelInputs in;
  in.axis_name = "P1";
  in.suffix = "DIFF";
  in.plot_label = "label";
  in.source_name = "run.ifl";
  const char channel[64] = "Pcyl";
  in.channel_name = std::string_view(channel, sizeof channel);
  in.crank_angle = true;
  in.cycle_number = 5;
  EXPECT_EQ(ReadoutLabel(1, in), "P1DIFF");
  EXPECT_EQ(ReadoutLabel(9, in), "P1DIFF");
  EXPECT_EQ(ReadoutLabel(2, in), "label");
  EXPECT_EQ(ReadoutLabel(3, in), "run.ifl");
  EXPECT_EQ(ReadoutLabel(4, in), "Cycle 5");
  EXPECT_EQ(ReadoutLabel(5, in), "run.ifl:P1DIFF");
  EXPECT_EQ(ReadoutLabel(6, in), "P1DIFF");
  in.analysis_result = true;
  EXPECT_EQ(ReadoutLabel(6, in), "Pcyl:P1DIFF");
  in.no_data = true;
  EXPECT_EQ(ReadoutLabel(4, in), "Cycle -");
  in.crank_angle = false;
  EXPECT_EQ(ReadoutLabel(4, in), "P1");
  in.source_name = nullptr;
  EXPECT_EQ(ReadoutLabel(3, in), "Unknown");
  EXPECT_EQ(ReadoutLabel(5, in), "Unknown:P1DIFF");
}

TEST(ReadoutLabel, TranslatedWordsKeepTheirOneNumber) {
  SetReadoutTranslator([](const char* text) -> std::string {
    if (std::strcmp(text, "Cycle %u") == 0) return "Zyklus %u";
    if (std::strcmp(text, "Unknown:%s") == 0) return "%s %s";  // a broken catalogue entry
    return text;
  });
  ReadoutLabelInputs in;
  in.axis_name = "P1";
  in.crank_angle = true;
  in.cycle_number = 3;
  EXPECT_EQ(ReadoutLabel(4, in), "Zyklus 3");
  EXPECT_EQ(ReadoutLabel(5, in), "Unknown:P1");
  SetReadoutTranslator(nullptr);
}

}  // namespace
}  // namespace kordal::plot
