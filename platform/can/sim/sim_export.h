#pragma once
// The simulated CAN driver libraries: every entry point of a vendor, exported under the
// vendor's name with C linkage. They answer from the library's Control (cansim_control.h):
// the channels a test described and the host's SocketCAN interfaces of the vendor, and the
// failures a test asked for. The version queries answer fixed versions (below) so that the
// about box has something to show.
#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/can/can_vendor_api.h"
#include "platform/can/sim/cansim_control.h"

#define CANSIM_EXPORT extern "C" __attribute__((visibility("default")))

namespace kordal::cansim {

// The versions the simulated libraries report.
inline constexpr unsigned int kKvaserMajor = 5, kKvaserMinor = 41;
inline constexpr unsigned int kVectorVersion = (20u << 24) | (30u << 16) | 14u;  // 20.30.14
inline constexpr const char* kPeakApiVersion = "4.8.0.830";
// The status whose text the Kvaser and PEAK libraries write over their whole buffer without a
// terminator, as a faulty driver might.
inline constexpr int kUnterminatedTextStatus = 0x7EADBEEF;

// This library's Control.
Control& TheControl();

// Whether a failure of the Control matches the call; then `*status` is its status.
bool Failing(const char* function, int64_t channel, int64_t item, const char* text, int32_t* status);
inline bool Failing(const char* function, int64_t channel, int64_t item, int32_t* status) {
  return Failing(function, channel, item, "", status);
}
inline bool Failing(const char* function, int32_t* status) {
  return Failing(function, kAnyArgument, kAnyArgument, "", status);
}

// One printf-formatted line (at most 511 bytes).
std::string FormatLine(const char* format, va_list args);
// Appends one printf-formatted line to the Control's `calls`.
void RecordCall(const char* format, ...) __attribute__((format(printf, 1, 2)));

// ---- The in-process hub (cansim_hub.cpp) ----
// The hub bus a channel's handles listen on.
std::string HubBus(const std::string& channel);
// Opens a handle on `channel`'s bus and gives its number: `handle` itself when not 0 (a PEAK
// channel), otherwise the library's next number. An empty `origin` is the handle's own. A handle that does not `listen` only sends
// (an ETAS transmit queue).
int64_t HubOpen(const std::string& channel, const std::string& origin, int64_t handle = 0, bool listens = true);
// The same for a host SocketCAN interface: a raw CAN socket bound to it (CAN FD frames when
// `fd`); 0 when the socket cannot be opened.
int64_t HubOpenSocket(const std::string& interface, bool fd, const std::string& origin, int64_t handle = 0,
                      bool listens = true);
// The SocketCAN interface of `handle`, empty for a handle on the hub.
std::string HubInterface(int64_t handle);
// The raw CAN socket of `handle`, -1 for a handle on the hub.
int HubSocket(int64_t handle);
// False when the handle is not open.
bool HubClose(int64_t handle);
bool HubIsOpen(int64_t handle);
// Hands the frame to every listening handle of the sender's bus but those of its origin; false
// when the sender is not open.
bool HubSend(int64_t from, const HubFrame& frame);
// The oldest frame that reached `handle`, waiting up to `timeout_ms` for one (0: not at all);
// `*remaining` says how many more wait. 1: a frame, 0: none, -1: the handle is not open, -2:
// its SocketCAN interface failed (was removed).
int HubReceive(int64_t handle, uint32_t timeout_ms, HubFrame* frame, uint32_t* remaining);
// The descriptor the hub signals for each frame that reaches `handle` (-1: none); false when
// the handle is not open. For a SocketCAN handle a watcher thread signals it while frames wait
// on the socket.
bool HubNotify(int64_t handle, int fd);

// ---- SocketCAN (cansim_socketcan.cpp) ----
// Every kernel call below goes through the Control's seam (open_socket, link_exchange) when a
// test set it. A raw CAN socket bound to `interface`; -1 (errno set, the failure reported) on
// failure.
int OpenCANSocket(const std::string& interface, bool fd);
bool SendCANSocket(int socket, const HubFrame& frame);
// 0 when this kernel gives raw CAN sockets, otherwise the errno of the attempt
// (EAFNOSUPPORT: no SocketCAN at all).
int SocketCANError();
// One line to the Control's log (the program's, once handed over), else the standard error.
void Report(const char* format, ...) __attribute__((format(printf, 1, 2)));
// 1 a frame, 0 none within the time-out, -1 the socket failed.
int ReceiveCANSocket(int socket, uint32_t timeout_ms, HubFrame* frame);
// The interface's bit rate through rtnetlink; 0 when it has none (a virtual interface).
uint32_t InterfaceBitRate(const std::string& interface);
// Sets the interface's bit rates through rtnetlink when the process may (the interface taken
// down and up again); otherwise the interface keeps its own rate and the difference is logged
// on the standard error and recorded in the Control's calls.
void SetInterfaceBitRate(const std::string& interface, uint32_t bitrate, uint32_t data_bitrate);
// The bit rate of the host SocketCAN interface behind `handle`, set as SetInterfaceBitRate
// says; nothing for a handle on the hub.
void HubSetBitRate(int64_t handle, uint32_t bitrate, uint32_t data_bitrate);

// The host's SocketCAN interfaces that `vendor` lists, by name; none where the kernel gives no
// raw CAN sockets.
std::vector<SocketCANInterface> HostInterfaces(uint32_t vendor);

// The vendor whose library lists an interface of kernel driver `driver`.
uint32_t SocketCANVendorOf(const std::string& driver, uint32_t others);

}  // namespace kordal::cansim
