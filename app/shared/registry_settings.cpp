#include "app/shared/registry_settings.h"

#include <algorithm>

namespace kordal::app {

uint32_t ReadIdleTimeoutMs(wxConfigBase& registry, const char* name, uint32_t default_ms) {
  long seconds = 0;
  if (!registry.Read(name, &seconds) || seconds < 1) return default_ms;
  return uint32_t(std::min(seconds, long(kMaxIdleTimeoutSeconds))) * 1000u;
}

kordal::comms::AKServerSettings ReadAKServerSettings(wxConfigBase& registry, const std::string& config_path,
                                                     const std::string& remote_path) {
  kordal::comms::AKServerSettings settings;
  wxString text;
  if (registry.Read(kordal::comms::kAKBindAddressSetting, &text)) settings.bind_address = text.utf8_string();
  if (registry.Read(kordal::comms::kAKAllowListSetting, &text)) settings.allow_list = text.utf8_string();
  settings.idle_timeout_ms =
      ReadIdleTimeoutMs(registry, kordal::comms::kAKIdleTimeoutSetting, kordal::comms::kAKIdleTimeoutMs);
  settings.config_path = config_path;
  settings.remote_path = remote_path;
  return settings;
}

kordal::comms::XCPNetworkSettings ReadXCPNetworkSettings(wxConfigBase& registry) {
  kordal::comms::XCPNetworkSettings settings;
  wxString text;
  if (registry.Read(kordal::comms::kXCPBindAddressSetting, &text)) settings.bind_address = text.utf8_string();
  if (registry.Read(kordal::comms::kXCPAllowListSetting, &text)) settings.allow_list = text.utf8_string();
  settings.idle_timeout_ms =
      ReadIdleTimeoutMs(registry, kordal::comms::kXCPIdleTimeoutSetting, kordal::comms::kXCPIdleTimeoutMs);
  settings.udp_daq_idle_timeout_ms = ReadIdleTimeoutMs(registry, kordal::comms::kXCPUDPDaqIdleTimeoutSetting,
                                                       kordal::comms::kXCPUDPDaqIdleTimeoutMs);
  return settings;
}

std::string ReadDAQLogPath(wxConfigBase& registry, const ProgramFolders& folders) {
  wxString path;
  if (registry.Read("Pathnames/DAQLog", &path) && !path.empty()) return path.utf8_string();
  const std::string fallback = AppDataFolder(folders) + "/Time_DAQ_Log.txt";
  registry.Write("Pathnames/DAQLog", wxString::FromUTF8(fallback));
  registry.Flush();
  return fallback;
}

}  // namespace kordal::app
