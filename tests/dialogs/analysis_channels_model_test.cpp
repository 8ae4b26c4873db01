// The Configure Analysis Channels tree without a window: the request bytes it reads and
// writes, its check propagation and the memory it estimates for the live cycle ring.
#include "dialogs/analysis_channels_model.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/analysis_settings.h"
#include "analysis/analysis_types.h"
#include "analysis/filedata.h"
#include "daq/daq_structure.h"
#include "diagram/data_source.h"
#include "tests/daq/daq_fixture.h"

namespace {

using kordal::dialogs::AnalysisChannelsModel;
using kordal::dialogs::AnalysisItemKind;
using kordal::dialogs::CheckState;
using kordal::dialogs::FormatByteCount;

// A channel type, as opposed to the analysis types below. Find and Estimate take the channel type
// first and the analysis type second.
constexpr int32_t kCylinderPressure = 2;
// These numbers are registry indices and also the offsets of the types' bytes in
// analysis_selection. The first test checks them against the registered names.
constexpr uint32_t kMfb = 187;
constexpr uint32_t kFftKnockPressure = 170;
constexpr uint32_t kGrossImep = 56;
constexpr uint32_t kMaxPressureIvo = 107;

// A DAQStructure with request tables of `count` analysis bytes and six standard bytes.
class AnalysisChannelsModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The registry has to be filled first, since the table length on the next line is taken from
    // it.
    Initialise_Analysis_Types();
    Tables(Number_Of_Analysis_Types());
  }
  void TearDown() override { FreeDAQConfig(&daq_); }

  void Tables(uint32_t count) {
    // Frees the previous tables, so a test can call this again for another length. The pointers
    // must therefore be null or come from the malloc family. All choices start at 0.
    std::free(daq_.analysis_selection);
    std::free(daq_.standard_channels);
    daq_.analysis_selection = static_cast<uint8_t*>(std::calloc(count, 1));
    daq_.analysis_selection_count = count;
    daq_.standard_channels = static_cast<uint8_t*>(std::calloc(kStandardChannelCount, 1));
  }

  // The live side: one DAQ channel per entry of `types`, the first `live` of them with a
  // channel of `samples` samples per cycle in the live file; a ring of 1000 + 10 cycles.
  void Live(const std::vector<uint32_t>& types, uint32_t live, uint32_t samples) {
    // Appends to the DAQ channel list without emptying it, so a second call in the same test would
    // add to the first call's channels.
    for (uint32_t type : types) daq_test::Append(&daq_.daq_channels)->type = type;
    channels_.assign(live, ChannelData{});
    for (ChannelData& channel : channels_) channel.samples_per_cycle = samples;
    std::memset(&file_, 0, sizeof file_);
    // Points into the vector's storage, so channels_ must not be resized once this is set.
    file_.channels = channels_.data();
    file_.number_of_channels = live;
    collection_.configs = &config_;
    source_.file = &file_;
    source_.analysis = &collection_;
    // The estimates reach the live data from here: the source leads to the file with its samples
    // per cycle. These are all fixture members, so they outlive every model in a test.
    daq_.daq_source = &source_;
    daq_.cycles = 1000;
    daq_.buffer_cycles = 10;
  }

  // Gives the index of the first item with this label, or -1. The same index serves Items, Checks
  // and the memory column, so one lookup is enough for all three.
  int Labelled(const AnalysisChannelsModel& model, const std::string& label) const {
    for (size_t n = 0; n < model.Items().size(); ++n)
      if (model.Items()[n].label == label) return static_cast<int>(n);
    return -1;
  }

  DAQStructure daq_;
  std::vector<ChannelData> channels_;
  FileData file_;
  AnalysisConfig config_{};
  AnalysisCollection collection_{};
  DataSource source_;
};

TEST_F(AnalysisChannelsModelTest, TheRegistryNamesTheTypesTheTreeIsBuiltFrom) {
  EXPECT_EQ(Find_Analysis_Type("MFB"), kMfb);
  EXPECT_EQ(Find_Analysis_Type("FFT_KNOCK_PRESSURE"), kFftKnockPressure);
  EXPECT_EQ(Find_Analysis_Type("GROSS_IMEP"), kGrossImep);
  EXPECT_EQ(Find_Analysis_Type("MAX_PRESSURE_IVO"), kMaxPressureIvo);
  // The data type goes with the size of a result. In the estimates below, MFB takes 4 bytes per
  // sample, the knock pressure 2 bytes per sample and GROSS_IMEP 4 bytes per cycle.
  EXPECT_EQ(Get_Analysis_Type_Data_Type(kMfb), 1);
  EXPECT_EQ(Get_Analysis_Type_Data_Type(kFftKnockPressure), 6);
  EXPECT_EQ(Get_Analysis_Type_Data_Type(kGrossImep), 2);
}

TEST_F(AnalysisChannelsModelTest, CalculationBytesShowAsStatesAndOKWritesOnlyZeroOrThree) {
  struct Case {
    uint8_t stored;
    CheckState shown;
    uint8_t written;
  };
  // Read followed by Write does not always give the stored byte back: 1 and 2 show unchecked and
  // become 0, 4 becomes 3, and an undetermined 7 is written as 0.
  const Case cases[] = {{0, CheckState::kUnchecked, 0}, {1, CheckState::kUnchecked, 0},
                        {2, CheckState::kUnchecked, 0}, {3, CheckState::kChecked, 3},
                        {4, CheckState::kChecked, 3},   {7, CheckState::kUndetermined, 0}};
  for (const Case& c : cases) {
    // A new model for each case, so no check state is left over from the case before.
    AnalysisChannelsModel model;
    const int item = model.Find(kCylinderPressure, kGrossImep);
    ASSERT_GE(item, 0);
    daq_.analysis_selection[kGrossImep] = c.stored;
    model.Read(daq_);
    EXPECT_EQ(model.Checks().State(item), c.shown) << int(c.stored);
    model.Write(&daq_);
    EXPECT_EQ(daq_.analysis_selection[kGrossImep], c.written) << int(c.stored);
  }
}

TEST_F(AnalysisChannelsModelTest, StandardBytesShowAsStatesAndOKWritesThreeForChecked) {
  struct Case {
    uint8_t stored;
    CheckState shown;
    uint8_t written;
  };
  // The standard bytes follow other rules than the calculation bytes: 1 is undetermined here and 2
  // is checked, while both show unchecked there.
  const Case cases[] = {{0, CheckState::kUnchecked, 0},
                        {1, CheckState::kUndetermined, 0},
                        {2, CheckState::kChecked, 3},
                        {3, CheckState::kChecked, 3},
                        {9, CheckState::kChecked, 3}};
  for (const Case& c : cases) {
    AnalysisChannelsModel model;
    for (uint32_t n = 0; n < kStandardChannelCount; ++n) daq_.standard_channels[n] = c.stored;
    model.Read(daq_);
    for (uint32_t n = 0; n < kStandardChannelCount; ++n)
      EXPECT_EQ(model.Checks().State(model.StandardItem(n)), c.shown) << int(c.stored) << " channel " << n;
    model.Write(&daq_);
    for (uint32_t n = 0; n < kStandardChannelCount; ++n) EXPECT_EQ(daq_.standard_channels[n], c.written);
  }
}

TEST_F(AnalysisChannelsModelTest, OKClearsTheNineteenTypesWithoutAnItemAndKeepsPluginBytes) {
  const uint32_t builtin = Number_Of_Analysis_Types();
  ASSERT_EQ(builtin, kNumberOfBuiltinAnalysisTypes);
  Tables(builtin + 4);  // a table written while a plug-in of four types was loaded
  // Everything starts at 3, so a 0 found afterwards can only have been written by OK.
  std::memset(daq_.analysis_selection, 3, builtin + 4);
  AnalysisChannelsModel model;
  EXPECT_EQ(model.PluginNode(), -1) << "no plug-in loaded, no plug-in node";
  model.Read(daq_);
  model.Write(&daq_);
  const uint32_t without_item[] = {32,  33,  34,  54,  55,  81,  82,  165, 167, 169,
                                   171, 173, 177, 200, 201, 206, 207, 208, 209};
  for (uint32_t type : without_item) {
    EXPECT_EQ(model.Find(-1, static_cast<int32_t>(type)), -1);
    EXPECT_EQ(daq_.analysis_selection[type], 0) << Get_Analysis_Type_Name(type);
  }
  // These four bytes lie past the registered types and no item stands for them, so OK must leave
  // them as they were.
  for (uint32_t type = builtin; type < builtin + 4; ++type) EXPECT_EQ(daq_.analysis_selection[type], 3);
  // Every type with an item kept its choice.
  uint32_t kept = 0;
  // Adds one for each item whose byte is still 3. It counts items, not types, so a type with two
  // items, or an unlisted one with none, would throw off the sum below.
  for (const auto& item : model.Items())
    if (item.kind == AnalysisItemKind::kCalculation) kept += daq_.analysis_selection[item.analysis_type] == 3;
  EXPECT_EQ(kept + 19, builtin) << "each built-in type has one item or is one of the nineteen";
}

TEST_F(AnalysisChannelsModelTest, PluginTypesShowCheckedAndOKNeverSwitchesThem) {
  std::vector<AnalysisTypeDefinition> types(2);
  for (int i = 0; i < 2; ++i) {
    std::snprintf(types[i].name, sizeof types[i].name, "PLUGIN_%d", i);
    std::snprintf(types[i].short_name, sizeof types[i].short_name, "PLUG%d", i);
    std::snprintf(types[i].description, sizeof types[i].description, "Plug-in result %d", i);
    types[i].result_abscissa = 1;
    types[i].requirements[kCylinderPressure] = 1;
  }
  ASSERT_TRUE(Register_Plugin_Analysis_Types("plugin", "plugin.so", "test", 1, types.data(), 2, nullptr,
                                             kPluginInterfaceNumber));
  // The table made in SetUp ends with the built-in types. Without this call the next two lines
  // would write past its end.
  Tables(Number_Of_Analysis_Types());
  daq_.analysis_selection[kNumberOfBuiltinAnalysisTypes] = 0;
  daq_.analysis_selection[kNumberOfBuiltinAnalysisTypes + 1] = 3;
  // Built after the registration, because the plug-in node exists only if plug-in types are
  // registered at that point.
  AnalysisChannelsModel model;
  const int node = model.PluginNode();
  ASSERT_NE(node, -1);
  EXPECT_EQ(model.Items()[node].label, "Plugin Analysis");
  ASSERT_EQ(model.Checks().Children(node).size(), 2u);
  const int first = model.Checks().Children(node)[0];
  EXPECT_EQ(model.Items()[first].label, "PLUG0");
  EXPECT_EQ(model.Items()[first].description, "Plug-in result 0");
  // The image that ImageOfDataType gives for data type 1.
  EXPECT_EQ(model.Items()[first].image, 2);
  model.Read(daq_);
  // The stored byte is 0, yet the item shows checked: plug-in items do not reflect their bytes.
  EXPECT_EQ(model.Checks().State(first), CheckState::kChecked);
  // Tries both directions: the item stored as 3 is unchecked and the one stored as 0 is checked.
  // OK must still leave 0 and 3 in place.
  model.Toggle(model.Checks().Children(node)[1], CheckState::kUnchecked);
  model.Toggle(first, CheckState::kChecked);
  model.Write(&daq_);
  EXPECT_EQ(daq_.analysis_selection[kNumberOfBuiltinAnalysisTypes], 0);
  EXPECT_EQ(daq_.analysis_selection[kNumberOfBuiltinAnalysisTypes + 1], 3);
  // The registry is shared by the whole program, so it is set up again for the tests that follow.
  Initialise_Analysis_Types();
}

TEST_F(AnalysisChannelsModelTest, AShortTableIsWrittenOnlyWithinItsLength) {
  // 100 lies between the two types used here: GROSS_IMEP at 56 has a byte in the table, MFB at 187
  // has none.
  Tables(100);
  std::memset(daq_.analysis_selection, 3, 100);
  AnalysisChannelsModel model;
  model.Read(daq_);
  // Every byte present is 3, but a type beyond the table shows unchecked and its missing byte is
  // not read.
  EXPECT_EQ(model.Checks().State(model.Find(kCylinderPressure, kMfb)), CheckState::kUnchecked);
  model.Toggle(model.Find(kCylinderPressure, kMfb), CheckState::kChecked);
  model.Write(&daq_);  // AddressSanitizer catches a write past the 100 bytes
  EXPECT_EQ(daq_.analysis_selection[kGrossImep], 3);
}

TEST_F(AnalysisChannelsModelTest, CheckingBurnRatesChecksItsTwentyBurnAngles) {
  AnalysisChannelsModel model;
  const int rates = Labelled(model, "Burn Rates");
  const int angles = Labelled(model, "Burn Angles");
  ASSERT_GE(rates, 0);
  ASSERT_EQ(model.Checks().Parent(angles), rates);
  ASSERT_EQ(model.Checks().Children(angles).size(), 20u);
  // The check has to pass down two levels, from Burn Rates through Burn Angles to the twenty
  // items. Upwards it makes the root only undetermined, as other branches stay unchecked.
  model.Toggle(rates, CheckState::kChecked);
  for (int item : model.Checks().Children(angles)) EXPECT_EQ(model.Checks().State(item), CheckState::kChecked);
  EXPECT_EQ(model.Checks().State(angles), CheckState::kChecked);
  EXPECT_EQ(model.Checks().State(model.Root()), CheckState::kUndetermined);
  model.Write(&daq_);
  // The burn angles are the analysis types 1 to 20, so their bytes lie next to each other.
  for (uint32_t type = 1; type <= 20; ++type) EXPECT_EQ(daq_.analysis_selection[type], 3) << type;
  model.Toggle(angles, CheckState::kUnchecked);
  // Undetermined and not unchecked, because Burn Rates has other children that are still checked.
  EXPECT_EQ(model.Checks().State(rates), CheckState::kUndetermined);
}

TEST_F(AnalysisChannelsModelTest, OneManifoldItemMakesItsNodeUndeterminedAndCountsOnceInTheTotal) {
  Live({kCylinderPressure, 6, 7}, 3, 720);
  AnalysisChannelsModel model;
  const int node = Labelled(model, "Manifold Pressure");
  const int item = model.Find(6, kMaxPressureIvo);
  ASSERT_GE(item, 0);
  EXPECT_EQ(model.Checks().Children(node).size(), 4u);
  // One node can hold items of several channel types: this one belongs to type 7, the item toggled
  // below to type 6.
  EXPECT_EQ(model.Find(7, 121), model.Checks().Children(node)[2]);
  model.Toggle(item, CheckState::kChecked);
  EXPECT_EQ(model.Checks().State(node), CheckState::kUndetermined);
  EXPECT_EQ(model.Checks().State(model.Root()), CheckState::kUndetermined);
  const std::vector<std::string> memory = model.MemoryColumn(&daq_);
  const uint64_t bytes = AnalysisChannelsModel::Estimate(&daq_, 6, kMaxPressureIvo, CheckState::kChecked);
  EXPECT_GT(bytes, 0u);
  // Item, node and root show the same amount. Adding up both the node's total and its item's would
  // double the figure at the root.
  EXPECT_EQ(memory[item], FormatByteCount(bytes));
  EXPECT_EQ(memory[node], FormatByteCount(bytes));
  EXPECT_EQ(memory[model.Root()], FormatByteCount(bytes));
  EXPECT_EQ(memory[Labelled(model, "Cylinder Pressure")], "0 Bytes");
  EXPECT_EQ(memory[Labelled(model, "Pressure")], "") << "category nodes keep their column";
}

TEST_F(AnalysisChannelsModelTest, EstimatesOfOnePressureChannelOverTheRing) {
  Live({kCylinderPressure}, 1, 7200);
  struct Case {
    uint32_t type;
    CheckState state;
    uint64_t bytes;
    const char* shown;
  };
  // The ring holds 1000 + 10 = 1010 cycles. MFB takes 4 * 7200 * 1010 = 29088000 bytes, which is
  // 27.7 MB, and GROSS_IMEP 4 * 1010 = 4040. An undetermined calculation counts a single cycle: 4
  // * 7200 = 28800.
  const Case cases[] = {
      {kMfb, CheckState::kChecked, 4ull * 7200 * 1010, "27.7 MB"},
      {kFftKnockPressure, CheckState::kChecked, 2ull * 7200 * 1010, "13.9 MB"},
      {kGrossImep, CheckState::kChecked, 4040, "3.9 kB"},
      {kMfb, CheckState::kUndetermined, 28800, "28.1 kB"},
      {kMfb, CheckState::kUnchecked, 0, "0 Bytes"},
      {202, CheckState::kChecked, 0, "0 Bytes"},  // a histogram keeps no per-cycle trace
  };
  for (const Case& c : cases) {
    const uint64_t bytes = AnalysisChannelsModel::Estimate(&daq_, kCylinderPressure, c.type, c.state);
    EXPECT_EQ(bytes, c.bytes) << Get_Analysis_Type_Name(c.type);
    EXPECT_EQ(FormatByteCount(bytes), c.shown);
  }
}

TEST_F(AnalysisChannelsModelTest, StandardChannelEstimatesCountOnlyWhenChecked) {
  Live({kCylinderPressure}, 1, 7200);
  daq_.engine.number_of_strokes = 4;
  daq_.encoder_resolution = 360;
  // With channel type 19 the second argument is a standard channel and not an analysis type.
  // Channel 0 takes one 4-byte value per cycle, so 4 * 1010 = 4040.
  EXPECT_EQ(AnalysisChannelsModel::Estimate(&daq_, 19, 0, CheckState::kChecked), 4040u);
  // Unlike a calculation, which counts one cycle when undetermined, a standard channel then counts
  // nothing.
  EXPECT_EQ(AnalysisChannelsModel::Estimate(&daq_, 19, 0, CheckState::kUndetermined), 0u);
  // Four strokes are two revolutions, so a cycle has 2 * 360 = 720 samples of 4 bytes each.
  EXPECT_EQ(AnalysisChannelsModel::Estimate(&daq_, 19, 5, CheckState::kChecked), 4ull * 2 * 360 * 1010);
}

TEST_F(AnalysisChannelsModelTest, ADAQChannelWithoutALiveChannelCountsNothing) {
  // Two DAQ channels but only one in the live file. The second has no samples per cycle to look
  // up, so the estimate stays that of one channel.
  Live({kCylinderPressure, kCylinderPressure}, 1, 7200);
  EXPECT_EQ(AnalysisChannelsModel::Estimate(&daq_, kCylinderPressure, kMfb, CheckState::kChecked), 4ull * 7200 * 1010);
}

TEST_F(AnalysisChannelsModelTest, WithoutLiveDataEveryEstimateIsZero) {
  // The cycle count is set and every choice below is checked, so the zeros can only come from the
  // missing live source.
  daq_.cycles = 1000;
  for (uint32_t n = 0; n < Number_Of_Analysis_Types(); ++n) daq_.analysis_selection[n] = 3;
  for (uint32_t n = 0; n < kStandardChannelCount; ++n) daq_.standard_channels[n] = 3;
  AnalysisChannelsModel model;
  model.Read(daq_);
  const std::vector<std::string> memory = model.MemoryColumn(&daq_);
  for (size_t n = 0; n < memory.size(); ++n) {
    const AnalysisItemKind kind = model.Items()[n].kind;
    // Categories have an empty column, not "0 Bytes", so they are left out of the comparison.
    if (kind == AnalysisItemKind::kCategory || kind == AnalysisItemKind::kPluginNode) continue;
    EXPECT_EQ(memory[n], "0 Bytes") << model.Items()[n].label;
  }
  EXPECT_EQ(AnalysisChannelsModel::Estimate(nullptr, kCylinderPressure, kMfb, CheckState::kChecked), 0u);
}

TEST(FormatByteCount, UnitsChangeAtPowersOf1024) {
  // The unit is chosen before rounding, so 1048575 stays in kB and shows as 1024.0. GB is the
  // largest unit: 5 << 40 bytes show as 5120.0 GB.
  const std::pair<uint64_t, const char*> cases[] = {
      {0, "0 Bytes"},         {1, "1 Bytes"},      {1023, "1023 Bytes"},   {1024, "1.0 kB"},
      {1048575, "1024.0 kB"}, {1048576, "1.0 MB"}, {1073741824, "1.0 GB"}, {5ull << 40, "5120.0 GB"}};
  for (const auto& [bytes, text] : cases) EXPECT_EQ(FormatByteCount(bytes), text) << bytes;
}

TEST(ImageOfDataType, EachDataTypeHasItsIcon) {
  // Types 4 and 6 share image 11, and 0 and 5 share image 6, so an image does not identify its
  // data type.
  const std::pair<int32_t, int> cases[] = {{1, 2}, {2, 3}, {3, 0}, {4, 11}, {6, 11}, {7, 18}, {9, 19}, {0, 6}, {5, 6}};
  for (const auto& [type, image] : cases) EXPECT_EQ(kordal::dialogs::ImageOfDataType(type), image) << type;
}

}  // namespace
