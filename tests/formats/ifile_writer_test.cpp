/*
 * Saves small synthetic data files through the I-File writer and checks the result along two
 * paths: a test-side parser that shows raw addresses, codes and stored integers, and the library's
 * loader, which shows what a caller gets back. Tests start from a common file builder, adjust
 * channels or settings, then save into a temporary folder that lives as long as the fixture. The
 * two flag masks given to the save do different jobs: the first picks the data groups to write,
 * the second names those stored as floats rather than 16-bit values. Saving also changes the
 * caller's file, for example its short names, so several checks look at the source after the save.
 */
#include "formats/ifile_writer.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "analysis/analysis_types.h"
#include "formats/ifile_reader.h"
#include "analysis/utils.h"
#include "tests/support/ifile_generator.h"
#include "tests/support/ifile_parser.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_support.h"
#include "util/utilities.h"

using namespace kordal::ifile;
namespace gen = ifile_test;

namespace {

// As the group mask this gives the crank-angle, time and results groups of the standard file. As
// the width mask it keeps all three as floats, so layout checks can count 4 bytes a sample.
constexpr uint32_t kRawAll = OUTPUT_CA_RAW | OUTPUT_TIME | OUTPUT_RESULTS_RAW;

// One run of evenly spaced samples in a cycle. {360, 4, 50} takes 50 samples 4 apart, reaching up
// to 560, and the next block may leave a gap after it.
struct Block {
  uint32_t start, resolution, samples;
};

// Owns a directory for one test and removes it with everything inside, so a test need not delete
// what it saved.
class Folder {
 public:
  Folder() {
    // The process id keeps parallel test processes apart, and the object's address keeps folders
    // alive at the same time in one process apart.
    dir_ = std::filesystem::temp_directory_path() / ("ifile_writer_test_" + std::to_string(::getpid()) + "_" +
                                                     std::to_string(reinterpret_cast<uintptr_t>(this)));
    std::filesystem::create_directories(dir_);
  }
  ~Folder() {
    // With an error code the removal reports failure instead of throwing a filesystem error, which
    // would end the process if it escaped a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  // Counts direct entries, whatever their names, so a leftover temporary file shows up as well as
  // an unwanted output file.
  std::size_t count() const {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir_), {}));
  }

 private:
  std::filesystem::path dir_;
};

// A four-stroke file at 1 degree per sample (720 samples a cycle).
FilePtr make_file(uint32_t cycles) {
  FilePtr f(Create_FileData());
  Set_Crank_Resolution(f.get(), 360);
  // Must be set before channels are added, because add_channel sizes its sample buffers and
  // set_durations its array from it.
  f->number_of_cycles = cycles;
  std::strcpy(f->comment, "writer test");
  f->date = Parse_Time_Stamp("20200102030405");
  EngineData& e = f->engine;
  std::strcpy(e.name, "TESTENGINE");
  e.bore = 81;
  e.stroke = 92.5f;
  e.conrod_length = 150;
  e.compression_ratio = 10.5f;
  e.type = ENGINE_DIRECT_INJECTION_DIESEL;
  e.number_of_cylinders = 4;
  return f;
}

// Each cycle shifts the phase by one radian and the level by 0.001, so a sample taken from the
// wrong cycle or position shows up. For example, wave(0, 0) is 5.0 while wave(1, 0) is about 7.53.
float wave(uint32_t cycle, uint32_t sample) { return 5.0f + 3.0f * std::sin(0.01f * sample + cycle) + 0.001f * cycle; }

// Appends a channel filled with wave values, marked loaded and selected. The returned reference
// points into the file's channel array; callers here finish with it before adding another channel,
// or fetch the channel again by index.
ChannelData& add_channel(FileData* f, const char* name, uint32_t kind, uint32_t type, std::vector<Block> blocks,
                         uint32_t cylinder = 1) {
  // A fatal assertion cannot be used here, since GoogleTest allows those only in functions
  // returning void.
  EXPECT_TRUE(Add_Channel(f, nullptr, name, false));
  const uint32_t i = f->number_of_channels - 1;
  std::vector<uint32_t> start, resolution, samples;
  for (const Block& b : blocks) {
    start.push_back(b.start);
    resolution.push_back(b.resolution);
    samples.push_back(b.samples);
  }
  // Has to come before the allocation below, which reads samples_per_cycle. That count is the sum
  // over the blocks: 50 + 200 + 60 = 310 for the needle lift.
  Set_Channel_Measurement_Tables(f, i, static_cast<uint32_t>(blocks.size()), start.data(), resolution.data(),
                                 samples.data());
  ChannelData& c = f->channels[i];
  c.abscissa.type = kind;
  c.type = type;
  c.cylinder = cylinder;
  std::strcpy(c.units, "bar");
  // Only crank-angle data repeats for every cycle. A time channel is one run, and a cycle channel
  // already has one sample per cycle in its single block, so multiplying again would oversize
  // both.
  const uint64_t cycles = kind == ABSCISSA_CRANKANGLE ? f->number_of_cycles : 1;
  c.data = static_cast<float*>(std::malloc(sizeof(float) * c.samples_per_cycle * cycles));
  for (uint64_t k = 0; k < cycles; ++k)
    for (uint32_t s = 0; s < c.samples_per_cycle; ++s)
      c.data[k * c.samples_per_cycle + s] = wave(static_cast<uint32_t>(k), s);
  c.loaded = 1;
  c.selected = 1;
  return c;
}

// Gives every cycle the same length in milliseconds. The array needs one entry per cycle of the
// file.
void set_durations(FileData* f, ChannelData& c, float ms) {
  c.cycle_duration = static_cast<float*>(std::malloc(sizeof(float) * f->number_of_cycles));
  for (uint32_t k = 0; k < f->number_of_cycles; ++k) c.cycle_duration[k] = ms;
}

// PCYL1 (one block), NLIFT1 (three blocks), a time channel and a cycle channel.
FilePtr standard_file(uint32_t cycles) {
  FilePtr f = make_file(cycles);
  // The order of these calls is relied on: tests reach PCYL1 as channel 0 and NLIFT1 as channel 1,
  // and channels added later start at index 4. Only PCYL1 gets cycle durations, so the expected
  // cycle times of the saved file come from it.
  ChannelData& p = add_channel(f.get(), "PCYL1", ABSCISSA_CRANKANGLE, CHANNEL_CYLPR, {{360, 1, 720}});
  set_durations(f.get(), p, 20.0f);
  // The blocks differ in spacing and leave a gap from 560 to 600, so the cycle has 310 samples
  // instead of 720 and cannot be described by a single table.
  add_channel(f.get(), "NLIFT1", ABSCISSA_CRANKANGLE, CHANNEL_NEEDLELIFT, {{360, 4, 50}, {600, 1, 200}, {800, 2, 60}});
  add_channel(f.get(), "TIME1", ABSCISSA_TIME, CHANNEL_UNKNOWN, {{0, 1, 100}});
  // Cycle numbers start at 1, with one sample for each cycle.
  add_channel(f.get(), "SPEED", ABSCISSA_CYCLE, CHANNEL_UNKNOWN, {{1, 1, cycles}});
  return f;
}

// A double file parameter appended to the file's list.
void add_parameter(FileData* f, uint32_t id, const char* name, const char* units, const char* description,
                   double value) {
  // Zeroed memory leaves the next pointer null, which makes the new node a valid end of the list.
  auto* p = static_cast<Parameter*>(std::calloc(1, sizeof(Parameter)));
  p->id = id;
  Copy_Bounded_Text(p->name, sizeof p->name, name);
  Copy_Bounded_Text(p->short_name, sizeof p->short_name, name);
  Copy_Bounded_Text(p->units, sizeof p->units, units);
  Copy_Bounded_Text(p->description, sizeof p->description, description);
  p->value_type = VALUE_DOUBLE;
  p->value = std::malloc(sizeof(double));
  *static_cast<double*>(p->value) = value;
  p->count = 1;
  // Walking the address of the link rather than the node handles an empty list and a filled one
  // alike. Appending keeps the order of the calls, which the round-trip test depends on.
  Parameter** tail = &f->parameters;
  while (*tail) tail = &(*tail)->next;
  *tail = p;
}

// Reads the header first, since that creates the channels, and then the samples of each one.
// Failures are recorded but the file is still returned, so later checks in the test may fail as
// well.
FilePtr load_all(const std::string& path) {
  FilePtr f(Create_FileData());
  f->file_type = FILE_TYPE_IFILE;
  EXPECT_TRUE(Load_IFile_Header(f.get(), path.c_str(), kInputAll));
  for (uint32_t i = 0; i < f->number_of_channels; ++i) EXPECT_TRUE(Load_IFile_Channel(f.get(), i));
  return f;
}

const ChannelData& find(const FileData* f, const char* name) {
  uint32_t index = 0;
  EXPECT_EQ(Find_Channel_By_Name(f, name, 0, &index), 1) << name;
  return f->channels[index];
}

// GoogleTest builds a new fixture for each test, so log messages and saved files never carry over
// from one test to the next.
class IFileWriterTest : public ::testing::Test {
 protected:
  LogCapture log_{LOG_DEBUG};
  Folder folder_;
};

}  // namespace

// Each expected address is built from the one before it, so the first failing line points at the
// block whose size or place is wrong.
TEST_F(IFileWriterTest, EveryBlockStartsAtItsComputedPosition) {
  FilePtr f = standard_file(16);
  const std::string path = folder_.path("layout.ifl");
  ASSERT_TRUE(Save_IFile(f.get(), path.c_str(), nullptr, kRawAll, kRawAll, false));
  const std::string bytes = gen::ReadBytes(path);
  const gen::ParsedFile p = gen::Parse(bytes);
  ASSERT_EQ(p.groups, 3);
  EXPECT_EQ(p.header_size, 1024);
  // The 4 goes with the time group: the stored-results test writes no time group and expects 2 |
  // 0x10.
  EXPECT_EQ(p.description, 2 | 4 | 0x10);
  const gen::ParsedGroup& ca = p.group[0];
  const gen::ParsedGroup& time = p.group[1];
  const gen::ParsedGroup& results = p.group[2];
  EXPECT_EQ(ca.datart, 1);
  EXPECT_EQ(time.datart, 2);
  EXPECT_EQ(results.datart, 4);
  // Headers directly after the DGBs, group after group; then the data in the same order.
  EXPECT_EQ(ca.diradr, 1024u + 3 * 256);
  // Continuing from 1024 + 768 = 1792, two 128-byte channel entries end at 2048. The next step is
  // 100 bytes a channel, five 20-byte tables each: the three-block needle lift makes PCYL1 take
  // five as well. The time and results groups, with single-block channels only, use one 20-byte
  // table per channel.
  EXPECT_EQ(ca.mpladr, ca.diradr + 2 * 128);
  EXPECT_EQ(ca.aztadr, ca.mpladr + 2 * 100);
  // There is one 4-byte entry for every started run of 16 cycles plus the end of a full run, so
  // cycles / 16 + 1: two entries for 16 cycles.
  EXPECT_EQ(ca.azt_length, 8) << "16 cycles: the time before cycle 0 and before cycle 16";
  EXPECT_EQ(ca.rztadr, ca.aztadr + 8);
  // One 16-bit duration for each of the 16 cycles lies between the two addresses.
  EXPECT_EQ(time.diradr, ca.rztadr + 2 * 16);
  EXPECT_EQ(time.mpladr, time.diradr + 128);
  EXPECT_EQ(results.diradr, time.mpladr + 20);
  EXPECT_EQ(results.mpladr, results.diradr + 128);
  uint32_t data = results.mpladr + 20;
  // Bytes of float data per channel: crank-angle channels hold samples per cycle times 16 cycles,
  // TIME1 its 100 samples once, and SPEED one value per cycle.
  const uint32_t sizes[] = {720 * 16 * 4, 310 * 16 * 4, 100 * 4, 16 * 4};
  const gen::ParsedChannel* channels[] = {&ca.channels[0], &ca.channels[1], &time.channels[0], &results.channels[0]};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(channels[i]->tables[0].data_start, data) << channels[i]->name;
    data += sizes[i];
  }
  EXPECT_EQ(p.extensions, data);
  // Three blocks: three tables in use, each starting after the one before in the first
  // cycle; the unused ones point just after the first cycle's blocks.
  const gen::ParsedChannel& lift = ca.channels[1];
  ASSERT_EQ(lift.tables.size(), 5u);
  // The blocks of a cycle lie back to back, so the tables step by samples times 4 bytes: 0, 200
  // and 1000, with the first cycle ending at 1240.
  const uint32_t lift_start = lift.tables[0].data_start;
  // Block starts are counted 720 degrees later in memory than in the file, so 360 is stored as
  // -360 and 600 as -120.
  EXPECT_EQ(lift.tables[0].start, -360);
  EXPECT_EQ(lift.tables[0].resolution, 4);
  EXPECT_EQ(lift.tables[1].start, -120);
  EXPECT_EQ(lift.tables[1].data_start, lift_start + 50 * 4);
  EXPECT_EQ(lift.tables[2].data_start, lift_start + 250 * 4);
  for (int t = 0; t < 3; ++t) EXPECT_EQ(lift.tables[t].in_use, 1);
  for (int t = 3; t < 5; ++t) {
    EXPECT_EQ(lift.tables[t].in_use, 0);
    EXPECT_EQ(lift.tables[t].samples, 0);
    EXPECT_EQ(lift.tables[t].data_start, lift_start + 310 * 4);
  }
  // 20 ms cycles do not fit 16 bits in 1e-5 ms: the unit grows to 1 us.
  EXPECT_DOUBLE_EQ(ca.dltzei, 1e-3);
  // 20 ms is 2000000 units of 1e-5 ms and still 200000 of 1e-4, but 20000 of 1e-3, which fits 16
  // bits. The running total before cycle 16 is 320000 and needs the wider azt entries.
  ASSERT_EQ(ca.azt.size(), 2u);
  EXPECT_EQ(ca.azt[0], 0);
  EXPECT_EQ(ca.azt[1], 16 * 20000);
  for (int16_t r : ca.rzt) EXPECT_EQ(r, 20000);

  // With 15 cycles no full run of 16 is completed, so only the zero entry before the first cycle
  // remains.
  FilePtr fifteen = standard_file(15);
  const std::string path15 = folder_.path("fifteen.ifl");
  ASSERT_TRUE(Save_IFile(fifteen.get(), path15.c_str(), nullptr, kRawAll, kRawAll, false));
  const gen::ParsedFile p15 = gen::Parse(gen::ReadBytes(path15));
  EXPECT_EQ(p15.group[0].azt_length, 4);
  EXPECT_EQ(p15.group[0].azt.size(), 1u);
}

TEST_F(IFileWriterTest, RoundTripThroughTheReaderKeepsWhatTheFileDescribes) {
  FilePtr f = standard_file(4);
  // The name ends in 2 but its short name will end in ~1, so a reader taking the cylinder from the
  // short name would get 1.
  ChannelData& line_in =
      add_channel(f.get(), "PLINE_LONG_NAME2", ABSCISSA_CRANKANGLE, CHANNEL_INJPR, {{360, 1, 720}}, 2);
  line_in.tdc_offset = 178;
  std::strcpy(line_in.units, "V");
  add_channel(f.get(), "SPARK2", ABSCISSA_CRANKANGLE, CHANNEL_IGNANG, {{360, 1, 720}}, 2);
  // Clearing the selection does not keep a channel out of the file: the channel count and this
  // channel's type are both checked after loading.
  ChannelData& unselected =
      add_channel(f.get(), "PLINE_LONG_NAME4", ABSCISSA_CRANKANGLE, CHANNEL_INJPR, {{360, 1, 720}}, 4);
  unselected.selected = 0;
  ChannelData& p = f->channels[0];
  p.tdc_offset = -2;
  std::strcpy(p.description, "Cylinder one pressure");
  p.soc_config.type = SOC_FIXED;
  p.soc_config.fixed_value = -12.5f;
  // A reference-channel correction on the needle lift, from PCYL1.
  OffsetConfig& o = f->channels[1].offset_config;
  o.type = OFFSET_WINDOW_ABSOLUTE;
  std::strcpy(o.channel, "PCYL1");
  // The window is stored as a centre, (-110 - 90) / 2 = -100, and a half width of 10. The reader
  // rebuilds both edges, which are compared within one degree.
  o.start_window = -110;
  o.finish_window = -90;
  f->engine.pin_offset[0] = 0.5f;
  f->engine.pin_offset[1] = -0.5f;
  add_parameter(f.get(), 4, "BOOST", "kPa", "", 123.25);
  // Beyond the slots: one with an index the key can carry, one without an index.
  add_parameter(f.get(), 40, "Intake air temperature", "K", "Test bed value", 300.5);
  // UINT32_MAX stands for having no index and has to come back as the same value, unlike the 40
  // above, which is kept as a real index.
  add_parameter(f.get(), UINT32_MAX, "Fuel flow", "K", "Test bed value", 301.5);

  const std::string path = folder_.path("round.ifl");
  ASSERT_TRUE(Save_IFile(f.get(), path.c_str(), nullptr, kRawAll, kRawAll, false));
  // The save writes the generated short names into the caller's own channels. Index 4 is the first
  // channel added after the standard four.
  EXPECT_STREQ(f->channels[4].short_name, "PLINE_L~1");
  EXPECT_STREQ(f->channels[6].short_name, "PLINE_L~2") << "unselected channels get unique short names too";

  // The test-side reader sees the format's own fields.
  const gen::ParsedFile parsed = gen::Parse(gen::ReadBytes(path));
  EXPECT_EQ(parsed.comment, "writer test");
  EXPECT_EQ(parsed.date, "20200102030405");
  EXPECT_EQ(parsed.engine, "TESTENGINE");
  EXPECT_EQ(parsed.engine_type, 0);
  EXPECT_DOUBLE_EQ(parsed.stroke, 92.5);
  EXPECT_EQ(parsed.version, 2308);
  EXPECT_EQ(parsed.slot_names[4], "BOOST");
  EXPECT_DOUBLE_EQ(parsed.slot_values[4], 123.25);
  // Positions here count within the crank-angle group, not the file: entry 2 is the file's channel
  // 4, because the time and cycle channels went to other groups.
  const gen::ParsedGroup& ca = parsed.group[0];
  EXPECT_EQ(ca.channels[0].name, "PCYL1");
  EXPECT_EQ(ca.channels[0].tdc_offset, -2);
  EXPECT_EQ(ca.channels[0].desori, 1);
  // The correction is split: its code and window centre belong to the channel, while the reference
  // channel's name and the half width are fields of the group.
  EXPECT_EQ(ca.channels[1].offset_code, 4);
  EXPECT_EQ(ca.zero_level, "PCYL1");
  EXPECT_EQ(ca.zero_window, 10);
  EXPECT_DOUBLE_EQ(ca.channels[1].nulwrt, -100.0);
  EXPECT_EQ(ca.channels[2].name, "PLINE_L~1");
  EXPECT_EQ(ca.channels[2].kind_code, 10);
  EXPECT_EQ(ca.channels[2].desori, -1);
  EXPECT_EQ(ca.channels[3].desori, -1);
  EXPECT_EQ(ca.channels[3].kind_code, 11);
  // Objects are found by type and key, so their order does not matter. A long name is keyed by the
  // short name alone and its text starts at byte 0; a description's key adds a group prefix and
  // field name, and its text starts at byte 16.
  bool long_name = false, description = false;
  for (const gen::Object& object : parsed.objects) {
    if (object.type == 5 && object.key == "PLINE_L~1.LongName")
      long_name = gen::CountedText(object.data, 0) == "PLINE_LONG_NAME2";
    if (object.type == 3 && object.key == "CA'PCYL1.Description")
      description = gen::CountedText(object.data, 16) == "Cylinder one pressure";
  }
  EXPECT_TRUE(long_name);
  EXPECT_TRUE(description);

  // The library's reader gives the data file back.
  FilePtr back = load_all(path);
  EXPECT_STREQ(back->comment, "writer test");
  EXPECT_EQ(back->date, f->date);
  EXPECT_STREQ(back->engine.name, "TESTENGINE");
  EXPECT_EQ(back->engine.type, ENGINE_DIRECT_INJECTION_DIESEL);
  EXPECT_FLOAT_EQ(back->engine.bore, 81);
  EXPECT_FLOAT_EQ(back->engine.stroke, 92.5f);
  EXPECT_FLOAT_EQ(back->engine.pin_offset[0], 0.5f);
  EXPECT_FLOAT_EQ(back->engine.pin_offset[1], -0.5f);
  ASSERT_EQ(back->number_of_channels, f->number_of_channels);
  const ChannelData& pcyl = find(back.get(), "PCYL1");
  EXPECT_FLOAT_EQ(pcyl.tdc_offset, -2);
  EXPECT_STREQ(pcyl.description, "Cylinder one pressure");
  EXPECT_FLOAT_EQ(pcyl.soc_config.fixed_value, -12.5f);
  EXPECT_STREQ(pcyl.units, "bar");
  const ChannelData& line = find(back.get(), "PLINE_LONG_NAME2");
  EXPECT_EQ(line.cylinder, 2u) << "the cylinder comes from the long name, not from \"PLINE_L~1\"";
  EXPECT_EQ(line.type, CHANNEL_INJPR);
  EXPECT_FLOAT_EQ(line.tdc_offset, 178);
  EXPECT_STREQ(line.units, "V");
  EXPECT_EQ(find(back.get(), "PLINE_LONG_NAME4").type, CHANNEL_INJPR);
  EXPECT_EQ(find(back.get(), "SPARK2").type, CHANNEL_IGNANG);
  const ChannelData& lift = find(back.get(), "NLIFT1");
  EXPECT_EQ(lift.type, CHANNEL_NEEDLELIFT);
  EXPECT_EQ(lift.offset_config.type, OFFSET_WINDOW_ABSOLUTE);
  EXPECT_STREQ(lift.offset_config.channel, "PCYL1");
  EXPECT_NEAR(lift.offset_config.start_window, -110, 1);
  EXPECT_NEAR(lift.offset_config.finish_window, -90, 1);
  EXPECT_EQ(find(back.get(), "TIME1").abscissa.type, ABSCISSA_TIME);
  EXPECT_EQ(find(back.get(), "SPEED").abscissa.type, ABSCISSA_CYCLE);
  // Checks the last of the four cycles, at offset 3 * 310, so a wrong cycle stride or block order
  // would show. The wave argument is the position in the cycle, not the angle.
  for (uint32_t s = 0; s < 310; ++s) ASSERT_FLOAT_EQ(lift.data[3 * 310 + s], wave(3, s));
  // The parameter held in a slot comes first in the list, followed by the two others in the order
  // they were added.
  const Parameter* boost = back->parameters;
  ASSERT_NE(boost, nullptr);
  EXPECT_STREQ(boost->name, "BOOST");
  EXPECT_STREQ(boost->units, "kPa");
  EXPECT_EQ(boost->id, 4u);
  EXPECT_DOUBLE_EQ(*static_cast<const double*>(boost->value), 123.25);
  const Parameter* air = boost->next;
  ASSERT_NE(air, nullptr);
  EXPECT_STREQ(air->name, "Intake air temperature");
  EXPECT_EQ(air->id, 40u);
  const Parameter* fuel = air->next;
  ASSERT_NE(fuel, nullptr);
  EXPECT_STREQ(fuel->name, "Fuel flow");
  EXPECT_STREQ(fuel->units, "K");
  EXPECT_EQ(fuel->id, UINT32_MAX);
  EXPECT_STREQ(fuel->description, "Test bed value");
  EXPECT_DOUBLE_EQ(*static_cast<const double*>(fuel->value), 301.5);
}

TEST_F(IFileWriterTest, SixteenBitValuesKeepWithinOneStepAndAConstantChannelExactly) {
  FilePtr f = standard_file(5);
  // Minimum and maximum are equal here, so there is no span to divide into steps. The value still
  // has to come back bit for bit, hence the exact comparison at the end.
  ChannelData& constant = add_channel(f.get(), "CONST1", ABSCISSA_CRANKANGLE, CHANNEL_UNKNOWN, {{360, 1, 720}});
  for (uint32_t i = 0; i < 720 * 5; ++i) constant.data[i] = 3.3f;
  const std::string path = folder_.path("fixed.ifl");
  // Only the time group is named in the width mask, so the crank-angle and results groups are
  // converted to 16 bits. The datfor values below are 2 for those and 4 for floats.
  ASSERT_TRUE(Save_IFile(f.get(), path.c_str(), nullptr, kRawAll, OUTPUT_TIME, false));
  const gen::ParsedFile parsed = gen::Parse(gen::ReadBytes(path));
  EXPECT_EQ(parsed.group[0].datfor, 2);
  EXPECT_EQ(parsed.group[0].fortyp, 0);
  EXPECT_EQ(parsed.group[1].datfor, 4) << "width flag 0x08 keeps the time group as floats";
  EXPECT_EQ(parsed.group[2].datfor, 2);
  FilePtr back = load_all(path);
  for (const char* name : {"PCYL1", "NLIFT1", "SPEED"}) {
    const ChannelData& original = find(f.get(), name);
    const ChannelData& read = find(back.get(), name);
    // The range is spread over 65534 steps, from -32767 to 32767; a span of about 6 gives steps
    // near 9e-5. add_channel never sets min or max, so this relies on the save having worked them
    // out in the source file.
    const double slope = (static_cast<double>(original.max) - original.min) / 65534;
    EXPECT_NEAR(read.slope, slope, 1e-12) << name;
    // For SPEED samples_per_cycle is already 5, one per cycle; multiplying by 5 again would read
    // past its buffer.
    const uint64_t n = original.abscissa.type == ABSCISSA_CYCLE ? 5 : uint64_t{original.samples_per_cycle} * 5;
    // Truncation can lose almost a whole step, not just half of one, so the limit is one full
    // slope; the small extra covers float rounding.
    for (uint64_t i = 0; i < n; ++i) ASSERT_LE(std::fabs(read.data[i] - original.data[i]), slope + 1e-5) << name << i;
  }
  const ChannelData& read = find(back.get(), "CONST1");
  for (uint32_t i = 0; i < 720 * 5; ++i) ASSERT_EQ(read.data[i], 3.3f);
}

TEST_F(IFileWriterTest, OutputIsByteIdenticalWhateverTheThreadCount) {
  std::string first;
  // The single-threaded result is the reference. Seven does not divide 288000 evenly, so uneven
  // shares are covered too.
  for (uint32_t threads : {1u, 2u, 7u}) {
    FilePtr f = standard_file(400);  // 288000 values a channel: split over every thread
    f->number_of_threads = threads;
    const std::string path = folder_.path("threads" + std::to_string(threads) + ".ifl");
    // A width mask of 0 stores every group in 16 bits, which makes the conversion part of the
    // comparison.
    ASSERT_TRUE(Save_IFile(f.get(), path.c_str(), nullptr, kRawAll, 0, false));
    const std::string bytes = gen::ReadBytes(path);
    if (first.empty()) first = bytes;
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing the contents of two large binary
    // files.
    EXPECT_TRUE(bytes == first) << threads << " threads";
  }
}

TEST_F(IFileWriterTest, FixedPointConversionTruncatesAndHoldsTheRange) {
  const float values[] = {0.0f, 1.9f, -1.9f, 40000.0f, -40000.0f, NAN};
  int16_t out[6];
  Convert_To_Fixed16(nullptr, values, out, 6, 0.0, 1.0);
  // Truncation goes towards zero, so -1.9 gives -1 and not -2. Values out of range stop at 32767
  // and -32767, never -32768, and NaN gives 0, since converting NaN to an integer directly is
  // undefined.
  const int16_t expected[] = {0, 1, -1, 32767, -32767, 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], expected[i]) << i;
  // A last argument of zero has to give zeros whatever the input, which is the case a constant
  // channel can lead to.
  Convert_To_Fixed16(nullptr, values, out, 3, 5.0, 0.0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(out[i], 0);
}

namespace {
// Atomic because the test function could be asked from worker threads as well as from the saving
// thread.
std::atomic<int> gui_thread_asked{0};
// Stands for the GUI layer's test: this test's thread is the GUI thread.
bool CountingGuiThreadTest() {
  // Every caller is told it is the GUI thread, so the count is what tells a single wait from
  // several threads asking.
  ++gui_thread_asked;
  return true;
}
}  // namespace

// While the conversion's workers run, the saving thread cannot show a box one of them asks for.
TEST_F(IFileWriterTest, ConversionWorkersAreWaitedForAsWorkers) {
  // 131072 values, or 32768 for each of the four threads set below.
  std::vector<float> values(4 << 15, 1.5f);
  std::vector<int16_t> out(values.size());
  FilePtr f = make_file(1);
  f->number_of_threads = 4;
  SetGuiThreadTest(&CountingGuiThreadTest);
  Convert_To_Fixed16(f.get(), values.data(), out.data(), values.size(), 0.0, 1.0);
  // The installed function would otherwise stay in place for whatever runs after this test.
  SetGuiThreadTest(nullptr);
  EXPECT_EQ(gui_thread_asked.load(), 1) << "one wait for the workers, begun on the saving thread";
  EXPECT_FALSE(IsGuiThreadWaitingForWorkers());
  // The last element, 1.5 truncated to 1, shows that the tail of the array was converted before
  // the call returned.
  EXPECT_EQ(out.back(), 1);
}

TEST_F(IFileWriterTest, WristPinCodesPickTwoAbsoluteOffsets) {
  FilePtr f = make_file(1);
  const float pins[] = {0, 0.5f, -0.5f, 0.25f, -0.25f, 0.75f};
  for (uint32_t i = 0; i < 6; ++i) {
    f->engine.pin_offset[i] = pins[i];
    add_channel(f.get(), ("P" + std::to_string(i + 1)).c_str(), ABSCISSA_CRANKANGLE, CHANNEL_CYLPR, {{360, 1, 720}},
                i + 1);
  }
  // make_file sets four cylinders; all six must count for the third offset size to be met.
  f->engine.number_of_cylinders = 6;
  double first = 0, second = 0;
  std::vector<int16_t> codes;
  // The first two distinct sizes, 0.5 and 0.25, fill the two places, and a code is the place with
  // the sign of the pin's offset. The 0.75 finds no place left, so cylinder 6 gets code 0 and an
  // error is logged.
  Wrist_Pin_Codes(f.get(), first, second, codes);
  EXPECT_DOUBLE_EQ(first, 0.5);
  EXPECT_DOUBLE_EQ(second, 0.25);
  EXPECT_EQ(codes, (std::vector<int16_t>{0, 1, -1, 2, -2, 0}));
  EXPECT_EQ(log_.LevelOf("Found more than two different absolute wrist pin offsets"), LOG_ERROR);
}

TEST_F(IFileWriterTest, ShortNamesAreUniqueAcrossEveryChannelIgnoringCase) {
  FilePtr f = make_file(1);
  for (const char* name : {"ABCDEFG~1", "abcdefghij", "ABCDEFGHIK", "SHORT"})
    add_channel(f.get(), name, ABSCISSA_CRANKANGLE, CHANNEL_UNKNOWN, {{360, 1, 720}});
  // A channel that is not loaded still takes part, so its name cannot clash with the others.
  f->channels[2].loaded = 0;
  // Long names are cut to seven characters plus a counter. "abcdefghij" would become abcdefg~1,
  // which matches the first channel's full name when case is ignored, so it gets ~2 and the next
  // one ~3.
  Make_Unique_Short_Names(f.get(), nullptr);
  EXPECT_STREQ(f->channels[0].short_name, "ABCDEFG~1");
  EXPECT_STREQ(f->channels[1].short_name, "abcdefg~2");
  EXPECT_STREQ(f->channels[2].short_name, "ABCDEFG~3");
  EXPECT_STREQ(f->channels[3].short_name, "SHORT");
}

TEST_F(IFileWriterTest, RefusalsComeBeforeAnythingIsOpened) {
  FilePtr f = standard_file(2);
  const std::string path = folder_.path("refused.ifl");
  EXPECT_FALSE(Save_IFile(f.get(), path.c_str(), nullptr, 0, 0, false));
  EXPECT_EQ(log_.LevelOf("There are no data groups to output to the I-File"), LOG_ERROR);
  // With the masks valid again, the same message must now come from having no loaded channel to
  // fill a group.
  for (uint32_t i = 0; i < f->number_of_channels; ++i) f->channels[i].loaded = 0;
  EXPECT_FALSE(Save_IFile(f.get(), path.c_str(), nullptr, kRawAll, 0, false));
  EXPECT_EQ(log_.LevelOf("There are no data groups"), LOG_ERROR);
  EXPECT_FALSE(Save_IFile(nullptr, path.c_str(), nullptr, kRawAll, 0, false));
  EXPECT_EQ(log_.LevelOf("File structure is NULL"), LOG_ERROR);

  // More than 4 GiB of values: refused from the layout alone, before any value is read.
  FilePtr huge = make_file(1);
  add_channel(huge.get(), "PCYL1", ABSCISSA_CRANKANGLE, CHANNEL_CYLPR, {{360, 1, 720}});
  // Raised only after the buffer was made for one cycle. Even in 16 bits the data would take 720 *
  // 4000000 * 2 = 5.76e9 bytes, over the 4 GiB limit of about 4.29e9, while memory holds just 720
  // samples, so nothing may be read before the refusal.
  huge->number_of_cycles = 4000000;
  EXPECT_FALSE(Save_IFile(huge.get(), path.c_str(), nullptr, OUTPUT_CA_RAW, 0, false));
  EXPECT_EQ(log_.LevelOf("The I-File would be larger than 4 GiB"), LOG_ERROR);
  EXPECT_EQ(folder_.count(), 0u) << "nothing was created";

  FilePtr mismatch = make_file(1);
  // The tables still describe 720 samples; only the channel's own count is changed, so the two
  // disagree.
  add_channel(mismatch.get(), "PCYL1", ABSCISSA_CRANKANGLE, CHANNEL_CYLPR, {{360, 1, 720}}).samples_per_cycle = 700;
  EXPECT_FALSE(Save_IFile(mismatch.get(), path.c_str(), nullptr, OUTPUT_CA_RAW, 0, false));
  EXPECT_EQ(log_.LevelOf("Mismatch abscissa size and channel size (720 vs. 700)"), LOG_ERROR);
  EXPECT_EQ(folder_.count(), 0u);
}

TEST_F(IFileWriterTest, AFailedWriteLeavesTheOldFileAsItWas) {
  FilePtr f = standard_file(50);
  const std::string path = folder_.path("kept.ifl");
  { std::ofstream(path, std::ios::binary) << "the old file"; }
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // By default this signal ends the process when a write passes the size limit. When it is
  // ignored, the write fails with EFBIG instead and the save can report it.
  void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // PCYL1 alone needs 720 * 50 * 4 = 144000 bytes, so the limit is hit in the middle of the data.
  small.rlim_cur = 64 * 1024;  // the save needs far more
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  errno = 0;
  const bool saved_ok = Save_IFile(f.get(), path.c_str(), nullptr, kRawAll, kRawAll, false);
  // Taken at once, because the calls that restore the limit and the signal handler may change
  // errno.
  const int error = errno;
  // The limit applies to the whole process, so it is lifted before the checks below can write any
  // output of their own.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  EXPECT_FALSE(saved_ok);
  EXPECT_EQ(error, EFBIG) << "errno names the failing write for the caller's box: " << std::strerror(error);
  EXPECT_EQ(log_.LevelOf("The I-File could not be written"), LOG_ERROR);
  EXPECT_EQ(gen::ReadBytes(path), "the old file");
  EXPECT_EQ(folder_.count(), 1u) << "no temporary file is left behind";
}

// The caller's box names the system's reason from errno: the call that failed, or none.
TEST_F(IFileWriterTest, ErrnoNamesTheFailingCallOrNoneForARefusal) {
  FilePtr f = standard_file(2);
  errno = 0;
  EXPECT_FALSE(Save_IFile(f.get(), folder_.path("no such folder/x.ifl").c_str(), nullptr, kRawAll, kRawAll, false));
  EXPECT_EQ(errno, ENOENT);
  errno = EBADF;  // left over from something earlier
  EXPECT_FALSE(Save_IFile(nullptr, folder_.path("x.ifl").c_str(), nullptr, kRawAll, kRawAll, false));
  // A refusal has no system reason, so the old EBADF must be cleared; otherwise the caller would
  // show a cause that has nothing to do with this save.
  EXPECT_EQ(errno, 0);
  errno = EBADF;
  EXPECT_FALSE(Save_IFile(f.get(), folder_.path("x.ifl").c_str(), nullptr, 0, 0, false));  // no groups to write
  EXPECT_EQ(errno, 0);
  EXPECT_EQ(folder_.count(), 0u);
}

TEST_F(IFileWriterTest, SavingOverItsOwnFileKeepsTheChannelsNotYetLoaded) {
  gen::File source;
  gen::Group g;
  g.dltphi = 1.0;
  g.cycles = 3;
  g.zyklng = 720;
  for (const char* name : {"PCYL1", "PCYL2"}) {
    gen::Channel c;
    c.name = name;
    c.kind_code = 1;
    c.tables = {{-360, 720, 1, 1}};
    // The fifth character is the channel's digit. One channel rises by 0.5 and the other falls by
    // 0.25, so swapped or repeated data is noticed, and all these values are exact as floats.
    for (int i = 0; i < 720 * 3; ++i) c.values.push_back(name[4] == '1' ? i * 0.5 : -i * 0.25);
    g.channels.push_back(c);
  }
  source.groups = {g};
  const std::string path = folder_.path("own.ifl");
  {
    const std::string bytes = gen::Build(source);
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  FilePtr f(Create_FileData());
  f->file_type = FILE_TYPE_IFILE;
  ASSERT_TRUE(Load_IFile_Header(f.get(), path.c_str(), kInputAll));
  ASSERT_TRUE(Load_IFile_Channel(f.get(), 0));  // PCYL2 stays in the file only
  // Source and target are the same path, and PCYL2's samples exist only there, so the save must
  // read them before the old file is replaced.
  ASSERT_TRUE(Save_IFile(f.get(), path.c_str(), nullptr, OUTPUT_CA_RAW, OUTPUT_CA_RAW, false));
  FilePtr back = load_all(path);
  ASSERT_EQ(back->number_of_channels, 2u);
  const ChannelData& second = find(back.get(), "PCYL2");
  for (int i = 0; i < 720 * 3; ++i) ASSERT_FLOAT_EQ(second.data[i], -i * 0.25f) << i;
}

TEST_F(IFileWriterTest, LongCyclesTakeACoarserUnitAndSaturateOnlyBeyondIt) {
  FilePtr f = standard_file(2);
  f->time_resolution = 0.001;
  // 5000 ms is 50000 units of 0.1 ms, still over 32767, but 5000 units of 1 ms. The one unit
  // serves every cycle, so the 20 ms cycle is stored as 20.
  f->channels[0].cycle_duration[1] = 5000.0f;  // 5 s: 5000000 us does not fit 16 bits
  const std::string path = folder_.path("slow.ifl");
  ASSERT_TRUE(Save_IFile(f.get(), path.c_str(), nullptr, OUTPUT_CA_RAW, OUTPUT_CA_RAW, false));
  const gen::ParsedGroup ca = gen::Parse(gen::ReadBytes(path)).group[0];
  EXPECT_DOUBLE_EQ(ca.dltzei, 1.0);
  EXPECT_EQ(ca.rzt, (std::vector<int16_t>{20, 5000}));

  // No unit makes this length fit. The save still succeeds, with a warning, and the stored
  // duration is held at the 16-bit maximum.
  f->channels[0].cycle_duration[1] = 1e30f;
  ASSERT_TRUE(Save_IFile(f.get(), path.c_str(), nullptr, OUTPUT_CA_RAW, OUTPUT_CA_RAW, false));
  EXPECT_EQ(log_.LevelOf("Cycle durations do not fit the RZT"), LOG_WARNING);
  EXPECT_EQ(gen::Parse(gen::ReadBytes(path)).group[0].rzt[1], 32767);
}

TEST_F(IFileWriterTest, StoredResultsJoinTheirGroupsWithTheirProvenance) {
  constexpr uint32_t kBurnAngle50 = 7;
  constexpr uint32_t kCrankAngleImep = 178;
  constexpr uint32_t kCycles = 6;
  // The table of analysis types is shared by the whole process, so it is rebuilt here to start
  // from a known state and freed again at the end.
  Free_Analysis_Types();
  Initialise_Analysis_Types();
  FilePtr f = standard_file(kCycles);
  f->channels[0].tdc_offset = 180;
  AnalysisCollection collection{};
  collection.configs = static_cast<AnalysisConfig*>(std::calloc(1, sizeof(AnalysisConfig)));
  collection.number_of_configs = 1;
  AnalysisConfig& config = collection.configs[0];
  config.channel = 0;
  config.cycles = kCycles;
  Initialise_AnalysisConfig(&config.settings);
  config.number_of_types = Number_Of_Analysis_Types();
  // One byte per analysis type, zeroed so that only the types set below are asked for.
  config.requested = static_cast<uint8_t*>(std::calloc(config.number_of_types, 1));
  config.requested[kBurnAngle50] = ANALYSIS_REQUESTED;
  config.requested[kCrankAngleImep] = ANALYSIS_REQUESTED;
  config.requested[0] = ANALYSIS_DEFAULT;  // computed but not kept: not written
  // Sets up the result channels, whose data is then filled by hand; no analysis runs, so the
  // expected values are known exactly.
  ASSERT_EQ(Configure_Analysis_Channels(f.get(), &config), 1);
  ChannelData& imep = config.results[kCrankAngleImep];
  ChannelData& mfb50 = config.results[kBurnAngle50];
  // This result has a value for every sample of each cycle, while the next one has a single value
  // per cycle. That puts them in different groups of the file.
  for (uint32_t i = 0; i < 720 * kCycles; ++i) imep.data[i] = wave(i / 720, i % 720);
  for (uint32_t k = 0; k < kCycles; ++k) mfb50.data[k] = 8.0f + 0.5f * k;

  const std::string path = folder_.path("results.ifl");
  // Raw channels and crank-angle results share one group, giving PCYL1, NLIFT1 and the new result.
  // OUTPUT_RESULTS_RAW is left out, so SPEED is not written and the results group holds one
  // channel.
  const uint32_t flags = OUTPUT_CA_RAW | OUTPUT_CA | OUTPUT_RESULTS;
  ASSERT_TRUE(Save_IFile(f.get(), path.c_str(), &collection, flags, OUTPUT_CA, false));
  const gen::ParsedFile parsed = gen::Parse(gen::ReadBytes(path));
  ASSERT_EQ(parsed.groups, 2);
  EXPECT_EQ(parsed.description, 2 | 0x10);
  const gen::ParsedGroup& ca = parsed.group[0];
  ASSERT_EQ(ca.channels.size(), 3u);
  EXPECT_EQ(ca.channels[2].name, imep.short_name);
  EXPECT_EQ(ca.channels[2].tdc_offset, 180) << "a result takes its channel's TDC offset";
  EXPECT_EQ(ca.channels[2].kind_code, 0);
  const gen::ParsedGroup& results = parsed.group[1];
  ASSERT_EQ(results.channels.size(), 1u);
  EXPECT_EQ(results.channels[0].name, "MFB50_1");
  EXPECT_EQ(results.datfor, 2);
  EXPECT_EQ(results.channels[0].tables[0].start, 1);
  EXPECT_EQ(results.channels[0].tables[0].samples, static_cast<int32_t>(kCycles));
  // Where a result came from is kept in separate objects: one names the source channel, the other
  // the analysis type. In both the text starts at byte 17 of the data.
  bool source = false, type = false;
  for (const gen::Object& object : parsed.objects) {
    if (object.type == 3 && object.key == "CY'MFB50_1.SourceSignal")
      source = gen::CountedText(object.data, 17) == "PCYL1";
    if (object.type == 1002 && object.key == "MFB50_1")
      type = gen::CountedText(object.data, 17) == Get_Analysis_Type_Name(kBurnAngle50);
  }
  EXPECT_TRUE(source);
  EXPECT_TRUE(type);

  FilePtr back = load_all(path);
  const ChannelData& read = find(back.get(), "MFB50_1");
  EXPECT_EQ(read.type, CHANNEL_RESULTS);
  EXPECT_STREQ(read.description, mfb50.description);
  // The results group is not in the width mask, so it is stored in 16 bits and may differ by one
  // step: 2.5 / 65534, or about 4e-5.
  const double slope = (static_cast<double>(mfb50.max) - mfb50.min) / 65534;
  for (uint32_t k = 0; k < kCycles; ++k) EXPECT_NEAR(read.data[k], mfb50.data[k], slope + 1e-6);
  EXPECT_STREQ(find(back.get(), imep.name).description, imep.description);

  // Without a loaded channel the stored results are not written either.
  for (uint32_t i = 0; i < f->number_of_channels; ++i) f->channels[i].loaded = 0;
  EXPECT_FALSE(Save_IFile(f.get(), folder_.path("none.ifl").c_str(), &collection, OUTPUT_RESULTS, 0, false));
  Release_AnalysisCollection(&collection);
  Free_Analysis_Types();
}

TEST_F(IFileWriterTest, OffsetCorrectionsComeBackAsTheReaderMapsTheirCodes) {
  // Pairs what is set on a channel with what must be seen: the code in the file and the correction
  // type after loading.
  struct Row {
    uint32_t written;
    bool analysed;
    uint32_t read;
    int16_t code;
  };
  // The first three corrections survive under their own codes. A fixed offset on an analysed
  // channel and an offset from a result channel are both stored as code 0 and load as no
  // correction.
  const std::vector<Row> rows{{OFFSET_FIXED, false, OFFSET_FIXED, 3},
                              {OFFSET_MEAN, false, OFFSET_MEAN, 1},
                              {OFFSET_POLYTROPIC_2PT, false, OFFSET_POLYTROPIC_2PT, 2},
                              {OFFSET_FIXED, true, OFFSET_NONE, 0},
                              {OFFSET_RESULT_CHANNEL, false, OFFSET_NONE, 0}};
  FilePtr f = make_file(2);
  for (uint32_t i = 0; i < rows.size(); ++i)
    add_channel(f.get(), ("PCYL" + std::to_string(i + 1)).c_str(), ABSCISSA_CRANKANGLE, CHANNEL_CYLPR, {{360, 1, 720}},
                i + 1);
  add_channel(f.get(), "T1", ABSCISSA_TIME, CHANNEL_TIME, {{0, 1, 10}});
  // Every row gets the same fixed value and window size, whatever its type; after loading, each is
  // checked only on the row whose correction uses it.
  for (uint32_t i = 0; i < rows.size(); ++i) {
    OffsetConfig& o = f->channels[i].offset_config;
    o.type = rows[i].written;
    o.fixed_value = 0.75f;
    o.window_size = 7;
    f->channels[i].analysed = rows[i].analysed;
  }
  const std::string path = folder_.path("offsets.ifl");
  ASSERT_TRUE(Save_IFile(f.get(), path.c_str(), nullptr, kRawAll, kRawAll, false));
  const gen::ParsedFile parsed = gen::Parse(gen::ReadBytes(path));
  FilePtr back = load_all(path);
  for (uint32_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(parsed.group[0].channels[i].offset_code, rows[i].code) << i;
    EXPECT_EQ(back->channels[i].offset_config.type, rows[i].read) << i;
  }
  EXPECT_FLOAT_EQ(back->channels[0].offset_config.fixed_value, 0.75f);
  EXPECT_EQ(back->channels[2].offset_config.window_size, 7u) << "the point count rides in the intake window";
  EXPECT_EQ(find(back.get(), "T1").type, CHANNEL_TIME) << "time channels carry their kind code too";
}
