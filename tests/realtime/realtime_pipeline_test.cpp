// The whole run on the simulated back-end: the acquisition thread, one analysis thread per
// channel slot and the statistics thread, paced by a virtual clock that waits for the
// analysis before each simulated sleep, so that the run is the same every time.
#include <gtest/gtest.h>

#include <chrono>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "acquisition/daq_thread.h"
#include "acquisition/hand_over.h"
#include "analysis/analysis_type_ids.h"
#include "analysis/cycle_loops.h"
#include "analysis/lookups.h"
#include "analysis/prerequisites.h"
#include "realtime/analysis_thread.h"
#include "realtime/stats_thread.h"
#include "tests/acquisition/acquisition_fixture.h"
#include "tests/support/synthetic_traces.h"
#include "tests/support/virtual_engine_recordings.h"

namespace {

using acquisition_test::AcquisitionTest;
using acquisition_test::VirtualClock;
using kordal::realtime::AnalysisThread;
using kordal::realtime::StatsThread;

constexpr float kPeg = 1.0f;
constexpr float kWindowStart = -100.0f, kWindowFinish = -60.0f;

std::atomic<DAQStructure*> gated{nullptr};

// The virtual time at which the run had first acquired n cycles (0 until then).
constexpr uint32_t kPaceMarks = 256;
std::array<std::atomic<uint64_t>, kPaceMarks> pace_marks;

void MarkPace() {
  DAQStructure* daq = gated.load();
  if (daq == nullptr) return;
  const uint32_t cycles = daq->run_cycle_count.load();
  uint64_t unset = 0;
  if (cycles < kPaceMarks) pace_marks[cycles].compare_exchange_strong(unset, VirtualClock::Now());
}

// The ring position after `total` cycles of a run, as the slots and the statistics give it:
// 0 before the first, then 1 to the ring's length.
uint32_t RingPosition(uint64_t total, uint32_t ring) {
  return total == 0 ? 0 : static_cast<uint32_t>((total - 1) % ring + 1);
}

// Holds the acquisition until every slot's analysis, and the statistics after the DAQ slots, have
// caught up with what it acquired (or thirty seconds have passed, which a failing run shows: the
// limit only ends a hang, so a loaded machine never meets it).
void WaitForAnalysis() {
  DAQStructure* daq = gated.load();
  if (daq == nullptr || daq->analysed_counts == nullptr) return;
  const uint32_t daq_slots = std::min(daq->slot_count, daq->analogue_count + daq->digital_count);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < until) {
    if (daq->daq_status.load() != DAQ_RUNNING) return;  // the consumers are leaving
    bool caught_up = true;
    uint64_t fewest = UINT64_MAX;  // the cycles every DAQ slot has analysed
    for (uint32_t s = 0; s < daq->slot_count; ++s) {
      if (s < daq_slots) fewest = std::min<uint64_t>(fewest, daq->analysed_cycles[s].load());
      caught_up = caught_up && daq->analysed_counts[s].load() == daq->acquired_counts[s].load();
    }
    caught_up = caught_up && daq->stats_done_cycles.load() == RingPosition(fewest, daq->ring_length);
    if (caught_up) return;
    // The segments the acquisition would read meanwhile wake the statistics thread too.
    if (daq->stats_condition != nullptr) daq->stats_condition->notify_all();
    std::this_thread::sleep_for(std::chrono::microseconds(20));
  }
  ADD_FAILURE() << "the analysis did not catch up with the acquisition";
}

class RealtimePipelineTest : public AcquisitionTest {
 protected:
  // Runs the acquisition, one analysis thread per slot and the statistics thread until the run
  // has acquired `cycles` cycles, then ends the run and waits for every thread.
  void RunUntil(uint32_t cycles) {
    VirtualClock clock;
    gated = &daq();
    for (auto& mark : pace_marks) mark.store(0);
    VirtualClock::step() = [](uint64_t) {
      WaitForAnalysis();
      MarkPace();
    };
    std::vector<std::unique_ptr<AnalysisThread>> analysis;
    for (uint32_t slot = 0; slot < daq().slot_count; ++slot) {
      analysis.push_back(std::make_unique<AnalysisThread>(&sink_, &daq(), slot, daq().slot_conditions[slot]));
      ASSERT_TRUE(analysis.back()->Run(daq().priority_analysis));
    }
    StatsThread stats(&sink_, &daq(), daq().stats_condition);
    ASSERT_TRUE(stats.Run(daq().priority_stats));
    kordal::acquisition::DAQThread acquisition(&sink_, &daq());
    ASSERT_TRUE(acquisition.Run(daq().priority_daq));
    EXPECT_TRUE(WaitFor([&] { return daq().run_cycle_count.load() >= cycles; }));
    daq().daq_status.exchange(DAQ_FINISHING);
    acquisition.Wait();
    gated = nullptr;
    kordal::acquisition::WakeAllConsumers(&daq());
    for (auto& thread : analysis) EXPECT_EQ(thread->Wait(), 0);
    EXPECT_EQ(stats.Wait(), 0);
  }
  // The same threads on the real clock, the acquisition free-running at the engine's pace.
  void RunFreeUntil(uint32_t cycles) {
    initialise_timer();
    std::vector<std::unique_ptr<AnalysisThread>> analysis;
    for (uint32_t slot = 0; slot < daq().slot_count; ++slot) {
      analysis.push_back(std::make_unique<AnalysisThread>(&sink_, &daq(), slot, daq().slot_conditions[slot]));
      ASSERT_TRUE(analysis.back()->Run(daq().priority_analysis));
    }
    StatsThread stats(&sink_, &daq(), daq().stats_condition);
    ASSERT_TRUE(stats.Run(daq().priority_stats));
    kordal::acquisition::DAQThread acquisition(&sink_, &daq());
    ASSERT_TRUE(acquisition.Run(daq().priority_daq));
    EXPECT_TRUE(WaitFor([&] { return daq().run_cycle_count.load() >= cycles; }));
    daq().daq_status.exchange(DAQ_FINISHING);
    acquisition.Wait();
    kordal::acquisition::WakeAllConsumers(&daq());
    for (auto& thread : analysis) EXPECT_EQ(thread->Wait(), 0);
    EXPECT_EQ(stats.Wait(), 0);
  }
  // Analyses every cycle of channels 0 to 3 of `file` into `offline` with the types and
  // settings of the live channels 0 to 3.
  void AnalyseOffline(FileData* file, AnalysisCollection* offline) {
    offline->number_of_configs = 4;
    offline->configs = static_cast<AnalysisConfig*>(std::calloc(4, sizeof(AnalysisConfig)));
    for (uint32_t n = 0; n < 4; ++n) {
      const AnalysisConfig& own = *Find_AnalysisConfig(source_.analysis, n);
      AnalysisConfig& config = offline->configs[n];
      config.channel = n;
      config.cycles = file->number_of_cycles;
      config.number_of_types = own.number_of_types;
      config.requested = static_cast<uint8_t*>(std::malloc(own.number_of_types));
      std::copy(own.requested, own.requested + own.number_of_types, config.requested);
      Copy_AnalysisConfig(&own.settings, &config.settings);
      ASSERT_EQ(Configure_Analysis_Channels(file, &config), 1);
      Analyse_Cycles(file, &config, offline, nullptr);
    }
  }
  float WindowMean(uint32_t n, uint32_t cycle) {
    const uint32_t first = Theta_To_Channel_Sample(file(), kWindowStart, n);
    const uint32_t last = Theta_To_Channel_Sample(file(), kWindowFinish, n);
    double sum = 0;
    for (uint32_t j = first; j <= last; ++j) sum += Get_Channel_Sample(file(), cycle, j, n);
    return static_cast<float>(sum / (last - first + 1));
  }
};

TEST_F(RealtimePipelineTest, EveryCycleIsPeggedOnceAndTheGroupStatisticsFollow) {
  AddFourCylinders();
  daq().stats_cycles = 10;
  daq().realtime_stats = STATS_CYLINDER | STATS_CYCLE | STATS_ENGINE_CYLINDER_MEANS | STATS_ENGINE_MEAN;
  ASSERT_TRUE(Build());
  std::condition_variable stats_condition;
  const uint32_t ring = daq().cycles + daq().buffer_cycles;
  AnalysisCollection* collection = source_.analysis;
  constexpr uint32_t kOffset = AnalysisType::PRESSURE_OFFSET;
  for (uint32_t n = 0; n < 4; ++n) {
    OffsetConfig& o = file()->channels[n].offset_config;
    o.type = OFFSET_MEAN;
    o.fixed_value = kPeg;
    o.start_window = kWindowStart;
    o.finish_window = kWindowFinish;
    AnalysisConfig* config = Find_AnalysisConfig(collection, n);
    ASSERT_NE(config, nullptr);
    ASSERT_NE(config->results[kOffset].data, nullptr);
    config->requested[kOffset] = 4;  // kept, with cylinder statistics
  }
  const int32_t pressures = Get_Channel_Group(collection, 0);
  ASSERT_GE(pressures, 0);
  ASSERT_EQ(collection->groups[pressures].number_of_members, 4u);

  ASSERT_NO_FATAL_FAILURE(RunUntil(60));

  EXPECT_TRUE(sink_.boxes().empty());
  for (uint32_t slot = 0; slot < daq().slot_count; ++slot) {
    EXPECT_EQ(daq().slot_states[slot].load(), static_cast<uint32_t>(THREAD_DONE)) << slot;
    EXPECT_EQ(daq().lost_cycles[slot].load(), 0u) << slot;
  }
  EXPECT_EQ(daq().state_stats.load(), static_cast<uint32_t>(THREAD_DONE));

  // Every cylinder cycle in the ring carries the peg once: its window averages the peg, and
  // the offset it recorded is the one that got it there. A cycle acquired as the run ended
  // may be left unanalysed: the analysis threads leave as soon as the run finishes.
  std::vector<uint32_t> positions;
  for (uint32_t n = 0; n < 4; ++n) {
    const uint32_t analysed = daq().analysed_counts[n].load(), acquired = daq().acquired_counts[n].load();
    positions.push_back(analysed);
    EXPECT_LE((acquired + ring - analysed) % ring, 1u) << n;
    const AnalysisConfig* config = Find_AnalysisConfig(collection, n);
    for (uint32_t cycle = 0; cycle < ring; ++cycle) {
      if (analysed != acquired && cycle == analysed % ring) continue;
      EXPECT_NEAR(WindowMean(n, cycle), kPeg, 1e-4) << n << " " << cycle;
      EXPECT_NE(config->results[kOffset].data[cycle], 0.0f) << n << " " << cycle;
    }
  }

  // The statistics thread went as far as every channel, over a full window.
  uint64_t fewest = UINT64_MAX;
  for (uint32_t n = 0; n < 4; ++n) fewest = std::min<uint64_t>(fewest, daq().analysed_cycles[n].load());
  const uint32_t done = daq().stats_done_cycles.load();
  EXPECT_LE((RingPosition(fewest, ring) + ring - done) % ring, 1u);
  EXPECT_EQ(daq().statistics_cycles.load(), 10u);
  const uint32_t last = (done + ring - 1) % ring;
  const StatisticsGroup& group = collection->groups[pressures];
  double sum = 0, low = 1e30, high = -1e30;
  for (uint32_t m = 0; m < 4; ++m) {
    const float v = Find_AnalysisConfig(collection, group.members[m])->results[kOffset].data[last];
    sum += v;
    low = std::min<double>(low, v);
    high = std::max<double>(high, v);
  }
  EXPECT_NEAR(group.member_statistics[kOffset].sum, sum, 1e-4);
  EXPECT_NEAR(group.member_statistics[kOffset].mean, sum / 4, 1e-5);
  EXPECT_FLOAT_EQ(group.member_statistics[kOffset].minimum, static_cast<float>(low));
  EXPECT_FLOAT_EQ(group.member_statistics[kOffset].maximum, static_cast<float>(high));
  EXPECT_NEAR(group.cycle_series[kOffset].values[last], sum, 1e-4);

  // Each cylinder's own statistics cover the last ten cycles of its offsets.
  const AnalysisConfig* first = Find_AnalysisConfig(collection, 0);
  double mean = 0;
  const uint32_t own_last = positions[0] - 1;
  for (uint32_t k = 0; k < 10; ++k) mean += first->results[kOffset].data[(own_last + ring - k) % ring];
  EXPECT_NEAR(first->cycle_statistics[kOffset].mean, mean / 10, 1e-5);
}

// Window offsets read another channel's samples, which that channel's own thread pegs in
// place: cylinders 2 to 4 take their offset from cylinder 1's window, once cylinder 1 has
// pegged it (to the peg, by its MEAN offset), while the engine statistics run. Free-running:
// the windows past a cylinder's TDC reach into cylinder 1's next cycle, which the gated clock
// would hold back. Each absolute window then averages the peg too; a cycle whose reference
// did not come (only as the run ends) is marked and left without an offset.
TEST_F(RealtimePipelineTest, AWindowOffsetReadsItsReferenceOnlyOnceTheReferenceIsPegged) {
  AddFourCylinders();
  daq().stats_cycles = 10;
  daq().realtime_stats =
      STATS_CYLINDER | STATS_CYCLE | STATS_CRANK_ANGLE | STATS_ENGINE_CYLINDER_MEANS | STATS_ENGINE_MEAN;
  ASSERT_TRUE(Build());
  AnalysisCollection* collection = source_.analysis;
  for (uint32_t n = 0; n < 4; ++n) {
    OffsetConfig& o = file()->channels[n].offset_config;
    o.start_window = kWindowStart;
    o.finish_window = kWindowFinish;
    o.fixed_value = kPeg;
    o.type = n == 0 ? OFFSET_MEAN : n == 1 ? OFFSET_WINDOW : OFFSET_WINDOW_ABSOLUTE;
    if (n != 0) std::snprintf(o.channel, sizeof o.channel, "%s", file()->channels[0].name);
    AnalysisConfig& config = *Find_AnalysisConfig(collection, n);
    config.requested[AnalysisType::PRESSURE_OFFSET] = 4;
  }
  const uint32_t ring = daq().cycles + daq().buffer_cycles;
  ASSERT_NO_FATAL_FAILURE(RunFreeUntil(ring + 10));

  EXPECT_TRUE(sink_.boxes().empty());
  EXPECT_EQ(daq().state_stats.load(), static_cast<uint32_t>(THREAD_DONE));
  for (uint32_t n = 0; n < 4; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(daq().slot_states[n].load(), static_cast<uint32_t>(THREAD_DONE));
    const AnalysisConfig& config = *Find_AnalysisConfig(collection, n);
    const uint32_t analysed = daq().analysed_counts[n].load();
    uint32_t missing = 0;
    // A loaded machine may let a channel fall a ring behind: its lost cycles are not checked.
    if (daq().lost_cycles[n].load() != 0) continue;
    for (uint32_t cycle = 0; cycle < ring; ++cycle) {
      if (analysed != daq().acquired_counts[n].load() && cycle == analysed % ring) continue;
      if ((config.cycle_classification[cycle] & kordal::realtime::kClassificationMissingValue) != 0) {
        // The last cycle, analysed at the stop, may read a reference cycle that never came.
        if (n != 0 && cycle == (analysed + ring - 1) % ring) continue;
        ++missing;
        continue;
      }
      if (n != 1) {
        EXPECT_NEAR(WindowMean(n, cycle), kPeg, 1e-3) << cycle;
      }
    }
    EXPECT_LE(missing, 1u);
  }
}

// Sixteen cylinders of 7200 samples (0.1 degree) at 20000 rpm, the default analysis, a few
// results (a trace among them) kept with their statistics (state 4), the cylinder, cycle,
// crank-angle and engine statistics on:
// the acquisition keeps the engine's pace (a cycle every 6 ms of the virtual clock, no
// resynchronisation), no cycle is lost or torn, and no analysis waits out a time-out. The
// analysis threads claim their cycles only once nothing is left to wait for, so the
// acquisition never meets a claim held through a wait.
TEST_F(RealtimePipelineTest, SixteenBy7200At20000RpmWithStatisticsKeepsEnginePace) {
  constexpr uint32_t kChannels = 16;
  constexpr float kFixedPeg = 1000.0f;
  daq().engine.number_of_cylinders = kChannels;
  daq().encoder_resolution = 3600;
  daq().minimum_resolution = 3600;
  daq().sim_fixed_speed = 20000;
  daq().stats_cycles = 10;
  daq().realtime_stats =
      STATS_CYLINDER | STATS_CYCLE | STATS_CRANK_ANGLE | STATS_ENGINE_CYLINDER_MEANS | STATS_ENGINE_MEAN;
  for (uint32_t n = 1; n <= kChannels; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "CYLPR%u", n);
    AddPressure(name, n, static_cast<float>((n - 1) * 720 / kChannels), 0.1f);
  }
  ASSERT_TRUE(Build());
  ASSERT_EQ(file()->channels[0].samples_per_cycle, 7200u);
  AnalysisCollection* collection = source_.analysis;
  for (uint32_t n = 0; n < kChannels; ++n) {
    OffsetConfig& o = file()->channels[n].offset_config;
    o.type = OFFSET_FIXED;
    o.fixed_value = kFixedPeg;
    AnalysisConfig& config = *Find_AnalysisConfig(collection, n);
    for (uint32_t t : {AnalysisType::PRESSURE_OFFSET, AnalysisType::MAX_PRESSURE, AnalysisType::GROSS_IMEP,
                       AnalysisType::BURN_ANGLE_50, AnalysisType::PRESSURE_RISE_RATE})
      if (config.requested[t] >= 2 && config.results != nullptr && config.results[t].data != nullptr)
        config.requested[t] = 4;
  }
  const uint32_t ring = daq().cycles + daq().buffer_cycles;
  const uint32_t cycles = ring + 10;
  ASSERT_NO_FATAL_FAILURE(RunUntil(cycles));
  ASSERT_GE(daq().run_cycle_count.load(), cycles);

  // 20000 rpm on four strokes: a cycle every 6 ms once the run is in step (each mark is
  // taken at the first sleep after the count moved, within a read block of it).
  const uint32_t from = 5, to = cycles - 1;
  ASSERT_NE(pace_marks[from].load(), 0u);
  ASSERT_NE(pace_marks[to].load(), 0u);
  const double per_cycle = static_cast<double>(pace_marks[to].load() - pace_marks[from].load()) / (to - from);
  EXPECT_NEAR(per_cycle, 6000.0, 6000.0 / (to - from));
  EXPECT_EQ(daq().resync_count.load(), 0u);
  EXPECT_TRUE(sink_.boxes().empty());
  for (const std::string& line : log_.Entries()) {
    EXPECT_EQ(line.find("imeout"), std::string::npos) << line;
    EXPECT_EQ(line.find("lost"), std::string::npos) << line;
  }
  for (uint32_t n = 0; n < kChannels; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(daq().lost_cycles[n].load(), 0u);
    EXPECT_EQ(daq().slot_states[n].load(), static_cast<uint32_t>(THREAD_DONE));
    // Every cycle in the ring is pegged once, over all its samples (the simulated pressure
    // stays far below the peg).
    const ChannelData& c = file()->channels[n];
    const uint32_t analysed = daq().analysed_counts[n].load();
    const AnalysisConfig& config = *Find_AnalysisConfig(collection, n);
    for (uint32_t cycle = 0; cycle < ring; ++cycle) {
      if (analysed != daq().acquired_counts[n].load() && cycle == analysed % ring) continue;
      const float* samples = c.data + size_t{cycle} * c.samples_per_cycle;
      const auto low = *std::min_element(samples, samples + c.samples_per_cycle);
      const auto high = *std::max_element(samples, samples + c.samples_per_cycle);
      EXPECT_GE(low, kFixedPeg - 1.0f) << cycle;
      EXPECT_LT(high, 2.0f * kFixedPeg) << cycle;
      if (config.cycle_classification != nullptr) {
        EXPECT_EQ(config.cycle_classification[cycle] & kordal::realtime::kClassificationMissingValue, 0) << cycle;
      }
    }
  }
  EXPECT_EQ(daq().state_stats.load(), static_cast<uint32_t>(THREAD_DONE));
  EXPECT_EQ(daq().statistics_cycles.load(), 10u);
}

// Wave one's Otto-cycle engine recorded as an I-File and played as the virtual engine: the
// whole run gives each cylinder the gross IMEP of its cycle's closed form, and every analysed
// ring slot holds the per-cycle values the offline analysis finds in the same cycles. The
// cylinders are acquired every 0.1 degree on the 720-pulse encoder, five samples to a pulse
// spacing: held pulse values would put the IMEP some 1.7 % high.
TEST_F(RealtimePipelineTest, AnOttoCycleRecordingPlayedLiveGivesItsIMEPAndTheOfflineResults) {
  namespace AT = AnalysisType;
  AddFourCylinders(0.1f);
  daq().stats_cycles = 10;
  const uint32_t types[] = {AT::GROSS_IMEP,    AT::MAX_PRESSURE, AT::BURN_ANGLE_10,       AT::BURN_ANGLE_50,
                            AT::BURN_ANGLE_90, AT::EEOC,         AT::START_OF_COMBUSTION, AT::ENGINE_SPEED};
  std::free(daq().analysis_selection);
  daq().analysis_selection_count = Number_Of_Analysis_Types();
  daq().analysis_selection = static_cast<uint8_t*>(std::calloc(daq().analysis_selection_count, 1));
  for (uint32_t t : types) daq().analysis_selection[t] = ANALYSIS_REQUESTED;
  daq().analysis_config.eeoc_method = EEOC_FIXED;
  daq().analysis_config.eeoc_default = 50.0f;
  ASSERT_TRUE(Build());
  const uint32_t ring = daq().cycles + daq().buffer_cycles;
  FileData* live = file();
  AnalysisCollection* collection = source_.analysis;
  ASSERT_EQ(live->channels[0].samples_per_cycle, 7200u);
  for (uint32_t n = 0; n < 4; ++n) {
    ASSERT_EQ(live->channels[n].type, static_cast<uint32_t>(CHANNEL_CYLPR));
    live->channels[n].offset_config.type = OFFSET_NONE;
    live->channels[n].soc_config.type = SOC_FIXED;
    live->channels[n].soc_config.fixed_value = -5.0f;
    for (uint32_t t : types) ASSERT_NE(Find_AnalysisConfig(collection, n)->requested[t], ANALYSIS_OFF);
  }

  // Cylinder k + 1 plays recorded channel k, whose every cycle is the Otto cycle of ratio rp(k),
  // recorded every 0.1 degree from -360 (the live volume table holds one volume per 0.05 degree).
  const auto rp = [](uint32_t k) { return 2.0 + 0.5 * k; };
  const Abscissa& grid = live->channels[0].abscissa;
  ASSERT_EQ(live->samples_per_degree, 20.0f);
  const ifile_test::File recording =
      ifile_test::PlayableRecording(4, {20000, 20000, 20000}, [&](uint32_t k, uint32_t, uint32_t j) {
        synthetic::OttoCycle otto(live->engine);
        otto.rp = rp(k);
        // Intake and exhaust do not depend on the volume (nor read past the table's end).
        const double angle = -360.0 + 0.1 * j;
        return otto(angle, std::fabs(angle) <= 180.0 ? grid.volume[2 * j] : 1.0);
      });
  ASSERT_TRUE(PlayRecording(recording));

  // Past a whole ring, so that every slot has been filled and analysed.
  ASSERT_NO_FATAL_FAILURE(RunUntil(ring + 10));
  EXPECT_TRUE(sink_.boxes().empty());

  // The offline analysis of the cycles the ring holds, with the live settings and types.
  AnalysisCollection offline{};
  const uint32_t shown = live->number_of_cycles;
  live->number_of_cycles = ring;
  ASSERT_NO_FATAL_FAILURE(AnalyseOffline(live, &offline));
  live->number_of_cycles = shown;

  const uint32_t compared[] = {AT::GROSS_IMEP,    AT::NET_IMEP,      AT::MAX_PRESSURE,       AT::MAX_PRESSURE_CA,
                               AT::MIN_PRESSURE,  AT::BURN_ANGLE_10, AT::BURN_ANGLE_50,      AT::BURN_ANGLE_90,
                               AT::MAX_BURN_RATE, AT::EEOC,          AT::START_OF_COMBUSTION};
  for (uint32_t n = 0; n < 4; ++n) {
    SCOPED_TRACE(n);
    const AnalysisConfig& own = *Find_AnalysisConfig(collection, n);
    const AnalysisConfig& offline_config = offline.configs[n];
    synthetic::OttoCycle otto(live->engine);
    otto.rp = rp(n);
    const double imep = otto.Gross_IMEP(live->engine);
    const uint32_t acquired = daq().acquired_counts[n].load() % ring;
    const uint32_t analysed = daq().analysed_counts[n].load() % ring;
    uint32_t slots = 0;
    for (uint32_t c = 0; c < ring; ++c) {
      if (c == acquired || c == analysed) continue;  // being filled, or not analysed yet
      ++slots;
      EXPECT_NEAR(own.results[AT::GROSS_IMEP].data[c], imep, 0.005 * imep) << c;
      EXPECT_NEAR(own.results[AT::ENGINE_SPEED].data[c], 3000.0f, 15.0f) << c;
      for (uint32_t t : compared)
        EXPECT_EQ(own.results[t].data[c], offline_config.results[t].data[c])
            << Get_Analysis_Type_Short_Name(t) << " " << c;
    }
    EXPECT_GE(slots, ring - 2);
  }
  Release_AnalysisCollection(&offline);
}

}  // namespace

namespace {

// A recording played live comes out in phase: its own firing TDC at the acquisition's 0
// degrees, for either stroke count and from either phase the simulated engine starts in.
struct PhaseCase {
  uint32_t strokes;
  uint32_t phase_choice;  // odd: the in-phase start, even: a revolution out
};

void PrintTo(const PhaseCase& c, std::ostream* out) {
  *out << c.strokes << " strokes, phase choice " << c.phase_choice;
}

class RecordingPhaseTest : public RealtimePipelineTest, public ::testing::WithParamInterface<PhaseCase> {};

// Cylinder k + 1 plays recorded channel k: every cycle c of it the Otto cycle of pressure ratio
// 2 + 0.5 k from an intake pressure of 1 + 0.1 c bar, so that a cycle made of two recorded
// halves, or moved by any angle, has neither the IMEP nor the peak of a recorded one. The
// peak lies at firing TDC. The cylinders fire evenly and each is acquired every 0.1 degree on
// a 3600-pulse encoder, sample for sample as recorded.
TEST_P(RecordingPhaseTest, LiveResultsAreTheRecordingsOwn) {
  namespace AT = AnalysisType;
  const PhaseCase& param = GetParam();
  const uint32_t strokes = param.strokes;
  const float half = 90.0f * static_cast<float>(strokes);
  acquisition_test::PhaseChoice() = param.phase_choice;
  daq().engine.number_of_strokes = strokes;
  daq().encoder_resolution = 3600;
  for (uint32_t k = 0; k < 4; ++k) {
    const std::string name = "CYLPR" + std::to_string(k + 1);
    AddPressure(name.c_str(), k + 1, 2.0f * half / 4.0f * static_cast<float>(k));
  }
  for (DAQChannel* c = daq().daq_channels; c != nullptr; c = c->next)
    kordal::testing::SetChannelBlocks(daq(), *c, {{-half, half, 0.1f}});
  const uint32_t types[] = {AT::GROSS_IMEP, AT::MAX_PRESSURE};
  std::free(daq().analysis_selection);
  daq().analysis_selection_count = Number_Of_Analysis_Types();
  daq().analysis_selection = static_cast<uint8_t*>(std::calloc(daq().analysis_selection_count, 1));
  for (uint32_t t : types) daq().analysis_selection[t] = ANALYSIS_REQUESTED;
  ASSERT_TRUE(Build());
  const uint32_t ring = daq().cycles + daq().buffer_cycles;
  FileData* live = file();
  const uint32_t samples = ifile_test::PlayableSamples(strokes);
  ASSERT_EQ(live->channels[0].samples_per_cycle, samples);
  for (uint32_t n = 0; n < 4; ++n) live->channels[n].offset_config.type = OFFSET_NONE;

  constexpr uint32_t kRecordedCycles = 3;
  const auto otto = [&](uint32_t k, uint32_t c) {
    synthetic::OttoCycle cycle(live->engine);
    cycle.rp = 2.0 + 0.5 * k;
    cycle.p1 = 1.0 + 0.1 * c;
    cycle.intake = cycle.exhaust = cycle.p1;
    return cycle;
  };
  const Abscissa& grid = live->channels[0].abscissa;
  ifile_test::File recording = ifile_test::PlayableRecording(
      4, std::vector<int16_t>(kRecordedCycles, 20000),
      [&](uint32_t k, uint32_t c, uint32_t j) {
        // The volume table runs from the theta table's start, a cycle before firing TDC.
        const double angle = -half + 0.1 * j;
        const auto theta = static_cast<size_t>(std::lround((angle + 2.0 * half) * live->samples_per_degree));
        return otto(k, c)(angle, std::fabs(angle) <= 180.0 ? grid.volume[theta] : 1.0);
      },
      "CH", 0, strokes);
  recording.bore = live->engine.bore;
  recording.stroke = live->engine.stroke;
  recording.conrod = live->engine.conrod_length;
  recording.compression = live->engine.compression_ratio;
  recording.desaxi_1 = recording.desaxi_2 = 0.0;
  ASSERT_TRUE(PlayRecording(recording));
  FileData* recorded = daq().virtual_engine.file;
  ASSERT_EQ(recorded->engine.number_of_strokes, strokes);
  ASSERT_EQ(recorded->channels[0].samples_per_cycle, samples);

  ASSERT_NO_FATAL_FAILURE(RunUntil(ring + 10));
  EXPECT_TRUE(sink_.boxes().empty());
  if (strokes == 4) {
    // The start a revolution out is the only one the synchronisation has to mend.
    const bool out = param.phase_choice % 2 == 0;
    EXPECT_EQ(log_.Contains("Forcing daq to be out of sync"), out);
    EXPECT_EQ(log_.Contains("Acquisition is 360 degrees out-of-sync"), out);
    EXPECT_EQ(log_.Contains("Acquisition is in 720 degree sync"), !out);
  }

  // The offline analysis of the recording itself, with the live settings.
  AnalysisCollection offline{};
  ASSERT_NO_FATAL_FAILURE(AnalyseOffline(recorded, &offline));

  for (uint32_t n = 0; n < 4; ++n) {
    SCOPED_TRACE(n);
    const AnalysisConfig& own = *Find_AnalysisConfig(source_.analysis, n);
    const AnalysisConfig& played = offline.configs[n];
    for (uint32_t c = 0; c < kRecordedCycles; ++c) {
      const double imep = otto(n, c).Gross_IMEP(live->engine);
      EXPECT_NEAR(played.results[AT::GROSS_IMEP].data[c], imep, 0.005 * imep) << c;
      EXPECT_EQ(played.results[AT::MAX_PRESSURE_CA].data[c], 0.0f) << c;
    }
    const uint32_t acquired = daq().acquired_counts[n].load() % ring;
    const uint32_t analysed = daq().analysed_counts[n].load() % ring;
    uint32_t slots = 0;
    for (uint32_t slot = 0; slot < ring; ++slot) {
      if (slot == acquired || slot == analysed) continue;  // being filled, or not analysed yet
      ++slots;
      const float imep = own.results[AT::GROSS_IMEP].data[slot];
      uint32_t c = 0;
      while (c + 1 < kRecordedCycles && std::fabs(played.results[AT::GROSS_IMEP].data[c] - imep) >
                                            std::fabs(played.results[AT::GROSS_IMEP].data[c + 1] - imep))
        ++c;
      EXPECT_NEAR(imep, played.results[AT::GROSS_IMEP].data[c], 1e-5f * std::fabs(imep)) << slot;
      EXPECT_EQ(own.results[AT::MAX_PRESSURE_CA].data[slot], played.results[AT::MAX_PRESSURE_CA].data[c]) << slot;
      EXPECT_EQ(own.results[AT::MAX_PRESSURE].data[slot], played.results[AT::MAX_PRESSURE].data[c]) << slot;
    }
    EXPECT_GE(slots, ring - 2);
  }
  Release_AnalysisCollection(&offline);
}

INSTANTIATE_TEST_SUITE_P(StrokesAndPhases, RecordingPhaseTest,
                         ::testing::Values(PhaseCase{2, 1}, PhaseCase{2, 2}, PhaseCase{4, 1}, PhaseCase{4, 2}),
                         [](const ::testing::TestParamInfo<PhaseCase>& info) {
                           return std::to_string(info.param.strokes) + "Stroke" +
                                  (info.param.phase_choice % 2 == 0 ? "OutOfPhase" : "InPhase");
                         });

}  // namespace
