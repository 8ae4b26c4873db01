// The CAN channel handle: opening at a bus-speed code, the receive notification, receiving,
// transmitting and closing, each handed to the vendor's half in can/can_vendor_channels.h.
#include "can/can_handle.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "can/can_drivers.h"
#include "can/can_vendor_channels.h"
#include "daq/log_entry.h"
#include "platform/can/can_frame_length.h"

using kordal::daq::LogEntry;

namespace kordal::can {

namespace {

// A classic rate with Kvaser's predefined constant and PEAK's BTR0BTR1 value; 0 where the
// vendor has no setting for it.
struct ClassicRate {
  uint32_t code;
  long kvaser;
  uint16_t peak;
};

constexpr ClassicRate kClassicRates[] = {
    {5000, 0, 0x7F7F},
    {10000, canBITRATE_10K, 0x672F},
    {20000, 0, 0x532F},
    {33000, 0, 0x8B2F},
    {47000, 0, 0x1414},
    {50000, canBITRATE_50K, 0x472F},
    {62000, canBITRATE_62K, 0},
    {83000, canBITRATE_83K, 0x852B},
    {83333, canBITRATE_83K, 0x852B},
    {95000, 0, 0xC34E},
    {100000, canBITRATE_100K, 0x432F},
    {125000, canBITRATE_125K, 0x031C},
    {250000, canBITRATE_250K, 0x011C},
    {500000, canBITRATE_500K, 0x001C},
    {800000, 0, 0x0016},
    {1000000, canBITRATE_1M, 0x0014},
};

// A CAN FD code's two rates, Kvaser's constants and PEAK's time segments.
struct FDRate {
  uint32_t arbitration;
  uint32_t data;
  long kvaser_arbitration;
  long kvaser_data;
  unsigned nominal_tseg1, nominal_tseg2, data_tseg1, data_tseg2;
};

constexpr FDRate kFDRates[8] = {
    {500000, 1000000, canFD_BITRATE_500K_80P, canFD_BITRATE_1M_80P, 63, 16, 31, 8},
    {1000000, 1000000, canFD_BITRATE_1M_80P, canFD_BITRATE_1M_80P, 29, 10, 29, 10},
    {500000, 2000000, canFD_BITRATE_500K_80P, canFD_BITRATE_2M_80P, 63, 16, 15, 4},
    {1000000, 2000000, canFD_BITRATE_1M_80P, canFD_BITRATE_2M_80P, 29, 10, 15, 4},
    {500000, 4000000, canFD_BITRATE_500K_80P, canFD_BITRATE_4M_80P, 63, 16, 7, 2},
    {1000000, 4000000, canFD_BITRATE_1M_80P, canFD_BITRATE_4M_80P, 29, 10, 7, 2},
    {500000, 8000000, canFD_BITRATE_500K_80P, canFD_BITRATE_8M_60P, 63, 16, 2, 2},
    {1000000, 8000000, canFD_BITRATE_1M_80P, canFD_BITRATE_8M_60P, 29, 10, 2, 2},
};

const FDRate* FDRateOf(uint32_t code) { return code >= 1 && code <= 8 ? &kFDRates[code - 1] : nullptr; }

const ClassicRate* ClassicRateOf(uint32_t code) {
  for (const ClassicRate& rate : kClassicRates)
    if (rate.code == code) return &rate;
  return nullptr;
}

void RealSleep(uint32_t milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

std::atomic<CANSleep> g_sleep{RealSleep};

constexpr uint32_t kClosedHandleSleep = 1000;

void Reset(CANHandle* handle) { *handle = CANHandle{}; }

// The frame length a vendor is handed: at most 8 bytes classic; CAN FD rounded up to the next
// frame size (the caller pads with zeros), at most 64.
uint32_t FrameLength(bool fd, uint32_t length) {
  if (!fd) return std::min(length, 8u);
  return kordal::canframe::LengthOfDataLengthCode(kordal::canframe::DataLengthCodeOf(std::min(length, 64u)));
}

}  // namespace

bool KvaserBitRates(uint32_t code, long* arbitration, long* data) {
  long classic = 0, fd_data = 0;
  if (const FDRate* fd = FDRateOf(code)) {
    classic = fd->kvaser_arbitration;
    fd_data = fd->kvaser_data;
  } else if (const ClassicRate* rate = ClassicRateOf(code)) {
    classic = rate->kvaser;
  }
  if (classic == 0) return false;
  if (arbitration) *arbitration = classic;
  if (data) *data = fd_data;
  return true;
}

bool CANChannelLost(uint32_t vendor, int32_t status) {
  switch (vendor) {
    case CAN_VENDOR_KVASER: return status == canERR_HARDWARE;
    case CAN_VENDOR_VECTOR: return status == XL_ERR_INVALID_HANDLE || status == XL_ERR_NOT_IMPLEMENTED;
    case CAN_VENDOR_ETAS: return static_cast<uint32_t>(status) == OCI_CAN_ERR_HARDWARE_GONE;
    default: return false;
  }
}

bool CloseLostCANChannel(CANHandle* handle, int32_t status) {
  if (handle == nullptr || !handle->isOpen || !CANChannelLost(handle->vendor, status)) return false;
  can_close(handle);
  return true;
}

void SetCANSleep(CANSleep sleep) { g_sleep = sleep != nullptr ? sleep : RealSleep; }

void SleepFor(uint32_t milliseconds) { g_sleep.load()(milliseconds); }

void WaitForFrames(int descriptor, uint32_t timeout_ms, bool take_count) {
  if (descriptor < 0) return SleepFor(timeout_ms);
  pollfd wait{descriptor, POLLIN, 0};
  if (::poll(&wait, 1, static_cast<int>(std::min<uint32_t>(timeout_ms, INT32_MAX))) <= 0 || !take_count) return;
  uint64_t count = 0;
  // An eventfd counts the frames signalled; reading takes the count (nothing to read is fine).
  [[maybe_unused]] const ssize_t taken = ::read(descriptor, &count, sizeof count);
}

void LogStatus(const char* head, int32_t status, StatusText text) {
  char buffer[kCANStatusTextSize + 1] = {};
  if (text != nullptr && text(status, buffer, kCANStatusTextSize)) {
    buffer[kCANStatusTextSize - 1] = '\0';
    LogEntry("%s (%s)", head, buffer);
  } else {
    LogEntry("%s (%d)", head, status);
  }
}

}  // namespace kordal::can

using namespace kordal::can;

bool can_fd_bit_rates(uint32_t code, uint32_t* arbitration, uint32_t* data) {
  const FDRate* fd = FDRateOf(code);
  if (arbitration) *arbitration = fd ? fd->arbitration : code;
  if (data) *data = fd ? fd->data : code;
  return fd != nullptr;
}

bool can_peak_bit_rate(uint32_t code, uint16_t* btr0btr1, char* bit_rate_string) {
  const FDRate* fd = FDRateOf(code);
  const ClassicRate* classic = ClassicRateOf(code);
  if (btr0btr1) *btr0btr1 = fd == nullptr && classic != nullptr ? classic->peak : 0;
  if (bit_rate_string) {
    bit_rate_string[0] = '\0';
    if (fd)
      std::snprintf(bit_rate_string, kPeakBitRateStringSize,
                    "f_clock_mhz=80,nom_brp=2,nom_tseg1=%u,nom_tseg2=%u,nom_sjw=2,data_brp=2,data_tseg1=%u,"
                    "data_tseg2=%u,data_sjw=2",
                    fd->nominal_tseg1, fd->nominal_tseg2, fd->data_tseg1, fd->data_tseg2);
  }
  return fd != nullptr;
}

void can_initialise(const CANHardwareChannel* hardware, CANHandle* handle, uint32_t bus_speed, bool /*receive*/,
                    bool* fd, int32_t* status) {
  if (handle == nullptr) return;
  Reset(handle);
  if (hardware == nullptr) return;
  const bool fd_code = can_fd_bit_rates(bus_speed, nullptr, nullptr);
  int32_t result = 0;
  bool known = true;
  switch (hardware->vendor) {
    case CAN_VENDOR_SIMULATED:
      handle->isOpen = 1;
      LogEntry("Simulated CAN: Initialised OK");
      break;
    case CAN_VENDOR_KVASER: result = OpenKvaser(*hardware, handle, bus_speed, fd_code); break;
    case CAN_VENDOR_VECTOR: result = OpenVector(*hardware, handle, bus_speed, fd_code); break;
    case CAN_VENDOR_PEAK: result = OpenPeak(*hardware, handle, bus_speed, fd_code); break;
    case CAN_VENDOR_ETAS: result = OpenEtas(*hardware, handle, bus_speed, fd_code); break;
    default:
      LogEntry("can_initialise: Unknown CAN driver vendor");
      known = false;
      break;
  }
  if (known && status) *status = result;
  if (fd) *fd = known && hardware->vendor != CAN_VENDOR_SIMULATED && fd_code;
}

bool can_configure_events(CANHandle* handle) {
  if (handle == nullptr) return false;
  // A second call must not leak the event the first one made.
  if (handle->vendor == CAN_VENDOR_PEAK && handle->rxEvent >= 0) ::close(handle->rxEvent);
  handle->rxEvent = -1;
  if (!handle->isOpen) return false;
  switch (handle->vendor) {
    case CAN_VENDOR_VECTOR: return NotifyVector(handle);
    case CAN_VENDOR_PEAK: return NotifyPeak(handle);
    default: return true;
  }
}

bool can_receive(CANHandle* handle, uint32_t timeout_ms, bool fd, int32_t* id, uint8_t* data, uint32_t* length,
                 bool* pending, int32_t* status) {
  if (handle == nullptr || id == nullptr || data == nullptr || length == nullptr || pending == nullptr ||
      !handle->isOpen) {
    SleepFor(kClosedHandleSleep);
    if (pending) *pending = false;
    return false;
  }
  int32_t ignored = 0;
  if (status == nullptr) status = &ignored;
  const IncomingFrame frame{id, data, length};
  switch (handle->vendor) {
    case CAN_VENDOR_KVASER: return ReceiveKvaser(handle, timeout_ms, frame, pending, status);
    case CAN_VENDOR_VECTOR: return ReceiveVector(handle, timeout_ms, fd, frame, pending, status);
    case CAN_VENDOR_PEAK: return ReceivePeak(handle, timeout_ms, fd, frame, pending, status);
    case CAN_VENDOR_ETAS: return ReceiveEtas(handle, timeout_ms, frame, pending, status);
    default:
      *status = 0;
      *pending = false;
      SleepFor(timeout_ms);
      return false;
  }
}

bool can_transmit(CANHandle* handle, int32_t id, bool fd, uint32_t length, const uint8_t* data, int32_t* status) {
  if (handle == nullptr || !handle->isOpen || data == nullptr) return false;
  const uint32_t frame_size = fd ? 64 : 8;
  if (length <= frame_size)
    return can_transmit_single_message(handle->vendor, handle->channelMask, handle, id, fd, length, data, status);
  bool all_sent = true;
  for (uint32_t offset = 0; offset < length; offset += frame_size) {
    const uint32_t part = std::min(frame_size, length - offset);
    all_sent = can_transmit_single_message(handle->vendor, handle->channelMask, handle, id, fd, part, data + offset,
                                           status) &&
               all_sent;
  }
  return all_sent;
}

bool can_transmit_single_message(uint32_t vendor, uint16_t channel_mask, CANHandle* handle, int32_t id, bool fd,
                                 uint32_t length, const uint8_t* data, int32_t* status) {
  if (handle == nullptr || !handle->isOpen || length == 0 || data == nullptr) return false;
  uint8_t padded[kCANFrameBufferSize] = {};
  const uint32_t frame_length = FrameLength(fd, length);
  std::memcpy(padded, data, std::min(length, frame_length));
  const OutgoingFrame frame{id, fd, frame_length, padded};
  int32_t result = 0;
  bool sent = false;
  switch (vendor) {
    case CAN_VENDOR_SIMULATED: sent = true; break;
    case CAN_VENDOR_KVASER: sent = (result = SendKvaser(*handle, frame)) == canOK; break;
    case CAN_VENDOR_VECTOR: result = SendVector(*handle, channel_mask, frame, &sent); break;
    case CAN_VENDOR_PEAK: sent = (result = SendPeak(channel_mask, frame)) == 0; break;
    case CAN_VENDOR_ETAS: sent = (result = SendEtas(*handle, frame)) >= 0; break;
    default: LogEntry("can_transmit_single_message: Unknown CAN driver vendor"); return false;
  }
  if (status) *status = result;
  return sent;
}

void can_close(CANHandle* handle) {
  if (handle == nullptr || !handle->isOpen) return;
  switch (handle->vendor) {
    case CAN_VENDOR_SIMULATED: break;
    case CAN_VENDOR_KVASER: CloseKvaser(handle); break;
    case CAN_VENDOR_VECTOR: CloseVector(handle); break;
    case CAN_VENDOR_PEAK: ClosePeak(handle); break;
    case CAN_VENDOR_ETAS: CloseEtas(handle); break;
    default: LogEntry("can_close: Unknown CAN driver vendor"); break;
  }
  handle->isOpen = 0;
  handle->vendor = CAN_VENDOR_SIMULATED;
}
