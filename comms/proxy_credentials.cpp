#include "comms/proxy_credentials.h"

#include "platform/secret/secret_store.h"

namespace kordal::comms {

ProxyCredentialValues ProxyCredentials::Get() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return values_;
}

void ProxyCredentials::Set(const ProxyCredentialValues& values) {
  std::lock_guard<std::mutex> lock(mutex_);
  values_ = values;
}

void ProxyCredentials::SetAvailable(bool available) {
  std::lock_guard<std::mutex> lock(mutex_);
  values_.available = available;
}

SecretStoreAccess SystemSecretStore() {
  return {kordal::secret::SecretStoreUsable, kordal::secret::StoreSecret, kordal::secret::LookupSecret};
}

bool KeepProxyAnswer(const ProxyDialogAnswer& answer, wxConfigBase& registry, const SecretStoreAccess& store) {
  const bool stored = answer.remember && store.usable && store.store && store.usable() &&
                      store.store(kProxySecretService, answer.userName.utf8_string(), answer.password.utf8_string());
  registry.DeleteEntry("ProxyUsername", true);
  registry.DeleteEntry("ProxyPassword", true);
  registry.Flush();
  return stored;
}

bool AskProxyCredentials(ProxyCredentials& credentials, const ProxyDialog& dialog, wxConfigBase& registry,
                         const SecretStoreAccess& store) {
  const ProxyCredentialValues current = credentials.Get();
  ProxyDialogAnswer entered;
  if (!dialog || !dialog({current.userName, current.password, false}, &entered)) return false;
  KeepProxyAnswer(entered, registry, store);
  credentials.Set({entered.userName, entered.password, entered.remember, entered.remember || current.available});
  return true;
}

}  // namespace kordal::comms
