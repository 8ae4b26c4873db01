// The first four sections of the .daq file read from hand-made files of the versions whose
// layouts differ: one table of (version, bytes, expectation).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "analysis/analysis_type_ids.h"
#include "daq/daq_file.h"
#include "daq_sections_layout.h"

namespace {

using daq_test::Bytes;
using daq_test::CANInputFields;
using daq_test::LowSpeedFields;
using daq_test::Sections;
using daq_test::SignalFields;
using daq_test::VisionFields;

// One row drives one pass of the loop in EachVersionReadsItsOwnLayout: a file of the version is
// built, changed by make, loaded, and the outcome compared with the last three members.
struct Case {
  const char* what;
  uint32_t version;
  // The version is passed in, so one generator can serve rows of different layouts and decide for
  // itself which fields to write.
  std::function<void(Sections&, uint32_t)> make;  // changes the empty sections of the version
  bool loads;
  // Found as part of a log entry, so a row can leave out the prefix and the closing newline; the
  // empty text skips the test.
  const char* reported;  // a report the load gives (or "")
  // Called only after a load that was expected to succeed, so rows with loads set to false can
  // carry nullptr here.
  std::function<void(const DAQStructure&)> check;
};

// Follows two pointers without a test, so it suits only rows whose first message has a signal; a
// message without signals has a null list.
const CANSignal& FirstSignal(const DAQStructure& d) { return *d.can_output_messages->signals; }

// The closures stored in the rows run after this function has returned, so what they need from its
// locals must be captured by value.
std::vector<Case> Cases() {
  using D = const DAQStructure&;
  std::vector<Case> cases;
  // Replaces the CAN output section with a single message. The inner lambda copies identifier,
  // flag and signals, because it runs long after this call has ended.
  const auto message = [](uint32_t identifier, uint8_t flag, std::vector<SignalFields> signals) {
    return [=](Sections& s, uint32_t v) {
      s.can_output = Bytes{};
      // From version 32 a count is followed by its complement, so the second word is written only
      // for those versions; a stray or missing word would shift everything behind it.
      s.can_output.count(1, v >= 32);
      daq_test::AppendMessage(s.can_output, v, identifier, flag, "ENGINE", signals);
    };
  };
  // Captures by reference, which holds because it is called only while the table is being built:
  // the changed signal is copied into the closure that message returns.
  const auto signal_with = [&](std::function<void(SignalFields&)> change) {
    SignalFields s;
    change(s);
    return message(0x100, 0, {s});
  };

  // ---- Section 1: CAN output --------------------------------------------------------------
  cases.push_back({"flag byte sets bit 31", 200, message(0x1FFFFFF, 1, {}), true, "0x81FFFFFF: ENGINE (0 signals)",
                   [](D d) { EXPECT_EQ(d.can_output_messages->identifier, 0x1FFFFFFu | kCANExtendedIdentifier); }});
  // From 233 the identifier carries bit 31 itself: 0x1FFFFFF with the bit is 0x81FFFFFF, the same
  // number that the flag byte produces for version 200 in the row above.
  cases.push_back({"no flag byte from 233", 233, message(0x1FFFFFF | kCANExtendedIdentifier, 0, {}), true, "", [](D d) {
                     EXPECT_EQ(d.can_output_messages->identifier, 0x1FFFFFFu | kCANExtendedIdentifier);
                     EXPECT_EQ(d.can_output_messages->max_interval, 50.0);
                   }});
  // No signals means a null list head, so the check reads the message itself and keeps away from
  // FirstSignal.
  cases.push_back({"a message without signals", 295, message(0x7FF, 0, {}), true, "0x7FF: ENGINE (0 signals)",
                   [](D d) { EXPECT_EQ(d.can_output_messages->signals, nullptr); }});
  // One version before the interval enters the message record: 123 reads 0.0, where the row for
  // 233 reads 50.0.
  cases.push_back({"no interval before 124", 123, message(0x10, 0, {}), true, "",
                   [](D d) { EXPECT_EQ(d.can_output_messages->max_interval, 0.0); }});
  // Selectors of this version have their own numbering and are translated on loading: a stored 25
  // becomes statistic 45. The other fields are checked along with it, since a field read with the
  // wrong width would shift those after it.
  cases.push_back(
      {"selector 25 of version 32", 32, signal_with([](SignalFields& s) { s.statistic = 25; }), true, "", [](D d) {
         const CANSignal& s = FirstSignal(d);
         EXPECT_EQ(s.statistic, 45);
         EXPECT_EQ(s.byte_order, 0);
         EXPECT_EQ(s.factor, 1.0f);
         EXPECT_STREQ(s.name, "SIG");
       }});
  // 41 lies just above the range named in the title and becomes -1; the load itself still
  // succeeds.
  cases.push_back({"selector above 40 of version 32", 32, signal_with([](SignalFields& s) { s.statistic = 41; }), true,
                   "", [](D d) { EXPECT_EQ(FirstSignal(d).statistic, -1); }});
  // The factor 0.5 differs from the 1.0 expected of version 32 above, so a loader that answers
  // with a fixed 1.0 fails here.
  cases.push_back({"byte order as bool32", 40, signal_with([](SignalFields& s) {
                     s.byte_order = 1;
                     s.factor = 0.5f;
                   }),
                   true, "", [](D d) {
                     EXPECT_EQ(FirstSignal(d).byte_order, 1);
                     EXPECT_EQ(FirstSignal(d).factor, 0.5f);
                   }});
  // Result types were numbered differently in this version, so 88 must arrive as 140 while the
  // source kind stays 2.
  cases.push_back({"type index of version 136", 136, signal_with([](SignalFields& s) {
                     s.kind = 2;
                     s.type_index = 88;
                   }),
                   true, "", [](D d) {
                     EXPECT_EQ(FirstSignal(d).source_kind, 2u);
                     EXPECT_EQ(FirstSignal(d).type_index, 140u);  // PUMPING_IMEP
                   }});
  // With no present type to translate to, the signal does not keep a wrong index: its kind goes
  // from 2 to 3 and its index to 0.
  cases.push_back({"an index without counterpart", 80, signal_with([](SignalFields& s) {
                     s.kind = 2;
                     s.type_index = 92;  // SPARK_TIMING
                     s.name = "SPARK";
                   }),
                   true, "", [](D d) {
                     EXPECT_EQ(FirstSignal(d).source_kind, 3u);
                     EXPECT_EQ(FirstSignal(d).type_index, 0u);
                   }});
  // Version 200 stores the type as text. The old short name is replaced first and the index is
  // then that of the new name, so both fields are checked, and the substitution must be logged.
  cases.push_back({"a short name of version 200", 200, signal_with([](SignalFields& s) {
                     s.kind = 2;
                     s.type_name = "PMAX";
                   }),
                   true, "LoadDAQConfig: Substituted MAX_PRESSURE for PMAX", [](D d) {
                     EXPECT_STREQ(FirstSignal(d).type_name, "MAX_PRESSURE");
                     EXPECT_EQ(FirstSignal(d).type_index, static_cast<uint32_t>(AnalysisType::MAX_PRESSURE));
                   }});
  // A name that cannot be translated ends as an empty text and is no reason to refuse the file.
  cases.push_back({"an unknown short name", 200, signal_with([](SignalFields& s) { s.type_name = "NOPE"; }), true, "",
                   [](D d) { EXPECT_STREQ(FirstSignal(d).type_name, ""); }});
  // The name now stored is already the present identifier, so no substitution is needed and the
  // index is looked up from it. The literal 130 pins the number as well as the name.
  cases.push_back({"the identifier from 289", 289, signal_with([](SignalFields& s) {
                     s.kind = 2;
                     s.type_name = "NET_IMEP";
                   }),
                   true, "", [](D d) { EXPECT_EQ(FirstSignal(d).type_index, 130u); }});
  // The opposite of the SPARK row: here kind 3 turns into kind 2, because the signal name GMEP3,
  // in spite of its trailing digit, is recognised as GROSS_IMEP.
  cases.push_back({"a parameter named like a result", 295, signal_with([](SignalFields& s) {
                     s.kind = 3;
                     s.name = "GMEP3";
                   }),
                   true, "+++ Signal GMEP3 determined analysis type as GROSS_IMEP", [](D d) {
                     EXPECT_EQ(FirstSignal(d).source_kind, 2u);
                     EXPECT_STREQ(FirstSignal(d).type_name, "GROSS_IMEP");
                   }});
  // -5 is brought to -1, the same value that a file without the field gets in the next row, so
  // readers have a single number for "no multiplexing".
  cases.push_back({"multiplex -5", 130, signal_with([](SignalFields& s) { s.multiplex = -5; }), true, "",
                   [](D d) { EXPECT_EQ(FirstSignal(d).multiplex_value, -1); }});
  cases.push_back({"no multiplex before 130", 129, signal_with([](SignalFields&) {}), true, "",
                   [](D d) { EXPECT_EQ(FirstSignal(d).multiplex_value, -1); }});
  // 64 is the largest number of signals accepted and 65, in the next row, the first refused. The
  // nodes are counted by walking the list, which also shows that it ends in null.
  cases.push_back({"64 signals", 295, message(0x1, 0, std::vector<SignalFields>(64)), true, "", [](D d) {
                     int n = 0;
                     for (const CANSignal* s = d.can_output_messages->signals; s != nullptr; s = s->next) ++n;
                     EXPECT_EQ(n, 64);
                   }});
  cases.push_back({"65 signals", 295, message(0x1, 0, std::vector<SignalFields>(65)), false,
                   "LoadDAQConfig: Number of CAN signals excessive", nullptr});
  // All 1001 messages really follow the count, so the refusal cannot be put down to a file that is
  // too short.
  cases.push_back({"1001 messages", 295,
                   [](Sections& s, uint32_t) {
                     s.can_output = Bytes{};
                     s.can_output.count(1001);
                     for (int i = 0; i < 1001; ++i) daq_test::AppendMessage(s.can_output, 295, i, 0, "M", {});
                   },
                   false, "LoadDAQConfig: Number of CAN messages excessive", nullptr});
  cases.push_back({"a wrong message complement", 295,
                   [](Sections& s, uint32_t) {
                     s.can_output = Bytes{};
                     // The count is repeated in the place of its complement, which must be caught
                     // before any message is read, since none follows.
                     s.can_output.u32(1).u32(1);
                   },
                   false, "LoadDAQConfig: Number of CAN messages inconsistent", nullptr});

  // ---- Section 2: VISION --------------------------------------------------------------------
  const auto vision = [](std::vector<VisionFields> channels) {
    // The channel list is copied into the closure, and the count is taken from it, so the count
    // and the records always agree in these rows.
    return [=](Sections& s, uint32_t v) {
      s.vision = Bytes{};
      s.vision.count(static_cast<uint32_t>(channels.size()), v >= 32);
      for (const auto& c : channels) daq_test::AppendVision(s.vision, v, c);
    };
  };
  // The same VisionFields{} gives segment 0 here and segment 2 in version 51 below, so the segment
  // is not taken from a file this old.
  cases.push_back({"VISION of version 42", 42, vision({VisionFields{}}), true, "Loading 1 VISION channels", [](D d) {
                     ASSERT_NE(d.vision_channels, nullptr);
                     EXPECT_EQ(d.vision_count, 1u);
                     EXPECT_EQ(d.vision_channels->segment, 0u);
                     EXPECT_EQ(d.vision_channels->variable_type, 20u);
                     EXPECT_STREQ(d.vision_channels->data_item, "Measurements.timing_demand");
                   }});
  // The segment is read from the second channel: if the first record were read with the wrong
  // length, everything in the second would be shifted.
  cases.push_back({"VISION of version 51", 51, vision({VisionFields{}, VisionFields{}}), true, "", [](D d) {
                     EXPECT_EQ(d.vision_channels->rate_code, 15u);
                     EXPECT_EQ(d.vision_channels->next->segment, 2u);
                   }});
  cases.push_back({"VISION of version 52", 52, vision({VisionFields{}}), true, "",
                   [](D d) { EXPECT_EQ(d.vision_channels->rate_code, 15u); }});
  cases.push_back({"VISION in fixed text", 40, vision({VisionFields{}}), true, "",
                   [](D d) { EXPECT_STREQ(d.vision_channels->device, "PCM"); }});
  // The text written has 1030 characters and 1023 are kept, which leaves room for the terminator.
  // The characters cut off must still be passed over, or the sections behind would be misread and
  // the load would fail.
  cases.push_back({"a data item of 1024 characters", 295,
                   vision({VisionFields{"A", "", "", "", std::string(1030, 'x'), 20, 15, 0}}), true, "",
                   [](D d) { EXPECT_EQ(std::string(d.vision_channels->data_item), std::string(1023, 'x')); }});
  // Together with the next row this fixes the limit: 1000 channels load, 1001 do not.
  cases.push_back({"1000 VISION channels", 295, vision(std::vector<VisionFields>(1000)), true, "",
                   [](D d) { EXPECT_EQ(d.vision_count, 1000u); }});
  cases.push_back({"1001 VISION channels", 295, vision(std::vector<VisionFields>(1001)), false,
                   "LoadDAQConfig: Number of VISION signals excessive", nullptr});

  // ---- Section 3: CAN input -----------------------------------------------------------------
  const auto can_input = [](uint32_t count, std::vector<CANInputFields> channels) {
    // The count is given apart from the channels, so that a row can announce records that do not
    // follow.
    return [=](Sections& s, uint32_t v) {
      s.can_input = Bytes{};
      s.can_input.count(count);
      // Files of 58 and 59 hold the count but no channel records, so nothing more is written for
      // them.
      if (v >= 60)
        for (const auto& c : channels) daq_test::AppendCANInput(s.can_input, v, c);
    };
  };
  // The section is not in the file at all, so the list must be null and the count 0, and the
  // low-speed counts behind it must still be read from the right place.
  cases.push_back({"no CAN input before 58", 57, [](Sections&, uint32_t) {}, true, "",
                   [](D d) {
                     EXPECT_EQ(d.can_input_channels, nullptr);
                     EXPECT_EQ(d.can_input_count, 0u);
                     EXPECT_EQ(d.ls_input_count, 0u);
                     EXPECT_EQ(d.ls_output_count, 0u);
                   }});
  // The count survives although there is no list: after such a load the count is 3 and the pointer
  // null, so code must follow the list and not the count.
  cases.push_back({"a count without channels", 59, can_input(3, {}), true, "Loaded CAN Input OK (3/13)", [](D d) {
                     EXPECT_EQ(d.can_input_channels, nullptr);
                     EXPECT_EQ(d.can_input_count, 3u);
                   }});
  // One version before the multiplexer is stored, its fields get fixed values: length 0, data type
  // 3 and byte order 1. The multiplex value is -1, as for CAN output.
  cases.push_back({"CAN input of version 129", 129, can_input(1, {CANInputFields{}}), true, "", [](D d) {
                     const CANInputChannel& c = *d.can_input_channels;
                     EXPECT_EQ(c.signal.multiplex_value, -1);
                     EXPECT_EQ(c.message.multiplexer.length, 0u);
                     EXPECT_EQ(c.message.multiplexer.data_type, 3u);
                     EXPECT_EQ(c.message.multiplexer.byte_order, 1);
                     EXPECT_EQ(c.segment, 1u);
                     EXPECT_EQ(c.signal.data_type, 4u);
                     EXPECT_EQ(c.signal.source_data_type, 1u);
                     EXPECT_EQ(c.signal.type_index, 0u);
                   }});
  // A channel with every multiplexer field set, used in front of a plain one. Its identifier comes
  // with flag 1, so 0x18FEF100 is expected back with bit 31, as 0x98FEF100.
  CANInputFields multiplexed;
  multiplexed.mux_length = 4;
  multiplexed.mux_start = 60;
  multiplexed.mux_name = "MUX";
  multiplexed.identifier = 0x18FEF100;
  multiplexed.flag = 1;
  // The second channel must come out with length 0, not with the 4 of the first, and its name
  // shows that the longer first record was read to its exact end.
  cases.push_back(
      {"a multiplexer and then none", 130, can_input(2, {multiplexed, CANInputFields{}}), true, "", [](D d) {
         const CANInputChannel& c = *d.can_input_channels;
         EXPECT_EQ(c.message.multiplexer.length, 4u);
         EXPECT_EQ(c.message.multiplexer.start_bit, 60u);
         EXPECT_STREQ(c.message.multiplexer.name, "MUX");
         EXPECT_EQ(c.message.identifier, 0x18FEF100u | kCANExtendedIdentifier);
         EXPECT_EQ(c.next->message.multiplexer.length, 0u);
         EXPECT_STREQ(c.next->name, "LAMBDA");
       }});
  // The same channel has segment 1 in the row for version 129; 121 does not store it, which gives
  // 0.
  cases.push_back({"no segment before 122", 121, can_input(1, {CANInputFields{}}), true, "",
                   [](D d) { EXPECT_EQ(d.can_input_channels->segment, 0u); }});
  // No channel follows the count, yet the report is about the number and not about a truncated
  // file: the limit has to be tested before the first record is read.
  cases.push_back({"1001 CAN input channels", 295, can_input(1001, {}), false,
                   "LoadDAQConfig: Number of CAN channels excessive", nullptr});

  // ---- Section 4: low-speed channels, AK, statistic names ------------------------------------
  const auto low_speed = [](std::vector<LowSpeedFields> inputs, std::vector<LowSpeedFields> outputs,
                            uint8_t ak_flag = 0, uint32_t ak_id = 2032) {
    // The whole section is rebuilt for every row, because the AK settings and the statistic names
    // stand behind the channels in the same section.
    return
        [=](Sections& s, uint32_t v) { s.low_speed = daq_test::LowSpeedSection(v, inputs, outputs, ak_flag, ak_id); };
  };
  LowSpeedFields linear;
  linear.coefficients = {0.1f, 2.5f};
  // Before 105 a channel holds exactly two coefficients, and the count of 2 has to be supplied by
  // the loader. The second physical channel is empty.
  cases.push_back({"two coefficients before 105", 104, low_speed({linear}, {}), true, "", [](D d) {
                     const LSChannel& c = *d.ls_input_channels;
                     EXPECT_EQ(c.coefficient_count, 2u);
                     EXPECT_EQ(c.coefficients[0], 0.1f);
                     EXPECT_EQ(c.coefficients[1], 2.5f);
                     EXPECT_STREQ(c.physical_channel2, "");
                   }});
  LowSpeedFields many;
  many.coefficients = std::vector<float>(12, 1.5f);
  // Of twelve stored coefficients ten are kept. The last two must still be read past, which the
  // name of the second channel proves.
  cases.push_back({"twelve coefficients", 295, low_speed({many, LowSpeedFields{}}, {}), true, "", [](D d) {
                     EXPECT_EQ(d.ls_input_channels->coefficient_count, 10u);
                     EXPECT_STREQ(d.ls_input_channels->next->name, "TOIL");
                   }});
  LowSpeedFields thermocouple;
  thermocouple.input_kind = 3;
  thermocouple.range = 7;
  // Up to 107 a thermocouple range is translated, 7 becoming 10143; from 108, in the next row, the
  // stored 7 is taken as it is.
  cases.push_back({"thermocouple of version 107", 107, low_speed({thermocouple}, {}), true, "",
                   [](D d) { EXPECT_EQ(d.ls_input_channels->range, 10143u); }});
  cases.push_back({"thermocouple of version 108", 108, low_speed({thermocouple}, {}), true, "",
                   [](D d) { EXPECT_EQ(d.ls_input_channels->range, 7u); }});
  LowSpeedFields frequency;
  frequency.input_kind = 5;
  // The same fields go in as input and as output, but only the input kind is translated from 5 to
  // 4; the output keeps its 5.
  cases.push_back({"frequency kind of version 115", 115, low_speed({frequency}, {frequency}), true, "", [](D d) {
                     EXPECT_EQ(d.ls_input_channels->input_kind, 4u);
                     EXPECT_EQ(d.ls_output_channels->input_kind, 5u);
                   }});
  cases.push_back({"frequency kind of version 116", 116, low_speed({frequency}, {}), true, "",
                   [](D d) { EXPECT_EQ(d.ls_input_channels->input_kind, 5u); }});
  // One set of fields on both sides gives segment 2 for the input and 0 for the output, so at this
  // version the two kinds of channel follow different rules.
  cases.push_back(
      {"input and output of version 109", 109, low_speed({LowSpeedFields{}}, {LowSpeedFields{}}), true, "", [](D d) {
         EXPECT_EQ(d.ls_input_channels->segment, 2u);
         EXPECT_EQ(d.ls_output_channels->input_kind, 1u);
         EXPECT_EQ(d.ls_output_channels->segment, 0u);
         EXPECT_EQ(d.ls_output_channels->digital.set_high, 2.0f);
         EXPECT_EQ(d.ls_output_channels->digital.filter, 1.0f);
         EXPECT_EQ(d.ls_output_channels->source_kind, 0u);
       }});
  // Neither the kind nor the segment is in the file yet, so the loader has to supply 1 and 0.
  cases.push_back({"no input kind before 102", 101, low_speed({LowSpeedFields{}}, {}), true, "", [](D d) {
                     EXPECT_EQ(d.ls_input_channels->input_kind, 1u);
                     EXPECT_EQ(d.ls_input_channels->segment, 0u);
                   }});
  cases.push_back({"digital settings of version 127", 127, low_speed({LowSpeedFields{}}, {}), true, "", [](D d) {
                     EXPECT_EQ(d.ls_input_channels->digital.type, 1);
                     EXPECT_EQ(d.ls_input_channels->digital.invert, 1);
                     EXPECT_EQ(d.ls_input_channels->digital.filter, 1.0f);
                   }});
  // Version 109 above gives source kind 0 for the same output, so the source, its type and the
  // statistic must come from the file here.
  cases.push_back({"an output's source from 218", 218, low_speed({}, {LowSpeedFields{}}), true, "", [](D d) {
                     const LSChannel& c = *d.ls_output_channels;
                     EXPECT_EQ(c.source_kind, 2u);
                     EXPECT_STREQ(c.source_channel_name, "CYLPR1");
                     EXPECT_STREQ(c.type_name, "MAX_PRESSURE");
                     EXPECT_EQ(c.statistic, 21);
                     EXPECT_EQ(c.filter.filtered, 0);
                   }});
  // The flag is a yes or no: 1 gives protocol 5, and 0 in the next row gives protocol 1. The
  // identifier 0x700 differs from the usual 2032, so it must have been read.
  cases.push_back({"the AK flag of version 150", 150, low_speed({}, {}, 1, 0x700), true, "", [](D d) {
                     EXPECT_EQ(d.ak_protocol, 5);
                     EXPECT_EQ(d.ak_can_id, 0x700u);
                   }});
  cases.push_back({"no AK flag", 150, low_speed({}, {}, 0), true, "", [](D d) { EXPECT_EQ(d.ak_protocol, 1); }});
  cases.push_back({"no AK identifier before 83", 82, low_speed({}, {}), true, "", [](D d) {
                     EXPECT_EQ(d.ak_can_id, 2032u);
                     EXPECT_EQ(d.ak_protocol, 1);
                   }});
  // Only ten names are stored, indices 0 to 9, so index 10 has to be filled with DIFF by the
  // loader.
  cases.push_back({"ten statistic names of version 271", 271, low_speed({}, {}), true, "",
                   [](D d) { EXPECT_STREQ(d.stats_names[10], "DIFF"); }});
  // Built by hand, because low_speed takes no statistic name. The name DELTA1 fills all six bytes
  // of its field, so its last character gives way to the terminator.
  cases.push_back({"an eleventh name from 272", 272,
                   [](Sections& s, uint32_t v) {
                     s.low_speed = Bytes{};
                     s.low_speed.count(0).count(0);
                     daq_test::AppendAKAndNames(s.low_speed, v, 0, 2032, "DELTA1");
                   },
                   true, "",
                   [](D d) {
                     EXPECT_STREQ(d.stats_names[10], "DELTA");  // the sixth byte is the terminator
                     EXPECT_STREQ(d.stats_names[4], "SD");
                   }});
  cases.push_back({"1001 low-speed inputs", 295, low_speed(std::vector<LowSpeedFields>(1001), {}), false,
                   "LoadDAQConfig: Number of LS input channels excessive", nullptr});
  // The limit in the row above holds for inputs; the same number of outputs loads, and the count
  // is kept in full.
  cases.push_back({"1001 low-speed outputs", 295, low_speed({}, std::vector<LowSpeedFields>(1001)), true, "",
                   [](D d) { EXPECT_EQ(d.ls_output_count, 1001u); }});
  cases.push_back({"a wrong output complement", 295,
                   [](Sections& s, uint32_t v) {
                     s.low_speed = Bytes{};
                     // The input count is right and only the output count has a wrong complement,
                     // so the report must name the outputs.
                     s.low_speed.count(0).u32(2).u32(2);
                     daq_test::AppendAKAndNames(s.low_speed, v);
                   },
                   false, "LoadDAQConfig: Number of LS output channels inconsistent", nullptr});
  return cases;
}

class SectionLayouts : public daq_test::DaqFileTest {};

// The table runs in a single test. A load with the wrong outcome ends the test at once, whereas a
// wrong field is reported and the next row still runs.
TEST_F(SectionLayouts, EachVersionReadsItsOwnLayout) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(std::string(c.what) + ", version " + std::to_string(c.version));
    // The record is shared by all rows, so it is reset first; otherwise a value left by the row
    // before could satisfy a check.
    ResetDAQConfig(&daq(), 0, "");
    Sections sections = daq_test::EmptySections(c.version);
    c.make(sections, c.version);
    Bytes bytes = daq_test::File(c.version, sections);
    // Files from version 39 on end with a trailer, older ones with their last section.
    if (c.version >= 39) bytes.trailer();
    // Cleared right before the load, so that a report can only come from this row.
    capture_.Clear();
    ASSERT_EQ(Load(bytes), c.loads);
    if (c.reported[0] != '\0') {
      EXPECT_TRUE(capture_.Contains(c.reported));
    }
    if (c.loads && c.check) c.check(daq());
  }
}

// The count promises two channels and one follows. The three versions have records of different
// lengths, and each must end in a report instead of a half-read configuration that passes for a
// good one.
TEST_F(SectionLayouts, ASectionThatEndsEarlyIsATruncatedFile) {
  for (uint32_t version : {60u, 130u, 295u}) {
    Sections sections = daq_test::EmptySections(version);
    sections.can_input = Bytes{};
    sections.can_input.count(2);
    daq_test::AppendCANInput(sections.can_input, version, CANInputFields{});
    capture_.Clear();
    EXPECT_FALSE(Load(daq_test::File(version, sections).trailer()));
    // The whole list is compared, so a failed load must show exactly one message box.
    EXPECT_EQ(BoxMessages(), std::vector<std::string>{"DAQ configuration file is truncated"});
  }
  // A counted text longer than the file.
  Sections sections = daq_test::EmptySections(295);
  sections.vision = Bytes{};
  // A text length of nearly 2 GB in a very small file: the length has to be held against what is
  // left of the file before it is used.
  sections.vision.count(1).u32(0x7FFFFFF0);
  EXPECT_FALSE(Load(daq_test::File(295, sections).trailer()));
}

// Only the entries with " OK (" are collected, so other log lines may come and go, but the
// thirteen sections must be logged once each and in file order.
TEST_F(SectionLayouts, SectionsAreLoggedInOrder) {
  ASSERT_TRUE(Load(daq_test::File(295).trailer()));
  std::vector<std::string> loaded;
  for (const std::string& entry : capture_.Entries())
    if (entry.find(" OK (") != std::string::npos) loaded.push_back(entry);
  // The entries are compared whole, closing newline included, so a change to the wording of a log
  // line has to be repeated here.
  EXPECT_EQ(loaded,
            (std::vector<std::string>{
                "LoadDAQConfig: Loaded CAN Ouput OK (1/13)\n", "LoadDAQConfig: Loaded VISION OK (2/13)\n",
                "LoadDAQConfig: Loaded CAN Input OK (3/13)\n", "LoadDAQConfig: Loaded Stats Info OK (4/13)\n",
                "LoadDAQConfig: Loaded DAQ OK (5/13)\n", "LoadDAQConfig: Loaded LS Log Config OK (6/13)\n",
                "LoadDAQConfig: Loaded Channel Info OK (7/13)\n", "LoadDAQConfig: Loaded Analysis Config OK (8/13)\n",
                "LoadDAQConfig: Loaded Simulator Config OK (9/13)\n", "LoadDAQConfig: Loaded Alarms OK (10/13)\n",
                "LoadDAQConfig: Loaded Remote Logging Channels OK (11/13)\n",
                "LoadDAQConfig: Loaded DAQ Backup Database OK (12/13)\n",
                "LoadDAQConfig: Loaded Batch Process OK (13/13)\n"}));
  // Version 57 has no CAN input section. Its line is missing, but the numbering does not close up:
  // the next section is still 4 of 13.
  capture_.Clear();
  ASSERT_TRUE(Load(daq_test::File(57).trailer()));
  EXPECT_FALSE(capture_.Contains("Loaded CAN Input OK"));
  EXPECT_TRUE(capture_.Contains("Loaded Stats Info OK (4/13)"));
}

}  // namespace
