// Damaged copies of one I-File through the data-file loader: the simulated engine's recording as
// our writer makes it (nine 16-bit crank-angle channels over 100 cycles, then the extension
// block) and its zip archive made by Python's zipfile, each cut at every 1 % of its length and
// with one byte changed at every 1 % of it: 402 copies. Each is refused with its reason, or
// loaded with a warning that names what was lost, or - only where the format itself cannot
// tell - loaded as if whole, and then nothing but the changed value differs.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "diagram/data_source.h"
#include "formats/virtual_engine_generator.h"
#include "project/data_file_loader.h"
#include "project/data_sources.h"
#include "tests/support/ifile_parser.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_path.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kCycles = 100;
constexpr uint32_t kChannels = 9;

struct SourceFree {
  void operator()(DataSource* source) const { kordal::project::FreeDataSource(source); }
};
using SourcePtr = std::unique_ptr<DataSource, SourceFree>;

struct Warning {
  std::string text, caption;
};

struct Load {
  SourcePtr source;
  std::vector<Warning> warnings;
};

// Where one channel's stored values lie in the file, by the format's own layout.
struct SampleRegion {
  uint64_t start = 0, bytes_per_cycle = 0, end = 0;
};

// What a damaged copy may give.
enum class Expect {
  kRefusedOrWarned,  // the damage lies in what the format can check
  kRefused,          // a cut archive: its directory is gone
  kOneCycleChanged,  // a changed sample: the format has no checksum
  kRefusedOrIntact,  // a changed byte of an archive: its CRC stands guard over the content
  kNothingChanged,   // a changed byte of a text the reader only lists
};

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class DamagedIFileTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    LogCapture quiet(LOG_SILENT);
    folder_ = kordal::test::UniqueTempPath("kordal_damaged_ifile");
    fs::create_directories(folder_ / "unpacked");
    kordal::ifile::VirtualEngineRecipe recipe;
    recipe.cycles = kCycles;
    const fs::path whole = folder_ / "whole.ifl";
    made_ = kordal::ifile::Write_Virtual_Engine_Recording(whole.c_str(), recipe);
    whole_ = ifile_test::ReadBytes(whole.string());
    const fs::path zip = folder_ / "whole.zip";
    const std::string command =
        "python3 -c 'import sys, zipfile; z = zipfile.ZipFile(sys.argv[1], \"w\", zipfile.ZIP_DEFLATED); "
        "z.write(sys.argv[2], \"run.ifl\"); z.close()' '" +
        zip.string() + "' '" + whole.string() + "'";
    made_ = made_ && std::system(command.c_str()) == 0;
    zipped_ = ifile_test::ReadBytes(zip.string());
  }
  static void TearDownTestSuite() { fs::remove_all(folder_); }

  void SetUp() override {
    ASSERT_TRUE(made_);
    ReadLayout();
    Load whole = LoadCopy("whole.ifl", whole_);
    ASSERT_NE(whole.source, nullptr);
    ASSERT_TRUE(whole.warnings.empty()) << whole.warnings[0].text;
    const FileData& file = *whole.source->file;
    ASSERT_EQ(file.number_of_channels, kChannels);
    ASSERT_EQ(file.number_of_cycles, kCycles);
    for (uint32_t n = 0; n < kChannels; ++n) {
      const ChannelData& c = file.channels[n];
      ASSERT_TRUE(c.loaded) << c.name;
      names_.push_back(c.name);
      reference_.emplace_back(c.data, c.data + uint64_t{c.samples_per_cycle} * kCycles);
    }
  }

  // The layout as the format describes it, read by the independent parser: one group of
  // channels stored one after the other, cycle after cycle, and the extension block last.
  void ReadLayout() {
    const ifile_test::ParsedFile parsed = ifile_test::Parse(whole_);
    ASSERT_EQ(parsed.groups, 1);
    const ifile_test::ParsedGroup& group = parsed.group[0];
    ASSERT_EQ(group.channels.size(), kChannels);
    ASSERT_EQ(group.cycles, kCycles);
    ASSERT_EQ(group.datfor, 2);
    uint64_t next = group.channels[0].tables[0].data_start;
    for (const ifile_test::ParsedChannel& c : group.channels) {
      SampleRegion region;
      region.start = c.tables[0].data_start;
      region.bytes_per_cycle = uint64_t{static_cast<uint32_t>(c.tables[0].samples)} * 2;
      region.end = region.start + region.bytes_per_cycle * kCycles;
      ASSERT_EQ(region.start, next) << c.name;
      next = region.end;
      regions_.push_back(region);
    }
    ASSERT_EQ(parsed.extensions, next);
    ASSERT_LT(parsed.extensions, whole_.size());
    // The last object is the writing software's information record, which a reader lists only.
    ASSERT_FALSE(parsed.objects.empty());
    const ifile_test::Object& last = parsed.objects.back();
    ASSERT_EQ(last.type, 17);
    ASSERT_EQ(last.key, "SYS'Software");
    ASSERT_EQ(whole_.substr(whole_.size() - last.data.size()), last.data);
    listed_only_ = whole_.size() - last.data.size();
  }

  Load LoadCopy(const std::string& name, const std::string& bytes) {
    const fs::path path = folder_ / name;
    WriteFile(path, bytes);
    Load load;
    kordal::project::DataFileLoadContext context;
    context.analysis.processors = 1;
    context.analyseLoadedData = false;
    context.temporaryFolder = (folder_ / "unpacked").string();
    context.warn = [&](const std::string& text, const std::string& caption) {
      load.warnings.push_back({text, caption});
    };
    kordal::project::DataFileLoadRequest request;
    request.path = path.string();
    request.displayName = name;
    load.source.reset(kordal::project::LoadDataFile(request, context).source);
    EXPECT_TRUE(fs::is_empty(folder_ / "unpacked")) << "the unpacked file is removed";
    return load;
  }

  // (channel, cycle) of every loaded value that differs from the whole file's.
  std::vector<std::pair<uint32_t, uint32_t>> Differences(const FileData& file) const {
    std::vector<std::pair<uint32_t, uint32_t>> found;
    for (uint32_t n = 0; n < file.number_of_channels && n < kChannels; ++n) {
      const ChannelData& c = file.channels[n];
      if (!c.loaded) continue;
      const uint64_t per_cycle = reference_[n].size() / kCycles;
      for (uint32_t cycle = 0; cycle < kCycles; ++cycle)
        for (uint64_t i = cycle * per_cycle; i < (cycle + 1) * per_cycle; ++i)
          if (c.data[i] != reference_[n][i]) {
            found.emplace_back(n, cycle);
            break;
          }
    }
    return found;
  }

  // The channel and cycle whose stored samples hold byte `at`, if any.
  bool InSamples(uint64_t at, uint32_t* channel, uint32_t* cycle) const {
    for (uint32_t n = 0; n < regions_.size(); ++n)
      if (at >= regions_[n].start && at < regions_[n].end) {
        *channel = n;
        *cycle = static_cast<uint32_t>((at - regions_[n].start) / regions_[n].bytes_per_cycle);
        return true;
      }
    return false;
  }

  // A copy loaded as if whole: only where the format cannot tell, and then every channel is
  // there and nothing but the changed value differs.
  template <typename Copy>
  void CheckSilent(const Load& load, const Copy& copy) const {
    if (copy.expect != Expect::kOneCycleChanged && copy.expect != Expect::kRefusedOrIntact &&
        copy.expect != Expect::kNothingChanged) {
      ADD_FAILURE() << "loaded as if whole";
      return;
    }
    const FileData& file = *load.source->file;
    ASSERT_EQ(file.number_of_channels, kChannels);
    EXPECT_EQ(file.number_of_cycles, kCycles);
    for (uint32_t n = 0; n < kChannels; ++n) {
      EXPECT_TRUE(file.channels[n].loaded) << n;
      EXPECT_EQ(file.channels[n].name, names_[n]);
    }
    const auto differences = Differences(file);
    if (copy.expect != Expect::kOneCycleChanged) {
      EXPECT_TRUE(differences.empty()) << "the content is intact";
    } else {
      ASSERT_EQ(differences.size(), 1u);
      EXPECT_EQ(differences[0], std::make_pair(copy.channel, copy.cycle));
    }
  }

  static inline fs::path folder_;
  static inline bool made_ = false;
  static inline std::string whole_, zipped_;
  LogCapture quiet_{LOG_SILENT};
  std::vector<SampleRegion> regions_;
  uint64_t listed_only_ = 0;  // where the information record's data begin
  std::vector<std::string> names_;
  std::vector<std::vector<float>> reference_;
};

struct Tally {
  int refused = 0, warned = 0, silent = 0;
};

// A source with a warning: the per-file message names the file, says how many channels could
// be read, names each one that was not, and what was read is the whole file's.
void CheckWarned(const Load& load, const std::string& name, const std::vector<std::string>& names) {
  ASSERT_EQ(load.warnings.size(), 1u);
  const std::string& text = load.warnings[0].text;
  const bool headline = text.rfind(name + " is cut short: ", 0) == 0 || text.rfind(name + " is damaged: ", 0) == 0;
  EXPECT_TRUE(headline) << text;
  const FileData& file = *load.source->file;
  EXPECT_EQ(file.number_of_channels, names.size()) << text;
  const std::size_t list = text.find("\nNot read: ");
  uint32_t loaded = 0;
  for (uint32_t n = 0; n < file.number_of_channels; ++n) {
    if (file.channels[n].loaded) {
      ++loaded;
      continue;
    }
    ASSERT_NE(list, std::string::npos) << text;
    EXPECT_NE(text.find(file.channels[n].name, list), std::string::npos) << text;
  }
  EXPECT_GT(loaded, 0u) << "a file of which nothing could be read is refused";
  if (loaded < file.number_of_channels) {
    const std::string count = std::to_string(loaded) + " of " + std::to_string(file.number_of_channels) + " channels";
    EXPECT_NE(text.find(count + " could be read."), std::string::npos) << text;
  }
}

// A refusal: no source, and one box, captioned with the file's path, that says why.
void CheckRefused(const Load& load, const fs::path& path) {
  EXPECT_EQ(load.source, nullptr);
  ASSERT_EQ(load.warnings.size(), 1u);
  EXPECT_EQ(load.warnings[0].caption, path.string());
  const std::string& text = load.warnings[0].text;
  // Never a bare headline: the reason below it names the file.
  EXPECT_NE(text.find(path.filename().string()), std::string::npos) << text;
  for (const char* headline : {"IFile is not valid!", "Failed to decompress Zipped IFile!"}) EXPECT_NE(text, headline);
}

}  // namespace

TEST_F(DamagedIFileTest, EveryDamagedCopyIsRefusedOrLoadedWithAWarningNamingWhatWasLost) {
  struct Copy {
    std::string label, name, bytes;
    Expect expect;
    uint32_t channel = 0, cycle = 0;
  };
  std::vector<Copy> copies;
  for (const bool zipped : {false, true}) {
    const std::string& original = zipped ? zipped_ : whole_;
    const std::string name = zipped ? "run.zip" : "run.ifl";
    for (int percent = 0; percent < 100; ++percent) {
      const uint64_t length = original.size() * percent / 100;
      copies.push_back({name + " cut to " + std::to_string(percent) + " %", name, original.substr(0, length),
                        zipped ? Expect::kRefused : Expect::kRefusedOrWarned});
    }
    for (int percent = 0; percent <= 100; ++percent) {
      const uint64_t at = (original.size() - 1) * percent / 100;
      Copy copy{name + " byte " + std::to_string(at) + " (" + std::to_string(percent) + " %) changed", name, original,
                zipped ? Expect::kRefusedOrIntact : Expect::kRefusedOrWarned};
      copy.bytes[at] = static_cast<char>(copy.bytes[at] ^ 0xFF);
      // A stored sample is a bare 16-bit number: the format holds no checksum of the data (its
      // signature object, type 23, is neither written by this system nor defined for a reader),
      // so a changed sample loads as written, and changes only the cycle that holds it.
      if (!zipped && InSamples(at, &copy.channel, &copy.cycle)) copy.expect = Expect::kOneCycleChanged;
      // The writing software's name and version: nothing the reader keeps.
      if (!zipped && at >= listed_only_) copy.expect = Expect::kNothingChanged;
      copies.push_back(std::move(copy));
    }
  }
  ASSERT_EQ(copies.size(), 402u);

  Tally plain, archive;
  for (const Copy& copy : copies) {
    SCOPED_TRACE(copy.label);
    const Load load = LoadCopy(copy.name, copy.bytes);
    Tally& tally = copy.name == "run.zip" ? archive : plain;
    if (!load.source) {
      ++tally.refused;
      CheckRefused(load, folder_ / copy.name);
      EXPECT_TRUE(copy.expect != Expect::kOneCycleChanged) << "a changed sample refused the file";
      continue;
    }
    if (!load.warnings.empty()) {
      ++tally.warned;
      EXPECT_TRUE(copy.expect == Expect::kRefusedOrWarned) << load.warnings[0].text;
      CheckWarned(load, copy.name, names_);
      if (copy.bytes.size() < whole_.size()) {
        EXPECT_TRUE(Differences(*load.source->file).empty()) << "what a cut copy gives is the whole file's";
      }
      continue;
    }
    ++tally.silent;
    CheckSilent(load, copy);
  }
  std::cout << "I-File: " << plain.refused << " refused, " << plain.warned << " loaded with a warning, " << plain.silent
            << " without one (a changed sample or software name); zipped: " << archive.refused << " refused, "
            << archive.warned << " with a warning, " << archive.silent << " intact\n";
}
