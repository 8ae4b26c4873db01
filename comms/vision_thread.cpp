#include "comms/vision_thread.h"

namespace kordal::comms {

VisionThread::VisionThread(DAQStructure* daq, std::condition_variable* condition)
    : RunConsumerThread("Vision Thread", daq, daq ? daq->vision_mutex : nullptr, condition,
                        daq ? &daq->state_vision : nullptr) {}

}  // namespace kordal::comms
