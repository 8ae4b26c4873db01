// What the AK server and the XCP slave take from the registry: addresses, allow lists and the
// idle time-outs of silent peers, in whole seconds with their defaults and bounds.
#include <gtest/gtest.h>
#include <wx/fileconf.h>
#include <wx/sstream.h>

#include "app/shared/registry_settings.h"

namespace {

std::unique_ptr<wxFileConfig> Registry(const char* text) {
  wxStringInputStream stream(wxString::FromUTF8(text));
  return std::make_unique<wxFileConfig>(stream);
}

TEST(NetworkSettings, TheXCPSlaveTakesItsAddressAllowListAndIdleTimeOuts) {
  auto registry = Registry(
      "[Network]\nXCPBindAddress=127.0.0.1\nXCPAllowList=10.0.0.5, 10.0.0.6\nXCPIdleTimeout=12\n"
      "XCPUDPDaqIdleTimeout=900\n");
  const kordal::comms::XCPNetworkSettings settings = kordal::app::ReadXCPNetworkSettings(*registry);
  EXPECT_EQ(settings.bind_address, "127.0.0.1");
  EXPECT_EQ(settings.allow_list, "10.0.0.5, 10.0.0.6");
  EXPECT_EQ(settings.idle_timeout_ms, 12000u);
  EXPECT_EQ(settings.udp_daq_idle_timeout_ms, 900000u);
  const kordal::comms::XCPNetworkSettings missing = kordal::app::ReadXCPNetworkSettings(*Registry(""));
  EXPECT_EQ(missing.bind_address, "");
  EXPECT_EQ(missing.allow_list, "");
  EXPECT_EQ(missing.idle_timeout_ms, 5000u);
  EXPECT_EQ(missing.udp_daq_idle_timeout_ms, 300000u);
}

TEST(NetworkSettings, IdleTimeOutsAreWholeSecondsWithinBounds) {
  const struct {
    const char* value;
    uint32_t ms;
  } cases[] = {{"1", 1000}, {"30", 30000}, {"0", 60000}, {"-4", 60000}, {"3600", 3600000}, {"100000", 3600000}};
  for (const auto& c : cases) {
    auto registry = Registry((std::string("[Network]\nAKIdleTimeout=") + c.value + "\n").c_str());
    EXPECT_EQ(kordal::app::ReadAKServerSettings(*registry, "", "").idle_timeout_ms, c.ms) << c.value;
  }
  EXPECT_EQ(kordal::app::ReadAKServerSettings(*Registry(""), "", "").idle_timeout_ms, 60000u);
}

}  // namespace
