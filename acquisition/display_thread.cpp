#include "acquisition/display_thread.h"

namespace kordal::acquisition {

DisplayThread::DisplayThread(DAQStructure* daq, std::condition_variable* condition, std::mutex* mutex)
    : ResidentThread("Display", mutex, condition, daq ? &daq->wait_timeout : nullptr), daq_(daq) {}

}  // namespace kordal::acquisition
