#pragma once
// Tables of .daq files made by the independent writer of tests/daq/data: each case names a
// version and the fields that differ from the writer's defaults, the record the file loads
// into, whether the load succeeds, a report it gives and what the record then holds.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "daq/daq_file.h"
#include "daq/daq_file_io.h"
#include "daq_file_fixture.h"

namespace daq_test {

struct LayoutCase {
  const char* what;
  uint32_t version;
  Fields fields;  // beyond the version; the rest at the writer's defaults
  bool loads;
  const char* reported;                       // a report the load gives, or ""
  std::function<void(DAQStructure&)> before;  // the record the file loads into
  std::function<void(const DAQStructure&)> check;
};

inline Fields Merge(Fields a, const Fields& b) {
  for (const auto& [name, value] : b) a[name] = value;
  return a;
}

class LayoutCasesTest : public DaqFileTest {
 protected:
  // Writes every case's file in one run of the writer and loads each into a reset record.
  // `after` sees the record after each load, refused or not.
  void Run(const std::vector<LayoutCase>& cases,
           const std::function<void(const LayoutCase&, const DAQStructure&)>& after = {}) {
    std::vector<Fields> blocks;
    for (const LayoutCase& c : cases) blocks.push_back(Merge(c.fields, {{"version", std::to_string(c.version)}}));
    const auto files = PythonWrite(blocks);
    ASSERT_EQ(files.size(), cases.size()) << "the independent writer failed";
    for (std::size_t i = 0; i < cases.size(); ++i) {
      const LayoutCase& c = cases[i];
      SCOPED_TRACE(std::string(c.what) + ", version " + std::to_string(c.version));
      ResetDAQConfig(&daq(), 0, "");
      c.before(daq());
      capture_.Clear();
      WriteBytes(Path("case.daq"), files[i]);
      ASSERT_EQ(LoadDAQConfig(&daq(), Path("case.daq"), kordal::daq::kDAQFileVersion), c.loads);
      if (c.reported[0] != '\0') {
        EXPECT_TRUE(capture_.Contains(c.reported));
      }
      if (c.loads && c.check) c.check(daq());
      if (after) after(c, daq());
    }
  }
};

}  // namespace daq_test
