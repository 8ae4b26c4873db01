#include "acquisition/reference_templates.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "tests/support/log_capture.h"
#include "tests/support/simulated_daq_config.h"

namespace {

using kordal::acquisition::MakeReferenceTemplates;
using kordal::acquisition::ResampleCycle;
using kordal::acquisition::TemplateResult;
using kordal::testing::AngleBlock;

class ReferenceTemplatesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    daq_->engine.number_of_strokes = 4;
    daq_->cycles = 20;
    daq_->buffer_cycles = 5;
  }
  void TearDown() override { FreeDAQConfig(daq_.get()); }

  // A channel of the given blocks on a grid of `file_resolution` samples per revolution.
  DAQChannel* Channel(uint32_t file_resolution, std::initializer_list<AngleBlock> blocks) {
    daq_->minimum_resolution = file_resolution;
    file_.crank_resolution = file_resolution;
    DAQChannel* channel = kordal::testing::AddDAQChannel(*daq_, "CYLPR1", CHANNEL_CYLPR, 1);
    kordal::testing::SetChannelBlocks(*daq_, *channel, blocks);
    return channel;
  }

  LogCapture log_{LOG_SILENT};
  std::unique_ptr<DAQStructure> daq_ = std::make_unique<DAQStructure>();
  FileData file_{};
  uint64_t ring_sizes_[4] = {};
};

// 7200 file samples on 720 pulses: m = 10, so a one-degree output sample (20 file samples)
// takes every second DAQ sample from the cycle's start.
TEST_F(ReferenceTemplatesTest, WholeCycleAtOneDegree) {
  const DAQChannel* channel = Channel(7200, {{-360, 360, 1.0f}});
  ASSERT_EQ(channel->samples_per_cycle, 720u);
  const TemplateResult result = MakeReferenceTemplates(*daq_, file_, ring_sizes_, 720);
  EXPECT_EQ(result.errors, 0u);
  EXPECT_FALSE(result.out_of_memory);
  ASSERT_NE(channel->reference_template, nullptr);
  for (uint32_t k = 0; k < 720; ++k) ASSERT_EQ(channel->reference_template[k], 2 * k) << k;
  EXPECT_EQ(ring_sizes_[0], 25u * 720u);
}

// Blocks of different resolutions map each output sample to the DAQ sample at its angle.
TEST_F(ReferenceTemplatesTest, BlocksOfDifferentResolutions) {
  const DAQChannel* channel = Channel(7200, {{-360, 0, 1.0f}, {0, 40, 0.5f}, {40, 360, 1.0f}});
  const TemplateResult result = MakeReferenceTemplates(*daq_, file_, ring_sizes_, 1440);
  ASSERT_EQ(result.errors, 0u);
  const uint32_t n = channel->samples_per_cycle;
  ASSERT_EQ(n, 360u + 80u + 320u);
  // At 1440 pulses a DAQ sample is a quarter degree: angle a lies at 4 (a + 360).
  EXPECT_EQ(channel->reference_template[0], 0u);
  EXPECT_EQ(channel->reference_template[359], 4u * 359u);
  EXPECT_EQ(channel->reference_template[360], 4u * 360u);
  EXPECT_EQ(channel->reference_template[361], 4u * 360u + 2u);
  EXPECT_EQ(channel->reference_template[440], 4u * 400u);
  EXPECT_EQ(channel->reference_template[n - 1], 4u * 719u);
}

TEST_F(ReferenceTemplatesTest, ErrorBits) {
  // 7000 is no multiple of 720: m = 9.
  Channel(7000, {{-360, 360, 1.0f}});
  TemplateResult result = MakeReferenceTemplates(*daq_, file_, ring_sizes_, 720);
  EXPECT_NE(result.errors & kordal::acquisition::kTemplateNotMultiple, 0u);
  EXPECT_EQ(daq_->daq_channels->reference_template, nullptr);

  result = MakeReferenceTemplates(*daq_, file_, ring_sizes_, 0);
  EXPECT_EQ(result.errors, kordal::acquisition::kTemplateNoPulses);
}

TEST_F(ReferenceTemplatesTest, BlocksThatMissTheCycle) {
  DAQChannel* channel = Channel(7200, {{-360, 360, 1.0f}});
  // Starting before the cycle.
  channel->abscissa.start[0] -= 20;
  TemplateResult result = MakeReferenceTemplates(*daq_, file_, ring_sizes_, 720);
  EXPECT_NE(result.errors & kordal::acquisition::kTemplateBeforeCycle, 0u);
  // Running past the cycle's end.
  channel->abscissa.start[0] += 40;
  result = MakeReferenceTemplates(*daq_, file_, ring_sizes_, 720);
  EXPECT_EQ(result.errors, kordal::acquisition::kTemplateOutside);
  channel->abscissa.start[0] -= 20;
  // More samples stated than the blocks hold, and fewer.
  channel->samples_per_cycle = 721;
  result = MakeReferenceTemplates(*daq_, file_, ring_sizes_, 720);
  EXPECT_EQ(result.errors, kordal::acquisition::kTemplateCoverage);
  channel->samples_per_cycle = 700;
  result = MakeReferenceTemplates(*daq_, file_, ring_sizes_, 720);
  EXPECT_EQ(result.errors, kordal::acquisition::kTemplateCoverage);
  EXPECT_EQ(channel->reference_template, nullptr);
}

// A tenth of a degree on 720 pulses puts five output samples on every half-degree pulse
// spacing: each lies k / 5 pulses into the cycle, as its DAQ sample plus its weight (a sample on
// a pulse may come as the previous pulse at weight 1).
TEST_F(ReferenceTemplatesTest, AChannelFinerThanTheEncoderIsWeightedBetweenPulses) {
  const DAQChannel* channel = Channel(7200, {{-360, 360, 0.1f}});
  ASSERT_EQ(channel->samples_per_cycle, 7200u);
  std::vector<std::vector<float>> weights;
  const TemplateResult result = MakeReferenceTemplates(*daq_, file_, ring_sizes_, 720, &weights);
  ASSERT_EQ(result.errors, 0u);
  ASSERT_EQ(weights.size(), 1u);
  ASSERT_EQ(weights[0].size(), 7200u);
  for (uint32_t k = 0; k < 7200; ++k) {
    EXPECT_LT(channel->reference_template[k], 1440u) << k;
    EXPECT_GE(weights[0][k], 0.0f) << k;
    EXPECT_LE(weights[0][k], 1.0f) << k;
    EXPECT_NEAR(weights[0][k], k / 5.0 - channel->reference_template[k], 1e-6) << k;
  }
  EXPECT_NEAR(weights[0][7], 0.4f, 1e-6f);
}

// Channels on whole pulses keep no weights (their cycles are plain copies); a failed build
// leaves none either.
TEST_F(ReferenceTemplatesTest, ChannelsOnWholePulsesHaveNoWeights) {
  Channel(7200, {{-360, 0, 1.0f}, {0, 40, 0.5f}, {40, 360, 1.0f}});
  std::vector<std::vector<float>> weights;
  ASSERT_EQ(MakeReferenceTemplates(*daq_, file_, ring_sizes_, 720, &weights).errors, 0u);
  ASSERT_EQ(weights.size(), 1u);
  EXPECT_TRUE(weights[0].empty());

  kordal::testing::AddDAQChannel(*daq_, "CYLPR2", CHANNEL_CYLPR, 2);
  kordal::testing::SetChannelBlocks(*daq_, *daq_->daq_channels->next, {{-360, 360, 0.1f}});
  ASSERT_EQ(MakeReferenceTemplates(*daq_, file_, ring_sizes_, 720, &weights).errors, 0u);
  ASSERT_EQ(weights.size(), 2u);
  EXPECT_TRUE(weights[0].empty());
  EXPECT_EQ(weights[1].size(), 7200u);

  daq_->daq_channels->samples_per_cycle += 1;  // no longer what its blocks hold
  EXPECT_NE(MakeReferenceTemplates(*daq_, file_, ring_sizes_, 720, &weights).errors, 0u);
  EXPECT_TRUE(weights.empty());
}

// Resampling a cycle of four pulses 0, 10, 30, 60 (slope 2, offset 1) at quarter pulses.
TEST(ResampleCycleTest, InterpolatesBetweenPulsesAndExtendsPastTheLast) {
  const float cycle[] = {0.0f, 10.0f, 30.0f, 60.0f};
  const uint32_t reference[] = {0, 0, 1, 2, 2, 3, 3};
  const float weight[] = {0.0f, 0.25f, 0.5f, 0.0f, 0.75f, 0.0f, 0.5f};
  struct Case {
    const char* name;
    const float* weight;
    float expected[7];
  };
  const Case cases[] = {
      // Past the last pulse the rise of the last two pulses (30) carries on: 60 + 15.
      {"interpolated", weight, {0.0f, 2.5f, 20.0f, 30.0f, 52.5f, 60.0f, 75.0f}},
      {"on pulses", nullptr, {0.0f, 0.0f, 10.0f, 30.0f, 30.0f, 60.0f, 60.0f}},
  };
  for (const Case& c : cases) {
    float out[7] = {};
    ResampleCycle(reference, c.weight, 7, cycle, 4, 2.0f, 1.0f, out);
    for (uint32_t j = 0; j < 7; ++j) EXPECT_FLOAT_EQ(out[j], 2.0f * c.expected[j] + 1.0f) << c.name << " " << j;
  }
  // A cycle of one pulse has nothing to interpolate towards.
  const uint32_t first[] = {0, 0};
  const float halfway[] = {0.0f, 0.5f};
  float out[2] = {};
  ResampleCycle(first, halfway, 2, cycle, 1, 1.0f, 0.0f, out);
  EXPECT_EQ(out[0], 0.0f);
  EXPECT_EQ(out[1], 0.0f);
}

}  // namespace
