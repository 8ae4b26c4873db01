// What becomes of the proxy dialog's answer: the credentials in use, the secret store and
// the settings' old values; and the real keyring when a session bus offers one.
#include "comms/proxy_credentials.h"

#include <gtest/gtest.h>
#include <wx/fileconf.h>
#include <wx/sstream.h>

#include <cstdlib>

#include "platform/secret/secret_store.h"

namespace {

using kordal::comms::AskProxyCredentials;
using kordal::comms::ProxyCredentials;
using kordal::comms::ProxyDialogAnswer;
using kordal::comms::SecretStoreAccess;

struct FakeStore {
  bool usable = true;
  std::string service, user, secret;
  SecretStoreAccess Access() {
    return {[this] { return usable; },
            [this](const std::string& s, const std::string& u, const std::string& p) {
              service = s;
              user = u;
              secret = p;
              return true;
            },
            nullptr};
  }
};

struct Registry {
  wxStringInputStream empty{""};
  wxFileConfig config{empty};
  Registry() {
    config.Write("ProxyUsername", "b2xk");
    config.Write("ProxyPassword", "b2xk");
  }
};

// A dialog that records what it was shown and answers as told (null: Cancel).
struct ScriptedDialog {
  const ProxyDialogAnswer* reply = nullptr;
  std::vector<ProxyDialogAnswer> shown;
  kordal::comms::ProxyDialog Dialog() {
    return [this](const ProxyDialogAnswer& start, ProxyDialogAnswer* entered) {
      shown.push_back(start);
      if (!reply) return false;
      *entered = *reply;
      return true;
    };
  }
};

TEST(ProxyCredentials, AnOkAnswerIsUsedAndKeptOnlyInTheSecretStore) {
  const struct {
    bool remember, usable;
    bool stored, available;
  } kCases[] = {
      {false, true, false, false},  // this process only
      {true, true, true, true},     // the keyring holds them
      {true, false, false, true},   // no usable store: memory only, never the settings
  };
  for (const auto& c : kCases) {
    Registry r;
    FakeStore store;
    store.usable = c.usable;
    ProxyCredentials credentials;
    const ProxyDialogAnswer reply{"proxy user", wxString::FromUTF8("pässwörd"), c.remember};
    ScriptedDialog dialog;
    dialog.reply = &reply;
    EXPECT_TRUE(AskProxyCredentials(credentials, dialog.Dialog(), r.config, store.Access()));
    EXPECT_EQ(credentials.Get().userName, "proxy user");
    EXPECT_EQ(credentials.Get().password, wxString::FromUTF8("pässwörd"));
    EXPECT_EQ(credentials.Get().remember, c.remember);
    EXPECT_EQ(credentials.Get().available, c.available);
    EXPECT_EQ(!store.service.empty(), c.stored);
    if (c.stored) {
      EXPECT_EQ(store.service, "Meridel/KordalRT/Proxy");
      EXPECT_EQ(store.user, "proxy user");
      EXPECT_EQ(store.secret, "p\xC3\xA4ssw\xC3\xB6rd");
    }
    EXPECT_FALSE(r.config.HasEntry("ProxyUsername"));
    EXPECT_FALSE(r.config.HasEntry("ProxyPassword"));
  }
}

TEST(ProxyCredentials, TheDialogShowsTheCredentialsInUseUntickedAndCancelChangesNothing) {
  Registry r;
  FakeStore store;
  ProxyCredentials credentials;
  credentials.Set({"in use", "secret", true, false});
  ScriptedDialog dialog;
  EXPECT_FALSE(AskProxyCredentials(credentials, dialog.Dialog(), r.config, store.Access()));
  ASSERT_EQ(dialog.shown.size(), 1u);
  EXPECT_EQ(dialog.shown[0].userName, "in use");
  EXPECT_EQ(dialog.shown[0].password, "secret");
  EXPECT_FALSE(dialog.shown[0].remember);
  EXPECT_EQ(credentials.Get().userName, "in use");
  EXPECT_TRUE(credentials.Get().remember);
  EXPECT_TRUE(r.config.HasEntry("ProxyUsername"));
  EXPECT_TRUE(store.service.empty());
  // Empty names are an answer like any other.
  const ProxyDialogAnswer empty{"", "", false};
  dialog.reply = &empty;
  EXPECT_TRUE(AskProxyCredentials(credentials, dialog.Dialog(), r.config, store.Access()));
  EXPECT_TRUE(credentials.Get().userName.empty());
}

// Runs where a keyring answers: ctest's ProxyKeyring.InAPrivateSession starts one in a private
// session (the plain entry has the label keyring, which no run takes on its own).
TEST(ProxyKeyring, RememberedCredentialsReachTheKeyring) {
  ASSERT_TRUE(kordal::secret::SecretStoreUsable()) << "the keyring of this session does not answer";
  Registry r;
  ProxyCredentials credentials;
  const ProxyDialogAnswer reply{"keyring user", "keyring secret", true};
  ScriptedDialog dialog;
  dialog.reply = &reply;
  ASSERT_TRUE(AskProxyCredentials(credentials, dialog.Dialog(), r.config, kordal::comms::SystemSecretStore()));
  std::string user, secret;
  ASSERT_TRUE(kordal::secret::LookupSecret("Meridel/KordalRT/Proxy", &user, &secret));
  EXPECT_EQ(user, "keyring user");
  EXPECT_EQ(secret, "keyring secret");
  EXPECT_FALSE(r.config.HasEntry("ProxyPassword"));
  kordal::secret::ClearSecret("Meridel/KordalRT/Proxy");
}

}  // namespace
