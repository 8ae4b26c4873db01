#include "formats/csv_writer.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/lookups.h"
#include "tests/support/channel_fixtures.h"
#include "tests/support/csv_test_support.h"
#include "tests/support/test_support.h"

namespace {

// An analysis of channel 0 with three result types: a requested cycle result, a cycle
// result computed only by default, and a requested crank-angle result.
struct Analysis {
  explicit Analysis(const FileData* file) {
    const uint32_t cycles = file->number_of_cycles, samples = file->channels[0].samples_per_cycle;
    results.resize(3);
    for (ChannelData& r : results) Initialise_Channel(&r);
    name_result(results[0], "IMEP1", "bar", ABSCISSA_CYCLE);
    name_result(results[1], "PMAX1", "bar", ABSCISSA_CYCLE);
    name_result(results[2], "HR1", "J/deg", ABSCISSA_CRANKANGLE);
    imep.resize(cycles);
    for (uint32_t c = 0; c < cycles; ++c) imep[c] = 8.5f + 0.25f * c;
    results[0].data = imep.data();
    results[0].samples_per_cycle = cycles;
    statistics.resize(3);
    statistics[0] = CycleStatistics{0, 9.0f, 8.5f, 9.5f, 0.5f, 0.94f, 5.5f, 0.1f, -1.2f, 1.0f};
    trace_mean.resize(samples);
    result_mean.resize(samples);
    for (uint32_t s = 0; s < samples; ++s) trace_mean[s] = 0.5f * s, result_mean[s] = 0.25f * s;
    arrays.resize(3);
    arrays[2].mean = result_mean.data();
    lengths = {0, 0, samples};
    config.channel = 0;
    config.cycles = cycles;
    config.number_of_types = 3;
    config.requested = requested;
    config.results = results.data();
    config.cycle_statistics = statistics.data();
    config.statistics_arrays = arrays.data();
    config.statistics_lengths = lengths.data();
    config.channel_sample_statistics.mean = trace_mean.data();
    collection.configs = &config;
    collection.number_of_configs = 1;
  }
  static void name_result(ChannelData& r, const char* name, const char* units, uint32_t kind) {
    strcpy(r.name, name);
    strcpy(r.units, units);
    r.abscissa.type = kind;
  }
  uint8_t requested[3] = {3, 2, 3};
  std::vector<ChannelData> results;
  std::vector<float> imep, trace_mean, result_mean;
  std::vector<CycleStatistics> statistics;
  std::vector<StatisticsArray> arrays;
  std::vector<uint32_t> lengths;
  AnalysisConfig config{};
  AnalysisCollection collection{};
};

class CsvWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ =
        std::filesystem::temp_directory_path() / ("csv_writer_" + std::to_string(getpid()) + "_" +
                                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::string Path(const char* name) const { return (folder_ / name).string(); }
  bool Write(const FileData* file, const std::string& path, const AnalysisCollection* collection, uint32_t flags,
             bool parameters = false, const kordal::ifile::AcquisitionSetupView* daq = nullptr) {
    return Output_CSV(file, path.c_str(), collection, flags, parameters, daq);
  }
  size_t FilesInFolder() const {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(folder_), {}));
  }
  std::filesystem::path folder_;
};

constexpr const char* kSoftware = "SYS'Software,KordalRT 26.9.0.133\r\n";

}  // namespace

TEST_F(CsvWriter, RawCrankAngleBlock) {
  FilePtr file = CrankFile(3);
  const std::string path = Path("raw.csv");
  LogCapture log;
  ASSERT_TRUE(Write(file.get(), path, nullptr, OUTPUT_CA_RAW));
  const std::string text = ReadWholeFile(path);
  EXPECT_EQ(text.rfind("Channel P1\r\n\r\n,1,2,3\r\n-360.000000,0.000000,1000.000000,2000.000000\r\n", 0), 0u)
      << text.substr(0, 100);
  EXPECT_NE(text.find("\r\n359.000000,719.000000,1719.000000,2719.000000\r\n\r\n"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - strlen(kSoftware)), kSoftware);  // no parameters: ends here
  EXPECT_TRUE(log.Contains("Outputting raw crank angle data for channel 0 (P1)"));
  EXPECT_TRUE(log.Contains("CSV file output complete"));
}

TEST_F(CsvWriter, ResultsWithoutAnalysisLeaveTheOldFile) {
  FilePtr file = CrankFile(2);
  const std::string path = Path("kept.csv");
  std::ofstream(path) << "older results\n";
  LogCapture log;
  AnalysisCollection empty{};
  EXPECT_FALSE(Write(file.get(), path, nullptr, OUTPUT_RESULTS | OUTPUT_CA_RAW));
  EXPECT_FALSE(Write(file.get(), path, &empty, OUTPUT_RESULTS));
  EXPECT_TRUE(log.Contains("No analysis to output"));
  EXPECT_EQ(ReadWholeFile(path), "older results\n");
  EXPECT_EQ(FilesInFolder(), 1u);  // no temporary file left behind
  // Without RESULTS the other blocks are written.
  ASSERT_TRUE(Write(file.get(), path, nullptr, OUTPUT_CA_RAW | OUTPUT_RESULTS_STATS | OUTPUT_CA));
  EXPECT_EQ(ReadWholeFile(path).rfind("Channel P1\r\n", 0), 0u);
}

TEST_F(CsvWriter, CycleResultsStatisticsAndMeanTraces) {
  FilePtr file = CrankFile(2);
  strcpy(file->comment, "Run 12, warm");
  Analysis analysis(file.get());
  const std::string path = Path("results.csv");
  ASSERT_TRUE(Write(file.get(), path, &analysis.collection, OUTPUT_RESULTS | OUTPUT_RESULTS_STATS | OUTPUT_CA));
  const std::vector<std::vector<std::string>> rows = ParseWithPython(path);
  ASSERT_GT(rows.size(), 20u);
  using Row = std::vector<std::string>;
  EXPECT_EQ(rows[0], Row{"Cycle based analysis for channel P1"});
  EXPECT_EQ(rows[1], (Row{"", "IMEP1"}));  // PMAX1 is computed but not requested
  EXPECT_EQ(rows[2], (Row{"", "bar"}));
  EXPECT_EQ(rows[3], (Row{"1", "8.500000"}));
  EXPECT_EQ(rows[4], (Row{"2", "8.750000"}));
  const char* labels[] = {"Mean", "Max", "Range", "Min", "Std. Dev.", "CoV", "LNV", "Skewness", "Kurtosis"};
  const char* values[] = {"9.000000", "9.500000", "1.000000", "8.500000", "0.500000",
                          "5.500000", "0.940000", "0.100000", "-1.200000"};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(rows[5 + i], (Row{labels[i], values[i]}));
  EXPECT_TRUE(rows[14].empty());
  EXPECT_EQ(rows[15], Row{"Mean crank angle based analysis results for channel P1"});
  EXPECT_EQ(rows[16], (Row{"", "Volume", "P1", "HR1"}));
  EXPECT_EQ(rows[17], (Row{"", "cc", "", "J/deg"}));
  // Sample 360 is firing TDC: the clearance volume, a ninth of the swept volume.
  const Row& tdc = rows[18 + 360];
  ASSERT_EQ(tdc.size(), 4u);
  EXPECT_EQ(tdc[0], "0.000000");
  const double swept_cc = 3.14159265358979 / 4 * 86.0 * 86.0 * 86.0 / 1000.0;
  EXPECT_NEAR(std::stod(tdc[1]), swept_cc / 9.0, 0.01);
  EXPECT_EQ(tdc[2], "180.000000");
  EXPECT_EQ(tdc[3], "90.000000");
  EXPECT_TRUE(rows[rows.size() - 3].empty());
  EXPECT_EQ(rows[rows.size() - 2], Row{"Run 12, warm"});  // quoted, one cell
  EXPECT_EQ(rows.back(), (Row{"SYS'Software", "KordalRT 26.9.0.133"}));
}

TEST_F(CsvWriter, OneCycleWritesNoStatisticsAndCaNeedsResults) {
  FilePtr file = CrankFile(1);
  Analysis analysis(file.get());
  const std::string path = Path("one.csv");
  ASSERT_TRUE(Write(file.get(), path, &analysis.collection, OUTPUT_RESULTS_STATS));
  EXPECT_EQ(ReadWholeFile(path),
            std::string("Cycle based analysis for channel P1\r\n,IMEP1\r\n,bar\r\n\r\n") + kSoftware);
  ASSERT_TRUE(Write(file.get(), path, &analysis.collection, OUTPUT_CA));
  EXPECT_EQ(ReadWholeFile(path), kSoftware);
}

TEST_F(CsvWriter, NamesWithSeparatorsAreQuotedAndEveryFileParses) {
  FilePtr file = CrankFile(3, 1, 90);  // eight samples a cycle
  strcpy(file->channels[0].name, "Cyl \"1\", bank A");
  for (uint32_t i = 0; i < 24; ++i) file->channels[0].data[i] = 0.001f * static_cast<float>(i * i) - 0.1f;
  ASSERT_TRUE(Add_Channel(file.get(), nullptr, "Speed, mean", false));
  ChannelData& speed = file->channels[1];
  speed.abscissa.type = ABSCISSA_CYCLE;
  strcpy(speed.units, "1/min");
  speed.samples_per_cycle = 3;
  speed.loaded = 1;
  speed.data = static_cast<float*>(malloc(3 * sizeof(float)));
  speed.data[0] = 2000.5f, speed.data[1] = 2001.25f, speed.data[2] = -3.0f;
  const std::string path = Path("quoted.csv");
  ASSERT_TRUE(Write(file.get(), path, nullptr, OUTPUT_CA_RAW | OUTPUT_RESULTS_RAW));
  const std::string text = ReadWholeFile(path);
  EXPECT_EQ(text.rfind("\"Channel Cyl \"\"1\"\", bank A\"\r\n", 0), 0u);
  const auto rows = ParseWithPython(path);
  ASSERT_EQ(rows.size(), 2u + 1 + 8 + 1 + 2 + 3 + 1);
  EXPECT_EQ(rows[0], std::vector<std::string>{"Channel Cyl \"1\", bank A"});
  for (uint32_t s = 0; s < 8; ++s) {
    const auto& row = rows[3 + s];
    ASSERT_EQ(row.size(), 4u);
    EXPECT_NEAR(std::stod(row[0]), -360.0 + 90.0 * s, 1e-9);
    for (uint32_t c = 0; c < 3; ++c) EXPECT_NEAR(std::stod(row[1 + c]), file->channels[0].data[c * 8 + s], 1e-6);
  }
  EXPECT_EQ(rows[12], (std::vector<std::string>{"", "Speed, mean"}));
  EXPECT_EQ(rows[13], (std::vector<std::string>{"", "1/min"}));
  EXPECT_EQ(rows[16], (std::vector<std::string>{"3", "-3.000000"}));
}

TEST_F(CsvWriter, TimeBlockInSeconds) {
  FilePtr file = TimeFile(4, 100);  // 100 x 1e-5 ms = 1 microsecond apart
  const std::string path = Path("time.csv");
  LogCapture log;
  ASSERT_TRUE(Write(file.get(), path, nullptr, OUTPUT_TIME | OUTPUT_RTP_RESULTS | OUTPUT_ASYNC_UTC));
  EXPECT_EQ(ReadWholeFile(path), std::string("Channel T1\r\n\r\n0.000000,0.000000\r\n0.000001,1.000000\r\n"
                                             "0.000002,2.000000\r\n0.000003,3.000000\r\n\r\n") +
                                     kSoftware);
  EXPECT_TRUE(log.Contains("Outputting raw time data for channel 1 (T1)"));
  EXPECT_TRUE(log.Contains("RTP_RESULTS not implemented in CSV file output.  Use RESULTS"));
  EXPECT_TRUE(log.Contains("ASYNC_UTC not implemented in CSV file output"));
}

TEST_F(CsvWriter, ChannelParameterLines) {
  kordal::ifile::AcquisitionChannelView charge, voltage;
  strcpy(charge.name, "P1");
  strcpy(charge.physical_channel, "Dev1/ai0");
  charge.tdc_value = 1.5f;
  charge.charge_sensitivity = 16.2f;
  charge.amplifier_gain = 2.0f;
  charge.sensitivity_kind = 2;
  charge.input_range = 1;
  charge.next = &voltage;
  strcpy(voltage.name, "P2");
  strcpy(voltage.physical_channel, "Dev2/ai1");
  voltage.voltage_sensitivity = 2.0f;
  voltage.sensitivity_kind = 3;
  voltage.input_range = 99;
  kordal::ifile::AcquisitionSetupView daq;
  daq.analog_channels = &charge;
  daq.encoder_resolution = 3600;
  kordal::ifile::Set_Product_Type_Provider([](const char* channel, char* text, std::size_t size) {
    if (strncmp(channel, "Dev1/", 5) != 0) return false;
    snprintf(text, size, "NI PCI-6251");
    return true;
  });
  FilePtr file = CrankFile(1);
  const std::string path = Path("daq.csv");
  ASSERT_TRUE(Write(file.get(), path, nullptr, 0, true, &daq));
  kordal::ifile::Set_Product_Type_Provider(nullptr);
  EXPECT_EQ(ReadWholeFile(path), std::string(kSoftware) +
                                     "CA'P1.TDCValue,1.500000\r\n"
                                     "CA'P1.TDCCorrection,0.000000\r\n"
                                     "CA'P1.SensorSensitivity,16.200001\r\n"
                                     "CA'P1.SensorSensitivityUnit,pC/bar\r\n"
                                     "CA'P1.MarkResolution,0.100000\r\n"
                                     "CA'P1.AmplifierGain,2.00000\r\n"
                                     "CA'P1.InputChannel,Dev1/ai0\r\n"
                                     "CA'P1.InputDevice,NI PCI-6251\r\n"
                                     "CA'P1.InputRange,+/- 10V\r\n"
                                     "CA'P2.TDCValue,0.000000\r\n"
                                     "CA'P2.TDCCorrection,0.000000\r\n"
                                     "CA'P2.SensorSensitivity,34.473785\r\n"
                                     "CA'P2.SensorSensitivityUnit,mV/psi\r\n"
                                     "CA'P2.MarkResolution,0.100000\r\n"
                                     "CA'P2.InputChannel,Dev2/ai1\r\n"
                                     "CA'P2.InputRange,Unknown\r\n");
  // With parameters asked for but no acquisition set-up, nothing follows the software line.
  ASSERT_TRUE(Write(file.get(), path, nullptr, 0, true, nullptr));
  EXPECT_EQ(ReadWholeFile(path), kSoftware);
}

TEST_F(CsvWriter, WriteErrorsAreReportedAndKeepTheOldFile) {
  FilePtr file = CrankFile(200);  // about 2 MB of raw data
  const std::string path = Path("limited.csv");
  std::ofstream(path) << "previous\n";
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit limited = saved;
  limited.rlim_cur = 64 * 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  LogCapture log;
  const bool written = Write(file.get(), path, nullptr, OUTPUT_CA_RAW);
  setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_FALSE(written);
  EXPECT_TRUE(log.Contains("Could not write CSV file"));
  EXPECT_EQ(ReadWholeFile(path), "previous\n");
  EXPECT_EQ(FilesInFolder(), 1u);

  std::FILE* read_only = std::fopen(path.c_str(), "rb");
  ASSERT_NE(read_only, nullptr);
  EXPECT_FALSE(write_csv_system_parameters(read_only, false));
  std::fclose(read_only);
  EXPECT_FALSE(Write(file.get(), Path("missing/folder.csv"), nullptr, OUTPUT_CA_RAW));
  EXPECT_TRUE(log.Contains("Could not open"));
}

TEST_F(CsvWriter, NumbersIgnoreTheProcessLocale) {
  const char* german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  if (german == nullptr) german = std::setlocale(LC_NUMERIC, "de_DE");
  ASSERT_NE(german, nullptr) << "no locale with a decimal comma: scripts/setup builds de_DE.UTF-8";
  FilePtr file = TimeFile(2, 1);
  file->channels[0].data[1] = 2.5f;
  const std::string path = Path("locale.csv");
  const bool written = Write(file.get(), path, nullptr, OUTPUT_TIME);
  std::setlocale(LC_NUMERIC, "C");
  ASSERT_TRUE(written);
  EXPECT_NE(ReadWholeFile(path).find(",2.500000\r\n"), std::string::npos);
}
