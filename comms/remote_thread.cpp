#include "comms/remote_thread.h"

namespace kordal::comms {

RemoteThread::RemoteThread(DAQStructure* daq, std::condition_variable* condition, std::mutex* mutex)
    : ResidentThread("Remote", mutex, condition, daq ? &daq->wait_timeout : nullptr), daq_(daq) {}

}  // namespace kordal::comms
