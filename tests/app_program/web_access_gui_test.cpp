// The program's web requests: the server its settings name, and the proxy credentials that
// start-up took over, offered by the application object to a loopback proxy.
#include <gtest/gtest.h>
#include <wx/fileconf.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <fstream>

#include "app/commands/web_access.h"
#include "tests/app_program/program_fixture.h"
#include "tests/support/web_peer.h"

namespace kordal::test {
namespace {

// One request is sent twice through the same WebAccess, and only the password the proxy expects
// changes in between. The first exchange shows the stored credentials being accepted, the second
// shows what a refusal does to them.
TEST_F(StartupGuiTest, WebRequestsUseTheServerOfTheSettingsAndTheApplicationsProxyCredentials) {
  WebPeer peer;
  ASSERT_TRUE(peer.Start());
  fs::create_directories(fs::path(registry_).parent_path());
  {
    // The inner block matters: wxFileConfig writes its entries to disk when it is destroyed, so
    // the settings file is complete before Start runs.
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
  // The addresses are compared, not the contents: the access has to point at the application's own
  // object, which is why the refusal below can be seen in app->proxyCredentials.
  EXPECT_EQ(access.credentials, &app->proxyCredentials);
  access.server.authorityFile = peer.AuthorityFile();
  // The lambda ignores its argument, so every request made with this access goes to the peer's
  // proxy. It holds the peer by reference, so the peer must outlive the access.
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
  // 407 is HTTP's "Proxy Authentication Required". The refused credentials are then no longer
  // available, so they are not kept for another request.
  EXPECT_EQ(result.status, 407);
  EXPECT_FALSE(app->proxyCredentials.Get().available);
  Finish(app);
}

// The main window's support upload goes to the server of the settings over the program's
// own web access (no proxy in this environment).
TEST_F(StartupGuiTest, SupportUploadReachesTheServerOfTheSettings) {
  // A proxy named in the surrounding environment could draw the request away from the loopback
  // peer, so the variables go before the program starts.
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
  // The temporary stream closes at the end of this statement, so the content is on disk before
  // UploadFile reads it. Seven letters and the newline make the length of 8 expected below.
  std::ofstream(file) << "support\n";
  EXPECT_TRUE(app->mainFrame->Commands().UploadFile(wxString::FromUTF8(file.string())));
  const std::string log = peer.Log();
  // The file on disk is support.log, yet the name sent begins with "support_"; what follows the
  // underscore is left open.
  EXPECT_NE(log.find("\"filename\": \"support_"), std::string::npos) << log.substr(0, 400);
  EXPECT_NE(log.find("\"length\": 8"), std::string::npos);
  // The authority file is set through a free function and not on the application object, so it is
  // reset here for later tests in the same process.
  kordal::app::SetTrustedAuthoritiesForTesting("");
  Finish(app);
}

// The running program's housekeeping thread: the update check at start-up with the reply's
// settings applied, and the crash reports that start-up asked to upload, one a pass.
TEST_F(StartupGuiTest, HousekeepingChecksForUpdatesAndUploadsTheWaitingCrashReports) {
  for (const char* name : {"https_proxy", "HTTPS_PROXY", "http_proxy", "all_proxy"}) ::unsetenv(name);
  WebPeer peer;
  ASSERT_TRUE(peer.Start());
  peer.Command("reply /cgi-bin/crashreport.php 200 4f4b");
  // The latest version, and "ActiveDebugging" deleted.
  std::string reply;
  {
    // pclose as the deleter ends the pipe and waits for the script when the block closes. If the
    // script prints nothing, fgets returns null, reply stays empty and the assertion below stops
    // the test.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(
        popen(("python3 " + std::string(KORDAL_SOURCE_DIR) +
               "/tests/support/update_reply.py 0x4B524E54 8=26 9=9 11=133 24=0x00200000")
                  .c_str(),
              "r"),
        pclose);
    char line[512] = "";
    if (pipe && std::fgets(line, sizeof line, pipe.get())) reply = line;
  }
  ASSERT_FALSE(reply.empty());
  peer.Command("reply /cgi-bin/update 200 " + reply);
  fs::create_directories(fs::path(registry_).parent_path());
  {
    wxFileConfig config("KordalRT", "Meridel", wxString::FromUTF8(registry_), wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
    config.Write("WebServices/Host", "localhost");
    config.Write("WebServices/Port", peer.good());
    config.Write("CheckForUpdates", 1L);
    config.Write("UploadCrashReports", 2L);
    // Seeded so that its absence at the end proves the update reply was applied.
    config.Write("ActiveDebugging", 5L);
  }
  const fs::path dumps = home_ / "data" / "Meridel" / "KordalRT";
  fs::create_directories(dumps);
  for (const char* name : {"KordalRT64_MiniDump_a.dmp.gz", "KordalRT64_MiniDump_b.dmp.gz"})
    std::ofstream(dumps / name) << "crash report " << name;
  kordal::app::SetTrustedAuthoritiesForTesting(peer.AuthorityFile());
  auto* app = new TestApp;
  app->headless = true;
  ASSERT_TRUE(Start(app));
  std::string seen;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Counts over all the text gathered so far; searching on from at + 1 steps past the last match,
  // so two upload requests in the log give 2.
  auto uploads = [&seen] {
    int n = 0;
    for (size_t at = seen.find("crashreport.php"); at != std::string::npos; at = seen.find("crashreport.php", at + 1))
      ++n;
    return n;
  };
  // Both conditions must be met before the loop ends early: two uploads without the update request
  // keep it waiting. At the deadline it gives up, and the expectations below report what is
  // lacking.
  while ((uploads() < 2 || seen.find("/cgi-bin/update?version=26.9.0.133&dumps=") == std::string::npos) &&
         std::chrono::steady_clock::now() < end) {
    wxTheApp->ProcessPendingEvents();
    // No main loop runs here, so the test handles the events itself. With true, a nested Yield
    // returns quietly instead of asserting.
    wxTheApp->Yield(true);
    // Appending keeps earlier requests countable and finds one whose text is split over two reads.
    seen += peer.Log();
  }
  EXPECT_EQ(uploads(), 2) << seen.substr(0, 600);
  EXPECT_NE(seen.find("\"filename\": \"KordalRT64_MiniDump_a.dmp.gz\""), std::string::npos);
  EXPECT_NE(seen.find("/cgi-bin/update?version=26.9.0.133&dumps="), std::string::npos);
  kordal::app::SetTrustedAuthoritiesForTesting("");
  Finish(app);
  EXPECT_FALSE(fs::exists(dumps / "KordalRT64_MiniDump_a.dmp.gz"));
  EXPECT_FALSE(fs::exists(dumps / "KordalRT64_MiniDump_b.dmp.gz"));
  EXPECT_EQ(Value("ActiveDebugging"), "<missing>");
}

}  // namespace
}  // namespace kordal::test
