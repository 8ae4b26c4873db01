#include "analysis/analysis_type_ids.h"

#include <gtest/gtest.h>

#include "analysis/analysis_types.h"

// Every named number must be the registry's number of the identifier of the same name.
TEST(AnalysisTypeIds, MatchTheRegistry) {
  Initialise_Analysis_Types();
  struct Row {
    uint32_t id;
    const char* name;
  } rows[] = {
#define ROW(name) {AnalysisType::name, #name},
      KORDAL_BUILTIN_ANALYSIS_TYPES(ROW)
#undef ROW
  };
  static_assert(sizeof rows / sizeof rows[0] == kNumberOfBuiltinAnalysisTypes);
  static_assert(AnalysisType::NUMBER_OF_BUILTIN_TYPES == kNumberOfBuiltinAnalysisTypes);
  for (const Row& row : rows) EXPECT_EQ(Find_Analysis_Type(row.name), row.id) << row.name;
  Free_Analysis_Types();
}
