#include "comms/web_exchange.h"

#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>

#include "platform/proxy/system_proxy.h"
#include "util/file_helpers.h"
#include "util/log.h"

namespace kordal::comms {
namespace {

bool IsHostName(const std::string& host) {
  if (host.empty() || host.size() > 253) return false;
  for (char c : host)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') return false;
  return true;
}

void InitialiseCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlHandle {
  CURL* curl = curl_easy_init();
  curl_slist* headers = nullptr;
  ~CurlHandle() {
    curl_slist_free_all(headers);
    if (curl) curl_easy_cleanup(curl);
  }
};

long CurlAuthBits(uint32_t scheme) {
  switch (scheme) {
    case kAuthNegotiate: return static_cast<long>(CURLAUTH_NEGOTIATE);
    case kAuthNtlm: return static_cast<long>(CURLAUTH_NTLM);
    case kAuthDigest: return static_cast<long>(CURLAUTH_DIGEST);
    case kAuthBasic: return static_cast<long>(CURLAUTH_BASIC);
    default: return static_cast<long>(CURLAUTH_NONE);
  }
}

uint32_t SchemesOfCurlMask(long mask) {
  const unsigned long bits = static_cast<unsigned long>(mask);
  uint32_t schemes = 0;
  if (bits & CURLAUTH_BASIC) schemes |= kAuthBasic;
  if (bits & CURLAUTH_NTLM) schemes |= kAuthNtlm;
  if (bits & CURLAUTH_DIGEST) schemes |= kAuthDigest;
  if (bits & CURLAUTH_NEGOTIATE) schemes |= kAuthNegotiate;
  return schemes;
}

size_t WriteCallback(char* data, size_t size, size_t count, void* user) {
  const auto* request = static_cast<const WebRequest*>(user);
  const size_t bytes = size * count;
  if (!request->writeBody) return bytes;
  return request->writeBody(data, bytes) ? bytes : 0;
}

size_t ReadCallback(char* buffer, size_t size, size_t count, void* user) {
  const auto* request = static_cast<const WebRequest*>(user);
  if (!request->readBody) return 0;
  const long got = request->readBody(buffer, std::min(size * count, kWebBodyChunk));
  return got < 0 ? CURL_READFUNC_ABORT : static_cast<size_t>(got);
}

int SeekCallback(void* user, curl_off_t offset, int origin) {
  const auto* request = static_cast<const WebRequest*>(user);
  if (offset != 0 || origin != SEEK_SET || !request->rewindBody) return CURL_SEEKFUNC_CANTSEEK;
  return request->rewindBody() ? CURL_SEEKFUNC_OK : CURL_SEEKFUNC_FAIL;
}

// The transport's fixed options: https only, verified TLS 1.2 or 1.3, no redirects,
// WinHTTP's default time-outs and the settings' overall limit, no signals (any thread).
void SetTransportOptions(CURL* curl, const WebServer& server) {
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2) | static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_3));
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_PROXY_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_PROXY_SSL_VERIFYHOST, 2L);
  if (!server.authorityFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, server.authorityFile.c_str());
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 60L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 30L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, server.timeoutSeconds);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
}

void SetRequestOptions(CurlHandle& handle, const WebRequest& request, const std::string& proxy) {
  CURL* curl = handle.curl;
  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(curl, CURLOPT_USERAGENT, request.userAgent.c_str());
  // An empty name keeps libcurl from taking a proxy of its own from the environment.
  curl_easy_setopt(curl, CURLOPT_PROXY, proxy.c_str());
  for (const std::string& header : request.headers) handle.headers = curl_slist_append(handle.headers, header.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, handle.headers);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteCallback);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &request);
  if (request.method == "POST") {
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.bodySize));
    curl_easy_setopt(curl, CURLOPT_UPLOAD_BUFFERSIZE, static_cast<long>(kWebBodyChunk));
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, ReadCallback);
    curl_easy_setopt(curl, CURLOPT_READDATA, &request);
    curl_easy_setopt(curl, CURLOPT_SEEKFUNCTION, SeekCallback);
    curl_easy_setopt(curl, CURLOPT_SEEKDATA, &request);
  } else if (request.method != "GET") {
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }
}

struct SendOutcome {
  bool ok = false;
  long status = 0;
  uint64_t sent = 0;     // body bytes that went out
  uint32_t offered = 0;  // the schemes a 407 named
  std::string error;
};

// One send: a new handle each time, so nothing of a refused send carries over.
SendOutcome SendOnce(const WebRequest& request, const WebAccess& access, const std::string& proxy, uint32_t scheme,
                     const ProxyCredentialValues* credentials) {
  SendOutcome outcome;
  CurlHandle handle;
  if (!handle.curl) {
    outcome.error = "no transfer handle";
    return outcome;
  }
  SetTransportOptions(handle.curl, access.server);
  SetRequestOptions(handle, request, proxy);
  const std::string user = credentials ? credentials->userName.utf8_string() : std::string();
  const std::string password = credentials ? credentials->password.utf8_string() : std::string();
  if (credentials) {
    curl_easy_setopt(handle.curl, CURLOPT_PROXYAUTH, CurlAuthBits(scheme));
    curl_easy_setopt(handle.curl, CURLOPT_PROXYUSERNAME, user.c_str());
    curl_easy_setopt(handle.curl, CURLOPT_PROXYPASSWORD, password.c_str());
  }
  if (request.startResponse) request.startResponse();
  if (request.rewindBody && !request.rewindBody()) {
    outcome.error = "the body could not be rewound";
    return outcome;
  }
  const CURLcode code = curl_easy_perform(handle.curl);
  long connect_status = 0;
  curl_easy_getinfo(handle.curl, CURLINFO_HTTP_CONNECTCODE, &connect_status);
  curl_easy_getinfo(handle.curl, CURLINFO_RESPONSE_CODE, &outcome.status);
  curl_off_t sent = 0;
  if (curl_easy_getinfo(handle.curl, CURLINFO_SIZE_UPLOAD_T, &sent) == CURLE_OK && sent > 0)
    outcome.sent = static_cast<uint64_t>(sent);
  // A proxy's 407 to the tunnel request is an answer, as a server's status is.
  if (connect_status == 407) outcome.status = 407;
  outcome.ok = code == CURLE_OK || outcome.status == 407;
  if (!outcome.ok) outcome.error = curl_easy_strerror(code);
  if (outcome.status == 407) {
    long offered = 0;
    curl_easy_getinfo(handle.curl, CURLINFO_PROXYAUTH_AVAIL, &offered);
    outcome.offered = SchemesOfCurlMask(offered);
  }
  return outcome;
}

// Whether the credentials may be presented now: asks the user first when they are not
// ready and the request may ask. Fills *values when they may.
bool CredentialsReady(const WebRequest& request, const WebAccess& access, ProxyCredentialValues* values) {
  if (!access.credentials) return false;
  if (request.mayAsk && !access.credentials->Get().available)
    access.credentials->SetAvailable(access.ask ? access.ask() : false);
  *values = access.credentials->Get();
  return values->available;
}

constexpr int kSendsWithoutScheme = 3;

}  // namespace

WebServer ReadWebServer(wxConfigBase& registry) {
  WebServer server;
  wxString host;
  if (registry.Read("WebServices/Host", &host) && IsHostName(host.utf8_string())) server.host = host.utf8_string();
  long port = 0;
  if (registry.Read("WebServices/Port", &port) && port >= 1 && port <= 65535) server.port = port;
  long timeout = 0;
  if (registry.Read("WebServices/Timeout", &timeout) && timeout >= 1 && timeout <= kMaximumWebTimeoutSeconds)
    server.timeoutSeconds = timeout;
  return server;
}

std::string ServerUrl(const WebServer& server, const std::string& path) {
  std::string url = "https://" + server.host;
  if (server.port != 443) url += ":" + std::to_string(server.port);
  return url + path;
}

uint32_t ChooseAuthScheme(uint32_t supported) {
  for (uint32_t scheme : {kAuthNegotiate, kAuthNtlm, kAuthPassport, kAuthDigest, kAuthBasic})
    if (supported & scheme) return scheme;
  return 0;
}

WebResult RunWebExchange(const WebRequest& request, const WebAccess& access) {
  InitialiseCurlOnce();
  // The proxy is looked up for the address without its query.
  const std::string address = request.url.substr(0, request.url.find('?'));
  const std::string proxy = access.proxyFor ? access.proxyFor(address) : kordal::proxy::ProxyForUrl(address);
  WebResult result;
  long previous_status = 0;
  for (bool done = false; !done;) {
    ProxyCredentialValues credentials;
    const bool present = result.scheme != 0;
    if (present && !CredentialsReady(request, access, &credentials)) {
      result.ok = false;
      break;
    }
    if (request.onStage) request.onStage(WebStage::kCredentialsSet);
    if (request.onStage) request.onStage(WebStage::kSending);
    const SendOutcome outcome = SendOnce(request, access, proxy, result.scheme, present ? &credentials : nullptr);
    ++result.sends;
    result.ok = outcome.ok;
    result.error = outcome.error;
    if (!outcome.ok) break;
    result.status = outcome.status;
    result.bodySent = outcome.sent;
    if (request.onStage) request.onStage(WebStage::kStatusRead);
    if (request.logStatus) logmessage(LOG_NOTICE, "dwStatusCode: %ld\n", outcome.status);
    if (outcome.status != 407) break;
    if (outcome.offered) result.scheme = ChooseAuthScheme(outcome.offered);
    // Credentials presented and refused: ask again (or, quiet, give up) rather than resend them.
    if (previous_status == 407 && access.credentials) access.credentials->SetAvailable(false);
    if (result.scheme == 0 && result.sends >= kSendsWithoutScheme) done = true;
    previous_status = outcome.status;
  }
  return result;
}

bool DownloadFile(const std::string& url, const std::string& local_path,
                  const std::function<bool(uint64_t received, uint64_t total)>& progress, bool quiet,
                  const WebAccess& access) {
  bool stopped = false;
  return SaveThroughTemporaryFile(local_path, 0600, true, [&](FILE* file) {
    uint64_t received = 0;
    WebRequest request;
    request.url = url;
    request.userAgent = "KordalRT Downloader/1.0";
    request.mayAsk = !quiet;
    request.logStatus = true;
    request.startResponse = [&] {
      received = 0;
      std::rewind(file);
      if (ftruncate(fileno(file), 0) != 0) stopped = true;
    };
    request.writeBody = [&](const char* data, size_t size) {
      if (std::fwrite(data, 1, size, file) != size) return false;
      received += size;
      if (progress && !progress(received, 0)) stopped = true;
      return !stopped;
    };
    const WebResult result = RunWebExchange(request, access);
    return result.ok && result.status == 200 && !stopped;
  });
}

}  // namespace kordal::comms
