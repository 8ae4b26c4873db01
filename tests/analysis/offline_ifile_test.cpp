// End to end: the Otto cycle written as an I-File, read back and analysed offline.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "analysis/channel_analysis.h"
#include "analysis/ifile_reader.h"
#include "ifile_generator.h"
#include "offline_fixture.h"

namespace AT = AnalysisType;
namespace gen = ifile_test;

// One cycle is computed once and written kCycles times, so each cycle read back must give the same
// closed-form value. The synthetic model only supplies the samples and the expected figure; the
// analysis itself runs on what was read from disk.
TEST_F(OfflineTest, OttoCycleIFileGivesTheClosedFormGrossIMEPInEveryCycle) {
  constexpr uint32_t kCycles = 5;
  // The pressure at every 0.1 deg sample of the synthetic engine (bore and stroke 100 mm).
  synthetic::Engine layout;
  layout.samples_per_revolution = 3600;
  FilePtr model = synthetic::Make_File(layout);
  Calculate_Engine_Geometry(&model->engine);
  const synthetic::OttoCycle otto(model->engine);
  synthetic::Fill_Cycle(model.get(), 0, 0, otto);
  const uint32_t samples = model->channels[0].samples_per_cycle;

  gen::File f;
  f.bore = layout.bore;
  f.stroke = layout.stroke;
  f.conrod = layout.conrod_length;
  f.compression = layout.compression_ratio;
  f.desaxi_1 = f.desaxi_2 = 0;
  gen::Group g;
  g.datart = 1;
  g.absein = "deg";
  g.dltphi = 0.1;
  g.dltzei = 0.001;
  g.fortyp = 1;
  g.datfor = 4;
  g.tables = 1;
  g.cycles = kCycles;
  g.zyklng = static_cast<int32_t>(samples);
  g.rzt = std::vector<int16_t>(kCycles, 20000);
  gen::Channel p;
  p.name = "PCYL1";
  p.kind_code = 1;
  // The table starts at -3600 steps of 0.1 deg, that is -360 deg, and holds one whole cycle, so it
  // has to agree with dltphi and zyklng above.
  p.tables = {{-3600, static_cast<int32_t>(samples), 1, 1}};
  for (uint32_t c = 0; c < kCycles; ++c)
    for (uint32_t s = 0; s < samples; ++s) p.values.push_back(model->channels[0].data[s]);
  g.channels = {p};
  f.groups = {g};
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("offline_otto_" + std::to_string(reinterpret_cast<uintptr_t>(this)) + ".ifl"))
                               .string();
  {
    const std::string bytes = gen::Build(f);
    // The temporary stream closes at the end of this statement, so its buffer is flushed before
    // the reader opens the path.
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  file_.reset(Create_FileData());
  file_->file_type = FILE_TYPE_IFILE;
  ASSERT_TRUE(kordal::ifile::Load_IFile_Header(file_.get(), path.c_str(), kordal::ifile::kInputAll));
  uint32_t channel = 0;
  ASSERT_EQ(Find_Channel_By_Name(file_.get(), "PCYL1", 0, &channel), 1);
  ASSERT_TRUE(kordal::ifile::Load_IFile_Channel(file_.get(), channel));
  std::filesystem::remove(path);
  // The channel's type and selection are set by hand and the geometry is derived from the engine
  // data just read, all before the analysis runs.
  file_->channels[channel].type = CHANNEL_CYLPR;
  file_->channels[channel].selected = 1;
  Calculate_Engine_Geometry(&file_->engine);
  ASSERT_EQ(file_->number_of_cycles, kCycles);

  AnalysisConfig& config = AddConfig(channel, {AT::GROSS_IMEP});
  Analyse_File_Channels(file_.get(), &collection_, 2, false, nullptr);
  const double expected = otto.Gross_IMEP(model->engine);
  // Pins the closed form to a number, so a change in the synthetic engine cannot move both sides
  // of the comparison unnoticed. The relative limit below then allows about 7.723 x 1e-4 =
  // 0.00077.
  EXPECT_NEAR(expected, 7.72300, 5e-5);
  for (uint32_t c = 0; c < kCycles; ++c)
    EXPECT_LT(std::fabs(Result(config, AT::GROSS_IMEP, c) / expected - 1.0), 1e-4) << Result(config, AT::GROSS_IMEP, c);
}
