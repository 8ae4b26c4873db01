#include "app/web_access.h"

#include "app/kordal_rt.h"
#include "app/startup_settings.h"
#include "comms/proxy_dialog.h"

#include <mutex>

namespace kordal::app {
namespace {

std::mutex authority_mutex;
std::string trusted_authorities;

}  // namespace

void SetTrustedAuthoritiesForTesting(const std::string& authority_file) {
  std::lock_guard<std::mutex> lock(authority_mutex);
  trusted_authorities = authority_file;
}

kordal::comms::WebAccess ProgramWebAccess() {
  static kordal::comms::ProxyCredentials without_application;
  KordalRT* app = GetKordalApp();
  kordal::comms::ProxyCredentials* credentials = app ? &app->proxyCredentials : &without_application;
  kordal::comms::WebAccess access;
  access.server = kordal::comms::ReadWebServer(*OpenRegistry());
  {
    std::lock_guard<std::mutex> lock(authority_mutex);
    access.server.authorityFile = trusted_authorities;
  }
  access.credentials = credentials;
  access.ask = [credentials] {
    return kordal::comms::AskProxyCredentials(*credentials, kordal::comms::ShowProxyDialog, *OpenRegistry(),
                                              kordal::comms::SystemSecretStore());
  };
  return access;
}

}  // namespace kordal::app
