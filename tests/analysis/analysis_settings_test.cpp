/*
 * Checks how analysis settings, channel settings, parameter lists and result records are
 * initialised, copied and released. Most copy tests give the source telling values, copy it, then
 * look at the target, which starts zeroed or unset so that a match has to come from the copy. The
 * release test builds a record that shares some arrays with a channel and owns others, so the
 * order matters: the record goes first and the channel, which still needs its arrays, goes last.
 */
#include "analysis/analysis_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "analysis/filedata.h"

TEST(AnalysisSettingsDefaults, AsListed) {
  AnalysisSettings s;
  // Every byte becomes 0x7f, so a float the routine forgets reads as about 3.4e38 instead of stack
  // contents that might happen to equal the default.
  memset(&s, 0x7f, sizeof s);
  Initialise_AnalysisConfig(&s);
  EXPECT_FLOAT_EQ(s.fft_stats_maximum, 100.0f);
  EXPECT_FLOAT_EQ(s.fft_stats_resolution, 0.25f);
  // 100 / 0.25 gives 400 steps, and one more bin for the zero end makes 401. Changing either
  // default changes this count.
  EXPECT_EQ(static_cast<int>(s.fft_stats_maximum / s.fft_stats_resolution) + 1, 401);  // spectrum bins
  EXPECT_EQ(s.motored_pressure_method, 3u);
  EXPECT_FLOAT_EQ(s.annand_a, 0.45f);
  EXPECT_FLOAT_EQ(s.eeoc_start_window, -10.0f);
  EXPECT_FLOAT_EQ(s.eeoc_index, 1.15f);
  EXPECT_FLOAT_EQ(s.knock_hist_shutdown_threshold_pressure_factor, 2.0f);
  EXPECT_FLOAT_EQ(s.mfb_n, 1.32f);
  EXPECT_FLOAT_EQ(s.poly_comp_start_angle, -70.0f);
  EXPECT_FLOAT_EQ(s.pressure_rise_start_angle, -90.0f);
  EXPECT_FLOAT_EQ(s.R, 287.0f);
  EXPECT_FLOAT_EQ(s.t_ivc, 340.0f);
  EXPECT_FLOAT_EQ(s.wiebe_m_finish, 10.0f);
  EXPECT_EQ(s.eeoc_method, EEOC_BRUNT);
  EXPECT_EQ(s.engine_speed_type, ENGINE_SPEED_AVL_RZT);
  EXPECT_EQ(s.knock_hist_min_cycles, 30u);
  EXPECT_EQ(s.heat_release_window, HR_WINDOW_SOC_EEOC);
  EXPECT_EQ(s.heat_transfer_model, HT_WOSCHNI);
  EXPECT_EQ(s.max_number_of_injections, 6u);
  EXPECT_EQ(s.imep_method, IMEP_MEAN_PRESSURE);
  EXPECT_EQ(s.misfire_cycles_s, 1000u);
  EXPECT_EQ(s.stats_type, STATS_RATIO);
  EXPECT_EQ(s.align_injections_to_tdc, 0);
  EXPECT_EQ(s.restrike_analysis, 0);
  // soc_default has no default: the routine leaves it alone.
  float untouched;
  // The same byte pattern as the fill above. Comparing bytes shows the field was not written at
  // all.
  memset(&untouched, 0x7f, sizeof untouched);
  EXPECT_EQ(memcmp(&s.soc_default, &untouched, sizeof untouched), 0);
  Initialise_AnalysisConfig(nullptr);
}

// Initialise_AnalysisConfig does not set soc_default, so the destination's value is indeterminate
// until the copy; finding -12.5 there proves that this field is carried over too.
TEST(AnalysisSettingsCopy, CopiesEverySettingIncludingSocDefault) {
  AnalysisSettings source, destination;
  Initialise_AnalysisConfig(&source);
  Initialise_AnalysisConfig(&destination);
  source.soc_default = -12.5f;
  source.interpolate_mfb = 1;
  source.gamma_method = GAMMA_HAYES;
  EXPECT_TRUE(Copy_AnalysisConfig(&source, &destination));
  EXPECT_EQ(destination.soc_default, -12.5f);
  EXPECT_EQ(destination.interpolate_mfb, 1);
  EXPECT_EQ(destination.gamma_method, GAMMA_HAYES);
  // A null on either side is reported as false, unlike the channel copies further down, whose
  // calls are simply expected to return.
  EXPECT_FALSE(Copy_AnalysisConfig(nullptr, &destination));
  EXPECT_FALSE(Copy_AnalysisConfig(&source, nullptr));
}

TEST(ChannelSettingsCopy, EveryFieldAndTerminatedNames) {
  OffsetConfig offset;
  Initialise_Offset_Config(&offset);
  offset.type = OFFSET_WINDOW;
  memset(offset.channel, 'x', sizeof offset.channel);  // lost its terminator
  // Left uninitialised, so the terminator found after 63 characters must have been written by the
  // copy: the source has none to pass on.
  OffsetConfig offset_copy;
  Copy_Offset_Config(&offset, &offset_copy);
  EXPECT_EQ(offset_copy.type, OFFSET_WINDOW);
  EXPECT_EQ(strlen(offset_copy.channel), 63u);
  // Never set in this test: -65 is the default from Initialise_Offset_Config, carried through the
  // copy.
  EXPECT_FLOAT_EQ(offset_copy.finish_window, -65.0f);

  SOCConfig soc;
  Initialise_SOC_Config(&soc);
  strcpy(soc.channel, "Inj1");
  soc.invert = 1;
  // Zeroed first, so aligned being 1 below can only be the source's default arriving through the
  // copy.
  SOCConfig soc_copy{};
  Copy_SOC_Config(&soc, &soc_copy);
  EXPECT_STREQ(soc_copy.channel, "Inj1");
  EXPECT_EQ(soc_copy.invert, 1);
  EXPECT_EQ(soc_copy.aligned, 1);

  CamConfig cam{CAM_STRATA_INLET, 12.0f, -3.0f, CAM_EDGE_RISING, 1};
  CamConfig cam_copy{};
  Copy_Cam_Config(&cam, &cam_copy);
  // Compares the whole struct. A field added to CamConfig is covered only if cam gives it a
  // nonzero value, because cam_copy starts as zeros and would match anyway.
  EXPECT_EQ(memcmp(&cam, &cam_copy, sizeof cam), 0);
  DigitalConfig digital{DIGITAL_THRESHOLD, 3.0f, 0.5f, 1, 2.0f};
  DigitalConfig digital_copy{};
  Copy_Digital_Config(&digital, &digital_copy);
  EXPECT_EQ(digital_copy.clear_low, 0.5f);
  FilterConfig filter{FILTER_MEDIAN, 10.0f, 20.0f, 1};
  FilterConfig filter_copy{};
  Copy_Filter_Config(&filter, &filter_copy);
  EXPECT_EQ(filter_copy.type, FILTER_MEDIAN);
  Copy_Filter_Config(nullptr, &filter_copy);
  Copy_Filter_Config(&filter, nullptr);
}

TEST(ParameterListCopy, ValuesCopiedByTypeWidthInOrder) {
  ChannelData channel;
  Initialise_Channel(&channel);
  Add_Channel_Parameter(&channel, "label", "", "text", VALUE_TEXT, "abc");
  Add_Channel_Parameter(&channel, "ratios", "-", "three doubles", VALUE_DOUBLE, nullptr);
  // New parameters go to the tail, so the second one added is the head's next.
  Parameter* doubles = channel.parameters->next;
  const double values[3] = {1.5, -2.0, 4.25};
  // The value is installed by hand because the parameter was added with none. The test never frees
  // it itself; that is left to Free_ChannelData at the end.
  doubles->value = malloc(sizeof values);
  memcpy(doubles->value, values, sizeof values);
  // Counts elements, not bytes: 3 doubles of 8 bytes make the 24 bytes compared below.
  doubles->count = 3;
  doubles->id = 17;
  Add_Channel_Parameter(&channel, "flags", "", "", VALUE_UINT16, "\x01\x02");
  // One 16-bit element, so the copy has to take exactly the two bytes given.
  channel.parameters->next->next->count = 1;

  Parameter* copy = nullptr;
  Copy_Parameter_List(channel.parameters, &copy);
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy->name, "label");
  EXPECT_EQ(copy->value_type, VALUE_TEXT);
  // "abc" and its terminator make 4. The count is kept although the value is not, so a nonzero
  // count in a copied list does not promise a value.
  EXPECT_EQ(copy->count, 4u);
  EXPECT_EQ(copy->value, nullptr);  // text values are not copied
  const Parameter* d = copy->next;
  EXPECT_EQ(d->id, 17u);
  EXPECT_STREQ(d->description, "three doubles");
  EXPECT_EQ(d->count, 3u);
  ASSERT_NE(d->value, nullptr);
  // A separate allocation: both lists are freed below, and a shared pointer would be freed twice.
  EXPECT_NE(d->value, doubles->value);
  EXPECT_EQ(memcmp(d->value, values, 24), 0);
  const Parameter* f = d->next;
  EXPECT_EQ(memcmp(f->value, "\x01\x02", 2), 0);
  EXPECT_EQ(f->next, nullptr);
  Copy_Parameter_List(nullptr, &copy);
  Copy_Parameter_List(channel.parameters, nullptr);
  // Takes the address of the head pointer so that it can also reset it to null.
  Free_Parameter_List(&copy);
  EXPECT_EQ(copy, nullptr);
  Free_ChannelData(&channel);
}

TEST(AnalysisConfigRecords, ReleaseDetachesSharedLookupsAndFreesOwnArrays) {
  ChannelData channel;
  Initialise_Channel(&channel);
  channel.abscissa.theta_sample = static_cast<uint32_t*>(malloc(16));
  channel.abscissa.volume = static_cast<float*>(malloc(16));

  AnalysisConfig config{};
  // The number of entries in requested, results, cycle_statistics and statistics_arrays; all four
  // are allocated for 2 below.
  config.number_of_types = 2;
  config.requested = static_cast<uint8_t*>(calloc(2, 1));
  config.results = static_cast<ChannelData*>(malloc(2 * sizeof(ChannelData)));
  // The malloc above leaves raw memory, so each result must be initialised before its pointers are
  // set or released.
  Initialise_Channel(&config.results[0]);
  Initialise_Channel(&config.results[1]);
  config.results[0].data = static_cast<float*>(malloc(64));
  config.results[0].abscissa.theta_sample = channel.abscissa.theta_sample;  // shared
  config.results[0].abscissa.volume = channel.abscissa.volume;
  config.results[0].abscissa.number_of_blocks = 1;
  config.results[0].abscissa.samples = static_cast<uint32_t*>(malloc(4));  // own
  config.cycle_statistics = static_cast<CycleStatistics*>(calloc(2, sizeof(CycleStatistics)));
  config.statistics_arrays = static_cast<StatisticsArray*>(calloc(2, sizeof(StatisticsArray)));
  // Entry 0 keeps null pointers from calloc while entry 1 owns an array, so release meets both
  // cases.
  config.statistics_arrays[1].mean = static_cast<float*>(malloc(16));
  config.channel_sample_statistics.values = static_cast<float*>(malloc(16));
  config.cycle_classification = static_cast<uint8_t*>(malloc(4));

  Release_AnalysisConfig(&config);
  EXPECT_EQ(config.results, nullptr);
  EXPECT_EQ(config.requested, nullptr);
  EXPECT_EQ(config.cycle_statistics, nullptr);
  EXPECT_EQ(config.statistics_arrays, nullptr);
  EXPECT_EQ(config.channel_sample_statistics.values, nullptr);
  EXPECT_EQ(config.cycle_classification, nullptr);
  EXPECT_EQ(config.number_of_types, 0u);
  // The last of the four uint32_t in the 16 bytes. Had the release freed the shared array, this
  // would be a write to freed memory.
  channel.abscissa.theta_sample[3] = 1;  // still the channel's (checked by sanitizers)
  // Frees the shared arrays once, here; a release that had also freed them would make this a
  // double free.
  Free_ChannelData(&channel);
  Release_AnalysisConfig(nullptr);

  AnalysisCollection collection{};
  AnalysisConfig configs[2] = {};
  configs[0].channel = 4;
  configs[1].channel = 2;
  collection.configs = configs;
  collection.number_of_configs = 2;
  // The lookup goes by channel number, not position: channel 2 sits at index 1, and 0 finds
  // nothing although index 0 exists.
  EXPECT_EQ(Find_AnalysisConfig(&collection, 2), &configs[1]);
  EXPECT_EQ(Find_AnalysisConfig(&collection, 0), nullptr);
  EXPECT_EQ(Find_AnalysisConfig(nullptr, 0), nullptr);
}
