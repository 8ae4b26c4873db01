#include "project/alarm_thread.h"

namespace kordal::project {

AlarmThread::AlarmThread(DAQStructure* daq, std::condition_variable* condition, std::mutex* mutex)
    : ResidentThread("Alarm", mutex, condition, daq ? &daq->wait_timeout : nullptr), daq_(daq) {}

}  // namespace kordal::project
