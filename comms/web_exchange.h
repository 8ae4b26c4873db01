#pragma once
// HTTPS requests to the maker's server: verified TLS, the user's proxy, and the
// proxy-authenticated exchange that presents the program's proxy credentials when a proxy
// answers 407.
//
// Every request is synchronous and blocks its caller (the GUI thread for the user's upload,
// the housekeeping thread otherwise) until the server or proxy answers; each opens and closes
// its own libcurl handle. TLS is 1.2 or 1.3 with the peer's certificate and host name always
// verified; nothing but https is spoken and no redirect is followed. Time-outs: 60 s to
// connect, 30 s without data, and the server's overall limit for each send (a server that
// trickles its answer cannot hold the caller for ever). The proxy for each URL comes from the user's system
// (platform/proxy); a request goes direct when it names none. The only state shared between
// requests is the proxy credentials (comms/proxy_credentials.h), which are never logged.
#include <wx/config.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "comms/proxy_credentials.h"

namespace kordal::comms {

// The maker's update server; the built-in name stands until the settings name another.
inline constexpr const char* kDefaultWebServerHost = "updates.kordalrt.example";
// The longest one send may take, connection included: room for an upload of some tens of
// megabytes on a slow line.
inline constexpr long kDefaultWebTimeoutSeconds = 600;
inline constexpr long kMaximumWebTimeoutSeconds = 86400;
struct WebServer {
  std::string host = kDefaultWebServerHost;
  long port = 443;
  // Test seam: a CA bundle trusted in place of the system's (empty: the system's).
  std::string authorityFile;
  long timeoutSeconds = kDefaultWebTimeoutSeconds;
};
// "WebServices/Host", "WebServices/Port" and "WebServices/Timeout" (seconds) of the settings,
// each with its default; a host holding anything but letters, digits, '.' and '-', a port
// outside 1..65535 or a time-out outside 1..kMaximumWebTimeoutSeconds gives the default.
WebServer ReadWebServer(wxConfigBase& registry);
// "https://host[:port]" + path (path starts with '/').
std::string ServerUrl(const WebServer& server, const std::string& path);

// Proxy authentication schemes, as bits of one mask.
enum AuthScheme : uint32_t {
  kAuthBasic = 0x1,
  kAuthNtlm = 0x2,
  kAuthPassport = 0x4,
  kAuthDigest = 0x8,
  kAuthNegotiate = 0x10,
};
// The strongest of `supported`: Negotiate, NTLM, Passport, Digest, Basic; 0 for none.
uint32_t ChooseAuthScheme(uint32_t supported);

// What every request needs of the program.
struct WebAccess {
  WebServer server;
  ProxyCredentials* credentials = nullptr;
  // Asks the user for credentials (AskProxyCredentials with the program's dialog); null: never.
  std::function<bool()> ask;
  // Test seam: the proxy for a URL; null uses the user's system proxy (platform/proxy).
  std::function<std::string(const std::string& url)> proxyFor;
};

inline constexpr size_t kWebBodyChunk = 32768;

// Points of each pass of the exchange that a caller may follow (the upload's step word).
enum class WebStage { kCredentialsSet, kSending, kStatusRead };

// One request. The body, when there is one, is read through `readBody` in chunks of at most
// kWebBodyChunk bytes (0 bytes ends it; a negative count stops the send), and rewound by `rewindBody` before every send. The
// response body goes to `writeBody` (false stops the transfer); `startResponse` is called
// before every send, so a sink can forget what an earlier, refused send delivered.
struct WebRequest {
  std::string url;
  std::string userAgent;
  std::string method = "GET";
  std::vector<std::string> headers;
  uint64_t bodySize = 0;
  std::function<long(char* buffer, size_t size)> readBody;
  std::function<bool()> rewindBody;
  std::function<void()> startResponse;
  std::function<bool(const char* data, size_t size)> writeBody;
  // The user may be asked for proxy credentials (false: a quiet request).
  bool mayAsk = true;
  // Each response's status is logged ("dwStatusCode: %d").
  bool logStatus = false;
  // Told of each pass's stages (may be null).
  std::function<void(WebStage stage)> onStage;
};

struct WebResult {
  bool ok = false;       // the last send and receive worked (the status may still be any)
  long status = 0;       // the last response's status (0: none)
  uint32_t scheme = 0;   // the proxy scheme chosen (0: none asked for)
  int sends = 0;         // how many times the request went out
  uint64_t bodySent = 0;  // the body bytes the last send put on the connection
  std::string error;     // libcurl's text when the last send failed
};

// The proxy-authenticated exchange: sends, and after a 407 presents the credentials with the
// scheme the proxy asked for and sends again, until another status comes back. Credentials
// refused twice in a row clear their ready flag, so a request that may ask asks again and a
// quiet one ends without success; the user's Cancel ends it too. A 407 naming no scheme
// ends it after the third send.
WebResult RunWebExchange(const WebRequest& request, const WebAccess& access);

// Downloads `url` into `local_path`: written to a temporary file beside it (mode 0600) and
// renamed over it only when the server answered 200 and the whole body arrived. `progress`
// (may be null) is told the bytes received and expected (0 when unknown) and stops the
// download by returning false. False on any failure, with the target left untouched and
// no temporary file.
bool DownloadFile(const std::string& url, const std::string& local_path,
                  const std::function<bool(uint64_t received, uint64_t total)>& progress, bool quiet,
                  const WebAccess& access);

}  // namespace kordal::comms
