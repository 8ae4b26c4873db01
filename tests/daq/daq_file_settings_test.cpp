// The .daq file's DAQ, channel, channel-information and analysis sections: files of the
// versions whose layouts differ, made by the independent writer of tests/daq/data, read into
// the record (one table of cases); and what the program writes for older versions, as the
// independent reader sees it.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/analysis_type_ids.h"
#include "analysis/analysis_types.h"
#include "daq/daq_file.h"
#include "daq/records.h"
#include "daq/result_translation.h"
#include "daq_file_fixture.h"
#include "layout_cases.h"
#include "settings_fill.h"
#include "stored_config_equal.h"

namespace {

using daq_test::DaqFileTest;
using daq_test::Fields;
using kordal::daq::kDAQFileVersion;

using D = const DAQStructure&;

using Case = daq_test::LayoutCase;
using daq_test::Merge;

// The 1 must be 64 bits wide: the masks below use bits up to 51, and shifting a plain int that far
// is undefined.
uint64_t Bit(int n) { return uint64_t{1} << n; }

// The selection a category mask gives: every type whose category shares a bit with it.
std::vector<uint8_t> SelectionOf(uint64_t mask) {
  // A type gets state 3 as soon as one of its category bits is in the mask, and 0 otherwise.
  // Comparing whole selections tests the meaning of a migrated mask, whatever bits it was made of.
  std::vector<uint8_t> states(Number_Of_Analysis_Types());
  for (uint32_t k = 0; k < states.size(); ++k) states[k] = (Get_Analysis_Type_Category(k) & mask) != 0 ? 3 : 0;
  return states;
}

// Copied into a vector so that a comparison covers the length as well as the contents and prints
// both when it fails.
std::vector<uint8_t> SelectionOf(D d) {
  return {d.analysis_selection, d.analysis_selection + d.analysis_selection_count};
}

// Counts from 0 along the linked list, in which analogue and digital channels stand together.
const DAQChannel& Channel(D d, int n) {
  const DAQChannel* c = d.daq_channels;
  for (int i = 0; i < n && c != nullptr; ++i) c = c->next;
  EXPECT_NE(c, nullptr);
  return *c;
}

// One channel record; `more` adds fields of channel 0.
Fields OneChannel(Fields more = {}) {
  // Each triple of the block text holds a number of samples, a start and a third number. Since the
  // extra fields are assigned by key, a row can replace the block given here.
  Fields f{{"ai_count", "1"}, {"channel.0.name", "CYL1"}, {"channel.0.abscissa.blocks", "720 0 20"}};
  for (const auto& [name, value] : more) f["channel.0." + name] = value;
  return f;
}

// The sixth member of a row prepares the record before the load, mostly with values that the load
// must overwrite. A key ending in ~ sets the complement stored beside a count.
std::vector<Case> Cases() {
  std::vector<Case> cases;
  // For rows that need no preparation of the record.
  const auto none = [](DAQStructure&) {};

  // ---- Section 5: counts, back-end, selection, priorities, scalars --------------------------
  cases.push_back({"encoder pulse width of version 29", 29, {{"encoder_resolution", "4"}}, true, "", none, [](D d) {
                     EXPECT_EQ(d.encoder_resolution, 1800u);
                   }});
  // A width of 0 has to load too and gives the same 1800 as the width of 4 above.
  cases.push_back({"no pulse width of version 29", 29, {{"encoder_resolution", "0"}}, true, "", none, [](D d) {
                     EXPECT_EQ(d.encoder_resolution, 1800u);
                   }});
  // From 30 the same word is the resolution itself, so 4 stays 4 and is not turned into 1800.
  cases.push_back({"encoder resolution of version 30", 30, {{"encoder_resolution", "4"}}, true, "", none, [](D d) {
                     EXPECT_EQ(d.encoder_resolution, 4u);
                   }});
  // The separate offset of files up to 58 is taken off the trigger offset: 100.0 - 10.0 = 90.0.
  // From 59, in the next row, the 100.0 stands.
  cases.push_back({"legacy offset of version 58",
                   58,
                   {{"legacy_offset", "10.0"}, {"trigger_tdc_offset", "100.0"}},
                   true,
                   "",
                   none,
                   [](D d) { EXPECT_EQ(d.trigger_tdc_offset, 90.0f); }});
  cases.push_back({"no legacy offset from 59", 59, {{"trigger_tdc_offset", "100.0"}}, true, "", none, [](D d) {
                     EXPECT_EQ(d.trigger_tdc_offset, 100.0f);
                   }});
  // The record starts with 7 digital channels, so a loader that merely skips the missing count
  // would leave the 7 behind.
  cases.push_back({"no DI count in 48", 48, OneChannel(), true, "", [](DAQStructure& d) { d.digital_count = 7; },
                   [](D d) {
                     EXPECT_EQ(d.digital_count, 0u);
                     EXPECT_EQ(d.analogue_count, 1u);
                   }});
  // The largest number accepted; the next row shows that one more is refused.
  cases.push_back({"1000000 stats cycles",
                   kDAQFileVersion,
                   {{"cycles", "1000000"}, {"stats_cycles", "1000000"}},
                   true,
                   "",
                   none,
                   [](D d) { EXPECT_EQ(d.stats_cycles, 1000000u); }});
  cases.push_back({"1000001 stats cycles",
                   kDAQFileVersion,
                   {{"stats_cycles", "1000001"}},
                   false,
                   "LoadDAQConfig: Number of stats cycles excessive",
                   none,
                   nullptr});
  cases.push_back({"1001 AI channels",
                   kDAQFileVersion,
                   {{"ai_count", "1001"}},
                   false,
                   "LoadDAQConfig: Number of AI channels excessive",
                   none,
                   nullptr});
  cases.push_back({"1001 DI channels",
                   kDAQFileVersion,
                   {{"di_count", "1001"}},
                   false,
                   "LoadDAQConfig: Number of DI channels excessive",
                   none,
                   nullptr});
  // The file breaks two rules at once: 1001 channels are too many and a later complement is wrong.
  // The complement must be the one reported, so the counts are verified before their limits are.
  cases.push_back({"complements before limits",
                   kDAQFileVersion,
                   {{"ai_count", "1001"}, {"buffer_cycles~", "7"}},
                   false,
                   "LoadDAQConfig: Number of buffer cycles inconsistent",
                   none,
                   nullptr});
  cases.push_back({"a wrong DI complement",
                   kDAQFileVersion,
                   {{"di_count~", "0"}},
                   false,
                   "LoadDAQConfig: Number of DI channels inconsistent",
                   none,
                   nullptr});
  // The field names a wrong complement, but a file of version 31 does not hold one, so the load
  // succeeds.
  cases.push_back({"no complements before 32", 31, {{"cycles", "250"}, {"cycles~", "1"}}, true, "", none, [](D d) {
                     EXPECT_EQ(d.cycles, 250u);
                   }});
  // 900 is within the limit, and the records are left out. The report must therefore be the one
  // about a truncated file and not the one about the number.
  cases.push_back({"channels the file cannot hold",
                   kDAQFileVersion,
                   {{"ai_count", "900"}, {"@channels", "0"}},
                   false,
                   "DAQ configuration file is truncated",
                   none,
                   nullptr});
  // Vendor 6 is replaced by 8, while 9 in the next row passes through unchanged.
  cases.push_back(
      {"vendor 6", kDAQFileVersion, {{"vendor", "6"}}, true, "", none, [](D d) { EXPECT_EQ(d.vendor, 8u); }});
  cases.push_back(
      {"vendor 9", kDAQFileVersion, {{"vendor", "9"}}, true, "", none, [](D d) { EXPECT_EQ(d.vendor, 9u); }});
  // Up to 161 the stored 30 is not used and the record gets 10; from 162 it counts.
  cases.push_back(
      {"cold-start buffer of version 161", 161, {{"cold_start_time_buffer", "30"}}, true, "", none, [](D d) {
         EXPECT_EQ(d.cold_start_time_buffer, 10u);
       }});
  cases.push_back(
      {"cold-start buffer of version 162", 162, {{"cold_start_time_buffer", "30"}}, true, "", none, [](D d) {
         EXPECT_EQ(d.cold_start_time_buffer, 30u);
       }});
  // In version 47 the stored rate is passed over and 1 set in its place.
  cases.push_back({"time-based rate of version 47", 47, {{"time_sample_rate", "20000"}}, true, "", none, [](D d) {
                     EXPECT_EQ(d.time_sample_rate, 1u);
                   }});
  // A stored 0 is raised to 1, so that code behind the load does not meet a rate of zero.
  cases.push_back({"time-based rate 0", 48, {{"time_sample_rate", "0"}}, true, "", none, [](D d) {
                     EXPECT_EQ(d.time_sample_rate, 1u);
                   }});
  cases.push_back({"time-based rate of version 48", 48, {{"time_sample_rate", "20000"}}, true, "", none, [](D d) {
                     EXPECT_EQ(d.time_sample_rate, 20000u);
                   }});
  // Only the VISION priority is set by the row. The priorities that this version does not store
  // are all expected at 50.
  cases.push_back({"priorities of version 61", 61, {{"priority_vision", "33"}}, true, "", none, [](D d) {
                     EXPECT_EQ(d.priority_vision, 33u);
                     EXPECT_EQ(d.priority_spare, 50u);
                     EXPECT_EQ(d.priority_ls_output, 50u);
                     EXPECT_EQ(d.priority_recording, 50u);
                     EXPECT_EQ(d.priority_alarm, 50u);
                   }});
  // Every priority gets a number of its own, so that two fields read in the wrong order show up at
  // once.
  cases.push_back({"priorities of version 216",
                   216,
                   {{"priority_remote", "31"},
                    {"priority_housekeeping", "32"},
                    {"priority_alarm", "33"},
                    {"priority_recording", "34"},
                    {"priority_watchdog", "35"},
                    {"priority_xcp", "36"}},
                   true,
                   "",
                   none,
                   [](D d) {
                     EXPECT_EQ(d.priority_remote, 31u);
                     EXPECT_EQ(d.priority_alarm, 33u);
                     EXPECT_EQ(d.priority_recording, 34u);
                     // Set again for files before 236.
                     EXPECT_EQ(d.priority_xcp, 75u);
                     // 32 and 35 are in the file, yet both priorities end at 0; only from 236, in
                     // the next row, do the stored numbers hold.
                     EXPECT_EQ(d.priority_housekeeping, 0u);
                     EXPECT_EQ(d.priority_watchdog, 0u);
                   }});
  cases.push_back({"priorities of version 236",
                   236,
                   {{"priority_housekeeping", "32"}, {"priority_watchdog", "35"}},
                   true,
                   "",
                   none,
                   [](D d) {
                     EXPECT_EQ(d.priority_housekeeping, 32u);
                     EXPECT_EQ(d.priority_watchdog, 35u);
                   }});
  // 256 has a low byte of 0, and the flag is expected to be 0: just the low byte counts here. The
  // word flags of version 43 further down follow another rule, by which 256 gives 1.
  cases.push_back({"missing data as bool32", 120, {{"missing_vision_data", "256"}}, true, "", none, [](D d) {
                     EXPECT_EQ(d.missing_vision_data, 0);
                     EXPECT_EQ(d.missing_can_data, 0);
                   }});
  // The row sets the VISION flag alone, and the DAQ flag is 1 as well.
  cases.push_back({"missing data of version 53", 53, {{"missing_vision_data", "1"}}, true, "", none, [](D d) {
                     EXPECT_EQ(d.missing_vision_data, 1);
                     EXPECT_EQ(d.missing_daq_data, 1);
                   }});
  // From 121 there is one byte for each kind of data, and the 2 must arrive as 2, so these are
  // numbers and not yes or no.
  cases.push_back({"missing data bytes",
                   121,
                   {{"missing_vision_data", "1"}, {"missing_can_data", "0"}, {"missing_daq_data", "2"}},
                   true,
                   "",
                   none,
                   [](D d) {
                     EXPECT_EQ(d.missing_can_data, 0);
                     EXPECT_EQ(d.missing_daq_data, 2);
                   }});
  cases.push_back({"limits of version 215",
                   215,
                   {{"max_sample_rate", "50000"}, {"time_buffer_size", "3"}, {"min_segment_time", "0.5"}},
                   true,
                   "",
                   none,
                   [](D d) {
                     EXPECT_EQ(d.max_sample_rate, 50000u);
                     EXPECT_EQ(d.time_buffer_size, 3u);
                     EXPECT_EQ(d.min_segment_time, 0.5f);
                   }});
  // None of these limits is taken from a file of 209. The record is filled with 7 and 9.0 first,
  // to show that the load sets the fixed values and does not keep what it finds.
  cases.push_back({"limits of version 209",
                   209,
                   {},
                   true,
                   "",
                   [](DAQStructure& d) {
                     d.max_sample_rate = 7;
                     d.tdc_delta_p = 9.0f;
                   },
                   [](D d) {
                     EXPECT_EQ(d.max_sample_rate, 1000000u);
                     EXPECT_EQ(d.time_buffer_size, 1u);
                     EXPECT_EQ(d.max_segment_time, 100.0f);
                     EXPECT_EQ(d.tdc_delta_p, 2.0f);
                   }});
  // Only the loss angle comes from the file; the other three settings get their fixed values.
  cases.push_back({"TDC settings of version 132", 132, {{"tdc_loss_angle", "0.9"}}, true, "", none, [](D d) {
                     EXPECT_EQ(d.tdc_loss_angle, 0.9f);
                     EXPECT_EQ(d.tdc_delta_p, 2.0f);
                     EXPECT_EQ(d.tdc_max_symmetry, 2.0f);
                     EXPECT_EQ(d.tdc_max_std_dev, 0.3f);
                   }});
  // The discarded bytes are given values other than 0. There is nothing to look at afterwards: the
  // row asks only that such a file still loads.
  cases.push_back(
      {"discarded bytes of version 25", 25, {{"discarded.106", "9"}, {"discarded.25", "9"}}, true, "", none, nullptr});

  // Taken into a variable so that the check can capture it and use it as an index into the states.
  const int32_t pmax = AnalysisType::MAX_PRESSURE;
  // The second name belongs to no known type. It must be passed over, so that a file which names a
  // type that no longer exists can still be loaded.
  cases.push_back(
      {"selection by identifier",
       279,
       {{"selection.count", "2"}, {"selection.0", "MAX_PRESSURE"}, {"selection.1", "A_REMOVED_PLUGIN_TYPE"}},
       true,
       "",
       none,
       [pmax](D d) {
         // The whole selection is compared, which also shows that the unknown name has not
         // switched on some other type.
         std::vector<uint8_t> expected(Number_Of_Analysis_Types(), 0);
         expected[pmax] = 3;
         EXPECT_EQ(SelectionOf(d), expected);
       }});
  // Here the states are stored by position, without names. The file gives the first four; the
  // count in the record is still that of the present types, and later ones such as 200 are 0.
  cases.push_back({"selection bytes of version 278", 278, {{"selection.bytes", "3 0 3 1"}}, true, "", none, [](D d) {
                     EXPECT_EQ(d.analysis_selection_count, Number_Of_Analysis_Types());
                     EXPECT_EQ(SelectionOf(d)[0], 3);
                     EXPECT_EQ(SelectionOf(d)[1], 0);
                     EXPECT_EQ(SelectionOf(d)[3], 1);
                     EXPECT_EQ(SelectionOf(d)[200], 0);
                   }});
  // The migration table: 230 adds bits 32 to 34 for bit 0 (not 21 and 22, which 222 and older
  // files get); 231 keeps the mask apart from bit 46; older files gain the bits of every step.
  cases.push_back({"mask bit 0 of version 230", 230, {{"selection.mask", "1"}}, true, "", none, [](D d) {
                     EXPECT_EQ(SelectionOf(d), SelectionOf(Bit(0) | Bit(32) | Bit(33) | Bit(34)));
                     // Guards the line above: if no type had one of the added categories, the two
                     // selections would be equal and the migration would go untested.
                     EXPECT_NE(SelectionOf(d), SelectionOf(Bit(0)));
                   }});
  // Bit 15 passes unchanged and bit 46 is added, while bit 0 no longer brings bits 32 to 34 with
  // it as it does in version 230.
  cases.push_back({"wide mask of version 231",
                   231,
                   {{"selection.mask", std::to_string(Bit(0) | Bit(15))}},
                   true,
                   "",
                   none,
                   [](D d) { EXPECT_EQ(SelectionOf(d), SelectionOf(Bit(0) | Bit(15) | Bit(46))); }});
  // Nothing is added any more. Bit 51 must survive, so the mask has to be read with all of its 64
  // bits.
  cases.push_back({"wide mask of version 242",
                   242,
                   {{"selection.mask", std::to_string(Bit(15) | Bit(51))}},
                   true,
                   "",
                   none,
                   [](D d) { EXPECT_EQ(SelectionOf(d), SelectionOf(Bit(15) | Bit(51))); }});
  // The stored 2 is bit 1, which grows into seven categories on its way through the steps from 222
  // to the present.
  cases.push_back({"mask bit 1 of version 222", 222, {{"selection.mask", "2"}}, true, "", none, [](D d) {
                     EXPECT_EQ(SelectionOf(d),
                               SelectionOf(Bit(1) | Bit(23) | Bit(24) | Bit(36) | Bit(38) | Bit(43) | Bit(32)));
                   }});
  // Some steps add bits whatever the mask holds, so a file with nothing selected still loads with
  // these seven categories switched on.
  cases.push_back({"empty mask of version 78", 78, {{"selection.mask", "0"}}, true, "", none, [](D d) {
                     EXPECT_EQ(SelectionOf(d),
                               SelectionOf(Bit(14) | Bit(15) | Bit(16) | Bit(17) | Bit(18) | Bit(32) | Bit(46)));
                   }});

  // ---- Section 6: channel records ----------------------------------------------------------
  cases.push_back({"three DI channels",
                   kDAQFileVersion,
                   {{"di_count", "3"},
                    {"channel.0.name", "A"},
                    {"channel.1.name", "B"},
                    {"channel.2.name", "C"},
                    {"channel.2.input_type", "2"}},
                   true,
                   "",
                   none,
                   [](D d) {
                     // No analogue count is given, and the digital channels still land in the
                     // common list, in file order.
                     EXPECT_STREQ(Channel(d, 0).name, "A");
                     EXPECT_STREQ(Channel(d, 2).name, "C");
                     // The last node has to end the list, since every walk over the channels stops
                     // at null.
                     EXPECT_EQ(Channel(d, 2).next, nullptr);
                     EXPECT_EQ(Channel(d, 2).input_type, INPUT_DIGITAL);
                   }});
  // The field of 64 bytes is full and has no terminator. The loader keeps 63 characters and ends
  // the text itself, so it cannot run on into the next field.
  cases.push_back({"a fixed-text name without terminator", 40, OneChannel({{"name", std::string(64, 'N')}}), true, "",
                   none, [](D d) { EXPECT_EQ(std::string(Channel(d, 0).name), std::string(63, 'N')); }});
  // For this type the older files keep the thresholds in the two gain fields. They move over, 3.0
  // to set_high and 0.5 to clear_low, and both gains are put back to 1.0 so that they no longer
  // scale the signal.
  cases.push_back({"a crank sensor of version 126", 126,
                   OneChannel({{"type", "14"}, {"transducer_gain", "3.0"}, {"charge_amp_gain", "0.5"}}), true, "", none,
                   [](D d) {
                     const DAQChannel& c = Channel(d, 0);
                     EXPECT_EQ(c.digital.type, DIGITAL_THRESHOLD);
                     EXPECT_EQ(c.digital.set_high, 3.0f);
                     EXPECT_EQ(c.digital.clear_low, 0.5f);
                     EXPECT_EQ(c.transducer_gain, 1.0f);
                     EXPECT_EQ(c.charge_amp_gain, 1.0f);
                     EXPECT_EQ(c.digital.filter, 0.2f);
                     EXPECT_EQ(c.digital.invert, 0);
                   }});
  // Types on both sides of the limit used below: 2 and 16 are looked up, 36 is not.
  for (uint32_t type : {2u, 16u, 36u}) {
    cases.push_back({"digitising of other types before 127", 126, OneChannel({{"type", std::to_string(type)}}), true,
                     "", none, [type](D d) {
                       const DAQChannel& c = Channel(d, 0);
                       // The first condition keeps type 36 from being looked up at all; for it no
                       // digitising is expected. For the smaller types the requirement table
                       // decides between automatic and none.
                       const bool needs =
                           type < 36 && Get_Analysis_Type_Requirement(AnalysisType::DIGITAL_SIGNAL, type) == 1;
                       EXPECT_EQ(c.digital.type, needs ? DIGITAL_AUTO : DIGITAL_NONE);
                       EXPECT_EQ(c.digital.set_high, 2.0f);
                       EXPECT_EQ(c.digital.filter, 1.0f);
                     }});
  }
  // Files of 245 to 249 store the edge as a word with numbers of its own: 10280 is the rising edge
  // and 10171, in the next row, the falling one.
  cases.push_back({"edge word 10280 of version 247", 247, OneChannel({{"cam_config.edge", "10280"}}), true, "", none,
                   [](D d) { EXPECT_EQ(Channel(d, 0).cam_config.edge, CAM_EDGE_RISING); }});
  cases.push_back({"edge word 10171 of version 245", 245, OneChannel({{"cam_config.edge", "10171"}}), true, "", none,
                   [](D d) { EXPECT_EQ(Channel(d, 0).cam_config.edge, CAM_EDGE_FALLING); }});
  // A word that matches no edge loads as both edges and does not make the file invalid.
  cases.push_back({"edge word 4711 of version 249", 249, OneChannel({{"cam_config.edge", "4711"}}), true, "", none,
                   [](D d) { EXPECT_EQ(Channel(d, 0).cam_config.edge, CAM_EDGE_BOTH); }});
  // The two copies of the edge differ, so the row shows which of them holds. The camshaft type
  // behind them is right only if both were read.
  cases.push_back({"the edge twice in version 250", 250,
                   OneChannel({{"cam_config.edge", "1"}, {"cam_config.edge_again", "2"}, {"cam_config.type", "4"}}),
                   true, "", none, [](D d) {
                     EXPECT_EQ(Channel(d, 0).cam_config.edge, CAM_EDGE_FALLING);
                     EXPECT_EQ(Channel(d, 0).cam_config.type, 4u);
                   }});
  // With no camshaft settings in the file, the record must say both edges and type 0.
  cases.push_back({"no camshaft before 245", 244, OneChannel(), true, "", none, [](D d) {
                     EXPECT_EQ(Channel(d, 0).cam_config.edge, CAM_EDGE_BOTH);
                     EXPECT_EQ(Channel(d, 0).cam_config.type, 0u);
                   }});
  // Up to 281 the file stores the full interval of 11 samples, which is 5 on each side and one in
  // the middle: 2 * 5 + 1. The record keeps the 5.
  cases.push_back({"calculation interval of version 281", 281, OneChannel({{"offset_config.window", "11"}}), true, "",
                   none, [](D d) { EXPECT_EQ(Channel(d, 0).offset_config.window_size, 5u); }});
  cases.push_back({"window size of version 282", 282, OneChannel({{"offset_config.window", "11"}}), true, "", none,
                   [](D d) { EXPECT_EQ(Channel(d, 0).offset_config.window_size, 11u); }});
  // An interval of 0 must stay 0: taking off the middle sample first would wrap round in unsigned
  // arithmetic and give a huge window.
  cases.push_back({"calculation interval 0", 281, OneChannel({{"offset_config.window", "0"}}), true, "", none,
                   [](D d) { EXPECT_EQ(Channel(d, 0).offset_config.window_size, 0u); }});
  // Shared by the rows on reference channels; the names stand for the positions 0, 1 and 2.
  const Fields three{{"ai_count", "3"}, {"channel.0.name", "A"}, {"channel.1.name", "B"}, {"channel.2.name", "C"}};
  // A stored 2 becomes "C", counted from 0. A stored 0 means no channel and not "A", and 256 names
  // none either. The start-of-combustion channel is already stored by name in 139.
  cases.push_back({"reference channels by number in 139", 139,
                   Merge(three, {{"channel.0.offset_config.channel", "2"},
                                 {"channel.1.offset_config.channel", "0"},
                                 {"channel.2.offset_config.channel", "256"},
                                 {"channel.0.soc_config.channel", "B"}}),
                   true, "", none, [](D d) {
                     EXPECT_STREQ(Channel(d, 0).offset_config.channel, "C");
                     EXPECT_STREQ(Channel(d, 1).offset_config.channel, "");
                     EXPECT_STREQ(Channel(d, 2).offset_config.channel, "");
                     EXPECT_STREQ(Channel(d, 0).soc_config.channel, "B");
                   }});
  // In 124 this channel is still a number: 1 gives "B".
  cases.push_back({"start-of-combustion channel by number in 124", 124,
                   Merge(three, {{"channel.2.soc_config.channel", "1"}, {"channel.1.soc_config.channel", "3"}}), true,
                   "", none, [](D d) {
                     EXPECT_STREQ(Channel(d, 2).soc_config.channel, "B");
                     EXPECT_STREQ(Channel(d, 1).soc_config.channel, "");  // beyond the list
                   }});
  // The report carries the name of the channel, so the name has to be read before its block count
  // is tested.
  cases.push_back({"101 blocks", kDAQFileVersion, OneChannel({{"abscissa.block_count", "101"}}), false,
                   "abscissa blocks of channel CYL1 excessive", none, nullptr});
  cases.push_back({"a wrong block complement", kDAQFileVersion, OneChannel({{"abscissa.block_count~", "7"}}), false,
                   "abscissa blocks of channel CYL1 inconsistent", none, nullptr});
  // The complement of 7 is wrong for one block, but version 31 does not store one, so it cannot do
  // harm.
  cases.push_back({"no block complement before 32", 31, OneChannel({{"abscissa.block_count~", "7"}}), true, "", none,
                   [](D d) { EXPECT_EQ(Channel(d, 0).abscissa.number_of_blocks, 1u); }});
  // A hundred blocks of one sample each, with starts 0 to 99: the largest number accepted, as 101
  // is refused above.
  std::string hundred;
  for (int i = 0; i < 100; ++i) hundred += " 1 " + std::to_string(i) + " 2";
  cases.push_back({"100 blocks", kDAQFileVersion, OneChannel({{"abscissa.blocks", hundred}}), true, "", none, [](D d) {
                     const DAQChannel& c = Channel(d, 0);
                     EXPECT_EQ(c.abscissa.number_of_blocks, 100u);
                     EXPECT_EQ(c.abscissa.start[99], 99u);
                     // The samples of a cycle are the sum over the blocks, here 100 times 1.
                     EXPECT_EQ(c.samples_per_cycle, 100u);
                   }});
  // The shift between the old and the present origin depends on this resolution, so it has to be
  // in the record before the load.
  const auto min_resolution = [](DAQStructure& d) { d.minimum_resolution = 7200; };
  // Starts of 273 and older are moved by 7200 at this resolution: 7200 becomes 14400 and 0 becomes
  // 7200. The samples add up to 100 + 50 = 150.
  cases.push_back({"blocks from the old origin in 273", 273, OneChannel({{"abscissa.blocks", "100 7200 2 50 0 4"}}),
                   true, "", min_resolution, [](D d) {
                     EXPECT_EQ(Channel(d, 0).abscissa.start[0], 14400u);
                     EXPECT_EQ(Channel(d, 0).abscissa.start[1], 7200u);
                     EXPECT_EQ(Channel(d, 0).samples_per_cycle, 150u);
                   }});
  // From 274 the starts count from the present origin, so 7200 is not moved.
  cases.push_back({"blocks from the origin of 274", 274, OneChannel({{"abscissa.blocks", "100 7200 2"}}), true, "",
                   min_resolution, [](D d) { EXPECT_EQ(Channel(d, 0).abscissa.start[0], 7200u); }});
  // A file of 274 names its origin. With 90 it counts as the older files do, so 0 is moved to
  // 7200.
  cases.push_back({"origin 90 in a file of 274", 274,
                   OneChannel({{"abscissa.blocks", "100 0 2"}, {"abscissa.origin", "90"}}), true, "", min_resolution,
                   [](D d) { EXPECT_EQ(Channel(d, 0).abscissa.start[0], 7200u); }});
  // Without an analogue channel the starts are left alone, even in an old file: 0 stays 0.
  cases.push_back({"old origin without analogue channels",
                   273,
                   {{"di_count", "1"}, {"channel.0.abscissa.blocks", "100 0 2"}},
                   true,
                   "",
                   min_resolution,
                   [](D d) { EXPECT_EQ(Channel(d, 0).abscissa.start[0], 0u); }});
  // A two-stroke engine halves the shift, to 3600. The strokes therefore have to be known by the
  // time the starts are moved.
  cases.push_back({"two-stroke origin", 273,
                   Merge(OneChannel({{"abscissa.blocks", "100 0 2"}}), {{"engine.strokes", "2"}}), true, "",
                   min_resolution, [](D d) { EXPECT_EQ(Channel(d, 0).abscissa.start[0], 3600u); }});
  // Type 0 is turned into a fixed start, and the stored -12.0 is not taken over with it: the fixed
  // value is 0.0.
  cases.push_back({"start-of-combustion type 0", kDAQFileVersion,
                   OneChannel({{"soc_config.type", "0"}, {"soc_config.fixed_value", "-12.0"}}), true, "", none,
                   [](D d) {
                     EXPECT_EQ(Channel(d, 0).soc_config.type, SOC_FIXED);
                     EXPECT_EQ(Channel(d, 0).soc_config.fixed_value, 0.0f);
                   }});
  // Both the 0.0 and the negative frequency are replaced by 500.0, so the filter code does not
  // meet a frequency that is not positive.
  cases.push_back({"filter frequencies 0", kDAQFileVersion,
                   OneChannel({{"filter.upper_frequency", "0.0"}, {"filter.lower_frequency", "-3.0"}}), true, "", none,
                   [](D d) {
                     EXPECT_EQ(Channel(d, 0).filter.upper_frequency, 500.0f);
                     EXPECT_EQ(Channel(d, 0).filter.lower_frequency, 500.0f);
                   }});
  // The gain type is not taken from a file of 54 but derived from the channel type: 2 gives a
  // charge amplifier, 5 a slope and offset.
  cases.push_back({"gain type of version 54", 54,
                   Merge(OneChannel({{"type", "2"}}), {{"ai_count", "2"}, {"channel.1.type", "5"}}), true, "", none,
                   [](D d) {
                     EXPECT_EQ(Channel(d, 0).gain_type, GAIN_CHARGE_AMP);
                     EXPECT_EQ(Channel(d, 1).gain_type, GAIN_SLOPE_OFFSET);
                     EXPECT_EQ(Channel(d, 0).range, 1);
                   }});
  // In these words any bit counts: 256 and 5 both load as 1. Reading only the low byte would turn
  // the 256 into 0.
  cases.push_back(
      {"word flags of version 43", 43,
       OneChannel({{"offset_config.truncate", "256"}, {"soc_config.aligned", "0"}, {"soc_config.invert", "5"}}), true,
       "", none, [](D d) {
         EXPECT_EQ(Channel(d, 0).offset_config.truncate, 1);
         EXPECT_EQ(Channel(d, 0).soc_config.aligned, 0);
         EXPECT_EQ(Channel(d, 0).soc_config.invert, 1);
       }});
  // One version before truncation is stored, the record must say no truncation.
  cases.push_back({"no truncate before 34", 33, OneChannel(), true, "", none,
                   [](D d) { EXPECT_EQ(Channel(d, 0).offset_config.truncate, 0); }});
  cases.push_back({"input type of version 253", 253, OneChannel({{"input_type", "4"}}), true, "", none,
                   [](D d) { EXPECT_EQ(Channel(d, 0).input_type, INPUT_FREQUENCY); }});

  // ---- Section 6: clock, trigger, engine, recording, low-speed log --------------------------
  cases.push_back({"an abscissa type other than the clock's", kDAQFileVersion,
                   Merge(OneChannel({{"abscissa.type", "3"}}), {{"clock_type", "1"}}), true,
                   "LoadDAQConfig: Fixing channel abscissa type", none,
                   [](D d) { EXPECT_EQ(Channel(d, 0).abscissa.type, 1u); }});
  // Version 27 has two numbers here, but the first is given to every cylinder and the 0.9 is not
  // used. Cylinders beyond the four keep 0.0.
  cases.push_back({"pin offsets of version 27",
                   27,
                   {{"engine.pin_offsets", "0.5 0.9"}, {"engine.cylinders", "4"}},
                   true,
                   "",
                   none,
                   [](D d) {
                     for (int i = 0; i < 4; ++i) EXPECT_EQ(d.engine.pin_offset[i], 0.5f) << i;
                     EXPECT_EQ(d.engine.pin_offset[4], 0.0f);
                     EXPECT_EQ(d.engine.number_of_cylinders, 4u);
                   }});
  // A larger number of cylinders is cut to 16 instead of being refused.
  cases.push_back({"20 cylinders of version 27", 27, {{"engine.cylinders", "20"}}, true, "", none, [](D d) {
                     EXPECT_EQ(d.engine.number_of_cylinders, 16u);
                   }});
  // From 28 there is one offset for each cylinder, and the length of that list is the number of
  // cylinders: three offsets, three cylinders.
  cases.push_back({"pin offsets of version 28", 28, {{"engine.pin_offsets", "0.1 0.2 0.3"}}, true, "", none, [](D d) {
                     EXPECT_EQ(d.engine.number_of_cylinders, 3u);
                     EXPECT_EQ(d.engine.pin_offset[2], 0.3f);
                     EXPECT_EQ(d.engine.pin_offset[3], 0.0f);
                   }});
  // Adds one row for a stored number and the number expected after the load. Signed numbers are
  // compared, because -1, no known order, is held in an unsigned field.
  const auto firing = [&cases, none](uint32_t version, int32_t stored, int32_t loaded) {
    cases.push_back(
        {"a firing order", version, {{"engine.firing_order", std::to_string(stored)}}, true, "", none, [loaded](D d) {
           EXPECT_EQ(static_cast<int32_t>(d.engine.firing_order), loaded);
         }});
  };
  // Version 60 does not have the present order 30, so the numbers from 30 up are one lower in its
  // files: 35 is the present 36, while 29 lies below the gap and stays.
  firing(60, 35, 36);
  firing(60, 29, 29);
  // Numbers that a release did not have load as -1. What is in range depends on the version: 45 is
  // refused in a file of 100 and kept in one of 238.
  firing(65, 49, -1);
  firing(100, 45, -1);
  firing(100, 38, 38);
  firing(238, 45, 45);
  // Beyond the end of the present list, and in the next call below zero: both become -1 and cannot
  // be used as an index.
  firing(kDAQFileVersion, 55, -1);
  firing(kDAQFileVersion, -7, -1);
  // Nothing is stored before 56, which gives the same -1 as an unknown order.
  cases.push_back({"no firing order before 56", 55, {}, true, "", none, [](D d) {
                     EXPECT_EQ(static_cast<int32_t>(d.engine.firing_order), -1);
                   }});
  // A byte says yes or no, so 7 becomes 1. From 291 it is a word with more choices, and the 2 in
  // the next row is kept.
  cases.push_back({"speed byte of version 290", 290, {{"speed_calculation", "7"}}, true, "", none, [](D d) {
                     EXPECT_EQ(d.speed_calculation, 1);
                   }});
  cases.push_back({"speed word of version 291", 291, {{"speed_calculation", "2"}}, true, "", none, [](D d) {
                     EXPECT_EQ(d.speed_calculation, 2);
                   }});
  cases.push_back({"speed word of version 24", 24, {{"speed_calculation", "0"}}, true, "", none, [](D d) {
                     EXPECT_EQ(d.speed_calculation, 0);
                   }});
  // The record is set to 0 before the load, so the expected 1 must come from the loader.
  cases.push_back({"no speed calculation before 22",
                   21,
                   {},
                   true,
                   "",
                   [](DAQStructure& d) { d.speed_calculation = 0; },
                   [](D d) { EXPECT_EQ(d.speed_calculation, 1); }});
  // The number of cycles to record is not stored of its own in this version and follows the 250
  // cycles of the measurement.
  cases.push_back({"recording cycles of version 34", 34, {{"cycles", "250"}}, true, "", none, [](D d) {
                     EXPECT_EQ(d.recording_cycles, 250u);
                     EXPECT_TRUE(d.recording_comment.empty());
                   }});
  // The comment must come through byte for byte, with its two-byte character. The literal is split
  // because the f behind the escape is a hex digit and would be taken as part of it. A bare file
  // name is placed in the recordings folder.
  cases.push_back({"recording texts of version 72",
                   72,
                   {{"recording_file", "run.dat"},
                    {"recording_comment",
                     "Pr\xc3\xbc"
                     "fstand"}},
                   true,
                   "",
                   none,
                   [](D d) {
                     EXPECT_EQ(d.recording_comment,
                               "Pr\xc3\xbc"
                               "fstand");
                     EXPECT_EQ(d.recording_file, kordal::daq::RecordingsPath("run.dat"));
                   }});
  cases.push_back({"custom volume of version 139",
                   139,
                   {{"engine.custom_volume.angle", "-10.0 10.0"}, {"engine.custom_volume.volume", "1.0 2.0"}},
                   true,
                   "",
                   none,
                   [](D d) {
                     // Stops the check here if the points are missing, before single ones are
                     // read.
                     ASSERT_EQ(d.engine.custom_volume.number_of_points, 2u);
                     EXPECT_EQ(d.engine.custom_volume.angle[1], 10.0f);
                     EXPECT_EQ(d.engine.custom_volume.volume[0], 1.0f);
                   }});
  // The count promises far more points than the file has bytes for, so it must be refused as
  // truncated.
  cases.push_back({"a custom volume the file cannot hold",
                   139,
                   {{"engine.custom_volume.count", "100000"}},
                   false,
                   "DAQ configuration file is truncated",
                   none,
                   nullptr});
  // A file of 102 has no low-speed log. The channel put into the record beforehand must be gone,
  // and the file name, rate and events get fixed values.
  cases.push_back({"the low-speed log of version 102",
                   102,
                   {},
                   true,
                   "",
                   [](DAQStructure& d) { daq_test::AddLogChannel(&d.ls_log_channels, "OLD"); },
                   [](D d) {
                     EXPECT_EQ(d.ls_log_file, kordal::daq::RecordingsPath("log_001.csv"));
                     EXPECT_EQ(d.ls_log_channels, nullptr);
                     EXPECT_EQ(d.ls_log_rate_type, 2u);
                     EXPECT_EQ(d.ls_log_alarm_events, 1);
                   }});
  // One record shared by three versions. The statistic 4294967295 has all 32 bits set and must
  // come back as the signed -1.
  const Fields log_record{
      {"ls_log.count", "1"}, {"ls_log.0.name", "TOIL"}, {"ls_log.0.icon", "7"}, {"ls_log.0.statistic", "4294967295"}};
  // 112 stores the icon, so 7 is read, but not yet the data type, which is set to 2.
  cases.push_back({"a log record of version 112", 112, log_record, true, "", none, [](D d) {
                     ASSERT_NE(d.ls_log_channels, nullptr);
                     EXPECT_EQ(d.ls_log_channels->name, "TOIL");
                     EXPECT_EQ(d.ls_log_channels->data_type, 2u);
                     EXPECT_EQ(d.ls_log_channels->icon, 7u);
                     EXPECT_EQ(d.ls_log_channels->statistic, -1);
                   }});
  // The same record one version earlier: the icon is not stored, and 3 is supplied for it.
  cases.push_back({"a log record of version 111", 111, log_record, true, "", none,
                   [](D d) { EXPECT_EQ(d.ls_log_channels->icon, 3u); }});
  // From 113 the data type is in the file, so the 4 replaces the fixed 2.
  cases.push_back({"a log record of version 113", 113, Merge(log_record, {{"ls_log.0.data_type", "4"}}), true, "", none,
                   [](D d) { EXPECT_EQ(d.ls_log_channels->data_type, 4u); }});
  cases.push_back({"a wrong log count complement",
                   kDAQFileVersion,
                   {{"ls_log.count~", "3"}},
                   false,
                   "LoadDAQConfig: Number of LS log channels inconsistent",
                   none,
                   nullptr});
  // Set to 0 beforehand, to show that the load switches the events on when the file says nothing
  // of them.
  cases.push_back({"log alarm events before 156",
                   155,
                   {},
                   true,
                   "",
                   [](DAQStructure& d) { d.ls_log_alarm_events = 0; },
                   [](D d) { EXPECT_EQ(d.ls_log_alarm_events, 1); }});
  // The flag is expected to stay on, and the resolution that goes with it, which the file lacks,
  // is set to 3600.
  cases.push_back({"interpolation before 76", 75, {{"clock_interpolate", "1"}}, true, "", none, [](D d) {
                     EXPECT_EQ(d.clock_interpolate, 1);
                     EXPECT_EQ(d.interpolated_resolution, 3600u);
                     EXPECT_EQ(d.resync_if_cdm_incorrect, 1);
                   }});
  // The two valve angles are not stored before 227, so they must be filled in and not left as
  // found.
  cases.push_back({"valve opening before 227", 226, {}, true, "", none, [](D d) {
                     EXPECT_EQ(d.engine.ivo_ca, 350.0f);
                     EXPECT_EQ(d.engine.evc_ca, -355.0f);
                   }});

  // ---- Section 7: channel information -------------------------------------------------------
  cases.push_back({"standard channel byte 1 of version 225", 225, {{"standard_channel", "1"}}, true, "", none, [](D d) {
                     // A single byte stands for six channels: with 1 all six are selected.
                     EXPECT_EQ(std::vector<uint8_t>(d.standard_channels, d.standard_channels + 6),
                               (std::vector<uint8_t>{3, 3, 3, 3, 3, 3}));
                   }});
  // With 0 only the last of the six is switched off, so the byte really speaks for that one and
  // the other five are on in any case.
  cases.push_back({"standard channel byte 0 of version 225", 225, {{"standard_channel", "0"}}, true, "", none, [](D d) {
                     EXPECT_EQ(std::vector<uint8_t>(d.standard_channels, d.standard_channels + 6),
                               (std::vector<uint8_t>{3, 3, 3, 3, 3, 0}));
                   }});
  // From 226 each channel has a byte of its own, and the alternating pattern would show any shift
  // by one.
  cases.push_back(
      {"standard channels of version 226", 226, {{"standard_channels", "0 3 0 3 0 3"}}, true, "", none, [](D d) {
         EXPECT_EQ(std::vector<uint8_t>(d.standard_channels, d.standard_channels + 6),
                   (std::vector<uint8_t>{0, 3, 0, 3, 0, 3}));
       }});
  // Both flags are 1 in the file and 0 after the load: they are not carried from one session to
  // the next.
  cases.push_back({"forced statistics",
                   kDAQFileVersion,
                   {{"force_all_stats", "1"}, {"force_tdc_out_of_sync", "1"}},
                   true,
                   "",
                   none,
                   [](D d) {
                     EXPECT_EQ(d.force_all_stats, 0);
                     EXPECT_EQ(d.force_tdc_out_of_sync, 0);
                   }});
  // Up to 199 the correction is a float in units a thousand times larger. 2.7 is expected as 2000,
  // so only the whole part is carried over. The angle is not read before 177 and ends as 0.0.
  cases.push_back({"correction as a float in 176",
                   176,
                   {{"xcp_correction", "2.7"}, {"xcp_correction_angle", "9.0"}},
                   true,
                   "",
                   none,
                   [](D d) {
                     EXPECT_EQ(d.xcp_correction, 2000);
                     EXPECT_EQ(d.xcp_correction_angle, 0.0f);
                   }});
  cases.push_back({"correction angle of version 177", 177, {{"xcp_correction_angle", "9.0"}}, true, "", none, [](D d) {
                     EXPECT_EQ(d.xcp_correction_angle, 9.0f);
                   }});
  // From 200 the number is stored as the record holds it, so nothing is scaled or lost.
  cases.push_back({"correction word of version 200", 200, {{"xcp_correction", "2700"}}, true, "", none, [](D d) {
                     EXPECT_EQ(d.xcp_correction, 2700);
                   }});
  // The flag has the last word: with 0 the transport is switched off, although the file also names
  // transport 2.
  cases.push_back(
      {"XCP flag 0 of version 186", 186, {{"xcp_flag", "0"}, {"xcp_transport", "2"}}, true, "", none, [](D d) {
         EXPECT_EQ(d.xcp_transport, 0u);
       }});
  // Without the flag the transport alone decides.
  cases.push_back({"no XCP flag in 187", 187, {{"xcp_transport", "2"}}, true, "", none, [](D d) {
                     EXPECT_EQ(d.xcp_transport, 2u);
                   }});
  // The protocol word of this version is read but not used, so 3 ends as 1. The port behind it
  // shows that the word was passed over at the right length.
  cases.push_back(
      {"protocol word of version 173", 173, {{"ak_protocol", "3"}, {"ak_port", "4000"}}, true, "", none, [](D d) {
         EXPECT_EQ(d.ak_protocol, 1);
         EXPECT_EQ(d.ak_port, 4000u);
       }});
  // From 189 the stored protocol counts.
  cases.push_back({"protocol of version 189", 189, {{"ak_protocol", "3"}}, true, "", none, [](D d) {
                     EXPECT_EQ(d.ak_protocol, 3);
                   }});
  // Files up to 188 store the protocol again with the remote channels, which holds.
  cases.push_back(
      {"protocol of version 175", 175, {{"ak_protocol", "3"}, {"remote.ak_protocol", "4"}}, true, "", none, [](D d) {
         EXPECT_EQ(d.ak_protocol, 4);
       }});
  // All four values are missing from a file of 173. The slave identifier is set to 1 first, to
  // show that the fixed 768 replaces it.
  cases.push_back({"XCP on CAN of version 173",
                   173,
                   {},
                   true,
                   "",
                   [](DAQStructure& d) { d.xcp_can_slave_id = 1; },
                   [](D d) {
                     EXPECT_EQ(d.xcp_can_slave_id, 768u);
                     EXPECT_EQ(d.xcp_can.vendor, 2u);
                     EXPECT_EQ(d.xcp_can_timing, 75.0f);
                     EXPECT_EQ(d.xcp_version, 256u);
                   }});
  // From this version both the protocol version and the name of the CAN interface are read from
  // the file.
  cases.push_back(
      {"XCP version word of 256", 256, {{"xcp_version", "258"}, {"xcp_can.name", "Leaf"}}, true, "", none, [](D d) {
         EXPECT_EQ(d.xcp_version, 258u);
         EXPECT_EQ(d.xcp_can.name, "Leaf");
       }});
  // The spare byte holds 9, and the data type must still be 2: the byte is read past and not taken
  // for a setting.
  cases.push_back({"spare bytes of 157 and 168",
                   157,
                   {{"spare.157", "9"}, {"can_default_data_type", "2"}},
                   true,
                   "",
                   none,
                   [](D d) { EXPECT_EQ(d.can_default_data_type, 2u); }});
  cases.push_back({"spare byte of 168", 168, {{"spare.168", "9"}, {"xcp_port", "6000"}}, true, "", none, [](D d) {
                     EXPECT_EQ(d.xcp_port, 6000u);
                   }});
  // The name stands in a fixed field here, and the flag is checked as well because a wrong field
  // length would shift what follows.
  cases.push_back({"speed channel in fixed text",
                   73,
                   {{"sim_speed_channel", "SPEED"}, {"reset_devices_before_daq", "1"}},
                   true,
                   "",
                   none,
                   [](D d) {
                     EXPECT_STREQ(d.sim_speed_channel, "SPEED");
                     EXPECT_EQ(d.reset_devices_before_daq, 1);
                   }});
  // The old name must be cleared, or the simulator would go on using a channel that the file does
  // not mention.
  cases.push_back({"no speed channel before 51",
                   50,
                   {},
                   true,
                   "",
                   [](DAQStructure& d) { std::strcpy(d.sim_speed_channel, "OLD"); },
                   [](D d) { EXPECT_STREQ(d.sim_speed_channel, ""); }});
  // 70000 does not fit the 16 bits of a port number. Each port falls back to its own usual value
  // and is not cut to its low 16 bits.
  cases.push_back(
      {"AK port out of range", kDAQFileVersion, {{"ak_port", "70000"}, {"xcp_port", "70000"}}, true, "", none, [](D d) {
         EXPECT_EQ(d.ak_port, 22221u);
         EXPECT_EQ(d.xcp_port, 5555u);
       }});

  // ---- Section 8: analysis settings ---------------------------------------------------------
  cases.push_back({"customer data of 8 bytes in 117",
                   117,
                   {{"analysis.customer_data", "1 2 3 4 5 6 7 8"}, {"analysis.eeoc_index", "1.5"}},
                   true,
                   "",
                   none,
                   [](D d) { EXPECT_EQ(d.analysis_config.eeoc_index, 1.5f); }});
  // Version 117 accepts 8 bytes, as the row above shows, but not 12. The next row loads the same
  // 12 bytes from a file of 118, so the size is tested only for the older version.
  cases.push_back({"customer data of 12 bytes in 117",
                   117,
                   {{"analysis.customer_data", "1 2 3 4 5 6 7 8 9 10 11 12"}},
                   false,
                   "LoadDAQConfig: Customer configuration data size invalid",
                   none,
                   nullptr});
  cases.push_back({"customer data of 12 bytes in 118",
                   118,
                   {{"analysis.customer_data", "1 2 3 4 5 6 7 8 9 10 11 12"}},
                   true,
                   "",
                   none,
                   nullptr});
  // The size in the file is larger than what is left of it, so it must be compared with the
  // remaining bytes before it is used to move on.
  cases.push_back({"customer data beyond the file",
                   118,
                   {{"analysis.customer_data_size", "100000"}},
                   false,
                   "DAQ configuration file is truncated",
                   none,
                   nullptr});
  // Version 45 does not have the block, so its file must load without one being looked for.
  cases.push_back({"no customer data in 45", 45, {}, true, "", none, nullptr});
  // Before the reference window has a field of its own it mirrors the peak window: a finish of
  // 20.0 gives a start of -20.0. The knock window then takes the same value.
  cases.push_back({"FFT reference of version 81", 81, {{"analysis.pkp_finish_angle", "20.0"}}, true, "", none, [](D d) {
                     EXPECT_EQ(d.analysis_config.fft_reference_start, -20.0f);
                     EXPECT_EQ(d.analysis_config.knock_boss_reference_start_window, -20.0f);
                   }});
  // Up to this version the knock windows are not stored apart, so they are copied from the FFT
  // windows just read.
  cases.push_back({"knock boss windows of version 248",
                   248,
                   {{"analysis.fft_start_window", "5.0"}, {"analysis.fft_reference_finish", "-7.0"}},
                   true,
                   "",
                   none,
                   [](D d) {
                     EXPECT_EQ(d.analysis_config.knock_boss_start_window, 5.0f);
                     EXPECT_EQ(d.analysis_config.knock_boss_reference_finish_window, -7.0f);
                   }});
  cases.push_back({"MFB model byte of version 287", 287, {{"analysis.mfb_model", "2"}}, true, "", none, [](D d) {
                     EXPECT_EQ(d.analysis_config.mfb_model, 2u);
                   }});
  // One version before the model is stored, model 1 is set.
  cases.push_back(
      {"no MFB model before 287", 286, {}, true, "", none, [](D d) { EXPECT_EQ(d.analysis_config.mfb_model, 1u); }});
  cases.push_back({"gas temperature of 264 after model 2",
                   264,
                   {},
                   true,
                   "",
                   [](DAQStructure& d) { d.analysis_config.gas_temp_model = 2; },
                   [](D d) { EXPECT_EQ(d.analysis_config.gas_temp_model, GAS_TEMP_AVL_THERMO1); }});
  // The outcome depends on what the record held before the load: 3 ends as GAS_TEMP_REF_CA, the 2
  // of the row above as another model. A reset in between would change the result.
  cases.push_back({"gas temperature of 264 after model 3",
                   264,
                   {},
                   true,
                   "",
                   [](DAQStructure& d) { d.analysis_config.gas_temp_model = 3; },
                   [](D d) { EXPECT_EQ(d.analysis_config.gas_temp_model, GAS_TEMP_REF_CA); }});
  // The value in a file of 99 is not used and the alignment is off; from 100, in the next row, it
  // counts.
  cases.push_back(
      {"injection alignment of version 99", 99, {{"analysis.align_injections_to_tdc", "1"}}, true, "", none, [](D d) {
         EXPECT_EQ(d.analysis_config.align_injections_to_tdc, 0);
       }});
  cases.push_back(
      {"injection alignment of version 100", 100, {{"analysis.align_injections_to_tdc", "1"}}, true, "", none, [](D d) {
         EXPECT_EQ(d.analysis_config.align_injections_to_tdc, 1);
       }});
  // The spare word is not 0, and the method must still be the 3 that was stored.
  cases.push_back({"methods of version 91",
                   91,
                   {{"analysis.imep_method", "3"}, {"analysis.spare.26", "9"}},
                   true,
                   "",
                   none,
                   [](D d) { EXPECT_EQ(d.analysis_config.imep_method, 3); }});
  // The same for a block of spare words: the 9 must not end up in a setting, and the reference
  // start must be read from its own place.
  cases.push_back({"spare words of version 244",
                   244,
                   {{"analysis.spare.32.2", "9"}, {"analysis.fft_reference_start", "-3.0"}},
                   true,
                   "",
                   none,
                   [](D d) { EXPECT_EQ(d.analysis_config.fft_reference_start, -3.0f); }});
  // Type 2 in the record is replaced by 1, since files up to 276 do not say which type they were
  // made with.
  cases.push_back({"statistics type before 277",
                   276,
                   {},
                   true,
                   "",
                   [](DAQStructure& d) { d.analysis_config.stats_type = 2; },
                   [](D d) { EXPECT_EQ(d.analysis_config.stats_type, 1); }});
  return cases;
}

// The loop over the rows comes from the base class; this name only gives the tests a suite of
// their own.
class SettingsLayouts : public daq_test::LayoutCasesTest {};

TEST_F(SettingsLayouts, EachVersionReadsItsOwnLayout) { Run(Cases()); }

TEST_F(SettingsLayouts, OneLineForEachChannelWhoseAbscissaIsFixed) {
  // The second set of fields wins in Merge, so the count becomes 3. The types are 3, 1 and 2
  // against a clock of type 1, so the first and the third channel differ.
  Fields f = Merge(OneChannel({{"abscissa.type", "3"}}), {{"version", "295"},
                                                          {"ai_count", "3"},
                                                          {"clock_type", "1"},
                                                          {"channel.1.abscissa.type", "1"},
                                                          {"channel.2.abscissa.type", "2"}});
  const auto files = daq_test::PythonWrite({f});
  // Ends the test here if the writer gave no file, because files[0] is read next.
  ASSERT_EQ(files.size(), 1u);
  daq_test::WriteBytes(Path("fix.daq"), files[0]);
  ASSERT_TRUE(LoadDAQConfig(&daq(), Path("fix.daq"), kDAQFileVersion));
  int lines = 0;
  for (const std::string& entry : capture_.Entries())
    lines += entry.find("Fixing channel abscissa type") != std::string::npos;
  // One line for each channel that is corrected, and none for the one that already matches.
  EXPECT_EQ(lines, 2);
}

// ---- Writing ---------------------------------------------------------------------------------

class SettingsWriter : public DaqFileTest {
 protected:
  // A text and not a flag, so that a missing field is compared and printed in the same way as a
  // value.
  static constexpr const char* kAbsent = "(absent)";

  // Saves the configuration for `version` now and expects the independent reader to find
  // `value` under `key` (kAbsent: no such field) when CheckSaved runs it over every file of
  // the test at once.
  void Saves(uint32_t version, const std::string& key, const std::string& value) {
    // The number of expectations so far makes the name unique, so later saves in the same test do
    // not overwrite earlier files.
    const std::string path = Path("saved" + std::to_string(expected_.size()) + ".daq");
    // Saved at once, because the tests change the configuration between two calls and each file
    // must show the state of its own moment.
    EXPECT_TRUE(SaveDAQConfig(&daq(), path, version));
    expected_.push_back({path, version, key, value});
  }
  // Must be called at the end of every test that uses Saves, or the files are written and never
  // compared. Running the reader once over all of them spares a start of it for each expectation.
  void CheckSaved() {
    std::vector<std::string> paths;
    for (const Expected& e : expected_) paths.push_back(e.path);
    const auto files = daq_test::PythonFieldsOf(paths);
    // The results are matched to the expectations by position, so their number has to agree. If
    // the reader gave an error instead, its text is printed.
    ASSERT_EQ(files.size(), paths.size()) << (files.empty() || !files[0].count("error") ? "" : files[0].at("error"));
    for (std::size_t i = 0; i < expected_.size(); ++i) {
      const Expected& e = expected_[i];
      const auto found = files[i].find(e.key);
      // A missing key turns into kAbsent, which both satisfies expectations of absence and gives a
      // readable failure when a value was expected.
      EXPECT_EQ(found == files[i].end() ? kAbsent : found->second, e.value)
          << e.key << " in a file of version " << e.version << " (expectation " << i << ")";
    }
    // Emptied so that a second round in the same test starts afresh.
    expected_.clear();
  }
  // Sets the state of every type, so the category chosen before is dropped. The mask written
  // afterwards then comes from this one category.
  void SelectCategory(int bit) {
    for (uint32_t k = 0; k < daq().analysis_selection_count; ++k)
      daq().analysis_selection[k] = Get_Analysis_Type_Category(k) & Bit(bit) ? 3 : 0;
  }

 private:
  struct Expected {
    std::string path;
    uint32_t version;
    std::string key, value;
  };
  // Filled by Saves and worked off by CheckSaved, in the same order.
  std::vector<Expected> expected_;
};

TEST_F(SettingsWriter, MasksAreReducedForOlderReleases) {
  SelectCategory(35);
  // Category 35 starts with version 231. A file for 230 gets bit 31 in its place, so that the
  // older release still selects something that fits.
  Saves(230, "selection.mask", std::to_string(Bit(31)));
  Saves(231, "selection.mask", std::to_string(Bit(35)));
  SelectCategory(24);
  // The same one step earlier: bit 24 is known from 223, and a file for 222 gets bit 1.
  Saves(222, "selection.mask", std::to_string(Bit(1)));
  Saves(223, "selection.mask", std::to_string(Bit(24)));
  SelectCategory(51);
  // Some categories have no older counterpart; then the bit is left out and the mask is 0.
  Saves(271, "selection.mask", "0");
  SelectCategory(16);
  // Version 88 does not know bit 16 and gets nothing in its place; 89 gets it unchanged.
  Saves(88, "selection.mask", "0");
  Saves(89, "selection.mask", std::to_string(Bit(16)));
  CheckSaved();
}

TEST_F(SettingsWriter, TheSelectionIsWrittenByIdentifierFrom279) {
  // Starts from an empty selection, so that the number of names written is known exactly.
  std::memset(daq().analysis_selection, 0, daq().analysis_selection_count);
  daq().analysis_selection[AnalysisType::NET_IMEP] = 3;
  daq().analysis_selection[AnalysisType::MAX_PRESSURE] = 3;
  daq().analysis_selection[2] = 1;  // a prerequisite only
  // Three types have a state, but only the two with state 3 are written by name; the prerequisite
  // is left out.
  Saves(kDAQFileVersion, "selection.count", "2");
  // The names follow the order of the type indices, so the first in the file is that of the
  // smaller index, whichever of the two it is.
  const uint32_t first = std::min<uint32_t>(AnalysisType::NET_IMEP, AnalysisType::MAX_PRESSURE);
  Saves(kDAQFileVersion, "selection.0", Get_Analysis_Type_Name(first));
  // Up to 278 the states themselves are written, 193 of them by position. The prerequisite
  // therefore appears as 1, and positions beyond the present selection would be 0.
  std::string bytes;
  for (uint32_t k = 0; k < 193; ++k)
    bytes += (k == 0 ? "" : " ") + std::to_string(k < daq().analysis_selection_count ? daq().analysis_selection[k] : 0);
  Saves(278, "selection.bytes", bytes);
  CheckSaved();
}

TEST_F(SettingsWriter, ChannelRecordsInOlderLayouts) {
  DAQChannel* c = daq_test::AddDAQChannel(daq(), "CYL1", INPUT_ANALOGUE, 1);
  daq().minimum_resolution = 7200;
  c->cam_config.edge = CAM_EDGE_RISING;
  c->offset_config.window_size = 5;
  // The reverse of loading: the rising edge goes back to the word that a release of 247
  // understands.
  Saves(247, "channel.0.cam_config.edge", "10280");
  c->cam_config.edge = CAM_EDGE_BOTH;
  // Both edges have a word of their own in 249. From 250 the present number is written, and in
  // both places.
  Saves(249, "channel.0.cam_config.edge", "12504");
  Saves(250, "channel.0.cam_config.edge", "3");
  Saves(250, "channel.0.cam_config.edge_again", "3");
  // The window of 5 samples on each side is written as the full interval, 2 * 5 + 1 = 11; from 282
  // the 5 itself is written.
  Saves(281, "channel.0.offset_config.window", "11");
  Saves(282, "channel.0.offset_config.window", "5");
  // Block starts of files before 274 count from 90 degrees after the present origin.
  Saves(273, "channel.0.abscissa.blocks", "100 800 2");
  // The origin has no field before 274, so the shift must be in the starts themselves: 8000 - 7200
  // = 800.
  Saves(273, "channel.0.abscissa.origin", kAbsent);
  Saves(274, "channel.0.abscissa.blocks", "100 8000 2");
  // A file of 274 has the start unchanged and names the origin it counts from.
  Saves(274, "channel.0.abscissa.origin", "180");
  c->abscissa.start[0] = 100;
  // 100 - 7200 would be negative, which the unsigned start cannot hold, so the old layout gets 0.
  Saves(273, "channel.0.abscissa.blocks", "100 0 2");
  CheckSaved();
}

// Older files refer to a channel by its position in the live data file and not in the
// configuration, so the test has to provide such a file.
TEST_F(SettingsWriter, ReferenceChannelsByNumberInOlderLayouts) {
  daq_test::AddDAQChannel(daq(), "CYL1", INPUT_ANALOGUE, 0);
  // The live data file names the channels the numbers count.
  FileData* file = Create_FileData();
  file->number_of_channels = 3;
  // Allocated with calloc because the file is released by C functions at the end; the zeroed
  // memory also gives the initialisation below a known start.
  file->channels = static_cast<ChannelData*>(std::calloc(3, sizeof(ChannelData)));
  const char* names[] = {"SPEED", "IGN1", "CYL2"};
  for (int i = 0; i < 3; ++i) {
    Initialise_Channel(&file->channels[i]);
    std::snprintf(file->channels[i].name, sizeof file->channels[i].name, "%s", names[i]);
  }
  DataSource source;
  source.file = file;
  // The record now points to a local variable, so the pointer has to be put back before this test
  // ends.
  daq().daq_source = &source;
  // The names are SPEED, IGN1 and CYL2, counted from 0, so the reference to CYL2 is written as 2.
  Saves(139, "channel.0.offset_config.channel", "2");
  Saves(139, "channel.0.soc_config.channel", "IGN1");
  // In 139 this channel is written by its name, in 124 by its position, which is 1 for IGN1.
  Saves(124, "channel.0.soc_config.channel", "1");
  std::strcpy(daq().daq_channels->offset_config.channel, "NOT_LIVE");
  // A name that the live file does not have is written as 0, which loading takes as no channel.
  Saves(139, "channel.0.offset_config.channel", "0");
  // The shared source is put back before the file is released, so that the record never points to
  // freed data.
  daq().daq_source = daq_test::FakeSource();
  Release_FileData(file);
  std::free(file);
  // The files are already on disk, so they can be read after the live data has gone.
  CheckSaved();
}

TEST_F(SettingsWriter, StartOfCombustionTypeOfReleasesWithoutTheResult) {
  daq_test::AddDAQChannel(daq(), "CYL1", INPUT_ANALOGUE, 0);
  for (uint32_t version : {64u, 100u, 142u, 143u, kDAQFileVersion}) {
    // The expectation is worked out with the translation table itself, so the test follows that
    // table; what it pins is how the outcome is written.
    const int32_t result = TranslateResultType(AnalysisType::START_OF_COMBUSTION, kDAQFileVersion, version, 1);
    // Where the older release has no such result, the negative translation must turn into type 0
    // instead of naming a result that the release lacks; otherwise type 2 is written.
    Saves(version, "channel.0.soc_config.type", result < 0 ? "0" : "2");
    // The number of the result has a field of its own only up to 142. A missing result is written
    // there as 0, not as a negative number.
    Saves(version, "channel.0.soc_config.result", version > 142 ? kAbsent : std::to_string(result < 0 ? 0 : result));
  }
  CheckSaved();
}

TEST_F(SettingsWriter, EngineAndRecordingInOlderLayouts) {
  daq().engine.firing_order = static_cast<uint32_t>(-1);
  // No known order is written as -1 in the old layout too.
  Saves(60, "engine.firing_order", "-1");
  daq().engine.firing_order = 31;
  // Undoes the shift made on loading: the present 31 is 30 in a file of version 60.
  Saves(60, "engine.firing_order", "30");
  daq().engine.firing_order = 30;
  // The present 30 is the order that version 60 lacks. Writing the number as it is would name
  // another order there, so -1 is written.
  Saves(60, "engine.firing_order", "-1");
  daq().engine.firing_order = 39;
  // 39 is the first number that 237 does not know; 38 still loads from a file of 100 above.
  Saves(237, "engine.firing_order", "-1");
  Saves(238, "engine.firing_order", "39");
  daq().speed_calculation = 2;
  // The byte of 290 can only say yes or no, so the choice 2 is reduced to 1, as it is on loading.
  Saves(290, "speed_calculation", "1");
  Saves(291, "speed_calculation", "2");
  daq().trigger_type = TRIGGER_BOSCH_QUICK_START;
  daq().crank_plausibility_filter = 0.5f;
  // Up to 80 the layout has a width for the trigger and a word for the plausibility filter, and
  // both must be filled; from 81 the width is gone.
  Saves(80, "trigger_width", "2.25");
  Saves(80, "plausibility_word", "0.5");
  Saves(81, "trigger_width", kAbsent);
  daq().engine.pin_offset[0] = 0.5f;
  daq().engine.pin_offset[1] = 0.25f;
  // Version 27 has room for two offsets, so the first two are written.
  Saves(27, "engine.pin_offsets", "0.5 0.25");
  Saves(27, "timebase_word", "2147483648");
  Saves(27, "timebase_text", "/Dev1/80MHzTimebase");
  // Longer than the old fields allow. Both old layouts, 72 and 40, must get the first 255
  // characters and not an overlong text that shifts the rest of the file.
  daq().recording_comment = std::string(300, 'c');
  Saves(72, "recording_comment", std::string(255, 'c'));
  Saves(40, "recording_comment", std::string(255, 'c'));
  CheckSaved();
}

TEST_F(SettingsWriter, ChannelInformationAndAnalysisInOlderLayouts) {
  // Of the six channels only the last decides the single byte of version 225, which matches how
  // that byte is read.
  daq().standard_channels[5] = 3;
  Saves(225, "standard_channel", "1");
  daq().standard_channels[5] = 0;
  Saves(225, "standard_channel", "0");
  daq().xcp_correction = 2700;
  // 2700 goes back to 2.7. The long number is the nearest single-precision value to 2.7, printed
  // with the digits of a double.
  Saves(176, "xcp_correction", "2.700000047683716");
  Saves(199, "xcp_correction", "2.700000047683716");
  Saves(200, "xcp_correction", "2700");
  daq().xcp_transport = 2;
  // The flag is derived from the transport: any transport gives 1, none gives 0. From 187 the
  // field must be missing.
  Saves(186, "xcp_flag", "1");
  daq().xcp_transport = 0;
  Saves(168, "xcp_flag", "0");
  Saves(187, "xcp_flag", kAbsent);
  // 130 does not have methods 5 and 6, so they are written as 1 and 2; method 3 is the same in
  // both. From 131 every method keeps its number.
  for (const auto& [method, written] : std::vector<std::pair<uint32_t, const char*>>{{6, "2"}, {5, "1"}, {3, "3"}}) {
    daq().analysis_config.motored_pressure_method = method;
    Saves(130, "analysis.motored_pressure_method", written);
    Saves(131, "analysis.motored_pressure_method", std::to_string(method));
  }
  daq().analysis_config.fft_start_window = 12.5f;
  // The window has no named place in version 93 and goes into a spare block.
  Saves(93, "analysis.spare.34.start", "12.5");
  // The size field begins with 46. There it must be written even when there is no data, as a 0,
  // because the reader expects the word.
  Saves(45, "analysis.customer_data_size", kAbsent);
  Saves(46, "analysis.customer_data_size", "0");
  daq().analysis_config.mfb_model = 3;
  Saves(287, "analysis.mfb_model", "3");
  CheckSaved();
}

// Every version's layout, written by the program and read by the independent reader to its
// last byte, then loaded back.
TEST_F(SettingsWriter, EveryVersionIsWrittenWholeAndLoadsBack) {
  // One configuration is saved in every layout there is, so a field written in the wrong version
  // shows up even where no row looks for it.
  daq_test::FillSettings(daq());
  std::vector<std::string> paths;
  for (uint32_t version = 1; version <= kDAQFileVersion; ++version) {
    paths.push_back(Path("v" + std::to_string(version) + ".daq"));
    ASSERT_TRUE(SaveDAQConfig(&daq(), paths.back(), version)) << version;
  }
  const auto files = daq_test::PythonFieldsOf(paths);
  // The files are looked up below by version - 1, so one missing result would pair every later
  // version with the wrong file.
  ASSERT_EQ(files.size(), paths.size()) << (files.empty() || !files[0].count("error") ? "" : files[0].at("error"));
  for (uint32_t version = 1; version <= kDAQFileVersion; ++version) {
    SCOPED_TRACE(version);
    const auto& f = files[version - 1];
    EXPECT_EQ(f.at("checksum"), version >= 39 ? "ok" : "none");
    // No bytes may be left over: a field written too many would otherwise go unnoticed if it stood
    // at the end.
    EXPECT_EQ(f.at("trailing"), "0");
    EXPECT_EQ(f.at("channel.2.name"), "CYL2");
    // Before 49 there is no digital count, so the digital channel is counted with the analogue
    // ones: 2 + 1 = 3.
    EXPECT_EQ(f.at("ai_count"), version >= 49 ? "2" : "3");
    // A fresh record for each version, so that a setting missing from one file cannot be covered
    // by what the file before left behind.
    auto loaded = std::make_unique<DAQStructure>();
    ASSERT_TRUE(LoadDAQConfig(loaded.get(), paths[version - 1], kDAQFileVersion));
    EXPECT_STREQ(loaded->daq_channels->next->next->name, "CYL2");
    // Only the sum is compared, since files before 49 cannot say how the three channels are
    // divided.
    EXPECT_EQ(loaded->analogue_count + loaded->digital_count, 3u);
    // The log channels are expected back only from files of 104 or later; from older ones the list
    // must be empty.
    EXPECT_EQ(loaded->ls_log_channels != nullptr, version >= 104);
    EXPECT_EQ(loaded->engine.number_of_cylinders, 3u);
    FreeDAQConfig(loaded.get());
  }
}

// Save, load, compare, save again: the comparison finds settings that changed on the way, and the
// second file finds differences that the comparison does not look at.
TEST_F(SettingsWriter, SavedAndLoadedAgainTheSettingsAreDeepEqual) {
  daq_test::FillSettings(daq());
  ASSERT_TRUE(SaveDAQConfig(&daq(), Path("full.daq"), kDAQFileVersion));
  auto loaded = std::make_unique<DAQStructure>();
  loaded->daq_source = daq_test::FakeSource();
  // Reset first, so that the load starts from a proper configuration; the source is set before
  // that.
  ResetDAQConfig(loaded.get(), 0, "");
  ASSERT_TRUE(LoadDAQConfig(loaded.get(), Path("full.daq"), kDAQFileVersion));
  daq_test::ExpectSameSettings(daq(), *loaded);
  ASSERT_TRUE(SaveDAQConfig(loaded.get(), Path("again.daq"), kDAQFileVersion));
  // Equal to the last byte, so saving may not depend on anything that the load does not restore.
  EXPECT_EQ(daq_test::ReadBytes(Path("again.daq")), daq_test::ReadBytes(Path("full.daq")));
  FreeDAQConfig(loaded.get());
}

// Saving and loading can share a mistake that cancels out in a round trip; a reader that does not
// use the program's code would still see it.
TEST_F(SettingsWriter, PythonReadsTheSettingsThatWereSaved) {
  daq_test::FillSettings(daq());
  ASSERT_TRUE(SaveDAQConfig(&daq(), Path("full.daq"), kDAQFileVersion));
  const auto f = daq_test::PythonFields(Path("full.daq"));
  // The text behind the macro is evaluated only on failure, so asking for the error is fine when
  // there is none.
  ASSERT_EQ(f.count("error"), 0u) << f.at("error");
  EXPECT_EQ(f.at("ai_count"), "2");
  EXPECT_EQ(f.at("di_count"), "1");
  EXPECT_EQ(f.at("vendor"), "7");
  EXPECT_EQ(f.at("priority_housekeeping"), "25");
  EXPECT_EQ(f.at("channel.0.offset_config.channel"), "CYL2");
  // Two blocks in one text: 100 samples from 8000 and 101 from 8400. In the present version the
  // starts are written without a shift.
  EXPECT_EQ(f.at("channel.0.abscissa.blocks"), "100 8000 2 101 8400 3");
  // 2 is the number that loads as a digital input. The digital channel stands second, with an
  // analogue one behind it, so the counts say nothing about the order in the list.
  EXPECT_EQ(f.at("channel.1.input_type"), "2");
  EXPECT_EQ(f.at("engine.pin_offsets"), "0.5 0.75 1.0");
  EXPECT_EQ(f.at("recording_comment"),
            "Pr\xc3\xbc"
            "fstand 3");
  EXPECT_EQ(f.at("ls_log.1.name"), "\xc3\x96ltemperatur");
  EXPECT_EQ(f.at("standard_channels"), "3 0 3 0 3 3");
  EXPECT_EQ(f.at("xcp_can.name"), "Kvaser Leaf 2");
  EXPECT_EQ(f.at("analysis.motored_pressure_method"), "6");
  EXPECT_EQ(f.at("analysis.customer_data_size"), "0");
  // This option must not be stored, so the key may not appear in the file at all.
  EXPECT_EQ(f.count("options.headless"), 0u);
}

}  // namespace
