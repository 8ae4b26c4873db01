#include "comms/housekeeping_thread.h"

namespace kordal::comms {

HouseKeepingThread::HouseKeepingThread(DAQStructure* daq, std::condition_variable* condition, std::mutex* mutex)
    : ResidentThread("HouseKeeping", mutex, condition, daq ? &daq->wait_timeout : nullptr), daq_(daq) {}

}  // namespace kordal::comms
