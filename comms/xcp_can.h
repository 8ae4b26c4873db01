#pragma once
// XCP commands that arrive on the CAN input channel: the handler the program installs in the
// CAN input thread (kordal::can::SetXCPFrameHandler) when the XCP slave shares that channel.
// It runs on the CAN input thread: the command is processed on the DAQStructure's XCP record
// (under its mutex, comms/xcp_commands.h) and the reply is sent, after the lock is released,
// through a temporary record on the input thread's own handle under the slave identifier.
#include <cstdint>

#include "can/can_handle.h"
#include "daq/daq_structure.h"

// Processes the `length` bytes of one XCP command frame and sends its reply, if any, on
// `handle` (CAN FD frames when the XCP record's `canFd` is 1 and the channel runs FD).
// Nothing for a null DAQStructure or handle.
void xcp_process_can_frame(DAQStructure* daq, CANHandle* handle, bool fd, const uint8_t* data, uint32_t length);
