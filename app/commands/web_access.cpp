#include "app/commands/web_access.h"

#include "app/shared/program_state.h"
#include "app/shared/startup_settings.h"
#include "comms/proxy_dialog.h"
#include "util/gui/messages.h"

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
  ProgramState* app = GetProgramState();
  kordal::comms::ProxyCredentials* credentials = app ? &app->proxyCredentials : &without_application;
  kordal::comms::WebAccess access;
  access.server = kordal::comms::ReadWebServer(*OpenRegistry());
  {
    std::lock_guard<std::mutex> lock(authority_mutex);
    access.server.authorityFile = trusted_authorities;
  }
  access.credentials = credentials;
  // The whole question runs on the GUI thread, which owns the dialog and the settings.
  access.ask = [credentials] {
    if (kordal::gui::IsHeadless()) return false;
    return kordal::gui::ShowModalOnGuiThread(
               [credentials] {
                 return kordal::comms::AskProxyCredentials(*credentials, kordal::comms::ShowProxyDialog,
                                                           *OpenRegistry(), kordal::comms::SystemSecretStore())
                            ? wxOK
                            : wxCANCEL;
               },
               wxCANCEL, "Proxy Authentication") == wxOK;
  };
  return access;
}

}  // namespace kordal::app
