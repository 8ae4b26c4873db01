// The dyno panel's computed values: the worked test-bed case, an independent single-precision
// recomputation (tests/app/data/dyno_values_reference.py), engine variants, defaults and the
// texts shown for values that are zero, negative or not finite.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/abscissa.h"
#include "analysis/analysis_settings.h"
#include "analysis/analysis_type_ids.h"
#include "analysis/filedata.h"
#include "app/mdi/dyno_values.h"
#include "tests/support/build_paths.h"

namespace kordal::app {
namespace {

constexpr double kPi = 3.14159265358979323846;

EngineData Engine(uint32_t cylinders, uint32_t strokes, float swept_volume) {
  EngineData engine{};
  engine.number_of_cylinders = cylinders;
  engine.number_of_strokes = strokes;
  engine.swept_volume = swept_volume;
  return engine;
}

DynoReadings WorkedReadings() {
  DynoReadings r;
  const float values[] = {2000, 300, 15, 40, 5, 2000, 0, 1000, 40, 300, 40, 2000};
  for (std::size_t i = 0; i < kDynoChannelCount; ++i) r[i] = values[i];
  return r;
}

std::vector<std::string> Texts(const DynoTexts& texts) {
  std::vector<std::string> out;
  for (const wxString& t : texts) out.push_back(t.ToStdString());
  return out;
}

TEST(DynoValues, WorkedCaseReadsTheTestBedFigures) {
  const DynoTexts texts = ComputeDynoTexts(kDynoStatusRunning, WorkedReadings(), Engine(4, 4, 500000));
  const std::vector<std::string> expected = {"2000",  "300",  "63",    "84", "221",   "40.0", "5.0", "2000",
                                             "14.64", "18.8", "300.0", "36", "232.9", "15.0", "112"};
  EXPECT_EQ(Texts(texts), expected);
}

TEST(DynoValues, MatchesIndependentSinglePrecisionRecomputation) {
  std::ifstream in(std::string(KORDAL_SOURCE_DIR) + "/tests/app/data/dyno_values_reference.txt");
  ASSERT_TRUE(in) << "reference table missing";
  std::string line;
  int cases = 0;
  while (std::getline(in, line)) {
    std::vector<std::string> cells;
    std::stringstream cells_in(line);
    for (std::string cell; std::getline(cells_in, cell, '\t');) cells.push_back(cell);
    ASSERT_EQ(cells.size(), 4 + kDynoChannelCount + kDynoValueCount) << line;
    const EngineData engine = Engine(std::stoul(cells[1]), std::stoul(cells[2]), std::stof(cells[3]));
    DynoReadings readings;
    for (std::size_t i = 0; i < kDynoChannelCount; ++i) {
      if (cells[4 + i] != "none") readings[i] = std::stof(cells[4 + i]);
    }
    const std::vector<std::string> expected(cells.begin() + 4 + kDynoChannelCount, cells.end());
    EXPECT_EQ(Texts(ComputeDynoTexts(kDynoStatusRunning, readings, engine)), expected) << cells[0];
    ++cases;
  }
  EXPECT_GT(cases, 0);
}

// Fuel flow scales with the working cycles per second, so it tells the firing frequency apart.
TEST(DynoValues, StrokesSetFiringFrequencyAndBmep) {
  const DynoValues four = ComputeDynoValues(WorkedReadings(), Engine(4, 4, 500000));
  struct Case {
    uint32_t strokes;
    double fuel_factor;  // against the four-stroke engine
  };
  for (const Case& c : {Case{2, 2.0}, Case{3, 2.0}}) {
    SCOPED_TRACE(c.strokes);
    const DynoValues v = ComputeDynoValues(WorkedReadings(), Engine(4, c.strokes, 500000));
    EXPECT_NEAR(v[8], four[8] * c.fuel_factor, 1e-4);
    // BMEP = s pi T / V_d x 1e-5 with the stored strokes, V_d = 0.002 m3.
    EXPECT_NEAR(v[9], c.strokes * kPi * 300.0 / 0.002 * 1e-5, 1e-4);
  }
  EXPECT_NEAR(four[9], 4 * kPi * 300.0 / 0.002 * 1e-5, 1e-4);
}

double VolumetricEfficiency(double air_temperature) {
  const double rho_air = 200.0 * 1000.0 / 287.0 / (air_temperature + 273.15);
  const double theoretical = rho_air * 0.002 * (2000.0 / 120.0);
  return 300.0 / 3600.0 / theoretical * 100.0;
}

TEST(DynoValues, AirTemperatureDefaultsAndIsClamped) {
  struct Case {
    std::optional<float> reading;
    double used;
  };
  for (const Case& c : {Case{std::nullopt, 25.0}, Case{-50.0f, -40.0}, Case{-40.0f, -40.0}, Case{40.0f, 40.0}}) {
    DynoReadings r = WorkedReadings();
    r[kDynoAirTemperature] = c.reading;
    const DynoValues v = ComputeDynoValues(r, Engine(4, 4, 500000));
    EXPECT_NEAR(v[14], VolumetricEfficiency(c.used), 1e-3) << c.used;
  }
}

TEST(DynoValues, NoSpeedOrTorqueGivesNoPowerAndNoConsumption) {
  for (DynoChannel zeroed : {kDynoSpeed, kDynoTorque}) {
    DynoReadings r = WorkedReadings();
    r[zeroed] = 0.0f;
    const DynoTexts texts = ComputeDynoTexts(kDynoStatusRunning, r, Engine(4, 4, 500000));
    EXPECT_EQ(texts[2], "0") << zeroed;
    EXPECT_EQ(texts[3], "0") << zeroed;
    EXPECT_EQ(texts[12], "0.0") << zeroed;
  }
}

TEST(DynoValues, RailAtBackPressureGivesNoFuelFlow) {
  DynoReadings r = WorkedReadings();
  r[kDynoFuelPressure] = 10.0f;
  const DynoTexts texts = ComputeDynoTexts(kDynoStatusRunning, r, Engine(4, 4, 500000));
  EXPECT_EQ(texts[8], "0.0");
  EXPECT_EQ(texts[11], "0");
  EXPECT_EQ(texts[12], "0.0");
}

// A rail below the back pressure (or no rail channel) has no real injector flow, and an engine
// record without a swept volume no BMEP: those show "-" instead of printf's "nan" or "inf".
TEST(DynoValues, ValuesWithoutRealResultShowDash) {
  for (std::optional<float> rail : {std::optional<float>{}, std::optional<float>{9.5f}}) {
    DynoReadings r = WorkedReadings();
    r[kDynoFuelPressure] = rail;
    const DynoTexts texts = ComputeDynoTexts(kDynoStatusRunning, r, Engine(4, 4, 500000));
    EXPECT_EQ(texts[8], "-");
    EXPECT_EQ(texts[11], "-");
    EXPECT_EQ(texts[12], "-");
    EXPECT_EQ(texts[9], "18.8");  // unrelated values stay
  }
  const DynoTexts no_volume = ComputeDynoTexts(kDynoStatusRunning, WorkedReadings(), Engine(4, 4, 0.0f));
  EXPECT_EQ(no_volume[9], "-");
  EXPECT_EQ(no_volume[14], "0");  // no theoretical air flow: it shows itself
}

TEST(DynoValues, TextsFollowPrintfThenNumberTidying) {
  struct Case {
    std::size_t row;
    float value;
    const char* text;
  };
  const Case cases[] = {
      {0, -0.3f, "-0"},      // integer texts are left as printf gives them
      {5, -0.03f, "0.0"},    // "-0.0" is tidied
      {8, 1.5f, "1.5"},      // trailing zero dropped, one digit kept
      {8, 2.0f, "2.0"},      //
      {0, NAN, "-"},         //
      {9, INFINITY, "-"},    //
      {12, -INFINITY, "-"},  //
  };
  for (const Case& c : cases) {
    DynoValues values{};
    values[c.row] = c.value;
    EXPECT_EQ(FormatDynoValues(values)[c.row], c.text) << c.row << " " << c.value;
  }
}

TEST(DynoValues, NotRunningBlanksEveryText) {
  for (uint32_t status : {0u, 1u, 2u, 4u, 5u}) {
    for (const wxString& text : ComputeDynoTexts(status, WorkedReadings(), Engine(4, 4, 500000))) {
      EXPECT_TRUE(text.empty()) << status;
    }
    EXPECT_EQ(DynoCycleSlot(status, 7), 0u) << status;
  }
}

TEST(DynoValues, SlotIsTheNewestCompleteCycle) {
  EXPECT_EQ(DynoCycleSlot(kDynoStatusRunning, 0), 0u);
  EXPECT_EQ(DynoCycleSlot(kDynoStatusRunning, 1), 0u);
  EXPECT_EQ(DynoCycleSlot(kDynoStatusRunning, 10), 9u);
}

TEST(DynoValues, BufferShortOfTheSlotCountsAsMissing) {
  const float buffer[] = {1.0f, 2.0f, 3.0f};
  EXPECT_EQ(DynoBufferValue(buffer, 3, 2), 3.0f);
  EXPECT_EQ(DynoBufferValue(buffer, 3, 3), std::nullopt);
  EXPECT_EQ(DynoBufferValue(buffer, 0, 0), std::nullopt);
  EXPECT_EQ(DynoBufferValue(nullptr, 3, 0), std::nullopt);

  // A short air-temperature buffer reads as the 25 C default, not as memory past its end.
  DynoReadings r = WorkedReadings();
  r[kDynoAirTemperature] = DynoBufferValue(buffer, 3, 5);
  EXPECT_NEAR(ComputeDynoValues(r, Engine(4, 4, 500000))[14], VolumetricEfficiency(25.0), 1e-3);
}

// A live data file of four cycles with one value per cycle in every test-bed channel, the
// cylinder pressure analysed with a net IMEP result.
class DynoFile : public ::testing::Test {
 protected:
  static constexpr uint32_t kCycles = 4;

  void SetUp() override {
    const std::size_t count = kDynoChannelCount;
    channels_.resize(count);
    buffers_.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
      Copy_Bounded_Text(channels_[i].name, sizeof channels_[i].name, kDynoChannelNames[i]);
      channels_[i].abscissa.type = ABSCISSA_CYCLE;
      channels_[i].samples_per_cycle = kCycles;  // one value a cycle
      for (uint32_t c = 0; c < kCycles; ++c) buffers_[i].push_back(100.0f * static_cast<float>(i) + c);
      channels_[i].data = buffers_[i].data();
    }
    file_.channels = channels_.data();
    file_.number_of_channels = static_cast<uint32_t>(count);
    file_.number_of_cycles = kCycles;

    results_.resize(AnalysisType::NET_IMEP + 1);
    imep_ = {15.0f, 16.0f, 17.0f, 18.0f};
    results_[AnalysisType::NET_IMEP].data = imep_.data();
    results_[AnalysisType::NET_IMEP].samples_per_cycle = 1;
    config_.channel = kDynoImep;
    config_.cycles = kCycles;
    config_.results = results_.data();
    config_.number_of_types = static_cast<uint32_t>(results_.size());
    collection_.configs = &config_;
    collection_.number_of_configs = 1;
  }

  FileData file_{};
  std::vector<ChannelData> channels_;
  std::vector<std::vector<float>> buffers_;
  AnalysisConfig config_{};
  std::vector<ChannelData> results_;
  std::vector<float> imep_;
  AnalysisCollection collection_{};
};

TEST_F(DynoFile, ReadsEveryChannelAtTheSlotAndImepFromItsResult) {
  Copy_Bounded_Text(channels_[kDynoSpeed].name, sizeof channels_[kDynoSpeed].name, "dyno_speed");  // any case
  const DynoReadings r = ReadDynoChannels(&file_, &collection_, 2);
  for (std::size_t i = 0; i < kDynoChannelCount; ++i) {
    const float expected = i == kDynoImep ? 17.0f : 100.0f * static_cast<float>(i) + 2.0f;
    EXPECT_EQ(r[i], expected) << kDynoChannelNames[i];
  }
}

TEST_F(DynoFile, ChannelsWithoutDataForTheSlotCountAsMissing) {
  channels_[kDynoAirTemperature].data = nullptr;
  Copy_Bounded_Text(channels_[kDynoTorque].name, sizeof channels_[kDynoTorque].name, "TORQUE_2");
  EXPECT_EQ(ReadDynoChannels(&file_, &collection_, 1)[kDynoAirTemperature], std::nullopt);
  EXPECT_EQ(ReadDynoChannels(&file_, &collection_, 1)[kDynoTorque], std::nullopt);
  for (const std::optional<float>& reading : ReadDynoChannels(&file_, &collection_, kCycles)) {
    EXPECT_EQ(reading, std::nullopt);  // past every buffer's end
  }
  for (const std::optional<float>& reading : ReadDynoChannels(nullptr, &collection_, 0)) {
    EXPECT_EQ(reading, std::nullopt);
  }
}

TEST_F(DynoFile, BufferLengthFollowsTheChannelKind) {
  // A per-cycle channel holds one value a cycle, not a cycle's samples for every cycle.
  channels_[kDynoSpeed].samples_per_cycle = 2;
  EXPECT_EQ(ReadDynoChannels(&file_, &collection_, 1)[kDynoSpeed], 1.0f);
  EXPECT_EQ(ReadDynoChannels(&file_, &collection_, 2)[kDynoSpeed], std::nullopt);
  // Over crank angle a cycle's samples follow each other for every cycle.
  channels_[kDynoSpeed].abscissa.type = ABSCISSA_CRANKANGLE;
  channels_[kDynoSpeed].samples_per_cycle = 1;
  EXPECT_EQ(ReadDynoChannels(&file_, &collection_, 3)[kDynoSpeed], 3.0f);
  EXPECT_EQ(ReadDynoChannels(&file_, &collection_, 4)[kDynoSpeed], std::nullopt);
}

TEST_F(DynoFile, CylinderPressureWithoutNetImepCountsAsMissing) {
  EXPECT_EQ(ReadDynoChannels(&file_, nullptr, 0)[kDynoImep], std::nullopt);
  config_.number_of_types = AnalysisType::NET_IMEP;  // result record not registered
  EXPECT_EQ(ReadDynoChannels(&file_, &collection_, 0)[kDynoImep], std::nullopt);
  config_.number_of_types = static_cast<uint32_t>(results_.size());
  config_.channel = kDynoSpeed;  // the analysis belongs to another channel
  EXPECT_EQ(ReadDynoChannels(&file_, &collection_, 0)[kDynoImep], std::nullopt);
}

}  // namespace
}  // namespace kordal::app
