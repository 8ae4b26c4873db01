#include "analysis/virtual_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "analysis/lookups.h"
#include "tests/support/ifile_generator.h"
#include "tests/support/test_support.h"

namespace {

constexpr uint32_t kCycles = 6;

// A virtual engine (by default at 20 samples per degree) whose one crank-angle channel samples every
// theta index of [first, first + samples). The sample at theta index t of cycle c holds
// 100000 c + t, so a value read back names the cycle and theta index that were played.
FilePtr VirtualEngine(uint32_t strokes, uint32_t first, uint32_t samples, uint32_t cycles = kCycles,
                      uint32_t resolution_per_revolution = 7200) {
  FilePtr file(Create_FileData());
  file->engine.number_of_strokes = strokes;
  Set_Crank_Resolution(file.get(), resolution_per_revolution);
  file->number_of_cycles = cycles;
  EXPECT_TRUE(Add_Channel(file.get(), nullptr, "P1", false));
  const uint32_t resolution = 1;
  Set_Channel_Measurement_Tables(file.get(), 0, 1, &first, &resolution, &samples);
  EXPECT_TRUE(Calculate_Abscissa_Lookups(file.get(), 0));
  ChannelData& c = file->channels[0];
  c.loaded = 1;
  c.slope = 1.0;  // as read from a file of float samples
  c.data = static_cast<float*>(malloc(sizeof(float) * samples * (cycles > 0 ? cycles : 1)));
  for (uint32_t cycle = 0; cycle < cycles; ++cycle) {
    for (uint32_t j = 0; j < samples; ++j) c.data[cycle * samples + j] = 100000.0f * cycle + first + j;
  }
  return file;
}

FilePtr FourStrokeEngine(uint32_t cycles = kCycles) { return VirtualEngine(4, 7200, 14400, cycles); }

// 10 samples per degree, every theta index sampled: the fixed window reaches past its table.
FilePtr LowResolutionEngine() { return VirtualEngine(4, 0, 14400, kCycles, 3600); }

struct Played {
  uint32_t cycle;
  uint32_t theta_index;
};
Played Decode(float value) {
  const auto v = static_cast<uint32_t>(value);
  return {v / 100000, v % 100000};
}

}  // namespace

// --- Built-in trace -----------------------------------------------------------------------

TEST(SimulatedWaveform, TableHoldsTheMeasuredRows) {
  const float* table = Simulated_Waveform_Table();
  const std::vector<std::pair<uint32_t, float>> rows = {
      {0, 1.06839f},    {2400, 1.11721f}, {4440, 0.531278f}, {6000, 4.48636f},  {6400, 8.14846f}, {6800, 14.3496f},
      {7000, 18.2559f}, {7200, 28.2168f}, {7400, 40.5215f},  {7460, 41.3028f},  {7600, 38.4219f}, {8000, 21.9668f},
      {8400, 12.7383f}, {8800, 8.34378f}, {10800, 1.80081f}, {14399, 1.06785f},
  };
  for (const auto& [index, value] : rows) {
    EXPECT_FLOAT_EQ(table[index], value) << index;
    EXPECT_FLOAT_EQ(SimulatedWaveformAt(nullptr, index / 20.0f, 0.0f), value) << index;
  }
}

TEST(SimulatedWaveform, IsASmoothQuantisedFiredTrace) {
  const float* table = Simulated_Waveform_Table();
  uint32_t peak = 0, trough = 0;
  for (uint32_t i = 1; i < kSimulatedWaveformSamples; ++i) {
    if (table[i] > table[peak]) peak = i;
    if (table[i] < table[trough]) trough = i;
  }
  EXPECT_EQ(peak, 7460u);
  EXPECT_EQ(trough, 4440u);
  // Single extremes: no other sample reaches them.
  for (uint32_t i = 0; i < kSimulatedWaveformSamples; ++i) {
    if (i != peak) {
      EXPECT_LT(table[i], table[peak]) << i;
    }
    if (i != trough) {
      EXPECT_GT(table[i], table[trough]) << i;
    }
  }
  // Gas exchange near 1 bar, and no jumps: a 1/20-degree step never moves more than the
  // steepest part of the combustion rise does.
  for (uint32_t i = 0; i < 2400; ++i) EXPECT_NEAR(table[i], 1.1, 0.1) << i;
  for (uint32_t i = 12000; i < kSimulatedWaveformSamples; ++i) EXPECT_NEAR(table[i], 1.2, 0.3) << i;
  for (uint32_t i = 0; i < kSimulatedWaveformSamples; ++i) {
    EXPECT_LT(std::fabs(table[(i + 1) % kSimulatedWaveformSamples] - table[i]), 0.15f) << i;
  }
  // Quantised in converter steps of 10/4096 bar from the trough.
  for (uint32_t i : {100u, 3000u, 5000u, 7100u, 7300u, 9000u, 13000u}) {
    const double steps = (table[i] - 0.531278) / (10.0 / 4096.0);
    EXPECT_NEAR(steps, std::round(steps), 0.01) << i;
  }
}

TEST(SimulatedWaveform, PeakAtEveryTurnOfTheAngle) {
  FilePtr four(Create_FileData());
  for (float degrees : {373.0f, 1093.0f, -347.0f, 373.0f + 7200.0f}) {
    EXPECT_FLOAT_EQ(SimulatedWaveformAt(four.get(), degrees, 0.0f), 41.3028f) << degrees;
  }
  EXPECT_FLOAT_EQ(SimulatedWaveformAt(four.get(), 400.0f, 27.0f), 41.3028f);  // phase shifts the trace
  EXPECT_FLOAT_EQ(SimulatedWaveformAt(four.get(), 0.0f, 0.0f), 1.06839f);
  EXPECT_FLOAT_EQ(SimulatedWaveformAt(four.get(), 720.0f, 0.0f), 1.06839f);
  EXPECT_FLOAT_EQ(SimulatedWaveformAt(four.get(), -0.025f, 0.0f), 1.06839f);  // truncated towards zero
  EXPECT_FLOAT_EQ(SimulatedWaveformAt(four.get(), -0.05f, 0.0f), 1.06785f);
  EXPECT_FLOAT_EQ(SimulatedWaveformAt(four.get(), 719.95f, 0.0f), 1.06785f);
}

TEST(SimulatedWaveform, TwoStrokePlaysTheMiddleHalf) {
  FilePtr two(Create_FileData());
  two->engine.number_of_strokes = 2;
  const float* table = Simulated_Waveform_Table();
  EXPECT_FLOAT_EQ(SimulatedWaveformAt(two.get(), 193.0f, 0.0f), 41.3028f);
  EXPECT_FLOAT_EQ(SimulatedWaveformAt(two.get(), 193.0f - 360.0f, 0.0f), 41.3028f);
  EXPECT_FLOAT_EQ(SimulatedWaveformAt(two.get(), 0.0f, 0.0f), table[3600]);
  EXPECT_FLOAT_EQ(SimulatedWaveformAt(two.get(), 359.95f, 0.0f), table[10799]);
  EXPECT_FLOAT_EQ(SimulatedWaveformAt(two.get(), 360.0f, 0.0f), table[3600]);
  EXPECT_FLOAT_EQ(SimulatedWaveformAt(two.get(), -0.1f, 0.0f), table[10798]);
}

TEST(SimulatedWaveform, AnglesBeyondAnyTurnStayInTheTable) {
  FilePtr four(Create_FileData());
  for (float degrees :
       {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -3e38f, 3e38f, 1e9f, -1e9f}) {
    const float v = SimulatedWaveformAt(four.get(), degrees, 0.0f);
    EXPECT_TRUE(v >= 0.531278f && v <= 41.3028f) << degrees;
  }
}

// --- Playback position ----------------------------------------------------------------------

TEST(VirtualEnginePosition, WindowsByStrokes) {
  struct Case {
    uint32_t file_strokes;
    int32_t strokes;
    int32_t first, period;
  };
  for (const Case& c :
       std::vector<Case>{{2, 2, 3600, 7200}, {2, 4, 3600, 7200}, {4, 2, 10800, 7200}, {4, 4, 7200, 14400}}) {
    const PlaybackWindow w = Virtual_Engine_Window(c.file_strokes, c.strokes);
    EXPECT_EQ(w.first, c.first) << c.file_strokes << "/" << c.strokes;
    EXPECT_EQ(w.period, c.period) << c.file_strokes << "/" << c.strokes;
  }
}

TEST(VirtualEnginePosition, AngleAndCycleMoveTogether) {
  struct Case {
    int32_t theta;
    int64_t cycle;
    uint32_t theta_index, played_cycle;
  };
  const PlaybackWindow four{7200, 14400};
  for (const Case& c : std::vector<Case>{
           {0, 5, 14400, 4},                // one period added, one cycle back
           {7200, 5, 7200, 5},              // window start
           {21599, 5, 21599, 5},            // window end
           {21600, 5, 7200, 0},             // one period on: past the last cycle wraps to the first
           {7199, 0, 21599, 5},             // one period back: before the first cycle is the last
           {-14400 * 3, 2, 14400, 4},       // several periods back
           {14400 * 5 + 100, 1, 14500, 5},  // several periods on
           {7300, -1, 7300, 5},             // cycles wrap at both ends
           {7300, 6, 7300, 0},
           {7300, 13, 7300, 1},
           {7300, -13, 7300, 5},
           {7300, int64_t{1} << 40, 7300, static_cast<uint32_t>((int64_t{1} << 40) % 6)},
       }) {
    PlaybackPosition at{};
    ASSERT_TRUE(Virtual_Engine_Position(four, c.theta, c.cycle, 6, &at));
    EXPECT_EQ(at.theta_index, c.theta_index) << c.theta << " " << c.cycle;
    EXPECT_EQ(at.cycle, c.played_cycle) << c.theta << " " << c.cycle;
  }
  // The window of a two-stroke acquisition over a four-stroke file.
  PlaybackPosition at{};
  ASSERT_TRUE(Virtual_Engine_Position({10800, 7200}, 0, 3, 6, &at));
  EXPECT_EQ(at.theta_index, 14400u);
  EXPECT_EQ(at.cycle, 1u);
  ASSERT_TRUE(Virtual_Engine_Position({10800, 7200}, 3600, 3, 6, &at));
  EXPECT_EQ(at.theta_index, 10800u);
  EXPECT_EQ(at.cycle, 2u);
}

TEST(VirtualEnginePosition, NoCyclesIsRefused) {
  PlaybackPosition at{99, 99};
  EXPECT_FALSE(Virtual_Engine_Position({7200, 14400}, 0, 5, 0, &at));
  EXPECT_FALSE(Virtual_Engine_Position({7200, 14400}, 0, -5, 0, &at));
}

// --- Playback of a file ------------------------------------------------------------------------

// The acquisition counts its angle from its cycle's start, half a cycle before firing TDC:
// the file's TDC (theta index 14400 of a four-stroke file, 7200 of a two-stroke one) plays in
// the middle of the acquisition's cycle, and cycle n of the acquisition plays cycle n of a
// file of its own stroke count.
TEST(VirtualEnginePlayback, ReadsTheRolledAngleOfTheMovedCycle) {
  FilePtr file = FourStrokeEngine();
  float rpm = 0.0f;
  const Played zero = Decode(VirtualEngineValueAt(file.get(), 0, 0.0f, 5, &rpm, 4));
  EXPECT_EQ(zero.cycle, 5u);
  EXPECT_EQ(zero.theta_index, 7200u);
  EXPECT_FLOAT_EQ(rpm, 4000.0f);  // no I-File timing data

  struct Case {
    float degrees;
    int32_t cycle;
    int32_t strokes;
    uint32_t played_cycle, theta_index;
  };
  for (const Case& c : std::vector<Case>{
           {360.0f, 2, 4, 2, 14400},   // firing TDC
           {719.95f, 2, 4, 2, 21599},  // the cycle's end, 359.95 degrees
           {720.0f, 5, 4, 0, 7200},    // the cycle after the last is the first
           {-0.05f, 0, 4, 5, 21599},   // the cycle before the first is the last
           {-0.025f, 1, 4, 0, 21599},  // halves round away from zero
           {0.026f, 1, 4, 1, 7201},
           {0.0f, 5, 2, 4, 10800},  // a four-stroke file on a two-stroke acquisition: -180 degrees
           {180.0f, 5, 2, 4, 14400},
           {359.95f, 5, 2, 4, 17999},
           {360.0f, 5, 2, 5, 10800},
       }) {
    const Played p = Decode(VirtualEngineValueAt(file.get(), 0, c.degrees, c.cycle, nullptr, c.strokes));
    EXPECT_EQ(p.cycle, c.played_cycle) << c.degrees << " " << c.cycle << " " << c.strokes;
    EXPECT_EQ(p.theta_index, c.theta_index) << c.degrees << " " << c.cycle << " " << c.strokes;
  }
}

TEST(VirtualEnginePlayback, TwoStrokeFile) {
  FilePtr file = VirtualEngine(2, 3600, 7200);
  struct Case {
    float degrees;
    int32_t strokes;
    uint32_t played_cycle, theta_index;
  };
  for (const Case& c : std::vector<Case>{
           {0.0f, 2, 3, 3600},  // the cycle's start, -180 degrees
           {180.0f, 2, 3, 7200},
           {359.95f, 2, 3, 10799},
           {0.0f, 4, 3, 7200},  // a four-stroke acquisition starts at a TDC of the file...
           {180.0f, 4, 4, 3600},
           {360.0f, 4, 4, 7200},  // ... and meets the next one half-way
       }) {
    const Played p = Decode(VirtualEngineValueAt(file.get(), 0, c.degrees, 3, nullptr, c.strokes));
    EXPECT_EQ(p.cycle, c.played_cycle) << c.degrees << " " << c.strokes;
    EXPECT_EQ(p.theta_index, c.theta_index) << c.degrees << " " << c.strokes;
  }
}

TEST(VirtualEnginePlayback, FilesThatCannotBePlayedGiveZero) {
  float rpm = 0.0f;
  EXPECT_EQ(VirtualEngineValueAt(nullptr, 0, 0.0f, 0, &rpm, 4), 0.0f);
  EXPECT_FLOAT_EQ(rpm, 4000.0f);

  FilePtr none = FourStrokeEngine(0);  // no cycles: nothing to wrap into
  rpm = 0.0f;
  EXPECT_EQ(VirtualEngineValueAt(none.get(), 0, 100.0f, 3, &rpm, 4), 0.0f);
  EXPECT_FLOAT_EQ(rpm, 4000.0f);

  FilePtr file = FourStrokeEngine();
  EXPECT_EQ(VirtualEngineValueAt(file.get(), 1, 100.0f, 3, nullptr, 4), 0.0f);  // no such channel

  // The window's indices are fixed; a coarser file's lookups end before it.
  EXPECT_EQ(VirtualEngineValueAt(LowResolutionEngine().get(), 0, 359.0f, 3, nullptr, 4), 0.0f);
  // A channel that ends early still has lookups over the whole theta table: it plays its last sample.
  FilePtr short_channel = VirtualEngine(4, 7200, 7200);
  EXPECT_EQ(VirtualEngineValueAt(short_channel.get(), 0, 360.0f, 3, nullptr, 4), 300000.0f + 7200 + 7199);

  FilePtr unloaded = FourStrokeEngine();
  free(unloaded->channels[0].data);
  unloaded->channels[0].data = nullptr;
  EXPECT_EQ(VirtualEngineValueAt(unloaded.get(), 0, 0.0f, 3, nullptr, 4), 0.0f);

  FilePtr flat = FourStrokeEngine();
  flat->samples_per_degree = 0.0f;  // every angle would be one theta index
  EXPECT_EQ(VirtualEngineValueAt(flat.get(), 0, 10.0f, 3, nullptr, 4), 0.0f);
}

TEST(VirtualEnginePlayback, AnglesOfAnySizeStayInTheWindow) {
  FilePtr file = FourStrokeEngine();
  for (float degrees :
       {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 3e38f, -3e38f, 1e8f, -1e8f}) {
    const Played p = Decode(VirtualEngineValueAt(file.get(), 0, degrees, 2, nullptr, 4));
    EXPECT_LT(p.cycle, kCycles) << degrees;
    EXPECT_GE(p.theta_index, 7200u) << degrees;
    EXPECT_LT(p.theta_index, 21600u) << degrees;
  }
  for (int32_t cycle : {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()}) {
    const Played p = Decode(VirtualEngineValueAt(file.get(), 0, -100.0f, cycle, nullptr, 4));
    EXPECT_EQ(p.cycle, static_cast<uint32_t>(((int64_t{cycle} - 1) % 6 + 6) % 6)) << cycle;
  }
}

// --- Loader's check ------------------------------------------------------------------------------

TEST(VirtualEngineCheck, RefusesWhatCannotBePlayed) {
  FilePtr four = FourStrokeEngine(), two = VirtualEngine(2, 3600, 7200);
  LogCapture log(LOG_WARNING);
  EXPECT_TRUE(Check_Virtual_Engine(four.get()));
  EXPECT_TRUE(Check_Virtual_Engine(two.get()));
  EXPECT_TRUE(log.reports.empty());

  EXPECT_FALSE(Check_Virtual_Engine(nullptr));
  EXPECT_TRUE(log.Contains("Virtual engine has no channels"));

  EXPECT_FALSE(Check_Virtual_Engine(FourStrokeEngine(0).get()));
  EXPECT_TRUE(log.Contains("Virtual engine has no cycles"));

  FilePtr flat = FourStrokeEngine();
  flat->samples_per_degree = 0.0f;
  EXPECT_FALSE(Check_Virtual_Engine(flat.get()));
  EXPECT_TRUE(log.Contains("Virtual engine has no crank-angle resolution"));

  // A constant channel stored with a zero slope still plays its values.
  FilePtr zero_slope = FourStrokeEngine();
  zero_slope->channels[0].slope = 0.0;
  EXPECT_TRUE(Check_Virtual_Engine(zero_slope.get()));

  EXPECT_FALSE(Check_Virtual_Engine(LowResolutionEngine().get()));
  EXPECT_TRUE(log.Contains("Virtual engine channel P1 does not cover the played cycle"));
  EXPECT_TRUE(log.Contains("Virtual engine has no channel to play"));
}
