#include "formats/matlab_export.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/writer_fixture.h"

namespace {

using namespace writer_test;

constexpr uint32_t kAllOutput = OUTPUT_CA_RAW | OUTPUT_CA | OUTPUT_TIME | OUTPUT_RESULTS;

class MatlabExportTest : public WriterTest {
 protected:
  std::vector<std::string> Export(uint32_t flags, bool with_collection = true) {
    const std::string path = Path("export.mat");
    EXPECT_TRUE(Save_Matlab_File(file_.get(), path.c_str(), with_collection ? &collection_ : nullptr, flags));
    return mat_variables(read_file(path));
  }
  static bool Has(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  }
};

}  // namespace

TEST_F(MatlabExportTest, ScipyAndOctaveReadEveryVariableBitEqual) {
  BuildFullFile();
  const std::string path = Path("export.mat");
  ASSERT_TRUE(Save_Matlab_File(file_.get(), path.c_str(), &collection_, kAllOutput));
  const ChannelData& cyl = file_->channels[0];
  Dump("cyl.bin", cyl.data, size_t{kCrankSamples} * kCycles);
  Dump("angles.bin", cyl.abscissa.sample_theta, kCrankSamples);
  Dump("speed.bin", file_->channels[1].data, kTimeSamples);
  Dump("imep.bin", file_->channels[2].data, kCycles);
  Dump("mfb50.bin", Result(AnalysisType::BURN_ANGLE_50).data, kCycles);
  Dump("mfb.bin", Result(AnalysisType::MFB).data, size_t{kCrankSamples} * kCycles);
  // Variables in file order; the results are named after the analysis's short names.
  const std::vector<std::string> expected{"header",
                                          "engine",
                                          "parameters",
                                          "V_ABS",
                                          "V",
                                          "Cyl_1",
                                          "TM_Speed",
                                          "IMEP",
                                          Result(AnalysisType::BURN_ANGLE_50).matlab_name,
                                          Result(AnalysisType::MFB).matlab_name};
  EXPECT_EQ(mat_variables(read_file(path)), expected);
  std::string names;
  for (const std::string& n : expected) names += n + ",";
  names.pop_back();
  const std::string arguments = "export " + path + " " + dir_.string() + " " + names;
  EXPECT_EQ(python_check(arguments), "");
  EXPECT_EQ(octave_check(arguments), "");
}

TEST_F(MatlabExportTest, FlagsChooseRawChannelsAndResultsByAbscissa) {
  BuildFullFile();
  Export(0);  // names the results
  const std::string mfb50 = Result(AnalysisType::BURN_ANGLE_50).matlab_name;
  const std::string mfb = Result(AnalysisType::MFB).matlab_name;
  struct Case {
    uint32_t flags;
    bool raw, cycle_result, crank_result;
  };
  for (const Case& c :
       {Case{OUTPUT_TIME, true, false, false}, Case{OUTPUT_CA_RAW, true, false, false},
        Case{OUTPUT_RESULTS_RAW, true, false, false}, Case{OUTPUT_RESULTS, false, true, false},
        Case{OUTPUT_CA, false, false, true}, Case{OUTPUT_RTP_RESULTS | OUTPUT_CA_MEAN, false, false, false}}) {
    const auto names = Export(c.flags);
    EXPECT_EQ(Has(names, "Cyl_1"), c.raw) << c.flags;  // crank angle too, whichever raw flag
    EXPECT_EQ(Has(names, "TM_Speed"), c.raw) << c.flags;
    EXPECT_EQ(Has(names, "IMEP"), c.raw) << c.flags;
    EXPECT_FALSE(Has(names, "Unused")) << "not loaded";
    EXPECT_EQ(Has(names, mfb50), c.cycle_result) << c.flags;
    EXPECT_EQ(Has(names, mfb), c.crank_result) << c.flags;
    EXPECT_TRUE(Has(names, "V_ABS") && Has(names, "V")) << c.flags;
  }
  EXPECT_FALSE(Has(Export(kAllOutput, false), mfb50)) << "no collection, no results";
}

TEST_F(MatlabExportTest, FileWithoutChannelsOrDoubleParameters) {
  EXPECT_EQ(Export(kAllOutput, false), (std::vector<std::string>{"header", "engine"}));
  AddParameter("Operator", VALUE_TEXT, "AB", 3);
  EXPECT_EQ(Export(kAllOutput, false), (std::vector<std::string>{"header", "engine"}));
  const double value = 1.0;
  AddParameter("Gain", VALUE_DOUBLE, &value, sizeof value);
  EXPECT_EQ(Export(kAllOutput, false), (std::vector<std::string>{"header", "engine", "parameters"}));
}

TEST_F(MatlabExportTest, VolumeFollowsTheChannelsOwnAngles) {
  AddCrankAngleChannel();
  const std::string path = Path("export.mat");
  ASSERT_TRUE(Save_Matlab_File(file_.get(), path.c_str(), nullptr, 0));
  // The channel starts at -180 deg, a quarter into the theta table: the volume of its
  // first sample is the bottom-dead-centre volume, not that at -720 deg (TDC).
  std::vector<float> volume(kCrankSamples);
  Calculate_Volume_Arrays(file_.get(), 0, nullptr, volume.data(), nullptr, nullptr, nullptr, nullptr);
  const EngineData& e = file_->engine;
  EXPECT_NEAR(volume[0], e.swept_volume + e.clearance_volume, 1.0);
  Dump("angles.bin", file_->channels[0].abscissa.sample_theta, kCrankSamples);
  EXPECT_EQ(python_check("volume " + path + " " + dir_.string()), "");
}

TEST_F(MatlabExportTest, OffsetAndCombustionSettingsStructures) {
  AddCrankAngleChannel();
  ChannelData& c = file_->channels[0];
  struct Row {
    uint32_t type;
    const char* offset_name;
    const char* soc_name;
  };
  for (const Row& r : {Row{0, "NONE", "INVALID"}, Row{5, "WINDOW_ABSOLUTE", "CYC_CHANNEL"},
                       Row{6, "POLYTROPIC_3PT", "UNKNOWN"}, Row{7, "RESULT_CHANNEL", "DIGITAL_RISING_EDGE"},
                       Row{8, "UNKNOWN", "DIGITAL_FALLING_EDGE"}, Row{9, "UNKNOWN", "UNKNOWN"}}) {
    EXPECT_STREQ(Offset_Type_Name(r.type), r.offset_name) << r.type;
    EXPECT_STREQ(SOC_Type_Name(r.type), r.soc_name) << r.type;
  }
  c.offset_config.truncate = 7;
  c.soc_config.aligned = 3;
  const std::string path = Path("export.mat");
  ASSERT_TRUE(Save_Matlab_File(file_.get(), path.c_str(), nullptr, OUTPUT_CA_RAW));
  EXPECT_EQ(python_check("settings " + path + " " + dir_.string()), "");
}

TEST_F(MatlabExportTest, RefusalsLeaveAnExistingFileUntouched) {
  const std::string path = Path("export.mat");
  write_file(path, "old", 3);
  file_->number_of_channels = 2;  // counted, but no channel array
  EXPECT_FALSE(Save_Matlab_File(file_.get(), path.c_str(), nullptr, kAllOutput));
  EXPECT_EQ(log_.LevelOf("Channels are configured but no data is present\n"), LOG_ERROR);
  EXPECT_EQ(read_file(path), (Bytes{'o', 'l', 'd'}));
  file_->number_of_channels = 0;
  EXPECT_FALSE(Save_Matlab_File(nullptr, path.c_str(), nullptr, kAllOutput));
  EXPECT_FALSE(Save_Matlab_File(file_.get(), nullptr, nullptr, kAllOutput));
  EXPECT_FALSE(Save_Matlab_File(file_.get(), Path("missing/export.mat").c_str(), nullptr, kAllOutput));
  EXPECT_EQ(log_.LevelOf("MATLAB output file could not be opened\n"), LOG_ERROR);
}

TEST_F(MatlabExportTest, WriteErrorIsReportedAndKeepsTheOldFile) {
  BuildFullFile();
  const std::string path = Path("export.mat");
  write_file(path, "old", 3);
  {
    FileSizeLimit limit(4096);
    EXPECT_FALSE(Save_Matlab_File(file_.get(), path.c_str(), &collection_, kAllOutput));
  }
  EXPECT_EQ(log_.LevelOf("could not be written"), LOG_ERROR);
  // One box for one failed save, not one for every structure that could not be completed.
  EXPECT_EQ(log_.Boxes(), std::vector<std::string>{"MATLAB output file " + path + " could not be written\n"});
  EXPECT_EQ(read_file(path), (Bytes{'o', 'l', 'd'}));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1) << "no temporary file left";
}

TEST_F(MatlabExportTest, NullArgumentsOfTheStructureWriters) {
  EXPECT_FALSE(Matlab_Write_Channel(nullptr, file_.get(), 1, nullptr));
  EXPECT_FALSE(Matlab_Write_Engine(nullptr, &file_->engine, "engine"));
  EXPECT_FALSE(Matlab_Write_Offset_Config(nullptr, nullptr, "offset_config"));
  std::FILE* f = std::tmpfile();
  ChannelData empty{};
  EXPECT_TRUE(Matlab_Write_Channel(f, file_.get(), 1, &empty)) << "no samples: nothing to write";
  EXPECT_EQ(std::ftell(f), 0);
  std::fclose(f);
}
