#pragma once
// The vendors' halves of the CAN channel handle (can/can_handle.h): each vendor's open,
// notification, receive, transmit and close, called by the handle's functions once they have
// checked their arguments and the handle's state. Internal to can/.
#include <cstdint>

#include "can/can_handle.h"

namespace kordal::can {

// One frame to send: the frame's length is already a size the vendor's frame takes.
struct OutgoingFrame {
  int32_t id;
  bool fd;
  uint32_t length;
  const uint8_t* data;
};

// One frame received, into the caller's 64-byte buffer.
struct IncomingFrame {
  int32_t* id;
  uint8_t* data;
  uint32_t* length;
};

// How the handle's functions sleep (the test seam of can_handle.h).
void SleepFor(uint32_t milliseconds);
// Waits up to `timeout_ms` for the descriptor to become readable; sleeps the time-out when
// there is none. With `take_count` (an eventfd of our own) the count is taken, so that it wakes
// again only for later frames; Vector's notification stays readable while frames wait.
void WaitForFrames(int descriptor, uint32_t timeout_ms, bool take_count);
// The vendor's text of a status, through `text` (false: the vendor gives none).
using StatusText = bool (*)(int32_t status, char* buffer, uint32_t size);
// Logs "<head> (<text>)" or, without a text, "<head> (<status>)".
void LogStatus(const char* head, int32_t status, StatusText text);

int32_t OpenKvaser(const CANHardwareChannel& hardware, CANHandle* handle, uint32_t code, bool fd);
bool ReceiveKvaser(CANHandle* handle, uint32_t timeout_ms, const IncomingFrame& frame, bool* pending, int32_t* status);
int32_t SendKvaser(const CANHandle& handle, const OutgoingFrame& frame);
void CloseKvaser(CANHandle* handle);

int32_t OpenVector(const CANHardwareChannel& hardware, CANHandle* handle, uint32_t code, bool fd);
bool NotifyVector(CANHandle* handle);
bool ReceiveVector(CANHandle* handle, uint32_t timeout_ms, bool fd, const IncomingFrame& frame, bool* pending,
                   int32_t* status);
int32_t SendVector(const CANHandle& handle, uint16_t channel_mask, const OutgoingFrame& frame, bool* sent);
void CloseVector(CANHandle* handle);

int32_t OpenPeak(const CANHardwareChannel& hardware, CANHandle* handle, uint32_t code, bool fd);
bool NotifyPeak(CANHandle* handle);
bool ReceivePeak(CANHandle* handle, uint32_t timeout_ms, bool fd, const IncomingFrame& frame, bool* pending,
                 int32_t* status);
int32_t SendPeak(uint16_t channel_mask, const OutgoingFrame& frame);
void ClosePeak(CANHandle* handle);

int32_t OpenEtas(const CANHardwareChannel& hardware, CANHandle* handle, uint32_t code, bool fd);
bool ReceiveEtas(CANHandle* handle, uint32_t timeout_ms, const IncomingFrame& frame, bool* pending, int32_t* status);
int32_t SendEtas(const CANHandle& handle, const OutgoingFrame& frame);
void CloseEtas(CANHandle* handle);

}  // namespace kordal::can
