// The text of Copy Data: header lines, columns per plot, rows, the cycle and the bounds.
#include "plot/copy_data.h"

#include <gtest/gtest.h>
#include <wx/intl.h>

#include <algorithm>
#include <clocale>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/abscissa.h"
#include "daq/daq_structure.h"
#include "realtime/source_data.h"
#include "tests/plot/layout_fixtures.h"
#include "tests/support/log_capture.h"

namespace kordal::plot {
namespace {

using testing::Diagram;

const NumberSeparators kEnglish{".", ","};

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) parts.push_back(part);
  if (!text.empty() && text.back() == separator) parts.emplace_back();
  return parts;
}

std::vector<std::string> Lines(const std::string& text) { return Split(text, '\n'); }
std::vector<std::string> Cells(const std::string& line) { return Split(line, '\t'); }

// Values of `cycles` cycles of `n` points: cycle k, point j holds 1000 k + j.
std::vector<float> CycleValues(uint32_t cycles, uint32_t n) {
  std::vector<float> v(std::size_t{cycles} * n);
  for (uint32_t k = 0; k < cycles; ++k)
    for (uint32_t j = 0; j < n; ++j) v[std::size_t{k} * n + j] = 1000.0f * k + j;
  return v;
}

class CopyData : public LogCaptureTest {
 protected:
  // A crank-angle plot of `cycles` cycles of `n` points over a calculated crank angle.
  PlotData* Crank(uint32_t cycles, uint32_t n, const char* name = "P1") {
    PlotAxis* x = Diagram::Axis(ABSCISSA_CRANKANGLE, -360, 360, 8, 2);
    x->data_source_type = PLOT_ABSCISSA;
    x->name = "Crank Angle";
    x->units = "deg";
    std::vector<float> angles(n);
    for (uint32_t j = 0; j < n; ++j) angles[j] = -360.0f + j;
    diagram_.Hold(x, angles);
    PlotAxis* y = Diagram::Axis(ABSCISSA_CRANKANGLE, 0, 100, 5, 1);
    y->name = name;
    y->units = "bar";
    diagram_.Hold(y, CycleValues(cycles, n));
    y->channel_data->samples_per_cycle = n;
    PlotData* p = diagram_.Add(y, x);
    p->cycle_count = cycles;
    p->point_count = n;
    return p;
  }
  // A per-cycle plot over the cycle number.
  PlotData* PerCycle(uint32_t cycles, const char* name) {
    PlotAxis* x = Diagram::Axis(ABSCISSA_CYCLE, 0, 100, 5, 1);
    x->data_source_type = PLOT_ABSCISSA;
    x->name = "Cycle";
    std::vector<float> numbers(cycles);
    for (uint32_t k = 0; k < cycles; ++k) numbers[k] = k + 1.0f;
    diagram_.Hold(x, numbers);
    PlotAxis* y = Diagram::Axis(ABSCISSA_CYCLE, 0, 100, 5, 1);
    y->name = name;
    diagram_.Hold(y, CycleValues(1, cycles));
    y->channel_data->samples_per_cycle = 1;
    PlotData* p = diagram_.Add(y, x);
    p->cycle_count = cycles;
    p->point_count = 1;
    return p;
  }
  std::string Copy(uint32_t cycle) {
    PlotState state(nullptr, daq_.get(), diagram_.head);
    return BuildCopiedData(state, cycle, StatisticSuffixes{}, kEnglish).value_or("<none>");
  }

  Diagram diagram_;
  std::unique_ptr<DAQStructure> daq_;
};

TEST(FormatGrouped, TwoDecimalsAndThousandsAsTheLocaleWrites) {
  struct Case {
    double value;
    NumberSeparators separators;
    const char* text;
  } cases[] = {
      {1234.567, kEnglish, "1,234.57"},
      {1234.567, {",", "."}, "1.234,57"},
      {-1234567.891, kEnglish, "-1,234,567.89"},
      {999.999, kEnglish, "1,000.00"},
      {0.5, kEnglish, "0.50"},
      {123.0, kEnglish, "123.00"},
      {1234.567, {".", ""}, "1234.57"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatGrouped(c.value, 2, c.separators), c.text) << c.value;
  EXPECT_EQ(FormatGrouped(4294967295.0, 0, kEnglish), "4,294,967,295");
}

TEST(FormatGrouped, TheLocaleSeparatorsOfAGermanLocale) {
  ASSERT_TRUE(wxLocale::IsAvailable(wxLANGUAGE_GERMAN)) << "no German locale: scripts/setup builds de_DE.UTF-8";
  NumberSeparators separators;
  {
    wxLocale german(wxLANGUAGE_GERMAN, wxLOCALE_DONT_LOAD_DEFAULT);
    separators = LocaleSeparators();
  }
  EXPECT_EQ(FormatGrouped(1234.567, 2, separators), "1.234,57");
}

TEST_F(CopyData, CrankAngleWithTheMeanGivesThreeColumns) {
  PlotData* p = Crank(5, 720);
  p->y_axis->mean_mode = 1;
  std::vector<float> mean(720);
  for (int j = 0; j < 720; ++j) mean[j] = 0.25f * j;
  p->y_axis->stat_mean = mean.data();
  const std::vector<std::string> lines = Lines(Copy(2));
  ASSERT_EQ(lines.size(), 722u);
  EXPECT_EQ(lines[0], "Crank Angle\tP1\tP1AVG");
  EXPECT_EQ(lines[1], "deg\tbar\tbar");
  EXPECT_EQ(lines[2], "-360.00\t2,000.00\t0.00");
  EXPECT_EQ(lines[721], "359.00\t2,719.00\t179.75");
  for (std::size_t i = 2; i < lines.size(); ++i) ASSERT_EQ(Cells(lines[i]).size(), 3u) << i;
}

TEST_F(CopyData, AllCyclesGiveACellPerCycleWhileTheCycleIsHeld) {
  PlotData* p = Crank(3, 4);
  p->all_cycles = 1;
  std::vector<std::string> lines = Lines(Copy(1));
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "Crank Angle\tP1\t\t");
  EXPECT_EQ(lines[3], "-359.00\t1.00\t1,001.00\t2,001.00");
  // At cycle 3 and beyond every cell of the plot is empty; the tabs of the last row go.
  lines = Lines(Copy(3));
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[2], "-360.00\t\t\t");
  EXPECT_EQ(lines[5], "-357.00");
}

TEST_F(CopyData, RowsRunToTheLongestPlotAndShorterOnesGoEmpty) {
  PerCycle(10, "IMEP");
  PerCycle(20, "PMAX");
  const std::vector<std::string> lines = Lines(Copy(0));
  ASSERT_EQ(lines.size(), 22u);
  EXPECT_EQ(lines[0], "Cycle\tIMEP\tPMAX");
  EXPECT_EQ(lines[11], "10.00\t9.00\t9.00");
  // Past the first plot's values the x cell is empty too.
  EXPECT_EQ(lines[12], "\t\t10.00");
  EXPECT_EQ(lines[21], "\t\t19.00");
}

TEST_F(CopyData, TrailingEmptyCellsKeepTheirTabsButInTheLastRow) {
  PerCycle(3, "A");
  PerCycle(1, "B");
  const std::vector<std::string> lines = Lines(Copy(0));
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[3], "2.00\t1.00\t");
  EXPECT_EQ(lines[4], "3.00\t2.00");
}

TEST_F(CopyData, AtMostTheRowLimit) {
  PlotAxis* x = Diagram::Axis(ABSCISSA_EVENT, 0, 1, 5, 1);
  x->data_source_type = PLOT_ABSCISSA;
  diagram_.Hold(x, std::vector<float>(2000000, 1.0f));
  PlotAxis* y = Diagram::Axis(ABSCISSA_EVENT, 0, 1, 5, 1);
  diagram_.Hold(y, std::vector<float>(2000000, 2.0f));
  PlotData* p = diagram_.Add(y, x);
  p->cycle_count = 1;
  p->point_count = 2000000;
  const std::string text = Copy(0);
  EXPECT_EQ(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')), 2u + 1048574u - 1u);
}

TEST_F(CopyData, FrequencyEnvelopeShowsOnlyTheValues) {
  PlotAxis* x = Diagram::Axis(ABSCISSA_FREQUENCY, 0, 100, 5, 1);
  x->data_source_type = PLOT_ABSCISSA;
  x->name = "Frequency";
  x->units = "Hz";
  diagram_.Hold(x, {0.0f, 50.0f});
  PlotAxis* y = Diagram::Axis(ABSCISSA_FREQUENCY, 0, 100, 5, 1);
  y->name = "Knock";
  y->units = "bar";
  diagram_.Hold(y, {1.0f, 2.0f, 3.0f, 4.0f});
  y->channel_data->samples_per_cycle = 2;
  std::vector<float> low{0.0f, 0.0f}, high{9.0f, 9.0f};
  y->stat_min = low.data();
  y->stat_max = high.data();
  PlotData* p = diagram_.Add(y, x);
  p->cycle_count = 2;
  p->point_count = 2;
  p->envelope = 1;
  const std::vector<std::string> lines = Lines(Copy(1));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "Frequency\tKnock\tFrequency\tKnockMIN\tKnockMAX");
  EXPECT_EQ(lines[1], "Hz\tbar\tHz\tbar\tbar");
  EXPECT_EQ(lines[2], "0.00\t3.00\t\t\t");
  EXPECT_EQ(lines[3], "50.00\t4.00");
}

TEST_F(CopyData, ParameterValuesInTheFormTheyAreStoredIn) {
  PerCycle(2, "IMEP");
  PlotAxis* x = Diagram::Axis(ABSCISSA_CYCLE, 0, 100, 5, 1);
  PlotAxis* y = Diagram::Axis(ABSCISSA_CYCLE, 0, 100, 5, 1);
  y->data_source_type = PLOT_PARAMETER;
  y->name = "Bore";
  PlotData* p = diagram_.Add(y, x);
  static const uint32_t kStrokes = 12345;
  p->value = &kStrokes;
  p->value_form = kValueFormSingle;
  p->element_type = kElementU32;
  const std::vector<std::string> lines = Lines(Copy(0));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[2], "1.00\t0.00\t12,345");
  EXPECT_EQ(lines[3], "2.00\t1.00\t12,345");
}

TEST_F(CopyData, NothingWithoutPlotsAndOnlyTheReportWithoutUsableOnes) {
  EXPECT_EQ(Copy(0), "<none>");
  EXPECT_FALSE(log_.Contains("Couldn't find"));
  diagram_.Add(Diagram::Axis(ABSCISSA_CYCLE, 0, 1, 5, 1), Diagram::Axis(ABSCISSA_CRANKANGLE, 0, 1, 5, 1));
  EXPECT_EQ(Copy(0), "");
  EXPECT_EQ(log_.LevelOf("Couldn't find an x axis or any y data to copy"), LOG_NOTICE);
}

TEST_F(CopyData, AnXAxisWithoutValuesKeepsTheHeaderLines) {
  PlotData* p = Crank(1, 4);
  p->x_axis->channel_data = nullptr;
  EXPECT_EQ(Copy(0), "Crank Angle\tP1\ndeg\tbar");
  EXPECT_TRUE(log_.Contains("Couldn't find an x axis or any y data to copy"));
}

TEST(CopiedCycle, TheNewestCycleWhileRunningElseTheDiagramsCycle) {
  DAQStructure daq;
  PlotState state(nullptr, &daq, nullptr);
  state.SetFollowHostCycle(false);
  state.SetCycle(7);
  EXPECT_EQ(CopiedCycle(state), 7u);
  daq.daq_status = DAQ_RUNNING;
  EXPECT_EQ(CopiedCycle(state), 0u);
  daq.display_cycle = 5;
  EXPECT_EQ(CopiedCycle(state), 4u);
  PlotState alone(nullptr, nullptr, nullptr);
  alone.SetFollowHostCycle(false);
  alone.SetCycle(3);
  EXPECT_EQ(CopiedCycle(alone), 3u);
}

TEST(DiagramSuffixes, TheAcquisitionsNamesOrTheFixedWords) {
  PlotState alone(nullptr, nullptr, nullptr);
  EXPECT_EQ(DiagramSuffixes(alone).mean, "AVG");
  EXPECT_EQ(DiagramSuffixes(alone).std_dev, "SD");
  DAQStructure daq;
  std::strcpy(daq.stats_names[0], "TOT");
  std::strcpy(daq.stats_names[1], "MEAN");
  std::strcpy(daq.stats_names[4], "STD");
  PlotState state(nullptr, &daq, nullptr);
  const StatisticSuffixes s = DiagramSuffixes(state);
  EXPECT_EQ(s.sum, "TOT");
  EXPECT_EQ(s.mean, "MEAN");
  EXPECT_EQ(s.std_dev, "STD");
}

}  // namespace
}  // namespace kordal::plot
