#include "formats/matlab_names.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "tests/support/test_support.h"

namespace {

void add(FileData* file, const char* name, uint32_t kind = ABSCISSA_CRANKANGLE) {
  ASSERT_TRUE(Add_Channel(file, nullptr, name, true));
  file->channels[file->number_of_channels - 1].abscissa.type = kind;
}

void add_parameter(FileData* file, const char* name) {
  auto* p = static_cast<Parameter*>(std::calloc(1, sizeof(Parameter)));
  std::strcpy(p->name, name);
  Parameter** tail = &file->parameters;
  while (*tail) tail = &(*tail)->next;
  *tail = p;
}

}  // namespace

TEST(MatlabNames, ChannelsAndStoredResultsAreUniqueTogetherParametersApart) {
  LogCapture log;
  FilePtr file(Create_FileData());
  add(file.get(), "P CYL");
  add(file.get(), "P_CYL");
  add(file.get(), "SPEED", ABSCISSA_TIME);
  add(file.get(), "header");  // a variable the export writes itself
  add(file.get(), "end");
  add_parameter(file.get(), "P CYL");
  add_parameter(file.get(), "P_CYL");

  // One configuration with three result types, two of them stored.
  ChannelData results[3] = {};
  std::strcpy(results[0].name, "P_CYL");
  std::strcpy(results[1].name, "IMEP1");
  std::strcpy(results[2].name, "P_CYL");
  uint8_t requested[3] = {ANALYSIS_REQUESTED, ANALYSIS_DEFAULT, ANALYSIS_REQUESTED};
  AnalysisConfig config{};
  config.channel = 0;
  config.results = results;
  config.requested = requested;
  config.number_of_types = 3;
  AnalysisCollection collection{};
  collection.configs = &config;
  collection.number_of_configs = 1;

  Make_Matlab_Names(file.get(), &collection);
  const ChannelData* c = file->channels;
  EXPECT_STREQ(c[0].matlab_name, "P_CYL");
  EXPECT_STREQ(c[1].matlab_name, "P_CYL_1");
  EXPECT_STREQ(c[2].matlab_name, "TM_SPEED");
  EXPECT_STREQ(c[3].matlab_name, "header_1");
  EXPECT_STREQ(c[4].matlab_name, "End");
  EXPECT_STREQ(results[0].matlab_name, "P_CYL_2");
  EXPECT_STREQ(results[1].matlab_name, "");  // not stored
  EXPECT_STREQ(results[2].matlab_name, "P_CYL_3");
  EXPECT_STREQ(file->parameters->matlab_name, "P_CYL");
  EXPECT_STREQ(file->parameters->next->matlab_name, "P_CYL_1");
  EXPECT_TRUE(log.Contains("P_CYL: Renamed channel to P_CYL_1 to ensure unique MATLAB variable name"));
  Make_Matlab_Names(nullptr, &collection);  // nothing happens
}
