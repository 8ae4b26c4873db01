// The set-up brought in line after a clock or engine change, without windows: the minimum
// resolution and the abscissas after a new clock (the cases as one table), the conversion of
// blocks to a new grid (never a wrapped sample count), and the cylinders, TDC offsets and
// abscissas after a new engine, with the messages in their order.
#include "dialogs/configure_daq/setup_changes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "analysis/analysis_collection.h"
#include "analysis/engine_geometry.h"
#include "analysis/lookups.h"
#include "diagram/data_source.h"
#include "dialogs/configure_daq/abscissa_editing.h"
#include "dialogs/configure_daq/channel_add.h"
#include "dialogs/configure_daq/configure_daq_model.h"
#include "tests/daq/template_fixture.h"
#include "tests/dialogs/live_source_fixture.h"
#include "tests/support/abscissa_fixtures.h"

namespace {

constexpr const char* kAbscissaMessage = "Some channels' abscissas have been adjusted to suit the encoder resolution";
constexpr const char* kCylinderMessage =
    "Some channels' cylinder number or TDC offset have been modified to suit the new engine configuration";

class RecordedUi : public kordal::dialogs::SetupChangeUi {
 public:
  std::vector<std::string> boxes;
  void Warn(const std::string& text) override { boxes.push_back(text); }
  void Error(const std::string& text) override { boxes.push_back("error: " + text); }
};

class SetupChanges : public dialogs_test::LiveSourceTest {
 protected:
  void SetUp() override {
    LiveSourceTest::SetUp();
    ResetDAQConfig(&daq(), 0, "");
    daq().max_sample_rate = 250000;
    daq().engine.number_of_cylinders = 4;
    ASSERT_NO_FATAL_FAILURE(AddDAQChannels({"CYLPR1", "CYLPR2", "CYLPR3", "CYLPR4"}));
    Rebuild();
  }
  std::vector<std::vector<uint32_t>> AllBlocks() {
    std::vector<std::vector<uint32_t>> all;
    for (DAQChannel* c = daq().daq_channels; c != nullptr; c = c->next) all.push_back(Blocks(c->abscissa));
    return all;
  }
};

TEST_F(SetupChanges, TheClockCases) {
  struct Case {
    const char* what;
    uint32_t resolution, minimum;  // before
    uint8_t interpolate;
    uint32_t new_resolution, clock_type, rate;
    uint8_t new_interpolate;
    bool rebuilt;
    uint32_t minimum_after;
    bool abscissas_change;
  };
  const Case cases[] = {
      {"an interpolated wheel works at 7200", 60, 3600, 0, 60, CLOCK_CRANK_ANGLE, 0, 1, true, 7200, true},
      {"3600 -> 1000 at 7200", 3600, 7200, 0, 1000, CLOCK_CRANK_ANGLE, 0, 0, true, 4000, true},
      {"720 -> 360 only rebuilds the abscissas", 720, 7200, 0, 360, CLOCK_CRANK_ANGLE, 0, 0, true, 7200, false},
      {"14400 with a new 360 returns to 7200", 3600, 14400, 0, 360, CLOCK_CRANK_ANGLE, 0, 0, true, 7200, true},
      {"interpolation switched on at 7200 converts nothing", 3600, 7200, 0, 3600, CLOCK_CRANK_ANGLE, 0, 1, true, 7200,
       false},
      {"nothing changed", 3600, 7200, 0, 3600, CLOCK_CRANK_ANGLE, 0, 0, false, 7200, false},
  };
  for (const Case& c : cases) {
    FreeDAQConfig(&daq());
    SetUp();
    daq().encoder_resolution = c.resolution;
    daq().minimum_resolution = c.minimum;
    daq().clock_interpolate = c.interpolate;
    daq().clock_type = CLOCK_CRANK_ANGLE;
    Set_Crank_Resolution(source_.file, c.minimum);
    for (uint32_t j = 0; j < 4; ++j) {
      SetBlocks(&Channel(j)->abscissa, {{c.minimum, c.minimum / 360, 720}});  // -360 to +360 at 1 degree
      Channel(j)->samples_per_cycle = 720;
    }
    Rebuild();
    const kordal::dialogs::ClockSnapshot before = kordal::dialogs::SnapshotClock(daq());
    const auto blocks_before = AllBlocks();
    daq().encoder_resolution = c.new_resolution;  // as the clock page writes it
    daq().clock_type = c.clock_type;
    daq().time_sample_rate = c.rate;
    daq().clock_interpolate = c.new_interpolate;
    RecordedUi ui;
    EXPECT_EQ(kordal::dialogs::ApplyClockChange(&daq(), before, ui, nullptr, Gate()), c.rebuilt) << c.what;
    EXPECT_EQ(daq().minimum_resolution, c.minimum_after) << c.what;
    if (c.new_interpolate) {
      EXPECT_EQ(daq().interpolated_resolution, 7200u) << c.what;
    }
    EXPECT_EQ(AllBlocks() != blocks_before, c.abscissas_change) << c.what;
    EXPECT_EQ(daq().time_sample_rate != 0, c.rebuilt) << c.what << ": the rebuild takes the maximum rate";
    for (const std::string& box : ui.boxes) EXPECT_EQ(box, kAbscissaMessage) << c.what;
  }
}

TEST_F(SetupChanges, ATimeBasedRateSetsTheTimeResolutionAndLeavesTheAbscissas) {
  daq().clock_type = CLOCK_TIME;
  daq().encoder_resolution = 3600;
  Rebuild();
  daq().time_sample_rate = 250000;  // what the last rebuild stored
  const kordal::dialogs::ClockSnapshot before = kordal::dialogs::SnapshotClock(daq());
  const auto blocks_before = AllBlocks();
  daq().time_sample_rate = 100000;  // the clock page's rate
  daq().max_sample_rate = 100000;   // what the hardware allows: the rebuild keeps 0.01 ms
  RecordedUi ui;
  EXPECT_TRUE(kordal::dialogs::ApplyClockChange(&daq(), before, ui, nullptr, Gate()));
  EXPECT_DOUBLE_EQ(daq().time_resolution, 0.01);
  EXPECT_EQ(AllBlocks(), blocks_before);
  EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(SetupChanges, BlocksMoveToTheNewGridOnItsSteps) {
  daq().encoder_resolution = 1000;
  daq().minimum_resolution = 7200;
  EXPECT_EQ(kordal::dialogs::AbscissaSteps(4000, 1000), (std::vector<uint32_t>{4, 8, 16, 20, 32, 40, 80, 100, 160}));
  SetBlocks(&source_.file->channels[0].abscissa, {{1440, 2, 100}, {7200, 20, 720}});
  RecordedUi ui;
  EXPECT_FALSE(kordal::dialogs::ConvertAbscissaMinRes(&daq(), 1000, ui, nullptr));
  EXPECT_EQ(daq().minimum_resolution, 4000u);
  EXPECT_EQ(Get_Crank_Resolution(source_.file), 4000u);
  // 2 x 5/9 = 1 lies below every step: 4; 1440 x 5/9 = 800; 20 x 5/9 = 11 -> 8 at 4000; the
  // blocks run on to the end of the cycle (12000).
  EXPECT_EQ(Blocks(Channel(0)->abscissa), (std::vector<uint32_t>{800, 4, 800, 4000, 8, 1000}));
  EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(SetupChanges, ABlockTheNextOneOvertakesIsDroppedNotWrapped) {
  daq().minimum_resolution = 7200;
  // The first block's start rounds up past the second's: it keeps no samples.
  SetBlocks(&source_.file->channels[0].abscissa, {{7190, 1, 5}, {7195, 1, 100}});
  RecordedUi ui;
  EXPECT_TRUE(kordal::dialogs::ConvertAbscissaMinRes(&daq(), 360, ui, nullptr));
  const std::vector<uint32_t> blocks = Blocks(Channel(0)->abscissa);
  ASSERT_EQ(blocks.size(), 3u) << "one block left";
  EXPECT_LT(blocks[2], 21600u) << "no wrapped count";
  // A DAQ list longer than the live file: the extra channels are not walked.
  auto* extra = kordal::daq::NewRecord<DAQChannel>();
  ASSERT_TRUE(kordal::dialogs::SetNewDAQChannel(daq(), false, "EXTRA", extra));
  kordal::daq::AppendRecord(&daq().daq_channels, extra);
  const std::vector<uint32_t> extra_before = Blocks(extra->abscissa);
  source_.file->number_of_channels = 4;
  kordal::dialogs::ConvertAbscissaMinRes(&daq(), 360, ui, nullptr);
  EXPECT_EQ(Blocks(extra->abscissa), extra_before);
  // Without steps: the message, and every abscissa as it was.
  const auto before = AllBlocks();
  EXPECT_FALSE(kordal::dialogs::ConvertAbscissaMinRes(&daq(), 0, ui, nullptr));
  EXPECT_EQ(ui.boxes.back(), "error: Can't calculate any resolutions for the new encoder resolution");
  EXPECT_EQ(AllBlocks(), before);
}

TEST_F(SetupChanges, TheEngineCases) {
  struct Case {
    const char* what;
    uint32_t cylinders, strokes;
    int32_t firing_order;
    std::vector<uint32_t> channel_cylinders;  // before
    std::vector<float> offsets_before;
    uint32_t new_cylinders, new_strokes;
    int32_t new_firing_order;
    float bore;
    std::vector<uint32_t> cylinders_after;
    std::vector<float> offsets_after;
    std::vector<std::string> boxes;
    bool rebuilt;
    uint32_t block_resolution = 10;  // of every channel's one block from -360 degrees
  };
  const Case cases[] = {
      {"only the bore", 4, 4, -1, {1, 2, 3, 4}, {0, 0, 0, 0}, 4, 4, -1, 99.0f, {1, 2, 3, 4}, {0, 0, 0, 0}, {}, false},
      {"firing order 1-3-4-2", 4, 4, -1, {1, 3, 4, 2}, {0, 0, 0, 0}, 4, 4, 4, 86.0f, {1, 3, 4, 2},
       {0, 180, 360, 540}, {kCylinderMessage}, true},
      {"6 -> 4 cylinders", 6, 4, 10, {1, 5, 6, 2}, {0, 240, 360, 480}, 4, 4, 4, 86.0f, {1, 1, 1, 2},
       {0, 0, 0, 540}, {kCylinderMessage}, true},
      {"no firing order, 4 -> 2 strokes", 4, 4, -1, {1, 2, 3, 4}, {540, 720, 180, 0}, 4, 2, -1, 86.0f, {1, 2, 3, 4},
       {270, 360, 180, 0}, {kCylinderMessage}, true},
      {"a block off the steps as well: the abscissa message first", 4, 4, -1, {1, 2, 3, 4}, {540, 720, 180, 0}, 4, 2,
       -1, 86.0f, {1, 2, 3, 4}, {270, 360, 180, 0}, {kAbscissaMessage, kCylinderMessage}, true, 1},
  };
  for (const Case& c : cases) {
    FreeDAQConfig(&daq());
    SetUp();
    daq().engine.number_of_cylinders = c.cylinders;
    daq().engine.number_of_strokes = c.strokes;
    daq().engine.firing_order = static_cast<uint32_t>(c.firing_order);
    daq().encoder_resolution = 3600;  // steps of 2 samples and more
    for (uint32_t j = 0; j < 4; ++j) {
      Channel(j)->cylinder = c.channel_cylinders[j];
      Channel(j)->tdc_offset = c.offsets_before[j];
      SetBlocks(&Channel(j)->abscissa, {{7200, c.block_resolution, 7200 / c.block_resolution}});
    }
    Rebuild();
    const kordal::dialogs::EngineSnapshot before = kordal::dialogs::SnapshotEngine(daq());
    // What the engine dialog's OK leaves in the live file.
    Copy_EngineData(&daq().engine, &source_.file->engine);
    source_.file->engine.number_of_cylinders = c.new_cylinders;
    source_.file->engine.number_of_strokes = c.new_strokes;
    source_.file->engine.firing_order = static_cast<uint32_t>(c.new_firing_order);
    source_.file->engine.bore = c.bore;
    RecordedUi ui;
    daq().time_sample_rate = 0;
    EXPECT_EQ(kordal::dialogs::ApplyEngineChange(&daq(), before, ui, nullptr, Gate()), c.rebuilt) << c.what;
    EXPECT_EQ(daq().engine.bore, c.bore) << c.what << ": the set-up takes the live file's engine";
    EXPECT_EQ(daq().engine.number_of_strokes, c.new_strokes);
    for (uint32_t j = 0; j < 4; ++j) {
      EXPECT_EQ(Channel(j)->cylinder, c.cylinders_after[j]) << c.what << " channel " << j;
      EXPECT_FLOAT_EQ(Channel(j)->tdc_offset, c.offsets_after[j]) << c.what << " channel " << j;
    }
    EXPECT_EQ(ui.boxes, c.boxes) << c.what;
    EXPECT_EQ(daq().time_sample_rate != 0, c.rebuilt) << c.what;
  }
}

TEST_F(SetupChanges, AStrokeChangeScalesTheBlocksAndTheCylinderCountAloneLeavesThem) {
  daq().encoder_resolution = 7200;  // every resolution is a step
  SetBlocks(&Channel(0)->abscissa, {{7201, 1, 1441}});
  const kordal::dialogs::EngineSnapshot four = kordal::dialogs::SnapshotEngine(daq());
  source_.file->engine.number_of_strokes = 2;
  RecordedUi ui;
  kordal::dialogs::ApplyEngineChange(&daq(), four, ui, nullptr, Gate());
  // Halved rounding up (3601, 721), then rebuilt on the two-stroke cycle's grid.
  EXPECT_EQ(Channel(0)->abscissa.start[0], 3601u);

  // The cylinder count alone: segments and offsets again, the abscissas stay.
  const auto before = AllBlocks();
  const kordal::dialogs::EngineSnapshot two = kordal::dialogs::SnapshotEngine(daq());
  source_.file->engine.number_of_cylinders = 2;
  kordal::dialogs::ApplyEngineChange(&daq(), two, ui, nullptr, Gate());
  EXPECT_EQ(AllBlocks(), before);
}

}  // namespace
