/*
 * Runs the XCP slave pass by pass on its own thread, from the check for an open DAQ source to the
 * release of the session and the final state.
 */
#include "comms/xcp_thread.h"

#include <chrono>
#include <utility>

#include "comms/xcp_daq_lists.h"
#include "diagram/data_source.h"
#include "util/utilities.h"

namespace kordal::comms {

XCPThread::XCPThread(DAQStructure* daq, std::condition_variable* condition, std::mutex* mutex,
                     std::function<uint32_t()> clock)
    : ResidentThread("XCP", mutex, condition, daq ? &daq->wait_timeout : nullptr), daq_(daq), clock_(std::move(clock)) {}

void XCPThread::Pause(uint32_t ms) {
  // A stop request ends the wait early, given a notify on the shared condition.
  std::unique_lock<std::mutex> lock(*WaitMutex());
  kordal::util::SystemTimedWait(*WaitCondition(), lock, std::chrono::milliseconds(ms),
                                [this] { return TestDestroy(); });
}

void XCPThread::Body() {
  // Returning here leaves state_xcp untouched.
  if (!daq_ || !daq_->daq_source || !daq_->daq_source->file) return;
  SetThreadName(kCurrentThread, "XCP Thread");
  daq_->state_xcp.store(THREAD_RUNNING);
  {
    XCPSlaveSeams seams;
    seams.sleep = [this](uint32_t ms) { Pause(ms); };
    seams.clock = clock_;
    XCPSlave slave(daq_, seams);
    // A stop request is only passed to the slave; the loop ends when Done() says so.
    slave.Start();
    while (!slave.Done()) slave.Pass(TestDestroy());
  }
  {
    // The slave is already destroyed here, so it cannot use the session being freed.
    std::lock_guard<std::mutex> lock(daq_->xcp.mutex);
    xcp_free_session(&daq_->xcp);
  }
  daq_->state_xcp.store(THREAD_FINISHING);
  daq_->state_xcp.store(THREAD_DONE);
}

}  // namespace kordal::comms
