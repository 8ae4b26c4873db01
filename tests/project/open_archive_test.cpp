// Vobix ".open" archives imported into a data file, against archives a Python script builds
// from the format's tables (tests/support/make_open.py).
#include "project/open_archive.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "analysis/lookups.h"
#include "project/open_tracks.h"
#include "tests/support/build_paths.h"
#include "tests/support/log_capture.h"

namespace fs = std::filesystem;

namespace {

class OpenArchiveTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = fs::temp_directory_path() / ("kordal_open_" + std::to_string(::getpid()));
    fs::create_directories(folder_);
    const std::string command =
        "python3 '" + std::string(KORDAL_SOURCE_DIR) + "/tests/support/make_open.py' '" + folder_.string() + "'";
    made_ = std::system(command.c_str()) == 0;
  }
  static void TearDownTestSuite() { fs::remove_all(folder_); }
  void SetUp() override {
    ASSERT_TRUE(made_);
    Fresh();
  }
  void TearDown() override { Release(); }

  void Release() {
    if (file_) {
      Release_FileData(file_);
      Free_Buffer(&file_);
    }
  }
  void Fresh() {
    Release();
    file_ = Create_FileData();
  }
  bool Load(const std::string& name) {
    return LoadTamsenFile(file_, (folder_ / name).string().c_str(), nullptr, kOpenArchiveKind);
  }
  const ChannelData& Channel(uint32_t i) const { return file_->channels[i]; }
  double Version() const {
    const Parameter* p = file_->parameters;
    return p && p->value ? *static_cast<const double*>(p->value) : -1;
  }

  FileData* file_ = nullptr;
  static inline fs::path folder_;
  static inline bool made_ = false;
};

TEST_F(OpenArchiveTest, ReadsTheEngineAndChannelsOfEveryKind) {
  LogCapture log;
  ASSERT_TRUE(Load("main.open"));
  const EngineData& engine = file_->engine;
  EXPECT_STREQ(engine.name, "Pr_fstand 4 Zylin");  // ASCII, 17 characters
  EXPECT_EQ(engine.number_of_strokes, 4u);
  EXPECT_EQ(engine.type, 3u);
  EXPECT_EQ(engine.number_of_cylinders, 2u);
  EXPECT_FLOAT_EQ(engine.bore, 86.0f);
  EXPECT_FLOAT_EQ(engine.stroke, 86.4f);
  EXPECT_FLOAT_EQ(engine.conrod_length, 145.5f);
  EXPECT_FLOAT_EQ(engine.compression_ratio, 16.5f);
  EXPECT_FLOAT_EQ(engine.pin_offset[1], 1.5f);  // 1 mm axial + 0.5 mm crankshaft
  EXPECT_DOUBLE_EQ(Version(), 1.3);
  EXPECT_STREQ(file_->parameters->name, "Version");
  EXPECT_STREQ(file_->parameters->description, "open File Version Number");

  EXPECT_EQ(log.LevelOf("Failed to load a channel"), LOG_NOTICE);  // the AnyData channel
  EXPECT_EQ(log.LevelOf("AngleTimeRelationData: Channel not loaded"), LOG_NOTICE);
  ASSERT_EQ(file_->number_of_channels, 6u);
  EXPECT_EQ(file_->number_of_cycles, 2u);  // 3, then 2

  const ChannelData& p1 = Channel(0);
  EXPECT_STREQ(p1.name, "PCYL_1");
  EXPECT_EQ(p1.type, CHANNEL_CYLPR);
  EXPECT_STREQ(p1.units, "bar");  // from pascal
  EXPECT_STREQ(p1.description, "Cylinder Pressure for Cylinder 1");
  EXPECT_EQ(p1.abscissa.start[0], static_cast<uint32_t>(Theta_To_Sample(file_, -360.0f)));
  EXPECT_EQ(p1.abscissa.resolution[0], 20u);  // one degree at 7200 samples per revolution
  EXPECT_EQ(p1.samples_per_cycle, 720u);
  ASSERT_TRUE(p1.loaded);
  EXPECT_FLOAT_EQ(p1.data[720 + 10], static_cast<float>((1.0 + 0.1 + 1) * 1e5 * static_cast<double>(1e-5f)));
  EXPECT_EQ(p1.offset_config.type, OFFSET_RESULT_CHANNEL);
  EXPECT_STREQ(p1.offset_config.channel, "PMI_1");
  EXPECT_FLOAT_EQ(p1.offset_config.polytropic_value, 1.35f);
  EXPECT_EQ(p1.soc_config.type, SOC_FIXED);
  EXPECT_EQ(p1.soc_config.fixed_value, -20.0f);

  // The second carries the first's start angle and interval, and converts counts.
  const ChannelData& p2 = Channel(1);
  EXPECT_EQ(p2.abscissa.resolution[0], 20u);
  EXPECT_EQ(p2.offset_config.type, OFFSET_POLYTROPIC_2PT);
  EXPECT_FLOAT_EQ(p2.offset_config.polytropic_value, 1.37f);  // none given on a diesel
  ASSERT_TRUE(p2.loaded);
  EXPECT_FLOAT_EQ(p2.data[5], static_cast<float>(5 * 2.0 * static_cast<double>(1e-5f)));

  const ChannelData& pmi = Channel(2);
  EXPECT_EQ(pmi.type, CHANNEL_RESULTS);
  EXPECT_EQ(pmi.abscissa.type, ABSCISSA_CYCLE);
  ASSERT_TRUE(pmi.loaded);
  EXPECT_EQ(std::vector<float>(pmi.data, pmi.data + 3), (std::vector<float>{5.0f, 6.0f, 7.0f}));

  const ChannelData& speed = Channel(3);
  EXPECT_EQ(speed.type, CHANNEL_GENERIC);
  EXPECT_STREQ(speed.units, "RPM");
  EXPECT_STREQ(speed.description, "Generic Channel");  // cylinder 0
  EXPECT_EQ(speed.offset_config.polytropic_value, 1.32f);
  EXPECT_DOUBLE_EQ(file_->time_resolution, 1.0);
  ASSERT_TRUE(speed.loaded);
  EXPECT_EQ(std::vector<float>(speed.data, speed.data + 6),
            (std::vector<float>{60000, 60060, 60120, 60180, 60240, 60300}));

  const ChannelData& ignition = Channel(4);
  EXPECT_EQ(ignition.type, CHANNEL_DIGITAL);
  EXPECT_EQ(ignition.samples_per_cycle, 7200u);
  ASSERT_TRUE(ignition.loaded);
  EXPECT_EQ(ignition.data[0], 0.0f);  // the block's first entry at index 0
  EXPECT_EQ(ignition.data[100], 1.0f);
  EXPECT_EQ(ignition.data[3600], 2.0f);

  EXPECT_STREQ(Channel(5).name, "SPEED_0");  // the same name twice
  EXPECT_TRUE(Channel(5).loaded);
  for (uint32_t i = 0; i < 6; ++i) EXPECT_TRUE(IsResultChannelAvailable(file_, i)) << i;
  EXPECT_FALSE(IsResultChannelAvailable(file_, 6));
  EXPECT_FALSE(log.Contains("cut short or damaged")) << "a whole archive";
}

TEST_F(OpenArchiveTest, DescriptionCases) {
  struct Case {
    const char* archive;
    bool loaded;
    uint32_t channels, cycles;
  };
  for (const Case& c : {Case{"only_any.open", false, 0, 0}, Case{"time_without_interval.open", false, 0, 0},
                        Case{"cycle_counts.open", true, 3, 50}, Case{"one_cycle_first.open", true, 2, 1},
                        Case{"not_tar.open", false, 0, 0}, Case{"missing.open", false, 0, 0}}) {
    Fresh();
    EXPECT_EQ(Load(c.archive), c.loaded) << c.archive;
    EXPECT_EQ(file_->number_of_channels, c.channels) << c.archive;
    EXPECT_EQ(file_->number_of_cycles, c.cycles) << c.archive;
  }

  Fresh();
  LogCapture log;
  ASSERT_TRUE(Load("bore_mm.open"));
  EXPECT_EQ(file_->engine.bore, 0.0f);
  EXPECT_EQ(file_->engine.number_of_cylinders, 16u);
  for (float offset : file_->engine.pin_offset) EXPECT_EQ(offset, 0.0f);
  EXPECT_EQ(file_->engine.number_of_strokes, 4u);
  EXPECT_EQ(log.LevelOf("Unknown EngineStroke"), LOG_NOTICE);
  EXPECT_EQ(log.LevelOf("Unknown EngineType"), LOG_NOTICE);
  EXPECT_DOUBLE_EQ(Version(), 1.0);

  Fresh();
  EXPECT_FALSE(LoadTamsenFile(file_, (folder_ / "main.open").string().c_str(), nullptr, kOpenMf4Kind));
  EXPECT_EQ(file_->number_of_channels, 0u);
}

TEST_F(OpenArchiveTest, TrackCases) {
  ASSERT_TRUE(Load("partial.open"));  // first block after the start angle
  const ChannelData& partial = Channel(0);
  EXPECT_EQ(partial.samples_per_cycle, 1000u);
  EXPECT_EQ(partial.abscissa.samples[0], 1000u);
  EXPECT_TRUE(partial.loaded);
  EXPECT_EQ(partial.data[399], 0.0f);
  EXPECT_EQ(partial.data[400], 1.0f);
  EXPECT_EQ(partial.data[3999], 2.0f);

  Fresh();
  ASSERT_TRUE(Load("half.open"));
  EXPECT_TRUE(Channel(0).loaded);

  Fresh();
  ASSERT_TRUE(Load("early_cycles.open"));  // cycles 3 and 4 before the first, 5 and 6 kept
  EXPECT_TRUE(Channel(0).loaded);
  EXPECT_EQ(Channel(0).data[0], 5.0f);
  EXPECT_EQ(Channel(0).data[199], 6.0f);

  Fresh();
  EXPECT_FALSE(Load("time_truncated.open"));  // time channels alone give no cycle count
  ASSERT_EQ(file_->number_of_channels, 1u);
  EXPECT_TRUE(Channel(0).loaded);
  EXPECT_EQ(Channel(0).samples_per_cycle, 5u);
  EXPECT_EQ(Channel(0).abscissa.samples[0], 5u);

  Fresh();
  {
    // A record for a cycle beyond those announced is ignored; the cycle it left without a
    // value is named.
    LogCapture log;
    ASSERT_TRUE(Load("result_beyond.open"));
    EXPECT_EQ(std::vector<float>(Channel(0).data, Channel(0).data + 3), (std::vector<float>{5.0f, 0.0f, 7.0f}));
    EXPECT_EQ(log.LevelOf("1 channels hold fewer values than it describes: R_1 (2 of 3)."), LOG_WARNING);
  }
  {
    // A channel whose description holds no count it can read is named with what it lacks; the
    // whole one beside it loads.
    Fresh();
    LogCapture log;
    ASSERT_TRUE(Load("damaged_count.open"));
    ASSERT_EQ(file_->number_of_channels, 1u);
    EXPECT_EQ(std::vector<float>(Channel(0).data, Channel(0).data + 3), (std::vector<float>{5.0f, 6.0f, 7.0f}));
    EXPECT_EQ(
        log.LevelOf("1 of its 2 channels could not be read: Q_2 (its description gives no NumberOfValues above 0)."),
        LOG_WARNING);
  }
  {
    // A number of a channel's description that is none is taken as 0, as the format has it,
    // and named with its text.
    Fresh();
    LogCapture log;
    ASSERT_TRUE(Load("damaged_factor.open"));
    EXPECT_EQ(log.LevelOf("is cut short or damaged: values of its description that are no number are taken as 0: "
                          "P_2: AdcuToPhuFactor '2,0'."),
              LOG_WARNING);
  }
  {
    // Loaded as the format has it, but named: half the values are not there.
    Fresh();
    LogCapture log;
    ASSERT_TRUE(Load("half.open"));
    EXPECT_EQ(log.LevelOf("P_1 (1000 of 2000)"), LOG_WARNING);
  }

  Fresh();
  ASSERT_TRUE(Load("anysignal.open"));
  EXPECT_EQ(Channel(0).data[1], 2.5f);
}

TEST_F(OpenArchiveTest, TrackNamesReachOnlyTheirOwnEntry) {
  LogCapture log;
  ASSERT_TRUE(Load("odd_names.open"));
  ASSERT_EQ(file_->number_of_channels, 2u);
  EXPECT_FALSE(Channel(0).loaded);
  EXPECT_EQ(log.LevelOf("Could not open dataTrack x.bin#tar:t.bin"), LOG_NOTICE);
  EXPECT_FALSE(IsResultChannelAvailable(file_, 0));
}

// Every cut of the archive inside its tracks is refused, or loaded with one warning that names
// each channel that lost its track (and each whose track gave less than described); a channel
// is never left without its data in silence.
TEST_F(OpenArchiveTest, ACutArchiveNamesEveryChannelItLost) {
  const fs::path whole = folder_ / "main.open";
  std::string bytes(fs::file_size(whole), '\0');
  std::ifstream(whole, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // The end of the last entry's data: TAR headers of 512 bytes, each followed by its entry's
  // bytes (the octal size at offset 124) padded to 512.
  std::size_t data_end = 0;
  for (std::size_t at = 0; at + 512 <= bytes.size() && bytes[at] != '\0';) {
    const std::size_t size = std::stoull(bytes.substr(at + 124, 11), nullptr, 8);
    data_end = at + 512 + size;
    at += 512 + (size + 511) / 512 * 512;
  }
  ASSERT_GT(data_end, 2048u);
  int loaded = 0, named = 0;
  for (std::size_t length = 1024; length < data_end; length += 97) {
    const fs::path cut = folder_ / "cut_main.open";
    std::ofstream(cut, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(length));
    Fresh();
    LogCapture log;
    if (!LoadTamsenFile(file_, cut.string().c_str(), nullptr, kOpenArchiveKind)) continue;
    ++loaded;
    std::string warning;
    for (const auto& [level, text] : log.reports)
      if (level == LOG_WARNING) warning += text;
    for (uint32_t i = 0; i < file_->number_of_channels; ++i) {
      if (Channel(i).loaded) continue;
      EXPECT_NE(warning.find(Channel(i).name), std::string::npos) << length << ": " << Channel(i).name << "\n"
                                                                  << warning;
    }
    if (warning.find("' is cut short or damaged: ") != std::string::npos) ++named;
  }
  EXPECT_GT(loaded, 0);
  EXPECT_EQ(named, loaded) << "every cut inside the tracks loses a track";
}

// Damaged tracks: every cut of a valid one, and counts that announce more than is there.
TEST(OpenTracks, DamagedTracksStayWithinTheirBuffers) {
  std::vector<unsigned char> track = {25, 0, 0, 0, 1, 0, 0, 0};
  for (char c : std::string("ANGLE SAMPLE DATA")) track.push_back(static_cast<unsigned char>(c));
  const auto word = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) track.push_back(static_cast<unsigned char>(v >> (8 * i)));
  };
  for (uint32_t cycle = 0; cycle < 2; ++cycle) {
    word(0x55AA55AA);
    word(21 + 4 + 1 + 8 * 4);
    word(cycle);
    word(0);
    word(0);
    track.push_back(8);
    for (int i = 0; i < 8; ++i) track.push_back(0);  // angle 0
    word(1 + 8 * 4);
    track.push_back(0);
    for (int v = 0; v < 4; ++v)
      for (int i = 0; i < 8; ++i) track.push_back(i == 7 ? 0x3F : 0);
  }
  for (uint32_t announced : {8u, 4000000000u}) {
    for (std::size_t length = 0; length <= track.size(); ++length) {
      FileData* file = Create_FileData();
      ASSERT_TRUE(Add_Channel(file, nullptr, "P", true));
      ASSERT_TRUE(Set_Single_Abscissa_Block(&file->channels[0].abscissa, 0, 1, 4, "deg"));
      OpenTrackValues values;
      values.kind = OpenDataKind::kAngle;
      values.sample_type = "Double";
      values.values = announced;
      values.cycles = announced / 4;
      read_open_data_track(track.data(), length, file, 0, values);
      if (announced != 8) {
        EXPECT_EQ(file->channels[0].data, nullptr) << length;  // never allocated
      }
      if (length == track.size()) {
        EXPECT_EQ(file->channels[0].loaded != 0, announced == 8);
      }
      Release_FileData(file);
      Free_Buffer(&file);
    }
  }
}

// The fuzz target's seeds are the archives this script writes: a seed left from an earlier
// script is no fixture of the reader as it stands (main.open once held a results track with a
// record beyond its cycles and none for cycle 1, which the import rightly names as a loss).
TEST_F(OpenArchiveTest, TheFuzzSeedsAreTheArchivesTheScriptWrites) {
  const fs::path seeds = fs::path(KORDAL_SOURCE_DIR) / "fuzz/seeds/open";
  int compared = 0;
  for (const auto& seed : fs::directory_iterator(seeds)) {
    const auto bytes = [](const fs::path& path) {
      std::ifstream in(path, std::ios::binary);
      return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const fs::path written = folder_ / seed.path().filename();
    ASSERT_TRUE(fs::exists(written)) << seed.path();
    EXPECT_EQ(bytes(seed.path()), bytes(written)) << seed.path() << " is not what make_open.py writes";
    ++compared;
  }
  EXPECT_GE(compared, 4);
}

// The whole seed opens without a word of loss: every track gives what the description states,
// and the crop of the channels to the fewest cycles (PCYL_2's 2) loses nothing the file holds.
TEST_F(OpenArchiveTest, TheWholeSeedArchiveOpensWithoutALoss) {
  LogCapture log;
  const std::string seed = std::string(KORDAL_SOURCE_DIR) + "/fuzz/seeds/open/main.open";
  ASSERT_TRUE(LoadTamsenFile(file_, seed.c_str(), nullptr, kOpenArchiveKind));
  EXPECT_EQ(file_->number_of_cycles, 2u);
  EXPECT_FALSE(log.Contains("is cut short or damaged"));
  const ChannelData& pmi = Channel(2);
  ASSERT_STREQ(pmi.name, "PMI_1");
  EXPECT_EQ(std::vector<float>(pmi.data, pmi.data + 3), (std::vector<float>{5.0f, 6.0f, 7.0f}));
}

}  // namespace
