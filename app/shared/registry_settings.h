#pragma once
// The network and log settings the program reads from the registry.
#include <wx/confbase.h>

#include <cstdint>
#include <string>

#include "app/shared/startup_settings.h"
#include "comms/ak_server_settings.h"
#include "comms/xcp_slave.h"

namespace kordal::app {

// A silent peer's time-out, in whole seconds in the registry: the default for a missing value or
// one below 1 s, at most kMaxIdleTimeoutSeconds.
inline constexpr uint32_t kMaxIdleTimeoutSeconds = 3600;
uint32_t ReadIdleTimeoutMs(wxConfigBase& registry, const char* name, uint32_t default_ms);

// What the AK server takes from the registry: the address it binds ("Network/AKBindAddress",
// every address when missing), the peers it admits ("Network/AKAllowList", loopback only when
// missing or empty) and how long a client may stay silent ("Network/AKIdleTimeout", 60 s by
// default), with the configuration files that XCFG replaces and XGET sends.
kordal::comms::AKServerSettings ReadAKServerSettings(wxConfigBase& registry, const std::string& config_path,
                                                     const std::string& remote_path);

// What the XCP slave takes from the registry: the address it binds ("Network/XCPBindAddress",
// every address when missing), the masters it admits ("Network/XCPAllowList", loopback only when
// missing or empty) and how long a master may send no command ("Network/XCPIdleTimeout", 5 s by
// default; "Network/XCPUDPDaqIdleTimeout", 300 s by default, after which another master may
// take the slot of a UDP master that only listens to its running DAQ lists).
kordal::comms::XCPNetworkSettings ReadXCPNetworkSettings(wxConfigBase& registry);

// The DAQ debug log's path as the program stores it: "Pathnames/DAQLog", or when missing the
// application-data folder's "Time_DAQ_Log.txt", which is then written back.
std::string ReadDAQLogPath(wxConfigBase& registry, const ProgramFolders& folders);

}  // namespace kordal::app
