#pragma once
// The proxy the user's system names for a URL: the desktop's proxy settings, a proxy
// auto-configuration script, automatic discovery (WPAD) or the environment's "https_proxy"
// and "no_proxy", as libproxy finds them.
//
// Any thread; each call may block while a script is fetched or a discovery runs. Nothing is
// reported: a look-up that fails answers "no proxy", and the request goes direct.
#include <string>

namespace kordal::proxy {

// The first proxy that libproxy names for `url`, in libcurl's form ("http://host:port",
// "socks5://host:port", ...); empty when it names none usable or says to go direct.
std::string ProxyForUrl(const std::string& url);

// One entry of libproxy's answer in libcurl's form; empty for "direct://" and for schemes
// libcurl cannot use.
std::string CurlProxyName(const std::string& libproxy_entry);

}  // namespace kordal::proxy
