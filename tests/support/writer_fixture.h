#pragma once
// A small analysed data file for the tests of the data-file writers, and helpers to read
// back what they wrote.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "analysis/analysis_collection.h"
#include "analysis/analysis_type_ids.h"
#include "analysis/analysis_types.h"
#include "analysis/engine_geometry.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_support.h"
#include "tests/support/build_paths.h"

namespace writer_test {

using Bytes = std::vector<uint8_t>;

inline Bytes read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void write_file(const std::string& path, const void* data, std::size_t bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(bytes));
}

// Runs a command; "" when it exited with 0, else its status and output.
inline std::string run(const std::string& command) {
  std::string output;
  std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return "cannot run " + command;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
  const int status = pclose(pipe);
  return status == 0 ? "" : "exit " + std::to_string(status) + ": " + output;
}

// The checkers live beside the tests.
inline std::string script(const char* name) { return (std::string(KORDAL_SOURCE_DIR) + "/tests/formats/data/") + name; }

inline std::string python_check(const std::string& arguments) {
  return run("/usr/bin/python3 " + script("check_writers.py") + " " + arguments);
}
inline std::string octave_check(const std::string& arguments) {
  return run("octave-cli --norc --quiet " + script("check_writers.m") + " " + arguments);
}

inline uint32_t word_at(const Bytes& b, std::size_t offset) {
  uint32_t w = 0;
  std::memcpy(&w, b.data() + offset, 4);
  return w;
}

// Names of the top-level variables of a MAT-file, checking that the elements tile the file.
inline std::vector<std::string> mat_variables(const Bytes& b) {
  std::vector<std::string> names;
  std::size_t offset = 128;
  while (offset + 48 <= b.size()) {
    EXPECT_EQ(word_at(b, offset), 14u) << offset;
    const std::size_t name_at = offset + 8 + 16 + 16;  // tag, flags, 2-d dimensions
    const uint32_t tag = word_at(b, name_at);
    if (tag >> 16) {
      names.emplace_back(reinterpret_cast<const char*>(b.data() + name_at + 4), tag >> 16);
    } else {
      names.emplace_back(reinterpret_cast<const char*>(b.data() + name_at + 8), word_at(b, name_at + 4));
    }
    offset += 8 + word_at(b, offset + 4);
  }
  EXPECT_EQ(offset, b.size());
  return names;
}

// Makes writes past `bytes` fail within its scope (as on a full disk).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit limited = saved_;
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }

 private:
  rlimit saved_{};
};

constexpr uint32_t kCycles = 3;
constexpr uint32_t kCrankSamples = 360;  // -180 .. 179 deg at 1 deg
constexpr uint32_t kTimeSamples = 50;

// Four cylinders; "Cyl 1" (crank angle, cylinder 1, -180..179 deg), "Speed" (time, 50
// samples two steps apart), "IMEP" (one value per cycle), an unloaded channel; a double
// and a text parameter; 120 ms cycles. An analysis of "Cyl 1" keeps MFB50 and MFB.
class WriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Free_Analysis_Types();
    Initialise_Analysis_Types();
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::path(KORDAL_BINARY_DIR) / "writer_test" / test->test_suite_name() / test->name();
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    file_.reset(Create_FileData());
    EngineData& e = file_->engine;
    Copy_Bounded_Text(e.name, sizeof e.name, "Test engine");
    e.bore = 86.0f;
    e.stroke = 86.0f;
    e.conrod_length = 143.5f;
    e.compression_ratio = 10.5f;
    e.number_of_cylinders = 4;
    const float pins[4] = {0.0f, 0.25f, -0.5f, 1.0f};
    std::memcpy(e.pin_offset, pins, sizeof pins);
    e.pin_offset[4] = 9.0f;  // beyond the cylinders: not exported
    ASSERT_TRUE(Calculate_Engine_Geometry(&e));
    file_->number_of_cycles = kCycles;
    file_->time_resolution = 0.01;  // ms
    file_->date = 1709471100;       // 2024-03-03 13:05:00 UTC
    Copy_Bounded_Text(file_->comment, sizeof file_->comment, "Synthetic run");
    Copy_Bounded_Text(file_->filename, sizeof file_->filename, "/data/run\xc3\xa9.dat");
  }
  void TearDown() override {
    Release_AnalysisCollection(&collection_);
    file_.reset();
    Free_Analysis_Types();
  }

  ChannelData& AddChannel(const char* name, uint32_t abscissa, uint32_t type) {
    EXPECT_TRUE(Add_Channel(file_.get(), nullptr, name, true));
    ChannelData& c = file_->channels[file_->number_of_channels - 1];
    c.type = type;
    c.loaded = 1;
    c.abscissa.type = abscissa;
    return c;
  }

  static float* Values(std::size_t n, float first, float step) {
    auto* v = static_cast<float*>(malloc(n * sizeof(float)));
    for (std::size_t i = 0; i < n; ++i) v[i] = first + step * static_cast<float>(i);
    return v;
  }

  void AddCrankAngleChannel(const char* name = "Cyl 1") {
    ChannelData& c = AddChannel(name, ABSCISSA_CRANKANGLE, CHANNEL_CYLPR);
    Copy_Bounded_Text(c.units, sizeof c.units, "bar");
    Copy_Bounded_Text(c.abscissa.units, sizeof c.abscissa.units, "deg");
    const uint32_t n = file_->number_of_channels - 1;
    const uint32_t start = 10800, resolution = 20, samples = kCrankSamples;
    Set_Channel_Measurement_Tables(file_.get(), n, 1, &start, &resolution, &samples);
    ASSERT_TRUE(Calculate_Abscissa_Lookups(file_.get(), n));
    ChannelData& loaded = file_->channels[n];
    loaded.data = Values(size_t{kCrankSamples} * file_->number_of_cycles, 1.0f, 0.37f);
    loaded.data[5] = -0.0f;
    loaded.data[6] = 1e-40f;  // subnormal
    loaded.cycle_duration = Values(file_->number_of_cycles, 120.0f, 0.0f);
    loaded.offset_config.type = OFFSET_WINDOW;
    loaded.offset_config.window_size = 5;
    loaded.soc_config.type = 6;
  }

  void AddTimeChannel(const char* name = "Speed", uint32_t samples = kTimeSamples, uint32_t resolution = 2) {
    ChannelData& c = AddChannel(name, ABSCISSA_TIME, CHANNEL_ENG_SPEED);
    Copy_Bounded_Text(c.units, sizeof c.units, "rpm");
    Copy_Bounded_Text(c.abscissa.units, sizeof c.abscissa.units, "ms");
    const uint32_t n = file_->number_of_channels - 1;
    const uint32_t start = 0;
    Set_Channel_Measurement_Tables(file_.get(), n, 1, &start, &resolution, &samples);
    file_->channels[n].data = Values(samples, 2000.0f, 0.5f);
  }

  void AddCycleChannel(const char* name = "IMEP") {
    ChannelData& c = AddChannel(name, ABSCISSA_CYCLE, CHANNEL_RESULTS);
    Copy_Bounded_Text(c.units, sizeof c.units, "bar");
    c.samples_per_cycle = file_->number_of_cycles;
    c.data = Values(file_->number_of_cycles, 9.5f, 0.25f);
  }

  void AddParameter(const char* name, uint32_t value_type, const void* value, std::size_t bytes) {
    auto* p = static_cast<Parameter*>(calloc(1, sizeof(Parameter)));
    Copy_Bounded_Text(p->name, sizeof p->name, name);
    Copy_Bounded_Text(p->units, sizeof p->units, "degC");
    Copy_Bounded_Text(p->description, sizeof p->description, "Test cell air");
    p->value_type = value_type;
    p->value = malloc(bytes);
    std::memcpy(p->value, value, bytes);
    p->count = 1;
    Parameter** tail = &file_->parameters;
    while (*tail) tail = &(*tail)->next;
    *tail = p;
  }

  // The full file: every channel kind, parameters and an analysis of "Cyl 1".
  void BuildFullFile() {
    AddCrankAngleChannel();
    AddTimeChannel();
    AddCycleChannel();
    ChannelData& unloaded = AddChannel("Unused", ABSCISSA_CYCLE, CHANNEL_RESULTS);
    unloaded.loaded = 0;
    const double ambient = 21.5;
    AddParameter("Ambient Temp", VALUE_DOUBLE, &ambient, sizeof ambient);
    AddParameter("Operator", VALUE_TEXT, "AB", 3);
    Analyse(0);
  }

  // An analysis of `channel` keeping MFB50 (per cycle) and MFB (crank angle).
  void Analyse(uint32_t channel) {
    collection_.configs = static_cast<AnalysisConfig*>(calloc(1, sizeof(AnalysisConfig)));
    collection_.number_of_configs = 1;
    AnalysisConfig& config = collection_.configs[0];
    config.channel = channel;
    config.cycles = kCycles;
    Initialise_AnalysisConfig(&config.settings);
    config.number_of_types = Number_Of_Analysis_Types();
    config.requested = static_cast<uint8_t*>(calloc(config.number_of_types, 1));
    config.requested[AnalysisType::BURN_ANGLE_50] = ANALYSIS_REQUESTED;
    config.requested[AnalysisType::MFB] = ANALYSIS_REQUESTED;
    ASSERT_EQ(Configure_Analysis_Channels(file_.get(), &config), 1);
    ChannelData& mfb50 = config.results[AnalysisType::BURN_ANGLE_50];
    for (uint32_t i = 0; i < kCycles; ++i) mfb50.data[i] = 8.0f + static_cast<float>(i);
    ChannelData& mfb = config.results[AnalysisType::MFB];
    for (uint32_t i = 0; i < mfb.samples_per_cycle * kCycles; ++i) mfb.data[i] = 0.001f * static_cast<float>(i);
  }

  const ChannelData& Result(uint32_t type) const { return collection_.configs[0].results[type]; }

  std::string Path(const char* name) const { return (dir_ / name).string(); }

  // Writes the raw values of an array for the checkers.
  template <typename T>
  void Dump(const std::string& name, const T* values, std::size_t n) const {
    write_file(Path(name.c_str()), values, n * sizeof(T));
  }

  std::filesystem::path dir_;
  FilePtr file_;
  AnalysisCollection collection_{};
  LogCapture log_;
};

}  // namespace writer_test
