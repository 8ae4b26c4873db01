// The engine simulator's generators: edge counts of the encoder, trigger and missing-tooth
// wheels, the analogue waveforms against their closed forms, the lobe table's fixed rows, and
// buffers that small counts and far angles must not leave.
#include "acquisition/engine_signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>
#include <vector>

#include "tests/acquisition/acquisition_fixture.h"
#include "tests/support/log_capture.h"

namespace {

using acquisition_test::RecordingSink;
namespace ka = kordal::acquisition;

// Falling (or rising) edges of one bit, the wrap-around pair included.
uint32_t Edges(const std::vector<uint32_t>& p, uint32_t bit, bool falling) {
  auto high = [&](size_t i) { return ((p[i] >> bit) & 1u) != 0; };
  uint32_t n = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    // The pattern is treated as a loop: the sample before index 0 is the last one, so an edge that
    // falls on the wrap counts once like the others.
    const size_t prev = i == 0 ? p.size() - 1 : i - 1;
    // Comparing both levels with the flag covers both directions: for a falling edge the previous
    // sample must be high and this one low, for a rising edge the reverse.
    if (high(prev) == falling && high(i) != falling) ++n;
  }
  return n;
}

// One duty handed to the generator and the high share that must come out, which differs from it
// where the duty is clamped.
struct EncoderCase {
  float duty;
  double expected_high;  // fraction of each period that is high
};

class EncoderTest : public ::testing::TestWithParam<EncoderCase> {};

TEST_P(EncoderTest, SevenHundredTwentyFallingEdgesWithClampedDuty) {
  LogCapture log;
  RecordingSink sink;
  // Starting with every bit set shows whether the generator clears bits other than its own; a
  // buffer of zeros could not reveal that.
  std::vector<uint32_t> pattern(7200, 0xFFFFFFFFu);
  // 360 pulses on 3600 samples a revolution make periods of 10 samples, and 7200 samples are two
  // revolutions, hence 720 falling edges.
  Generate_Encoder(3600, 360, pattern.data(), 7200, 5, GetParam().duty, &sink);
  EXPECT_EQ(Edges(pattern, 5, true), 720u);
  EXPECT_TRUE(sink.boxes().empty());
  EXPECT_TRUE(log.Contains("The clock has 720 downedges per cycle"));
  uint32_t high = 0;
  for (uint32_t w : pattern) high += (w >> 5) & 1u;
  EXPECT_NEAR(high / 7200.0, GetParam().expected_high, 1e-9);
  // The other bits are untouched.
  for (uint32_t w : pattern) ASSERT_EQ(w | (1u << 5), 0xFFFFFFFFu);
  // Every period starts low: a falling edge on each period boundary (10 samples a period).
  for (uint32_t k = 1; k < 720; ++k) {
    ASSERT_EQ((pattern[10 * k - 1] >> 5) & 1u, 1u);
    ASSERT_EQ((pattern[10 * k] >> 5) & 1u, 0u);
  }
}

// Duties are held to 0.1 .. 0.9, which is 1 to 9 high samples out of 10. A duty of 0.05 would be
// half a sample, so without the lower limit a period could lose its pulse and the edge count would
// be off.
INSTANTIATE_TEST_SUITE_P(Duties, EncoderTest,
                         ::testing::Values(EncoderCase{0.5f, 0.5}, EncoderCase{0.05f, 0.1}, EncoderCase{0.1f, 0.1},
                                           EncoderCase{0.95f, 0.9}, EncoderCase{0.9f, 0.9}));

TEST(EncoderWarning, AWrongCountWarns) {
  LogCapture log;
  RecordingSink sink;
  // Seven pulses do not fit a revolution of 100 samples evenly: the edge count still is
  // what the generator counts; 3 pulses on 2 samples per revolution cannot give 6 edges.
  std::vector<uint32_t> pattern(4);
  // Three pulses over two revolutions call for 6 falling edges, but a loop of four samples has
  // room for two at most, so the warning must come.
  Generate_Encoder(2, 3, pattern.data(), 4, 0, 0.5f, &sink);
  ASSERT_EQ(sink.boxes().size(), 1u);
  EXPECT_EQ(sink.boxes()[0].first, "The clock does not have the correct number of downedges!");
  EXPECT_EQ(sink.boxes()[0].second, ka::kIconWarning);
}

TEST(Trigger, TypeOneAtTdcFallsAtTheRevolutionAndTheWrap) {
  LogCapture log;
  std::vector<uint32_t> pattern(7200);
  // The pulse covers the 20 samples before the trigger point, 3580 to 3599 at angle 0, so its
  // falling edge lands on the revolution boundary. The second pulse ends at 7199 and its edge is
  // found only across the wrap, at sample 0.
  Generate_Trigger(3600, 0.0f, 1, pattern.data(), 7200, 2);
  EXPECT_EQ(Edges(pattern, 2, true), 2u);
  EXPECT_EQ(pattern[3599] & 4u, 4u);
  EXPECT_EQ(pattern[3580] & 4u, 4u);
  EXPECT_EQ(pattern[3579] & 4u, 0u);
  EXPECT_EQ(pattern[7199] & 4u, 4u);
  EXPECT_TRUE(log.Contains("Trigger downedge at 3600"));
  EXPECT_TRUE(log.Contains("Trigger downedge at 0"));
  EXPECT_TRUE(log.Contains("The trigger has 2 downedges per cycle"));
}

TEST(Trigger, TypesPickTheRevolution) {
  LogCapture log;
  for (int32_t type : {1, 2, 3, 0, 7}) {
    std::vector<uint32_t> pattern(7200, 1u);  // set bit 0 everywhere: the generator clears it
    Generate_Trigger(3600, 90.0f, type, pattern.data(), 7200, 0);
    // 90 degrees before TDC is 900 samples, so the edges belong at 2700 and 6300, and the samples
    // just before them tell which revolution has a pulse. Type 1 has both, 3 the first, 2 the
    // second, and other values none.
    const bool first = (pattern[2699] & 1u) != 0, second = (pattern[6299] & 1u) != 0;
    EXPECT_EQ(first, type == 1 || type == 3) << type;
    EXPECT_EQ(second, type == 1 || type == 2) << type;
    EXPECT_EQ(Edges(pattern, 0, true), static_cast<uint32_t>(first) + second) << type;
  }
}

// A wheel and the active edges it must give over the two revolutions of a cycle, 2 * (teeth -
// missing): 116 for 60-2, 70 for 36-1.
struct WheelCase {
  uint32_t teeth, missing;
  float angle;
  int32_t edge;
  uint32_t expected;
};

class WheelTest : public ::testing::TestWithParam<WheelCase> {};

TEST_P(WheelTest, ActiveEdgesPerCycle) {
  LogCapture log;
  RecordingSink sink;
  const WheelCase& c = GetParam();
  std::vector<uint32_t> pattern(7200);
  Generate_CPS(3600, c.angle, c.teeth, c.missing, 0.5, pattern.data(), 7200, 3, c.edge, 0, &sink);
  // Only the edge direction asked for is counted, because that is the one the generator has to get
  // right in number.
  EXPECT_EQ(Edges(pattern, 3, c.edge == EDGE_FALLING), c.expected);
  EXPECT_TRUE(sink.boxes().empty());
}

// At 350 degrees the trigger point is sample 100, so the gap before it runs back past index 0 into
// the end of the buffer. The count must stay at 116 with the gap split in this way.
INSTANTIATE_TEST_SUITE_P(
    Wheels, WheelTest,
    ::testing::Values(WheelCase{60, 2, 0.0f, EDGE_FALLING, 116}, WheelCase{60, 2, 0.0f, EDGE_RISING, 116},
                      WheelCase{60, 0, 0.0f, EDGE_FALLING, 120}, WheelCase{36, 1, 0.0f, EDGE_FALLING, 70},
                      WheelCase{36, 1, 0.0f, EDGE_RISING, 70}, WheelCase{60, 2, 350.0f, EDGE_FALLING, 116},
                      WheelCase{60, 2, 350.0f, EDGE_RISING, 116}, WheelCase{60, 2, 90.0f, EDGE_FALLING, 116}));

TEST(Wheel, TheGapEndsTwoTeethBeforeTheTriggerPoint) {
  LogCapture log;
  std::vector<uint32_t> pattern(7200);
  // 60-2 at 90 degrees before TDC: E = 2700, T = 60; the gap's idle level runs over
  // 2460 .. 2579 and the tooth after it is high over 2580 .. 2639.
  Generate_CPS(3600, 90.0f, 60, 2, 0.5, pattern.data(), 7200, 0, EDGE_FALLING, 0, nullptr);
  // T is 3600 / 60 = 60 samples, so two missing teeth take 120 of them, from E - 4T up to E - 2T.
  // The same gap must show one revolution, 3600 samples, later.
  for (uint32_t q = 2460; q < 2580; ++q) {
    ASSERT_EQ(pattern[q] & 1u, 0u) << q;
    ASSERT_EQ(pattern[q + 3600] & 1u, 0u) << q;
  }
  for (uint32_t q = 2580; q < 2640; ++q) ASSERT_EQ(pattern[q] & 1u, 1u) << q;
  // Falling edges on the boundaries at E - T and E.
  EXPECT_EQ(pattern[2640] & 1u, 0u);
  // High just before E and low at E puts the second falling edge after the gap exactly on the
  // trigger angle.
  EXPECT_EQ(pattern[2699] & 1u, 1u);
  EXPECT_EQ(pattern[2700] & 1u, 0u);
  EXPECT_TRUE(log.Contains("60-2 trigger angle set to 90.000000 degrees BTDC"));
  EXPECT_TRUE(log.Contains("The 60-2 signal has 116 edges per cycle"));
}

TEST(Wheel, AWrongCountWarns) {
  LogCapture log;
  RecordingSink sink;
  std::vector<uint32_t> pattern(7200);
  // A duty of 0 leaves the teeth high throughout: only the gap's edge is left per revolution.
  Generate_CPS(3600, 0.0f, 60, 2, 0.0, pattern.data(), 7200, 0, EDGE_FALLING, 0, &sink);
  // The warning rests on the edges really present in the pattern: 2 are left where 116 are due.
  EXPECT_EQ(Edges(pattern, 0, true), 2u);
  ASSERT_EQ(sink.boxes().size(), 1u);
  EXPECT_EQ(sink.boxes()[0].first, "The signal does not have the correct number of edges");
}

TEST(DigitalRoutines, PatternsStayInsideTheirBuffers) {
  LogCapture log;
  // Guard words around each buffer catch a write past either end.
  constexpr uint32_t kGuard = 0xA5A5A5A5u;
  // These angles put the trigger point outside the buffer unless it is wrapped: -400 degrees gives
  // 3600 + 4000 = 7600, and 700 degrees gives 3600 - 7000 = -3400.
  for (float angle : {-400.0f, -1.0f, 0.0f, 1.0f, 359.0f, 360.0f, 700.0f}) {
    std::vector<uint32_t> buffer(7200 + 2, kGuard);
    // The generators see a buffer that begins one word in, so a write to index -1 or 7200 changes
    // a guard word instead of foreign memory.
    uint32_t* pattern = buffer.data() + 1;
    Generate_Trigger(3600, angle, 1, pattern, 7200, 0);
    Generate_CPS(3600, angle, 60, 2, 0.5, pattern, 7200, 1, EDGE_RISING, 30, nullptr);
    // These two routines take whole degrees; the angles in the list are whole numbers, so the cast
    // loses nothing.
    Generate_Extra_Gap(3600, static_cast<int32_t>(angle), 60, 2, pattern, 2);
    Generate_Extra_Tooth(3600, static_cast<int32_t>(angle), 60, pattern, 3);
    Generate_Pulse(3600, angle, 720.0f, pattern, 7200, 4, angle, 1);
    Generate_Camshaft(3600, angle, pattern, 7200, 5);
    EXPECT_EQ(buffer.front(), kGuard) << angle;
    EXPECT_EQ(buffer.back(), kGuard) << angle;
  }
  // A bit beyond the word changes nothing.
  std::vector<uint32_t> pattern(720, 7u);
  // Shifting a 32-bit word by 32 or more is undefined in C++, so such a bit number has to be
  // turned away before any shift is made.
  Generate_Encoder(360, 36, pattern.data(), 720, 32, 0.5f, nullptr);
  Generate_Camshaft(360, 0.0f, pattern.data(), 720, 40);
  for (uint32_t w : pattern) ASSERT_EQ(w, 7u);
}

TEST(DigitalRoutines, CamshaftWindowsAndPulses) {
  LogCapture log;
  std::vector<uint32_t> pattern(720);
  // One sample per degree over -360 .. 360: windows of 60, 60, 135 and 135 degrees ending at
  // 100, 280, -260 (460 - 720) and -80.
  Generate_Camshaft(360, 100.0f, pattern.data(), 720, 0);
  // A sample's index is its angle plus 360, so the window ending at 100 degrees covers 400 to 459.
  // The one ending at -260 ends at index 99 and, being 135 wide, begins at 685 before the wrap.
  // The list holds the first and last sample of each window, and the next one their outside
  // neighbours.
  for (uint32_t i : {400u, 459u, 580u, 639u, 685u, 719u, 0u, 99u, 145u, 279u}) EXPECT_EQ(pattern[i] & 1u, 1u) << i;
  for (uint32_t i : {399u, 460u, 579u, 640u, 684u, 100u, 144u, 280u}) EXPECT_EQ(pattern[i] & 1u, 0u) << i;
  uint32_t high = 0;
  for (uint32_t w : pattern) high += w & 1u;
  EXPECT_EQ(high, 60u + 60u + 135u + 135u);
  EXPECT_EQ(Edges(pattern, 0, true), 4u);
  // Set_Pulse: c degrees ending at b; A samples per 360 degrees.
  std::vector<uint32_t> pulse(720);
  // Ending at 10 degrees puts the end at index 370, and 20 degrees of width put the start at 350.
  Set_Pulse(360, 10.0f, 20.0f, pulse.data(), 720, 1);
  for (uint32_t i = 0; i < 720; ++i) EXPECT_EQ((pulse[i] >> 1) & 1u, (i >= 350 && i < 370) ? 1u : 0u) << i;
  // Generate_Pulse shifts by d and clears first.
  Generate_Pulse(360, 10.0f, 20.0f, pulse.data(), 720, 1, 100.0f, 1);
  for (uint32_t i = 0; i < 720; ++i) EXPECT_EQ((pulse[i] >> 1) & 1u, (i >= 450 && i < 470) ? 1u : 0u) << i;
}

TEST(DigitalRoutines, ExtraToothSplitsThePeriodBeforeTheBoundary) {
  std::vector<uint32_t> pattern(7200, 0u);
  // 60 teeth, b = 95: the boundary at 90 degrees, E = 2700, T = 60.
  Generate_Extra_Tooth(3600, 95, 60, pattern.data(), 0);
  for (uint32_t q = 2640; q < 2700; ++q) {
    // The tooth pitch is 6 degrees, so 95 is taken down to the boundary at 90. The 60 samples
    // before it hold two short teeth instead of one, each 15 samples low and then 15 high.
    const bool expected = (q >= 2655 && q < 2670) || (q >= 2685 && q < 2700);
    EXPECT_EQ((pattern[q] & 1u) != 0, expected) << q;
    EXPECT_EQ((pattern[q + 3600] & 1u) != 0, expected) << q;
  }
  std::vector<uint32_t> gap(7200, 1u);
  Generate_Extra_Gap(3600, 95, 60, 2, gap.data(), 0);
  uint32_t cleared = 0;
  for (uint32_t q = 0; q < 7200; ++q) cleared += (gap[q] & 1u) == 0;
  // Two revolutions, two missing teeth and 60 samples a tooth: 240 cleared samples.
  EXPECT_EQ(cleared, 2u * 2u * 60u);
  EXPECT_EQ(gap[2580] & 1u, 0u);  // E - 2T
  EXPECT_EQ(gap[2461] & 1u, 0u);  // E - 2T - (dT - 1)
  // The cleared run is 2461 to 2580, one sample later than the gap Generate_CPS leaves for the
  // same E, so the two must not be taken as interchangeable.
  EXPECT_EQ(gap[2460] & 1u, 1u);
}

// ---- Analogue ------------------------------------------------------------------------

TEST(LobeTable, FixedRowsAndShape) {
  // The table has 720 entries with its peak at 82, and the lobe reaches 136 entries to either
  // side: up to 218, and down through 0 to 666. Those two ends therefore share one value, and
  // everything between them is zero.
  const float* t = ka::simulator_lobe_table();
  const std::pair<int, float> rows[] = {{0, 3.7298f},    {82, 12.2494f}, {218, 0.00537f},
                                        {666, 0.00537f}, {700, 0.9621f}, {719, 3.5556f}};
  for (const auto& [index, value] : rows) EXPECT_FLOAT_EQ(t[index], value) << index;
  for (int j = 219; j <= 665; ++j) ASSERT_EQ(t[j], 0.0f) << j;
  for (int d = 1; d <= 136; ++d) {
    // The left flank crosses index 0, so 720 is added before the remainder is taken; 82 - 136 =
    // -54 becomes 666.
    ASSERT_EQ(t[82 + d], t[(82 - d + 720) % 720]) << d;  // symmetric about the peak
    ASSERT_GT(t[82 + d], 0.0f) << d;
    ASSERT_LT(t[82 + d], t[82 + d - 1]) << d;  // falling away from the peak
  }
}

TEST(Analogue, ClosedForms) {
  constexpr uint32_t kCount = 7200, kRow = 3, kCol = 1;
  // Three columns are interleaved and the generators write the middle one, with kRow as the
  // stride, so sample i is at 1 + 3 * i. The value -99 marks what has not been written.
  std::vector<double> b(kCount * kRow, -99.0);
  auto at = [&](uint32_t i) { return b[kCol + kRow * i]; };

  // 3000 rpm is 50 revolutions a second, so 100 Hz makes two periods a revolution; the 4 pi stands
  // for the two revolutions of the buffer.
  Generate_Sine(b.data(), kCol, kRow, kCount, 3000.0f, 100.0);
  for (uint32_t i : {0u, 1u, 777u, 7199u})
    EXPECT_NEAR(at(i), std::sin(i / 7200.0 * 4 * std::numbers::pi * 100.0 / 50.0), 1e-12);
  Generate_Dual_Sine(b.data(), kCol, kRow, kCount, 3000.0f, 100.0, 300.0);
  for (uint32_t i : {3u, 1234u, 7000u})
    EXPECT_NEAR(
        at(i),
        std::sin(i / 7200.0 * 4 * std::numbers::pi * 2.0) + 0.5 * std::sin(i / 7200.0 * 4 * std::numbers::pi * 6.0),
        1e-12);
  Generate_Crank_Angle_Ramp(b.data(), kCol, kRow, kCount, 4);
  // The ramp is the crank angle divided by 100: sample 3600 is 360 degrees. With 8 strokes the
  // buffer spans 1440 degrees, which would end near 14.4 and is cut at 10.
  EXPECT_DOUBLE_EQ(at(3600), 3.6);
  EXPECT_DOUBLE_EQ(at(7199), 7199.0 / 7200.0 * 7.2);
  Generate_Crank_Angle_Ramp(b.data(), kCol, kRow, kCount, 8);
  EXPECT_DOUBLE_EQ(at(7199), 10.0);  // clamped

  Generate_Simple_Pressure(b.data(), kCol, kRow, kCount, 0.0f, 4);
  EXPECT_DOUBLE_EQ(at(0), 0.1);
  EXPECT_DOUBLE_EQ(at(3600), 6.0);                            // 360 degrees: the peak
  // The rise is linear over the 180 degrees before the peak, from 1 to 60 times 0.1. Halfway up,
  // that is 30.5 * 0.1 = 3.05.
  EXPECT_NEAR(at(2700), (1 + 59 * 90.0 / 180) * 0.1, 1e-12);  // 270 degrees
  Generate_Simple_Pressure(b.data(), kCol, kRow, kCount, 0.0f, 2);
  EXPECT_DOUBLE_EQ(at(0), 6.0);
  EXPECT_DOUBLE_EQ(at(1800), 0.1);  // 180 degrees

  Generate_Table_Waveform(b.data(), kCol, kRow, kCount, 0.0f);
  // Ten samples share one table entry, so the peak at entry 82 is at sample 820, scaled to a tenth
  // of 12.2494. An offset of 100 degrees moves it by 1000 samples.
  EXPECT_NEAR(at(820), 1.22494, 1e-6);
  Generate_Table_Waveform(b.data(), kCol, kRow, kCount, 100.0f);
  EXPECT_NEAR(at(1820), 1.22494, 1e-6);  // moved on by the offset

  Generate_Window_Pulse(b.data(), -10.0f, 10.0f, kCol, kRow, kCount);
  // The window from -10 to 10 degrees appears around sample 3600 and again around the wrap, where
  // it is split into 7100 to 7199 and 0 to 99.
  for (uint32_t i : {3500u, 3599u, 3699u, 99u, 0u}) EXPECT_EQ(at(i), 1.5) << i;
  for (uint32_t i : {3499u, 3700u, 100u, 7099u}) EXPECT_EQ(at(i), 0.0) << i;
  EXPECT_EQ(at(7100), 1.5);

  Generate_Fixed_Windows(b.data(), kCol, kRow, kCount, 0.0f);
  double ones = 0;
  for (uint32_t i = 0; i < kCount; ++i) ones += at(i);
  // The windows are at level 1, so the sum of the samples is their total width, at ten samples a
  // degree.
  EXPECT_DOUBLE_EQ(ones, (40 + 140 + 140 + 40) * 10.0);
  EXPECT_EQ(at(1400), 1.0);
  EXPECT_EQ(at(1399), 0.0);

  Generate_Triple_Pulse(b.data(), kCol, kRow, kCount);
  // The pulses end at a quarter, a half and the end of the buffer. Sample 5399, at the end of the
  // third quarter, must stay at 0.
  for (uint32_t i : {1780u, 1799u, 3599u, 7199u}) EXPECT_EQ(at(i), 1.0) << i;
  for (uint32_t i : {1779u, 1800u, 5399u, 0u}) EXPECT_EQ(at(i), 0.0) << i;
  // Other columns untouched.
  EXPECT_EQ(b[0], -99.0);
  // Indices 0 and 2 are the neighbouring columns of the first row; a generator that ignored its
  // column or stride would have overwritten them.
  EXPECT_EQ(b[2], -99.0);
}

TEST(Analogue, CrankSensorTeethAndDigitisedLevels) {
  constexpr uint32_t kCount = 7200;
  std::vector<double> b(kCount);
  Generate_Analogue_CPS(b.data(), 0, 1, 60, 2, 3000.0f, 0.0f, kCount, 0);
  double lowest = 0, highest = 0;
  for (double v : b) {
    lowest = std::min(lowest, v);
    highest = std::max(highest, v);
  }
  EXPECT_NEAR(highest, 1.75 + 0.25, 1e-3);
  EXPECT_NEAR(lowest, -1.75 + 0.25, 1e-3);
  // The gap of two teeth (T = 60) in each revolution sits at the resting level 0.25.
  uint32_t resting = 0;
  for (double v : b) resting += v == 0.25;
  // Two teeth of 60 samples in each of two revolutions make 240. It is a lower bound because a
  // tooth's wave may also pass through exactly 0.25.
  EXPECT_GE(resting, 2u * 2u * 60u);

  Generate_Analogue_CPS(b.data(), 0, 1, 60, 2, 3000.0f, 0.0f, kCount, 1);
  // With the last argument at 1 the wave is reduced to two levels, and the set shows that no value
  // in between survives.
  std::set<double> levels(b.begin(), b.end());
  EXPECT_EQ(levels, (std::set<double>{0.0, 5.0}));
}

TEST(Analogue, SmallCountsStayInsideTheirBuffers) {
  constexpr double kGuard = -123.0;
  // With 79 samples a quarter of the buffer is 19, shorter than the 20-sample pulse that
  // Generate_Triple_Pulse draws at 7200, so starts worked back from an end can come out negative.
  for (uint32_t count : {1u, 2u, 7u, 40u, 79u, 80u}) {
    // Room for twice the count is needed because Fill_Level writes two values for each index; the
    // other four are guards, two at each end.
    std::vector<double> b(2 * count + 4, kGuard);
    double* buffer = b.data() + 2;
    Generate_Triple_Pulse(buffer, 0, 1, count);
    Generate_Analogue_CPS(buffer, 0, 1, 60, 2, 1000.0f, 30.0f, count, 1);
    Generate_Analogue_Gap(buffer, 0, 1, count, 30.0f, 60, 2, 1.0f);
    Generate_Window_Pulse(buffer, -400.0f, 400.0f, 0, 1, count);
    Generate_Fixed_Windows(buffer, 0, 1, count, 800.0f);
    Generate_Table_Waveform(buffer, 0, 1, count, -900.0f);
    Fill_Level(0, count, 1, buffer);
    EXPECT_EQ(b[0], kGuard) << count;
    EXPECT_EQ(b[1], kGuard) << count;
    EXPECT_EQ(b[2 * count + 2], kGuard) << count;
    EXPECT_EQ(b[2 * count + 3], kGuard) << count;
  }
}

TEST(Analogue, FillLevelFromTheFirstIndex) {
  std::vector<double> b(10, 7.0);
  // Each index stands for two neighbouring values, so first 3 and count 5 fill elements 6 to 9 and
  // leave the ones before them alone.
  Fill_Level(3, 5, 1, b.data());
  EXPECT_EQ(b, (std::vector<double>{7, 7, 7, 7, 7, 7, 1, 1, 1, 1}));
  Fill_Level(2, 5, 0, b.data());
  EXPECT_EQ(b, (std::vector<double>{7, 7, 7, 7, 0, 0, 0, 0, 0, 0}));
  Fill_Level(5, 5, 1, b.data());  // first not below count: nothing
  EXPECT_EQ(b[9], 0.0);
}

TEST(Analogue, SpeedZeroGivesSilence) {
  std::vector<double> b(100, 3.0);
  // The sine's argument divides by the revolutions per second, which are zero here. The buffer
  // starts at 3.0, so the zeros show that silence is written and not merely left in place.
  Generate_Sine(b.data(), 0, 1, 100, 0.0f, 50.0);
  for (double v : b) ASSERT_EQ(v, 0.0);
}

TEST(SimulatorThread, MarksItselfFinishedAndTellsTheMainWindow) {
  LogCapture log;
  RecordingSink sink;
  auto daq = std::make_unique<DAQStructure>();
  ka::SimulatedEngineThread thread(&sink, daq.get());
  ASSERT_TRUE(thread.Run());
  // Wait returns only once the thread has ended, so the state and the events are final when they
  // are read. The thread is declared after the sink and the record it points to, and so is
  // destroyed before them.
  thread.Wait();
  EXPECT_EQ(daq->state_simulator.load(), static_cast<uint32_t>(THREAD_DONE));
  ASSERT_EQ(sink.events().size(), 1u);
  EXPECT_EQ(sink.events()[0], ka::RunEvent::kSimulatorFinished);
}

}  // namespace
