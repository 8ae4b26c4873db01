/*
 * Checks the table that gives analysis result types their number in each file version, and the
 * translation built on it. The table is compared with the output of a Python script, probed at
 * known entries and matched against the registry. After that, version numbers are mapped to
 * columns, and identifiers are carried from one version to another and back. An entry of -1 marks
 * a type that a numbering lacks.
 */
#include "daq/result_translation.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/analysis_type_ids.h"
#include "analysis/analysis_types.h"
#include "tests/support/registry_fixture.h"
#include "tests/support/build_paths.h"

namespace {

// The base class sets up first and the analysis types are registered after it, so that
// Find_Analysis_Type has names to search in each test.
class ResultTranslation : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    Initialise_Analysis_Types();
  }
};

struct PythonRow {
  std::string name;
  std::vector<int32_t> ids;
};

// The table as tests/daq/data/result_type_table.py builds it from the release lists.
std::vector<PythonRow> PythonTable() {
  FILE* pipe = popen(
      (std::string("/usr/bin/python3 ") + KORDAL_SOURCE_DIR + "/tests/daq/data/result_type_table.py").c_str(), "r");
  std::vector<PythonRow> rows;
  // An empty result makes the caller's size assertion fail, so a pipe that cannot be opened ends
  // as a test failure and not as a crash.
  if (pipe == nullptr) return rows;
  // A line of more than 1023 characters would arrive in pieces, each parsed as a row of its own.
  char line[1024];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::istringstream in(line);
    PythonRow row;
    in >> row.name;
    // Reading ends at the first token that is not an integer; the caller checks how many
    // identifiers were found.
    for (int32_t id; in >> id;) row.ids.push_back(id);
    rows.push_back(row);
  }
  // Waits for the script to end and checks its exit status, so a script that breaks off is
  // reported even when the rows it printed look right.
  EXPECT_EQ(pclose(pipe), 0);
  return rows;
}

// Looks a row up by name. An unknown name fails the test and gives -2, which cannot be mistaken
// for the table's own -1. The column is not range-checked.
int32_t Column(const char* name, uint32_t column) {
  for (const ResultTypeRow& row : ResultTypeTable())
    if (std::string(row.name) == name) return row.id[column];
  ADD_FAILURE() << name;
  return -2;
}

TEST_F(ResultTranslation, TheTableIsTheOneTheReleaseListsGive) {
  const std::vector<PythonRow> expected = PythonTable();
  // Must be an assertion that ends the test: the loop below indexes expected up to
  // kResultTableRows.
  ASSERT_EQ(expected.size(), kResultTableRows);
  const auto& table = ResultTypeTable();
  for (uint32_t r = 0; r < kResultTableRows; ++r) {
    EXPECT_EQ(table[r].name, expected[r].name) << r;
    ASSERT_EQ(expected[r].ids.size(), kResultTableColumns) << expected[r].name;
    for (uint32_t c = 0; c < kResultTableColumns; ++c)
      EXPECT_EQ(table[r].id[c], expected[r].ids[c]) << expected[r].name << " column " << c;
  }
}

TEST_F(ResultTranslation, TellingRowsHoldTheirDocumentedEntries) {
  // The type keeps number 0 up to column 21 and moves to 1 in column 22.
  for (uint32_t c = 0; c < 22; ++c) EXPECT_EQ(Column("BURN_ANGLE_1", c), 0) << c;
  EXPECT_EQ(Column("BURN_ANGLE_1", 22), 1);
  EXPECT_EQ(Column("WIEBE_MFB", 0), -1);
  for (uint32_t c = 1; c <= 5; ++c) EXPECT_EQ(Column("WIEBE_MFB", c), 74) << c;
  // The release lists put it at 103 in the reordered numbering (91 is column 14's entry).
  EXPECT_EQ(Column("WIEBE_MFB", 14), 91);
  EXPECT_EQ(Column("WIEBE_MFB", 15), 103);
  EXPECT_EQ(Column("WIEBE_MFB", 20), 123);
  EXPECT_EQ(Column("WIEBE_MFB", 21), 123);
  EXPECT_EQ(Column("WIEBE_MFB", 22), 199);
  EXPECT_EQ(Column("SPARK_TIMING", 0), 75);
  for (uint32_t c = 8; c <= 12; ++c) EXPECT_EQ(Column("SPARK_TIMING", c), 92) << c;
  for (uint32_t c = 15; c <= 22; ++c) EXPECT_EQ(Column("SPARK_TIMING", c), -1) << c;
  const int32_t timing[] = {28, 28, 28, 28, 28, 28, 28, 28, 34, 34, 34, 34,
                            34, 35, 35, 70, 70, 86, 88, 88, 89, 89, 145};
  for (uint32_t c = 0; c < kResultTableColumns; ++c) EXPECT_EQ(Column("INJECTOR_TIMING", c), timing[c]) << c;
}

TEST_F(ResultTranslation, TheNewestColumnIsTheRegistrysNumbering) {
  // Three rows carry a name whose number belongs to a registry type of another name, so they are
  // compared with that type directly.
  for (const ResultTypeRow& row : ResultTypeTable()) {
    const std::string name = row.name;
    const int32_t newest = row.id[kResultTableColumns - 1];
    if (name == "INJECTOR_TIMING") {
      EXPECT_EQ(newest, static_cast<int32_t>(AnalysisType::START_OF_COMBUSTION));
    } else if (name == "H") {
      EXPECT_EQ(newest, static_cast<int32_t>(AnalysisType::H_COEFF));
    } else if (name == "ROTATIONAL_SPEED") {
      EXPECT_EQ(newest, static_cast<int32_t>(AnalysisType::TOOTH_SPEED));
    } else if (newest == -1) {
      // A type with no newest number must also be unknown by name; the lookup reports that as -1
      // converted to unsigned.
      EXPECT_EQ(Find_Analysis_Type(name.c_str()), static_cast<uint32_t>(-1)) << name;
    } else {
      EXPECT_EQ(newest, static_cast<int32_t>(Find_Analysis_Type(name.c_str()))) << name;
    }
  }
}

// The ranges in each list join without gaps from 0 to 400, so every version up to there is tried.
// Neither list reaches columns 4, 6 and 8.
TEST(ResultTableColumns, VersionsSelectTheirColumns) {
  // The versions that select each column: .daq numbering, then project numbering.
  struct Range {
    uint32_t first, last, column;
  };
  const Range daq[] = {{0, 32, 0},     {33, 33, 1},    {34, 35, 2},    {36, 45, 5},    {46, 56, 7},
                       {57, 64, 9},    {65, 70, 10},   {71, 74, 11},   {75, 80, 12},   {81, 86, 13},
                       {87, 92, 14},   {93, 95, 15},   {96, 100, 16},  {101, 116, 17}, {117, 130, 18},
                       {131, 131, 19}, {132, 140, 20}, {141, 148, 21}, {149, 400, 22}};
  const Range project[] = {{0, 3, 0},    {4, 4, 1},    {5, 5, 2},    {6, 6, 3},    {7, 14, 5},   {15, 15, 7},
                           {16, 16, 9},  {17, 20, 11}, {21, 22, 14}, {23, 25, 15}, {26, 29, 16}, {30, 37, 17},
                           {38, 45, 18}, {46, 54, 19}, {55, 56, 20}, {57, 57, 21}, {58, 400, 22}};
  for (const Range& r : daq)
    for (uint32_t v = r.first; v <= r.last; ++v) EXPECT_EQ(ResultTableColumn(v, kDAQFileNumbering), r.column) << v;
  for (const Range& r : project)
    for (uint32_t v = r.first; v <= r.last; ++v) EXPECT_EQ(ResultTableColumn(v, kProjectNumbering), r.column) << v;
}

TEST_F(ResultTranslation, StoredIdentifiersTranslateBetweenVersions) {
  struct Case {
    uint32_t id, stored, wanted;
    uint8_t kind;
    int32_t expected;
    const char* what;
  };
  // For example, 74 stored by version 33 is looked up in column 1, found in the WIEBE_MFB row, and
  // read from column 22 as 199. Version 142 falls in column 21, where BURN_ANGLE_1 is 0, yet its
  // stored 1 is taken as the registry's number and becomes 0 for version 100.
  const Case cases[] = {
      {9999, 17, 17, kDAQFileNumbering, 9999, "equal versions, unknown identifier"},
      {88, 136, 295, kDAQFileNumbering, 140, "PUMPING_IMEP of version 136"},
      {89, 136, 295, kDAQFileNumbering, 145, "START_OF_COMBUSTION of version 136"},
      {89, 133, 295, kDAQFileNumbering, 145, "versions 132 to 135 number as 136"},
      {70, 96, 295, kDAQFileNumbering, 145, "first match: INJECTOR_TIMING's row"},
      {0, 29, 295, kDAQFileNumbering, 1, "BURN_ANGLE_1 of the oldest version"},
      {0, 141, 295, kDAQFileNumbering, 1, "BURN_ANGLE_1 through column 21"},
      {1, 295, 100, kDAQFileNumbering, 0, "BURN_ANGLE_1 written for version 100"},
      {1, 142, 100, kDAQFileNumbering, 0, "version 142 stores registry identifiers"},
      {35, 295, 130, kDAQFileNumbering, -1, "DELTA_P is unknown to version 130"},
      {74, 33, 295, kDAQFileNumbering, 199, "WIEBE_MFB of version 33"},
      {92, 80, 295, kDAQFileNumbering, -1, "SPARK_TIMING is unknown to the registry"},
      {0, 295, 100, kDAQFileNumbering, -1, "AVERAGE_EXHAUST_ABSOLUTE_PRESSURE is in no row"},
      {5000, 295, 100, kDAQFileNumbering, -1, "an identifier the registry lacks"},
      {38, 56, 132, kProjectNumbering, -1, "project version 56 lacks 38"},
      {39, 56, 132, kProjectNumbering, 62, "project version 56 is one short from 38 on"},
      {39, 56, 295, kDAQFileNumbering, 100, ".daq version 56 is shifted too"},
      {126, 141, 295, kDAQFileNumbering, -1, "beyond column 21's entries"},
      {500, 20, 295, kDAQFileNumbering, -1, "beyond every entry"},
      {103, 295, 141, kDAQFileNumbering, 67, "MAX_PRESSURE written for version 141"},
  };
  for (const Case& c : cases) EXPECT_EQ(TranslateResultType(c.id, c.stored, c.wanted, c.kind), c.expected) << c.what;
}

TEST_F(ResultTranslation, TranslatingForAnOlderVersionAndBackIsTheIdentity) {
  for (const ResultTypeRow& row : ResultTypeTable()) {
    const int32_t id = row.id[kResultTableColumns - 1];
    // INJECTOR_TIMING is left out because its newest number is that of START_OF_COMBUSTION, not
    // one of its own.
    if (id < 0 || std::string(row.name) == "INJECTOR_TIMING") continue;
    // These versions select columns 0, 7, 15, 18 and 21.
    for (uint32_t version : {29u, 46u, 93u, 117u, 141u}) {
      const int32_t old = TranslateResultType(static_cast<uint32_t>(id), 295, version, kDAQFileNumbering);
      // A type the older version lacks has no number to bring back.
      if (old < 0) continue;
      EXPECT_EQ(TranslateResultType(static_cast<uint32_t>(old), version, 295, kDAQFileNumbering), id)
          << row.name << " " << version;
    }
  }
}

}  // namespace
