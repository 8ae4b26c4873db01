/*
 * Files, finds and removes keyring entries through libsecret's blocking calls. Storing, looking up
 * and clearing each ask SecretStoreUsable first and give up with false when the service does not
 * answer. They share one schema, and the library's errors are freed and reduced to a bool. Storing
 * goes through ClearSecret before it writes.
 */
#include "platform/secret/secret_store.h"

#include <libsecret/secret.h>

namespace kordal::secret {
namespace {

// Entries are told apart by the service attribute alone; the user name rides along so that a
// lookup gives both back.
const SecretSchema* Schema() {
  // Static because the pointer is handed out to the calls below. The entry with a null name ends
  // the attribute list.
  static const SecretSchema schema = {"com.meridel.KordalRT.Credentials",
                                      SECRET_SCHEMA_NONE,
                                      {
                                          {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                          {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                      },
                                      0,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr};
  return &schema;
}

// A call that succeeded leaves its error null, and g_error_free does not take null.
void Drop(GError* error) {
  if (error) g_error_free(error);
}

}  // namespace

bool SecretStoreUsable() {
  GError* error = nullptr;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
  Drop(error);
  if (!service) return false;
  // The call gave a reference of its own, which is returned here; only the fact that it came
  // matters.
  g_object_unref(service);
  return true;
}

bool StoreSecret(const std::string& service, const std::string& user, const std::string& secret) {
  if (!SecretStoreUsable()) return false;
  // One entry per service: an earlier entry under another user name would otherwise stay.
  ClearSecret(service);
  GError* error = nullptr;
  const std::string label = "KordalRT: " + service;
  // The attributes are a variadic list of name and value pairs with names from Schema, ended by
  // the last null.
  const gboolean ok =
      secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(), nullptr, &error,
                                 "service", service.c_str(), "user", user.c_str(), nullptr);
  Drop(error);
  return ok;
}

bool LookupSecret(const std::string& service, std::string* user, std::string* secret) {
  if (!SecretStoreUsable()) return false;
  GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
  // The table has no free functions, so it only borrows the literal and the buffer of `service`,
  // both of which outlive it.
  g_hash_table_insert(attributes, const_cast<char*>("service"), const_cast<char*>(service.c_str()));
  GError* error = nullptr;
  GList* items = secret_password_searchv_sync(
      Schema(), attributes, static_cast<SecretSearchFlags>(SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS), nullptr,
      &error);
  g_hash_table_unref(attributes);
  Drop(error);
  bool found = false;
  if (items) {
    auto* retrievable = static_cast<SecretRetrievable*>(items->data);
    GHashTable* found_attributes = secret_retrievable_get_attributes(retrievable);
    const auto* found_user = static_cast<const char*>(g_hash_table_lookup(found_attributes, "user"));
    GError* value_error = nullptr;
    SecretValue* value = secret_retrievable_retrieve_secret_sync(retrievable, nullptr, &value_error);
    Drop(value_error);
    if (value) {
      // Null when the stored value is not plain text; the outputs then stay untouched. The text
      // belongs to `value` and the user name to `found_attributes`, so both are copied before the
      // releases below.
      if (const char* text = secret_value_get_text(value)) {
        if (user) *user = found_user ? found_user : "";
        if (secret) *secret = text;
        found = true;
      }
      secret_value_unref(value);
    }
    g_hash_table_unref(found_attributes);
    g_list_free_full(items, g_object_unref);
  }
  return found;
}

bool ClearSecret(const std::string& service) {
  if (!SecretStoreUsable()) return false;
  GError* error = nullptr;
  secret_password_clear_sync(Schema(), nullptr, &error, "service", service.c_str(), nullptr);
  // Judged by the error and not by the returned flag, which is also false when there was no entry
  // to remove.
  const bool ok = error == nullptr;
  Drop(error);
  return ok;
}

}  // namespace kordal::secret
