/*
 * Asks libproxy for a URL's proxies and walks them in order, passing each to CurlProxyName until
 * one can be put in libcurl's form. An empty string stands for a direct connection throughout.
 */
#include "platform/proxy/system_proxy.h"

#include <proxy.h>

namespace kordal::proxy {

std::string CurlProxyName(const std::string& entry) {
  // libproxy's plain "socks://" leaves the version open; SOCKS 5 is what a modern proxy speaks.
  static const struct {
    const char* libproxy;
    const char* curl;
  } kSchemes[] = {{"http://", "http://"},     {"https://", "https://"},   {"socks://", "socks5://"},
                  {"socks5://", "socks5://"}, {"socks4://", "socks4://"}, {"socks4a://", "socks4a://"}};
  for (const auto& scheme : kSchemes) {
    const std::string prefix(scheme.libproxy);
    if (entry.size() > prefix.size() && entry.compare(0, prefix.size(), prefix) == 0)
      return scheme.curl + entry.substr(prefix.size());
  }
  return "";
}

std::string ProxyForUrl(const std::string& url) {
  pxProxyFactory* factory = px_proxy_factory_new();
  if (!factory) return "";
  std::string chosen;
  char** proxies = px_proxy_factory_get_proxies(factory, url.c_str());
  for (char** p = proxies; p && *p; ++p) {
    const std::string entry(*p);
    // Going direct ranks above whatever follows it, so later proxies are not tried.
    if (entry == "direct://") break;
    chosen = CurlProxyName(entry);
    if (!chosen.empty()) break;
  }
  if (proxies) px_proxy_factory_free_proxies(proxies);
  px_proxy_factory_free(factory);
  return chosen;
}

}  // namespace kordal::proxy
