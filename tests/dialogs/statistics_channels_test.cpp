// The statistics channels of the Select Channels dialog without its window: the codes each
// statistics command requests, when a request is refused, how a statistic of each kind of
// entry is named, and the plot that carries its code.
#include "dialogs/select_channels/statistics_channels.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "analysis/analysis_type_ids.h"
#include "dialogs/select_channels/available_channels.h"
#include "source_fixture.h"

namespace {

using namespace kordal::dialogs;
using namespace select_channels_test;

const char* const kStatisticNames[] = {"SUM", "AVG", "MIN", "MAX", "SD", "COV", "LNV", "KUR", "SKW", "RNG", "DIFF"};

TEST(StatisticCommands, EachCommandRequestsItsCodesInOrder) {
  const std::map<int, std::vector<int32_t>> expected = {
      {239, {2, 4, 3, 10, 5, 6, 7, 9, 8}},
      {240, {2}},
      {241, {4}},
      {242, {3}},
      {243, {5}},
      {244, {6}},
      {245, {7}},
      {246, {9}},
      {247, {8}},
      {248, {10}},
      {249, {42, 44, 43, 50, 45, 65, 46, 66, 47, 49, 69, 48, 68}},
      {250, {42}},
      {251, {44}},
      {252, {43}},
      {253, {45}},
      {254, {65}},
      {255, {46}},
      {256, {66}},
      {257, {47}},
      {258, {49}},
      {259, {69}},
      {260, {48}},
      {261, {68}},
      {262, {50}},
      {263, {21, 22, 24, 23, 30, 25, 26, 27, 29, 28}},
      {264, {22}},
      {265, {24}},
      {266, {23}},
      {267, {25}},
      {268, {26}},
      {269, {27}},
      {270, {29}},
      {271, {28}},
      {272, {30}},
      {273, {21}},
      {274, {102, 104, 103, 105, 106, 107, 109, 108, 110}},
      {275, {102}},
      {276, {104}},
      {277, {103}},
      {278, {105}},
      {279, {106}},
      {280, {107}},
      {281, {109}},
      {282, {108}},
      {283, {110}},
      {284, {81, 82, 84, 83, 85}},
      {285, {81}},
      {286, {82}},
      {287, {84}},
      {288, {83}},
      {289, {85}},
  };
  for (int id = 230; id <= 295; ++id) {
    const auto codes = StatisticCodesOfCommand(id);
    const auto found = expected.find(id);
    const std::vector<int32_t> wanted = found == expected.end() ? std::vector<int32_t>{} : found->second;
    EXPECT_EQ(std::vector<int32_t>(codes.begin(), codes.end()), wanted) << id;
  }
}

TEST(StatisticRequests, RefusedByTheModeAndTheEntry) {
  struct Case {
    int mode;
    size_t listed;
    bool allowed;
  };
  const Case modes[] = {{1, 0, true},   {2, 5, true},   {9, 0, true},   {9, 1, false},
                        {17, 0, false}, {25, 0, false}, {18, 3, false}, {4, 2, true}};
  for (const Case& c : modes) EXPECT_EQ(StatisticsAllowed(c.mode, c.listed), c.allowed) << c.mode << " " << c.listed;

  struct Fit {
    int32_t code;
    uint32_t abscissa;
    bool fits;
  };
  const Fit fits[] = {{81, ABSCISSA_CRANKANGLE, true},  {85, ABSCISSA_CRANKANGLE, true},
                      {2, ABSCISSA_CRANKANGLE, false},  {86, ABSCISSA_CRANKANGLE, false},
                      {80, ABSCISSA_CRANKANGLE, false}, {81, ABSCISSA_CYCLE, false},
                      {85, ABSCISSA_TIME, false},       {2, ABSCISSA_CYCLE, true},
                      {110, ABSCISSA_CYCLE, true},      {2, ABSCISSA_TIME, true}};
  for (const Fit& c : fits) EXPECT_EQ(StatisticFitsEntry(c.code, c.abscissa), c.fits) << c.code << " " << c.abscissa;
}

TEST(StatisticRequests, TheLastSelectedRowIsTaken) {
  const bool o = true, _ = false;
  EXPECT_EQ(LastSelectedRow({_, o, _, o, _}), 3u);
  EXPECT_EQ(LastSelectedRow({o}), 0u);
  EXPECT_EQ(LastSelectedRow({_, _}), std::nullopt);
  EXPECT_EQ(LastSelectedRow({}), std::nullopt);
}

class StatisticNames : public ::testing::Test {
 protected:
  void SetUp() override {
    Free_Analysis_Types();
    Initialise_Analysis_Types();
  }
  void TearDown() override { Free_Analysis_Types(); }

  // A registered type's short name and description.
  static std::string Type(uint32_t type) { return Get_Analysis_Type_Short_Name(type); }
  static std::string Described(uint32_t type) { return Get_Analysis_Type_Description(type); }
};

struct Named {
  std::string name;
  std::string description;
  std::string units;
  bool operator==(const Named&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Named& n) {
  return out << '{' << n.name << " | " << n.description << " | " << n.units << '}';
}

Named Name(const AvailableChannel& entry, int32_t code, int32_t units = 1, const char* const* names = kStatisticNames) {
  const auto texts = StatisticTextsFor(entry, code, names, units);
  if (!texts) return {"refused", "", ""};
  return {texts->name.utf8_string(), texts->description.utf8_string(), texts->units.utf8_string()};
}

TEST_F(StatisticNames, PerCycleResultsByGroup) {
  const uint32_t imep = AnalysisType::GROSS_IMEP;
  const AvailableChannel entry = AvailableRow(PLOT_ANALYSIS, 1, ABSCISSA_CYCLE, imep, "IMEP2");
  const std::string t = Type(imep), d = Described(imep);
  struct Case {
    int32_t code;
    int32_t units;
    Named named;
  };
  const Case cases[] = {
      // Cylinder statistics: the entry's own texts.
      {2, 1, {"IMEP2AVG", "row description (Mean)", "row units"}},
      {3, 1, {"IMEP2MAX", "row description (Maximum)", "row units"}},
      {4, 1, {"IMEP2MIN", "row description (Minimum)", "row units"}},
      {6, 2, {"IMEP2COV", "row description (CoV)", "%"}},
      {9, 2, {"IMEP2KUR", "row description (Kurtosis)", "-"}},
      // Cycle statistics: the type's texts.
      {26, 2, {t + "CCOV", d + " (Cycle CoV)", "%"}},
      {26, 1, {t + "CCOV", d + " (Cycle CoV)", "-"}},
      {26, 0, {t + "CCOV", d + " (Cycle CoV)", "-"}},
      {27, 2, {t + "CLNV", d + " (Cycle LNV)", "%"}},
      {28, 2, {t + "CSKW", d + " (Cycle Skewness)", "-"}},
      {29, 2, {t + "CKUR", d + " (Cycle Kurtosis)", "-"}},
      {21, 1, {t + "CSUM", d + " (Cycle Sum)", "row units"}},
      {101, 1, {t + "CSUM", d + " (Cycle Sum)", "row units"}},
      // Engine statistics over the engine or the cylinder mean.
      {42, 1, {t + "AVG", d + " (Engine Mean)", "row units"}},
      {50, 1, {t + "RNG", d + " (Engine Range)", "row units"}},
      {45, 1, {t + "EMSD", d + " (Engine Std Dev, Engine Mean)", "row units"}},
      {65, 1, {t + "CMSD", d + " (Engine Std Dev, Cylinder Mean)", "row units"}},
      {46, 2, {t + "EMCOV", d + " (Engine CoV, Engine Mean)", "%"}},
      {68, 2, {t + "CMSKW", d + " (Engine Skewness, Cylinder Mean)", "-"}},
      {47, 2, {t + "LNV", d + " (Engine LNV)", "%"}},
      {67, 2, {t + "LNV", d + " (Engine LNV)", "%"}},
      // Cycle-sum statistics.
      {103, 1, {t + "CSUMMAX", d + " (Cycle Sum Maximum)", "row units"}},
      {106, 2, {t + "CSUMCOV", d + " (Cycle Sum CoV)", "%"}},
      {109, 2, {t + "CSUMKUR", d + " (Cycle Sum Kurtosis)", "-"}},
      // Codes no row names are named like the mean.
      {15, 2, {"IMEP2AVG", "row description (Mean)", "row units"}},
      {40, 2, {"IMEP2AVG", "row description (Mean)", "row units"}},
      {100, 2, {"IMEP2AVG", "row description (Mean)", "row units"}},
      // A crank-angle code on a per-cycle entry: nothing.
      {81, 1, {"refused", "", ""}},
      {85, 1, {"refused", "", ""}},
  };
  for (const Case& c : cases) EXPECT_EQ(Name(entry, c.code, c.units), c.named) << c.code << " " << c.units;
}

TEST_F(StatisticNames, RawChannelsGeometryAndCrankAngleEntries) {
  const AvailableChannel raw_cycle = AvailableRow(PLOT_DATA, 0, ABSCISSA_CYCLE, CHANNEL_UNKNOWN, "TORQUE");
  const AvailableChannel raw_angle = AvailableRow(PLOT_DATA, 0, ABSCISSA_CRANKANGLE, CHANNEL_CYLPR, "CYL1");
  const AvailableChannel result_angle = AvailableRow(PLOT_ANALYSIS, 0, ABSCISSA_CRANKANGLE, AnalysisType::MFB, "MFB1");
  const AvailableChannel volume = AvailableRow(PLOT_ABSCISSA, 0, ABSCISSA_CRANKANGLE, CALC_VOLUME, "VOL1");
  const std::string mfb = Type(AnalysisType::MFB), mfb_described = Described(AnalysisType::MFB);
  struct Case {
    const AvailableChannel* entry;
    int32_t code;
    Named named;
  };
  const Case cases[] = {
      // A raw per-cycle channel stands in for its type up to code 70; above, the mean.
      {&raw_cycle, 22, {"TORQUECAVG", "row description (Cycle Mean)", "row units"}},
      {&raw_cycle, 66, {"TORQUECMCOV", "row description (Engine CoV, Cylinder Mean)", "-"}},
      {&raw_cycle, 101, {"TORQUEAVG", "row description (Mean)", "row units"}},
      {&raw_cycle, 102, {"TORQUEAVG", "row description (Mean)", "row units"}},
      {&raw_cycle, 110, {"TORQUEAVG", "row description (Mean)", "row units"}},
      // Crank-angle statistics: the result's type texts, the others' own.
      {&raw_angle, 81, {"CYL1SUM", "row description (Sum)", "row units"}},
      {&raw_angle, 84, {"CYL1MIN", "row description (Minimum)", "row units"}},
      {&raw_angle, 85, {"CYL1SD", "row description (Std Dev)", "row units"}},
      {&result_angle, 82, {mfb + "AVG", mfb_described + " (Mean)", "row units"}},
      {&result_angle, 83, {mfb + "MAX", mfb_described + " (Maximum)", "row units"}},
      {&volume, 81, {"VOL1SUM", "row description (Sum)", "row units"}},
      // Any other code on a crank-angle entry: nothing.
      {&raw_angle, 2, {"refused", "", ""}},
      {&result_angle, 26, {"refused", "", ""}},
  };
  for (const Case& c : cases) EXPECT_EQ(Name(*c.entry, c.code), c.named) << c.entry->name << " " << c.code;
}

TEST_F(StatisticNames, EntriesTheRulesDoNotCoverAreUnknown) {
  const Named unknown{"UNKNOWN", "Invalid Channel", "row units"};
  const AvailableChannel entries[] = {
      AvailableRow(PLOT_ANALYSIS, 0, ABSCISSA_CYCLE, Number_Of_Analysis_Types(), "X"),
      AvailableRow(PLOT_ANALYSIS, 0, ABSCISSA_CRANKANGLE, Number_Of_Analysis_Types() + 5, "X"),
      AvailableRow(PLOT_ANALYSIS, 0, ABSCISSA_TIME, AnalysisType::GROSS_IMEP, "X"),
      AvailableRow(PLOT_PARAMETER, 0, ABSCISSA_CYCLE, 3, "BORE"),
      AvailableRow(PLOT_ABSCISSA, 0, ABSCISSA_CYCLE, CALC_VOLUME, "VOL1"),
      AvailableRow(PLOT_DATA, 0, ABSCISSA_TIME, CHANNEL_UNKNOWN, "SPEED"),
      AvailableRow(PLOT_DATA, 0, ABSCISSA_FREQUENCY, CHANNEL_UNKNOWN, "FFT"),
  };
  for (const AvailableChannel& entry : entries) {
    const int32_t code = entry.abscissa == ABSCISSA_CRANKANGLE ? 82 : 26;
    EXPECT_EQ(Name(entry, code, 2), unknown) << entry.name << " " << entry.data_source_type;
  }
}

TEST_F(StatisticNames, NamesTableTextLimitsAndCharacters) {
  const AvailableChannel entry = AvailableRow(PLOT_ANALYSIS, 0, ABSCISSA_CYCLE, AnalysisType::GROSS_IMEP, "IMEP1");
  const std::string t = Type(AnalysisType::GROSS_IMEP);
  // Another table renames; a name is read to five bytes with or without its terminator, and
  // never to the middle of a character.
  const char unterminated[5] = {'M', 'E', 'A', 'N', 'S'};
  const char* const names[] = {"TOT", unterminated, "LO", "HI", "SIGMA", "VAR\xC3\xA9x", "LNV", "KU", "SK", "R", "D"};
  EXPECT_EQ(Name(entry, 2, 1, names).name, "IMEP1MEANS");
  EXPECT_EQ(Name(entry, 103, 1, names).name, t + "CTOTHI");
  EXPECT_EQ(Name(entry, 25, 1, names).name, t + "CSIGMA");
  EXPECT_EQ(Name(entry, 6, 1, names).name, "IMEP1VAR\xC3\xA9");
  const char* const split[] = {"SUM", "AVG", "MIN", "MAX", "SD", "ABCD\xC3\xA9", "LNV", "KUR", "SKW", "RNG", "DIFF"};
  EXPECT_EQ(Name(entry, 6, 1, split).name, "IMEP1ABCD");
  const char* const missing[11] = {};
  EXPECT_EQ(Name(entry, 2, 1, missing).name, "IMEP1");
  EXPECT_EQ(Name(entry, 2, 1, nullptr).name, "IMEP1");

  // Units reduced to ASCII and cut to nine characters; names cut to 63 characters and
  // descriptions to 255, on whole characters.
  AvailableChannel odd = entry;
  odd.units = wxString::FromUTF8(
      "\xC2\xB0"
      "CA after TDC");
  odd.name = wxString('n', 60) + wxString::FromUTF8("\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC");
  odd.description = wxString('d', 250) + wxString::FromUTF8("\xC3\xA9\xC3\xA9\xC3\xA9");
  const Named long_texts = Name(odd, 3);
  EXPECT_EQ(long_texts.units, "_CA after");
  EXPECT_EQ(long_texts.name, std::string(60, 'n') + "\xC3\xBC\xC3\xBC\xC3\xBC");
  EXPECT_EQ(long_texts.description, std::string(250, 'd') + "\xC3\xA9\xC3\xA9\xC3\xA9 (");
  EXPECT_EQ(Name(odd, 6, 2).units, "%");
}

TEST(StatisticSource, TheDisplayNameInAscii) {
  DataSource source;
  source.display_name = std::string(70, 'x');
  EXPECT_EQ(StatisticSourceColumn(&source), std::string(63, 'x'));
  source.display_name =
      "Motor\xC2\xB0"
      "1 \xE2\x82\xAC.ifl";
  EXPECT_EQ(StatisticSourceColumn(&source), "Motor_1 _.ifl");
  EXPECT_EQ(StatisticSourceColumn(nullptr), "");
  EXPECT_EQ(AsciiText(wxString::FromUTF8("a\xC3\xA9"
                                         "bc"),
                      3),
            "a_b");
}

class StatisticPlots : public AnalysedEngineTest {
 protected:
  static std::string Type(uint32_t type) { return Get_Analysis_Type_Short_Name(type); }
};

TEST_F(StatisticPlots, ThePlotCarriesTheCodeAndKeepsTheComposedTexts) {
  using AnalysisType::GROSS_IMEP;
  AvailableChannel entry = AvailableRow(PLOT_ANALYSIS, 1, ABSCISSA_CYCLE, GROSS_IMEP, "IMEP2", source());
  entry.icon = 3;
  const auto texts = StatisticTextsFor(entry, 26, kStatisticNames, 2);
  ASSERT_TRUE(texts);
  entry.name = texts->name;
  entry.description = texts->description;
  entry.units = texts->units;
  PlotData* plot = AppendPlotFor(&plots_, entry, PlotRequest{26, std::nullopt});
  ASSERT_NE(plot, nullptr);
  EXPECT_EQ(plot->statistic, 26);
  EXPECT_EQ(plot->status, STATUS_OK);
  EXPECT_EQ(plot->data_source, source());
  const PlotAxis& y = *plot->y_axis;
  EXPECT_EQ(y.name, Type(GROSS_IMEP) + "CCOV");
  EXPECT_EQ(y.description, std::string(Get_Analysis_Type_Description(GROSS_IMEP)) + " (Cycle CoV)");
  EXPECT_EQ(y.units, "%");
  EXPECT_EQ(y.title, y.name + " [%]");
  EXPECT_EQ(y.analysis_type, GROSS_IMEP);
  EXPECT_EQ(y.abscissa_kind, ABSCISSA_CYCLE);
  EXPECT_EQ(y.icon, 3u);
  EXPECT_EQ(plot->label, y.name);
}

}  // namespace
