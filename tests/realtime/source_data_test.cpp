// Source resolution: statistic selectors, value forms, engine parameters and name matchers.
#include "realtime/source_data.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

#include "analysis/analysis_type_ids.h"
#include "analysis/analysis_types.h"
#include "daq/can_records.h"
#include "daq/records.h"
#include "diagram/plot_list.h"
#include "realtime/engine_parameters.h"
#include "tests/support/channel_fixtures.h"
#include "tests/support/log_capture.h"

namespace {

// Builds an in-memory data source by hand and checks which address, element type and value form
// the lookups give back for it. SourceDataTest wires a file, its analysis configurations and two
// statistics groups into source_, and its tests ask GetSourceData and the name matchers about them
// directly. CANSignalResolutionTest adds a DAQStructure over the same source and runs
// ResolveCANOutputSignals, which has to turn stored names into indexes and data pointers. Expected
// results are mostly addresses of fixture members, so a lookup that finds an equal value in the
// wrong place still fails.
constexpr uint32_t kImep = AnalysisType::GROSS_IMEP;

// A crank-angle channel P1 (analysed), a second crank-angle channel P2 and a cycle
// channel SPEED; P1 is a member of two statistics groups.
class SourceDataTest : public ::testing::Test {
 protected:
  // The structures are joined by raw pointers: source_ to analysis_, analysis_ to configs_ and
  // groups_, and those to the storage of the vectors. A vector resized after its data() was taken
  // here would leave a dangling pointer behind.
  void SetUp() override {
    Initialise_Analysis_Types();
    file_ = CrankFile(4, 2);
    ASSERT_TRUE(Add_Channel(file_.get(), nullptr, "SPEED", false));
    ChannelData& speed = file_->channels[2];
    speed.abscissa.type = ABSCISSA_CYCLE;
    speed.samples_per_cycle = 1;
    // Four cycles of one sample, all zero.
    speed.data = static_cast<float*>(calloc(4, sizeof(float)));  // the file frees it
    const uint32_t types = Number_Of_Analysis_Types();
    results_.assign(types, ChannelData{});
    // Any nonzero entry will do for the tests here; DisabledResultAndOutOfRangeChannel sets one to
    // 0 to switch that result off.
    requested_.assign(types, 3);
    own_.assign(types, CycleStatistics{});
    for (uint32_t t = 0; t < types; ++t) own_[t].sum = 1.0f;
    results_[kImep].abscissa.type = ABSCISSA_CYCLE;
    results_[kImep].data = imep_;
    for (int g = 0; g < 2; ++g) {
      member_[g].assign(types, CycleStatistics{});
      // Group 0 has mean 10 and group 1 mean 11 for all types.
      for (uint32_t t = 0; t < types; ++t) member_[g][t].mean = 10.0f + g;
      groups_[g].number_of_members = 1;
      // Both groups share this one-element member list, which holds 0, the index of P1;
      // number_of_members has to stay 1 to match it.
      groups_[g].members = &member_channel_;
      groups_[g].number_of_types = types;
      groups_[g].member_statistics = member_[g].data();
    }
    config_.channel = 0;
    config_.cycles = 4;
    config_.results = results_.data();
    config_.requested = requested_.data();
    config_.cycle_statistics = own_.data();
    config_.number_of_types = types;
    config_.channel_statistics.sum = 5.0f;
    speed_config_.channel = 2;
    speed_config_.channel_statistics.sum = 7.0f;
    // These are copies, so a later change to config_ or speed_config_ does not reach the analysis.
    // The arrays behind the pointers are shared, which is why a test can still change requested_
    // or own_ and have the lookup see it.
    configs_[0] = config_;
    configs_[1] = speed_config_;
    analysis_.configs = configs_;
    analysis_.number_of_configs = 2;
    analysis_.groups = groups_;
    analysis_.number_of_groups = 2;
    source_.file = file_.get();
    source_.analysis = &analysis_;
  }

  // Looks up without a DAQStructure, so parameters that exist only in a live run come back null.
  // Outputs a test does not name are passed as null, and the sample count is never asked for.
  const void* Get(uint32_t kind, uint32_t channel, int32_t statistic, uint32_t type, uint32_t* form = nullptr,
                  uint32_t* element = nullptr) {
    return GetSourceData(kind, &source_, channel, statistic, type, nullptr, element, form, nullptr);
  }

  FilePtr file_;
  float imep_[4] = {};
  std::vector<ChannelData> results_;
  std::vector<uint8_t> requested_;
  std::vector<CycleStatistics> own_;
  std::vector<CycleStatistics> member_[2];
  uint32_t member_channel_ = 0;
  StatisticsGroup groups_[2]{};
  AnalysisConfig config_{}, speed_config_{};
  AnalysisConfig configs_[2]{};
  AnalysisCollection analysis_{};
  DataSource source_;
};

// The expected results fit a selector split by 20: the remainder names the figure, and the 20s ask
// for the group's statistics instead of the channel's own. So 22 is 20 + 2, the group's mean,
// while 81 is 4 * 20 + 1 and gives the channel's own sum. A remainder of 0, as in 20 and 40, or
// one without a figure, as 15, gives null.
TEST_F(SourceDataTest, StatisticSelectors) {
  struct Case {
    int32_t statistic;
    const float* expected;
  };
  // A reference, not a copy: the cases below compare addresses inside own_. Several of these
  // figures are equal in value, so only the address tells them apart.
  const CycleStatistics& own = own_[kImep];
  const Case cases[] = {
      {0, nullptr},    {20, nullptr},    {40, nullptr},
      {15, nullptr},   {1, &own.sum},    {81, &own.sum},
      {121, &own.sum}, {2, &own.mean},   {6, &own.cov},
      {7, &own.lnv},   {10, &own.range}, {22, &member_[0][kImep].mean},  // the first group that lists the channel
  };
  for (const Case& c : cases) {
    uint32_t form = 0;
    EXPECT_EQ(Get(PLOT_ANALYSIS, 0, c.statistic, kImep, &form), c.expected) << c.statistic;
    // The form is written even for the selectors that give no data, so a caller has to test the
    // pointer and not the form.
    EXPECT_EQ(form, kValueFormSingle) << c.statistic;
  }
}

TEST_F(SourceDataTest, RawChannelForms) {
  uint32_t form = 0;
  // SPEED is channel 2 but its configuration is entry 1, so the configuration has to be found by
  // its channel field and not by position.
  EXPECT_EQ(Get(PLOT_DATA, 2, 21, 0, &form), &configs_[1].channel_statistics.sum);  // group code ignored
  // A statistic of -1 asks for the channel's samples instead of a figure over them.
  EXPECT_EQ(Get(PLOT_DATA, 2, -1, 0, &form), file_->channels[2].data);
  EXPECT_EQ(form, kValueFormSingle);
  const uint32_t start = 5, resolution = 1, samples = 1;
  // One measurement table entry is enough to change the answer: the same cycle channel that was a
  // single value above is now one value per cycle.
  Set_Channel_Measurement_Tables(file_.get(), 2, 1, &start, &resolution, &samples);
  // Set after the tables, so the form checked below does not depend on what that call leaves in
  // the abscissa type.
  file_->channels[2].abscissa.type = ABSCISSA_CYCLE;
  Get(PLOT_DATA, 2, -1, 0, &form);
  EXPECT_EQ(form, kValueFormPerCycle);

  uint32_t samples_out = 0;
  // The statistic 3 has no effect on a crank-angle channel: the whole trace comes back, together
  // with its sample count, although P1 has channel statistics in its configuration.
  EXPECT_EQ(GetSourceData(PLOT_DATA, &source_, 0, 3, 0, nullptr, nullptr, &form, &samples_out),
            file_->channels[0].data);
  EXPECT_EQ(form, kValueFormTrace);
  EXPECT_EQ(samples_out, 720u);

  EXPECT_EQ(GetSourceData(PLOT_ABSCISSA, &source_, 0, -1, 0, nullptr, nullptr, &form, &samples_out),
            file_->channels[0].abscissa.sample_theta);
  EXPECT_EQ(form, kValueFormCrankAngle);
}

TEST_F(SourceDataTest, DisabledResultAndOutOfRangeChannel) {
  uint32_t form = 0;
  EXPECT_EQ(Get(PLOT_ANALYSIS, 0, -1, kImep, &form), imep_);
  EXPECT_EQ(form, kValueFormPerCycle);
  // The result array is still attached to the configuration; clearing the request alone has to
  // hide it. The form then falls back from per cycle to single.
  requested_[kImep] = 0;
  EXPECT_EQ(Get(PLOT_ANALYSIS, 0, -1, kImep, &form), nullptr);
  EXPECT_EQ(form, kValueFormSingle);
  // The 99 is a marker that shows whether the output was written. The file has channels 0 to 2, so
  // 3 is the first index out of range.
  form = 99;
  EXPECT_EQ(Get(PLOT_DATA, 3, -1, 0, &form), nullptr);
  EXPECT_EQ(form, 99u);  // early returns write no output
}

TEST_F(SourceDataTest, EngineParameters) {
  uint32_t element = 0;
  // The element type describes the parameter's row and is written even when there is no value to
  // point at.
  EXPECT_EQ(Get(PLOT_PARAMETER, 0, -1, 32, nullptr, &element), nullptr);
  EXPECT_EQ(element, kElementF32);
  EXPECT_EQ(Get(PLOT_PARAMETER, 0, -1, 7, nullptr, &element), nullptr);  // CYCLE has no file value
  EXPECT_EQ(element, kElementU32);
  // The bore belongs to the whole file, so a channel that does not exist does no harm. Row 27 is a
  // setting of one channel's configuration: channel 99 gives null and channel 0 finds it in
  // configs_[0].
  EXPECT_EQ(Get(PLOT_PARAMETER, 99, -1, 0, nullptr, &element), &file_->engine.bore);
  EXPECT_EQ(Get(PLOT_PARAMETER, 99, -1, 27, nullptr, &element), nullptr);
  EXPECT_EQ(Get(PLOT_PARAMETER, 0, -1, 27, nullptr, &element), &configs_[0].settings.poly_comp_start_angle);

  auto daq = std::make_unique<DAQStructure>();
  daq->daq_source = &source_;
  // Row 10 is a mean over the cylinder-pressure group, so a DAQStructure alone is not enough: it
  // stays null until pressure_group_found is set.
  EXPECT_EQ(GetSourceData(PLOT_PARAMETER, &source_, 0, -1, 10, daq.get(), &element, nullptr, nullptr), nullptr);
  daq->pressure_group_found = 1;
  // Group 1 is the second group that lists P1. Getting its mean shows that pressure_group decides
  // here, unlike the statistic selectors, which take the first group containing the channel.
  daq->pressure_group = 1;
  EXPECT_EQ(GetSourceData(PLOT_PARAMETER, &source_, 0, -1, 10, daq.get(), &element, nullptr, nullptr),
            &member_[1][kImep].mean);
  EXPECT_EQ(GetLiveEngineParameter(4, daq.get(), &element), &daq->engine.compression_ratio);
  // The cycle counters are the record's words, read live as the program keeps them.
  const struct {
    uint32_t number;
    const std::atomic<uint32_t>* word;
  } counters[] = {
      {7, &daq->cycle_number}, {8, &daq->knock_count}, {9, &daq->misfire_count}, {17, &daq->run_cycle_count}};
  for (const auto& counter : counters) {
    // The pointer is to the atomic itself, not to a copied value, so a reader that keeps it sees
    // the counter move on.
    EXPECT_EQ(GetLiveEngineParameter(counter.number, daq.get(), &element), static_cast<const void*>(counter.word))
        << counter.number;
    EXPECT_EQ(element, kElementU32) << counter.number;
  }
  // Every row has a live value once the pressure group is there.
  for (uint32_t number = 0; number < kEngineParameterCount; ++number)
    EXPECT_NE(GetLiveEngineParameter(number, daq.get(), &element), nullptr) << number;
}

TEST_F(SourceDataTest, StatisticsPointers) {
  StatisticsPointers pointers;
  GetStatisticsPointers(PLOT_ANALYSIS, &source_, 0, kImep, &pointers);
  EXPECT_EQ(pointers.sum, &own_[kImep].sum);
  EXPECT_EQ(pointers.range, &own_[kImep].range);
  // The same structure is passed again, still holding the addresses from the first call. The nulls
  // below therefore show that the pointers are cleared for a kind without statistics, not merely
  // left alone.
  GetStatisticsPointers(PLOT_PARAMETER, &source_, 0, kImep, &pointers);
  EXPECT_EQ(pointers.sum, nullptr);
  EXPECT_EQ(pointers.range, nullptr);
}

TEST_F(SourceDataTest, AnalysisTypeMatcher) {
  LogCapture log;
  // The matcher writes the name it settled on back into this buffer, so it has to be writable and
  // long enough for a full type name.
  char name[64] = "NO SUCH TYPE";
  uint32_t type = 0;
  EXPECT_FALSE(DetermineAnalysisType(name, "PMAX3", nullptr, &type, false));
  // The last argument allows substitutes. The type name matches nothing, so the signal name is
  // tried: PMAX3 loses its trailing 3, and PMAX is a short name of MAX_PRESSURE. With false, the
  // same call above fails.
  ASSERT_TRUE(DetermineAnalysisType(name, "PMAX3", nullptr, &type, true));
  EXPECT_EQ(type, static_cast<uint32_t>(AnalysisType::MAX_PRESSURE));
  EXPECT_STREQ(name, "MAX_PRESSURE");
  EXPECT_TRUE(log.Contains("using stripped channel name PMAX"));
}

TEST_F(SourceDataTest, AbscissaParameterAndChannelMatchers) {
  struct Case {
    const char* name;
    uint32_t abscissa;
    uint32_t code;
  };
  for (const Case& c : {Case{"CAD", ABSCISSA_CRANKANGLE, CALC_CRANKANGLE}, Case{"VOLUME", ABSCISSA_CRANKANGLE, 1},
                        Case{"DISP", ABSCISSA_CRANKANGLE, 2}, Case{"CA", ABSCISSA_TIME, 0}}) {
    uint32_t code = 99;
    EXPECT_TRUE(DetermineAbscissaType(c.name, c.abscissa, &code, false));
    EXPECT_EQ(code, c.code) << c.name;
  }
  char channel[64] = "par", parameter[64] = "BORE";
  uint32_t number = 99;
  // The word PAR is matched with its case, so "par" fails although BORE is a valid parameter.
  // Channel names are more lenient: "p2" finds P2 below.
  EXPECT_FALSE(DetermineParameterType("X", channel, parameter, &number, false));
  std::strcpy(channel, "PAR");
  EXPECT_TRUE(DetermineParameterType("X", channel, parameter, &number, false));
  EXPECT_EQ(number, 0u);

  char file_channel[64] = "p2";
  uint32_t index = 99;
  EXPECT_TRUE(DetermineFileChannel(file_.get(), file_channel, 0, "sig", &index, false));
  EXPECT_EQ(index, 1u);
  std::strcpy(file_channel, "GONE");
  EXPECT_FALSE(DetermineFileChannel(file_.get(), file_channel, 0, "SPEED", &index, false));
  // The signal name stands in for the lost channel only when substitutes are allowed, and the
  // stored channel name is then overwritten with it.
  EXPECT_TRUE(DetermineFileChannel(file_.get(), file_channel, 0, "SPEED", &index, true));
  EXPECT_EQ(index, 2u);
  EXPECT_STREQ(file_channel, "SPEED");
}

// CAN output signals bound to the live source of a DAQStructure: P1 analysed, SPEED raw.
class CANSignalResolutionTest : public SourceDataTest {
 protected:
  void SetUp() override {
    // The base fixture comes first, because daq_source below points at the source_ it fills.
    SourceDataTest::SetUp();
    daq_ = std::make_unique<DAQStructure>();
    daq_->daq_source = &source_;
    message_ = kordal::daq::NewRecord<CANOutputMessage>();
    kordal::daq::AppendRecord(&daq_->can_output_messages, message_);
  }
  // Runs before the fixture's members are destroyed, so the list head inside daq_ is still there
  // to be freed from. message_ is a plain pointer into that list and must not be freed separately.
  void TearDown() override { can_free_message_list(&daq_->can_output_messages); }

  // A signal as the configuration stored it, with stale run-time fields.
  CANSignal* Add(const char* name, uint32_t kind, const char* channel, const char* type_name, int32_t statistic = -1) {
    // The 7s, the 99s and the address of stale_ are values that resolution would not give in these
    // tests, so a field that still holds one afterwards was left untouched. Channel index 7 is
    // also beyond the file's three channels.
    CANSignal* s = kordal::daq::NewRecord<CANSignal>();
    std::snprintf(s->name, sizeof s->name, "%s", name);
    std::snprintf(s->source_channel_name, sizeof s->source_channel_name, "%s", channel);
    std::snprintf(s->type_name, sizeof s->type_name, "%s", type_name);
    s->source_kind = kind;
    s->source_channel_index = 7;
    s->type_index = 7;
    s->statistic = statistic;
    s->value_form = 99;
    s->source_data_type = 99;
    s->source_data = &stale_;
    kordal::daq::AppendRecord(&message_->signals, s);
    return s;
  }

  std::unique_ptr<DAQStructure> daq_;
  CANOutputMessage* message_ = nullptr;
  float stale_ = 0.0f;
};

TEST_F(CANSignalResolutionTest, EngineParameterTakesItsRow) {
  CANSignal* bore = Add("BORE", PLOT_PARAMETER, "PAR", "BORE");
  CANSignal* gmep = Add("MY GMEP", PLOT_PARAMETER, "PAR", "GMEP");
  std::snprintf(gmep->comment, sizeof gmep->comment, "user text");
  // For parameters the name, comment and unit are taken from the parameter table, so both "MY
  // GMEP" and the user's comment are replaced below.
  ResolveCANOutputSignals(daq_.get());
  EXPECT_EQ(bore->type_index, 0u);
  EXPECT_EQ(bore->source_channel_index, 0xFFFFFFFFu);  // a parameter needs no channel
  EXPECT_STREQ(bore->name, "BORE");
  EXPECT_STREQ(bore->comment, "Bore");
  EXPECT_STREQ(bore->unit, "mm");
  EXPECT_EQ(bore->source_data, &daq_->engine.bore);
  EXPECT_EQ(bore->source_data_type, kElementF32);
  EXPECT_EQ(bore->value_form, kValueFormSingle);
  EXPECT_EQ(bore->source_file, file_.get());

  EXPECT_EQ(gmep->type_index, 10u);
  EXPECT_STREQ(gmep->name, "GMEP");
  EXPECT_STREQ(gmep->comment, "Gross IMEP for Whole Engine");
  EXPECT_STREQ(gmep->unit, "bar");
  EXPECT_EQ(gmep->source_data, nullptr);  // no cylinder-pressure group yet
  daq_->pressure_group_found = 1;
  daq_->pressure_group = 0;
  // Resolving is repeatable: the stored type name still leads to the same row, and only now that
  // the group is known does the pointer appear.
  ResolveCANOutputSignals(daq_.get());
  EXPECT_EQ(gmep->source_data, &member_[0][kImep].mean);
}

TEST_F(CANSignalResolutionTest, ChannelsAndResultsByStoredNames) {
  const char* imep_name = Get_Analysis_Type_Name(kImep);
  // The stored "p1" finds P1 whatever its case. With the default statistic of -1 the signal gets
  // the per-cycle results, while the next one, with 2, gets a single mean of the same type.
  CANSignal* imep = Add("IMEP1", PLOT_ANALYSIS, "p1", imep_name);
  CANSignal* mean = Add("IMEP MEAN", PLOT_ANALYSIS, "P1", imep_name, 2);
  CANSignal* speed = Add("N", PLOT_DATA, "SPEED", "");
  CANSignal* speed_sum = Add("N SUM", PLOT_DATA, "SPEED", "", 1);
  ResolveCANOutputSignals(daq_.get());
  EXPECT_EQ(imep->source_channel_index, 0u);
  EXPECT_EQ(imep->type_index, kImep);
  EXPECT_EQ(imep->source_data, imep_);
  EXPECT_EQ(imep->value_form, kValueFormPerCycle);
  EXPECT_EQ(imep->source_data_type, kElementF32);
  EXPECT_EQ(mean->source_data, &own_[kImep].mean);
  EXPECT_EQ(mean->value_form, kValueFormSingle);
  EXPECT_EQ(speed->source_channel_index, 2u);
  EXPECT_EQ(speed->type_index, 7u);  // raw channels keep their type index
  EXPECT_EQ(speed->source_data, file_->channels[2].data);
  EXPECT_EQ(speed->value_form, kValueFormSingle);
  EXPECT_EQ(speed_sum->source_data, &configs_[1].channel_statistics.sum);
  EXPECT_STREQ(imep->name, "IMEP1");  // only parameters take their names from the table
}

TEST_F(CANSignalResolutionTest, StrictMatchingLeavesUnresolvedSignalsWithoutData) {
  // The signal name, short names and trailing cylinder numbers do not stand in.
  CANSignal* by_signal_name = Add("SPEED", PLOT_DATA, "GONE", "");
  // PMAX is the short name that the lenient matcher accepts; here it has to fail, and the stored
  // text has to stay as the user wrote it.
  CANSignal* short_name = Add("PMAX1", PLOT_ANALYSIS, "P1", "PMAX");
  CANSignal* lower_par = Add("BORE", PLOT_PARAMETER, "par", "BORE");
  CANSignal* abscissa = Add("CA", PLOT_ABSCISSA, "P1", "CA");
  ResolveCANOutputSignals(daq_.get());
  // An index of 0xFFFFFFFF means unresolved; the 7 stored before must not survive as if it were a
  // real channel.
  EXPECT_EQ(by_signal_name->source_channel_index, 0xFFFFFFFFu);
  EXPECT_STREQ(by_signal_name->source_channel_name, "GONE");
  EXPECT_EQ(by_signal_name->source_data, nullptr);
  EXPECT_EQ(by_signal_name->value_form, 99u);  // unchanged where the channel is unknown
  EXPECT_EQ(short_name->source_channel_index, 0u);
  EXPECT_EQ(short_name->type_index, 0xFFFFFFFFu);
  EXPECT_STREQ(short_name->type_name, "PMAX");
  EXPECT_EQ(short_name->source_data, nullptr);
  // The channel was found, so the form is written even though the type is unknown and there is no
  // data; compare the untouched 99 of the signal above.
  EXPECT_EQ(short_name->value_form, kValueFormSingle);
  EXPECT_EQ(lower_par->type_index, 0xFFFFFFFFu);
  EXPECT_EQ(lower_par->source_data, nullptr);
  EXPECT_EQ(abscissa->type_index, static_cast<uint32_t>(CALC_NONE));  // a cycle abscissa has no calculated axis
  EXPECT_EQ(abscissa->source_data, file_->channels[0].abscissa.sample_theta);
  EXPECT_EQ(abscissa->value_form, kValueFormCrankAngle);
}

TEST_F(CANSignalResolutionTest, SignalsFollowTheirChannelAndNeedALiveSource) {
  CANSignal* speed = Add("N", PLOT_DATA, "SPEED", "");
  CANSignal* bore = Add("BORE", PLOT_PARAMETER, "PAR", "BORE");
  ResolveCANOutputSignals(nullptr);  // nothing to do
  ResolveCANOutputSignals(daq_.get());
  EXPECT_EQ(speed->source_channel_index, 2u);
  // The channel moves up when the one before it goes: the stored name finds it again.
  std::snprintf(file_->channels[1].name, sizeof file_->channels[1].name, "SPEED");
  // Channel 2 is still named SPEED as well, so two channels now match. The lower index wins, and
  // the index 2 from the earlier pass is not preferred.
  file_->channels[1].abscissa.type = ABSCISSA_CYCLE;
  ResolveCANOutputSignals(daq_.get());
  EXPECT_EQ(speed->source_channel_index, 1u);
  EXPECT_EQ(speed->source_data, file_->channels[1].data);

  // Losing the source has to clear what an earlier pass set: an old pointer kept here could
  // outlive the file it points into.
  daq_->daq_source = nullptr;
  ResolveCANOutputSignals(daq_.get());
  EXPECT_EQ(speed->source_channel_index, 0xFFFFFFFFu);
  EXPECT_EQ(speed->source_data, nullptr);
  EXPECT_EQ(speed->source_file, nullptr);
  // The row comes from the parameter table and needs no source, but without one the bore gets no
  // data, even though the engine values in the DAQStructure are still there.
  EXPECT_EQ(bore->type_index, 0u);
  EXPECT_EQ(bore->source_data, nullptr);
}

}  // namespace
