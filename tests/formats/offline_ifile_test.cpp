// End to end: the Otto cycle written as an I-File, read back and analysed offline.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "analysis/channel_analysis.h"
#include "formats/ifile_reader.h"
#include "tests/support/offline_fixture.h"
#include "tests/support/synthetic_ifile.h"
#include "tests/support/temp_path.h"

namespace AT = AnalysisType;

TEST_F(OfflineTest, OttoCycleIFileGivesTheClosedFormGrossIMEPInEveryCycle) {
  constexpr uint32_t kCycles = 5;
  // The pressure at every 0.1 deg sample of the synthetic engine (bore and stroke 100 mm).
  synthetic::Engine layout;
  layout.samples_per_revolution = 3600;
  const std::string path = kordal::test::UniqueTempPath("offline_otto", ".ifl").string();
  FilePtr model = synthetic::Write_Otto_IFile(path, layout, kCycles);
  const synthetic::OttoCycle otto(model->engine);

  file_.reset(Create_FileData());
  file_->file_type = FILE_TYPE_IFILE;
  ASSERT_TRUE(kordal::ifile::Load_IFile_Header(file_.get(), path.c_str(), kordal::ifile::kInputAll));
  uint32_t channel = 0;
  ASSERT_EQ(Find_Channel_By_Name(file_.get(), "PCYL1", 0, &channel), 1);
  ASSERT_TRUE(kordal::ifile::Load_IFile_Channel(file_.get(), channel));
  std::filesystem::remove(path);
  file_->channels[channel].type = CHANNEL_CYLPR;
  file_->channels[channel].selected = 1;
  Calculate_Engine_Geometry(&file_->engine);
  ASSERT_EQ(file_->number_of_cycles, kCycles);

  AnalysisConfig& config = AddConfig(channel, {AT::GROSS_IMEP});
  Analyse_File_Channels(file_.get(), &collection_, 2, false, nullptr);
  const double expected = otto.Gross_IMEP(model->engine);
  EXPECT_NEAR(expected, 7.72300, 5e-5);
  for (uint32_t c = 0; c < kCycles; ++c)
    EXPECT_LT(std::fabs(Result(config, AT::GROSS_IMEP, c) / expected - 1.0), 1e-4) << Result(config, AT::GROSS_IMEP, c);
}
