// The Edit Channel grid read back into a channel: only marked rows, the checks of each page,
// the reference channels resolved by name, and OK's order and flags.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "analysis/analysis_types.h"
#include "analysis/filedata.h"
#include "dialogs/channel_grid_model.h"
#include "tests/dialogs/channel_file_fixture.h"

using namespace kordal::dialogs;

namespace {

// One property the user edits: a number or a text.
struct Edit {
  Edit(const char* n, double v) : name(n), number(v) {}
  Edit(const char* n, const char* t) : name(n), text(t) {}
  const char* name;
  double number = 0;
  const char* text = nullptr;
};

class ChannelGridReadBack : public channel_dialog_test::ChannelFileTest {
 protected:
  void SetUp() override {
    ChannelFileTest::SetUp();
    Add({{"CYLPR1", ABSCISSA_CRANKANGLE, CHANNEL_CYLPR},
         {"PCYL2", ABSCISSA_CRANKANGLE, CHANNEL_CYLPR},
         {"IMEP1", ABSCISSA_CYCLE, CHANNEL_RESULTS},
         {"T1", ABSCISSA_TIME, CHANNEL_UNKNOWN},
         {"NEEDLE1", ABSCISSA_CRANKANGLE, CHANNEL_NEEDLELIFT}});
  }

  // The user's edits in order, each followed by its page update.
  static void Apply(ChannelGridModel& model, const std::vector<Edit>& edits) {
    for (const Edit& edit : edits) {
      if (edit.text)
        model.SetTextFromGrid(edit.name, edit.text);
      else
        model.SetFromGrid(edit.name, edit.number);
      model.Changed(edit.name);
    }
  }
  // OK on channel `n` after `edits`; the boxes it asks for in `messages`.
  bool Ok(uint32_t n, const std::vector<Edit>& edits, GridMessages* messages = nullptr, ChannelGridFlags flags = {}) {
    ChannelGridModel model(file_.get(), &Channel(n), flags);
    model.Populate();
    Apply(model, edits);
    bool changed = false;
    GridMessages shown;
    model.Ok(&Channel(n), &changed, messages ? messages : &shown);
    return changed;
  }
};

const char* kSwapped = "The polytropic start and finish angles have been swapped";
const char* kSeparated = "The polytropic start and finish angles has been adjusted for greater separation";

TEST_F(ChannelGridReadBack, PolytropicWindowIsSwappedAndWidened) {
  struct Case {
    double start, finish;
    float storedStart, storedFinish;
    std::vector<std::string> messages;
  };
  for (const Case& c :
       {Case{-30, -60, -60, -30, {kSwapped}}, Case{-40, -39.5, -41, -38.5, {kSeparated}}, Case{-40, -39, -40, -39, {}},
        Case{-60, -30, -60, -30, {}}, Case{-30, -30.5, -31.5, -29, {kSwapped, kSeparated}}}) {
    Channel(0).offset_config.type = 2;
    GridMessages messages;
    Ok(0, {{"OC Window Start", c.start}, {"OC Window Finish", c.finish}}, &messages);
    EXPECT_FLOAT_EQ(Channel(0).offset_config.start_window, c.storedStart) << c.start << " " << c.finish;
    EXPECT_FLOAT_EQ(Channel(0).offset_config.finish_window, c.storedFinish) << c.start << " " << c.finish;
    EXPECT_EQ(messages, c.messages);
  }
}

TEST_F(ChannelGridReadBack, PolytropicIndexAndWindowSizeWithinTheirRanges) {
  struct Case {
    const char* name;
    double value;
    bool stored;
  };
  for (const Case& c : {Case{"OC Polytropic Index", 3.0, true}, Case{"OC Polytropic Index", 0, false},
                        Case{"OC Polytropic Index", 3.5, false}, Case{"OC Polytropic Index", 1.2, true},
                        Case{"OC Window", 0, true}, Case{"OC Window", 100, true}, Case{"OC Window", 101, false}}) {
    Channel(0).offset_config = OffsetConfig{};
    Channel(0).offset_config.type = 6;
    Channel(0).offset_config.start_window = -100;
    Channel(0).offset_config.finish_window = -60;
    Channel(0).offset_config.polytropic_value = 1.32f;
    Channel(0).offset_config.window_size = 7;
    Ok(0, {{c.name, c.value}});
    const double stored = std::string(c.name) == "OC Window" ? Channel(0).offset_config.window_size
                                                             : Channel(0).offset_config.polytropic_value;
    const double before = std::string(c.name) == "OC Window" ? 7.0 : 1.32f;
    EXPECT_FLOAT_EQ(stored, c.stored ? c.value : before) << c.name << " " << c.value;
  }
}

TEST_F(ChannelGridReadBack, OffsetValuesAreLevelsAndWindowsAreAngles) {
  struct Case {
    uint32_t strokes;
    int32_t type;
    double value, start;
    float storedValue, storedStart;
  };
  // The fixed value and the mean's target are kept in the channel's units at any size; the
  // windows only within +-90 x strokes degrees.
  for (const Case& c : {Case{4, 1, 400, -500, 400, -100}, Case{2, 1, 400, -100, 400, -100},
                        Case{4, 4, -2.5, -360, -2.5, -360}, Case{2, 4, 1e5, -181, 1e5, -100}}) {
    file_->engine.number_of_strokes = c.strokes;
    Channel(0).offset_config.type = static_cast<uint32_t>(c.type);
    Channel(0).offset_config.fixed_value = 0;
    Channel(0).offset_config.start_window = -100;
    Ok(0, {{"OC Value", c.value}, {"OC Window Start", c.start}});
    EXPECT_FLOAT_EQ(Channel(0).offset_config.fixed_value, c.storedValue) << c.type << " " << c.value;
    EXPECT_FLOAT_EQ(Channel(0).offset_config.start_window, c.storedStart) << c.type << " " << c.start;
  }
  // Truncate alone changes only the flag.
  const float fixed = Channel(0).offset_config.fixed_value;
  EXPECT_TRUE(Ok(0, {{"OC Truncate", 1}}));
  EXPECT_EQ(Channel(0).offset_config.truncate, 1);
  EXPECT_EQ(Channel(0).offset_config.fixed_value, fixed);
}

TEST_F(ChannelGridReadBack, ReferenceChannelsResolveByName) {
  Channel(0).offset_config.type = 3;
  std::strcpy(Channel(0).offset_config.channel, "CYLPR1");
  EXPECT_TRUE(Ok(0, {{"OC Channel", 1}}));
  EXPECT_STREQ(Channel(0).offset_config.channel, "PCYL2");
  // Cycle based: the list holds the cycle channels.
  EXPECT_TRUE(Ok(0, {{"OC Type", 7}, {"OC Channel", 2}}));
  EXPECT_EQ(Channel(0).offset_config.type, 7u);
  EXPECT_STREQ(Channel(0).offset_config.channel, "IMEP1");
  // No selection leaves the name.
  EXPECT_FALSE(Ok(0, {{"OC Channel", -1}}));
  EXPECT_STREQ(Channel(0).offset_config.channel, "IMEP1");
}

TEST_F(ChannelGridReadBack, StartOfCombustionPage) {
  // FIXED 1000 on four strokes is clamped to 360.
  Ok(0, {{"SOC Type", 1}, {"SOC Value", 1000}});
  EXPECT_EQ(Channel(0).soc_config.type, 1u);
  EXPECT_FLOAT_EQ(Channel(0).soc_config.fixed_value, 360);
  EXPECT_EQ(Channel(0).soc_config.aligned, 1);
  // "PCYL2.SOC" stores PCYL2.
  Ok(4, {{"SOC Type", 5}, {"SOC Channel", 1}});
  EXPECT_EQ(Channel(4).soc_config.type, 5u);
  EXPECT_STREQ(Channel(4).soc_config.channel, "PCYL2");
  // Renamed to P1, then "Channel Rising Edge": the list names the channel P1 and OK, which
  // stores the name first, resolves it.
  ChannelGridModel model(file_.get(), &Channel(0), {});
  model.Populate();
  Apply(model, {{"Channel Name", "P1"}, {"SOC Type", 2}});
  EXPECT_EQ(model.Find("SOC Channel")->choices.front().label, "P1");
  Apply(model, {{"SOC Channel", 0.0}, {"SOC Window Start", -500}});
  bool changed = false;
  GridMessages messages;
  model.Ok(&Channel(0), &changed, &messages);
  EXPECT_STREQ(Channel(0).name, "P1");
  EXPECT_STREQ(Channel(0).soc_config.channel, "P1");
  EXPECT_FLOAT_EQ(Channel(0).soc_config.start_window, -360);
  EXPECT_EQ(Channel(0).soc_config.invert, 0);
  // A type outside the list becomes INVALID.
  Channel(0).soc_config.type = 12;
  EXPECT_TRUE(Ok(0, {}));
  EXPECT_EQ(Channel(0).soc_config.type, 0u);
  EXPECT_FALSE(Ok(0, {})) << "INVALID stays without a change";
}

TEST_F(ChannelGridReadBack, OkReadsOnlyMarkedRowsAndHonoursTheFlags) {
  const ChannelData before = Channel(0);
  EXPECT_FALSE(Ok(0, {})) << "nothing marked, nothing stored";
  EXPECT_EQ(std::memcmp(&before, &Channel(0), sizeof before), 0);

  struct Case {
    ChannelGridFlags flags;
    bool identity, position;
  };
  for (const Case& c : {Case{{false, false, false}, true, true}, Case{{true, false, false}, true, false},
                        Case{{true, true, false}, false, false}}) {
    std::strcpy(Channel(0).name, "CYLPR1");
    std::strcpy(Channel(0).units, "bar");
    Channel(0).cylinder = 1;
    Channel(0).tdc_offset = 0;
    Channel(0).type = CHANNEL_CYLPR;
    Ok(0,
       {{"Channel Name", "P\u00b0C"},
        {"Channel Units", "kPa"},
        {"Channel Type", CHANNEL_INLETPR},
        {"Cylinder", 3},
        {"TDC Offset", 180}},
       nullptr, c.flags);
    EXPECT_STREQ(Channel(0).name, c.identity ? "P_C" : "CYLPR1");
    EXPECT_STREQ(Channel(0).units, c.identity ? "kPa" : "bar");
    EXPECT_EQ(Channel(0).type, c.identity ? CHANNEL_INLETPR : CHANNEL_CYLPR);
    EXPECT_EQ(Channel(0).cylinder, c.position ? 3u : 1u);
    EXPECT_EQ(Channel(0).tdc_offset, c.position ? 180.0f : 0.0f);
  }
  // A type beyond the table is ignored.
  std::strcpy(Channel(0).name, "CYLPR1");
  EXPECT_FALSE(Ok(0, {{"Channel Type", 36}}));
  EXPECT_EQ(Channel(0).type, CHANNEL_CYLPR);
}

TEST_F(ChannelGridReadBack, StrataExhaustIsStoredUntouched) {
  Channel(0).type = CHANNEL_CID;
  Channel(0).camshaft = CamConfig{1, 10, 5, CAM_EDGE_BOTH, 1};
  EXPECT_TRUE(Ok(0, {{"Camshaft Type", 7}}));
  EXPECT_EQ(Channel(0).camshaft.type, 7u);
  EXPECT_FLOAT_EQ(Channel(0).camshaft.reference_angle, -204);
  EXPECT_EQ(Channel(0).camshaft.edge, static_cast<uint32_t>(CAM_EDGE_FALLING));
  EXPECT_EQ(Channel(0).camshaft.invert, 0);
  EXPECT_FLOAT_EQ(Channel(0).camshaft.offset, 5) << "the offset was not forced";
}

TEST_F(ChannelGridReadBack, FilterPage) {
  struct Case {
    int32_t stored;
    std::vector<Edit> edits;
    int32_t type;
    float lower, upper;
  };
  for (const Case& c : {Case{0, {{"Filter Type", 6}, {"Filter Upper Frequency", 0.0}}, 6, 100, 200},
                        Case{0, {{"Filter Type", 6}, {"Filter Upper Frequency", 900}}, 6, 100, 900},
                        Case{8, {{"Filter Lower Frequency", 50}, {"Filter Upper Frequency", 500}}, 8, 50, 500},
                        Case{9, {{"Filter Lower Frequency", 50}}, 9, 100, 200},  // not offered: stays as stored
                        Case{9, {{"Filter Type", 5}, {"Filter Lower Frequency", 50}}, 5, 50, 200},
                        Case{11, {{"Filter Lower Frequency", 50}}, 11, 100, 200}}) {
    Channel(0).filter = FilterConfig{c.stored, 100, 200, 0};
    Ok(0, c.edits);
    EXPECT_EQ(Channel(0).filter.type, c.type) << c.stored;
    EXPECT_FLOAT_EQ(Channel(0).filter.lower_frequency, c.lower) << c.stored;
    EXPECT_FLOAT_EQ(Channel(0).filter.upper_frequency, c.upper) << c.stored;
  }
}

TEST_F(ChannelGridReadBack, DigitisePageAndUnits) {
  Ok(4, {{"Digitise Type", 2}, {"Digitise Latch High", 1}, {"Digitise Latch Low", 3}, {"Digitise Invert", 1}});
  EXPECT_EQ(Channel(4).digital.type, 2);
  EXPECT_FLOAT_EQ(Channel(4).digital.set_high, 1);
  EXPECT_FLOAT_EQ(Channel(4).digital.clear_low, 3) << "no order between the latches is imposed";
  EXPECT_EQ(Channel(4).digital.invert, 1);
  Channel(4).digital.type = 5;
  EXPECT_FALSE(Ok(4, {{"Digitise Filter", 2}}));
  EXPECT_EQ(Channel(4).digital.type, 5) << "a type the dialog does not offer stays";
}

TEST_F(ChannelGridReadBack, ATimeChannelStoresOnlyTheFilterPage) {
  const ChannelData before = Channel(3);
  Ok(3, {{"Filter Type", 5},
         {"Filter Lower Frequency", 300},
         {"SOC Type", 1},
         {"SOC Value", 10},
         {"Digitise Type", 1},
         {"OC Type", 1}});
  EXPECT_EQ(Channel(3).filter.type, 5);
  EXPECT_FLOAT_EQ(Channel(3).filter.lower_frequency, 300);
  EXPECT_EQ(std::memcmp(&before.soc_config, &Channel(3).soc_config, sizeof before.soc_config), 0);
  EXPECT_EQ(std::memcmp(&before.offset_config, &Channel(3).offset_config, sizeof before.offset_config), 0);
  EXPECT_EQ(std::memcmp(&before.digital, &Channel(3).digital, sizeof before.digital), 0);
}

TEST_F(ChannelGridReadBack, AsciiText) {
  EXPECT_EQ(AsciiText("abc"), "abc");
  EXPECT_EQ(AsciiText("\u00b0C"), "_C");
  EXPECT_EQ(AsciiText("a\u20acb\U0001F600"), "a_b_");
}

}  // namespace
