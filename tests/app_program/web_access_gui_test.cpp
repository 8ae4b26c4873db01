// The program's web requests: the server its settings name, and the proxy credentials that
// start-up took over, offered by the application object to a loopback proxy.
#include <gtest/gtest.h>
#include <wx/fileconf.h>

#include <cstdlib>
#include <fstream>

#include "app/web_access.h"
#include "tests/app_program/program_fixture.h"
#include "tests/support/web_peer.h"

namespace kordal::test {
namespace {

TEST_F(StartupGuiTest, WebRequestsUseTheServerOfTheSettingsAndTheApplicationsProxyCredentials) {
  WebPeer peer;
  ASSERT_TRUE(peer.Start());
  fs::create_directories(fs::path(registry_).parent_path());
  {
    wxFileConfig config("KordalRT", "Meridel", wxString::FromUTF8(registry_), wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
    config.Write("ProxyUsername", "dXNlcg==");  // "user"
    config.Write("ProxyPassword", "cmlnaHQ=");  // "right"
    config.Write("WebServices/Host", "localhost");
    config.Write("WebServices/Port", peer.good());
  }
  auto* app = new TestApp;
  app->headless = true;
  ASSERT_TRUE(Start(app));
  kordal::comms::WebAccess access = kordal::app::ProgramWebAccess();
  EXPECT_EQ(access.credentials, &app->proxyCredentials);
  access.server.authorityFile = peer.AuthorityFile();
  access.proxyFor = [&peer](const std::string&) { return peer.ProxyName(); };
  kordal::comms::WebRequest request;
  request.url = kordal::comms::ServerUrl(access.server, "/ok");
  request.userAgent = "KordalRT Test/1.0";
  peer.Command("proxy basic user right");
  kordal::comms::WebResult result = RunWebExchange(request, access);
  EXPECT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.status, 200);
  // Refused: a headless program's dialog answers at once, and the request ends unanswered.
  peer.Command("proxy basic user other");
  result = RunWebExchange(request, access);
  EXPECT_EQ(result.status, 407);
  EXPECT_FALSE(app->proxyCredentials.Get().available);
  Finish(app);
}

// The main window's support upload goes to the server of the settings over the program's
// own web access (no proxy in this environment).
TEST_F(StartupGuiTest, SupportUploadReachesTheServerOfTheSettings) {
  for (const char* name : {"https_proxy", "HTTPS_PROXY", "http_proxy", "all_proxy"}) ::unsetenv(name);
  WebPeer peer;
  ASSERT_TRUE(peer.Start());
  peer.Command("reply /cgi-bin/crashreport.php 200 4f4b");
  fs::create_directories(fs::path(registry_).parent_path());
  {
    wxFileConfig config("KordalRT", "Meridel", wxString::FromUTF8(registry_), wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
    config.Write("WebServices/Host", "localhost");
    config.Write("WebServices/Port", peer.good());
  }
  kordal::app::SetTrustedAuthoritiesForTesting(peer.AuthorityFile());
  auto* app = new TestApp;
  app->headless = true;
  ASSERT_TRUE(Start(app));
  const fs::path file = home_ / "support.log";
  std::ofstream(file) << "support\n";
  EXPECT_TRUE(app->mainFrame->UploadFile(wxString::FromUTF8(file.string())));
  const std::string log = peer.Log();
  EXPECT_NE(log.find("\"filename\": \"support_"), std::string::npos) << log.substr(0, 400);
  EXPECT_NE(log.find("\"length\": 8"), std::string::npos);
  kordal::app::SetTrustedAuthoritiesForTesting("");
  Finish(app);
}

}  // namespace
}  // namespace kordal::test
