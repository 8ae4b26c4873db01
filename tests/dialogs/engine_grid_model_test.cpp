// The engine dialog's content without a window: values by internal name with their marks, the
// rows that follow the number of cylinders, the checks of the read-back, Save, Delete and OK.
#include "dialogs/engine/engine_grid_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "analysis/engine_geometry.h"
#include "analysis/lookups.h"
#include "daq/setup_rules.h"
#include "diagram/data_source.h"
#include "tests/support/channel_fixtures.h"
#include "tests/support/log_capture.h"

using namespace kordal::dialogs;

namespace {

// Row 1-3-4-2 of the table: 4 cylinders.
int32_t FourCylinderRow() {
  for (uint32_t row = 0; row < kFiringOrders; ++row) {
    const FiringOrder& o = FiringOrderTable[row];
    if (o.cylinders == 4 && o.order[1] == 3 && o.order[2] == 4 && o.order[3] == 2) return static_cast<int32_t>(row);
  }
  return -1;
}

class EngineGridModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = CrankFile(1, 2);
    EngineData& e = file_->engine;
    e.number_of_cylinders = 4;
    e.number_of_strokes = 4;
    e.type = 1;
    e.piston_factor = 1.0f;
    e.volume_calculation = VOLUME_KORDAL;
    e.firing_order = static_cast<uint32_t>(FourCylinderRow());
    for (uint32_t n = 2; n < 4; ++n) e.pin_offset[n] = 0.5f * static_cast<float>(n);  // not the channels'

    file_->channels[0].cylinder = 1;
    file_->channels[1].cylinder = 2;
    Calculate_Engine_Geometry(&e);
    Calculate_Cylinder_Volumes(file_.get());
    source_.file = file_.get();
    source_.display_name = "Run 1";
    source_.saved = 1;
    model_ = std::make_unique<EngineGridModel>(&database_);
    model_->Build(&source_);
  }

  EngineData& engine() { return file_->engine; }

  std::vector<std::string> Texts(const EngineMessages& messages) {
    std::vector<std::string> texts;
    for (const EngineMessage& m : messages)
      texts.push_back(m.hasNumber ? m.text + " #" + std::to_string(m.number) : m.text);
    return texts;
  }

  // The boxes GetEngineFromGrid asks for after `edit`, and its result.
  std::pair<bool, std::vector<std::string>> Check(const std::function<void(EngineGridModel&)>& edit) {
    edit(*model_);
    EngineRecord out;
    EngineMessages messages;
    const bool valid = model_->GetEngineFromGrid(&out.data(), &messages);
    return {valid, Texts(messages)};
  }

  LogCapture log_;
  FilePtr file_;
  DataSource source_;
  EngineDatabase database_;
  std::unique_ptr<EngineGridModel> model_;
};

TEST_F(EngineGridModelTest, BuildShowsTheSourcesEngineByInternalNameWithoutMarks) {
  const EngineData& e = engine();
  const std::pair<const char*, double> expected[] = {
      {"Number Of Cylinders", 4},
      {"Bore", 86},
      {"Stroke", 86},
      {"Conrod Length", 143.5},
      {"Compression Ratio", 10},
      {"Engine Type", 1},
      {"Number Of Strokes", 4},
      {"Firing Order", FourCylinderRow() + 1},
      {"Piston Factor", 1},
      {"Volume Calculation", 1},
      {"Pin Offset.Cylinder 3", 1.0},
      {"Swept Volume", e.swept_volume * 0.001f},
      {"Engine Volume", 4 * e.swept_volume * 0.001f},
  };
  for (const auto& [name, value] : expected) {
    EXPECT_TRUE(model_->Has(name)) << name;
    EXPECT_DOUBLE_EQ(model_->Value(name), value) << name;
    EXPECT_TRUE(model_->Shown(name)) << name;
    EXPECT_FALSE(model_->Modified(name)) << name;
  }
  EXPECT_EQ(model_->CylinderRows(), 4u);
  EXPECT_FALSE(model_->Has("Pin Offset.Cylinder 5"));
  EXPECT_EQ(model_->NameText(), "");
  EXPECT_EQ(model_->NameIndex(), -1);
}

TEST_F(EngineGridModelTest, SixCylindersGiveSixRowsAndTheTenSixCylinderOrders) {
  engine().number_of_cylinders = 6;
  model_->Build(&source_);
  EXPECT_EQ(model_->CylinderRows(), 6u);
  EXPECT_TRUE(model_->Has("Pin Offset.Cylinder 6"));
  EXPECT_EQ(FiringOrderValues(6), (std::vector<int>{0, 11, 12, 13, 14, 15, 16, 17, 18, 19, 45}));
  EXPECT_FALSE(model_->Shown("Firing Order")) << "a 4-cylinder row is not among the 6-cylinder orders";
}

TEST_F(EngineGridModelTest, ButtonsFollowTheDatabaseAndTheCustomTable) {
  EXPECT_TRUE(model_->SaveEnabled());
  EXPECT_FALSE(model_->DeleteEnabled()) << "an empty database";
  EXPECT_FALSE(model_->ExportEnabled());
  EngineGridModel none(nullptr);
  none.Build(&source_);
  EXPECT_FALSE(none.SaveEnabled());
  EXPECT_FALSE(none.DeleteEnabled());
  ASSERT_EQ(database_.AddEngine(&engine()), 0);
  float angles[] = {-360, 0, 360}, volumes[] = {1, 2, 3};
  engine().custom_volume = {3, angles, volumes};
  model_->Build(&source_);
  engine().custom_volume = {0, nullptr, nullptr};
  EXPECT_TRUE(model_->DeleteEnabled());
  EXPECT_TRUE(model_->ExportEnabled());
  EXPECT_EQ(model_->WorkingEngine().custom_volume.number_of_points, 3u);
}

TEST_F(EngineGridModelTest, ChecksOfTheReadBack) {
  using Edit = std::function<void(EngineGridModel&)>;
  struct Case {
    const char* what;
    Edit edit;
    bool valid;
    std::vector<std::string> boxes;
  };
  const std::string pin = "Pin offset for cylinder %u is excessive";
  const Case cases[] = {
      {"pin offsets at the limits",
       [](EngineGridModel& m) {
         m.SetFromGrid("Pin Offset.Cylinder 1", 21);
         m.SetFromGrid("Pin Offset.Cylinder 2", -21);
       },
       true,
       {}},
      {"21.001 in row 3",
       [](EngineGridModel& m) { m.SetFromGrid("Pin Offset.Cylinder 3", 21.001); },
       false,
       {pin + " #3"}},
      {"several bad offsets, then nothing else",
       [](EngineGridModel& m) {
         m.SetFromGrid("Pin Offset.Cylinder 1", -30);
         m.SetFromGrid("Pin Offset.Cylinder 4", 22);
         m.SetFromGrid("Bore", 0);
       },
       false,
       {pin + " #1", pin + " #4"}},
      {"conrod exactly half the stroke",
       [](EngineGridModel& m) { m.SetFromGrid("Conrod Length", 43); },
       false,
       {"Conrod length cannot be less than half the stroke"}},
      {"four strokes: IVO 360 and EVC -360",
       [](EngineGridModel& m) {
         m.SetFromGrid("IVO", 360);
         m.SetFromGrid("EVC", -360);
       },
       true,
       {}},
      {"two strokes: IVO 200",
       [](EngineGridModel& m) {
         m.SetFromGrid("Number Of Strokes", 2);
         m.SetFromGrid("IVO", 200);
         m.SetFromGrid("IVC", 0);
         m.SetFromGrid("EVO", 0);
         m.SetFromGrid("EVC", 0);
       },
       false,
       {"IVO angle is invalid"}},
      {"three strokes, bore 0",
       [](EngineGridModel& m) {
         m.SetFromGrid("Number Of Strokes", 3);
         m.SetFromGrid("Bore", 0);
       },
       false,
       {"Number of engine strokes must be two or four"}},
      {"bore 0 and stroke 0",
       [](EngineGridModel& m) {
         m.SetFromGrid("Bore", 0);
         m.SetFromGrid("Stroke", 0);
       },
       false,
       {"Engine bore must be greater than zero"}},
      {"no cylinders",
       [](EngineGridModel& m) { m.SetFromGrid("Number Of Cylinders", 0); },
       false,
       {"You must select a valid number of cylinders"}},
      {"piston factor 11",
       [](EngineGridModel& m) { m.SetFromGrid("Piston Factor", 11); },
       false,
       {"Piston factor is invalid"}},
      {"TDC error 361", [](EngineGridModel& m) { m.SetFromGrid("TDC Error", 361); }, false, {"TDC error is invalid"}},
  };
  for (const Case& c : cases) {
    SetUp();
    const auto [valid, boxes] = Check(c.edit);
    EXPECT_EQ(valid, c.valid) << c.what;
    EXPECT_EQ(boxes, c.boxes) << c.what;
  }
}

TEST_F(EngineGridModelTest, ReadBackGivesTheEngineWithItsFiringOffsets) {
  EngineRecord out;
  EngineMessages messages;
  ASSERT_TRUE(model_->GetEngineFromGrid(&out.data(), &messages));
  const EngineData& e = out.data();
  EXPECT_FLOAT_EQ(e.bore, 86.0f);
  EXPECT_EQ(e.number_of_cylinders, 4u);
  EXPECT_EQ(static_cast<int32_t>(e.firing_order), FourCylinderRow());
  // 1-3-4-2 on four strokes: each cylinder 180 degrees after the one before it.
  const float offsets[] = {0, 540, 180, 360};
  for (uint32_t n = 0; n < 4; ++n) EXPECT_FLOAT_EQ(e.cylinder_tdc_offset[n], offsets[n]) << n;
  for (uint32_t n = 4; n < kMaxCylinders; ++n) EXPECT_EQ(e.pin_offset[n], 0.0f);
  EXPECT_EQ(e.swept_volume, 0.0f) << "derived values are cleared";
  EXPECT_EQ(e.custom_volume.number_of_points, 0u);

  model_->SetFromGrid("Firing Order", 0);  // "Custom"
  ASSERT_TRUE(model_->GetEngineFromGrid(&out.data(), &messages));
  EXPECT_EQ(static_cast<int32_t>(out.data().firing_order), -1);
  for (uint32_t n = 0; n < kMaxCylinders; ++n) EXPECT_EQ(out.data().cylinder_tdc_offset[n], 0.0f);
}

TEST_F(EngineGridModelTest, NamesAreCutTo17AndNonAsciiBecomesUnderscore) {
  const std::pair<std::string, std::string> cases[] = {
      {"A very long engine name", "A very long engin"},
      {"M\xC3\xB6tor \xE2\x82\xAC", "M_tor _"},
      {"V8", "V8"},
  };
  for (const auto& [typed, stored] : cases) {
    model_->SetNameText(typed);
    EngineRecord out;
    EngineMessages messages;
    ASSERT_TRUE(model_->GetEngineFromGrid(&out.data(), &messages));
    EXPECT_EQ(std::string(out.data().name), stored) << typed;
  }
}

TEST_F(EngineGridModelTest, SaveAppendsATypedNameThenReplacesIt) {
  model_->SetNameText("Test Engine");
  EngineMessages messages;
  model_->Save(&messages);
  EXPECT_TRUE(messages.empty());
  ASSERT_EQ(database_.GetCount(), 1u);
  EXPECT_EQ(model_->NameIndex(), 0);
  EXPECT_TRUE(model_->DeleteEnabled());
  model_->SetFromGrid("Bore", 90);
  model_->Save(&messages);
  ASSERT_EQ(database_.GetCount(), 1u) << "a second Save replaces";
  EngineRecord stored;
  ASSERT_TRUE(database_.GetEngine(&stored.data(), 0));
  EXPECT_FLOAT_EQ(stored.data().bore, 90.0f);
  EXPECT_STREQ(stored.data().name, "Test Engine");
  EXPECT_EQ(source_.saved, 1) << "Save never touches the data source";
  EXPECT_FLOAT_EQ(engine().bore, 86.0f);
}

TEST_F(EngineGridModelTest, AnInvalidSaveLogsAndLeavesTheDatabase) {
  model_->SetNameText("Broken");
  model_->SetFromGrid("Bore", 0);
  EngineMessages messages;
  model_->Save(&messages);
  EXPECT_EQ(Texts(messages), std::vector<std::string>{"Engine bore must be greater than zero"});
  EXPECT_EQ(database_.GetCount(), 0u);
  EXPECT_TRUE(log_.Contains("EditEngineDlg::OnSave: Could not retrieve engine data from GUI!"));
}

TEST_F(EngineGridModelTest, DeleteOfAStoredNameRemovesItOfATypedUnknownNameOnlyDisablesDelete) {
  EngineRecord other;
  Copy_Bounded_Text(other.data().name, sizeof other.data().name, "Other");
  ASSERT_EQ(database_.AddEngine(&other.data()), 0);
  model_->Build(&source_);
  ASSERT_TRUE(model_->DeleteEnabled());
  model_->SetNameText("Unknown");
  EngineMessages messages;
  model_->Delete(&messages);
  EXPECT_EQ(database_.GetCount(), 1u);
  EXPECT_FALSE(model_->DeleteEnabled());
  EXPECT_TRUE(messages.empty());

  model_->SetNameText("other");  // the list's rule ignores case
  ASSERT_EQ(model_->NameIndex(), 0);
  model_->Delete(&messages);
  EXPECT_EQ(database_.GetCount(), 0u);
  EXPECT_EQ(model_->NameText(), "other") << "the text stays";
  EXPECT_EQ(model_->NameIndex(), -1);
}

TEST_F(EngineGridModelTest, ChoosingADatabaseEngineShowsItWithMarksWhereItDiffers) {
  EngineRecord stored;
  Copy_EngineData(&engine(), &stored.data());
  Copy_Bounded_Text(stored.data().name, sizeof stored.data().name, "Six");
  stored.data().number_of_cylinders = 6;
  stored.data().bore = 95;
  stored.data().pin_offset[5] = 2.5f;
  ASSERT_EQ(database_.AddEngine(&stored.data()), 0);
  stored.data().number_of_cylinders = 4;
  Copy_Bounded_Text(stored.data().name, sizeof stored.data().name, "Four");
  ASSERT_EQ(database_.AddEngine(&stored.data()), 1);
  EngineMessages messages;
  model_->ChangeEngine(0, &messages);
  EXPECT_EQ(model_->NameText(), "Six");
  EXPECT_EQ(model_->CylinderRows(), 6u);
  EXPECT_DOUBLE_EQ(model_->Value("Pin Offset.Cylinder 6"), 2.5);
  EXPECT_TRUE(model_->Modified("Bore"));
  EXPECT_TRUE(model_->Modified("Number Of Cylinders"));
  EXPECT_FALSE(model_->Modified("Stroke"));
  EXPECT_DOUBLE_EQ(model_->Value("Swept Volume"), static_cast<float>(std::numbers::pi / 4 * 95 * 95 * 86 * 0.001f));
  model_->ChangeEngine(1, &messages);
  EXPECT_DOUBLE_EQ(model_->Value("Number Of Cylinders"), 4) << "the source's own count after another";
  EXPECT_EQ(model_->CylinderRows(), 4u);
  EXPECT_TRUE(messages.empty());
  model_->ChangeEngine(7, &messages);
  EXPECT_TRUE(log_.Contains("ChangeEngine() selection out of range (7)"));
}

TEST_F(EngineGridModelTest, FewerCylindersAndBackRestoreTheRowsValues) {
  model_->SetFromGrid("Pin Offset.Cylinder 3", 4.5);
  model_->SetFromGrid("Number Of Cylinders", 2);
  model_->Changed("Number Of Cylinders");
  EXPECT_EQ(model_->CylinderRows(), 2u);
  EXPECT_FALSE(model_->Has("Pin Offset.Cylinder 3"));
  EXPECT_DOUBLE_EQ(model_->Value("Firing Order"), FiringOrderValues(2)[1]) << "the first 2-cylinder order";
  model_->SetFromGrid("Number Of Cylinders", 4);
  model_->Changed("Number Of Cylinders");
  EXPECT_DOUBLE_EQ(model_->Value("Pin Offset.Cylinder 3"), 4.5);
  EXPECT_DOUBLE_EQ(model_->Value("Pin Offset.Cylinder 4"), 1.5);
  model_->SetFromGrid("Number Of Cylinders", 40);
  model_->Changed("Number Of Cylinders");
  EXPECT_EQ(model_->CylinderRows(), 16u);
}

TEST_F(EngineGridModelTest, VolumesFollowBoreStrokeAndRatioAndARatioOfOneShowsNone) {
  model_->SetFromGrid("Bore", 100);
  model_->SetFromGrid("Compression Ratio", 11);
  model_->Changed("Compression Ratio");
  const double swept = std::numbers::pi / 4 * 100 * 100 * 86;
  EXPECT_NEAR(model_->Value("Swept Volume"), swept * 0.001, 1e-3);
  EXPECT_NEAR(model_->Value("Engine Volume"), 4 * swept * 0.001, 4e-3);
  EXPECT_NEAR(model_->Value("Clearance Volume"), swept / 10 * 0.001, 1e-3);
  EXPECT_TRUE(model_->Modified("Swept Volume"));
  model_->SetFromGrid("Compression Ratio", 1);
  model_->Changed("Compression Ratio");
  EXPECT_FALSE(model_->Shown("Clearance Volume"));
  EXPECT_TRUE(model_->Shown("Swept Volume"));
}

TEST_F(EngineGridModelTest, OkWritesTheEngineGeometryAndVolumesAndMarksTheSourceUnsaved) {
  EngineMessages messages;
  ASSERT_TRUE(model_->Ok(&messages)) << "unchanged";
  EXPECT_EQ(source_.saved, 0);
  source_.saved = 1;
  model_->SetFromGrid("Stroke", 90);
  model_->SetFromGrid("Conrod Length", 150);
  ASSERT_TRUE(model_->Ok(&messages));
  const double swept = std::numbers::pi / 4 * 86 * 86 * 90, clearance = swept / 9;
  EXPECT_NEAR(engine().swept_volume, swept, swept * 1e-6);
  EXPECT_NEAR(engine().clearance_volume, clearance, clearance * 1e-6);
  for (uint32_t c = 0; c < 2; ++c) {
    const Abscissa& a = file_->channels[c].abscissa;
    ASSERT_NE(a.volume, nullptr);
    const uint32_t n = Get_Channel_Theta_End(file_.get(), c);
    const auto [low, high] = std::minmax_element(a.volume, a.volume + n);
    EXPECT_NEAR(*low, clearance, clearance * 1e-4) << c;
    EXPECT_NEAR(*high - *low, swept, swept * 1e-4) << c;
  }
  EXPECT_EQ(source_.saved, 0);
  EXPECT_TRUE(messages.empty());
}

TEST_F(EngineGridModelTest, OkWithoutTablePointsEmptiesTheSourcesTable) {
  EngineRecord with_table;
  float angles[] = {-360, 0, 360}, volumes[] = {1, 2, 3};
  with_table.data().custom_volume = {3, angles, volumes};
  Copy_Custom_Volume(&with_table.data(), &engine());
  with_table.data().custom_volume = {0, nullptr, nullptr};
  model_->Build(&source_);
  ASSERT_EQ(model_->WorkingEngine().custom_volume.number_of_points, 3u);
  EngineMessages messages;
  ASSERT_TRUE(model_->Ok(&messages));
  EXPECT_EQ(engine().custom_volume.number_of_points, 3u) << "the table the dialog holds goes with the engine";

  EngineGridModel fresh(&database_);
  Copy_Custom_Volume(&with_table.data(), &engine());  // empties the source's table
  fresh.Build(&source_);
  ASSERT_TRUE(fresh.Ok(&messages));
  EXPECT_EQ(engine().custom_volume.number_of_points, 0u);
  EXPECT_EQ(engine().custom_volume.angle, nullptr);
}

TEST_F(EngineGridModelTest, AnInvalidOkLeavesTheSource) {
  model_->SetFromGrid("Bore", 0);
  EngineMessages messages;
  EXPECT_FALSE(model_->Ok(&messages));
  EXPECT_EQ(source_.saved, 1);
  EXPECT_FLOAT_EQ(engine().bore, 86.0f);
}

TEST_F(EngineGridModelTest, AStrokeCodeTheListLacksIsShownEmptyAndKept) {
  engine().number_of_strokes = 3;
  model_->Build(&source_);
  EXPECT_FALSE(model_->Shown("Number Of Strokes"));
  EXPECT_DOUBLE_EQ(model_->Value("Number Of Strokes"), 3);
  EngineRecord out;
  EngineMessages messages;
  EXPECT_FALSE(model_->GetEngineFromGrid(&out.data(), &messages));
  EXPECT_EQ(Texts(messages), std::vector<std::string>{"Number of engine strokes must be two or four"});
}

TEST(EngineDialogSources, TheChoiceOffersOpenSourcesOtherThanTheAcquisitions) {
  FilePtr live(Create_FileData()), first(Create_FileData()), second(Create_FileData());
  DataSource acquisition, closed, a, b;
  acquisition.file = live.get();
  acquisition.acquisition = 1;
  a.file = first.get();
  b.file = second.get();
  acquisition.next = &closed;
  closed.next = &a;
  a.next = &b;
  EXPECT_EQ(ChoosableSources(&acquisition), (std::vector<DataSource*>{&a, &b}));
  DataSource outside;
  struct Case {
    DataSource* list;
    DataSource* given;
    DataSource* edited;
    bool fixed;
  };
  const Case cases[] = {
      {&acquisition, nullptr, &a, false},
      {&acquisition, &b, &b, true},
      {&acquisition, &acquisition, &acquisition, true},
      {&acquisition, &outside, &a, false},
      {nullptr, &outside, &outside, true},
      {nullptr, nullptr, nullptr, true},
      {&closed, nullptr, &a, false},
  };
  for (const Case& c : cases) {
    const SourcePick pick = PickSource(c.list, c.given);
    EXPECT_EQ(pick.source, c.edited);
    EXPECT_EQ(pick.fixed, c.fixed);
  }
  DataSource only_live = acquisition;
  only_live.next = nullptr;
  EXPECT_EQ(PickSource(&only_live, nullptr).source, nullptr) << "the live file is never offered";
}

}  // namespace
