// HTTPS requests against loopback servers and a loopback proxy (tests/support/web_peer.py):
// verified TLS, the proxy's 407 and the credentials it is offered, and the download.
#include "comms/web_exchange.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <wx/fileconf.h>
#include <wx/sstream.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "tests/support/temp_path.h"
#include "tests/support/web_peer.h"

namespace {

using kordal::comms::ProxyCredentials;
using kordal::comms::WebAccess;
using kordal::comms::WebRequest;
using kordal::comms::WebResult;

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class WebExchange : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(peer_.Start());
    access_.server.authorityFile = peer_.AuthorityFile();
    access_.credentials = &credentials_;
    access_.ask = [this] {
      ++asked_;
      if (answer_user_.empty()) return false;
      credentials_.Set({answer_user_, "right", false, false});
      return true;
    };
  }
  void UseProxy() {
    access_.proxyFor = [this](const std::string& url) {
      looked_up_ = url;
      return peer_.ProxyName();
    };
  }
  WebResult Get(const std::string& path, bool may_ask = true, long port = 0) {
    WebRequest request;
    request.url = peer_.Url(port ? port : peer_.good(), path);
    request.userAgent = "KordalRT Test/1.0";
    request.mayAsk = may_ask;
    request.writeBody = [this](const char* data, size_t size) {
      body_.append(data, size);
      return true;
    };
    request.startResponse = [this] { body_.clear(); };
    return RunWebExchange(request, access_);
  }

  WebPeer peer_;
  ProxyCredentials credentials_;
  WebAccess access_;
  int asked_ = 0;
  std::string answer_user_;
  std::string body_;
  std::string looked_up_;
};

TEST(WebScheme, StrongestSchemeIsChosen) {
  using namespace kordal::comms;
  const struct {
    uint32_t offered, chosen;
  } kCases[] = {
      {kAuthNegotiate | kAuthNtlm, kAuthNegotiate},
      {kAuthBasic | kAuthDigest, kAuthDigest},
      {kAuthBasic, kAuthBasic},
      {kAuthNtlm | kAuthDigest | kAuthBasic, kAuthNtlm},
      {kAuthPassport | kAuthDigest, kAuthPassport},
      {0, 0},
  };
  for (const auto& c : kCases) EXPECT_EQ(ChooseAuthScheme(c.offered), c.chosen) << c.offered;
}

TEST(WebServerSettings, HostAndPortFromTheSettingsOrTheirDefaults) {
  const struct {
    const char* host;
    long port;
    const char* url;
  } kCases[] = {
      {nullptr, 0, "https://updates.kordalrt.example/cgi-bin/update"},
      {"localhost", 8443, "https://localhost:8443/cgi-bin/update"},
      {"host/../../etc", 443, "https://updates.kordalrt.example/cgi-bin/update"},
      {"a b", 70000, "https://updates.kordalrt.example/cgi-bin/update"},
  };
  for (const auto& c : kCases) {
    wxStringInputStream empty("");
    wxFileConfig registry(empty);
    if (c.host) registry.Write("WebServices/Host", c.host);
    if (c.port) registry.Write("WebServices/Port", c.port);
    EXPECT_EQ(kordal::comms::ServerUrl(kordal::comms::ReadWebServer(registry), "/cgi-bin/update"), c.url);
  }
}

TEST(WebServerSettings, OverallTimeOutFromTheSettingsOrItsDefault) {
  const struct {
    const char* stored;
    long seconds;
  } kCases[] = {{nullptr, 600}, {"5", 5}, {"86400", 86400}, {"0", 600}, {"-3", 600}, {"86401", 600}, {"soon", 600}};
  for (const auto& c : kCases) {
    wxStringInputStream empty("");
    wxFileConfig registry(empty);
    if (c.stored) registry.Write("WebServices/Timeout", c.stored);
    EXPECT_EQ(kordal::comms::ReadWebServer(registry).timeoutSeconds, c.seconds) << (c.stored ? c.stored : "none");
  }
}

// A server that sends one byte a second never falls below the low-speed limit; the overall
// limit still ends the request, with what arrived so far and no success.
TEST_F(WebExchange, AServerThatTricklesItsAnswerIsCutOffAtTheOverallLimit) {
  // A byte a second: what arrived before the cut tells which limit cut it, the setting's 2 s
  // (2 or 3 bytes) and not some other (10 s would let 10 through).
  constexpr int kBytes = 30;
  ASSERT_EQ(peer_.Command("trickle /slow " + std::to_string(kBytes)), "{}\n");
  access_.server.timeoutSeconds = 2;
  const WebResult result = Get("/slow");
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.sends, 1);
  EXPECT_NE(result.error.find("Timeout"), std::string::npos) << result.error;
  EXPECT_LE(body_.size(), 4u);
}

TEST_F(WebExchange, DirectWithoutAnyProxySetting) {
  // No desktop and no proxy in the environment: the user's system names none.
  for (const char* name : {"https_proxy", "HTTPS_PROXY", "http_proxy", "all_proxy", "XDG_CURRENT_DESKTOP"})
    ::unsetenv(name);
  const WebResult result = Get("/ok");
  EXPECT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.status, 200);
  EXPECT_EQ(body_, "hello world");
  const std::string log = peer_.Log();
  EXPECT_EQ(Count(log, "\"server\": \"good\""), 1) << log;
  EXPECT_EQ(Count(log, "CONNECT"), 0) << log;
}

TEST_F(WebExchange, UnverifiedServersGetNothing) {
  for (long port : {peer_.unknown(), peer_.wrongHost()}) {
    const WebResult result = Get("/ok", false, port);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.status, 0);
  }
  const std::string log = peer_.Log();
  EXPECT_EQ(log, "[]\n");
}

TEST_F(WebExchange, StoredCredentialsTheProxyAcceptsNeedNoDialog) {
  UseProxy();
  peer_.Command("proxy basic user right");
  credentials_.Set({"user", "right", true, true});
  const WebResult result = Get("/ok?version=1");
  EXPECT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.status, 200);
  EXPECT_EQ(result.sends, 2);
  EXPECT_EQ(result.scheme, kordal::comms::kAuthBasic);
  EXPECT_EQ(asked_, 0);
  EXPECT_EQ(looked_up_, peer_.Url(peer_.good(), "/ok"));
  const std::string log = peer_.Log();
  EXPECT_EQ(Count(log, "\"authorization\": \"\""), 1) << log;
  EXPECT_EQ(Count(log, "\"authorization\": \"Basic dXNlcjpyaWdodA==\""), 1) << log;
  EXPECT_EQ(Count(log, "\"server\": \"good\""), 1) << log;
}

TEST_F(WebExchange, RefusedTwiceAsksAgainOrEndsWhenQuiet) {
  UseProxy();
  peer_.Command("proxy basic user right");
  const struct {
    bool may_ask;
    const char* answer;
    bool ok;
    int asked;
    bool ready_after;
  } kCases[] = {
      {true, "user", true, 1, true},   // asked again, the new pair accepted
      {true, "", false, 1, false},     // asked again, the user cancels
      {false, "user", false, 0, false},  // quiet: ends without success
  };
  for (const auto& c : kCases) {
    credentials_.Set({"user", "wrong", true, true});
    asked_ = 0;
    answer_user_ = c.answer;
    const WebResult result = Get("/ok", c.may_ask);
    EXPECT_EQ(result.ok && result.status == 200, c.ok) << c.may_ask << c.answer;
    EXPECT_EQ(asked_, c.asked);
    EXPECT_EQ(credentials_.Get().available, c.ready_after);
    EXPECT_EQ(Count(peer_.Log(), "\"server\": \"good\""), c.ok ? 1 : 0);
  }
}

TEST_F(WebExchange, OfferedSchemesAndAProxyNamingNone) {
  UseProxy();
  const struct {
    const char* mode;
    uint32_t scheme;
    int sends;
  } kCases[] = {
      {"proxy offer Negotiate,NTLM", kordal::comms::kAuthNegotiate, 1},
      {"proxy offer Basic,Digest", kordal::comms::kAuthDigest, 1},
      {"proxy noscheme", 0, 3},
  };
  for (const auto& c : kCases) {
    peer_.Command(c.mode);
    const WebResult result = Get("/ok", false);
    EXPECT_EQ(result.status, 407) << c.mode;
    EXPECT_EQ(result.scheme, c.scheme) << c.mode;
    EXPECT_EQ(result.sends, c.sends) << c.mode;
    EXPECT_EQ(asked_, 0);
    EXPECT_EQ(Count(peer_.Log(), "\"server\": \"good\""), 0);
  }
}

TEST_F(WebExchange, DownloadKeepsOnlyAWholeAnswerOf200) {
  access_.proxyFor = [](const std::string&) { return std::string(); };
  const std::filesystem::path folder = kordal::test::UniqueTempPath("download");
  std::filesystem::create_directories(folder);
  const std::string target = (folder / "file.bin").string();
  std::ofstream(target) << "older";
  EXPECT_FALSE(kordal::comms::DownloadFile(peer_.Url(peer_.good(), "/missing"), target, nullptr, true, access_));
  std::stringstream kept;
  kept << std::ifstream(target).rdbuf();
  EXPECT_EQ(kept.str(), "older");
  uint64_t last = 0;
  EXPECT_TRUE(kordal::comms::DownloadFile(peer_.Url(peer_.good(), "/ok?x=1"), target,
                                          [&](uint64_t received, uint64_t) { return (last = received), true; }, true,
                                          access_));
  std::stringstream got;
  got << std::ifstream(target).rdbuf();
  EXPECT_EQ(got.str(), "hello world");
  EXPECT_EQ(last, 11u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
  EXPECT_NE(peer_.Log().find("\"path\": \"/ok?x=1\""), std::string::npos);
  std::filesystem::remove_all(folder);
}

}  // namespace
