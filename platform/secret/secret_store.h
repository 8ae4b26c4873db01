#pragma once
// The desktop's secret store: passwords kept by the user's keyring service (the Secret
// Service on the session bus, through libsecret) instead of in the program's settings.
//
// Each secret is filed under a service name (for example "Meridel/KordalRT/Proxy") with the
// user name it belongs to; one service holds at most one entry, so storing replaces what was
// stored before. Every call is synchronous and may block for as long as the keyring service
// takes to answer (it may ask the user to unlock the keyring). Any thread.
//
// Where no keyring service can be reached (no session bus, as under CI or a plain Xvfb) the
// store is unusable: SecretStoreUsable answers false and the other calls fail, changing
// nothing. Failures are never reported here: the callers decide what the user sees, and no
// secret text is ever written to a log.
#include <string>

namespace kordal::secret {

// True when the keyring service answers now.
bool SecretStoreUsable();

// Stores `secret` for `user` under `service`, replacing an earlier entry of that service.
// False when the store is unusable or refused it.
bool StoreSecret(const std::string& service, const std::string& user, const std::string& secret);

// The user name and secret stored under `service`; false (outputs untouched) when there is
// none or the store is unusable.
bool LookupSecret(const std::string& service, std::string* user, std::string* secret);

// Removes the entry of `service`; true when none is left afterwards.
bool ClearSecret(const std::string& service);

}  // namespace kordal::secret
