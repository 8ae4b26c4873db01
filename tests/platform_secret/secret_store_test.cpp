// Without a session bus the secret store is unusable and changes nothing.
#include "platform/secret/secret_store.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(SecretStore, UnusableWithoutASessionBus) {
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  ::setenv("XDG_RUNTIME_DIR", "/nonexistent-kordal-runtime", 1);
  ::unsetenv("DISPLAY");
  EXPECT_FALSE(kordal::secret::SecretStoreUsable());
  EXPECT_FALSE(kordal::secret::StoreSecret("Meridel/KordalRT/Test", "user", "secret"));
  std::string user = "kept", secret = "kept";
  EXPECT_FALSE(kordal::secret::LookupSecret("Meridel/KordalRT/Test", &user, &secret));
  EXPECT_EQ(user, "kept");
  EXPECT_EQ(secret, "kept");
}

}  // namespace
