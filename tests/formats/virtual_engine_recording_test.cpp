#include "formats/virtual_engine_recording.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/ifile_generator.h"
#include "tests/support/test_support.h"
#include "tests/support/temp_path.h"

// --- Loading a recording ---------------------------------------------------------------------

namespace {

// A four-stroke recording at 0.05 degrees: PCYL1 every 0.1 degree from -360 to 360 with
// 1000 c + sample j in cycle c, and the cycle times of the crank-angle group.
ifile_test::File Recording(std::vector<int16_t> cycle_times, double dltphi = 0.05) {
  ifile_test::Group g;
  g.dltphi = dltphi;
  g.dltzei = 0.001;  // ms
  g.cycles = static_cast<uint32_t>(cycle_times.size());
  g.zyklng = 720;
  g.rzt = std::move(cycle_times);
  ifile_test::Channel p;
  p.name = "PCYL1";
  p.kind_code = 1;
  const int32_t step = static_cast<int32_t>(0.1 / dltphi + 0.5), first = static_cast<int32_t>(-360 / dltphi - 0.5);
  p.tables = {{first, 7200, step, 1}};
  for (uint32_t c = 0; c < g.cycles; ++c) {
    for (int j = 0; j < 7200; ++j) p.values.push_back(1000.0 * c + j);
  }
  g.channels = {p};
  ifile_test::File f;
  f.bore = 0;  // dimensions the loader fills in
  f.stroke = 0;
  f.conrod = 0;
  f.groups = {g};
  return f;
}

class RecordingFile {
 public:
  explicit RecordingFile(const std::string& bytes)
      : path_(kordal::test::UniqueTempPath("virtual_engine_test", ".dat").string()) {
    std::ofstream(path_, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  ~RecordingFile() {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
  const char* path() const { return path_.c_str(); }

 private:
  std::string path_;
};

}  // namespace

TEST(VirtualEngineLoading, PlaysTheRecordingWithItsCycleSpeeds) {
  RecordingFile recording(ifile_test::Build(Recording({20000, 10000, 0, 24000})));
  FilePtr engine(Create_FileData());
  LogCapture log(LOG_WARNING);
  ASSERT_TRUE(Load_Virtual_Engine(engine.get(), recording.path(), VOLUME_KORDAL));
  EXPECT_STREQ(engine->engine.name, "Simulated");
  EXPECT_FLOAT_EQ(engine->engine.bore, 80.0f);
  EXPECT_FLOAT_EQ(engine->engine.stroke, 80.0f);
  EXPECT_FLOAT_EQ(engine->engine.conrod_length, 128.0f);
  ASSERT_EQ(engine->number_of_channels, 1u);
  EXPECT_EQ(engine->number_of_cycles, 4u);
  EXPECT_EQ(engine->channels[0].loaded, 1);

  // The middle of the acquisition's cycle 1 plays firing TDC (sample 3600) of cycle 1, a 10 ms
  // cycle.
  float rpm = 0.0f;
  EXPECT_FLOAT_EQ(VirtualEngineValueAt(engine.get(), 0, 360.0f, 1, &rpm, 4), 1000.0f + 3600.0f);
  EXPECT_FLOAT_EQ(rpm, 4 * 30000.0f / 10.0f);
  // Half-way between the first two samples, -359.95 degrees.
  EXPECT_FLOAT_EQ(VirtualEngineValueAt(engine.get(), 0, 0.05f, 0, &rpm, 4), 0.5f);
  EXPECT_FLOAT_EQ(rpm, 6000.0f);
  VirtualEngineValueAt(engine.get(), 0, 400.0f, 2, &rpm, 4);
  EXPECT_FLOAT_EQ(rpm, 4000.0f);  // no duration recorded for the cycle
  VirtualEngineValueAt(engine.get(), 0, 400.0f, 3, &rpm, 4);
  EXPECT_FLOAT_EQ(rpm, 5000.0f);
  VirtualEngineValueAt(engine.get(), 0, 400.0f, 4, &rpm, 4);  // wraps to the first cycle
  EXPECT_FLOAT_EQ(rpm, 6000.0f);
}

TEST(VirtualEngineLoading, PressuresAreOffsetCorrected) {
  ifile_test::File f = Recording({20000, 20000});
  f.groups[0].channels[0].offset_code = 3;  // a fixed offset
  f.groups[0].channels[0].refwrt = 2.5;
  RecordingFile recording(ifile_test::Build(f));
  FilePtr engine(Create_FileData());
  LogCapture log(LOG_WARNING);
  ASSERT_TRUE(Load_Virtual_Engine(engine.get(), recording.path(), VOLUME_KORDAL));
  EXPECT_FLOAT_EQ(VirtualEngineValueAt(engine.get(), 0, 360.0f, 1, nullptr, 4), 1000.0f + 3600.0f + 2.5f);
}

TEST(VirtualEngineLoading, RefusesWhatCannotBePlayed) {
  LogCapture log(LOG_WARNING);
  FilePtr engine(Create_FileData());
  EXPECT_FALSE(Load_Virtual_Engine(engine.get(), "/nonexistent/virtual_engine.dat", VOLUME_KORDAL));
  EXPECT_TRUE(log.Contains("Error loading AVL IFile header"));
  EXPECT_STREQ(engine->engine.name, "Simulated");
  EXPECT_EQ(engine->number_of_channels, 0u);

  // 0.1 degrees: the played window's fixed indices lie past the recording's theta table.
  RecordingFile coarse(ifile_test::Build(Recording({20000, 20000}, 0.1)));
  EXPECT_FALSE(Load_Virtual_Engine(engine.get(), coarse.path(), VOLUME_KORDAL));
  EXPECT_TRUE(log.Contains("Virtual engine channel PCYL1 does not cover the played cycle"));
  EXPECT_EQ(engine->number_of_channels, 0u);
}
