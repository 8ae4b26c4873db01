// The Correct TDC dialog's rules without windows: the channels offered, the read-out, the
// preview copy and its plot lists, and OK's shift of every crank-angle channel.
#include "dialogs/correct_tdc_model.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "analysis/analysis_type_ids.h"
#include "analysis/filedata.h"
#include "daq/daq_structure.h"
#include "diagram/data_source.h"
#include "diagram/plot_list.h"
#include "tests/support/channel_fixtures.h"

using namespace kordal::dialogs;

namespace {

// One data source of a four-stroke file of crank-angle channels P1, P2, ... (sample j of
// cycle c holds 1000 c + j, one sample a degree) without offset correction.
class CorrectTDCModelTest : public ::testing::Test {
 protected:
  void Make(uint32_t cycles, const std::vector<uint32_t>& types) {
    file_ = CrankFile(cycles, static_cast<uint32_t>(types.size()));
    for (size_t i = 0; i < types.size(); ++i) {
      file_->channels[i].type = types[i];
      file_->channels[i].offset_config.type = 0;
      file_->channels[i].cylinder = 1;
    }
    source_.file = file_.get();
    source_.display_name = "Run 1";
    source_.saved = 1;
  }
  float Sample(uint32_t channel, uint32_t cycle, uint32_t j) const {
    const ChannelData& c = file_->channels[channel];
    return c.data[cycle * c.samples_per_cycle + j];
  }
  std::vector<float> Samples(uint32_t channel) const {
    const ChannelData& c = file_->channels[channel];
    return {c.data, c.data + c.samples_per_cycle * file_->number_of_cycles};
  }

  FilePtr file_;
  DataSource source_;
};

TEST_F(CorrectTDCModelTest, OpensOnTheFirstCylinderPressureChannelWithItsOffset) {
  struct Case {
    float tdc;
    const char* shown;
  };
  for (const Case& c : {Case{1.25f, "1.25"}, Case{0.0f, "0.0"}, Case{-0.0f, "0.0"}, Case{12.5f, "12.5"}}) {
    Make(2, {CHANNEL_NEEDLELIFT, CHANNEL_CYLPR, CHANNEL_CYLPR});
    file_->channels[1].tdc_offset = c.tdc;
    CorrectTDCModel model(&source_, nullptr);
    ASSERT_EQ(model.Channels().size(), 2u);
    EXPECT_EQ(model.Channels()[0].name, "P2");
    EXPECT_EQ(model.Channels()[1].index, 2u);
    EXPECT_EQ(model.CurrentChannel(), 1u);
    EXPECT_EQ(model.OffsetText(), c.shown);
  }
}

TEST_F(CorrectTDCModelTest, AFileWithoutCylinderPressureShowsNothingButOkStillShifts) {
  Make(3, {CHANNEL_NEEDLELIFT, CHANNEL_INJPR});
  CorrectTDCModel model(&source_, nullptr);
  EXPECT_TRUE(model.Channels().empty());
  EXPECT_EQ(model.OffsetText(), "");
  TDCPreviewPlots plots = model.BuildPreview();
  EXPECT_EQ(plots.crankAngle, nullptr);
  EXPECT_EQ(plots.volume, nullptr);
  model.SetCorrection(2.0f);
  EXPECT_TRUE(model.Apply());
  EXPECT_EQ(source_.saved, 0);
  // Both channels moved two degrees later: sample j holds what sample j - 2 held.
  for (uint32_t channel : {0u, 1u}) EXPECT_FLOAT_EQ(Sample(channel, 1, 100), 1000.0f + 98) << channel;
}

TEST_F(CorrectTDCModelTest, ThePreviewShiftsACopyAndLabelsIt) {
  Make(3, {CHANNEL_CYLPR});
  const std::vector<float> stored = Samples(0);
  CorrectTDCModel model(&source_, nullptr);
  model.SetCorrection(1.5f);
  TDCPreviewPlots plots = model.BuildPreview();
  ASSERT_NE(plots.crankAngle, nullptr);
  ASSERT_NE(plots.crankAngle->next, nullptr);
  EXPECT_EQ(plots.crankAngle->next->next, nullptr);
  EXPECT_EQ(plots.crankAngle->data_source, &source_);
  EXPECT_EQ(plots.crankAngle->next->data_source, model.PreviewSource());
  EXPECT_EQ(plots.crankAngle->next->label, "P1 Modified");
  ASSERT_NE(plots.volume, nullptr);
  ASSERT_NE(plots.volume->next, nullptr);
  EXPECT_TRUE(plots.volume->x_axis->logarithmic && plots.volume->y_axis->logarithmic);
  EXPECT_EQ(model.PreviewSource()->display_name, "Correct TDC");
  // 1.5 degrees are 30 steps of the file's 20 a degree: later by a sample and a half, which
  // the ramp 1000 c + j shows as j - 1.5.
  const ChannelData& copy = model.PreviewSource()->file->channels[0];
  for (uint32_t j = 2; j < 720; j += 37) EXPECT_FLOAT_EQ(copy.data[720 + j], 1000.0f + j - 1.5f) << j;
  EXPECT_EQ(Samples(0), stored) << "the source is untouched before OK";
  EXPECT_EQ(source_.saved, 1);
  // The next preview starts again from the stored data, not from the last preview's.
  model.SetCorrection(-3.0f);
  model.BuildPreview();
  const ChannelData& again = model.PreviewSource()->file->channels[0];
  for (uint32_t j = 0; j < 716; j += 41) EXPECT_FLOAT_EQ(again.data[720 + j], 1000.0f + j + 3) << j;
}

TEST_F(CorrectTDCModelTest, OkByTheCorrection) {
  struct Case {
    float correction;
    bool applied;
    int32_t moved;  // samples
  };
  // Beyond a cycle either way the shift would only wrap round: nothing moves.
  for (const Case& c : {Case{0.0f, false, 0}, Case{-0.0f, false, 0}, Case{720.0f, true, 0}, Case{-3.0f, true, -3},
                        Case{723.0f, false, 0}, Case{-1e30f, false, 0}}) {
    Make(3, {CHANNEL_CYLPR});
    const std::vector<float> stored = Samples(0);
    CorrectTDCModel model(&source_, nullptr);
    model.SetCorrection(c.correction);
    EXPECT_EQ(model.Apply(), c.applied) << c.correction;
    EXPECT_EQ(source_.saved, c.applied ? 0 : 1) << c.correction;
    if (c.moved == 0)
      EXPECT_EQ(Samples(0), stored) << c.correction;
    else
      EXPECT_FLOAT_EQ(Sample(0, 1, 100), 1000.0f + 100 - static_cast<float>(c.moved)) << c.correction;
  }
}

// Typed in the C and the German locale: a correction read is kept exactly; any other text, and an
// angle beyond one engine cycle, is refused naming the field and the text, the correction kept
// and OK moving nothing.
TEST_F(CorrectTDCModelTest, TheTypedCorrectionIsAnAngleWithinACycleOrRefusedNamingIt) {
  struct Case {
    const char* locale;
    uint32_t strokes;
    const char* typed;
    float read;           // when read
    const char* refusal;  // null: read
  };
  const char* const german = "de_DE.UTF-8";
  const Case cases[] = {
      {"C", 4, "1e308", 0, "Correction: \"1e308\" is not between -720 and 720."},
      {"C", 4, "99999999999", 0, "Correction: \"99999999999\" is not between -720 and 720."},
      {"C", 4, "-720.5", 0, "Correction: \"-720.5\" is not between -720 and 720."},
      {"C", 4, "1,5", 0, "Correction: \"1,5\" is not a number here: write it as 1.5."},
      {"C", 4, "abc", 0, "Correction: \"abc\" is not a number."},
      {"C", 4, "-720", -720, nullptr},
      {"C", 4, "0.02", 0.02f, nullptr},
      {"C", 2, "361", 0, "Correction: \"361\" is not between -360 and 360."},
      {"C", 2, "-359.9", -359.9f, nullptr},
      {german, 4, "1.5", 0, "Correction: \"1.5\" is not a number here: write it as 1,5."},
      {german, 4, "1e308", 0, "Correction: \"1e308\" is not between -720 and 720."},
      {german, 4, "1,5", 1.5f, nullptr},
  };
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " in " + c.locale);
    ASSERT_NE(std::setlocale(LC_NUMERIC, c.locale), nullptr) << "no " << c.locale << ": scripts/setup builds it";
    Make(3, {CHANNEL_CYLPR});
    file_->engine.number_of_strokes = c.strokes;
    const std::vector<float> stored = Samples(0);
    CorrectTDCModel model(&source_, nullptr);
    const kordal::util::NumberReading reading = model.ReadCorrection(c.typed, "Correction", nullptr);
    const std::string shown = model.CorrectionText();
    std::setlocale(LC_NUMERIC, saved.c_str());
    if (c.refusal == nullptr) {
      ASSERT_TRUE(reading.value) << reading.refusal;
      EXPECT_EQ(model.Correction(), c.read);
      continue;
    }
    EXPECT_FALSE(reading.value);
    EXPECT_EQ(reading.refusal, c.refusal);
    EXPECT_EQ(model.Correction(), 0.0f) << "the correction is kept";
    EXPECT_EQ(shown, std::string(c.locale) == "C" ? "0.0" : "0,0") << "shown as the offset is";
    EXPECT_FALSE(model.Apply());
    EXPECT_EQ(Samples(0), stored);
    EXPECT_EQ(source_.saved, 1);
  }
}

TEST_F(CorrectTDCModelTest, OkMovesEveryCrankAngleChannelAndNoTimeChannel) {
  Make(3, {CHANNEL_CYLPR, CHANNEL_NEEDLELIFT, CHANNEL_INJPR});
  ASSERT_TRUE(Add_Channel(file_.get(), nullptr, "T1", false));
  ChannelData& time = file_->channels[3];
  time.abscissa.type = ABSCISSA_TIME;
  time.samples_per_cycle = 50;
  time.data = static_cast<float*>(malloc(sizeof(float) * 50));
  for (uint32_t i = 0; i < 50; ++i) time.data[i] = static_cast<float>(i);
  time.loaded = 1;
  const std::vector<float> times(time.data, time.data + 50);
  CorrectTDCModel model(&source_, nullptr);
  model.SetCorrection(5.0f);
  ASSERT_TRUE(model.Apply());
  for (uint32_t channel = 0; channel < 3; ++channel) EXPECT_FLOAT_EQ(Sample(channel, 2, 300), 2000.0f + 295) << channel;
  EXPECT_EQ(std::vector<float>(file_->channels[3].data, file_->channels[3].data + 50), times);
}

// Each cycle c holds a periodic trace plus its pressure offset 5 c; with the offsets the
// samples that cross a cycle boundary take their new cycle's offset, so no step appears.
TEST_F(CorrectTDCModelTest, PerCycleOffsetsJoinTheCyclesWithoutSteps) {
  constexpr uint32_t kCycles = 4;
  auto base = [](double j) { return 10.0 * std::cos(2 * std::numbers::pi * j / 720.0); };
  struct Case {
    uint32_t offsetCount;  // values the analysis holds
    bool joined;
  };
  for (const Case& c : {Case{kCycles, true}, Case{kCycles - 1, false}}) {
    Make(kCycles, {CHANNEL_CYLPR});
    ChannelData& p = file_->channels[0];
    for (uint32_t cycle = 0; cycle < kCycles; ++cycle)
      for (uint32_t j = 0; j < 720; ++j) p.data[cycle * 720 + j] = static_cast<float>(base(j) + 5.0 * cycle);
    std::vector<float> offsets = {0, 5, 10, 15};
    std::vector<ChannelData> results(AnalysisType::PRESSURE_OFFSET + 1);
    results[AnalysisType::PRESSURE_OFFSET].data = offsets.data();
    results[AnalysisType::PRESSURE_OFFSET].samples_per_cycle = c.offsetCount;
    AnalysisConfig config{};
    config.channel = 0;
    config.results = results.data();
    config.number_of_types = static_cast<uint32_t>(results.size());
    AnalysisCollection collection{&config, nullptr, 1, 0};
    source_.analysis = &collection;
    CorrectTDCModel model(&source_, nullptr);
    model.SetCorrection(-2.0f);  // earlier: the last samples of a cycle come from the next one
    ASSERT_TRUE(model.Apply());
    source_.analysis = nullptr;
    for (uint32_t cycle = 0; cycle + 1 < kCycles; ++cycle)
      for (uint32_t j : {0u, 300u, 717u, 718u, 719u}) {
        const double wanted = base(j + 2.0) + 5.0 * cycle + (c.joined || j < 718 ? 0.0 : 5.0);
        EXPECT_NEAR(Sample(0, cycle, j), wanted, 1e-4) << cycle << " " << j << " " << c.offsetCount;
      }
  }
}

TEST_F(CorrectTDCModelTest, TheAcquisitionsSourceOnlyWhileOffline) {
  struct Case {
    uint32_t status;
    bool editable;
  };
  for (const Case& c : {Case{DAQ_OFFLINE, true}, Case{DAQ_OFFLINE + 1, false}}) {
    Make(2, {CHANNEL_CYLPR});
    source_.acquisition = 1;
    DAQStructure daq;
    daq.daq_status.store(c.status);
    const std::vector<float> stored = Samples(0);
    CorrectTDCModel model(&source_, &daq);
    model.SetCorrection(4.0f);
    EXPECT_EQ(model.BuildPreview().crankAngle != nullptr, c.editable);
    EXPECT_EQ(model.Apply(), c.editable);
    EXPECT_EQ(Samples(0) == stored, !c.editable);
  }
}

TEST_F(CorrectTDCModelTest, SourcesBeyondTheListAndWithoutData) {
  Make(2, {CHANNEL_CYLPR});
  DataSource closed;
  closed.display_name = "Closed";
  source_.next = &closed;
  CorrectTDCModel model(&source_, nullptr);
  EXPECT_EQ(model.SourceNames(), (std::vector<std::string>{"Run 1", "Closed"}));
  for (int32_t index : {1, 5, -1}) {
    model.SelectSource(index);
    EXPECT_TRUE(model.Channels().empty()) << index;
    EXPECT_EQ(model.BuildPreview().crankAngle, nullptr) << index;
    model.SetCorrection(1.0f);
    EXPECT_FALSE(model.Apply()) << index;
  }
  EXPECT_EQ(model.Selected(), nullptr);
}

}  // namespace
