// The .daq file's simulator, alarm, remote logging, device backup and batch sections: files of
// the versions whose layouts differ, made by the independent writer of tests/daq/data, read
// into the record (one table of cases); what the program writes for them; and the whole file
// saved and loaded again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "daq/app_options_link.h"
#include "daq/batch_templates.h"
#include "daq/daq_file.h"
#include "daq/records.h"
#include "daq_file_fixture.h"
#include "layout_cases.h"
#include "diagram/plot_list.h"
#include "first_sections_fill.h"
#include "settings_fill.h"
#include "stored_config_equal.h"

namespace {

using daq_test::DaqFileTest;
using daq_test::Fields;
using kordal::daq::kDAQFileVersion;

using D = const DAQStructure&;

using Case = daq_test::LayoutCase;
using daq_test::Merge;

// Walks the list to its null end; an empty list gives 0.
int Count(const AlarmTrigger* t) {
  int n = 0;
  for (; t != nullptr; t = t->next) ++n;
  return n;
}

int Count(const AlarmDefinition* a) {
  int n = 0;
  for (; a != nullptr; a = a->next) ++n;
  return n;
}

// Looks an alarm up by its number, so that a check does not depend on the order of the list. The
// number must exist: the expectation records a missing one, but the reference returned needs a
// node behind it.
const AlarmDefinition& AlarmNumber(D d, int32_t number) {
  const AlarmDefinition* a = d.alarms;
  while (a != nullptr && a->number != number) a = a->next;
  EXPECT_NE(a, nullptr) << number;
  return *a;
}

// One trigger and one alarm of a file from version 154.
Fields OneAlarm(Fields more = {}) {
  // The smallest file content with one complete trigger and one complete alarm. Keys are the names
  // the Python writer uses, with list entries addressed by index, as in alarms.0.number.
  Fields f{{"triggers.count", "1"},         {"triggers.0.channel_name", "CYL1"},
           {"triggers.0.result_name", "X"}, {"alarms.count", "1"},
           {"alarms.0.number", "4"},        {"alarms.0.message", "Too hot"}};
  // Extra fields are given without their prefix and land on the alarm: identifier becomes
  // alarms.0.identifier. An extra with the name of a preset field replaces it.
  for (const auto& [name, value] : more) f["alarms.0." + name] = value;
  return f;
}

// `count` backup devices of a file from version 186.
Fields Devices(int count, Fields more = {}) {
  // The count and the named entries are produced together, so the two agree for whatever number a
  // case asks for.
  Fields f{{"backup.count", std::to_string(count)}};
  // Names start at 1 while indexes start at 0: entry 0 is Dev1.
  for (int i = 0; i < count; ++i) f["backup." + std::to_string(i) + ".name"] = "Dev" + std::to_string(i + 1);
  // The extras go to the first device only, so they need a count of at least one.
  for (const auto& [name, value] : more) f["backup.0." + name] = value;
  return f;
}

// Builds the table of cases. An entry gives, in order, a label, the file version, the fields that
// differ from the writer's defaults, whether the load succeeds, a text expected among the messages
// (empty for none), a step that prepares the record before the load, and a check of the record
// after it. Cases come in pairs around a version where the layout changes, so when a limit moves
// both neighbours need a look. A refused file has no check.
std::vector<Case> Cases() {
  std::vector<Case> cases;
  // For cases in which the record's earlier content does not matter.
  const auto none = [](DAQStructure&) {};

  // ---- Section 9: simulator -----------------------------------------------------------------
  cases.push_back({"time resolution of version 49",
                   49,
                   {},
                   true,
                   "",
                   [](DAQStructure& d) { d.time_resolution = 0.5; },
                   [](D d) { EXPECT_EQ(d.time_resolution, 1e-5); }});
  // The file holds seconds and the record a value 1000 times as large, so 2e-05 becomes 0.02. The
  // comparison allows for the rounding of that multiplication.
  cases.push_back({"time resolution in seconds", 50, {{"time_resolution", "2e-05"}}, true, "", none, [](D d) {
                     EXPECT_DOUBLE_EQ(d.time_resolution, 0.02);
                   }});
  // This version stores the two resolutions but not the simulator's device or speed. The
  // preparation puts in other values, which shows that the load sets those fields to their
  // defaults and does not merely leave them alone.
  cases.push_back({"simulator of version 53",
                   53,
                   {{"encoder_resolution", "720"}, {"minimum_resolution", "3600"}},
                   true,
                   "",
                   [](DAQStructure& d) {
                     // These stand for settings left from an earlier configuration, which must not
                     // leak into the one being loaded.
                     std::strcpy(d.sim_device, "Old");
                     d.sim_speed = 10.0f;
                   },
                   [](D d) {
                     EXPECT_STREQ(d.sim_device, "Dev1");
                     EXPECT_EQ(d.sim_speed, 1000.0f);
                     EXPECT_EQ(d.sim_trigger, 1);
                     EXPECT_EQ(d.sim_encoder_resolution, 720u);
                     EXPECT_EQ(d.minimum_resolution, 3600u);
                   }});
  // The trigger offset is already taken from a file of this version; without the field the default
  // of 90 would appear.
  cases.push_back(
      {"simulator trigger offset of version 66", 66, {{"trigger_tdc_offset", "33.0"}}, true, "", none, [](D d) {
         EXPECT_EQ(d.sim_trigger_offset, 33.0f);
       }});
  cases.push_back({"filters before 84",
                   83,
                   {},
                   true,
                   "",
                   [](DAQStructure& d) { d.crank_glitch_filter = 1.0f; },
                   [](D d) {
                     // The filter was set to 1 before the load, so 20 can only come from the load
                     // itself.
                     EXPECT_EQ(d.crank_glitch_filter, 20.0f);
                     EXPECT_EQ(d.cam_plausibility_filter, 0.0f);
                     EXPECT_EQ(d.sim_encoder_type, 1);
                     EXPECT_EQ(d.sim_strokes, 4);
                   }});
  // A file of this version holds offsets for four of the twelve channels. Those come from the
  // file, and the other eight offsets and all twelve types are filled with defaults.
  cases.push_back({"four channel offsets of version 211",
                   211,
                   {{"sim_channel_tdc_offset.0", "10.0"}, {"sim_channel_tdc_offset.3", "13.0"}},
                   true,
                   "",
                   [](DAQStructure& d) {
                     // The value 7 occurs in neither the file nor the defaults, so an entry the
                     // load skips is easy to recognise.
                     for (float& f : d.sim_channel_tdc_offset) f = 7.0f;
                     for (uint32_t& t : d.sim_channel_type) t = 7;
                   },
                   [](D d) {
                     EXPECT_EQ(d.sim_channel_tdc_offset[0], 10.0f);
                     EXPECT_EQ(d.sim_channel_tdc_offset[3], 13.0f);
                     // Offsets of channels 4 to 11, hence the index 4 + i below: channel 5 gets
                     // 540 and channel 8 gets 0.
                     const float offsets[] = {0.0f, 540.0f, 180.0f, 360.0f, 0.0f, 0.0f, 0.0f, 0.0f};
                     for (int i = 0; i < 8; ++i) EXPECT_EQ(d.sim_channel_tdc_offset[4 + i], offsets[i]) << i;
                     const uint32_t types[] = {2, 2, 2, 2, 16, 16, 16, 16, 15, 15, 1001, 1002};
                     for (int i = 0; i < 12; ++i) EXPECT_EQ(d.sim_channel_type[i], types[i]) << i;
                   }});
  // Ten channels are stored here. Index 9 is the last one taken from the file, and index 10
  // already shows its default type.
  cases.push_back({"ten channels of version 228",
                   228,
                   {{"sim_channel_type.9", "40"}, {"sim_channel_tdc_offset.9", "90.0"}, {"sim_missing_teeth", "2"}},
                   true,
                   "",
                   none,
                   [](D d) {
                     EXPECT_EQ(d.sim_channel_type[9], 40u);
                     EXPECT_EQ(d.sim_channel_type[10], 1001u);
                     EXPECT_EQ(d.sim_channel_tdc_offset[9], 90.0f);
                     EXPECT_EQ(d.sim_missing_teeth, 2u);
                   }});
  // One version later the table has all twelve entries, so index 11 now follows the file.
  cases.push_back({"twelve channels of version 229", 229, {{"sim_channel_type.11", "41"}}, true, "", none, [](D d) {
                     EXPECT_EQ(d.sim_channel_type[11], 41u);
                   }});
  // In this version the noise is a byte with a coded meaning and not an amount: 1 becomes 10 in
  // the record.
  cases.push_back({"noise byte 1 of version 224", 224, {{"sim_tooth_noise", "1"}}, true, "", none, [](D d) {
                     EXPECT_EQ(d.sim_tooth_noise, 10);
                   }});
  // Any reading of the byte as a plain number would give 2 here; the load gives 0.
  cases.push_back({"noise byte 2 of version 224",
                   224,
                   {{"sim_tooth_noise", "2"}, {"sim_tooth_ratio", "0.25"}},
                   true,
                   "",
                   none,
                   [](D d) {
                     EXPECT_EQ(d.sim_tooth_noise, 0);
                     EXPECT_EQ(d.sim_tooth_ratio, 0.25f);
                   }});
  // From this version the stored number is the amount itself and passes through unchanged.
  cases.push_back({"noise word of version 225", 225, {{"sim_tooth_noise", "7"}}, true, "", none, [](D d) {
                     EXPECT_EQ(d.sim_tooth_noise, 7);
                   }});
  // The first of the two versions around the change from a spare word to a device name.
  cases.push_back({"device of version 220", 220, {{"sim_device", "Dev7"}}, true, "", none, [](D d) {
                     EXPECT_STREQ(d.sim_device, "Dev7");
                   }});
  // Here the simulator section has a spare word in place of a device name. Its value is dropped,
  // so the device is the default even with a 1 stored, while the speed from the file still arrives
  // as 1500.
  cases.push_back(
      {"spare word of version 219", 219, {{"simulator.spare", "1"}, {"sim_speed", "1500.0"}}, true, "", none, [](D d) {
         EXPECT_STREQ(d.sim_device, "Dev1");
         EXPECT_EQ(d.sim_speed, 1500.0f);
       }});
  cases.push_back({"gains of version 239",
                   239,
                   {},
                   true,
                   "",
                   [](DAQStructure& d) {
                     // Differs from the default of 10, so the check proves that the load writes
                     // the gains of a file that stores none.
                     for (double& g : d.sim_channel_gain) g = 1.0;
                   },
                   [](D d) {
                     const double offsets[] = {-1.0, -0.5, 0.5, 1.0};
                     for (int i = 0; i < 4; ++i) {
                       EXPECT_EQ(d.sim_channel_gain[i], 10.0);
                       EXPECT_EQ(d.sim_channel_offset[i], offsets[i]);
                     }
                   }});
  // Gains and offsets are stored from here on. Two different indexes are used so that an exchange
  // of the two arrays would be noticed.
  cases.push_back({"gains of version 240",
                   240,
                   {{"sim_channel_gain.2", "3.5"}, {"sim_channel_offset.3", "-2.0"}},
                   true,
                   "",
                   none,
                   [](D d) {
                     EXPECT_EQ(d.sim_channel_gain[2], 3.5);
                     EXPECT_EQ(d.sim_channel_offset[3], -2.0);
                   }});

  // ---- Section 10: alarms and triggers ------------------------------------------------------
  const auto with_alarms = [](DAQStructure& d) {
    // One trigger and one alarm from before the load. Their absence afterwards proves that the old
    // lists are replaced and not extended.
    daq_test::AddTrigger(d, "OLD", 1);
    daq_test::AddStoredAlarm(d, 1, false);
  };
  // A file too old for alarms still empties both lists, so alarms of the previous configuration do
  // not stay active under a new one.
  cases.push_back({"no alarms in 150", 150, {}, true, "", with_alarms, [](D d) {
                     EXPECT_EQ(d.triggers, nullptr);
                     EXPECT_EQ(d.alarms, nullptr);
                   }});
  // The second old alarm has a multiplexer and coefficients, which give its record parts of
  // variable length. The load has to step over them correctly to reach the sections behind.
  const Fields four_cylinders{
      {"ai_count", "4"},         {"clock_channel", "/Dev3/PFI8"},   {"clock_device_serial", "77"},
      {"old_alarms.count", "2"}, {"old_alarms.1.multiplexer", "4"}, {"old_alarms.1.coefficients", "3"}};
  // Versions 151 to 153 hold alarms in an older form, which the load turns into a fixed set of six
  // alarms with 24 triggers. That makes four triggers for an alarm, matching the four analogue
  // channels of the file.
  for (uint32_t version : {151u, 152u, 153u}) {
    cases.push_back({"old alarms", version, four_cylinders, true, "Loaded Alarms OK (10/13)", with_alarms, [](D d) {
                       EXPECT_EQ(Count(d.triggers), 24);
                       EXPECT_EQ(Count(d.alarms), 6);
                       EXPECT_STREQ(d.triggers->channel_name, "CYLP1");
                       EXPECT_STREQ(d.triggers->result_name, "MAX_PRESSURE");
                       EXPECT_EQ(d.triggers->value, 120.0f);
                       // Found by number; this alarm shows how the digital output is derived. Its
                       // line is PFI0 on the device named in the clock channel, so /Dev3/PFI8
                       // leads to /Dev3/PFI0, and the serial number 77 comes from the clock device
                       // as well.
                       const AlarmDefinition& failure = AlarmNumber(d, 2);
                       EXPECT_EQ(failure.flags, 27u);
                       EXPECT_EQ(failure.clear_alarm, 1);
                       EXPECT_EQ(failure.message, "FAILURE: Pmax greater than 130 bar");
                       EXPECT_STREQ(failure.digital_output.physical_channel, "/Dev3/PFI0");
                       EXPECT_EQ(failure.digital_output.device_serial, 77u);
                       // Not all of the alarms drive an output: this one has an empty channel
                       // name.
                       EXPECT_STREQ(AlarmNumber(d, 1).digital_output.physical_channel, "");
                       // This alarm needs its condition in 3 cycles out of a window of 10.
                       EXPECT_EQ(AlarmNumber(d, 6).required_cycles, 3u);
                       EXPECT_EQ(AlarmNumber(d, 6).window_cycles, 10u);
                     }});
  }
  // With no analogue channels there is nothing for the converted alarms to watch, so none are
  // made, even though the file counts one.
  cases.push_back(
      {"old alarms without analogue channels", 152, {{"old_alarms.count", "1"}}, true, "", with_alarms, [](D d) {
         EXPECT_EQ(d.triggers, nullptr);
         EXPECT_EQ(d.alarms, nullptr);
       }});
  // A name ending in a tilde overrides the complement stored after a count. 5 is not the
  // complement of the count, so the load refuses the file.
  cases.push_back({"a wrong old alarm complement",
                   152,
                   {{"old_alarms.count~", "5"}},
                   false,
                   "LoadDAQConfig: Number of alarms inconsistent",
                   none,
                   nullptr});
  // Versions 232 and 233 store the extended-identifier flag differently, but both must lead to the
  // same record: identifier 0x123 with bit 31 set.
  cases.push_back({"a flag byte of version 232", 232, OneAlarm({{"identifier", std::to_string(0x80000123u)}}), true, "",
                   none, [](D d) { EXPECT_EQ(d.alarms->can_message.identifier, 0x80000123u); }});
  cases.push_back({"bit 31 from version 233", 233, OneAlarm({{"identifier", std::to_string(0x80000123u)}}), true, "",
                   none, [](D d) { EXPECT_EQ(d.alarms->can_message.identifier, 0x80000123u); }});
  // Only the identifier is given beyond the minimum, so most of the checks concern what the load
  // fills in for an alarm without details. 291 is 0x123 with the flag clear.
  cases.push_back({"an alarm of version 154", 154, OneAlarm({{"identifier", "291"}}), true, "", none, [](D d) {
                     const AlarmDefinition& a = *d.alarms;
                     EXPECT_EQ(a.number, 4);
                     EXPECT_EQ(a.message, "Too hot");
                     EXPECT_EQ(a.can_message.identifier, 291u);
                     // States are starting values and not a carried-over alarm condition; the
                     // alarm is also not armed after a load.
                     EXPECT_EQ(a.state, 1u);
                     EXPECT_EQ(a.digital_state, 1u);
                     EXPECT_EQ(a.armed, 0);
                     // The message has exactly one signal even when the file says nothing about
                     // it, and the lines below rely on that node.
                     ASSERT_NE(a.can_message.signals, nullptr);
                     EXPECT_EQ(a.can_message.signals->next, nullptr);
                     EXPECT_EQ(a.can_message.multiplexer.length, 0u);
                     EXPECT_EQ(a.can_message.multiplexer.data_type, 1u);
                     EXPECT_EQ(a.can_message.multiplexer.source_data_type, 3u);
                     EXPECT_EQ(a.digital_output.digital.type, DIGITAL_AUTO);
                     EXPECT_EQ(a.digital_output.digital.set_high, 2.0f);
                     EXPECT_EQ(a.digital_output.filter.upper_frequency, 0.0f);
                     EXPECT_EQ(a.digital_output.coefficient_count, 2u);
                     EXPECT_STREQ(d.triggers->channel_name, "CYL1");
                     EXPECT_EQ(d.triggers->band_mode, 1u);
                     EXPECT_EQ(d.triggers->reserved, 1u);
                   }});
  // Multiplexer and signal are separate records of one message, so both names are checked to show
  // that neither is written over the other.
  cases.push_back({"a multiplexer", kDAQFileVersion,
                   OneAlarm({{"multiplexer.length", "4"},
                             {"multiplexer.start_bit", "60"},
                             {"multiplexer.name", "MUX"},
                             {"message_name", "ALARMS"},
                             {"signal.name", "ALARM1"}}),
                   true, "", none, [](D d) {
                     const CANOutputMessage& m = d.alarms->can_message;
                     EXPECT_EQ(m.multiplexer.length, 4u);
                     EXPECT_EQ(m.multiplexer.start_bit, 60u);
                     EXPECT_STREQ(m.multiplexer.name, "MUX");
                     // -1 marks the multiplexer itself as not being selected by a multiplex value.
                     EXPECT_EQ(m.multiplexer.multiplex_value, -1);
                     EXPECT_STREQ(m.name, "ALARMS");
                     EXPECT_STREQ(m.signals->name, "ALARM1");
                   }});
  // The record keeps at most ten coefficients. The file has twelve, so the first ten are stored
  // and the last two are read and dropped; they must still be consumed, because later sections
  // follow them.
  cases.push_back({"twelve coefficients", kDAQFileVersion,
                   OneAlarm({{"output.coefficients", "1 2 3 4 5 6 7 8 9 10 11 12"}, {"output.name", "HORN"}}), true, "",
                   none, [](D d) {
                     const LSChannel& o = d.alarms->digital_output;
                     EXPECT_EQ(o.coefficient_count, 10u);
                     EXPECT_EQ(o.coefficients[9], 10.0f);
                     EXPECT_STREQ(o.name, "HORN");
                   }});
  // A count is compared with what is left of the file before it is believed. Otherwise 100000
  // coefficients would be read from beyond its end.
  cases.push_back({"coefficients the file cannot hold", kDAQFileVersion,
                   OneAlarm({{"output.coefficient_count", "100000"}}), false, "DAQ configuration file is truncated",
                   none, nullptr});
  // The complement is left consistent with the count, so the refusal comes from the missing data,
  // as the different message shows.
  cases.push_back({"triggers the file cannot hold",
                   kDAQFileVersion,
                   {{"triggers.count", "70000"}, {"triggers.count@", "0"}},
                   false,
                   "DAQ configuration file is truncated",
                   none,
                   nullptr});
  // The same limit applies to the older alarm form, which has its own reading path.
  cases.push_back({"old alarms the file cannot hold",
                   152,
                   {{"old_alarms.count", "70000"}, {"old_alarms.count@", "0"}},
                   false,
                   "DAQ configuration file is truncated",
                   none,
                   nullptr});
  cases.push_back({"alarms the file cannot hold",
                   kDAQFileVersion,
                   {{"alarms.count", "50000"}, {"alarms.count@", "0"}},
                   false,
                   "DAQ configuration file is truncated",
                   none,
                   nullptr});
  // The count is 1, whose complement is 0xFFFFFFFE; a stored 0 therefore contradicts it. Merge
  // lays the wrong value over an otherwise valid file.
  cases.push_back({"a wrong trigger complement", kDAQFileVersion, Merge(OneAlarm(), {{"triggers.count~", "0"}}), false,
                   "LoadDAQConfig: Number of triggers inconsistent", none, nullptr});
  // The triggers before it are valid, so the load gets as far as the alarm count and names that in
  // its message.
  cases.push_back({"a wrong alarm complement", kDAQFileVersion, Merge(OneAlarm(), {{"alarms.count~", "0"}}), false,
                   "LoadDAQConfig: Number of alarms inconsistent", none, nullptr});

  // ---- Section 11: remote logging channels --------------------------------------------------
  cases.push_back({"protocol of version 163",
                   163,
                   {},
                   true,
                   "",
                   [](DAQStructure& d) { d.ak_protocol = 3; },
                   [](D d) { EXPECT_EQ(d.ak_protocol, 1); }});
  // Before the protocol had a field of its own, a flag byte for AK over CAN decided it: set, it
  // becomes protocol 5, whereas a file without it gives protocol 1.
  cases.push_back({"AK over CAN of version 163", 163, {{"ak_over_can", "1"}}, true, "", none, [](D d) {
                     EXPECT_EQ(d.ak_protocol, 5);
                   }});
  // This version stores the protocol directly, and the value is taken as it is.
  cases.push_back({"protocol word of version 170", 170, {{"remote.ak_protocol", "2"}}, true, "", none, [](D d) {
                     EXPECT_EQ(d.ak_protocol, 2);
                   }});
  // Two entries in a fixed order; the icon is set on the second so that a mix-up of entries is
  // noticed.
  const Fields two_remote{
      {"remote.count", "2"}, {"remote.0.name", "AK_PMAX"}, {"remote.1.name", "AK_IMEP"}, {"remote.1.icon", "4"}};
  cases.push_back({"two remote channels", kDAQFileVersion, two_remote, true, "",
                   [](DAQStructure& d) {
                     // Three old channels against two in the file: if the load reused or extended
                     // the list, it would not end after the second node.
                     for (const char* name : {"A", "B", "C"}) daq_test::AddLogChannel(&d.remote_channels, name);
                   },
                   [](D d) {
                     ASSERT_NE(d.remote_channels, nullptr);
                     EXPECT_EQ(d.remote_channels->name, "AK_PMAX");
                     ASSERT_NE(d.remote_channels->next, nullptr);
                     EXPECT_EQ(d.remote_channels->next->icon, 4u);
                     EXPECT_EQ(d.remote_channels->next->next, nullptr);
                   }});
  cases.push_back({"no remote channels before 164",
                   163,
                   {},
                   true,
                   "",
                   [](DAQStructure& d) { daq_test::AddLogChannel(&d.remote_channels, "A"); },
                   [](D d) { EXPECT_EQ(d.remote_channels, nullptr); }});
  // The complement of 2 is 0xFFFFFFFD, so the stored 1 makes the count invalid.
  cases.push_back({"a wrong remote complement", kDAQFileVersion, Merge(two_remote, {{"remote.count~", "1"}}), false,
                   "LoadDAQConfig: Number of AK channels inconsistent", none, nullptr});
  cases.push_back({"remote channels the file cannot hold",
                   kDAQFileVersion,
                   {{"remote.count", "90000"}, {"remote.count@", "0"}},
                   false,
                   "DAQ configuration file is truncated",
                   none,
                   nullptr});

  // ---- Section 12: device backup ------------------------------------------------------------
  const auto with_backup = [](DAQStructure& d) {
    // Clears whatever the reset left in the list, so that Dev9 is its only entry.
    FreeDeviceList(&d.backup_devices);
    daq_test::AddDevice(&d.backup_devices, "Dev9", 9);
  };
  // Unlike alarms and remote channels, the backup list survives a file that has no such block:
  // Dev9 is still there.
  cases.push_back({"no backup block in 185", 185, {}, true, "", with_backup, [](D d) {
                     ASSERT_NE(d.backup_devices, nullptr);
                     EXPECT_STREQ(d.backup_devices->name, "Dev9");
                   }});
  // Compare the case above: a block that is present and says zero does replace the list, here with
  // an empty one.
  cases.push_back({"an empty backup block in 186", 186, {}, true, "", with_backup, [](D d) {
                     EXPECT_EQ(d.backup_devices, nullptr);
                   }});
  // The file is asked for a remote flag and a range mask, but this layout stores neither. The
  // device gets 0 and 131070 instead, and is marked as coming from a backup.
  cases.push_back(
      {"a device of version 208", 208, Devices(1, {{"remote", "1"}, {"ai_range_mask", "5"}}), true, "", none, [](D d) {
         const DAQDeviceInfo& device = *d.backup_devices;
         EXPECT_STREQ(device.name, "Dev1");
         EXPECT_EQ(device.remote, 0);
         EXPECT_EQ(device.ai_range_mask, 131070u);
         EXPECT_EQ(device.from_backup, 1);
       }});
  // The remote flag is now stored and the mask is not yet, so only the mask falls back to 131070.
  cases.push_back(
      {"a device of version 212", 212, Devices(1, {{"remote", "1"}, {"ai_range_mask", "5"}}), true, "", none, [](D d) {
         EXPECT_EQ(d.backup_devices->remote, 1);
         EXPECT_EQ(d.backup_devices->ai_range_mask, 131070u);
       }});
  // Both fields are stored, so the 5 replaces the fallback mask.
  cases.push_back(
      {"a device of version 213", 213, Devices(1, {{"remote", "1"}, {"ai_range_mask", "5"}}), true, "", none, [](D d) {
         EXPECT_EQ(d.backup_devices->remote, 1);
         EXPECT_EQ(d.backup_devices->ai_range_mask, 5u);
       }});
  // Terminal lists of one device. The second name has 300 characters and is cut to 255, which
  // keeps the terminated text within its field. The counters are not mentioned in the file, and
  // their list stays null.
  cases.push_back({"terminal lists", kDAQFileVersion,
                   Devices(1, {{"ai_channels.count", "2"},
                               {"ai_channels.0.name", "Dev1/ai0"},
                               {"ai_channels.0.attribute", "5"},
                               {"ai_channels.1.name", std::string(300, 'x')},
                               {"timebases.count", "1"},
                               {"timebases.0.name", "/Dev1/80MHzTimebase"},
                               {"timebases.0.attribute", "80000"}}),
                   true, "", none, [](D d) {
                     const DAQDeviceInfo& device = *d.backup_devices;
                     EXPECT_STREQ(device.ai_channels->name, "Dev1/ai0");
                     EXPECT_EQ(device.ai_channels->attribute, 5u);
                     EXPECT_EQ(std::string(device.ai_channels->next->name), std::string(255, 'x'));
                     EXPECT_EQ(device.counters, nullptr);
                     EXPECT_EQ(device.timebases->attribute, 80000u);
                   }});
  // The largest number of devices the load accepts.
  cases.push_back({"100 devices", kDAQFileVersion, Devices(100), true, "", none, [](D d) {
                     int n = 0;
                     for (const DAQDeviceInfo* device = d.backup_devices; device != nullptr; device = device->next) ++n;
                     EXPECT_EQ(n, 100);
                   }});
  // One more than the limit refuses the file, although the devices are all present. Dev9 is put in
  // beforehand, so that the test running the table can see whether it survives.
  cases.push_back({"101 devices", kDAQFileVersion, Devices(101), false,
                   "LoadDAQConfig: Number of backup devices excessive", with_backup, nullptr});
  // The limit holds for older layouts too.
  cases.push_back({"101 devices in 207", 207, Devices(101), false, "LoadDAQConfig: Number of backup devices excessive",
                   with_backup, nullptr});
  cases.push_back({"a terminal list the file cannot hold", kDAQFileVersion,
                   Devices(1, {{"counters.count", "900000"}, {"counters.count@", "0"}}), false,
                   "DAQ configuration file is truncated", none, nullptr});
  return cases;
}

class LaterSections : public daq_test::LayoutCasesTest {};

TEST_F(LaterSections, EachVersionReadsItsOwnLayout) {
  // The second argument is a further check on the cases, used for what a refused file must leave
  // behind; such cases have no check of their own in the table.
  Run(Cases(), [](const Case& c, D d) {
    // A refused backup block leaves the record as it was.
    if (!c.loads && std::strncmp(c.what, "101 devices", 11) == 0) {
      // Reading a name through a null list would crash the whole run, so the test stops here
      // first.
      ASSERT_NE(d.backup_devices, nullptr);
      EXPECT_STREQ(d.backup_devices->name, "Dev9");
    }
  });
}

// ---- Writing and whole files ------------------------------------------------------------

class WholeFile : public DaqFileTest {
 protected:
  // The three helpers fill different parts of the record, and all of them are needed: a part left
  // at its default could be lost in a file without any test noticing.
  void FillAll(DAQStructure& d) {
    daq_test::Fill(d);
    daq_test::FillSettings(d);
    daq_test::FillLaterSections(d);
  }
  // Loads a file into a fresh record that has been reset first, so fields the file does not hold
  // have defined values. The caller must pass the result to FreeDAQConfig, because the unique_ptr
  // does not release the lists. A failed load is recorded, but the record is still returned.
  std::unique_ptr<DAQStructure> Loaded(const std::string& path) {
    auto loaded = std::make_unique<DAQStructure>();
    loaded->daq_source = daq_test::FakeSource();
    ResetDAQConfig(loaded.get(), 0, "");
    EXPECT_TRUE(LoadDAQConfig(loaded.get(), path, kDAQFileVersion));
    return loaded;
  }
};

// Checks the current format in two ways: field by field after one round, and byte by byte after
// saving the loaded record again.
TEST_F(WholeFile, SavedAndLoadedAgainTheRecordIsDeepEqual) {
  FillAll(daq());
  ASSERT_TRUE(SaveDAQConfig(&daq(), Path("full.daq"), kDAQFileVersion));
  auto loaded = Loaded(Path("full.daq"));
  daq_test::ExpectSameHeader(daq(), *loaded);
  daq_test::ExpectSameFirstSections(daq(), *loaded);
  daq_test::ExpectSameSettings(daq(), *loaded);
  daq_test::ExpectSameLaterSections(daq(), *loaded);
  ASSERT_TRUE(SaveDAQConfig(loaded.get(), Path("again.daq"), kDAQFileVersion));
  // Equal bytes also cover stored fields that the comparison helpers do not look at, provided the
  // filled value differs from the default.
  EXPECT_EQ(daq_test::ReadBytes(Path("again.daq")), daq_test::ReadBytes(Path("full.daq")));
  FreeDAQConfig(loaded.get());
}

// Fields that loading an older file migrates for good (the newer program's view of what
// such a file meant), and the first version that stores them as they are: an export for an
// older release followed by a load and a second export may change only these.
struct Migrated {
  const char* field;  // the independent reader's name; a trailing '.' matches every field it opens
  uint32_t from;      // first file version left as stored
  uint32_t only;      // or 0: only this version migrates (the fixed values of versions 92 to 94)
};

// Keep this list as short as the load allows: a field named here is skipped in the comparison
// below for the versions given, so a needless entry hides real losses. The last rows match version
// 93 exactly, and a test that visits 92 or 94 would need rows for those.
constexpr Migrated kMigrated[] = {
    {"priority_daq", 236, 0},            // the priorities of files before 236 get fixed values
    {"priority_xcp", 236, 0},            //
    {"priority_watchdog", 236, 0},       //
    {"priority_housekeeping", 236, 0},   //
    {"ls_log_file_type", 191, 0},        // older logs were all of type 2
    {"cold_start_time_buffer", 162, 0},  // older files give 10 whatever they store
    {"xcp_correction", 200, 0},          // a float of milliseconds before 200
    {"analysis.align_injections_to_tdc", 100, 0},
    {"channel.1.charge_amp_gain", 127, 0},  // the gains of a crank sensor became its latch levels
    {"channel.1.transducer_gain", 127, 0},
    {"can_output.0.1.type_index", 142, 0},  // a parameter stored by type index keeps no index
    {"analysis.", 0, 93},                   // versions 92 to 94 get fixed analysis, simulator
    {"sim_", 0, 93},                        // and filter settings
    {"time_resolution", 0, 93},
    {"crank_", 0, 93},
    {"cam_", 0, 93},
};

// Tells whether loading a file of this version alters the field. For instance, priority_daq is
// migrated in version 235 and not in 236, and sim_speed matches the prefix sim_ in version 93
// alone.
bool MigratesIn(const std::string& field, uint32_t version) {
  for (const Migrated& m : kMigrated) {
    const std::string name = m.field;
    // A name ending in a dot or an underscore is a prefix, and rfind from position 0 tests for it;
    // other names must match in full.
    const bool matches = name.back() == '.' || name.back() == '_' ? field.rfind(name, 0) == 0 : field == name;
    // A nonzero only takes the place of the lower limit. Without that order, rows whose from is 0
    // would never match.
    if (matches && (m.only != 0 ? version == m.only : version < m.from)) return true;
  }
  return false;
}

// A configuration exported for an older release keeps everything that release's file holds:
// loading it and exporting again for that release changes only what the load migrates, and a
// second round changes nothing.
TEST_F(WholeFile, EveryReleaseGetsWhatItsFileCanHold) {
  FillAll(daq());
  // Neighbouring releases often share a file version, so the 15 x 4 = 60 releases tried here leave
  // 27 versions to test.
  std::vector<uint32_t> versions;
  for (uint32_t major = 12; major <= 26; ++major)
    for (uint32_t minor : {3u, 6u, 9u, 12u}) {
      const uint32_t version = ReleaseToDAQFileVersion(major, minor, 0, 0);
      if (std::find(versions.begin(), versions.end(), version) == versions.end()) versions.push_back(version);
    }
  // Pins the mapping from releases to file versions; a change there shows up here first.
  ASSERT_EQ(versions.size(), 27u);
  // Paths of the first export, of the export after one load, and of those third exports that
  // differ from the second.
  std::vector<std::string> firsts, agains, seconds;
  for (uint32_t version : versions) {
    SCOPED_TRACE(version);
    const std::string path = Path("r" + std::to_string(version) + ".daq");
    ASSERT_TRUE(SaveDAQConfig(&daq(), path, version));
    auto loaded = Loaded(path);
    const std::string again = Path("r" + std::to_string(version) + "again.daq");
    ASSERT_TRUE(SaveDAQConfig(loaded.get(), again, version));
    auto reloaded = Loaded(again);
    const std::string third = Path("r" + std::to_string(version) + "third.daq");
    ASSERT_TRUE(SaveDAQConfig(reloaded.get(), third, version));
    // Stores a differing pair as third, then again, so even indexes hold the newer file in the
    // report below. The files are compared as bytes here, and Python is needed only when something
    // differs.
    if (daq_test::ReadBytes(third) != daq_test::ReadBytes(again)) seconds.push_back(third), seconds.push_back(again);
    firsts.push_back(path);
    agains.push_back(again);
    // What every release holds.
    EXPECT_STREQ(loaded->can_output_messages->name, "COMBUSTION");
    EXPECT_STREQ(loaded->daq_channels->name, "CYL1");
    EXPECT_EQ(loaded->engine.number_of_cylinders, 3u);
    EXPECT_EQ(loaded->cycles, 500u);
    EXPECT_EQ(loaded->minimum_resolution, 3600u);
    EXPECT_EQ(loaded->analysis_config.eeoc_index, daq().analysis_config.eeoc_index);
    // What only some hold.
    EXPECT_EQ(loaded->alarms != nullptr, version >= 154);
    EXPECT_EQ(loaded->remote_channels != nullptr, version >= 164);
    EXPECT_EQ(loaded->backup_devices != nullptr, version >= 186);
    EXPECT_EQ(loaded->ls_log_channels != nullptr, version >= 104);
    if (version >= 240) {
      EXPECT_EQ(loaded->sim_channel_gain[3], daq().sim_channel_gain[3]);
    }
    if (version == kDAQFileVersion) {
      daq_test::ExpectSameLaterSections(daq(), *loaded);
    }
    // Released inside the loop, since two complete records are built for each version.
    FreeDAQConfig(reloaded.get());
    FreeDAQConfig(loaded.get());
  }
  // A second round changes nothing.
  const auto changed = daq_test::PythonFieldsOf(seconds);
  // Steps through the pairs. With nothing to report, or with a single error entry from the reader,
  // the condition i + 1 < size skips the loop; the expectation on seconds still catches differing
  // files.
  for (std::size_t i = 0; i + 1 < changed.size(); i += 2) {
    for (const auto& [key, value] : changed[i + 1]) {
      const std::string third_value = changed[i].count(key) ? changed[i].at(key) : "(absent)";
      EXPECT_EQ(third_value, value) << key << " changed again in " << seconds[i];
    }
  }
  EXPECT_TRUE(seconds.empty());
  // Field by field through the independent reader: everything the first export holds comes
  // back unless the load migrates it.
  std::vector<std::string> paths = firsts;
  // First exports and second exports go to the reader in one run. The second export of version i
  // is therefore found at versions.size() + i.
  paths.insert(paths.end(), agains.begin(), agains.end());
  const auto fields = daq_test::PythonFieldsOf(paths);
  // If the reader fails it returns one map holding the error, so the size has to be right before
  // anything is indexed.
  ASSERT_EQ(fields.size(), paths.size());
  for (std::size_t i = 0; i < versions.size(); ++i) {
    const auto& first = fields[i];
    const auto& again = fields[versions.size() + i];
    // Goes by the keys of the first export, so a field that vanishes is reported as absent.
    for (const auto& [key, value] : first) {
      if (MigratesIn(key, versions[i])) continue;
      const std::string again_value = again.count(key) ? again.at(key) : "(absent)";
      EXPECT_EQ(again_value, value) << key << " in version " << versions[i];
    }
    // Files carry a checksum from version 39 on; older ones have none to verify.
    EXPECT_EQ(again.at("checksum"), versions[i] >= 39 ? "ok" : "none");
  }
}

// Saves one filled record for versions on both sides of layout changes and reads the results with
// the independent reader. A field that a layout lacks must be missing from the file, which count()
// == 0 checks, and not merely be zero.
TEST_F(WholeFile, TheLaterSectionsInOlderLayouts) {
  FillAll(daq());
  std::vector<std::string> paths;
  const uint32_t versions[] = {224, 219, 232, 233, 152, 170, 189, 208, 212};
  for (uint32_t version : versions) {
    paths.push_back(Path("w" + std::to_string(version) + ".daq"));
    ASSERT_TRUE(SaveDAQConfig(&daq(), paths.back(), version));
  }
  const auto files = daq_test::PythonFieldsOf(paths);
  // The text after the assertion brings the reader's own error into the output when there is one.
  ASSERT_EQ(files.size(), paths.size()) << (files.empty() || !files[0].count("error") ? "" : files[0].at("error"));
  // Finds a file by its version. The version has to be in the array above, otherwise the index
  // would lie past the last file.
  const auto f = [&](uint32_t version) -> const std::map<std::string, std::string>& {
    return files[std::find(std::begin(versions), std::end(versions), version) - std::begin(versions)];
  };
  EXPECT_EQ(f(224).at("sim_tooth_noise"), "1");
  EXPECT_EQ(f(219).at("simulator.spare"), "5922");
  EXPECT_EQ(f(219).count("sim_device"), 0u);
  // The reverse of the conversion made when loading: the file holds seconds.
  EXPECT_EQ(f(224).at("time_resolution"), "2e-05");
  // The 29-bit flag: a byte before version 233, bit 31 from it.
  EXPECT_EQ(f(232).at("alarms.0.identifier"), std::to_string(0x18FF1200u | kCANExtendedIdentifier));
  EXPECT_EQ(f(233).at("alarms.0.identifier"), std::to_string(0x18FF1200u | kCANExtendedIdentifier));
  EXPECT_EQ(f(233).at("alarms.0.multiplexer.length"), "0");
  // The second alarm has a multiplexer and the first has none, so both forms of the message are
  // written.
  EXPECT_EQ(f(233).at("alarms.1.multiplexer.length_again"), "4");
  EXPECT_EQ(f(233).at("alarms.0.output.coefficients"), "0.25 1.5 -0.125");
  // The filled alarms are not turned back into the old form; the file gets a count of zero.
  EXPECT_EQ(f(152).at("old_alarms.count"), "0");
  EXPECT_EQ(f(152).count("triggers.count"), 0u);
  EXPECT_EQ(f(170).at("remote.ak_protocol"), "3");
  EXPECT_EQ(f(189).count("remote.ak_protocol"), 0u);
  EXPECT_EQ(f(208).count("backup.0.remote"), 0u);
  EXPECT_EQ(f(212).at("backup.1.remote"), "1");
  EXPECT_EQ(f(212).count("backup.1.ai_range_mask"), 0u);
  for (const auto& file : files) {
    // No bytes may be left over after the last field, which would mean that writer and layout
    // disagree about a length.
    EXPECT_EQ(file.at("trailing"), "0");
    EXPECT_EQ(file.at("checksum"), "ok");
  }
}

// ---- Batch templates of old files ---------------------------------------------------------------

class OldFileBatchTemplates : public DaqFileTest {
 protected:
  void SetUp() override {
    DaqFileTest::SetUp();
    kordal::daq::DAQAppOptionsHooks hooks;
    // The program reaches the templates through this hook, so the loads and saves in these tests
    // work on set_. The function holds this, and must be removed before the test object goes away.
    hooks.batch_templates = [this] { return &set_; };
    kordal::daq::SetDAQAppOptionsHooks(hooks);
  }
  void TearDown() override {
    // The hook goes first, so nothing can reach the set while it is being released.
    kordal::daq::SetDAQAppOptionsHooks({});
    FreePlotListSet(&set_);
    DaqFileTest::TearDown();
  }
  // A template with one item.
  void AddTemplate(const char* name, const char* item) {
    // The template becomes part of set_ at the end of this function, and FreePlotListSet later
    // releases it together with its plots and axes.
    BatchTemplate* t = kordal::daq::NewRecord<BatchTemplate>();
    t->name = name;
    PlotData* plot = AppendPlot(&t->plots);
    plot->y_axis = NewPlotAxis();
    plot->statistic = 3;
    plot->y_axis->abscissa_kind = ABSCISSA_CYCLE;
    // The analysis and channel names are fixed arrays, so the text is written with the array's
    // size as limit.
    std::snprintf(plot->y_axis->analysis_name, sizeof plot->y_axis->analysis_name, "NET_IMEP");
    std::snprintf(plot->y_axis->channel_name, sizeof plot->y_axis->channel_name, "CYL1");
    plot->y_axis->data_source_type = 2;
    plot->y_axis->description = "net IMEP";
    plot->y_axis->icon = 4;
    plot->y_axis->magnitude = 2;
    plot->y_axis->name = item;
    plot->y_axis->units = "bar";
    kordal::daq::AppendRecord(&set_.templates, t);
  }
  // Makes one file with the Python writer and loads it. False can also mean that the writer
  // failed, so a test that expects a refusal should check the message as well.
  bool LoadFields(const Fields& fields) {
    const auto files = daq_test::PythonWrite({fields});
    if (files.size() != 1) return false;
    daq_test::WriteBytes(Path("batch.daq"), files[0]);
    return LoadDAQConfig(&daq(), Path("batch.daq"), kDAQFileVersion);
  }

  BatchTemplateSet set_;
};

TEST_F(OldFileBatchTemplates, AFileOfVersion193ReplacesTheApplicationsTemplates) {
  AddTemplate("OLD", "IMEP1");
  // Two templates, one with an item and one without. In the keys the first index is the template
  // and the second the item, so batch.0.0.channel belongs to the first item of Results.
  ASSERT_TRUE(LoadFields({{"version", "193"},
                          {"batch.count", "2"},
                          {"batch.0.name", "Results"},
                          {"batch.0.items", "1"},
                          {"batch.0.0.type", "MAX_PRESSURE"},
                          {"batch.0.0.channel", "CYL2"},
                          {"batch.0.0.name", "PMAX2"},
                          {"batch.0.0.statistic", "4"},
                          {"batch.1.name", "Empty"},
                          {"batch.chosen", "Results"},
                          {"batch.output_format", "4"}}));
  // The first template is now Results and not OLD, so the earlier set was replaced and not
  // extended.
  ASSERT_NE(set_.templates, nullptr);
  EXPECT_EQ(set_.templates->name, "Results");
  const PlotData& item = *set_.templates->plots;
  EXPECT_EQ(item.statistic, 4);
  EXPECT_EQ(item.status, STATUS_OK);
  EXPECT_STREQ(item.y_axis->analysis_name, "MAX_PRESSURE");
  EXPECT_STREQ(item.y_axis->channel_name, "CYL2");
  EXPECT_EQ(item.y_axis->name, "PMAX2");
  EXPECT_EQ(set_.templates->next->name, "Empty");
  // A template without items is kept, with a null list of plots.
  EXPECT_EQ(set_.templates->next->plots, nullptr);
  EXPECT_EQ(set_.text, "Results");
  EXPECT_EQ(set_.option, 4u);
}

// Three loads in a row on the same set. Version 208 no longer holds templates and leaves set and
// option alone; version 150 is too old for them and resets both; version 192 holds templates but
// no chosen name or format, so those fall back to empty and 2.
TEST_F(OldFileBatchTemplates, OlderFilesResetThemAndNewerOnesLeaveThem) {
  AddTemplate("OLD", "IMEP1");
  // Differs from the default of 2, so keeping and resetting can be told apart.
  set_.option = 5;
  ASSERT_TRUE(LoadFields({{"version", "208"}}));
  ASSERT_NE(set_.templates, nullptr);
  EXPECT_EQ(set_.option, 5u);
  ASSERT_TRUE(LoadFields({{"version", "150"}}));
  EXPECT_EQ(set_.templates, nullptr);
  EXPECT_EQ(set_.option, 2u);
  AddTemplate("OLD", "IMEP1");
  ASSERT_TRUE(LoadFields({{"version", "192"}, {"batch.count", "1"}, {"batch.0.name", "T"}}));
  EXPECT_EQ(set_.templates->name, "T");
  EXPECT_EQ(set_.text, "");
  EXPECT_EQ(set_.option, 2u);
}

// The complement 0 does not fit the count of 1. The templates already in the application must
// survive, so they may not be released until the file has proved good.
TEST_F(OldFileBatchTemplates, AFailedLoadOrAWrongCountLeavesThem) {
  AddTemplate("OLD", "IMEP1");
  EXPECT_FALSE(LoadFields({{"version", "200"}, {"batch.count", "1"}, {"batch.count~", "0"}}));
  EXPECT_TRUE(capture_.Contains("ReadBatchTemplates: Number of batch templates inconsistent"));
  ASSERT_NE(set_.templates, nullptr);
  EXPECT_EQ(set_.templates->name, "OLD");
}

// 207 is the last version that stores templates, so the same set is written to one file and left
// out of the other.
TEST_F(OldFileBatchTemplates, SavedForVersion207AndNotFor295) {
  AddTemplate("Results", "PMAX1");
  AddTemplate("Second", "IMEP1");
  // Chooses the second template, so a writer that always stores the first name would be caught.
  set_.text = "Second";
  set_.option = 3;
  ASSERT_TRUE(SaveDAQConfig(&daq(), Path("v207.daq"), 207));
  ASSERT_TRUE(SaveDAQConfig(&daq(), Path("v295.daq"), kDAQFileVersion));
  const auto files = daq_test::PythonFieldsOf({Path("v207.daq"), Path("v295.daq")});
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].at("batch.count"), "2");
  EXPECT_EQ(files[0].at("batch.1.0.name"), "IMEP1");
  EXPECT_EQ(files[0].at("batch.0.0.type"), "NET_IMEP");
  EXPECT_EQ(files[0].at("batch.chosen"), "Second");
  EXPECT_EQ(files[0].at("batch.output_format"), "3");
  EXPECT_EQ(files[1].count("batch.count"), 0u);
  // And it comes back.
  FreePlotListSet(&set_);
  // The set was emptied just before, so the templates found now can only come from the file.
  ASSERT_TRUE(LoadDAQConfig(&daq(), Path("v207.daq"), kDAQFileVersion));
  ASSERT_NE(set_.templates, nullptr);
  EXPECT_EQ(set_.templates->next->plots->y_axis->name, "IMEP1");
  EXPECT_EQ(set_.templates->next->plots->y_axis->magnitude, 2);
}

// An application that registers no set still gets a complete file, with zero templates and format
// 2. Loading it succeeds as well; there is nowhere to put the templates, so a message says that
// they were not taken.
TEST_F(OldFileBatchTemplates, WithoutTheApplicationsSetAnEmptyOneIsWritten) {
  kordal::daq::SetDAQAppOptionsHooks({});
  ASSERT_TRUE(SaveDAQConfig(&daq(), Path("v200.daq"), 200));
  const auto f = daq_test::PythonFields(Path("v200.daq"));
  EXPECT_EQ(f.at("batch.count"), "0");
  EXPECT_EQ(f.at("batch.output_format"), "2");
  ASSERT_TRUE(LoadDAQConfig(&daq(), Path("v200.daq"), kDAQFileVersion));
  EXPECT_TRUE(capture_.Contains("The batch templates of '" + Path("v200.daq") + "' were not taken"));
}

}  // namespace

namespace {

// The whole file, byte for byte, against the independent writer: the program's file read
// into fields by the independent reader and written again from the layout tables.
TEST_F(WholeFile, TheIndependentWriterMakesTheSameBytes) {
  FillAll(daq());
  // Several neighbours straddle a layout change: the checksum starts at 39, the CAN input section
  // at 58, and the batch templates end after 207.
  const uint32_t versions[] = {38, 39, 57, 58, 60, 104, 113, 141, 142, 186, 207, 208, 233, 272, 279, 295};
  std::vector<std::string> paths;
  for (uint32_t version : versions) {
    paths.push_back(Path("b" + std::to_string(version) + ".daq"));
    ASSERT_TRUE(SaveDAQConfig(&daq(), paths.back(), version)) << version;
  }
  // The reader's fields go straight to the writer below, so a value the reader printed with lost
  // precision would show as a difference too.
  const auto fields = daq_test::PythonFieldsOf(paths);
  ASSERT_EQ(fields.size(), paths.size()) << (fields.empty() || !fields[0].count("error") ? "" : fields[0].at("error"));
  const auto written = daq_test::PythonWrite(fields);
  ASSERT_EQ(written.size(), paths.size()) << "the independent writer failed";
  for (std::size_t i = 0; i < paths.size(); ++i) {
    SCOPED_TRACE(versions[i]);
    const std::vector<uint8_t> ours = daq_test::ReadBytes(paths[i]);
    // Sizes must agree first, because the comparison below reads the second file for as many bytes
    // as the first one has.
    ASSERT_EQ(written[i].size(), ours.size());
    const auto differ = std::mismatch(ours.begin(), ours.end(), written[i].begin());
    // The offset of the first difference leads to the field concerned, which is more useful than a
    // dump of two unequal files.
    EXPECT_TRUE(differ.first == ours.end()) << "first difference at byte " << (differ.first - ours.begin());
  }
}

}  // namespace
