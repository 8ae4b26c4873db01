#include "comms/xcp_thread.h"

#include "comms/xcp_daq_lists.h"

namespace kordal::comms {

XCPThread::XCPThread(DAQStructure* daq, std::condition_variable* condition, std::mutex* mutex)
    : ResidentThread("XCP", mutex, condition, daq ? &daq->wait_timeout : nullptr), daq_(daq) {}

void XCPThread::Body() {
  ResidentThread::Body();
  if (!daq_) return;
  std::lock_guard<std::mutex> lock(daq_->xcp.mutex);
  xcp_free_session(&daq_->xcp);
}

}  // namespace kordal::comms
