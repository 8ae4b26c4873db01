#include "app/watchdog_thread.h"

namespace kordal::app {

WatchdogThread::WatchdogThread(DAQStructure* daq, std::condition_variable* condition, std::mutex* mutex)
    : ResidentThread("Watchdog", mutex, condition, daq ? &daq->wait_timeout : nullptr), daq_(daq) {}

}  // namespace kordal::app
