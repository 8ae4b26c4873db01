#pragma once
// One open CAN channel of any vendor (`CANHandle`) and the plain functions that open it at a
// bus-speed code, wait for and read frames, send payloads and close it again, through the
// vendors' libraries bound by daq/can_binding.h: Kvaser CANlib (2), Vector XL (3), PEAK
// PCAN-Basic (5), ETAS BOA (6), or the simulated bus (1), which opens at once, carries nothing
// and accepts every frame.
//
// A handle belongs to one thread (the CAN input thread, the CAN output thread or the XCP
// thread), which calls these functions from itself; none takes a lock. A copy of a handle is a
// second view of the same vendor resources, used on the owner's thread; only the owner closes
// it. Every vendor failure is logged (daq/log_entry.h) and reaches the caller through
// `isOpen`, the results and the status outputs; nothing is shown to the user.
//
// Bus-speed code: 1 to 8 select a CAN FD pair of arbitration and data bit rates
// (can_fd_bit_rates), any other value is a classic bit rate in bit/s; 83000 and 83333 both mean
// 83.333 kbit/s. A classic rate that Kvaser or PEAK has no setting for is refused and logged
// (the channel stays closed) instead of opening at another rate.
//
// Identifiers: bit 31 set marks a 29-bit extended identifier in bits 0-28. Lengths are byte
// counts: 0-8 for classic frames, 0-8, 12, 16, 20, 24, 32, 48 or 64 for CAN FD frames.
#include <cstdint>

#include "daq/can_records.h"

// The state of one CAN channel; closed (isOpen 0, vendor 1, no vendor resources) after
// can_initialise resets it and after can_close.
struct CANHandle {
  uint8_t isOpen = 0;
  uint32_t vendor = 1;
  int32_t kvaserHandle = -1;
  int32_t vectorPort = -1;
  uint16_t channelMask = 0xFFFF;  // the PEAK channel, or the low 16 bits of the Vector access mask
  int rxEvent = -1;               // the receive notification's descriptor (PEAK: our own eventfd)
  int32_t etasTxController = -1;
  int32_t etasTxQueue = -1;
  int32_t etasRxController = -1;
  int32_t etasRxQueue = -1;
};

// Receive buffers hold this many bytes.
inline constexpr uint32_t kCANFrameBufferSize = 64;
// The characters of PEAK's CAN FD bit-rate string.
inline constexpr uint32_t kPeakBitRateStringSize = 256;

// Opens `hardware` on `handle` at `bus_speed` for reception and transmission (`receive` says
// which thread asks; it changes nothing). The handle is reset first; with no hardware channel
// nothing more happens and the outputs stay unwritten. Success is `handle->isOpen`. `*fd` (when
// given) becomes true for a CAN FD code on Kvaser, Vector, PEAK and ETAS; `*status` (when given)
// the vendor status of the last call, not written for an unknown vendor ("can_initialise:
// Unknown CAN driver vendor"). What an open that fails part-way obtained is released again.
void can_initialise(const CANHardwareChannel* hardware, CANHandle* handle, uint32_t bus_speed, bool receive,
                    bool* fd, int32_t* status);

// Sets up the receive notification of an open handle (Vector: the driver's; PEAK: an eventfd of
// the handle's own). False for a closed handle or a failed vendor call (logged).
bool can_configure_events(CANHandle* handle);

// Waits up to `timeout_ms` for one frame and delivers it into `data` (64 bytes), `*id` and
// `*length`; true when a frame came. `*pending` (kept by the caller) says whether more frames
// may wait, so that the next call does not wait; `*status` is the vendor status, 0 when there
// was simply no frame. A missing argument or a closed handle: sleeps 1000 ms, clears the
// pending flag and gives false.
bool can_receive(CANHandle* handle, uint32_t timeout_ms, bool fd, int32_t* id, uint8_t* data, uint32_t* length,
                 bool* pending, int32_t* status);

// Sends `length` bytes under `id` as one frame, or as consecutive frames of 8 (64 with `fd`)
// bytes and a last one with the rest; every frame is tried. True only when all went out;
// false for a closed handle, a null payload or a length of 0.
bool can_transmit(CANHandle* handle, int32_t id, bool fd, uint32_t length, const uint8_t* data, int32_t* status);

// Sends one frame of `vendor` on `handle`: at most 8 bytes for a classic frame; a CAN FD length
// between two frame sizes goes zero-padded in the next size, one above 64 as 64 bytes. False
// for a closed handle, a length of 0 or a failed vendor call; an unknown vendor is logged and
// leaves `*status` unwritten.
bool can_transmit_single_message(uint32_t vendor, uint16_t channel_mask, CANHandle* handle, int32_t id, bool fd,
                                 uint32_t length, const uint8_t* data, int32_t* status);

// Takes an open handle off the bus and releases its vendor resources (each failure logged, the
// next step done regardless); leaves it closed. A null or closed handle is left alone.
void can_close(CANHandle* handle);

// The arbitration and data bit rates of CAN FD code `code` (1-8) and true; for any other code
// both outputs are the code itself and the result false.
bool can_fd_bit_rates(uint32_t code, uint32_t* arbitration, uint32_t* data);

// PEAK's parameters for `code`: for a CAN FD code the bit-rate string (at most
// kPeakBitRateStringSize characters with its terminator), BTR0BTR1 0 and true; otherwise the
// BTR0BTR1 value of the classic rate, 0 when PEAK has no setting for it, an empty string and
// false.
bool can_peak_bit_rate(uint32_t code, uint16_t* btr0btr1, char* bit_rate_string);

namespace kordal::can {

// Kvaser's predefined bit-rate constants for `code`: the arbitration (classic) one and, for a
// CAN FD code, the data one (0 otherwise). False when Kvaser has no setting for the code.
bool KvaserBitRates(uint32_t code, long* arbitration, long* data);

// Whether `status` of the last call on a channel of `vendor` means the channel is lost and
// must be closed and opened again: Kvaser -15, Vector 155 or 117, ETAS 0x80005001; PEAK never.
bool CANChannelLost(uint32_t vendor, int32_t status);

// The reopen rule the CAN threads apply after every receive or transmit attempt: closes the
// handle when CANChannelLost says so, so that the thread opens it again; true when it closed.
bool CloseLostCANChannel(CANHandle* handle, int32_t status);

// test seam: how the CAN functions sleep (a closed handle's receive, a time-out without a
// receive notification); null puts the real sleep back.
using CANSleep = void (*)(uint32_t milliseconds);
void SetCANSleep(CANSleep sleep);

}  // namespace kordal::can
