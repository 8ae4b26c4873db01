/*
 * Exercises the file record and the operations that keep its parts in step: creation and release,
 * the theta table, the channel list, parameters, cycle buffers, time resolution, the channel type
 * table and bounded text. Many tests build a file with FileWithChannels, whose sample values
 * encode their cycle and position, so that a moved or lost sample shows in the number itself.
 * Where analysis results matter, a Collection is passed beside the file; its configurations refer
 * to channels by index, which adding and removing channels must keep right. Buffers handed to the
 * records come from malloc or calloc, and the records own them from then on.
 */
#include "analysis/filedata.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

FilePtr NewFile() { return FilePtr(Create_FileData()); }

// A file with channels named as given, each crank-angle, loaded and selected, holding
// `cycles` cycles of `spc` samples whose value is cycle * 100 + sample.
FilePtr FileWithChannels(const std::vector<std::string>& names, uint32_t cycles, uint32_t spc) {
  FilePtr file = NewFile();
  // The null collection means no configuration is made for these channels; a test that needs some
  // builds its own Collection afterwards.
  for (const auto& name : names) EXPECT_TRUE(Add_Channel(file.get(), nullptr, name.c_str(), false));
  file->number_of_cycles = cycles;
  for (uint32_t i = 0; i < file->number_of_channels; ++i) {
    ChannelData* c = &file->channels[i];
    c->samples_per_cycle = spc;
    c->data = static_cast<float*>(malloc(sizeof(float) * spc * cycles));
    for (uint32_t k = 0; k < cycles; ++k) {
      // Cycle 2, sample 1 holds 201. The values are distinct as long as a cycle has at most 100
      // samples.
      for (uint32_t s = 0; s < spc; ++s) c->data[k * spc + s] = static_cast<float>(k * 100 + s);
    }
    c->loaded = c->selected = 1;
  }
  return file;
}

// A collection with one configuration per listed channel index, each holding
// `types` zeroed results records.
struct Collection {
  AnalysisCollection c{};
  Collection(std::vector<uint32_t> channels, uint32_t types, uint32_t cycles) {
    c.number_of_configs = static_cast<uint32_t>(channels.size());
    // Zeroed memory, so pointers such as cycle_classification start null and a test fills in just
    // those it needs.
    c.configs = static_cast<AnalysisConfig*>(calloc(channels.size(), sizeof(AnalysisConfig)));
    for (size_t i = 0; i < channels.size(); ++i) {
      AnalysisConfig* config = &c.configs[i];
      // The position in the list and the channel index are independent: {3, 1} puts channel 3 in
      // configs[0] and channel 1 in configs[1].
      config->channel = channels[i];
      config->cycles = cycles;
      config->number_of_types = types;
      config->requested = static_cast<uint8_t*>(calloc(types, 1));
      config->results = static_cast<ChannelData*>(malloc(sizeof(ChannelData) * types));
      for (uint32_t k = 0; k < types; ++k) Initialise_Channel(&config->results[k]);
    }
  }
  ~Collection() {
    // Reads the count and the array as they are now, since Add_Channel and Remove_Channel change
    // both while a test runs.
    for (uint32_t i = 0; i < c.number_of_configs; ++i) Release_AnalysisConfig(&c.configs[i]);
    free(c.configs);
  }
};

// Returns a rising ramp, first, first + 1 and so on, in memory from malloc. The caller stores it
// in a record, which then owns it.
float* Filled(size_t count, float first) {
  auto* values = static_cast<float*>(malloc(sizeof(float) * count));
  for (size_t i = 0; i < count; ++i) values[i] = first + static_cast<float>(i);
  return values;
}

}  // namespace

TEST(FileDataCreate, DefaultsAndThetaTableAtSevenThousandTwoHundred) {
  FilePtr file = NewFile();
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->crank_resolution, 7200u);
  // A four-stroke cycle takes two revolutions: 7200 * 4 / 2 = 14400 samples, and 7200 / 360 gives
  // the 20 per degree below.
  EXPECT_EQ(file->samples_per_cycle, 14400u);
  EXPECT_FLOAT_EQ(file->samples_per_degree, 20.0f);
  EXPECT_EQ(file->number_of_threads, 2u);
  EXPECT_DOUBLE_EQ(file->time_resolution, 1e-5);
  EXPECT_EQ(file->number_of_channels, 0u);
  EXPECT_EQ(file->number_of_cycles, 0u);
  EXPECT_EQ(file->engine.number_of_strokes, 4u);
  EXPECT_FLOAT_EQ(file->engine.piston_factor, 1.2f);
  EXPECT_FLOAT_EQ(file->engine.ivo_ca, 350.0f);
  EXPECT_FLOAT_EQ(file->engine.evc_ca, -355.0f);
  ASSERT_NE(file->theta, nullptr);
  // The table runs one whole cycle to each side of zero and includes both ends, hence 2 * 14400 +
  // 1 entries with angle 0 at index 14400.
  const size_t n = 2 * file->samples_per_cycle + 1;
  EXPECT_EQ(n, 28801u);
  EXPECT_EQ(file->theta[0], -720.0f);
  EXPECT_EQ(file->theta[14400], 0.0f);
  EXPECT_EQ(file->theta[n - 1], 720.0f);
  for (uint32_t i = 0; i < n; ++i) {
    ASSERT_NEAR(file->theta[i], i / 20.0 - 720.0, 1e-4) << i;
    ASSERT_EQ(file->theta[i], Theta_Angle(20.0f, 4, i)) << i;  // the angles the abscissa code uses
  }
}

TEST(FileDataCreate, TwoStrokeTableSpansOneRevolutionEachWay) {
  FilePtr file = NewFile();
  // The stroke count has to be set before the resolution, because the samples per cycle and the
  // table are worked out from it: 3600 * 2 / 2 = 3600 samples, and a table that ends at index
  // 7200.
  file->engine.number_of_strokes = 2;
  Set_Crank_Resolution(file.get(), 3600);
  EXPECT_EQ(file->samples_per_cycle, 3600u);
  EXPECT_FLOAT_EQ(file->samples_per_degree, 10.0f);
  EXPECT_EQ(file->theta[0], -360.0f);
  EXPECT_EQ(file->theta[7200], 360.0f);
}

// A reader loading into a released record builds its table again for the resolution the
// record kept; a built table is left as it is.
TEST(FileDataRelease, ThetaTableIsBuiltAgainForTheKeptResolution) {
  FilePtr file = NewFile();
  Set_Crank_Resolution(file.get(), 3600);
  const float* built = file->theta;
  EXPECT_TRUE(Ensure_Theta_Table(file.get()));
  // The same pointer shows that a table already present was not built a second time.
  EXPECT_EQ(file->theta, built);
  ASSERT_TRUE(Release_FileData(file.get()));
  ASSERT_EQ(file->theta, nullptr);
  EXPECT_TRUE(Ensure_Theta_Table(file.get()));
  ASSERT_NE(file->theta, nullptr);
  EXPECT_EQ(file->crank_resolution, 3600u);
  EXPECT_EQ(file->samples_per_cycle, 7200u);
  // At 3600 per revolution there are 10 samples per degree and 7200 per cycle, so 14400 is the
  // last valid index.
  for (uint32_t i = 0; i <= 14400; ++i) ASSERT_NEAR(file->theta[i], i / 10.0 - 720.0, 1e-4) << i;
  EXPECT_FALSE(Ensure_Theta_Table(nullptr));
}

TEST(FileDataRelease, KeepsEngineAndResolutionsFreesTheRest) {
  FilePtr file = FileWithChannels({"A", "B"}, 2, 4);
  file->engine.bore = 86.0f;
  // Gives the channel a parameter list, so that the release also has nested allocations to deal
  // with.
  Add_Channel_Parameter(&file->channels[0], "gain", "V", "gain", VALUE_FLOAT, &file->engine.bore);
  strcpy(file->comment, "run 1");
  Copy_Bounded_Text(file->filename, sizeof file->filename, "/tmp/x.dat");
  file->parameter_file = static_cast<char*>(malloc(4));
  file->ifile_header = malloc(8);
  file->file_type = FILE_TYPE_IFILE;
  // Static, so that the lambda below can count its calls without capturing anything.
  static int released = 0;
  file->release_ifile_data = [](FileData* f) {
    ++released;
    // The hook frees the header itself, and Free_Buffer also sets the pointer to null, which the
    // check on ifile_header relies on.
    Free_Buffer(&f->ifile_header);
  };
  file->engine.custom_volume.number_of_points = 2;
  file->engine.custom_volume.angle = Filled(2, 0);
  file->engine.custom_volume.volume = Filled(2, 0);
  EXPECT_TRUE(Release_FileData(file.get()));
  EXPECT_EQ(released, 1);
  EXPECT_EQ(file->channels, nullptr);
  // The channel count drops to zero together with the array, whereas the number of cycles, the
  // resolution and the engine dimensions keep their values.
  EXPECT_EQ(file->number_of_channels, 0u);
  EXPECT_EQ(file->theta, nullptr);
  EXPECT_EQ(file->ifile_header, nullptr);
  EXPECT_EQ(file->parameter_file, nullptr);
  EXPECT_STREQ(file->comment, "");
  EXPECT_EQ(file->filename[0], '\0');
  EXPECT_EQ(file->engine.custom_volume.number_of_points, 0u);
  EXPECT_EQ(file->engine.custom_volume.angle, nullptr);
  EXPECT_FLOAT_EQ(file->engine.bore, 86.0f);
  EXPECT_EQ(file->crank_resolution, 7200u);
  EXPECT_EQ(file->number_of_cycles, 2u);
  EXPECT_FALSE(Release_FileData(nullptr));
  // Release_FileData empties the record but does not free the record itself. Ownership is taken
  // from the smart pointer first, so that Free_Buffer is the one to free it; a second call finds
  // null and returns false.
  FileData* raw = file.release();
  EXPECT_TRUE(Free_Buffer(&raw));
  EXPECT_EQ(raw, nullptr);
  EXPECT_FALSE(Free_Buffer(&raw));
}

TEST(ChannelList, NewChannelHasRecordDefaults) {
  FilePtr file = NewFile();
  ASSERT_TRUE(Add_Channel(file.get(), nullptr, "P1", false));
  const ChannelData& c = file->channels[0];
  EXPECT_STREQ(c.name, "P1");
  EXPECT_EQ(c.abscissa.type, ABSCISSA_CRANKANGLE);
  EXPECT_EQ(c.abscissa.axis_data_type, VALUE_NONE);
  EXPECT_FLOAT_EQ(c.scale_factor, 1.0f);
  // A channel added this way starts with slope 0, while Reallocate_Channels gives its channels
  // slope 1.
  EXPECT_EQ(c.slope, 0.0);
  EXPECT_EQ(c.cylinder, 1u);
  EXPECT_EQ(c.offset_config.type, OFFSET_NONE);
  EXPECT_FLOAT_EQ(c.offset_config.polytropic_value, 1.32f);
  EXPECT_FLOAT_EQ(c.offset_config.start_window, -100.0f);
  EXPECT_FLOAT_EQ(c.offset_config.finish_window, -65.0f);
  EXPECT_EQ(c.offset_config.window_size, 5u);
  EXPECT_EQ(c.soc_config.type, SOC_FIXED);
  EXPECT_FLOAT_EQ(c.soc_config.fixed_value, -20.0f);
  EXPECT_EQ(c.soc_config.aligned, 1);
  EXPECT_FLOAT_EQ(c.filter.lower_frequency, 500.0f);
  EXPECT_FLOAT_EQ(c.filter.upper_frequency, 500.0f);
  EXPECT_EQ(c.digital.type, DIGITAL_AUTO);
  EXPECT_FLOAT_EQ(c.digital.set_high, 2.0f);
  EXPECT_FLOAT_EQ(c.digital.clear_low, 1.0f);
  EXPECT_FLOAT_EQ(c.digital.filter, 1.0f);
  EXPECT_EQ(c.camshaft.type, CAM_NONE);
  EXPECT_EQ(c.camshaft.edge, CAM_EDGE_BOTH);
}

TEST(ChannelList, DuplicateNamesDifferingInCaseNeedPermission) {
  LogCapture log;
  FilePtr file = NewFile();
  ASSERT_TRUE(Add_Channel(file.get(), nullptr, "P1", false));
  // Names are compared without regard to case, so "p1" collides with "P1". The last argument is
  // what permits a duplicate.
  EXPECT_FALSE(Add_Channel(file.get(), nullptr, "p1", false));
  EXPECT_TRUE(log.Contains("Cannot add channel 'p1' as a channel already exists with that name\n"));
  // A refused add leaves the list as it was.
  EXPECT_EQ(file->number_of_channels, 1u);
  EXPECT_TRUE(Add_Channel(file.get(), nullptr, "p1", true));
  EXPECT_EQ(file->number_of_channels, 2u);
  EXPECT_FALSE(Add_Channel(file.get(), nullptr, nullptr, false));
  EXPECT_FALSE(Add_Channel(nullptr, nullptr, "x", false));
}

TEST(ChannelList, AddedChannelTakesDataAlongAndItsConfigurationNamesIt) {
  FilePtr file = FileWithChannels({"A", "B", "C"}, 1, 3);
  float* data_b = file->channels[1].data;
  Collection collection({2}, 4, 1);  // only channel C is analysed
  ASSERT_TRUE(Add_Channel(file.get(), &collection.c, "D", false));
  // The channel array may be replaced when it grows, but each record keeps its own sample buffer,
  // so the pointer must be unchanged.
  EXPECT_EQ(file->channels[1].data, data_b);
  EXPECT_FLOAT_EQ(file->channels[1].data[2], 2.0f);
  // One configuration is appended for the new channel alone. Channels A and B still have none, so
  // channel 3 sits at position 1.
  ASSERT_EQ(collection.c.number_of_configs, 2u);
  EXPECT_EQ(collection.c.configs[0].channel, 2u);
  EXPECT_EQ(collection.c.configs[0].number_of_types, 4u);
  EXPECT_EQ(collection.c.configs[1].channel, 3u);
  // The new configuration has no results set up yet; its request array is still null.
  EXPECT_EQ(collection.c.configs[1].requested, nullptr);
}

TEST(ChannelList, RemoveFirstOfThreeRenumbersConfigurations) {
  FilePtr file = FileWithChannels({"A", "B", "C"}, 1, 3);
  Collection collection({0, 1, 2}, 3, 1);
  // Removing channel 0 drops its configuration and lowers each higher channel index by one, so the
  // former 1 and 2 become 0 and 1.
  ASSERT_TRUE(Remove_Channel(file.get(), &collection.c, 0));
  ASSERT_EQ(file->number_of_channels, 2u);
  EXPECT_STREQ(file->channels[0].name, "B");
  EXPECT_STREQ(file->channels[1].name, "C");
  ASSERT_EQ(collection.c.number_of_configs, 2u);
  EXPECT_EQ(collection.c.configs[0].channel, 0u);
  EXPECT_EQ(collection.c.configs[1].channel, 1u);
  // Two channels are left, so index 2 is now one past the end.
  EXPECT_FALSE(Remove_Channel(file.get(), &collection.c, 2));
}

TEST(ChannelList, RemoveFindsTheConfigurationByChannelNotPosition) {
  FilePtr file = FileWithChannels({"A", "B", "C", "D"}, 1, 3);
  Collection collection({3, 1}, 2, 1);  // channels 0 and 2 are not analysed
  collection.c.configs[0].requested[1] = 3;
  ASSERT_TRUE(Remove_Channel(file.get(), &collection.c, 1));
  ASSERT_EQ(collection.c.number_of_configs, 1u);
  // Channel D was index 3 and moves to 2 when B goes, and its configuration follows.
  EXPECT_EQ(collection.c.configs[0].channel, 2u);
  EXPECT_EQ(collection.c.configs[0].requested[1], 3);  // channel D's settings survive
  EXPECT_STREQ(file->channels[2].name, "D");
  // Channel 0 has no configuration, so nothing may be dropped here. Treating the index as a
  // position would delete configs[0], which belongs to D; instead its channel index just falls
  // from 2 to 1.
  ASSERT_TRUE(Remove_Channel(file.get(), &collection.c, 0));
  EXPECT_EQ(collection.c.configs[0].channel, 1u);
  // Without a collection only the file's own list is changed. The last removal leaves a null
  // array, not an empty allocation.
  ASSERT_TRUE(Remove_Channel(file.get(), nullptr, 0));
  ASSERT_TRUE(Remove_Channel(file.get(), nullptr, 0));
  EXPECT_EQ(file->number_of_channels, 0u);
  EXPECT_EQ(file->channels, nullptr);
}

TEST(ChannelList, RenameRewritesOffsetAndSocReferences) {
  FilePtr file = FileWithChannels({"A", "P2", "P3"}, 1, 1);
  strcpy(file->channels[0].short_name, "A1");
  strcpy(file->channels[0].matlab_name, "A_m");
  strcpy(file->channels[1].offset_config.channel, "A");
  strcpy(file->channels[2].soc_config.channel, "A");
  strcpy(file->channels[2].offset_config.channel, "a");  // references compare exactly
  Rename_Channel(file.get(), 0, "B");
  EXPECT_STREQ(file->channels[0].name, "B");
  // The short and MATLAB names were derived from or chosen for the old name, so a rename clears
  // them and does not carry them over.
  EXPECT_STREQ(file->channels[0].short_name, "");
  EXPECT_STREQ(file->channels[0].matlab_name, "");
  EXPECT_STREQ(file->channels[1].offset_config.channel, "B");
  EXPECT_STREQ(file->channels[2].soc_config.channel, "B");
  EXPECT_STREQ(file->channels[2].offset_config.channel, "a");
  Rename_Channel(file.get(), 7, "X");  // bad index: nothing
  std::string long_name(100, 'n');
  Rename_Channel(file.get(), 1, long_name.c_str());
  // The name field holds 63 characters and a terminator, so the 100 given are cut without running
  // into the next field.
  EXPECT_EQ(strlen(file->channels[1].name), 63u);
}

TEST(ChannelList, FindIndexAndUnits) {
  FilePtr file = FileWithChannels({"Speed", "Cyl1"}, 1, 1);
  file->channels[0].abscissa.type = ABSCISSA_CYCLE;
  strcpy(file->channels[1].units, "bar");
  uint32_t index = 99;
  // Abscissa type 0 accepts a channel of any type, and the name matches whatever its case.
  EXPECT_EQ(Find_Channel_By_Name(file.get(), "CYL1", 0, &index), 1);
  EXPECT_EQ(index, 1u);
  EXPECT_EQ(Find_Channel_By_Name(file.get(), "speed", ABSCISSA_CRANKANGLE, &index), 0);
  // A miss also writes the index, here from 1 back to 0. Since 0 is a valid channel too, callers
  // must go by the return value.
  EXPECT_EQ(index, 0u);
  EXPECT_EQ(Find_Channel_By_Name(file.get(), "speed", ABSCISSA_CYCLE, &index), 1);
  // An empty name matches no channel.
  EXPECT_EQ(Find_Channel_By_Name(file.get(), "", 0, &index), 0);
  EXPECT_EQ(Get_Channel_Index(file.get(), &file->channels[1]), 1);
  ChannelData outside{};
  // A record that is not an element of the file's array has no index, which is reported as -1.
  EXPECT_EQ(Get_Channel_Index(file.get(), &outside), -1);
  char units[10] = {};
  EXPECT_TRUE(Get_Channel_Units(file.get(), "cyl1", units));
  EXPECT_STREQ(units, "bar");
  EXPECT_FALSE(Get_Channel_Units(file.get(), "nope", units));
}

TEST(ChannelList, ReallocateGivesFreshChannelsWithUnitSlope) {
  FilePtr file = FileWithChannels({"A"}, 2, 2);
  // Reallocate_Channels takes the number of records to make from this count, so it is set before
  // the call.
  file->number_of_channels = 3;
  free(file->channels[0].data);  // the count now exceeds the array: drop it by hand
  file->channels[0].data = nullptr;
  free(file->channels);
  file->channels = nullptr;
  ASSERT_TRUE(Reallocate_Channels(file.get()));
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(file->channels[i].slope, 1.0);
    EXPECT_EQ(file->channels[i].offset, 0.0);
    EXPECT_EQ(file->channels[i].data, nullptr);
    EXPECT_EQ(file->channels[i].soc_config.type, SOC_FIXED);
  }
  file->number_of_channels = 0;
  // With a count of zero there is nothing to allocate and the call fails.
  EXPECT_FALSE(Reallocate_Channels(file.get()));
  // Put back so that the count agrees with the three records in the array when the file is
  // destroyed.
  file->number_of_channels = 3;
}

TEST(Parameters, ValuesAreCopiedByWidthAndTextWithTerminator) {
  ChannelData channel;
  Initialise_Channel(&channel);
  const double d = 2.5;
  Add_Channel_Parameter(&channel, "ratio", "-", "a ratio", VALUE_DOUBLE, &d);
  Add_Channel_Parameter(&channel, "label", "", "a label", VALUE_TEXT, "abc");
  // Type 99 is not a known value type. The parameter is still added to the list, but with count 0
  // and no value.
  Add_Channel_Parameter(&channel, "none", "", "", 99, &d);
  std::string long_name(80, 'q');
  Add_Channel_Parameter(&channel, long_name.c_str(), "units too long", "", VALUE_INT8, "\x05");
  Parameter* p = channel.parameters;
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p->name, "ratio");
  EXPECT_STREQ(p->short_name, "ratio");
  EXPECT_EQ(p->count, 1u);
  EXPECT_EQ(*static_cast<double*>(p->value), 2.5);
  // The list keeps the order in which parameters were added, so following next from here visits
  // them as they appear above.
  EXPECT_EQ(p->id, 0u);
  p = p->next;
  // Text is stored with its terminator, which counts as an element: three letters and one zero
  // byte.
  EXPECT_EQ(p->count, 4u);
  EXPECT_STREQ(static_cast<char*>(p->value), "abc");
  p = p->next;
  EXPECT_EQ(p->count, 0u);
  EXPECT_EQ(p->value, nullptr);
  p = p->next;
  EXPECT_EQ(strlen(p->name), 63u);
  // Short names and units are cut to 9 characters, and names to 63.
  EXPECT_EQ(strlen(p->short_name), 9u);
  EXPECT_STREQ(p->units, "units too");
  EXPECT_EQ(*static_cast<int8_t*>(p->value), 5);
  EXPECT_EQ(p->next, nullptr);
  Free_ChannelData(&channel);
  EXPECT_EQ(channel.parameters, nullptr);
}

TEST(Cycles, GrowingKeepsEveryCycleAndZeroFillsTheNewOnes) {
  FilePtr file = FileWithChannels({"P1", "Speed", "Idle"}, 10, 4);
  ChannelData* cycle_channel = &file->channels[1];
  cycle_channel->abscissa.type = ABSCISSA_CYCLE;
  // A channel with a cycle abscissa stores one value per cycle, so its samples_per_cycle equals
  // the number of cycles and has to change with it. The 40-float buffer made by the helper is
  // therefore swapped for one of ten.
  cycle_channel->samples_per_cycle = 10;
  free(cycle_channel->data);
  cycle_channel->data = Filled(10, 0);
  file->channels[0].cycle_duration = Filled(10, 1);
  file->channels[2].selected = 0;  // holds data all the same
  Set_Number_Of_Cycles(file.get(), nullptr, 20);
  EXPECT_EQ(file->number_of_cycles, 20u);
  // Both crank-angle channels, including the deselected one, grow from 10 * 4 to 20 * 4 floats.
  // The first 40 must be the old samples and the rest zero.
  for (uint32_t i : {0u, 2u}) {
    const float* data = file->channels[i].data;
    for (uint32_t k = 0; k < 10; ++k) {
      for (uint32_t s = 0; s < 4; ++s) ASSERT_EQ(data[k * 4 + s], k * 100 + s);
    }
    for (uint32_t j = 40; j < 80; ++j) ASSERT_EQ(data[j], 0.0f);
  }
  EXPECT_EQ(cycle_channel->samples_per_cycle, 20u);
  EXPECT_EQ(cycle_channel->data[9], 9.0f);
  EXPECT_EQ(cycle_channel->data[19], 0.0f);
  // The durations were 1 to 10, one per cycle, and are resized along with the samples.
  EXPECT_EQ(file->channels[0].cycle_duration[9], 10.0f);
  EXPECT_EQ(file->channels[0].cycle_duration[19], 0.0f);

  Set_Number_Of_Cycles(file.get(), nullptr, 5);
  // Shrinking keeps the oldest cycles. This is sample 3 of cycle 4, the last float of the 5 * 4
  // that remain: 4 * 100 + 3.
  EXPECT_EQ(file->channels[0].data[4 * 4 + 3], 403.0f);
  EXPECT_EQ(cycle_channel->samples_per_cycle, 5u);
}

TEST(Cycles, ResultsFollowTheirOwnChannelsConfiguration) {
  FilePtr file = FileWithChannels({"P1", "P2"}, 10, 4);
  Collection collection({1}, 3, 10);  // channel 1 only: configs[0] is not channel 0's
  AnalysisConfig* config = &collection.c.configs[0];
  // The three results cover the cases a resize must tell apart: a trace stored for every cycle, a
  // trace holding one cycle, and a single value per cycle.
  ChannelData* trace = &config->results[0];  // kept for every cycle
  trace->abscissa.type = ABSCISSA_CRANKANGLE;
  trace->samples_per_cycle = 4;
  trace->data = Filled(40, 0);
  // State 3 marks a crank-angle result whose buffer covers all cycles, 10 * 4 floats here, so it
  // must grow to 80.
  config->requested[0] = 3;
  ChannelData* current = &config->results[1];  // state 1: one cycle only
  current->abscissa.type = ABSCISSA_CRANKANGLE;
  current->samples_per_cycle = 4;
  current->data = Filled(4, 0);
  config->requested[1] = 1;
  ChannelData* per_cycle = &config->results[2];
  per_cycle->abscissa.type = ABSCISSA_CYCLE;
  per_cycle->samples_per_cycle = 10;
  per_cycle->data = Filled(10, 0);
  // The same state 1 as above, yet this result has to grow, because its cycle abscissa makes the
  // buffer one value per cycle in any state tested here.
  config->requested[2] = 1;
  config->cycle_classification = static_cast<uint8_t*>(calloc(10, 1));
  config->cycle_classification[9] = 7;
  float* one_cycle = current->data;

  Set_Number_Of_Cycles(file.get(), &collection.c, 20);
  EXPECT_EQ(config->cycles, 20u);
  EXPECT_EQ(trace->data[39], 39.0f);
  EXPECT_EQ(trace->data[79], 0.0f);
  // Four floats hold one cycle however many the file has, so the buffer must not be replaced.
  EXPECT_EQ(current->data, one_cycle);
  EXPECT_EQ(per_cycle->samples_per_cycle, 20u);
  EXPECT_EQ(per_cycle->data[9], 9.0f);
  EXPECT_EQ(per_cycle->data[19], 0.0f);
  EXPECT_EQ(config->cycle_classification[9], 7);
  EXPECT_EQ(config->cycle_classification[19], 0);
}

TEST(Cycles, RotationPutsTheOldestCycleFirst) {
  ChannelData channel;
  Initialise_Channel(&channel);
  channel.abscissa.type = ABSCISSA_CYCLE;
  channel.data = Filled(5, 0);
  // The second argument is the index of the oldest cycle, where a ring buffer would be written
  // next. Starting at 3, the values 0 to 4 become 3, 4, 0, 1, 2.
  Rotate_Cycle_Buffer(&channel, 3, 5);
  EXPECT_EQ(std::vector<float>(channel.data, channel.data + 5), (std::vector<float>{3, 4, 0, 1, 2}));
  Rotate_Cycle_Buffer(&channel, 0, 5);
  // A start of 0 is already in order, and a start equal to the count is left alone as well.
  Rotate_Cycle_Buffer(&channel, 5, 5);
  EXPECT_EQ(std::vector<float>(channel.data, channel.data + 5), (std::vector<float>{3, 4, 0, 1, 2}));

  channel.abscissa.type = ABSCISSA_CRANKANGLE;
  free(channel.data);
  channel.samples_per_cycle = 2;
  channel.data = Filled(6, 0);
  channel.cycle_duration = Filled(3, 10);
  // Whole cycles move: with two samples each, starting at cycle 1 puts 2 to 5 ahead of 0 and 1.
  // The durations turn by the same step, so each stays with its cycle.
  Rotate_Cycle_Buffer(&channel, 1, 3);
  EXPECT_EQ(std::vector<float>(channel.data, channel.data + 6), (std::vector<float>{2, 3, 4, 5, 0, 1}));
  EXPECT_EQ(std::vector<float>(channel.cycle_duration, channel.cycle_duration + 3), (std::vector<float>{11, 12, 10}));
  Free_ChannelData(&channel);
}

TEST(Cycles, ResetZeroesLoadedChannelsAndRangesFollowTheData) {
  FilePtr file = FileWithChannels({"A", "B"}, 3, 2);
  Calculate_Data_Ranges(file.get(), nullptr);
  EXPECT_EQ(file->channels[0].min, 0.0f);
  // Three cycles of two samples end with cycle 2, sample 1, which is 201.
  EXPECT_EQ(file->channels[0].max, 201.0f);
  file->channels[1].loaded = 0;
  Reset_Channel_Buffers(file.get());
  // The range is computed again here, as the check is on the zeroed samples and not on the range
  // found before the reset.
  Calculate_Channel_Range(file.get(), 0);
  EXPECT_EQ(file->channels[0].max, 0.0f);
  // Channel B is marked as not loaded, so its buffer is skipped and keeps its last value.
  EXPECT_EQ(file->channels[1].data[5], 201.0f);
}

TEST(TimeResolution, OnlyWholeMultiplesAndDivisorsAreAccepted) {
  LogCapture log;
  FilePtr file = FileWithChannels({"T"}, 1, 1);
  Abscissa* a = &file->channels[0].abscissa;
  a->type = ABSCISSA_TIME;
  const uint32_t one = 1;
  uint32_t start = 0, res = 4, samples = 100;
  Set_Channel_Measurement_Tables(file.get(), 0, one, &start, &res, &samples);
  // A block's resolution counts steps of the file's time resolution, so its spacing is 4 * 1e-5 =
  // 4e-5. That is 4/3 steps of 3e-5, which cannot be stored as a whole number, and the change is
  // refused.
  EXPECT_FALSE(Set_Time_Resolution(file.get(), 3e-5));
  EXPECT_EQ(a->resolution[0], 4u);
  EXPECT_TRUE(Set_Time_Resolution(file.get(), 2e-5));
  // The product of the two is what stays constant: 2 * 2e-5 is still 4e-5.
  EXPECT_EQ(a->resolution[0], 2u);
  EXPECT_DOUBLE_EQ(file->time_resolution, 2e-5);
  EXPECT_TRUE(Set_Time_Resolution(file.get(), 2e-5));
  EXPECT_TRUE(Set_Time_Resolution(file.get(), 0.5e-5));
  // Quartering the step from 2e-5 to 0.5e-5 multiplies the count by four, from 2 to 8.
  EXPECT_EQ(a->resolution[0], 8u);
  // Decimal steps whose ratio is not exact in binary (0.3 / 0.1) are still whole multiples.
  file->time_resolution = 0.1;
  a->resolution[0] = 9;
  EXPECT_TRUE(Set_Time_Resolution(file.get(), 0.3));
  // The spacing is 9 * 0.1 = 0.9, or three steps of 0.3. The 0.6 tried next would need one and a
  // half.
  EXPECT_EQ(a->resolution[0], 3u);
  // A spacing that is not a whole number of the new steps is refused, nothing changes.
  EXPECT_FALSE(Set_Time_Resolution(file.get(), 0.6));
  EXPECT_EQ(a->resolution[0], 3u);
  EXPECT_DOUBLE_EQ(file->time_resolution, 0.3);
  EXPECT_FALSE(Set_Time_Resolution(file.get(), 0.0));
}

TEST(ChannelTypes, TableHasThirtySixRows) {
  // Valid ids run from 0 to 35, and the first one past the end gives null.
  EXPECT_EQ(Get_Channel_Type_Definition(36), nullptr);
  const ChannelTypeDefinition* cylpr = Get_Channel_Type_Definition(CHANNEL_CYLPR);
  EXPECT_STREQ(cylpr->name, "CYLPR");
  EXPECT_STREQ(cylpr->description, "Cylinder Pressure");
  EXPECT_STREQ(cylpr->units, "bar");
  EXPECT_EQ(cylpr->inputs, 3u);
  const ChannelTypeDefinition* last = Get_Channel_Type_Definition(CHANNEL_PHASE_CURRENT);
  EXPECT_EQ(last->id, 35u);
  EXPECT_EQ(last->min, -1000.0f);
  EXPECT_EQ(Get_Channel_Type_Definition(CHANNEL_TEMPERATURE)->abscissa_type, ABSCISSA_CYCLE);
  EXPECT_STREQ(Get_Channel_Type_Definition(CHANNEL_VOLUME)->units, "cm^3");
  // The table is looked up by position, so each row has to stand at the index given by its own id.
  for (uint32_t i = 0; i < kNumberOfChannelTypes; ++i) EXPECT_EQ(Get_Channel_Type_Definition(i)->id, i);
}

TEST(Text, BoundedCopyNeverSplitsAUtf8Character) {
  // Five bytes of text and the terminator.
  char field[6];
  Copy_Bounded_Text(field, sizeof field, "abcdefgh");
  EXPECT_STREQ(field, "abcde");
  Copy_Bounded_Text(field, sizeof field, "abcd\xc3\xa9");  // "abcdé": é would need bytes 4 and 5
  EXPECT_STREQ(field, "abcd");
  Copy_Bounded_Text(field, sizeof field, "ab\xe2\x82\xac!");  // "ab€!" fits exactly
  // Two letters and the three-byte character use up all five bytes, so only the exclamation mark
  // is dropped.
  EXPECT_STREQ(field, "ab\xe2\x82\xac");
  Copy_Bounded_Text(field, sizeof field, nullptr);
  EXPECT_STREQ(field, "");
}

TEST(Cycles, RangesOfKeptResultsFollowTheirRecords) {
  FilePtr file = FileWithChannels({"P1", "P2"}, 3, 2);
  Collection collection({1}, 2, 3);
  AnalysisConfig* config = &collection.c.configs[0];
  ChannelData* kept = &config->results[0];
  kept->abscissa.type = ABSCISSA_CRANKANGLE;
  kept->samples_per_cycle = 2;
  // Six floats, from -3 to 2, for three cycles of two samples; the range must cover all of them.
  kept->data = Filled(6, -3);
  config->requested[0] = 3;
  ChannelData* current = &config->results[1];  // state 2: range left alone
  current->samples_per_cycle = 2;
  current->data = Filled(2, 50);
  config->requested[1] = 2;
  Calculate_Data_Ranges(file.get(), &collection.c);
  EXPECT_EQ(kept->min, -3.0f);
  EXPECT_EQ(kept->max, 2.0f);
  // Still the initial 0 although the data start at 50, so the range was not computed for this
  // record.
  EXPECT_EQ(current->max, 0.0f);
  EXPECT_EQ(file->channels[1].max, 201.0f);
}
