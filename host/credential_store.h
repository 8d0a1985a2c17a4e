#pragma once
// The user's ElevenLabs key in the desktop's secret service (libsecret): one entry, never
// written to a file, page storage or a log by this program. Calls block; run them off the
// window's thread.
#include <optional>
#include <string>

#include "common/result.h"

namespace fig {

// The schema and the one attribute that name the entry in the keyring.
inline constexpr const char* credential_schema_name = "app.morvaleth.figurarium";
inline constexpr const char* credential_attribute = "name";
inline constexpr const char* credential_entry_name = "elevenlabs-api-key";

// The stored key, or nothing when none is stored. Failures (no secret service on the
// session bus, a locked keyring the user refused to open) carry a sentence naming the
// credential store followed by libsecret's text.
Result<std::optional<std::string>> load_api_key();
Result<void> store_api_key(const std::string& value);
// Removing a key that is not stored is no failure.
Result<void> delete_api_key();

}  // namespace fig
