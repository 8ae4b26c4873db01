// Abscissas without windows: the Edit Abscissa dialog's rows and resolution items, OK's
// reading of the rows (swapped angles, no usable row, a conversion that gives no blocks), the
// abscissa command over the selected DAQ channels with its rebuild and window check, and the
// rebuild of every channel's abscissa on the steps of the clock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "analysis/analysis_collection.h"
#include "analysis/lookups.h"
#include "diagram/data_source.h"
#include "dialogs/configure_daq/abscissa_editing.h"
#include "dialogs/configure_daq/abscissa_model.h"
#include "dialogs/configure_daq/channel_add.h"
#include "dialogs/daq_channel/daq_channel_page_model.h"
#include "tests/daq/template_fixture.h"
#include "util/number_fields.h"
#include "tests/dialogs/live_source_fixture.h"
#include "tests/support/abscissa_fixtures.h"
#include "tests/support/test_support.h"

namespace {

using kordal::dialogs::AbscissaResult;
using kordal::dialogs::AbscissaRow;
using kordal::dialogs::AbscissaRows;

// The rows as OK reads them in the C locale, refusals untranslated.
kordal::dialogs::AbscissaReading Read(const FileData& file, const AbscissaRows& rows,
                                      const std::vector<uint32_t>& list) {
  return kordal::dialogs::ReadAbscissaRows(file, rows, list, nullptr);
}

// Resolutions are held as clock steps but offered as pulses per revolution, so the conversions are
// checked both ways. Resolution 4 of 7200 is 1800 PPR, the second item. Choices count from 1,
// which leaves 0 free to mean that no resolution is chosen.
TEST(AbscissaRowsModel, ResolutionItemsAreTheClocksDivisors) {
  const std::vector<uint32_t> list = kordal::dialogs::PulsesPerRevolutionList(7200, 3600);
  ASSERT_EQ(list.size(), 45u);  // the 45 divisors of 3600
  const std::vector<std::string> items = kordal::dialogs::ResolutionItems(list);
  // The list runs from the finest item to the coarsest, and the angle is 360 divided by the
  // pulses: 360 / 3600 = 0.1 degrees first, 360 / 1 = 360 degrees last.
  EXPECT_EQ(items.front(), "0.1 deg (3600 PPR)");
  EXPECT_EQ(items[1], "0.2 deg (1800 PPR)");
  EXPECT_EQ(items[2], "0.3 deg (1200 PPR)");
  EXPECT_EQ(items[items.size() - 2], "180.0 deg (2 PPR)");
  EXPECT_EQ(items.back(), "360.0 deg (1 PPR)");
  struct Case {
    uint32_t resolution;
    int choice;
  };
  // 7 does not divide 7200 and a resolution of 0 has no pulse count, so neither matches an item
  // and both give -1 rather than the nearest choice.
  for (const Case& c : {Case{2, 1}, Case{4, 2}, Case{7200, 45}, Case{7, -1}, Case{0, -1}})
    EXPECT_EQ(kordal::dialogs::ResolutionToChoice(list, 7200, c.resolution), c.choice) << c.resolution;
  // The way back gives 0, which is no usable step, for choice 0 and for 46, one past the 45 items.
  // A bad choice therefore yields a value the caller can test instead of a read outside the list.
  for (const Case& c : {Case{2, 1}, Case{4, 2}, Case{7200, 45}, Case{0, 0}, Case{0, 46}})
    EXPECT_EQ(kordal::dialogs::ChoiceToResolution(list, 7200, c.choice), c.resolution) << c.choice;
  // An empty list has no item to match, so even a resolution that is valid elsewhere gives -1.
  EXPECT_EQ(kordal::dialogs::ResolutionToChoice({}, 7200, 2), -1);
}

// The text has to hide float noise, because OK reads it back: 359.8f is not exactly 359.8, yet it
// must show as "359.8". One decimal is kept even for whole angles, and negative zero loses its
// sign.
TEST(AbscissaRowsModel, AnglesAreShownWithFourDecimalsAtMost) {
  struct Case {
    float degrees;
    const char* text;
  };
  for (const Case& c : {Case{-360.0f, "-360.0"}, Case{0.0f, "0.0"}, Case{-0.0f, "0.0"}, Case{12.345678f, "12.3457"},
                        Case{359.8f, "359.8"}})
    EXPECT_EQ(kordal::dialogs::AngleText(c.degrees), c.text) << c.degrees;
}

// A block is a start, a step and a sample count, with start 0 at -720 degrees here. Block {7200,
// 4, 3600} starts at 7200 / 20 - 720 = -360 and has its last sample at 7200 + 3599 x 4 = 21596,
// which is 359.8 degrees.
TEST(AbscissaRowsModel, RowsShowTheMeasurementRanges) {
  FilePtr file(Create_FileData());  // four strokes, 7200 per revolution: 20 steps per degree
  const std::vector<uint32_t> list = kordal::dialogs::PulsesPerRevolutionList(7200, 3600);
  struct Case {
    const char* what;
    // Each block is given as start, step and number of samples, the order in which Blocks() also
    // returns them.
    std::vector<std::array<uint32_t, 3>> blocks;
    std::vector<std::array<std::string, 2>> shown;  // From, To of rows 1 to 3
  };
  // The shown To is usually the last sample, but it closes a gap of one step. The block from 0
  // ends at 28796 and is shown as 720.0, not 719.8. The block from 7200 with 700 samples ends at
  // 9996, or -220.2, and is shown as -220.0 because the next one starts at 10000.
  const Case cases[] = {
      {"no blocks", {}, {{"", ""}, {"", ""}, {"", ""}}},
      {"a last sample at 21596", {{7200, 4, 3600}}, {{"-360.0", "359.8"}, {"", ""}, {"", ""}}},
      {"within a step of the table's end", {{0, 4, 7200}}, {{"-720.0", "720.0"}, {"", ""}, {"", ""}}},
      {"one step before the next range",
       {{7200, 4, 700}, {10000, 2, 100}},
       {{"-360.0", "-220.0"}, {"-220.0", "-210.1"}, {"", ""}}},
  };
  for (const Case& c : cases) {
    OwnedAbscissa x;
    if (!c.blocks.empty()) SetBlocks(&x.a, c.blocks);
    const AbscissaRows rows = kordal::dialogs::RowsOfAbscissa(*file, x.a, list);
    for (int r = 0; r < 3; ++r) {
      EXPECT_EQ(rows[r].from, c.shown[r][0]) << c.what << " row " << r + 1;
      EXPECT_EQ(rows[r].to, c.shown[r][1]) << c.what << " row " << r + 1;
    }
    // An unused row has choice 0, the same value that a row without a resolution has when OK reads
    // it.
    if (c.blocks.empty()) {
      EXPECT_EQ(rows[0].choice, 0);
    }
  }
  OwnedAbscissa x;
  SetBlocks(&x.a, {{7200, 4, 3600}});
  // Step 4 on 7200 steps per revolution is 1800 pulses, the second item, and choices count from 1.
  EXPECT_EQ(kordal::dialogs::RowsOfAbscissa(*file, x.a, list)[0].choice, 2) << "0.2 deg (1800 PPR)";
}

// Reading and converting are separate steps: ReadAbscissaRows turns text into ranges, then
// ApplyRanges writes blocks into the abscissa. The abscissa is replaced just when the result is
// kConverted; with the other two results it must still hold its former blocks.
TEST(AbscissaRowsModel, OKReadsTheRowsIntoBlocks) {
  FilePtr file(Create_FileData());
  const std::vector<uint32_t> list = kordal::dialogs::PulsesPerRevolutionList(7200, 3600);
  // 7200 steps per revolution are 20 per degree, so the choice for one degree is looked up by
  // resolution 20. Looking it up keeps the test independent of the item's place in the list.
  const int one_degree = kordal::dialogs::ResolutionToChoice(list, 7200, 20);
  AbscissaRows forward, none;
  forward[0] = {"-100", "100", one_degree};
  none[1] = {"", "", one_degree};  // neither angle: no range, whatever the resolution
  OwnedAbscissa a;
  ASSERT_EQ(kordal::dialogs::ApplyRanges(*file, Read(*file, forward, list), 2, &a.a), AbscissaResult::kConverted);
  // The start is (-100 + 720) x 20 = 12400 and the end (100 + 720) x 20 = 16400. Both ends are
  // samples, hence 4000 / 20 + 1 = 201 of them.
  EXPECT_EQ(Blocks(a.a), (std::vector<uint32_t>{12400, 20, 201}));  // -100 to +100 degrees at 1 degree

  OwnedAbscissa kept;
  SetBlocks(&kept.a, {{7200, 4, 3600}});
  EXPECT_EQ(kordal::dialogs::ApplyRanges(*file, Read(*file, none, list), 2, &kept.a), AbscissaResult::kNoRange);
  EXPECT_EQ(Blocks(kept.a), (std::vector<uint32_t>{7200, 4, 3600}));
  // A minimum step beyond the cycle gives no blocks: the blocks that were given come back.
  EXPECT_EQ(kordal::dialogs::ApplyRanges(*file, Read(*file, forward, list), 100000, &kept.a),
            AbscissaResult::kNotConverted);
  EXPECT_EQ(Blocks(kept.a), (std::vector<uint32_t>{7200, 4, 3600}));
}

// A row OK cannot read whole is refused, naming the field and the text, and the abscissa keeps
// every range it had: an angle that does not read or lies off the cycle (-720 to 360 degrees
// of a four-stroke engine's table, -360 to 180 of a two-stroke one's), an angle without the
// other, an angle between two steps of the row's resolution (the blocks would move it onto
// one), a From above its To (the blocks would swap them), a range without a resolution.
TEST(AbscissaRowsModel, ARowThatDoesNotReadIsRefusedNamingTheFieldAndNoRangeIsLost) {
  FilePtr file(Create_FileData());
  const std::vector<uint32_t> list = kordal::dialogs::PulsesPerRevolutionList(7200, 3600);
  const int one_degree = kordal::dialogs::ResolutionToChoice(list, 7200, 20);
  const int half_degree = kordal::dialogs::ResolutionToChoice(list, 7200, 10);
  const int tenth_degree = kordal::dialogs::ResolutionToChoice(list, 7200, 2);
  using kordal::dialogs::AbscissaControl;
  // The upper limit in the refusals is one step of the row's resolution before the cycle's end, so
  // it moves with the row: 359 at one degree, 359.5 at half a degree and 359.9 at a tenth for four
  // strokes, and 179 at one degree for two.
  struct Case {
    uint32_t strokes;
    AbscissaRow row;  // the first row; the second holds -100 to 100 at one degree
    // The field the refusal points at. Where the refusal is null this value is a filler, since the
    // loop goes on to the next case before comparing it.
    AbscissaControl control;
    const char* refusal;  // null: read
  };
  const Case cases[] = {
      {4, {"-360", "abc", one_degree}, AbscissaControl::kTo, "To: \"abc\" is not a number."},
      {4, {"-360", "", one_degree}, AbscissaControl::kTo, "To: \"\" is not a number."},
      {4, {"", "359", one_degree}, AbscissaControl::kFrom, "From: \"\" is not a number."},
      {4, {"-360", "720", one_degree}, AbscissaControl::kTo, "To: \"720\" is not between -720 and 359."},
      {4,
       {"-360", "99999999999", one_degree},
       AbscissaControl::kTo,
       "To: \"99999999999\" is not between -720 and 359."},
      {4, {"-360", "1e308", one_degree}, AbscissaControl::kTo, "To: \"1e308\" is not between -720 and 359."},
      {4, {"-721", "0", one_degree}, AbscissaControl::kFrom, "From: \"-721\" is not between -720 and 359."},
      {4,
       {"-360,5", "0", one_degree},
       AbscissaControl::kFrom,
       "From: \"-360,5\" is not a number here: write it as -360.5."},
      {4,
       {"-360", "359", 0},
       AbscissaControl::kResolution,
       "Resolution (deg): no resolution is chosen for the range from \"-360\" to \"359\"."},
      {4,
       {"-360", "359", -1},
       AbscissaControl::kResolution,
       "Resolution (deg): no resolution is chosen for the range from \"-360\" to \"359\"."},
      {2, {"-360", "181", one_degree}, AbscissaControl::kTo, "To: \"181\" is not between -360 and 179."},
      {4, {"-360", "358.5", one_degree}, AbscissaControl::kTo, "To: \"358.5\" lies between the steps 358 and 359."},
      {4,
       {"-360.25", "0", half_degree},
       AbscissaControl::kFrom,
       "From: \"-360.25\" lies between the steps -360.5 and -360."},
      {4, {"-360", "10.05", tenth_degree}, AbscissaControl::kTo, "To: \"10.05\" lies between the steps 10 and 10.1."},
      {4, {"100", "-100", one_degree}, AbscissaControl::kTo, "From: \"100\" is above To: \"-100\"."},
      {4, {"-359.9", "10.1", tenth_degree}, AbscissaControl::kFrom, nullptr},
      {4, {"-360.5", "0", half_degree}, AbscissaControl::kFrom, nullptr},
      {4, {"10", "10", one_degree}, AbscissaControl::kFrom, nullptr},
      {4, {"-720", "359", one_degree}, AbscissaControl::kFrom, nullptr},
      {2, {"-360", "179", one_degree}, AbscissaControl::kFrom, nullptr},
      {4, {"-720", "360", one_degree}, AbscissaControl::kTo, "To: \"360\" is not between -720 and 359."},
      {4, {"-720", "359.9", tenth_degree}, AbscissaControl::kFrom, nullptr},
      // At the clock's finest step the blocks move these onto the cycle's first and last sample.
      {4,
       {"-719.9", "0", tenth_degree},
       AbscissaControl::kFrom,
       "From: \"-719.9\" cannot start a range at this resolution: a range starts at the cycle's first sample, -720, "
       "or at -719.8 or later."},
      {4,
       {"-720", "359.8", tenth_degree},
       AbscissaControl::kTo,
       "To: \"359.8\" cannot end a range at this resolution: a range ends at the cycle's last sample, 359.9, or at "
       "359.7 or earlier."},
      {2,
       {"-359.9", "0", tenth_degree},
       AbscissaControl::kFrom,
       "From: \"-359.9\" cannot start a range at this resolution: a range starts at the cycle's first sample, -360, "
       "or at -359.8 or later."},
      {4, {"-719.8", "359.7", tenth_degree}, AbscissaControl::kFrom, nullptr},
      {4, {"-719", "358", one_degree}, AbscissaControl::kFrom, nullptr},
      {4, {"-720", "360", half_degree}, AbscissaControl::kTo, "To: \"360\" is not between -720 and 359.5."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row.from + " to " + c.row.to);
    // The stroke count decides which angles lie on the cycle, so it is set before the rows are
    // read. The file is shared by the cases, which is why each one sets it again.
    file->engine.number_of_strokes = c.strokes;
    AbscissaRows rows;
    rows[0] = c.row;
    // This row reads at either stroke count, -100 to 100 being inside both cycles. A refusal can
    // then come from the first row alone, and the test can show that a good second row does not
    // get applied without it.
    rows[1] = {"-100", "100", one_degree};
    const kordal::dialogs::AbscissaReading reading = Read(*file, rows, list);
    OwnedAbscissa kept;
    SetBlocks(&kept.a, {{7200, 4, 3600}});
    if (c.refusal == nullptr) {
      // The streamed text is evaluated only when the assertion fails, which is just when refused
      // holds a value, so dereferencing it here is sound.
      ASSERT_FALSE(reading.refused) << reading.refused->text;
      EXPECT_TRUE(reading.ranges[0] && reading.ranges[1]);
      EXPECT_EQ(kordal::dialogs::ApplyRanges(*file, reading, 2, &kept.a), AbscissaResult::kConverted);
      continue;
    }
    ASSERT_TRUE(reading.refused);
    EXPECT_EQ(reading.refused->row, 0);
    EXPECT_EQ(reading.refused->control, c.control);
    EXPECT_EQ(reading.refused->text, c.refusal);
    // The second row was readable, yet a refused reading counts as having no range at all.
    // Applying that row alone would replace the abscissa and silently drop what the first row
    // stood for.
    EXPECT_EQ(kordal::dialogs::ApplyRanges(*file, reading, 2, &kept.a), AbscissaResult::kNoRange);
    EXPECT_EQ(Blocks(kept.a), (std::vector<uint32_t>{7200, 4, 3600})) << "the abscissa keeps its range";
  }
}

// ---- The abscissa command and the rebuild -------------------------------------------------

class ScriptedAbscissaUi : public kordal::dialogs::AbscissaEditUi {
 public:
  bool ok = true;
  std::vector<std::array<uint32_t, 3>> blocks;  // what the user makes of the abscissa; none: unchanged
  int opened = 0;
  uint32_t pulses = 0;
  std::string title;
  std::vector<std::string> warnings;
  bool EditAbscissa(Abscissa* work, uint32_t pulses_per_revolution, const std::string& shown_title,
                    FileData*) override {
    ++opened;
    pulses = pulses_per_revolution;
    title = shown_title;
    // A scripted Cancel leaves the working abscissa untouched even when blocks are set, and OK
    // with no blocks means the user changed nothing. The command has to tell these cases apart by
    // the return value and by comparing the abscissa.
    if (ok && !blocks.empty()) SetBlocks(work, blocks);
    return ok;
  }
  void Warn(const std::string& text) override { warnings.push_back(text); }
};

class AbscissaCommand : public dialogs_test::LiveSourceTest {
 protected:
  // The encoder and interpolated resolutions differ on purpose, so that a test can tell which one
  // the dialog was given. The configuration is filled in before channels are added and the live
  // data is built from it, and the assertion wrapper stops the set-up if adding them fails.
  void SetUp() override {
    LiveSourceTest::SetUp();
    ResetDAQConfig(&daq(), 0, "");
    daq().encoder_resolution = 3600;
    daq().interpolated_resolution = 1800;
    daq().max_sample_rate = 250000;
    ASSERT_NO_FATAL_FAILURE(AddDAQChannels({"CYLPR1", "CYLPR2", "CYLPR3"}));
    Rebuild();
  }
};

// A time_sample_rate of 0 serves as the sign that no rebuild ran: a rebuild sets it to 250000, as
// the test with several channels shows.
TEST_F(AbscissaCommand, OnlyDAQRowsCountAndAnUnchangedSingleEditRebuildsNothing) {
  const std::vector<kordal::dialogs::ChannelRow> rows = kordal::dialogs::ChannelRows(daq(), nullptr);
  ASSERT_EQ(rows[3].kind, kordal::dialogs::RowKind::kClock);
  EXPECT_TRUE(kordal::dialogs::SelectedDAQChannels(rows, {3, 4}).empty()) << "clock and trigger";
  // Row numbers come in the order of selection and include the trigger. The result drops the
  // trigger and is ascending, which matters because the first channel returned supplies the
  // abscissa for the others.
  EXPECT_EQ(kordal::dialogs::SelectedDAQChannels(rows, {2, 0, 4}), (std::vector<uint32_t>{0, 2}));

  ScriptedAbscissaUi ui;
  EXPECT_FALSE(kordal::dialogs::EditAbscissas(&daq(), {}, ui, nullptr, Gate()));
  EXPECT_EQ(ui.opened, 0) << "no DAQ channel: no dialog";
  EXPECT_FALSE(kordal::dialogs::EditAbscissas(&daq(), {1}, ui, nullptr, Gate()));
  EXPECT_EQ(ui.opened, 1);
  EXPECT_EQ(ui.title, "Edit Abscissa (CYLPR2)");
  EXPECT_EQ(daq().time_sample_rate, 0u) << "no change: no rebuild";
  ui.ok = false;
  // The blocks are set although the dialog is cancelled, so the channel would change if the
  // command ignored the return value.
  ui.blocks = {{7200, 10, 1440}};
  EXPECT_FALSE(kordal::dialogs::EditAbscissas(&daq(), {1}, ui, nullptr, Gate()));
  EXPECT_EQ(Channel(1)->samples_per_cycle, 720u) << "Cancel: unchanged";
}

TEST_F(AbscissaCommand, SeveralChannelsTakeTheFirstOnesAbscissaAndTheLiveDataIsRebuilt) {
  // Channel 2 gets a layout of its own, twice as coarse as 20 steps with half the samples, so that
  // taking over the first channel's abscissa is visible. The sample count is set by hand with it,
  // since SetBlocks is given the abscissa alone.
  SetBlocks(&Channel(2)->abscissa, {{7200, 40, 360}});
  Channel(2)->samples_per_cycle = 360;
  kordal::dialogs::RebuildConfiguration(&daq());
  // The rebuild just above fills in this rate. Clearing it means that a non-zero value later can
  // come from the edit alone.
  daq().time_sample_rate = 0;
  ScriptedAbscissaUi ui;  // OK without a change
  // With one channel, OK without a change returns false. With several it returns true, because the
  // others still have to take the first one's abscissa.
  EXPECT_TRUE(kordal::dialogs::EditAbscissas(&daq(), {0, 2}, ui, nullptr, Gate()));
  EXPECT_EQ(ui.title, "Edit Abscissas");
  EXPECT_EQ(Blocks(Channel(2)->abscissa), Blocks(Channel(0)->abscissa));
  EXPECT_EQ(Channel(2)->samples_per_cycle, 720u);
  EXPECT_EQ(daq().time_sample_rate, 250000u) << "rebuilt";
  // The live file keeps channels of its own, so the new abscissa has to be found there too and not
  // just in the configuration.
  EXPECT_EQ(Blocks(source_.file->channels[2].abscissa), Blocks(Channel(0)->abscissa));
}

// While the ring holds acquired cycles the edit asks before the abscissa reaches the live file,
// whose held cycles are laid out by it: No writes nothing and rebuilds nothing.
TEST_F(AbscissaCommand, NoToTheBuffersQuestionLeavesEveryAbscissaAndTheCycles) {
  daq().display_cycle.store(40);
  std::vector<std::string> asked;
  kordal::dialogs::BufferGate& gate = RefusingGate(&asked);
  ScriptedAbscissaUi ui;
  ui.blocks = {{7200, 10, 1440}};
  // The address of the live samples is remembered because an unchanged pointer shows that the
  // buffer was not allocated anew, which equal sample counts alone would not show.
  const float* held = source_.file->channels[0].data;
  EXPECT_FALSE(kordal::dialogs::EditAbscissas(&daq(), {0}, ui, nullptr, gate));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].find("clears the 40 acquired cycles"), std::string::npos) << asked[0];
  EXPECT_EQ(Channel(0)->samples_per_cycle, 720u);
  EXPECT_EQ(source_.file->channels[0].samples_per_cycle, 720u) << "the live file's abscissa as it was";
  EXPECT_EQ(source_.file->channels[0].data, held);
  EXPECT_EQ(daq().time_sample_rate, 0u) << "no rebuild";
  EXPECT_EQ(AcquiredCycles(daq()), 40u);
}

// The angles offered must lie on the steps the clock delivers: 3600 from the encoder, or 1800 once
// interpolation is on. The clock's type makes no difference to this choice, as the last two cases
// show.
TEST_F(AbscissaCommand, TheDialogWorksOnTheInterpolatedResolutionWhileTheClockInterpolates) {
  struct Case {
    uint8_t interpolate;
    uint32_t clock_type;
    uint32_t pulses;
  };
  for (const Case& c :
       {Case{0, CLOCK_CRANK_ANGLE, 3600}, Case{1, CLOCK_CRANK_ANGLE, 1800}, Case{1, CLOCK_TIME, 1800}}) {
    daq().clock_interpolate = c.interpolate;
    daq().clock_type = c.clock_type;
    ScriptedAbscissaUi ui;
    // Cancel keeps the three cases independent, since no edit is taken over between them.
    ui.ok = false;
    kordal::dialogs::EditAbscissas(&daq(), {0}, ui, nullptr, Gate());
    EXPECT_EQ(ui.pulses, c.pulses) << int(c.interpolate) << "/" << c.clock_type;
  }
}

TEST_F(AbscissaCommand, AWindowOutsideTheNewAbscissaIsSwitchedOffWithAWarning) {
  ScriptedAbscissaUi ui;
  ui.blocks = {{14300, 20, 5}};  // +355 to +360 degrees only
  // The window check has something to complain about only if an analysis is requested. The test
  // makes sure of that first, as otherwise a missing warning would say nothing about the check.
  AnalysisConfig& config = source_.analysis->configs[0];
  bool any_window = false;
  for (uint32_t t = 0; t < config.number_of_types && !any_window; ++t) any_window = config.requested[t] != 0;
  ASSERT_TRUE(any_window) << "the new channel's analyses";
  // The edit returns true in spite of the warning: a window that is not covered does not hold back
  // the new abscissa.
  EXPECT_TRUE(kordal::dialogs::EditAbscissas(&daq(), {0}, ui, nullptr, Gate()));
  EXPECT_EQ(ui.warnings, std::vector<std::string>{"Some channels do not cover the necessary analysis range"});
}

TEST_F(AbscissaCommand, RebuildSnapsResolutionsToTheClocksSteps) {
  daq().encoder_resolution = 360;
  daq().minimum_resolution = 7200;
  // The first step is 7200 / 360 = 20 and the rest are multiples of it that divide 7200 evenly.
  // 140 is therefore absent, while 160 gives 45 pulses. With 12 pulses the clock's own step of 600
  // is the single entry, although it exceeds 300.
  EXPECT_EQ(kordal::dialogs::AbscissaSteps(7200, 360),
            (std::vector<uint32_t>{20, 40, 60, 80, 100, 120, 160, 180, 200, 240, 300}));
  EXPECT_EQ(kordal::dialogs::AbscissaSteps(7200, 12), std::vector<uint32_t>{600});
  // One channel is finer than the clock, one coarser than the largest step and one already right.
  // Step 10 has to rise to 20, the clock's finest, and 500 has to fall to 300, the largest in the
  // list.
  SetBlocks(&Channel(0)->abscissa, {{7200, 10, 1440}});
  SetBlocks(&Channel(1)->abscissa, {{7200, 500, 28}});
  SetBlocks(&Channel(2)->abscissa, {{7200, 20, 720}});
  EXPECT_TRUE(kordal::dialogs::RebuildAbscissas(&daq()));
  EXPECT_EQ(Channel(0)->abscissa.resolution[0], 20u);
  EXPECT_EQ(Channel(1)->abscissa.resolution[0], 300u);
  // Changing the step changes how many samples fit, so the stored count must be renewed with it.
  // The two are compared with each other rather than with a fixed number.
  EXPECT_EQ(Channel(0)->samples_per_cycle, Get_Abscissa_Sample_Count(&Channel(0)->abscissa));
  // On the steps already: nothing to report.
  Channel(0)->abscissa.resolution[0] = 20;
  SetBlocks(&Channel(1)->abscissa, {{7200, 20, 720}});
  for (uint32_t j = 0; j < 3; ++j) SetBlocks(&Channel(j)->abscissa, {{7200, 20, 720}});
  // The return value tells whether an abscissa had to be altered, so a second pass over layouts
  // that fit reports false and leaves the blocks as they are.
  EXPECT_FALSE(kordal::dialogs::RebuildAbscissas(&daq()));
  EXPECT_EQ(Blocks(Channel(0)->abscissa), (std::vector<uint32_t>{7200, 20, 720}));
}

TEST_F(AbscissaCommand, RebuildDropsARangePastTheTwoCyclesAndTrimsOneReachingBeyond) {
  // The grid halved (the live file still on 7200): the two-cycle limit is 14400 samples.
  daq().encoder_resolution = 360;
  // With 3600 steps per revolution a four-stroke cycle has 7200 samples, which makes two cycles
  // 14400. The clock's step is now 3600 / 360 = 10, so the step of 20 in the blocks below is still
  // a valid one.
  daq().minimum_resolution = 3600;
  struct Case {
    std::vector<std::array<uint32_t, 3>> blocks;
    std::vector<uint32_t> rebuilt;
  };
  // In the first case the second block starts at 20000, already beyond 14400. In the second it
  // starts inside at 14000 but would end at 14000 + 99 x 20 = 15980.
  const Case cases[] = {
      {{{7200, 20, 200}, {20000, 20, 10}}, {7200, 20, 180}},   // the second starts past the limit: dropped
      {{{7200, 20, 200}, {14000, 20, 100}}, {7200, 20, 180}},  // the second reaches past it: trimmed
  };
  for (const Case& c : cases) {
    SetBlocks(&Channel(0)->abscissa, c.blocks);
    // The other channels hold the very layout that channel 0 should end with, so the reported
    // change is put down to channel 0.
    for (uint32_t j = 1; j < 3; ++j) SetBlocks(&Channel(j)->abscissa, {{7200, 20, 180}});
    EXPECT_TRUE(kordal::dialogs::RebuildAbscissas(&daq()));
    const std::vector<uint32_t> blocks = Blocks(Channel(0)->abscissa);
    // Just the first block's three numbers are compared. What becomes of a second block is left
    // open here.
    EXPECT_EQ(std::vector<uint32_t>(blocks.begin(), blocks.begin() + 3), c.rebuilt);
  }
}

}  // namespace
