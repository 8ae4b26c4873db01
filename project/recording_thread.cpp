#include "project/recording_thread.h"

namespace kordal::project {

RecordingThread::RecordingThread(DAQStructure* daq, std::condition_variable* condition)
    : RunConsumerThread("Recording Thread", daq, daq ? daq->recording_mutex : nullptr, condition,
                        daq ? &daq->state_recording : nullptr) {}

}  // namespace kordal::project
