// A configuration script end to end: a generated multi-cylinder I-File analysed by
// "run-analysis" and written in every output format, each read back and compared with
// the closed forms of its traces; and the same analysis on one and on four threads.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "analysis/analysis_collection.h"
#include "analysis/analysis_type_ids.h"
#include "analysis/analysis_types.h"
#include "formats/ifile_reader.h"
#include "script/script.h"
#include "script/script_state.h"
#include "tests/support/offline_fixture.h"
#include "tests/support/synthetic_ifile.h"
#include "util/log.h"
#include "tests/support/writer_fixture.h"

namespace {

namespace fs = std::filesystem;
namespace AT = AnalysisType;
namespace gen = ifile_test;

constexpr uint32_t kCycles = 5;
constexpr uint32_t kSamplesPerRevolution = 3600;  // 0.1 deg

// The ideal Otto cycle of the synthetic engine (rp 3): 7.72300 bar gross IMEP.
constexpr double kOttoGrossImep = 7.72300;
// 10 bar on the expansion stroke (0 .. 180 deg), 1 bar elsewhere. Over the cycle the
// strokes add +1 Vd (intake), -1 Vd (compression), +10 Vd (expansion) and -1 Vd (exhaust):
// 9 bar net IMEP, and 9 bar gross (compression and expansion).
constexpr double kSquareImep = 9.0;
// The 9 bar steps sit at TDC and BDC, where one 0.1 deg volume step is 1.5e-6 Vd: the
// sampled integral is 6.9e-6 bar short (numpy); single-precision sums add a little more.
constexpr double kSquareTolerance = 5e-5;

double square_trace(double angle) { return angle >= 0.0 && angle < 180.0 ? 10.0 : 1.0; }

// Cylinders 1 and 3 run the Otto cycle (pressure ratio 3, and 2 + 0.25 per cycle),
// cylinder 2 the square trace; "NEEDLE", a needle-lift channel, carries the square trace
// into the first stage of the run.
struct Trace {
  const char* name;
  double (*pressure)(const synthetic::OttoCycle& otto, double angle, double volume, uint32_t cycle);
};
const Trace kTraces[] = {
    {"PCYL1", [](const synthetic::OttoCycle& otto, double a, double v, uint32_t) { return otto(a, v); }},
    {"PCYL2", [](const synthetic::OttoCycle&, double a, double, uint32_t) { return square_trace(a); }},
    {"PCYL3",
     [](const synthetic::OttoCycle& otto, double a, double v, uint32_t c) {
       synthetic::OttoCycle varied = otto;
       varied.rp = 2.0 + 0.25 * c;
       return varied(a, v);
     }},
    {"NEEDLE", [](const synthetic::OttoCycle&, double a, double, uint32_t) { return square_trace(a); }},
};

// The offline fixture captures the reports that workers make from their own threads.
class ScriptEndToEnd : public OfflineTest {
 protected:
  void SetUp() override {
    OfflineTest::SetUp();
    dir_ = fs::temp_directory_path() / ("kordal_script_e2e_" + std::to_string(getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    WriteIFile(Path("engine.ifl"));
  }
  void TearDown() override {
    fs::remove_all(dir_);
    OfflineTest::TearDown();
  }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  static void WriteIFile(const std::string& path) {
    synthetic::Engine layout;
    layout.samples_per_revolution = kSamplesPerRevolution;
    FilePtr model = synthetic::Make_File(layout);
    Calculate_Engine_Geometry(&model->engine);
    const synthetic::OttoCycle otto(model->engine);
    const uint32_t samples = model->channels[0].samples_per_cycle;

    std::vector<gen::Channel> channels;
    for (const Trace& trace : kTraces) {
      gen::Channel c;
      c.name = trace.name;
      for (uint32_t cycle = 0; cycle < kCycles; ++cycle)
        for (uint32_t s = 0; s < samples; ++s)
          c.values.push_back(static_cast<float>(
              trace.pressure(otto, synthetic::Angle(model.get(), 0, s), synthetic::Volume(model.get(), 0, s), cycle)));
      channels.push_back(c);
    }
    synthetic::Write_IFile(path, layout, kCycles, channels);
  }

  // The lines that open the generated file and name its channels.
  std::string OpeningLines() const {
    return "input-file-type AVL\n"
           "input-file \"" +
           Path("engine.ifl") +
           "\"\n"
           "load-channels all\n"
           "load-file\n"
           "channel PCYL1 type CYLPR\nchannel PCYL1 cylinder 1\n"
           "channel PCYL2 type CYLPR\nchannel PCYL2 cylinder 2\n"
           "channel PCYL3 type CYLPR\nchannel PCYL3 cylinder 3\n"
           "channel NEEDLE type NEEDLELIFT\n";
  }

  fs::path dir_;
};

// The name of a type's results channel of a cylinder.
std::string result_name(uint32_t type, uint32_t cylinder) {
  return std::string(Get_Analysis_Type_Short_Name(type)) + std::to_string(cylinder);
}

// Per-cycle values of a results channel of an I-File, read with our reader.
std::vector<double> ifile_results(const std::string& path, const std::string& name) {
  FilePtr back(Create_FileData());
  back->file_type = FILE_TYPE_IFILE;
  if (!kordal::ifile::Load_IFile_Header(back.get(), path.c_str(), kordal::ifile::kInputAll)) return {};
  uint32_t channel = 0;
  if (Find_Channel_By_Name(back.get(), name.c_str(), 0, &channel) != 1) return {};
  if (!kordal::ifile::Load_IFile_Channel(back.get(), channel)) return {};
  const ChannelData& c = back->channels[channel];
  // A results channel holds one value a cycle.
  if (c.abscissa.type != ABSCISSA_CYCLE) return {};
  return std::vector<double>(c.data, c.data + c.samples_per_cycle);
}

std::vector<std::string> split(const std::string& line, char separator) {
  std::vector<std::string> cells;
  std::stringstream in(line);
  for (std::string cell; std::getline(in, cell, separator);) {
    if (!cell.empty() && cell.back() == '\r') cell.pop_back();
    cells.push_back(cell);
  }
  return cells;
}

// The column `name` of the cycle-results block of `channel` in a written CSV file: the
// block's title line, its names and units lines, then one line per cycle.
std::vector<double> csv_results(const std::string& path, const std::string& channel, const std::string& name) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  const std::string title = "Cycle based analysis for channel " + channel;
  for (size_t i = 0; i + 2 < lines.size(); ++i) {
    if (lines[i].rfind(title, 0) != 0 || lines[i].size() > title.size() + 1) continue;
    const std::vector<std::string> names = split(lines[i + 1], ',');
    const auto column = std::find(names.begin(), names.end(), name);
    if (column == names.end()) return {};
    std::vector<double> values;
    for (size_t row = i + 3; row < lines.size() && values.size() < kCycles; ++row) {
      const std::vector<std::string> cells = split(lines[row], ',');
      const size_t at = static_cast<size_t>(column - names.begin());
      if (at >= cells.size() || cells[0] != std::to_string(values.size() + 1)) break;
      values.push_back(std::stod(cells[at]));
    }
    return values;
  }
  return {};
}

// Values of MAT-file variables read with scipy, by name.
std::map<std::string, std::vector<double>> mat_results(const std::string& mode, const std::string& path,
                                                       const std::vector<std::string>& names) {
  std::string command =
      "/usr/bin/python3 " + writer_test::script("print_mat_results.py") + " " + mode + " '" + path + "'";
  for (const std::string& name : names) command += " " + name;
  std::map<std::string, std::vector<double>> values;
  std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return values;
  std::string output;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
  if (pclose(pipe) != 0) {
    ADD_FAILURE() << command << "\n" << output;
    return values;
  }
  for (const std::string& line : split(output, '\n')) {
    const std::vector<std::string> cells = split(line, ' ');
    if (cells.empty()) continue;
    for (size_t i = 1; i < cells.size(); ++i) values[cells[0]].push_back(std::stod(cells[i]));
  }
  return values;
}

// The one time channel of a written SDF file, decoded from its 16-bit samples.
std::vector<double> sdf_samples(const std::string& path) {
  const writer_test::Bytes b = writer_test::read_file(path);
  auto be = [&b](size_t at, int width) {
    uint64_t v = 0;
    for (int i = 0; i < width; ++i) v = v << 8 | b.at(at + i);
    return v;
  };
  auto be_f64 = [&be](size_t at) { return std::bit_cast<double>(be(at, 8)); };
  if (b.size() < 82 || b[0] != 'B') return {};
  const size_t data_header = be(2 + 36, 4), channel_header = be(2 + 44, 4), y_data = be(2 + 60, 4);
  const size_t points = be(data_header + 134, 4);
  const double scale = be_f64(channel_header + 152), offset = be_f64(channel_header + 160);
  std::vector<double> samples;
  for (size_t i = 0; i < points && y_data + 6 + 2 * i + 1 < b.size(); ++i)
    samples.push_back(static_cast<int16_t>(be(y_data + 6 + 2 * i, 2)) * scale + offset);
  return samples;
}

void expect_per_cycle(const std::vector<double>& values, double expected, double tolerance, const std::string& what) {
  ASSERT_EQ(values.size(), kCycles) << what;
  for (uint32_t c = 0; c < kCycles; ++c) EXPECT_NEAR(values[c], expected, tolerance) << what << " cycle " << c;
}

TEST_F(ScriptEndToEnd, RunAnalysisResultsReadBackFromEveryOutputFormat) {
  const std::string script = OpeningLines() +
                             "analyse none GROSS_IMEP NET_IMEP\n"
                             "threads 4\n"
                             "run-analysis\n"
                             "output-data RESULTS\n"
                             "output-file-type IFILE\noutput-file \"" +
                             Path("run.ifl") +
                             "\"\noutput\n"
                             "output-file-type CSV\noutput-file \"" +
                             Path("run.csv") +
                             "\"\noutput\n"
                             "output-file-type MATLAB\noutput-file \"" +
                             Path("run.mat") +
                             "\"\noutput\n"
                             "output-file-type ATIMAT\noutput-file \"" +
                             Path("run_ati.mat") +
                             "\"\noutput\n"
                             // SDF holds time channels only: a time copy of the square trace.
                             "channel PCYL2 create-time SQUARE_T 0.01\n"
                             "output-file-type SDF\noutput-file \"" +
                             Path("run.sdf") + "\"\noutput\n";
  const std::string script_path = Path("run.kcf");
  std::ofstream(script_path) << script;
  std::vector<ScriptReport> reports;
  FilePtr file(Create_FileData());
  ASSERT_TRUE(Process_Configuration_File(file.get(), script_path.c_str(), false, &reports));
  for (const ScriptReport& r : reports) EXPECT_GT(r.level, 30) << r.text;

  const double gross_tolerance = kOttoGrossImep * 1e-4;  // 0.01 %
  const std::string gross1 = result_name(AT::GROSS_IMEP, 1), net2 = result_name(AT::NET_IMEP, 2),
                    gross2 = result_name(AT::GROSS_IMEP, 2);

  expect_per_cycle(ifile_results(Path("run.ifl"), gross1), kOttoGrossImep, gross_tolerance, "I-File " + gross1);
  expect_per_cycle(ifile_results(Path("run.ifl"), net2), kSquareImep, kSquareTolerance, "I-File " + net2);
  expect_per_cycle(ifile_results(Path("run.ifl"), gross2), kSquareImep, kSquareTolerance, "I-File " + gross2);

  expect_per_cycle(csv_results(Path("run.csv"), "PCYL1", gross1), kOttoGrossImep, gross_tolerance, "CSV " + gross1);
  expect_per_cycle(csv_results(Path("run.csv"), "PCYL2", net2), kSquareImep, kSquareTolerance, "CSV " + net2);

  for (const char* mode : {"matlab", "atimat"}) {
    const std::string path = Path(std::string(mode) == "matlab" ? "run.mat" : "run_ati.mat");
    auto values = mat_results(mode, path, {gross1, net2});
    expect_per_cycle(values[gross1], kOttoGrossImep, gross_tolerance, std::string(mode) + " " + gross1);
    expect_per_cycle(values[net2], kSquareImep, kSquareTolerance, std::string(mode) + " " + net2);
  }

  // The time copy at a constant speed: 1 and 10 bar, at 10 bar for a quarter of the time.
  const std::vector<double> samples = sdf_samples(Path("run.sdf"));
  ASSERT_FALSE(samples.empty());
  const double step = 9.0 / 65534;
  size_t high = 0;
  for (double v : samples) {
    const bool at_high = std::fabs(v - 10.0) <= step;
    EXPECT_TRUE(at_high || std::fabs(v - 1.0) <= step) << v;
    high += at_high ? 1 : 0;
  }
  const double per_cycle = static_cast<double>(samples.size()) / kCycles;
  EXPECT_NEAR(static_cast<double>(high) / samples.size(), 0.25, 2.0 / per_cycle) << samples.size() << " samples";
}

// Every result of every channel as raw bits, by channel, type and kind (values, statistics).
enum Kind { kValues, kStatistics };
using Snapshot = std::map<std::tuple<uint32_t, uint32_t, Kind>, std::vector<uint32_t>>;

template <typename T>
std::vector<uint32_t> bits(const T* values, size_t count) {
  std::vector<uint32_t> words(count * sizeof(T) / sizeof(uint32_t));
  std::memcpy(words.data(), values, words.size() * sizeof(uint32_t));
  return words;
}

Snapshot snapshot(const FileData* file, const AnalysisCollection* collection) {
  Snapshot taken;
  for (uint32_t n = 0; n < collection->number_of_configs; ++n) {
    const AnalysisConfig& config = collection->configs[n];
    for (uint32_t type = 0; type < config.number_of_types; ++type) {
      const ChannelData& r = config.results[type];
      if (config.requested[type] == ANALYSIS_OFF || r.data == nullptr) continue;
      const uint32_t kept = config.requested[type] > ANALYSIS_DEFAULT ? file->number_of_cycles : 1;
      const size_t count =
          r.abscissa.type == ABSCISSA_CYCLE ? file->number_of_cycles : size_t{kept} * r.samples_per_cycle;
      taken[{config.channel, type, kValues}] = bits(r.data, count);
      if (config.cycle_statistics != nullptr)
        taken[{config.channel, type, kStatistics}] = bits(&config.cycle_statistics[type], 1);
    }
  }
  return taken;
}

TEST_F(ScriptEndToEnd, OneAndFourThreadsGiveBitIdenticalResults) {
  Snapshot runs[2];
  const uint32_t threads[] = {1, 4};
  for (int run = 0; run < 2; ++run) {
    FilePtr file(Create_FileData());
    ScriptState state;
    state.file = file.get();
    ASSERT_TRUE(Script_Create_State(state));
    const std::string lines =
        OpeningLines() + "analyse all\nthreads " + std::to_string(threads[run]) + "\nrun-analysis\n";
    for (const std::string& line : split(lines, '\n')) Script_Execute_Line(state, line.c_str());
    ASSERT_NE(state.collection, nullptr);
    EXPECT_EQ(state.collection->number_of_configs, 4u);
    runs[run] = snapshot(file.get(), state.collection);
    Script_Release_State(state);
  }
  ASSERT_EQ(runs[0].size(), runs[1].size());
  size_t gross_seen = 0;
  for (const auto& [key, words] : runs[0]) {
    const auto other = runs[1].find(key);
    const auto [channel, type, kind] = key;
    ASSERT_NE(other, runs[1].end()) << channel << " " << type;
    EXPECT_TRUE(words == other->second) << "channel " << channel << " " << Get_Analysis_Type_Name(type)
                                        << (kind == kStatistics ? " statistics" : "");
    if (type == AT::GROSS_IMEP && kind == kValues) ++gross_seen;
  }
  EXPECT_EQ(gross_seen, 3u) << "one per cylinder";
  EXPECT_GT(runs[0].size(), 100u) << "analyse all gives many results";
}

}  // namespace
