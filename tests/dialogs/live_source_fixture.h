#pragma once
// The Configure DAQ tests' acquisition with a live data source of its own: an empty data file
// and analysis collection, released after the set-up at the end of each test.
#include <cstdlib>

#include "analysis/analysis_collection.h"
#include "analysis/filedata.h"
#include "diagram/data_source.h"
#include "tests/daq/template_fixture.h"

namespace dialogs_test {

class LiveSourceTest : public daq_test::TemplateTest {
 protected:
  void SetUp() override {
    TemplateTest::SetUp();
    source_.file = Create_FileData();
    source_.analysis = static_cast<AnalysisCollection*>(std::calloc(1, sizeof(AnalysisCollection)));
    daq().daq_source = &source_;
  }
  // The set-up goes first: its channels point into the live file.
  void TearDown() override {
    FreeDAQConfig(&daq());
    daq().daq_source = nullptr;
    Release_AnalysisCollection(source_.analysis);
    std::free(source_.analysis);
    Release_FileData(source_.file);
    std::free(source_.file);
    TemplateTest::TearDown();
  }

  DataSource source_;
};

}  // namespace dialogs_test
