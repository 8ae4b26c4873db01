#include "daq/simulated/simulated_backend.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "analysis/virtual_engine.h"
#include "tests/daq/daq_fixture.h"
#include "tests/daq/device_lists.h"
#include "tests/support/virtual_engine_recordings.h"

// The simulated read runs once per read of the acquisition loop and must allocate nothing:
// this test binary counts allocations by standing in for the C library's allocation entry
// points (every C++ allocation ends in them too). Builds with a sanitizer keep the
// sanitizer's allocator and skip the count.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KORDAL_COUNT_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define KORDAL_COUNT_ALLOCATIONS 0
#else
#define KORDAL_COUNT_ALLOCATIONS 1
#endif
#else
#define KORDAL_COUNT_ALLOCATIONS 1
#endif

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
}  // namespace

#if KORDAL_COUNT_ALLOCATIONS
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);

void* malloc(std::size_t size) {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(count, size);
}
void* realloc(void* pointer, std::size_t size) {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(pointer, size);
}
}
#endif

namespace {

using daq_test::AddDevice;
using daq_test::Append;
using daq_test::DaqTest;
using daq_test::Names;

constexpr uint32_t kCycles = 3;
// Cycle durations in 1 us ticks: 20 ms is 6000 rpm on four strokes.
const std::vector<int16_t> kSteadyCycles(kCycles, 20000);

// A four-stroke recording at 0.05 degrees: `channels` channels sampled every 0.1 degree
// from -360 to 360, channel n holding 100000 n + 1000 c + j at sample j of cycle c, channel 8
// with a TDC offset of 10 degrees; engine dimensions left out.
std::string Recording(uint32_t channels, const std::vector<int16_t>& cycle_times = kSteadyCycles) {
  ifile_test::File f = ifile_test::PlayableRecording(
      channels, cycle_times, [](uint32_t n, uint32_t cycle, uint32_t j) { return 100000.0 * n + 1000.0 * cycle + j; });
  if (channels > 8) f.groups[0].channels[8].tdc_offset = 200;
  f.bore = 0;
  f.stroke = 0;
  f.conrod = 0;
  return ifile_test::Build(f);
}

class Simulated : public DaqTest {
 protected:
  void SetUp() override {
    DaqTest::SetUp();
    daq().vendor = VENDOR_NIDAQMX;
    daq().engine.number_of_strokes = 4;
    daq().samples_per_cycle = 720;  // one sample per degree
    daq().virtual_engine.file = Create_FileData();
  }
  void TearDown() override {
    for (const auto& path : files_) std::filesystem::remove(path);
    DaqTest::TearDown();
  }
  FileData* engine() { return daq().virtual_engine.file; }

  bool Load(const std::string& bytes) {
    const std::string path =
        (std::filesystem::temp_directory_path() /
         ("kordal_virtual_engine_" + std::to_string(files_.size()) + "_" + std::to_string(::getpid()) + ".dat"))
            .string();
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    files_.push_back(path);
    return Load_Virtual_Engine_From_IFile(path.c_str(), engine(), &daq());
  }

  DAQChannel* Channel(uint32_t type, uint32_t cylinder, float tdc_offset = 0, float slope = 2.0f,
                      float offset = -1.0f) {
    DAQChannel* channel = Append(&daq().daq_channels);
    channel->input_type = INPUT_ANALOGUE;
    channel->type = type;
    channel->cylinder = cylinder;
    channel->tdc_offset = tdc_offset;
    channel->slope = slope;
    channel->offset = offset;
    channel->daq_position = daq().analogue_count++;
    return channel;
  }

  // Reads `count` samples; the scaled values of channel k are values[k][i].
  std::vector<std::vector<double>> Read(uint32_t count) {
    buffer_.assign(size_t{count} * daq().analogue_count, -12345.0);
    Generate_Virtual_Engine_Samples(&daq(), &position_, &cycle_, count, cycle_samples_, &speed_, buffer_.data());
    std::vector<std::vector<double>> values(daq().analogue_count, std::vector<double>(count));
    for (const DAQChannel* c = daq().daq_channels; c != nullptr; c = c->next)
      for (uint32_t i = 0; i < count && c->daq_position < daq().analogue_count; ++i)
        values[c->daq_position][i] = buffer_[size_t{i} * daq().analogue_count + c->daq_position] * c->slope + c->offset;
    return values;
  }

  // What the recording holds for a channel at sample s of the read, as VirtualEngineValueAt
  // gives it: the angle of the acquisition's sample, the channel's shift and cycle.
  float Expected(uint32_t source, uint64_t s, float shift, int32_t cycle, float* rpm = nullptr) {
    const auto strokes = static_cast<int32_t>(daq().engine.number_of_strokes);
    const float degrees = static_cast<float>(s) / 720.0f * static_cast<float>(strokes) * 180.0f - shift;
    return VirtualEngineValueAt(engine(), source, degrees, cycle, rpm, strokes);
  }

  uint32_t position_ = 0;
  int32_t cycle_ = 0;
  int32_t cycle_samples_ = 720;
  float speed_ = 0;
  std::vector<double> buffer_;
  std::vector<std::string> files_;
};

TEST_F(Simulated, LoadingRegistersTheVirtualEnginesDevice) {
  AddDevice(&daq().devices, "Dev1", 1);
  AddDevice(&daq().devices, "Older", kSimulatedSerialNumber)->vendor = DEVICE_SIMULATED;
  ASSERT_TRUE(Load(Recording(9)));
  EXPECT_FLOAT_EQ(engine()->engine.bore, 80.0f);
  EXPECT_FLOAT_EQ(engine()->engine.stroke, 80.0f);
  EXPECT_FLOAT_EQ(engine()->engine.conrod_length, 128.0f);
  EXPECT_EQ(Names(daq().devices), (std::vector<std::string>{"Dev1", "Simulated"}));
  const DAQDeviceInfo& device = *daq().devices->next;
  EXPECT_EQ(device.vendor, DEVICE_SIMULATED);
  EXPECT_STREQ(device.product_type, "IFile");
  EXPECT_EQ(device.serial_number, 0x1A2B3C4Du);
  EXPECT_EQ(device.product_number, 0u);
  EXPECT_EQ(device.product_category, 0u);
  EXPECT_EQ(device.simulated, 1);
  EXPECT_EQ(device.simultaneous_sampling, 1);
  EXPECT_EQ(device.max_ai_rate, 2000000.0);
  EXPECT_EQ(device.max_counter_timebase, 32.0);
  EXPECT_EQ(device.counter_size, 24u);
  EXPECT_EQ(device.ai_range_mask, 2u);
  EXPECT_EQ(device.ai_channel_count, 9u);
  EXPECT_EQ(Names(device.ai_channels).front(), "Simulated/CH0");
  EXPECT_EQ(device.ai_channels->attribute, 4u);
  EXPECT_EQ(Names(device.counters), (std::vector<std::string>{"Counter1", "Counter2"}));
  EXPECT_EQ(Names(device.pfi_lines), (std::vector<std::string>{"ExtClock", "ExtTrigger"}));
  EXPECT_EQ(device.pfi_lines->attribute, 0u) << "a terminal the clock page offers";
  EXPECT_EQ(Names(device.timebases), std::vector<std::string>{"80MHzTimebase"});
  EXPECT_EQ(device.timebase_count, 1u);
  EXPECT_EQ(device.trigger_sources, nullptr);
  EXPECT_EQ(device.trigger_source_count, 0u);
  EXPECT_EQ(device.from_backup, 0);

  // A file that cannot be read leaves the device list as it was.
  EXPECT_FALSE(Load_Virtual_Engine_From_IFile("/nonexistent/engine.dat", engine(), &daq()));
  EXPECT_TRUE(capture_.Contains("Error loading AVL IFile header"));
  EXPECT_EQ(Names(daq().devices), (std::vector<std::string>{"Dev1", "Simulated"}));
  EXPECT_EQ(engine()->number_of_channels, 0u);
  EXPECT_STREQ(engine()->engine.name, "Simulated");
  EXPECT_FALSE(Load_Virtual_Engine_From_IFile("x", nullptr, &daq()));
  EXPECT_FALSE(Load_Virtual_Engine_From_IFile("x", engine(), nullptr));
}

TEST_F(Simulated, LoadingUnderAnOuterHoldOfTheDeviceMutex) {
  std::lock_guard outer(daq().device_mutex);
  ASSERT_TRUE(Load(Recording(1)));
  EXPECT_EQ(Names(daq().devices), std::vector<std::string>{"Simulated"});
  EXPECT_FALSE(daq_test::OtherThreadGets(daq().device_mutex));
}

TEST_F(Simulated, AFourCylinderConfigurationPlaysNineChannels) {
  ASSERT_TRUE(Load(Recording(9)));
  struct Case {
    uint32_t type, cylinder, source;
  };
  const std::vector<Case> cases = {
      {CHANNEL_CYLPR, 1, 0},      {CHANNEL_CYLPR, 2, 1}, {CHANNEL_CYLPR, 3, 2},   {CHANNEL_CYLPR, 4, 3},
      {CHANNEL_SPKPRICURR, 1, 4}, {CHANNEL_LOWT, 2, 5},  {CHANNEL_HIGHT, 3, 6},   {CHANNEL_SPKSECCURR, 4, 7},
      {CHANNEL_BLOCKACC, 1, 8},   {CHANNEL_CYLPR, 0, 3}, {CHANNEL_INLETPR, 2, 0},
  };
  // TDC offsets up to 600 degrees move early samples into earlier cycles.
  for (const Case& c : cases) Channel(c.type, c.cylinder, 150.0f * static_cast<float>(c.cylinder));
  position_ = 100;
  cycle_ = 1;
  const auto values = Read(720);
  std::size_t k = 0;
  for (const DAQChannel* channel = daq().daq_channels; channel != nullptr; channel = channel->next, ++k) {
    // Block acceleration is shifted by its recorded channel's TDC offset (10 degrees).
    const float shift = channel->type == CHANNEL_BLOCKACC ? 10.0f : channel->tdc_offset;
    for (uint32_t i = 0; i < 720; ++i) {
      const float expected = Expected(cases[k].source, 100 + i, shift, 1 + static_cast<int32_t>(channel->cylinder));
      ASSERT_FLOAT_EQ(static_cast<float>(values[k][i]), expected) << "channel " << k << " sample " << i;
      ASSERT_EQ(static_cast<uint32_t>(expected / 100000.0f), cases[k].source);  // the recorded channel
    }
  }
  // 720 samples from position 100 pass the end of the cycle once.
  EXPECT_EQ(position_, 100u);
  EXPECT_EQ(cycle_, 2);

  // A two-stroke acquisition of the four-stroke recording plays its 360 degree window.
  daq().engine.number_of_strokes = 2;
  const auto two_stroke = Read(720);
  k = 0;
  for (const DAQChannel* channel = daq().daq_channels; channel != nullptr; channel = channel->next, ++k) {
    const float shift = channel->type == CHANNEL_BLOCKACC ? 10.0f : channel->tdc_offset;
    for (uint32_t i = 0; i < 720; ++i)
      ASSERT_FLOAT_EQ(static_cast<float>(two_stroke[k][i]),
                      Expected(cases[k].source, 100 + i, shift, 2 + static_cast<int32_t>(channel->cylinder)))
          << "channel " << k << " sample " << i;
  }
}

TEST_F(Simulated, ChannelsTheRecordingLacksPlayItsFirstChannel) {
  ASSERT_TRUE(Load(Recording(2)));
  Channel(CHANNEL_SPKPRICURR, 1);
  Channel(CHANNEL_BLOCKACC, 1);
  DAQChannel* numbered = Channel(CHANNEL_SPKPRICURR, 1);
  numbered->device_serial = kSimulatedSerialNumber;
  numbered->channel_number = 1;
  const auto values = Read(10);
  for (uint32_t i = 0; i < 10; ++i) {
    EXPECT_FLOAT_EQ(static_cast<float>(values[0][i]), Expected(0, i, 0, 1));
    EXPECT_FLOAT_EQ(static_cast<float>(values[1][i]), Expected(0, i, 0, 1));
    EXPECT_FLOAT_EQ(static_cast<float>(values[2][i]), Expected(0, i, 0, 1));  // by type: NI-DAQmx is the back-end
  }
  // On the simulated back-end a channel of the simulated device plays its channel number.
  daq().vendor = VENDOR_SIMULATED;
  const auto simulated = Read(10);
  for (uint32_t i = 0; i < 10; ++i) EXPECT_FLOAT_EQ(static_cast<float>(simulated[2][i]), Expected(1, 10 + i, 0, 1));
}

TEST_F(Simulated, OneCycleReadsAdvanceAndWrap) {
  ASSERT_TRUE(Load(Recording(4)));
  Channel(CHANNEL_CYLPR, 1);
  std::vector<int32_t> cycles;
  for (int read = 0; read < 5; ++read) {
    const auto values = Read(720);
    EXPECT_EQ(position_, 0u);
    cycles.push_back(cycle_);
    // Each read plays the next recorded cycle (the cylinder's own: one on).
    const int32_t played = cycles.size() == 1 ? 1 : cycles[cycles.size() - 2] + 1;
    EXPECT_FLOAT_EQ(static_cast<float>(values[0][360]), Expected(0, 360, 0, played));
    // At 6000 rpm recorded throughout.
    EXPECT_FLOAT_EQ(speed_, 6000.0f);
  }
  EXPECT_EQ(cycles, (std::vector<int32_t>{1, 2, 0, 1, 2}));

  // Reads of a quarter cycle step the cycle every fourth read.
  cycle_ = 0;
  position_ = 0;
  for (int read = 0; read < 4; ++read) {
    EXPECT_EQ(cycle_, 0);
    Read(180);
  }
  EXPECT_EQ(cycle_, 1);
  EXPECT_EQ(position_, 0u);
}

TEST_F(Simulated, TheSpeedIsThatOfTheRecordedCyclePlayedLast) {
  ASSERT_TRUE(Load(Recording(4, {20000, 10000, 24000})));
  Channel(CHANNEL_CYLPR, 1);
  Channel(CHANNEL_CYLPR, 2);  // the last channel plays cycle *cycle + 2
  // The acquisition's whole cycle plays one recorded cycle: at 99 degrees, the recorded cycle
  // *cycle + 2 (24, 20 and 10 ms).
  const float speeds[] = {5000.0f, 6000.0f, 12000.0f};
  for (int32_t cycle = 0; cycle < 3; ++cycle) {
    cycle_ = cycle;
    position_ = 0;
    Read(100);
    float rpm = 0;
    Expected(1, 99, 0, cycle + 2, &rpm);
    EXPECT_FLOAT_EQ(speed_, rpm);
    EXPECT_FLOAT_EQ(speed_, speeds[cycle]);
  }
}

TEST_F(Simulated, WithoutAVirtualEngineTheBuiltInWaveformAt3000Rpm) {
  Channel(CHANNEL_CYLPR, 1, 0.0f);
  Channel(CHANNEL_CYLPR, 2, 180.0f, 0.5f, 0.25f);
  cycle_ = 7;
  position_ = 700;
  const auto values = Read(40);
  EXPECT_EQ(speed_, 3000.0f);
  EXPECT_EQ(cycle_, 7);       // the cycle never moves
  EXPECT_EQ(position_, 20u);  // the position wraps at the cycle's samples
  for (uint32_t i = 0; i < 40; ++i) {
    const float degrees = static_cast<float>(700 + i) / 720.0f * 720.0f;
    EXPECT_FLOAT_EQ(static_cast<float>(values[0][i]), SimulatedWaveformAt(engine(), degrees, 0.0f));
    EXPECT_FLOAT_EQ(static_cast<float>(values[1][i]), SimulatedWaveformAt(engine(), degrees, 180.0f));
  }
}

TEST_F(Simulated, AVirtualEngineWithoutCyclesIsTreatedAsAbsent) {
  ASSERT_TRUE(Load(Recording(4)));
  Channel(CHANNEL_CYLPR, 1);
  engine()->number_of_cycles = 0;
  cycle_ = 1;
  const auto values = Read(10);
  EXPECT_EQ(speed_, 3000.0f);
  EXPECT_EQ(cycle_, 1);
  EXPECT_FLOAT_EQ(static_cast<float>(values[0][5]), SimulatedWaveformAt(engine(), 5.0f, 0.0f));
  engine()->number_of_cycles = kCycles;
}

TEST_F(Simulated, AChannelWithoutASlopeReadsZero) {
  ASSERT_TRUE(Load(Recording(4)));
  Channel(CHANNEL_CYLPR, 1, 0.0f, 0.0f, 3.0f);
  DAQChannel* outside = Channel(CHANNEL_CYLPR, 2);
  outside->daq_position = 7;  // no place in a scan of two values
  Read(4);
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(buffer_[2 * i], 0.0);
    EXPECT_EQ(buffer_[2 * i + 1], -12345.0);  // untouched
  }
}

TEST_F(Simulated, NothingForAnEmptyReadOrMissingArguments) {
  ASSERT_TRUE(Load(Recording(4)));
  Channel(CHANNEL_CYLPR, 1);
  position_ = 5;
  Read(0);
  EXPECT_EQ(position_, 5u);
  EXPECT_EQ(speed_, 0.0f);
  double sample = 0;
  Generate_Virtual_Engine_Samples(nullptr, &position_, &cycle_, 1, 720, &speed_, &sample);
  Generate_Virtual_Engine_Samples(&daq(), &position_, &cycle_, 1, 720, &speed_, nullptr);
  EXPECT_EQ(position_, 5u);
}

TEST_F(Simulated, AReadAllocatesNothing) {
  if (!KORDAL_COUNT_ALLOCATIONS) GTEST_SKIP() << "the sanitizer's allocator is not counted";
  ASSERT_TRUE(Load(Recording(9)));
  for (uint32_t type : {CHANNEL_CYLPR, CHANNEL_SPKPRICURR})
    for (uint32_t cylinder = 1; cylinder <= 4; ++cylinder) Channel(type, cylinder);
  Channel(CHANNEL_BLOCKACC, 1);
  std::vector<double> buffer(720 * daq().analogue_count);
  // The count works: a vector of its own is seen.
  counting = true;
  { std::vector<int> probe(10); }
  counting = false;
  ASSERT_GT(allocations.exchange(0), 0);

  counting = true;
  for (int read = 0; read < 10; ++read)
    Generate_Virtual_Engine_Samples(&daq(), &position_, &cycle_, 720, 720, &speed_, buffer.data());
  counting = false;
  EXPECT_EQ(allocations.exchange(0), 0);

  FileData* recording = daq().virtual_engine.file;
  daq().virtual_engine.file = nullptr;  // the built-in waveform
  counting = true;
  Generate_Virtual_Engine_Samples(&daq(), &position_, &cycle_, 720, 720, &speed_, buffer.data());
  counting = false;
  daq().virtual_engine.file = recording;
  EXPECT_EQ(allocations.exchange(0), 0);
}

}  // namespace
