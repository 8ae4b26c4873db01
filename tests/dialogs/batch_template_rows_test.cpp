// The Batch Template Manager's rows without its window: marks carried across refills, adding,
// renaming, editing and deleting templates, and a template's copy resolved against the live
// acquisition.
#include "dialogs/batch_template_rows.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "analysis/analysis_types.h"
#include "diagram/plot_list.h"
#include "tests/daq/daq_fixture.h"
#include "tests/dialogs/source_fixture.h"

namespace {

using kordal::dialogs::BatchTemplateRows;
using kordal::dialogs::ResolvedCopy;

class BatchTemplateRowsTest : public daq_test::DaqTest {
 protected:
  void TearDown() override {
    FreePlotListSet(&settings_);
    DaqTest::TearDown();
  }
  // A plot naming `channel` and the result `type`.
  static PlotData* Item(PlotData** list, const char* channel, const char* type) {
    PlotData* plot = AppendPlot(list);
    plot->y_axis = NewPlotAxis();
    std::snprintf(plot->y_axis->channel_name, sizeof plot->y_axis->channel_name, "%s", channel);
    std::snprintf(plot->y_axis->analysis_name, sizeof plot->y_axis->analysis_name, "%s", type);
    plot->y_axis->channel = 77;
    plot->y_axis->analysis_type = 77;
    return plot;
  }
  BatchTemplate* Template(const char* name, uint8_t mark = 0) {
    BatchTemplate** tail = &settings_.templates;
    while (*tail != nullptr) tail = &(*tail)->next;
    *tail = new BatchTemplate{name, nullptr, nullptr, mark};
    return *tail;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const BatchTemplate* t = settings_.templates; t != nullptr; t = t->next) names.push_back(t->name);
    return names;
  }
  BatchTemplateSet settings_;
};

TEST_F(BatchTemplateRowsTest, MarksCarryTheSelectionAcrossOneRefill) {
  Template("A", 1);
  Template("B", 1);
  Template("C");
  BatchTemplateRows rows(&settings_);
  BatchTemplateRows::Refill first = rows.TakeRefill();
  EXPECT_EQ(first.names, (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(first.selected, (std::vector<bool>{false, false, false})) << "construction clears the marks";
  EXPECT_EQ(rows.MarkSelected({false, true, true}).size(), 2u);
  EXPECT_EQ(rows.TakeRefill().selected, (std::vector<bool>{false, true, true}));
  EXPECT_EQ(rows.TakeRefill().selected, (std::vector<bool>{false, false, false})) << "a refill clears them";
  ASSERT_TRUE(rows.Rename(0, "Renamed"));
  EXPECT_FALSE(rows.Rename(3, "beyond"));
  const BatchTemplateRows::Refill renamed = rows.TakeRefill();
  EXPECT_EQ(renamed.names, (std::vector<std::string>{"Renamed", "B", "C"}));
  EXPECT_EQ(renamed.selected, (std::vector<bool>{true, false, false})) << "the renamed row stays selected";
}

TEST_F(BatchTemplateRowsTest, AddAppendsAndChoosesTheNewTemplateAndANameMayRepeat) {
  Template("A");
  BatchTemplateRows rows(&settings_);
  PlotData* plots = nullptr;
  Item(&plots, "CYL1", "GROSS_IMEP");
  ASSERT_NE(rows.Add("Cyl pressures", plots), nullptr);
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "Cyl pressures"}));
  EXPECT_EQ(settings_.text, "Cyl pressures");
  EXPECT_EQ(settings_.templates->next->plots, plots);
  rows.Add("Cyl pressures", nullptr);
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "Cyl pressures", "Cyl pressures"}));
  EXPECT_EQ(settings_.templates->next->next->plots, nullptr) << "a template without items";
}

TEST_F(BatchTemplateRowsTest, DeleteRemovesTheSelectedTemplatesAndAChosenNameThatNamedOne) {
  struct Case {
    std::vector<bool> selected;
    std::string chosen;
    std::vector<std::string> left;
    std::string chosen_after;
  };
  for (const Case& c : {Case{{false, true, false}, "B", {"A", "C"}, ""},
                        Case{{true, false, true}, "B", {"B"}, "B"},
                        Case{{false, false, false}, "A", {"A", "B", "C"}, "A"},
                        Case{{true, true, true}, "Cycle Stats", {}, "Cycle Stats"}}) {
    FreePlotListSet(&settings_);
    for (const char* name : {"A", "B", "C"}) Item(&Template(name)->plots, "CYL1", "GROSS_IMEP");
    settings_.text = c.chosen;
    BatchTemplateRows rows(&settings_);
    rows.Delete(c.selected);
    EXPECT_EQ(Names(), c.left);
    EXPECT_EQ(settings_.text, c.chosen_after);
  }
}

TEST_F(BatchTemplateRowsTest, AnEditedTemplateTakesTheNewItemsAndFreesTheOld) {
  BatchTemplate* t = Template("A");
  Item(&t->plots, "CYL1", "GROSS_IMEP");
  PlotData* edited = nullptr;
  Item(&edited, "CYL2", "GROSS_IMEP");
  BatchTemplateRows::ReplacePlots(t, edited);
  EXPECT_EQ(t->plots, edited);
  EXPECT_STREQ(t->plots->y_axis->channel_name, "CYL2");
}

TEST_F(BatchTemplateRowsTest, ACopyIsResolvedAgainstTheLiveAcquisition) {
  select_channels_test::SourceList sources;
  DataSource* live = sources.Add("Data Acquisition", 0,
                                 {{"CYL1", 1}, {"CYL1.GROSS_IMEP", 2}, {"CYL2.GROSS_IMEP", 2}, {"CYL3", 2}});
  daq().daq_source = live;
  daq().cycles = 250;
  PlotData* plots = nullptr;
  struct Case {
    const char* channel;
    const char* type;
    uint32_t channel_index;
    uint32_t analysis_type;
  };
  const uint32_t imep = Find_Analysis_Type("GROSS_IMEP");
  ASSERT_NE(imep, kAnalysisTypeNotFound);
  const Case cases[] = {
      {"CYL2.GROSS_IMEP", "GROSS_IMEP", 2, imep},
      {"CYL3", "GROSS_IMEP", 3, imep},
      {"CYL1", "GROSS_IMEP", 0, imep},  // CYL1 is no cycle channel
      {"MISSING", "NO_SUCH_RESULT", 0, kAnalysisTypeNotFound},
  };
  for (const Case& c : cases) Item(&plots, c.channel, c.type);
  PlotData* copy = ResolvedCopy(plots, &daq());
  const PlotData* plot = copy;
  for (const Case& c : cases) {
    ASSERT_NE(plot, nullptr);
    EXPECT_EQ(plot->data_source, live) << c.channel;
    EXPECT_EQ(plot->cycle_count, 250u) << c.channel;
    EXPECT_EQ(plot->y_axis->channel, c.channel_index) << c.channel;
    EXPECT_EQ(plot->y_axis->analysis_type, c.analysis_type) << c.channel;
    EXPECT_STREQ(plot->y_axis->channel_name, c.channel) << "the stored name stays";
    EXPECT_STREQ(plot->y_axis->analysis_name, c.type);
    plot = plot->next;
  }
  EXPECT_EQ(plots->y_axis->channel, 77u) << "the template itself is untouched";
  FreePlotList(&copy);

  PlotData* unresolved = ResolvedCopy(plots, nullptr);
  ASSERT_NE(unresolved, nullptr);
  EXPECT_EQ(unresolved->y_axis->channel, 77u) << "without an acquisition the copy stays as stored";
  FreePlotList(&unresolved);
  FreePlotList(&plots);
  daq().daq_source = nullptr;
}

}  // namespace
