#pragma once
// The Configure DAQ tests' acquisition with a live data source of its own: an empty data file
// and analysis collection, released after the set-up at the end of each test; DAQ channels
// added as "Add" makes them, found by position, and the set-up rebuilt.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "analysis/analysis_collection.h"
#include "analysis/filedata.h"
#include "daq/records.h"
#include "diagram/data_source.h"
#include "dialogs/configure_daq/channel_add.h"
#include "dialogs/configure_daq/configure_daq_model.h"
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

  // A new DAQ channel of each name at the end of the list, as "Add" makes it.
  void AddDAQChannels(std::initializer_list<const char*> names) {
    for (const char* name : names) {
      auto* channel = kordal::daq::NewRecord<DAQChannel>();
      ASSERT_TRUE(kordal::dialogs::SetNewDAQChannel(daq(), false, name, channel));
      kordal::daq::AppendRecord(&daq().daq_channels, channel);
    }
  }
  // The DAQ channel at position `j` of the list.
  DAQChannel* Channel(uint32_t j) {
    DAQChannel* c = daq().daq_channels;
    while (j-- > 0) c = c->next;
    return c;
  }
  // The set-up rebuilt; the time sample rate cleared, for a test to see a rebuild set it again.
  void Rebuild() {
    kordal::dialogs::RebuildConfiguration(&daq());
    daq().time_sample_rate = 0;
  }

  // A change's buffer gate without a question: it lets a change through while the ring holds
  // no acquired cycle, and refuses one that would clear any.
  kordal::dialogs::BufferGate& Gate() {
    gate_.emplace(&daq(), nullptr);
    return *gate_;
  }
  // A gate whose question is answered No, each question it asked kept in `asked`.
  kordal::dialogs::BufferGate& RefusingGate(std::vector<std::string>* asked) {
    gate_.emplace(&daq(), [asked](const std::string& question) {
      asked->push_back(question);
      return false;
    });
    return *gate_;
  }

  DataSource source_;
  std::optional<kordal::dialogs::BufferGate> gate_;
};

}  // namespace dialogs_test
