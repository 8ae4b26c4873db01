#pragma once
// The proxy credentials of the running program, and what becomes of the user's answer to the
// "Proxy Authentication" dialog.
//
// The application object holds one ProxyCredentials for the whole process; start-up fills it
// from stored credentials (app/shared/startup_settings.h), the HTTPS requests of comms/web_exchange.h
// offer it to a proxy that asks, and AskProxyCredentials replaces it with what the user enters.
// A request on the GUI thread and one on the housekeeping thread may use it at once: every
// access takes its lock and hands out a copy.
//
// Remembered credentials live in the desktop's secret store under kProxySecretService. Where
// the store cannot take them they stay in memory for this process only: the settings never
// hold a proxy password (their Base64 form is clear text), and answering the dialog deletes
// the old "ProxyUsername" and "ProxyPassword" values. No password is ever logged.
#include <wx/config.h>
#include <wx/string.h>

#include <functional>
#include <mutex>
#include <string>

namespace kordal::comms {

inline constexpr const char* kProxySecretService = "Meridel/KordalRT/Proxy";

struct ProxyCredentialValues {
  wxString userName;
  wxString password;
  bool remember = false;   // the user asked for them to be remembered
  bool available = false;  // they may be offered to a proxy without asking
};

class ProxyCredentials {
 public:
  ProxyCredentialValues Get() const;
  void Set(const ProxyCredentialValues& values);
  // Sets or clears only the flag that lets them be offered without asking.
  void SetAvailable(bool available);

 private:
  mutable std::mutex mutex_;
  ProxyCredentialValues values_;
};

// The secret store as the credentials use it; the program's is platform/secret's.
struct SecretStoreAccess {
  std::function<bool()> usable;
  std::function<bool(const std::string& service, const std::string& user, const std::string& secret)> store;
  // The user name and secret stored under `service`; false when there is none.
  std::function<bool(const std::string& service, std::string* user, std::string* secret)> lookup;
};
SecretStoreAccess SystemSecretStore();

// What the user entered in the dialog and pressed OK on.
struct ProxyDialogAnswer {
  wxString userName;
  wxString password;
  bool remember = false;
};

// Keeps an OK answer: when `remember` is set and the store is usable, saves it under
// kProxySecretService (a refused save leaves it in memory only); in every case deletes the
// settings' "ProxyUsername" and "ProxyPassword". Returns whether the secret store took it.
bool KeepProxyAnswer(const ProxyDialogAnswer& answer, wxConfigBase& registry, const SecretStoreAccess& store);

// Shows the dialog filled with the user name and password in use, the box unticked, and
// returns the user's answer; false for Cancel or a close. The program's shows
// ProxyAuthentication on the GUI thread (comms/proxy_dialog.h).
using ProxyDialog = std::function<bool(const ProxyDialogAnswer& shown, ProxyDialogAnswer* entered)>;

// Asks for credentials through `dialog`: on OK keeps the answer (KeepProxyAnswer), makes the
// entered pair the credentials in use (with the remember flag; available when remembered)
// and returns true; otherwise changes nothing and returns false.
bool AskProxyCredentials(ProxyCredentials& credentials, const ProxyDialog& dialog, wxConfigBase& registry,
                         const SecretStoreAccess& store);

}  // namespace kordal::comms
