// The running program's XCP slave: paused, set to UDP on a free port and restarted as the
// configuration commands do, it answers a master on loopback, and what it logs is in the
// program's log; and a measurement tool's session on TCP and on UDP against the running
// acquisition (below).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/commands/database_export.h"
#include "app/main_frame.h"
#include "app/projects/project_commands.h"
#include "comms/socket.h"
#include "comms/xcp_slave.h"
#include "formats/output_flags.h"
#include "realtime/analysis_thread.h"
#include "tests/app/gui/gui_support.h"
#include "tests/app_program/program_fixture.h"
#include "tests/support/scapy_master.h"
#include "util/program_log.h"

namespace {

using namespace kordal::test;
using Bytes = std::vector<uint8_t>;
using kordal::comms::TcpListener;
using kordal::comms::TcpSocket;
using kordal::comms::UdpSocket;

class XCPSlaveProgramTest : public SimulatedProgramTest {
 protected:
  void SetUp() override {
    StartupGuiTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(StartSimulatedRun());
  }
  bool WaitForState(uint32_t state) {
    return RunEventLoopUntil([&] { return daq_->xcp_state.load() == state; }, 20000);
  }
};

TEST_F(XCPSlaveProgramTest, AMasterOnUDPConnectsAfterTheTransportWasChanged) {
  std::string error;
  uint16_t port = 0;
  {
    auto probe = UdpSocket::Bind("127.0.0.1", 0, &error);
    ASSERT_TRUE(probe) << error;
    port = probe->Port();
  }
  ASSERT_TRUE(WaitForState(kordal::comms::kXCPStateRunning));
  daq_->xcp_pause_request = 1;
  ASSERT_TRUE(WaitForState(kordal::comms::kXCPStatePaused));
  daq_->xcp_transport = XCP_TRANSPORT_UDP;
  daq_->xcp_port = port;
  daq_->xcp_restart_request = 1;
  ASSERT_TRUE(RunEventLoopUntil([&] { return daq_->xcp.udpSocket.load() != nullptr; }, 20000));
  auto master = UdpSocket::Bind("127.0.0.1", 0, &error);
  ASSERT_TRUE(master) << error;
  const Bytes connect{0x02, 0x00, 0x00, 0x00, 0xFF, 0x00};
  Bytes reply;
  ASSERT_TRUE(RunEventLoopUntil(
      [&] {
        master->SendTo(0x7F000001u, port, connect.data(), connect.size());
        uint8_t buffer[64];
        const long got = master->ReceiveFrom(buffer, sizeof buffer, 50, nullptr, nullptr);
        if (got > 4) reply.assign(buffer + 4, buffer + got);
        return got > 4;
      },
      20000));
  EXPECT_EQ(reply, (Bytes{0xFF, 0x04, 0x80, 0x20, 0xBC, 0x05, 0x01, 0x01}));
  EXPECT_EQ(daq_->xcp.connected.load(), 1u);
}

// What a measurement tool does (tests/support/xcp_scapy_master.py's "measure"): it loads the A2L
// the program exports (Acquisition > Export Database, ASAP2), puts CYCTIME, SPEED and PMAX1 into
// one DAQ list on every event of the simulated sixteen-cylinder engine, and only listens while
// the engine runs and while the run is stopped. After the run each event's values are compared
// with the acquisition's export (its MATLAB file as scipy reads it), cycle by cycle by the
// cumulative cycle time: every value a cycle of the export window carried is that cycle's, each
// event's cycles come in order, none twice, and a cylinder event and the crank-angle event miss
// none of them and end on the export's last. The run keeps every cycle any event reported: a
// packet outside the export is of a cycle before its window, never after its last. A packet
// that carries no cycle (before the first whole cycle) carries the no-value pattern, NaN, in
// each value, never 0. Once the run is offline the session and its lists go on: the timed events
// send the cycle the main window shows, the export's first once the test shows it, after those
// of the cycle shown as the run ended. The slave drops no packet;
// on UDP the network may lose a datagram, which the header's counter shows, and a missing cycle
// that no datagram lost between its neighbours accounts for is the slave's gap. In one case the analysis of a cycle of
// cylinder 1, whose PMAX1 every list carries, is held back until every other channel has
// analysed three more: no event may send that cycle before its PMAX1 is analysed.
struct MeasurementCase {
  uint8_t transport;
  bool held;  // a cycle of cylinder 1 is analysed late
};

void PrintTo(const MeasurementCase& c, std::ostream* out) {
  *out << (c.transport == XCP_TRANSPORT_TCP ? "TCP" : "UDP") << (c.held ? ", a cycle analysed late" : "");
}

// The analysis of one cycle of one channel waits, in the analysis threads' hook, until the test
// releases it (or 30 s have passed).
struct HeldCycle {
  uint32_t channel = 0;
  uint64_t cycle = 0;
  std::mutex mutex;
  std::condition_variable changed;
  bool entered = false, released = false;

  void Hold(uint32_t c, uint64_t j) {
    if (c != channel || j != cycle) return;
    std::unique_lock lock(mutex);
    entered = true;
    changed.wait_for(lock, std::chrono::seconds(30), [&] { return released; });
  }
  void Release() {
    std::lock_guard lock(mutex);
    released = true;
    changed.notify_all();
  }
  bool Entered() {
    std::lock_guard lock(mutex);
    return entered;
  }
};

class XCPMeasurementProgramTest : public XCPSlaveProgramTest, public ::testing::WithParamInterface<MeasurementCase> {
 protected:
  using Cycle = std::vector<std::string>;  // CYCTIME, SPEED, PMAX1 as nine-digit texts
  // The packets of one cycle an event carried: their values and the places of the first and the
  // last in what the slave sent (by the header's counter).
  struct Carried {
    Cycle values;
    uint64_t first = 0, last = 0;
  };
  using Runs = std::vector<std::pair<uint64_t, uint64_t>>;  // places of packets lost, first to last

  void TearDown() override {
    if (held_) held_->Release();
    XCPSlaveProgramTest::TearDown();
    kordal::realtime::SetCycleAnalysisHook({});
  }

  // A free port of the transport, and the slave restarted on it with XCP 1.4.
  uint16_t UseTransport(uint8_t transport) {
    std::string error;
    uint16_t port = 0;
    if (transport == XCP_TRANSPORT_UDP) {
      auto probe = kordal::comms::UdpSocket::Bind("127.0.0.1", 0, &error);
      if (probe) port = probe->Port();
    } else if (auto probe = kordal::comms::TcpListener::Bind("127.0.0.1", 0, &error)) {
      port = probe->Port();
    }
    EXPECT_NE(port, 0u) << error;
    EXPECT_TRUE(WaitForState(kordal::comms::kXCPStateRunning));
    daq_->xcp_pause_request = 1;
    EXPECT_TRUE(WaitForState(kordal::comms::kXCPStatePaused));
    daq_->xcp_transport = transport;
    daq_->xcp_port = port;
    daq_->xcp_version = kXCPVersion14;
    daq_->xcp_restart_request = 1;
    EXPECT_TRUE(RunEventLoopUntil(
        [&] { return daq_->xcp.udpSocket.load() != nullptr || daq_->xcp.tcpServer.load() != nullptr; }, 20000));
    return port;
  }
  // A line of the master read while the program's loop runs; "" when none came in time.
  std::string MasterLine(kordal::test::ScapyMaster& master) {
    std::string line;
    std::atomic<bool> read{false};
    std::thread reader([&] {
      line = master.Line();
      read = true;
    });
    RunEventLoopUntil([&] { return read.load(); }, 60000);
    reader.join();
    return line;
  }
  // The rest of what the master printed, read while the loop runs.
  std::string MasterRest(kordal::test::ScapyMaster& master, int* status) {
    std::string all;
    std::atomic<bool> done{false};
    std::thread reader([&] {
      all = master.Finish(status);
      done = true;
    });
    RunEventLoopUntil([&] { return done.load(); }, 60000);
    reader.join();
    return all;
  }
  // The export's cycles, oldest first, by their cumulative cycle time.
  std::vector<Cycle> ExportedCycles() {
    const std::string path = (home_ / "run.mat").string();
    daq_->daq_source->output_mask = OUTPUT_CA_RAW | OUTPUT_RESULTS_RAW | OUTPUT_TIME | OUTPUT_RESULTS;
    EXPECT_TRUE(kordal::app::WriteDataSource(daq_->daq_source, path, kordal::app::kFormatMatlab, nullptr));
    int status = -1;
    const std::string output = CommandOutput(
        "/usr/bin/python3 " + std::string(KORDAL_SOURCE_DIR) + "/tests/app/data/read_export.py mat " + path + " 9",
        &status);
    EXPECT_EQ(status, 0) << output;
    std::map<std::string, std::vector<std::string>> records;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
      std::istringstream words(line);
      std::string name, value;
      words >> name;
      while (words >> value) records[name.substr(0, name.size() - 1)].push_back(value);
    }
    std::vector<Cycle> cycles(records["CYCTIME"].size());
    for (size_t c = 0; c < cycles.size(); ++c)
      for (const char* name : {"CYCTIME", "SPEED", "PMAX1"})
        cycles[c].push_back(c < records[name].size() ? records[name][c] : "(none)");
    return cycles;
  }
  static std::string CommandOutput(const std::string& command, int* status) {
    std::string output;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return output;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    *status = pclose(pipe);
    return output;
  }
  // The live channel of the A2L's MEASUREMENT `name`, by the channel field of its address.
  static uint32_t A2LChannel(const std::string& a2l, const std::string& name) {
    std::ifstream in(a2l);
    std::stringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    const size_t at = all.find("/begin MEASUREMENT " + name + " ");
    const size_t address = all.find("ECU_ADDRESS 0x", at);
    if (at == std::string::npos || address == std::string::npos) return UINT32_MAX;
    return (uint32_t(std::stoul(all.substr(address + 14, 8), nullptr, 16)) >> 19) & 0x3FFu;
  }
  // Whether every DAQ channel but `held` has analysed `cycles` cycles of the run.
  bool OthersAnalysed(uint32_t held, uint64_t cycles) const {
    const uint32_t channels = std::min(daq_->slot_count, daq_->analogue_count + daq_->digital_count);
    for (uint32_t slot = 0; slot < channels; ++slot)
      if (slot != held && daq_->analysed_cycles[slot].load() < cycles) return false;
    return true;
  }
  // Holds the analysis of cylinder 1's cycle three on from now until the other channels have
  // analysed three cycles beyond it and the slave has made its passes meanwhile.
  void HoldACycleOfCylinder1(const std::string& a2l) {
    held_ = std::make_shared<HeldCycle>();
    held_->channel = A2LChannel(a2l, "PMAX1");
    ASSERT_LT(held_->channel, daq_->slot_count);
    held_->cycle = daq_->analysed_cycles[held_->channel].load() + 3;
    kordal::realtime::SetCycleAnalysisHook([held = held_](uint32_t channel, uint64_t cycle) { held->Hold(channel, cycle); });
    ASSERT_TRUE(RunEventLoopUntil([&] { return held_->Entered(); }, 30000)) << "the cycle's analysis is held";
    ASSERT_TRUE(RunEventLoopUntil([&] { return OthersAnalysed(held_->channel, held_->cycle + 4); }, 30000))
        << "the other channels analyse on meanwhile";
    RunEventLoopFor(100);  // ten of the slave's passes and more
    EXPECT_LE(daq_->analysed_cycles[held_->channel].load(), held_->cycle) << "and the cycle is still held";
    held_->Release();
  }

  // Until the offline passes have sent a hundred packets: more than a second of the 10 ms
  // event's grid, in which each timed event has fired at least twice.
  void WaitForTimedFirings() {
    const auto sent = [&] {
      std::lock_guard<std::mutex> lock(daq_->xcp.mutex);
      return daq_->xcp.packetCounter;
    };
    const uint16_t from = sent();
    ASSERT_TRUE(RunEventLoopUntil([&] { return uint16_t(sent() - from) >= 100; }, 60000));
  }

  std::shared_ptr<HeldCycle> held_;
};

// The master's line "event <e> <packets>: a,b,c@f-l a,b,c@f-l ..." as its packets' cycles.
std::vector<std::pair<std::vector<std::string>, std::pair<uint64_t, uint64_t>>> CarriedGroups(
    const std::string& groups) {
  std::vector<std::pair<std::vector<std::string>, std::pair<uint64_t, uint64_t>>> cycles;
  std::istringstream words(groups);
  for (std::string group; words >> group;) {
    const size_t at = group.find('@'), dash = group.find('-', at);
    std::vector<std::string> values;
    std::istringstream fields(group.substr(0, at));
    for (std::string value; std::getline(fields, value, ',');) values.push_back(value);
    cycles.push_back({values, {std::stoull(group.substr(at + 1, dash - at - 1)), std::stoull(group.substr(dash + 1))}});
  }
  return cycles;
}

// The master's line "lost: a-b c-d ..." as the runs of places it names.
std::vector<std::pair<uint64_t, uint64_t>> LostRuns(const std::string& output) {
  std::vector<std::pair<uint64_t, uint64_t>> runs;
  const size_t at = output.find("\nlost:");
  if (at == std::string::npos) return runs;
  std::istringstream words(output.substr(at + 6, output.find('\n', at + 1) - at - 6));
  for (std::string run; words >> run;) {
    const size_t dash = run.find('-');
    runs.push_back({std::stoull(run.substr(0, dash)), std::stoull(run.substr(dash + 1))});
  }
  return runs;
}

// Cycles an event did not carry: `missing` of them after its packet at place `after` and before
// the one at `before` (UINT64_MAX: after its last).
struct Gap {
  uint32_t event = 0;
  std::string what;
  uint64_t after = 0, before = 0;
  size_t missing = 0;
};

// The gaps that the packets lost on the way do not account for: each lost packet carried one
// packet of one event, so it accounts for at most one missing cycle, and only one it lies
// between. Matched earliest end first, each gap taking the first lost places after its start.
std::vector<Gap> UnaccountedGaps(std::vector<Gap> gaps, const std::vector<std::pair<uint64_t, uint64_t>>& lost) {
  std::set<uint64_t> left;
  for (const auto& [first, last] : lost)
    for (uint64_t place = first; place <= last; ++place) left.insert(place);
  std::sort(gaps.begin(), gaps.end(), [](const Gap& a, const Gap& b) { return a.before < b.before; });
  std::vector<Gap> unaccounted;
  for (const Gap& gap : gaps) {
    for (size_t n = 0; n < gap.missing; ++n) {
      const auto place = left.upper_bound(gap.after);
      if (place == left.end() || *place >= gap.before) {
        unaccounted.push_back(gap);
        break;
      }
      left.erase(place);
    }
  }
  return unaccounted;
}

// A packet of a list that no cycle filled: every value the no-value pattern.
bool NoCycle(const std::vector<std::string>& cycle) {
  return std::all_of(cycle.begin(), cycle.end(), [](const std::string& value) { return value == "nan"; });
}

TEST_P(XCPMeasurementProgramTest, AListeningMasterGetsTheExportsValuesOnEveryEvent) {
  ASSERT_TRUE(kordal::test::ScapyInstalled()) << "python3-scapy is not installed: scripts/setup installs it";
  const uint8_t transport = GetParam().transport;
  const bool udp = transport == XCP_TRANSPORT_UDP;
  const uint16_t port = UseTransport(transport);
  const std::string a2l = (home_ / "export.a2l").string();
  ASSERT_TRUE(kordal::app::ProgramCANDatabaseWriters().a2l(daq_, a2l));
  frame_->Runs().ToggleOnline();
  ASSERT_TRUE(RunEventLoopUntil([&] { return daq_->daq_sub_state.load() == ACQUIRING; }, 30000));
  kordal::test::ScapyMaster master({"measure", std::to_string(port), udp ? "udp" : "tcp", a2l, "CYCTIME", "SPEED",
                                    "PMAX1"});
  ASSERT_EQ(MasterLine(master), "listening");
  // More cycles than the export holds pass while the master only listens; the run is stopped
  // while it goes on listening, and the master ends only once the program is offline.
  const uint32_t first = daq_->run_cycle_count.load();
  if (GetParam().held) {
    ASSERT_NO_FATAL_FAILURE(HoldACycleOfCylinder1(a2l));
  }
  ASSERT_TRUE(RunEventLoopUntil([&] { return daq_->run_cycle_count.load() >= first + daq_->cycles + 5; }, 60000));
  frame_->Runs().ToggleOnline();
  ASSERT_TRUE(RunEventLoopUntil([&] { return daq_->daq_status.load() == DAQ_OFFLINE; }, 30000));
  ASSERT_TRUE(WaitForState(kordal::comms::kXCPStateRunning));
  EXPECT_EQ(daq_->xcp.connected.load(), 1u) << "the session outlasts the run";
  EXPECT_EQ(daq_->xcp.daqRunning.load(), 1u) << "and so do its lists";
  const uint32_t shown_as_the_run_ended = frame_->Windows().GetCurrentCycle();
  frame_->Windows().SetCurrentCycle(0);
  ASSERT_NO_FATAL_FAILURE(WaitForTimedFirings());
  master.CloseInput();
  int status = -1;
  const std::string output = MasterRest(master, &status);
  ASSERT_EQ(status, 0) << output;
  {
    std::lock_guard<std::mutex> lock(daq_->xcp.mutex);
    EXPECT_EQ(daq_->xcp.droppedDtos, 0u) << "the slave dropped no packet";
  }
  const std::vector<std::pair<uint64_t, uint64_t>> lost = LostRuns(output);
  if (!udp) {
    EXPECT_TRUE(lost.empty()) << "a TCP stream loses nothing: a gap in its counter is the slave's";
  }
  const std::vector<Cycle> exported = ExportedCycles();
  ASSERT_EQ(exported.size(), daq_->cycles);
  std::map<std::string, size_t> position;  // by cumulative cycle time
  for (size_t c = 0; c < exported.size(); ++c) position[exported[c][0]] = c;
  const double window_start = std::stod(exported.front()[0]);

  const uint32_t cylinders = daq_->engine.number_of_cylinders, crank_angle = cylinders + 1;
  std::istringstream lines(output);
  uint32_t events = 0;
  std::vector<Gap> gaps;
  for (std::string line; std::getline(lines, line);) {
    uint32_t event = 0, packets = 0;
    if (std::sscanf(line.c_str(), "event %u %u:", &event, &packets) != 2) continue;
    ++events;
    SCOPED_TRACE("event " + std::to_string(event));
    EXPECT_GT(packets, 0u);
    std::vector<size_t> seen;                            // positions in the export of the cycles the event carried
    std::vector<std::pair<uint64_t, uint64_t>> places;  // the places of each one's first and last packet
    auto groups = CarriedGroups(line.substr(line.find(':') + 1));
    // A cylinder event and the crank-angle event send every cycle; a timed event the newest
    // one when it fires, which a 100 ms event does every few cycles, and offline the shown one.
    const bool every_cycle = event >= 1 && event <= crank_angle;
    if (!every_cycle) {
      ASSERT_FALSE(groups.empty());
      EXPECT_EQ(groups.back().first, exported.front()) << "offline, the shown cycle's values";
      groups.pop_back();
      // Before the test showed it, the cycle shown as the run ended.
      if (!groups.empty() && shown_as_the_run_ended < exported.size() &&
          groups.back().first == exported[shown_as_the_run_ended])
        groups.pop_back();
    }
    for (const auto& [cycle, at] : groups) {
      EXPECT_FALSE(std::all_of(cycle.begin(), cycle.end(), [](const std::string& value) { return value == "0"; }))
          << "a packet of zeros: no cycle's values";
      if (NoCycle(cycle)) continue;
      const auto found = position.find(cycle[0]);
      if (found == position.end()) {
        EXPECT_LT(std::stod(cycle[0]), window_start) << "a cycle the master got that the run did not keep";
        continue;
      }
      EXPECT_EQ(cycle, exported[found->second]) << "the values of cycle " << found->second << " of the export";
      seen.push_back(found->second);
      places.push_back(at);
    }
    EXPECT_GE(seen.size(), every_cycle ? 10u : 1u) << "the export's cycles received before the master stopped";
    for (size_t n = 1; n < seen.size(); ++n) {
      EXPECT_GT(seen[n], seen[n - 1]) << "in order, none twice";
      if (every_cycle && seen[n] > seen[n - 1] + 1)
        gaps.push_back({event, "cycle " + std::to_string(seen[n - 1]) + " then " + std::to_string(seen[n]),
                        places[n - 1].second, places[n].first, seen[n] - seen[n - 1] - 1});
    }
    // The run's last cycles are sent before the program is offline.
    if (every_cycle && !seen.empty() && seen.back() + 1 < exported.size())
      gaps.push_back({event, "the last is cycle " + std::to_string(seen.back()) + " of " + std::to_string(exported.size()),
                      places.back().second, UINT64_MAX, exported.size() - 1 - seen.back()});
  }
  EXPECT_EQ(events, cylinders + 5);
  for (const Gap& gap : UnaccountedGaps(gaps, lost))
    ADD_FAILURE() << "none missing: event " << gap.event << " got " << gap.what << ", " << gap.missing
                  << " missing that no packet lost on the way accounts for";
}

INSTANTIATE_TEST_SUITE_P(Transports, XCPMeasurementProgramTest,
                         ::testing::Values(MeasurementCase{XCP_TRANSPORT_TCP, false},
                                           MeasurementCase{XCP_TRANSPORT_UDP, false},
                                           MeasurementCase{XCP_TRANSPORT_TCP, true}),
                         [](const ::testing::TestParamInfo<MeasurementCase>& info) {
                           const std::string name = info.param.transport == XCP_TRANSPORT_TCP ? "TCP" : "UDP";
                           return info.param.held ? name + "WithACycleAnalysedLate" : name;
                         });

// The program's standard error, where its log goes, in a file while it lives.
class StandardErrorInFile {
 public:
  explicit StandardErrorInFile(const fs::path& path) : path_(path), saved_(dup(STDERR_FILENO)) {
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    dup2(file, STDERR_FILENO);
    close(file);
  }
  ~StandardErrorInFile() {
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  std::string Text() const {
    std::ifstream in(path_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  fs::path path_;
  int saved_;
};

// A master the allow list does not name is refused on the XCP thread: the line it logs is in
// the program's log (its standard error), not only in a test's capture of the reports.
TEST_F(StartupGuiTest, AnXCPMasterTheAllowListRefusesIsNamedInTheProgramsLog) {
  fs::create_directories(fs::path(registry_).parent_path());
  std::ofstream(registry_) << "[Network]\nXCPAllowList=127.0.0.2\n";
  StandardErrorInFile program_log(home_ / "stderr.txt");
  auto* app = new TestApp;
  app->headless = true;
  ASSERT_TRUE(Start(app));
  DAQStructure* daq = app->mainFrame->GetDAQ();
  ASSERT_NE(daq, nullptr);
  std::string error;
  uint16_t port = 0;
  {
    auto probe = TcpListener::Bind("127.0.0.1", 0, &error);
    ASSERT_TRUE(probe) << error;
    port = probe->Port();
  }
  ASSERT_TRUE(RunEventLoopUntil([&] { return daq->xcp_state.load() == kordal::comms::kXCPStateRunning; }, 20000));
  ASSERT_TRUE(app->mainFrame->Runs().PauseXCPThread());
  daq->xcp_transport = XCP_TRANSPORT_TCP;
  daq->xcp_port = port;
  daq->xcp_restart_request = 1;
  const std::string refused = "XCP: master at 127.0.0.1:";
  const std::string reason = "refused: the address is not in Network/XCPAllowList";
  std::string text;
  bool found = false;
  // A refused client is closed at once; until the slave listens again a connect fails at once.
  for (int attempt = 0; attempt < 100 && !found; ++attempt) {
    RunEventLoopFor(50);
    if (auto master = TcpSocket::Connect("127.0.0.1", port, 500, &error)) {
      uint8_t byte = 0;
      master->ReadSome(&byte, 1, 500);
    }
    kordal::log::ProcessLog().Flush();
    text = program_log.Text();
    found = text.find(refused) != std::string::npos && text.find(reason) != std::string::npos;
  }
  MainFrame* frame = app->mainFrame;
  app->CallAfter([frame] { frame->Close(); });
  app->OnRun();
  app->OnExit();
  wxEntryCleanup();
  EXPECT_TRUE(found) << "the program's standard error:\n" << text;
}

}  // namespace
