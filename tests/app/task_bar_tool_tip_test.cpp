// The task-bar icon's tool tip and the summary text it shows, without a notification area.
#include <gtest/gtest.h>

#include "app/status/status_summary.h"
#include "app/startup/task_bar_icon.h"
#include "daq/daq_structure.h"

namespace {

TEST(TaskBarToolTip, ShowsTheSummaryOrClosingDown) {
  DAQStructure daq;
  daq.summary_text = "DAQ Stopped\n1200 RPM";
  EXPECT_EQ(kordal::app::TaskBarToolTip(true, &daq), "KordalRT\nDAQ Stopped\n1200 RPM");
  // The closing window has released its DAQStructure.
  EXPECT_EQ(kordal::app::TaskBarToolTip(true, nullptr), "KordalRT\nClosing Down");
  EXPECT_EQ(kordal::app::TaskBarToolTip(false, &daq), "KordalRT");
  EXPECT_EQ(kordal::app::TaskBarToolTip(false, nullptr), "KordalRT");
  daq.summary_text = "Tidying up";
  EXPECT_EQ(kordal::app::TaskBarToolTip(true, &daq), "KordalRT\nTidying up");
  FreeDAQConfig(&daq);
}

TEST(SummaryText, JoinsTheNonEmptyTextsWithNewLines) {
  struct Case {
    const char* state;
    const char* speed;
    const char* wheel;
    const char* information;
    const char* summary;
  } cases[] = {
      {"Acquiring", "1500 RPM", "60-2", "IMEP 12.3", "Acquiring\n1500 RPM\n60-2\nIMEP 12.3"},
      {"Acquiring", "", "", "IMEP 12.3", "Acquiring\nIMEP 12.3"},
      {"Acquiring", "1500 RPM", "60-2", "", "Acquiring\n1500 RPM\n60-2\n"},
      {"", "", "", "Nothing to Upload\n", "Nothing to Upload\n"},
      {"", "1500 RPM", "", "", "1500 RPM\n"},
      {"", "", "", "", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(kordal::app::JoinSummaryText(c.state, c.speed, c.wheel, c.information), c.summary) << c.summary;
}

}  // namespace
