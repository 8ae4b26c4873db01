// Damaged copies of the project's own MDF 3 and MDF 4 test files, read through tarvex.h as a
// user reads them: every block's id changed, every link pointed outside the file, to its own
// block and to a block of another kind, cuts at many offsets, record counts raised. Each copy
// is refused with TvxGetOpenWarning saying why, or opens with what can be read: then the
// warning names what differs from the whole file, every group gives as many values as
// TvxGetNSamples states, and every value a channel gives is the whole file's value at that
// index, whose values are checked against the writers' (numpy's sums for the big-file writer,
// closed forms for the others).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bench/tarvex/writer_check.h"
#include "mdf3_test_writer.h"
#include "reader_seed_files.h"
#include "tarvex.h"
#include "tests/support/build_paths.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

std::string Narrow(const char16_t* text) {
  std::string out;
  for (; text && *text; ++text) out += *text < 0x80 ? static_cast<char>(*text) : '?';
  return out;
}

std::string Narrow(const char16_t (&buffer)[256]) { return Narrow(static_cast<const char16_t*>(buffer)); }

struct SignalShot {
  std::string name, unit, comment, alias, display;
  std::vector<double> values;  // as many as TvxGetDataEx gave of the group's samples
  int detail = 0;              // TvxGetSignalDetail's result
  double factor = 0, offset = 0;
};

struct GroupShot {
  std::string name, comments;
  int64_t samples = 0;
  std::vector<SignalShot> signals;  // the time signal first (empty name when there is none)
  std::vector<int> reductions;      // the cycle count of each sample-reduction block
};

// What a user reads of a file.
struct Shot {
  int result = 0;
  const char* warning = nullptr;  // points into text
  std::string text, file_comment;
  std::vector<GroupShot> groups;
};

SignalShot ReadSignal(TvxHandle h, int time_flag, const char16_t* name, int64_t samples) {
  SignalShot s;
  if (!name) return s;
  s.name = Narrow(name);
  char16_t unit[256] = {}, comment[256] = {}, alias[256] = {}, display[256] = {};
  int discrete = 0;
  if (!time_flag) {
    TvxGetSignal(h, display, alias, unit, comment, &discrete);
  } else {
    int monotony = 0, is_virtual = 0;
    double minimum = 0, maximum = 0, raster = 0;
    TvxGetTimeSignal(h, unit, &monotony, &minimum, &maximum, &raster, &is_virtual);
  }
  s.unit = Narrow(unit);
  s.comment = Narrow(comment);
  if (!time_flag)
    for (auto [kind, element] : {std::pair{5, 7}, std::pair{7, 0}, std::pair{7, 1}, std::pair{7, 2}})
      s.comment += "|" + Narrow(TvxGetComment(h, kind, element));
  s.alias = Narrow(alias);
  s.display = Narrow(display);
  int type = 0, bit = 0, bits = 0, none = 0, invalid = 0;
  double low = 0, high = 0;
  s.detail = TvxGetSignalDetail(h, &type, &bit, &bits, &s.factor, &s.offset, &low, &high, &none, &invalid);
  if (samples > 0) {
    s.values.assign(static_cast<size_t>(samples) + 1, 0);
    // TvxGetData reads up to the last index, not including it, in both formats.
    const int64_t got = TvxGetData(h, time_flag, 0, static_cast<int>(samples), s.values.data());
    s.values.resize(static_cast<size_t>(std::max<int64_t>(got, 0)));
  }
  return s;
}

GroupShot ReadGroup(TvxHandle h, int g) {
  GroupShot shot;
  if (TvxLoadGroup(h, g) != 1) return shot;
  shot.name = Narrow(TvxGetGroupName(h, g));
  shot.comments =
      Narrow(TvxGetComment(h, 3, 0)) + "|" + Narrow(TvxGetComment(h, 4, 5)) + "|" + Narrow(TvxGetComment(h, 6, 0));
  shot.samples = TvxGetNSamples(h);
  // Sample counts beyond what a test file holds would be read as an allocation here.
  const int64_t readable = std::min<int64_t>(shot.samples, 1 << 20);
  shot.signals.push_back(ReadSignal(h, 1, TvxLoadTimeSignal(h), readable));
  for (int s = 0; s < TvxGetNSignals(h); ++s) shot.signals.push_back(ReadSignal(h, 0, TvxLoadSignal(h, s), readable));
  for (int r = 0; r < TvxGetNoOfSRBlocks(h); ++r) shot.reductions.push_back(TvxGetSRCycleCount(h, r));
  return shot;
}

Shot Read(const std::string& path) {
  Shot shot;
  TvxHandle h = TvxInitDll();
  shot.result = TvxOpenMDF4(h, fs::path(path).u16string().c_str());
  if (shot.result == 1) {
    shot.file_comment =
        Narrow(TvxGetComment(h, 1, 0)) + "|" + Narrow(TvxGetComment(h, 2, 0)) + "|" + Narrow(TvxGetComment(h, 8, 0));
    for (int g = 0; g < TvxGetNGroups(h); ++g) shot.groups.push_back(ReadGroup(h, g));
  }
  if (const char16_t* warning = TvxGetOpenWarning(h)) shot.text = Narrow(warning);
  TvxExitDll(h);
  shot.warning = shot.text.empty() ? nullptr : shot.text.c_str();
  return shot;
}

bool IsDefaultName(const std::string& name) {
  return name == "Time" || name.rfind("Signal", 0) == 0 || name.rfind("Group", 0) == 0;
}

bool SameValues(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.size() > b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && !(std::isnan(a[i]) && std::isnan(b[i]))) return false;
  return true;
}

// The whole file's signal of that name in the group, or, for a name the reader made up (the
// channels of the test files without names, a name that could not be read), the one at the
// same place, else one of such a name whose values it gives.
const SignalShot* Counterpart(const GroupShot& whole, const SignalShot& signal, size_t index) {
  for (const SignalShot& s : whole.signals)
    if (!s.name.empty() && s.name == signal.name && !IsDefaultName(s.name)) return &s;
  if (!IsDefaultName(signal.name)) return nullptr;
  if (index < whole.signals.size() && SameValues(signal.values, whole.signals[index].values))
    return &whole.signals[index];
  for (const SignalShot& s : whole.signals)
    if (IsDefaultName(s.name) && SameValues(signal.values, s.values)) return &s;
  return index < whole.signals.size() ? &whole.signals[index] : nullptr;
}

// The whole file's group that shares the most signal names with it; the one at the same place
// among equals.
const GroupShot* CounterpartGroup(const Shot& whole, const GroupShot& group, size_t index) {
  const GroupShot* best = index < whole.groups.size() ? &whole.groups[index] : nullptr;
  int best_score = -1;
  for (size_t g = 0; g < whole.groups.size(); ++g) {
    int score = 0;
    for (const SignalShot& s : group.signals)
      for (const SignalShot& w : whole.groups[g].signals)
        score += !s.name.empty() && !IsDefaultName(s.name) && s.name == w.name;
    if (score > best_score || (score == best_score && g == index)) {
      best = &whole.groups[g];
      best_score = score;
    }
  }
  return best;
}

// What the damaged file gives of one group against the whole file: faults (values that are
// not the file's, fewer values than the samples stated) and what it lost.
void CompareGroup(const GroupShot& whole, const GroupShot& damaged, std::string& faults, bool& lost) {
  if (damaged.samples > whole.samples)
    faults += " states " + std::to_string(damaged.samples) + " samples of " + std::to_string(whole.samples) + ";";
  lost = lost || damaged.samples < whole.samples || damaged.name != whole.name || damaged.comments != whole.comments ||
         damaged.signals.size() != whole.signals.size() || damaged.reductions != whole.reductions;
  for (size_t k = 0; k < damaged.signals.size(); ++k) {
    const SignalShot& s = damaged.signals[k];
    if (s.name.empty()) continue;
    if (damaged.samples <= whole.samples && static_cast<int64_t>(s.values.size()) != damaged.samples)
      faults += " " + s.name + " gives " + std::to_string(s.values.size()) + " of its " +
                std::to_string(damaged.samples) + " samples;";
    const SignalShot* w = Counterpart(whole, s, k);
    if (!w) {
      faults += " " + s.name + " is not in the whole file;";
      continue;
    }
    if (!SameValues(s.values, w->values)) faults += " " + s.name + " gives other values than the file holds;";
    if (s.detail && (s.factor != w->factor || s.offset != w->offset))
      faults += " " + s.name + " gives another conversion;";
    lost = lost || s.name != w->name || s.unit != w->unit || s.comment != w->comment || s.alias != w->alias ||
           s.display != w->display || s.detail != w->detail;
  }
}

// Empty when the damaged file is refused with the reason, or read with every loss named and no
// value changed.
std::string Judge(const Shot& whole, const Shot& damaged) {
  if (damaged.result != 1) return damaged.warning ? "" : " refused without saying why;";
  std::string faults;
  bool lost = damaged.groups.size() != whole.groups.size() || damaged.file_comment != whole.file_comment;
  for (size_t g = 0; g < damaged.groups.size(); ++g) {
    const GroupShot* w = CounterpartGroup(whole, damaged.groups[g], g);
    if (!w) {
      faults += " group " + std::to_string(g) + " is not in the whole file;";
      continue;
    }
    CompareGroup(*w, damaged.groups[g], faults, lost);
  }
  if (lost && !damaged.warning) faults += " lost without a warning;";
  return faults;
}

std::string TempPath(const std::string& name) {
  const fs::path folder = fs::temp_directory_path() / ("tarvex_damaged_" + std::to_string(::getpid()));
  fs::create_directories(folder);
  return (folder / name).string();
}

void Save(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes Load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

template <class T>
T Get(const Bytes& bytes, size_t at) {
  T value{};
  if (at + sizeof value <= bytes.size()) std::memcpy(&value, bytes.data() + at, sizeof value);
  return value;
}

template <class T>
void Set(Bytes& bytes, size_t at, T value) {
  if (at + sizeof value <= bytes.size()) std::memcpy(bytes.data() + at, &value, sizeof value);
}

// One block of a file as the test's own walk finds it: where it is, its two-letter id, where
// its links are stored.
struct BlockAt {
  uint64_t offset = 0;
  std::string id;
  std::vector<uint64_t> links;  // file positions of its links
};

// Where the links of the MDF 3 block at `at` lie in it; a text range table's conversion links
// its default text and the text of each range.
std::vector<uint32_t> Mdf3LinkPlaces(const Bytes& bytes, uint64_t at, const std::string& id) {
  const uint16_t size = Get<uint16_t>(bytes, at + 2);
  std::vector<uint32_t> places;
  if (id == "HD") places = {4, 8, 12};
  if (id == "DG") places = {4, 8, 16};
  if (id == "CG") places = {4, 8, 12};
  if (id == "CN") places = {4, 8, 12, 20, 218, 222};
  if (id == "CC" && Get<uint16_t>(bytes, at + 42) == 12)
    for (uint32_t place = 62; place + 4 <= size; place += 20) places.push_back(place);
  std::vector<uint32_t> kept;
  for (uint32_t p : places)
    if (p + 4 <= size) kept.push_back(p);
  return kept;
}

// Every block reachable from the HD block at 64 by its links. MDF 3 records are no block: a
// DG's data link is a link, its target is not walked.
std::vector<BlockAt> Blocks(const Bytes& bytes, bool mdf4) {
  std::vector<BlockAt> blocks;
  std::set<uint64_t> seen;
  std::vector<uint64_t> todo = {64};
  while (!todo.empty()) {
    const uint64_t at = todo.back();
    todo.pop_back();
    if (at == 0 || at + 24 > bytes.size() || !seen.insert(at).second || (mdf4 && bytes[at] != '#')) continue;
    BlockAt block{at, std::string(bytes.begin() + at + (mdf4 ? 2 : 0), bytes.begin() + at + (mdf4 ? 4 : 2)), {}};
    if (mdf4) {
      for (uint64_t k = 0; k < Get<uint64_t>(bytes, at + 16) && at + 24 + 8 * k + 8 <= bytes.size(); ++k)
        block.links.push_back(at + 24 + 8 * k);
    } else {
      for (uint32_t place : Mdf3LinkPlaces(bytes, at, block.id)) block.links.push_back(at + place);
    }
    for (uint64_t place : block.links)
      if (!(block.id == "DG" && !mdf4 && place == at + 16))
        todo.push_back(mdf4 ? Get<uint64_t>(bytes, place) : Get<uint32_t>(bytes, place));
    blocks.push_back(block);
  }
  return blocks;
}

uint64_t FirstOf(const std::vector<BlockAt>& blocks, const std::string& id) {
  for (const BlockAt& block : blocks)
    if (block.id == id) return block.offset;
  return 0;
}

struct Damage {
  std::string what;
  Bytes bytes;
};

// Each block's id changed, each link to outside the file, to its own block and to a block of
// another kind, and the file cut at each block, inside it and at even steps.
std::vector<Damage> Damages(const Bytes& whole, const std::vector<BlockAt>& blocks, bool mdf4) {
  std::vector<Damage> damages;
  const uint64_t outside = (whole.size() + 4096) / 8 * 8;
  for (const BlockAt& block : blocks) {
    const std::string at = block.id + " at " + std::to_string(block.offset);
    Damage changed{"id of " + at + " changed", whole};
    changed.bytes[block.offset + (mdf4 ? 2 : 0)] = 'X';
    damages.push_back(changed);
    for (uint64_t place : block.links) {
      const std::string link = "link at " + std::to_string(place) + " of " + at;
      // A block of another kind than any link of the block may name.
      const uint64_t other = block.id == "HD" ? FirstOf(blocks, mdf4 ? "CN" : "CG") : 64;
      for (auto [target, to] : {std::pair{outside, " outside the file"}, std::pair{block.offset, " to its own block"},
                                std::pair{other, " to a block of another kind"}}) {
        Damage d{link + to, whole};
        if (mdf4)
          Set<uint64_t>(d.bytes, place, target);
        else
          Set<uint32_t>(d.bytes, place, static_cast<uint32_t>(target));
        damages.push_back(d);
      }
    }
    for (uint64_t cut : {block.offset, block.offset + 10})
      if (cut < whole.size())
        damages.push_back({"cut at " + std::to_string(cut), Bytes(whole.begin(), whole.begin() + cut)});
  }
  for (size_t k = 1; k < 48; ++k) {
    const size_t cut = whole.size() * k / 48;
    damages.push_back({"cut at " + std::to_string(cut), Bytes(whole.begin(), whole.begin() + cut)});
  }
  return damages;
}

// The record counts of every channel group raised: MDF 4 to 2^62, MDF 3 to the largest count.
void AddRaisedCounts(const Bytes& whole, const std::vector<BlockAt>& blocks, bool mdf4, std::vector<Damage>& damages) {
  for (const BlockAt& block : blocks) {
    if (block.id != "CG") continue;
    Damage d{"record count of CG at " + std::to_string(block.offset) + " raised", whole};
    if (mdf4)
      Set<uint64_t>(d.bytes, block.offset + 24 + 8 * block.links.size() + 8, uint64_t{1} << 62);
    else
      Set<uint32_t>(d.bytes, block.offset + 22, 0xFFFFFFFFu);
    damages.push_back(d);
  }
}

void ExpectEveryDamageRefusedOrNamed(const std::string& name, const Bytes& whole_bytes, bool mdf4) {
  const std::string path = TempPath(name);
  Save(path, whole_bytes);
  const Shot whole = Read(path);
  ASSERT_EQ(whole.result, 1) << name;
  ASSERT_EQ(whole.warning, nullptr) << name << ": " << whole.text;
  const std::vector<BlockAt> blocks = Blocks(whole_bytes, mdf4);
  std::vector<Damage> damages = Damages(whole_bytes, blocks, mdf4);
  AddRaisedCounts(whole_bytes, blocks, mdf4, damages);
  int refused = 0, named = 0;
  for (const Damage& d : damages) {
    Save(path, d.bytes);
    const Shot damaged = Read(path);
    EXPECT_EQ(Judge(whole, damaged), "") << name << ", " << d.what << " (warning: " << damaged.text << ")";
    refused += damaged.result != 1;
    named += damaged.result == 1 && damaged.warning;
  }
  std::printf("%s: %zu blocks, %zu damaged copies, %d refused, %d opened with a warning\n", name.c_str(), blocks.size(),
              damages.size(), refused, named);
}

// Tests live in their own folder; the writer runs once per file shape.
class TarvexDamagedFiles : public ::testing::Test {
 protected:
  static std::string BigWriterFile() {
    const std::string file = TempPath("writer.mf4");
    const std::string command = std::string("'") + KORDAL_PYTHON + "' '" + TARVEX_BIG_FILE_WRITER + "' '" + file +
                                "' --seed 5 --groups 4 --channels 24 --data-mb 0.06 --block-kib 2 > /dev/null";
    return std::system(command.c_str()) == 0 ? file : std::string();
  }
};

// A time channel counting milliseconds through a linear conversion and a signal 1.5 + 0.25 x,
// in two groups of 300 records.
Bytes Mdf3WithConvertedTime() {
  mdf3test::FileDesc desc;
  for (const char* name : {"speed", "torque"}) {
    mdf3test::GroupDesc g;
    mdf3test::ChannelDesc time;
    time.name = "time";
    time.channel_type = 1;
    time.bits = 32;
    time.conversion = [](mdf3test::ByteWriter& w) { return w.CcLinear(0, 0.001, "s"); };
    mdf3test::ChannelDesc signal =
        tvxtest::Mdf3Channel(name, 32, 16, 0, [](mdf3test::ByteWriter& w) { return w.CcLinear(1.5, 0.25, "Nm"); });
    g.channels = {time, signal};
    g.record_size = 6;
    for (uint32_t k = 0; k < 300; ++k) {
      std::vector<uint8_t> record(6);
      const uint32_t ms = 7 + 10 * k;
      const uint16_t raw = static_cast<uint16_t>(k * 7);
      std::memcpy(record.data(), &ms, 4);
      std::memcpy(record.data() + 4, &raw, 2);
      g.records.push_back(record);
    }
    desc.groups.push_back(g);
  }
  return mdf3test::WriteMdf3(desc);
}

TEST_F(TarvexDamagedFiles, TheWholeFilesGiveTheWritersValues) {
  const std::string writer = BigWriterFile();
  ASSERT_FALSE(writer.empty()) << "the writer failed";
  EXPECT_EQ(tarvex_big_file::CheckValues(writer), "");  // against numpy's sums
  const std::string path = TempPath("converted_time.mdf");
  Save(path, Mdf3WithConvertedTime());
  const Shot shot = Read(path);
  ASSERT_EQ(shot.result, 1);
  ASSERT_EQ(shot.groups.size(), 2u);
  for (const GroupShot& g : shot.groups) {
    ASSERT_EQ(g.samples, 300);
    ASSERT_EQ(g.signals.size(), 2u);
    ASSERT_EQ(g.signals[0].values.size(), 300u);
    ASSERT_EQ(g.signals[1].values.size(), 300u);
    for (uint32_t k = 0; k < 300; ++k) {
      EXPECT_DOUBLE_EQ(g.signals[0].values[k], (7 + 10 * k) * 0.001);
      EXPECT_DOUBLE_EQ(g.signals[1].values[k], 1.5 + 0.25 * static_cast<uint16_t>(k * 7));
    }
  }
}

TEST_F(TarvexDamagedFiles, EveryDamageOfAnMdf4FileIsRefusedOrNamed) {
  const std::string writer = BigWriterFile();
  ASSERT_FALSE(writer.empty()) << "the writer failed";
  ExpectEveryDamageRefusedOrNamed("writer_damaged.mf4", Load(writer), true);
  ExpectEveryDamageRefusedOrNamed("reductions_damaged.mf4", tvxtest::Mdf4File(), true);
}

TEST_F(TarvexDamagedFiles, EveryDamageOfAnMdf3FileIsRefusedOrNamed) {
  ExpectEveryDamageRefusedOrNamed("converted_time_damaged.mdf", Mdf3WithConvertedTime(), false);
  ExpectEveryDamageRefusedOrNamed("conversions_damaged.mdf", tvxtest::Mdf3File(0, 0), false);
}

}  // namespace

namespace {

// 10,000 records of a float64 time (1 ms apart), "speed" (int16 through 0.5 x - 800) and
// "load" (uint16), in four DT blocks behind the DL that lists them; each block's place is kept.
struct ListedFile {
  mdf4test::Builder b;
  std::vector<uint64_t> blocks;
  uint64_t dl = 0, cg = 0, conversion = 0, speed = 0;
  static constexpr uint32_t kRecords = 10'000, kRecordSize = 12, kPerBlock = 2'500;

  // The blocks that describe the group come first, its data last, as a recorder writes.
  ListedFile() {
    using mdf4test::Put;
    conversion = mdf4test::Cc(b, 1, {-800, 0.5});
    mdf4test::Group(b, 0, kRecordSize, 0, kRecords,
                    {{2, 4, 0, 0, 64}, {0, 2, 8, 0, 16, 0, 0, conversion}, {0, 0, 10, 0, 16}}, 0);
    const uint64_t dg = Get<uint64_t>(b.bytes, b.hd + 24);
    cg = Get<uint64_t>(b.bytes, dg + 24 + 8);
    const uint64_t time = Get<uint64_t>(b.bytes, cg + 24 + 8);
    speed = Get<uint64_t>(b.bytes, time + 24);
    const uint64_t load = Get<uint64_t>(b.bytes, speed + 24);
    b.SetLink(time, 2, tvxtest::Text(b, "TX", "time"));
    b.SetLink(speed, 2, tvxtest::Text(b, "TX", "speed"));
    b.SetLink(load, 2, tvxtest::Text(b, "TX", "load"));
    dl = b.Dl(std::vector<uint64_t>(kRecords / kPerBlock, 0));
    for (uint32_t first = 0; first < kRecords; first += kPerBlock) {
      Bytes data;
      for (uint32_t k = first; k < first + kPerBlock; ++k) {
        Put<double>(data, k * 0.001);
        Put<int16_t>(data, Speed(k));
        Put<uint16_t>(data, static_cast<uint16_t>(k % 1000));
      }
      blocks.push_back(b.Dt(data));
      b.SetLink(dl, static_cast<uint32_t>(blocks.size()), blocks.back());
    }
    b.SetLink(dg, 2, dl);
  }
  static int16_t Speed(uint32_t k) { return static_cast<int16_t>(k % 4000); }
};

struct Reported {
  const char* name;
  std::function<Bytes()> damaged;
  bool mdf3;            // a copy of the MDF 3 file, else of the MDF 4 one
  size_t group;         // the group looked at
  int64_t samples;      // as TvxGetNSamples gives them
  std::string signals;  // the names of the group, time first
  const char* warning;  // what the warning starts with
};

std::string Names(const GroupShot& g) {
  std::string names;
  for (const SignalShot& s : g.signals) names += (names.empty() ? "" : ",") + s.name;
  return names;
}

}  // namespace

// The damage seen in other tools' files, built into the project's own: each opens, names what
// it lost, states no more samples than its data holds and gives no raw value as physical.
TEST_F(TarvexDamagedFiles, TheReportedDamagesAreNamed) {
  const ListedFile listed;
  const Bytes time3 = Mdf3WithConvertedTime();
  const uint32_t dg3 = Get<uint32_t>(time3, 64 + 4), cg3 = Get<uint32_t>(time3, dg3 + 8);
  const uint32_t time_cn3 = Get<uint32_t>(time3, cg3 + 8);
  const uint32_t second_dg3 = Get<uint32_t>(time3, dg3 + 4);
  const uint32_t second_records3 = Get<uint32_t>(time3, second_dg3 + 16);
  auto with = [](Bytes bytes, const std::function<void(Bytes&)>& change) {
    change(bytes);
    return bytes;
  };
  const std::vector<Reported> cases = {
      {"an MDF 3 time channel's conversion link outside the file",
       [&] { return with(time3, [&](Bytes& b) { Set<uint32_t>(b, time_cn3 + 8, 0x7FFFFF00); }); }, true, 0, 300,
       "speed",
       "damaged file: the conversion of channel \"time\" of data group 1, which is left out, could not be read: the "
       "link of the block at "},
      {"one byte of a \"##CC\" id changed",
       [&] { return with(listed.b.bytes, [&](Bytes& b) { b[listed.conversion + 3] = 'X'; }); }, false, 0, 10'000,
       "time,load",
       "damaged file: the conversion of channel \"speed\" of group 1, which is left out, could not be read: the "
       "link of the block at "},
      {"a DT behind the data list cut off",
       [&] { return Bytes(listed.b.bytes.begin(), listed.b.bytes.begin() + listed.blocks[2] + 24 + 6 * 12 + 5); },
       false, 0, 5'006, "time,speed,load",
       "damaged file: the records of group 1 after its first 5006 of 10000 could not be read: the link of the block "
       "at "},
      {"an MDF 3 file cut at half its second group's records",
       [&] { return Bytes(time3.begin(), time3.begin() + second_records3 + 150 * 6 + 3); }, true, 1, 150, "time,torque",
       "damaged file: the records of group 2 after its first 150 of 300 could not be read: the records at "},
      {"a data link of the DL past the end of the file",
       [&] { return with(listed.b.bytes, [&](Bytes& b) { Set<uint64_t>(b, listed.dl + 24 + 8 * 3, 1ULL << 40); }); },
       false, 0, 5'000, "time,speed,load",
       "damaged file: the records of group 1 after its first 5000 of 10000 could not be read: the link of the block "
       "at "},
      {"the DL's next link to itself",
       [&] { return with(listed.b.bytes, [&](Bytes& b) { Set<uint64_t>(b, listed.dl + 24, listed.dl); }); }, false, 0,
       10'000, "time,speed,load",
       "damaged file: the data of group 1 behind its 10000 records could not be read: the link of"},
      {"a cycle count of 2^62",
       [&] {
         return with(listed.b.bytes, [&](Bytes& b) { Set<uint64_t>(b, listed.cg + 24 + 6 * 8 + 8, 1ULL << 62); });
       },
       false, 0, 10'000, "time,speed,load",
       "damaged file: group 1 states 4611686018427387904 records, its data holds 10000: the others could not be read"},
      {"a channel's name link outside the file",
       [&] { return with(listed.b.bytes, [&](Bytes& b) { Set<uint64_t>(b, listed.speed + 24 + 16, 1ULL << 40); }); },
       false, 0, 10'000, "time,Signal0,load",
       "damaged file: the name of signal 0 of group 1, shown as Signal0, could not be read: the link of the block at "},
      {"an MDF 3 data link into the group's own block",
       [&] { return with(time3, [&](Bytes& b) { Set<uint32_t>(b, dg3 + 16, dg3); }); }, true, 0, 0, "time,speed",
       "damaged file: the records of group 1 after its first 0 of 300 could not be read: the link of the block at "},
  };
  const std::string path = TempPath("reported.mf4");
  Save(path, listed.b.bytes);
  const Shot whole4 = Read(path);
  Save(path, time3);
  const Shot whole3 = Read(path);
  ASSERT_EQ(whole4.result, 1);
  ASSERT_EQ(whole4.groups.size(), 1u);
  ASSERT_EQ(Names(whole4.groups[0]), "time,speed,load");
  for (uint32_t k = 0; k < ListedFile::kRecords; k += 997) {
    EXPECT_DOUBLE_EQ(whole4.groups[0].signals[0].values[k], k * 0.001);
    EXPECT_DOUBLE_EQ(whole4.groups[0].signals[1].values[k], 0.5 * ListedFile::Speed(k) - 800);
  }
  for (const Reported& c : cases) {
    SCOPED_TRACE(c.name);
    Save(path, c.damaged());
    const Shot damaged = Read(path);
    ASSERT_EQ(damaged.result, 1);
    EXPECT_EQ(damaged.text.rfind(c.warning, 0), 0u) << damaged.text;
    ASSERT_GT(damaged.groups.size(), c.group);
    EXPECT_EQ(damaged.groups[c.group].samples, c.samples);
    EXPECT_EQ(Names(damaged.groups[c.group]), c.signals);
    EXPECT_EQ(Judge(c.mdf3 ? whole3 : whole4, damaged), "");
  }
}
