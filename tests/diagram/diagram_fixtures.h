#pragma once
// Small data sources and a stand-in calculation kind for the plot-list tests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "analysis/analysis_settings.h"
#include "analysis/filedata.h"
#include "diagram/calculation.h"
#include "diagram/plot_list.h"
#include "util/binary_records.h"

namespace diagram_test {

// A data file of three channels: two crank-angle pressures and one cycle-based speed
// channel holding 12 cycles, in a file of 20 cycles; channel 0 is analysed with a
// classification byte per cycle.
class SourceFixture {
 public:
  explicit SourceFixture(const std::string& name = "run.dat", uint32_t id = 0x1234u) {
    file_ = Create_FileData();
    Add_Channel(file_, nullptr, "PCYL1", false);
    Add_Channel(file_, nullptr, "PCYL2", false);
    Add_Channel(file_, nullptr, "SPEED", false);
    file_->channels[2].abscissa.type = ABSCISSA_CYCLE;
    file_->channels[2].samples_per_cycle = 12;
    file_->number_of_cycles = 20;
    for (uint32_t i = 0; i < 20; ++i) classes_[i] = static_cast<uint8_t>(i % 8);
    config_.channel = 0;
    config_.cycles = 20;
    config_.cycle_classification = classes_;
    analysis_.configs = &config_;
    analysis_.number_of_configs = 1;
    source.file = file_;
    source.analysis = &analysis_;
    source.file_name = name;
    source.display_name = name;
    source.unique_id = id;
  }
  ~SourceFixture() {
    Release_FileData(file_);
    Free_Buffer(&file_);
  }
  SourceFixture(const SourceFixture&) = delete;
  SourceFixture& operator=(const SourceFixture&) = delete;

  const uint8_t* classes() const { return classes_; }

  DataSource source;

 private:
  FileData* file_ = nullptr;
  uint8_t classes_[20] = {};
  AnalysisConfig config_{};
  AnalysisCollection analysis_{};
};

// An axis on a named channel of a source.
inline PlotAxis* MakeAxis(uint32_t source_type, uint32_t channel, const char* channel_name, uint32_t abscissa) {
  PlotAxis* axis = NewPlotAxis();
  axis->data_source_type = source_type;
  axis->channel = channel;
  Copy_Bounded_Text(axis->channel_name, sizeof axis->channel_name, channel_name);
  axis->abscissa_kind = abscissa;
  return axis;
}

// Stands in for the formula channels: stores its formula from version 123 on, the way
// their record does, and counts the objects alive.
class FakeFormula : public KordalRTCalculation {
 public:
  FakeFormula(PlotData* plot, PlotAxis* axis, std::string text, bool is_valid = true)
      : KordalRTCalculation(plot, axis, "", "", ""), formula(std::move(text)) {
    valid = is_valid ? 1 : 0;
    ++alive;
  }
  ~FakeFormula() override { --alive; }
  bool IsValid() const override { return valid != 0; }
  std::string GetTypeName() const override { return "CustomFunction"; }
  bool Save(FILE* file, int version) const override { return version >= 123 && WriteFileString(formula, file) != 0; }
  bool Load(FILE* file, int version) override { return version >= 123 && ReadFileString(&formula, file) == 1; }

  std::string formula;
  static inline int alive = 0;
};

// Registers FakeFormula as "CustomFunction" for the life of a test.
class FormulaKindTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kordal::diagram::CalculationKind kind;
    kind.copy = [](PlotData* plot, PlotAxis* axis, const KordalRTCalculation& other) {
      return std::make_unique<FakeFormula>(plot, axis, static_cast<const FakeFormula&>(other).formula);
    };
    kind.create = [](PlotData* plot, PlotAxis* axis) { return std::make_unique<FakeFormula>(plot, axis, "y"); };
    ASSERT_TRUE(kordal::diagram::RegisterCalculationKind("CustomFunction", kind));
    FakeFormula::alive = 0;
  }
  void TearDown() override {
    kordal::diagram::UnregisterCalculationKind("CustomFunction");
    EXPECT_EQ(FakeFormula::alive, 0) << "a calculation leaked or was freed twice";
  }
};

}  // namespace diagram_test
