// The cycle hand-over: publishing slots, waking consumers, and the distribution of read
// blocks into the ring of the live data file.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <numeric>
#include <thread>
#include <vector>

#include "acquisition/hand_over.h"
#include "acquisition/sample_distribution.h"
#include "tests/support/log_capture.h"

namespace {

using namespace kordal::acquisition;

class HandOverTest : public ::testing::Test {
 protected:
  // A run of `slots` slots on a ring of `ring` cycles.
  void Create(uint32_t slots, uint32_t ring) {
    daq_->cycles = ring;
    daq_->buffer_cycles = 0;
    ASSERT_TRUE(kordal::daq::CreateRunWaitObjects(daq_.get(), slots));
  }
  void TearDown() override { FreeDAQConfig(daq_.get()); }

  LogCapture log_{LOG_SILENT};
  std::unique_ptr<DAQStructure> daq_ = std::make_unique<DAQStructure>();
};

TEST_F(HandOverTest, PublishingCountsEveryCycleAcrossTheRing) {
  Create(2, 3);
  std::vector<uint32_t> positions;
  for (uint32_t cycle = 0; cycle < 7; ++cycle) {
    SetChannelSegment(daq_.get(), 0, cycle % 3 + 1, true);
    positions.push_back(daq_->acquired_counts[0]);
  }
  EXPECT_EQ(positions, (std::vector<uint32_t>{1, 2, 3, 1, 2, 3, 1}));
  EXPECT_EQ(PublishedCycles(*daq_, 0), 7u);
  EXPECT_EQ(PublishedCycles(*daq_, 1), 0u);
  // The same position again is no new cycle.
  SetChannelSegment(daq_.get(), 0, 1, true);
  EXPECT_EQ(PublishedCycles(*daq_, 0), 7u);
  // A slot beyond the run's slots is ignored.
  SetChannelSegment(daq_.get(), 2, 1, true);
  SetChannelSegment(nullptr, 0, 1, true);
}

TEST_F(HandOverTest, SlotWithoutMutexIsStillWritten) {
  Create(2, 3);
  delete daq_->slot_mutexes[1];
  daq_->slot_mutexes[1] = nullptr;
  SetChannelSegment(daq_.get(), 1, 2, true);
  EXPECT_EQ(daq_->acquired_counts[1], 2u);
}

TEST_F(HandOverTest, PublishingWakesTheSlotsWaiter) {
  Create(1, 10);
  std::atomic<uint32_t> seen{0};
  std::thread consumer([&] {
    std::unique_lock lock(*daq_->slot_mutexes[0]);
    daq_->slot_conditions[0]->wait_for(lock, std::chrono::seconds(30),
                                       [&] { return daq_->acquired_counts[0].load() != 0; });
    seen = daq_->acquired_counts[0].load();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  SetChannelSegment(daq_.get(), 0, 1, true);
  consumer.join();
  EXPECT_EQ(seen, 1u);
}

TEST_F(HandOverTest, WakeAllReachesSlotsAndConsumers) {
  Create(2, 10);
  std::condition_variable display;
  std::mutex display_mutex;
  daq_->display_condition = &display;
  std::atomic<int> waiting{0};
  // Each waiter would sleep for a minute unless a broadcast reaches it.
  std::atomic<int> woken{0};
  auto wait_on = [&](std::mutex& mutex, std::condition_variable& condition) {
    std::unique_lock lock(mutex);
    ++waiting;
    if (condition.wait_for(lock, std::chrono::seconds(60)) == std::cv_status::no_timeout) ++woken;
  };
  std::thread slot([&] { wait_on(*daq_->slot_mutexes[1], *daq_->slot_conditions[1]); });
  std::thread stats([&] { wait_on(*daq_->stats_mutex, *daq_->stats_condition); });
  std::thread resident([&] { wait_on(display_mutex, display); });
  while (waiting < 3) std::this_thread::yield();
  // Each waiter has released its mutex, so it is waiting.
  { std::lock_guard a(*daq_->stats_mutex), b(display_mutex); }
  WakeAllConsumers(daq_.get());
  slot.join();
  stats.join();
  resident.join();
  EXPECT_EQ(woken.load(), 3) << "every waiter woken by the broadcast";
}

// A consumer a ring behind gets what is still intact, and the rest is counted as lost.
TEST_F(HandOverTest, LappedConsumerLosesCyclesItCannotRead) {
  Create(1, 3);
  for (uint32_t cycle = 0; cycle < 10; ++cycle) SetChannelSegment(daq_.get(), 0, cycle % 3 + 1, false);

  // Up to date after 9 cycles: cycle 9 is new.
  CycleBatch batch = TakeNewCycles(*daq_, 0, 9);
  EXPECT_EQ(batch.first, 9u);
  EXPECT_EQ(batch.count, 1u);
  EXPECT_EQ(batch.lost, 0u);
  // One behind: cycles 8 and 9 are intact (the producer may be writing the third slot).
  batch = TakeNewCycles(*daq_, 0, 8);
  EXPECT_EQ(batch.count, 2u);
  EXPECT_EQ(batch.lost, 0u);
  // Nothing read yet: cycles 0 to 7 were overwritten.
  batch = TakeNewCycles(*daq_, 0, 0);
  EXPECT_EQ(batch.first, 8u);
  EXPECT_EQ(batch.count, 2u);
  EXPECT_EQ(batch.lost, 8u);
  EXPECT_EQ(daq_->lost_cycles[0].load(), 8u);
  EXPECT_TRUE(log_.Contains("Channel slot 0 lost 8 cycles"));
  EXPECT_EQ(RingIndex(*daq_, batch.first), 2u);

  EXPECT_TRUE(CycleIntact(*daq_, 0, 9));
  EXPECT_TRUE(CycleIntact(*daq_, 0, 8));
  EXPECT_FALSE(CycleIntact(*daq_, 0, 7));
  EXPECT_FALSE(CycleIntact(*daq_, 0, 10));  // not there yet
}

// ---- Claims on ring indices ---------------------------------------------------------------

TEST_F(HandOverTest, ReadersShareAnIndexThatAWriterHoldsAlone) {
  Create(2, 3);
  EXPECT_TRUE(TryClaimRead(*daq_, 0, 1));
  EXPECT_TRUE(TryClaimRead(*daq_, 0, 1)) << "readers share";
  EndRead(*daq_, 0, 1);
  EndRead(*daq_, 0, 1);
  ClaimWrite(*daq_, 0, 1);
  EXPECT_FALSE(TryClaimRead(*daq_, 0, 1)) << "an index being written is refused";
  EXPECT_TRUE(TryClaimRead(*daq_, 0, 2)) << "other indices stay readable";
  EXPECT_TRUE(TryClaimRead(*daq_, 1, 1)) << "so does the same index of another slot";
  EndRead(*daq_, 0, 2);
  EndRead(*daq_, 1, 1);
  EndWrite(*daq_, 0, 1);
  EXPECT_TRUE(TryClaimRead(*daq_, 0, 1)) << "readable again once written";
  EndRead(*daq_, 0, 1);
  EXPECT_EQ(daq_->ring_claims[0][1].load(), 0u);
}

TEST_F(HandOverTest, AWriterWaitsForTheReadersInsideTheirRead) {
  Create(1, 3);
  ASSERT_TRUE(TryClaimRead(*daq_, 0, 2));
  std::atomic<bool> written{false};
  std::thread writer([&] {
    RingWriteClaim claim(*daq_, 0, 2);
    written = true;
  });
  // Long enough for a writer that did not wait to have finished.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(written.load());
  EndRead(*daq_, 0, 2);
  writer.join();
  EXPECT_TRUE(written.load());
  EXPECT_EQ(daq_->ring_claims[0][2].load(), 0u);
}

// The producer never waits for a consumer's analysis: a cycle it cannot write at once (a
// consumer a ring behind still holds the index) or within kProducerClaimWait (a reader stays
// inside) is left out, counted and logged as lost for that slot, and refused to readers until
// the producer writes the index again.
TEST_F(HandOverTest, TheProducerLeavesOutACycleItsConsumerStillHolds) {
  Create(2, 3);
  log_.Clear();
  EXPECT_TRUE(TryClaimProducerWrite(*daq_, 0, 1)) << "a free index";
  EXPECT_FALSE(TryClaimRead(*daq_, 0, 1));
  EndWrite(*daq_, 0, 1);

  ClaimWrite(*daq_, 0, 1);  // the slot's analysis thread, a ring behind
  EXPECT_FALSE(TryClaimProducerWrite(*daq_, 0, 1)) << "no wait for a writer, which never ends here";
  EXPECT_EQ(daq_->lost_cycles[0].load(), 1u);
  EXPECT_TRUE(log_.Contains("Channel slot 0 lost a cycle (1 in this run)"));
  EXPECT_TRUE(RingIndexDropped(*daq_, 0, 1));
  EXPECT_FALSE(RingIndexDropped(*daq_, 1, 1)) << "another slot's index";
  EndWrite(*daq_, 0, 1);
  EXPECT_FALSE(TryClaimRead(*daq_, 0, 1)) << "the index holds a cycle left out";
  EXPECT_TRUE(RingIndexDropped(*daq_, 0, 1)) << "until the producer writes it again";

  ASSERT_TRUE(TryClaimRead(*daq_, 0, 2));  // a reader that stays inside its read
  EXPECT_FALSE(TryClaimProducerWrite(*daq_, 0, 2));
  EXPECT_EQ(daq_->lost_cycles[0].load(), 2u);
  EndRead(*daq_, 0, 2);

  EXPECT_TRUE(TryClaimProducerWrite(*daq_, 0, 1));
  EXPECT_FALSE(RingIndexDropped(*daq_, 0, 1));
  EndWrite(*daq_, 0, 1);
  EXPECT_TRUE(TryClaimRead(*daq_, 0, 1)) << "written again";
  EndRead(*daq_, 0, 1);
  {
    ProducerWriteClaim claim(*daq_, 0, 2);
    EXPECT_TRUE(claim.held());
  }
  for (uint32_t index = 0; index < 3; ++index) EXPECT_EQ(daq_->ring_claims[0][index].load(), 0u) << index;
}

TEST_F(HandOverTest, ReadClaimsAreGivenBackTogether) {
  Create(2, 4);
  {
    RingReadClaims claims(daq_.get());
    EXPECT_TRUE(claims.AddRange(0, 3, 3)) << "indices 3, 0 and 1";
    EXPECT_EQ(daq_->ring_claims[0][3].load(), 1u);
    EXPECT_EQ(daq_->ring_claims[0][0].load(), 1u);
    EXPECT_EQ(daq_->ring_claims[0][1].load(), 1u);
    EXPECT_EQ(daq_->ring_claims[0][2].load(), 0u);
    ClaimWrite(*daq_, 1, 2);
    EXPECT_FALSE(claims.AddRange(1, 1, 2)) << "index 2 of slot 1 is being written";
    EndWrite(*daq_, 1, 2);
  }
  for (uint32_t slot = 0; slot < 2; ++slot)
    for (uint32_t index = 0; index < 4; ++index) EXPECT_EQ(daq_->ring_claims[slot][index].load(), 0u);
  // Without claim words (a hand-over built by hand) every claim is granted.
  DAQStructure bare;
  RingReadClaims none(&bare);
  EXPECT_TRUE(none.AddRange(0, 0, 5));
  EXPECT_TRUE(TryClaimRead(bare, 0, 0));
  ClaimWrite(bare, 0, 0);
  EndWrite(bare, 0, 0);
}

// ---- Distribution ----------------------------------------------------------------------

// Streams of analogue channels reading the columns of a ramp: scan s holds s + 1 + 1000 x
// column, so every DAQ sample tells where in the stream it came from.
class DistributionTest : public HandOverTest {
 protected:
  static constexpr uint32_t kCycleSamples = 1440;  // 720 pulses on four strokes

  void AddStream(float tdc_offset, uint32_t output_samples, uint32_t ring) {
    const uint32_t i = static_cast<uint32_t>(streams_.size());
    ChannelStream s;
    s.slot = i;
    s.position = i;
    s.samples_per_cycle = output_samples;
    s.initial_pos = s.buffer_pos = InitialBufferPosition(720, tdc_offset, kCycleSamples);
    s.ring_size = uint64_t{ring} * output_samples;
    streams_.push_back(s);
  }
  // Allocates what the streams point to, once all are added.
  void Allocate(uint32_t width) {
    width_ = width;
    rings_.assign(streams_.size(), std::vector<float>(2 * kCycleSamples));
    data_.assign(streams_.size(), std::vector<float>(static_cast<std::size_t>(streams_[0].ring_size), -1.0f));
    durations_.assign(streams_.size(), std::vector<float>(64));
    templates_.resize(streams_.size());
    for (std::size_t i = 0; i < streams_.size(); ++i) {
      templates_[i].resize(streams_[i].samples_per_cycle);
      // Output sample j takes DAQ sample 2 j: one degree at 720 pulses.
      for (uint32_t j = 0; j < streams_[i].samples_per_cycle; ++j) templates_[i][j] = 2 * j;
      streams_[i].reference = templates_[i].data();
      streams_[i].ring = rings_[i].data();
      streams_[i].data = data_[i].data();
      streams_[i].cycle_duration = durations_[i].data();
    }
  }
  // Feeds `scans` scans of the ramp; returns the slots' positions afterwards.
  std::vector<uint32_t> Feed(uint32_t scans, uint32_t stamp = 0) {
    std::vector<double> buffer(std::size_t{scans} * width_);
    for (uint32_t s = 0; s < scans; ++s)
      for (uint32_t c = 0; c < width_; ++c) buffer[std::size_t{s} * width_ + c] = fed_ + s + 1 + 1000.0 * c;
    fed_ += scans;
    ReadBlock block;
    block.analogue = buffer.data();
    block.analogue_stride = width_;
    block.scans = scans;
    block.time_stamp = stamp;
    block.cycle_duration_ms = 40.0f;
    block.filter_sample_rate = 36000.0f;
    DistributeSamples(*daq_, streams_.data(), static_cast<uint32_t>(streams_.size()), kCycleSamples, block, nullptr);
    std::vector<uint32_t> positions;
    for (std::size_t i = 0; i < streams_.size(); ++i) positions.push_back(daq_->acquired_counts[i]);
    return positions;
  }

  uint32_t width_ = 0;
  uint64_t fed_ = 0;
  std::vector<ChannelStream> streams_;
  std::vector<std::vector<float>> rings_, data_, durations_;
  std::vector<std::vector<uint32_t>> templates_;
};

// An offset of 180 degrees at 720 pulses starts 360 samples back and is published 360 samples
// (a quarter of the cycle) after the channel at 0 degrees.
TEST_F(DistributionTest, ChannelsCompleteTheirCyclesAtTheirOwnTdc) {
  EXPECT_EQ(InitialBufferPosition(720, 180.0f, kCycleSamples), -360);
  Create(2, 10);
  AddStream(0.0f, 720, 10);
  AddStream(180.0f, 720, 10);
  Allocate(2);
  EXPECT_EQ(Feed(360), (std::vector<uint32_t>{0, 0}));
  EXPECT_EQ(Feed(360), (std::vector<uint32_t>{0, 0}));
  EXPECT_EQ(Feed(360), (std::vector<uint32_t>{0, 0}));
  EXPECT_EQ(Feed(360), (std::vector<uint32_t>{1, 0}));  // a block ending exactly at the half
  EXPECT_EQ(Feed(360), (std::vector<uint32_t>{1, 1}));
  // Each cycle starts at its own TDC: the second channel's first sample is the 361st scan.
  EXPECT_EQ(data_[0][0], 1.0f);
  EXPECT_EQ(data_[1][0], 1000.0f + 361.0f);
  EXPECT_EQ(data_[1][719], 1000.0f + 361.0f + 2 * 719);
}

TEST_F(DistributionTest, RingOfThreeCycles) {
  Create(1, 3);
  AddStream(0.0f, 720, 3);
  Allocate(1);
  std::vector<uint32_t> positions, write_positions;
  for (uint32_t cycle = 0; cycle < 5; ++cycle) {
    positions.push_back(Feed(kCycleSamples, 100 + cycle)[0]);
    write_positions.push_back(static_cast<uint32_t>(streams_[0].write_pos));
  }
  EXPECT_EQ(positions, (std::vector<uint32_t>{1, 2, 3, 1, 2}));
  EXPECT_EQ(write_positions, (std::vector<uint32_t>{720, 1440, 0, 720, 1440}));
  // Cycle 4 overwrote ring cycle 1 with its stamp and its samples.
  EXPECT_EQ(daq_->slot_cycle_times[0][1].load(), 104u);
  EXPECT_EQ(data_[0][720], static_cast<float>(4 * kCycleSamples + 1));
  EXPECT_EQ(durations_[0][1], 40.0f);
}

// Digital samples are 1 for any non-zero value; scaling applies slope and offset.
TEST_F(DistributionTest, DigitalAndScaledChannels) {
  Create(2, 4);
  AddStream(0.0f, 720, 4);
  AddStream(0.0f, 720, 4);
  Allocate(1);
  streams_[0].slope = 2.0f;
  streams_[0].offset = -1.0f;
  streams_[1].digital = true;
  streams_[1].position = 0;
  std::vector<uint32_t> digital(kCycleSamples);
  for (uint32_t s = 0; s < kCycleSamples; ++s) digital[s] = (s / 2) % 3 == 0 ? 0u : 7u;
  std::vector<double> analogue(kCycleSamples, 0.25);
  ReadBlock block;
  block.analogue = analogue.data();
  block.analogue_stride = 1;
  block.digital = digital.data();
  block.digital_stride = 1;
  block.scans = kCycleSamples;
  DistributeSamples(*daq_, streams_.data(), 2, kCycleSamples, block, nullptr);
  EXPECT_EQ(data_[0][5], 0.25f * 2.0f - 1.0f);
  for (uint32_t j = 0; j < 720; ++j) ASSERT_EQ(data_[1][j], j % 3 == 0 ? 0.0f : 1.0f) << j;
}

// Truncation counts the samples of a real fraction of a pulse; a product that misses a whole
// pulse only by the setting's single precision is that pulse (540.3 is stored as 540.29998779).
TEST(InitialBufferPosition, WholePulsesSurviveSinglePrecision) {
  struct Case {
    uint32_t ppr;
    float tdc_offset;
    uint32_t cycle_samples;
    int64_t position;
  } cases[] = {
      {3600, 540.3f, 7200, -5403},                                  // 5402.9998779 pulses
      {3600, 160.7f, 3600, -1607},                                  // 1606.9999695 pulses, two-stroke cycle
      {3600, -179.7f, 7200, -5403},                                 // -1796.9999695 pulses, a cycle back
      {720, 0.3f, 1440, 0},                                         // 0.6 pulses: a real fraction, truncated
      {3600, 540.29f, 7200, -5402},                                 // 5402.8997803 pulses: truncated
      {720, 90.0f, 1440, -180},     {720, std::nanf(""), 1440, 0},  // no offset at all: no position out of range either
  };
  for (const Case& c : cases)
    EXPECT_EQ(InitialBufferPosition(c.ppr, c.tdc_offset, c.cycle_samples), c.position) << c.ppr << " " << c.tdc_offset;
}

// A channel whose TDC lies before the trigger's cycle start: its position is brought a cycle
// back, so its first published cycle is made of samples it read, none left unwritten.
TEST_F(DistributionTest, NegativeTdcOffsetPublishesNoUnwrittenSamples) {
  EXPECT_EQ(InitialBufferPosition(720, -90.0f, kCycleSamples), -1260);
  EXPECT_EQ(InitialBufferPosition(720, 720.0f, kCycleSamples), 0);
  Create(1, 4);
  AddStream(-90.0f, 720, 4);
  Allocate(1);
  uint32_t published = 0;
  while (published == 0) published = Feed(180)[0];
  EXPECT_EQ(published, 1u);
  EXPECT_EQ(fed_, 1260u + kCycleSamples);
  for (uint32_t j = 0; j < 720; ++j) ASSERT_EQ(data_[0][j], static_cast<float>(1261 + 2 * j)) << j;
}

}  // namespace
