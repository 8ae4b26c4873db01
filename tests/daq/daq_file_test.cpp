/*
 * Checks that DAQ configuration files survive a round trip, that files of older layouts load and
 * are written correctly, and that damaged or unusable files are refused without harm to the record
 * or to the file on disk. Most tests build a file image in memory, seal it with `trailer()`, pass
 * it to the fixture's `Load`, and then compare the record from `daq()` and the captured log lines
 * and message boxes. The capture gathers output across a whole test, so it is cleared before a
 * step whose messages are to be judged alone. Records that a test allocates itself go through
 * `FreeDAQConfig` before their `unique_ptr` ends. The parameterised suite near the end bypasses
 * whole files and feeds single counts straight to `DAQFileReader`.
 */
#include "daq/daq_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "daq/config_copy.h"
#include "daq/daq_file_io.h"
#include "daq_file_fixture.h"

namespace {

using daq_test::BusFields;
using daq_test::Bytes;
using daq_test::DaqFileTest;
using daq_test::Header;
using daq_test::kInputBus;
using daq_test::kOutputBus;
using kordal::daq::kDAQFileVersion;

// The settings come in one by one because the record keeps them as separate members per bus, with
// just vendor, channel and name grouped in the selection. The two wrappers below pick the members
// of one bus each, so a new bus setting has to be added to both of them as well as here.
void ExpectBus(const CANChannelSelection& selection, uint32_t bit_rate, float timing, uint32_t sjw, uint8_t flag,
               int32_t param_a, int32_t param_b, const BusFields& expected) {
  EXPECT_EQ(selection.vendor, expected.vendor);
  EXPECT_EQ(selection.channel, expected.channel);
  // An expectation written as 83000 stands for a loaded 83333, because the loader replaces that
  // rate; other rates must come back unchanged.
  EXPECT_EQ(bit_rate, expected.bit_rate == 83000 ? 83333u : expected.bit_rate);
  // Exact float equality is intended: the value is stored and read back without arithmetic, so no
  // tolerance is needed.
  EXPECT_EQ(timing, expected.timing);
  EXPECT_EQ(sjw, expected.sjw);
  EXPECT_EQ(flag, expected.flag);
  EXPECT_EQ(param_a, expected.param_a);
  EXPECT_EQ(param_b, expected.param_b);
  EXPECT_EQ(selection.name, expected.name);
}

void ExpectOutput(const DAQStructure& d, const BusFields& expected) {
  ExpectBus(d.can_output, d.can_output_bit_rate, d.can_output_timing, d.can_output_sjw, d.can_output_flag,
            d.can_output_param_a, d.can_output_param_b, expected);
}

void ExpectInput(const DAQStructure& d, const BusFields& expected) {
  ExpectBus(d.can_input, d.can_input_bit_rate, d.can_input_timing, d.can_input_sjw, d.can_input_flag,
            d.can_input_param_a, d.can_input_param_b, expected);
}

// What a record holds after a failed load must be what it held before: its saved image.
std::vector<uint8_t> Image(DAQStructure& daq, const std::string& path) {
  // This has to be an EXPECT, since a fatal ASSERT can be used only in a function returning void.
  // The image covers just what the format stores, so a change to a pointer or another unsaved
  // member does not show in it.
  EXPECT_TRUE(SaveDAQConfig(&daq, path, kDAQFileVersion));
  return daq_test::ReadBytes(path);
}

TEST_F(DaqFileTest, AFileOfTheCurrentVersionLoads) {
  ASSERT_TRUE(Load(daq_test::File(kDAQFileVersion).trailer()));
  ExpectOutput(daq(), kOutputBus);
  ExpectInput(daq(), kInputBus);
  EXPECT_TRUE(capture_.Contains("LoadDAQConfig: Loaded checksum OK"));
  EXPECT_TRUE(capture_.Contains("LoadDAQConfig: File position before checksum: "));
  EXPECT_TRUE(capture_.Boxes().empty());
}

TEST_F(DaqFileTest, RefusedFilesLeaveTheRecordAsItWas) {
  daq_test::Populate(daq());
  const std::vector<uint8_t> before = Image(daq(), Path("before.daq"));
  // The list heads are remembered because equal saved bytes would also result from lists that were
  // freed and rebuilt with the same content. Comparing the pointers shows that a refused load left
  // the very same lists in place.
  const DAQChannel* channels = daq().daq_channels;
  const AlarmDefinition* alarms = daq().alarms;

  // The byte is flipped after the checksum was added, so the trailer still describes the unflipped
  // content.
  Bytes flipped = daq_test::File(kDAQFileVersion).trailer();
  flipped.b[14] ^= 0x01;  // a byte of the CAN output bit rate
  Bytes no_trailer = daq_test::File(kDAQFileVersion);
  Bytes cut = daq_test::File(kDAQFileVersion);
  cut.b.erase(cut.b.end() - 3, cut.b.end());
  Bytes no_complement;
  // The second word repeats the version where its bitwise complement is due, so the two words do
  // not confirm each other.
  no_complement.u32(kDAQFileVersion).u32(kDAQFileVersion);
  struct Case {
    Bytes bytes;
    const char* box;
  };
  // The refusals differ in their text, so each case names the exact box it expects. The literal
  // 296 is one above the current version, 295, and has to move along with `kDAQFileVersion`.
  const Case cases[] = {
      {daq_test::File(296).trailer(), "The DAQ configuration file is for a later version of KordalRT (296)"},
      {no_complement, "Config file format not recognised"},
      {Bytes{}.u32(7), "Config file format not recognised"},
      {flipped, "DAQ configuration file checksum error"},
      {no_trailer, "DAQ configuration file could not be reloaded for checksum check"},
      // A file of a version with a checksum that ends early fails its own check: its last
      // word is no checksum of what comes before.
      {cut, "DAQ configuration file checksum error"},
  };
  for (const Case& c : cases) {
    // Without this, boxes from the previous case would still be in the list and the single-message
    // comparison would fail.
    capture_.Clear();
    EXPECT_FALSE(Load(c.bytes)) << c.box;
    EXPECT_EQ(BoxMessages(), std::vector<std::string>{c.box});
    EXPECT_EQ(Image(daq(), Path("after.daq")), before) << c.box;
    EXPECT_EQ(daq().daq_channels, channels);
    EXPECT_EQ(daq().alarms, alarms);
  }
  // A file that cannot be opened is only logged and raises no box, unlike the refused contents
  // above.
  capture_.Clear();
  EXPECT_FALSE(LoadDAQConfig(&daq(), Path("missing.daq"), kDAQFileVersion));
  EXPECT_TRUE(capture_.Contains("LoadDAQConfig: Could not open file '" + Path("missing.daq") + "'"));
  EXPECT_TRUE(capture_.Boxes().empty());
  // The path names a good file written earlier in this test, so the null record alone is the
  // reason for the failure.
  EXPECT_FALSE(LoadDAQConfig(nullptr, Path("before.daq"), kDAQFileVersion));
}

// One changed byte anywhere after the version words of a saved set-up is a checksum error,
// said in words, whichever field the change reached first (a count, a length, a value): never
// a "truncated" file. The two version words give their own refusal.
TEST_F(DaqFileTest, OneChangedByteAnywhereIsAChecksumError) {
  ResetDAQConfig(&daq(), 5, "");  // the simulated four-cylinder engine
  ASSERT_TRUE(SaveDAQConfig(&daq(), Path("saved.daq"), kDAQFileVersion));
  const std::vector<uint8_t> saved = daq_test::ReadBytes(Path("saved.daq"));
  std::vector<std::string> wrong;
  // The start at 8 skips the two four-byte version words. A step of 7 shares no factor with 4, so
  // the places 8, 15, 22 and 29 hit byte 0, 3, 2 and 1 of a four-byte word, and high and low bytes
  // of values are both damaged.
  for (std::size_t at = 8; at < saved.size(); at += 7) {
    Bytes damaged;
    damaged.b = saved;
    // XOR with a nonzero constant changes the byte whatever it held, so no round tests an
    // undamaged file by accident.
    damaged.b[at] ^= 0x5A;
    capture_.Clear();
    // Failures are collected instead of asserted on the spot, so that one bad field yields a
    // single message with a total and the first place, not a flood. `Load` starts from the record
    // as the previous round left it, which is unchanged as long as loads are refused.
    if (Load(damaged)) {
      wrong.push_back(std::to_string(at) + ": loaded");
      continue;
    }
    const std::vector<std::string> messages = BoxMessages();
    if (messages != std::vector<std::string>{"DAQ configuration file checksum error"})
      wrong.push_back(std::to_string(at) + ": " + ::testing::PrintToString(messages));
    else if (capture_.Boxes()[0].find("the file was changed, damaged or cut short since it was saved") ==
             std::string::npos)
      wrong.push_back(std::to_string(at) + ": no reason in words");
  }
  EXPECT_TRUE(wrong.empty()) << wrong.size() << " of " << saved.size() / 7 << " places, first "
                             << (wrong.empty() ? "" : wrong.front());
}

// A damaged or hand-edited file may hold what the script and the dialogs refuse; the load
// goes on, each such value keeps what the record held (a channel's, a fresh channel's) and
// is reported by its keyword.
TEST_F(DaqFileTest, UnusableLoadedSettingsKeepTheRecordsValues) {
  daq_test::Populate(daq());
  auto loaded = std::make_unique<DAQStructure>();
  loaded->daq_source = daq_test::FakeSource();
  ResetDAQConfig(loaded.get(), 0, "");
  daq_test::Populate(*loaded);
  // The values cover the ways a float can be unusable: finite but out of range (999999 and 1e30),
  // infinite with either sign, and not a number. A range test written as `x < low || x > high`
  // would let the NaN through, since both comparisons are false for it.
  loaded->analysis_config.pkp_smoothing_range = 999999.0f;
  loaded->analysis_config.d2p_window = std::numeric_limits<float>::infinity();
  loaded->analysis_config.pkp_finish_angle = 25.0f;  // usable: kept
  loaded->engine.evo_ca = 1e30f;
  loaded->daq_channels->tdc_offset = std::nanf("");
  loaded->daq_channels->next->soc_config.start_window = -std::numeric_limits<float>::infinity();
  // This usable value sits in the same channel as a refused one, to show that refusal works per
  // setting and does not reset the whole channel.
  loaded->daq_channels->next->tdc_offset = 2.5f;

  capture_.Clear();
  kordal::daq::RefuseUnusableSettings(*loaded, daq());
  // Record-wide settings fall back to what the second argument, the record held before the load,
  // contains.
  EXPECT_EQ(loaded->analysis_config.pkp_smoothing_range, daq().analysis_config.pkp_smoothing_range);
  EXPECT_EQ(loaded->analysis_config.d2p_window, daq().analysis_config.d2p_window);
  EXPECT_EQ(loaded->analysis_config.pkp_finish_angle, 25.0f);
  EXPECT_EQ(loaded->engine.evo_ca, daq().engine.evo_ca);
  // Channel settings fall back to the defaults of a new channel, here 0 and -60, and not to those
  // of the channel at the same place in the old record.
  EXPECT_EQ(loaded->daq_channels->tdc_offset, 0.0f);
  EXPECT_EQ(loaded->daq_channels->next->soc_config.start_window, -60.0f);
  EXPECT_EQ(loaded->daq_channels->next->tdc_offset, 2.5f);
  // The text searched for ends before the value, so the check depends on the keyword and the level
  // but not on how a NaN or an infinity is printed.
  for (const char* key :
       {"pkp_smoothing_range", "d2p_window", "engine.evo_ca", "channel.tdc_offset", "channel.soc_config.start_window"})
    EXPECT_EQ(capture_.LevelOf(std::string("LoadDAQConfig: setting ") + key + " of "), LOG_WARNING) << key;
  EXPECT_FALSE(capture_.Contains("pkp_finish_angle"));
  EXPECT_TRUE(capture_.Boxes().empty());
  // The `unique_ptr` deletes the structure itself, while the channels hang from raw pointers, so
  // this call must come while the record still exists.
  FreeDAQConfig(loaded.get());
}

// The same through a file: a record whose settings are all usable loads without a report
// of any of them; one saved with unusable values loads with the values held before.
TEST_F(DaqFileTest, UnusableSettingsInAFileKeepTheRecordsValues) {
  daq_test::Populate(daq());
  ASSERT_TRUE(SaveDAQConfig(&daq(), Path("usable.daq"), kDAQFileVersion));
  capture_.Clear();
  ASSERT_TRUE(LoadDAQConfig(&daq(), Path("usable.daq"), kDAQFileVersion));
  EXPECT_FALSE(capture_.Contains("LoadDAQConfig: setting "));

  // Both values are copied before the record is spoiled below, as `daq()` can no longer serve as
  // the reference afterwards.
  const float pkp_smoothing_range = daq().analysis_config.pkp_smoothing_range;
  const float evo_ca = daq().engine.evo_ca;
  daq().analysis_config.pkp_smoothing_range = 999999.0f;
  daq().analysis_config.pkp_finish_angle = 25.0f;
  daq().engine.evo_ca = std::numeric_limits<float>::infinity();
  daq().daq_channels->tdc_offset = std::nanf("");
  // Saving does not refuse unusable values. That is what lets the test produce such a file with a
  // valid checksum, so that the load gets as far as judging the settings.
  ASSERT_TRUE(SaveDAQConfig(&daq(), Path("corrupt.daq"), kDAQFileVersion));
  auto loaded = std::make_unique<DAQStructure>();
  loaded->daq_source = daq_test::FakeSource();
  ResetDAQConfig(loaded.get(), 0, "");
  // The expectations further down make sense only if the fresh record starts with the noted
  // values, hence the stop here if it does not.
  ASSERT_EQ(loaded->analysis_config.pkp_smoothing_range, pkp_smoothing_range);
  ASSERT_EQ(loaded->engine.evo_ca, evo_ca);
  capture_.Clear();
  ASSERT_TRUE(LoadDAQConfig(loaded.get(), Path("corrupt.daq"), kDAQFileVersion));
  EXPECT_EQ(loaded->analysis_config.pkp_smoothing_range, pkp_smoothing_range);
  EXPECT_EQ(loaded->analysis_config.pkp_finish_angle, 25.0f);
  EXPECT_EQ(loaded->engine.evo_ca, evo_ca);
  // The channel comes from the file, so a load that dropped the list would otherwise end in a null
  // dereference on the next line.
  ASSERT_NE(loaded->daq_channels, nullptr);
  EXPECT_EQ(loaded->daq_channels->tdc_offset, 0.0f);
  for (const char* key : {"pkp_smoothing_range", "engine.evo_ca", "channel.tdc_offset"})
    EXPECT_EQ(capture_.LevelOf(std::string("LoadDAQConfig: setting ") + key + " of "), LOG_WARNING) << key;
  FreeDAQConfig(loaded.get());
}

// The third argument of `LoadDAQConfig` is the newest version the caller accepts. The file is
// intact and of version 295, so the limit of 200 is the sole ground for refusal, and both numbers
// must appear in the box.
TEST_F(DaqFileTest, AnOlderNewestVersionRefusesTheCurrentOne) {
  daq_test::WriteBytes(Path("config.daq"), daq_test::File(kDAQFileVersion).trailer().b);
  EXPECT_FALSE(LoadDAQConfig(&daq(), Path("config.daq"), 200));
  EXPECT_EQ(BoxMessages(),
            std::vector<std::string>{"The DAQ configuration file is for a later version of KordalRT (295)"});
  EXPECT_NE(capture_.Boxes()[0].find("file version 295; this release reads file versions up to 200."),
            std::string::npos);
}

TEST_F(DaqFileTest, TheHeaderFollowsItsVersionGates) {
  struct Case {
    uint32_t version;
    bool input_set, parameters, names;
  };
  // The versions lie on both sides of each gate: the input bus has its own settings from 83, the
  // parameters exist from 106 and the names from 219. Testing 82 with 83, 105 with 106 and 218
  // with 219 catches a gate that is off by one.
  for (const Case& c : {Case{38, false, false, false}, Case{82, false, false, false}, Case{83, true, false, false},
                        Case{105, true, false, false}, Case{106, true, true, false}, Case{218, true, true, false},
                        Case{219, true, true, true}, Case{kDAQFileVersion, true, true, true}}) {
    SCOPED_TRACE(c.version);
    Bytes bytes = daq_test::File(c.version);
    // The checksum begins with version 39, so the file of version 38 is passed without one.
    ASSERT_TRUE(Load(c.version >= 39 ? bytes.trailer() : bytes));
    // In a file without input settings the input bus takes over those of the output bus. The copy
    // is made before the defaults are applied, so both buses then get parameters of 1 and empty
    // names where the version lacks them. For version 105, the input keeps its own rate but has
    // parameters 1 and 1 and no name.
    BusFields output = kOutputBus, input = c.input_set ? kInputBus : kOutputBus;
    for (BusFields* bus : {&output, &input}) {
      if (!c.parameters) bus->param_a = bus->param_b = 1;
      if (!c.names) bus->name.clear();
    }
    ExpectOutput(daq(), output);
    ExpectInput(daq(), input);
  }
}

TEST_F(DaqFileTest, A83000BitRateReadsAs83333InEveryVersion) {
  BusFields output = kOutputBus;
  output.bit_rate = 83000;
  for (uint32_t version : {1u, 38u, 82u, 83u, 219u, kDAQFileVersion}) {
    // The file is assembled by hand here because the output bus differs from the fixture's
    // standard one.
    Bytes bytes = Header(version, output, kInputBus);
    const daq_test::Sections sections = daq_test::EmptySections(version);
    // The reader has no section markers to go by, so the sections must be appended in exactly this
    // order, between the header and the tail.
    for (const Bytes* section : {&sections.can_output, &sections.vision, &sections.can_input, &sections.low_speed})
      bytes.b.insert(bytes.b.end(), section->b.begin(), section->b.end());
    const std::vector<uint8_t>& tail = daq_test::Tail(version);
    bytes.b.insert(bytes.b.end(), tail.begin(), tail.end());
    // The trailer has to be added last, since the checksum covers the bytes before it.
    ASSERT_TRUE(Load(version >= 39 ? bytes.trailer() : bytes)) << version;
    EXPECT_EQ(daq().can_output_bit_rate, 83333u) << version;
    // From version 83 on this rate comes from `kInputBus`, and before that from the output bus, so
    // the replacement is checked on both paths.
    EXPECT_EQ(daq().can_input_bit_rate, 83333u) << version;
  }
}

TEST_F(DaqFileTest, FilesBeforeVersion39HaveNoChecksum) {
  Bytes bytes = daq_test::File(38);
  bytes.u32(0xDEADBEEF);  // whatever follows the last section is not looked at
  EXPECT_TRUE(Load(bytes));
  EXPECT_TRUE(Load(daq_test::File(38)));
  Bytes flipped = daq_test::File(39).trailer();
  flipped.b[9] ^= 0x10;
  EXPECT_FALSE(Load(flipped));
  // The capture was not cleared in this test, so a single message also proves that the two loads
  // of version 38 raised no box.
  EXPECT_EQ(BoxMessages(), std::vector<std::string>{"DAQ configuration file checksum error"});
}

// The file is read by a separate Python reader as well as by the loader. A mistake made alike in
// saving and loading would pass a pure round trip, but not the comparison with the other reader.
TEST_F(DaqFileTest, ASavedFileReadsTheSameInPythonAndLoadsBackEqual) {
  DAQStructure& d = daq();
  // The name ends in a two-byte UTF-8 character, which shows that the text passes through
  // unaltered and that its stored length counts bytes, not characters.
  d.can_output = {3, 17, "Vector VN1630A Channel 2 \xC3\xA9"};
  d.can_output_bit_rate = 1000000;
  d.can_output_timing = 87.5f;
  d.can_output_sjw = 4;
  d.can_output_flag = 1;
  d.can_output_param_a = -3;
  d.can_output_param_b = 12;
  d.can_input = {1, 2, "Kvaser Leaf Light v2"};
  d.can_input_bit_rate = 125000;
  d.can_input_timing = 0.1f;
  ASSERT_TRUE(SaveDAQConfig(&d, Path("saved.daq"), kDAQFileVersion));

  const auto fields = daq_test::PythonFields(Path("saved.daq"));
  // The streamed `at("error")` is evaluated only if the assertion fails, so it does not throw when
  // the key is absent.
  ASSERT_EQ(fields.count("error"), 0u) << fields.at("error");
  EXPECT_EQ(fields.at("version"), "295");
  EXPECT_EQ(fields.at("can_output.vendor"), "3");
  EXPECT_EQ(fields.at("can_output.channel"), "17");
  EXPECT_EQ(fields.at("can_output.bit_rate"), "1000000");
  EXPECT_EQ(daq_test::PythonFloat(fields.at("can_output.timing")), 87.5);
  EXPECT_EQ(fields.at("can_output.flag"), "1");
  EXPECT_EQ(fields.at("can_output.param_a"), "-3");
  EXPECT_EQ(fields.at("can_output.name"), "Vector VN1630A Channel 2 \xC3\xA9");
  // 0.1 has no exact binary form, and Python works in doubles, so the expected value is the float
  // widened to double and not the literal 0.1. The 87.5 above is exact in both types and needs no
  // such cast.
  EXPECT_EQ(daq_test::PythonFloat(fields.at("can_input.timing")), static_cast<double>(0.1f));
  EXPECT_EQ(fields.at("can_input.name"), "Kvaser Leaf Light v2");
  EXPECT_EQ(fields.at("checksum"), "ok");
  EXPECT_EQ(fields.at("trailing"), "0");

  auto loaded = std::make_unique<DAQStructure>();
  loaded->daq_source = daq_test::FakeSource();
  ResetDAQConfig(loaded.get(), 0, "");
  ASSERT_TRUE(LoadDAQConfig(loaded.get(), Path("saved.daq"), kDAQFileVersion));
  const BusFields output{3, 17, 1000000, 87.5f, 4, 1, -3, 12, "Vector VN1630A Channel 2 \xC3\xA9"};
  ExpectOutput(*loaded, output);
  EXPECT_EQ(loaded->can_input.name, "Kvaser Leaf Light v2");
  EXPECT_EQ(loaded->can_input_timing, 0.1f);
  ASSERT_TRUE(SaveDAQConfig(loaded.get(), Path("again.daq"), kDAQFileVersion));
  // Equal bytes from a second save show that the load kept everything the format stores, including
  // the many fields not compared one by one above.
  EXPECT_EQ(daq_test::ReadBytes(Path("again.daq")), daq_test::ReadBytes(Path("saved.daq")));
  FreeDAQConfig(loaded.get());
}

TEST_F(DaqFileTest, OlderVersionsAreWrittenInTheirLayout) {
  // These values differ from what a load fills in when a file lacks them (parameter 1, empty name,
  // the output bus's rate), so a stored value can be told from a substituted one.
  daq().can_output_param_a = 5;
  daq().can_output.name = "named";
  daq().can_input_bit_rate = 33333;
  struct Case {
    uint32_t version;
    const char* checksum;
    bool input_set, parameters, names;
  };
  for (const Case& c :
       {Case{38, "none", false, false, false}, Case{39, "ok", false, false, false}, Case{82, "ok", false, false, false},
        Case{83, "ok", true, false, false}, Case{106, "ok", true, true, false}, Case{219, "ok", true, true, true}}) {
    SCOPED_TRACE(c.version);
    ASSERT_TRUE(SaveDAQConfig(&daq(), Path("old.daq"), c.version));
    const auto fields = daq_test::PythonFields(Path("old.daq"));
    ASSERT_EQ(fields.count("error"), 0u) << fields.at("error");
    EXPECT_EQ(fields.at("checksum"), c.checksum);
    EXPECT_EQ(fields.at("trailing"), "0");
    // A setting the version does not know must be missing from the file, not written as zero.
    // Extra bytes would shift every field behind them for a reader of that version.
    EXPECT_EQ(fields.count("can_input.bit_rate"), c.input_set ? 1u : 0u);
    EXPECT_EQ(fields.count("can_output.param_a"), c.parameters ? 1u : 0u);
    EXPECT_EQ(fields.count("can_output.name"), c.names ? 1u : 0u);

    auto loaded = std::make_unique<DAQStructure>();
    ASSERT_TRUE(LoadDAQConfig(loaded.get(), Path("old.daq"), kDAQFileVersion));
    // The setting was lost in the saving, so the loaded record gets the same substitutes as from a
    // genuine old file: for version 82 the output rate, from version 83 on the stored 33333.
    EXPECT_EQ(loaded->can_input_bit_rate, c.input_set ? 33333u : daq().can_output_bit_rate);
    EXPECT_EQ(loaded->can_output_param_a, c.parameters ? 5 : 1);
    EXPECT_EQ(loaded->can_output.name, c.names ? "named" : "");
    FreeDAQConfig(loaded.get());
  }
  // A version above the newest or a version of 0 is turned down before a file appears at the path,
  // which the check for existence confirms.
  EXPECT_FALSE(SaveDAQConfig(&daq(), Path("new.daq"), kDAQFileVersion + 1));
  EXPECT_FALSE(SaveDAQConfig(&daq(), Path("new.daq"), 0));
  EXPECT_FALSE(std::filesystem::exists(Path("new.daq")));
  EXPECT_FALSE(SaveDAQConfig(nullptr, Path("new.daq"), kDAQFileVersion));
}

TEST_F(DaqFileTest, ASaveKeepsTheFileItReplacesAsBackupWhenItPassesItsCheck) {
  const std::string path = Path("folder/config.daq");
  ASSERT_TRUE(SaveDAQConfig(&daq(), path, kDAQFileVersion));
  EXPECT_FALSE(std::filesystem::exists(path + ".bak"));
  const std::vector<uint8_t> first = daq_test::ReadBytes(path);
  EXPECT_TRUE(kordal::daq::DAQFilePassesCheck(path));

  // The changed rate makes the second file differ from the first, so the backup can be recognised
  // as the older of the two.
  daq().can_output_bit_rate = 250000;
  ASSERT_TRUE(SaveDAQConfig(&daq(), path, kDAQFileVersion));
  EXPECT_EQ(daq_test::ReadBytes(path + ".bak"), first);
  EXPECT_NE(daq_test::ReadBytes(path), first);

  // A damaged file is not taken as the backup: the good backup stays.
  std::vector<uint8_t> damaged = daq_test::ReadBytes(path);
  // The byte changes but the checksum stays, so the file no longer passes its check.
  damaged[12] ^= 0xFF;
  daq_test::WriteBytes(path, damaged);
  EXPECT_FALSE(kordal::daq::DAQFilePassesCheck(path));
  ASSERT_TRUE(SaveDAQConfig(&daq(), path, kDAQFileVersion));
  // The backup is still the very first file: neither the damaged file nor the second save has
  // taken its place.
  EXPECT_EQ(daq_test::ReadBytes(path + ".bak"), first);
  EXPECT_TRUE(kordal::daq::DAQFilePassesCheck(path));
}

// A file this release could not read holds a set-up it would lose: a save moves it aside
// rather than writing over it, and never takes it as the backup or replaces a backup of it.
TEST_F(DaqFileTest, ASaveKeepsAFileItCouldNotReadAsUnreadable) {
  const std::string path = Path("folder/config.daq");
  ASSERT_TRUE(SaveDAQConfig(&daq(), path, kDAQFileVersion));
  const std::vector<uint8_t> good = daq_test::ReadBytes(path);
  std::vector<uint8_t> damaged = good;
  damaged[12] ^= 0xFF;
  const std::vector<uint8_t> later = daq_test::File(kDAQFileVersion + 1).trailer().b;
  struct Case {
    const char* what;
    std::vector<uint8_t> file, backup;  // empty: none there
  };
  const Case cases[] = {
      {"damaged", damaged, {}},
      {"of a later version", later, {}},
      {"a later version's backup", good, later},
      {"a damaged backup", good, damaged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts with an empty folder. Files set aside by an earlier case would occupy the
    // plain name and push the next one to a numbered name.
    std::filesystem::remove_all(Path("folder"));
    std::filesystem::create_directories(Path("folder"));
    daq_test::WriteBytes(path, c.file);
    if (!c.backup.empty()) daq_test::WriteBytes(path + ".bak", c.backup);
    // Where a case supplies a backup, the main file is good and would become the new backup. The
    // unreadable backup in its way is then what must be moved aside, under its own name with
    // `.unreadable` added.
    const std::vector<uint8_t>& kept = c.backup.empty() ? c.file : c.backup;
    const std::string aside = c.backup.empty() ? path + ".unreadable" : path + ".bak.unreadable";
    // After the first save the file and any backup are readable, so the second save must find
    // nothing to set aside and leave the kept file untouched.
    for (int save = 0; save < 2; ++save) {
      ASSERT_TRUE(SaveDAQConfig(&daq(), path, kDAQFileVersion));
      EXPECT_EQ(daq_test::ReadBytes(aside), kept);
      EXPECT_TRUE(kordal::daq::DAQFilePassesCheck(path));
    }
    EXPECT_TRUE(capture_.Contains("could not be read by this version of KordalRT: it is kept as '" + aside + "'"));
    EXPECT_FALSE(std::filesystem::exists(aside + ".001")) << "the second save found nothing unreadable";
  }
}

// A save keeps as its backup exactly the files the loader loads and sets aside the rest: bytes
// after the checksum are no part of the configuration (the loader reads the checksum where the
// sections end), and a file the loader refuses is never replaced, whatever its last word.
TEST_F(DaqFileTest, ASaveTakesAsReadableExactlyWhatTheLoaderLoads) {
  const std::string path = Path("folder/config.daq");
  ASSERT_TRUE(SaveDAQConfig(&daq(), path, kDAQFileVersion));
  const std::vector<uint8_t> saved = daq_test::ReadBytes(path);
  std::vector<uint8_t> appended = saved;
  appended.insert(appended.end(), {'e', 'x', 't', 'r', 'a'});
  Bytes resealed = daq_test::File(kDAQFileVersion);
  // Cutting 20 bytes and then sealing the rest gives a checksum that matches its content although
  // the sections end too early. A test of the checksum alone would take this file as good; only
  // reading the sections reveals the loss.
  resealed.b.resize(resealed.b.size() - 20);
  resealed.trailer();
  const struct {
    const char* what;
    std::vector<uint8_t> file;
    bool loads;
  } cases[] = {
      {"as saved", saved, true},
      {"with bytes after its checksum", appended, true},
      {"cut short and given a checksum again", resealed.b, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(Path("folder"));
    std::filesystem::create_directories(Path("folder"));
    daq_test::WriteBytes(path, c.file);
    DAQLoadRefusal refusal;
    EXPECT_EQ(LoadDAQConfig(&daq(), path, kDAQFileVersion, &refusal), c.loads) << refusal.message;
    // This works after a refused load too, because the record is left as it was. The save must
    // come to the same verdict on the existing file as the load just did.
    ASSERT_TRUE(SaveDAQConfig(&daq(), path, kDAQFileVersion));
    // Exactly one of the two names may appear: a loadable file becomes the backup, a refused one
    // is set aside, and in both cases its bytes stay as they were.
    const std::string kept = c.loads ? path + ".bak" : path + ".unreadable";
    const std::string none = c.loads ? path + ".unreadable" : path + ".bak";
    EXPECT_EQ(daq_test::ReadBytes(kept), c.file);
    EXPECT_FALSE(std::filesystem::exists(none));
  }
  EXPECT_TRUE(capture_.Contains("LoadDAQConfig: 5 bytes after the end of the configuration ignored"));
}

// The unreadable file cannot be moved: the save fails and leaves it.
TEST_F(DaqFileTest, AnUnreadableFileThatCannotBeMovedFailsTheSave) {
  const std::string path = Path("folder/config.daq");
  std::filesystem::create_directories(Path("folder"));
  const std::vector<uint8_t> later = daq_test::File(kDAQFileVersion + 1).trailer().b;
  daq_test::WriteBytes(path, later);
  // Directories take the plain name and the numbered ones from `.unreadable.001` to
  // `.unreadable.999`, so the save runs out of names to move the file to.
  std::filesystem::create_directories(path + ".unreadable");
  for (int i = 1; i <= 999; ++i) {
    // The longest suffix, `.unreadable.999`, has 15 characters and a terminating null, so it fits.
    char name[24];
    std::snprintf(name, sizeof name, ".unreadable.%03d", i);
    std::filesystem::create_directories(path + name);
  }
  EXPECT_FALSE(SaveDAQConfig(&daq(), path, kDAQFileVersion));
  EXPECT_EQ(daq_test::ReadBytes(path), later);
  EXPECT_TRUE(capture_.Contains("and is left as it is"));
}

TEST_F(DaqFileTest, AFailedSaveReturnsFalseAndLeavesTheFile) {
  // A regular file stands where the path needs a folder, so opening the target fails whatever the
  // access rights are.
  daq_test::WriteBytes(Path("blocker"), {1, 2, 3});
  capture_.Clear();
  EXPECT_FALSE(SaveDAQConfig(&daq(), Path("blocker/config.daq"), kDAQFileVersion));
  EXPECT_TRUE(capture_.Contains("SaveDAQConfig: Could not open DAQ config file for output"));
  EXPECT_EQ(daq_test::ReadBytes(Path("blocker")), (std::vector<uint8_t>{1, 2, 3}));
}

TEST(ReleaseVersions, EachReleaseWritesTheVersionItReads) {
  struct Case {
    uint32_t major, minor, version;
  };
  // Releases may share a file version, as 18.12, 19.3 and 19.6 do with 193. A pair that is not
  // known gets the current version and not that of its nearest neighbour: 16.7 gives 295, although
  // 16.6 gives 101 and 16.9 gives 117. The rows with 295 must be updated when the current version
  // rises.
  const Case cases[] = {
      {16, 9, 117},  {12, 3, 29},  {19, 12, 216}, {20, 3, 295},  {21, 6, 295}, {11, 12, 295}, {16, 7, 295},
      {26, 12, 295}, {26, 9, 295}, {27, 3, 295},  {12, 6, 33},   {12, 9, 34},  {12, 12, 36},  {13, 3, 36},
      {13, 6, 36},   {13, 9, 46},  {13, 12, 46},  {14, 3, 57},   {14, 6, 57},  {14, 9, 65},   {14, 12, 71},
      {15, 3, 75},   {15, 6, 81},  {15, 9, 87},   {15, 12, 93},  {16, 3, 96},  {16, 6, 101},  {16, 12, 126},
      {17, 3, 136},  {17, 6, 146}, {17, 9, 149},  {17, 12, 167}, {18, 3, 175}, {18, 6, 179},  {18, 9, 190},
      {18, 12, 193}, {19, 3, 193}, {19, 6, 193},  {19, 9, 202},  {12, 0, 295}, {0, 3, 295},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ReleaseToDAQFileVersion(c.major, c.minor, 4, 1), c.version) << c.major << "." << c.minor;
}

// ---- Counts --------------------------------------------------------------------------------

struct CountCase {
  // Held by pointer, so it must refer to a rule that outlives the test run, as the namespace-level
  // ones listed at the end do.
  const kordal::daq::DAQCountRule* rule;
  // Becomes part of the test's name, so it has to be unique in the list and made of letters and
  // digits.
  const char* name;
};

// Each test below runs once per listed rule, with a new fixture and therefore an empty log each
// time.
class CountRules : public ::testing::TestWithParam<CountCase> {
 protected:
  // Reads one count of a file of `version` from the bytes; the log of the reader.
  bool Read(const Bytes& bytes, uint32_t version, uint32_t* count, std::size_t record_bytes = 0) {
    // With `record_bytes` left at 0 the count is not held against the bytes that remain, so a test
    // can pass a count with no records behind it.
    kordal::daq::DAQFileReader in(bytes.b.data(), bytes.b.size(), version);
    const bool ok = in.Count(count, *GetParam().rule, record_bytes, "LoadDAQConfig");
    // The reader ends with this call, so its flag is copied out for the tests to inspect.
    truncated_ = in.truncated();
    return ok;
  }
  LogCapture log_;
  bool truncated_ = false;
};

TEST_P(CountRules, TheLimitIsAcceptedAndOneMoreRefused) {
  const auto& rule = *GetParam().rule;
  uint32_t count = 0;
  // A rule without a text for excessive counts has no upper limit. There is nothing to refuse, so
  // a count of 1001 must pass and the rest of the test does not apply.
  if (rule.excessive == nullptr) {
    EXPECT_TRUE(Read(Bytes{}.count(1001), kDAQFileVersion, &count));
    EXPECT_EQ(count, 1001u);
    return;
  }
  EXPECT_TRUE(Read(Bytes{}.count(rule.limit), kDAQFileVersion, &count));
  EXPECT_EQ(count, rule.limit);
  EXPECT_TRUE(log_.reports.empty());
  EXPECT_FALSE(Read(Bytes{}.count(rule.limit + 1), kDAQFileVersion, &count));
  EXPECT_EQ(log_.Entries(), std::vector<std::string>{std::string("LoadDAQConfig: ") + rule.excessive + "\n"});
  // A count above the limit is refused for its size and must not be taken for a file that ended
  // early, which is reported differently.
  EXPECT_FALSE(truncated_);
}

TEST_P(CountRules, TheComplementMustAgreeFromItsVersion) {
  const auto& rule = *GetParam().rule;
  uint32_t count = 0;
  // The complement of 5 would be 0xFFFFFFFA, but the word after it is 0xFFFFFFF9, so the pair
  // disagrees in its lowest bits.
  EXPECT_FALSE(Read(Bytes{}.u32(5).u32(~6u), kDAQFileVersion, &count));
  EXPECT_EQ(log_.Entries(), std::vector<std::string>{std::string("LoadDAQConfig: ") + rule.mismatch + "\n"});
  // A rule whose complement is there from version 1 has no earlier version to try, and subtracting
  // 1 would give version 0.
  if (rule.complement_from > 1) {
    // Before its version the count stands alone: the next word is not its complement.
    EXPECT_TRUE(Read(Bytes{}.u32(5).u32(77), rule.complement_from - 1, &count));
    EXPECT_EQ(count, 5u);
  }
}

TEST_P(CountRules, ACountTheBytesLeftCannotHoldIsAShortFile) {
  uint32_t count = 0;
  // Three records of 4 bytes need 12 bytes, but only 8 follow the count and its complement. The
  // count is refused before any record is read, which keeps a wild number from driving a long loop
  // or a large allocation.
  EXPECT_FALSE(Read(Bytes{}.count(3).u32(0).u32(0), kDAQFileVersion, &count, 4));
  EXPECT_TRUE(truncated_);
  // With exactly 12 bytes left the count is accepted, so the comparison must allow equality.
  EXPECT_TRUE(Read(Bytes{}.count(3).u32(0).u32(0).u32(0), kDAQFileVersion, &count, 4));
}

// A rule is tested only if it is listed here, so a new count rule needs its own entry.
INSTANTIATE_TEST_SUITE_P(Daq, CountRules,
                         ::testing::Values(CountCase{&kordal::daq::kCANMessageCount, "CANMessages"},
                                           CountCase{&kordal::daq::kCANSignalCount, "CANSignals"},
                                           CountCase{&kordal::daq::kVisionChannelCount, "Vision"},
                                           CountCase{&kordal::daq::kCANInputChannelCount, "CANInput"},
                                           CountCase{&kordal::daq::kLSInputChannelCount, "LSInput"},
                                           CountCase{&kordal::daq::kLSOutputChannelCount, "LSOutput"},
                                           CountCase{&kordal::daq::kAIChannelCount, "AI"},
                                           CountCase{&kordal::daq::kDIChannelCount, "DI"},
                                           CountCase{&kordal::daq::kCycleCount, "Cycles"},
                                           CountCase{&kordal::daq::kStatsCycleCount, "StatsCycles"},
                                           CountCase{&kordal::daq::kBufferCycleCount, "BufferCycles"}),
                         [](const ::testing::TestParamInfo<CountCase>& info) { return std::string(info.param.name); });

}  // namespace
