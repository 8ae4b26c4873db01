/*
 * Checks how analysis results are named, sized, grouped, reset and released. The fixture builds a
 * file of channels and a collection of configurations, each with one state per analysis type; a
 * test sets the states, and Configure_Analysis_Channels() then names the results and allocates the
 * computed ones. Groups are built from the file's channels and take what settings they can from
 * the configurations. Results can point into lookups owned by the file, so the collection has to
 * be released before the file. The analysis types are shared by the process and must be registered
 * before a configuration is added, because its arrays are sized by their number.
 */
#include "analysis/analysis_collection.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/analysis_types.h"
#include "analysis/lookups.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_support.h"

namespace {

constexpr uint32_t kCycles = 100;
// The numbers down to kNetHeatReleaseRate are indices into the registered analysis types. They
// select entries of requested, results and the statistics arrays, so they have to change with the
// order of the built-in types.
constexpr uint32_t kBurnAngle50 = 7;
constexpr uint32_t kMeanValue = 117;
constexpr uint32_t kFFT = 164;
constexpr uint32_t kFFTFrequency = 165;
constexpr uint32_t kFFTReference = 166;
constexpr uint32_t kFFTToothPeriod = 172;
constexpr uint32_t kCpsCrankAngle = 201;
constexpr uint32_t kMFB = 187;
constexpr uint32_t kKnockHistogram = 202;
constexpr uint32_t kTotalHeatRelease = 159;
constexpr uint32_t kFFTTorqueSum = 168;
constexpr uint32_t kFFTToothPeriodFrequency = 173;
constexpr uint32_t kAngularTorqueSum = 175;
constexpr uint32_t kNetHeatReleaseRate = 190;

// Only ABSCISSA_CRANKANGLE gives a channel a measurement table and lookups in MakeFile(); the
// other kinds get one value per cycle.
struct ChannelLayout {
  const char* name;
  uint32_t type;
  uint32_t cylinder;
  bool loaded;
  uint32_t abscissa;  // AbscissaType
};

// A 100-cycle four-stroke file at 20 samples per degree; crank-angle channels run from
// -360 to 360 deg at 0.1 deg (7200 samples), cycle channels hold one value per cycle.
class CollectionTest : public ::testing::Test {
 protected:
  // The types are freed before they are initialised because they outlive a single test: plug-in
  // types registered by one test would otherwise still be there in the next.
  void SetUp() override {
    Free_Analysis_Types();
    Initialise_Analysis_Types();
  }
  // The collection goes first, as its results may share lookup arrays with the file's channels.
  // The types go last.
  void TearDown() override {
    Release_AnalysisCollection(&collection_);
    file_.reset();
    Free_Analysis_Types();
  }

  // Replaces any file made earlier in the test. A failed ASSERT in here leaves only this helper,
  // not the test that called it.
  void MakeFile(const std::vector<ChannelLayout>& channels) {
    file_.reset(Create_FileData());
    file_->number_of_cycles = kCycles;
    for (const ChannelLayout& layout : channels) {
      ASSERT_TRUE(Add_Channel(file_.get(), nullptr, layout.name, true));
      const uint32_t n = file_->number_of_channels - 1;
      // The reference is taken after Add_Channel() and used only until the next channel is added,
      // so it doesn't depend on the array staying in place.
      ChannelData& c = file_->channels[n];
      c.type = layout.type;
      c.cylinder = layout.cylinder;
      c.loaded = layout.loaded;
      c.abscissa.type = layout.abscissa;
      Copy_Bounded_Text(c.units, sizeof c.units, "bar");
      if (layout.abscissa == ABSCISSA_CRANKANGLE) {
        // In theta indices: -360 degrees is (-360 + 720) x 20 = 7200, 0.1 degrees is a step of 2,
        // and 720 / 0.1 gives 7200 samples. The lookups are calculated here because the results of
        // the channel share them.
        const uint32_t start = 7200, resolution = 2, samples = 7200;
        Set_Channel_Measurement_Tables(file_.get(), n, 1, &start, &resolution, &samples);
        ASSERT_TRUE(Calculate_Abscissa_Lookups(file_.get(), n));
      } else {
        // The whole series counts as one run of 100 values, so samples_per_cycle is the number of
        // cycles here.
        c.samples_per_cycle = kCycles;
      }
    }
  }

  // A configuration of the channel with every state byte 0 and the default settings.
  AnalysisConfig& AddConfig(uint32_t channel) {
    // Growing the array may move it, so a reference returned by an earlier call must not be used
    // after the next one.
    const uint32_t n = collection_.number_of_configs;
    auto* configs = static_cast<AnalysisConfig*>(realloc(collection_.configs, sizeof(AnalysisConfig) * (n + 1)));
    collection_.configs = configs;
    collection_.number_of_configs = n + 1;
    AnalysisConfig& config = configs[n];
    // realloc() leaves the new entry uninitialised. It is cleared as a whole so that its pointers
    // are null before anything reads or releases them.
    config = AnalysisConfig{};
    config.channel = channel;
    config.cycles = kCycles;
    Initialise_AnalysisConfig(&config.settings);
    // The count is read once, here. A type registered later would have no state in this
    // configuration.
    config.number_of_types = Number_Of_Analysis_Types();
    config.requested = static_cast<uint8_t*>(calloc(config.number_of_types, 1));
    return config;
  }

  FilePtr file_;
  AnalysisCollection collection_{};
  LogCapture log_;
};

}  // namespace

TEST_F(CollectionTest, ResultsAreNamedAndDescribedByCylinder) {
  MakeFile({{"Cyl3", CHANNEL_CYLPR, 3, true, ABSCISSA_CRANKANGLE}});
  // An offset other than zero shows which results take it over: those of the cylinder do, and
  // those for the whole engine stay at 0.
  file_->channels[0].tdc_offset = 240.0f;
  AnalysisConfig& config = AddConfig(0);
  ASSERT_EQ(Configure_Analysis_Channels(file_.get(), &config), 1);
  // The type's state is 0, so the entry shows what a result has without being computed: name,
  // units, axis and flags, but no data.
  const ChannelData& mfb50 = config.results[kBurnAngle50];
  EXPECT_STREQ(mfb50.name, "MFB50_3");
  EXPECT_STREQ(mfb50.description, "Mass Fraction Burned 50% for Cylinder 3");
  EXPECT_STREQ(mfb50.units, "deg");
  EXPECT_EQ(mfb50.tdc_offset, 240.0f);
  EXPECT_EQ(mfb50.type, static_cast<uint32_t>(CHANNEL_RESULTS));
  EXPECT_EQ(mfb50.cylinder, 3u);
  EXPECT_EQ(mfb50.loaded, 1);
  EXPECT_EQ(mfb50.selected, 1);
  EXPECT_EQ(mfb50.data, nullptr);  // not computed: named but without buffers
  EXPECT_EQ(mfb50.abscissa.type, static_cast<uint32_t>(ABSCISSA_CYCLE));
  EXPECT_STREQ(mfb50.abscissa.units, "cycle");

  const ChannelData& torque_sum = config.results[kAngularTorqueSum];
  // A result for the whole engine gets no cylinder number, while the cylinder's own get it
  // appended to the short name, as in MFB50_3 and FFT3.
  EXPECT_STREQ(torque_sum.name, "TQANGSUM");
  EXPECT_STREQ(torque_sum.description, "Angular Indicated Torque for Whole Engine");
  EXPECT_EQ(torque_sum.tdc_offset, 0.0f);
  EXPECT_STREQ(config.results[kFFTTorqueSum].name, "TQSUMFFT");
  EXPECT_STREQ(config.results[kFFTToothPeriodFrequency].name, "THFFTFQ");
  EXPECT_STREQ(config.results[kFFT].name, "FFT3");

  EXPECT_STREQ(config.results[kMeanValue].units, "bar");  // units of the channel
  EXPECT_STREQ(config.results[kNetHeatReleaseRate].units, "J/deg");
  EXPECT_STREQ(config.results[kTotalHeatRelease].units, "J");

  struct Axis {
    uint32_t type;
    uint32_t kind;
    const char* units;
  };
  // Each result's axis kind and axis units follow from its analysis type, not from the crank-angle
  // channel it is computed from.
  for (const Axis& axis : {Axis{kMFB, ABSCISSA_CRANKANGLE, "deg"}, Axis{kFFT, ABSCISSA_FREQUENCY, "Hertz"},
                           Axis{kCpsCrankAngle, ABSCISSA_TIME, "ms"}, Axis{kKnockHistogram, ABSCISSA_HISTOGRAM, "%"}}) {
    EXPECT_EQ(config.results[axis.type].abscissa.type, axis.kind) << axis.type;
    EXPECT_STREQ(config.results[axis.type].abscissa.units, axis.units) << axis.type;
  }

  // The units of the heat release results depend on the model in the settings. They change only
  // when the channels are configured again.
  config.settings.heat_release_model = HR_AVL_THERMO1;
  ASSERT_EQ(Configure_Analysis_Channels(file_.get(), &config), 1);
  EXPECT_STREQ(config.results[kNetHeatReleaseRate].units, "kJ/m3deg");
  EXPECT_STREQ(config.results[kTotalHeatRelease].units, "kJ/m3");
  EXPECT_TRUE(log_.Has(LOG_DEBUG, "Allocating analysis channel memory (Cyl3)...\n"));
  EXPECT_TRUE(log_.Has(LOG_DEBUG, "Configuration complete\n"));
}

TEST_F(CollectionTest, StorageFollowsTheState) {
  MakeFile({{"Cyl1", CHANNEL_CYLPR, 1, true, ABSCISSA_CRANKANGLE}});
  AnalysisConfig& config = AddConfig(0);
  // Looked up by name, unlike the fixed indices above, and checked because the value indexes the
  // state array next.
  const uint32_t burn_angle_10 = Find_Analysis_Type("BURN_ANGLE_10");
  ASSERT_NE(burn_angle_10, kAnalysisTypeNotFound);
  // The states differ on purpose. What a state means for storage depends on the kind of result:
  // cycle values are always kept in full, while traces, spectra and histograms keep every cycle
  // only when requested.
  config.requested[burn_angle_10] = ANALYSIS_PREREQUISITE;
  config.requested[kMFB] = ANALYSIS_PREREQUISITE;
  config.requested[kFFT] = ANALYSIS_REQUESTED;
  config.requested[kKnockHistogram] = ANALYSIS_DEFAULT;
  config.requested[kCpsCrankAngle] = ANALYSIS_DEFAULT;
  ASSERT_EQ(Configure_Analysis_Channels(file_.get(), &config), 1);
  const ChannelData& channel = file_->channels[0];

  // Cycle values keep every cycle whatever the state.
  const ChannelData& angle = config.results[burn_angle_10];
  ASSERT_NE(angle.data, nullptr);
  EXPECT_EQ(angle.samples_per_cycle, kCycles);
  EXPECT_EQ(angle.abscissa.samples[0], kCycles);
  EXPECT_GE(malloc_usable_size(angle.data), kCycles * sizeof(float));

  // A trace needed only by another result keeps one cycle, sharing the channel's lookups.
  ChannelData& mfb = config.results[kMFB];
  ASSERT_NE(mfb.data, nullptr);
  EXPECT_EQ(mfb.samples_per_cycle, 7200u);
  // malloc_usable_size() may report more than was asked for, so a single cycle is proved by
  // staying below the size of two, and full storage further down by reaching at least the size
  // needed.
  EXPECT_LT(malloc_usable_size(mfb.data), 2 * 7200 * sizeof(float));
  // The lookup arrays are the channel's own, by pointer, while the block arrays are copies.
  // Releasing a result must therefore free the blocks and leave the lookups.
  EXPECT_EQ(mfb.abscissa.theta_sample, channel.abscissa.theta_sample);
  EXPECT_EQ(mfb.abscissa.volume, channel.abscissa.volume);
  EXPECT_NE(mfb.abscissa.start, channel.abscissa.start);
  EXPECT_EQ(mfb.abscissa.start[0], 7200u);

  // A requested spectrum keeps every cycle; a histogram at state 2 one cycle of 800 bins.
  EXPECT_GE(malloc_usable_size(config.results[kFFT].data), kCycles * 199 * sizeof(float));
  // The bins take the place of samples, so the histogram's size doesn't depend on the channel's
  // 7200 samples.
  EXPECT_EQ(config.results[kKnockHistogram].samples_per_cycle, kHistogramBins);
  EXPECT_LT(malloc_usable_size(config.results[kKnockHistogram].data), 2 * kHistogramBins * sizeof(float));
  EXPECT_EQ(config.results[kCpsCrankAngle].samples_per_cycle, 7200u);
  EXPECT_EQ(config.results[kCpsCrankAngle].abscissa.start[0], 7200u);

  // Requested: the trace of every cycle.
  config.requested[kMFB] = ANALYSIS_REQUESTED;
  // Configuring again with another state replaces the one-cycle buffer. The results are read
  // afresh from the configuration afterwards, not through the references taken before.
  ASSERT_EQ(Configure_Analysis_Channels(file_.get(), &config), 1);
  EXPECT_GE(malloc_usable_size(config.results[kMFB].data), kCycles * 7200 * sizeof(float));
  ASSERT_NE(config.cycle_classification, nullptr);
  // Statistics of a trace have one entry per sample of the cycle. Cycle values have no such array,
  // hence the length 0 for kBurnAngle50.
  EXPECT_EQ(config.statistics_lengths[kMFB], 7200u);
  EXPECT_NE(config.statistics_arrays[kMFB].std_dev, nullptr);
  // Spectrum statistics have bins of their own, 100 / 0.25 + 1 = 401, independent of the 199 bins
  // of the spectrum.
  EXPECT_EQ(config.statistics_lengths[kFFT], 401u);  // 0 to 100 at 0.25
  EXPECT_EQ(config.statistics_lengths[kBurnAngle50], 0u);

  // Results read back through the lookups; releasing leaves the channel's lookups alone.
  float* trace = config.results[kMFB].data + 7200 * 2;
  for (uint32_t s = 0; s < 7200; ++s) trace[s] = static_cast<float>(s);
  EXPECT_FLOAT_EQ(Get_Result_Sample(file_.get(), &collection_, 2, 10, 0, kMFB), 10.0f);
  // Index 7221 is 21 past the start. With a step of 2 that is halfway between samples 10 and 11,
  // and the trace holds the sample numbers, so the value is 10.5.
  EXPECT_FLOAT_EQ(Get_Result_Value(file_.get(), &collection_, 2, 7200 + 21, 0, kMFB), 10.5f);
  // TearDown() releases the same configuration once more, so a release has to leave it in a state
  // that can be released again.
  Release_AnalysisConfig(&config);
  EXPECT_EQ(config.results, nullptr);
  EXPECT_EQ(Get_Channel_Theta_Sample(file_.get(), 7221, 0), 10u);
}

TEST_F(CollectionTest, SpectrumBinsFollowTheWindows) {
  MakeFile({{"Cyl1", CHANNEL_CYLPR, 1, true, ABSCISSA_CRANKANGLE}});
  AnalysisConfig& config = AddConfig(0);
  for (uint32_t type : {kFFT, kFFTFrequency, kFFTReference, kFFTTorqueSum, kFFTToothPeriod}) {
    config.requested[type] = ANALYSIS_DEFAULT;
  }
  ASSERT_EQ(Configure_Analysis_Channels(file_.get(), &config), 1);
  // 0 to 40 deg at 0.1 deg: m = 401 samples, h = 200, 199 bins.
  EXPECT_EQ(config.results[kFFT].samples_per_cycle, 199u);
  // The bin count is kept twice, in samples_per_cycle and in the abscissa's block, and both have
  // to agree.
  EXPECT_EQ(config.results[kFFT].abscissa.samples[0], 199u);
  EXPECT_EQ(config.results[kFFTReference].samples_per_cycle, 199u);   // -40 to 0 deg
  // A window of m samples gives h = (m - 1) / 2, rounded down, and h - 1 bins. The whole cycle has
  // 7200 samples, so h is 3599 and there are 3598 bins.
  EXPECT_EQ(config.results[kFFTTorqueSum].samples_per_cycle, 3598u);  // m = 7200, h = 3599
  EXPECT_EQ(config.results[kFFTToothPeriod].samples_per_cycle, 35998u);
  // A frequency axis holds the bin frequencies over the type's plot range (0 to 30 kHz).
  const ChannelData& frequency = config.results[kFFTFrequency];
  ASSERT_EQ(frequency.samples_per_cycle, 199u);
  // Bin i lies at i x 30 / 199, so the last one stays just below 30. The axis is filled when the
  // channel is configured, while the spectrum itself starts at zero.
  EXPECT_FLOAT_EQ(frequency.data[0], 0.0f);
  EXPECT_FLOAT_EQ(frequency.data[1], 30.0f / 199.0f);
  EXPECT_FLOAT_EQ(frequency.data[198], 198.0f * 30.0f / 199.0f);
  EXPECT_FLOAT_EQ(config.results[kFFT].data[5], 0.0f);

  // Odd and even windows and windows too short for a spectrum.
  struct Case {
    float finish;
    uint32_t bins;
  };
  // At 0.1 degrees, 40.1 gives 402 samples and again 199 bins. 0.4 and 0.5 give 5 and 6 samples
  // and one bin each, and 0.6 gives 7 samples and two. A finish before the start still gives one
  // bin, so a spectrum is never sized at zero.
  for (const Case& c : {Case{40.1f, 199}, Case{0.4f, 1}, Case{0.5f, 1}, Case{0.6f, 2}, Case{-5.0f, 1}}) {
    config.settings.fft_finish_window = c.finish;
    EXPECT_EQ(Get_Spectrum_Bins(file_.get(), &config, kFFT), c.bins) << c.finish;
  }
  // A trace is no spectrum and has no bins, which differs from the minimum of 1 for a spectrum.
  EXPECT_EQ(Get_Spectrum_Bins(file_.get(), &config, kMFB), 0u);
  // A resolution of 0 can't divide the range, and the count falls back to 1.
  config.settings.fft_stats_resolution = 0.0f;
  EXPECT_EQ(Get_Spectrum_Statistics_Bins(&config.settings), 1u);
}

TEST_F(CollectionTest, UnsizableResultsAreRefusedWithoutEndingTheProgram) {
  // A plug-in spectrum has no window the host knows; another plug-in result an unknown kind.
  std::vector<AnalysisTypeDefinition> types(2);
  for (int i = 0; i < 2; ++i) {
    std::snprintf(types[i].name, sizeof types[i].name, "PLUGIN_%d", i);
    std::snprintf(types[i].short_name, sizeof types[i].short_name, "PLUG%d_", i);
    // The requirement makes both types apply to cylinder pressure channels, such as the one
    // created below.
    types[i].requirements[CHANNEL_CYLPR] = 1;
  }
  // Kind 6 is handled as a frequency axis and fails for lack of a known window. Kind 5 isn't known
  // at all, and each failure has its own warning.
  types[0].result_abscissa = 6;
  types[1].result_abscissa = 5;
  // Registration comes before AddConfig(), so that the state array has room for the two types.
  // They are numbered directly after the built-in ones.
  ASSERT_TRUE(Register_Plugin_Analysis_Types("plugin", "plugin.so", "test", 1, types.data(), 2, nullptr,
                                             kPluginInterfaceNumber));
  MakeFile({{"Cyl1", CHANNEL_CYLPR, 1, true, ABSCISSA_CRANKANGLE}});
  AnalysisConfig& config = AddConfig(0);
  config.requested[kNumberOfBuiltinAnalysisTypes] = ANALYSIS_DEFAULT;
  config.requested[kNumberOfBuiltinAnalysisTypes + 1] = ANALYSIS_DEFAULT;
  config.requested[kMFB] = ANALYSIS_DEFAULT;
  // The return value is 0 as soon as one type can't be sized, but the remaining types are still
  // worked through. A caller can't conclude from it that nothing was configured.
  EXPECT_EQ(Configure_Analysis_Channels(file_.get(), &config), 0);
  EXPECT_EQ(log_.LevelOf("configure_results_channel(): Unknown frequency analysis channel"), LOG_WARNING);
  EXPECT_TRUE(log_.Has(LOG_WARNING, "Don't know how to initialise unknown abscissa type (5)\n"));
  EXPECT_TRUE(log_.Has(LOG_WARNING, "Cannot analyse channel Cyl1.PLUG0_\n"));
  EXPECT_TRUE(log_.Has(LOG_WARNING, "Cannot analyse channel Cyl1.PLUG1_\n"));
  EXPECT_EQ(config.results[kNumberOfBuiltinAnalysisTypes].data, nullptr);
  // The refused result was named before its size was found to be unknown, so a name alone doesn't
  // mean that there is data.
  EXPECT_STREQ(config.results[kNumberOfBuiltinAnalysisTypes].name, "PLUG0_1");
  EXPECT_NE(config.results[kMFB].data, nullptr);  // the other types are configured
  // Not computed, the same types count as configured.
  config.requested[kNumberOfBuiltinAnalysisTypes] = ANALYSIS_OFF;
  config.requested[kNumberOfBuiltinAnalysisTypes + 1] = ANALYSIS_OFF;
  EXPECT_EQ(Configure_Analysis_Channels(file_.get(), &config), 1);
}

TEST_F(CollectionTest, ConfigurationRefusesBadArguments) {
  MakeFile({{"Cyl1", CHANNEL_CYLPR, 1, true, ABSCISSA_CRANKANGLE}});
  // The file has one channel, so channel 3 is out of range; the same configuration is accepted
  // once it points to channel 0.
  AnalysisConfig& config = AddConfig(3);
  EXPECT_EQ(Configure_Analysis_Channels(file_.get(), &config), 0);
  EXPECT_EQ(Configure_Analysis_Channels(nullptr, &config), 0);
  EXPECT_EQ(Configure_Analysis_Channels(file_.get(), nullptr), 0);
  config.channel = 0;
  ASSERT_EQ(Configure_Analysis_Channels(file_.get(), &config), 1);
  // Valid types run from 0 to the count minus 1, and the count itself is the first one refused.
  EXPECT_FALSE(configure_results_channel(file_.get(), &config, Number_Of_Analysis_Types()));
  EXPECT_FALSE(configure_results_channel(nullptr, &config, kMFB));
}

TEST_F(CollectionTest, ResultChannelNamesOfCycleValues) {
  MakeFile({{"Cyl3", CHANNEL_CYLPR, 3, true, ABSCISSA_CRANKANGLE},
            {"Needle", CHANNEL_NEEDLELIFT, 2, true, ABSCISSA_CRANKANGLE}});
  // The function isn't told how large these buffers are, so a caller has to provide enough room
  // for the longest name and units.
  char name[64] = "untouched";
  char units[10] = "untouched";
  // No configuration is needed: the name comes from the file's channel and the analysis type
  // alone. The channel is found whatever the case of its letters.
  ASSERT_TRUE(Get_Result_Channel_Name(file_.get(), "cyl3", "BURN_ANGLE_50", name, units));
  EXPECT_STREQ(name, "MFB50_3");
  EXPECT_STREQ(units, "deg");
  // Both outputs may be null when a caller only wants to know whether the result exists.
  EXPECT_TRUE(Get_Result_Channel_Name(file_.get(), "Cyl3", "BURN_ANGLE_50", nullptr, nullptr));
  EXPECT_FALSE(Get_Result_Channel_Name(file_.get(), "Cyl3", "MFB", name, units));              // a trace
  EXPECT_FALSE(Get_Result_Channel_Name(file_.get(), "Needle", "BURN_ANGLE_50", name, units));  // not on needle lift
  EXPECT_FALSE(Get_Result_Channel_Name(file_.get(), "Cyl9", "BURN_ANGLE_50", name, units));
  EXPECT_FALSE(Get_Result_Channel_Name(file_.get(), "Cyl3", "NO_SUCH_RESULT", name, units));
}

TEST_F(CollectionTest, FindResultByName) {
  MakeFile(
      {{"Cyl1", CHANNEL_CYLPR, 1, true, ABSCISSA_CRANKANGLE}, {"Cyl3", CHANNEL_CYLPR, 3, true, ABSCISSA_CRANKANGLE}});
  // The returned reference is dropped, since adding the second configuration may move the array.
  AddConfig(0);
  AnalysisConfig& second = AddConfig(1);
  // Only the second configuration computes the value. The first one has a result named MFB50_1 as
  // well, but the search passes over results that aren't computed.
  second.requested[kBurnAngle50] = ANALYSIS_DEFAULT;
  for (uint32_t i = 0; i < collection_.number_of_configs; ++i) {
    ASSERT_EQ(Configure_Analysis_Channels(file_.get(), &collection_.configs[i]), 1);
  }
  // 9 is neither expected answer, so both outputs must have been written by the call.
  uint32_t configuration = 9, type = 9;
  // An abscissa type of 0 matches any axis. A kind other than 0 must be the result's own, here one
  // value per cycle.
  ASSERT_TRUE(Find_Analysis_Result_By_Name(file_.get(), &collection_, "MFB50_3", 0, &configuration, &type));
  EXPECT_EQ(configuration, 1u);
  EXPECT_EQ(type, kBurnAngle50);
  EXPECT_TRUE(Find_Analysis_Result_By_Name(file_.get(), &collection_, "MFB50_3", ABSCISSA_CYCLE, nullptr, nullptr));
  EXPECT_FALSE(
      Find_Analysis_Result_By_Name(file_.get(), &collection_, "MFB50_3", ABSCISSA_CRANKANGLE, nullptr, nullptr));
  EXPECT_FALSE(
      Find_Analysis_Result_By_Name(file_.get(), &collection_, "MFB50_1", 0, nullptr, nullptr));  // not computed
  // Result names are compared with case, unlike the channel name in Get_Result_Channel_Name().
  EXPECT_FALSE(Find_Analysis_Result_By_Name(file_.get(), &collection_, "mfb50_3", 0, nullptr, nullptr));
  EXPECT_FALSE(Find_Analysis_Result_By_Name(file_.get(), &collection_, nullptr, 0, nullptr, nullptr));
  EXPECT_FALSE(Find_Analysis_Result_By_Name(file_.get(), nullptr, "MFB50_3", 0, nullptr, nullptr));
}

TEST_F(CollectionTest, GroupsCombineLoadedCrankAngleChannelsOfOneType) {
  MakeFile({{"Cyl1", CHANNEL_CYLPR, 1, true, ABSCISSA_CRANKANGLE},
            {"Cyl2", CHANNEL_CYLPR, 2, true, ABSCISSA_CRANKANGLE},
            {"Needle lift", CHANNEL_NEEDLELIFT, 1, true, ABSCISSA_CRANKANGLE},
            {"Cyl3", CHANNEL_CYLPR, 3, true, ABSCISSA_CRANKANGLE},
            {"Cyl4", CHANNEL_CYLPR, 4, true, ABSCISSA_CRANKANGLE},
            {"Cyl5", CHANNEL_CYLPR, 5, false, ABSCISSA_CRANKANGLE},
            {"IMEP", CHANNEL_CYLPR, 1, true, ABSCISSA_CYCLE}});
  AnalysisConfig& config = AddConfig(0);
  // Only channel 0 has a configuration, so the first group gets 100 / 0.5 + 1 = 201 statistics
  // bins from it. The needle lift group has none to ask and gets 1.
  config.settings.fft_stats_resolution = 0.5f;
  Build_Channel_Groups(file_.get(), &collection_);
  ASSERT_EQ(collection_.number_of_groups, 2u);
  const StatisticsGroup& cylinders = collection_.groups[0];
  EXPECT_STREQ(cylinders.name, "Cyl");
  ASSERT_EQ(cylinders.number_of_members, 4u);
  // Members are channel numbers of the file. Channel 2 is of another type, channel 5 isn't loaded
  // and channel 6 has a cycle axis, so the list has gaps.
  EXPECT_EQ(std::vector<uint32_t>(cylinders.members, cylinders.members + 4), (std::vector<uint32_t>{0, 1, 3, 4}));
  // A channel alone in its group gives it the full name.
  EXPECT_STREQ(collection_.groups[1].name, "Needle lift");
  EXPECT_EQ(collection_.groups[1].number_of_members, 1u);

  // Per-type statistics sized by kind: traces per sample, spectra per statistics bin
  // (from the first member's settings, or one without them), cycle values per cycle.
  EXPECT_EQ(cylinders.number_of_types, Number_Of_Analysis_Types());
  EXPECT_EQ(cylinders.trace_lengths[kMFB], 7200u);
  EXPECT_NE(cylinders.trace_statistics[kMFB].mean, nullptr);
  EXPECT_EQ(cylinders.trace_lengths[kFFT], 201u);
  EXPECT_EQ(collection_.groups[1].trace_lengths[kFFT], 1u);
  EXPECT_EQ(cylinders.series_length, kCycles);
  EXPECT_NE(cylinders.cycle_series[kBurnAngle50].values, nullptr);
  // A type has either trace statistics or a cycle series in a group. The other kind's pointers
  // stay null and have to be checked before use.
  EXPECT_EQ(cylinders.cycle_series[kMFB].values, nullptr);
  EXPECT_EQ(cylinders.trace_statistics[kBurnAngle50].values, nullptr);

  EXPECT_EQ(Get_Channel_Group(&collection_, 3), 0);
  EXPECT_EQ(Get_Channel_Group(&collection_, 2), 1);  // channels beyond the configurations too
  // A channel in no group yields -1, which is why the result is signed and must be tested before
  // it is used as an index.
  EXPECT_EQ(Get_Channel_Group(&collection_, 5), -1);
  EXPECT_TRUE(log_.Has(LOG_DEBUG, "Number of groups: 2\n"));
  // The first number is the position in the group and the last the channel of the file: the third
  // member is channel 3.
  EXPECT_TRUE(log_.Has(LOG_DEBUG, "Group 0 channel 2: 3\n"));
  EXPECT_TRUE(log_.Has(LOG_NOTICE, "Failed to convert channel 5 into valid group\n"));
  EXPECT_EQ(Get_Channel_Group(nullptr, 0), -1);

  // Rebuilding replaces the groups.
  Build_Channel_Groups(file_.get(), &collection_);
  // The old groups are released first, so the count stays at 2 and doesn't grow to 4.
  EXPECT_EQ(collection_.number_of_groups, 2u);
  EXPECT_TRUE(log_.Has(LOG_DEBUG, "Releasing 2 group stats\n"));
}

TEST_F(CollectionTest, GroupNames) {
  struct Case {
    std::vector<const char*> names;
    const char* group;
  };
  // The name is the part the members share at their beginning. If nothing is shared, or all names
  // are the same, the group gets GROUP and its number. "Pressure" counts as the shared part even
  // though it is the whole of one name.
  const Case cases[] = {
      {{"CYLPR1", "CYLPR2", "CYLPR3", "CYLPR4"}, "CYLPR"},
      {{"Cyl", "Cyl", "Cyl", "Cyl"}, "GROUP0"},
      {{"A1", "B1"}, "GROUP0"},
      {{"Pressure", "Pressure 2"}, "Pressure"},
  };
  for (const Case& c : cases) {
    std::vector<ChannelLayout> layouts;
    for (const char* name : c.names) layouts.push_back({name, CHANNEL_CYLPR, 1, true, ABSCISSA_CRANKANGLE});
    // Every case gets a new file, while the collection still has the groups of the case before
    // until they are built again.
    MakeFile(layouts);
    Build_Channel_Groups(file_.get(), &collection_);
    ASSERT_EQ(collection_.number_of_groups, 1u);
    EXPECT_STREQ(collection_.groups[0].name, c.group) << c.names[0];
  }
  // Same names whose stored bytes differ after the terminator still count as equal.
  MakeFile({{"Cylinder", CHANNEL_CYLPR, 1, true, ABSCISSA_CRANKANGLE},
            {"Cyl", CHANNEL_CYLPR, 2, true, ABSCISSA_CRANKANGLE}});
  // The nine bytes are C, y, l, a terminator, the rest of the old name and its terminator. Read as
  // a string this is "Cyl", the name of the other channel.
  std::memcpy(file_->channels[0].name, "Cyl\0nder", 9);
  Build_Channel_Groups(file_.get(), &collection_);
  EXPECT_STREQ(collection_.groups[0].name, "GROUP0");
}

TEST_F(CollectionTest, ResetZeroesStatisticsAndKeptResults) {
  MakeFile(
      {{"Cyl1", CHANNEL_CYLPR, 1, true, ABSCISSA_CRANKANGLE}, {"Cyl2", CHANNEL_CYLPR, 2, true, ABSCISSA_CRANKANGLE}});
  AnalysisConfig& config = AddConfig(0);
  // The three states give buffers of different extent: 100 cycles of 7200 samples, 100 cycle
  // values and a single spectrum of 199 bins. A reset has to clear each to its own length and no
  // further.
  config.requested[kMFB] = ANALYSIS_REQUESTED;
  config.requested[kBurnAngle50] = ANALYSIS_DEFAULT;
  config.requested[kFFT] = ANALYSIS_PREREQUISITE;
  // The channel's sample statistics aren't allocated by the calls below in this test's setup, so
  // they get their 7200 entries here.
  Allocate_StatisticsArray(&config.channel_sample_statistics, 7200);
  ASSERT_EQ(Configure_Analysis_Channels(file_.get(), &config), 1);
  Build_Channel_Groups(file_.get(), &collection_);

  ChannelData& mfb = config.results[kMFB];
  // Every buffer gets a value other than zero over its full length, since fresh buffers start at
  // zero and would hide a reset that does nothing.
  std::fill_n(mfb.data, 7200 * kCycles, 1.0f);
  std::fill_n(config.results[kBurnAngle50].data, kCycles, 2.0f);
  std::fill_n(config.results[kFFT].data, 199, 3.0f);
  std::fill_n(config.statistics_arrays[kMFB].maximum, 7200, 4.0f);
  std::fill_n(config.statistics_arrays[kFFT].maximum, 401, 4.0f);
  std::fill_n(config.channel_sample_statistics.std_dev, 7200, 5.0f);
  config.cycle_statistics[kBurnAngle50].mean = 6.0f;
  config.channel_statistics.mean = 6.0f;
  StatisticsGroup& group = collection_.groups[0];
  std::fill_n(group.trace_statistics[kMFB].values, 7200, 7.0f);
  std::fill_n(group.cycle_series[kBurnAngle50].mean, kCycles, 7.0f);
  group.pooled_statistics[kBurnAngle50].cov = 8.0f;
  group.moments[kBurnAngle50].count = 9;
  const float* kept = mfb.data;

  Reset_Statistics(file_.get(), &collection_);
  const auto zero = [](const float* values, size_t n) {
    return std::all_of(values, values + n, [](float v) { return v == 0.0f; });
  };
  // The reset clears the buffer in place, so pointers to results stay valid across it.
  EXPECT_EQ(mfb.data, kept);
  EXPECT_TRUE(zero(mfb.data, 7200 * kCycles));
  EXPECT_TRUE(zero(config.results[kBurnAngle50].data, kCycles));
  EXPECT_TRUE(zero(config.results[kFFT].data, 199));
  EXPECT_TRUE(zero(config.statistics_arrays[kMFB].maximum, 7200));
  EXPECT_TRUE(zero(config.statistics_arrays[kFFT].maximum, 401));
  EXPECT_TRUE(zero(config.channel_sample_statistics.std_dev, 7200));
  EXPECT_EQ(config.cycle_statistics[kBurnAngle50].mean, 0.0f);
  EXPECT_EQ(config.channel_statistics.mean, 0.0f);
  EXPECT_TRUE(zero(group.trace_statistics[kMFB].values, 7200));
  EXPECT_TRUE(zero(group.cycle_series[kBurnAngle50].mean, kCycles));
  EXPECT_EQ(group.pooled_statistics[kBurnAngle50].cov, 0.0f);
  EXPECT_EQ(group.moments[kBurnAngle50].count, 0u);

  // Pointers and counts are both cleared, so TearDown() can release the collection a second time.
  Release_AnalysisCollection(&collection_);
  EXPECT_EQ(collection_.configs, nullptr);
  EXPECT_EQ(collection_.number_of_configs, 0u);
  EXPECT_EQ(collection_.groups, nullptr);
  EXPECT_EQ(collection_.number_of_groups, 0u);
}

TEST_F(CollectionTest, GroupsWithoutConfigurationsAreReleasedToo) {
  MakeFile({{"Cyl1", CHANNEL_CYLPR, 1, true, ABSCISSA_CRANKANGLE}});
  Build_Channel_Groups(file_.get(), &collection_);
  ASSERT_EQ(collection_.number_of_groups, 1u);
  // There are groups but no configurations, so the release must not stop at an empty list of
  // configurations.
  Release_AnalysisCollection(&collection_);
  EXPECT_EQ(collection_.groups, nullptr);
}

TEST(StatisticsRecords, AllocateClearAndInitialise) {
  LogCapture log;
  StatisticsArray array{};
  // A length of 0 is logged and allocates nothing; the fields stay null.
  Allocate_StatisticsArray(&array, 0);
  EXPECT_TRUE(log.Has(LOG_DEBUG, "Invalid call to Allocate_StatisticsArray()\n"));
  EXPECT_EQ(array.values, nullptr);
  Allocate_StatisticsArray(nullptr, 4);

  Allocate_StatisticsArray(&array, 4);
  for (float* field : {array.values, array.mean, array.minimum, array.maximum, array.std_dev}) {
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field[3], 0.0f);
    std::fill_n(field, 4, 1.0f);
  }
  // The record doesn't know its own length. The caller passes it, and with 3 of 4 entries the last
  // one keeps its 1.
  Clear_StatisticsArray(&array, 3);
  EXPECT_EQ(array.mean[2], 0.0f);
  EXPECT_EQ(array.mean[3], 1.0f);
  Free_StatisticsArray(&array);
  // A pointer that was never allocated stands for uninitialised memory. Initialising only sets the
  // fields to null and frees nothing, so it must not be used on a record that still owns its
  // buffers.
  array.mean = reinterpret_cast<float*>(&array);
  Initialise_StatisticsArray(&array);
  EXPECT_EQ(array.mean, nullptr);
  Clear_StatisticsArray(nullptr, 3);
  Initialise_StatisticsArray(nullptr);

  // All ten fields start with a value other than zero, so a field that wasn't cleared would show.
  CycleStatistics statistics{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  Clear_CycleStatistics(&statistics);
  EXPECT_EQ(statistics.range, 0.0f);
  EXPECT_EQ(statistics.sum, 0.0f);
  Clear_CycleStatistics(nullptr);
}
