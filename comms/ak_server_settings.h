#pragma once
// What the AK server takes from the program's settings, and its checks on what a peer sends.
//
// The program sets the settings at the acquisition initialisation, on the GUI thread, from the
// registry ("Network/AKBindAddress", "Network/AKAllowList") and its configuration paths; the AK
// server thread reads a copy at every server (re)start and every XCFG and XGET. Set and read
// are serialised by one mutex.
#include <string>

namespace kordal::comms {

struct AKServerSettings {
  std::string bind_address;  // numeric IPv4; "" every local address
  std::string allow_list;    // peers admitted, separated by blanks, commas or semicolons; "" loopback only
  std::string config_path;   // the DAQ configuration file that XCFG replaces
  std::string remote_path;   // the file that XGET saves and sends
};

inline constexpr const char* kAKBindAddressSetting = "Network/AKBindAddress";
inline constexpr const char* kAKAllowListSetting = "Network/AKAllowList";

void SetAKServerSettings(const AKServerSettings& settings);
// A copy of the settings in force (all empty before the program set them).
AKServerSettings CurrentAKServerSettings();

// Whether a peer's numeric address may connect: one of the list's entries, compared exactly;
// with an empty list, a loopback address (127.0.0.0/8, ::1, ::ffff:127.x.x.x).
bool AKPeerAllowed(const std::string& peer, const std::string& allow_list);

// The text without control characters (below 0x20 and 0x7F), cut to `max_chars` characters
// (a UTF-8 sequence is one character and is never split).
std::string WithoutControlCharacters(const std::string& text, std::size_t max_chars);

// Whether a name sent for the recording file is a plain base name: not empty, not "." or "..",
// without a path separator or control character, at most 255 bytes.
bool IsPlainFileName(const std::string& name);

}  // namespace kordal::comms
