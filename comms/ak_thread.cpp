#include "comms/ak_thread.h"

namespace kordal::comms {

AKThread::AKThread(DAQStructure* daq, std::condition_variable* condition, std::mutex* mutex)
    : ResidentThread("AK", mutex, condition, daq ? &daq->wait_timeout : nullptr), daq_(daq) {}

}  // namespace kordal::comms
