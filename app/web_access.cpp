#include "app/web_access.h"

#include "app/kordal_rt.h"
#include "app/startup_settings.h"
#include "comms/proxy_dialog.h"

namespace kordal::app {

kordal::comms::WebAccess ProgramWebAccess() {
  static kordal::comms::ProxyCredentials without_application;
  KordalRT* app = GetKordalApp();
  kordal::comms::ProxyCredentials* credentials = app ? &app->proxyCredentials : &without_application;
  kordal::comms::WebAccess access;
  access.server = kordal::comms::ReadWebServer(*OpenRegistry());
  access.credentials = credentials;
  access.ask = [credentials] {
    return kordal::comms::AskProxyCredentials(*credentials, kordal::comms::ShowProxyDialog, *OpenRegistry(),
                                              kordal::comms::SystemSecretStore());
  };
  return access;
}

}  // namespace kordal::app
