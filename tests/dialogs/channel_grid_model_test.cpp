// The Edit Channel grid without a window: rows, limits, choice lists, visibility and the page
// updates that follow a type change.
#include "dialogs/channel_grid_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "analysis/analysis_types.h"
#include "analysis/filedata.h"
#include "tests/dialogs/channel_file_fixture.h"

using namespace kordal::dialogs;

namespace {

using channel_dialog_test::ChannelShape;

// Every test starts from a new four-cylinder, four-stroke file, so a test may change channel or
// engine fields freely. It makes those changes first and then builds the model, because the checks
// read what the grid took from the file when it was populated.
class ChannelGridModelTest : public channel_dialog_test::ChannelFileTest {
 protected:
  // The standard file: two pressures, a needle lift, two results and a time channel.
  void AddStandard() {
    // The order matters: tests address channels by index, CYLPR1 being 0, CYLPR2 1, NEEDLE1 2,
    // IMEP1 3, SPEED 4 and T1 5. The expected codes in the channel lists are these same indices,
    // so a channel inserted in the middle would shift them. New channels belong at the end, as the
    // camshaft test does with index 6.
    Add({{"CYLPR1", ABSCISSA_CRANKANGLE, CHANNEL_CYLPR},
         {"CYLPR2", ABSCISSA_CRANKANGLE, CHANNEL_CYLPR},
         {"NEEDLE1", ABSCISSA_CRANKANGLE, CHANNEL_NEEDLELIFT},
         {"IMEP1", ABSCISSA_CYCLE, CHANNEL_RESULTS},
         {"SPEED", ABSCISSA_CYCLE, CHANNEL_RESULTS},
         {"T1", ABSCISSA_TIME, CHANNEL_UNKNOWN}});
  }
  // Populates before returning, so fields of the file set after this call are not what the checks
  // on the model are about. The channel must already exist, since its address is taken by index.
  ChannelGridModel Model(uint32_t channel, ChannelGridFlags flags = {}) {
    ChannelGridModel model(file_.get(), &file_->channels[channel], flags);
    model.Populate();
    return model;
  }
};

// Keeps the list order, so a comparison checks the sequence as well as the content. The row must
// exist, because the result of Find is used directly.
std::vector<std::string> Labels(const ChannelGridModel& model, const std::string& name) {
  std::vector<std::string> labels;
  for (const GridChoice& choice : model.Find(name)->choices) labels.push_back(choice.label);
  return labels;
}

// A choice carries its own code, which need not equal its position in the list, so codes and
// labels are compared separately.
std::vector<int32_t> Codes(const ChannelGridModel& model, const std::string& name) {
  std::vector<int32_t> codes;
  for (const GridChoice& choice : model.Find(name)->choices) codes.push_back(choice.value);
  return codes;
}

// The visible rows of a category, without the category and its type row.
std::set<std::string> VisibleIn(const ChannelGridModel& model, const std::string& category, const std::string& type) {
  // A set drops the row order, so these checks say which rows show and not where they stand.
  std::set<std::string> visible;
  for (const GridRow& row : model.Rows())
    if (row.category == category && row.name != type && model.Visible(row.name)) visible.insert(row.name);
  return visible;
}

// The limits follow the length of the engine cycle, 180 degrees a stroke: four strokes give a TDC
// offset of 0 to 720 and windows of -360 to 360, two strokes give 0 to 360 and -180 to 180. The
// number of offset and combustion types depends on the channel type instead, so it stays at 8 and
// 8 for cylinder pressure whatever the strokes.
TEST_F(ChannelGridModelTest, AngleLimitsAndTypeListsFollowStrokesAndChannelType) {
  AddStandard();
  struct Case {
    uint32_t strokes;
    uint32_t channel;
    double tdcMax, window;
    size_t ocTypes, socTypes;
  };
  for (const Case& c : {Case{4, 0, 720, 360, 8, 8}, Case{2, 0, 360, 180, 8, 8}, Case{4, 2, 720, 360, 6, 7}}) {
    // Has to precede the call to Model, which works out the limits. The last case sets four
    // strokes again, so the models built after the loop see the usual engine.
    file_->engine.number_of_strokes = c.strokes;
    const ChannelGridModel model = Model(c.channel);
    const GridRow* tdc = model.Find("TDC Offset");
    EXPECT_EQ(tdc->minimum, 0);
    EXPECT_EQ(tdc->maximum, c.tdcMax);
    EXPECT_EQ(tdc->units, "deg");
    for (const char* name : {"OC Window Start", "OC Window Finish", "SOC Window Start", "SOC Window Finish"}) {
      EXPECT_EQ(model.Find(name)->minimum, -c.window) << name;
      EXPECT_EQ(model.Find(name)->maximum, c.window) << name;
    }
    EXPECT_EQ(model.Find("OC Type")->choices.size(), c.ocTypes) << c.channel;
    EXPECT_EQ(model.Find("SOC Type")->choices.size(), c.socTypes) << c.channel;
  }
  const ChannelGridModel needle = Model(2);
  const std::vector<std::string> soc = Labels(needle, "SOC Type");
  EXPECT_EQ(std::count(soc.begin(), soc.end(), "Positive Heat Release"), 0);
  // The list is not in numeric order: 6 follows 2. Needle lift loses exactly these two, the types
  // that show the polytropic index row, which takes its list from eight entries to six.
  EXPECT_EQ(Codes(Model(0), "OC Type"), (std::vector<int32_t>{0, 1, 2, 6, 3, 4, 5, 7}));
  EXPECT_EQ(Codes(needle, "OC Type"), (std::vector<int32_t>{0, 1, 3, 4, 5, 7}));
}

// A channel by cycle gets no offset, combustion, filter, digital or camshaft rows at all, which is
// stricter than having them hidden. Its parameters follow under their own heading row, numbered
// from zero.
TEST_F(ChannelGridModelTest, CycleChannelHoldsOnlyIdentityAndParameters) {
  AddStandard();
  const uint8_t yes = 1;
  Add_Channel_Parameter(&file_->channels[3], "Valid", "", "", 13, &yes);
  const ChannelGridModel model = Model(3);
  std::vector<std::string> names;
  for (const GridRow& row : model.Rows()) names.push_back(row.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Channel Name", "Channel Description", "Channel Units", "TDC Offset",
                                             "Cylinder", "Channel Type", "Parameters", "Parameter 0"}));
  // Results, and the other cycle types in code order.
  EXPECT_EQ(Codes(model, "Channel Type"), (std::vector<int32_t>{19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 30}));
}

TEST_F(ChannelGridModelTest, TimeChannelBuildsFiveCategoriesWithOffsetHidden) {
  AddStandard();
  struct Case {
    uint32_t type;
    std::vector<int32_t> types;
  };
  // The stored type decides what the list can offer on a time channel: an unknown type leaves the
  // single code 0, while a cylinder pressure type leaves the list empty.
  for (const Case& c : {Case{CHANNEL_UNKNOWN, {0}}, Case{CHANNEL_CYLPR, {}}}) {
    file_->channels[5].type = c.type;
    const ChannelGridModel model = Model(5);
    // Has asks whether the row was built and Visible whether it shows. Offset Correction must pass
    // the first check and fail the second, so later code can still find its rows.
    for (const char* category :
         {"Offset Correction", "Start of Combustion", "Filtering", "Digital Conversion", "Camshaft"})
      EXPECT_TRUE(model.Has(category)) << category;
    EXPECT_FALSE(model.Visible("Offset Correction"));
    EXPECT_FALSE(model.Visible("OC Type"));
    EXPECT_EQ(Codes(model, "Channel Type"), c.types);
  }
}

// The offset type picks which channels are offered: 7 lists the cycle channels 3 and 4, while 3
// and 5 list the crank-angle channels 0 to 2, the edited one included. The stored name is then
// looked up in that list only. CYLPR2 is therefore selected as code 1 under type 3 but gives -1
// under type 7, although the file contains it, just as the unknown name NOPE does.
TEST_F(ChannelGridModelTest, OffsetChannelListsByOffsetType) {
  AddStandard();
  struct Case {
    uint32_t ocType;
    const char* reference;
    std::vector<int32_t> codes;
    int32_t selected;
  };
  for (const Case& c : {Case{7, "SPEED", {3, 4}, 4}, Case{3, "CYLPR2", {0, 1, 2}, 1}, Case{5, "NOPE", {0, 1, 2}, -1},
                        Case{7, "CYLPR2", {3, 4}, -1}}) {
    file_->channels[0].offset_config.type = c.ocType;
    // The copy fills the rest of the 64 bytes with zeros, so nothing of the previous case's name
    // is left behind.
    std::strncpy(file_->channels[0].offset_config.channel, c.reference, 64);
    const ChannelGridModel model = Model(0);
    EXPECT_EQ(Codes(model, "OC Channel"), c.codes) << c.reference;
    EXPECT_EQ(model.Code("OC Channel"), c.selected) << c.reference;
    EXPECT_EQ(model.HasSelection("OC Channel"), c.selected >= 0);
  }
}

TEST_F(ChannelGridModelTest, CylinderAndTypeOutsideTheirListsShowNoSelection) {
  AddStandard();
  struct Case {
    uint32_t cylinder, type;
    bool cylinderShown, typeShown;
  };
  // Each case puts at most one of the two values outside its list, which shows that losing one
  // selection leaves the other alone. Cylinder 5 is one past the engine's four. 4000000000 is
  // above the int32_t range of the choice codes, and must end as no selection rather than as some
  // listed type.
  for (const Case& c : {Case{4, CHANNEL_CYLPR, true, true}, Case{5, CHANNEL_CYLPR, false, true},
                        Case{1, 36, true, false}, Case{1, 4000000000u, true, false}}) {
    file_->channels[0].cylinder = c.cylinder;
    file_->channels[0].type = c.type;
    const ChannelGridModel model = Model(0);
    EXPECT_EQ(model.HasSelection("Cylinder"), c.cylinderShown) << c.cylinder;
    EXPECT_EQ(model.HasSelection("Channel Type"), c.typeShown) << c.type;
  }
  EXPECT_EQ(Codes(Model(0), "Cylinder"), (std::vector<int32_t>{1, 2, 3, 4}));
}

TEST_F(ChannelGridModelTest, SOCChannelSeedAndTypeZero) {
  AddStandard();
  ChannelData& needle = file_->channels[2];
  // Lower case on purpose: the lookup ignores case, and the labels below carry the spelling of the
  // file, not of this reference.
  std::strcpy(needle.soc_config.channel, "cylpr1");
  // Type 5 names crank-angle channels with the short name; other types seed the name alone.
  needle.soc_config.type = 5;
  EXPECT_EQ(Labels(Model(2), "SOC Channel"), (std::vector<std::string>{"CYLPR1.SOC", "CYLPR2.SOC", "IMEP1", "SPEED"}));
  EXPECT_EQ(Model(2).SelectedLabel("SOC Channel"), "CYLPR1.SOC");
  // With type 1 the list holds just the referenced channel, so a name that the file does not have
  // leaves it empty.
  needle.soc_config.type = 1;
  EXPECT_EQ(Labels(Model(2), "SOC Channel"), (std::vector<std::string>{"CYLPR1"}));
  std::strcpy(needle.soc_config.channel, "missing");
  EXPECT_TRUE(Model(2).Find("SOC Channel")->choices.empty());

  // Type 0 has no entry in the list, so nothing is selected and every dependent row is hidden. The
  // type row itself stays visible, which leaves a way to choose a type.
  needle.soc_config.type = 0;
  const ChannelGridModel zero = Model(2);
  EXPECT_FALSE(zero.HasSelection("SOC Type"));
  EXPECT_TRUE(zero.Visible("SOC Type"));
  EXPECT_TRUE(VisibleIn(zero, "Start of Combustion", "SOC Type").empty());
}

TEST_F(ChannelGridModelTest, PageVisibilityByType) {
  AddStandard();
  const std::set<std::string> W = {"OC Window Start", "OC Window Finish"};
  struct OcCase {
    int32_t type;
    std::set<std::string> shown;
  };
  // One model runs through all the cases, so each setter has to hide the rows of the previous type
  // as well as show its own. Going from combustion type 4 to 5, for example, must remove the
  // window and align rows and keep the channel and invert rows.
  ChannelGridModel model = Model(0);
  for (const OcCase& c : {OcCase{0, {}}, OcCase{1, {"OC Value"}},
                          OcCase{2, {"OC Window Start", "OC Window Finish", "OC Polytropic Index", "OC Window"}},
                          OcCase{3, {"OC Channel", "OC Window Start", "OC Window Finish"}},
                          OcCase{4, {"OC Value", "OC Window Start", "OC Window Finish"}},
                          OcCase{5, {"OC Channel", "OC Window Start", "OC Window Finish"}},
                          OcCase{6, {"OC Window Start", "OC Window Finish", "OC Polytropic Index", "OC Window"}},
                          OcCase{7, {"OC Channel"}}, OcCase{8, {}}, OcCase{-1, {}}}) {
    model.SetOffsetType(c.type);
    std::set<std::string> shown = c.shown;
    // The truncate row shows for every offset type, even for codes such as 8 and -1 that have no
    // rows of their own, so it is added here and not repeated in each case.
    shown.insert("OC Truncate");
    EXPECT_EQ(VisibleIn(model, "Offset Correction", "OC Type"), shown) << c.type;
  }
  struct Case {
    int32_t type;
    std::set<std::string> shown;
  };
  for (const Case& c :
       {Case{1, {"SOC Value"}}, Case{2, {"SOC Window Start", "SOC Window Finish", "SOC Channel", "SOC Align"}},
        Case{3, {"SOC Window Start", "SOC Window Finish", "SOC Channel", "SOC Align"}},
        Case{4, {"SOC Window Start", "SOC Window Finish", "SOC Channel", "SOC Align", "SOC Invert"}},
        Case{5, {"SOC Channel", "SOC Invert"}}, Case{6, {}}, Case{7, {"SOC Window Start", "SOC Window Finish"}},
        Case{8, {"SOC Window Start", "SOC Window Finish"}}, Case{9, {}}, Case{0, {}}}) {
    model.SetSOCType(c.type);
    EXPECT_EQ(VisibleIn(model, "Start of Combustion", "SOC Type"), c.shown) << c.type;
  }
  const std::set<std::string> L = {"Filter Lower Frequency"}, U = {"Filter Upper Frequency"};
  const std::set<std::string> B = {"Filter Lower Frequency", "Filter Upper Frequency"};
  // Several of these codes, such as 8, 13, 14 and 15, are not offered in this channel's filter
  // list. The frequency rows still follow the code, so a stored value that cannot be selected
  // shows the right limits.
  for (const Case& c : {Case{0, {}}, Case{5, L}, Case{12, L}, Case{6, U}, Case{13, U}, Case{7, B}, Case{8, B},
                        Case{14, B}, Case{15, B}, Case{11, {}}, Case{9, {}}}) {
    model.SetFilterType(c.type);
    EXPECT_EQ(VisibleIn(model, "Filtering", "Filter Type"), c.shown) << c.type;
  }
  for (const Case& c :
       {Case{0, {}}, Case{1, {"Digitise Filter"}},
        Case{2, {"Digitise Latch High", "Digitise Latch Low", "Digitise Filter", "Digitise Invert"}}, Case{3, {}}}) {
    model.SetDigitiseType(c.type);
    // Reads each row's own hidden flag instead of asking Visible, so the check concerns just what
    // the digitise type does to the row.
    for (const GridRow& row : model.Rows()) {
      if (row.category != "Digital Conversion" || row.name == "Digitise Type") continue;
      EXPECT_EQ(!row.hidden, c.shown.count(row.name) == 1) << c.type << " " << row.name;
    }
  }
}

// The page is set from the stored code and not from the selected choice. Code 13 matches no entry,
// yet populating the grid still shows its upper frequency row.
TEST_F(ChannelGridModelTest, FilterTypeThirteenShowsNoSelectionAndOnlyUpperFrequency) {
  AddStandard();
  file_->channels[0].filter.type = 13;
  const ChannelGridModel model = Model(0);
  EXPECT_FALSE(model.HasSelection("Filter Type"));
  EXPECT_EQ(VisibleIn(model, "Filtering", "Filter Type"), std::set<std::string>{"Filter Upper Frequency"});
  EXPECT_EQ(Codes(model, "Filter Type"), (std::vector<int32_t>{0, 5, 6, 7, 11, 12}));
}

// The built-in requirement sets of the three categories, written out independently.
TEST_F(ChannelGridModelTest, ChannelTypeShowsCategoriesByTheAnalysisTheyNeed) {
  AddStandard();
  // The sets overlap only in part: type 2 shows offset and combustion but not digital conversion,
  // type 3 shows combustion and digital conversion, and type 1 shows none of the three.
  const std::set<int32_t> offset = {0, 2, 6, 7, 17};
  const std::set<int32_t> soc = {2, 3, 4, 8, 9, 10, 11, 13, 16, 18, 32};
  const std::set<int32_t> digital = {3, 4, 5, 8, 9, 10, 11, 13, 14, 15, 16, 31, 32};
  ChannelGridModel model = Model(0);
  // Runs past 32, the highest code in the sets, so codes that need no category are checked to hide
  // all three.
  for (int32_t type = 0; type < 38; ++type) {
    model.SetChannelType(type);
    EXPECT_EQ(model.Visible("Offset Correction"), offset.count(type) == 1) << type;
    EXPECT_EQ(model.Visible("Start of Combustion"), soc.count(type) == 1) << type;
    EXPECT_EQ(model.Visible("Digital Conversion"), digital.count(type) == 1) << type;
  }
}

// The chosen offset type is kept by code, not by position. Code 4 is sixth in the cylinder
// pressure list 0, 1, 2, 6, 3, 4, 5, 7 and fourth in the rebuilt list 0, 1, 3, 4, 5, 7, and must
// stay selected as Mean with its own rows showing.
TEST_F(ChannelGridModelTest, ChangingTheTypeRebuildsOffsetTypesAndKeepsTheChosenOne) {
  AddStandard();
  file_->channels[0].offset_config.type = 4;
  ChannelGridModel model = Model(0);
  // An edit takes two steps: SetFromGrid puts in the new value, and Changed then updates the rows
  // that depend on it. The checks on dependent rows come after both.
  model.SetFromGrid("Channel Type", CHANNEL_TIME);
  model.Changed("Channel Type");
  EXPECT_EQ(Codes(model, "OC Type"), (std::vector<int32_t>{0, 1, 3, 4, 5, 7}));
  EXPECT_EQ(model.SelectedLabel("OC Type"), "Mean");
  EXPECT_EQ(VisibleIn(model, "Offset Correction", "OC Type"),
            (std::set<std::string>{"OC Value", "OC Window Start", "OC Window Finish", "OC Truncate"}));
  model.SetFromGrid("Channel Type", CHANNEL_NEEDLELIFT);
  model.Changed("Channel Type");
  EXPECT_FALSE(model.Visible("Offset Correction"));
  EXPECT_TRUE(model.Visible("Start of Combustion"));
  EXPECT_TRUE(model.Visible("Digital Conversion"));
}

TEST_F(ChannelGridModelTest, CamshaftCategoryOnlyForCamshaftSensorWithEdgeCodes) {
  AddStandard();
  EXPECT_FALSE(Model(0).Visible("Camshaft"));
  ChannelData& cam = Add(ChannelShape{"CAM", ABSCISSA_CRANKANGLE, CHANNEL_CID});
  // Starts from Both so that the forced change to Falling further down can be seen.
  cam.camshaft.edge = CAM_EDGE_BOTH;
  ChannelGridModel model = Model(6);
  EXPECT_TRUE(model.Visible("Camshaft"));
  EXPECT_EQ(VisibleIn(model, "Camshaft", "Camshaft Type"),
            (std::set<std::string>{"Camshaft Reference Angle", "Camshaft Offset", "Camshaft Edge", "Camshaft Invert"}));
  EXPECT_EQ(Labels(model, "Camshaft Edge"), (std::vector<std::string>{"Falling", "Rising", "Both"}));
  EXPECT_EQ(Codes(model, "Camshaft Edge"), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(model.SelectedLabel("Camshaft Edge"), "Both");

  struct Case {
    int32_t type;
    double angle;
    bool marked;
  };
  // Types 7 and 6 bring fixed settings with them: a reference angle of -204 or 24, the falling
  // edge and no inversion. The three rows are marked as modified although only the type was
  // edited, while the offset keeps its value and stays unmarked.
  for (const Case& c : {Case{7, -204, true}, Case{6, 24, true}}) {
    // A new model for each case, so that marks left by the previous type cannot satisfy the
    // checks.
    ChannelGridModel strata = Model(6);
    strata.SetFromGrid("Camshaft Type", c.type);
    strata.Changed("Camshaft Type");
    EXPECT_EQ(strata.Number("Camshaft Reference Angle"), c.angle);
    EXPECT_EQ(strata.Code("Camshaft Edge"), CAM_EDGE_FALLING);
    EXPECT_EQ(strata.Number("Camshaft Invert"), 0);
    for (const char* name : {"Camshaft Reference Angle", "Camshaft Edge", "Camshaft Invert"})
      EXPECT_EQ(strata.Modified(name), c.marked) << name;
    EXPECT_FALSE(strata.Modified("Camshaft Offset"));
    // Another type afterwards leaves the forced values in place.
    strata.SetFromGrid("Camshaft Type", 1);
    strata.Changed("Camshaft Type");
    EXPECT_EQ(strata.Number("Camshaft Reference Angle"), c.angle);
  }
}

TEST_F(ChannelGridModelTest, ParameterTexts) {
  AddStandard();
  const uint8_t one = 1, byte = 200;
  const float half = 0.5f;
  const int64_t big = -1234567890123LL;
  const char text[4] = {'a', 'b', 'c', 'd'};  // no terminating zero: read within the count
  ChannelData& c = file_->channels[0];
  Add_Channel_Parameter(&c, "Flag", "", "", 13, &one);
  Add_Channel_Parameter(&c, "Empty", "", "", 2, nullptr);
  Add_Channel_Parameter(&c, "Odd", "", "", 13, &one);
  // Parameters are linked in the order they were added, so two steps from the head reach Odd. This
  // must come after Odd is added.
  c.parameters->next->next->value_type = 1;  // a stored value of a type code the list does not know
  // The same byte is read in two ways: type 6 takes it as unsigned and gives 200, type 7 as signed
  // and gives 200 - 256 = -56.
  Add_Channel_Parameter(&c, "Unsigned", "", "", 6, &byte);
  Add_Channel_Parameter(&c, "Signed", "", "", 7, &byte);
  Add_Channel_Parameter(&c, "Half", "bar", "", 2, &half);
  Add_Channel_Parameter(&c, "Big", "", "", 11, &big);
  const ChannelGridModel model = Model(0);
  const std::vector<std::string> expected = {"True", "Empty", "Unknown", "200", "-56", "0.5", "-1234567890123"};
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(model.Text("Parameter " + std::to_string(i)), expected[i]) << i;
  // A parameter row is found by its number, while the parameter's own name appears as the label.
  EXPECT_EQ(model.Find("Parameter 5")->units, "bar");
  EXPECT_EQ(model.Find("Parameter 5")->label, "Half");
  // The count is an upper bound: three of the four characters are read here, and in the next check
  // the terminating zero ends the text after two.
  EXPECT_EQ(ParameterText(12, text, 3), "abc");
  EXPECT_EQ(ParameterText(12, "xy", 3), "xy");
}

TEST_F(ChannelGridModelTest, FlagsHideIdentityAndProcessing) {
  AddStandard();
  struct Case {
    ChannelGridFlags flags;
    bool identity, processing, disabled;
  };
  // With the first two flags set, the identity rows are hidden and the cylinder and TDC offset are
  // disabled as well. The third flag also hides the processing categories. Needle lift is used
  // because its type shows Digital Conversion, so a hidden category can be put down to the flag.
  for (const Case& c : {Case{{false, false, false}, true, true, false}, Case{{true, true, false}, false, true, true},
                        Case{{true, true, true}, false, false, true}}) {
    const ChannelGridModel model = Model(2, c.flags);
    for (const char* name :
         {"Channel Name", "Channel Description", "Channel Units", "Cylinder", "TDC Offset", "Channel Type"})
      EXPECT_EQ(model.Visible(name), c.identity) << name;
    EXPECT_EQ(model.Visible("Filtering"), c.processing);
    EXPECT_EQ(model.Visible("Digital Conversion"), c.processing);
    EXPECT_EQ(model.Find("Cylinder")->disabled, c.disabled);
    EXPECT_EQ(model.Find("TDC Offset")->disabled, c.disabled);
  }
}

// Stored texts are read up to the width of their field, since a full field has no terminating
// zero: ten characters of units and 64 of the name come back whole. Typed text is held one shorter
// to leave room for the zero.
TEST_F(ChannelGridModelTest, UnitsPropagateAndTextsTakeTheFieldWidth) {
  AddStandard();
  ChannelData& c = file_->channels[0];
  std::memcpy(c.units, "0123456789", 10);  // fills the field: no terminating zero
  std::memset(c.name, 'N', sizeof c.name);
  ChannelGridModel model = Model(0);
  EXPECT_EQ(model.Text("Channel Units"), "0123456789");
  EXPECT_EQ(model.Text("Channel Name"), std::string(64, 'N'));
  EXPECT_EQ(model.Find("Channel Units")->maxLength, 9u) << "the stored text keeps its terminating zero";
  EXPECT_EQ(model.Find("OC Value")->units, "0123456789");
  model.SetTextFromGrid("Channel Units", "kPa");
  model.Changed("Channel Units");
  // These rows hold values in the channel's own units, so a change of units has to reach each of
  // them.
  for (const char* name : {"OC Value", "Digitise Latch High", "Digitise Latch Low"})
    EXPECT_EQ(model.Find(name)->units, "kPa") << name;
  // Eleven characters are cut to nine as they are set, without a call to Changed.
  model.SetTextFromGrid("Channel Units", "12345678901");
  EXPECT_EQ(model.Text("Channel Units"), "123456789");
}

TEST_F(ChannelGridModelTest, SOCEdgeListNamesTheEditedChannelAsTyped) {
  AddStandard();
  ChannelGridModel model = Model(0);
  // The list takes the edited channel's name from the grid, so P1 replaces CYLPR1 before anything
  // is saved. The codes remain the channel indices.
  model.SetTextFromGrid("Channel Name", "P1");
  model.SetFromGrid("SOC Type", 2);
  model.Changed("SOC Type");
  EXPECT_EQ(Labels(model, "SOC Channel"), (std::vector<std::string>{"P1", "CYLPR2", "NEEDLE1"}));
  EXPECT_EQ(Codes(model, "SOC Channel"), (std::vector<int32_t>{0, 1, 2}));

  // A channel that is not in the file is appended with the channel count as its code.
  ChannelData outside{};
  std::strcpy(outside.name, "TEMP");
  outside.abscissa.type = ABSCISSA_CRANKANGLE;
  outside.type = CHANNEL_CYLPR;
  outside.soc_config.type = 3;
  ChannelGridModel temporary(file_.get(), &outside, {true, true, false});
  temporary.Populate();
  EXPECT_EQ(Labels(temporary, "SOC Channel"), (std::vector<std::string>{"CYLPR1", "CYLPR2", "NEEDLE1", "TEMP"}));
  // The six channels of the file own codes 0 to 5 even though only three of them are listed, so 6
  // is the first free code and cannot be mistaken for one of them.
  EXPECT_EQ(Codes(temporary, "SOC Channel").back(), 6);
}

// Populating without a channel is allowed and leaves the grid empty, even when there is a file.
TEST_F(ChannelGridModelTest, NoChannelNoRows) {
  ChannelGridModel model(file_.get(), nullptr, {});
  model.Populate();
  EXPECT_TRUE(model.Rows().empty());
}

}  // namespace
