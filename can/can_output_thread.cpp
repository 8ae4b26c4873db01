#include "can/can_output_thread.h"

namespace kordal::can {

CANOutputThread::CANOutputThread(DAQStructure* daq, std::condition_variable* condition)
    : RunConsumerThread("CAN Thread", daq, daq ? daq->can_mutex : nullptr, condition,
                        daq ? &daq->state_can_output : nullptr) {}

}  // namespace kordal::can
