// The trigger page without its window: the Type entries, the enabled controls by kind, the
// previews' wheel word, the TDC offset text and the OK check with its write-back.
#include "dialogs/daq_channel/trigger_page_model.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace kordal::dialogs;

// Turns kinds into the texts the list shows, so a failed comparison prints readable entries
// instead of numbers.
std::vector<std::string> Labels(const std::vector<uint32_t>& kinds) {
  std::vector<std::string> labels;
  for (uint32_t kind : kinds) labels.emplace_back(TriggerKindLabel(kind));
  return labels;
}

// Records every prompt and answers questions with `answer`.
struct PromptLog {
  // One entry per prompt in call order, prefixed with the callback that was used, so a single
  // comparison checks the kind, the wording and the number of prompts.
  std::vector<std::string> lines;
  // Read when a question is asked, not when prompts() is called.
  bool answer = true;
  // The callbacks capture this and are given by position, the last one left null. The log must
  // therefore stay alive and in place while the returned Prompts is in use.
  Prompts prompts() {
    return {[this](const std::string& text) { lines.push_back("warn: " + text); },
            [this](const std::string& text) {
              lines.push_back("ask: " + text);
              return answer;
            },
            [this](const std::string& text) { lines.push_back("inform: " + text); },
            [this](const std::string& text) { lines.push_back("refuse: " + text); }, nullptr};
  }
};

// The stored kind passed here is 1, which both lists already contain, so no extra entry appears
// and the bare lists are compared, order included.
TEST(TriggerPageModel, AnEncoderOffersFourKindsAnInterpolatedWheelTen) {
  EXPECT_EQ(Labels(TriggerKindEntries(false, 1)),
            (std::vector<std::string>{"None", "Digital Edge", "Camshaft 1st Rev", "Camshaft 2nd Rev"}));
  EXPECT_EQ(Labels(TriggerKindEntries(true, 1)),
            (std::vector<std::string>{"None", "Digital Edge", "Clock Signal with 1 Missing Tooth",
                                      "Clock Signal with 2 Missing Teeth", "Clock Signal with 3 Missing Teeth",
                                      "Camshaft 4-1", "Camshaft 4+2", "Camshaft 1st Rev", "Camshaft 2nd Rev",
                                      "60-2 with Bosch Quick Start Cam"}));
}

// A stored kind missing from the list is appended, so the short list grows from 4 to 5 entries and
// the long one from 10 to 11.
TEST(TriggerPageModel, AStoredKindTheListLacksGetsItsOwnEntryLast) {
  struct Case {
    bool interpolated;
    uint32_t stored;
    size_t entries;
  };
  // Kind 4 shows the difference: the short list lacks it and gets a fifth entry, while the
  // interpolated list has it and stays at 10. The values 0 and 13 add no entry in the short list.
  for (const Case& c : std::vector<Case>{{false, 11, 5}, {false, 12, 5}, {false, 3, 5}, {false, 4, 5}, {false, 5, 5},
                                         {false, 6, 5}, {false, 8, 5}, {false, 10, 5}, {true, 11, 11}, {true, 12, 11},
                                         {true, 4, 10}, {false, 7, 4}, {false, 0, 4}, {false, 13, 4}}) {
    const std::vector<uint32_t> kinds = TriggerKindEntries(c.interpolated, c.stored);
    EXPECT_EQ(kinds.size(), c.entries) << c.stored;
    // Only a list longer than its fixed 4 or 10 entries has an appended kind to look for; {true,
    // 4} stays at 10 and skips this check.
    if (kinds.size() > (c.interpolated ? 10u : 4u)) {
      EXPECT_EQ(kinds.back(), c.stored);
    }
    // Every entry's text reads back as its kind.
    for (uint32_t kind : kinds) EXPECT_EQ(TriggerKindOfLabel(TriggerKindLabel(kind)), kind);
  }
  // Text that matches no label falls back to 1, the kind shown as None. "Camshaft" begins several
  // labels, so a partial match must not count.
  EXPECT_EQ(TriggerKindOfLabel(""), 1u);
  EXPECT_EQ(TriggerKindOfLabel("Camshaft"), 1u);
}

TEST(TriggerPageModel, UnderAWheelEveryKindButDigitalEdgeTakesADigitalLine) {
  DAQStructure daq{};
  daq.clock_type = 1;
  for (uint8_t interpolated : {0, 1}) {
    daq.clock_interpolate = interpolated;
    for (uint32_t kind = 1; kind <= 12; ++kind) {
      // Without interpolation the answer is false for all twelve kinds; with it, kind 2 alone
      // stays false.
      EXPECT_EQ(TriggerUsesDigitalLines(daq, kind), interpolated == 1 && kind != 2) << kind;
    }
  }
}

TEST(TriggerPageModel, EnabledControlsFollowTheKind) {
  struct Case {
    uint32_t kind, resolution;
    bool tdc, device, edge, gap, channel;
  };
  // The first two rows differ only in resolution: kind 1 has its TDC offset enabled at 1 pulse per
  // turn and disabled at 60. In the other rows the offset stays enabled, with either the gap
  // control (3, 11) or the device, edge and channel controls (2, 12).
  for (const Case& c : std::vector<Case>{{1, 1, true, false, false, false, false},
                                         {1, 60, false, false, false, false, false},
                                         {3, 60, true, false, false, true, false},
                                         {11, 60, true, false, false, true, false},
                                         {2, 60, true, true, true, false, true},
                                         {12, 3600, true, true, true, false, true}}) {
    const TriggerControlStates states = TriggerStatesFor(c.kind, c.resolution);
    EXPECT_EQ(states.tdc_offset, c.tdc) << c.kind << " " << c.resolution;
    EXPECT_EQ(states.device, c.device) << c.kind;
    EXPECT_EQ(states.edge, c.edge) << c.kind;
    EXPECT_EQ(states.gap, c.gap) << c.kind;
    EXPECT_EQ(states.channel, c.channel) << c.kind;
  }
}

// The kind stays in the low bits and the gap choice is or-ed in above it, so kind 4 with gap index
// 1 gives 0x20004. The flags run against the index: 1 sets the higher bit, 2 the lower one.
TEST(TriggerPageModel, GapIndexAddsItsFlagToTheWord) {
  EXPECT_EQ(WheelWordOf(4, 0), 4u);
  EXPECT_EQ(WheelWordOf(4, 1), 4u | 0x20000u);
  EXPECT_EQ(WheelWordOf(4, 2), 4u | 0x10000u);
  DAQStructure daq{};
  daq.trigger_type = 3;
  daq.double_gap_sync = 1;
  EXPECT_EQ(StoredGapIndex(daq), 1);
  EXPECT_EQ(StoredTriggerWord(daq), 3u | 0x20000u);
  daq.triple_gap_sync = 1;  // the single gap wins the word, the double the index
  // With both flags stored the word carries one gap bit, 0x10003 and not 0x30003.
  EXPECT_EQ(StoredTriggerWord(daq), 3u | 0x10000u);
}

// Both ends of the turn, 0 and 360, are taken. Numbers outside it, empty text and trailing
// characters give no angle; "1e308" is a valid double but far beyond a float.
TEST(TriggerPageModel, ThePreviewsTakeATypedOffsetTheFieldTakes) {
  struct Case {
    const char* text;
    std::optional<float> angle;
  };
  for (const Case& c : std::vector<Case>{{"10", 10.0f},
                                         {"360", 360.0f},
                                         {"0", 0.0f},
                                         {"359.5", 359.5f},
                                         {"370", std::nullopt},
                                         {"-30", std::nullopt},
                                         {"abc", std::nullopt},
                                         {"", std::nullopt},
                                         {"12x", std::nullopt},
                                         {"1e308", std::nullopt}}) {
    EXPECT_EQ(TypedTDCOffset(c.text), c.angle) << c.text;
  }
}

// Gives the tests a known starting state. Type 2 and offset 45 differ from what most tests enter,
// so a value left alone can be told from one written; serial 77 and the PFI0 channel mark data
// copied from the clock.
void SetEncoderClock(DAQStructure& daq) {
  daq.clock_type = 1;
  daq.clock_edge = EDGE_RISING;
  daq.clock_device_serial = 77;
  daq.encoder_resolution = 3600;
  std::strcpy(daq.clock_channel, "/Dev1/PFI0");
  daq.trigger_type = 2;
  daq.trigger_tdc_offset = 45.0f;
}

// Sets just the kind and the offset text; a test that needs a device, channel, edge or gap fills
// those in itself.
TriggerPageValues Values(uint32_t kind, const char* tdc_text) {
  TriggerPageValues values;
  values.kind = kind;
  values.tdc_text = tdc_text;
  return values;
}

TEST(TriggerPageModel, OKReportsTheFirstMissingPartOfAnOwnSignal) {
  struct Case {
    bool has_device;
    int channel, edge;
    const char* line;
  };
  // Each row supplies the part the previous one lacked, which fixes the order of the checks:
  // device, channel, edge. The first row lacks all three and still gets a single warning. An index
  // of -1 means nothing is selected.
  for (const Case& c : std::vector<Case>{{false, -1, -1, "warn: You must select a valid device"},
                                         {true, -1, -1, "warn: You must select a valid trigger channel"},
                                         {true, 0, -1, "warn: You must select a valid trigger edge type"}}) {
    DAQStructure daq{};
    SetEncoderClock(daq);
    PromptLog log;
    TriggerPageValues values = Values(7, "10");
    values.has_device = c.has_device;
    values.channel = c.channel;
    values.edge = c.edge;
    EXPECT_FALSE(ValidateTrigger(values, daq, log.prompts()));
    EXPECT_EQ(log.lines, std::vector<std::string>{c.line});
    // The kind entered was 7 and the offset 10, so the old 2 and 45 show that a failed check
    // stores neither.
    EXPECT_EQ(daq.trigger_type, 2u);
    EXPECT_EQ(daq.trigger_tdc_offset, 45.0f);
  }
}

// The clock's edge is rising and edge index 1 is stored as falling, so the two differ and the
// question comes up. A no refuses the page and keeps the stored type; a yes stores everything.
TEST(TriggerPageModel, AnEdgeUnlikeTheClocksIsAskedAbout) {
  for (bool answer : {false, true}) {
    DAQStructure daq{};
    SetEncoderClock(daq);
    PromptLog log;
    log.answer = answer;
    TriggerPageValues values = Values(7, "10");
    values.has_device = true;
    values.device_serial = 9;
    values.channel = 2;
    // The list text carries a description after the terminal name; only the part before the blank
    // reaches trigger_channel.
    values.channel_text = "/Dev2/PFI3 (Cam)";
    values.edge = 1;
    EXPECT_EQ(ValidateTrigger(values, daq, log.prompts()), answer);
    ASSERT_FALSE(log.lines.empty());
    EXPECT_EQ(log.lines[0],
              "ask: Trigger wheel edge type does not match the clock.  Are you sure these should be different?");
    if (!answer) {
      EXPECT_EQ(daq.trigger_type, 2u);
      continue;
    }
    EXPECT_EQ(daq.trigger_type, 7u);
    EXPECT_STREQ(daq.trigger_channel, "/Dev2/PFI3");
    EXPECT_EQ(daq.trigger_device_serial, 9u);
    EXPECT_EQ(daq.trigger_edge, EDGE_FALLING);
    EXPECT_EQ(daq.trigger_tdc_offset, 10.0f);
    EXPECT_EQ(log.lines.size(), 1u) << "no notice";
  }
}

// No device, channel or edge is set in the page values, yet the check passes without a prompt: for
// kind 4 the channel and serial come from the clock.
TEST(TriggerPageModel, CrankWheelKindsCopyTheClockAndStoreTheGap) {
  for (int gap : {0, 1, 2}) {
    DAQStructure daq{};
    SetEncoderClock(daq);
    PromptLog log;
    TriggerPageValues values = Values(4, "90");
    values.gap_index = gap;
    ASSERT_TRUE(ValidateTrigger(values, daq, log.prompts()));
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(daq.trigger_type, 4u);
    EXPECT_STREQ(daq.trigger_channel, "/Dev1/PFI0");
    EXPECT_EQ(daq.trigger_device_serial, 77u);
    // The index becomes two separate flags, of which at most one is set; index 0 leaves both at 0.
    EXPECT_EQ(daq.double_gap_sync, gap == 1 ? 1 : 0);
    EXPECT_EQ(daq.triple_gap_sync, gap == 2 ? 1 : 0);
    EXPECT_EQ(daq.trigger_tdc_offset, 90.0f);
  }
}

TEST(TriggerPageModel, NoneStoresTheOffsetOnlyAtOnePulsePerTurn) {
  for (uint32_t resolution : {1u, 60u}) {
    DAQStructure daq{};
    SetEncoderClock(daq);
    daq.encoder_resolution = resolution;
    PromptLog log;
    ASSERT_TRUE(ValidateTrigger(Values(1, "20"), daq, log.prompts()));
    EXPECT_EQ(daq.trigger_type, 1u);
    // The structure starts zeroed, so an empty channel and serial 0 show that None does not take
    // over the clock's /Dev1/PFI0 and 77.
    EXPECT_STREQ(daq.trigger_channel, "");
    EXPECT_EQ(daq.trigger_device_serial, 0u);
    // At 60 pulses the typed 20 is dropped without a prompt and the earlier 45 remains.
    EXPECT_EQ(daq.trigger_tdc_offset, resolution == 1 ? 20.0f : 45.0f);
  }
}

// Typed in the C and the German locale: an offset from 0 to 360 is stored exactly as typed;
// any other text, a number outside the turn included, is refused naming the field and the text,
// and nothing is written.
TEST(TriggerPageModel, ATDCOffsetTextIsStoredAsTypedOrRefusedNamingIt) {
  struct Case {
    const char* locale;
    const char* text;
    float stored;         // when taken
    const char* refusal;  // null: taken
  };
  const char* const german = "de_DE.UTF-8";
  const Case cases[] = {
      {"C", "360", 360.0f, nullptr},
      {"C", "359.5", 359.5f, nullptr},
      {"C", "0.02", 0.02f, nullptr},
      {"C", "12.345", 12.345f, nullptr},
      {"C", "1,5", 0, "TDC Offset: \"1,5\" is not a number here: write it as 1.5."},
      {"C", "1,5x", 0, "TDC Offset: \"1,5x\" is not a number."},
      {"C", "12.345x", 0, "TDC Offset: \"12.345x\" is not a number."},
      {"C", "abc", 0, "TDC Offset: \"abc\" is not a number."},
      {"C", "", 0, "TDC Offset: \"\" is not a number."},
      {"C", " ", 0, "TDC Offset: \" \" is not a number."},
      {"C", "x12", 0, "TDC Offset: \"x12\" is not a number."},
      {"C", "370", 0, "TDC Offset: \"370\" is not between 0 and 360."},
      {"C", "-90", 0, "TDC Offset: \"-90\" is not between 0 and 360."},
      {"C", "1000", 0, "TDC Offset: \"1000\" is not between 0 and 360."},
      {"C", "99999999999", 0, "TDC Offset: \"99999999999\" is not between 0 and 360."},
      {"C", "1e308", 0, "TDC Offset: \"1e308\" is not between 0 and 360."},
      {german, "1.5", 0, "TDC Offset: \"1.5\" is not a number here: write it as 1,5."},
      {german, "1e308", 0, "TDC Offset: \"1e308\" is not between 0 and 360."},
      {german, "1,5", 1.5f, nullptr},
  };
  // Copied into a string because a later setlocale call may overwrite the text the returned
  // pointer refers to.
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " in " + c.locale);
    // A failed setlocale leaves the locale unchanged, so leaving the test here needs no restore.
    ASSERT_NE(std::setlocale(LC_NUMERIC, c.locale), nullptr) << "no " << c.locale << ": scripts/setup builds it";
    DAQStructure daq{};
    SetEncoderClock(daq);
    // Differs from the kind 3 being entered, so a refusal that still wrote the type would show up.
    daq.trigger_type = 4;
    PromptLog log;
    const bool taken = ValidateTrigger(Values(3, c.text), daq, log.prompts());
    // Restored straight after the call, before any check can leave the loop body, so the locale
    // does not leak into later cases or tests.
    std::setlocale(LC_NUMERIC, saved.c_str());
    if (c.refusal == nullptr) {
      EXPECT_TRUE(taken);
      EXPECT_EQ(daq.trigger_tdc_offset, c.stored);
      // The message is evaluated only when the expectation fails, that is when lines is not empty,
      // so front() has an element to return.
      EXPECT_TRUE(log.lines.empty()) << log.lines.front();
      continue;
    }
    EXPECT_FALSE(taken);
    EXPECT_EQ(log.lines, std::vector<std::string>{std::string("refuse: ") + c.refusal});
    EXPECT_EQ(daq.trigger_type, 4u) << "nothing is written";
    EXPECT_EQ(daq.trigger_tdc_offset, 45.0f);
  }
  // Where the offset is not stored (None at more than one pulse per turn) the text is ignored.
  DAQStructure daq{};
  // The resolution set here is 3600, so kind 1 does not store its offset and "abc" is never
  // refused.
  SetEncoderClock(daq);
  PromptLog log;
  EXPECT_TRUE(ValidateTrigger(Values(1, "abc"), daq, log.prompts()));
  EXPECT_TRUE(log.lines.empty());
  EXPECT_EQ(daq.trigger_tdc_offset, 45.0f);
}

// The float nearest 359.8 is about 359.79999, so printing many digits would show noise; the
// shortest text that reads back to the same float is "359.8". The first three checks rely on the
// starting locale using a decimal point.
TEST(TriggerPageModel, TheOffsetShowsAsTheShortestTextThatReadsBackInTheUsersLocale) {
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  EXPECT_EQ(TDCOffsetShown(90.0f), "90");
  EXPECT_EQ(TDCOffsetShown(0.02f), "0.02");
  EXPECT_EQ(TDCOffsetShown(359.8f), "359.8");
  ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr);
  // The text is made under the German locale but compared after the restore, so a failing check
  // cannot leave that locale set.
  const std::string german = TDCOffsetShown(12.5f);
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_EQ(german, "12,5");
}

// The offset "120" is valid in itself and the missing channel alone causes the refusal, so this
// catches an offset stored before the other checks have finished.
TEST(TriggerPageModel, ARefusedOKLeavesTheStoredOffset) {
  DAQStructure daq{};
  SetEncoderClock(daq);
  PromptLog log;
  TriggerPageValues values = Values(2, "120");
  values.has_device = true;
  values.channel = -1;  // no channel: refused
  EXPECT_FALSE(ValidateTrigger(values, daq, log.prompts()));
  EXPECT_EQ(daq.trigger_tdc_offset, 45.0f) << "written only when every check passes";
}

TEST(TriggerPageModel, TheTerminalIsCutAtItsFirstBlankAndToTheField) {
  char field[256];
  StoreTerminal("/Dev1/PFI7 (Clock)", field);
  EXPECT_STREQ(field, "/Dev1/PFI7");
  StoreTerminal(std::string(400, 'x'), field);
  // 400 characters are cut to 255, leaving the last of the 256 bytes for the terminating zero.
  EXPECT_EQ(std::strlen(field), 255u);
  // Reuses the full buffer on purpose: an empty text must overwrite the old content, not leave it
  // standing.
  StoreTerminal("", field);
  EXPECT_STREQ(field, "");
}

}  // namespace
