#pragma once
// What the AK server takes from the program's settings, and its checks on what a peer sends.
//
// The program sets the settings at the acquisition initialisation, on the GUI thread, from the
// registry ("Network/AKBindAddress", "Network/AKAllowList", "Network/AKIdleTimeout") and its
// configuration paths; the AK
// server thread reads a copy at every server (re)start and every XCFG and XGET. Set and read
// are serialised by one mutex.
#include <cstdint>
#include <string>

namespace kordal::comms {

// A client that sends no request for this long loses the server to the next one. A test bed
// that holds remote control may wait out a run-up without polling, so the default is far above
// the frame time-out of a request (1 s): a minute of silence means the peer has gone.
inline constexpr uint32_t kAKIdleTimeoutMs = 60000;

struct AKServerSettings {
  std::string bind_address;  // numeric IPv4; "" every local address
  std::string allow_list;    // peers admitted (comms/peers.h); "" loopback only
  std::string config_path;   // the DAQ configuration file that XCFG replaces
  std::string remote_path;   // the file that XGET saves and sends
  uint32_t idle_timeout_ms = kAKIdleTimeoutMs;  // a client silent this long is closed
};

inline constexpr const char* kAKBindAddressSetting = "Network/AKBindAddress";
inline constexpr const char* kAKAllowListSetting = "Network/AKAllowList";
inline constexpr const char* kAKIdleTimeoutSetting = "Network/AKIdleTimeout";  // seconds

void SetAKServerSettings(const AKServerSettings& settings);
// A copy of the settings in force (all empty before the program set them).
AKServerSettings CurrentAKServerSettings();

// The text without control characters (below 0x20 and 0x7F), cut to `max_chars` characters
// (a UTF-8 sequence is one character and is never split).
std::string WithoutControlCharacters(const std::string& text, std::size_t max_chars);

// Whether a name sent for the recording file is a plain base name: not empty, not "." or "..",
// without a path separator or control character, at most 255 bytes.
bool IsPlainFileName(const std::string& name);

}  // namespace kordal::comms
