/*
 * Tests the composition, which joins channels of one base name from several channel groups into a
 * single series ordered by time. Sampled and Velbrant describe a file, WriteMdf3 turns the
 * description into bytes, and Composed opens it with the message hook and the switch already set,
 * because conflicts are reported while the file opens. The tests then look names up with Find,
 * join them with Merge and read the outcome from Series and LastConflict. The registry test
 * redirects the user's registry through an environment variable before anything is reported.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "com/class_registry.h"
#include "mdf3/data_composition.h"
#include "mdf3/mdf_file.h"
#include "mdf3_test_writer.h"

using namespace tarvex;
using namespace tarvex::mdf3;
using namespace mdf3test;

namespace {

struct Sample {
  double time;
  std::vector<std::uint16_t> values;  // one per data channel
};

// A channel group of a time channel (sampled every interval seconds, as its sampling rate says)
// and 16-bit data channels behind it.
GroupDesc Sampled(const std::vector<std::string>& names, const std::vector<Sample>& samples, double interval = 0.01) {
  // The time stamp fills bits 0 to 63 of a record, so data channel i starts at bit 64 + 16 * i and
  // the record is 8 + 2 * n bytes long. With two names the second channel starts at bit 80 and the
  // record has 12 bytes. A sample may hold fewer values than there are names, which leaves zeros,
  // but not more, since the record has no room for them.
  GroupDesc g;
  g.channels.push_back(DoubleTimeChannel());
  // Stated apart from the time stamps: it does not have to agree with them, and the merge tests
  // use stamps that do not follow it.
  g.channels.back().sampling_rate = interval;
  for (std::size_t i = 0; i < names.size(); ++i) {
    ChannelDesc c;
    c.name = names[i];
    c.first_bit = static_cast<std::uint16_t>(64 + 16 * i);
    c.bits = 16;
    g.channels.push_back(c);
  }
  g.record_size = static_cast<std::uint16_t>(8 + 2 * names.size());
  for (const Sample& s : samples) {
    std::vector<std::uint8_t> record(g.record_size, 0);
    std::memcpy(record.data(), &s.time, 8);
    for (std::size_t i = 0; i < s.values.size(); ++i) SetBits(record, 8 + 2 * i, 0, 16, s.values[i], false);
    g.records.push_back(record);
  }
  return g;
}

// The program name matters: the composition runs for this one and stays empty for a file of
// another program.
FileDesc Velbrant(std::vector<GroupDesc> groups) {
  FileDesc desc;
  desc.program = "VELBRANT";
  desc.groups = std::move(groups);
  return desc;
}

// A written file opened with the composition switched on, keeping the messages shown.
struct Composed {
  // The hook and the switch come before Open, as the open itself merges and may show a message.
  // The hook keeps a pointer to this object, so a Composed must stay where it was built. A result
  // of 1 means that the file opened.
  explicit Composed(const std::vector<std::uint8_t>& bytes, bool enabled = true) : file(bytes) {
    mdf.SetMessageHook([this](std::u16string_view text) { messages.emplace_back(text); });
    mdf.SetCompositionEnabled(enabled);
    result = mdf.Open(file.path);
  }
  explicit Composed(const FileDesc& desc, bool enabled = true) : Composed(WriteMdf3(desc), enabled) {}

  // May be called after a successful open even if the composition did not run; the object then
  // exists without channels.
  CDataComposition& Composition() { return *mdf.Composition(); }

  TempMdf3File file;
  CMdf mdf;
  int result = 0;
  std::vector<std::u16string> messages;
};

}  // namespace

// The cut keeps a blank in front of the parenthesis, so "Speed (10ms)" and "Speed(10ms)" have
// different base names and would not join. Only the last parenthesis counts: "a(b)(c)" keeps
// "(b)".
TEST(Mdf3Composition, BaseNamesAreCutBeforeTheLastParenthesis) {
  for (auto [name, base] : std::vector<std::pair<std::u16string, std::u16string>>{{u"Speed (10ms)", u"Speed "},
                                                                                  {u"Speed(10ms)", u"Speed"},
                                                                                  {u"a(b)(c)", u"a(b)"},
                                                                                  {u"plain", u"plain"},
                                                                                  {u"(x)", u""},
                                                                                  {u"", u""}}) {
    EXPECT_EQ(BaseName(name), base);
  }
}

TEST(Mdf3Composition, MergedSeries) {
  struct Case {
    const char* what;
    std::vector<GroupDesc> groups;
    std::u16string name;
    std::vector<double> time;
    std::vector<double> value;
    std::vector<std::u16string> messages;  // shown while the file opens
  };
  // In the conflict case 0.1000004 lies 4e-7 s from 0.1, so both stamps are one time and the
  // values 5 and 6 disagree; the 5 of the first group stays. At 0.3 the values 9 and 8 disagree as
  // well, but no second message follows. In the interleaving case the second group has a channel
  // "T" in front, so "p(b)" is found by its name and not by its place in the group.
  const std::vector<Case> cases = {
      {"one signal at two rates joins into one series",
       {Sampled({"Speed (10ms)"}, {{0, {1}}, {0.01, {2}}, {0.02, {3}}, {0.03, {4}}}),
        Sampled({"Speed (20ms)"}, {{0, {1}}, {0.02, {3}}}, 0.02)},
       u"Speed ",
       {0, 0.01, 0.02, 0.03},
       {1, 2, 3, 4},
       {}},
      {"samples of the groups interleave by time",
       {Sampled({"p(a)"}, {{0, {10}}, {0.2, {30}}, {0.4, {50}}}),
        Sampled({"T", "p(b)"}, {{0.1, {0, 20}}, {0.3, {0, 40}}})},
       u"p",
       {0, 0.1, 0.2, 0.3, 0.4},
       {10, 20, 30, 40, 50},
       {}},
      {"times within 1e-6 s are one time; the first group's value stays on a conflict",
       {Sampled({"n(1)"}, {{0.1, {5}}, {0.2, {6}}, {0.3, {9}}}), Sampled({"n(2)"}, {{0.1000004, {6}}, {0.3, {8}}})},
       u"n",
       {0.1, 0.2, 0.3},
       {5, 6, 9},
       {u"Error reading channel 'n':\n\nDifferent data at time 0.1 s (6 instead of 5 in data group 2, channel group "
        u"1)"}},
      {"times that go back are left out of a group's samples",
       {Sampled({"x"}, {{0, {1}}, {0.2, {2}}, {0.1, {3}}, {0.3, {4}}})},
       u"x",
       {0, 0.2, 0.3},
       {1, 2, 4},
       {}},
      {"the time channels join like any other name",
       {Sampled({}, {{0, {}}, {0.5, {}}}), Sampled({}, {{0.25, {}}, {0.5, {}}})},
       u"time",
       {0, 0.25, 0.5},
       {0, 0.25, 0.5},
       {}},
      {"a group without records takes no part", {Sampled({"y"}, {{1, {7}}}), Sampled({"y"}, {})}, u"y", {1}, {7}, {}},
  };
  for (const Case& c : cases) {
    Composed o(Velbrant(c.groups));
    ASSERT_EQ(o.result, 1) << c.what;
    // Must be compared before Merge below, which would report the same conflict a second time.
    EXPECT_EQ(o.messages, c.messages) << c.what;
    ASSERT_TRUE(o.Composition().Merge(c.name)) << c.what;
    EXPECT_FALSE(o.Composition().IsBusy());
    const ComposedSeries& series = o.Composition().Series();
    ASSERT_EQ(series.time.size(), c.time.size()) << c.what;
    // A tolerance is needed because joined stamps may differ by up to 1e-6 s; the values are
    // compared exactly.
    for (std::size_t i = 0; i < c.time.size(); ++i) EXPECT_NEAR(series.time[i], c.time[i], 1e-6) << c.what << " " << i;
    EXPECT_EQ(series.value, c.value) << c.what;
    // Filled again by the merge just run, and empty when that merge met no conflict.
    EXPECT_EQ(o.Composition().LastConflict(), c.messages.empty() ? u"" : c.messages.front()) << c.what;
  }
}

TEST(Mdf3Composition, OnlyTheFirstConflictOfAMergeIsReported) {
  Composed o(
      Velbrant({Sampled({"v"}, {{0, {1}}, {1, {2}}, {2, {3}}}), Sampled({"v"}, {{0, {9}}, {1, {8}}, {2, {3}}})}));
  ASSERT_EQ(o.result, 1);
  // Times 0 and 1 both conflict, yet the open shows one message.
  EXPECT_EQ(o.messages.size(), 1u);
  // Each merge reports its own first conflict again; the conflicts do not stop it.
  ASSERT_TRUE(o.Composition().Merge(u"v"));
  EXPECT_EQ(o.messages.size(), 2u);
  // The first group's values survive at both conflicting times, and time 2 agrees with 3 in both
  // groups.
  EXPECT_EQ(o.Composition().Series().value, (std::vector<double>{1, 2, 3}));
  EXPECT_NE(o.messages.back().find(u"Different data at time 0 s (9 instead of 1 in data group 2"),
            std::u16string::npos);
}

namespace {

// The registry files in a folder of the test's own, for the test's lifetime.
struct ScratchRegistry {
  // The process id in the folder name keeps test programs that run at the same time apart. The
  // variable names a file in the folder, and the path of the user's registry follows from it.
  ScratchRegistry() {
    folder = std::filesystem::temp_directory_path() / ("tarvex_user_reg_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    ::setenv("TARVEX_CLASS_REGISTRY", (folder / "classes.reg").c_str(), 1);
  }
  // The variable goes before the folder does, so that it does not name a file in a deleted folder.
  ~ScratchRegistry() {
    ::unsetenv("TARVEX_CLASS_REGISTRY");
    std::filesystem::remove_all(folder);
  }
  std::filesystem::path folder;
};

}  // namespace

// With the message flag off no message is shown: the merge's conflict goes into the current
// user's registry, beside LastConflict(), and the user's other values stay.
TEST(Mdf3Composition, WithoutMessagesTheConflictIsWrittenIntoTheUsersRegistry) {
  // Declared first, so the variable is set before the registry path is asked for, and the folder
  // is removed last, after the files and registry objects below are gone.
  ScratchRegistry scratch;
  const std::string key = "Software\\Lumeno\\7.0\\Variables";
  // Stops the test before its first write if the redirection does not work; otherwise the values
  // would land in the real user's registry.
  ASSERT_EQ(com::ClassRegistry::UserPath(), scratch.folder / "user.reg");
  {
    com::ClassRegistry before(com::ClassRegistry::UserPath());
    // A value in the same key as the report, to prove that the report adds to the key and does not
    // replace it.
    before.SetValue(key, "OTHER", "kept");
    ASSERT_TRUE(before.Save());
  }
  TempMdf3File file(WriteMdf3(Velbrant({Sampled({"v(1)"}, {{0, {1}}, {1, {2}}}), Sampled({"v(2)"}, {{1, {7}}})})));
  CMdf mdf;
  std::vector<std::u16string> messages;
  mdf.SetMessageHook([&](std::u16string_view text) { messages.emplace_back(text); });
  // Has to precede Open, since the conflict is found and reported during the open.
  mdf.SetMessageFlag(false);
  mdf.SetCompositionEnabled(true);
  ASSERT_EQ(mdf.Open(file.path), 1);
  EXPECT_TRUE(messages.empty());
  const std::u16string conflict = mdf.Composition()->LastConflict();
  ASSERT_EQ(conflict,
            u"Error reading channel 'v':\n\nDifferent data at time 1 s (7 instead of 2 in data group 2, "
            u"channel group 1)");

  // A separate object that loads the file from disk, so the checks see what was really saved.
  com::ClassRegistry user(com::ClassRegistry::UserPath());
  ASSERT_TRUE(user.Load());
  std::string errno_text, message, other;
  EXPECT_TRUE(user.GetValue(key, "ERRNO", errno_text));
  EXPECT_EQ(errno_text, "1");
  EXPECT_TRUE(user.GetValue(key, "ERRMSG", message));
  EXPECT_EQ(message,
            "Error reading channel 'v':\n\nDifferent data at time 1 s (7 instead of 2 in data group 2, "
            "channel group 1)");
  EXPECT_TRUE(user.GetValue(key, "OTHER", other));

  // An empty report takes the message away; the error number stays.
  ASSERT_TRUE(ReportToUserVariables(u""));
  // Loading again has to drop the values held from the first load, or the old ERRMSG would still
  // be found.
  ASSERT_TRUE(user.Load());
  EXPECT_FALSE(user.GetValue(key, "ERRMSG", message));
  EXPECT_TRUE(user.GetValue(key, "ERRNO", errno_text));

  // A user registry that cannot be read is not overwritten.
  std::ofstream(com::ClassRegistry::UserPath()) << "[key]\nbroken\n";
  // The temporary stream above is closed at the end of its statement, so the broken text is on
  // disk when the report tries to load it.
  EXPECT_FALSE(ReportToUserVariables(u"x"));
  std::ifstream kept(com::ClassRegistry::UserPath());
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "[key]\nbroken\n");
}

// Data groups and channel groups are numbered from 1 in the sources, in the order of the file. The
// name to look up is the base name with its trailing blank, "a ".
TEST(Mdf3Composition, SourcesOfEachName) {
  Composed o(Velbrant({Sampled({"a (1)", "t"}, {{0, {1, 1}}}, 0.01), Sampled({"a (2)"}, {{0, {1}}, {1, {1}}}, 0.1)}));
  ASSERT_EQ(o.result, 1);
  const CChannelInfo* a = o.Composition().Find(u"a ");
  ASSERT_NE(a, nullptr);
  EXPECT_FALSE(a->IsTimeChannel());
  ASSERT_EQ(a->Sources().size(), 2u);
  EXPECT_EQ(a->Sources()[0].data_group, 1);
  EXPECT_EQ(a->Sources()[0].channel_group, 1);
  EXPECT_EQ(a->Sources()[0].record_count, 1u);
  EXPECT_EQ(a->Sources()[0].sampling_interval, 0.01);
  EXPECT_EQ(a->Sources()[1].data_group, 2);
  EXPECT_EQ(a->Sources()[1].record_count, 2u);
  EXPECT_EQ(a->Sources()[1].sampling_interval, 0.1);
  EXPECT_EQ(a->Sources()[1].channel_type, 0);
  // The time channels of both groups share a name and therefore form one entry with two sources.
  const CChannelInfo* time = o.Composition().Find(u"time");
  ASSERT_NE(time, nullptr);
  EXPECT_TRUE(time->IsTimeChannel());
  EXPECT_EQ(time->Sources().size(), 2u);
  // An unknown name gives null from Find and false from Merge, not an empty series.
  EXPECT_EQ(o.Composition().Find(u"b"), nullptr);
  EXPECT_FALSE(o.Composition().Merge(u"b"));
}

// The first group decides what kind of channel a name stands for. Here "t" is first a time
// channel, so the data channel "t" of the second group is not added as a source.
TEST(Mdf3Composition, ANameThatIsTimeHereAndDataThereIsLeftOutWhereItDiffers) {
  GroupDesc first = Sampled({}, {{0, {}}, {1, {}}});
  first.channels[0].name = "t";
  GroupDesc second = Sampled({"t"}, {{0, {5}}});
  Composed o(Velbrant({first, second}));
  ASSERT_EQ(o.result, 1);
  const CChannelInfo* t = o.Composition().Find(u"t");
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(t->IsTimeChannel());
  ASSERT_EQ(t->Sources().size(), 1u);
  EXPECT_EQ(t->Sources()[0].data_group, 1);
}

TEST(Mdf3Composition, ASecondTimeChannelInOneGroupFailsTheOpen) {
  GroupDesc g = Sampled({"x"}, {{0, {1}}});
  // The group now has two time channels, its own first one and "x". The sound first group does not
  // save the file: the whole open fails and leaves no stream behind.
  g.channels[1].channel_type = 1;
  Composed o(Velbrant({Sampled({"y"}, {{0, {1}}}), g}));
  EXPECT_EQ(o.result, 0);
  EXPECT_FALSE(o.mdf.IsOpen());
  EXPECT_EQ(o.mdf.Stream(), nullptr);
  // Without the composition the same file opens.
  Composed plain(Velbrant({Sampled({"y"}, {{0, {1}}}), g}), false);
  EXPECT_EQ(plain.result, 1);
}

TEST(Mdf3Composition, RunsOnlyForVelbrantFilesWithTheSwitchOn) {
  const std::vector<GroupDesc> groups = {Sampled({"x"}, {{0, {1}}})};
  FileDesc other = Velbrant(groups);
  other.program = "TESTPROG";
  struct Case {
    FileDesc desc;
    bool enabled;
    bool composed;
  };
  // Both conditions are needed: the right program with the switch off, and the switch on with
  // another program, each leave the channels empty while the open still succeeds.
  for (const Case& c :
       {Case{Velbrant(groups), true, true}, Case{Velbrant(groups), false, false}, Case{other, true, false}}) {
    Composed o(c.desc, c.enabled);
    ASSERT_EQ(o.result, 1);
    ASSERT_NE(o.mdf.Composition(), nullptr);
    EXPECT_EQ(!o.Composition().Channels().empty(), c.composed);
  }
  CMdf fresh;
  EXPECT_FALSE(fresh.CompositionEnabled());

  // Each open makes a fresh composition of its own file.
  Composed o(Velbrant(groups));
  // Opened with the CMdf that already holds the first file, so "x" must vanish from the
  // composition and "z" appear.
  TempMdf3File second(WriteMdf3(Velbrant({Sampled({"z"}, {{0, {1}}})})));
  ASSERT_EQ(o.mdf.Open(second.path), 1);
  EXPECT_EQ(o.Composition().Find(u"x"), nullptr);
  EXPECT_NE(o.Composition().Find(u"z"), nullptr);
}

TEST(Mdf3Composition, LongSeriesAreReadInChunks) {
  // More records than one chunk, in two groups at different rates.
  std::vector<Sample> fast, slow;
  for (int i = 0; i < 10000; ++i) fast.push_back({i * 0.001, {static_cast<std::uint16_t>(i)}});
  // The shift of 0.0005 s is far above the joining tolerance of 1e-6 s, so no stamps join and
  // 10000 + 5000 samples remain. The values count down from 60000 and stay clear of the fast
  // group's 0 to 9999, which tells the groups apart in the result.
  for (int i = 0; i < 5000; ++i) slow.push_back({i * 0.002 + 0.0005, {static_cast<std::uint16_t>(60000 - i)}});
  Composed o(Velbrant({Sampled({"s (1ms)"}, fast), Sampled({"s (2ms)"}, slow)}));
  ASSERT_EQ(o.result, 1);
  ASSERT_TRUE(o.Composition().Merge(u"s "));
  const ComposedSeries& series = o.Composition().Series();
  ASSERT_EQ(series.time.size(), 15000u);
  EXPECT_TRUE(std::is_sorted(series.time.begin(), series.time.end()));
  // Time 0 comes from the fast group and 0.0005 from the slow one. The last stamp is the fast
  // group's 9.999, as the slow group ends at 4999 * 0.002 + 0.0005 = 9.9985.
  EXPECT_EQ(series.value[0], 0);
  EXPECT_EQ(series.value[1], 60000);
  EXPECT_EQ(series.value.back(), 9999);
}

TEST(Mdf3Composition, RecordCountsBeyondTheDataAreBounded) {
  FileDesc desc = Velbrant({Sampled({"x"}, {{0, {1}}, {1, {2}}, {2, {3}}})});
  std::vector<std::uint8_t> bytes = WriteMdf3(desc);
  // The channel group behind the first data group claims four billion records.
  const std::uint32_t cg = 64 + 208 + 28;
  // Overwrites the four bytes of the record count. The offset follows the block order and sizes of
  // the test writer, so a change there has to be carried over here.
  for (int i = 0; i < 4; ++i) bytes[cg + 22 + i] = 0xFF;
  Composed o(bytes);
  ASSERT_EQ(o.result, 1);
  ASSERT_TRUE(o.Composition().Merge(u"x"));
  EXPECT_EQ(o.Composition().Series().value, (std::vector<double>{1, 2, 3}));
}

TEST(Mdf3Composition, DamagedFilesComposeWithoutHarm) {
  const FileDesc desc = Velbrant(
      {Sampled({"a (1)", "b"}, {{0, {1, 2}}, {1, {3, 4}}, {2, {5, 6}}}), Sampled({"a (2)"}, {{0.5, {7}}, {1.5, {8}}})});
  // Taken before the first file is opened, so that the comparison at the end shows any block
  // object left behind, also by opens that failed.
  const long before = CMdfBase::LiveObjects();
  ForEachDamagedFile(WriteMdf3(desc), 3, 300, 99, [](const std::vector<std::uint8_t>& bytes) {
    Composed o(bytes);
    // Damage may make the open fail, which is a valid outcome; this return leaves the callback for
    // one file and the next one follows.
    if (o.result != 1) return;
    for (const auto& [name, info] : o.Composition().Channels()) {
      // The result is not checked, because a damaged channel may refuse to merge. What counts is
      // that the series stays bounded by the file's size and that the busy state ends either way.
      o.Composition().Merge(name);
      EXPECT_LE(o.Composition().Series().time.size(), bytes.size());
      EXPECT_FALSE(o.Composition().IsBusy());
    }
  });
  EXPECT_EQ(CMdfBase::LiveObjects(), before);
}
