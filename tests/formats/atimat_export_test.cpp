#include "formats/atimat_export.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/matlab_names.h"
#include "tests/support/writer_fixture.h"

namespace {

using namespace writer_test;

class AtimatExportTest : public WriterTest {
 protected:
  // Exports and checks the file with scipy; `signals` as check_writers.py's atimat mode
  // reads them. Dumps the values of each named record widened to double first.
  void ExportAndCheck(const std::vector<const ChannelData*>& records, const std::string& signals,
                      bool with_octave = false) {
    const std::string path = Path("export.mat");
    ASSERT_TRUE(Export_Matlab_File(file_.get(), path.c_str(), &collection_, 0));
    std::string names;
    for (const ChannelData* r : records) {
      const uint32_t n = r->abscissa.type == ABSCISSA_CYCLE ? file_->number_of_cycles : r->samples_per_cycle;
      const std::vector<double> values(r->data, r->data + n);
      Dump(std::string(r->matlab_name) + ".bin", values.data(), n);
      names += std::string(names.empty() ? "" : ",") + r->matlab_name;
    }
    EXPECT_EQ(python_check("atimat " + path + " " + dir_.string() + " '" + signals + "'"), "");
    if (with_octave) {
      EXPECT_EQ(octave_check("atimat " + path + " " + dir_.string() + " '" + names + "'"), "");
    }
  }
};

}  // namespace

TEST_F(AtimatExportTest, OnlyCrankAngleChannelsGiveTheHeaderAlone) {
  AddCrankAngleChannel();
  Analyse(0);
  Release_AnalysisCollection(&collection_);
  ExportAndCheck({}, "", true);
  EXPECT_TRUE(log_.Has(LOG_DEBUG, "Exporting 0 channels\n"));
}

TEST_F(AtimatExportTest, TimeCycleAndResultSignalsInSeconds) {
  file_->time_resolution = 0.01;  // ms: 10 us
  AddCrankAngleChannel();
  file_->channels[0].tdc_offset = 180.0f;  // a quarter of the 720 deg cycle
  AddTimeChannel("Speed", 40, 1);
  AddCycleChannel();
  AddCycleChannel("IMEP");  // same name: made unique
  Analyse(0);
  Make_Matlab_Names(file_.get(), &collection_);
  const ChannelData* mfb50 = &Result(AnalysisType::BURN_ANGLE_50);
  ExportAndCheck({&file_->channels[1], &file_->channels[2], &file_->channels[3], mfb50},
                 "TM_Speed:1e-05:0:1e-05;IMEP:0.12:0:0.12;IMEP_1:0.12:0:0.12;" + std::string(mfb50->matlab_name) +
                     ":0.12:0.03:0.12",
                 true);
  EXPECT_TRUE(log_.Has(LOG_DEBUG, "Exporting 4 channels\n"));
}

TEST_F(AtimatExportTest, LongRunsKeepTheirTimesExact) {
  // 2 s of 10 us samples and 2000 cycles of 120 ms (4 minutes): a float time loses
  // the steps against the growing sum.
  file_->number_of_cycles = 2000;
  AddCrankAngleChannel();
  AddTimeChannel("Speed", 200000, 1);
  AddCycleChannel();
  ExportAndCheck({&file_->channels[1], &file_->channels[2]}, "TM_Speed:1e-05:0:1e-05;IMEP:0.12:0:0.12");
}

TEST_F(AtimatExportTest, ACycleChannelWithAnEmptyDurationArrayTakesTheCyclesTimes) {
  // A live file gives its per-cycle channels a duration array that only the crank-angle
  // channels fill: its zeros are no time base.
  AddCrankAngleChannel();
  AddCycleChannel("SPEED");
  file_->channels[1].cycle_duration = Values(file_->number_of_cycles, 0.0f, 0.0f);
  ExportAndCheck({&file_->channels[1]}, "SPEED:0.12:0:0.12");
}

TEST_F(AtimatExportTest, CycleChannelWithoutAnyDurationsIsLeftOut) {
  AddTimeChannel("Speed", 10, 1);
  AddCycleChannel();
  ExportAndCheck({&file_->channels[0]}, "TM_Speed:1e-05:0:1e-05");
  EXPECT_EQ(log_.LevelOf("IMEP: No cycle durations - channel not exported\n"), LOG_WARNING);
}

TEST_F(AtimatExportTest, RefusalsAndWriteErrorsKeepTheOldFile) {
  const std::string path = Path("export.mat");
  write_file(path, "old", 3);
  file_->number_of_channels = 1;  // counted, but no channel array
  EXPECT_FALSE(Export_Matlab_File(file_.get(), path.c_str(), nullptr, 0));
  EXPECT_EQ(log_.LevelOf("Channels are configured but no data is present\n"), LOG_ERROR);
  file_->number_of_channels = 0;
  AddTimeChannel("Speed", 5000, 1);
  {
    FileSizeLimit limit(4096);
    EXPECT_FALSE(Export_Matlab_File(file_.get(), path.c_str(), nullptr, 0));
  }
  EXPECT_EQ(log_.LevelOf("could not be written"), LOG_ERROR);
  EXPECT_EQ(read_file(path), (Bytes{'o', 'l', 'd'}));
  EXPECT_FALSE(Export_Matlab_File(file_.get(), Path("missing/export.mat").c_str(), nullptr, 0));
  EXPECT_EQ(log_.LevelOf("MATLAB output file could not be opened\n"), LOG_ERROR);
}
