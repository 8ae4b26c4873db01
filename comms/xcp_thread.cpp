#include "comms/xcp_thread.h"

namespace kordal::comms {

XCPThread::XCPThread(DAQStructure* daq, std::condition_variable* condition, std::mutex* mutex)
    : ResidentThread("XCP", mutex, condition, daq ? &daq->wait_timeout : nullptr), daq_(daq) {}

}  // namespace kordal::comms
