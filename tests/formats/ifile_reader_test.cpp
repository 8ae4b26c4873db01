#include "formats/ifile_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "formats/ifile_extensions.h"
#include "tests/support/ifile_generator.h"
#include "tests/support/test_support.h"
#include "tests/support/build_paths.h"
#include "tests/support/temp_path.h"

using namespace kordal::ifile;
namespace gen = ifile_test;

namespace {

constexpr uint32_t kCycles = 3;

// PCYL1 (one table) and NLIFT1 (two tables) at 1 degree, 16-bit fixed point.
gen::Group crank_angle_group(uint32_t cycles = kCycles) {
  gen::Group g;
  g.datart = 1;
  g.absein = "deg";
  g.dltphi = 1.0;
  g.dltzei = 0.001;
  g.fortyp = 0;
  g.datfor = 2;
  g.cycles = cycles;
  g.zyklng = 720;
  g.rzt = std::vector<int16_t>(cycles, 20000);  // 20 ms a cycle
  gen::Channel p;
  p.name = "PCYL1";
  p.kind_code = 1;
  p.slope = 0.01;
  p.offset = 1.5;
  p.tables = {{-360, 720, 1, 1}};
  for (uint32_t c = 0; c < cycles; ++c)
    for (int s = 0; s < 720; ++s)
      p.values.push_back(static_cast<double>((s * 37 + static_cast<int>(c) * 1000) % 30000 - 15000));
  gen::Channel n;
  n.name = "NLIFT1";
  n.units = "mm";
  n.kind_code = 2;
  n.slope = 0.001;
  n.offset = -2;
  n.tables = {{-360, 90, 4, 1}, {0, 360, 1, 1}};
  for (uint32_t c = 0; c < cycles; ++c)
    for (int s = 0; s < 450; ++s) n.values.push_back(static_cast<double>(s - 200 + static_cast<int>(c)));
  g.channels = {p, n};
  return g;
}

gen::Group time_group() {
  gen::Group g;
  g.datart = 2;
  g.absein = "ms";
  g.dltphi = 0.01;
  g.dltzei = 0.01;
  g.fortyp = 1;
  g.datfor = 4;
  g.tables = 1;
  gen::Channel t;
  t.name = "TIME1";
  t.units = "V";
  t.kind_code = 33;
  t.slope = 2;
  t.offset = -1;
  t.tables = {{0, 100, 1, 1}};
  for (int i = 0; i < 100; ++i) t.values.push_back(0.25 * i - 3);
  g.channels = {t};
  return g;
}

gen::Group results_group(uint32_t cycles = kCycles) {
  gen::Group g;
  g.datart = 4;
  g.absein = "cycle";
  g.dltphi = 1;
  g.fortyp = 1;
  g.datfor = 8;
  g.tables = 1;
  gen::Channel r;
  r.name = "IMEP2";
  r.kind_code = 1;
  r.tables = {{1, static_cast<int32_t>(cycles), 1, 1}};
  for (uint32_t i = 0; i < cycles; ++i) r.values.push_back(10.125 + i);
  g.channels = {r};
  return g;
}

gen::File standard_file(bool big) {
  gen::File f;
  f.big_endian = big;
  f.groups = {crank_angle_group(), time_group(), results_group()};
  return f;
}

class TempFiles {
 public:
  TempFiles() {
    dir_ = kordal::test::UniqueTempPath("ifile_reader_test");
    std::filesystem::create_directories(dir_);
  }
  ~TempFiles() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  std::string write(const std::string& name, const std::string& bytes) {
    // A fresh name each time: rewriting one file in place makes the file system flush.
    const std::string path = (dir_ / (std::to_string(count_++) + "_" + name)).string();
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
  }

 private:
  std::filesystem::path dir_;
  unsigned count_ = 0;
};

FilePtr new_file() {
  FilePtr file(Create_FileData());
  file->file_type = FILE_TYPE_IFILE;
  return file;
}

FilePtr load(const std::string& path, uint32_t flags = kInputAll) {
  FilePtr file = new_file();
  EXPECT_TRUE(Load_IFile_Header(file.get(), path.c_str(), flags));
  return file;
}

uint32_t index_of(const FileData* file, const char* name) {
  uint32_t index = UINT32_MAX;
  EXPECT_EQ(Find_Channel_By_Name(file, name, 0, &index), 1) << name;
  return index;
}

class IFileReaderTest : public ::testing::Test {
 protected:
  bool reported(const std::string& text) const { return log_.Contains(text); }
  LogCapture log_{LOG_DEBUG};
  TempFiles files_;
};

}  // namespace

TEST_F(IFileReaderTest, BothByteOrdersGiveTheSameDataFileWithScaledValues) {
  FilePtr loaded[2];
  for (bool big : {false, true}) {
    const gen::File f = standard_file(big);
    FilePtr file = load(files_.write(big ? "big.ifl" : "little.ifl", gen::Build(f)));
    ASSERT_TRUE(file->header_loaded);
    EXPECT_EQ(file->swap_bytes, big ? 1 : 0);
    ASSERT_EQ(file->number_of_channels, 4u);
    EXPECT_EQ(file->number_of_cycles, kCycles);
    EXPECT_EQ(file->crank_resolution, 360u);
    EXPECT_STREQ(file->comment, "generated");
    EXPECT_STREQ(file->engine.name, "TESTENG");
    EXPECT_FLOAT_EQ(file->engine.bore, 80.0f);
    EXPECT_EQ(file->engine.number_of_strokes, 4u);
    for (uint32_t i = 0; i < file->number_of_channels; ++i) ASSERT_TRUE(Load_IFile_Channel(file.get(), i)) << i;

    // Every stored value comes back as v x slope + offset, whatever the element type.
    uint32_t index = 0;
    for (const gen::Group& g : f.groups)
      for (const gen::Channel& c : g.channels) {
        const ChannelData& ch = file->channels[index++];
        EXPECT_STREQ(ch.name, c.name.c_str());
        ASSERT_TRUE(ch.loaded) << ch.name;
        for (std::size_t k = 0; k < c.values.size(); ++k)
          ASSERT_EQ(ch.data[k], static_cast<float>(c.values[k] * c.slope + c.offset)) << ch.name << " " << k;
      }
    const ChannelData& nlift = file->channels[1];
    ASSERT_EQ(nlift.abscissa.number_of_blocks, 2u);
    EXPECT_EQ(nlift.samples_per_cycle, 450u);
    EXPECT_EQ(nlift.abscissa.start[0], 360u);  // -360 degrees: index 0 is -720
    EXPECT_EQ(nlift.abscissa.start[1], 720u);  // 0 degrees
    EXPECT_EQ(nlift.abscissa.resolution[0], 4u);
    EXPECT_EQ(file->channels[2].abscissa.type, ABSCISSA_TIME);
    EXPECT_EQ(file->channels[2].type, CHANNEL_TIME);
    EXPECT_EQ(file->channels[3].abscissa.type, ABSCISSA_CYCLE);
    EXPECT_EQ(file->channels[3].type, CHANNEL_RESULTS);
    ASSERT_NE(file->channels[3].double_data, nullptr);
    EXPECT_EQ(file->channels[3].double_data[2], 12.125);
    loaded[big] = std::move(file);
  }
  for (uint32_t i = 0; i < 4; ++i) {
    const ChannelData& a = loaded[0]->channels[i];
    const ChannelData& b = loaded[1]->channels[i];
    EXPECT_STREQ(a.name, b.name);
    EXPECT_EQ(a.type, b.type);
    EXPECT_EQ(a.samples_per_cycle, b.samples_per_cycle);
    EXPECT_EQ(a.slope, b.slope);
    EXPECT_EQ(a.offset, b.offset);
    EXPECT_EQ(a.offset_config.start_window, b.offset_config.start_window);
    const uint64_t n = uint64_t{a.samples_per_cycle} * (a.abscissa.type == ABSCISSA_CRANKANGLE ? kCycles : 1);
    EXPECT_EQ(std::memcmp(a.data, b.data, n * sizeof(float)), 0) << a.name;
  }
}

TEST_F(IFileReaderTest, SizeAndMagicOfTheFirstWord) {
  std::string header(1024, '\0');
  header[0] = 0x00;
  header[1] = 0x04;  // 1024 little-endian
  EXPECT_TRUE(Open_IFile(files_.write("exact.ifl", header).c_str()));
  std::string big(1024, '\0');
  big[0] = 0x04;  // 1024 written big-endian reads 4 here
  EXPECT_TRUE(Open_IFile(files_.write("big.ifl", big).c_str()));
  const std::string short_file = files_.write("short.ifl", header.substr(0, 1023));
  EXPECT_FALSE(Open_IFile(short_file.c_str()));
  FilePtr file = new_file();
  EXPECT_FALSE(Load_IFile_Header(file.get(), short_file.c_str(), kInputAll));
  EXPECT_TRUE(reported("AVL I-File (" + short_file + ") is too small to be valid"));

  std::string zip(2048, '\0');
  zip.replace(0, 4, "PK\3\4");
  const std::string zip_file = files_.write("archive.ifl", zip);
  EXPECT_FALSE(Open_IFile(zip_file.c_str()));
  EXPECT_FALSE(Load_IFile_Header(file.get(), zip_file.c_str(), kInputAll));
  EXPECT_TRUE(reported("Input file is a ZIP file.  Please uncompress before processing!"));

  std::string other(2048, 'x');
  EXPECT_FALSE(Load_IFile_Header(file.get(), files_.write("other.ifl", other).c_str(), kInputAll));
  EXPECT_TRUE(reported("Unknown File Format!"));
  EXPECT_FALSE(Load_IFile_Header(file.get(), (files_.write("x", "") + "missing").c_str(), kInputAll));
  EXPECT_TRUE(reported("AVL I-File ("));
  EXPECT_FALSE(file->header_loaded);
}

TEST_F(IFileReaderTest, CrankAngleChannelsCountFromZeroWhenATimeGroupComesFirst) {
  gen::File f;
  f.groups = {time_group(), crank_angle_group()};
  FilePtr file = load(files_.write("time_first.ifl", gen::Build(f)), kInputCrankAngle);
  ASSERT_EQ(file->number_of_channels, 2u);
  EXPECT_STREQ(file->channels[0].name, "PCYL1");
  EXPECT_STREQ(file->channels[1].name, "NLIFT1");
  ASSERT_TRUE(Load_IFile_Channel(file.get(), 1));
  EXPECT_EQ(file->channels[1].data[0], static_cast<float>(-200 * 0.001 - 2));
  EXPECT_FALSE((*IFile_Groups(file.get()))[0].loaded);
  EXPECT_TRUE((*IFile_Groups(file.get()))[1].loaded);
}

TEST_F(IFileReaderTest, ChannelsLoadOnDemandAndTheFileIsNotKeptOpen) {
  const std::string path = files_.write("demand.ifl", gen::Build(standard_file(false)));
  FilePtr file = load(path);
  for (uint32_t i = 0; i < file->number_of_channels; ++i) {
    EXPECT_FALSE(file->channels[i].loaded);
    EXPECT_EQ(file->channels[i].data, nullptr);
  }
  // Theta lookups and cylinder volumes are built with the samples, not on opening.
  EXPECT_EQ(file->channels[1].abscissa.sample_theta_index, nullptr);
  ASSERT_TRUE(Load_IFile_Channel(file.get(), 1));
  EXPECT_TRUE(file->channels[1].loaded);
  EXPECT_NE(file->channels[1].abscissa.sample_theta_index, nullptr);
  EXPECT_NE(file->channels[1].abscissa.volume, nullptr);
  EXPECT_FLOAT_EQ(file->channels[1].abscissa.sample_theta[90], 0.0f);  // the second block starts at TDC
  EXPECT_FALSE(file->channels[0].loaded);
  EXPECT_TRUE(Load_IFile_Channel(file.get(), 1));
  EXPECT_TRUE(reported("Channel already loaded"));
  std::filesystem::remove(path);  // nothing holds it open
  EXPECT_FALSE(Load_IFile_Channel(file.get(), 0));
  EXPECT_TRUE(reported("AVL I-File (" + path + ") could not be opened"));
  EXPECT_FALSE(Load_IFile_Channel(file.get(), 9));
  EXPECT_TRUE(reported("Channel number exceeds number of channels"));
  FilePtr fresh = new_file();
  EXPECT_FALSE(Load_IFile_Channel(fresh.get(), 0));
}

TEST(IFileReaderNames, CylinderNumbersFromNames) {
  struct Case {
    const char* name;
    uint32_t cylinder;
    uint32_t largest;
  } cases[] = {{"PCYL12", 12, 12}, {"PCYL123", 3, 0}, {"MFB501", 1, 1}, {"MFB5012", 12, 12}, {"PCYL", 1, 0},
               {"PCYL00", 1, 0},   {"P7", 7, 7},      {"7", 1, 0},      {"CYL20", 10, 0},    {nullptr, 1, 0}};
  for (const Case& c : cases) {
    uint32_t largest = 0;
    EXPECT_EQ(channel_name_to_number(c.name, &largest), c.cylinder) << (c.name ? c.name : "null");
    EXPECT_EQ(largest, c.largest) << (c.name ? c.name : "null");
  }
}

TEST_F(IFileReaderTest, PressureUnitsBecomeBarAndInchesBecomeMillimetres) {
  gen::File f = standard_file(false);
  f.unit = 1;
  f.groups[0].channels[0].units = "psi";
  f.groups[0].channels[1].units = "kPa";  // not a pressure channel: only the factor
  FilePtr file = load(files_.write("psi.ifl", gen::Build(f)));
  EXPECT_FLOAT_EQ(file->engine.bore, 80 * 25.4f);
  EXPECT_FLOAT_EQ(file->engine.stroke, 90 * 25.4f);
  EXPECT_FLOAT_EQ(file->engine.pin_offset[0], 0.0f);
  const ChannelData& p = file->channels[0];
  EXPECT_STREQ(p.units, "bar");
  EXPECT_FLOAT_EQ(p.scale_factor, 1.0f);
  const double psi = 0.06894757f;  // the factor is a float
  EXPECT_DOUBLE_EQ(p.slope, 0.01 * psi);
  EXPECT_DOUBLE_EQ(p.offset, 1.5 * psi);
  EXPECT_STREQ(file->channels[1].units, "kPa");
  EXPECT_FLOAT_EQ(file->channels[1].scale_factor, 0.01f);
  EXPECT_STREQ(p.description, "Cylinder Pressure for Cylinder 1");
}

TEST_F(IFileReaderTest, OffsetCorrectionCodes) {
  struct Case {
    int16_t code;
    uint32_t type;
    const char* reference;
    float start, finish;
  } cases[] = {
      {0, OFFSET_NONE, "", -100, -65},
      {1, OFFSET_MEAN, "", -94, -86},
      {2, OFFSET_POLYTROPIC_2PT, "", -100, -65},
      {3, OFFSET_FIXED, "", -100, -65},
      {4, OFFSET_WINDOW_ABSOLUTE, "PMAN1", -93, -87},
      {5, OFFSET_WINDOW_ABSOLUTE, "PMAN1", -92, -88},
      {6, OFFSET_NONE, "", -100, -65},
      {256, OFFSET_WINDOW_ABSOLUTE, "PMAN1", -93, -87},
      {512, OFFSET_NONE, "", -100, -65},  // no second reference channel named
      {99, OFFSET_NONE, "", -100, -65},
  };
  for (const Case& c : cases) {
    gen::File f = standard_file(false);
    gen::Group& g = f.groups[0];
    g.zero_level = "PMAN1";
    g.zero_window = 3;
    g.intake = "PMAN1";
    g.intake_window = 200;  // also the point count of code 2: above 100 gives 5
    g.exhaust = "NOSUCH";
    gen::Channel manifold = g.channels[0];
    manifold.name = "PMAN1";
    manifold.kind_code = 16;
    g.channels.push_back(manifold);
    g.channels[0].offset_code = c.code;
    g.channels[0].nulwrt = -90.2;  // nearest sample -90
    g.channels[0].refwrt = 0.75;
    f.version = 2308;
    FilePtr file = load(files_.write("offset.ifl", gen::Build(f)));
    const OffsetConfig& o = file->channels[0].offset_config;
    EXPECT_EQ(o.type, c.type) << c.code;
    EXPECT_STREQ(o.channel, c.reference) << c.code;
    if (c.code == 2) {
      EXPECT_EQ(o.window_size, 5u);
    }
    if (c.code == 1 || c.code == 3) {
      EXPECT_FLOAT_EQ(o.fixed_value, 0.75f);
    }
    if (c.code == 5) {
      EXPECT_FLOAT_EQ(o.start_window, -90 - 200.0f);
      continue;
    }
    EXPECT_FLOAT_EQ(o.start_window, c.start) << c.code;
    EXPECT_FLOAT_EQ(o.finish_window, c.finish) << c.code;
  }
  EXPECT_TRUE(reported("Can't use offset channel 'NOSUCH' as it doesn't exist"));
  EXPECT_TRUE(reported("Channel 0 has unknown offset correction type (99)"));
}

TEST_F(IFileReaderTest, StartOfCombustionByChannelType) {
  gen::File f = standard_file(false);
  gen::Group& g = f.groups[0];
  gen::Channel second = g.channels[0];
  second.name = "PCYL2";
  gen::Channel spark = g.channels[1];
  spark.name = "SPARK2";
  spark.kind_code = 0;  // typed by name
  gen::Channel other = g.channels[1];
  other.name = "OTHER";
  other.kind_code = 0;
  g.channels.insert(g.channels.end(), {second, spark, other});
  FilePtr file = load(files_.write("soc.ifl", gen::Build(f)));
  const ChannelData* c = file->channels;
  EXPECT_EQ(c[0].soc_config.type, SOC_CYC_CHANNEL);
  EXPECT_STREQ(c[0].soc_config.channel, "NLIFT1");  // same cylinder
  EXPECT_EQ(c[1].soc_config.type, SOC_CA_CHANNEL_RISE);
  EXPECT_STREQ(c[1].soc_config.channel, "NLIFT1");
  EXPECT_EQ(c[2].soc_config.type, SOC_CYC_CHANNEL);
  EXPECT_STREQ(c[2].soc_config.channel, "SPARK2");  // cylinder 2's own
  EXPECT_EQ(c[3].type, CHANNEL_IGNANG);
  EXPECT_EQ(c[3].soc_config.type, SOC_DIGITAL_FALLING_EDGE);
  EXPECT_EQ(c[4].type, CHANNEL_UNKNOWN);
  EXPECT_EQ(c[4].soc_config.type, SOC_FIXED);
  EXPECT_EQ(file->engine.number_of_cylinders, 2u);
}

TEST_F(IFileReaderTest, KindCodesAndNames) {
  struct Case {
    int16_t code;
    uint32_t group;
    const char* name;
    uint32_t type;
  } cases[] = {{1, kGroupCrankAngle, "X", CHANNEL_CYLPR},          {10, kGroupCrankAngle, "X", CHANNEL_INJPR},
               {22, kGroupCrankAngle, "X", CHANNEL_TOOTH_PERIODS}, {6, kGroupCrankAngle, "PCYL1", CHANNEL_UNKNOWN},
               {0, kGroupCrankAngle, "zyldr3", CHANNEL_CYLPR},     {0, kGroupCrankAngle, "Cyl_4", CHANNEL_CYLPR},
               {0, kGroupCrankAngle, "camex", CHANNEL_CID},        {0, kGroupTime, "PCYL1", CHANNEL_UNKNOWN},
               {1, kGroupResults, "X", CHANNEL_RESULTS},           {1, kGroupAsyncUtc, "X", CHANNEL_UNKNOWN}};
  for (const Case& c : cases) EXPECT_EQ(IFile_Channel_Type(c.code, c.group, c.name), c.type) << c.code << c.name;
  EXPECT_EQ(IFile_Group_Kind(7, "deg", 0), kGroupCrankAngle);
  EXPECT_EQ(IFile_Group_Kind(7, "cycle", 0), kGroupResults);
  EXPECT_EQ(IFile_Group_Kind(7, "ms", 0), kGroupTime);
  EXPECT_EQ(IFile_Group_Kind(7, "", 720), kGroupCrankAngle);
  EXPECT_EQ(IFile_Group_Kind(7, "", 1), kGroupUnknown);
  EXPECT_TRUE(reported("datart: 7 zyklng: 1 absein: "));
  EXPECT_EQ(IFile_Group_Kind(5, "", 0), kGroupAsyncUtc);
}

TEST_F(IFileReaderTest, ACrankAngleGroupWithFewerCyclesReadsItsOwnAndLeavesTheRestZero) {
  gen::File f = standard_file(false);
  gen::Group single = crank_angle_group(1);
  single.channels.resize(1);
  single.channels[0].name = "PCYL2";
  f.groups.push_back(single);
  FilePtr file = load(files_.write("short_group.ifl", gen::Build(f)));
  ASSERT_EQ(file->number_of_cycles, kCycles);
  const uint32_t n = index_of(file.get(), "PCYL2");
  ASSERT_TRUE(Load_IFile_Channel(file.get(), n));
  const ChannelData& c = file->channels[n];
  for (uint32_t s = 0; s < 720; ++s)
    ASSERT_EQ(c.data[s], static_cast<float>(single.channels[0].values[s] * 0.01 + 1.5));
  for (uint32_t s = 720; s < 720 * kCycles; ++s) ASSERT_EQ(c.data[s], 0.0f) << s;
}

TEST_F(IFileReaderTest, TimeBlocksCountInRoundedStepsOfTheTimeResolution) {
  gen::File f;
  f.groups = {time_group()};
  f.groups[0].channels[0].tables = {{3, 100, 2, 1}};
  f.groups[0].channels[0].values.resize(100);
  FilePtr file = load(files_.write("time.ifl", gen::Build(f)));
  // 0.01 ms over 1e-5 ms is 999.99999... in floating point: rounded, not truncated.
  EXPECT_DOUBLE_EQ(file->time_resolution, 1e-5);
  EXPECT_EQ(file->channels[0].abscissa.start[0], 3000u);
  EXPECT_EQ(file->channels[0].abscissa.resolution[0], 2000u);

  gen::File uneven;
  uneven.groups = {time_group()};
  uneven.groups[0].dltphi = uneven.groups[0].dltzei = 1.5e-5;  // 1.5 steps of the default 1e-5
  FilePtr bad = new_file();
  EXPECT_FALSE(Load_IFile_Header(bad.get(), files_.write("uneven.ifl", gen::Build(uneven)).c_str(), kInputAll));
  EXPECT_TRUE(reported("Time group step 1.5e-05 ms is not a whole multiple of the time resolution 1e-05 ms"));
}

TEST_F(IFileReaderTest, InterleavedSixteenBitRecords) {
  gen::File f;
  gen::Group g = crank_angle_group(2);
  g.channels.resize(1);
  gen::Channel& c = g.channels[0];
  c.di_samples = 1000;
  c.values.clear();
  for (int cycle = 0; cycle < 2; ++cycle)
    for (int s = 0; s < 1000; ++s) c.values.push_back(s < 720 ? cycle * 1000 + s : -1);
  f.groups = {g};
  FilePtr file = load(files_.write("interleaved.ifl", gen::Build(f)));
  ASSERT_TRUE(Load_IFile_Channel(file.get(), 0));
  EXPECT_TRUE(reported("Channel data is interleaved (1000/720)"));
  EXPECT_EQ(file->channels[0].data[719], static_cast<float>(719 * 0.01 + 1.5));
  EXPECT_EQ(file->channels[0].data[720], static_cast<float>(1000 * 0.01 + 1.5));
}

// Every 16-bit value, in pieces of the read and across them, in both byte orders and
// interleaved, into a result array of more than 2 MiB (one that huge pages may back): each
// comes back as (float)(v x slope + offset) worked out in double precision, also where the
// sum nearly cancels.
TEST_F(IFileReaderTest, EverySixteenBitValueScalesInDoublePrecision) {
  struct Case {
    double slope, offset;
    bool big;
    int32_t di_samples;
  };
  for (const Case& k : {Case{0.01, 1.5, false, -1}, Case{0.1, -3.3, true, -1}, Case{1.0 / 3, 7, false, 800}}) {
    gen::File f;
    f.big_endian = k.big;
    const uint32_t cycles = 12 * 65536 / 720 + 1;
    gen::Group g = crank_angle_group(cycles);
    g.channels.resize(1);
    gen::Channel& c = g.channels[0];
    c.slope = k.slope;
    c.offset = k.offset;
    c.di_samples = k.di_samples;
    c.values.clear();
    const uint32_t record = k.di_samples > 0 ? static_cast<uint32_t>(k.di_samples) : 720;
    for (uint32_t i = 0; i < cycles * record; ++i)
      c.values.push_back(static_cast<double>(static_cast<int16_t>(i * 7919u)));
    f.groups = {g};
    FilePtr file = load(files_.write("every_value.ifl", gen::Build(f)));
    ASSERT_TRUE(Load_IFile_Channel(file.get(), 0)) << k.slope;
    const float* data = file->channels[0].data;
    for (uint32_t cycle = 0; cycle < cycles; ++cycle)
      for (uint32_t s = 0; s < 720; ++s)
        ASSERT_EQ(data[cycle * 720 + s], static_cast<float>(c.values[cycle * record + s] * k.slope + k.offset))
            << k.slope << " cycle " << cycle << " sample " << s;
  }
}

TEST_F(IFileReaderTest, TimestampedElementsCarryTheirAbscissa) {
  for (int16_t datfor : {8, 12, 16}) {
    gen::File f;
    f.big_endian = datfor == 12;
    gen::Group g = time_group();
    g.fortyp = 201;
    g.datfor = datfor;
    g.abscissa_offset_low = 5;
    gen::Channel& c = g.channels[0];
    c.stamps.clear();
    for (int i = 0; i < 100; ++i) c.stamps.push_back(5 + 3 * i);
    f.groups = {g};
    FilePtr file = load(files_.write("stamped.ifl", gen::Build(f)));
    ASSERT_TRUE(Load_IFile_Channel(file.get(), 0)) << datfor;
    const ChannelData& ch = file->channels[0];
    EXPECT_EQ(ch.data[10], static_cast<float>(c.values[10] * 2 - 1)) << datfor;
    ASSERT_NE(ch.abscissa.axis_data, nullptr);
    const double tenth = datfor == 8 ? static_cast<const float*>(ch.abscissa.axis_data)[10]
                                     : static_cast<const double*>(ch.abscissa.axis_data)[10];
    EXPECT_NEAR(tenth, 30 * 0.01, 1e-6) << datfor;
    EXPECT_EQ(ch.abscissa.axis_data_type, datfor == 8 ? VALUE_FLOAT : VALUE_DOUBLE);
  }
}

TEST_F(IFileReaderTest, UnsupportedElementLayoutsFail) {
  struct Case {
    int16_t fortyp, datfor;
  } cases[] = {{1, 2}, {200, 4}, {1, 12}, {0, 6}};
  for (const Case& c : cases) {
    gen::File f;
    gen::Group g = time_group();
    g.fortyp = c.fortyp;
    g.datfor = c.datfor;
    f.groups = {g};
    FilePtr file = load(files_.write("layout.ifl", gen::Build(f)));
    EXPECT_FALSE(Load_IFile_Channel(file.get(), 0)) << c.fortyp << "/" << c.datfor;
    EXPECT_FALSE(file->channels[0].loaded);
  }
  EXPECT_TRUE(reported("TIME1: Unsupported data length (datfor = 6 fortyp = 0)"));
}

// ---- Extension records applied to the data file ----

namespace {

std::string labelled_int(bool big, const char* label, int32_t value) {
  gen::Bytes b(big);
  b.counted(label);
  b.append(value);
  return b.data;
}
std::string labelled_double(bool big, const char* label, double value) {
  gen::Bytes b(big);
  b.counted(label);
  b.append(value);
  return b.data;
}
std::string labelled_text(bool big, const char* label, const char* text) {
  gen::Bytes b(big);
  b.counted(label);
  b.counted(text);
  return b.data;
}
std::string counted(bool big, const char* text) {
  gen::Bytes b(big);
  b.counted(text);
  return b.data;
}

// Type 20 extended channel: data type, samples, cycles, values and a float64 axis.
std::string extended_channel(bool big, const char* name, uint32_t data_type, uint32_t samples, uint32_t cycles,
                             const std::vector<double>& values, const std::vector<double>& axis) {
  gen::Bytes b(big);
  for (const char* t : {name, "a description", "Nm", "CAT", ""}) b.counted(t);
  b.append<uint32_t>(data_type);
  b.append<uint32_t>(samples);
  b.append<uint32_t>(static_cast<uint32_t>(axis.size()));
  b.append<uint32_t>(cycles);
  b.append<uint32_t>(0);
  for (double v : values) b.append(v);
  for (double v : axis) b.append(v);
  return b.data;
}

}  // namespace

TEST_F(IFileReaderTest, ExtensionRecordsApplyInEitherByteOrder) {
  for (bool big : {false, true}) {
    gen::File f = standard_file(big);
    f.slots = {{"", "", 0}, {"", "", 0}, {"", "", 0}, {"", "", 0}, {"LAMBDA", "-", 0.98}};
    gen::Channel unknown = f.groups[0].channels[1];
    unknown.name = "MYSTERY";
    unknown.kind_code = 6;
    f.groups[0].channels.push_back(unknown);
    gen::Bytes parameter(big);
    parameter.counted("Second lambda");
    parameter.counted("-");
    parameter.append(1.5);
    f.objects = {
        {5, "PCYL1.LongName", counted(big, "Cylinder pressure one")},
        {3, "CA'Cylinder pressure one.Description", labelled_text(big, "Description", "Long described")},
        {1001, "PCYL1", labelled_int(big, "ChannelType", CHANNEL_INJPR)},  // typed by its code: unchanged
        {1001, "MYSTERY", labelled_int(big, "ChannelType", CHANNEL_VALVELIFT)},
        {1003, "CA'NLIFT1.Description", labelled_double(big, "SOCFixedValue", 360.0)},  // out of range
        {1003, "CA'MYSTERY.Description", labelled_double(big, "SOCFixedValue", -360.0)},
        {2, "CA'NLIFT1.Gain", labelled_double(big, "Gain", 2.5)},
        {5, "LAMBDA.LongName", counted(big, "Lambda upstream")},
        {19, "PAR'P05", parameter.data},  // slot 5 is taken: the slot wins
        {19, "PAR'P06", parameter.data},
        {20, "TORQUE", extended_channel(big, "TORQUE", 3, kCycles, 1, {1.5, 2.5, 3.5}, {1, 2, 3})},
        {20, "SINGLE", extended_channel(big, "SINGLE", 0, 1, 1, {42.0}, {})},
        {20, "EVENTS", extended_channel(big, "EVENTS", 0, 4, 1, {1, 2, 3, 4}, {})},
    };
    FilePtr file = load(files_.write("extensions.ifl", gen::Build(f)));
    const uint32_t p = index_of(file.get(), "Cylinder pressure one");
    EXPECT_STREQ(file->channels[p].description, "Long described");
    EXPECT_EQ(file->channels[p].type, CHANNEL_CYLPR);
    const uint32_t m = index_of(file.get(), "MYSTERY");
    EXPECT_EQ(file->channels[m].type, CHANNEL_VALVELIFT);
    EXPECT_FLOAT_EQ(file->channels[m].soc_config.fixed_value, -360.0f);
    const uint32_t n = index_of(file.get(), "NLIFT1");
    EXPECT_FLOAT_EQ(file->channels[n].soc_config.fixed_value, -20.0f);
    ASSERT_NE(file->channels[n].parameters, nullptr);
    EXPECT_STREQ(file->channels[n].parameters->name, "CA'NLIFT1.Gain");
    EXPECT_EQ(*static_cast<double*>(file->channels[n].parameters->value), 2.5);
    EXPECT_STREQ(file->channels[p].soc_config.channel, "NLIFT1");

    std::vector<std::string> names;
    for (const Parameter* q = file->parameters; q; q = q->next)
      names.push_back(std::string(q->name) + "=" + std::to_string(q->id));
    EXPECT_EQ(names, (std::vector<std::string>{"Lambda upstream=4", "Second lambda=5", "SINGLE=4294967295"}));
    EXPECT_STREQ(file->parameters->short_name, "LAMBDA");

    const uint32_t t = index_of(file.get(), "TORQUE");
    EXPECT_EQ(file->channels[t].abscissa.type, ABSCISSA_CYCLE);
    EXPECT_EQ(file->channels[t].type, CHANNEL_RESULTS);
    ASSERT_TRUE(Load_IFile_Channel(file.get(), t));
    EXPECT_EQ(file->channels[t].data[2], 3.5f);
    const uint32_t e = index_of(file.get(), "EVENTS");
    EXPECT_EQ(file->channels[e].abscissa.type, ABSCISSA_EVENT);
    ASSERT_TRUE(Load_IFile_Channel(file.get(), e));
    EXPECT_EQ(file->channels[e].data[3], 4.0f);
    EXPECT_EQ(file->channels[e].double_data[3], 4.0);
    EXPECT_EQ(Find_Channel_By_Name(file.get(), "SINGLE", 0, nullptr), 0);
    EXPECT_STREQ(file->channels[p].matlab_name, "Cylinder_pressure_one");
  }
}

// ---- Truncated and corrupt files ----

TEST_F(IFileReaderTest, EveryTruncationFailsWithAMessageAndNeverCrashes) {
  for (bool big : {false, true}) {
    // Small, so that every cut stays quick: 4 degrees a sample.
    gen::File f;
    f.big_endian = big;
    f.groups = {crank_angle_group(2), time_group(), results_group(2)};
    gen::Group& g = f.groups[0];
    g.dltphi = 4.0;
    g.channels.resize(1);
    g.channels[0].tables = {{-90, 180, 1, 1}};
    g.channels[0].values.resize(180 * 2);
    f.groups[1].channels[0].tables = {{0, 10, 1, 1}};
    f.groups[1].channels[0].values.resize(10);
    f.objects = {{5, "PCYL1.LongName", counted(big, "Cylinder pressure one")},
                 {20, "TORQUE", extended_channel(big, "TORQUE", 3, 2, 1, {1.5, 2.5}, {1, 2})}};
    const std::string whole = gen::Build(f);
    // Warnings and errors, and the notice of channel data beyond the end.
    std::vector<std::string> problems;
    kordal::log::SetEntryHook([&](int level, const std::string& text) {
      if (level <= LOG_WARNING || text.find("invalid file position") != std::string::npos) problems.push_back(text);
    });
    kordal::log::SetBoxHook([&](const std::string& text, const std::string&) { problems.push_back(text); });
    debug_level = LOG_NOTICE;
    FilePtr file = new_file();  // one data file for every cut, as a caller reloading would
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
      problems.clear();
      const std::string path = files_.write("cut.ifl", whole.substr(0, cut));
      if (Load_IFile_Header(file.get(), path.c_str(), kInputAll))
        for (uint32_t i = 0; i < file->number_of_channels; ++i) Load_IFile_Channel(file.get(), i);
      ASSERT_FALSE(problems.empty()) << "cut at " << cut << " of " << whole.size() << " passed silently";
      std::filesystem::remove(path);
    }
  }
}

TEST_F(IFileReaderTest, ExtentsBeyondTheFileFailBeforeAllocating) {
  const std::string whole = gen::Build(standard_file(false));
  struct Case {
    std::size_t at;
    uint32_t value;
    const char* message;
  } cases[] = {
      {1024 + 30, 30000, "IFile ptr_DI points outside size of file"},  // channels (int16)
      {1024 + 42, 30000, "IFile mpladr points outside size of file"},  // tables per channel
      {1024 + 78, 0xFFFFFF00u, "IFile ptr_DI points outside size of file"},
      {1024 + 86, 0xFFFFFF00u, "IFile mpladr points outside size of file"},
      {1024 + 94, 0xFFFFFF00u, "IFile rztadr points outside size of file"},
      {1024 + 94, 100, "IFile rztadr points outside size of file"},
      {1024 + 46, 0x7FFFFFFFu, "IFile rztadr points outside size of file"},  // cycles x RZT
  };
  for (const Case& c : cases) {
    std::string bytes = whole;
    if (c.at == 1024 + 30 || c.at == 1024 + 42) {
      const int16_t v = static_cast<int16_t>(c.value);
      std::memcpy(&bytes[c.at], &v, 2);
    } else {
      std::memcpy(&bytes[c.at], &c.value, 4);
    }
    FilePtr file = new_file();
    EXPECT_FALSE(Load_IFile_Header(file.get(), files_.write("extent.ifl", bytes).c_str(), kInputAll)) << c.message;
    EXPECT_TRUE(reported(c.message)) << c.message;
    EXPECT_FALSE(file->header_loaded);
  }
}

TEST_F(IFileReaderTest, CorruptFilesFailQuietlyAtTheSilentLevel) {
  // At the silent level no fatal report ends the process: the reader still returns false.
  gen::File f = standard_file(false);
  f.groups[0].dltphi = 360.0 / 4000000;  // a fine resolution: lookups beyond what the file's size justifies
  std::string bytes = gen::Build(f);
  debug_level = LOG_SILENT;
  FilePtr file = new_file();
  EXPECT_FALSE(Load_IFile_Header(file.get(), files_.write("huge.ifl", bytes).c_str(), kInputAll));
  EXPECT_TRUE(log_.reports.empty());

  debug_level = LOG_DEBUG;
  gen::File many = standard_file(false);
  many.groups[0].cycles = 4000000;  // the data of 4 million cycles is not in the file
  many.groups[0].rzt.clear();
  FilePtr loaded = load(files_.write("cycles.ifl", gen::Build(many)));
  EXPECT_FALSE(Load_IFile_Channel(loaded.get(), 0));
  EXPECT_TRUE(reported("AVL I-File channel 0 (PCYL1) data points to invalid file position"));
}

TEST_F(IFileReaderTest, EmbeddedParameterFileAndStoredResultsWrittenAsPressures) {
  gen::File f = standard_file(false);
  gen::Channel stored = f.groups[0].channels[0];
  stored.name = "PVn_1";  // a stored result that carries the cylinder-pressure kind code
  f.groups[0].channels.push_back(stored);
  f.objects = {{14, "C:\\setups\\engine.par", std::string("line one\r\nline two\r\n")}};
  FilePtr file = load(files_.write("parameter_file.ifl", gen::Build(f)));
  ASSERT_NE(file->parameter_file, nullptr);
  EXPECT_EQ(std::string(file->parameter_file, file->parameter_file_size), "line one\r\nline two\r\n");
  EXPECT_STREQ(file->parameter_file_name, "engine.par");
  const ChannelData& c = file->channels[index_of(file.get(), "PVn_1")];
  EXPECT_EQ(c.type, CHANNEL_RESULTS);
  EXPECT_STREQ(c.description, "Results for Cylinder 1");
  EXPECT_EQ(file->channels[0].type, CHANNEL_CYLPR);
}

namespace {

// A corrupt time group whose step is not a finite number of 1e-8 ms units (the fuzz input
// that once reached an undefined conversion) fails the time-based ratio check, like any
// step that is no multiple of the file's resolution.
TEST_F(IFileReaderTest, ATimeStepThatIsNoFiniteCountFailsTheRatioCheck) {
  const std::string path = std::string(KORDAL_SOURCE_DIR) + "/fuzz/regressions/ifile_fuzzer/ifile-min-dltzei.ifl";
  FilePtr file = new_file();
  Load_IFile_Header(file.get(), path.c_str(), kInputAll);
  EXPECT_EQ(log_.LevelOf("Time based ratio check failed: 0 0 "), LOG_WARNING);
}

}  // namespace
