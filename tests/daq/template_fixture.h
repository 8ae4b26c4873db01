#pragma once
// Shared set-up of the hardware-template tests: a record with a live data source, the
// documents folder in a fresh temporary folder (the templates make the recording folder
// there), and the template prompts recorded (questions answered from a script).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "daq/daq_structure.h"
#include "daq/hardware_templates.h"
#include "tests/daq/daq_fixture.h"

namespace daq_test {

template <class T>
uint32_t ListLength(const T* node) {
  uint32_t n = 0;
  for (; node != nullptr; node = node->next) ++n;
  return n;
}

inline std::vector<std::string> ChannelNames(const DAQStructure& daq) {
  std::vector<std::string> names;
  for (const DAQChannel* c = daq.daq_channels; c != nullptr; c = c->next) names.emplace_back(c->name);
  return names;
}

inline const DAQChannel* FindDAQChannel(const DAQStructure& daq, const char* name) {
  for (const DAQChannel* c = daq.daq_channels; c != nullptr; c = c->next)
    if (std::strcmp(c->name, name) == 0) return c;
  return nullptr;
}

// The crank angle of an abscissa block's first sample and one past its last, for a grid of
// `per_degree` samples per degree whose index 0 is -180 x strokes.
struct BlockAngles {
  double start, finish, resolution;
};
inline BlockAngles AnglesOf(const Abscissa& a, uint32_t block, uint32_t strokes, double per_degree) {
  const double origin = -180.0 * strokes;
  const double start = origin + a.start[block] / per_degree;
  const double resolution = a.resolution[block] / per_degree;
  return {start, start + a.samples[block] * resolution, resolution};
}

// The documents folder and the prompts of one test.
class TemplateEnvironment {
 public:
  void Install() {
    saved_documents_ = kordal::daq::DocumentsFolder();
    char pattern[] = "/tmp/kordal_templates_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    documents_ = pattern;
    kordal::daq::SetDocumentsFolder(documents_);
    kordal::daq::SetTemplatePrompts({[this](const std::string& text) { warnings_.push_back(text); },
                                     [this](const std::string& text) {
                                       questions_.push_back(text);
                                       if (answers_.empty()) return false;
                                       const bool answer = answers_.front();
                                       answers_.pop_front();
                                       if (on_question_) on_question_();
                                       return answer;
                                     }});
  }
  void Remove() {
    kordal::daq::SetTemplatePrompts({});
    kordal::daq::SetDocumentsFolder(saved_documents_);
    std::error_code error;
    std::filesystem::remove_all(documents_, error);
  }

  std::string saved_documents_;
  std::string documents_;
  std::vector<std::string> warnings_;
  std::vector<std::string> questions_;
  std::deque<bool> answers_;           // the answers to the questions, in turn; No when empty
  std::function<void()> on_question_;  // runs when a question is answered
};

class TemplateTest : public DaqTest, protected TemplateEnvironment {
 protected:
  void SetUp() override {
    DaqTest::SetUp();
    Install();
    daq().daq_source = FakeSource();
  }
  void TearDown() override {
    Remove();
    DaqTest::TearDown();
  }

  void Apply(int32_t number) { ResetDAQConfig(&daq(), number, ""); }
};

}  // namespace daq_test
