/*
 * Keeps one API key in the desktop keyring through libsecret's synchronous password calls, each
 * finding the entry by the same schema and one attribute pair. Loading, storing and deleting each
 * hold one process-wide mutex for the whole call. Each turns any GError into the same kind of
 * error result, freeing the GError on the way.
 */
#include "host/credential_store.h"

#include <libsecret/secret.h>

#include <mutex>

namespace fig {
namespace {

// Built once, on the first call, and handed out by address, because libsecret takes the schema by
// pointer on every call. The entry is matched only on credential_attribute, and the element with a
// null name ends the attribute list.
const SecretSchema* api_key_schema() {
    static const SecretSchema schema = {
        credential_schema_name,
        SECRET_SCHEMA_NONE,
        {{credential_attribute, SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &schema;
}

// libsecret's synchronous calls each spin a private main loop over one shared service
// proxy; taking them one at a time keeps concurrent page calls from interleaving there.
std::mutex& keyring_mutex() {
    static std::mutex mutex;
    return mutex;
}

// Takes ownership of error and clears it, so callers must not touch it afterwards. A null error,
// which store_api_key can pass when the store fails without one, gives the "unknown error" text.
Error keyring_error(GError* error) {
    std::string message = "The system credential store is not available: ";
    message += error && error->message ? error->message : "unknown error";
    g_clear_error(&error);
    return make_error(std::move(message));
}

}  // namespace

Result<std::optional<std::string>> load_api_key() {
    std::lock_guard lock(keyring_mutex());
    GError* error = nullptr;
    gchar* secret = secret_password_lookup_sync(api_key_schema(), nullptr, &error, credential_attribute,
                                                credential_entry_name, nullptr);
    if (error)
        return keyring_error(error);
    // A lookup that finds no entry returns a null secret and no error, which is reported as an
    // empty optional rather than as a failure.
    if (!secret)
        return std::optional<std::string>();
    std::optional<std::string> value(secret);
    secret_password_free(secret);  // wipes the copy libsecret made
    return value;
}

Result<void> store_api_key(const std::string& value) {
    std::lock_guard lock(keyring_mutex());
    GError* error = nullptr;
    const gboolean stored =
        secret_password_store_sync(api_key_schema(), SECRET_COLLECTION_DEFAULT, "Morvaleth Figurarium ElevenLabs API key",
                                   value.c_str(), nullptr, &error, credential_attribute, credential_entry_name, nullptr);
    // A false return without a GError still counts as a failure; keyring_error then reports it as
    // unknown.
    if (error || !stored)
        return keyring_error(error);
    return {};
}

Result<void> delete_api_key() {
    std::lock_guard lock(keyring_mutex());
    GError* error = nullptr;
    // The clear call's boolean, which says whether anything was removed, is ignored, so deleting
    // an absent key succeeds; only a GError makes it fail.
    secret_password_clear_sync(api_key_schema(), nullptr, &error, credential_attribute, credential_entry_name, nullptr);
    if (error)
        return keyring_error(error);
    return {};
}

}  // namespace fig
