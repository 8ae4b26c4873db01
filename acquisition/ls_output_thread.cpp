#include "acquisition/ls_output_thread.h"

namespace kordal::acquisition {

LSOutputThread::LSOutputThread(DAQStructure* daq, std::condition_variable* condition, std::mutex* mutex)
    : ResidentThread("LS Output", mutex, condition, daq ? &daq->wait_timeout : nullptr), daq_(daq) {}

}  // namespace kordal::acquisition
