// The low-speed logging dialog without its window: columns made from chosen plots, deletion,
// the moves of a marked block, the log rate's units, the folder the registry keeps and the
// list's keys.
#include "dialogs/ls_log_model.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "diagram/plot_list.h"
#include "tests/daq/daq_fixture.h"

namespace {

using namespace kordal::dialogs;

// Turns chosen plots into log columns and then reorders, deletes and reads them back. Plot()
// builds entries in plots_, AppendLogColumns adds a column for each to the set-up's
// ls_log_channels, and Names() and Marks() read that list in its current order through LogColumns.
// The fixture owns plots_ and frees it itself, while the columns belong to the set-up. Moves and
// deletions take one flag per row, by position at the time of the call.
class LSLogModel : public daq_test::DaqTest {
 protected:
  void TearDown() override {
    FreePlotList(&plots_);
    DaqTest::TearDown();
  }
  // A chosen plot of `kind` on channel `name`.
  PlotData* Plot(const char* name, uint32_t kind, int32_t statistic = -1) {
    // The plot joins plots_, which owns it, so the returned pointer is good only until the next
    // FreePlotList.
    PlotData* plot = AppendPlot(&plots_);
    plot->y_axis = NewPlotAxis();
    plot->y_axis->name = name;
    plot->y_axis->units = "bar";
    plot->y_axis->description = std::string("the ") + name;
    plot->y_axis->data_source_type = kind;
    plot->y_axis->channel = 3;
    std::snprintf(plot->y_axis->channel_name, sizeof plot->y_axis->channel_name, "%s", "CYL1");
    plot->y_axis->analysis_type = 17;
    std::snprintf(plot->y_axis->analysis_name, sizeof plot->y_axis->analysis_name, "%s", "GROSS_IMEP");
    plot->y_axis->icon = 5;
    plot->statistic = statistic;
    return plot;
  }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const LSLogChannel* column : LogColumns(daq())) names.push_back(column->name);
    return names;
  }
  std::vector<int> Marks() {
    std::vector<int> marks;
    for (const LSLogChannel* column : LogColumns(daq())) marks.push_back(column->selected);
    return marks;
  }
  void AddColumns(std::initializer_list<const char*> names) {
    // The previous plots must go first, or they would be appended again: {"A", "B"} and then {"C"}
    // would give A, B, A, B, C. Columns already made keep their own names, so freeing their plots
    // does not affect them.
    FreePlotList(&plots_);
    for (const char* name : names) Plot(name, PLOT_DATA);
    AppendLogColumns(daq(), plots_);
  }
  PlotData* plots_ = nullptr;
};

TEST_F(LSLogModel, AColumnTakesThePlotsAxisAndItsLayoutByKind) {
  struct Case {
    uint32_t kind;
    uint32_t layout;
  };
  // Only a parameter gets layout 2; the other four kinds get 3.
  for (const Case& c : {Case{PLOT_DATA, 3}, Case{PLOT_ANALYSIS, 3}, Case{PLOT_ABSCISSA, 3}, Case{PLOT_PARAMETER, 2},
                        Case{PLOT_CALCULATION, 3}}) {
    const PlotData* plot = Plot("IMEP", c.kind, 22);
    // NewLogColumn only builds the column and does not link it into the set-up, so the caller owns
    // it and the loop deletes it.
    LSLogChannel* column = NewLogColumn(*plot);
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column->name, "IMEP");
    EXPECT_EQ(column->units, "bar");
    EXPECT_EQ(column->description, "the IMEP");
    EXPECT_EQ(column->source_kind, c.kind);
    EXPECT_EQ(column->source_channel_index, 3u);
    EXPECT_STREQ(column->source_channel_name, "CYL1");
    EXPECT_EQ(column->type_index, 17u);
    EXPECT_STREQ(column->type_name, "GROSS_IMEP");
    EXPECT_EQ(column->statistic, 22);
    EXPECT_EQ(column->value_form, c.layout) << c.kind;
    EXPECT_EQ(column->data_type, 2u) << "a 32-bit float";
    EXPECT_EQ(column->icon, 5u);
    EXPECT_EQ(column->selected, 0);
    EXPECT_EQ(column->next, nullptr);
    delete column;
  }
  PlotData bare;
  EXPECT_EQ(NewLogColumn(bare), nullptr) << "no Y axis, no column";
}

TEST_F(LSLogModel, ChosenPlotsAreAppendedInOrderAndASignalTwiceGivesTwoColumns) {
  AddColumns({"A", "B"});
  AddColumns({"C", "D", "E"});
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "C", "D", "E"}));
  // Nothing filters out duplicates, so a second "A" becomes a sixth column at the end.
  AddColumns({"A"});
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "C", "D", "E", "A"}));
  // A null plot list is valid input: nothing is appended and 0 is returned.
  EXPECT_EQ(AppendLogColumns(daq(), nullptr), 0);
}

TEST_F(LSLogModel, AMarkedBlockMovesOnePlaceAndStopsAtTheEnds) {
  struct Case {
    std::vector<bool> selected;
    bool up;
    std::vector<std::string> order;
  };
  // In the first row B swaps with A and D with C, giving B A D C E. In the third, A is already at
  // the top, so B, marked right below it, must stay too; swapping the two would reorder the block.
  for (const Case& c : {
           Case{{false, true, false, true, false}, true, {"B", "A", "D", "C", "E"}},
           Case{{false, true, false, true, false}, false, {"A", "C", "B", "E", "D"}},
           Case{{true, true, false, false, false}, true, {"A", "B", "C", "D", "E"}},
           Case{{false, false, false, false, true}, false, {"A", "B", "C", "D", "E"}},
           Case{{true, false, false, false, false}, false, {"B", "A", "C", "D", "E"}},
           Case{{false, false, false, false, false}, true, {"A", "B", "C", "D", "E"}},
       }) {
    // AddColumns appends, so without this the five columns of the previous case would stay in
    // front of the new ones.
    kordal::daq::FreeLSLogChannelList(&daq().ls_log_channels);
    AddColumns({"A", "B", "C", "D", "E"});
    MoveSelectedColumns(daq(), c.selected, c.up);
    EXPECT_EQ(Names(), c.order);
    // The marks follow their columns.
    std::vector<int> expected;
    // A name's letter gives its original row, so the flag is found wherever the column ended up.
    // For the first case, B A D C E expects the marks 1 0 1 0 0. New columns start unmarked, so
    // these marks were set by the move itself.
    for (const std::string& name : c.order) expected.push_back(c.selected[name[0] - 'A'] ? 1 : 0);
    EXPECT_EQ(Marks(), expected);
  }
}

TEST_F(LSLogModel, DeleteRemovesExactlyTheSelectedRows) {
  AddColumns({"A", "B", "C", "D", "E"});
  DeleteSelectedColumns(daq(), {false, false, false, false, false});
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "C", "D", "E"}));
  // Flags refer to rows, not names: the first and last go, leaving B, C, D. The next call
  // therefore passes three flags.
  DeleteSelectedColumns(daq(), {true, false, false, false, true});
  EXPECT_EQ(Names(), (std::vector<std::string>{"B", "C", "D"}));
  DeleteSelectedColumns(daq(), {true, true, true});
  EXPECT_TRUE(Names().empty());
  // Removing the last column must also reset the list head to null, or it would point to a freed
  // column.
  EXPECT_EQ(daq().ls_log_channels, nullptr);
}

TEST(LSLogModelTexts, RateUnitsFoldersAndKeys) {
  // The index is the rate type. Types 0 and 6 have no unit, and 9, beyond the table, gives an
  // empty text as well.
  const char* units[] = {"", "ms", "s", "min", "hr", "cycles", ""};
  for (uint32_t type = 0; type <= 6; ++type) EXPECT_STREQ(LogRateUnits(type), units[type]) << type;
  EXPECT_STREQ(LogRateUnits(9), "");
  EXPECT_EQ(FolderOfFile("/home/u/Documents/KordalRT/Recordings/log_001.csv"), "/home/u/Documents/KordalRT/Recordings");
  EXPECT_EQ(FolderOfFile("log_001.csv"), "");
  EXPECT_EQ(FolderOfFile(""), "");
  // A file directly under the root keeps "/" as its folder, which sets it apart from a bare file
  // name, whose folder is empty.
  EXPECT_EQ(FolderOfFile("/log.csv"), "/");
  struct Key {
    bool focused;
    LogListKey key;
    bool ctrl, alt;
    LogListAction action;
  };
  // A key acts only while the list has the focus: A needs Ctrl, the arrows need Alt, and Delete
  // works alone. The last three rows repeat working combinations without focus, and each is passed
  // on.
  for (const Key& k : {
           Key{true, LogListKey::kA, true, false, LogListAction::kSelectAll},
           Key{true, LogListKey::kA, false, false, LogListAction::kPass},
           Key{true, LogListKey::kDelete, false, false, LogListAction::kDelete},
           Key{true, LogListKey::kUp, false, true, LogListAction::kMoveUp},
           Key{true, LogListKey::kDown, false, true, LogListAction::kMoveDown},
           Key{true, LogListKey::kUp, false, false, LogListAction::kPass},
           Key{true, LogListKey::kOther, true, true, LogListAction::kPass},
           Key{false, LogListKey::kA, true, false, LogListAction::kPass},
           Key{false, LogListKey::kDelete, false, false, LogListAction::kPass},
           Key{false, LogListKey::kUp, false, true, LogListAction::kPass},
       })
    EXPECT_EQ(ActionForLogListKey(k.focused, k.key, k.ctrl, k.alt), k.action);
}

}  // namespace
