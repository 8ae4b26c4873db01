// The clock page without its window: the Type entries, the Resolution list of each type, a
// typed resolution, the counters a device change selects, the enabled controls and the OK
// check with its write-back.
#include "dialogs/daq_channel/clock_page_model.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace kordal::dialogs;

// Records what ValidateClock says to the user and replays scripted answers to its questions. Each
// line carries the kind of prompt as a prefix, so one comparison of lines covers kind, text and
// order together.
struct PromptLog {
  std::vector<std::string> lines;
  std::vector<bool> answers;  // in order; true once they run out
  // The callbacks hold a pointer to this log, so the log must outlive the Prompts made from it.
  // Their order is fixed by the braces: warn, ask, inform, refuse, then a null last member.
  Prompts prompts() {
    return {[this](const std::string& text) { lines.push_back("warn: " + text); },
            [this](const std::string& text) {
              lines.push_back("ask: " + text);
              // The emptiness test must come first, since front() on an empty vector is undefined.
              // Answers {true, false} thus accept the first question, decline the second and
              // accept any later one.
              const bool answer = answers.empty() || answers.front();
              if (!answers.empty()) answers.erase(answers.begin());
              return answer;
            },
            [this](const std::string& text) { lines.push_back("inform: " + text); },
            [this](const std::string& text) { lines.push_back("refuse: " + text); }, nullptr};
  }
};

TEST(ClockPageModel, ResolutionLabelsTrimTheDegrees) {
  // The degrees are 360 divided by the pulses, rounded to six decimals, with trailing zeros cut
  // but at least one decimal kept. 360 / 700 = 0.5142857 becomes 0.514286, while 360 / 60 stays
  // 6.0 and not 6.
  EXPECT_EQ(ResolutionLabel(3600), "3600 PPR (0.1 deg)");
  EXPECT_EQ(ResolutionLabel(60), "60 PPR (6.0 deg)");
  EXPECT_EQ(ResolutionLabel(720), "720 PPR (0.5 deg)");
  EXPECT_EQ(ResolutionLabel(1234), "1234 PPR (0.291734 deg)");
  EXPECT_EQ(ResolutionLabel(1), "1 PPR (360.0 deg)");
  EXPECT_EQ(ResolutionLabel(700), "700 PPR (0.514286 deg)");
  EXPECT_EQ(ResolutionLabel(16384), "16384 PPR (0.021973 deg)");
  EXPECT_EQ(ResolutionLabel(28800), "28800 PPR (0.0125 deg)");
  EXPECT_EQ(ResolutionLabel(500), "500 PPR (0.72 deg)");
}

TEST(ClockPageModel, AnEncoderListsFrom360UpAWheelUpTo360) {
  // The last argument is the device's highest rate. It matters to an internal clock; a pulse list
  // is filled even when it is 0.
  const ResolutionList encoder = ResolutionEntries(3600, kEncoderClock, 0);
  EXPECT_EQ(encoder.labels.size(), 43u);
  EXPECT_EQ(encoder.labels.front(), "20000 PPR (0.018 deg)");
  EXPECT_EQ(encoder.labels.back(), "360 PPR (1.0 deg)");
  EXPECT_EQ(encoder.labels[encoder.selection], "3600 PPR (0.1 deg)");
  // Both pulse lists run from high to low and share the entry 360: it closes the encoder's list
  // and opens the wheel's, which ends at 16 pulses (360 / 16 = 22.5 degrees).
  const ResolutionList wheel = ResolutionEntries(60, kTriggerWheelClock, 0);
  EXPECT_EQ(wheel.labels.size(), 34u);
  EXPECT_EQ(wheel.labels.front(), "360 PPR (1.0 deg)");
  EXPECT_EQ(wheel.labels.back(), "16 PPR (22.5 deg)");
  EXPECT_EQ(wheel.labels[wheel.selection], "60 PPR (6.0 deg)");
}

TEST(ClockPageModel, ACurrentValueOutsideTheRangeOrTableIsListedOnceLast) {
  struct Case {
    uint32_t value;
    int index;
    size_t entries;
    int selection;
  };
  // 1234 is in no table, so it is appended: 43 encoder entries become 44 and it sits at index 43;
  // 34 wheel entries become 35 and it sits at index 34. 60 and 3600 are table values outside the
  // range of the type asked for, and they too add exactly one entry.
  for (const Case& c : std::vector<Case>{{1234, kEncoderClock, 44, 43},
                                         {1234, kTriggerWheelClock, 35, 34},
                                         {60, kEncoderClock, 44, 42},
                                         {3600, kTriggerWheelClock, 35, 11 - 11}}) {
    const ResolutionList list = ResolutionEntries(c.value, c.index, 0);
    EXPECT_EQ(list.labels.size(), c.entries) << c.value;
    EXPECT_EQ(list.labels[list.selection], ResolutionLabel(c.value)) << c.value;
    // A count of one rules out that a value is taken from the table and then appended a second
    // time as the current one.
    EXPECT_EQ(std::count(list.labels.begin(), list.labels.end(), ResolutionLabel(c.value)), 1) << c.value;
  }
  // A table value beyond the encoder's range stands where the table has it.
  const ResolutionList list = ResolutionEntries(60, kEncoderClock, 0);
  EXPECT_EQ(list.labels[list.selection], "60 PPR (6.0 deg)");
  EXPECT_EQ(list.labels.back(), "60 PPR (6.0 deg)");
}

TEST(ClockPageModel, AnInternalClockListsTheRatesUpToTheDevicesHighest) {
  // Rates run upwards, unlike the pulse lists, and the device's highest rate is itself included.
  const ResolutionList list = ResolutionEntries(50000, kInternalClock, 100000);
  EXPECT_EQ(list.labels.size(), 14u);
  EXPECT_EQ(list.labels.front(), "1000 Hz");
  EXPECT_EQ(list.labels.back(), "100000 Hz");
  EXPECT_EQ(list.labels[list.selection], "50000 Hz");
  // With a highest rate of 0 no rate fits, and the current 50000 is not appended either, so the
  // list stays empty. Code that indexes labels by selection has to allow for that.
  EXPECT_TRUE(ResolutionEntries(50000, kInternalClock, 0).labels.empty());
}

TEST(ClockPageModel, TypedResolutions) {
  struct Case {
    const char* text;
    uint32_t value;
  };
  // ResolutionOf reads a whole number, with or without the label text after it, and returns 0 for
  // whatever it cannot read. 99999999999 exceeds a uint32_t (4294967295) and gives 0 rather than a
  // wrapped value. 30000 passes because the clock's own limit is not applied at this stage.
  for (const Case& c : std::vector<Case>{{"720", 720},
                                         {"720 PPR (0.5 deg)", 720},
                                         {"abc", 0},
                                         {"", 0},
                                         {"-5", 0},
                                         {"12.5", 0},
                                         {"99999999999", 0},
                                         {"30000", 30000}}) {
    EXPECT_EQ(ResolutionOf(c.text), c.value) << c.text;
  }
  // The selected flag says where the text came from. An entry picked from the list may carry its
  // unit, but typed text must be a bare number, give or take spaces around it: "500 PPR" typed
  // reads as 0, while "360 PPR (1.0 deg)" picked reads as 360.
  struct Read {
    const char* text;
    bool selected;
    uint32_t value;
  };
  for (const Read& c : std::vector<Read>{{"360 PPR (1.0 deg)", true, 360},
                                         {"500", false, 500},
                                         {"500 PPR", false, 0},
                                         {"50000 Hz", true, 50000},
                                         {" 500 ", false, 500}})
    EXPECT_EQ(ResolutionValue(c.text, c.selected), c.value) << c.text;
  ResolutionList encoder = ResolutionEntries(3600, kEncoderClock, 0);
  // EnterResolution changes the list it is given, so this copy serves both to prove that a refusal
  // left it alone and to reset it between steps.
  const ResolutionList before = encoder;
  // 28801 is one above the highest resolution taken and 0 one below the lowest; the others are no
  // bare whole number. A refusal must leave both the labels and the selection as they were, so the
  // combo box can go back to the former entry.
  for (const char* refused : {"30000", "28801", "0", "500 PPR", "12.5", "abc"}) {
    EXPECT_FALSE(EnterResolution(refused, false, encoder)) << refused;  // the "Hint"
    EXPECT_EQ(encoder.labels, before.labels);
    EXPECT_EQ(encoder.selection, before.selection);
  }
  // 28800 is the highest value taken but lies above the list's top entry of 20000. It is therefore
  // added at the end, at index 43, without sorting it in, and selected.
  ASSERT_TRUE(EnterResolution("28800", false, encoder));
  EXPECT_EQ(encoder.labels.back(), "28800 PPR (0.0125 deg)");
  EXPECT_EQ(encoder.selection, static_cast<int>(before.labels.size()));
  encoder = before;
  // 720 is already among the encoder's entries, so only the selection moves and the list keeps its
  // 43 entries.
  ASSERT_TRUE(EnterResolution("720", false, encoder));
  EXPECT_EQ(encoder.labels.size(), before.labels.size());
  EXPECT_EQ(encoder.labels[encoder.selection], "720 PPR (0.5 deg)");
  ResolutionList wheel = ResolutionEntries(60, kTriggerWheelClock, 0);
  const size_t entries = wheel.labels.size();
  // The range listed is narrower than the range taken: a wheel lists nothing above 360, yet 720
  // may be typed and becomes a 35th entry at index 34.
  ASSERT_TRUE(EnterResolution("720", false, wheel));
  EXPECT_EQ(wheel.labels.size(), entries + 1);
  EXPECT_EQ(wheel.selection, static_cast<int>(entries));
  EXPECT_EQ(wheel.labels.back(), "720 PPR (0.5 deg)");
}

TEST(ClockPageModel, ADeviceChangeGivesRPMTheFirstCounterCDMTheSecond) {
  // The results are combo box positions, where 0 means no counter and position 1 is the device's
  // first. With a single counter RPM gets it and CDM stays at 0, so the two never start out on the
  // same counter.
  EXPECT_EQ(CountersForNewDevice(0).rpm, 0);
  EXPECT_EQ(CountersForNewDevice(0).cdm, 0);
  EXPECT_EQ(CountersForNewDevice(1).rpm, 1);
  EXPECT_EQ(CountersForNewDevice(1).cdm, 0);
  EXPECT_EQ(CountersForNewDevice(2).rpm, 1);
  EXPECT_EQ(CountersForNewDevice(2).cdm, 2);
}

TEST(ClockPageModel, AWheelDisablesTheCountersAndSpeedCalculation) {
  const ClockControlStates encoder = ClockStatesFor(kEncoderClock);
  EXPECT_TRUE(encoder.rpm_counter && encoder.cdm_counter && encoder.speed_calculation && encoder.channel);
  const ClockControlStates wheel = ClockStatesFor(kTriggerWheelClock);
  EXPECT_FALSE(wheel.rpm_counter || wheel.cdm_counter || wheel.speed_calculation);
  EXPECT_TRUE(wheel.edge && wheel.channel && wheel.clock_filter && wheel.previews);
  // A time base has no external signal, so the controls describing one are off: edge, source
  // channel, filter and previews.
  const ClockControlStates internal = ClockStatesFor(kInternalClock);
  EXPECT_FALSE(internal.edge || internal.channel || internal.clock_filter || internal.previews);
}

TEST(ClockPageModel, StoredClocksOpenOnTheirType) {
  DAQStructure daq{};
  // Clock type 1 covers both the encoder and the trigger wheel. Only clock_interpolate tells them
  // apart, so it must be read along with the type.
  daq.clock_type = 1;
  EXPECT_EQ(StoredClockIndex(daq), kEncoderClock);
  daq.clock_interpolate = 1;
  EXPECT_EQ(StoredClockIndex(daq), kTriggerWheelClock);
  daq.clock_interpolate = 0;
  daq.clock_type = 3;
  EXPECT_EQ(StoredClockIndex(daq), kInternalClock);
  // The index doubles as the position in the Type list, so the labels and the clock constants have
  // to keep the same order.
  EXPECT_EQ(ClockTypeLabels()[kInternalClock], "Internal Clock");
}

TEST(ClockPageModel, ThePreviewsShowTheCrankWheelKinds) {
  DAQStructure daq{};
  struct Case {
    uint32_t kind;
    uint8_t single_gap, double_gap;
    uint32_t word;
  };
  // Some kinds share a picture: 2 and 7 both give 1, and 8 gives 4. For kind 4 the gap flags go
  // into the upper 16 bits, 0x20000 for double_gap_sync and 0x10000 for triple_gap_sync, and the
  // latter wins when both are set.
  for (const Case& c : std::vector<Case>{{3, 0, 0, 3},
                                         {10, 0, 0, 10},
                                         {8, 0, 0, 4},
                                         {2, 0, 0, 1},
                                         {7, 0, 0, 1},
                                         {4, 0, 1, 0x20004},
                                         {4, 1, 1, 0x10004}}) {
    daq.trigger_type = c.kind;
    daq.triple_gap_sync = c.single_gap;
    daq.double_gap_sync = c.double_gap;
    EXPECT_EQ(ClockPreviewWord(daq), c.word) << c.kind;
  }
}

// A device with `counters` counters named ctr0, ctr1, ...
struct TestDevice {
  DAQDeviceInfo info{};
  std::vector<DAQChannelInfo> counters;
  // The vector gets its full size here and is not resized later, because info.counters and the
  // next links point straight at its elements. Growing it could move them and leave those pointers
  // dangling.
  TestDevice(uint32_t serial, uint32_t category, int counter_count) : counters(counter_count) {
    info.serial_number = serial;
    info.product_category = category;
    info.counter_size = 32;
    // This is the upper limit an internal clock's rate is checked against, as quoted in the
    // refusal texts below.
    info.max_ai_rate = 250000;
    std::strcpy(info.name, "Dev1");
    for (int i = 0; i < counter_count; ++i) {
      std::snprintf(counters[i].name, sizeof counters[i].name, "/Dev1/ctr%d", i);
      // Chains the elements into the linked list the page walks: with three counters ctr0 leads to
      // ctr1, ctr1 to ctr2, and ctr2 ends it with null.
      counters[i].next = i + 1 < counter_count ? &counters[i + 1] : nullptr;
    }
    // Taking the address of element 0 is only valid when there is one, so a device with no
    // counters gets a null list.
    info.counters = counter_count > 0 ? &counters[0] : nullptr;
    info.counter_count = counter_count;
  }
};

// A page filled in so that ValidateClock accepts it without a prompt on a device with two
// counters. The tests then alter a few fields, so whatever the log holds comes from those changes.
ClockPageValues Encoder(const DAQDeviceInfo* device) {
  ClockPageValues values;
  values.clock_index = kEncoderClock;
  values.device = device;
  values.channel = 0;
  values.channel_text = "/Dev1/PFI0 (Clock)";
  values.edge = 0;
  values.resolution_text = "3600 PPR (0.1 deg)";
  values.resolution_selected = true;
  values.clock_filter = 0;
  // Position 0 is the entry for no counter, which is why position 1 goes with ctr0 and position 2
  // with ctr1. Position and text have to be changed together.
  values.rpm_counter = 1;
  values.rpm_counter_text = "/Dev1/ctr0";
  values.cdm_counter = 2;
  values.cdm_counter_text = "/Dev1/ctr1";
  return values;
}

// A Resolution typed into the combo box, in the C and the German locale: a whole number the
// clock takes is stored as typed; any other text is refused at OK naming the field and the text,
// and nothing is stored.
TEST(ClockPageModel, ATypedResolutionIsStoredOrRefusedNamingTheFieldAndTheText) {
  TestDevice device(5, 14643, 2);
  struct Case {
    const char* locale;
    int clock_index;
    const char* typed;
    uint32_t stored;      // when taken
    const char* refusal;  // null: taken
  };
  const char* const german = "de_DE.UTF-8";
  // A comma in the C locale and a point in the German one both earn the "not a whole number" text,
  // so the verdict on a fraction does not hinge on the current decimal separator. 99999999999 is a
  // whole number and fails on the range instead, without overflowing. The upper limit is 28800 for
  // pulses and the device's 250000 for a rate.
  const Case cases[] = {
      {"C", kEncoderClock, "abc", 0, "Resolution: \"abc\" is not a number."},
      {"C", kEncoderClock, "1,5", 0, "Resolution: \"1,5\" is not a whole number."},
      {"C", kEncoderClock, "500 PPR", 0, "Resolution: \"500 PPR\" is not a number."},
      {"C", kEncoderClock, "0", 0, "Resolution: \"0\" is not between 1 and 28800."},
      {"C", kEncoderClock, "28801", 0, "Resolution: \"28801\" is not between 1 and 28800."},
      {"C", kEncoderClock, "99999999999", 0, "Resolution: \"99999999999\" is not between 1 and 28800."},
      {"C", kEncoderClock, "1e308", 0, "Resolution: \"1e308\" is not a whole number."},
      {"C", kEncoderClock, "28800", 28800, nullptr},
      {"C", kTriggerWheelClock, "720", 720, nullptr},
      {"C", kInternalClock, "250001", 0, "Resolution: \"250001\" is not between 1 and 250000."},
      {"C", kInternalClock, "50000", 50000, nullptr},
      {german, kEncoderClock, "1.5", 0, "Resolution: \"1.5\" is not a whole number."},
      {german, kEncoderClock, "3600", 3600, nullptr},
  };
  // The pointer setlocale returns may be overwritten by the next call, so the name is copied into
  // a string before the loop switches the locale.
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " in " + c.locale);
    ASSERT_NE(std::setlocale(LC_NUMERIC, c.locale), nullptr) << "no " << c.locale << ": scripts/setup builds it";
    DAQStructure daq{};
    // Distinct non-zero marks that no case types. After a refusal they must still be there, which
    // shows that neither target field was touched.
    daq.encoder_resolution = 7;
    daq.time_sample_rate = 9;
    ClockPageValues values = Encoder(&device.info);
    values.clock_index = c.clock_index;
    values.resolution_text = c.typed;
    // Marks the text as typed. With true, "500 PPR" would count as a list entry with its unit.
    values.resolution_selected = false;
    PromptLog log;
    const bool taken = ValidateClock(values, daq, log.prompts());
    // The locale belongs to the whole process. Restoring it straight after the call keeps it out
    // of the checks below and ahead of the continue, which would skip a restore at the end of the
    // loop.
    std::setlocale(LC_NUMERIC, saved.c_str());
    // The same Resolution field feeds two records: a rate in time_sample_rate for an internal
    // clock, pulses in encoder_resolution for the other two types.
    const uint32_t stored = c.clock_index == kInternalClock ? daq.time_sample_rate : daq.encoder_resolution;
    if (c.refusal == nullptr) {
      EXPECT_TRUE(taken);
      EXPECT_EQ(stored, c.stored);
      continue;
    }
    EXPECT_FALSE(taken);
    EXPECT_EQ(log.lines, std::vector<std::string>{std::string("refuse: ") + c.refusal});
    EXPECT_EQ(daq.encoder_resolution, 7u) << "nothing stored";
    EXPECT_EQ(daq.time_sample_rate, 9u);
  }
}

// Each case spoils the valid page and lists the complete prompts expected. Because the whole log
// is compared, a case also proves that checking stops at the first warning, refusal or declined
// question.
TEST(ClockPageModel, OKChecksInOrder) {
  TestDevice device(5, 14643, 2);
  struct Case {
    const char* name;
    std::function<void(ClockPageValues&)> change;
    // A question ends the check only when declined, so the last answer of a case that asks is
    // false.
    std::vector<bool> answers;
    std::vector<std::string> lines;
  };
  const std::string kRising =
      "ask: Trigger wheels normally use a falling edge.  Are you sure you sure you want to use a rising edge?";
  const std::string kFalling =
      "ask: Encoders normally use a rising edge.  Are you sure you sure you want to use a falling edge?";
  const std::string kNoRPM =
      "ask: You should select a valid RPM Counter.  Are you sure you want to continue without specifying one?";
  const std::string kLow =
      "ask: The encoder resolution is low.  You may want to change the clock type to \"Trigger Wheel (Interpolate "
      "External Clock)\".  Are you sure you want to continue?";
  // The refusal for "300000 Hz" quotes only the number, as the text counts as a list entry and its
  // unit is dropped. "30000" is refused although it too is marked as selected, so the range
  // applies to picked entries as well. In the last case the edge question is accepted and the low
  // resolution question follows, which fixes their order.
  const std::vector<Case> cases = {
      {"type", [](ClockPageValues& v) { v.clock_index = -1; }, {}, {"warn: You must select a valid clock type"}},
      {"device", [](ClockPageValues& v) { v.device = nullptr; }, {}, {"warn: You must select a valid device"}},
      {"rate",
       [](ClockPageValues& v) { v.clock_index = kInternalClock, v.resolution_text = "300000 Hz"; },
       {},
       {"refuse: Resolution: \"300000\" is not between 1 and 250000."}},
      {"source", [](ClockPageValues& v) { v.channel = -1; }, {}, {"warn: You must select a valid clock source"}},
      {"edge", [](ClockPageValues& v) { v.edge = -1; }, {}, {"warn: You must select a valid clock edge type"}},
      {"falling", [](ClockPageValues& v) { v.edge = 1; }, {false}, {kFalling}},
      {"rising wheel", [](ClockPageValues& v) { v.clock_index = kTriggerWheelClock; }, {false}, {kRising}},
      {"resolution",
       [](ClockPageValues& v) { v.resolution_text = "30000"; },
       {},
       {"refuse: Resolution: \"30000\" is not between 1 and 28800."}},
      {"filter",
       [](ClockPageValues& v) { v.clock_filter = -1; },
       {},
       {"warn: You must select or enter a valid clock filter selection"}},
      {"no rpm", [](ClockPageValues& v) { v.rpm_counter = 0; }, {false}, {kNoRPM}},
      {"cdm", [](ClockPageValues& v) { v.cdm_counter = -1; }, {}, {"warn: You must select a valid CDM counter"}},
      {"unique",
       [](ClockPageValues& v) { v.clock_filter = 2, v.clock_filter_text = "/Dev1/ctr1"; },
       {},
       {"warn: Selections should be unique between RPM Counter, CDM Counter and Clock Filter"}},
      {"low", [](ClockPageValues& v) { v.resolution_text = "60"; }, {false}, {kLow}},
      {"falling then low",
       [](ClockPageValues& v) { v.edge = 1, v.resolution_text = "60"; },
       {true, false},
       {kFalling, kLow}},
  };
  for (const Case& c : cases) {
    DAQStructure daq{};
    daq.encoder_resolution = 7;
    ClockPageValues values = Encoder(&device.info);
    c.change(values);
    PromptLog log;
    log.answers = c.answers;
    EXPECT_FALSE(ValidateClock(values, daq, log.prompts())) << c.name;
    EXPECT_EQ(log.lines, c.lines) << c.name;
    // Checked for the declined questions too: nothing may be written until the last question has
    // been accepted.
    EXPECT_EQ(daq.encoder_resolution, 7u) << c.name;  // nothing stored
  }
}

// An unusual edge is asked about when the page turns to it, not when the set-up already had it
// (a template's falling-edge encoder) and OK only confirms it.
TEST(ClockPageModel, TheEdgeQuestionComesOnlyWithAChangeToTheUnusualEdge) {
  TestDevice device(5, 14643, 2);
  const std::string kRising =
      "ask: Trigger wheels normally use a falling edge.  Are you sure you sure you want to use a rising edge?";
  const std::string kFalling =
      "ask: Encoders normally use a rising edge.  Are you sure you sure you want to use a falling edge?";
  struct Case {
    const char* name;
    uint32_t stored_edge;
    uint8_t stored_interpolate;
    int clock_index, edge;
    std::vector<std::string> lines;
  };
  // The question depends on type and edge together. Going from a falling wheel to a falling
  // encoder leaves the edge alone, but falling is usual for the one and unusual for the other, so
  // it is asked. An unusual pair that was stored already passes in silence.
  const std::vector<Case> cases = {
      {"falling encoder kept", EDGE_FALLING, 0, kEncoderClock, 1, {}},
      {"rising encoder made falling", EDGE_RISING, 0, kEncoderClock, 1, {kFalling}},
      {"falling wheel made a falling encoder", EDGE_FALLING, 1, kEncoderClock, 1, {kFalling}},
      {"rising wheel kept", EDGE_RISING, 1, kTriggerWheelClock, 0, {}},
      {"falling wheel made rising", EDGE_FALLING, 1, kTriggerWheelClock, 0, {kRising}},
  };
  for (const Case& c : cases) {
    DAQStructure daq{};
    // Type 1 makes the stored clock an encoder or a wheel, depending on clock_interpolate. Without
    // it there would be no matching former state to compare the page with.
    daq.clock_type = 1;
    daq.clock_edge = c.stored_edge;
    daq.clock_interpolate = c.stored_interpolate;
    ClockPageValues values = Encoder(&device.info);
    values.clock_index = c.clock_index;
    values.edge = c.edge;
    PromptLog log;
    // Accepting the question lets every case succeed, so the cases differ only in whether the
    // question was logged.
    log.answers = {true};
    EXPECT_TRUE(ValidateClock(values, daq, log.prompts())) << c.name;
    EXPECT_EQ(log.lines, c.lines) << c.name;
  }
}

TEST(ClockPageModel, AnEncoderStoresItsTerminalCountersAndFilter) {
  TestDevice device(5, 14643, 3);
  DAQStructure daq{};
  // The offset is limited to the range, not wrapped: 400 becomes 360, not 40. The user is
  // informed, and OK still goes through.
  daq.trigger_tdc_offset = 400.0f;
  ClockPageValues values = Encoder(&device.info);
  // The page's position is not what is stored: position 1 ends up as speed_calculation 2.
  values.speed_calculation = 1;
  // The filter list starts with "Disabled", so position 3 is the third counter. This is why the
  // device here has three.
  values.clock_filter = 3;
  values.clock_filter_text = "/Dev1/ctr2";
  PromptLog log;
  ASSERT_TRUE(ValidateClock(values, daq, log.prompts()));
  EXPECT_EQ(log.lines,
            std::vector<std::string>{"inform: Trigger TDC offset 400 has been brought into 0 to 360: it is now 360."});
  EXPECT_EQ(daq.clock_type, 1u);
  EXPECT_EQ(daq.clock_interpolate, 0);
  // The source is stored without the " (Clock)" that its list entry shows.
  EXPECT_STREQ(daq.clock_channel, "/Dev1/PFI0");
  // The %s is part of the stored text. It is a slot to be filled in later, so it must survive the
  // write-back unformatted.
  EXPECT_STREQ(daq.sample_clock_pattern, "/Dev1/%s/SampleClock");
  EXPECT_EQ(daq.clock_edge, EDGE_RISING);
  EXPECT_EQ(daq.encoder_resolution, 3600u);
  EXPECT_EQ(daq.clock_device_serial, 5u);
  EXPECT_EQ(daq.counter_size, 32);
  // The stored number counts from 0 whereas the page position counts from 1, its 0 being the entry
  // for no counter.
  EXPECT_EQ(daq.rpm_counter_number, 0);
  EXPECT_STREQ(daq.rpm_counter, "/Dev1/ctr0");
  EXPECT_EQ(daq.speed_calculation, 2);
  EXPECT_EQ(daq.cdm_counter_enabled, 1);
  EXPECT_STREQ(daq.cdm_counter, "/Dev1/ctr1");
  EXPECT_EQ(daq.clock_filter_enabled, 1);
  EXPECT_STREQ(daq.clock_filter, "/Dev1/ctr2");
  EXPECT_EQ(daq.trigger_tdc_offset, 360.0f);
}

TEST(ClockPageModel, TheSimulatedDeviceWithoutAnRPMCounterCountsPerTooth) {
  // Runs the same page against two devices that differ only in their serial, so any difference in
  // the result comes from the check for the simulated one.
  for (uint32_t serial : {kSimulatedDeviceSerial, 5u}) {
    TestDevice device(serial, 0, 2);
    DAQStructure daq{};
    ClockPageValues values = Encoder(&device.info);
    // Choosing no RPM counter raises a question. The log has no scripted answers, so it is
    // accepted and the write-back goes ahead.
    values.rpm_counter = 0;
    values.cdm_counter = 0;
    PromptLog log;
    ASSERT_TRUE(ValidateClock(values, daq, log.prompts()));
    EXPECT_EQ(daq.speed_calculation, serial == kSimulatedDeviceSerial ? 1 : 0);
    // The simulated device gets its CDM counter switched on although the page has it at 0; another
    // device keeps what the page says.
    EXPECT_EQ(daq.cdm_counter_enabled, serial == kSimulatedDeviceSerial ? 1 : 0);
    EXPECT_STREQ(daq.rpm_counter, "");
  }
}

TEST(ClockPageModel, AWheelStoresItsFilterFlag) {
  TestDevice device(5, 14643, 2);
  DAQStructure daq{};
  ClockPageValues values = Encoder(&device.info);
  values.clock_index = kTriggerWheelClock;
  // Falling is the usual edge for a wheel, so the log stays empty.
  values.edge = 1;
  values.resolution_text = "60 PPR (6.0 deg)";
  values.clock_filter = 1;
  // The wheel ignores this choice: the control is disabled for it, and the stored counter name
  // comes out empty.
  values.rpm_counter = 1;
  PromptLog log;
  ASSERT_TRUE(ValidateClock(values, daq, log.prompts()));
  EXPECT_TRUE(log.lines.empty());
  EXPECT_EQ(daq.clock_interpolate, 1);
  EXPECT_EQ(daq.clock_edge, EDGE_FALLING);
  EXPECT_EQ(daq.encoder_resolution, 60u);
  EXPECT_EQ(daq.speed_calculation, 1);  // a wheel counts per tooth
  EXPECT_STREQ(daq.rpm_counter, "");
  EXPECT_EQ(daq.clock_filter_enabled, 1);
  // A wheel's filter is merely on or off, so only the flag is stored and no counter is named.
  EXPECT_STREQ(daq.clock_filter, "");
}

TEST(ClockPageModel, AnInternalClockWritesTheTimeBaseAndNothingElse) {
  TestDevice device(5, 14643, 2);
  DAQStructure daq{};
  daq.trigger_tdc_offset = 400.0f;  // a time-based clock leaves it
  // What an encoder clock stored before: a time base keeps all of it.
  daq.rpm_counter_number = 1;
  std::strcpy(daq.rpm_counter, "/Dev1/ctr1");
  daq.speed_calculation = 2;
  daq.cdm_counter_enabled = 1;
  std::strcpy(daq.cdm_counter, "/Dev1/ctr0");
  daq.clock_filter_enabled = 1;
  std::strcpy(daq.clock_filter, "/Dev1/ctr1");
  daq.clock_edge = EDGE_FALLING;
  daq.encoder_resolution = 720;
  std::strcpy(daq.sample_clock_pattern, "/Dev1/%s/SampleClock");
  ClockPageValues values;
  values.clock_index = kInternalClock;
  values.device = &device.info;
  values.resolution_text = "50000 Hz";
  values.resolution_selected = true;
  // These zeros would mean "no counter" and "Disabled" for an encoder. A time base must not write
  // them back, or switching to it and back would lose the settings stored above.
  values.rpm_counter = 0;
  values.cdm_counter = 0;
  values.clock_filter = 0;
  PromptLog log;
  ASSERT_TRUE(ValidateClock(values, daq, log.prompts()));
  EXPECT_TRUE(log.lines.empty());
  EXPECT_EQ(daq.clock_type, 3u);
  EXPECT_EQ(daq.time_sample_rate, 50000u);
  // With no source channel to name, the channel field takes the device name with a leading slash.
  EXPECT_STREQ(daq.clock_channel, "/Dev1");
  EXPECT_EQ(daq.clock_interpolate, 0);
  EXPECT_EQ(daq.clock_device_serial, 5u);
  EXPECT_EQ(daq.trigger_tdc_offset, 400.0f);
  EXPECT_EQ(daq.rpm_counter_number, 1);
  EXPECT_STREQ(daq.rpm_counter, "/Dev1/ctr1");
  EXPECT_EQ(daq.speed_calculation, 2);
  EXPECT_EQ(daq.cdm_counter_enabled, 1);
  EXPECT_STREQ(daq.cdm_counter, "/Dev1/ctr0");
  EXPECT_EQ(daq.clock_filter_enabled, 1);
  EXPECT_STREQ(daq.clock_filter, "/Dev1/ctr1");
  EXPECT_EQ(daq.clock_edge, EDGE_FALLING);
  EXPECT_EQ(daq.encoder_resolution, 720u);
  EXPECT_STREQ(daq.sample_clock_pattern, "/Dev1/%s/SampleClock");
}

TEST(ClockPageModel, ClockFilterEntriesByCategory) {
  // The category decides what a filter can be: 14643 filters through a counter and lists them,
  // 15858 has a plain switch, and 14000 offers nothing. A wheel gets the switch even on 14643, so
  // the entries must be rebuilt when the type changes, not only when the device does.
  TestDevice counters(5, 14643, 2);
  EXPECT_EQ(ClockFilterEntries(&counters.info, kEncoderClock),
            (std::vector<std::string>{"Disabled", "/Dev1/ctr0", "/Dev1/ctr1"}));
  EXPECT_EQ(ClockFilterEntries(&counters.info, kTriggerWheelClock), (std::vector<std::string>{"Disabled", "Enabled"}));
  TestDevice filter(5, 15858, 2);
  EXPECT_EQ(ClockFilterEntries(&filter.info, kEncoderClock), (std::vector<std::string>{"Disabled", "Enabled"}));
  TestDevice other(5, 14000, 2);
  EXPECT_EQ(ClockFilterEntries(&other.info, kEncoderClock), std::vector<std::string>{"Disabled"});
  // No device still yields the "Disabled" entry, so position 0 exists in every list here.
  EXPECT_EQ(ClockFilterEntries(nullptr, kEncoderClock), std::vector<std::string>{"Disabled"});
  DAQStructure daq{};
  std::strcpy(daq.clock_filter, "/Dev1/ctr1");
  // The stored counter name is looked up among the entries, and ctr1 is found at position 2.
  EXPECT_EQ(StoredClockFilterSelection(daq, ClockFilterEntries(&counters.info, kEncoderClock)), 2);
  daq.clock_filter_enabled = 1;
  // The name is not among these entries, so the flag decides and picks "Enabled".
  EXPECT_EQ(StoredClockFilterSelection(daq, {"Disabled", "Enabled"}), 1);
}

TEST(ClockPageModel, TheUniquenessCheckComparesTheCountersChosen) {
  struct Case {
    const char* what;
    uint32_t category;
    int rpm, cdm, filter;
    const char *rpm_text, *cdm_text, *filter_text;
    bool unique;
  };
  // Clashes are judged by the counter chosen, not by equal positions or texts alone. In the last
  // case CDM and filter both read "Disabled" at position 0, which is no clash.
  for (const Case& c : {
           Case{"RPM and CDM on one counter", 14643, 1, 1, 0, "/Dev1/ctr0", "/Dev1/ctr0", "Disabled", false},
           Case{"the filter on the RPM counter", 14643, 1, 2, 1, "/Dev1/ctr0", "/Dev1/ctr1", "/Dev1/ctr0", false},
           Case{"three counters", 14643, 1, 2, 3, "/Dev1/ctr0", "/Dev1/ctr1", "/Dev1/ctr2", true},
           // An X Series filter is "Enabled", no counter: position 1 beside RPM's 1 is no clash.
           Case{"X Series Enabled filter", 15858, 1, 0, 1, "/Dev1/ctr0", "Disabled", "Enabled", true},
           Case{"all disabled", 14643, 1, 0, 0, "/Dev1/ctr0", "Disabled", "Disabled", true},
       }) {
    TestDevice device(5, c.category, 3);
    ClockPageValues values = Encoder(&device.info);
    values.rpm_counter = c.rpm;
    values.rpm_counter_text = c.rpm_text;
    values.cdm_counter = c.cdm;
    values.cdm_counter_text = c.cdm_text;
    values.clock_filter = c.filter;
    values.clock_filter_text = c.filter_text;
    DAQStructure daq{};
    PromptLog log;
    EXPECT_EQ(ValidateClock(values, daq, log.prompts()), c.unique) << c.what;
    const bool warned =
        !log.lines.empty() &&
        log.lines.back() == "warn: Selections should be unique between RPM Counter, CDM Counter and Clock Filter";
    EXPECT_EQ(warned, !c.unique) << c.what;
  }
}

TEST(ClockPageModel, TheSampleClockOfACompactDAQDeviceNamesItsChassis) {
  // Stands in for the chassis lookup and knows a single module. An empty result means no chassis
  // was found, and the device's own name is then used.
  const auto chassis_of = [](const char* device) { return std::string(device) == "cDAQ1Mod1" ? "cDAQ1" : ""; };
  struct Case {
    uint32_t category;
    const char* device;
    const char* pattern_device;
  };
  // Only categories 14659, 14658 and 14637 consult the chassis. 14643 keeps "cDAQ1Mod1" even
  // though the lookup would have an answer for that name.
  for (const Case& c :
       {Case{14659, "cDAQ1Mod1", "cDAQ1"}, Case{14658, "cDAQ1Mod1", "cDAQ1"}, Case{14637, "cDAQ1Mod1", "cDAQ1"},
        Case{14659, "cDAQ2Mod1", "cDAQ2Mod1"}, Case{14643, "cDAQ1Mod1", "cDAQ1Mod1"}, Case{15858, "Dev1", "Dev1"}}) {
    DAQDeviceInfo device{};
    device.product_category = c.category;
    std::strcpy(device.name, c.device);
    EXPECT_EQ(SampleClockDevice(device, chassis_of), c.pattern_device) << c.category << " " << c.device;
  }
  TestDevice device(5, 14659, 2);
  ClockPageValues values = Encoder(&device.info);
  // ValidateClock takes the name for the pattern from this field. The tests that leave it alone
  // get the device's own name, as in "/Dev1/%s/SampleClock".
  values.sample_clock_device = "cDAQ1";
  DAQStructure daq{};
  PromptLog log;
  ASSERT_TRUE(ValidateClock(values, daq, log.prompts()));
  EXPECT_STREQ(daq.sample_clock_pattern, "/cDAQ1/%s/SampleClock");
}

TEST(ClockPageModel, AnEncoderBelow360PulsesAsksAbout360DoesNot) {
  TestDevice device(5, 14643, 2);
  // 360 is the first resolution that does not ask; 359 is the last that does.
  for (const auto& [text, asks] :
       std::vector<std::pair<const char*, bool>>{{"359", true}, {"360", false}, {"1", true}}) {
    ClockPageValues values = Encoder(&device.info);
    values.resolution_text = text;
    values.resolution_selected = false;
    DAQStructure daq{};
    PromptLog log;
    // Declining turns the question into a failed OK, so the return value alone shows whether it
    // was asked.
    log.answers = {false};
    EXPECT_EQ(ValidateClock(values, daq, log.prompts()), !asks) << text;
    EXPECT_EQ(log.lines.size(), asks ? 1u : 0u) << text;
    if (!asks) {
      EXPECT_EQ(daq.encoder_resolution, 360u);
    }
  }
}

}  // namespace
