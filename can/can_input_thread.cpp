#include "can/can_input_thread.h"

namespace kordal::can {

CANInputThread::CANInputThread(DAQStructure* daq)
    : ResidentThread("CAN Input", kOwnWaitObjects, daq ? &daq->wait_timeout : nullptr), daq_(daq) {}

}  // namespace kordal::can
