#pragma once
// What keeps the address `figurarium serve` prints the same from run to run, so a bookmark
// keeps working: the port, chosen once and kept, and the token, derived from a per-user
// secret that never leaves the settings folder. Both live beside config.json.
#include <string>
#include <string_view>

#include "common/result.h"

namespace fig {

inline constexpr const char* serve_secret_file_name = "serve-secret";
inline constexpr const char* serve_port_file_name = "serve.json";

// The secret in folder/serve-secret, made on first use (0600, written to a temporary file
// of that mode and linked into place, so it is never readable by others, not even for a
// moment). renew: a new secret replaces the old, and every address given out before is
// refused from then on. A file that is not a regular file of this user readable only by
// them is refused rather than trusted.
Result<std::string> load_serve_secret(const std::string& folder, bool renew);

// The token the address carries: an HMAC-SHA256 of the secret, as 64 hex digits.
std::string token_from_secret(std::string_view secret);

// The port kept in folder/serve.json, or 0 when none is kept (or the file is unreadable).
int stored_serve_port(const std::string& folder);
// Keeps the port for the next runs; a failure only means the next run picks another.
void store_serve_port(const std::string& folder, int port);

}  // namespace fig
