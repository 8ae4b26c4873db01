#include "formats/virtual_engine_generator.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "analysis/virtual_engine.h"
#include "formats/virtual_engine_recording.h"
#include "tests/support/build_paths.h"
#include "tests/support/temp_path.h"
#include "tests/support/test_support.h"
#include "tests/support/writer_fixture.h"

namespace {

// The recording the build puts beside the program.
std::string ShippedRecording() { return std::string(KORDAL_BINARY_DIR) + "/app/virtual_engine.dat"; }

}  // namespace

TEST(VirtualEngineRecording, TheShippedRecordingVariesFromCycleToCycleAsNumpyReadsIt) {
  ASSERT_TRUE(std::filesystem::exists(ShippedRecording())) << ShippedRecording();
  EXPECT_EQ(writer_test::run("/usr/bin/python3 " + writer_test::script("check_virtual_engine.py") + " " +
                             ShippedRecording()),
            "");
}

TEST(VirtualEngineRecording, TheSimulatorPlaysTheShippedRecordingWithItsSpeeds) {
  FilePtr engine(Create_FileData());
  LogCapture log(LOG_WARNING);
  ASSERT_TRUE(Load_Virtual_Engine(engine.get(), ShippedRecording().c_str(), VOLUME_KORDAL));
  ASSERT_EQ(engine->number_of_channels, 9u);
  EXPECT_GE(engine->number_of_cycles, 300u);
  EXPECT_STREQ(engine->channels[0].name, "CYLPR1");
  EXPECT_STREQ(engine->channels[8].name, "BLOCKACC");
  EXPECT_FLOAT_EQ(engine->engine.bore, 86.0f);
  // Firing TDC of cylinder 1 (the middle of a four-stroke acquisition cycle) in one cycle
  // after the other: pressures and speeds that are not all the same.
  std::set<float> pressures, speeds;
  for (int32_t cycle = 0; cycle < 20; ++cycle) {
    float rpm = 0.0f;
    pressures.insert(VirtualEngineValueAt(engine.get(), 0, 375.0f, cycle, &rpm, 4));
    speeds.insert(rpm);
    EXPECT_NEAR(rpm, 3000.0f, 100.0f);
  }
  EXPECT_GT(pressures.size(), 10u);
  EXPECT_GT(speeds.size(), 10u);
}

TEST(VirtualEngineRecording, TheSameRecipeGivesTheSameRecording) {
  kordal::ifile::VirtualEngineRecipe recipe;
  recipe.cycles = 3;
  FilePtr first(Create_FileData()), second(Create_FileData());
  ASSERT_TRUE(kordal::ifile::Make_Virtual_Engine_Recording(first.get(), recipe));
  ASSERT_TRUE(kordal::ifile::Make_Virtual_Engine_Recording(second.get(), recipe));
  const uint32_t values = 3 * kordal::ifile::kVirtualEngineRecordingSamples;
  for (uint32_t n = 0; n < first->number_of_channels; ++n) {
    for (uint32_t i = 0; i < values; ++i) ASSERT_EQ(first->channels[n].data[i], second->channels[n].data[i]);
  }
  recipe.seed += 1;
  FilePtr other(Create_FileData());
  ASSERT_TRUE(kordal::ifile::Make_Virtual_Engine_Recording(other.get(), recipe));
  EXPECT_NE(other->channels[0].cycle_duration[0], first->channels[0].cycle_duration[0]);
}

TEST(VirtualEngineRecording, AWriteThatFailsLeavesNoFile) {
  LogCapture log(LOG_WARNING);
  kordal::ifile::VirtualEngineRecipe recipe;
  recipe.cycles = 2;
  const std::string path = "/nonexistent/folder/virtual_engine.dat";
  EXPECT_FALSE(kordal::ifile::Write_Virtual_Engine_Recording(path.c_str(), recipe));
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_TRUE(log.Contains("could not be written to /nonexistent/folder/virtual_engine.dat"));
}
