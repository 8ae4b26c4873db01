// libproxy's answers in libcurl's form, and the environment's proxy as libproxy reads it.
#include "platform/proxy/system_proxy.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(SystemProxy, EntriesInLibcurlForm) {
  const struct {
    const char* entry;
    const char* expected;
  } kCases[] = {
      {"direct://", ""},
      {"http://proxy.lan:3128", "http://proxy.lan:3128"},
      {"https://proxy.lan:443", "https://proxy.lan:443"},
      {"socks://10.0.0.1:1080", "socks5://10.0.0.1:1080"},
      {"socks4://10.0.0.1:1080", "socks4://10.0.0.1:1080"},
      {"ftp://proxy.lan", ""},
      {"http://", ""},
      {"", ""},
  };
  for (const auto& c : kCases) EXPECT_EQ(kordal::proxy::CurlProxyName(c.entry), c.expected) << c.entry;
}

TEST(SystemProxy, EnvironmentProxyOrDirect) {
  // No desktop's settings: libproxy reads the environment.
  ::unsetenv("XDG_CURRENT_DESKTOP");
  ::unsetenv("DESKTOP_SESSION");
  ::unsetenv("KDE_FULL_SESSION");
  ::unsetenv("GNOME_DESKTOP_SESSION_ID");
  ::unsetenv("http_proxy");
  ::unsetenv("HTTP_PROXY");
  ::unsetenv("HTTPS_PROXY");
  ::unsetenv("no_proxy");
  ::unsetenv("NO_PROXY");
  ::unsetenv("https_proxy");
  EXPECT_EQ(kordal::proxy::ProxyForUrl("https://updates.example/cgi-bin/update"), "");
  ::setenv("https_proxy", "http://127.0.0.1:3128", 1);
  EXPECT_EQ(kordal::proxy::ProxyForUrl("https://updates.example/cgi-bin/update"), "http://127.0.0.1:3128");
  ::unsetenv("https_proxy");
}

}  // namespace
