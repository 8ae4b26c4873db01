// Every built-in type against the reference table in data/builtin_types.tsv.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/analysis_types.h"
#include "tests/support/registry_fixture.h"
#include "tests/support/build_paths.h"

namespace {

std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream stream(line);
  std::string field;
  while (std::getline(stream, field, '\t')) fields.push_back(field);
  if (!line.empty() && line.back() == '\t') fields.emplace_back();
  return fields;
}

float Limit(const std::string& text) {
  if (text == "FLT_MAX") return FLT_MAX;
  if (text == "-FLT_MAX") return -FLT_MAX;
  return std::strtof(text.c_str(), nullptr);
}

std::vector<std::vector<std::string>> ReferenceRows() {
  std::ifstream file(std::string(KORDAL_ANALYSIS_TEST_DATA) + "/builtin_types.tsv");
  std::vector<std::vector<std::string>> rows;
  std::string line;
  std::getline(file, line);  // column names
  while (std::getline(file, line))
    if (!line.empty()) rows.push_back(Split(line));
  return rows;
}

}  // namespace

TEST_F(RegistryTest, EveryBuiltInTypeMatchesTheReferenceTable) {
  const auto rows = ReferenceRows();
  ASSERT_EQ(rows.size(), kNumberOfBuiltinAnalysisTypes);
  Initialise_Analysis_Types();
  ASSERT_EQ(Number_Of_Analysis_Types(), rows.size());
  for (const auto& row : rows) {
    ASSERT_EQ(row.size(), 18u);
    const auto id = static_cast<uint32_t>(std::stoul(row[0]));
    SCOPED_TRACE(row[1]);
    EXPECT_STREQ(Get_Analysis_Type_Name(id), row[1].c_str());
    EXPECT_EQ(Find_Analysis_Type(row[1].c_str()), id);
    EXPECT_STREQ(Get_Analysis_Type_Short_Name(id), row[2].c_str());
    EXPECT_STREQ(Get_Analysis_Type_Units(id), row[3].c_str());
    EXPECT_STREQ(Get_Analysis_Type_Description(id), row[4].c_str());
    EXPECT_EQ(Get_Analysis_Type_Kind(id), std::stoi(row[5]));
    EXPECT_EQ(Get_Analysis_Type_Data_Type(id), std::stoi(row[6]));
    EXPECT_EQ(Get_Analysis_Type_Unit_Class(id), std::stoi(row[7]));
    EXPECT_EQ(Get_Analysis_Type_Category(id), std::stoull(row[8], nullptr, 16));
    std::string requirements;
    for (uint32_t type = 0; type < kAnalysisRequirementFlags; ++type)
      requirements += std::to_string(Get_Analysis_Type_Requirement(id, type));
    EXPECT_EQ(requirements, row[9]);
    EXPECT_EQ(Get_Analysis_Type_Plot_Min(id), Limit(row[10]));
    EXPECT_EQ(Get_Analysis_Type_Plot_Max(id), Limit(row[11]));
    EXPECT_EQ(Get_Analysis_Type_Warning_Min(id), Limit(row[12]));
    EXPECT_EQ(Get_Analysis_Type_Warning_Max(id), Limit(row[13]));
    EXPECT_EQ(Get_Analysis_Type_Warning_StdDev(id), Limit(row[14]));
    EXPECT_EQ(Get_Analysis_Type_Error_Min(id), Limit(row[15]));
    EXPECT_EQ(Get_Analysis_Type_Error_Max(id), Limit(row[16]));
    EXPECT_EQ(Get_Analysis_Type_Error_StdDev(id), Limit(row[17]));
    EXPECT_EQ(Get_Analysis_Type_Calculate_Function(id), nullptr);
    EXPECT_EQ(Get_Analysis_Type_Initialise_Function(id), nullptr);
    EXPECT_EQ(Get_Analysis_Type_Complete_Function(id), nullptr);
  }
  EXPECT_TRUE(entries_.empty());  // no id mismatch was reported
}

TEST(BuiltinTypes, RecordsAreNumberedByPositionAndBounded) {
  AnalysisTypeDefinition record{};
  for (uint32_t index = 0; index < kNumberOfBuiltinAnalysisTypes; ++index) {
    ASSERT_TRUE(Get_Builtin_Analysis_Type(index, &record));
    EXPECT_EQ(record.id, static_cast<int32_t>(index));
  }
  EXPECT_FALSE(Get_Builtin_Analysis_Type(kNumberOfBuiltinAnalysisTypes, &record));
  EXPECT_FALSE(Get_Builtin_Analysis_Type(0, nullptr));
}

TEST(BuiltinTypes, MissingToothOneKeepsItsOddPlotRange) {
  AnalysisTypeDefinition record{};
  ASSERT_TRUE(Get_Builtin_Analysis_Type(126, &record));
  EXPECT_STREQ(record.name, "MISSING_TOOTH_1");
  EXPECT_EQ(record.plot_min, -360.0f);
  EXPECT_EQ(record.plot_max, -360.0f);
}
