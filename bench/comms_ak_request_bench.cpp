// An AK request answered by the program's AK server thread over loopback TCP, from the test
// bed's send to the end of the reply's read: the median of the requests of each run against
// the limit of 2 ms ("median_us" and "limit_ratio", above 1 when within the limit). The
// identification request (AIDN) and the extended status (AXST, thirteen fields) are timed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "comms/ak_frames.h"
#include "comms/ak_server_settings.h"
#include "comms/ak_thread.h"
#include "comms/socket.h"
#include "daq/daq_structure.h"

namespace {

constexpr double kLimitMicroseconds = 2000.0;

uint16_t FreePort() {
  std::string error;
  auto listener = kordal::comms::TcpListener::Bind("127.0.0.1", 0, &error);
  return listener ? listener->Port() : 0;
}

void BM_AKRequestToReply(benchmark::State& state, const char* command) {
  kordal::comms::SetAKServerSettings({"127.0.0.1", "", "", ""});
  DAQStructure daq;
  daq.ak_protocol = 2;
  daq.ak_port = FreePort();
  std::mutex mutex;
  std::condition_variable condition;
  kordal::comms::AKThread server(&daq, &condition, &mutex);
  if (!server.Create() || !server.Run()) {
    state.SkipWithError("the AK thread did not start");
    return;
  }
  while (server.ListeningPort() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::string error;
  auto link = kordal::comms::TcpSocket::Connect("127.0.0.1", server.ListeningPort(), 5000, &error);
  if (!link) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::vector<double> microseconds;
  std::string code, rest;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!kordal::comms::ak_send(link.get(), command) || !kordal::comms::ak_read(link.get(), &code, &rest, 5000)) {
      state.SkipWithError("no reply");
      break;
    }
    microseconds.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
  }
  link.reset();
  server.Delete();
  server.WaitForEnd(std::chrono::seconds(10));
  FreeDAQConfig(&daq);
  if (microseconds.empty()) return;
  std::nth_element(microseconds.begin(), microseconds.begin() + microseconds.size() / 2, microseconds.end());
  const double median = microseconds[microseconds.size() / 2];
  state.counters["median_us"] = median;
  state.counters["limit_ratio"] = kLimitMicroseconds / median;
}
BENCHMARK_CAPTURE(BM_AKRequestToReply, AIDN, "AIDN")->UseRealTime()->Iterations(2000);
BENCHMARK_CAPTURE(BM_AKRequestToReply, AXST, "AXST")->UseRealTime()->Iterations(2000);

}  // namespace
