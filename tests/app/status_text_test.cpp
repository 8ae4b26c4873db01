#include "app/status/status_text.h"

#include <gtest/gtest.h>

#include "daq/daq_structure.h"

namespace kordal::app {
namespace {

TEST(WindowTitle, FollowsTheProjectAndItsModifiedMark) {
  const std::string version = VersionTitle(26, 9, 0);
  EXPECT_EQ(version, "KordalRT 26.9");
  EXPECT_EQ(VersionTitle(26, 9, 2), "KordalRT 26.9 Hotfix 2");
  EXPECT_EQ(WindowTitle("", false, version), "KordalRT 26.9");
  EXPECT_EQ(WindowTitle("", true, version), "KordalRT 26.9*");
  EXPECT_EQ(WindowTitle("/home/u/Projects/Engine.kpj", false, version), "Engine.kpj - KordalRT 26.9");
  EXPECT_EQ(WindowTitle("/home/u/Projects/Engine.kpj", true, version), "Engine.kpj* - KordalRT 26.9");
  EXPECT_EQ(WindowTitle("C:\\Data\\Engine.kpj", false, version), "Engine.kpj - KordalRT 26.9");
}

TEST(FillNumbers, PutsInNumbersWithoutUsingTheTextAsAFormat) {
  EXPECT_EQ(FillNumbers("Recording %u of %u cycles", {120, 500}), "Recording 120 of 500 cycles");
  EXPECT_EQ(FillNumbers("%s %u %%", {3}), "%s 3 %");
  EXPECT_EQ(FillNumbers("%u and %u", {1}), "1 and ");
  EXPECT_EQ(FillNumbers("50%", {}), "50%");
}

TEST(DeriveStatus, MapsTheRemoteUnitsStates) {
  const struct {
    uint32_t remote;
    uint32_t status;
  } cases[] = {{0, 1}, {1, 5}, {2, 2}, {3, 3}, {4, 4}, {5, 3}, {6, 1}};
  for (const auto& c : cases) EXPECT_EQ(DeriveStatus(VENDOR_REMOTE, 1, c.remote), c.status) << c.remote;
  EXPECT_EQ(DeriveStatus(VENDOR_NIDAQMX, 4, 3), 4u);
  EXPECT_EQ(DeriveStatus(VENDOR_SIMULATED, 3, 0), 3u);
}

TEST(StateText, EverySubStateWhileStartingOrRunning) {
  const char* texts[] = {"DAQ Starting",
                         "DAQ Thread Started",
                         "Configuring DAQ",
                         "Vendor Config Complete",
                         "Searching for Missing Tooth",
                         "Waiting for Trigger",
                         "Determining 720 Degree Sync",
                         "Ready to acquire",
                         "Acquiring Data",
                         "Finishing DAQ",
                         "Error during DAQ",
                         "Waiting for first tooth",
                         "Searching for Camshaft Pattern",
                         "Searching for First Edge",
                         "Discarding Teeth for Sync",
                         "Configuring Calculations",
                         "Configuring Crank Sensor",
                         "Configuring Abscissa",
                         "Configuring Tasks",
                         "Final Configuration",
                         "Starting Tasks",
                         "Remote Comms Error",
                         "DAQ Starting"};
  StateInput in;
  in.vendor = VENDOR_NIDAQMX;
  for (uint32_t sub = 0; sub <= 22; ++sub) {
    in.sub_state = sub;
    EXPECT_EQ(StateText(in, DAQ_RUNNING), texts[sub]) << sub;
    EXPECT_EQ(StateText(in, DAQ_STARTING), texts[sub]) << sub;
  }
  // Two texts that only look alike.
  in.sub_state = FINISHING_DAQ;
  EXPECT_EQ(StateText(in, DAQ_FINISHING), "DAQ Finishing");
  EXPECT_EQ(StateText(in, DAQ_RUNNING), "Finishing DAQ");
}

TEST(StateText, ResyncAndStopMatrix) {
  const struct {
    uint32_t vendor, resyncs, stops;
    const char* text;
  } cases[] = {
      {8, 0, 0, "Acquiring Simulated Data"},
      {8, 0, 1, "Acquiring Simulated Data (1 stop)"},
      {8, 0, 4, "Acquiring Simulated Data (4 stops)"},
      {8, 1, 0, "Acquiring Simulated Data (1 resync)"},
      {8, 1, 1, "Acquiring Simulated Data (1 resync 1 stop)"},
      {8, 1, 3, "Acquiring Simulated Data (1 resync 3 stops)"},
      {8, 2, 0, "Acquiring Simulated Data (2 resyncs)"},
      {8, 5, 1, "Acquiring Simulated Data (5 resyncs 1 stop)"},
      {8, 6, 7, "Acquiring Simulated Data (6 resyncs 7 stops)"},
      {7, 0, 0, "Acquiring Data"},
      {7, 0, 1, "Acquiring Data (1 stop)"},
      {7, 0, 2, "Acquiring Data (2 stops)"},
      {7, 1, 0, "Acquiring Data (1 resync)"},
      {7, 1, 1, "Acquiring Data (1 resync 1 stop)"},
      {7, 1, 9, "Acquiring Data (1 resync 9 stops)"},
      {7, 3, 0, "Acquiring Data (3 resyncs)"},
      {7, 2, 1, "Acquiring Data (2 resyncs 1 stop)"},
      {9, 2, 2, "Acquiring Data (2 resyncs 2 stops)"},
  };
  StateInput in;
  in.sub_state = ACQUIRING;
  for (const auto& c : cases) {
    in.vendor = c.vendor;
    in.resyncs = c.resyncs;
    in.stops = c.stops;
    EXPECT_EQ(StateText(in, DAQ_RUNNING), c.text) << c.vendor << " " << c.resyncs << " " << c.stops;
  }
  in.capture = true;
  in.recorded_cycles = 120;
  in.cycles_to_record = 500;
  EXPECT_EQ(StateText(in, DAQ_RUNNING), "Recording 120 of 500 cycles");
}

TEST(StateText, HousekeepingWhileOffline) {
  StateInput in;
  in.housekeeping = 4;
  in.upload_index = 0;
  in.upload_total = 3;
  EXPECT_EQ(StateText(in, DAQ_OFFLINE), "Uploading Crash Report 1 of 3");
  in.housekeeping = 1;
  EXPECT_EQ(StateText(in, DAQ_ENDED), "Compressing Crash Reports");
  in.housekeeping = 2;
  EXPECT_EQ(StateText(in, DAQ_OFFLINE), "");
}

TEST(StateText, TranslatesBeforeTheNumbersGoIn) {
  StateInput in;
  in.sub_state = ACQUIRING;
  in.resyncs = 2;
  const Translate upper = [](const char* t) {
    std::string s = t;
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  };
  // The translated text keeps "%u" lower case only where the catalogue does: here it turns
  // into "%U", which is left alone rather than read as a format.
  EXPECT_EQ(StateText(in, DAQ_RUNNING, upper), "ACQUIRING DATA (%U RESYNCS)");
  const Translate german = [](const char* t) {
    return std::string(t) == "Acquiring Data (%u resyncs)" ? "Erfasse Daten (%u Neusynchronisationen)" : t;
  };
  EXPECT_EQ(StateText(in, DAQ_RUNNING, german), "Erfasse Daten (2 Neusynchronisationen)");
}

TEST(Spinner, TurnsOnlyWithNewCyclesWhileAcquiring) {
  Spinner s;
  EXPECT_EQ(s.Next(true, 1), " / ");
  EXPECT_EQ(s.Next(true, 2), " - ");
  EXPECT_EQ(s.Next(true, 3), " \\ ");
  EXPECT_EQ(s.Next(true, 4), " | ");
  EXPECT_EQ(s.Next(true, 4), " | ");
  EXPECT_EQ(s.Next(false, 9), "");
  EXPECT_EQ(s.Phase(), 0);
  EXPECT_EQ(s.Next(true, 9), " / ");
}

TEST(LayoutProgressBar, ClampsTheValueAndCentresNothingButTheLabel) {
  const struct {
    int32_t value;
    int fill;
    const char* label;
  } cases[] = {{45, 45, "45%"}, {150, 100, "100%"}, {-5, 0, "0%"}, {0, 0, "0%"}, {100, 100, "100%"}};
  for (const auto& c : cases) {
    const ProgressBar bar = LayoutProgressBar(10, 2, 110, 26, c.value);
    EXPECT_EQ(bar.x, 15);
    EXPECT_EQ(bar.y, 5);
    EXPECT_EQ(bar.width, 100);
    EXPECT_EQ(bar.height, 20);
    EXPECT_EQ(bar.fill_width, c.fill) << c.value;
    EXPECT_EQ(bar.label, c.label) << c.value;
  }
  EXPECT_EQ(LayoutProgressBar(0, 0, 210, 20, 33).fill_width, 66);  // 200 * 0.33 truncated
}

}  // namespace
}  // namespace kordal::app

namespace kordal::app {
namespace {

TEST(StatusIconWatch, RemoteUnitShowsItsConnectionOnceForEachChange) {
  StatusIconWatch watch;
  IconInput in;
  in.vendor = VENDOR_REMOTE;
  in.remote_host = "127.0.0.1";
  in.remote_port = 22221;
  std::optional<StatusIcon> icon = watch.Next(in);
  ASSERT_TRUE(icon);
  EXPECT_FALSE(icon->connected);
  EXPECT_EQ(icon->tip, "Failed to connect to 127.0.0.1:22221");
  EXPECT_FALSE(watch.Next(in));
  in.remote_state = 3;
  icon = watch.Next(in);
  ASSERT_TRUE(icon);
  EXPECT_TRUE(icon->connected);
  EXPECT_EQ(icon->tip, "Connected to 127.0.0.1:22221");
  in.remote_host = "%u%s";  // a host is never read as a format
  in.remote_state = 0;
  EXPECT_EQ(watch.Next(in)->tip, "Failed to connect to %u%s:22221");
}

TEST(StatusIconWatch, AkServerStatesAndSwitchingSides) {
  StatusIconWatch watch;
  IconInput in;
  in.vendor = VENDOR_NIDAQMX;
  in.ak_peer = "10.0.0.5";
  in.ak_peer_port = 4000;
  const struct {
    uint32_t state, control;
    int32_t unbound_port;
    bool connected;
    const char* tip;
  } cases[] = {{3, 1, -1, true, "AK Controlled by 10.0.0.5:4000"},
               {3, 0, -1, true, "AK Connection from 10.0.0.5:4000"},
               {1, 0, -1, false, "AK Disabled"},
               {1, 0, 19000, false, "AK Cannot Bind Port 19000"},
               {1, 0, -1, false, "AK Disabled"},
               {2, 0, -1, false, "AK Waiting for Connection"},
               {0, 0, -1, false, "AK Status Unknown"}};
  for (const auto& c : cases) {
    in.ak_state = c.state;
    in.ak_control = c.control;
    in.ak_unbound_port = c.unbound_port;
    const std::optional<StatusIcon> icon = watch.Next(in);
    ASSERT_TRUE(icon) << c.tip;
    EXPECT_EQ(icon->connected, c.connected);
    EXPECT_EQ(icon->tip, c.tip);
    EXPECT_FALSE(watch.Next(in)) << c.tip;
  }
  // A remote unit in between forgets the AK states: the same state is shown again.
  IconInput remote = in;
  remote.vendor = VENDOR_REMOTE;
  EXPECT_TRUE(watch.Next(remote));
  EXPECT_TRUE(watch.Next(in));
}

}  // namespace
}  // namespace kordal::app

TEST(StatusBarProgress, ALongOperationFirstThenARecordingThatShowsProgress) {
  using kordal::app::StatusBarProgress;
  const struct {
    int32_t operation, indicator, shown;
  } cases[] = {
      {-1, 0, -1},  // a recording's or a run's end: no bar
      {-1, -1, -1}, {-1, 1, 1}, {-1, 100, 100}, {-1, 101, -1},
      {45, 0, 45},  {0, 60, 0}, {150, 60, 150},  // the operation's own value, clamped when drawn
  };
  for (const auto& c : cases)
    EXPECT_EQ(StatusBarProgress(c.operation, c.indicator, {}), c.shown) << c.operation << " " << c.indicator;
}

// While a recording runs, its bar shows the share of the count its text tells, whatever the
// indicator was last set to: "Recording 41 of 100 cycles" beside 41 %, not the 37 % posted a
// few cycles before. A long operation still comes first.
TEST(StatusBarProgress, ARecordingsBarTellsTheCountOfItsText) {
  using kordal::app::StateInput;
  using kordal::app::StatusBarProgress;
  const struct {
    uint32_t recorded, target;
    int32_t operation, indicator, shown;
  } cases[] = {
      {41, 100, -1, 37, 41},  {1, 3, -1, 0, 33},  {2, 3, -1, 100, 66},   {0, 100, -1, 37, -1},
      {100, 100, -1, 0, 100}, {7, 0, -1, 0, 100}, {41, 100, 70, 37, 70},
  };
  for (const auto& c : cases) {
    StateInput in;
    in.capture = true;
    in.recorded_cycles = c.recorded;
    in.cycles_to_record = c.target;
    EXPECT_EQ(StatusBarProgress(c.operation, c.indicator, in), c.shown) << c.recorded << " of " << c.target;
    in.daq_status = DAQ_RUNNING;
    in.sub_state = ACQUIRING;
    const std::string text = kordal::app::StateText(in, DAQ_RUNNING);
    EXPECT_EQ(text, "Recording " + std::to_string(c.recorded) + " of " + std::to_string(c.target) + " cycles");
  }
}
